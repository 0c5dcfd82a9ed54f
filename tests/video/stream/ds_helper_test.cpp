// The media-type helpers: the frame format of media types (one table), the
// V4L2 mapping, result-code texts, the callback's refusals and the GUID and
// FOURCC value functions.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "gol/tex/pixel_format.h"
#include "platform/video_device.h"
#include "video/stream/ds_helper.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Fills the video fields and sets format_type to video_info, without which get_media_info gives
// only a name. The time per frame counts units of 100 ns: 400000 stands for 25 frames a second.
ds_media_type video_type(const ds_guid& subtype, INT32 width, INT32 height, UINT16 bits, INT64 avg)
{
    ds_media_type t;
    t.format_type = ds_format_type::video_info;
    t.subtype = subtype;
    t.width = width;
    t.height = height;
    t.bit_count = bits;
    t.avg_time_per_frame = avg;
    return t;
}

// Reads exactly four characters, so the string given must not be shorter; anything after the
// fourth is ignored.
ds_guid fcc(const char* four)
{
    return ds_helper::fourcc_guid(video_fourcc(four[0], four[1], four[2], four[3]));
}

// One row of the table: the media type that goes in and what get_media_info must make of it.
struct media_case {
    const char* what;
    ds_media_type type;
    INT32 format;
    INT32 stride;
    FLOAT32 fps;
    const char* name;
    const char* line;  // a line the call prints ("" none asked)
};

}  // namespace

TEST(DsHelperMediaInfo, Table)
{
    // The stride is width times bits over 8, rounded up to a multiple of 4: 721 pixels at 24 bits
    // make 2163 bytes, hence 2164. The rate is 10,000,000 over the time per frame, and a time of 0
    // gives 0 fps instead of a division. Rows that expect format 50 and the name "Unknown" still
    // expect size, stride and rate to be filled in.
    const media_case cases[] = {
        {"UYVY 720 at 16 bits", video_type(fcc("UYVY"), 720, 576, 16, 400000), qvk::UYVY, 1440, 25.0f, "UYVY", ""},
        {"RGB24 721", video_type(ds_helper::subtype_rgb24, 721, 10, 24, 400000), qvk::BGR_INT8, 2164, 25.0f,
         "BGR Int8", ""},
        {"29.97 fps", video_type(fcc("YUY2"), 640, 480, 16, 333667), qvk::YUV_422, 1280, 29.97f, "YUV 4:2:2", ""},
        {"IYUV at 12 bits", video_type(fcc("IYUV"), 640, 480, 12, 400000), qvk::IYUV, 960, 25.0f, "IYUV",
         "windows say 12 bits by pixel and Quorvel say 16"},
        {"NV12", video_type(fcc("NV12"), 640, 480, 12, 400000), 50, 960, 25.0f, "Unknown",
         "video format is NV12 but unsupported on QUORVEL for now"},
        {"MJPG", video_type(fcc("MJPG"), 640, 480, 24, 400000), 50, 1920, 25.0f, "Unknown",
         "video format is MJPG but unsupported on QUORVEL for now"},
        {"another FOURCC", video_type(fcc("ABCD"), 16, 16, 16, 400000), 50, 32, 25.0f, "Unknown", "FOURCC : ABCD"},
        {"RGB32", video_type(ds_helper::subtype_rgb32, 3, 2, 32, 0), qvk::BGRA_INT8, 12, 0.0f, "BGRA Int8", ""},
    };
    for (const media_case& c : cases) {
        ds_media_info info;
        // The capture has to be ended by GetCapturedStdout before the next row starts one, since
        // googletest allows a single stdout capture at a time.
        CaptureStdout();
        ds_helper::get_media_info(c.type, info);
        const std::string out = GetCapturedStdout();
        EXPECT_EQ(info.pixel_format, c.format) << c.what;
        EXPECT_EQ(info.width, c.type.width) << c.what;
        EXPECT_EQ(info.height, c.type.height) << c.what;
        EXPECT_EQ(info.stride, c.stride) << c.what;
        EXPECT_FLOAT_EQ(info.fps, c.fps) << c.what;
        ASSERT_NE(info.format_name, nullptr) << c.what;
        EXPECT_STREQ(info.format_name, c.name) << c.what;
        // An empty line means that nothing is asked of the output, not that the call must print
        // nothing.
        if (*c.line != 0) {
            EXPECT_NE(out.find(c.line), std::string::npos) << c.what << "\n" << out;
        }
        // The notice about the pixel size belongs to IYUV alone. The NV12 row, also at 12 bits,
        // shows that the bit count by itself must not bring it out.
        if (c.format != qvk::IYUV) {
            EXPECT_EQ(out.find("bits by pixel"), std::string::npos) << c.what << "\n" << out;
        }
    }
}

// For a format type other than video_info the sizes in the media type must not leak into the
// result, only the name of the format type may.
TEST(DsHelperMediaInfo, NonVideoFormatSetsOnlyTheName)
{
    const struct {
        ds_format_type type;
        const char* name;
    } cases[] = {{ds_format_type::dv_info, "DvInfo"},           {ds_format_type::mpeg_video, "MPEG1VIDEOINFO"},
                 {ds_format_type::mpeg2_video, "MPEG2VIDEOINFO"}, {ds_format_type::video_info2, "VIDEOINFOHEADER2"},
                 {ds_format_type::wave_format_ex, "WAVEFORMATEX"}, {ds_format_type::none, "None"},
                 {ds_format_type::unknown, "Unknown"}};
    for (const auto& c : cases) {
        // The type keeps a full set of valid video fields, so the zeros expected below can come
        // only from format_type.
        ds_media_type t = video_type(fcc("UYVY"), 720, 576, 16, 400000);
        t.format_type = c.type;
        ds_media_info info;
        ds_helper::get_media_info(t, info);
        EXPECT_EQ(info.pixel_format, 50) << c.name;
        EXPECT_EQ(info.width, 0) << c.name;
        EXPECT_EQ(info.height, 0) << c.name;
        EXPECT_EQ(info.stride, 0) << c.name;
        EXPECT_EQ(info.fps, 0.0f) << c.name;
        EXPECT_STREQ(info.format_name, c.name);
    }
}

TEST(DsHelperMediaInfo, V4l2FormatsMapToTheirSubtypes)
{
    // A row with 0 bits has no subtype to ask back, so the way back to V4L2 is checked for the
    // others only. MJPG is asked back although its pixel format is the unsupported 50.
    const struct {
        UINT32 v4l2;
        INT32 format;
        UINT16 bits;
    } cases[] = {{video_fmt::YUYV, qvk::YUV_422, 16}, {video_fmt::BGR24, qvk::BGR_INT8, 24},
                 {video_fmt::YU12, qvk::I420, 12},    {video_fmt::GREY, qvk::RED_INT8, 8},
                 {video_fmt::UYVY, qvk::UYVY, 16},    {video_fmt::XBGR32, qvk::BGRA_INT8, 32},
                 {video_fmt::MJPG, 50, 24},           {video_fmt::RGB24, 50, 0}};
    for (const auto& c : cases) {
        // The interval 1001/30000 s is 333666.67 units of 100 ns, so the expected 333667 needs
        // rounding to nearest; cutting off would give 333666.
        const ds_media_type t = ds_helper::media_type_of_v4l2(c.v4l2, 640, 480, 640 * 480 * 2, 1001, 30000);
        EXPECT_EQ(t.bit_count, c.bits) << std::hex << c.v4l2;
        EXPECT_EQ(t.avg_time_per_frame, 333667) << std::hex << c.v4l2;
        ds_media_info info;
        // The capture only keeps the notices for unsupported formats out of the test log; its text
        // is thrown away.
        CaptureStdout();
        ds_helper::get_media_info(t, info);
        GetCapturedStdout();
        EXPECT_EQ(info.pixel_format, c.format) << std::hex << c.v4l2;
        // The 32-bit blue-first layouts share one subtype, asked back as BGR32.
        const UINT32 back = c.v4l2 == video_fmt::XBGR32 ? video_fmt::BGR32 : c.v4l2;
        if (c.bits != 0) {
            EXPECT_EQ(ds_helper::v4l2_fourcc_of(t.subtype), back) << std::hex << c.v4l2;
        }
    }
}

// Codes with a text of their own, codes made from an errno, and codes that fall back to the
// general text with the value in hexadecimal.
TEST(DsHelperText, ResultCodes)
{
    EXPECT_STREQ(ds_helper::hresult_text(DS_E_FAIL).c_str(), "operation failed");
    EXPECT_STREQ(ds_helper::hresult_text(DS_E_INVALIDARG).c_str(), "error unknown or implemented 0x80070057");
    // A code made from an errno must lead back to the system's own text, so the expected string is
    // taken from strerror and not written out here.
    EXPECT_STREQ(ds_helper::hresult_text(ds_helper::hresult_of_errno(ENODEV)).c_str(), std::strerror(ENODEV));
    // Each call keeps its own text: two unknown codes side by side.
    const ds_text a = ds_helper::hresult_text(static_cast<HRESULT_QVK>(0x80040200u));
    const ds_text b = ds_helper::hresult_text(static_cast<HRESULT_QVK>(0x80040217u));
    EXPECT_STREQ(a.c_str(), "error unknown or implemented 0x80040200");
    EXPECT_STREQ(b.c_str(), "error unknown or implemented 0x80040217");
}

TEST(DsHelperCallback, RefusalsAndRemoval)
{
    // The callback has no work to do here: the test only registers and removes it and delivers no
    // sample.
    struct counting : ds_sample_callback {
        HRESULT_QVK sample_cb(double, const UINT8*, UINT32, UINT32) override { return DS_S_OK; }
    } cb;
    // One capture spans all five calls, and the searches at the end look through the whole text,
    // so they do not check in which order the lines came.
    CaptureStdout();
    EXPECT_FALSE(ds_helper::set_callback(&cb, nullptr, true));
    // Setting and removing differ when there is no grabber: setting fails, while removing has
    // nothing left to do and succeeds.
    EXPECT_TRUE(ds_helper::set_callback(&cb, nullptr, false)) << "removing from no grabber is no failure";
    video_device grabber;
    // A grabber is present this time, so the refusal comes from the null callback.
    EXPECT_FALSE(ds_helper::set_callback(nullptr, &grabber, true));
    EXPECT_TRUE(ds_helper::set_callback(&cb, &grabber, true));
    // Has to follow the successful set above, so that a registered callback is what gets removed.
    EXPECT_TRUE(ds_helper::set_callback(&cb, &grabber, false));
    const std::string out = GetCapturedStdout();
    EXPECT_NE(out.find("we shouldn't be here anyway : no sample_grabber !! in ds_helper::set_callback()"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("DirectShow, could not query callback !!, operation failed in ds_helper::set_callback()"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("DirectShow callback set"), std::string::npos) << out;
    EXPECT_NE(out.find("DirectShow callback cleared"), std::string::npos) << out;
}

TEST(DsHelperValues, GuidsFourccsAndRates)
{
    const ds_guid yuy2 = fcc("YUY2");
    EXPECT_TRUE(ds_helper::is_fourcc_guid(yuy2));
    EXPECT_EQ(ds_helper::fourcc_from_guid(yuy2), video_fourcc('Y', 'U', 'Y', '2'));
    EXPECT_FALSE(ds_helper::is_fourcc_guid(ds_helper::subtype_rgb24));
    // A GUID that is not built from a FOURCC gives 0, which callers can tell from a real code.
    EXPECT_EQ(ds_helper::fourcc_from_guid(ds_helper::subtype_rgb24), 0u);
    EXPECT_EQ(ds_helper::guid_data1(ds_helper::subtype_rgb24), 0xE436EB7Du);
    // Four characters and the terminating zero that fourcc_to_text has to write for the comparison
    // below.
    char text[5];
    ds_helper::fourcc_to_text(video_fourcc('d', 'v', 's', 'd'), text);
    EXPECT_STREQ(text, "dvsd");
    // Rounding is to the nearest thousandth and symmetric about zero: 1.23456 becomes 1234.56
    // thousandths, then 1235, and the negative value mirrors it. 0.0004 is 0.4 thousandths and
    // falls to 0.
    const struct {
        double x, want;
    } rounds[] = {{29.9700299, 29.97}, {25.0, 25.0}, {1.23456, 1.235}, {-1.23456, -1.235}, {0.0004, 0.0}};
    for (const auto& r : rounds)
        EXPECT_NEAR(ds_helper::round_thousandth(r.x), r.want, 1e-9) << r.x;
    // 10,000,000 / 333667 lies about 3e-8 above 29.97. The tolerance of 1e-9 is tighter than that,
    // so an unrounded quotient would not pass.
    EXPECT_NEAR(ds_helper::frame_rate_from_time_per_frame(333667), 29.97, 1e-9);
    EXPECT_NEAR(ds_helper::frame_rate_from_time_per_frame(400000), 25.0, 1e-9);
    CaptureStdout();
    ds_helper::print_guid(ds_helper::subtype_rgb24);
    const std::string out = GetCapturedStdout();
    EXPECT_NE(out.find("GUID : {E436EB7D-524F-11CE-9F53-0020AF0BA770}"), std::string::npos) << out;
    // The FOURCC line is printed for this GUID too, with nothing after the colon because it holds
    // no FOURCC.
    EXPECT_NE(out.find("FOURCC : \n"), std::string::npos) << out;
}
