/*
 * Keeps the rows common to the image modules as macro lists that take a row macro, so one list can
 * be expanded for different purposes. A module's table function passes BDD_IMG_ROW_DEF, which
 * drops the storage argument and yields one c_param_def a row. Because a dropped argument
 * vanishes, the blocks can stand in a static function although they name members. The row counts
 * matter to every user: head 4, base 23, second source 6 and geometry 18, and a module's own rows
 * are bound from the index where its blocks end.
 */
#pragma once
// The parameter blocks every image module's table starts with, one row a
// line: ROW(storage, type, name, default, initial, minimum, maximum, options).
// The storage names a member of c_bdd_img (null: nothing is bound). A module
// table lists BDD_IMG_HEAD_ROWS, BDD_IMG_BASE_ROWS(group size), then
// BDD_IMG_SRC_2_ROWS and BDD_IMG_GEOMETRY_ROWS where it has them, then its own
// rows; binding is positional, so the blocks keep this order.
#include "object/param.h"

namespace bdd_img_rows {
constexpr FLOAT32 I32_MIN = -2147483648.0f;
// An INT32's true maximum, 2^31 - 1, has no exact float and would round up to 2^31, one past the
// range. This limit stops 127 short of the maximum instead, while -2^31 above is exact.
constexpr FLOAT32 I32_MAX = 2147483520.0f;  // the largest float below 2^31
constexpr FLOAT32 LARGEST = 3.40282346638528859812e+38f;
constexpr FLOAT32 LOWEST = -3.40282346638528859812e+38f;
// A group row is a heading: it has no storage, is not saved, and its default column carries the
// number of rows it encloses.
constexpr INT32 GROUP = param_type::Group_closed | PARAM_TYPE_NOT_SAVED;
constexpr INT32 LOCKED_I32 = param_type::Int32 | PARAM_TYPE_LOCKED;
constexpr INT32 LOCKED_STR = param_type::String | PARAM_TYPE_LOCKED;

// "RED" .. "BLUE_MINUS_GREEN" (image_component, image_b_component).
extern const char* const component_names[13];
// Each length is the matching row's maximum plus one: 3 for resize_src (0 to 2), 5 for
// resize_interpolation (0 to 4), 4 for rotate_angle (0 to 3). Change a list and its row's maximum
// together, or the row allows an index past the array.
extern const char* const resize_src_names[3];
extern const char* const interpolation_names[5];
extern const char* const rotate_names[4];
}  // namespace bdd_img_rows

// Rows 0 to 3. The storage column uses bare member names, so an expansion that keeps it compiles
// only inside a member function of the module.
#define BDD_IMG_HEAD_ROWS(ROW) \
    ROW(&_name_symbo, param_type::Reference, "name_symbo", 0, 0, 0, 0, nullptr) \
    ROW(&_active, param_type::Bool, "active", 1, 0, 0, 1, nullptr) \
    ROW(&force_compute, param_type::Bool, "force_compute", 1, 0, 0, 1, nullptr) \
    ROW(&process_index, bdd_img_rows::LOCKED_I32, "process_index", 0, 0, bdd_img_rows::I32_MIN, \
        bdd_img_rows::I32_MAX, nullptr)

// Rows 4 to 26. GROUP_NB counts the rows under the opening heading, nested groups and their
// headings included: 22 when only this block follows, as in the smooth module, and 22 + 18 = 40
// with the geometry block, as in the sender. Rows with null storage still take a position and must
// be counted when rows are walked by index.
#define BDD_IMG_BASE_ROWS(ROW, GROUP_NB) \
    ROW(nullptr, bdd_img_rows::GROUP, "img_src...", GROUP_NB, 0, 0, 0, nullptr) \
    ROW(&verbose, param_type::Bool, "verbose", 1, 0, 0, 1, nullptr) \
    ROW(nullptr, param_type::None | PARAM_TYPE_NOT_SAVED, "prev->", 0, 0, 0, 0, nullptr) \
    ROW(&image_src, param_type::Int32, "image_src", 1, 0, 0, bdd_img_rows::I32_MAX, nullptr) \
    ROW(&image_src_prev, param_type::Bool, "image_src_prev", 1, 0, 0, 1, nullptr) \
    ROW(&image_src_size_x, bdd_img_rows::LOCKED_I32, "image_src_size_x", 0, 0, bdd_img_rows::I32_MIN, \
        bdd_img_rows::I32_MAX, nullptr) \
    ROW(&image_src_size_y, bdd_img_rows::LOCKED_I32, "image_src_size_y", 0, 0, bdd_img_rows::I32_MIN, \
        bdd_img_rows::I32_MAX, nullptr) \
    ROW(&image_src_format, bdd_img_rows::LOCKED_STR, "image_src_format", 0, 0, 0, 0, nullptr) \
    ROW(&image_dst_base, param_type::Int32, "image_dst_base", 1, 0, 0, bdd_img_rows::I32_MAX, nullptr) \
    ROW(&image_dst_size_x, bdd_img_rows::LOCKED_I32, "image_dst_size_x", 0, 0, bdd_img_rows::I32_MIN, \
        bdd_img_rows::I32_MAX, nullptr) \
    ROW(&image_dst_size_y, bdd_img_rows::LOCKED_I32, "image_dst_size_y", 0, 0, bdd_img_rows::I32_MIN, \
        bdd_img_rows::I32_MAX, nullptr) \
    ROW(&image_dst_format, bdd_img_rows::LOCKED_STR, "image_dst_format", 0, 0, 0, 0, nullptr) \
    ROW(&move_to_quorvel, param_type::Bool, "move_to_quorvel", 0, 1, 0, 1, nullptr) \
    ROW(&use_cuda, param_type::Bool, "use_cuda", 1, 0, 0, 1, nullptr) \
    ROW(&use_opencl, param_type::Bool, "use_opencl", 1, 0, 0, 1, nullptr) \
    ROW(&use_opengl_tex, param_type::Bool, "use_opengl_tex", 1, 0, 0, 1, nullptr) \
    ROW(&mono, param_type::Bool, "mono", 1, 0, 0, 1, nullptr) \
    ROW(&image_component, param_type::Symbolic, "image_component", 1, 4, 0, 12, bdd_img_rows::component_names) \
    ROW(&mono_compo_factor1, param_type::Fp32, "mono_compo_factor1", 0, 1, bdd_img_rows::LOWEST, \
        bdd_img_rows::LARGEST, nullptr) \
    ROW(&mono_compo_factor2, param_type::Fp32, "mono_compo_factor2", 0, 1, bdd_img_rows::LOWEST, \
        bdd_img_rows::LARGEST, nullptr) \
    ROW(&mono_compo_offset, param_type::Fp32, "mono_compo_offset", 1, 0, bdd_img_rows::LOWEST, \
        bdd_img_rows::LARGEST, nullptr) \
    ROW(&mono_equalize_histogram, param_type::Bool, "mono_equalize_histogram", 1, 0, 0, 1, nullptr) \
    ROW(&to_float, param_type::Bool, "float", 1, 0, 0, 1, nullptr)

// These six rows push every later row down by six, so the blocks a table lists and the flags its
// module gives attach_params have to agree.
#define BDD_IMG_SRC_2_ROWS(ROW) \
    ROW(&image_b, param_type::Int32, "image_b", 1, 0, 0, bdd_img_rows::I32_MAX, nullptr) \
    ROW(&image_b_src_size_x, bdd_img_rows::LOCKED_I32, "image_b_src_size_x", 0, 0, bdd_img_rows::I32_MIN, \
        bdd_img_rows::I32_MAX, nullptr) \
    ROW(&image_b_src_size_y, bdd_img_rows::LOCKED_I32, "image_b_src_size_y", 0, 0, bdd_img_rows::I32_MIN, \
        bdd_img_rows::I32_MAX, nullptr) \
    ROW(&image_b_component, param_type::Symbolic, "image_b_component", 1, 4, 0, 12, bdd_img_rows::component_names) \
    ROW(&swap_src, param_type::Bool, "swap_src", 1, 0, 0, 1, nullptr) \
    ROW(&resize_src, param_type::Symbolic, "resize_src", 1, 0, 0, 2, bdd_img_rows::resize_src_names)

// Three headings with 7, 6 and 2 rows under them, 18 in all. A heading's count leaves out the
// heading itself. A row added to a group raises that count and the GROUP_NB each module passes for
// the enclosing group.
#define BDD_IMG_GEOMETRY_ROWS(ROW) \
    ROW(nullptr, bdd_img_rows::GROUP, "Crop_...", 7, 0, 0, 0, nullptr) \
    ROW(&crop, param_type::Bool, "crop", 1, 0, 0, 1, nullptr) \
    ROW(&crop_left, param_type::Fp32, "crop_left", 1, 0, 0, bdd_img_rows::LARGEST, nullptr) \
    ROW(&crop_right, param_type::Fp32, "crop_right", 1, 0, 0, bdd_img_rows::LARGEST, nullptr) \
    ROW(&crop_bottom, param_type::Fp32, "crop_bottom", 1, 0, 0, bdd_img_rows::LARGEST, nullptr) \
    ROW(&crop_top, param_type::Fp32, "crop_top", 1, 0, 0, bdd_img_rows::LARGEST, nullptr) \
    ROW(&crop_size_x, bdd_img_rows::LOCKED_I32, "crop_size_x", 0, 0, bdd_img_rows::I32_MIN, bdd_img_rows::I32_MAX, \
        nullptr) \
    ROW(&crop_size_y, bdd_img_rows::LOCKED_I32, "crop_size_y", 0, 0, bdd_img_rows::I32_MIN, bdd_img_rows::I32_MAX, \
        nullptr) \
    ROW(nullptr, bdd_img_rows::GROUP, "Resize_...", 6, 0, 0, 0, nullptr) \
    ROW(&resize, param_type::Bool, "resize", 1, 0, 0, 1, nullptr) \
    ROW(&resize_fx, param_type::Fp32, "resize_fx", 0, 1, 0, bdd_img_rows::LARGEST, nullptr) \
    ROW(&resize_fy, param_type::Fp32, "resize_fy", 0, 1, 0, bdd_img_rows::LARGEST, nullptr) \
    ROW(&resize_size_x, bdd_img_rows::LOCKED_I32, "resize_size_x", 0, 0, bdd_img_rows::I32_MIN, \
        bdd_img_rows::I32_MAX, nullptr) \
    ROW(&resize_size_y, bdd_img_rows::LOCKED_I32, "resize_size_y", 0, 0, bdd_img_rows::I32_MIN, \
        bdd_img_rows::I32_MAX, nullptr) \
    ROW(&resize_interpolation, param_type::Symbolic, "resize_interpolation", 1, 0, 0, 4, \
        bdd_img_rows::interpolation_names) \
    ROW(nullptr, bdd_img_rows::GROUP, "Rotate_...", 2, 0, 0, 0, nullptr) \
    ROW(&rotate, param_type::Bool, "rotate", 1, 0, 0, 1, nullptr) \
    ROW(&rotate_angle, param_type::Symbolic, "rotate_angle", 1, 0, 0, 3, bdd_img_rows::rotate_names)

// The c_param_def initialiser of one row (for a module's static table).
#define BDD_IMG_ROW_DEF(storage, type, name, def, ina, min, max, options) \
    c_param_def(static_cast<INT32>(type), name, def, ina, min, max, nullptr, options),
