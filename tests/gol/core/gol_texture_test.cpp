// Texture units, formats and the GL image calls: format tables, unit
// switches counted through the dispatch table, coordinate entry points, and
// image transfers checked against Mesa's software renderer.
#include <gtest/gtest.h>

#include <bitset>
#include <string>
#include <vector>

#include "gol/core/gl_counting.h"
#include "base/print.h"
#include "base/print_probe.h"
#include "base/spy.h"
#include "gol/core/gl_fake.h"
#include "gol/core/gl_test_context.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_texture.h"

namespace {

using qgl::entry;

// Keeps the unit records and the settings that these tests change.
class GolTextureTest : public ::testing::Test {
protected:
    // Copies the unit records by value, together with the globals that the tests write.
    // texture_units_number() runs after the copies are taken, so whatever it writes into the
    // records is undone by TearDown().
    void SetUp() override
    {
        std::copy(std::begin(GOL::texture_unit_states), std::end(GOL::texture_unit_states), saved_units);
        saved_cur = GOL::texture_unit_cur;
        saved_sampler_max = GOL::texture_sampler_nb_max;
        saved_unit_used = GOL::texture_unit_nb_used;
        saved_dim_set = GOL::texture_unit_dim_set;
        saved_allow = GOL::texture_allow;
        saved_verbose = GOL::texture_unit_verbose;
        saved_copy = GOL::b_copy_image_sub_use;
        GOL::error_check = false;
        GOL::texture_units_number();
    }
    void TearDown() override
    {
        // The records are copied back in place, so the pointer restored next still refers to an
        // element of the same array.
        std::copy(std::begin(saved_units), std::end(saved_units), GOL::texture_unit_states);
        GOL::texture_unit_cur = saved_cur;
        GOL::texture_sampler_nb_max = saved_sampler_max;
        GOL::texture_unit_nb_used = saved_unit_used;
        GOL::texture_unit_dim_set = saved_dim_set;
        GOL::texture_allow = saved_allow;
        GOL::texture_unit_verbose = saved_verbose;
        GOL::b_copy_image_sub_use = saved_copy;
        // The choice of units made by multitexcoord_select() has no saved value, so the coordinate
        // calls are put back to the plain unit 0 form. Without this, a test that selected several
        // units would change what the next test sends.
        GOL::multitexcoord_unit0();
    }
    // Counting through the dispatch table, from zero.
    static void count_from_zero()
    {
        qgl::reset_counts();
        qgl::set_counting(true);
    }
    static std::uint64_t calls(entry e) { return qgl::call_count(e); }
    // Asks GL itself and not texture_unit_cur, so a test can tell the real unit from the recorded
    // one. GL answers with an enum, and the subtraction turns GL_TEXTURE3 into 3.
    static GLint active_unit()
    {
        GLint value = 0;
        qgl::glGetIntegerv(GL_ACTIVE_TEXTURE, &value);
        return value - GL_TEXTURE0;
    }
    // Enables belong to the active unit, so the unit has to be switched for the question and then
    // switched back. The switch goes straight through qgl, which leaves the GOL records as they
    // were but adds two glActiveTexture calls to a running count.
    static bool enabled_on(int unit, GLenum cap)
    {
        GLint old = 0;
        qgl::glGetIntegerv(GL_ACTIVE_TEXTURE, &old);
        qgl::glActiveTexture(GL_TEXTURE0 + unit);
        bool on = qgl::glIsEnabled(cap) == GL_TRUE;
        // The old value is already an enum, so it goes back without GL_TEXTURE0 being added.
        qgl::glActiveTexture(old);
        return on;
    }

    GOL::texture_unit_state saved_units[GOL::TEXTURE_UNIT_RECORD_NB];
    // Points into texture_unit_states, not into saved_units.
    GOL::texture_unit_state* saved_cur = nullptr;
    INT32 saved_sampler_max = 0, saved_unit_used = 0;
    bool saved_dim_set = true, saved_allow = true, saved_verbose = false, saved_copy = false;
};

}  // namespace

// --- formats

TEST_F(GolTextureTest, InternalFormatTable)
{
    // The colour types depend on the channel count, while the depth types ignore it: IT_DEPTH_16
    // gives GL_DEPTH_COMPONENT16 for 1 channel and for 4.
    const struct {
        INT32 channels, type;
        GLenum expected;
    } cases[] = {
        {1, GOL::IT_UINT_8, GL_R8},          {2, GOL::IT_UINT_8, GL_RG8},
        {3, GOL::IT_UINT_8, GL_RGB8},        {4, GOL::IT_UINT_8, GL_RGBA8},
        {1, GOL::IT_UINT_16, GL_R16},        {4, GOL::IT_UINT_16, GL_RGBA16},
        {2, GOL::IT_FP_16, GL_RG16F},        {3, GOL::IT_FP_16, GL_RGB16F},
        {1, GOL::IT_FP_32, GL_R32F},         {4, GOL::IT_FP_32, GL_RGBA32F},
        {1, GOL::IT_DEPTH_16, GL_DEPTH_COMPONENT16},
        {4, GOL::IT_DEPTH_16, GL_DEPTH_COMPONENT16},
        {2, GOL::IT_DEPTH_24, GL_DEPTH_COMPONENT24},
        {3, GOL::IT_DEPTH_32F, GL_DEPTH_COMPONENT32F},
        {1, GOL::IT_DEPTH_24_STENCIL_8, GL_DEPTH24_STENCIL8},
        {4, GOL::IT_DEPTH_32F_STENCIL_8, GL_DEPTH32F_STENCIL8},
    };
    for (const auto& c : cases) {
        // A new probe for each pair, so a line printed for one pair can't be charged to another.
        print_probe probe;
        EXPECT_EQ(GOL::make_internal_format_gl(c.channels, c.type), c.expected) << c.channels << " " << c.type;
        EXPECT_TRUE(probe.quiet());
    }
}

TEST_F(GolTextureTest, InternalFormatFallbacks)
{
    {
        // An unknown type falls back to the 8-bit row.
        print_probe probe;
        // The channel count still matters in the fallback: 3 channels with the unknown type 9 give
        // the three-channel format GL_RGB8. The cast keeps both sides of the comparison unsigned.
        EXPECT_EQ(GOL::make_internal_format_gl(3, 9), (UINT32)GL_RGB8);
        EXPECT_TRUE(probe.has("GOL::make_internal_format_gl() type 9 not supported: IT_UINT_8 is used"));
    }
    // 0 and 5 lie just outside the range 1 to 4, and -1 covers negative counts.
    const INT32 bad_counts[] = {0, 5, -1};
    for (INT32 n : bad_counts) {
        print_probe probe;
        // A bad channel count has no fallback row, unlike a bad type. GL_INVALID_VALUE is a return
        // value here, so a caller has to test for it before handing the result to GL as a format.
        EXPECT_EQ(GOL::make_internal_format_gl(n, 0), (UINT32)GL_INVALID_VALUE);
        EXPECT_TRUE(probe.has("GOL::make_internal_format_gl() channel_nb " + std::to_string(n) + " not supported"));
    }
}

TEST_F(GolTextureTest, PixelFormatOfChannels)
{
    // The bgr flag makes a difference for 3 and 4 channels. With 1 or 2 channels it is accepted
    // and ignored, so {1, true} is still GL_RED.
    const struct {
        INT32 channels;
        bool bgr;
        GLenum expected;
    } cases[] = {{1, false, GL_RED}, {1, true, GL_RED},   {2, true, GL_RG},     {3, false, GL_RGB},
                 {3, true, GL_BGR},  {4, false, GL_RGBA}, {4, true, GL_BGRA}};
    for (const auto& c : cases)
        EXPECT_EQ(GOL::get_gl_format_from_channel_nb(c.channels, c.bgr), c.expected) << c.channels << c.bgr;
    print_probe probe;
    EXPECT_EQ(GOL::get_gl_format_from_channel_nb(0, false), (UINT32)GL_INVALID_VALUE);
    EXPECT_TRUE(probe.has("GOL::get_gl_format_from_channel_nb() channel_nb 0 not supported"));
}

TEST_F(GolTextureTest, ChannelCountOfInternalFormat)
{
    // Packed depth and stencil count as 2 channels and plain depth as 1. Compressed formats count
    // the components they decode to, not their bytes. The two ASTC entries are the smallest and
    // the largest 2D block size.
    const struct {
        GLenum format;
        INT32 channels;
    } cases[] = {
        {GL_DEPTH_COMPONENT, 1},  {GL_ALPHA, 1},           {GL_LUMINANCE, 1},      {GL_DEPTH_COMPONENT32, 1},
        {GL_R16F, 1},             {GL_DEPTH_COMPONENT32F, 1}, {GL_COMPRESSED_RED_RGTC1, 1},
        {GL_RG32F, 2},            {GL_DEPTH24_STENCIL8, 2}, {GL_DEPTH32F_STENCIL8, 2}, {GL_COMPRESSED_RG_RGTC2, 2},
        {GL_RGB16, 3},            {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 3},
        {GL_RGBA16F, 4},          {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 4}, {GL_COMPRESSED_RGBA_BPTC_UNORM, 4},
        {GL_COMPRESSED_RGBA8_ETC2_EAC, 4}, {GL_COMPRESSED_RGBA_ASTC_4x4_KHR, 4},
        {GL_COMPRESSED_RGBA_ASTC_12x12_KHR, 4},
    };
    for (const auto& c : cases) {
        print_probe probe;
        EXPECT_EQ(GOL::get_channel_nb_from_glenum(c.format), c.channels) << std::hex << c.format;
        EXPECT_TRUE(probe.quiet());
    }
    // Anything else: 4, with the line.
    print_probe probe;
    // GL_RGBA32UI really has four channels, so the returned 4 can't show by itself that the
    // fallback was taken. The printed line is what proves it.
    EXPECT_EQ(GOL::get_channel_nb_from_glenum(GL_RGBA32UI), 4);
    EXPECT_TRUE(probe.has("GOL::get_channel_nb_from_glenum() internal format not supported 0x00008d70"));
}

TEST_F(GolTextureTest, FormatNames)
{
    // The values 0 and 1 are not format enums and still get two different answers: 0 ends in the
    // text for unknown formats, 1 has a text of its own.
    const struct {
        GLenum format;
        const char* name;
    } cases[] = {
        {GL_RG16_SNORM, "RG8_SNORM s16 s16"},
        {GL_RGBA32UI, "Quorvel don't know this GL format"},
        {GL_RGB8, "RGB8 8 8 8"},
        {GL_ALPHA8, "ALPHA 8 deprecated"},
        {GL_DEPTH24_STENCIL8, "Depth 24 Stencil 8"},
        {GL_DEPTH_COMPONENT32F, "Depth f32"},
        {GL_DEPTH32F_STENCIL8, "Depth f32 Stencil 8"},
        {GL_R11F_G11F_B10F, "R11F_G11F_B10F f11 f11 f10"},
        {GL_RGB10_A2UI, "RGB10_A2UI ui10 ui10 ui10 ui2"},
        {GL_RGB565, "RGB565 5 6 5"},
        {1, "No texture defined yet"},
        {GL_RGB, "GL_RGB"},
        {GL_RGBA, "GL_RGBA"},
        {GL_LUMINANCE, "GL_LUMINANCE"},
        {GL_LUMINANCE_ALPHA, "GL_LUMINANCE_ALPHA"},
        {0, "Quorvel don't know this GL format"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(GOL::get_format_name(c.format), c.name) << std::hex << c.format;
    // The short list is not part of the internal-format table.
    EXPECT_EQ(GOL::get_internal_format_name(GL_RGB), nullptr);
    // A format found in the table gives its name with the size of each component. One that is
    // missing gives nullptr, as GL_RGB does above, so a caller must check the result before
    // printing it. get_format_name() returns a text in both cases.
    EXPECT_STREQ(GOL::get_internal_format_name(GL_RGBA16I), "RGBA16I i16 i16 i16 i16");
}

TEST_F(GolTextureTest, CompressedFormatNames)
{
    // A sample from several compression families, so that a gap in one part of the lookup shows up
    // here. One entry is given as a bare number.
    const struct {
        GLenum format;
        const char* name;
    } cases[] = {
        {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, "RGBA_S3TC_DXT5_EXT"},
        {GL_COMPRESSED_RED_RGTC1, "RED_RGTC1_EXT"},
        {GL_COMPRESSED_SIGNED_RG_RGTC2, "SIGNED_RG_RGTC2"},
        {GL_PALETTE8_RGB5_A1_OES, "PALETTE8_RGB5_A1_OES"},
        {0x8837, "LUMINANCE_ALPHA_3DC_ATI"},
        {GL_COMPRESSED_SRGB_ALPHA_BPTC_UNORM, "SRGB_ALPHA_BPTC_UNORM"},
        {GL_COMPRESSED_SIGNED_RG11_EAC, "SIGNED_RG11_EAC"},
        {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_10x8_KHR, "SRGB8_ALPHA8_ASTC_10x8_KHR"},
    };
    for (const auto& c : cases) {
        print_probe probe;
        EXPECT_STREQ(GOL::get_compressed_format_name(c.format), c.name) << std::hex << c.format;
        EXPECT_TRUE(probe.quiet());
    }
    print_probe probe;
    // GL_RGBA8 is a valid format but not a compressed one. The result is then a readable text and
    // not nullptr, and the error line carries the value in hex.
    EXPECT_STREQ(GOL::get_compressed_format_name(GL_RGBA8), "unknown format by Quorvel");
    EXPECT_TRUE(probe.has("!!! ERR-> # OpenGL : Quorvel don't know this GL compressed format : 0x8058"));
}

// --- units

TEST_F(GolTextureTest, MissingUnitChangesNothing)
{
    gl_fake gl;  // counts; no GL call may be sent
    // A known starting record, so the last check can tell that the refused switches left it alone.
    GOL::texture_unit_cur = &GOL::texture_unit_states[0];
    // With a limit of 1 even unit 0 is refused, with the message and without a GL call.
    GOL::texture_sampler_nb_max = 1;
    {
        print_probe probe;
        GOL::set_texture_unit(0);
        EXPECT_TRUE(probe.has("texture unit 0 don't exist only 1 texture units"));
    }
    GOL::texture_sampler_nb_max = 4;
    {
        // 4 is the first index past a limit of 4, and -1 lies below the range. One goes through
        // activate_texture_unit() and the other through set_texture_unit(), which shows that both
        // entry points check the range.
        print_probe probe;
        GOL::activate_texture_unit(4);
        GOL::set_texture_unit(-1);
        EXPECT_TRUE(probe.has("texture unit 4 don't exist only 4 texture units"));
        EXPECT_TRUE(probe.has("texture unit -1 don't exist only 4 texture units"));
    }
    // A refused switch must leave both GL and the record alone. If one of them moved without the
    // other, later calls would act on a unit that the records don't describe.
    EXPECT_EQ(qgl::call_count(entry::glActiveTexture), 0u);
    EXPECT_EQ(GOL::texture_unit_cur, &GOL::texture_unit_states[0]);
}

TEST_F(GolTextureTest, UnitSwitchesOnRealContext)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    // Set by hand so that units 1 and 3 pass the range check whatever limit was there before.
    GOL::texture_sampler_nb_max = 8;
    GOL::texture_unit_verbose = true;
    // Counting begins after the context is up, so the calls made to create it don't enter the
    // totals below.
    gl_counting_scope counting;
    {
        print_probe probe;
        GOL::set_texture_unit(3);
        EXPECT_TRUE(probe.has("Tex Unit cur is now ---------------- 3"));
    }
    EXPECT_EQ(active_unit(), 3);
    EXPECT_EQ(GOL::texture_unit_cur->unit, 3);
    // set_texture_unit always sends; activate_texture_unit skips the current unit.
    GOL::set_texture_unit(3);
    GOL::activate_texture_unit(3);
    // The two calls of set_texture_unit(3) make two, and activate_texture_unit(3) adds none.
    // active_unit() asks with glGetIntegerv, so it doesn't disturb this counter.
    EXPECT_EQ(calls(entry::glActiveTexture), 2u);
    GOL::activate_texture_unit(1);
    // Unit 1 differs from the current unit 3, so this time the call is sent and the count goes
    // from 2 to 3.
    EXPECT_EQ(calls(entry::glActiveTexture), 3u);
    EXPECT_EQ(active_unit(), 1);
}

TEST_F(GolTextureTest, ResetThenEnable)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    GOL::texture_sampler_nb_max = 8;
    // Kept smaller than the limit of 8 on purpose: the reset treats units 0 to 3 and units 4 to 7
    // differently.
    GOL::texture_unit_nb_used = 4;
    GOL::texture_unit_dim_set = true;
    // Dirty GL state on some units first.
    for (int u : {0, 2, 5}) {
        // Sent directly through qgl, so GL is made dirty without GOL taking note. Unit 5 lies
        // outside the four used units, so only its record is dirtied.
        qgl::glActiveTexture(GL_TEXTURE0 + u);
        if (u < 4) {
            qgl::glEnable(GL_TEXTURE_2D);
            qgl::glEnable(GL_TEXTURE_GEN_S);
            qgl::glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
        }
        GOL::texture_unit_states[u].enabled = 2;
        GOL::texture_unit_states[u].gen_s = 1;
    }
    // Has to clean the GL state of units 0 to 3 and the records of all eight units, and finish
    // with unit 0 active in GL and in texture_unit_cur.
    GOL::reset_texture_units();
    EXPECT_EQ(GOL::texture_unit_cur, &GOL::texture_unit_states[0]);
    EXPECT_EQ(active_unit(), 0);
    for (int u = 0; u < 8; u++) {
        // Used units end at -1, an undetermined target, and the rest at 0. Unit 5 shows that the
        // second group is written too: its record was set to 2 above and must come back as 0.
        EXPECT_EQ(GOL::texture_unit_states[u].enabled, u < 4 ? -1 : 0) << u;
        if (u < 4) {
            EXPECT_FALSE(enabled_on(u, GL_TEXTURE_2D)) << u;
            EXPECT_FALSE(enabled_on(u, GL_TEXTURE_GEN_S)) << u;
            EXPECT_EQ(GOL::texture_unit_states[u].gen_s, 0) << u;
            EXPECT_EQ(GOL::texture_unit_states[u].env_mode, GL_MODULATE) << u;
            // The environment mode is kept per unit, and enabled_on() has just switched back to
            // the earlier unit, so unit u must be made active again before the query.
            qgl::glActiveTexture(GL_TEXTURE0 + u);
            GLint mode = 0;
            qgl::glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &mode);
            EXPECT_EQ(mode, GL_MODULATE) << u;
        }
    }
    // The loop leaves unit 3 active in GL while texture_unit_cur still says unit 0. GL is brought
    // back in line so that the enables below land on the unit whose record they change.
    qgl::glActiveTexture(GL_TEXTURE0);

    // An undetermined target: enabling 2D disables nothing first.
    {
        gl_fake gl;
        gl.record_enables();
        // The record holds -1 after the reset, so there is no earlier target to switch off.
        GOL::texture_target_enable(2);
        EXPECT_EQ(gl.enabled, std::vector<GLenum>{GL_TEXTURE_2D});
        EXPECT_TRUE(gl.disabled.empty());
        // From 2D to 3D: 2D off, 3D on.
        GOL::texture_target_enable(3);
        // texture_target_enable() switches off just the target that the record names. The record
        // said 2, so GL_TEXTURE_2D is the single entry.
        EXPECT_EQ(gl.disabled, std::vector<GLenum>{GL_TEXTURE_2D});
        EXPECT_EQ(gl.enabled.back(), (GLenum)GL_TEXTURE_3D);
        // Without texture_unit_dim_set only the record changes.
        GOL::texture_unit_dim_set = false;
        GOL::texture_target_enable(1);
        // Still the 2D and 3D enables and the one 2D disable from before: the request for target 1
        // sent nothing.
        EXPECT_EQ(gl.enabled.size(), 2u);
        EXPECT_EQ(gl.disabled.size(), 1u);
    }
    // The record now says 1D while GL still has 3D on, which is what texture_unit_dim_set = false
    // leads to. The GL checks that follow also rely on the recorded enables having reached the
    // real context.
    EXPECT_EQ(GOL::texture_unit_cur->enabled, 1);
    EXPECT_TRUE(enabled_on(0, GL_TEXTURE_3D));
    EXPECT_FALSE(enabled_on(0, GL_TEXTURE_2D));
}

TEST_F(GolTextureTest, EnableTextureDimensions)
{
    gl_fake gl;
    gl.record_enables();
    GOL::texture_unit_cur = &GOL::texture_unit_states[0];
    // Starts from no target, so the first request can't be skipped as already on.
    GOL::texture_unit_states[0].enabled = 0;
    GOL::texture_unit_dim_set = true;
    GOL::texture_allow = true;
    GOL::enable_texture_1d();
    EXPECT_EQ(gl.enabled, std::vector<GLenum>{GL_TEXTURE_1D});
    // GL uses the highest enabled dimension, 3D before 2D before 1D. To make 1D take effect both
    // higher targets must go off, whatever the record says.
    EXPECT_EQ(gl.disabled, (std::vector<GLenum>{GL_TEXTURE_2D, GL_TEXTURE_3D}));
    // Already on: nothing sent.
    GOL::enable_texture_1d();
    EXPECT_EQ(gl.enabled.size(), 1u);
    GOL::enable_texture_2d();
    EXPECT_EQ(gl.enabled.back(), (GLenum)GL_TEXTURE_2D);
    // Only 3D ranks above 2D, so it is the one target switched off. 1D may stay enabled, since 2D
    // wins over it.
    EXPECT_EQ(gl.disabled.back(), (GLenum)GL_TEXTURE_3D);
    GOL::enable_texture_3d();
    EXPECT_EQ(gl.enabled.back(), (GLenum)GL_TEXTURE_3D);
    // Two disables for 1D, one for 2D and none for 3D, as nothing ranks above it.
    EXPECT_EQ(gl.disabled.size(), 3u);
    EXPECT_EQ(GOL::texture_unit_cur->enabled, 3);
    // texture_allow off: nothing at all.
    GOL::texture_allow = false;
    GOL::enable_texture_2d();
    // The record must stay at 3 along with GL. Had it moved to 2, a later request for 2D would be
    // skipped as already on.
    EXPECT_EQ(gl.enabled.size(), 3u);
    EXPECT_EQ(GOL::texture_unit_cur->enabled, 3);
}

TEST_F(GolTextureTest, PrintUnits)
{
    GOL::texture_unit_cur = &GOL::texture_unit_states[1];
    GOL::texture_unit_states[0].bind_2d = 7;
    GOL::texture_unit_states[0].enabled = 2;
    // The expected lines pad the texture name to five characters: 7 gets four spaces in front and
    // -128 gets one.
    GOL::texture_unit_states[1].bind_2d = -128;
    GOL::texture_unit_states[1].enabled = 9;
    print_probe probe;
    GOL::print_texture_units();
    EXPECT_TRUE(probe.has("tu cur is 1"));
    EXPECT_TRUE(probe.has("Tu  0 :     7 2d"));
    EXPECT_TRUE(probe.has("Tu  1 :  -128 ??"));
    const struct {
        INT32 code;
        const char* name;
    } names[] = {{0, "0d"}, {1, "1d"}, {2, "2d"}, {3, "3d"}, {-2, "-2"}, {-1, "-1"}, {4, "??"}, {-3, "??"}};
    for (const auto& n : names)
        EXPECT_STREQ(GOL::get_texture_target_name(n.code), n.name);
}

TEST_F(GolTextureTest, ToggleTextureAllow)
{
    GOL::texture_allow = true;
    // One probe spans both toggles, so it holds the Off line and the On line when they are checked
    // at the end.
    print_probe probe;
    GOL::toggle_texture_allow();
    EXPECT_FALSE(GOL::texture_allow);
    GOL::toggle_texture_allow();
    EXPECT_TRUE(GOL::texture_allow);
    EXPECT_TRUE(probe.has("# Switch Texture_Allow to Off."));
    EXPECT_TRUE(probe.has("# Switch Texture_Allow to On."));
}

// --- texture coordinates

TEST_F(GolTextureTest, CoordinatesReachExactlyTheUnitsThatNeedThem)
{
    gl_fake gl;
    // Goes through the 16 combinations of units 0 to 3, where bit u of the mask stands for unit u.
    for (INT32 mask = 0; mask < 16; mask++) {
        // Units in the mask have 2D on; units outside it have either no
        // target or a target with S generation.
        for (INT32 u = 0; u < 4; u++) {
            bool in = (mask >> u) & 1;
            // There are two ways not to need coordinates. For mask 5, units 0 and 2 have 2D on and
            // units 1 and 3 have no target. For mask 10, units 0 and 2 do have a target, 3D, but
            // generate S themselves.
            GOL::texture_unit_states[u].enabled = in ? 2 : (u % 2 ? 0 : 3);
            GOL::texture_unit_states[u].gen_s = in ? 0 : (u % 2 ? 0 : 1);
        }
        EXPECT_EQ(GOL::multitexcoord_units_needing(), mask);
        // The return value tells whether at least one unit was selected. With mask 0 the
        // coordinate calls below send nothing.
        EXPECT_EQ(GOL::multitexcoord_select(), mask != 0);
        // Without this the counts of earlier masks would add up.
        qgl::reset_counts();
        // The stand-ins take the calls: only the counts matter here.
        const FLOAT32 st[2] = {0.25f, 0.5f};
        GOL::tex_coord_2f(0.25f, 0.5f);
        GOL::tex_coord_2fv(st);
        // Unit 0 is served by the plain glTexCoord calls and the other units by one
        // glMultiTexCoord call each. Mask 13 holds units 0, 2 and 3: clearing bit 0 leaves 12,
        // which has two bits set, so one plain call and two multi calls are expected.
        int others = (int)std::bitset<4>(mask & ~1).count();
        EXPECT_EQ(qgl::call_count(entry::glTexCoord2f), (mask & 1) ? 1u : 0u) << mask;
        EXPECT_EQ(qgl::call_count(entry::glTexCoord2fv), (mask & 1) ? 1u : 0u) << mask;
        EXPECT_EQ(qgl::call_count(entry::glMultiTexCoord2f), (std::uint64_t)others) << mask;
        EXPECT_EQ(qgl::call_count(entry::glMultiTexCoord2fv), (std::uint64_t)others) << mask;
    }
    // The last pass selected all four units, so one coordinate would still go out four times.
    // Going back to unit 0 brings it down to a single plain call.
    GOL::multitexcoord_unit0();
    qgl::reset_counts();
    GOL::tex_coord_2f(0, 0);
    EXPECT_EQ(qgl::call_count(entry::glTexCoord2f), 1u);
    // The total also rules out a stray glMultiTexCoord call, which the count of glTexCoord2f alone
    // would miss.
    EXPECT_EQ(qgl::total_calls(), 1u);
}

TEST_F(GolTextureTest, CoordinatesOnRealContext)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    // Units 1 and 3 with 2D, unit 1 generating S: only unit 3 gets them.
    for (INT32 u = 0; u < 4; u++) {
        GOL::texture_unit_states[u].enabled = (u == 1 || u == 3) ? 2 : 0;
        GOL::texture_unit_states[u].gen_s = u == 1 ? 1 : 0;
    }
    // The choice is made from the records, which is why no target was enabled in GL above.
    EXPECT_TRUE(GOL::multitexcoord_select());
    gl_counting_scope counting;
    GOL::tex_coord_2f(0.25f, 0.75f);
    EXPECT_EQ(calls(entry::glMultiTexCoord2f), 1u);
    EXPECT_EQ(calls(entry::glTexCoord2f), 0u);
    // Current coordinates are kept per unit, so the unit is made active for the query and unit 0
    // is put back afterwards. The -1 filling keeps a query that wrote nothing from looking like
    // the initial value 0.
    auto coords_of = [](int unit) {
        std::vector<GLfloat> v(4, -1.0f);
        qgl::glActiveTexture(GL_TEXTURE0 + unit);
        qgl::glGetFloatv(GL_CURRENT_TEXTURE_COORDS, v.data());
        qgl::glActiveTexture(GL_TEXTURE0);
        return v;
    };
    std::vector<GLfloat> unit3 = coords_of(3);
    EXPECT_FLOAT_EQ(unit3[0], 0.25f);
    EXPECT_FLOAT_EQ(unit3[1], 0.75f);
    std::vector<GLfloat> unit0 = coords_of(0);
    std::vector<GLfloat> unit1 = coords_of(1);
    // 0 is the initial S value in GL. Reading it here means that units 0 and 1 never received the
    // 0.25 sent above.
    EXPECT_FLOAT_EQ(unit0[0], 0.0f);
    EXPECT_FLOAT_EQ(unit1[0], 0.0f);
}

// --- image calls

namespace {

// Kept at namespace scope because the entry points are plain function pointers and have no object
// to store into.
std::vector<std::string> range_labels;
std::vector<UINT32> range_colors;

// A null message is stored as an empty label, since a std::string can't be built from a null
// pointer.
int fake_push_ex(const nvtx_event_attributes* a)
{
    range_labels.push_back(a->message ? a->message : "");
    range_colors.push_back(a->color);
    return 0;
}
// Records nothing, so a range opened through this simpler entry point would be noticed by its
// missing label.
int fake_push(const char*)
{
    return 0;
}
// Pops go into the same list as the labels, which makes the order and the nesting of the ranges
// visible.
int fake_pop()
{
    range_labels.push_back("pop");
    return 0;
}
void fake_mark(const char*) {}

// Profiling ranges switched on with recording entry points.
class ranges_on {
public:
    // The recording functions are bound before the flag goes on, so no range can start while they
    // are missing. spy::update_switches() comes after the change of nsight_active, here and in the
    // destructor.
    ranges_on()
    {
        range_labels.clear();
        range_colors.clear();
        saved_active = nsight_active;
        nsight::bind_entry_points(fake_push_ex, fake_push, fake_pop, fake_mark);
        nsight_active = true;
        spy::update_switches();
    }
    // Leaves range_labels and range_colors filled, so a test can read them after the scope has
    // ended. The entry points go to nullptr, not to earlier values.
    ~ranges_on()
    {
        nsight::bind_entry_points(nullptr, nullptr, nullptr, nullptr);
        nsight_active = saved_active;
        spy::update_switches();
    }
    bool saved_active = false;
};

}  // namespace

// Apart from copy_texture_2d(), which takes names, the texture wrappers act on whatever texture is
// bound. The glBindTexture calls between the steps therefore decide which texture is written and
// which is read back.
TEST_F(GolTextureTest, ImageCallsRoundTrip)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    GLuint tex = 0;
    qgl::glGenTextures(1, &tex);
    qgl::glBindTexture(GL_TEXTURE_2D, tex);
    // Two different filters, so that swapped arguments would show.
    GOL::set_tex_2d_min_mag(GL_NEAREST, GL_LINEAR);
    GLint min_filter = 0, mag_filter = 0;
    qgl::glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min_filter);
    qgl::glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag_filter);
    EXPECT_EQ(min_filter, GL_NEAREST);
    EXPECT_EQ(mag_filter, GL_LINEAR);

    std::vector<UINT8> pixels(4 * 4 * 4);
    // The largest value is 63 * 3 = 189, which fits a byte. All 64 bytes are therefore different,
    // and a shifted or swapped one is noticed.
    for (size_t i = 0; i < pixels.size(); i++)
        pixels[i] = (UINT8)(i * 3);
    GOL::tex_image_2d(0, GOL::make_internal_format_gl(4, GOL::IT_UINT_8), 4, 4,
                      GOL::get_gl_format_from_channel_nb(4, false), GL_UNSIGNED_BYTE, pixels.data());
    std::vector<UINT8> back(pixels.size(), 0);
    GOL::get_tex_image_2d(GL_RGBA, GL_UNSIGNED_BYTE, back.data());
    EXPECT_EQ(back, pixels);

    // Replacement of the pixels, then a copy into a second texture.
    for (auto& p : pixels)
        p = (UINT8)(255 - p);
    // Each byte p was replaced by 255 - p. As 255 is odd, no byte keeps its old value, so pixels
    // left over from the first upload can't pass.
    GOL::tex_sub_image_2d(4, 4, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    GLuint copy = 0;
    qgl::glGenTextures(1, &copy);
    qgl::glBindTexture(GL_TEXTURE_2D, copy);
    // A null pointer reserves the 4 by 4 storage without filling it. The copy needs an existing
    // image of matching format and size to write into.
    GOL::tex_image_2d(0, GL_RGBA8, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    GOL::set_tex_2d_min_mag(GL_NEAREST, GL_NEAREST);  // complete without mipmaps
    GOL::b_copy_image_sub_use = true;
    GOL::copy_texture_2d(tex, copy, 4, 4);
    std::fill(back.begin(), back.end(), 0);
    // The second texture is still bound, so this reads the result of the copy and not the source.
    GOL::get_tex_image_2d(GL_RGBA, GL_UNSIGNED_BYTE, back.data());
    EXPECT_EQ(back, pixels);

    // Without b_copy_image_sub_use nothing is copied.
    {
        gl_counting_scope counting;
        GOL::b_copy_image_sub_use = false;
        print_probe probe;
        GOL::copy_texture_2d(4, 4, tex, copy);
        EXPECT_TRUE(probe.has("No glCopyImageSubData() prtesent or allowed, skipping texture copy"));
        EXPECT_EQ(calls(entry::glCopyImageSubData), 0u);
    }

    // The frame buffer into a texture, and read back.
    qgl::glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    qgl::glClear(GL_COLOR_BUFFER_BIT);
    GOL::read_buffer(GL_BACK);
    // The clear colour is pure green, so the first pixel must read 0 in red and 255 in green.
    std::vector<UINT8> frame(4 * 4 * 4, 0);
    GOL::read_pixels(0, 0, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
    EXPECT_EQ(frame[0], 0);
    EXPECT_EQ(frame[1], 255);
    // Overwrites the pixels of the bound texture and keeps its 4 by 4 size, which is why the full
    // read-back can be compared with the frame.
    GOL::copy_tex_sub_image_2d(0, 0, 4, 4);
    std::fill(back.begin(), back.end(), 0);
    GOL::get_tex_image_2d(GL_RGBA, GL_UNSIGNED_BYTE, back.data());
    EXPECT_EQ(back, frame);
    // Defines the level anew, unlike the call above, so its width drops from 4 to 2.
    GOL::copy_tex_image_2d(GL_RGBA8, 0, 0, 2, 2);
    GLint width = 0;
    qgl::glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(width, 2);

    // A 32-texel row into a 1D texture.
    GLuint tex_1d = 0;
    qgl::glGenTextures(1, &tex_1d);
    qgl::glBindTexture(GL_TEXTURE_1D, tex_1d);
    // tex_image_1d() takes no size and defines 32 texels, so the buffer behind the pointer must
    // hold 32 * 4 = 128 bytes.
    std::vector<UINT8> row(32 * 4, 200);
    GOL::tex_image_1d(0, row.data());
    qgl::glGetTexLevelParameteriv(GL_TEXTURE_1D, 0, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(width, 32);

    // 3D definition and replacement.
    GLuint tex_3d = 0;
    qgl::glGenTextures(1, &tex_3d);
    qgl::glBindTexture(GL_TEXTURE_3D, tex_3d);
    std::vector<UINT8> voxels(2 * 2 * 2 * 4, 9);
    GOL::tex_image_3d(GL_RGBA8, 2, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, voxels.data());
    // A value other than the 9 of the definition, so the read-back proves that the replacement
    // took place.
    std::fill(voxels.begin(), voxels.end(), 77);
    GOL::tex_sub_image_3d(2, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, voxels.data());
    std::vector<UINT8> voxels_back(voxels.size(), 0);
    qgl::glGetTexImage(GL_TEXTURE_3D, 0, GL_RGBA, GL_UNSIGNED_BYTE, voxels_back.data());
    EXPECT_EQ(voxels_back, voxels);

    // GL holds an error until it is read, so one query at the end also catches an error that an
    // earlier call left pending.
    GLenum error = qgl::glGetError();
    EXPECT_EQ(error, (GLenum)GL_NO_ERROR);
    GLuint all[] = {tex, copy, tex_1d, tex_3d};
    qgl::glDeleteTextures(4, all);
}

TEST_F(GolTextureTest, ImageCallsRunInsideRanges)
{
    gl_fake gl;  // the stand-ins take the GL calls
    {
        // The inner scope switches the ranges off again before the bare call at the end of the
        // test.
        ranges_on ranges;
        EXPECT_TRUE(GOL::profiling_on());
        std::vector<UINT8> data(64, 0);
        // copy_texture_2d() returns early when this is off, and then neither its range nor its GL
        // call would appear.
        GOL::b_copy_image_sub_use = true;
        GOL::tex_image_1d(0, data.data());
        GOL::tex_image_2d(0, GL_RGBA8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, data.data());
        GOL::tex_sub_image_2d(1, 1, GL_RGBA, GL_UNSIGNED_BYTE, data.data());
        GOL::tex_image_3d(GL_RGBA8, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, data.data());
        GOL::tex_sub_image_3d(1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, data.data());
        // DXT5 stores a block of 4 by 4 texels in 16 bytes, hence the size passed here.
        GOL::compressed_tex_image_2d(0, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 4, 4, 16, data.data());
        GOL::get_compressed_tex_image_2d(data.data());
        GOL::get_tex_image_2d(GL_RGBA, GL_UNSIGNED_BYTE, data.data());
        GOL::copy_tex_sub_image_2d(0, 0, 1, 1);
        GOL::copy_tex_image_2d(GL_RGBA8, 0, 0, 1, 1);
        GOL::copy_texture_2d(1u, 2u, 1, 1);
        GOL::read_pixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, data.data());
        GOL::read_buffer(GL_BACK);
    }
    // Twelve label and pop pairs for thirteen wrapper calls: read_buffer() sends its call without
    // a range. A pop right after each label means that no range is nested or left open.
    const std::vector<std::string> expected = {
        "glTexImage1D",        "pop", "glTexImage2D",           "pop", "glTexSubImage2D",           "pop",
        "glTexImage3D",        "pop", "glTexSubImage3D",        "pop", "glCompressedTexImage2D",    "pop",
        "glGetCompressedTexImage2D", "pop", "glTexImage2D",     "pop", "glCopyTexSubImage2D",       "pop",
        "glCopyTexSubImage2D", "pop", "glCopyImageSubData",     "pop", "glReadPixels",              "pop",
    };
    EXPECT_EQ(range_labels, expected);
    for (UINT32 color : range_colors)
        EXPECT_EQ(color, 0xFFFF8000u);
    // Each wrapper sends its one GL call.
    const entry sent[] = {entry::glTexImage1D,         entry::glTexImage2D,        entry::glTexSubImage2D,
                          entry::glTexImage3D,         entry::glTexSubImage3D,     entry::glCompressedTexImage2D,
                          entry::glGetCompressedTexImage, entry::glGetTexImage,    entry::glCopyTexSubImage2D,
                          entry::glCopyTexImage2D,     entry::glCopyImageSubData,  entry::glReadPixels,
                          entry::glReadBuffer};
    // The labels are just text, so the counters check which GL calls were really sent.
    for (entry e : sent)
        EXPECT_EQ(qgl::call_count(e), 1u) << qgl::entry_name(e);
    // Ranges off: the same calls are made bare.
    EXPECT_FALSE(GOL::profiling_on());
    // The labels of the first part are still in the list, because ranges_on doesn't clear it when
    // it ends.
    range_labels.clear();
    GOL::read_pixels(0, 0, 0, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    EXPECT_TRUE(range_labels.empty());
    // One call from inside the ranges and one bare call.
    EXPECT_EQ(qgl::call_count(entry::glReadPixels), 2u);
}
