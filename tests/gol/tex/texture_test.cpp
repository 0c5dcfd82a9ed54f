// The 2D and 3D texture objects on Mesa's software renderer: binding slots,
// defining images with their byte sizes and memory total, mipmaps and
// filters, swizzle seen through real sampling, the compressed chain with its
// level sizes, read-back, and the refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/print_probe.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_caps.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_texture.h"
#include "gol/tex/texture.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"
#include "gol/tex/tex_fixture.h"
// X headers last: they define names such as None.
#include "gol/core/gl_test_context.h"

namespace {

// Drives the static calls of c_tex2d and c_tex3d on a live GL context and checks them from three
// sides: the state GL reports back, the record kept in the slot table, and the number of GL calls
// made. The calls act on the slot bound last, so a test makes its context, allocates the table,
// binds a slot and only then uploads. Filters, mipmaps, swizzle and component types come from
// process-wide GOL variables, so the fixtures set plain values before a test and put the old ones
// back afterwards. GL entries are reached through the qgl table, which lets a test count calls or
// slip its own function in front of one.
class TextureTest : public ::testing::Test {
protected:
    void SetUp() override { tex_settings_plain(); }
    void TearDown() override
    {
        // The context is a local of the test body, so it is already gone when this runs. The
        // tables are reset first and the settings restored after them.
        tex_tables_reset();
        saved.restore();
    }
    // Constructed with the fixture object, hence before SetUp() touches the settings. gtest builds
    // a new fixture for each test, so nothing is carried from one test to the next.
    tex_settings_saved saved;
};

// Records each glCompressedTexImage2D (level, size), then calls GL.
struct compressed_call {
    GLint level;
    GLsizei width, height, size;
};
// At namespace scope because a GL entry is a plain function pointer: the recorder has no object of
// its own to write to.
std::vector<compressed_call> compressed_calls;
// The entry the recorder forwards to. It has to be set before the recorder is installed, which
// compressed_recording takes care of.
decltype(qgl::table.glCompressedTexImage2D) compressed_next = nullptr;
void APIENTRY compressed_recorder(GLenum target, GLint level, GLenum format, GLsizei width, GLsizei height,
                                  GLint border, GLsizei size, const GLvoid* data)
{
    compressed_calls.push_back({level, width, height, size});
    compressed_next(target, level, format, width, height, border, size, data);
}

// Puts the recorder in the table for the length of a scope. Use one at a time: a second one inside
// the first would save the recorder as its own successor, and the next upload would recurse
// without end. The list is cleared on construction and not on destruction, so the calls can still
// be read after the scope closes.
struct compressed_recording {
    compressed_recording()
    {
        compressed_calls.clear();
        compressed_next = qgl::table.glCompressedTexImage2D;
        qgl::table.glCompressedTexImage2D = &compressed_recorder;
    }
    ~compressed_recording() { qgl::table.glCompressedTexImage2D = compressed_next; }
};

// Draws the bound 2D texture over the whole viewport and reads the centre
// pixel back. The texture is sampled by a small shader (the fixed-function
// texture environment ignores the alpha of one-channel formats) and, with
// `blend`, blended over black by its alpha, so that the colour shows the
// sampled alpha even on a frame buffer without alpha bits.
std::vector<UINT8> draw_texture_pixel(bool blend = false)
{
    // gl_Vertex is passed on without any matrix, so the quad's corners at -1 and 1 are clip
    // coordinates and cover the viewport whatever the matrix stacks hold.
    static const char* vertex_text = "void main() { gl_Position = gl_Vertex; }";
    // The coordinate is constant, so each pixel samples the middle of the texture and the quad
    // needs no texture coordinates. The sampler uniform is never set and keeps its initial value
    // 0, which means texture unit 0.
    static const char* fragment_text =
        "uniform sampler2D t; void main() { gl_FragColor = texture2D(t, vec2(0.5, 0.5)); }";
    GLuint vertex = qgl::glCreateShader(GL_VERTEX_SHADER);
    qgl::glShaderSource(vertex, 1, &vertex_text, nullptr);
    qgl::glCompileShader(vertex);
    GLuint fragment = qgl::glCreateShader(GL_FRAGMENT_SHADER);
    qgl::glShaderSource(fragment, 1, &fragment_text, nullptr);
    qgl::glCompileShader(fragment);
    GLuint program = qgl::glCreateProgram();
    qgl::glAttachShader(program, vertex);
    qgl::glAttachShader(program, fragment);
    qgl::glLinkProgram(program);
    qgl::glUseProgram(program);
    // The same 16x16 that the sampling test gives its context, so that pixel (8, 8) read below
    // lies inside the quad.
    qgl::glViewport(0, 0, 16, 16);
    if (blend) {
        qgl::glEnable(GL_BLEND);
        // Over the cleared black the result is colour times alpha: white with alpha 128 comes out
        // as 255 x 128 / 255 = 128.
        qgl::glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        qgl::glDisable(GL_BLEND);
    }
    qgl::glDisable(GL_DEPTH_TEST);
    qgl::glClearColor(0, 0, 0, 0);
    qgl::glClear(GL_COLOR_BUFFER_BIT);
    qgl::glBegin(GL_QUADS);
    qgl::glVertex2f(-1, -1);
    qgl::glVertex2f(1, -1);
    qgl::glVertex2f(1, 1);
    qgl::glVertex2f(-1, 1);
    qgl::glEnd();
    qgl::glDisable(GL_BLEND);
    // Unbound before the deletion, because GL keeps a program alive as long as it is current. Once
    // the program goes, its attached shaders can go too.
    qgl::glUseProgram(0);
    qgl::glDeleteProgram(program);
    qgl::glDeleteShader(vertex);
    qgl::glDeleteShader(fragment);
    std::vector<UINT8> pixel(4, 0);
    qgl::glReadPixels(8, 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    return pixel;
}

// A user of a texture slot that counts how often it is told to release its texture and keeps the
// last bind number it was given.
class c_tex_user_count : public c_obj_ui {
public:
    explicit c_tex_user_count(c_factory_base* factory = get_factory()) : c_obj_ui(factory) {}
    ~c_tex_user_count() override = default;
    static c_factory_base* get_factory()
    {
        // A function-local static: built at the first call and shared by all later ones, with the
        // factory of c_obj_ui as its parent.
        static c_factory<c_tex_user_count> factory("tex_user_count", c_obj_ui::get_factory(), "Texture user count",
                                                   "tex_user_count", nullptr);
        return &factory;
    }
    void release_texture(c_obj_ui*, INT32 bind_number) override
    {
        calls++;
        bind = bind_number;
    }
    int calls = 0;
    // Starts at a value that no slot in these tests has, so a bind number of 0 can be told from
    // never having been called.
    INT32 bind = -100;
};

}  // namespace

TEST_F(TextureTest, BindSlotRecordsTheAskedIndexAndBindsTheSlot)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    // Four slots, 0 to 3, plus a spare one behind them at index 4.
    c_tex2d_base::alloc(4);
    const struct {
        INT32 asked, slot;
    } cases[] = {{2, 2}, {0, 0}, {-1, 4}, {4, 4}, {9, 4}};
    for (const auto& c : cases) {
        // An index outside 0 to 3 goes to the spare slot, while the texture unit still remembers
        // what was asked: 9 leaves bind_2d at 9 and index_cur at 4, and -1 leaves them at -1 and
        // 4.
        c_tex2d::bind_slot(c.asked);
        EXPECT_EQ(GOL::texture_unit_cur->bind_2d, c.asked);
        EXPECT_EQ(c_tex2d_base::index_cur, c.slot);
        EXPECT_EQ(static_cast<UINT32>(gl_int(GL_TEXTURE_BINDING_2D)), c_tex2d_base::table[c.slot].name);
    }
    // A slot whose name was deleted gets a new one at its next bind.
    c_tex2d_base::table[1].delete_name_gl();
    {
        gl_counting count;
        c_tex2d::bind_slot(1);
        EXPECT_EQ(count(qgl::entry::glGenTextures), 1u);
    }
    EXPECT_NE(c_tex2d_base::table[1].name, 0u);
    EXPECT_EQ(static_cast<UINT32>(gl_int(GL_TEXTURE_BINDING_2D)), c_tex2d_base::table[1].name);
    // The trace line names the unit, the asked index and the GL name.
    GOL::texture_unit_verbose = true;
    print_probe probe;
    c_tex2d::bind_slot(3);
    EXPECT_TRUE(probe.has("Tex Unit (0) 2d QVK bind 3\t gl_bind " + std::to_string(c_tex2d_base::table[3].name)));
    c_tex3d_base::alloc(2);
    // With two slots the spare one is table[2], and -1 lands there just as it does in 2D.
    c_tex3d::bind_slot(-1);
    EXPECT_EQ(GOL::texture_unit_cur->bind_3d, -1);
    EXPECT_EQ(static_cast<UINT32>(gl_int(GL_TEXTURE_BINDING_3D)), c_tex3d_base::table[2].name);
    EXPECT_TRUE(probe.has("Tex Unit (0) 3d QVK bind -1\t gl_bind "));
}

TEST_F(TextureTest, DefinedImagesRecordTheirByteSize)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    tex_mipmaps_on();
    c_tex2d_base::alloc(2);
    const struct {
        INT32 width, height, channels;
        UINT32 format, type;
        // Preference 0 keeps the component type of the data. 1 forces 8-bit and 4 forces 32-bit
        // float, whatever type the data has.
        UINT32 default_format;
        bool with_data;
        INT64 bytes;
        UINT32 internal_format;
        // The component type codes met here: 0 for 8-bit, 1 for 16-bit integer, 2 for half float,
        // 3 for float.
        INT32 internal_type;
        bool mipmapped;
    } cases[] = {
        // 262,144 x 1.333333 truncated, one byte a component.
        {256, 256, 4, GL_RGBA, GL_UNSIGNED_BYTE, 0, true, 349525, GL_RGBA8, 0, true},
        // Without data no mipmaps: factor 1.
        {256, 256, 4, GL_RGBA, GL_UNSIGNED_BYTE, 0, false, 262144, GL_RGBA8, 0, false},
        {16, 8, 3, GL_RGB, GL_FLOAT, 0, true, static_cast<INT64>(16 * 8 * 3 * 1.333333) * 4, GL_RGB32F, 3, true},
        {16, 8, 1, GL_RED, GL_HALF_FLOAT, 0, false, 16 * 8 * 2, GL_R16F, 2, false},
        {10, 10, 2, GL_RG, GL_UNSIGNED_SHORT, 0, false, 10 * 10 * 2 * 2, GL_RG16, 1, false},
        // The preference forces the component type: float data kept as 8 bits.
        {8, 8, 4, GL_RGBA, GL_FLOAT, 1, false, 256, GL_RGBA8, 0, false},
        {8, 8, 4, GL_RGBA, GL_UNSIGNED_BYTE, 4, false, 1024, GL_RGBA32F, 3, false},
    };
    // Starting from 0 means the first comparison also requires texture_memory_total to be 0 when
    // the test begins.
    INT64 expected_total = 0;
    INT64 previous = 0;
    for (const auto& c : cases) {
        GOL::texture_default_format = c.default_format;
        // Four bytes a component, the size of the widest type in the table, so the buffer is large
        // enough for each row. Narrower types read only its front part.
        std::vector<UINT8> data(static_cast<size_t>(c.width * c.height * c.channels * 4), 0x40);
        c_tex2d::bind_slot(1);
        gl_counting count;
        c_tex2d::set_image(c.width, c.height, c.channels, c.format, c.with_data ? data.data() : nullptr, false, c.type);
        EXPECT_EQ(qgl::glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        const c_tex_info_2d& slot = c_tex2d_base::table[1];
        // Truncation comes before the multiplication by the component size. For 16x8x3 float, 384
        // x 1.333333 = 511.99 becomes 511 components, times 4 is 2044 bytes; truncating last would
        // give 2047.
        EXPECT_EQ(slot.byte_size, c.bytes) << c.width << "x" << c.height << "x" << c.channels;
        EXPECT_EQ(slot.internal_format, c.internal_format);
        EXPECT_EQ(slot.internal_type, c.internal_type);
        EXPECT_EQ(slot.width, c.width);
        EXPECT_EQ(slot.height, c.height);
        EXPECT_EQ(slot.channel_nb, c.channels);
        EXPECT_EQ(count(qgl::entry::glGenerateMipmap), c.mipmapped ? 1u : 0u);
        // Each case redefines slot 1, so the total has to move by the difference and not by the
        // full size. The second case takes it from 349525 to 262144, a change of -87381.
        expected_total += c.bytes - previous;
        previous = c.bytes;
        EXPECT_EQ(GOL::texture_memory_total, expected_total);
        EXPECT_EQ(tex_level_parameter(GL_TEXTURE_2D, GL_TEXTURE_WIDTH), c.width);
    }
    // The spare slot and slot 0 recorded nothing.
    EXPECT_EQ(c_tex2d_base::table[0].byte_size, 0);
    EXPECT_EQ(c_tex2d_base::table[2].internal_type, c_tex_info::TYPE_NONE);
}

TEST_F(TextureTest, UploadBeforeAnyBindLandsOnTheSpareSlot)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_tex2d_base::alloc(3);
    // No bind_slot() has run since alloc(), so the current slot is the spare one, index 3 here. 4
    // x 4 texels of 4 bytes make the 64 bytes recorded.
    c_tex2d::image_level(0, 4, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, false, false);
    EXPECT_EQ(c_tex2d_base::table[3].byte_size, 64);
    for (INT32 i = 0; i < 3; i++)
        EXPECT_EQ(c_tex2d_base::table[i].byte_size, 0);
}

TEST_F(TextureTest, RefusedDefinitionsChangeNothing)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_tex2d_base::alloc(1);
    c_tex2d::bind_slot(0);
    {
        gl_counting count;
        print_probe probe;
        // Arguments run level, channels, width, height: it is the 5 channels that are refused,
        // with a message and before GL is reached.
        c_tex2d::image_level(0, 5, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, false, false);
        EXPECT_TRUE(probe.has("Invalid internal format in c_tex2d::image_level()"));
        EXPECT_EQ(count(qgl::entry::glTexImage2D), 0u);
    }
    {
        gl_counting count;
        print_probe probe;
        // Empty or negative sizes are dropped silently, unlike a bad channel count: no message,
        // and not a single GL call of any kind.
        c_tex2d::image_level(0, 4, 0, 4, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, false, false);
        c_tex2d::set_image(4, -1, 4, GL_RGBA, nullptr, false, GL_UNSIGNED_BYTE);
        c_tex2d::sub_image(0, 4, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, false);
        EXPECT_EQ(qgl::total_calls(), 0u);
        EXPECT_TRUE(probe.quiet());
    }
    // The slot was bound but never defined, so its type still reads as none after the refusals.
    EXPECT_EQ(c_tex2d_base::table[0].internal_type, c_tex_info::TYPE_NONE);
    c_tex3d_base::alloc(1);
    c_tex3d::bind_slot(0);
    gl_counting count;
    print_probe probe;
    // A zero dimension stops before the format is even looked at.
    c_tex3d::image_level(0, 5, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, false);
    EXPECT_TRUE(probe.quiet());
    c_tex3d::image_level(0, 5, 4, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, false);
    EXPECT_TRUE(probe.has("Invalid internal format in c_tex3d::image_level()"));
    EXPECT_EQ(count(qgl::entry::glTexImage3D), 0u);
}

TEST_F(TextureTest, FiltersFollowForcesMipmapsAndPreferences)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_tex2d_base::alloc(1);
    c_tex2d::bind_slot(0);
    c_tex2d::image_level(0, 4, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, false, false);
    const struct {
        // Forced linear wins when both forces are set, and a force also overrides mipmapped
        // filters. With no force and no mipmaps the preferences are ignored and both filters are
        // linear, as the row with preferences 2 and 0 shows.
        bool nearest, linear, mipmapped;
        UINT32 minification, magnification;
        GLint min_expected, mag_expected;
    } cases[] = {
        {false, true, true, 5, 0, GL_LINEAR, GL_LINEAR},
        {true, false, true, 5, 1, GL_NEAREST, GL_NEAREST},
        {true, true, false, 0, 0, GL_LINEAR, GL_LINEAR},
        {false, false, false, 2, 0, GL_LINEAR, GL_LINEAR},
        {false, false, true, 2, 0, GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST},
        {false, false, true, 5, 1, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR},
    };
    for (const auto& c : cases) {
        GOL::texture_2d_force_nearest = c.nearest;
        GOL::texture_2d_force_linear = c.linear;
        GOL::texture_2d_minification = c.minification;
        GOL::texture_2d_magnification = c.magnification;
        // Comes after the four writes, so that apply_filtering() works from this row's values and
        // not from those of the row before.
        GOL::tex_filter_state_refresh();
        c_tex2d::apply_filtering(c.mipmapped);
        EXPECT_EQ(tex_parameter(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER), c.min_expected);
        EXPECT_EQ(tex_parameter(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER), c.mag_expected);
    }
    // Anisotropy only when offered and asked.
    GOL::texture_filtering_can = false;
    GOL::texture_filtering_anisotropic = true;
    {
        gl_counting count;
        c_tex2d::apply_filtering(false);
        EXPECT_EQ(count(qgl::entry::glTexParameterf), 0u);
    }
    GOL::texture_filtering_can = true;
    gl_counting count;
    c_tex2d::apply_filtering(false);
    // The single glTexParameterf call is the anisotropy. It appears only now that
    // texture_filtering_can and texture_filtering_anisotropic are both true.
    EXPECT_EQ(count(qgl::entry::glTexParameterf), 1u);
}

TEST_F(TextureTest, SwizzleRowsByChannelCount)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_tex2d_base::alloc(1);
    c_tex2d::bind_slot(0);
    const struct {
        INT32 channels;
        // Matters for one channel: true gives white with the channel as alpha, false gives opaque
        // grey. Two channels show as red and green with blue 0 and alpha 1.
        bool mono_alpha;
        GLint rgba[4];
    } cases[] = {
        {1, true, {GL_ONE, GL_ONE, GL_ONE, GL_RED}},   {1, false, {GL_RED, GL_RED, GL_RED, GL_ONE}},
        {2, true, {GL_RED, GL_GREEN, GL_ZERO, GL_ONE}}, {3, false, {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}},
        {4, true, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}},
    };
    // Indexed by channel count; entry 0 only fills the place of a count that does not occur.
    static const UINT32 formats[5] = {0, GL_RED, GL_RG, GL_RGB, GL_RGBA};
    for (const auto& c : cases) {
        GOL::texture_mono_is_alpha = c.mono_alpha;
        c_tex2d::image_level(0, c.channels, 2, 2, formats[c.channels], GL_UNSIGNED_BYTE, nullptr, false, false);
        GLint rgba[4] = {};
        qgl::glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, rgba);
        for (int k = 0; k < 4; k++)
            EXPECT_EQ(rgba[k], c.rgba[k]) << c.channels << " " << c.mono_alpha << " " << k;
    }
    // Without the capability no swizzle is sent.
    GOL::b_swizzle_can = false;
    gl_counting count;
    // One channel is the case that needs a swizzle most, so a count of zero here shows that the
    // capability flag alone suppresses it.
    c_tex2d::image_level(0, 1, 2, 2, GL_RED, GL_UNSIGNED_BYTE, nullptr, false, false);
    EXPECT_EQ(count(qgl::entry::glTexParameteriv), 0u);
}

TEST_F(TextureTest, OneChannelSamplesAsAlphaOrGrey)
{
    gl_test_context ctx(16, 16);
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_tex2d_base::alloc(1);
    c_tex2d::bind_slot(0);
    // The image is 1x1 with one channel, so only the first byte is a texel.
    const UINT8 texel[4] = {128, 0, 0, 0};
    qgl::glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    GOL::texture_mono_is_alpha = true;
    c_tex2d::set_image(1, 1, 1, GL_RED, texel, false, GL_UNSIGNED_BYTE);
    // White with the channel as alpha: over black, 128 in every colour.
    std::vector<UINT8> white = draw_texture_pixel();
    EXPECT_EQ(white[0], 255);
    EXPECT_EQ(white[1], 255);
    EXPECT_EQ(white[2], 255);
    // The unblended draw showed white only, which says nothing about alpha. This second draw turns
    // the sampled alpha into a colour that can be read back.
    std::vector<UINT8> blended = draw_texture_pixel(true);
    EXPECT_NEAR(blended[0], 128, 1);
    EXPECT_NEAR(blended[1], 128, 1);
    EXPECT_NEAR(blended[2], 128, 1);
    GOL::texture_mono_is_alpha = false;
    c_tex2d::set_image(1, 1, 1, GL_RED, texel, false, GL_UNSIGNED_BYTE);
    std::vector<UINT8> grey = draw_texture_pixel();
    EXPECT_NEAR(grey[0], 128, 1);
    EXPECT_NEAR(grey[1], 128, 1);
    EXPECT_NEAR(grey[2], 128, 1);
    // Opaque: blending changes nothing.
    std::vector<UINT8> opaque = draw_texture_pixel(true);
    EXPECT_NEAR(opaque[0], 128, 1);
    // Back to 4, GL's own default.
    qgl::glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

TEST_F(TextureTest, CompressedChainUploadsEachLevel)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    GOL::read_context_strings();
    if (!GOL::is_extension_supported("GL_EXT_texture_compression_s3tc"))
        GTEST_SKIP() << "no S3TC on this GL";
    c_tex2d_base::alloc(1);
    const struct {
        UINT32 format;
        INT32 channels;
        // Bytes in one 4x4 block of the format.
        INT32 block;
    } cases[] = {{GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 3, 8}, {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 4, 16}};
    for (const auto& c : cases) {
        c_tex2d::bind_slot(0);
        // Level 0 holds one block of a known pattern.
        std::vector<UINT8> data(static_cast<size_t>(3 * c.block), 0);
        for (INT32 i = 0; i < c.block; i++)
            data[static_cast<size_t>(i)] = static_cast<UINT8>(0x11 * (i % 15 + 1));
        // Taken anew for each case because the second one replaces what the first left in slot 0:
        // the 24 bytes of DXT1 leave the total and the 48 of DXT5 enter it.
        INT64 total_before = GOL::texture_memory_total;
        INT64 slot_before = c_tex2d_base::table[0].byte_size;
        {
            compressed_recording recording;
            c_tex2d::compressed_image(4, 4, c.channels, c.format, 3 * c.block, 3, data.data());
            // An ASSERT, since the loop below indexes three entries and must not run on a shorter
            // list.
            ASSERT_EQ(compressed_calls.size(), 3u);
            const GLsizei sizes[3][2] = {{4, 4}, {2, 2}, {1, 1}};
            for (int level = 0; level < 3; level++) {
                EXPECT_EQ(compressed_calls[level].level, level);
                // Each level costs a whole block although 2x2 and 1x1 are smaller than one: sizes
                // round up to full 4x4 blocks.
                EXPECT_EQ(compressed_calls[level].size, c.block);
                EXPECT_EQ(compressed_calls[level].width, sizes[level][0]);
                EXPECT_EQ(compressed_calls[level].height, sizes[level][1]);
            }
        }
        ASSERT_EQ(qgl::glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        EXPECT_EQ(tex_level_parameter(GL_TEXTURE_2D, GL_TEXTURE_COMPRESSED), 1);
        const c_tex_info_2d& slot = c_tex2d_base::table[0];
        EXPECT_EQ(slot.byte_size, 3 * c.block);
        EXPECT_EQ(slot.internal_format, c.format);
        EXPECT_EQ(slot.internal_type, 0);
        EXPECT_EQ(slot.channel_nb, c.channels);
        EXPECT_EQ(GOL::texture_memory_total, total_before - slot_before + 3 * c.block);
        EXPECT_EQ(c_tex2d::compressed_format(), c.format);
        // One block is all of level 0. The comparison is byte for byte, since the blocks come back
        // still compressed.
        std::vector<UINT8> back(static_cast<size_t>(c.block), 0);
        c_tex2d::get_compressed_image(back.data());
        EXPECT_EQ(0, std::memcmp(back.data(), data.data(), static_cast<size_t>(c.block)));
    }
    // An uncompressed image answers no compressed format and no read-back.
    c_tex2d::image_level(0, 4, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, false, false);
    EXPECT_EQ(c_tex2d::compressed_format(), 0u);
    gl_counting count;
    UINT8 sink[16];
    c_tex2d::get_compressed_image(sink);
    c_tex2d::get_compressed_image(nullptr);
    EXPECT_EQ(count(qgl::entry::glGetCompressedTexImage), 0u);
}

TEST_F(TextureTest, CompressedChainStopsAtTheDataGiven)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_tex2d_base::alloc(1);
    c_tex2d::bind_slot(0);
    std::vector<UINT8> data(16, 0);
    compressed_recording recording;
    print_probe probe;
    // Three levels of DXT1 need 24 bytes: only two fit in 16.
    c_tex2d::compressed_image(4, 4, 3, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 16, 3, data.data());
    // Level 0 takes bytes 0 to 7 and level 1 bytes 8 to 15. Level 2 would end at 24, so the chain
    // stops there and the levels already sent stay.
    EXPECT_EQ(compressed_calls.size(), 2u);
    EXPECT_TRUE(probe.has("c_tex2d::compressed_image() level 2 needs 24 bytes past the 16 given"));
    EXPECT_EQ(c_tex2d::compressed_block_size(GL_COMPRESSED_RED_RGTC1), 8);
    EXPECT_EQ(c_tex2d::compressed_block_size(GL_COMPRESSED_RGBA_S3TC_DXT1_EXT), 8);
    EXPECT_EQ(c_tex2d::compressed_block_size(GL_COMPRESSED_RGBA_S3TC_DXT3_EXT), 16);
}

TEST_F(TextureTest, SubImageReplacesPixelsAndKeepsTheRecord)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    tex_mipmaps_on();
    GOL::texture_2d_minification = 5;
    c_tex2d_base::alloc(1);
    c_tex2d::bind_slot(0);
    // Null data only reserves the storage, and as mipmaps are not asked for, the single
    // glGenerateMipmap counted below belongs to sub_image().
    c_tex2d::image_level(0, 4, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, false, false);
    INT64 recorded = c_tex2d_base::table[0].byte_size;
    INT64 total = GOL::texture_memory_total;
    const UINT8 pixels[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    {
        gl_counting count;
        c_tex2d::sub_image(2, 2, GL_RGBA, GL_UNSIGNED_BYTE, pixels, true);
        EXPECT_EQ(count(qgl::entry::glTexSubImage2D), 1u);
        EXPECT_EQ(count(qgl::entry::glGenerateMipmap), 1u);
    }
    // Asking sub_image() for mipmaps also sets the filters: minification preference 5 now takes
    // effect.
    EXPECT_EQ(tex_parameter(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER), static_cast<GLint>(GL_LINEAR_MIPMAP_LINEAR));
    UINT8 back[16] = {};
    qgl::glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, back);
    EXPECT_EQ(0, std::memcmp(back, pixels, 16));
    // Same size and format as before, so neither the slot's byte size nor the memory total may
    // move.
    EXPECT_EQ(c_tex2d_base::table[0].byte_size, recorded);
    EXPECT_EQ(GOL::texture_memory_total, total);
    // The mipmap function answers the conjunction of its flag and the state.
    gl_counting count;
    EXPECT_FALSE(GOL::generate_mipmap_2d_direct(false));
    GOL::texture_2d_mipmap_generate = false;
    GOL::tex_filter_state_refresh();
    // The flag is true this time and the switched-off state alone makes the answer false. In
    // neither call does GL generate anything.
    EXPECT_FALSE(GOL::generate_mipmap_2d_direct(true));
    EXPECT_EQ(count(qgl::entry::glGenerateMipmap), 0u);
}

TEST_F(TextureTest, ReadPixelsChoosesTheReadBuffer)
{
    gl_test_context ctx(16, 16);
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    qgl::glClearColor(1, 0, 0, 1);
    qgl::glClear(GL_COLOR_BUFFER_BIT);
    UINT8 pixel[4] = {};
    const struct {
        UINT32 buffer;
        // Only a colour buffer is selected with glReadBuffer. GL_NONE and the depth and stencil
        // attachments leave the selection alone, yet the pixels are read in all four cases.
        std::uint64_t read_buffer_calls;
    } cases[] = {{GL_BACK, 1}, {GL_NONE, 0}, {GL_DEPTH_ATTACHMENT, 0}, {GL_STENCIL_ATTACHMENT, 0}};
    for (const auto& c : cases) {
        gl_counting count;
        c_tex2d::read_pixels(GL_RGBA, GL_UNSIGNED_BYTE, 2, 2, 1, 1, c.buffer, pixel);
        EXPECT_EQ(count(qgl::entry::glReadBuffer), c.read_buffer_calls) << c.buffer;
        EXPECT_EQ(count(qgl::entry::glReadPixels), 1u);
    }
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 0);
    gl_counting count;
    print_probe probe;
    // A null destination is ignored without a word, while an empty size is reported. Neither
    // reaches GL, as the total of 0 at the end confirms.
    c_tex2d::read_pixels(GL_RGBA, GL_UNSIGNED_BYTE, 0, 0, 1, 1, GL_BACK, nullptr);
    EXPECT_TRUE(probe.quiet());
    c_tex2d::read_pixels(GL_RGBA, GL_UNSIGNED_BYTE, 0, 0, 0, 5, GL_BACK, pixel);
    EXPECT_TRUE(probe.has("c_tex2d::read_pixels negative or null texture size 0 x 5"));
    EXPECT_EQ(qgl::total_calls(), 0u);
}

TEST_F(TextureTest, VolumeImagesRecordTheirDepth)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    tex_mipmaps_on();
    c_tex3d_base::alloc(2);
    c_tex3d::bind_slot(1);
    std::vector<UINT8> data(4 * 4 * 4 * 4, 0x80);
    {
        gl_counting count;
        c_tex3d::set_image(4, 4, 4, 4, GL_RGBA, data.data(), GL_UNSIGNED_BYTE);
        EXPECT_EQ(count(qgl::entry::glGenerateMipmap), 1u);
    }
    // A reference into the table, so the checks after the second set_image() see the new values of
    // the same slot.
    const c_tex_info_3d& slot = c_tex3d_base::table[1];
    EXPECT_EQ(slot.depth, 4);
    // 4 x 4 x 4 texels of 4 channels are 256 components; times 1.333333 and truncated that is 341,
    // at one byte each.
    EXPECT_EQ(slot.byte_size, static_cast<INT64>(256 * 1.333333) * 1);
    EXPECT_EQ(slot.internal_format, static_cast<UINT32>(GL_RGBA8));
    EXPECT_EQ(tex_level_parameter(GL_TEXTURE_3D, GL_TEXTURE_DEPTH), 4);
    // Forced filters keep mipmaps off; sub images replace in place.
    GOL::texture_3d_force_nearest = true;
    GOL::tex_filter_state_refresh();
    gl_counting count;
    c_tex3d::set_image(2, 2, 2, 1, GL_RED, data.data(), GL_UNSIGNED_BYTE);
    EXPECT_EQ(count(qgl::entry::glGenerateMipmap), 0u);
    // 2 x 2 x 2 texels of one byte, with no allowance for mipmaps because none were made.
    EXPECT_EQ(slot.byte_size, 8);
    EXPECT_EQ(tex_parameter(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER), static_cast<GLint>(GL_NEAREST));
    c_tex3d::sub_image(2, 2, 2, GL_RED, GL_UNSIGNED_BYTE, data.data(), false);
    EXPECT_EQ(count(qgl::entry::glTexSubImage3D), 1u);
    EXPECT_EQ(qgl::glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TextureTest, MinMagFromPreferencesForEveryDimension)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    GOL::texture_2d_minification = 3;
    GOL::texture_2d_magnification = 0;
    // A table of no slots still has its spare one, at index 0, so bind_slot(0) binds a real
    // texture.
    c_tex2d_base::alloc(0);
    c_tex2d::bind_slot(0);
    gl_counting count;
    GOL::set_tex_min_mag_from_prefs();
    EXPECT_EQ(count(qgl::entry::glTexParameteri), 6u);
    // Minification preference 3 stands for linear within a level and nearest between levels;
    // magnification 0 is nearest.
    EXPECT_EQ(tex_parameter(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER), static_cast<GLint>(GL_LINEAR_MIPMAP_NEAREST));
    EXPECT_EQ(tex_parameter(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER), static_cast<GLint>(GL_NEAREST));
}

// Needs neither a GL context nor the fixture, as both functions only map numbers. It therefore
// saves and restores the one setting it changes by itself.
TEST(TextureTypes, BytesPerComponentAndUploadType)
{
    const INT32 bytes[9] = {1, 2, 2, 4, 2, 4, 4, 4, 8};
    for (INT32 t = 0; t < 9; t++)
        EXPECT_EQ(GOL::get_byte_nb_from_internal_type(t), bytes[t]) << t;
    {
        print_probe probe;
        // The first code past the table: it prints a message and answers 1, so a size computed
        // from it does not become zero.
        EXPECT_EQ(GOL::get_byte_nb_from_internal_type(9), 1);
        EXPECT_TRUE(probe.has("Unsupported internal type None in GOL::get_byte_nb_from_internal_type()"));
    }
    UINT32 saved = GOL::texture_default_format;
    // Preference 0 goes by the GL type, and GL_SHORT, which has no entry of its own, answers 10.
    // Preferences 1 to 4 force types 0 to 3 whatever the GL type is, and 7, out of range, answers
    // type 0.
    const struct {
        UINT32 preference;
        UINT32 gl_type;
        INT32 expected;
    } cases[] = {{0, GL_UNSIGNED_BYTE, 0}, {0, GL_UNSIGNED_SHORT, 1}, {0, GL_HALF_FLOAT, 2}, {0, GL_FLOAT, 3},
                 {0, GL_SHORT, 10},        {1, GL_FLOAT, 0},          {2, GL_UNSIGNED_BYTE, 1},
                 {3, GL_UNSIGNED_BYTE, 2}, {4, GL_UNSIGNED_BYTE, 3},  {7, GL_FLOAT, 0}};
    for (const auto& c : cases) {
        GOL::texture_default_format = c.preference;
        EXPECT_EQ(GOL::get_internal_type_for_upload(c.gl_type), c.expected) << c.preference << " " << c.gl_type;
    }
    GOL::texture_default_format = saved;
}

// The same settings handling on top of the object model, which has to be up before a test can
// create the c_obj_ui objects that act as slot users.
class TextureUsersTest : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        tex_settings_plain();
    }
    void TearDown() override
    {
        // The reverse of SetUp(). The slots may still list objects as users, so the tables are
        // emptied while the object model is up.
        tex_tables_reset();
        saved.restore();
        object_model_test::TearDown();
    }
    tex_settings_saved saved;
};

TEST_F(TextureUsersTest, DefinitionTellsTheSlotUsersFirst)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_tex2d_base::alloc(3);
    c_tex_user_count* user = c_obj_ui::obj_new<c_tex_user_count>(nullptr);
    c_tex_user_count* elsewhere = c_obj_ui::obj_new<c_tex_user_count>(nullptr);
    c_tex2d_base::table[1].add_user(user);
    // Added twice on purpose: a user is listed once, so the definition below tells it once.
    c_tex2d_base::table[1].add_user(user);
    c_tex2d_base::table[2].add_user(elsewhere);
    c_tex2d::bind_slot(1);
    c_tex2d::image_level(0, 4, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, false, false);
    EXPECT_EQ(user->calls, 1);
    // The bind number passed on is the index of the slot being defined, and the user of slot 2
    // hears nothing.
    EXPECT_EQ(user->bind, 1);
    EXPECT_EQ(elsewhere->calls, 0);
    // Replacing pixels does not define the texture again.
    c_tex2d::sub_image(2, 2, GL_RGBA, GL_UNSIGNED_BYTE, nullptr, false);
    EXPECT_EQ(user->calls, 1);
    c_tex3d_base::alloc(1);
    c_tex3d_base::table[0].add_user(user);
    c_tex3d::bind_slot(0);
    c_tex3d::image_level(0, 1, 2, 2, 2, GL_RED, GL_UNSIGNED_BYTE, nullptr, false);
    // The count carries on from the 2D part, so 2 means one more call. The bind number is now 0,
    // the index in the 3D table.
    EXPECT_EQ(user->calls, 2);
    EXPECT_EQ(user->bind, 0);
}
