// The media-type helpers of the camera kinds: media info, the V4L2 mapping,
// the frame callback, result-code texts and GUID prints. No state; the
// unknown-code text is formatted into the caller's record, never a shared
// buffer.
#include "video/stream/ds_helper.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "base/print.h"
#include "gol/tex/pixel_format.h"
#include "platform/video_device.h"

// Media types travel two ways here: media_type_of_v4l2 turns what a V4L2 device reports into a
// ds_media_type, and get_media_info turns such a record into the renderer's pixel format, stride
// and frame rate. Both scan small static tables from the top, so the first matching row wins. Two
// GUIDs are equal when all 128 bits match, which is what those scans and the FOURCC test rely on.
// set_callback passes a device's frames to a ds_sample_callback, and its failures are worded by
// way of hresult_of_errno and hresult_text.
bool ds_guid::operator==(const ds_guid& o) const
{
    return data1 == o.data1 && data2 == o.data2 && data3 == o.data3 && std::memcmp(data4, o.data4, 8) == 0;
}

namespace ds_helper {

namespace {

// fourcc_guid writes this tail and is_fourcc_guid compares against it, so both must keep using the
// same table.
constexpr UINT8 fourcc_tail[8] = {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
constexpr UINT8 rgb_tail[8] = {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70};

// d4 is a reference to an array of exactly eight, so a table of another length does not compile
// and the memcpy stays in bounds.
ds_guid make_guid(UINT32 d1, UINT16 d2, UINT16 d3, const UINT8 (&d4)[8])
{
    ds_guid g;
    g.data1 = d1;
    g.data2 = d2;
    g.data3 = d3;
    std::memcpy(g.data4, d4, 8);
    return g;
}

ds_guid rgb_guid(UINT32 d1)
{
    return make_guid(d1, 0x524F, 0x11CE, rgb_tail);
}

constexpr UINT32 fcc(char a, char b, char c, char d)
{
    return video_fourcc(a, b, c, d);
}

struct subtype_row {
    ds_guid subtype;
    INT32 format;
};

// The subtypes get_media_info knows, in the order they are compared.
const subtype_row* subtype_rows(size_t& n)
{
    // Built at the first call rather than at start-up, because the rows copy subtype_rgb8 and its
    // siblings, which are themselves filled at run time further down this unit.
    static const subtype_row rows[] = {
        {fourcc_guid(fcc('U', 'Y', 'V', 'Y')), qvk::UYVY},
        {fourcc_guid(fcc('v', '2', '1', '0')), qvk::V210},
        {fourcc_guid(fcc('I', '4', '2', '0')), qvk::I420},
        {subtype_rgb8, qvk::RED_INT8},
        {fourcc_guid(fcc('Y', 'U', 'Y', '2')), qvk::YUV_422},
        {fourcc_guid(fcc('Y', 'V', 'Y', 'U')), qvk::YVYU},
        {fourcc_guid(fcc('Y', '2', '1', '1')), qvk::Y211},
        {subtype_rgb565, qvk::RGB_565},
        {subtype_rgb555, qvk::RGB_555},
        {subtype_rgb24, qvk::BGR_INT8},
        {subtype_rgb32, qvk::BGRA_INT8},
        {fourcc_guid(fcc('H', 'D', 'Y', 'C')), qvk::HDYC},
        {fourcc_guid(fcc('I', 'Y', 'U', 'V')), qvk::IYUV},
        {fourcc_guid(fcc('Y', 'V', 'U', '9')), qvk::YVU9},
        {fourcc_guid(fcc('Y', '4', '1', '1')), qvk::YUV_411},
        {fourcc_guid(fcc('Y', '4', '1', 'P')), qvk::Y41P},
    };
    n = std::size(rows);
    return rows;
}

// The names are string literals, so get_media_info can hand the pointer out without anyone owning
// it.
C_PCHAR format_block_name(ds_format_type t)
{
    switch (t) {
    case ds_format_type::dv_info: return "DvInfo";
    case ds_format_type::mpeg_video: return "MPEG1VIDEOINFO";
    case ds_format_type::mpeg2_video: return "MPEG2VIDEOINFO";
    case ds_format_type::video_info2: return "VIDEOINFOHEADER2";
    case ds_format_type::wave_format_ex: return "WAVEFORMATEX";
    case ds_format_type::none: return "None";
    default: return "Unknown";
    }
}

// V4L2 fourcc, subtype and bits per pixel of the formats that have one.
struct v4l2_row {
    // Key of the forward lookup. Several keys may share one subtype, as the three 32-bit layouts
    // do.
    UINT32 v4l2;
    ds_guid subtype;
    UINT16 bits;
    // 0 for the RGB and grey rows, otherwise the FOURCC of the subtype, which can differ from the
    // V4L2 code: YU12 is stored as I420.
    UINT32 compression;
};

const v4l2_row* v4l2_rows(size_t& n)
{
    // Row order matters for the reverse lookup: v4l2_fourcc_of(subtype_rgb32) gives BGR32 because
    // that row stands before XBGR32 and ABGR32.
    static const v4l2_row rows[] = {
        {video_fmt::YUYV, fourcc_guid(fcc('Y', 'U', 'Y', '2')), 16, fcc('Y', 'U', 'Y', '2')},
        {video_fmt::UYVY, fourcc_guid(fcc('U', 'Y', 'V', 'Y')), 16, fcc('U', 'Y', 'V', 'Y')},
        {video_fmt::YVYU, fourcc_guid(fcc('Y', 'V', 'Y', 'U')), 16, fcc('Y', 'V', 'Y', 'U')},
        {video_fmt::Y41P, fourcc_guid(fcc('Y', '4', '1', 'P')), 12, fcc('Y', '4', '1', 'P')},
        {video_fmt::BGR24, subtype_rgb24, 24, 0},
        {video_fmt::BGR32, subtype_rgb32, 32, 0},
        {video_fmt::XBGR32, subtype_rgb32, 32, 0},
        {video_fmt::ABGR32, subtype_rgb32, 32, 0},
        {video_fmt::RGB565, subtype_rgb565, 16, 0},
        {video_fmt::RGB555, subtype_rgb555, 16, 0},
        {video_fmt::GREY, subtype_rgb8, 8, 0},
        {video_fmt::YU12, fourcc_guid(fcc('I', '4', '2', '0')), 12, fcc('I', '4', '2', '0')},
        {video_fmt::NV12, fourcc_guid(video_fmt::NV12), 12, video_fmt::NV12},
        {video_fmt::MJPG, fourcc_guid(video_fmt::MJPG), 24, video_fmt::MJPG},
    };
    n = std::size(rows);
    return rows;
}

}  // namespace

// The code becomes data1 unchanged and the rest is fixed, so fourcc_from_guid can read it back
// without a table.
ds_guid fourcc_guid(UINT32 fourcc)
{
    return make_guid(fourcc, 0x0000, 0x0010, fourcc_tail);
}

const ds_guid subtype_rgb8 = rgb_guid(0xE436EB7A);
const ds_guid subtype_rgb565 = rgb_guid(0xE436EB7B);
const ds_guid subtype_rgb555 = rgb_guid(0xE436EB7C);
const ds_guid subtype_rgb24 = rgb_guid(0xE436EB7D);
const ds_guid subtype_rgb32 = rgb_guid(0xE436EB7E);

void get_media_info(const ds_media_type& type, ds_media_info& info)
{
    // Only a video_info block carries size, depth and frame time. For other kinds just the name is
    // written, and the remaining fields of info keep the values the caller put there.
    if (type.format_type != ds_format_type::video_info) {
        info.format_name = format_block_name(type.format_type);
        return;
    }
    info.width = type.width;
    info.height = type.height;
    // Rounds a row up to a multiple of four bytes. For 24 bits and a width of 5: 120 + 31 = 151,
    // shifted right by 3 is 18, and clearing the low two bits gives 16 for 15 bytes of pixels.
    info.stride = ((static_cast<INT32>(type.bit_count) * type.width + 31) >> 3) & ~3;
    info.fps = static_cast<FLOAT32>(frame_rate_from_time_per_frame(static_cast<double>(type.avg_time_per_frame)));
    // Set before the search so that a reused record can't keep the format of an earlier call when
    // no row matches.
    info.pixel_format = qvk::UNKNOWN;
    size_t n = 0;
    const subtype_row* rows = subtype_rows(n);
    bool found = false;
    for (size_t i = 0; i < n && !found; i++)
        if (rows[i].subtype == type.subtype) {
            info.pixel_format = rows[i].format;
            found = true;
        }
    // NV12 and MJPG have rows in the V4L2 table but none in subtype_rows, so a camera can deliver
    // them and still end here with UNKNOWN. Other subtypes are printed as a GUID to identify them.
    if (!found) {
        if (type.subtype == fourcc_guid(video_fmt::NV12))
            print_error("video format is NV12 but unsupported on QUORVEL for now");
        else if (type.subtype == fourcc_guid(video_fmt::MJPG))
            print_error("video format is MJPG but unsupported on QUORVEL for now");
        else
            print_guid(type.subtype);
    }
    // The entry is also looked up for UNKNOWN, so format_name comes from the pixel-format table in
    // every video_info case. The depth check below skips UNKNOWN, which has no depth to compare.
    const pixel_format_entry& entry = pixel_format_get(info.pixel_format);
    info.format_name = entry.name;
    print_debug("%s() Identified a media with format %.128s", "ds_helper::get_media_info", info.format_name);
    if (info.pixel_format != qvk::UNKNOWN && entry.bits_per_pixel != type.bit_count)
        debug_break("windows say %d bits by pixel and Quorvel say %d", type.bit_count, entry.bits_per_pixel);
}

ds_media_type media_type_of_v4l2(UINT32 fourcc, INT32 width, INT32 height, INT32 size_image, UINT32 interval_num,
                                 UINT32 interval_den)
{
    ds_media_type t;
    t.format_type = ds_format_type::video_info;
    // Defaults for a code without a row: it keeps its own FOURCC as subtype and compression, and
    // bit_count stays 0. A matching row overwrites all three.
    t.subtype = fourcc_guid(fourcc);
    t.compression = fourcc;
    size_t n = 0;
    const v4l2_row* rows = v4l2_rows(n);
    for (size_t i = 0; i < n; i++)
        if (rows[i].v4l2 == fourcc) {
            t.subtype = rows[i].subtype;
            t.bit_count = rows[i].bits;
            t.compression = rows[i].compression;
            break;
        }
    t.width = width;
    t.height = height;
    // A negative size would turn into a huge unsigned number, so anything not positive is stored
    // as 0.
    t.image_size = size_image > 0 ? static_cast<UINT32>(size_image) : 0;
    // Seconds per frame in units of 100 ns: 1/30 gives 333333. The product is made in double, so a
    // large numerator can't overflow. With a zero denominator the time stays 0, which
    // frame_rate_from_time_per_frame reads as 0 fps.
    if (interval_den != 0)
        t.avg_time_per_frame = std::llround(10000000.0 * interval_num / interval_den);
    return t;
}

// Not an exact inverse of media_type_of_v4l2: layouts that share a subtype come back as the first
// of them, and a code that had no row comes back as 0.
UINT32 v4l2_fourcc_of(const ds_guid& subtype)
{
    size_t n = 0;
    const v4l2_row* rows = v4l2_rows(n);
    for (size_t i = 0; i < n; i++)
        if (rows[i].subtype == subtype)
            return rows[i].v4l2;
    return 0;
}

namespace {

// context must be the very ds_sample_callback pointer given to set_frame_callback, since the cast
// from void* checks nothing. The time is in seconds of the steady clock, good for differences
// between frames but not as a date. The callback's result is dropped.
void frame_to_callback(void* context, const video_frame& frame)
{
    const double t =
        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    static_cast<ds_sample_callback*>(context)->sample_cb(t, frame.data, frame.bytes, frame.sequence);
}

}  // namespace

bool set_callback(ds_sample_callback* callback, video_device* grabber, bool install)
{
    // Without a device there is nothing to remove, so a removal succeeds and only an installation
    // fails.
    if (grabber == nullptr) {
        if (install)
            print_error("%s in %s()", "we shouldn't be here anyway : no sample_grabber !!", "ds_helper::set_callback");
        return !install;
    }
    if (!install) {
        if (!grabber->set_frame_callback(nullptr, nullptr))
            print_error("%s, %s in %s()", "DirectShow could not clear callback !!",
                        hresult_text(hresult_of_errno(grabber->last_errno())).c_str(), "ds_helper::set_callback");
        else
            print_good_news("DirectShow callback cleared");
        return true;
    }
    if (callback == nullptr) {
        print_error("%s, %s in %s()", "DirectShow, could not query callback !!", hresult_text(DS_E_FAIL).c_str(),
                    "ds_helper::set_callback");
        return false;
    }
    // The device keeps the bare pointer as its context, so the callback object has to outlive the
    // installation.
    if (!grabber->set_frame_callback(frame_to_callback, callback)) {
        print_error("%s, %s in %s()", "DirectShow could not set callback !!",
                    hresult_text(hresult_of_errno(grabber->last_errno())).c_str(), "ds_helper::set_callback");
        return false;
    }
    print_good_news("DirectShow callback set");
    return true;
}

namespace {

// Codes made from an errno: severity and customer bits, the errno below.
constexpr UINT32 ERRNO_BASE = 0xA0000000u;

}  // namespace

// Keeps the low 16 bits: errno 19 becomes 0xA0000013. The top bit makes the result negative, so
// even errno 0 reads as a failure.
HRESULT_QVK hresult_of_errno(INT32 err)
{
    return static_cast<HRESULT_QVK>(ERRNO_BASE | (static_cast<UINT32>(err) & 0xFFFFu));
}

ds_text hresult_text(HRESULT_QVK code)
{
    ds_text t;
    const UINT32 u = static_cast<UINT32>(code);
    // Tested in order: the general failure, then codes made by hresult_of_errno, then the rest. A
    // code with an errno of 0 goes to the last branch and is shown in hexadecimal.
    if (code == DS_E_FAIL) {
        std::snprintf(t.text, sizeof t.text, "%s", "operation failed");
    } else if ((u & 0xFFFF0000u) == ERRNO_BASE && (u & 0xFFFFu) != 0) {
        char buffer[128];
        buffer[0] = 0;
        // This form of strerror_r returns the text and may leave buffer untouched, so the returned
        // pointer is copied, not the buffer.
        const char* m = strerror_r(static_cast<int>(u & 0xFFFFu), buffer, sizeof buffer);
        std::snprintf(t.text, sizeof t.text, "%s", m != nullptr ? m : "");
    } else {
        std::snprintf(t.text, sizeof t.text, "error unknown or implemented 0x%08X", u);
    }
    return t;
}

void print_guid(const ds_guid& g)
{
    print_debug("Guid is %08lX-%04hX-%04hX-%02hhX%02hhX-%02hhX%02hhX%02hhX%02hhX%02hhX%02hhX",
                static_cast<unsigned long>(g.data1), g.data2, g.data3, g.data4[0], g.data4[1], g.data4[2],
                g.data4[3], g.data4[4], g.data4[5], g.data4[6], g.data4[7]);
    char text[512];
    std::snprintf(text, sizeof text, "{%08lX-%04hX-%04hX-%02hhX%02hhX-%02hhX%02hhX%02hhX%02hhX%02hhX%02hhX}",
                  static_cast<unsigned long>(g.data1), g.data2, g.data3, g.data4[0], g.data4[1], g.data4[2],
                  g.data4[3], g.data4[4], g.data4[5], g.data4[6], g.data4[7]);
    print_good_news("GUID : %s", text);
    char fourcc[5];
    // A GUID that is not a FOURCC one gives 0 here, and its text is then empty.
    fourcc_to_text(fourcc_from_guid(g), fourcc);
    print_good_news("FOURCC : %s", fourcc);
}

bool is_fourcc_guid(const ds_guid& g)
{
    return g.data2 == 0x0000 && g.data3 == 0x0010 && std::memcmp(g.data4, fourcc_tail, 8) == 0;
}

UINT32 fourcc_from_guid(const ds_guid& g)
{
    return is_fourcc_guid(g) ? g.data1 : 0;
}

UINT32 guid_data1(const ds_guid& g)
{
    return g.data1;
}

// The lowest byte is the first character: 0x32595559 gives 59, 55, 59, 32, which reads YUY2.
void fourcc_to_text(UINT32 fourcc, char out[5])
{
    for (int i = 0; i < 4; i++)
        out[i] = static_cast<char>((fourcc >> (8 * i)) & 0xFF);
    out[4] = 0;
}

// Rounds to three decimals, halves away from zero, by adding 5 in the fourth decimal before
// cutting. For 23.976043: 239760.43 + 5 = 239765.43, a tenth of it cut to 23976, giving 23.976.
// The sign test makes negative values round the same way.
double round_thousandth(double x)
{
    return std::trunc((x * 10000.0 + (x < 0 ? -5.0 : 5.0)) * 0.1) * 0.001;
}

double frame_rate_from_time_per_frame(double t)
{
    return t != 0.0 ? round_thousandth(10000000.0 / t) : 0.0;
}

}  // namespace ds_helper
