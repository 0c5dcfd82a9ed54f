#pragma once
// ds_helper: what the camera kinds (and the movie players) share about a
// connection's media type: the frame format of a media type in the system's
// pixel-format terms, the frame callback of a capture device (the sample
// grabber's part), GUID and FOURCC texts, and the texts of result codes.
// Media types are this system's own records, made from what a V4L2 device
// reports (ds_media_type_of_v4l2). No state: any thread, but set_callback,
// which runs on the thread that starts or stops the device.
#include "base/types.h"

class video_device;

// A 128-bit identifier, as the media types name their kinds.
struct ds_guid {
    UINT32 data1 = 0;
    UINT16 data2 = 0, data3 = 0;
    UINT8 data4[8] = {};
    bool operator==(const ds_guid& o) const;
};

// Kinds of format block a media type carries.
enum class ds_format_type : INT32 {
    none = 0,  // no block (or a null identifier)
    video_info,
    dv_info,
    mpeg_video,
    mpeg2_video,
    video_info2,
    wave_format_ex,
    unknown,
};

// A media type: its subtype and, for a video-info block, the bitmap
// header's fields and the time per frame.
struct ds_media_type {
    ds_guid subtype;
    ds_format_type format_type = ds_format_type::none;
    INT32 width = 0;
    INT32 height = 0;           // signed as the block gives it
    UINT16 bit_count = 0;
    UINT32 compression = 0;     // FOURCC of the header, 0 for uncompressed RGB
    UINT32 image_size = 0;
    INT64 avg_time_per_frame = 0;  // 100-nanosecond units
};

// What get_media_info fills. Callers start from these values.
struct ds_media_info {
    INT32 pixel_format = 50;  // qvk::PIXEL_FORMAT, 50 "Unknown"
    INT32 width = 0;
    INT32 height = 0;
    INT32 stride = 0;
    FLOAT32 fps = 0.0f;
    C_PCHAR format_name = nullptr;
};

// A result code's text, formatted for each call (valid while the record lives).
struct ds_text {
    char text[160] = {};
    C_PCHAR c_str() const { return text; }
};

// Result codes: 0 success, a negative value a failure.
typedef INT32 HRESULT_QVK;
constexpr HRESULT_QVK DS_S_OK = 0;
constexpr HRESULT_QVK DS_E_FAIL = static_cast<HRESULT_QVK>(0x80004005u);
constexpr HRESULT_QVK DS_E_NOTIMPL = static_cast<HRESULT_QVK>(0x80004001u);
constexpr HRESULT_QVK DS_E_INVALIDARG = static_cast<HRESULT_QVK>(0x80070057u);

// The object a device hands its frames to (the sample-grabber callback).
class ds_sample_callback {
public:
    virtual ~ds_sample_callback() = default;
    // One frame; the data is valid for the call. On the device's stream
    // thread, or the thread that grabs.
    virtual HRESULT_QVK sample_cb(double sample_time, const UINT8* data, UINT32 bytes, UINT32 sequence) = 0;
};

namespace ds_helper {

// Subtypes.
ds_guid fourcc_guid(UINT32 fourcc);
extern const ds_guid subtype_rgb8, subtype_rgb565, subtype_rgb555, subtype_rgb24, subtype_rgb32;

// The frame format of a connection's media type (see ds_media_info); prints
// the lines of an unsupported or unexpected format.
void get_media_info(const ds_media_type& type, ds_media_info& info);

// The media type of a V4L2 format (fourcc, size, bytes of a frame, seconds
// per frame): YUYV is YUY2, BGR24 RGB24, YU12 I420, GREY RGB8, the 32-bit
// blue-first layouts RGB32; others keep their FOURCC.
ds_media_type media_type_of_v4l2(UINT32 fourcc, INT32 width, INT32 height, INT32 size_image, UINT32 interval_num,
                                 UINT32 interval_den);
// The V4L2 fourcc of a subtype (the reverse of the above), 0 when none.
UINT32 v4l2_fourcc_of(const ds_guid& subtype);

// Installs (install true) or removes the callback of a device's frames;
// true on success (a removal is true whatever happens, after its line).
bool set_callback(ds_sample_callback* callback, video_device* grabber, bool install);

// The text of a result code: the platform's error text for a code made from
// an errno (hresult_of_errno), "operation failed" for E_FAIL, else
// "error unknown or implemented 0x%08X".
ds_text hresult_text(HRESULT_QVK code);
// The result code of an errno.
HRESULT_QVK hresult_of_errno(INT32 err);

// Prints the GUID (debug), its text form and its FOURCC (good news).
void print_guid(const ds_guid& guid);

// Value functions.
bool is_fourcc_guid(const ds_guid& guid);
UINT32 fourcc_from_guid(const ds_guid& guid);
UINT32 guid_data1(const ds_guid& guid);
// Writes the four bytes, lowest first, and a terminating zero (5 bytes).
void fourcc_to_text(UINT32 fourcc, char out[5]);
double round_thousandth(double x);
double frame_rate_from_time_per_frame(double t);

}  // namespace ds_helper
