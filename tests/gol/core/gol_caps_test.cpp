// Context capabilities: version and extension tests, vendor detection,
// texture unit counts, the use flags, swap control, and the same read from
// Mesa's software renderer.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "base/print.h"
#include "base/print_probe.h"
#include "gol/core/gl_fake.h"
#include "gol/core/gl_test_context.h"
#include "gol/core/gol_caps.h"
#include "gol/core/gol_error.h"
#include "gol/core/gol_settings.h"
#include "platform/gl_proc.h"

namespace {

// Checks the capability code by planting the facts it reads, calling one of its functions, then
// comparing the global flags it sets and the lines a print_probe caught. In the scripted cases a
// gl_fake answers the GL queries, and the version globals or strings must be in place before the
// call under test. The cases on a real context compare with what that context itself reports, and
// end early when no display opens. Nearly all the state is global and outlives a case: the fixture
// puts back three values, and a case that changes others has to reset them itself.
const std::string PLAIN = "# OpenGL : ";
const std::string BAD = "# Bad NewS ---> # OpenGL : ";
// BAD and ERR both end with the text of PLAIN, so the text of a plain line is also contained in a
// marked one. A check that has to tell them apart needs the longer prefix.
const std::string ERR = "!!! ERR-> # OpenGL : ";

// Saves the two version numbers and the 3.0 flag around each case, so a case may overwrite them
// freely. Other GOL globals are not saved here, which is why several cases end with their own
// resets.
class GolCapsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each case starts with error checking off, whatever ran before. The earlier value is not
        // kept, so TearDown does not bring it back.
        GOL::error_check = false;
        saved_major = GOL::opengl_version_major;
        saved_minor = GOL::opengl_version_minor;
        saved_3_0 = GOL::OS::gl_version_3_0;
    }
    void TearDown() override
    {
        GOL::opengl_version_major = saved_major;
        GOL::opengl_version_minor = saved_minor;
        GOL::OS::gl_version_3_0 = saved_3_0;
    }
    // Writes the numbers straight into the globals that the version tests compare with, without
    // going through a GL_VERSION string. It leaves gl_version_3_0 alone, so a case that looks up
    // extensions has to set that flag as well.
    void version(INT32 major, INT32 minor)
    {
        GOL::opengl_version_major = major;
        GOL::opengl_version_minor = minor;
    }
    INT32 saved_major = 0, saved_minor = 0;
    bool saved_3_0 = false;
};

}  // namespace

TEST_F(GolCapsTest, VersionOrder)
{
    version(4, 1);
    // The major number decides first: against 4.1, 3.2 is reached although its minor is higher,
    // and 5.0 is not although its minor is lower. The minor counts only for equal majors, as in
    // 4.1 against 4.2.
    const struct {
        INT32 major, minor;
        bool reached;
    } cases[] = {{3, 2, true}, {4, 3, false}, {4, 1, true}, {4, 2, false}, {5, 0, false}, {1, 0, true}, {0, 0, true}};
    for (const auto& c : cases)
        EXPECT_EQ(GOL::is_version_reached(c.major, c.minor), c.reached) << c.major << "." << c.minor;
}

TEST_F(GolCapsTest, VersionOrExtension)
{
    gl_fake gl;
    // Selects the indexed extension list, which is the one gl.extensions() scripts. With false the
    // lookup would read the GL_EXTENSIONS string instead, which this fake does not answer.
    GOL::OS::gl_version_3_0 = true;
    gl.extensions({"GL_ARB_one", "GL_ARB_two"});
    version(4, 1);
    {
        print_probe probe;
        // 4.1 reaches 3.2, so the version alone gives the answer. The quiet probe shows that no
        // extension was looked up, since a failed lookup prints a line.
        EXPECT_TRUE(GOL::need_version_or_ext(3, 2, "GL_ARB_none"));
        EXPECT_TRUE(probe.quiet());
    }
    {
        // A required major of 0 never passes on the version.
        print_probe probe;
        // is_version_reached(0, 0) is true for 4.1, yet here the version is passed over and the
        // extension decides. The failure prints two lines: one from the lookup, one that sums up
        // the need.
        EXPECT_FALSE(GOL::need_version_or_ext(0, 0, "GL_ARB_none"));
        EXPECT_TRUE(probe.has(BAD + "GL Extension not found GL_ARB_none"));
        EXPECT_TRUE(probe.has(BAD + "Need version 0.0 at minimum or extension GL_ARB_none"));
    }
    {
        print_probe probe;
        // The names are tried in order until one is found: the first is missing, the second is in
        // the list, and the third is never looked up, so its name appears in no line.
        EXPECT_TRUE(GOL::need_version_or_ext(0, 0, "GL_ARB_none", "GL_ARB_two", "GL_ARB_other"));
        EXPECT_TRUE(probe.has(PLAIN + "GL Extension found GL_ARB_two"));
        EXPECT_FALSE(probe.has("GL_ARB_other"));
        EXPECT_FALSE(probe.has("Need version"));
    }
    // 4.3 is above the 4.1 set earlier and the fake lists none of these names, so each row fails
    // and differs only in how the summary line joins the names.
    const struct {
        const char* e1;
        const char* e2;
        const char* e3;
        const char* line;
    } needs[] = {
        {nullptr, nullptr, nullptr, "Need version 4.3 at minimum"},
        {"GL_A", nullptr, nullptr, "Need version 4.3 at minimum or extension GL_A"},
        {"GL_A", "GL_B", nullptr, "Need version 4.3 at minimum or extension GL_A or GL_B"},
        {"GL_A", "GL_B", "GL_C", "Need version 4.3 at minimum or extension GL_A or GL_B or GL_C"},
        // A null extension ends the list.
        {"GL_A", nullptr, "GL_C", "Need version 4.3 at minimum or extension GL_A"},
    };
    for (const auto& n : needs) {
        print_probe probe;
        EXPECT_FALSE(GOL::need_version_or_ext(4, 3, n.e1, n.e2, n.e3));
        std::vector<std::string> lines = probe.lines();
        ASSERT_FALSE(lines.empty());
        // Only the last line is compared, because each failed lookup prints its own line before
        // the summary.
        EXPECT_EQ(lines.back(), BAD + n.line);
        // GL_C may appear in the row that really passes three names. In the rows with a null
        // second name it must not, which proves that the search stopped at the null and did not
        // skip over it.
        EXPECT_FALSE(probe.has("GL_C") && n.e2 == nullptr);
    }
}

TEST_F(GolCapsTest, ExtensionLookup)
{
    gl_fake gl;
    // The indexed list: whole names, a capital of the driver's name also
    // matches the small letter asked for.
    GOL::OS::gl_version_3_0 = true;
    // The letter case is forgiven in one direction only: a driver's capital D matches the small d
    // asked for, but a driver's small g does not match the capital G asked for. Longer and shorter
    // names both fail, so this is no prefix search.
    const struct {
        std::vector<std::string> driver;
        bool found;
    } indexed[] = {
        {{"GL_ARB_debug_output"}, true},
        {{"GL_ARB_DEBUG_OUTPUT"}, true},
        {{"GL_ARB_debug_output_more"}, false},
        {{"GL_ARB_debug"}, false},
        {{"gl_arb_debug_output"}, false},
        {{"GL_X", "GL_ARB_debug_output"}, true},
        {{}, false},
    };
    for (const auto& c : indexed) {
        // Replaces the whole list and its GL_NUM_EXTENSIONS count together, so nothing of the
        // previous row remains. The empty row gives a count of 0.
        gl.extensions(c.driver);
        print_probe probe;
        // The message takes the last driver name only when there is one, since back() on an empty
        // vector is undefined.
        EXPECT_EQ(GOL::is_extension_supported("GL_ARB_debug_output"), c.found)
            << (c.driver.empty() ? "" : c.driver.back());
        EXPECT_TRUE(probe.has(c.found ? PLAIN + "GL Extension found GL_ARB_debug_output"
                                      : BAD + "GL Extension not found GL_ARB_debug_output"));
    }
    // The single string of older contexts: a plain substring search.
    GOL::OS::gl_version_3_0 = false;
    // The text holds only the longer name ending in _more. The substring search accepts it, where
    // the indexed lookup above refused the same pair, and it makes no allowance for capitals.
    gl.string(GL_EXTENSIONS, "GL_ARB_multitexture GL_ARB_debug_output_more GL_EXT_x");
    EXPECT_TRUE(GOL::is_extension_supported("GL_ARB_debug_output"));
    EXPECT_FALSE(GOL::is_extension_supported("GL_ARB_DEBUG_OUTPUT"));
    // A null text removes the entry, so glGetString returns null and the lookup has to answer
    // false without reading through the pointer.
    gl.string(GL_EXTENSIONS, nullptr);
    EXPECT_FALSE(GOL::is_extension_supported("GL_ARB_multitexture"));
    // No name: false, no line.
    print_probe probe;
    EXPECT_FALSE(GOL::is_extension_supported(nullptr));
    EXPECT_FALSE(GOL::is_extension_supported(""));
    EXPECT_TRUE(probe.quiet());
}

TEST_F(GolCapsTest, VendorDetection)
{
    const struct {
        const char* vendor;
        bool nvidia, amd, intel;
    } cases[] = {
        {"NVIDIA Corporation", true, false, false},
        {"ATI Technologies Inc.", false, true, false},
        {"AMD", false, true, false},
        {"Intel", false, false, true},
        {"Intel Open Source Technology Center", false, false, true},
        {"Mesa", false, false, false},
        {"", false, false, false},
        {nullptr, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.vendor ? c.vendor : "(null)");
        // All three start as true, so a row passes only if detect_vendor clears the flags that do
        // not apply. Starting from false, the Mesa, empty and null rows would pass even if it did
        // nothing.
        GOL::opengl_is_nvidia = GOL::opengl_is_amd = GOL::opengl_is_intel = true;
        GOL::detect_vendor(c.vendor);
        EXPECT_EQ(GOL::opengl_is_nvidia, c.nvidia);
        EXPECT_EQ(GOL::opengl_is_amd, c.amd);
        EXPECT_EQ(GOL::opengl_is_intel, c.intel);
    }
}

TEST_F(GolCapsTest, ContextStrings)
{
    struct context_case {
        const char* vendor;
        const char* version;
        // Answer for GL_CONTEXT_PROFILE_MASK, where bit 1 is the core profile and bit 2 the
        // compatibility profile.
        GLint profile_mask;
        // Answer for GL_CONTEXT_FLAGS. From the lowest bit up: forward compatible, debug, robust
        // access, no error; so 0x3 is a forward compatible debug context.
        GLint flags;
        INT32 major, minor;
        const char* profile;
        bool named_buffer;
        bool copy_image;
        const char* shading;
    };
    // The 2.1 and 1.5 rows give a core mask of 1 and still expect the profile "No", so the mask
    // must not be trusted on old contexts. Likewise the 1.5 row expects no shader support although
    // the fake answers the shading language query in every row.
    const context_case cases[] = {
        {"NVIDIA Corporation", "4.6.0 NVIDIA 535.1", 2, 0x3, 4, 6, "Compatibility", true, true, "4.60 NVIDIA"},
        {"Mesa", "4.5 (Core Profile) Mesa 22.3.6", 1, 0x1, 4, 5, "Core", true, true, "4.60 NVIDIA"},
        {"Mesa", "3.1 Mesa 22.3.6", 0, 0x8, 3, 1, "No", false, false, "4.60 NVIDIA"},
        {nullptr, "2.1 Mesa", 1, 0, 2, 1, "No", false, false, "4.60 NVIDIA"},
        {"Old", "1.5 Old", 1, 0, 1, 5, "No", false, false, "No Shader support"},
    };
    for (const context_case& c : cases) {
        SCOPED_TRACE(c.version);
        gl_fake gl;
        // Makes extension lookups start from the single GL_EXTENSIONS string scripted below, as
        // this fake has no indexed list.
        GOL::OS::gl_version_3_0 = false;
        gl.string(GL_VENDOR, c.vendor);
        gl.string(GL_RENDERER, "renderer");
        gl.string(GL_VERSION, c.version);
        gl.string(GL_SHADING_LANGUAGE_VERSION, "4.60 NVIDIA");
        gl.string(GL_EXTENSIONS, "GL_ARB_multitexture");
        gl.integer(GL_CONTEXT_PROFILE_MASK, {c.profile_mask});
        gl.integer(GL_CONTEXT_FLAGS, {c.flags});
        // Set to true beforehand so that both outcomes show: from 3.0 on, a clear bit must turn
        // its flag off, and below 3.0 the true values must survive.
        GOL::opengl_forward_compatible = GOL::opengl_debug = GOL::opengl_robust_access = true;
        GOL::opengl_no_error = true;
        print_probe probe;
        GOL::read_context_strings();
        // A null vendor string has to come back as an empty text, not as a null pointer.
        EXPECT_STREQ(GOL::get_vendor(), c.vendor ? c.vendor : "");
        EXPECT_STREQ(GOL::get_renderer(), "renderer");
        EXPECT_STREQ(GOL::get_version(), c.version);
        EXPECT_EQ(GOL::get_version_major(), c.major);
        EXPECT_EQ(GOL::get_version_minor(), c.minor);
        EXPECT_STREQ(GOL::get_profile(), c.profile);
        EXPECT_STREQ(GOL::get_shading(), c.shading);
        EXPECT_EQ(GOL::named_buffer_can, c.named_buffer);
        EXPECT_EQ(GOL::direct_state_access_can, c.named_buffer);
        EXPECT_EQ(GOL::copy_image_sub_can, c.copy_image);
        EXPECT_EQ(probe.has(BAD + "Need version 4.5 at minimum"), !c.named_buffer);
        // Only the 3.1 row expects this line. The 2.1 and 1.5 rows are below 3.2 too, but there
        // the profile is settled without asking for that version.
        EXPECT_EQ(probe.has(BAD + "Need version 3.2 at minimum"), c.major == 3 && c.minor < 2);
        if (c.major >= 3) {
            EXPECT_EQ(GOL::is_forward_compatible(), (c.flags & 1) != 0);
            EXPECT_EQ(GOL::is_debug(), (c.flags & 2) != 0);
            EXPECT_EQ(GOL::is_robust_access(), (c.flags & 4) != 0);
            EXPECT_EQ(GOL::is_no_error(), (c.flags & 8) != 0);
        } else {
            // Below 3.0 the context flags are left as they were.
            EXPECT_TRUE(GOL::is_forward_compatible() && GOL::is_debug() && GOL::is_robust_access() &&
                        GOL::is_no_error());
        }
    }
    // The fixture does not save these flags, and the last rows leave them true, so they are
    // cleared for the cases that follow.
    GOL::opengl_forward_compatible = GOL::opengl_debug = GOL::opengl_robust_access = false;
    GOL::opengl_no_error = false;
}

namespace {

// A scripted context for the unit counts.
void unit_context(gl_fake& gl, GLint units, std::vector<GLint> stages)
{
    GOL::OS::gl_version_3_0 = true;
    // An empty list, so a feature can be granted by the version alone.
    gl.extensions({});
    gl.integer(GL_MAX_TEXTURE_UNITS, {units});
    const GLenum names[] = {GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS,        GL_MAX_TESS_CONTROL_TEXTURE_IMAGE_UNITS,
                            GL_MAX_TESS_EVALUATION_TEXTURE_IMAGE_UNITS, GL_MAX_GEOMETRY_TEXTURE_IMAGE_UNITS,
                            GL_MAX_COMPUTE_TEXTURE_IMAGE_UNITS,       GL_MAX_TEXTURE_IMAGE_UNITS};
    // Stages left off the end are never scripted, and the fake answers 0 for an unknown name.
    for (size_t i = 0; i < stages.size(); i++)
        gl.integer(names[i], {stages[i]});
    gl.integer(GL_MAX_TEXTURE_SIZE, {8192});
    gl.floats(GL_MAX_TEXTURE_MAX_ANISOTROPY, {16.0f});
}

}  // namespace

TEST_F(GolCapsTest, TextureUnitCounts)
{
    version(4, 6);
    {
        gl_fake gl;
        unit_context(gl, 8, {32, 32, 32, 32, 32, 32});
        print_probe probe;
        GOL::init_texture_caps();
        EXPECT_EQ(GOL::texture_unit_nb_max_possible, 8);
        // The smaller of what the context has and the 4 that are supported: 8 here gives 4, and 2
        // in the next block gives 2.
        EXPECT_EQ(GOL::texture_unit_nb_used, 4);
        EXPECT_TRUE(probe.has(PLAIN + "8 Texture Units (old fixed function)"));
        EXPECT_TRUE(probe.has(PLAIN + "Quorvel support 4 texture units in this version."));
        EXPECT_TRUE(probe.has(PLAIN + "\t\tso even if 8 are available here only 4 will be used."));
        EXPECT_TRUE(probe.has("# OpenGL :     32 Texture Image Units (vertex shader)"));
        // unit_context does not script the combined count, so the fake's default of 0 is what gets
        // printed.
        EXPECT_TRUE(probe.has("# OpenGL :     0 Texture Image Units Combined (all shaders)"));
        EXPECT_TRUE(probe.has(PLAIN + "\t\tso even if 32 are available here only 16 will be used."));
        // The sampler count in use is cut to 16, while the possible count keeps the 32 that the
        // stages report.
        EXPECT_EQ(GOL::texture_sampler_nb_max, 16);
        EXPECT_EQ(GOL::texture_sampler_nb_max_possible, 32);
        EXPECT_EQ(GOL::texture_size_max, 8192);
        // A 4.6 context has every texture feature.
        EXPECT_TRUE(GOL::texture_filtering_can);
        EXPECT_FLOAT_EQ(GOL::texture_filtering_anisotropic_max, 16.0f);
        EXPECT_TRUE(GOL::texture_float_can);
        EXPECT_TRUE(GOL::b_npot_can);
        EXPECT_TRUE(GOL::b_rectangle_can);
        EXPECT_TRUE(GOL::texture_compression_can);
        EXPECT_TRUE(GOL::blend_equation_advanced_can);
        // With no extension listed, version 4.6 by itself turns on neither of these two.
        EXPECT_FALSE(GOL::blend_equation_advanced_coherent_can);
        EXPECT_FALSE(GOL::b_swizzle_can);
    }
    {
        gl_fake gl;
        // The sampler limit is the smallest count among the stages that have any: of 16, 0, 0, 8,
        // 12 and 16 that is 8. The zeros are skipped; otherwise the result would be 0.
        unit_context(gl, 2, {16, 0, 0, 8, 12, 16});
        print_probe probe;
        GOL::init_texture_caps();
        EXPECT_EQ(GOL::texture_unit_nb_used, 2);
        EXPECT_EQ(probe.lines().size() > 0, true);
        EXPECT_TRUE(probe.has(ERR + "\t\tonly 2 are available here, the 2 missing should be ignored by Quorvel."));
        // Printed twice because both counts fall short: 2 of 4 texture units, and 8 of 16 texture
        // image units.
        EXPECT_EQ(probe.count(ERR + "\t\tNot enough testing was done on this."), 2);
        EXPECT_TRUE(probe.has(ERR + "\t\tonly 8 are available here, the 8 missing should be ignored by Quorvel."));
        EXPECT_EQ(GOL::texture_sampler_nb_max, 8);
        EXPECT_EQ(GOL::texture_sampler_nb_max_possible, 8);
    }
    {
        // No stage reports texture image units.
        gl_fake gl;
        unit_context(gl, 4, {});
        print_probe probe;
        GOL::init_texture_caps();
        EXPECT_EQ(GOL::texture_unit_nb_used, 4);
        // Exactly 4 units is neither too many nor too few, so the line about unused units must not
        // appear.
        EXPECT_FALSE(probe.has("so even if 4"));
        EXPECT_EQ(GOL::texture_sampler_nb_max, 16);
        // With every stage at 0 nothing lowers the minimum from INT_MAX, and the cut to 16 still
        // leaves a usable sampler count.
        EXPECT_EQ(GOL::texture_sampler_nb_max_possible, INT_MAX);
    }
    {
        // An old context without multitexturing and without the features.
        version(1, 2);
        gl_fake gl;
        unit_context(gl, 8, {});
        print_probe probe;
        GOL::init_texture_caps();
        // The context reports 8 units, but 1.2 is below 1.3 and GL_ARB_multitexture is not listed,
        // so the reported number is set aside for 1.
        EXPECT_EQ(GOL::texture_unit_nb_max_possible, 1);
        EXPECT_TRUE(probe.has(BAD + "Need version 1.3 at minimum or extension GL_ARB_multitexture"));
        EXPECT_FALSE(GOL::b_npot_can);
        EXPECT_TRUE(probe.has(ERR + "Texture size should be power of 2"));
        EXPECT_TRUE(probe.has(BAD + "GL Extension not found GL_OES_texture_npot"));
        EXPECT_FALSE(GOL::b_rectangle_can);
        EXPECT_TRUE(probe.has(ERR + "Texture should be squared"));
        EXPECT_FALSE(GOL::texture_compression_can);
        EXPECT_FALSE(GOL::texture_filtering_can);
    }
}

TEST_F(GolCapsTest, UseFlags)
{
    using namespace GOL;
    fbo_can = true;
    fbo_allow = true;
    update_caps();
    EXPECT_TRUE(b_fbo_use);
    EXPECT_TRUE(b_mipmap_generate_use);
    fbo_allow = false;
    // The use flags are computed only inside update_caps. Changing a switch has no effect on them
    // until it is called again.
    update_caps();
    EXPECT_FALSE(b_fbo_use);
    EXPECT_TRUE(fbo_can);
    fbo_allow = true;

    // error_check, by_call, by_layer, by_frame -> call, layer, frame.
    const struct {
        bool check, call, layer, frame;
        bool use_call, use_layer, use_frame;
    } checks[] = {
        {false, true, true, true, false, false, false},  {true, false, false, false, false, false, false},
        {true, true, false, false, true, true, true},    {true, false, true, false, false, true, false},
        {true, false, false, true, false, false, true},
    };
    for (const auto& c : checks) {
        error_check = c.check;
        error_check_by_call = c.call;
        error_check_by_layer = c.layer;
        error_check_by_frame = c.frame;
        update_caps();
        EXPECT_EQ(b_error_check_call, c.use_call);
        EXPECT_EQ(b_error_check_layer, c.use_layer);
        EXPECT_EQ(b_error_check_frame, c.use_frame);
    }
    error_check = error_check_by_call = error_check_by_layer = error_check_by_frame = false;

    // Each use flag is its can flag AND its switch.
    struct pair_case {
        bool* can;
        bool* allow;
        bool* use;
    };
    const pair_case pairs[] = {
        {&named_buffer_can, &named_buffer_asked, &named_buffer_use},
        {&direct_state_access_can, &direct_state_access_asked, &direct_state_access_use},
        {&texture_filtering_can, &texture_filtering_anisotropic, &b_anisotropic_use},
        {&multisampling_can, &multisampling_allow, &b_multisampling_use},
        {&copy_image_sub_can, &copy_image_sub_allow, &b_copy_image_sub_use},
        {&VAO_can, &VAO_allow, &VAO_do},
        {&shader_can, &shader_allow, &shader_use},
    };
    for (const pair_case& p : pairs) {
        // Counts through the four combinations: bit 0 is the can flag and bit 1 the switch, so
        // only 3 has both. Each pair is left with both inputs true when its loop ends.
        for (int bits = 0; bits < 4; bits++) {
            *p.can = bits & 1;
            *p.allow = (bits & 2) != 0;
            update_caps();
            EXPECT_EQ(*p.use, bits == 3);
        }
    }
    // Shader stages need shaders in use.
    shader_can = shader_allow = true;
    // All the stage inputs are on from here, so turning shader_allow off below is the only thing
    // that can clear the three stage flags.
    include_can = include_allow = geometry_can = geometry_allow = compute_can = compute_allow = true;
    EXPECT_TRUE(update_shader_caps());
    EXPECT_TRUE(b_shaders_include_use && geometry_use && compute_use);
    shader_allow = false;
    EXPECT_FALSE(update_shader_caps());
    EXPECT_FALSE(b_shaders_include_use || geometry_use || compute_use);
    // Leaves the shader and stage can flags off for later cases; the update_caps call at the end
    // is needed so that the use flags follow.
    shader_can = false;
    shader_allow = geometry_allow = compute_allow = true;
    include_can = include_allow = geometry_can = compute_can = false;
    update_caps();
}

// The real context under Xvfb: Mesa's software renderer.
TEST_F(GolCapsTest, RealContext)
{
    gl_test_context ctx(16, 16);
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    {
        print_probe probe;
        // An earlier case may already have run the loader, which would make init do nothing.
        // Setting the flag makes it run again on the context just made current.
        GOL::OS::init_pending = true;
        GOL::OS::init();
        EXPECT_FALSE(GOL::OS::init_pending);
        EXPECT_TRUE(probe.has(PLAIN + "Glew Inited version is : " + GOL::OS::loader_version()));
        EXPECT_FALSE(probe.has("fatal error"));
    }
    {
        // Once per process.
        print_probe probe;
        GOL::OS::init();
        EXPECT_TRUE(probe.quiet());
    }
    GOL::read_context_strings();
    EXPECT_GT(GOL::opengl_vendor.len, 0);
    EXPECT_GT(GOL::opengl_renderer.len, 0);
    EXPECT_GE(GOL::get_version_major(), 2);
    // Two separate sources have to agree: the loader's own 3.0 test and the number parsed from the
    // version string.
    EXPECT_EQ(GOL::OS::loader_gl_3_0(), GOL::get_version_major() >= 3);
    const std::string version = GOL::get_version();
    EXPECT_EQ(version.find(std::to_string(GOL::get_version_major()) + "."), 0u) << version;
    EXPECT_FALSE(GOL::opengl_is_nvidia);
    // Every GL has the extension list; GL_ARB_multitexture is in Mesa's.
    EXPECT_TRUE(GOL::is_extension_supported("GL_ARB_multitexture"));
    EXPECT_FALSE(GOL::is_extension_supported("GL_QVK_no_such_extension"));
    {
        print_probe probe;
        GOL::print_extensions();
        EXPECT_TRUE(probe.has("GL_ARB_multitexture"));
    }
    {
        print_probe probe;
        GOL::init_texture_caps();
        GLint units = 0;
        // Asks the context directly, so the expected values follow whatever the installed driver
        // reports instead of a fixed number.
        qgl::glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
        EXPECT_EQ(GOL::texture_unit_nb_max_possible, units);
        EXPECT_EQ(GOL::texture_unit_nb_used, units < 4 ? units : 4);
        if (units > 4) {
            char line[128];
            snprintf(line, sizeof line, "\t\tso even if %d are available here only 4 will be used.", units);
            EXPECT_TRUE(probe.has(PLAIN + line));
        }
        EXPECT_GT(GOL::texture_size_max, 0);
        EXPECT_GT(GOL::texture_sampler_nb_max, 0);
        EXPECT_LE(GOL::texture_sampler_nb_max, 16);
        EXPECT_TRUE(GOL::b_npot_can);
    }
    GOL::check_vao();
    EXPECT_EQ(GOL::VAO_can, GOL::get_version_major() >= 3);
}

TEST_F(GolCapsTest, SwapControl)
{
    gl_test_context ctx(16, 16);
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    // Null when the system offers no swap control. Every expectation below depends on it, so the
    // case checks whichever of the two situations it meets.
    const char* name = system_gl_swap_control_name();
    print_probe probe;
    EXPECT_EQ(GOL::OS::query_swap_control(), name != nullptr);
    // Cleared first, so a true value afterwards can only come from check_swap_control.
    GOL::vsync_can = false;
    EXPECT_EQ(GOL::OS::check_swap_control(), name != nullptr);
    EXPECT_EQ(GOL::vsync_can, name != nullptr);
    if (name == nullptr) {
        EXPECT_TRUE(probe.has(BAD + "WGL Extension not found GLX_EXT_swap_control"));
        // Without the extension the switches do nothing.
        {
            print_probe after;
            GOL::OS::enable_vsync();
            EXPECT_TRUE(after.quiet());
        }
        // Asked anyway: the failure lines, and the state read back.
        GOL::vsync_can = true;
        print_probe after;
        GOL::OS::enable_vsync();
        EXPECT_TRUE(after.has(ERR + "GOL::OS::enable_vsync() Can not Enable vsync : error was "));
        EXPECT_TRUE(after.has(ERR + "Vsync state is now : -1"));
        GOL::OS::disable_vsync();
        EXPECT_TRUE(after.has(ERR + "GOL::OS::disable_vsync() Can not Disable vsync : error was "));
        EXPECT_EQ(GOL::vsync_state, -1);
        // This branch returns early and misses the resets at the end of the case, so it does them
        // itself.
        GOL::vsync_can = false;
        GOL::vsync_state = 0;
        return;
    }
    EXPECT_TRUE(probe.has(PLAIN + "WGL Extension found " + name));
    {
        print_probe after;
        GOL::OS::enable_vsync();
        EXPECT_EQ(GOL::vsync_state, 1);
        EXPECT_TRUE(after.has(PLAIN + "Enable Vsync succeed state is now: 1"));
        GOL::OS::disable_vsync();
        EXPECT_EQ(GOL::vsync_state, 0);
        EXPECT_TRUE(after.has(PLAIN + "Disable Vsync succeed state is now: 0"));
    }
    GOL::vsync_can = false;
    GOL::vsync_state = 0;
}

TEST_F(GolCapsTest, WindowSystemExtensions)
{
    gl_test_context ctx(16, 16);
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    const char* list = system_gl_window_extensions();
    // Has to stop the case here: building a std::string from a null pointer below would be
    // undefined.
    ASSERT_NE(list, nullptr);
    print_probe probe;
    GOL::OS::print_wgl_extensions();
    EXPECT_TRUE(probe.has(PLAIN + "Extensions WGL : "));
    EXPECT_NE(std::string(list).find("GLX_"), std::string::npos);
}

// Without a current context the loader finds no GL version: an error box,
// and the next start tries again.
TEST_F(GolCapsTest, LoaderFailureIsRetried)
{
    // No answers are scripted, and no context is current: this case creates none, and a
    // gl_test_context releases its own when destroyed.
    gl_fake gl;
    GOL::OS::init_pending = true;
    print_probe probe;
    GOL::OS::init();
    // init clears this flag only on success, as RealContext shows. Still being set is what lets
    // the next call try again, and it stays set when this case ends.
    EXPECT_TRUE(GOL::OS::init_pending);
    EXPECT_TRUE(probe.has("GlewInit() Error: Missing GL version"));
    EXPECT_FALSE(probe.has("Glew Inited version is"));
}
