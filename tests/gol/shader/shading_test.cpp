// The shading node: its 313 parameters, the comments and inactive marks of
// the parameter list, the stage file rule, and on Mesa
// the stage loads, program builds, reloads without GL object leaks, the
// compute slots and a shaded quad read back as pixels.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "shading_fixture.h"

namespace {

// ---------------------------------------------------------------------------
// Table

struct row_case {
    // Counts from 1, while the definition array counts from 0: row 5 is defs[4].
    INT32 index;
    const char* name;
    // The type and its flag bits in one word, so a missing locked or not-saved flag fails the
    // comparison as a wrong type does.
    INT32 type_word;
    // For a group title def is the number of rows inside it. ina is the value a new node starts
    // with: fu_out has 1 here and reads 1.0 in a fresh node, vu_float_01 has 0.
    FLOAT32 def, ina, min, max;
};

// Checks chosen rows, mainly titles and the first or last row of a block, since one row added or
// lost shifts the index of all rows after it.
TEST_F(ShadingTest, TableHas313RowsWithTheirDescriptions)
{
    const INT32 G = PARAM_TYPE_NOT_SAVED;
    const INT32 L = PARAM_TYPE_LOCKED;
    // Counts of nested groups include the inner titles. "Vertex Uniform Vec4..." holds 12 vectors
    // of one title and four components, 12 * 5 = 60, so it runs from row 31 to row 90, where
    // "Vertex..." ends too.
    const row_case cases[] = {
        {1, "name_symbo", param_type::Reference, 0, 0, 0, 0},
        {2, "active", param_type::Bool, 1, 0, 0, 1},
        {3, "reload_all", param_type::Bool, 1, 0, 0, 1},
        {4, "valid", param_type::Bool | L, 0, 0, 0, 1},
        {5, "Vertex...", param_type::Group | G, 85, 0, 0, 0},
        {6, "vertex_reload_trig", param_type::Bool | G, 1, 0, 0, 1},
        {7, "vertex_file...", param_type::Group_closed | G, 8, 0, 0, 0},
        {8, "vertex_file_location", param_type::Symbolic, 1, 0, 0, 2},
        {9, "vertex_bind", param_type::Int32, 1, 0, 0, 511},
        {10, "vertex_fname_asked", param_type::String, 0, 0, 0, 0},
        {11, "vertex_file_check_change", param_type::Bool, 1, 0, 0, 1},
        {12, "vertex_dir_used", param_type::String | L, 0, 0, 0, 0},
        {13, "vertex_fname_used", param_type::String | L, 0, 0, 0, 0},
        {14, "vertex_loaded", param_type::Bool | L, 0, 0, 0, 1},
        {15, "vertex_valid", param_type::Bool | L, 0, 0, 0, 1},
        {16, "Vertex Uniform Float...", param_type::Group_closed | G, 8, 0, 0, 0},
        {17, "vu_float_01", param_type::Fp32, 1, 0, -F_MAX, F_MAX},
        {24, "vu_float_08", param_type::Fp32, 1, 0, -F_MAX, F_MAX},
        {25, "Vertex Uniform Int...", param_type::Group_closed | G, 4, 0, 0, 0},
        {26, "vu_int_01", param_type::Int32, 1, 0, I_MIN, I_MAX},
        {30, "Vertex Uniform Vec4...", param_type::Group_closed | G, 60, 0, 0, 0},
        {31, "vu_vec4_01...", param_type::Group_closed | G, 4, 0, 0, 0},
        {32, "vu_01_r_x", param_type::Fp32, 1, 0, -F_MAX, F_MAX},
        {35, "vu_01_a_w", param_type::Fp32, 1, 0, -F_MAX, F_MAX},
        {86, "vu_vec4_12...", param_type::Group_closed | G, 4, 0, 0, 0},
        {90, "vu_12_a_w", param_type::Fp32, 1, 0, -F_MAX, F_MAX},
        {91, "geometry_shader_active", param_type::Bool, 1, 0, 0, 1},
        {92, "Geometry...", param_type::Group_closed | G, 47, 0, 0, 0},
        {93, "geometry_reload_trig", param_type::Bool | G, 1, 0, 0, 1},
        {103, "Geometry Shader layout...", param_type::Group_closed | G, 5, 0, 0, 0},
        {104, "geometry_input_type", param_type::Symbolic | PARAM_TYPE_TWO_NAMES, 0, 1, 0, 4},
        {105, "geometry_output_type", param_type::Symbolic | PARAM_TYPE_TWO_NAMES, 0, 1, 0, 2},
        {106, "geometry_vertices_out", param_type::Int32, 1, 0, 0, 2147483520.0f},
        {107, "geometry_vertices_max", param_type::Int32 | L, 0, 0, I_MIN, I_MAX},
        {108, "geometry_components_max", param_type::Int32 | L, 0, 0, I_MIN, I_MAX},
        {109, "Geometry Uniform Float...", param_type::Group_closed | G, 4, 0, 0, 0},
        {119, "Geometry Uniform Vec4...", param_type::Group_closed | G, 20, 0, 0, 0},
        {139, "gu_04_a_w", param_type::Fp32, 1, 0, -F_MAX, F_MAX},
        {140, "Fragment...", param_type::Group | G, 89, 0, 0, 0},
        {141, "fragment_reload_trig", param_type::Bool | G, 1, 0, 0, 1},
        {151, "Fragment Uniform Float...", param_type::Group_closed | G, 26, 0, 0, 0},
        {152, "fu_src", param_type::Fp32, 1, 0, -F_MAX, F_MAX},
        {153, "fu_out", param_type::Fp32, 0, 1, -F_MAX, F_MAX},
        {154, "fu_float_01", param_type::Fp32, 1, 0, -F_MAX, F_MAX},
        {177, "fu_float_24", param_type::Fp32, 1, 0, -F_MAX, F_MAX},
        {178, "Fragment Uniform Int...", param_type::Group_closed | G, 4, 0, 0, 0},
        {183, "Fragment Uniform Vec4...", param_type::Group_closed | G, 40, 0, 0, 0},
        {223, "fu_08_a_w", param_type::Fp32, 1, 0, -F_MAX, F_MAX},
        {224, "Fragment Uniform External...", param_type::Group_closed | G, 5, 0, 0, 0},
        {225, "fu_mouse_time_auto", param_type::Bool, 1, 0, 0, 1},
        {226, "fu_mouse_x", param_type::Fp32, 1, 0, -F_MAX, F_MAX},
        {229, "fu_time", param_type::Fp32, 1, 0, -F_MAX, F_MAX},
        {230, "compute_active", param_type::Bool, 1, 0, 0, 1},
        {231, "COMPUTE...", param_type::Group | G, 82, 0, 0, 0},
        {232, "compute_reload_trig", param_type::Bool | G, 1, 0, 0, 1},
        {233, "compute_file...", param_type::Group_closed | G, 8, 0, 0, 0},
        {241, "compute_valid", param_type::Bool | L, 0, 0, 0, 1},
        {242, "compute_slot", param_type::Int32, 1, 0, 0, 7},
        {243, "Compute Uniform Float...", param_type::Group_closed | G, 24, 0, 0, 0},
        {268, "Compute Uniform Int...", param_type::Group_closed | G, 4, 0, 0, 0},
        {273, "Compute Uniform Vec4...", param_type::Group_closed | G, 40, 0, 0, 0},
        {309, "cu_vec4_08...", param_type::Group_closed | G, 4, 0, 0, 0},
        {313, "cu_08_a_w", param_type::Fp32, 1, 0, -F_MAX, F_MAX},
    };
    const c_param_def* defs = c_shading::get_param_defs();
    for (const row_case& c : cases) {
        SCOPED_TRACE(c.name);
        const c_param_def& d = defs[c.index - 1];
        EXPECT_STREQ(d.name.c_str(), c.name);
        EXPECT_EQ(d.type, c.type_word);
        EXPECT_EQ(d.def, c.def);
        EXPECT_EQ(d.ina, c.ina);
        EXPECT_EQ(d.min, c.min);
        EXPECT_EQ(d.max, c.max);
    }

    c_shading* node = make_node();
    // Ties the live parameter list to the definitions: a row defined but not added to the node, or
    // the reverse, shows up here.
    EXPECT_EQ(node->_params.nb, c_shading::PARAM_NB);
    // Every group title holds exactly the rows up to the next row of its
    // level: walking the titles' counts from row 5 lands on the table end.
    INT32 row = 5;
    // Rows 91 and 230, the switches of the geometry and compute blocks, lie between these groups
    // and not inside them, so they stay usable while their block is greyed.
    const INT32 top_titles[] = {5, 92, 140, 231};
    const INT32 after_title[] = {90, 139, 229, 313};
    for (INT32 k = 0; k < 4; ++k) {
        row = top_titles[k];
        // Title row plus count gives the last row of the group: 5 + 85 = 90, 92 + 47 = 139, 140 +
        // 89 = 229, 231 + 82 = 313.
        EXPECT_EQ(row + static_cast<INT32>(defs[row - 1].def), after_title[k]) << defs[row - 1].name.c_str();
    }
    // Names are unique.
    for (INT32 i = 0; i < c_shading::PARAM_NB; ++i)
        for (INT32 j = i + 1; j < c_shading::PARAM_NB; ++j)
            ASSERT_STRNE(defs[i].name.c_str(), defs[j].name.c_str());
}

// In each stage the location, bind and asked name rows follow the title by 3, 4 and 5: title 92
// gives 95, 96 and 97. The uniform groups have no such fixed distance, because the stages differ
// in how many uniforms they hold.
TEST_F(ShadingTest, RowLookupsFindTheStageRows)
{
    struct {
        INT32 stage;
        // The initialisers below fill this in member order: title, float, int and vec4 groups,
        // then location, bind and asked name.
        c_shading::stage_rows rows;
    } const cases[] = {
        {c_shading::STAGE_VERTEX, {5, 16, 25, 30, 8, 9, 10}},
        {c_shading::STAGE_GEOMETRY, {92, 109, 114, 119, 95, 96, 97}},
        {c_shading::STAGE_FRAGMENT, {140, 151, 178, 183, 143, 144, 145}},
        {c_shading::STAGE_COMPUTE, {231, 243, 268, 273, 234, 235, 236}},
    };
    for (const auto& c : cases) {
        const c_shading::stage_rows& r = c_shading::rows_of(c.stage);
        EXPECT_EQ(r.title, c.rows.title);
        EXPECT_EQ(r.uniform_float, c.rows.uniform_float);
        EXPECT_EQ(r.uniform_int, c.rows.uniform_int);
        EXPECT_EQ(r.uniform_vec4, c.rows.uniform_vec4);
        EXPECT_EQ(r.file_location, c.rows.file_location);
        EXPECT_EQ(r.bind, c.rows.bind);
        EXPECT_EQ(r.fname_asked, c.rows.fname_asked);
    }
}

TEST_F(ShadingTest, NewNodeTakesTheInitialValuesAndRowsBindToItsMembers)
{
    c_shading* node = make_node();
    EXPECT_EQ(node->_active, 0);
    EXPECT_FALSE(node->valid);
    EXPECT_EQ(node->last_build_frame, 0);
    // A fresh node already carries a nonzero id, so 0 can't be mistaken for the id of a node.
    EXPECT_NE(node->change_id, 0u);
    for (INT32 s = 0; s < 4; ++s) {
        const c_shading::c_shader_data* stage = node->stage_of(s);
        EXPECT_EQ(stage->location, c_shading::LOCATION_BIND);
        // location is what the user asks for, location_used what the last load took. NOT_SET here,
        // as in file_time, means no load has been tried.
        EXPECT_EQ(stage->location_used, c_shading::NOT_SET);
        EXPECT_EQ(stage->file_time, c_shading::NOT_SET);
        EXPECT_EQ(stage->bind, 0);
        EXPECT_FALSE(stage->dirty);
    }
    EXPECT_FALSE(node->geometry_shader_active);
    EXPECT_FALSE(node->compute_active);
    // Both layout types start at 1, not 0. These are list positions, not GL constants: output type
    // 1 links as GL_LINE_STRIP in the geometry test further down.
    EXPECT_EQ(node->geometry_input_type, 1);
    EXPECT_EQ(node->geometry_output_type, 1);
    EXPECT_EQ(node->geometry_vertices_out, 0);
    // The factor starts at 1 because a shader that multiplies its colour by it would draw black
    // with 0.
    EXPECT_EQ(node->uniform.fu_out, 1.0f);
    EXPECT_EQ(node->uniform.fu_src, 0.0f);
    // The last component of the last vector, to show that the initial values reach the end of the
    // array.
    EXPECT_EQ(node->uniform.vu_vec4[11][3], 0.0f);

    // Rows write the members they are bound to.
    struct {
        const char* name;
        double value;
        // An untyped address, because the rows bind to floats, integers and a location alike.
        const void* member;
    } const writes[] = {
        {"vu_float_03", 2.5, &node->uniform.vu_float[2]},
        {"vu_int_04", -7, &node->uniform.vu_int[3]},
        {"vu_12_a_w", 4, &node->uniform.vu_vec4[11][3]},
        {"gu_03_b_z", 5, &node->uniform.gu_vec4[2][2]},
        {"fu_float_24", 6, &node->uniform.fu_float[23]},
        {"fu_src", 0.5, &node->uniform.fu_src},
        {"fu_time", 9, &node->uniform.fu_time},
        {"cu_int_02", 11, &node->uniform.cu_int[1]},
        {"cu_08_r_x", 12, &node->uniform.cu_vec4[7][0]},
        {"compute_bind", 300, &node->compute.bind},
        {"fragment_file_location", 2, &node->fragment.location},
        {"geometry_vertices_out", 16, &node->geometry_vertices_out},
        {"compute_slot", 5, &node->compute_slot},
    };
    // Names count from 1 and arrays from 0: fu_float_24 is fu_float[23], and vu_12_a_w is
    // component 3 of vu_vec4[11].
    for (const auto& w : writes) {
        c_param* p = param(node, w.name);
        ASSERT_NE(p, nullptr);
        // Compares addresses, not values. A row bound to the wrong member would still read back
        // what it had been given, so the round trip below can't find that mistake.
        EXPECT_EQ(p->value, w.member) << w.name;
        p->set_value_num_from_double(w.value);
        EXPECT_EQ(p->get_value_as_double(), w.value) << w.name;
    }
    param(node, "vertex_fname_asked")->set_value_str("a.glsl");
    EXPECT_STREQ(node->vertex.fname_asked.c_str(), "a.glsl");
    // The second names of the geometry layout are accepted as text.
    c_param* input = param(node, "geometry_input_type");
    // The row has the PARAM_TYPE_TWO_NAMES flag, so the GL spelling is taken as well and becomes
    // the list position 3.
    c_param::set_value_from_str(input, "GL_TRIANGLES");
    EXPECT_EQ(node->geometry_input_type, 3);
    // Out-of-range values clamp to the row's range.
    param(node, "compute_slot")->set_value_num_from_double(9);
    // The row's range is 0 to 7, so 9 ends at 7. The member can index the compute slots without a
    // second check as long as it is set through the row.
    EXPECT_EQ(node->compute_slot, 7);
    param(node, "vertex_bind")->set_value_num_from_double(600);
    EXPECT_EQ(node->vertex.bind, 511);
    // Locked rows refuse a value.
    param(node, "valid")->set_value_num_from_bool(true);
    // Validity is a result of update, so the locked row ignores the write and the member keeps
    // false.
    EXPECT_FALSE(node->valid);
}

// ---------------------------------------------------------------------------
// Parameter list

TEST_F(ShadingTest, IntegerAndVectorCommentsLeaveOutTrailingZeros)
{
    // The comment is a short preview for a closed group. Zeros at the end are dropped, zeros
    // before a nonzero value stay so that positions can still be read: 5 0 7 0 gives "5 0 7", and
    // 0 0 0 -3 stays whole.
    c_shading* node = make_node();
    struct {
        INT32 values[4];
        const char* text;
    } const ints[] = {
        {{5, 0, 7, 0}, "5 0 7"},
        {{0, 0, 0, 0}, ""},
        {{0, 0, 0, -3}, "0 0 0 -3"},
        {{12, 0, 0, 0}, "12"},
    };
    for (const auto& c : ints) {
        // Writes the members directly and not through the rows, so param_update_flags has to run
        // before the comment shows the new values.
        std::memcpy(node->uniform.vu_int, c.values, sizeof c.values);
        node->param_update_flags();
        EXPECT_EQ(comment(param(node, "Vertex Uniform Int...")), c.text);
    }
    // Floats are right-aligned in ten columns with one space between them. 1.5 gets seven leading
    // spaces; 0.125 gets five, and -1e+06 follows after the separating space and four of padding.
    struct {
        FLOAT32 values[4];
        const char* text;
    } const vectors[] = {
        {{1.5f, 0, 0, 0}, "       1.5"},
        {{0, 0, 0, 0}, ""},
        {{0, 0, 0, 2}, "         0          0          0          2"},
        {{0.125f, -1e6f, 0, 0}, "     0.125     -1e+06"},
    };
    for (const auto& c : vectors) {
        // Fills the eighth vector, whose title is fu_vec4_08, so the preview is checked at the end
        // of the array and not only at its start.
        std::memcpy(node->uniform.fu_vec4[7], c.values, sizeof c.values);
        node->param_update_flags();
        EXPECT_EQ(comment(param(node, "fu_vec4_08...")), c.text);
    }
}

TEST_F(ShadingTest, LocationGreysTheRowThatDoesNotApply)
{
    c_shading* node = make_node();
    // The values are 0 for a bank slot, 1 for the node's own folder and 2 for the kernel folder.
    // The tests call param_update_flags after each change, as that call works out the marks and
    // comments.
    param(node, "vertex_file_location")->set_value_num_from_double(2);
    node->param_update_flags();
    EXPECT_TRUE(inactive(param(node, "vertex_bind")));
    EXPECT_FALSE(inactive(param(node, "vertex_fname_asked")));
    EXPECT_EQ(comment(param(node, "vertex_file_location")), " -> QVKKernel");

    param(node, "vertex_file_location")->set_value_num_from_double(1);
    node->param_update_flags();
    // Both folder locations find their file by name, so the bank slot number is greyed for 1 just
    // as for 2.
    EXPECT_TRUE(inactive(param(node, "vertex_bind")));
    EXPECT_EQ(comment(param(node, "vertex_file_location")), "");

    param(node, "vertex_file_location")->set_value_num_from_double(0);
    node->param_update_flags();
    // The reverse case: a bank stage is chosen by number, so the asked name is the row without
    // effect.
    EXPECT_FALSE(inactive(param(node, "vertex_bind")));
    EXPECT_TRUE(inactive(param(node, "vertex_fname_asked")));
    // The stage title shows the stage's state.
    EXPECT_EQ(comment(param(node, "Vertex...")), " ---Not found---' Bind '");
}

TEST_F(ShadingTest, GeometryAndComputeBlocksGreyWhileOff)
{
    c_shading* node = make_node();
    node->param_update_flags();
    const INT32 geometry_title = c_shading::rows_of(c_shading::STAGE_GEOMETRY).title;
    const INT32 compute_title = c_shading::rows_of(c_shading::STAGE_COMPUTE).title;
    // The loop starts at the title itself, so 48 rows are checked, 92 to 139. Row numbers count
    // from 1 and get_param from 0, hence i - 1.
    for (INT32 i = geometry_title; i <= geometry_title + 47; ++i)
        EXPECT_TRUE(inactive(node->_params.get_param(i - 1))) << i;
    // 82 is the count stored in the title's def: rows 231 to 313.
    for (INT32 i = compute_title; i <= compute_title + 82; ++i)
        EXPECT_TRUE(inactive(node->_params.get_param(i - 1))) << i;
    EXPECT_FALSE(inactive(param(node, "geometry_shader_active")));
    EXPECT_FALSE(inactive(param(node, "compute_active")));
    // A block that is off shows no state at all, not "Not found", because its stage isn't meant to
    // load.
    EXPECT_EQ(comment(param(node, "Geometry...")), "");
    EXPECT_EQ(comment(param(node, "COMPUTE...")), "");

    node->geometry_shader_active = true;
    node->compute_active = true;
    // A nonzero value gives the group title something to preview once the block is on; with four
    // zeros its comment would be empty.
    node->uniform.cu_int[0] = 3;
    node->param_update_flags();
    EXPECT_FALSE(inactive(param(node, "Geometry...")));
    EXPECT_FALSE(inactive(param(node, "gu_04_a_w")));
    // Location 0: the asked name is greyed again by the stage's own rule.
    EXPECT_TRUE(inactive(param(node, "geometry_fname_asked")));
    EXPECT_FALSE(inactive(param(node, "geometry_bind")));
    EXPECT_EQ(comment(param(node, "Geometry...")), " ---Not found---' Bind '");
    EXPECT_EQ(comment(param(node, "Compute Uniform Int...")), "3");
    EXPECT_FALSE(inactive(param(node, "cu_08_a_w")));
}

TEST_F(ShadingTest, StatusTextFollowsActiveAndValid)
{
    c_shading* node = make_node();
    EXPECT_STREQ(node->status_text(), "OFF ");
    // The active switch is asked before validity: an inactive node says OFF, and only an active
    // one tells Invalid from Valid. The texts end in a space.
    node->_active = 1;
    EXPECT_STREQ(node->status_text(), "Invalid ");
    node->valid = true;
    EXPECT_STREQ(node->status_text(), "Valid ");
}

TEST_F(ShadingTest, WithoutShadersUpdateLeavesTheNodeInvalidAndLoadsNothing)
{
    GOL::shader_use = false;
    shader_binds_create();
    c_shading* node = make_node();
    node->_active = 1;
    // Set by hand so that the expectation below passes only if update clears it; a new node is
    // invalid anyway.
    node->valid = true;
    node->update();
    EXPECT_FALSE(node->valid);
    EXPECT_EQ(node->vertex.current, nullptr);
    // Still NOT_SET, so update stopped before it tried the stage, rather than trying and failing.
    EXPECT_EQ(node->vertex.location_used, c_shading::NOT_SET);
}

// ---------------------------------------------------------------------------
// Stage file names

TEST(ShadingPath, AskedNamesStayInsideTheShaderFolder)
{
    // Only whole ".." steps climb: "..a.glsl" is an ordinary file name. Backslashes count as
    // separators, so "a\\b.glsl" becomes /k/a/b.glsl and "sub\\..\\..\\a.glsl" is refused like its
    // slash form. An absolute name is taken when it lies inside the folder; /kx/a.glsl shares the
    // letters of /k but is another folder. Drive letters and server names are refused.
    struct {
        const char* folder;
        const char* name;
        bool ok;
        // Null leaves the path unchecked. With an empty folder the name is refused, yet the joined
        // "/a.glsl" is still handed back, so a caller has to go by the return value and not by the
        // path.
        const char* path;
    } const cases[] = {
        {"/k", "a.glsl", true, "/k/a.glsl"},
        {"/k/", "sub/a.glsl", true, "/k/sub/a.glsl"},
        {"rel/dir", "a.glsl", true, "rel/dir/a.glsl"},
        {"/k", "..a.glsl", true, "/k/..a.glsl"},
        {"/k", "a\\b.glsl", true, "/k/a/b.glsl"},
        {"/k", "/k/sub/a.glsl", true, "/k/sub/a.glsl"},
        {"/k", "../a.glsl", false, nullptr},
        {"/k", "sub/../../a.glsl", false, nullptr},
        {"/k", "sub\\..\\..\\a.glsl", false, nullptr},
        {"/k", "..", false, nullptr},
        {"/k", "/etc/passwd", false, nullptr},
        {"/k", "/kx/a.glsl", false, nullptr},
        {"/k", "/k/../etc/passwd", false, nullptr},
        {"/k", "C:/a.glsl", false, nullptr},
        {"/k", "\\\\server\\a.glsl", false, nullptr},
        {"", "a.glsl", false, "/a.glsl"},
        {"", "/a.glsl", false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " + " + c.name);
        o_str path;
        // Starts as a non-null text, so the null expected after success shows that the function
        // cleared it.
        C_PCHAR why = "unset";
        const bool ok = shading_make_stage_path(o_str(c.folder), o_str(c.name), path, &why);
        EXPECT_EQ(ok, c.ok);
        if (c.ok) {
            EXPECT_EQ(why, nullptr);
        } else {
            EXPECT_NE(why, nullptr);
        }
        if (c.path) {
            EXPECT_STREQ(path.c_str(), c.path);
        }
    }
}

// ---------------------------------------------------------------------------
// GL: loads, builds, reloads

TEST_F(ShadingTest, LocalStagesBuildALinkedProgram)
{
    OPEN_GL_OR_SKIP();
    shader_binds_create();
    write("v.glsl", VERTEX);
    write("f.glsl", FRAGMENT);
    c_shading* node = local_node("v.glsl", "f.glsl");
    const UINT32 first_id = node->change_id;
    // An unusual frame number, so that last_build_frame = 7 can only come from this update.
    render_frame_counter = 7;
    node->update();
    ASSERT_TRUE(node->valid);
    ASSERT_NE(node->render_program, nullptr);
    EXPECT_TRUE(node->render_program->linked);
    // Users of the node can compare change_id to find out that the program was rebuilt; a build
    // always has to give a new one.
    EXPECT_NE(node->change_id, first_id);
    EXPECT_EQ(node->last_build_frame, 7);
    EXPECT_TRUE(node->vertex.loaded);
    EXPECT_TRUE(node->vertex.valid);
    // A Local stage compiles into the shader object the node owns, while a Bind stage points
    // current at one in the shared bank.
    EXPECT_EQ(node->vertex.current, node->vertex.own);
    EXPECT_EQ(node->vertex.location_used, c_shading::LOCATION_LOCAL);
    EXPECT_STREQ(node->vertex.dir_used.c_str(), dir.c_str());
    EXPECT_STREQ(node->vertex.fname_used.c_str(), "v.glsl");
    EXPECT_STREQ(node->vertex.own->fname.c_str(), (dir + "/v.glsl").c_str());
    // The load notes the file's write time. Later updates compare against it to see a changed
    // file.
    EXPECT_GT(node->vertex.file_time, 0);
    EXPECT_STREQ(node->status_text(), "Valid ");
    node->param_update_flags();
    // The title reads as state, location, then file name, with quotes standing between the parts.
    EXPECT_EQ(comment(param(node, "Vertex...")), " OK' Local 'v.glsl");

    // Nothing changed: no load, no link, same id.
    const UINT32 id = node->change_id;
    // Counts are cleared before counting starts, and counting stops right after update, so the
    // numbers hold the calls of this one update only.
    qgl::reset_counts();
    qgl::set_counting(true);
    render_frame_counter = 8;
    node->update();
    qgl::set_counting(false);
    EXPECT_TRUE(node->valid);
    EXPECT_EQ(node->change_id, id);
    // The frame has moved on to 8 but the build frame stays 7: it records builds, not updates.
    EXPECT_EQ(node->last_build_frame, 7);
    EXPECT_EQ(qgl::call_count(entry::glCompileShader), 0u);
    EXPECT_EQ(qgl::call_count(entry::glLinkProgram), 0u);
    // attrib_location asks the linked program.
    EXPECT_EQ(node->attrib_location("no_such_attribute"), -1);
    // Cleared by hand while the program is still linked, to show that validity alone decides
    // whether GL is asked.
    node->valid = false;
    qgl::reset_counts();
    qgl::set_counting(true);
    EXPECT_EQ(node->attrib_location("x"), -1);
    qgl::set_counting(false);
    // An invalid node answers -1 without a GL call, so callers need no check of their own before
    // they ask.
    EXPECT_EQ(qgl::call_count(entry::glGetAttribLocation), 0u);
}

// The link finds whether the render program reads generic vertex
// attributes of its own; the built-in ones (gl_Vertex) do not count.
TEST_F(ShadingTest, LinkFindsWhetherTheProgramReadsGenericAttributes)
{
    OPEN_GL_OR_SKIP();
    shader_binds_create();
    const struct {
        C_PCHAR name, text;
        // morph_a goes into gl_Position and so stays active after the link. An attribute that is
        // declared but never used may be dropped by the linker and would not count.
        bool generic;
    } cases[] = {
        {"builtin.glsl", VERTEX, false},
        {"morph.glsl",
         "#version 120\n"
         "attribute vec3 morph_a;\n"
         "void main() { gl_Position = gl_Vertex + vec4(morph_a, 0.0); }\n",
         true},
    };
    write("f.glsl", FRAGMENT_RED);
    for (const auto& c : cases) {
        write(c.name, c.text);
        c_shading* node = local_node(c.name, "f.glsl");
        // Starts at the opposite of the expected answer, so the check fails if the link leaves the
        // flag alone.
        node->uses_generic_attributes = !c.generic;
        node->update();
        ASSERT_TRUE(node->valid) << c.name;
        EXPECT_EQ(node->uses_generic_attributes, c.generic) << c.name;
        EXPECT_EQ(program_reads_generic_attributes(node->render_program->program), c.generic) << c.name;
    }
    // 0 names no program; the answer is false and not an error.
    EXPECT_FALSE(program_reads_generic_attributes(0));
}

TEST_F(ShadingTest, ShadedQuadGivesTheColourTheFragmentShaderComputes)
{
    OPEN_GL_OR_SKIP();
    shader_binds_create();
    write("v.glsl", VERTEX);
    write("f.glsl", FRAGMENT);
    c_shading* node = local_node("v.glsl", "f.glsl");
    // Through the parameters, as a user or a script would set them.
    param(node, "fu_01_r_x")->set_value_num_from_double(0.25);
    param(node, "fu_01_g_y")->set_value_num_from_double(0.5);
    param(node, "fu_01_b_z")->set_value_num_from_double(0.5);
    param(node, "fu_01_a_w")->set_value_num_from_double(1.0);
    // fu_float_02 is qvk_fu_float[1], which the shader adds to blue: 0.5 * 1 + 0.25 = 0.75. It
    // also shows that an array element other than the first arrives.
    param(node, "fu_float_02")->set_value_num_from_double(0.25);
    // The quad covers the left half; the vertex uniform moves it right.
    param(node, "vu_01_r_x")->set_value_num_from_double(1.0);
    node->update();
    ASSERT_TRUE(node->valid);

    // The viewport matches the 64 by 64 context, so x from -1 to 0 is pixel columns 0 to 31 and x
    // from 0 to 1 is columns 32 to 63.
    qgl::glViewport(0, 0, 64, 64);
    qgl::glClearColor(0, 0, 0, 1);
    qgl::glClear(GL_COLOR_BUFFER_BIT);
    shading_current = node;
    node->render_program->use();
    node->update_uniform_render();
    // Without the vertex uniform this quad would fill the left half. The shift of 1.0 moves it to
    // x 0 to 1, so a lit right half and a black left half prove that the uniform was applied.
    qgl::glBegin(GL_QUADS);
    qgl::glVertex2f(-1, -1);
    qgl::glVertex2f(0, -1);
    qgl::glVertex2f(0, 1);
    qgl::glVertex2f(-1, 1);
    qgl::glEnd();
    qgl::glFinish();
    GLubyte right[4] = {}, left[4] = {};
    // Column 48 is the middle of the right half and 16 the middle of the left, both well away from
    // the quad's edges.
    qgl::glReadPixels(48, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, right);
    qgl::glReadPixels(16, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, left);
    // 0.25 * 255 = 63.75 gives 64, and 0.5 * 255 = 127.5 may go either way, hence the tolerance of
    // 1.
    EXPECT_NEAR(right[0], 64, 1);
    EXPECT_NEAR(right[1], 128, 1);
    EXPECT_NEAR(right[2], 191, 1);  // 0.5 + 0.25
    EXPECT_EQ(right[3], 255);
    // Black is the clear colour: nothing was drawn here.
    EXPECT_EQ(left[0], 0);
    EXPECT_EQ(left[1], 0);
    EXPECT_EQ(left[2], 0);

    // fu_out scales the colour; a new value reaches the next draw.
    param(node, "fu_out")->set_value_num_from_double(0.0);
    node->update();
    qgl::glClear(GL_COLOR_BUFFER_BIT);
    node->render_program->use();
    node->update_uniform_render();
    qgl::glBegin(GL_QUADS);
    qgl::glVertex2f(-1, -1);
    qgl::glVertex2f(0, -1);
    qgl::glVertex2f(0, 1);
    qgl::glVertex2f(-1, 1);
    qgl::glEnd();
    qgl::glFinish();
    qgl::glReadPixels(48, 32, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, right);
    EXPECT_EQ(right[0], 0);
    // The factor 0 removes qvk_fu_vec4[0] but not the added term, so blue keeps 0.25 * 255 =
    // 63.75, about 64, while red falls to 0.
    EXPECT_NEAR(right[2], 64, 1);
    // Goes through the GOL wrapper, not plain GL, so that the tracked program and the one bound in
    // GL stay the same.
    GOL::use_program(0);
}

TEST_F(ShadingTest, ReloadsReleaseTheOldGlShadersAndKeepOneProgram)
{
    OPEN_GL_OR_SKIP();
    shader_binds_create();
    write("v.glsl", VERTEX);
    write("f.glsl", FRAGMENT);
    c_shading* node = local_node("v.glsl", "f.glsl");
    node->update();
    ASSERT_TRUE(node->valid);
    // Kept to show after the reloads that the GL name is still the same.
    const UINT32 program = node->render_program->program;

    qgl::reset_counts();
    qgl::set_counting(true);
    constexpr int RELOADS = 6;
    for (int i = 0; i < RELOADS; ++i) {
        param(node, "reload_all")->set_value_num_from_bool(true);
        node->update();
        ASSERT_TRUE(node->valid);
        // update clears the trigger itself, so it fires once and each round has to set it again.
        ASSERT_FALSE(node->reload_all);
    }
    qgl::set_counting(false);
    // Each reload compiled both stages again and relinked the same program.
    EXPECT_EQ(qgl::call_count(entry::glCreateShader), 2u * RELOADS);
    // Two stages over six rounds make 12 creations and 12 deletions. Fewer deletions would mean
    // that old shaders pile up with each reload.
    EXPECT_EQ(qgl::call_count(entry::glDeleteShader), 2u * RELOADS);
    EXPECT_EQ(qgl::call_count(entry::glLinkProgram), static_cast<UINT64>(RELOADS));
    // The program is relinked in place, so pointers to render_program and its GL name stay good
    // across reloads.
    EXPECT_EQ(qgl::call_count(entry::glCreateProgram), 0u);
    EXPECT_EQ(node->render_program->program, program);

    // A single stage trigger recompiles that stage only.
    qgl::reset_counts();
    qgl::set_counting(true);
    // Set through its row, as a user's click would do it, while the vertex stage has no trigger.
    param(node, "fragment_reload_trig")->set_value_num_from_bool(true);
    node->update();
    qgl::set_counting(false);
    EXPECT_EQ(qgl::call_count(entry::glCompileShader), 1u);
    EXPECT_EQ(qgl::call_count(entry::glDeleteShader), 1u);

    // The node takes its GL objects with it.
    const UINT32 vertex_shader = node->vertex.own->gl_shader;
    // Read now because the node is gone when the names are checked below.
    const UINT32 fragment_shader = node->fragment.own->gl_shader;
    // Shows that the name is live beforehand; otherwise the later check for false would prove
    // nothing.
    ASSERT_TRUE(qgl::glIsShader(vertex_shader));
    qgl::reset_counts();
    qgl::set_counting(true);
    forget(node);
    delete node;
    qgl::set_counting(false);
    EXPECT_EQ(qgl::call_count(entry::glDeleteProgram), 1u);
    // One shader for each loaded stage. The geometry and compute stages were never loaded and have
    // nothing to delete.
    EXPECT_EQ(qgl::call_count(entry::glDeleteShader), 2u);
    EXPECT_FALSE(qgl::glIsProgram(program));
    // GL only marks a shader for deletion while it is still attached to a program. The name being
    // gone means that no program held on to it.
    EXPECT_FALSE(qgl::glIsShader(vertex_shader));
    EXPECT_FALSE(qgl::glIsShader(fragment_shader));
}

TEST_F(ShadingTest, BankStageLoadsItsSlotAndShowsAMissingFile)
{
    OPEN_GL_OR_SKIP();
    shader_binds_create();
    const std::string vertex_path = write("bank_v.glsl", VERTEX);
    const std::string fragment_path = write("bank_f.glsl", FRAGMENT_RED);
    o_str name(vertex_path.c_str());
    // Slot 3 gets a good vertex file and slot 0 a missing one, so a change of slot alone can later
    // repair the node.
    shader_bank_vertex->get_bind()->set_item_name(3, &name);
    name.set(fragment_path.c_str());
    shader_bank_fragment->get_bind()->set_item_name(0, &name);
    name.set((dir + "/missing_v.glsl").c_str());
    shader_bank_vertex->get_bind()->set_item_name(0, &name);

    // A new node has both stages on Bind with slot 0, so apart from _active nothing needs to be
    // set.
    c_shading* node = make_node();
    node->_active = 1;
    // Slot 0 of the vertex bank names a missing file.
    print_probe probe;
    node->update();
    EXPECT_FALSE(node->valid);
    EXPECT_FALSE(node->vertex.loaded);
    // The stages load independently: the missing vertex file doesn't keep the fragment stage from
    // compiling.
    EXPECT_TRUE(node->fragment.valid);
    EXPECT_TRUE(probe.has("could not read"));
    // The program object is first made when the stages it needs are valid, so users of a node that
    // never built have to expect null.
    EXPECT_EQ(node->render_program, nullptr);
    node->param_update_flags();
    // The title shows the file name without its folder, even for a file that was not found; the
    // folder goes to dir_used.
    EXPECT_EQ(comment(param(node, "Vertex...")), " ---Not found---' Bind 'missing_v.glsl");
    EXPECT_EQ(comment(param(node, "Fragment...")), " OK' Bind 'bank_f.glsl");
    EXPECT_STREQ(node->vertex.dir_used.c_str(), dir.c_str());

    // Another slot: the stage changes shader and the node builds.
    param(node, "vertex_bind")->set_value_num_from_double(3);
    node->update();
    EXPECT_TRUE(node->valid);
    // The stage points at the bank's own shader object rather than a copy, so the bank has to
    // outlive the nodes that use it.
    EXPECT_EQ(node->vertex.current, shader_bank_vertex->shaders[3]);
    EXPECT_STREQ(node->vertex.fname_used.c_str(), "bank_v.glsl");

    // Two nodes on one slot share the bank's shader.
    c_shading* other = make_node();
    other->_active = 1;
    other->vertex.bind = 3;
    other->update();
    EXPECT_TRUE(other->valid);
    // Both nodes hold the same pointer, so the stage is compiled once for the slot and neither
    // node may delete it.
    EXPECT_EQ(other->vertex.current, node->vertex.current);
}

TEST_F(ShadingTest, AFailingStageShowsInvalidAndKeepsTheProgramForTheNextAttempt)
{
    OPEN_GL_OR_SKIP();
    shader_binds_create();
    write("v.glsl", VERTEX);
    write("f.glsl", FRAGMENT);
    write("broken.glsl", FRAGMENT_BROKEN);
    c_shading* node = local_node("v.glsl", "f.glsl");
    node->update();
    ASSERT_TRUE(node->valid);
    // Kept to show that a failed stage does not cost the node its program object.
    c_program_render_glsl* program = node->render_program;

    param(node, "fragment_fname_asked")->set_value_str("broken.glsl");
    // The new name is enough: update sees that it differs from the one in use and loads without a
    // trigger.
    node->update();
    EXPECT_FALSE(node->valid);
    // The file was read, so loaded is true, but it did not compile, so valid is false. The title
    // then says Invalid rather than Not found.
    EXPECT_TRUE(node->fragment.loaded);
    EXPECT_FALSE(node->fragment.valid);
    // Since the pointer stays set on a failure, valid has to be asked before drawing; a non-null
    // render_program is not enough.
    EXPECT_EQ(node->render_program, program);
    node->param_update_flags();
    EXPECT_EQ(comment(param(node, "Fragment...")), " ---Invalid---' Local 'broken.glsl");

    param(node, "fragment_fname_asked")->set_value_str("f.glsl");
    node->update();
    EXPECT_TRUE(node->valid);
    EXPECT_EQ(node->render_program, program);
}

TEST_F(ShadingTest, SwitchingFromBindToLocalPathReloadsWithoutTrigger)
{
    OPEN_GL_OR_SKIP();
    shader_binds_create();
    write("v.glsl", VERTEX);
    write("f.glsl", FRAGMENT);
    // The slot names the same file as the stage's Local name. Only the source changes in this
    // test, not the shader text.
    o_str name((dir + "/f.glsl").c_str());
    shader_bank_fragment->get_bind()->set_item_name(0, &name);
    c_shading* node = local_node("v.glsl", "f.glsl");
    // Set back to Bind before the first update; the asked name stays on the node and waits there
    // unused.
    node->fragment.location = c_shading::LOCATION_BIND;
    node->update();
    ASSERT_TRUE(node->valid);
    EXPECT_EQ(node->fragment.current, shader_bank_fragment->shaders[0]);
    const UINT32 id = node->change_id;

    param(node, "fragment_file_location")->set_value_num_from_double(1);
    node->update();
    EXPECT_TRUE(node->valid);
    // The same file now comes through the node's own shader object, not the bank's.
    EXPECT_EQ(node->fragment.current, node->fragment.own);
    EXPECT_EQ(node->fragment.location_used, c_shading::LOCATION_LOCAL);
    EXPECT_NE(node->change_id, id);
}

TEST_F(ShadingTest, KernelFolderStage)
{
    OPEN_GL_OR_SKIP();
    shader_binds_create();
    write("v.glsl", VERTEX);
    write("f.glsl", FRAGMENT);
    // Global state, which TearDown restores from the saved copy.
    dir_kernel.set(dir.c_str());
    c_shading* node = make_node();
    // _filename is left unset, so the files can only be found through the kernel folder.
    node->_active = 1;
    for (c_shading::c_shader_data* stage : {&node->vertex, &node->fragment}) {
        stage->location = c_shading::LOCATION_QVK;
    }
    node->vertex.fname_asked.set("v.glsl");
    node->fragment.fname_asked.set("f.glsl");
    node->update();
    EXPECT_TRUE(node->valid);
    node->param_update_flags();
    EXPECT_EQ(comment(param(node, "Vertex...")), " OK' QVK 'v.glsl");
}

TEST_F(ShadingTest, FileCheckPolicyDecidesWhetherAChangedFileReloads)
{
    OPEN_GL_OR_SKIP();
    shader_binds_create();
    c_shader_master* m = use_master();
    write("v.glsl", VERTEX);
    const std::string fragment_path = write("f.glsl", FRAGMENT);
    c_shading* node = local_node("v.glsl", "f.glsl");
    node->update();
    ASSERT_TRUE(node->valid);

    struct {
        INT32 policy;
        // The stage's own switch counts only under FILE_CHECK_ALLOW: with FILE_CHECK_NO a watching
        // stage doesn't reload, and with FILE_CHECK_FORCE one that doesn't watch reloads all the
        // same.
        bool stage_watch;
        bool reloads;
    } const cases[] = {
        {c_shader_master::FILE_CHECK_NO, true, false},
        {c_shader_master::FILE_CHECK_ALLOW, false, false},
        {c_shader_master::FILE_CHECK_ALLOW, true, true},
        {c_shader_master::FILE_CHECK_FORCE, false, true},
    };
    int shift = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.policy);
        m->file_check_change = c.policy;
        node->fragment.file_check_change = c.stage_watch;
        // Both stages follow the switch but only the fragment file is touched, so a reload
        // compiles exactly one shader.
        node->vertex.file_check_change = c.stage_watch;
        // Moves the time by 10, 20, 30 and 40 seconds in the four cases, each on top of what the
        // case before left.
        touch_later(fragment_path, 10 + shift);
        shift += 10;
        const UINT32 id = node->change_id;
        qgl::reset_counts();
        qgl::set_counting(true);
        node->update();
        qgl::set_counting(false);
        // The id serves as the sign of a rebuild here: it has to change when the case reloads and
        // stay when it doesn't.
        EXPECT_EQ(node->change_id != id, c.reloads);
        EXPECT_EQ(qgl::call_count(entry::glCompileShader), c.reloads ? 1u : 0u);
        EXPECT_TRUE(node->valid);
        if (!c.reloads) {
            // Once the policy lets it, the waiting change is seen.
            m->file_check_change = c_shader_master::FILE_CHECK_FORCE;
            // The skipped change was not noted as seen, so it is still found now. This also brings
            // the node level with the file, and the next case counts only its own change.
            node->update();
            EXPECT_NE(node->change_id, id);
        }
    }
}

TEST_F(ShadingTest, ForcedReloadFromTheMasterReloadsEveryStageUntilABuild)
{
    OPEN_GL_OR_SKIP();
    shader_binds_create();
    c_shader_master* m = use_master();
    write("v.glsl", VERTEX);
    write("f.glsl", FRAGMENT);
    c_shading* node = local_node("v.glsl", "f.glsl");
    render_frame_counter = 3;
    node->update();
    ASSERT_EQ(node->last_build_frame, 3);

    render_frame_counter = 10;
    // The trigger is on the master and not on a node. Its update turns it into a frame number,
    // which nodes compare with the frame of their last build: 3 lies before 10, so this node
    // reloads.
    m->force_reload_trig = true;
    m->update();
    EXPECT_EQ(m->force_reload_frame, 10);
    qgl::reset_counts();
    qgl::set_counting(true);
    node->update();
    qgl::set_counting(false);
    EXPECT_EQ(qgl::call_count(entry::glCompileShader), 2u);
    EXPECT_EQ(node->last_build_frame, 10);
    // Built in frame 10: later frames reload nothing.
    render_frame_counter = 11;
    qgl::reset_counts();
    qgl::set_counting(true);
    node->update();
    qgl::set_counting(false);
    // The master still holds frame 10, but the node was built in frame 10 and so is no longer
    // behind it.
    EXPECT_EQ(qgl::call_count(entry::glCompileShader), 0u);

    // A node that can't build reloads at every update after a forced reload.
    node->fragment.fname_asked.set("missing.glsl");
    // The failed update leaves last_build_frame at 10, so the node falls behind once the master
    // asks again in frame 12.
    node->update();
    EXPECT_FALSE(node->valid);
    render_frame_counter = 12;
    m->force_reload_trig = true;
    m->update();
    for (int frame = 0; frame < 3; ++frame) {
        qgl::reset_counts();
        qgl::set_counting(true);
        node->update();
        qgl::set_counting(false);
        // Without a build the node stays at 10, behind 12, and each update reloads. The missing
        // fragment file never reaches the compiler, which leaves one compile.
        EXPECT_EQ(qgl::call_count(entry::glCompileShader), 1u) << frame;  // the vertex stage
    }
}

TEST_F(ShadingTest, NothingReloadsWhileAFileDialogRuns)
{
    OPEN_GL_OR_SKIP();
    shader_binds_create();
    write("v.glsl", VERTEX);
    write("f.glsl", FRAGMENT);
    c_shading* node = local_node("v.glsl", "f.glsl");
    // Each flag is tried alone, since either dialog has to be enough to hold the loads back.
    for (std::atomic<bool>* flag : {&data_request_param.dialog_running, &data_request_load.dialog_running}) {
        node->reload_all = true;
        *flag = true;
        qgl::reset_counts();
        qgl::set_counting(true);
        node->update();
        qgl::set_counting(false);
        EXPECT_EQ(qgl::call_count(entry::glCompileShader), 0u);
        *flag = false;
        // In the first round the node has never been built, so this update makes its first
        // program; in the second it is an already built node whose reload was held back.
        node->update();
        EXPECT_TRUE(node->valid);
    }
}

TEST_F(ShadingTest, AskedNamesOutsideTheShaderFoldersAreRefused)
{
    OPEN_GL_OR_SKIP();
    shader_binds_create();
    write("v.glsl", VERTEX);
    write("f.glsl", FRAGMENT);
    // A file next to the folder that a ".." would reach.
    const std::string outside = dir + "_outside.glsl";
    {
        // The inner block closes the stream, so the file is complete on disk before any update
        // could look for it.
        std::ofstream out(outside);
        out << FRAGMENT_RED;
    }
    c_shading* node = local_node("v.glsl", "f.glsl");
    node->update();
    ASSERT_TRUE(node->valid);

    // Three ways out: a ".." step, the absolute path of that neighbour, and an absolute path
    // elsewhere. The second starts with the same letters as the folder, as /tmp/x_outside.glsl
    // does with /tmp/x, so comparing text prefixes alone would let it in.
    const std::string names[] = {"../" + std::string(std::strrchr(outside.c_str(), '/') + 1), outside,
                                 "/etc/hostname"};
    for (const std::string& asked : names) {
        SCOPED_TRACE(asked);
        print_probe probe;
        qgl::reset_counts();
        qgl::set_counting(true);
        param(node, "fragment_fname_asked")->set_value_str(asked.c_str());
        node->update();
        qgl::set_counting(false);
        EXPECT_TRUE(probe.has("c_shading::load_stage()"));
        // The name is refused before GL is reached.
        EXPECT_EQ(qgl::call_count(entry::glCreateShader), 0u);
        EXPECT_FALSE(node->valid);
        EXPECT_FALSE(node->fragment.loaded);
        EXPECT_FALSE(node->fragment.valid);
        // The shader from the earlier good file is released as well, so a refused name can't leave
        // the stage drawing with old code.
        EXPECT_EQ(node->fragment.own->gl_shader, 0u);
        EXPECT_STREQ(node->fragment.own->fname.c_str(), "");
        node->param_update_flags();
        EXPECT_EQ(comment(param(node, "Fragment...")), " ---Not found---' Local '" + asked);
        // Refused once: the next updates say nothing.
        print_probe again;
        node->update();
        node->update();
        // The refusal is remembered for the asked name. Without that the message would be printed
        // again in every frame.
        EXPECT_FALSE(again.has("c_shading::load_stage()"));
    }
    std::remove(outside.c_str());
    // An absolute name inside the folder is taken.
    param(node, "fragment_fname_asked")->set_value_str((dir + "/f.glsl").c_str());
    node->update();
    EXPECT_TRUE(node->valid);

    // A node without a folder of its own has no local folder.
    c_shading* bare = make_node();
    bare->_active = 1;
    bare->fragment.location = c_shading::LOCATION_LOCAL;
    // A relative name without "..". Joined to an empty folder it would turn into /etc/hostname, as
    // "/a.glsl" does in the path test, so an empty folder has to be refused by itself.
    bare->fragment.fname_asked.set("etc/hostname");
    print_probe probe;
    bare->update();
    EXPECT_TRUE(probe.has("no shader folder"));
    EXPECT_FALSE(bare->fragment.loaded);
}

TEST_F(ShadingTest, ComputeStageBuildsAndPublishesItsSlotEvenWhenInactive)
{
    OPEN_GL_OR_SKIP();
    GLint major = 0, minor = 0;
    qgl::glGetIntegerv(GL_MAJOR_VERSION, &major);
    qgl::glGetIntegerv(GL_MINOR_VERSION, &minor);
    // Compute shaders came into core GL with 4.3, and 4 * 10 + 3 = 43. The COMPUTE text also asks
    // for #version 430.
    if (major * 10 + minor < 43)
        GTEST_SKIP() << "no compute shaders in GL " << major << "." << minor;
    GOL::compute_use = true;
    shader_binds_create();
    write("c.glsl", COMPUTE);
    // _active stays 0 on purpose: the compute stage has its own switch and has to build while the
    // node is off.
    c_shading* node = make_node();
    node->_filename.set((dir + "/node.shading").c_str());
    node->compute_active = true;
    node->compute.location = c_shading::LOCATION_LOCAL;
    node->compute.fname_asked.set("c.glsl");
    node->compute_slot = 2;
    render_frame_counter = 4;
    node->update();
    EXPECT_STREQ(node->status_text(), "OFF ");
    EXPECT_EQ(node->render_program, nullptr);
    ASSERT_NE(node->compute_program, nullptr);
    EXPECT_TRUE(node->compute_program->linked);
    EXPECT_TRUE(node->compute.valid);
    EXPECT_EQ(compute_slots[2].shading, node);
    EXPECT_EQ(compute_slots[2].program, node->compute_program);
    // A build of the compute program alone also counts as a build of the node.
    EXPECT_EQ(node->last_build_frame, 4);

    // A second node on the same slot: the slot holds the one updated last.
    c_shading* second = make_node();
    second->_filename.set((dir + "/second.shading").c_str());
    second->compute_active = true;
    second->compute.location = c_shading::LOCATION_LOCAL;
    second->compute.fname_asked.set("c.glsl");
    second->compute_slot = 2;
    second->update();
    EXPECT_EQ(compute_slots[2].shading, second);
    // Nothing has changed in this node, yet its update takes the slot back: publishing is part of
    // each update, not only of a build.
    node->update();
    EXPECT_EQ(compute_slots[2].shading, node);

    // Uploads go to the compute program by glProgramUniform.
    node->uniform.cu_float[0] = 3.0f;
    qgl::reset_counts();
    qgl::set_counting(true);
    node->update_uniform_compute();
    qgl::set_counting(false);
    // qvk_cu_float is the one uniform in the shader, and its array goes up in a single call. No
    // program has to be bound for glProgramUniform.
    EXPECT_EQ(qgl::call_count(entry::glProgramUniform1fv), 1u);

    // The stage turned invalid: the slot loses its program.
    node->compute.fname_asked.set("missing.glsl");
    node->update();
    // The slot is cleared so that a dispatch can't run a program whose stage no longer loads.
    EXPECT_EQ(compute_slots[2].program, nullptr);

    // A node that goes clears the slots it holds.
    second->update();
    ASSERT_EQ(compute_slots[2].shading, second);
    forget(second);
    delete second;
    // The slot holds plain pointers, so the destructor has to clear both fields or the next user
    // would follow a deleted node.
    EXPECT_EQ(compute_slots[2].shading, nullptr);
    EXPECT_EQ(compute_slots[2].program, nullptr);
}

TEST_F(ShadingTest, GeometryStageJoinsTheProgramOnlyWhenUsed)
{
    OPEN_GL_OR_SKIP();
    shader_binds_create();
    write("v.glsl", VERTEX);
    write("f.glsl", FRAGMENT);
    c_shading* node = local_node("v.glsl", "f.glsl");
    node->geometry_shader_active = true;
    node->geometry.location = c_shading::LOCATION_LOCAL;
    node->geometry.fname_asked.set("missing_g.glsl");
    // Geometry shaders not in use: the geometry stage is ignored.
    GOL::geometry_use = false;
    node->update();
    EXPECT_TRUE(node->valid);
    EXPECT_FALSE(node->geometry.loaded);
    // NOT_SET shows that the stage was not looked at; the missing file would otherwise have made
    // the node invalid.
    EXPECT_EQ(node->geometry.file_time, c_shading::NOT_SET);
    // In use with a missing file: no build.
    GOL::geometry_use = true;
    node->update();
    // With geometry in use an active stage is required: the node doesn't fall back to vertex and
    // fragment alone.
    EXPECT_FALSE(node->valid);
}

TEST_F(ShadingTest, GeometryStageStaysInTheProgramUntilTheNextBuild)
{
    OPEN_GL_OR_SKIP();
    GOL::geometry_use = true;
    shader_binds_create();
    write("v.glsl", "#version 150\nin vec4 pos;\nvoid main() { gl_Position = pos; }\n");
    write("g.glsl",
          "#version 150\nlayout(points) in;\nlayout(line_strip, max_vertices = 2) out;\n"
          "void main() { gl_Position = gl_in[0].gl_Position; EmitVertex();\n"
          "  gl_Position = gl_in[0].gl_Position + vec4(0.1); EmitVertex(); EndPrimitive(); }\n");
    write("f.glsl", "#version 150\nout vec4 color;\nvoid main() { color = vec4(1.0); }\n");
    c_shading* node = local_node("v.glsl", "f.glsl");
    node->geometry_shader_active = true;
    node->geometry.location = c_shading::LOCATION_LOCAL;
    node->geometry.fname_asked.set("g.glsl");
    // These match the layout in g.glsl: 0 for points, 1 for line strips and 2 vertices.
    node->geometry_input_type = 0;
    node->geometry_output_type = 1;
    node->geometry_vertices_out = 2;
    node->update();
    ASSERT_TRUE(node->valid);
    ASSERT_TRUE(node->geometry.valid);
    // The layout is copied to the program at the build, so it describes what was linked even if
    // the node's values change later.
    EXPECT_EQ(node->render_program->geometry_input_type, 0);
    EXPECT_EQ(node->render_program->geometry_vertices_out, 2);
    GLint attached = 0;
    // The shaders are detached after the link; the program keeps the stages.
    qgl::glGetProgramiv(node->render_program->program, GL_ATTACHED_SHADERS, &attached);
    EXPECT_EQ(attached, 0);
    GLint output = 0;
    qgl::glGetProgramiv(node->render_program->program, GL_GEOMETRY_OUTPUT_TYPE, &output);
    // Asked from the linked program, which proves that the geometry stage is in it although no
    // shader is attached any more.
    EXPECT_EQ(output, GL_LINE_STRIP);

    // Switched off: no relink by itself.
    node->geometry_shader_active = false;
    qgl::reset_counts();
    qgl::set_counting(true);
    node->update();
    qgl::set_counting(false);
    EXPECT_EQ(qgl::call_count(entry::glLinkProgram), 0u);
    EXPECT_TRUE(node->valid);
    // The stage itself is no longer valid, but the node stays valid on the program linked earlier.
    EXPECT_FALSE(node->geometry.valid);
    // The next build links without it.
    node->reload_all = true;
    qgl::reset_counts();
    qgl::set_counting(true);
    node->update();
    qgl::set_counting(false);
    EXPECT_EQ(qgl::call_count(entry::glLinkProgram), 1u);
    // Vertex and fragment only. Since shaders are detached after each link, every build attaches
    // its stages anew.
    EXPECT_EQ(qgl::call_count(entry::glAttachShader), 2u);
    EXPECT_TRUE(node->valid);
}

TEST_F(ShadingTest, DestroyingTheCurrentNodeUnbindsItsProgram)
{
    OPEN_GL_OR_SKIP();
    shader_binds_create();
    write("v.glsl", VERTEX);
    write("f.glsl", FRAGMENT);
    c_shading* node = local_node("v.glsl", "f.glsl");
    node->update();
    ASSERT_TRUE(node->valid);
    // Binds through the wrapper, so GOL::program_bound follows; the destructor can tell from it
    // that its program is in use.
    node->render_program->use();
    ASSERT_NE(GOL::program_bound, 0u);
    shading_current = node;
    shading_previous = node;
    forget(node);
    delete node;
    // The destructor has to unbind first: GL only marks a current program for deletion and keeps
    // it alive until another one is bound.
    EXPECT_EQ(GOL::program_bound, 0u);
    EXPECT_EQ(shading_current, nullptr);
    EXPECT_EQ(shading_previous, nullptr);
    // Starts at -1, so the 0 below has to come from GL. This checks the real binding, beside the
    // tracked one above.
    GLint bound = -1;
    qgl::glGetIntegerv(GL_CURRENT_PROGRAM, &bound);
    EXPECT_EQ(bound, 0);
}

}  // namespace
