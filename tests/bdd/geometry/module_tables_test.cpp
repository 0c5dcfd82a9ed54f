// The registrations of the geometry, text, 3D object and tube module
// classes, checked against one table: each factory's names, category and
// options, and every row of every class (name, type, default, inactive, min,
// max, labels, flags); then what a new object holds, the lookups by text,
// the menu of new modules, clamps, actions, locked and kept rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/print_probe.h"
#include "bdd/bdd.h"
#include "bdd/bdd_class_branch.h"
#include "bdd/geometry/geometry_modules.h"
#include "bdd/object/object_modules.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"
#include "object/param.h"

namespace {

using namespace param_type;

// The largest finite 32-bit float. Rows with bounds -F to F accept any finite value, so a row with
// tighter limits stands out in the tables.
constexpr FLOAT32 F = 3.4028235e38f;
// This is 2^31 - 128, the largest float below 2^31. The largest INT32, 2147483647, has no exact
// float and would round up to 2147483648, which no INT32 can hold, so integer rows without an
// upper limit of their own stop here.
constexpr FLOAT32 IM = 2147483520.f;
// This is -2^31, which a float holds exactly, so unlike the upper bound it needs no rounding down.
constexpr FLOAT32 IN = -2147483648.f;
// In these tables the group headings, the two quoted head rows and four switches of bdd_field_gene
// carry this bit. SetToInactiveLeavesKeptRows shows its effect: setting the whole object to
// inactive passes over such a row.
constexpr UINT32 K = PARAM_TYPE_NOT_SAVED;  // kept
// A locked row turns down number, text and action sets alike, as LockedRowsRefuseEverySet checks.
// The locked rows in these tables all list 0 as both default and inactive value.
constexpr UINT32 L = PARAM_TYPE_LOCKED;     // locked

// One expected row, filled by position, so the order of these fields must match the order inside
// the braces of the tables below. The position of a row in its table is also its expected index in
// the object.
struct row_want {
    // Compared character by character, so quotes, spaces, dots and odd spellings inside a name are
    // part of it.
    const char* name;
    // A param_type value. It decides how the numbers are read: an index into the labels for
    // Symbolic rows, a count of covered rows for groups.
    INT32 type;
    // The numbers are floats even for Int32 and Double rows, and are compared exactly, so a value
    // such as 0.2f has to carry its suffix. For a group, def is the number of rows after the
    // heading that belong to it; for other rows ina is what a new object starts with.
    FLOAT32 def, ina, min, max;
    // Null is turned into an empty text before the comparison with labels_of, so it also matches a
    // type for which labels_of reports nothing.
    const char* labels;  // "A|B|C", or null for none
    // Some combination of K and L. Other bits of the row's type word are masked off before the
    // comparison, so they are not checked here.
    UINT32 flags;
};

// One expected class: the texts its factory must give and the table of its rows. The rows are
// reached through a plain pointer, which loses the array length, so the length travels beside it.
struct class_want {
    // The key for get_factory_by_name, and also the expected class_name of the factory that comes
    // back.
    const char* registry;
    // The class_name of the factory this one derives from, which must itself exist. It may be an
    // intermediate class such as bdd_uv or bdd_multiple that has no entry in this table.
    const char* super;
    // The name shown to the user. The menu test finds its items by this text, not by the registry
    // name.
    const char* label;
    // Has to be unique among the classes here, because looking it up must give back the very same
    // factory.
    const char* short_name;
    // The title of the menu the class is placed under. Several classes share one, such as "Old"
    // for bdd_face, bdd_mesh and bdd_tube.
    const char* sub_menu;
    // A second name the class can be found by, or null when the factory must not have the property
    // at all.
    const char* sel0;
    const row_want* rows;
    // Taken from the array with std::size, so it follows the table when rows are added or removed.
    size_t listed;
    // Written by hand, apart from the table. A row lost from or added to a table by mistake makes
    // it differ from listed, and the test stops before it compares rows.
    INT32 count;
};

// The four switches after name_symbo are kept rows, so setting the object to inactive does not
// clear them, while scale goes back to 1. This class has neither of the two quoted head rows.
const row_want field_gene_rows[] = {
    {"name_symbo", Reference, 0, 0, 0, 0, nullptr, 0},
    {"draw", Bool, 1, 0, 0, 1, nullptr, K},
    {"draw_particle", Bool, 1, 0, 0, 1, nullptr, K},
    {"compute_trig", Bool, 1, 0, 0, 1, nullptr, K},
    {"save_mesh", Bool, 1, 0, 0, 1, nullptr, K},
    {"field_draw_size_factor", Fp32, 2, 1, 0, 1000, nullptr, 0},
    {"scale", Fp32, 0.1f, 1, -F, F, nullptr, 0},
    {"max_threshold", Fp32, 1, 1, 0, 20, nullptr, 0},
    {"min_threshold", Fp32, 0.2f, 0, 0, 20, nullptr, 0},
    {"decay_factor", Fp32, 1, 1, -F, F, nullptr, 0},
    {"precision", Fp32, 0.2f, 1, 0.01f, 20, nullptr, 0},
    {"draw_count", Fp32, 1, 1, 0.1f, 2, nullptr, 0},
    {"draw_steps", Fp32, 1, 1, 0, 20, nullptr, 0},
    {"bdd_src", Reference, 0, 0, 0, 0, nullptr, 0},
};
// The longest table but one, with four closed groups whose sizes must follow any inserted row.
// "Select..." covers ten rows and ends at poly_area_max, "Delaunay More..." eight, "Voronoi
// More..." twenty-three up to image_color_z_influence, and "Process..." twelve. save_trig comes
// after the last group and belongs to none. The default of precision is the float nearest to 1e-6,
// which differs from the double of the same text.
const row_want voronoi_rows[] = {
    {"name_symbo", Reference, 0, 0, 0, 0, nullptr, 0},
    {"\"use_model\"", Bool, 1, 0, 0, 1, "CURRENT|Owner", K},
    {"\"use_multiple\"", Symbolic, 0, 1, 0, 2, "CURRENT|none|Owner", K},
    {"bdd_src", Reference, 0, 0, 0, 0, nullptr, 0},
    {"bdd_src_axe", Symbolic, 0, 2, 0, 2, "X|Y|Z", 0},
    {"center_x", Fp32, 1, 0, -F, F, nullptr, 0},
    {"center_y", Fp32, 1, 0, -F, F, nullptr, 0},
    {"center_z", Fp32, 1, 0, -F, F, nullptr, 0},
    {"Select...", Group_closed, 10, 0, 0, 0, nullptr, K},
    {"index_begin", Int32, 128, 0, 0, IM, nullptr, 0},
    {"index_end", Int32, 128, 1048576, 0, IM, nullptr, 0},
    {"limit_min_u", Fp32, 0, -4, -F, F, nullptr, 0},
    {"limit_min_v", Fp32, 0, -4, -F, F, nullptr, 0},
    {"limit_min_axe", Fp32, 0, -4, -F, F, nullptr, 0},
    {"limit_max_u", Fp32, 0, 4, -F, F, nullptr, 0},
    {"limit_max_v", Fp32, 0, 4, -F, F, nullptr, 0},
    {"limit_max_axe", Fp32, 0, 4, -F, F, nullptr, 0},
    {"poly_area_min", Fp32, 0.1f, 0, 0, 256, nullptr, 0},
    {"poly_area_max", Fp32, 1, 256, 0, 256, nullptr, 0},
    {"dist_min", Fp32, 1, 0, 0, 1, nullptr, 0},
    {"scale_axe", Fp32, 0, 1, -F, F, nullptr, 0},
    {"draw_boundary", Bool, 0, 1, 0, 1, nullptr, 0},
    {"draw_site", Bool, 1, 0, 0, 1, nullptr, 0},
    {"draw_site_size", Fp32, 1, 0.1f, -F, F, nullptr, 0},
    {"draw_site_number", Bool, 1, 0, 0, 1, nullptr, 0},
    {"draw_site_number_size", Fp32, 1, 0.1f, -F, F, nullptr, 0},
    {"delaunay", Bool, 1, 0, 0, 1, nullptr, 0},
    {"Delaunay More...", Group_closed, 8, 0, 0, 0, nullptr, K},
    {"delaunay_draw_edge_number", Bool, 1, 0, 0, 1, nullptr, 0},
    {"delaunay_draw_edge_orientation", Bool, 1, 0, 0, 1, nullptr, 0},
    {"delaunay_draw_line_size", Fp32, 0.1f, 1, 0.001f, F, nullptr, 0},
    {"delaunay_draw_color_red", Fp32, 0, 1, -F, F, nullptr, 0},
    {"delaunay_draw_color_green", Fp32, 0, 1, -F, F, nullptr, 0},
    {"delaunay_draw_color_blue", Fp32, 0, 1, -F, F, nullptr, 0},
    {"delaunay_draw_color_grey", Fp32, 0, 1, -F, F, nullptr, 0},
    {"delaunay_draw_color_alpha", Fp32, 0, 1, -F, F, nullptr, 0},
    {"voronoi", Bool, 1, 0, 0, 1, nullptr, 0},
    {"Voronoi More...", Group_closed, 23, 0, 0, 0, nullptr, K},
    {"voronoi_draw_vertice", Bool, 1, 0, 0, 1, nullptr, 0},
    {"voronoi_draw_edge", Bool, 0, 1, 0, 1, nullptr, 0},
    {"voronoi_draw_poly", Bool, 0, 1, 0, 1, nullptr, 0},
    {"voronoi_draw_poly_before", Bool, 1, 0, 0, 1, nullptr, 0},
    {"voronoi_draw_poly_size", Fp32, 0, 1, -F, F, nullptr, 0},
    {"voronoi_draw_poly_size_barycenter", Fp32, 1, 0, -F, F, nullptr, 0},
    {"voronoi_draw_poly_as_triangle", Bool, 1, 0, 0, 1, nullptr, 0},
    {"voronoi_draw_triangle", Bool, 1, 0, 0, 1, nullptr, 0},
    {"voronoi_draw_poly_line_size", Fp32, 0.1f, 1, 0.001f, F, nullptr, 0},
    {"voronoi_draw_poly_color_red", Fp32, 0, 1, -F, F, nullptr, 0},
    {"voronoi_draw_poly_color_green", Fp32, 0, 1, -F, F, nullptr, 0},
    {"voronoi_draw_poly_color_blue", Fp32, 0, 1, -F, F, nullptr, 0},
    {"voronoi_draw_poly_color_grey", Fp32, 0, 1, -F, F, nullptr, 0},
    {"voronoi_draw_poly_color_alpha", Fp32, 0, 1, -F, F, nullptr, 0},
    {"image_color_use", Bool, 1, 0, 0, 1, nullptr, 0},
    {"image_color_alpha_thereshold", Fp32, 0, 1, 0, 1, nullptr, 0},
    {"image_color_by_triangle", Bool, 1, 0, 0, 1, nullptr, 0},
    {"image_color_by_point", Bool, 1, 0, 0, 1, nullptr, 0},
    {"image_color_bind", Symbolic_negative, 0, -1, -1, IM, "CURRENT|Owner", 0},
    {"image_color_clamped", Bool, 0, 1, 0, 1, nullptr, 0},
    {"image_color_size_u", Fp32, 0, 1, -F, F, nullptr, 0},
    {"image_color_size_v", Fp32, 0, 1, -F, F, nullptr, 0},
    {"image_color_z_influence", Fp32, 1, 0, -F, F, nullptr, 0},
    {"draw_edge_link", Bool, 1, 0, 0, 1, nullptr, 0},
    {"draw_vertex", Bool, 1, 0, 0, 1, nullptr, 0},
    {"draw_EL", Bool, 1, 0, 0, 1, nullptr, 0},
    {"Process...", Group_closed, 12, 0, 0, 0, nullptr, K},
    {"site_index_begin", Int32, 128, 0, 0, IM, nullptr, 0},
    {"site_index_end", Int32, 128, 1048576, 0, IM, nullptr, 0},
    {"site_submited_nb", Int32, 0, 0, IN, IM, nullptr, L},
    {"site_unique_nb", Int32, 0, 0, IN, IM, nullptr, L},
    {"EL_hash_factor", Fp32, 2, 1, 1, 1000000, nullptr, 0},
    {"PQ_hash_factor", Fp32, 2, 1, 1, 1000000, nullptr, 0},
    {"precision", Double, 1e-6f, 0x1p-16f, 0, 100, nullptr, 0},
    {"verbose", Bool, 1, 0, 0, 1, nullptr, 0},
    {"escape", Bool, 1, 0, 0, 1, nullptr, 0},
    {"escape_nb_site", Int32, 1, 0, 0, IM, nullptr, 0},
    {"escape_nb_edge", Int32, 1, 0, 0, IM, nullptr, 0},
    {"escape_nb_half_edge", Int32, 1, 0, 0, IM, nullptr, 0},
    {"save_trig", Bool, 1, 0, 0, 1, nullptr, 0},
};
// point_nb is a Fp32 here, unlike the Int32 row of that name in the circle and polygon tables. A
// new object has seed 42 although its default is 0. "Box..." is row 18 and covers eight rows, so
// it ends at row 26, the last one.
const row_want algo_wux_rows[] = {
    {"name_symbo", Reference, 0, 0, 0, 0, nullptr, 0},
    {"\"use_model\"", Bool, 1, 0, 0, 1, "CURRENT|Owner", K},
    {"\"use_multiple\"", Symbolic, 0, 1, 0, 2, "CURRENT|none|Owner", K},
    {"point_allocated", Int32, 0, 1, 0, IM, nullptr, 0},
    {"point_nb", Fp32, 0, 1, 0, F, nullptr, 0},
    {"seed", Int32, 0, 42, 0, IM, nullptr, 0},
    {"step_x", Fp32, 0, 1, -F, F, nullptr, 0},
    {"step_y", Fp32, 0, 1, -F, F, nullptr, 0},
    {"step_z", Fp32, 0, 1, -F, F, nullptr, 0},
    {"step_factor", Fp32, 0, 1, -F, F, nullptr, 0},
    {"step_random", Bool, 1, 0, 0, 1, nullptr, 0},
    {"start_x", Fp32, 1, 0, -F, F, nullptr, 0},
    {"start_y", Fp32, 1, 0, -F, F, nullptr, 0},
    {"start_z", Fp32, 1, 0, -F, F, nullptr, 0},
    {"stop_x", Fp32, 0, 0, -F, F, nullptr, L},
    {"stop_y", Fp32, 0, 0, -F, F, nullptr, L},
    {"stop_z", Fp32, 0, 0, -F, F, nullptr, L},
    {"jump_random_tmp", Bool, 1, 0, 0, 1, nullptr, 0},
    {"Box...", Group_closed, 8, 0, 0, 0, nullptr, K},
    {"box_type", Symbolic, 1, 0, 0, 2, "No|Wrap|Bounce", 0},
    {"box_origin_x", Fp32, 1, 0, -F, F, nullptr, 0},
    {"box_origin_y", Fp32, 1, 0, -F, F, nullptr, 0},
    {"box_origin_z", Fp32, 1, 0, -F, F, nullptr, 0},
    {"box_size_x", Fp32, 0, 1, -F, F, nullptr, 0},
    {"box_size_y", Fp32, 0, 1, -F, F, nullptr, 0},
    {"box_size_z", Fp32, 0, 1, -F, F, nullptr, 0},
    {"box_size_factor", Fp32, 0, 1, -F, F, nullptr, 0},
};
// The lower bound of point_nb is 3, so writing 2 stores 3. For draw the default 1 is POLYGON,
// while a new object starts at 2, TRIANGLE.
const row_want circle_rows[] = {
    {"name_symbo", Reference, 0, 0, 0, 0, nullptr, 0},
    {"\"use_model\"", Bool, 1, 0, 0, 1, "CURRENT|Owner", K},
    {"\"use_multiple\"", Symbolic, 0, 1, 0, 2, "CURRENT|none|Owner", K},
    {"point_nb", Int32, 3, 32, 3, IM, nullptr, 0},
    {"draw", Symbolic, 1, 2, 0, 2, "LINE|POLYGON|TRIANGLE", 0},
    {"symmetry", Bool, 1, 0, 0, 1, nullptr, 0},
    {"center_x", Fp32, 1, 0, -F, F, nullptr, 0},
    {"center_y", Fp32, 1, 0, -F, F, nullptr, 0},
    {"center_z", Fp32, 1, 0, -F, F, nullptr, 0},
    {"normal_x", Fp32, 0, 1, -F, F, nullptr, 0},
    {"normal_y", Fp32, 1, 0, -F, F, nullptr, 0},
    {"normal_z", Fp32, 1, 0, -F, F, nullptr, 0},
    {"angle_offset", Fp32, 1, 0, -F, F, nullptr, 0},
    {"direct", Bool, 1, 0, 0, 1, nullptr, 0},
    {"spirograph", Bool, 1, 0, 0, 1, nullptr, 0},
    {"radius_1", Fp32, 1, 0, -F, F, nullptr, 0},
    {"freq_1", Fp32, 0, 1, -F, F, nullptr, 0},
    {"radius_2", Fp32, 1, 0, -F, F, nullptr, 0},
    {"freq_2", Fp32, 0, 1, -F, F, nullptr, 0},
};
// Default and inactive differ in purpose as well as in number: nb_u is 32 by default but 24 in a
// new object, and radius_top is 1 by default but 0 at first. "Incomplete..." is row 13 and covers
// just the one row after it, which ends the table.
const row_want cone_rows[] = {
    {"name_symbo", Reference, 0, 0, 0, 0, nullptr, 0},
    {"\"use_model\"", Bool, 1, 0, 0, 1, "CURRENT|Owner", K},
    {"\"use_multiple\"", Symbolic, 0, 1, 0, 2, "CURRENT|none|Owner", K},
    {"center_x", Fp32, 1, 0, -F, F, nullptr, 0},
    {"center_y", Fp32, 1, 0, -F, F, nullptr, 0},
    {"center_z", Fp32, 1, 0, -F, F, nullptr, 0},
    {"nb_u", Int32, 32, 24, 1, IM, nullptr, 0},
    {"nb_v", Int32, 32, 2, 1, IM, nullptr, 0},
    {"u_center", Fp32, 1, 0, -F, F, nullptr, 0},
    {"u_range", Fp32, 0, 1, -F, F, nullptr, 0},
    {"v_center", Fp32, 1, 0, -F, F, nullptr, 0},
    {"v_range", Fp32, 0, 1, -F, F, nullptr, 0},
    {"radius_top", Fp32, 1, 0, -F, F, nullptr, 0},
    {"Incomplete...", Group_closed, 1, 0, 0, 0, nullptr, K},
    {"lissajous_ratio", Fp32, 2, 1, -F, F, nullptr, 0},
};
// Three open groups follow one another: "Geo..." covers thirteen rows, "Face..." ten and
// "Rotation..." ten. The four tex_offset rows come after the last group and are outside it. Within
// those four the factor runs the other way round: its default is 1 and its inactive value 0, while
// the three offsets have 0 and 1.
const row_want face_rows[] = {
    {"name_symbo", Reference, 0, 0, 0, 0, nullptr, 0},
    {"\"use_model\"", Bool, 1, 0, 0, 1, "CURRENT|Owner", K},
    {"\"use_multiple\"", Symbolic, 0, 1, 0, 2, "CURRENT|none|Owner", K},
    {"Geo...", Group, 13, 0, 0, 0, nullptr, K},
    {"center_x", Fp32, 1, 0, -F, F, nullptr, 0},
    {"center_y", Fp32, 1, 0, -F, F, nullptr, 0},
    {"center_z", Fp32, 1, 0, -F, F, nullptr, 0},
    {"bdd_dimension", Symbolic, 0, 1, 0, 3, "0D|1D|2D|3D", 0},
    {"bdd_nb_u", Int32, 1, 3, 0, IM, nullptr, 0},
    {"bdd_nb_v", Int32, 1, 3, 0, IM, nullptr, 0},
    {"bdd_nb_axe", Int32, 1, 3, 0, IM, nullptr, 0},
    {"lock_u", Symbolic, 0, 1, 0, 3, "SIZE|CENTER|SPACE_ABSOLUTE|SPACE_RELATIVE", 0},
    {"lock_v", Symbolic, 0, 1, 0, 3, "SIZE|CENTER|SPACE_ABSOLUTE|SPACE_RELATIVE", 0},
    {"lock_axe", Symbolic, 0, 1, 0, 3, "SIZE|CENTER|SPACE_ABSOLUTE|SPACE_RELATIVE", 0},
    {"space_u", Fp32, 0, 1, -F, F, nullptr, 0},
    {"space_v", Fp32, 0, 1, -F, F, nullptr, 0},
    {"space_axe", Fp32, 0, 1, -F, F, nullptr, 0},
    {"Face...", Group, 10, 0, 0, 0, nullptr, K},
    {"face_axe", Symbolic, 0, 1, 0, 2, "U|V|AXE", 0},
    {"face_image_ratio", Bool, 1, 0, 0, 1, nullptr, 0},
    {"face_size_u", Fp32, 0, 1, -F, F, nullptr, 0},
    {"face_size_v", Fp32, 0, 1, -F, F, nullptr, 0},
    {"face_size_axe", Fp32, 0, 1, -F, F, nullptr, 0},
    {"face_size_factor", Fp32, 0, 1, -F, F, nullptr, 0},
    {"face_offset_u", Fp32, 1, 0, -F, F, nullptr, 0},
    {"face_offset_v", Fp32, 1, 0, -F, F, nullptr, 0},
    {"face_offset_axe", Fp32, 1, 0, -F, F, nullptr, 0},
    {"face_offset_factor", Fp32, 1, 0, -F, F, nullptr, 0},
    {"Rotation...", Group, 10, 0, 0, 0, nullptr, K},
    {"rotation_speed_x", Fp32, 1, 0, -F, F, nullptr, 0},
    {"rotation_speed_y", Fp32, 1, 0, -F, F, nullptr, 0},
    {"rotation_speed_z", Fp32, 1, 0, -F, F, nullptr, 0},
    {"rotation_speed_factor", Fp32, 1, 0, -F, F, nullptr, 0},
    {"rotation_origin_x", Fp32, 1, 0, -F, F, nullptr, 0},
    {"rotation_origin_y", Fp32, 1, 0, -F, F, nullptr, 0},
    {"rotation_origin_z", Fp32, 1, 0, -F, F, nullptr, 0},
    {"rotation_offset_x", Fp32, 1, 0, -F, F, nullptr, 0},
    {"rotation_offset_y", Fp32, 1, 0, -F, F, nullptr, 0},
    {"rotation_offset_z", Fp32, 1, 0, -F, F, nullptr, 0},
    {"tex_offset_u", Fp32, 0, 1, -F, F, nullptr, 0},
    {"tex_offset_v", Fp32, 0, 1, -F, F, nullptr, 0},
    {"tex_offset_axe", Fp32, 0, 1, -F, F, nullptr, 0},
    {"tex_offset_factor", Fp32, 1, 0, -F, F, nullptr, 0},
};
// The smallest set with the common head: name_symbo, the two quoted rows and a centre. Most of the
// other tables open with the same first three rows.
const row_want gene_rows[] = {
    {"name_symbo", Reference, 0, 0, 0, 0, nullptr, 0},
    {"\"use_model\"", Bool, 1, 0, 0, 1, "CURRENT|Owner", K},
    {"\"use_multiple\"", Symbolic, 0, 1, 0, 2, "CURRENT|none|Owner", K},
    {"center_x", Fp32, 1, 0, -F, F, nullptr, 0},
    {"center_y", Fp32, 1, 0, -F, F, nullptr, 0},
    {"center_z", Fp32, 1, 0, -F, F, nullptr, 0},
};
// The counts may go down to 0, unlike the sphere, cone and torus, where they stop at 1. A new grid
// has 16 by 16 by 1, while the default is 2 in all three directions.
const row_want grid_rows[] = {
    {"name_symbo", Reference, 0, 0, 0, 0, nullptr, 0},
    {"\"use_model\"", Bool, 1, 0, 0, 1, "CURRENT|Owner", K},
    {"\"use_multiple\"", Symbolic, 0, 1, 0, 2, "CURRENT|none|Owner", K},
    {"center_x", Fp32, 1, 0, -F, F, nullptr, 0},
    {"center_y", Fp32, 1, 0, -F, F, nullptr, 0},
    {"center_z", Fp32, 1, 0, -F, F, nullptr, 0},
    {"nb_u", Int32, 2, 16, 0, IM, nullptr, 0},
    {"nb_v", Int32, 2, 16, 0, IM, nullptr, 0},
    {"nb_axe", Int32, 2, 1, 0, IM, nullptr, 0},
    {"u_center", Fp32, 1, 0, -F, F, nullptr, 0},
    {"u_range", Fp32, 0, 1, -F, F, nullptr, 0},
    {"v_center", Fp32, 1, 0, -F, F, nullptr, 0},
    {"v_range", Fp32, 0, 1, -F, F, nullptr, 0},
    {"draw_field", Bool, 1, 0, 0, 1, nullptr, 0},
    {"allow_along_u", Bool, 1, 0, 0, 1, nullptr, 0},
};
// The String rows carry zeros for all four numbers, and those zeros are still compared. The two
// draw_text rows default to 1, X, and start at 0, No.
const row_want line_rows[] = {
    {"name_symbo", Reference, 0, 0, 0, 0, nullptr, 0},
    {"\"use_model\"", Bool, 1, 0, 0, 1, "CURRENT|Owner", K},
    {"\"use_multiple\"", Symbolic, 0, 1, 0, 2, "CURRENT|none|Owner", K},
    {"origin_x", Fp32, 1, 0, -F, F, nullptr, 0},
    {"origin_y", Fp32, 1, 0, -F, F, nullptr, 0},
    {"origin_z", Fp32, 1, 0, -F, F, nullptr, 0},
    {"origin_draw_text", Symbolic, 1, 0, 0, 4, "No|X|Y|Z|Billboard", 0},
    {"origin_text", String, 0, 0, 0, 0, nullptr, 0},
    {"point_x", Fp32, 1, 0, -F, F, nullptr, 0},
    {"point_y", Fp32, 1, 0, -F, F, nullptr, 0},
    {"point_z", Fp32, 1, 0, -F, F, nullptr, 0},
    {"point_draw_text", Symbolic, 1, 0, 0, 4, "No|X|Y|Z|Billboard", 0},
    {"point_text", String, 0, 0, 0, 0, nullptr, 0},
};
// dim keeps all four labels but has bounds 2 to 3, so just "2D" and "3D" can be stored. The bound
// works on the index: writing 0 gives 2, not "0D".
const row_want null_rows[] = {
    {"name_symbo", Reference, 0, 0, 0, 0, nullptr, 0},
    {"\"use_model\"", Bool, 1, 0, 0, 1, "CURRENT|Owner", K},
    {"\"use_multiple\"", Symbolic, 0, 1, 0, 2, "CURRENT|none|Owner", K},
    {"origin_x", Fp32, 1, 0, -F, F, nullptr, 0},
    {"origin_y", Fp32, 1, 0, -F, F, nullptr, 0},
    {"origin_z", Fp32, 1, 0, -F, F, nullptr, 0},
    {"dim", Symbolic, 2, 3, 2, 3, "0D|1D|2D|3D", 0},
    {"draw_text", Symbolic, 1, 0, 0, 4, "No|X|Y|Z|Billboard", 0},
    {"text", String, 0, 0, 0, 0, nullptr, 0},
};
// point_nb stops at 16 because there are sixteen points, each with three rows. Each group
// therefore covers 8 x 3 = 24 rows: the first heading is row 14 and ends at 38, the second is row
// 39 and ends at 63, the last row. Another point would change the bound, a group size and the
// count in classes.
const row_want polygon_rows[] = {
    {"name_symbo", Reference, 0, 0, 0, 0, nullptr, 0},
    {"\"use_model\"", Bool, 1, 0, 0, 1, "CURRENT|Owner", K},
    {"\"use_multiple\"", Symbolic, 0, 1, 0, 2, "CURRENT|none|Owner", K},
    {"origin_x", Fp32, 1, 0, -F, F, nullptr, 0},
    {"origin_y", Fp32, 1, 0, -F, F, nullptr, 0},
    {"origin_z", Fp32, 1, 0, -F, F, nullptr, 0},
    {"point_nb", Int32, 0, 3, 0, 16, nullptr, 0},
    {"use_quad", Bool, 1, 0, 0, 1, nullptr, 0},
    {"draw_polygon", Bool, 0, 1, 0, 1, nullptr, 0},
    {"draw_polyline", Bool, 1, 0, 0, 1, nullptr, 0},
    {"draw_polyline_special", Bool, 1, 0, 0, 1, nullptr, 0},
    {"polyline_width", Fp32, 1, 0.1f, -F, F, nullptr, 0},
    {"draw_line", Bool, 1, 0, 0, 1, nullptr, 0},
    {"draw_line_close", Bool, 1, 0, 0, 1, nullptr, 0},
    {"points_1_8...", Group_closed, 24, 0, 0, 0, nullptr, K},
    {"point_01_u", Fp32, 1, 0, -F, F, nullptr, 0},
    {"point_01_v", Fp32, 1, 0, -F, F, nullptr, 0},
    {"point_01_axe", Fp32, 1, 0, -F, F, nullptr, 0},
    {"point_02_u", Fp32, 1, 0, -F, F, nullptr, 0},
    {"point_02_v", Fp32, 1, 0, -F, F, nullptr, 0},
    {"point_02_axe", Fp32, 1, 0, -F, F, nullptr, 0},
    {"point_03_u", Fp32, 1, 0, -F, F, nullptr, 0},
    {"point_03_v", Fp32, 1, 0, -F, F, nullptr, 0},
    {"point_03_axe", Fp32, 1, 0, -F, F, nullptr, 0},
    {"point_04_u", Fp32, 1, 0, -F, F, nullptr, 0},
    {"point_04_v", Fp32, 1, 0, -F, F, nullptr, 0},
    {"point_04_axe", Fp32, 1, 0, -F, F, nullptr, 0},
    {"point_05_u", Fp32, 1, 0, -F, F, nullptr, 0},
    {"point_05_v", Fp32, 1, 0, -F, F, nullptr, 0},
    {"point_05_axe", Fp32, 1, 0, -F, F, nullptr, 0},
    {"point_06_u", Fp32, 1, 0, -F, F, nullptr, 0},
    {"point_06_v", Fp32, 1, 0, -F, F, nullptr, 0},
    {"point_06_axe", Fp32, 1, 0, -F, F, nullptr, 0},
    {"point_07_u", Fp32, 1, 0, -F, F, nullptr, 0},
    {"point_07_v", Fp32, 1, 0, -F, F, nullptr, 0},
    {"point_07_axe", Fp32, 1, 0, -F, F, nullptr, 0},
    {"point_08_u", Fp32, 1, 0, -F, F, nullptr, 0},
    {"point_08_v", Fp32, 1, 0, -F, F, nullptr, 0},
    {"point_08_axe", Fp32, 1, 0, -F, F, nullptr, 0},
    {"points_9_16...", Group_closed, 24, 0, 0, 0, nullptr, K},
    {"point_09_u", Fp32, 1, 0, -F, F, nullptr, 0},
    {"point_09_v", Fp32, 1, 0, -F, F, nullptr, 0},
    {"point_09_axe", Fp32, 1, 0, -F, F, nullptr, 0},
    {"point_10_u", Fp32, 1, 0, -F, F, nullptr, 0},
    {"point_10_v", Fp32, 1, 0, -F, F, nullptr, 0},
    {"point_10_axe", Fp32, 1, 0, -F, F, nullptr, 0},
    {"point_11_u", Fp32, 1, 0, -F, F, nullptr, 0},
    {"point_11_v", Fp32, 1, 0, -F, F, nullptr, 0},
    {"point_11_axe", Fp32, 1, 0, -F, F, nullptr, 0},
    {"point_12_u", Fp32, 1, 0, -F, F, nullptr, 0},
    {"point_12_v", Fp32, 1, 0, -F, F, nullptr, 0},
    {"point_12_axe", Fp32, 1, 0, -F, F, nullptr, 0},
    {"point_13_u", Fp32, 1, 0, -F, F, nullptr, 0},
    {"point_13_v", Fp32, 1, 0, -F, F, nullptr, 0},
    {"point_13_axe", Fp32, 1, 0, -F, F, nullptr, 0},
    {"point_14_u", Fp32, 1, 0, -F, F, nullptr, 0},
    {"point_14_v", Fp32, 1, 0, -F, F, nullptr, 0},
    {"point_14_axe", Fp32, 1, 0, -F, F, nullptr, 0},
    {"point_15_u", Fp32, 1, 0, -F, F, nullptr, 0},
    {"point_15_v", Fp32, 1, 0, -F, F, nullptr, 0},
    {"point_15_axe", Fp32, 1, 0, -F, F, nullptr, 0},
    {"point_16_u", Fp32, 1, 0, -F, F, nullptr, 0},
    {"point_16_v", Fp32, 1, 0, -F, F, nullptr, 0},
    {"point_16_axe", Fp32, 1, 0, -F, F, nullptr, 0},
};
// The two ends start differently: src_interpolation is 0 in a new object and dst_interpolation is
// 1. The dst sizes have default 0 and inactive 1, which the action test uses to tell the two
// actions apart.
const row_want proj_cone_rows[] = {
    {"name_symbo", Reference, 0, 0, 0, 0, nullptr, 0},
    {"\"use_model\"", Bool, 1, 0, 0, 1, "CURRENT|Owner", K},
    {"\"use_multiple\"", Symbolic, 0, 1, 0, 2, "CURRENT|none|Owner", K},
    {"src_x", Fp32, 1, 0, -F, F, nullptr, 0},
    {"src_y", Fp32, 1, 0, -F, F, nullptr, 0},
    {"src_z", Fp32, 1, 0, -F, F, nullptr, 0},
    {"src_interpolation", Fp32, 1, 0, -F, F, nullptr, 0},
    {"src_draw_cap", Bool, 1, 0, 0, 1, nullptr, 0},
    {"dst_in_camera_space", Bool, 1, 0, 0, 1, nullptr, 0},
    {"dst_x", Fp32, 1, 0, -F, F, nullptr, 0},
    {"dst_y", Fp32, 1, 0, -F, F, nullptr, 0},
    {"dst_z", Fp32, 1, 0, -F, F, nullptr, 0},
    {"dst_size_x", Fp32, 0, 1, -F, F, nullptr, 0},
    {"dst_size_y", Fp32, 0, 1, -F, F, nullptr, 0},
    {"dst_interpolation", Fp32, 0, 1, -F, F, nullptr, 0},
    {"dst_draw_cap", Bool, 1, 0, 0, 1, nullptr, 0},
    {"side_draw", Bool, 1, 0, 0, 1, nullptr, 0},
};
// From the centre on, these rows stand in the same order as those of the torus, with the same
// numbers, but one place earlier, since the torus puts radius_int before its centre.
const row_want sphere_rows[] = {
    {"name_symbo", Reference, 0, 0, 0, 0, nullptr, 0},
    {"\"use_model\"", Bool, 1, 0, 0, 1, "CURRENT|Owner", K},
    {"\"use_multiple\"", Symbolic, 0, 1, 0, 2, "CURRENT|none|Owner", K},
    {"center_x", Fp32, 1, 0, -F, F, nullptr, 0},
    {"center_y", Fp32, 1, 0, -F, F, nullptr, 0},
    {"center_z", Fp32, 1, 0, -F, F, nullptr, 0},
    {"nb_u", Int32, 32, 12, 1, IM, nullptr, 0},
    {"nb_v", Int32, 32, 12, 1, IM, nullptr, 0},
    {"u_center", Fp32, 1, 0, -F, F, nullptr, 0},
    {"u_range", Fp32, 0, 1, -F, F, nullptr, 0},
    {"v_center", Fp32, 1, 0, -F, F, nullptr, 0},
    {"v_range", Fp32, 0, 1, -F, F, nullptr, 0},
};
// radius_int comes ahead of the centre, and the two phase rows close the table. Order matters as
// much as content, since rows are compared by index.
const row_want torus_rows[] = {
    {"name_symbo", Reference, 0, 0, 0, 0, nullptr, 0},
    {"\"use_model\"", Bool, 1, 0, 0, 1, "CURRENT|Owner", K},
    {"\"use_multiple\"", Symbolic, 0, 1, 0, 2, "CURRENT|none|Owner", K},
    {"radius_int", Fp32, 0, 1, -F, F, nullptr, 0},
    {"center_x", Fp32, 1, 0, -F, F, nullptr, 0},
    {"center_y", Fp32, 1, 0, -F, F, nullptr, 0},
    {"center_z", Fp32, 1, 0, -F, F, nullptr, 0},
    {"nb_u", Int32, 32, 12, 1, IM, nullptr, 0},
    {"nb_v", Int32, 32, 12, 1, IM, nullptr, 0},
    {"u_center", Fp32, 1, 0, -F, F, nullptr, 0},
    {"u_range", Fp32, 0, 1, -F, F, nullptr, 0},
    {"v_center", Fp32, 1, 0, -F, F, nullptr, 0},
    {"v_range", Fp32, 0, 1, -F, F, nullptr, 0},
    {"phase_offset", Fp32, 1, 0, -F, F, nullptr, 0},
    {"phase_shift", Fp32, 1, 0, -F, F, nullptr, 0},
};
// rand is a plain integer from 0 to 5 without labels, so 9 is stored as 5. In a new object the two
// fractal_dim rows hold 2 and 3, one above their defaults of 1 and 2.
const row_want terrain_rows[] = {
    {"name_symbo", Reference, 0, 0, 0, 0, nullptr, 0},
    {"\"use_model\"", Bool, 1, 0, 0, 1, "CURRENT|Owner", K},
    {"\"use_multiple\"", Symbolic, 0, 1, 0, 2, "CURRENT|none|Owner", K},
    {"center_x", Fp32, 1, 0, -F, F, nullptr, 0},
    {"center_y", Fp32, 1, 0, -F, F, nullptr, 0},
    {"center_z", Fp32, 1, 0, -F, F, nullptr, 0},
    {"order", Int32, 2, 1, 1, IM, nullptr, 0},
    {"rand", Int32, 1, 0, 0, 5, nullptr, 0},
    {"fractal_dim_min", Fp32, 1, 2, -F, F, nullptr, 0},
    {"fractal_dim_max", Fp32, 2, 3, -F, F, nullptr, 0},
    {"fractal_dim_freq", Fp32, 0, 1, -F, F, nullptr, 0},
    {"sea_level", Fp32, 0, 1, -F, F, nullptr, 0},
    {"addition", Bool, 0, 1, 0, 1, nullptr, 0},
    {"show_random", Bool, 1, 0, 0, 1, nullptr, 0},
    {"seed", Int32, 0, 42, 0, IM, nullptr, 0},
    {"progression", Fp32, 0, 1, 0, 1, nullptr, 0},
    {"draw_color", Bool, 1, 0, 0, 1, nullptr, 0},
};
// The row names contain spaces, and the class has no name_symbo row. It counts among the
// twenty-one classes here but is not one of the twenty layers in the end-to-end test.
const row_want mesh_rows[] = {
    {"pertub factor X", Fp32, 0.1f, 0, -F, F, nullptr, 0},
    {"pertub factor Z", Fp32, 0.1f, 0, -F, F, nullptr, 0},
    {"factor Z", Fp32, 0.1f, 0, -F, F, nullptr, 0},
    {"pertub type", Int32, 0, 1, 0, 8, nullptr, 0},
};
// A new object starts with type 2, FONT_TEXTURE, though the default is 1, GLUT_LINE. alignment
// starts at 3, Right, against a default of Left. "Out..." covers just the locked width and height,
// so the generate rows after them stand outside it.
const row_want text_rows[] = {
    {"name_symbo", Reference, 0, 0, 0, 0, nullptr, 0},
    {"\"use_model\"", Bool, 1, 0, 0, 1, "CURRENT|Owner", K},
    {"\"use_multiple\"", Symbolic, 0, 1, 0, 2, "CURRENT|none|Owner", K},
    {"origin_x", Fp32, 1, 0, -F, F, nullptr, 0},
    {"origin_y", Fp32, 1, 0, -F, F, nullptr, 0},
    {"origin_z", Fp32, 1, 0, -F, F, nullptr, 0},
    {"axe", Symbolic, 1, 0, 0, 2, "X|Y|Z", 0},
    {"type", Symbolic, 1, 2, 0, 9, "WUX_LINE|GLUT_LINE|FONT_TEXTURE|FONT_BUFFER|FONT_OUTLINE|FONT_POLYGON|FONT_EXTRUDE|FONT_BITMAP|FONT_PIXMAP|FONT_SDF", 0},
    {"font", Int32, 0, 1, 0, 63, nullptr, 0},
    {"font_name", String, 0, 0, 0, 0, nullptr, L},
    {"font_char_count", Int32, 0, 0, IN, IM, nullptr, L},
    {"buffer_id", Int32, 1, 0, 0, IM, nullptr, 0},
    {"alignment", Symbolic, 0, 3, 0, 3, "Left|Center|Justify|Right", 0},
    {"alignment_vertical", Symbolic, 2, 0, 0, 2, "top_line|middle|bottom_line", 0},
    {"text_justification", Symbolic, 3, 0, 0, 3, "Left|Center|Justify|Right", 0},
    {"interline", Fp32, 0, 1, -F, F, nullptr, 0},
    {"line_lenght", Fp32, 0, 1, -F, F, nullptr, 0},
    {"depth", Fp32, 0, 1, 0, F, nullptr, 0},
    {"outset", Fp32, 1, 0, -F, F, nullptr, 0},
    {"render_front", Bool, 0, 1, 0, 1, nullptr, 0},
    {"render_side", Bool, 0, 1, 0, 1, nullptr, 0},
    {"render_back", Bool, 0, 1, 0, 1, nullptr, 0},
    {"use_display_list", Bool, 0, 1, 0, 1, nullptr, 0},
    {"face_size", Int32, 24, 12, 2, 65535, nullptr, 0},
    {"face_dpi", Int32, 96, 72, 4, 4095, nullptr, 0},
    {"displacement_x", Fp32, 1, 0, -F, F, nullptr, 0},
    {"displacement_y", Fp32, 1, 0, -F, F, nullptr, 0},
    {"displacement_z", Fp32, 1, 0, -F, F, nullptr, 0},
    {"draw_bbox", Bool, 1, 0, 0, 1, nullptr, 0},
    {"Out...", Group_closed, 2, 0, 0, 0, nullptr, K},
    {"width", Fp32, 0, 0, -F, F, nullptr, L},
    {"height", Fp32, 0, 0, -F, F, nullptr, L},
    {"generate_trig", Bool, 1, 0, 0, 1, nullptr, 0},
    {"generate_index", Int32, 1, 0, 0, 99, nullptr, 0},
    {"generating", Bool, 0, 0, 0, 1, nullptr, L},
    {"generate_done", Bool, 0, 0, 0, 1, nullptr, L},
    {"text", String, 0, 0, 0, 0, nullptr, 0},
};
// The type indexes are not those of bdd_text: GLUT_LINE is 0 and WUX_LINE 1 here, and the other
// way round there. A number taken from one class therefore picks another drawing type in the
// other, while the label keeps its meaning.
const row_want tex2d_rows[] = {
    {"name_symbo", Reference, 0, 0, 0, 0, nullptr, 0},
    {"\"use_model\"", Bool, 1, 0, 0, 1, "CURRENT|Owner", K},
    {"\"use_multiple\"", Symbolic, 0, 1, 0, 2, "CURRENT|none|Owner", K},
    {"origin_x", Fp32, 1, 0, -F, F, nullptr, 0},
    {"origin_y", Fp32, 1, 0, -F, F, nullptr, 0},
    {"origin_z", Fp32, 1, 0, -F, F, nullptr, 0},
    {"axe", Symbolic, 1, 0, 0, 2, "X|Y|Z", 0},
    {"type", Symbolic, 0, 3, 0, 4, "GLUT_LINE|WUX_LINE|FONT_OUTLINE|FONT_FILL|FONT_FILL_THEN_OUTLINE", 0},
    {"font", Int32, 0, 1, 0, 63, nullptr, 0},
    {"align_horizontal", Fp32, 0, 1, -F, F, nullptr, 0},
    {"align_vertical", Fp32, 0, 1, -F, F, nullptr, 0},
    {"interline", Fp32, 0, 1, -F, F, nullptr, 0},
    {"draw_point", Bool, 1, 0, 0, 1, nullptr, 0},
    {"generate_trig", Bool, 1, 0, 0, 1, nullptr, 0},
    {"generate_index", Int32, 1, 0, 0, 99, nullptr, 0},
    {"generating", Bool, 0, 0, 0, 1, nullptr, L},
    {"generate_done", Bool, 0, 0, 0, 1, nullptr, L},
    {"text", String, 0, 0, 0, 0, nullptr, 0},
};
// The longest table, with six open groups in a row: 15, 16, 1, 18, 4 and 22 rows. "Clipping..." is
// row 63 and ends at row 85, the last one, so a row added inside any group needs that group's size
// and the class count raised together. object_stop has default 0 but starts at the largest value,
// and cluster_debug starts at -1, which its bounds allow.
const row_want tri_rows[] = {
    {"name_symbo", Reference, 0, 0, 0, 0, nullptr, 0},
    {"\"use_model\"", Bool, 1, 0, 0, 1, "CURRENT|Owner", K},
    {"\"use_multiple\"", Symbolic, 0, 1, 0, 2, "CURRENT|none|Owner", K},
    {"transform_point", Bool, 1, 0, 0, 1, nullptr, 0},
    {"Geo...", Group, 15, 0, 0, 0, nullptr, K},
    {"model_load_trig", Bool, 1, 0, 0, 1, nullptr, 0},
    {"scale_x", Fp32, 0, 1, -F, F, nullptr, 0},
    {"scale_y", Fp32, 0, 1, -F, F, nullptr, 0},
    {"scale_z", Fp32, 0, 1, -F, F, nullptr, 0},
    {"scale_factor", Fp32, 0, 1, -F, F, nullptr, 0},
    {"scale_to_unit_trig", Bool, 1, 0, 0, 1, nullptr, 0},
    {"scale_by_object", Bool, 1, 0, 0, 1, nullptr, 0},
    {"scale_object", Fp32, 0, 1, -F, F, nullptr, 0},
    {"translation_x", Fp32, 1, 0, -F, F, nullptr, 0},
    {"translation_y", Fp32, 1, 0, -F, F, nullptr, 0},
    {"translation_z", Fp32, 1, 0, -F, F, nullptr, 0},
    {"center_trig", Bool, 1, 0, 0, 1, nullptr, 0},
    {"flip_x_at_read", Bool, 1, 0, 0, 1, nullptr, 0},
    {"flip_yz_at_read", Bool, 1, 0, 0, 1, nullptr, 0},
    {"unit_center_at_read", Bool, 1, 0, 0, 1, nullptr, 0},
    {"Draw...", Group, 16, 0, 0, 0, nullptr, K},
    {"vbo_use", Bool, 1, 0, 0, 1, nullptr, 0},
    {"vbo_stream", Bool, 1, 0, 0, 1, nullptr, 0},
    {"draw_contour", Bool, 1, 0, 0, 1, nullptr, 0},
    {"draw_contour_color_red", Fp32, 0, 1, -F, F, nullptr, 0},
    {"draw_contour_color_green", Fp32, 0, 1, -F, F, nullptr, 0},
    {"draw_contour_color_blue", Fp32, 0, 1, -F, F, nullptr, 0},
    {"draw_contour_color_alpha", Fp32, 0, 1, -F, F, nullptr, 0},
    {"draw_file_normal", Bool, 1, 0, 0, 1, nullptr, 0},
    {"force_normal", Bool, 1, 0, 0, 1, nullptr, 0},
    {"draw_uv", Bool, 1, 0, 0, 1, nullptr, 0},
    {"draw_poly", Bool, 1, 0, 0, 1, nullptr, 0},
    {"tex_change", Symbolic, 1, 0, 0, 2, "No|FROM_MTL|FROM_TEX_ANIM", 0},
    {"draw_mtl_offset", Int32, 1, 0, IN, IM, nullptr, 0},
    {"tex_object_rotation", Bool, 1, 0, 0, 1, nullptr, 0},
    {"tex_object_stick_bbox", Bool, 1, 0, 0, 1, nullptr, 0},
    {"skip", Int32, 1, 0, 0, IM, nullptr, 0},
    {"Morph...", Group, 1, 0, 0, 0, nullptr, K},
    {"morph_pre_process", Bool, 0, 1, 0, 1, nullptr, 0},
    {"Info...", Group, 18, 0, 0, 0, nullptr, K},
    {"channel_id", Int32, 2, 1, 1, 128, nullptr, 0},
    {"model_filename", File_name, 29, 0, 0, 0, nullptr, 0},
    {"model_object_nb", Int32, 0, 0, IN, IM, nullptr, L},
    {"model_point_nb", Int32, 0, 0, IN, IM, nullptr, L},
    {"model_normal_nb", Int32, 0, 0, IN, IM, nullptr, L},
    {"model_uv_nb", Int32, 0, 0, IN, IM, nullptr, L},
    {"model_triangle_nb", Int32, 0, 0, IN, IM, nullptr, L},
    {"model_poly_nb", Int32, 0, 0, IN, IM, nullptr, L},
    {"bounding_box_center_x", Fp32, 0, 0, -F, F, nullptr, L},
    {"bounding_box_center_y", Fp32, 0, 0, -F, F, nullptr, L},
    {"bounding_box_center_z", Fp32, 0, 0, -F, F, nullptr, L},
    {"bounding_box_min_x", Fp32, 0, 0, -F, F, nullptr, L},
    {"bounding_box_min_y", Fp32, 0, 0, -F, F, nullptr, L},
    {"bounding_box_min_z", Fp32, 0, 0, -F, F, nullptr, L},
    {"bounding_box_max_x", Fp32, 0, 0, -F, F, nullptr, L},
    {"bounding_box_max_y", Fp32, 0, 0, -F, F, nullptr, L},
    {"bounding_box_max_z", Fp32, 0, 0, -F, F, nullptr, L},
    {"prim_drawn", Int32, 0, 0, IN, IM, nullptr, L},
    {"SVG...", Group, 4, 0, 0, 0, nullptr, K},
    {"ignore_hidden_layer", Bool, 0, 1, 0, 1, nullptr, 0},
    {"export_layer_name", Bool, 1, 0, 0, 1, nullptr, 0},
    {"tessellate_mesh", Bool, 0, 1, 0, 1, nullptr, 0},
    {"tessellate_tri_size", Int32, 1, 0, 0, IM, nullptr, 0},
    {"Clipping...", Group, 22, 0, 0, 0, nullptr, K},
    {"draw_by_object", Bool, 1, 0, 0, 1, nullptr, 0},
    {"draw_by_id", Bool, 1, 0, 0, 1, nullptr, 0},
    {"draw_by_name", Bool, 1, 0, 0, 1, nullptr, 0},
    {"name_selector", Reference, 0, 0, 0, 0, nullptr, 0},
    {"object_start", Int32, 1, 0, 0, IM, nullptr, 0},
    {"object_stop", Int32, 0, IM, 0, IM, nullptr, 0},
    {"object_offset_id", Int32, 1, 0, IN, IM, nullptr, 0},
    {"random_color_by_id", Bool, 1, 0, 0, 1, nullptr, 0},
    {"object_legend", Int32, 1, 0, 0, IM, nullptr, 0},
    {"object_legend_offset_x", Fp32, 1, 0, -F, F, nullptr, 0},
    {"object_legend_offset_y", Fp32, 1, 0, -F, F, nullptr, 0},
    {"object_legend_offset_z", Fp32, 1, 0, -F, F, nullptr, 0},
    {"object_legend_scale", Fp32, 0, 1, -F, F, nullptr, 0},
    {"clipping", Bool, 0, 1, 0, 1, nullptr, 0},
    {"clipping_type", Symbolic, 1, 0, 0, 2, "BY OBJECT|BY CLUSTER ONLY|BY CLUSTER THEN BY OBJECT", 0},
    {"cluster_nb_x", Int32, 12, 1, 1, IM, nullptr, 0},
    {"cluster_nb_y", Int32, 12, 1, 1, IM, nullptr, 0},
    {"cluster_nb_z", Int32, 12, 1, 1, IM, nullptr, 0},
    {"cluster_nb_out", Int32, 0, 0, IN, IM, nullptr, L},
    {"cluster_debug", Int32, 1, -1, IN, IM, nullptr, 0},
    {"clip_dist", Fp32, 1, 0, 0, F, nullptr, 0},
    {"clip_dist_alpha", Fp32, 1, 0, -1, F, nullptr, 0},
};
// No common head rows here, and the names mix upper and lower case, which the comparison respects.
// Section_Nb starts at 1 as its lowest value, while Section_Modulo also accepts 0. The angle
// limits are floats of pi and two pi, so a clamped value equals the float, not the double.
const row_want tube_rows[] = {
    {"Time_Factor", Fp32, 0.1f, 1, -F, F, nullptr, 0},
    {"Phase_increment", Fp32, 0.1f, 1, -F, F, nullptr, 0},
    {"Tube_flat", Bool, 0, 1, 0, 1, nullptr, 0},
    {"Rayon_angle", Fp32, 3.1415927f, 6.2831855f, -6.2831855f, 6.2831855f, nullptr, 0},
    {"Rayon_Height", Bool, 1, 0, 0, 1, nullptr, 0},
    {"Rayon", Fp32, 0.1f, 4, -F, F, nullptr, 0},
    {"Rayon_variation", Fp32, 0.5f, 0, -F, F, nullptr, 0},
    {"Rayon_Time_Freq", Fp32, 0, 1, -F, F, nullptr, 0},
    {"Rayon_Space_Freq", Fp32, 0, 1, -F, F, nullptr, 0},
    {"Rayon_Shape", Fp32, 0.3f, 0, -10, 10, nullptr, 0},
    {"Rayon_Shape_Time_influence", Fp32, 1, 0, -F, F, nullptr, 0},
    {"Rayon_small_perturbation", Bool, 1, 0, 0, 1, nullptr, 0},
    {"Length", Fp32, 0.1f, 8, -F, F, nullptr, 0},
    {"Lego_Nb", Int32, 64, 32, 1, 1000, nullptr, 0},
    {"Section_Modulo", Int32, 4, 128, 0, 2048, nullptr, 0},
    {"Section_Nb", Int32, 8, 32, 1, 2048, nullptr, 0},
    {"Section_Rot", Fp32, 0.1f, 0, -3.1415927f, 3.1415927f, nullptr, 0},
    {"Map_U_Nb", Fp32, 2, 1, -1000, 1000, nullptr, 0},
    {"Map_V_Nb", Fp32, 2, 1, -1000, 1000, nullptr, 0},
    {"Map_U_speed", Fp32, 0.1f, 0, -F, F, nullptr, 0},
    {"Map_V_speed", Fp32, 0.1f, 0, -F, F, nullptr, 0},
    {"Map_Animate_Texture", Bool, 1, 0, 0, 1, nullptr, 0},
    {"Map_U_Sub", Int32, 2, 1, 1, 512, nullptr, 0},
    {"Map_V_Sub", Int32, 2, 1, 1, 512, nullptr, 0},
    {"Height_map", File_name, 3, 0, 0, 0, nullptr, 0},
};
// ring_nb goes up to 262144, which is 2^18, and ring_segment_nb to half of that. "Ring..." covers
// nine rows up to marker_fn_allow and "Map..." three, which leaves force_rebuild outside both.
// len_total and ring_nb_drawn are locked.
const row_want tube_path_rows[] = {
    {"name_symbo", Reference, 0, 0, 0, 0, nullptr, 0},
    {"\"use_model\"", Bool, 1, 0, 0, 1, "CURRENT|Owner", K},
    {"\"use_multiple\"", Symbolic, 0, 1, 0, 2, "CURRENT|none|Owner", K},
    {"b_curve", Bool, 1, 0, 0, 1, nullptr, 0},
    {"channel", Int32, 2, 1, 1, 128, nullptr, 0},
    {"node", Int32, 2, 1, 1, IM, nullptr, 0},
    {"len_total", Fp32, 0, 0, -F, F, nullptr, L},
    {"s_begin", Fp32, 1, 0, -F, F, nullptr, 0},
    {"len_before", Fp32, 1, 0, -F, F, nullptr, 0},
    {"center", Fp32, 1, 0, -F, F, nullptr, 0},
    {"len_after", Fp32, 1, 0, -F, F, nullptr, 0},
    {"s_end", Fp32, 0, 1, -F, F, nullptr, 0},
    {"draw", Symbolic, 1, 0, 0, 3, "RING_LINE|RING_POLYGON|RING_TRI|TUBE", 0},
    {"loop", Bool, 0, 1, 0, 1, nullptr, 0},
    {"Ring...", Group, 9, 0, 0, 0, nullptr, K},
    {"ring_open", Bool, 0, 1, 0, 1, nullptr, 0},
    {"angle_offset", Fp32, 1, 0, -F, F, nullptr, 0},
    {"angle_range", Fp32, 0, 1, -F, F, nullptr, 0},
    {"ring_nb_fix", Bool, 0, 1, 0, 1, nullptr, 0},
    {"ring_nb", Int32, 2, 32, 2, 262144, nullptr, 0},
    {"ring_nb_drawn", Int32, 0, 0, IN, IM, nullptr, L},
    {"ring_len", Fp32, 0, 1, 0, F, nullptr, 0},
    {"ring_segment_nb", Int32, 2, 32, 2, 131072, nullptr, 0},
    {"marker_fn_allow", Bool, 0, 1, 0, 1, nullptr, 0},
    {"Map...", Group, 3, 0, 0, 0, nullptr, K},
    {"map_compute", Bool, 0, 1, 0, 1, nullptr, 0},
    {"map_factor_u", Fp32, 0, 1, -F, F, nullptr, 0},
    {"map_factor_v", Fp32, 0, 1, -F, F, nullptr, 0},
    {"force_rebuild", Bool, 1, 0, 0, 1, nullptr, 0},
};

// A new module class needs an entry here, because the number of entries must equal the sum the two
// registration functions report. Each entry names its table twice, once for the pointer and once
// for std::size, and both must be the same table, or the row loop would run over the wrong length.
const class_want classes[] = {
    {"bdd_field_gene", "bdd", "Field generator", "field_generator", "Field", nullptr, field_gene_rows, std::size(field_gene_rows), 14},
    {"bdd_voronoi", "bdd_multiple", "Voronoi", "bdd_voronoi", "Procedural", nullptr, voronoi_rows, std::size(voronoi_rows), 78},
    {"bdd_algo_wux", "bdd_multiple", "Algo Wux", "algo_wux", "Procedural", "Wux Algo", algo_wux_rows, std::size(algo_wux_rows), 27},
    {"bdd_circle", "bdd_multiple", "Circle", "circle", "Geometry", nullptr, circle_rows, std::size(circle_rows), 19},
    {"bdd_cone", "bdd_uv", "Cone", "cone", "Geometry", nullptr, cone_rows, std::size(cone_rows), 15},
    {"bdd_face", "bdd_multiple", "Faces rotated", "face", "Old", nullptr, face_rows, std::size(face_rows), 43},
    {"bdd_gene", "bdd", "Primitive Generic", "bdd_gene", "Primitive Base", nullptr, gene_rows, std::size(gene_rows), 6},
    {"bdd_grid", "bdd_uvw", "Grid", "grid", "Geometry", nullptr, grid_rows, std::size(grid_rows), 15},
    {"bdd_line", "bdd_multiple", "Line", "bdd_line", "Geometry", nullptr, line_rows, std::size(line_rows), 13},
    {"bdd_null", "bdd_multiple", "Null", "null", "Helper", nullptr, null_rows, std::size(null_rows), 9},
    {"bdd_polygon", "bdd_multiple", "Polygon", "bdd_polygon", "Geometry", nullptr, polygon_rows, std::size(polygon_rows), 64},
    {"bdd_proj_cone", "bdd", "Projection Cone", "bdd_proj_cone", "Helper", nullptr, proj_cone_rows, std::size(proj_cone_rows), 17},
    {"bdd_sphere", "bdd_uv", "Sphere", "sphere", "Geometry", nullptr, sphere_rows, std::size(sphere_rows), 12},
    {"bdd_torus", "bdd_uv", "Torus", "torus", "Geometry", nullptr, torus_rows, std::size(torus_rows), 15},
    {"bdd_terrain", "bdd", "Terrain", "bdd_terrain", "Procedural", nullptr, terrain_rows, std::size(terrain_rows), 17},
    {"bdd_mesh", "bdd", "Wave Mesh", "bdd_mesh", "Old", nullptr, mesh_rows, std::size(mesh_rows), 4},
    {"bdd_text", "bdd", "Text 3D", "text", "Geometry", nullptr, text_rows, std::size(text_rows), 37},
    {"bdd_tex2d", "bdd", "Text 2D", "tex2d", "Geometry", nullptr, tex2d_rows, std::size(tex2d_rows), 18},
    {"bdd_tri", "bdd_multiple", "3D Object", "tri", "Geometry", "Object", tri_rows, std::size(tri_rows), 86},
    {"bdd_tube", "bdd", "Old Tube", "tub", "Old", nullptr, tube_rows, std::size(tube_rows), 25},
    {"bdd_tube_path", "bdd_multiple", "Tube", "tube_path", "Geometry", nullptr, tube_path_rows, std::size(tube_path_rows), 29},
};

// Joins the labels of a row with bars so that a whole list compares as one text: X, Y and Z become
// "X|Y|Z". A missing, added or reordered label then shows in the failure message.
std::string labels_of(const c_param* p)
{
    // A list of C strings that ends with a null pointer, or null when the row has none.
    const char* const* names = p->data->get_names();
    const UINT32 type = p->get_type();
    // Rows of other types give an empty text whatever get_names returns, so the tables list null
    // for them.
    if (names == nullptr || !(type == Bool || type == Symbolic || type == Symbolic_negative))
        return "";
    std::string out;
    // The end mark is the null pointer, so the list needs no length. The bar goes before each
    // label but the first, which leaves none at the end.
    for (INT32 i = 0; names[i]; ++i)
        out += (i ? "|" : "") + std::string(names[i]);
    return out;
}

// Registers the module factories and sets up the c_bdd base around each test, and owns the objects
// a test makes. A test asks make for an object, then row for one of its rows.
class ModuleTables : public object_model_test {
protected:
    // Runs before every test, so no test depends on what another one registered or changed in an
    // object.
    void SetUp() override
    {
        // The base fixture comes first and is taken down last.
        object_model_test::SetUp();
        // Null means that the number of factories is not wanted here. The first test calls both
        // functions again with a counter, so they have to cope with being called more than once.
        geometry_module_factories(nullptr);
        object_module_factories(nullptr);
        // A fatal check: when the base is missing, gtest skips the test body instead of running it
        // without a base.
        ASSERT_NE(c_bdd::ensure_base(), nullptr);
    }
    // Undoes SetUp in reverse order.
    void TearDown() override
    {
        // The objects have to go before the base is released. Left to the destructor of the
        // fixture, they would be deleted after this function, when the base is already gone.
        objects.clear();
        c_bdd::release_base();
        object_model_test::TearDown();
    }
    // A new object of the class (deleted at the end of the test).
    c_obj_ui* make(const char* registry)
    {
        // The checks in this function are EXPECT, because the fatal ASSERT macros can't be used in
        // a function that returns a value. It goes on with null instead, and the caller gets that
        // null.
        c_factory_base* f = c_factory_base::get_factory_by_name(registry);
        EXPECT_NE(f, nullptr) << registry;
        // Without a factory nothing is created, so an unknown name ends as failed expectations and
        // not as a crash.
        c_obj_ui* obj = f ? f->create() : nullptr;
        EXPECT_NE(obj, nullptr) << registry;
        // The vector takes over the ownership. The pointer returned below stays valid until
        // TearDown, even when the vector grows, because just the owners move and not the objects.
        if (obj)
            objects.emplace_back(obj);
        return obj;
    }
    // Accepts a null object, so the result of make can be passed straight in. A missing object or
    // row records a failure and gives null, which the table-driven tests then check with
    // ASSERT_NE.
    static c_param* row(c_obj_ui* obj, const char* name)
    {
        c_param* p = obj ? obj->_params.get_param_by_name(name) : nullptr;
        EXPECT_NE(p, nullptr) << name;
        return p;
    }
    // Sole owner of what make creates. Tests hold plain pointers and must not delete them.
    std::vector<std::unique_ptr<c_obj_ui>> objects;
};

}  // namespace

// Checks each entry of classes against its factory first, then against a new object, row by row.
// Problems that would make later reads invalid are fatal, while differing values are just
// recorded, so one run lists them all.
TEST_F(ModuleTables, FactoriesAndEveryRowOfTheTwentyOneClasses)
{
    INT32 geometry_nb = 0, object_nb = 0;
    geometry_module_factories(&geometry_nb);
    object_module_factories(&object_nb);
    // Catches a class that is registered but has no entry in the table, which the loop below could
    // not notice because it visits just the entries.
    EXPECT_EQ(geometry_nb + object_nb, static_cast<INT32>(std::size(classes)));
    for (const class_want& c : classes) {
        // Adds the class name to every failure inside the loop, including those in make.
        SCOPED_TRACE(c.registry);
        c_factory_base* f = c_factory_base::get_factory_by_name(c.registry);
        // Fatal because the following lines read through the pointer.
        ASSERT_NE(f, nullptr);
        EXPECT_TRUE(f->is_concrete());
        EXPECT_STREQ(f->class_name.c_str(), c.registry);
        // The super factory is read in the next line, so it has to exist.
        ASSERT_NE(f->super, nullptr);
        EXPECT_STREQ(f->super->class_name.c_str(), c.super);
        EXPECT_STREQ(f->label.c_str(), c.label);
        EXPECT_STREQ(f->short_name.c_str(), c.short_name);
        // Compares pointers, not texts: two classes with the same short name could not both pass,
        // since the lookup gives back one factory.
        EXPECT_EQ(c_factory_base::get_factory_by_short_name(c.short_name), f);
        EXPECT_STREQ(f->get_property("sub_menu"), c.sub_menu);
        // Two entries have a second name, "Wux Algo" and "Object". For the others the property
        // must be absent, which is a null pointer and not an empty text.
        if (c.sel0) {
            EXPECT_STREQ(f->get_property("sel0"), c.sel0);
        } else {
            EXPECT_EQ(f->get_property("sel0"), nullptr);
        }

        // Has to hold before the row loop, which runs up to count: a table shorter than that would
        // be read past its end.
        ASSERT_EQ(c.listed, static_cast<size_t>(c.count));
        c_obj_ui* obj = make(c.registry);
        ASSERT_NE(obj, nullptr);
        // The object must have just as many rows as the table. More would go unseen by the loop,
        // and fewer would ask for an index that does not exist.
        ASSERT_EQ(obj->_params.nb, c.count);
        for (INT32 i = 0; i < c.count; ++i) {
            const row_want& w = c.rows[i];
            const c_param* p = obj->_params.get_param(i);
            // A second trace inside the first, so a failure reads as class, row number and row
            // name.
            SCOPED_TRACE(std::string("row ") + std::to_string(i) + " " + w.name);
            // The checks below read the row's description through data, so a null must stop the
            // test.
            ASSERT_NE(p->data, nullptr);
            EXPECT_STREQ(p->get_name(), w.name);
            // The table holds the type signed and the row gives it unsigned, so the cast keeps
            // both sides alike.
            EXPECT_EQ(p->get_type(), static_cast<UINT32>(w.type));
            // Exact comparison is right here because both sides are stored constants and nothing
            // has been calculated. It also holds for a group, where def is its size.
            EXPECT_EQ(p->data->def, w.def);
            EXPECT_EQ(p->data->ina, w.ina);
            EXPECT_EQ(p->data->min, w.min);
            EXPECT_EQ(p->data->max, w.max);
            EXPECT_EQ(labels_of(p), w.labels ? w.labels : "");
            // Looks at the two bits K and L together: a row with 0 in the table must have neither,
            // and a row with K must not be locked as well.
            EXPECT_EQ(p->get_type_word() & (K | L), w.flags);
            // Checks that the method the setters' users see agrees with the lock bit tested just
            // above.
            EXPECT_EQ(p->is_locked(), (w.flags & L) != 0);
            // None of these rows may have a change handler. A class that gains one needs this
            // check changed along with it.
            EXPECT_EQ(p->data->on_change, nullptr);
            // Every row with a value is bound to storage of its own (the
            // layer-bound head rows have none outside a layer).
            const bool head = std::string(w.name) == "\"use_model\"" || std::string(w.name) == "\"use_multiple\"";
            // For a head row the right side is false whatever has_data answers, so its value
            // pointer must be null in these objects, which are in no layer.
            EXPECT_EQ(p->value != nullptr, p->has_data() && !head);
            if (w.type == Group || w.type == Group_closed) {
                // The last row covered is the heading's index plus its size. In bdd_algo_wux the
                // heading is row 18 with size 8, and 18 + 8 = 26 is just allowed with 27 rows. A
                // group that covers too few rows is not caught here but by the comparison of def.
                EXPECT_LE(i + static_cast<INT32>(w.def), c.count - 1) << "the group stays inside its table";
            }
        }
    }
}

// A new object's values are its rows' inactive values.
struct start_case {
    const char* registry;
    const char* row;
    // A double, so that one field fits integers, floats and the Double row. Values that a row
    // holds as a float are written with the f suffix, since 0.1f widened to double is not equal to
    // 0.1.
    double want;
};
// A selection in which default and inactive mostly differ, so that an object filled with the
// defaults would fail. bdd_polygon starts with 3 points where the default is 0, and bdd_tube_path
// with 32 ring points where it is 2.
const start_case start_cases[] = {
    {"bdd_polygon", "point_nb", 3},          {"bdd_polygon", "draw_polygon", 1},
    {"bdd_polygon", "polyline_width", 0.1f}, {"bdd_polygon", "use_quad", 0},
    {"bdd_text", "type", 2},                 {"bdd_text", "face_size", 12},
    {"bdd_text", "face_dpi", 72},            {"bdd_text", "alignment", 3},
    {"bdd_tex2d", "type", 3},                {"bdd_terrain", "order", 1},
    {"bdd_terrain", "seed", 42},             {"bdd_terrain", "progression", 1},
    {"bdd_terrain", "fractal_dim_max", 3},   {"bdd_tri", "channel_id", 1},
    {"bdd_tri", "object_stop", 2147483520},  {"bdd_tri", "cluster_debug", -1},
    {"bdd_tri", "scale_x", 1},               {"bdd_tube", "Rayon_angle", 6.2831855f},
    {"bdd_tube", "Section_Modulo", 128},     {"bdd_tube_path", "ring_nb", 32},
    {"bdd_null", "dim", 3},                  {"bdd_sphere", "nb_u", 12},
    {"bdd_torus", "radius_int", 1},          {"bdd_voronoi", "precision", 0x1p-16f},
    {"bdd_voronoi", "image_color_bind", -1}, {"bdd_algo_wux", "seed", 42},
    {"bdd_field_gene", "draw", 0},           {"bdd_grid", "nb_axe", 1},
};

// Reads the value storage of the object, while the first test reads just the description of the
// rows. Together they show that the inactive numbers really reach the object.
TEST_F(ModuleTables, NewObjectsTakeTheInactiveValues)
{
    for (const start_case& c : start_cases) {
        // A new object for each entry, so nothing an earlier entry did can affect the value. If
        // make fails, row passes the null on to the check below.
        c_param* p = row(make(c.registry), c.row);
        ASSERT_NE(p, nullptr) << c.registry;
        EXPECT_EQ(p->get_value_as_double(), c.want) << c.registry << " " << c.row;
    }
    c_obj_ui* text = make("bdd_text");
    o_str shown;
    row(text, "type")->get_value_as_str(shown);
    // The Symbolic row gives its label as text, not its index: 2 becomes the third of the ten
    // labels.
    EXPECT_STREQ(shown.c_str(), "FONT_TEXTURE");
    row(text, "text")->get_value_as_str(shown);
    EXPECT_STREQ(shown.c_str(), "");
}

// Numbers written to a row are kept inside its bounds.
struct clamp_case {
    const char* registry;
    const char* row;
    // The number handed to the row, mostly just outside one of its bounds.
    double write;
    // What the row must hold afterwards. For a write outside the bounds this is the nearer bound,
    // with the lower and upper bound themselves allowed.
    double want;
};
// Covers both ends of Int32, Fp32 and Symbolic rows. Two entries change nothing on purpose:
// Section_Modulo accepts its lower bound 0, and image_color_bind keeps 7, because its upper bound
// is IM although it has two labels. The number of labels is therefore no limit for that type.
const clamp_case clamp_cases[] = {
    {"bdd_polygon", "point_nb", 20, 16},          {"bdd_polygon", "point_nb", -1, 0},
    {"bdd_null", "dim", 0, 2},                    {"bdd_text", "face_size", 1, 2},
    {"bdd_text", "face_size", 70000, 65535},      {"bdd_text", "face_dpi", 5000, 4095},
    {"bdd_text", "depth", -1, 0},                 {"bdd_tex2d", "generate_index", 100, 99},
    {"bdd_tube_path", "ring_nb", 300000, 262144}, {"bdd_tube_path", "ring_nb", 1, 2},
    {"bdd_tube_path", "channel", 0, 1},           {"bdd_tube_path", "channel", 129, 128},
    {"bdd_tri", "channel_id", 0, 1},              {"bdd_tri", "channel_id", 200, 128},
    {"bdd_tri", "clip_dist_alpha", -2, -1},       {"bdd_terrain", "rand", 9, 5},
    {"bdd_terrain", "progression", 1.5, 1},       {"bdd_terrain", "seed", -3, 0},
    {"bdd_voronoi", "image_color_bind", -2, -1},  {"bdd_voronoi", "image_color_bind", 7, 7},
    {"bdd_circle", "point_nb", 2, 3},             {"bdd_sphere", "nb_u", 0, 1},
    {"bdd_tube", "Rayon_angle", 7, 6.2831855f},   {"bdd_tube", "Section_Rot", 4, 3.1415927f},
    {"bdd_tube", "Section_Modulo", 0, 0},         {"bdd_tube", "Section_Nb", 0, 1},
};

// Each write goes to a new object, so two entries for the same row, such as 20 and -1 for
// point_nb, do not follow on from each other.
TEST_F(ModuleTables, WritesAreClampedToTheRowBounds)
{
    for (const clamp_case& c : clamp_cases) {
        c_param* p = row(make(c.registry), c.row);
        ASSERT_NE(p, nullptr) << c.registry;
        // The setter does the clamping itself: 70000 written to face_size is stored as 65535, and
        // no error is expected.
        p->set_value_num_from_double(c.write);
        EXPECT_EQ(p->get_value_as_double(), c.want) << c.registry << " " << c.row << " <- " << c.write;
    }
}

// The "Default" and "Inactive" actions.
struct action_case {
    const char* registry;
    const char* row;
    // One of the param_action numbers. It is also printed when a check fails, because the same row
    // appears with both actions.
    INT32 action;
    // The row's def for Default and its ina for Inactive, as the tables above list them.
    double want;
};
// The rows have different default and inactive values, so mixing up the two actions would fail.
// New objects already hold the inactive value: a Default entry has to change it, for index_end
// from 1048576 to 128, and an Inactive entry has to leave it as it is.
const action_case action_cases[] = {
    {"bdd_voronoi", "index_end", param_action::Default, 128},
    {"bdd_voronoi", "index_end", param_action::Inactive, 1048576},
    {"bdd_voronoi", "precision", param_action::Default, 1e-6f},
    {"bdd_voronoi", "precision", param_action::Inactive, 0x1p-16f},
    {"bdd_proj_cone", "dst_size_x", param_action::Default, 0},
    {"bdd_proj_cone", "dst_size_x", param_action::Inactive, 1},
    {"bdd_tube", "Rayon_angle", param_action::Default, 3.1415927f},
    {"bdd_line", "origin_x", param_action::Default, 1},
};

TEST_F(ModuleTables, DefaultAndInactiveActions)
{
    for (const action_case& c : action_cases) {
        c_param* p = row(make(c.registry), c.row);
        ASSERT_NE(p, nullptr) << c.registry;
        // True means that the row took the action. A locked row answers false to the same call in
        // the next test.
        EXPECT_TRUE(p->do_action(c.action));
        EXPECT_EQ(p->get_value_as_double(), c.want) << c.registry << " " << c.row << " action " << c.action;
    }
}

// Locked rows refuse every set; the whole-object operations leave them alone.
TEST_F(ModuleTables, LockedRowsRefuseEverySet)
{
    // Ten locked rows from five classes, with Int32, Fp32, Bool and String types among them, so
    // the lock is tried on several kinds of storage.
    const std::pair<const char*, const char*> locked[] = {
        {"bdd_voronoi", "site_unique_nb"}, {"bdd_voronoi", "site_submited_nb"}, {"bdd_algo_wux", "stop_x"},
        {"bdd_text", "font_name"},         {"bdd_text", "width"},               {"bdd_tex2d", "generating"},
        {"bdd_tri", "model_point_nb"},     {"bdd_tri", "cluster_nb_out"},       {"bdd_tube_path", "len_total"},
        {"bdd_tube_path", "ring_nb_drawn"},
    };
    for (const auto& [registry, name] : locked) {
        c_obj_ui* obj = make(registry);
        c_param* p = row(obj, name);
        ASSERT_NE(p, nullptr) << registry;
        // The value is kept as text, so one comparison works for numbers, labels and strings
        // alike.
        o_str before;
        p->get_value_as_str(before);
        // Made anew for each row and before the first set, so that it is in place when the
        // messages are printed.
        print_probe probe;
        // The values 5 and 7 differ from the 0 these rows list, so a set that got through would
        // show in the text read afterwards.
        p->set_value_num_from_double(5);
        p->set_value_from_str("7");
        // The return value is what counts here. Default and inactive are both 0 for these rows, so
        // an action that was carried out could not be told from a refused one by the value.
        EXPECT_FALSE(p->do_action(param_action::Default));
        // The same through the whole object: it goes over all rows and must pass the locked ones
        // by.
        obj->param_set_to_def();
        o_str after;
        p->get_value_as_str(after);
        EXPECT_STREQ(after.c_str(), before.c_str()) << registry << " " << name;
        // At least one message, because several of the calls above may each print it. The name is
        // part of the text, so a message about another row does not count.
        EXPECT_GE(probe.count(std::string("param ") + name + " is locked, will not change it"), 1)
            << registry << " " << name;
    }
}

// Set-to-inactive leaves the kept rows alone and resets the others.
TEST_F(ModuleTables, SetToInactiveLeavesKeptRows)
{
    // Chosen because its four switches are kept rows with inactive value 0, next to ordinary rows
    // such as scale.
    c_obj_ui* field = make("bdd_field_gene");
    // The comparison counts as 1 for scale and 0 otherwise, so the four switches get 1 and scale
    // gets 1 - 0.5 = 0.5. None of the five then holds its inactive value, which is 0 for the
    // switches and 1 for scale.
    for (const char* name : {"draw", "draw_particle", "compute_trig", "save_mesh", "scale"})
        row(field, name)->set_value_num_from_double(1 - 0.5 * (std::string(name) == "scale"));
    field->param_set_to_ina();
    // Still 1 and not the inactive 0, which shows that the kept rows were passed over.
    for (const char* name : {"draw", "draw_particle", "compute_trig", "save_mesh"})
        EXPECT_EQ(row(field, name)->get_value_as_double(), 1) << name;
    // Back from 0.5 to its inactive value 1, so the call did work on the object.
    EXPECT_EQ(row(field, "scale")->get_value_as_double(), 1);

    // The second object goes to default and then to inactive. The two rows looked at move in
    // opposite directions, draw_site from 1 to 0 and voronoi_draw_edge from 0 to 1, so setting
    // everything to one number would not pass.
    c_obj_ui* voronoi = make("bdd_voronoi");
    voronoi->param_set_to_def();
    EXPECT_EQ(row(voronoi, "draw_site")->get_value_as_double(), 1);
    EXPECT_EQ(row(voronoi, "voronoi_draw_edge")->get_value_as_double(), 0);
    voronoi->param_set_to_ina();
    EXPECT_EQ(row(voronoi, "draw_site")->get_value_as_double(), 0);
    EXPECT_EQ(row(voronoi, "voronoi_draw_edge")->get_value_as_double(), 1);
    // The last group ends at escape_nb_half_edge; save_trig is in none.
    const INT32 process = voronoi->_params.get_index(row(voronoi, "Process..."));
    // "Process..." is row 64 and has size 12, so its last row is 76, counted from 0. The size read
    // from the row must agree with the place where escape_nb_half_edge really stands.
    EXPECT_EQ(process + row(voronoi, "Process...")->get_group_size(),
              voronoi->_params.get_index(row(voronoi, "escape_nb_half_edge")));
    // Row 77 of 78, directly after the end of the group.
    EXPECT_EQ(voronoi->_params.get_index(row(voronoi, "save_trig")), voronoi->_params.nb - 1);
}

// Lookups by text through the module class branch, and the menu of new
// modules grouped by sub menu.
TEST_F(ModuleTables, LookupsByTextAndMenuPlacement)
{
    // Belongs to c_bdd and not to this test, so it must not be deleted here.
    c_param_class_branch_bdd* branch = c_bdd::g.branch;
    ASSERT_NE(branch, nullptr);
    // Done after SetUp has registered the factories and before any index is used, since the
    // lookups and the menu below both work on what the branch holds.
    branch->rebuild();
    // The texts cover each kind of name: second names for "Object" and "Wux Algo", a registry name
    // for bdd_tube_path, labels for "Old Tube" and "Projection Cone", and a short name for "text".
    const std::pair<const char*, const char*> lookups[] = {
        {"Object", "bdd_tri"},       {"Wux Algo", "bdd_algo_wux"}, {"bdd_tube_path", "bdd_tube_path"},
        {"Old Tube", "bdd_tube"},    {"text", "bdd_text"},         {"Projection Cone", "bdd_proj_cone"},
    };
    for (const auto& [text, want] : lookups) {
        // A negative result means not found, so it must be ruled out before the index goes to
        // get_name. Whatever name was asked for, get_name gives the registry name.
        const INT32 i = branch->find_index(text);
        ASSERT_GE(i, 0) << text;
        EXPECT_STREQ(branch->get_name(i), want) << text;
    }

    // A recording stand-in for the context menus.
    static std::map<int, std::vector<std::string>> menus;
    // Menu title to menu id, filled when a menu is attached to its parent. The items are stored by
    // id, so finding those of a title takes both maps.
    static std::map<std::string, int> titles;
    // These are static so that the functions below can use them with an empty capture list. active
    // is the menu that new items go to, as the menu services work on a current menu.
    static int active = 0, next_id = 0;
    // Static variables outlive the test body, so what an earlier run in the same process recorded
    // has to go first.
    menus.clear();
    titles.clear();
    // Id 1 is the menu handed to build_menu below, so the first one created gets id 2.
    active = next_id = 1;
    // The services are a global shared with other code, so the original set is kept for putting
    // back.
    const bdd_menu_services saved = bdd_menu_service;
    // Creating a menu also makes it the current one: after the first call returns 2, items are
    // recorded under menus[2] until create or find changes that.
    bdd_menu_service.create = [](bdd_menu_callback) { return active = ++next_id; };
    // Goes back to a menu made earlier, so items can be added to several menus in turn.
    bdd_menu_service.find = [](int id) { active = id; };
    // The number passed with the item is ignored, since the test is about which label lands in
    // which menu.
    bdd_menu_service.add_item = [](C_PCHAR text, INT32) {
        menus[active].push_back(text);
        return true;
    };
    // Records the id under its title but not the parent it is attached to. A title used twice
    // would keep the later id.
    bdd_menu_service.add_sub_menu = [](C_PCHAR title, int id) {
        titles[title] = id;
        return true;
    };
    // The callback does nothing, because the test builds the menu but never picks an item.
    branch->build_menu(1, [](int) {});
    // Put back before the checks and not at the end: an ASSERT that fails below leaves the
    // function at once and would otherwise leave the recording functions in place for later tests.
    bdd_menu_service = saved;

    // Pairs of sub menu title and label, as classes lists them. The items are found by label, so
    // bdd_tri is looked for as "3D Object" and bdd_tube_path as "Tube".
    const std::pair<const char*, const char*> placed[] = {
        {"Geometry", "Line"},           {"Geometry", "Polygon"},   {"Helper", "Null"},
        {"Helper", "Projection Cone"},  {"Procedural", "Voronoi"}, {"Procedural", "Terrain"},
        {"Field", "Field generator"},   {"Old", "Faces rotated"},  {"Old", "Old Tube"},
        {"Geometry", "3D Object"},      {"Geometry", "Tube"},      {"Geometry", "Text 3D"},
        {"Procedural", "Algo Wux"},
    };
    for (const auto& [title, label] : placed) {
        // Checks that the title was recorded at all. Without it, the lookup in the next line would
        // add the title with id 0 and an empty item list would be searched.
        ASSERT_EQ(titles.count(title), 1u) << title;
        const std::vector<std::string>& items = menus[titles[title]];
        // Exactly one: 0 means the class is missing from its menu, and 2 that it was added twice.
        EXPECT_EQ(std::count(items.begin(), items.end(), label), 1) << title << " " << label;
    }
}
