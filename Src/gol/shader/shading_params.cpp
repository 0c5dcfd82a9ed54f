// The shading node's 313 parameters: the static table, the binding to the
// node's members, the comments and inactive marks of the parameter list,
// and the activation of a stage's rows. View thread only.
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

#include "base/print.h"
#include "gol/shader/glsl.h"
#include "gol/core/gol_shader.h"
#include "gol/shader/shader_master.h"
#include "gol/shader/shading.h"
#include "object/param.h"

// The pointer starts null, and param_action tests it before the call. Until something is plugged
// in here, opening a stage file ends in an error message and a false result.
bool (*shading_file_edit)(C_PCHAR path) = nullptr;

namespace {

constexpr FLOAT32 F_MAX = 3.4028234663852886e+38f;
constexpr FLOAT32 I_MIN = -2147483648.0f;
// The row limits are stored as FLOAT32, which near 2^31 steps by 128. 2147483647 would round up to
// 2147483648, one more than an INT32 can hold, so the limit is 2^31 - 128 instead. I_MIN needs no
// such care, since -2^31 is exact as a float.
constexpr FLOAT32 I_MAX = 2147483520.0f;  // the largest float below 2^31

constexpr INT32 NS = PARAM_TYPE_NOT_SAVED;
constexpr INT32 RO = PARAM_TYPE_LOCKED;

// The position in this list is the stored value, so the order must match LOCATION_BIND,
// LOCATION_LOCAL and LOCATION_QVK, and the limit of 2 in the location row must match the number of
// names.
const char* const location_names[] = {"Bind", "Local path", "QVK path", nullptr};
// Each value has two spellings, the plain names first and then the same names with GL_ in the same
// order. Value 3 is TRIANGLES at position 3 and GL_TRIANGLES at position 3 + 5. A new type
// therefore goes into both halves, and the row's maximum (4 here, 2 for the output list) grows
// with it.
const char* const geometry_input_names[] = {
    "POINTS",    "LINES",    "LINES_ADJACENCY_EXT",    "TRIANGLES",    "TRIANGLES_ADJACENCY_EXT",
    "GL_POINTS", "GL_LINES", "GL_LINES_ADJACENCY_EXT", "GL_TRIANGLES", "GL_TRIANGLES_ADJACENCY_EXT",
    nullptr};
const char* const geometry_output_names[] = {"POINTS",    "LINE_STRIP",    "TRIANGLE_STRIP",
                                             "GL_POINTS", "GL_LINE_STRIP", "GL_TRIANGLE_STRIP", nullptr};

// The stage names as the rows spell them.
const char* const stage_names[4] = {"vertex", "geometry", "fragment", "compute"};
// These titles differ from uniform_titles only in the last entry: the compute group is spelled
// "COMPUTE..." while its uniform groups begin with "Compute". make_stage_rows builds its search
// keys from both lists, so a title changed in walk_rows must be changed here as well.
const char* const stage_titles[4] = {"Vertex", "Geometry", "Fragment", "COMPUTE"};
const char* const uniform_titles[4] = {"Vertex", "Geometry", "Fragment", "Compute"};
const char* const uniform_prefixes[4] = {"vu", "gu", "fu", "cu"};

// Walks the rows in table order. `row` gets the row's description and, when
// a node is given, the address that the row binds to (null for titles and
// links).
template <class ROW>
void walk_rows(c_shading* node, ROW&& row)
{
// The same walk builds the static table (node null) and binds a live node, so a row's description
// and its address stay at the same position. AT gives null without a node, which keeps the table
// walk from touching a member. A row added or removed shifts the later indices and also affects
// the count of its group, PARAM_NB and the spans 47 and 82 in param_update_flags.
#define AT(member) (node ? static_cast<void*>(&(node->member)) : nullptr)
    // One buffer serves all the generated names and is overwritten for the next row. A row
    // callback that needs the name after it returns has to copy the text.
    char name[64];

    // Adds ten rows for a stage: the reload trigger, the file group's title and the eight rows in
    // that group. `stage` is null in the table walk, so each call tests `node` before it names a
    // member of the stage.
    auto stage_block = [&](INT32 s, c_shading::c_shader_data* stage) {
        const char* n = stage_names[s];
        auto bind = [&](auto& field) -> void* { return node ? static_cast<void*>(&field) : nullptr; };
        std::snprintf(name, sizeof name, "%s_reload_trig", n);
        row(param_type::Bool | NS, name, 1, 0, 0, 1, nullptr, node ? bind(stage->dirty) : nullptr);
        std::snprintf(name, sizeof name, "%s_file...", n);
        row(param_type::Group_closed | NS, name, 8, 0, 0, 0, nullptr, nullptr);
        std::snprintf(name, sizeof name, "%s_file_location", n);
        row(param_type::Symbolic, name, 1, 0, 0, 2, location_names, node ? bind(stage->location) : nullptr);
        std::snprintf(name, sizeof name, "%s_bind", n);
        row(param_type::Int32, name, 1, 0, 0, 511, nullptr, node ? bind(stage->bind) : nullptr);
        std::snprintf(name, sizeof name, "%s_fname_asked", n);
        row(param_type::String, name, 0, 0, 0, 0, nullptr, node ? bind(stage->fname_asked) : nullptr);
        std::snprintf(name, sizeof name, "%s_file_check_change", n);
        row(param_type::Bool, name, 1, 0, 0, 1, nullptr, node ? bind(stage->file_check_change) : nullptr);
        std::snprintf(name, sizeof name, "%s_dir_used", n);
        row(param_type::String | RO, name, 0, 0, 0, 0, nullptr, node ? bind(stage->dir_used) : nullptr);
        std::snprintf(name, sizeof name, "%s_fname_used", n);
        row(param_type::String | RO, name, 0, 0, 0, 0, nullptr, node ? bind(stage->fname_used) : nullptr);
        std::snprintf(name, sizeof name, "%s_loaded", n);
        row(param_type::Bool | RO, name, 0, 0, 0, 1, nullptr, node ? bind(stage->loaded) : nullptr);
        std::snprintf(name, sizeof name, "%s_valid", n);
        row(param_type::Bool | RO, name, 0, 0, 0, 1, nullptr, node ? bind(stage->valid) : nullptr);
    };
    // For a title row the first number after the name is the count of rows below it in the group,
    // here one per float. The names count from 01 while the array counts from 0: vu_float_01 binds
    // to values[0].
    auto floats = [&](INT32 s, const char* kind, FLOAT32* values, INT32 n) {
        std::snprintf(name, sizeof name, "%s Uniform Float...", uniform_titles[s]);
        row(param_type::Group_closed | NS, name, static_cast<FLOAT32>(n), 0, 0, 0, nullptr, nullptr);
        for (INT32 i = 0; i < n; ++i) {
            std::snprintf(name, sizeof name, "%s_float_%02d", kind, i + 1);
            row(param_type::Fp32, name, 1, 0, -F_MAX, F_MAX, nullptr, node ? &values[i] : nullptr);
        }
    };
    auto ints = [&](INT32 s, const char* kind, INT32* values) {
        std::snprintf(name, sizeof name, "%s Uniform Int...", uniform_titles[s]);
        row(param_type::Group_closed | NS, name, 4, 0, 0, 0, nullptr, nullptr);
        for (INT32 i = 0; i < 4; ++i) {
            std::snprintf(name, sizeof name, "%s_int_%02d", kind, i + 1);
            row(param_type::Int32, name, 1, 0, I_MIN, I_MAX, nullptr, node ? &values[i] : nullptr);
        }
    };
    // Each vector takes five rows, its own title and four components, hence the count 5 * n: 12
    // vectors give 60 rows below the group title. stage_flags relies on this step of five to reach
    // the vector titles.
    auto vectors = [&](INT32 s, const char* kind, FLOAT32 (*values)[4], INT32 n) {
        std::snprintf(name, sizeof name, "%s Uniform Vec4...", uniform_titles[s]);
        row(param_type::Group_closed | NS, name, static_cast<FLOAT32>(5 * n), 0, 0, 0, nullptr, nullptr);
        static const char* const components[4] = {"r_x", "g_y", "b_z", "a_w"};
        for (INT32 v = 0; v < n; ++v) {
            std::snprintf(name, sizeof name, "%s_vec4_%02d...", kind, v + 1);
            row(param_type::Group_closed | NS, name, 4, 0, 0, 0, nullptr, nullptr);
            for (INT32 c = 0; c < 4; ++c) {
                std::snprintf(name, sizeof name, "%s_%02d_%s", kind, v + 1, components[c]);
                row(param_type::Fp32, name, 1, 0, -F_MAX, F_MAX, nullptr, node ? &values[v][c] : nullptr);
            }
        }
    };
    shading_uniform_values* u = node ? &node->uniform : nullptr;

    // 1 to 4.
    row(param_type::Reference, "name_symbo", 0, 0, 0, 0, nullptr, AT(_name_symbo));
    row(param_type::Bool, "active", 1, 0, 0, 1, nullptr, AT(_active));
    row(param_type::Bool, "reload_all", 1, 0, 0, 1, nullptr, AT(reload_all));
    row(param_type::Bool | RO, "valid", 0, 0, 0, 1, nullptr, AT(valid));

    // 5 to 90: vertex.
    row(param_type::Group | NS, "Vertex...", 85, 0, 0, 0, nullptr, nullptr);
    stage_block(c_shading::STAGE_VERTEX, node ? &node->vertex : nullptr);
    floats(0, "vu", u ? u->vu_float : nullptr, 8);
    ints(0, "vu", u ? u->vu_int : nullptr);
    vectors(0, "vu", u ? u->vu_vec4 : nullptr, 12);

    // 91 to 139: geometry.
    row(param_type::Bool, "geometry_shader_active", 1, 0, 0, 1, nullptr, AT(geometry_shader_active));
    // The 47 rows are 10 for the stage, 6 for the layout group, 5 for the floats, 5 for the
    // integers and 21 for the vectors. param_update_flags uses the same number to mark the whole
    // group, so the two must change together.
    row(param_type::Group_closed | NS, "Geometry...", 47, 0, 0, 0, nullptr, nullptr);
    stage_block(c_shading::STAGE_GEOMETRY, node ? &node->geometry : nullptr);
    row(param_type::Group_closed | NS, "Geometry Shader layout...", 5, 0, 0, 0, nullptr, nullptr);
    row(param_type::Symbolic | PARAM_TYPE_TWO_NAMES, "geometry_input_type", 0, 1, 0, 4, geometry_input_names,
        AT(geometry_input_type));
    row(param_type::Symbolic | PARAM_TYPE_TWO_NAMES, "geometry_output_type", 0, 1, 0, 2, geometry_output_names,
        AT(geometry_output_type));
    row(param_type::Int32, "geometry_vertices_out", 1, 0, 0, I_MAX, nullptr, AT(geometry_vertices_out));
    // This row and the next bind to values in GOL and not to members of the node, so the nodes
    // share one address for each. Both rows are locked.
    row(param_type::Int32 | RO, "geometry_vertices_max", 0, 0, I_MIN, I_MAX, nullptr,
        node ? static_cast<void*>(&GOL::geometry_output_vertices_max) : nullptr);
    row(param_type::Int32 | RO, "geometry_components_max", 0, 0, I_MIN, I_MAX, nullptr,
        node ? static_cast<void*>(&GOL::geometry_output_components_max) : nullptr);
    floats(1, "gu", u ? u->gu_float : nullptr, 4);
    ints(1, "gu", u ? u->gu_int : nullptr);
    vectors(1, "gu", u ? u->gu_vec4 : nullptr, 4);

    // 140 to 229: fragment.
    row(param_type::Group | NS, "Fragment...", 89, 0, 0, 0, nullptr, nullptr);
    stage_block(c_shading::STAGE_FRAGMENT, node ? &node->fragment : nullptr);
    // This group is written out instead of using `floats` because fu_src and fu_out come before
    // the 24 numbered values, which makes 26 rows.
    row(param_type::Group_closed | NS, "Fragment Uniform Float...", 26, 0, 0, 0, nullptr, nullptr);
    row(param_type::Fp32, "fu_src", 1, 0, -F_MAX, F_MAX, nullptr, u ? &u->fu_src : nullptr);
    row(param_type::Fp32, "fu_out", 0, 1, -F_MAX, F_MAX, nullptr, u ? &u->fu_out : nullptr);
    for (INT32 i = 0; i < 24; ++i) {
        std::snprintf(name, sizeof name, "fu_float_%02d", i + 1);
        row(param_type::Fp32, name, 1, 0, -F_MAX, F_MAX, nullptr, u ? &u->fu_float[i] : nullptr);
    }
    ints(2, "fu", u ? u->fu_int : nullptr);
    vectors(2, "fu", u ? u->fu_vec4 : nullptr, 8);
    row(param_type::Group_closed | NS, "Fragment Uniform External...", 5, 0, 0, 0, nullptr, nullptr);
    row(param_type::Bool, "fu_mouse_time_auto", 1, 0, 0, 1, nullptr, AT(fu_mouse_time_auto));
    row(param_type::Fp32, "fu_mouse_x", 1, 0, -F_MAX, F_MAX, nullptr, u ? &u->fu_mouse_x : nullptr);
    row(param_type::Fp32, "fu_mouse_y", 1, 0, -F_MAX, F_MAX, nullptr, u ? &u->fu_mouse_y : nullptr);
    row(param_type::Fp32, "fu_mouse_z", 1, 0, -F_MAX, F_MAX, nullptr, u ? &u->fu_mouse_z : nullptr);
    row(param_type::Fp32, "fu_time", 1, 0, -F_MAX, F_MAX, nullptr, u ? &u->fu_time : nullptr);

    // 230 to 313: compute.
    row(param_type::Bool, "compute_active", 1, 0, 0, 1, nullptr, AT(compute_active));
    // 82 is 10 rows for the stage, 1 for the slot, 25 for the floats, 5 for the integers and 41
    // for the vectors. compute_active stands before the title and outside this count, so it stays
    // available when the group is marked inactive.
    row(param_type::Group | NS, "COMPUTE...", 82, 0, 0, 0, nullptr, nullptr);
    stage_block(c_shading::STAGE_COMPUTE, node ? &node->compute : nullptr);
    // The maximum is COMPUTE_SLOT_NB - 1, because the value is an index into the compute slots.
    row(param_type::Int32, "compute_slot", 1, 0, 0, 7, nullptr, AT(compute_slot));
    floats(3, "cu", u ? u->cu_float : nullptr, 24);
    ints(3, "cu", u ? u->cu_int : nullptr);
    vectors(3, "cu", u ? u->cu_vec4 : nullptr, 8);
#undef AT
}

// The table is built once, at the first call, and is not changed afterwards, so the pointer that
// get_param_defs hands out stays good until static objects are destroyed. Building on demand also
// lets it be used during the start of other static objects.
const std::vector<c_param_def>& shading_table()
{
    static const std::vector<c_param_def> table = [] {
        std::vector<c_param_def> rows;
        rows.reserve(c_shading::PARAM_NB);
        walk_rows(nullptr, [&](INT32 type, C_PCHAR name, FLOAT32 def, FLOAT32 ina, FLOAT32 min, FLOAT32 max,
                               const void* options, void*) {
            rows.emplace_back(type, name, def, ina, min, max, nullptr, options);
        });
        // A wrong count is only reported; the table is still returned with the rows it has. The
        // message is the sign that walk_rows and PARAM_NB no longer agree.
        if (static_cast<INT32>(rows.size()) != c_shading::PARAM_NB)
            ::print_error("%s() the table has %d rows instead of %d", "c_shading::get_param_defs",
                          static_cast<INT32>(rows.size()), c_shading::PARAM_NB);
        return rows;
    }();
    return table;
}

// The parameter at an index (row + 1), null outside the array.
c_param* param_at(c_obj_ui* obj, INT32 index)
{
    // Indices count from 1, so 0 can stand for a row that was not found. It yields null here, and
    // the callers skip a null parameter.
    if (index < 1 || index > obj->_params.nb || obj->_params.data == nullptr)
        return nullptr;
    return obj->_params.get_param(index - 1);
}

void set_inactive(c_param* param, bool inactive)
{
    if (param == nullptr)
        return;
    if (inactive)
        param->flags |= PARAM_UNAVAILABLE;
    else
        param->flags &= ~PARAM_UNAVAILABLE;
}

// " OK", " ---Invalid---" or " ---Not found---", the location, the file.
void stage_status(const c_shading::c_shader_data& stage, o_str& text)
{
    // `valid` is tested first, and `loaded` only separates a file that was read but did not
    // compile from one that was not read. A valid bank shader with the file name a.vert gives "
    // OK' Bind 'a.vert".
    text.set(stage.valid ? " OK" : (stage.loaded ? " ---Invalid---" : " ---Not found---"));
    static const char* const where[3] = {"' Bind '", "' Local '", "' QVK '"};
    // `location` is a parameter value used as an array index, so a value outside 0..2 adds no
    // location text instead of reading past the three names.
    if (stage.location >= 0 && stage.location <= 2)
        text.add(where[stage.location]);
    text.add_str(stage.fname_used);
}

// The four integers with single blanks, without the trailing zeros; false
// when all four are 0.
bool int_text(const INT32* values, o_str& text)
{
    INT32 n = 4;
    // Only zeros at the end are dropped; one between other values stays, so that the positions can
    // still be read. {5, 0, 3, 0} gives "5 0 3", and four zeros give an empty text and false.
    while (n > 0 && values[n - 1] == 0)
        n--;
    text.clear();
    for (INT32 i = 0; i < n; ++i) {
        if (i > 0)
            text.add(" ");
        text.add_int(values[i]);
    }
    return n > 0;
}

// The components as "%10.4g" with single blanks, without the trailing
// zeros; false when all four are 0.
bool vector_text(const FLOAT32* values, o_str& text)
{
    INT32 n = 4;
    while (n > 0 && values[n - 1] == 0)
        n--;
    text.clear();
    char piece[64];
    for (INT32 i = 0; i < n; ++i) {
        if (i > 0)
            text.add(" ");
        // The width of 10 pads each component on the left, so 0.5 is written as seven blanks and
        // "0.5", in addition to the separating blank. Four significant digits are kept: 3.14159
        // shows as 3.142.
        std::snprintf(piece, sizeof piece, "%10.4g", static_cast<double>(values[i]));
        text.add(piece);
    }
    return n > 0;
}

// Comments and marks of one stage (its title, integer and vector titles,
// location row, bind and asked-name rows).
void stage_flags(c_shading* node, INT32 s, const INT32* ints, const FLOAT32 (*vectors)[4], INT32 vector_nb)
{
    const c_shading::stage_rows& rows = c_shading::rows_of(s);
    const c_shading::c_shader_data& stage = *node->stage_of(s);
    o_str text;
    if (c_param* title = param_at(node, rows.title)) {
        stage_status(stage, text);
        title->set_comment(text.c_str());
    }
    // When all four values are 0 the comment is set to null, so a title doesn't keep the text of
    // earlier values.
    if (c_param* title = param_at(node, rows.uniform_int))
        title->set_comment(int_text(ints, text) ? text.c_str() : nullptr);
    // The first vector title comes right after the group title and the next ones follow in steps
    // of five. For the vertex stage the group title has index 30, so v = 0 gives 31 and v = 11
    // gives 86, whose components end at 90.
    for (INT32 v = 0; v < vector_nb; ++v)
        if (c_param* title = param_at(node, rows.uniform_vec4 + 1 + 5 * v))
            title->set_comment(vector_text(vectors[v], text) ? text.c_str() : nullptr);
    if (c_param* location = param_at(node, rows.file_location))
        location->set_comment(stage.location == c_shading::LOCATION_QVK ? " -> QVKKernel" : nullptr);
    const bool from_bind = stage.location == c_shading::LOCATION_BIND;
    // Exactly one of these two rows is left available: the bank slot for Bind, the asked name for
    // the other locations.
    set_inactive(param_at(node, rows.bind), !from_bind);
    set_inactive(param_at(node, rows.fname_asked), from_bind);
}

}  // namespace

const c_param_def* c_shading::get_param_defs()
{
    return shading_table().data();
}

namespace {

struct stage_rows_table {
    c_shading::stage_rows rows[4];
};

// Turns row names into parameter indices once, so the other methods need no fixed numbers for
// them. For the vertex stage this gives title 5, float, integer and vector groups 16, 25 and 30,
// and the location, bind and asked-name rows 8, 9 and 10.
stage_rows_table make_stage_rows()
{
    const std::vector<c_param_def>& table = shading_table();
    const INT32 n = static_cast<INT32>(table.size());
    // The keys are written with underscores and without the dots: "Vertex_Uniform_Float" stands
    // for the row "Vertex Uniform Float...". A failed search is reported, and a row of -1 becomes
    // index 0, which param_at answers with null.
    auto find = [&](const std::string& key) {
        const INT32 row = param_row_find(table.data(), n, key.c_str());
        if (row < 0)
            ::print_error("%s() no row \"%s\"", "c_shading::rows_of", key.c_str());
        return row + 1;
    };
    stage_rows_table result{};
    for (INT32 s = 0; s < 4; ++s) {
        const std::string stage_name = stage_names[s];
        const std::string uniform = uniform_titles[s];
        c_shading::stage_rows& rows = result.rows[s];
        rows.title = find(stage_titles[s]);
        rows.uniform_float = find(uniform + "_Uniform_Float");
        rows.uniform_int = find(uniform + "_Uniform_Int");
        rows.uniform_vec4 = find(uniform + "_Uniform_Vec4");
        rows.file_location = find(stage_name + "_file_location");
        rows.bind = find(stage_name + "_bind");
        rows.fname_asked = find(stage_name + "_fname_asked");
    }
    return result;
}

}  // namespace

// The indices are looked up at the first call, which builds the parameter table too if it is not
// there yet. A stage outside 0..3 gets a record of zeros, so the caller always has a valid
// reference.
const c_shading::stage_rows& c_shading::rows_of(INT32 stage)
{
    static const stage_rows_table table = make_stage_rows();
    static const stage_rows none = {0, 0, 0, 0, 0, 0, 0};
    if (stage < 0 || stage > 3)
        return none;
    return table.rows[stage];
}

// Gives each parameter the address of its value by repeating the walk that made the table; the
// match is by position alone. The addresses point into this node, so the parameters must not be
// used after it is gone. Titles get null.
void c_shading::param_bind()
{
    if (_params.data == nullptr)
        return;
    INT32 i = 0;
    walk_rows(this, [&](INT32, C_PCHAR, FLOAT32, FLOAT32, FLOAT32, FLOAT32, const void*, void* value) {
        // The counter runs on past the end of the array, so a parameter list shorter than the walk
        // is filled as far as it goes and no further.
        if (i < _params.nb)
            _params.get_param(i)->value = value;
        ++i;
    });
}

// Rebuilds the comments and the unavailable marks from the node's current members. It has to run
// again after a location, a value, a stage's state or an active switch changes, or the list shows
// the old state.
void c_shading::param_update_flags()
{
    if (_params.data == nullptr)
        return;
    // 1. Vertex.
    stage_flags(this, STAGE_VERTEX, uniform.vu_int, uniform.vu_vec4, 12);

    // 2. Geometry: the title and its 47 rows.
    const INT32 geometry_title = rows_of(STAGE_GEOMETRY).title;
    // Covers the title and its rows, indices 92 to 139. The switch geometry_shader_active at 91 is
    // left out, so the stage can be turned on again. The test index > 0 skips the loop when the
    // title was not found.
    for (INT32 index = geometry_title; index > 0 && index <= geometry_title + 47; ++index)
        set_inactive(param_at(this, index), !geometry_shader_active);
    // This must come after the loop: the loop makes all rows of an active stage available, and
    // stage_flags then marks either the bind or the asked-name row unavailable again. In the other
    // order that mark would be lost.
    if (geometry_shader_active)
        stage_flags(this, STAGE_GEOMETRY, uniform.gu_int, uniform.gu_vec4, 4);
    else if (c_param* title = param_at(this, geometry_title))
        title->set_comment(nullptr);

    // 3. Fragment.
    stage_flags(this, STAGE_FRAGMENT, uniform.fu_int, uniform.fu_vec4, 8);

    // 4. Compute: the title and its 82 rows.
    const INT32 compute_title = rows_of(STAGE_COMPUTE).title;
    // Same scheme as for geometry, here for indices 231 to 313, with stage_flags again after the
    // loop.
    for (INT32 index = compute_title; index > 0 && index <= compute_title + 82; ++index)
        set_inactive(param_at(this, index), !compute_active);
    if (compute_active)
        stage_flags(this, STAGE_COMPUTE, uniform.cu_int, uniform.cu_vec4, 8);
    else if (c_param* title = param_at(this, compute_title))
        title->set_comment(nullptr);
}

namespace {

bool ends_with(C_PCHAR text, size_t length, C_PCHAR end)
{
    // `length` must be the length of `text`. The comparison with n comes first because for a
    // shorter text the start of the tail would lie before the text itself.
    const size_t n = std::strlen(end);
    return length >= n && std::strcmp(text + length - n, end) == 0;
}

// The stage a row name belongs to, -1 for none.
INT32 stage_of_name(C_PCHAR name, size_t length)
{
    // Case is ignored because a stage's rows are spelled in several ways, such as "COMPUTE...",
    // "Compute Uniform Int..." and "compute_fname_used". A name shorter than the prefix can't
    // match, since the comparison stops at its end.
    if (strncasecmp(name, "vertex", 6) == 0)
        return c_shading::STAGE_VERTEX;
    if (length > 7) {
        if (strncasecmp(name, "geometry", 8) == 0)
            return c_shading::STAGE_GEOMETRY;
        if (strncasecmp(name, "fragment", 8) == 0)
            return c_shading::STAGE_FRAGMENT;
    }
    if (length >= 7 && strncasecmp(name, "compute", 7) == 0)
        return c_shading::STAGE_COMPUTE;
    return -1;
}

// The stage's current shader while it still lives: its own shader or a
// shader of its bank (the banks go before the nodes at teardown).
c_shader_glsl* live_current(c_shading::c_shader_data& stage, INT32 kind)
{
    c_shader_glsl* shader = stage.current;
    // The node's own shader needs no search, as the stage owns it. Another pointer belongs to a
    // bank and may outlive its shader, so it has to be found in the bank first.
    if (shader == nullptr || shader == stage.own)
        return shader;
    const c_shaders* bank = shader_bank_of_type(kind);
    if (bank == nullptr)
        return nullptr;
    // Only addresses are compared here, and `shader` is not dereferenced. A pointer that is no
    // longer in the bank gives null, and param_action then opens nothing.
    for (const c_shader_glsl* slot : bank->shaders)
        if (slot == shader)
            return shader;
    return nullptr;
}

}  // namespace

// Goes from the row's name to a stage, from there to its live shader and to that shader's file. It
// returns true only when the editor hook accepted the file; a row that doesn't fit gives false
// without a message.
bool c_shading::param_action(c_param* param, INT32 code)
{
    if (param == nullptr || (code != param_action::Sign && code != param_action::Open))
        return false;
    C_PCHAR name = param->get_name();
    const size_t length = std::strlen(name);
    if (length <= 5)
        return false;
    // The "..." ending also lets the inner groups through, so a name like "Vertex Uniform Int..."
    // opens the vertex file just as "Vertex..." does. A vector title such as "vu_vec4_01..."
    // passes here but matches no stage below.
    if (!ends_with(name, length, "...") && !ends_with(name, length, "_used") && !ends_with(name, length, "_file"))
        return false;
    const INT32 s = stage_of_name(name, length);
    // A name without a stage gives -1, for which stage_of returns null, so the test below covers
    // that case as well.
    c_shader_data* stage = stage_of(s);
    if (stage == nullptr)
        return false;
    c_shader_glsl* shader = live_current(*stage, stage_kind(s));
    if (shader == nullptr || shader->fname.len == 0)
        return false;
    // A missing hook and a hook that returns false are handled alike, with one error message that
    // names the file.
    if (shading_file_edit == nullptr || !shading_file_edit(shader->fname.c_str())) {
        ::print_error("%s() no lua master to open %s", "c_shading::param_action", shader->fname.c_str());
        return false;
    }
    return true;
}
