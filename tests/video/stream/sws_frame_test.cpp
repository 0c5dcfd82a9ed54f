// A decoded frame as the stream's source: for every option the frame's move
// honours, the ring images it gives (pixels, labels, no-data marks) are the
// bytes of the frame converted by sws_scale into the declared BGRA and then
// moved by the stream; the options that ask for nothing but a copy are
// written straight into the ring image, the others through the move.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "files/pref/pref.h"
#include "gol/tex/pixel_format.h"
#include "image/convert/img_conv.h"
#include "image/img_2d.h"
#include "object/object_model_fixture.h"
#include "object/root.h"
#include "video/stream/ffmpeg_calls.h"
#include "video/stream/image_flux.h"
#include "video/stream/image_flux_buffer.h"
#include "video/stream/sws_frame.h"
#include "video/tex_video_master.h"
#include "video/texture_flux_master.h"

namespace {

int texture_stand_in = 0;
c_tex_video* some_texture()
{
    return reinterpret_cast<c_tex_video*>(&texture_stand_in);
}

// A planar 4:2:0 frame (with an alpha plane when asked) whose luma, chroma
// and alpha change along both axes, in buffers of its own.
struct yuv_frame {
    yuv_frame(INT32 width, INT32 height, bool alpha) : w(width), h(height)
    {
        frame = ffmpeg().av_frame_alloc();
        // Rows padded to 64 bytes, planes to a row more, as decoders give
        // them.
        const INT32 cw = (w + 1) / 2, ch = (h + 1) / 2;
        const INT32 luma_line = (w + 63) / 64 * 64, chroma_line = (cw + 63) / 64 * 64;
        const INT32 lines[4] = {luma_line, chroma_line, chroma_line, luma_line};
        const INT32 rows[4] = {h, ch, ch, h};
        for (int p = 0; p < (alpha ? 4 : 3); p++) {
            planes[p].assign(static_cast<size_t>(lines[p]) * (rows[p] + 1), 0);
            frame->data[p] = planes[p].data();
            frame->linesize[p] = lines[p];
        }
        for (INT32 y = 0; y < h; y++)
            for (INT32 x = 0; x < w; x++)
                planes[0][static_cast<size_t>(y) * luma_line + x] = static_cast<UINT8>(16 + (x * 7 + y * 11) % 220);
        for (INT32 y = 0; y < ch; y++)
            for (INT32 x = 0; x < cw; x++) {
                planes[1][static_cast<size_t>(y) * chroma_line + x] = static_cast<UINT8>(40 + (x * 13 + y * 3) % 180);
                planes[2][static_cast<size_t>(y) * chroma_line + x] = static_cast<UINT8>(220 - (x * 5 + y * 17) % 180);
            }
        if (alpha)
            for (INT32 y = 0; y < h; y++)
                for (INT32 x = 0; x < w; x++)
                    planes[3][static_cast<size_t>(y) * luma_line + x] = static_cast<UINT8>((y * w + x) * 29 % 251);
        frame->width = w;
        frame->height = h;
        frame->format = alpha ? AV_PIX_FMT_YUVA420P : AV_PIX_FMT_YUV420P;
    }
    ~yuv_frame()
    {
        for (auto*& d : frame->data)
            d = nullptr;
        ffmpeg().av_frame_free(&frame);
    }
    yuv_frame(const yuv_frame&) = delete;
    yuv_frame& operator=(const yuv_frame&) = delete;

    INT32 w, h;
    AVFrame* frame = nullptr;
    std::vector<UINT8> planes[4];
};

struct option_case {
    const char* name;
    std::function<void(c_image_flux&)> set;  // the texture's options on the stream
    bool fill_alpha;
    bool alpha_plane;
    bool written_directly;
};

incrust_levels keying;

const option_case option_cases[] = {
    {"rows as the player has them", [](c_image_flux&) {}, true, false, true},
    {"the texture's vertical flip", [](c_image_flux& s) { s._flip_vertical = true; }, true, false, true},
    {"source rows bottom first", [](c_image_flux& s) { s._src_flip_vertical = false; }, true, false, true},
    {"red and blue flipped", [](c_image_flux& s) { s._flip_bgr = true; }, true, false, true},
    {"red and blue flipped and the vertical flip",
     [](c_image_flux& s) {
         s._flip_bgr = true;
         s._flip_vertical = true;
     },
     true, false, true},
    {"forced BGRA", [](c_image_flux& s) { s._force_format = 5; }, true, false, true},
    {"forced RGBA", [](c_image_flux& s) { s._force_format = 4; }, true, false, true},
    {"alpha not filled", [](c_image_flux&) {}, false, false, true},
    {"a frame with its own alpha, filled", [](c_image_flux&) {}, true, true, false},
    {"a frame with its own alpha, kept", [](c_image_flux&) {}, false, true, true},
    {"crop that leaves no width or height",
     [](c_image_flux& s) {
         s._crop = true;
         s._crop_left = s._crop_right = 40;
         s._crop_top = s._crop_bottom = 20;
     },
     true, false, true},
    {"crop",
     [](c_image_flux& s) {
         s._crop = true;
         s._crop_left = 2;
         s._crop_right = 4;
         s._crop_bottom = 2;
         s._crop_top = 6;
     },
     true, false, false},
    {"horizontal flip", [](c_image_flux& s) { s._flip_horizontal = true; }, true, false, false},
    {"field separation", [](c_image_flux& s) { s._one_field = true; }, true, false, false},
    {"field separation, order flipped",
     [](c_image_flux& s) {
         s._one_field = true;
         s._field_flip_order = true;
     },
     true, false, false},
    {"threshold", [](c_image_flux& s) { s._threshold_active = true; }, true, false, false},
    {"luma window", [](c_image_flux& s) { s._luma_min = 0.2f; }, true, false, false},
    {"keying table",
     [](c_image_flux& s) {
         keying = incrust_levels{};
         keying.low = 0.1f;
         keying.high = 0.8f;
         s._incrust = &keying;
     },
     true, false, false},
    {"forced RGB Int8", [](c_image_flux& s) { s._force_format = 3; }, true, false, false},
    {"forced Red Int8", [](c_image_flux& s) { s._force_format = 1; }, true, false, false},
    {"forced RGBA Fp32", [](c_image_flux& s) { s._force_format = 6; }, true, false, false},
};

class DecodedFrameSource : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        c_root::pref_node();
        video_pref_masters_plug();
        c_pref::init_masters();
        std::string why;
        ASSERT_TRUE(ffmpeg_load(&why)) << why;
        video = c_tex_video_master::instance;
        ASSERT_NE(video, nullptr);
        saved_sse2 = convert_use_SSE2;
        saved_sse3 = convert_use_SSE3;
        saved_flip_bgr = video->flip_bgr;
        flux = c_texture_flux_master::instance;
        ASSERT_NE(flux, nullptr);
        saved_verbose = flux->verbose;
        flux->verbose = false;
    }
    void TearDown() override
    {
        convert_use_SSE2 = saved_sse2;
        convert_use_SSE3 = saved_sse3;
        if (video != nullptr)
            video->flip_bgr = saved_flip_bgr;
        if (flux != nullptr)
            flux->verbose = saved_verbose;
        object_model_test::TearDown();
    }
    // A stream as the "DirectShow" player sets it up for a decoded frame
    // converted to BGRA, with the row's options, its ring of `n` images.
    static void prepare(c_image_flux& stream, const option_case& c, INT32 width, INT32 height, INT32 n)
    {
        stream.set_tex_video(some_texture());
        stream._opened = true;
        stream._src_flip_vertical = true;
        c.set(stream);
        stream.set_frame_format(width, height, qvk::BGRA_INT8);
        stream._buffer->set_image_nb(stream._size_x.load(), stream._size_y.load(), stream._format_dst.load(), n);
    }
    c_tex_video_master* video = nullptr;
    c_texture_flux_master* flux = nullptr;
    bool saved_verbose = false;
    bool saved_sse2 = false, saved_sse3 = false, saved_flip_bgr = false;
};

// The used images of both rings, newest last, equal in what the view
// thread reads of them.
void expect_same_rings(c_image_flux& direct, c_image_flux& moved, const std::string& what)
{
    ASSERT_EQ(direct._buffer->_images_used.size(), moved._buffer->_images_used.size()) << what;
    EXPECT_EQ(direct._format_dst.load(), moved._format_dst.load()) << what;
    EXPECT_EQ(direct.get_image_index(), moved.get_image_index()) << what;
    for (size_t i = 0; i < moved._buffer->_images_used.size(); i++) {
        const c_img_2d* a = direct._buffer->_images_used[i];
        const c_img_2d* b = moved._buffer->_images_used[i];
        const std::string at = what + ", image " + std::to_string(i);
        EXPECT_EQ(a->no_data, b->no_data) << at;
        EXPECT_EQ(a->format, b->format) << at;
        ASSERT_EQ(a->width, b->width) << at;
        ASSERT_EQ(a->height, b->height) << at;
        if (b->no_data != 0 || b->data == nullptr)
            continue;
        ASSERT_NE(a->data, nullptr) << at;
        const size_t row = static_cast<size_t>(b->width) * static_cast<size_t>(b->bytes_per_pixel);
        INT32 rows_differing = 0, first = -1;
        for (INT32 y = 0; y < b->height; y++)
            if (std::memcmp(a->data + static_cast<size_t>(y) * a->stride, b->data + static_cast<size_t>(y) * b->stride,
                            row) != 0) {
                rows_differing++;
                if (first < 0)
                    first = y;
            }
        EXPECT_EQ(rows_differing, 0) << at << ": first differing row " << first;
    }
}

}  // namespace

TEST_F(DecodedFrameSource, EveryOptionGivesTheBytesOfTheConversionThenTheMove)
{
    struct size_case {
        INT32 w, h;
    };
    const size_case sizes[] = {{48, 32}, {64, 18}, {38, 22}};
    for (bool vector : {false, true}) {
        convert_use_SSE2 = convert_use_SSE3 = vector;
        for (bool master_flip : {false, true}) {
            video->flip_bgr = master_flip;
            for (const size_case& z : sizes) {
                for (bool threaded : {false, true}) {
                    for (const option_case& c : option_cases) {
                        const std::string what = std::string(c.name) + ", " + std::to_string(z.w) + "x" +
                                                 std::to_string(z.h) + (threaded ? ", threaded" : "") +
                                                 (vector ? ", SSE switches on" : "") +
                                                 (master_flip ? ", master's flip_bgr" : "");
                        yuv_frame yuv(z.w, z.h, c.alpha_plane);
                        c_image_flux direct(nullptr, threaded);
                        c_image_flux moved(nullptr, threaded);
                        prepare(direct, c, z.w, z.h, 3);
                        prepare(moved, c, z.w, z.h, 3);
                        sws_frame source;
                        sws_frame old_source;
                        // Four frames into three images: the ring recycles
                        // its first image, relabelled or not by its frame.
                        for (int n = 0; n < 4; n++) {
                            source.set(yuv.frame, z.w, z.h, AV_PIX_FMT_BGRA, z.w * 4, z.w * 4);
                            old_source.set(yuv.frame, z.w, z.h, AV_PIX_FMT_BGRA, z.w * 4, z.w * 4);
                            direct.got_frame(source, "test", c.fill_alpha);
                            INT32 stride = 0;
                            const void* pixels = old_source.frame_pixels(stride);
                            ASSERT_NE(pixels, nullptr) << what;
                            moved.got_frame(pixels, "test", stride, c.fill_alpha);
                            expect_same_rings(direct, moved, what + ", frame " + std::to_string(n));
                        }
                        // Widths off the converter's pixel group always go
                        // through the move.
                        const bool whole_groups = z.w % 16 == 0;
                        EXPECT_EQ(direct._frames_direct.load(), c.written_directly && whole_groups ? 4 : 0) << what;
                        EXPECT_EQ(moved._frames_direct.load(), 0) << what;
                        if (c.written_directly) {
                            // The ring holds the frame, not the no-data mark.
                            EXPECT_EQ(direct._buffer->_images_used.back()->no_data, 0) << what;
                        }
                    }
                }
            }
        }
    }
}

// The frame written straight into the ring image has the colours of the
// frame, row for row the way up the move gives: the first source row lands
// in the image's last row (the player's rows come top first), red first.
TEST_F(DecodedFrameSource, AWrittenFrameHoldsTheFramesColoursTheWayUpTheMoveGives)
{
    yuv_frame yuv(16, 8, false);
    // Top half bright (Y 235), bottom half dark (Y 16), no colour.
    for (INT32 y = 0; y < 8; y++)
        for (INT32 x = 0; x < 16; x++)
            yuv.planes[0][static_cast<size_t>(y) * yuv.frame->linesize[0] + x] = y < 4 ? 235 : 16;
    for (int p = 1; p < 3; p++)
        std::fill(yuv.planes[p].begin(), yuv.planes[p].end(), static_cast<UINT8>(128));
    c_image_flux stream(nullptr, false);
    prepare(stream, option_cases[0], 16, 8, 1);
    sws_frame source;
    source.set(yuv.frame, 16, 8, AV_PIX_FMT_BGRA, 64, 64);
    stream.got_frame(source, "test", true);
    ASSERT_EQ(stream._frames_direct.load(), 1);
    const c_img_2d* image = stream._buffer->_images_used.back();
    EXPECT_EQ(image->format, qvk::RGBA_INT8);
    const UINT8* bottom = image->data;
    const UINT8* top = image->data + static_cast<size_t>(7) * image->stride;
    EXPECT_LE(bottom[0], 2);
    EXPECT_GE(top[0], 253);
    EXPECT_EQ(bottom[3], 255);
    EXPECT_EQ(top[3], 255);
    // Without a texture the move is not a copy (move_frame then loses the
    // frame with its line).
    bool bottom_first = false;
    EXPECT_TRUE(stream.plain_move(image, bottom_first));
    EXPECT_TRUE(bottom_first);
    stream.set_tex_video(nullptr);
    EXPECT_FALSE(stream.plain_move(image, bottom_first));
}

TEST_F(DecodedFrameSource, FullRangeFramesScaleAsTheirPlainFormatWithTheRangeSet)
{
    // A "yuvj" frame, the same samples as plain 4:2:0 said to be full range,
    // and as plain 4:2:0 of the studio range, each scaled to BGRA.
    yuv_frame f(32, 16, false);
    std::vector<UINT8> out(32 * 16 * 4);
    auto scaled = [&](SwsContext*& scaler, AVPixelFormat format, AVColorRange range) {
        f.frame->format = format;
        f.frame->color_range = range;
        scaler = ffmpeg_frame_scaler(scaler, f.frame, 32, 16, AV_PIX_FMT_BGRA, SWS_POINT);
        EXPECT_NE(scaler, nullptr);
        uint8_t* planes[4] = {out.data(), nullptr, nullptr, nullptr};
        int strides[4] = {32 * 4, 0, 0, 0};
        if (scaler != nullptr) {
            EXPECT_EQ(ffmpeg().sws_scale(scaler, f.frame->data, f.frame->linesize, 0, 16, planes, strides), 16);
        }
        return out;
    };
    SwsContext* scaler = nullptr;
    const std::vector<UINT8> jpeg = scaled(scaler, AV_PIX_FMT_YUVJ420P, AVCOL_RANGE_UNSPECIFIED);
    SwsContext* const first = scaler;
    // The next frame of the movie keeps the scaler.
    EXPECT_EQ(scaled(scaler, AV_PIX_FMT_YUVJ420P, AVCOL_RANGE_UNSPECIFIED), jpeg);
    EXPECT_EQ(scaler, first);
    EXPECT_EQ(scaled(scaler, AV_PIX_FMT_YUV420P, AVCOL_RANGE_JPEG), jpeg);
    const std::vector<UINT8> studio = scaled(scaler, AV_PIX_FMT_YUV420P, AVCOL_RANGE_MPEG);
    EXPECT_NE(studio, jpeg) << "the range is what tells them apart";
    // Back to full range on the scaler the studio-range frame used.
    EXPECT_EQ(scaled(scaler, AV_PIX_FMT_YUVJ420P, AVCOL_RANGE_JPEG), jpeg);
    ffmpeg().sws_freeContext(scaler);
}
