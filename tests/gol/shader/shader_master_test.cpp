// The shader master: its 49 rows and their bindings, the row lookup by key,
// the inactive marks, the per-frame update (include registration, forced
// reload) and the include-folder registration on a real GL context.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "base/print_probe.h"
#include "gol/core/gl_dispatch.h"
#include "gol/shader/glsl.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_shader.h"
#include "gol/shader/shader_master.h"
#include "object/bind.h"
#include "object/param.h"
#include "object/params.h"
#include "object/object_model_fixture.h"
// Last: the X headers define None and Bool, which the parameter types use.
#include "gol/core/gl_test_context.h"
#undef None
#undef Bool

namespace {

// The GOL flags the master binds, restored after each test.
struct gol_flags_saved {
    // The initialisers copy the globals when the object is constructed, and the destructor writes
    // them back. A flag added here needs its counterpart there, otherwise a test's value stays on
    // for the tests that follow.
    bool can = GOL::shader_can, allow = GOL::shader_allow, use = GOL::shader_use;
    bool g_can = GOL::geometry_can, g_allow = GOL::geometry_allow, g_use = GOL::geometry_use;
    bool c_can = GOL::compute_can, c_allow = GOL::compute_allow, c_use = GOL::compute_use;
    bool i_can = GOL::include_can, i_allow = GOL::include_allow, i_use = GOL::b_shaders_include_use;
    bool pending = includes_pending;
    INT32 frame = render_frame_counter;
    bool ready = GOL::named_string_ready;
    ~gol_flags_saved()
    {
        GOL::shader_can = can;
        GOL::shader_allow = allow;
        GOL::shader_use = use;
        GOL::geometry_can = g_can;
        GOL::geometry_allow = g_allow;
        GOL::geometry_use = g_use;
        GOL::compute_can = c_can;
        GOL::compute_allow = c_allow;
        GOL::compute_use = c_use;
        GOL::include_can = i_can;
        GOL::include_allow = i_allow;
        GOL::b_shaders_include_use = i_use;
        includes_pending = pending;
        render_frame_counter = frame;
        GOL::named_string_ready = ready;
    }
};

// Gives each test a fresh master, its row access by number and the restoring of the GOL flags. No
// context is opened here, as only the include registration needs one.
class ShaderMasterTest : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        // Construction sets the flags and the master's own fields to their start values, so a test
        // has to set its flags after this point.
        master = new c_shader_master();
    }
    void TearDown() override
    {
        // The master goes before the banks, because after param_attach() its link rows point to
        // the parameter headers of the banks' binds.
        delete master;
        master = nullptr;
        shader_binds_release();
        object_model_test::TearDown();
    }
    // Row numbers in these tests count from 1, as the index_ functions do, while get_param()
    // counts from 0: param(37) reads entry 36.
    c_param* param(INT32 index) { return master->_params.get_param(index - 1); }
    bool inactive(INT32 index) { return (param(index)->flags & PARAM_UNAVAILABLE) != 0; }

    // As a member it is built before SetUp creates the master and destroyed after TearDown deletes
    // it, so it saves the flags untouched by the master and restores them last.
    gol_flags_saved saved;
    c_shader_master* master = nullptr;
};

std::string make_temp_dir()
{
    // The array is writable because mkdtemp puts the final name into it. The result is an empty
    // string if no folder could be made.
    char pattern[] = "/tmp/qvk_shader_master_XXXXXX";
    const char* dir = mkdtemp(pattern);
    return dir ? dir : "";
}

void write_file(const std::string& path, const std::string& text)
{
    // The stream is flushed and closed on return, so the file is complete when the master reads
    // the folder.
    std::ofstream out(path, std::ios::binary);
    out << text;
}

}  // namespace

// --- the table

TEST_F(ShaderMasterTest, TableHas49RowsWithTheirDescriptions)
{
    // An assertion, because the rows below are read by number up to 49 and a shorter table must
    // stop the test first.
    ASSERT_EQ(master->_params.nb, 49);
    struct row {
        INT32 index;
        const char* name;
        INT32 type;
        FLOAT32 def, ina, min, max;
    };
    const INT32 RO = PARAM_TYPE_LOCKED, NS = PARAM_TYPE_NOT_SAVED;
    // A selection: both ends of the table, the group titles and their neighbours, and the
    // different kinds of row. For ordinary values ina is the start value: "allow" has def 0 and
    // ina 1 and starts on, "include_allow" has def 1 and ina 0 and starts off.
    const row rows[] = {
        {1, "can", param_type::Bool | RO, 0, 0, 0, 1},
        {2, "allow", param_type::Bool, 0, 1, 0, 1},
        {3, "use", param_type::Bool | RO, 0, 0, 0, 1},
        {4, "bind_vertex->", param_type::None | NS, 0, 0, 0, 0},
        {7, "bind_compute->", param_type::None | NS, 0, 0, 0, 0},
        {8, "force_reload_trig", param_type::Bool, 1, 0, 0, 1},
        {9, "file_check_change", param_type::Symbolic, 0, 1, 0, 2},
        {10, "do_validate", param_type::Bool, 0, 1, 0, 1},
        {11, "Include Files...", param_type::Group_closed | NS, 19, 0, 0, 0},
        {12, "include_1_general", param_type::String, 0, 0, 0, 0},
        {15, "include_1_nvidia", param_type::String, 0, 0, 0, 0},
        {16, "include_2", param_type::String, 0, 0, 0, 0},
        {30, "include_16", param_type::String, 0, 0, 0, 0},
        {31, "geometry_can", param_type::Bool | RO, 0, 0, 0, 1},
        {35, "compute_allow", param_type::Bool, 0, 1, 0, 1},
        {37, "Include Extension...", param_type::Group_closed | NS, 12, 0, 0, 0},
        {39, "include_allow", param_type::Bool, 1, 0, 0, 1},
        {40, "include_use", param_type::Bool | RO, 0, 0, 0, 1},
        {41, "include_reload_trig", param_type::Bool, 1, 0, 0, 1},
        {42, "include_dir_a", param_type::Dir_name, 0, 0, 0, 0},
        {49, "include_dir_h", param_type::Dir_name, 0, 0, 0, 0},
    };
    const c_param_def* defs = c_shader_master::get_param_defs();
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        // Each row is checked in the static description and, by name, in the live parameter list,
        // so a shift between the two would show.
        const c_param_def& d = defs[r.index - 1];
        EXPECT_STREQ(d.name.c_str(), r.name);
        EXPECT_EQ(d.type, r.type);
        EXPECT_EQ(d.def, r.def);
        EXPECT_EQ(d.ina, r.ina);
        EXPECT_EQ(d.min, r.min);
        EXPECT_EQ(d.max, r.max);
        EXPECT_STREQ(param(r.index)->get_name(), r.name);
    }
    // The group titles count the rows up to the next title or table end.
    EXPECT_EQ(static_cast<INT32>(defs[10].def), 30 - 11);
    // 49 - 37 = 12 rows follow the last title. Adding or removing a row means changing the title's
    // count, the table size and the numbers in these tests.
    EXPECT_EQ(static_cast<INT32>(defs[36].def), 49 - 37);
}

TEST_F(ShaderMasterTest, StartValuesAndBindings)
{
    // include_allow starts off, the other allows on.
    EXPECT_FALSE(GOL::include_allow);
    EXPECT_TRUE(GOL::shader_allow);
    EXPECT_TRUE(GOL::geometry_allow);
    EXPECT_TRUE(GOL::compute_allow);
    EXPECT_TRUE(master->do_validate);
    EXPECT_EQ(master->file_check_change, c_shader_master::FILE_CHECK_ALLOW);
    EXPECT_FALSE(master->force_reload_trig);
    EXPECT_FALSE(master->include_reload_trig);
    // 0 until update() takes a forced reload and stores the frame number here.
    EXPECT_EQ(master->force_reload_frame, 0);
    for (const o_str& name : master->include)
        EXPECT_EQ(name.len, 0);

    // Rows write the variables they are bound to.
    struct bound {
        INT32 index;
        const void* value;
    };
    // Addresses are compared, so two rows swapped by mistake are found even when their values are
    // equal. The three vendor names sit between include[0] and include[1], so include[k] is row 15
    // + k from k = 1 on: include[15] is row 30. Folder k is row 42 + k.
    const bound bindings[] = {
        {1, &GOL::shader_can},        {2, &GOL::shader_allow},          {3, &GOL::shader_use},
        {8, &master->force_reload_trig}, {9, &master->file_check_change}, {10, &master->do_validate},
        {12, &master->include[0]},    {13, &master->include_1_amd},     {14, &master->include_1_intel},
        {15, &master->include_1_nvidia}, {16, &master->include[1]},     {30, &master->include[15]},
        {31, &GOL::geometry_can},     {33, &GOL::geometry_use},         {34, &GOL::compute_can},
        {36, &GOL::compute_use},      {38, &GOL::include_can},          {39, &GOL::include_allow},
        {40, &GOL::b_shaders_include_use}, {41, &master->include_reload_trig},
        {42, &master->include_dir[0]}, {49, &master->include_dir[7]},
    };
    for (const bound& b : bindings) {
        SCOPED_TRACE(b.index);
        EXPECT_EQ(param(b.index)->value, b.value);
    }
    // Link rows and group titles are bound to no variable.
    EXPECT_EQ(param(4)->value, nullptr);
    EXPECT_EQ(param(11)->value, nullptr);
    EXPECT_EQ(param(37)->value, nullptr);
    // The locked rows are locked.
    EXPECT_TRUE(param(1)->is_locked());
    EXPECT_TRUE(param(40)->is_locked());
    EXPECT_FALSE(param(39)->is_locked());
}

// --- row lookup

TEST(ShaderMasterRowLookup, KeysFindTheirRows)
{
    struct lookup {
        const char* key;
        INT32 row;
    };
    // Rows count from 0 here and -1 means not found. A title such as "Include Extension..." is
    // found by its lower-case form with underscores, or by its exact spelling without the tail.
    // The key itself is not converted, so "INCLUDE_EXTENSION" fails, and a mere beginning such as
    // "include" is no match.
    const lookup cases[] = {
        {"bind_vertex", 3},           {"force_reload_trig", 7},  {"include_extension", 36},
        {"include_reload_trig", 40},  {"include_files", 10},     {"Include Extension", 36},
        {"bind_vertex->", 3},         {"include", -1},           {"include_extension.", -1},
        {"bind_vertex-", -1},         {"include_extensionx", -1}, {"", -1},
        {"INCLUDE_EXTENSION", -1},    {"can", 0},                {"include_dir_h", 48},
    };
    const c_param_def* defs = c_shader_master::get_param_defs();
    for (const lookup& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(param_row_find(defs, c_shader_master::PARAM_NB, c.key), c.row);
    }
    // A null table or a null key gives -1 and is not read.
    EXPECT_EQ(param_row_find(nullptr, 3, "can"), -1);
    EXPECT_EQ(param_row_find(defs, c_shader_master::PARAM_NB, nullptr), -1);

    // These indices count from 1, one more than the lookup gives: "bind_vertex" is found at 3 and
    // its index is 4.
    EXPECT_EQ(c_shader_master::index_bind_vertex(), 4);
    EXPECT_EQ(c_shader_master::index_force_reload_trig(), 8);
    EXPECT_EQ(c_shader_master::index_include_extension(), 37);
    EXPECT_EQ(c_shader_master::index_include_reload_trig(), 41);
}

TEST(ShaderMasterRowLookup, NameRuleCases)
{
    struct match {
        const char* row;
        const char* key;
        bool result;
    };
    // What follows the matched part of the row name must be nothing, exactly "->" or exactly
    // "...". One dot, four dots or text after the arrow all fail. The conversion runs one way: an
    // underscore in the key matches a space in the row, but a space in the key does not match an
    // underscore.
    const match cases[] = {
        {"Include Extension...", "include_extension", true},
        {"Abc->", "abc", true},
        {"abc", "abc", true},
        {"abc....", "abc", false},
        {"abc.", "abc", false},
        {"abc->x", "abc", false},
        {"ab", "abc", false},
        {"a b", "a b", true},
        {"a_b", "a b", false},
    };
    for (const match& m : cases) {
        SCOPED_TRACE(std::string(m.row) + " / " + m.key);
        EXPECT_EQ(param_row_name_matches(m.row, m.key), m.result);
    }
}

// --- flags and comments

TEST_F(ShaderMasterTest, InactiveMarksFollowShaderAndIncludeUse)
{
    GOL::shader_use = false;
    GOL::b_shaders_include_use = true;
    // The marks change only through this call. Writing the flags alone leaves the old marks in
    // place.
    master->param_update_flags();
    for (INT32 i = 1; i <= 49; ++i) {
        SCOPED_TRACE(i);
        // Shader use takes precedence: without it rows 8 to 49 are inactive even though includes
        // are on. Rows 1 to 7 stay available.
        EXPECT_EQ(inactive(i), i >= 8);
    }
    EXPECT_EQ(param(37)->get_comment(), nullptr);

    GOL::shader_use = true;
    GOL::b_shaders_include_use = false;
    master->param_update_flags();
    for (INT32 i = 1; i <= 49; ++i) {
        SCOPED_TRACE(i);
        // With only the includes off, the rows from include_reload_trig on are inactive. Rows 37
        // to 40 remain available, among them include_allow in row 39.
        EXPECT_EQ(inactive(i), i >= 41);
    }

    GOL::b_shaders_include_use = true;
    master->param_update_flags();
    for (INT32 i = 1; i <= 49; ++i)
        EXPECT_FALSE(inactive(i)) << i;
    // Checked first, because the string comparison needs a comment that is there.
    ASSERT_NE(param(37)->get_comment(), nullptr);
    EXPECT_STREQ(param(37)->get_comment(), "On");
}

TEST_F(ShaderMasterTest, LinksShowTheBanksAndClearWithoutThem)
{
    master->param_attach();
    for (INT32 i = 4; i <= 7; ++i)
        EXPECT_TRUE(param(i)->more == nullptr || param(i)->more->link == nullptr) << i;

    shader_binds_create();
    ASSERT_NE(shader_bank_vertex, nullptr);
    // Attached again, since the links are set during param_attach() and do not follow the creation
    // of the banks by themselves.
    master->param_attach();
    // The order of the rows 4 to 7: vertex, geometry, fragment, compute.
    c_shaders* const banks[4] = {shader_bank_vertex, shader_bank_geometry, shader_bank_fragment,
                                 shader_bank_compute};
    for (INT32 k = 0; k < 4; ++k) {
        ASSERT_NE(param(4 + k)->more, nullptr);
        EXPECT_EQ(param(4 + k)->more->link, banks[k]->bind->get_param_header()) << k;
    }

    shader_binds_release();
    // The released banks took their headers with them, so this call has to replace the old links
    // by null. The more records stay, which is why they are read without a check.
    master->param_attach();
    for (INT32 i = 4; i <= 7; ++i)
        EXPECT_EQ(param(i)->more->link, nullptr) << i;
}

// --- update

TEST_F(ShaderMasterTest, UpdateDoesNothingWithoutShaders)
{
    GOL::shader_use = false;
    // The trigger must survive an update() that does nothing, so that the request is still there
    // when shaders come into use.
    master->force_reload_trig = true;
    render_frame_counter = 77;
    master->update();
    EXPECT_TRUE(master->force_reload_trig);
    EXPECT_EQ(master->force_reload_frame, 0);
}

TEST_F(ShaderMasterTest, ForcedReloadTakesTheFrameOnce)
{
    GOL::shader_use = true;
    // Includes stay off so that update() has no folders to register and needs no GL context.
    GOL::b_shaders_include_use = false;
    render_frame_counter = 123;
    master->force_reload_trig = true;
    master->update();
    EXPECT_FALSE(master->force_reload_trig);
    EXPECT_EQ(master->force_reload_frame, 123);
    render_frame_counter = 124;
    master->update();
    // The first update() cleared the trigger, so frame 124 is not taken and 123 remains as the
    // frame of the one reload.
    EXPECT_EQ(master->force_reload_frame, 123);
}

TEST_F(ShaderMasterTest, ReloadIncludeRefusedWhileIncludesAreOff)
{
    GOL::b_shaders_include_use = false;
    // A folder is set, so the refusal is due to the flag and not to an empty folder list.
    master->include_dir[0].set("/tmp");
    print_probe probe;
    master->reload_include();
    EXPECT_TRUE(probe.has("c_shader_master::reload_include() should not be called when b_shaders_include_use is false"));
    EXPECT_FALSE(probe.has("Loading shader include now"));
}

TEST_F(ShaderMasterTest, IncludesOffRegisterNothing)
{
    GOL::shader_use = true;
    GOL::b_shaders_include_use = false;
    includes_pending = true;
    master->include_dir[0].set("/tmp");
    qgl::reset_counts();
    qgl::set_counting(true);
    print_probe probe;
    master->update();
    qgl::set_counting(false);
    EXPECT_EQ(qgl::call_count(qgl::entry::glNamedStringARB), 0u);
    // The pending mark is kept, so the registration still takes place once includes are switched
    // on.
    EXPECT_TRUE(includes_pending);
    EXPECT_FALSE(probe.has("Loading shader include now"));
}

// Include folders registered on a real context: at the first frame with
// includes in use, once; again only through the trigger; empty folder
// strings skipped; a later folder's file replaces an earlier one's.
TEST_F(ShaderMasterTest, IncludeFoldersRegisterAsNamedStrings)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    // The extension is optional for a driver, so the flag is taken from whether its entry point
    // was loaded, and the test skips without it.
    GOL::named_string_ready = qgl::is_loaded(qgl::entry::glNamedStringARB);
    if (!GOL::named_string_ready)
        GTEST_SKIP() << "no GL_ARB_shading_language_include";

    const std::string a = make_temp_dir();
    const std::string b = make_temp_dir();
    const std::string empty = make_temp_dir();
    ASSERT_FALSE(a.empty());
    write_file(a + "/common_qvk_a.glsl", "float f_a() { return 1.0; }\n");
    write_file(a + "/same_qvk.glsl", "// from a\n");
    write_file(a + "/notes.txt", "not a shader\n");
    write_file(b + "/same_qvk.glsl", "// from b\n");

    GOL::shader_use = true;
    GOL::b_shaders_include_use = true;
    includes_pending = true;
    // Slots 1 and 3 are left empty between the used ones: an empty folder string is passed over
    // and does not end the list. Slot 4 names a folder without files, which must add nothing.
    master->include_dir[0].set(a.c_str());
    master->include_dir[2].set(b.c_str());
    master->include_dir[4].set(empty.c_str());

    qgl::reset_counts();
    qgl::set_counting(true);
    print_probe probe;
    master->update();
    // Two files from a and one from b make 3 calls. The file of the same name in both folders is
    // registered twice, the later one replacing the earlier, and notes.txt is not registered.
    EXPECT_EQ(qgl::call_count(qgl::entry::glNamedStringARB), 3u);
    EXPECT_FALSE(includes_pending);
    EXPECT_FALSE(master->include_reload_trig);
    EXPECT_EQ(probe.count("Loading shader include now"), 1);
    EXPECT_TRUE(probe.has("\tcommon_qvk_a.glsl"));
    EXPECT_FALSE(probe.has("notes.txt"));

    // Registered under "/" + file name; b's file replaced a's.
    EXPECT_TRUE(qgl::glIsNamedStringARB(-1, "/common_qvk_a.glsl"));
    char text[64] = {};
    GLint length = 0;
    // A name length of -1 tells GL that the name ends with a null character. The buffer was
    // zeroed, so it is a valid string even if nothing is written.
    qgl::glGetNamedStringARB(-1, "/same_qvk.glsl", sizeof text, &length, text);
    EXPECT_STREQ(text, "// from b\n");

    // The next frame registers nothing; the trigger registers again.
    master->update();
    EXPECT_EQ(qgl::call_count(qgl::entry::glNamedStringARB), 3u);
    master->include_reload_trig = true;
    master->update();
    // The counters were not reset, so the second round over the same folders gives 3 + 3 = 6.
    EXPECT_EQ(qgl::call_count(qgl::entry::glNamedStringARB), 6u);
    EXPECT_FALSE(master->include_reload_trig);
    qgl::set_counting(false);

    qgl::glDeleteNamedStringARB(-1, "/common_qvk_a.glsl");
    qgl::glDeleteNamedStringARB(-1, "/same_qvk.glsl");
    std::system(("rm -rf '" + a + "' '" + b + "' '" + empty + "'").c_str());
}

// The first include's name follows the GL vendor; the others are the
// include_2 .. include_16 rows.
TEST_F(ShaderMasterTest, IncludeNameByVendor)
{
    // Saved by hand, because gol_flags_saved does not cover the vendor flags.
    const bool nvidia = GOL::opengl_is_nvidia, amd = GOL::opengl_is_amd, intel = GOL::opengl_is_intel;
    master->include[0].set("general.glsl");
    master->include_1_amd.set("amd.glsl");
    master->include_1_intel.set("intel.glsl");
    master->include[3].set("four.glsl");
    struct vendor {
        bool nvidia, amd, intel;
        const char* first;
    };
    // When several flags are set, NVIDIA comes before AMD and AMD before Intel. A vendor with an
    // empty name gives the empty name and does not fall back to include[0].
    const vendor cases[] = {
        {false, false, false, "general.glsl"},
        {true, true, true, ""},  // NVIDIA with its name empty
        {false, true, true, "amd.glsl"},
        {false, false, true, "intel.glsl"},
    };
    for (const vendor& v : cases) {
        GOL::opengl_is_nvidia = v.nvidia;
        GOL::opengl_is_amd = v.amd;
        GOL::opengl_is_intel = v.intel;
        EXPECT_STREQ(master->get_include_name(0), v.first);
    }
    // Only index 0 depends on the vendor: the Intel flag is still set here, and index 3 reads
    // include[3].
    EXPECT_STREQ(master->get_include_name(3), "four.glsl");
    // The valid indices are 0 to 15. Outside them the result is an empty string and not null, so a
    // caller can treat it like an unset name.
    EXPECT_STREQ(master->get_include_name(16), "");
    EXPECT_STREQ(master->get_include_name(-1), "");
    GOL::opengl_is_nvidia = nvidia;
    GOL::opengl_is_amd = amd;
    GOL::opengl_is_intel = intel;
}
