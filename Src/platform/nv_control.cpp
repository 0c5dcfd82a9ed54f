// The NV-CONTROL X extension bound at run time (nv_control.h): the entry
// points, the connection and the board's attributes. View thread only.
#include "platform/nv_control.h"

#include <X11/Xlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/library.h"
#include "platform/monitors.h"
#include "platform/system_error.h"

// Binds the entry points of the NV-CONTROL client library at run time and answers queries about
// the board and its displays through them. One file-wide record holds the library, the entry
// points, the X connection and the screen number. Opening fills it in that order, and the
// connection is stored only once a screen has been accepted, because the readers and setters test
// the connection alone before they call through the table. Closing drops the connection but keeps
// the library bound, so the next open goes straight to the X server. Values that a query refuses
// come out as -1 or as empty text.
C_PCHAR nv_control_library = "libXNVCtrl.so.0";

namespace {

// The extension's attribute numbers used here.
constexpr unsigned int NV_CTRL_BUS_TYPE = 5;
constexpr unsigned int NV_CTRL_VIDEO_RAM = 6;
constexpr unsigned int NV_CTRL_SYNC_TO_VBLANK = 9;
constexpr unsigned int NV_CTRL_FSAA_MODE = 11;
constexpr unsigned int NV_CTRL_BUS_RATE = 224;
constexpr unsigned int NV_CTRL_IMAGE_SHARPENING = 52;
constexpr unsigned int NV_CTRL_REFRESH_RATE = 235;    // 1/100 Hz
constexpr unsigned int NV_CTRL_REFRESH_RATE_3 = 260;  // 1/1000 Hz
constexpr unsigned int NV_CTRL_STRING_DISPLAY_DEVICE_NAME = 4;
constexpr unsigned int NV_CTRL_STRING_CURRENT_MODELINE = 9;
constexpr unsigned int NV_CTRL_STRING_DISPLAY_NAME_TYPE_BASENAME = 46;
constexpr unsigned int NV_CTRL_STRING_DISPLAY_NAME_RANDR = 51;
constexpr unsigned int NV_CTRL_STRING_SLI_MODE = 28;  // "FALSE" when SLI is off, else the mode's name
constexpr unsigned int NV_CTRL_BINARY_DATA_EDID = 0;
constexpr unsigned int NV_CTRL_BINARY_DATA_GPUS_USED_BY_LOGICAL_XSCREEN = 11;
constexpr unsigned int NV_CTRL_BINARY_DATA_DISPLAYS_ENABLED_ON_XSCREEN = 17;
constexpr int NV_CTRL_TARGET_TYPE_X_SCREEN = 0;
constexpr int NV_CTRL_TARGET_TYPE_GPU = 1;
constexpr int NV_CTRL_TARGET_TYPE_DISPLAY = 8;
// The type tag in nv_valid_values that makes its u.range member the one to read.
constexpr int ATTRIBUTE_TYPE_RANGE = 4;

// The library's record of an attribute's valid values.
struct nv_valid_values {
    // Tells which member of the union is filled. The library writes the whole record through a
    // pointer, so the order and widths of the fields are part of its binary interface and can't be
    // changed freely.
    int type;
    union {
        struct {
            std::int64_t min;
            std::int64_t max;
        } range;
        struct {
            unsigned int ints;
        } bits;
    } u;
    unsigned int permissions;
};
constexpr unsigned int NV_CTRL_STRING_PRODUCT_NAME = 0;
constexpr unsigned int NV_CTRL_STRING_NVIDIA_DRIVER_VERSION = 3;

// The slots are filled by casts from untyped symbols, so a wrong parameter here would still
// compile and only go wrong at the call. The plain calls address an X screen by number, while the
// target calls take a target type and an id of that type. The unsigned int just before the
// attribute is a display mask, passed as 0 throughout.
struct nv_entries {
    Bool (*query_extension)(Display*, int*, int*) = nullptr;
    Bool (*is_nv_screen)(Display*, int) = nullptr;
    Bool (*query_attribute)(Display*, int, unsigned int, unsigned int, int*) = nullptr;
    Bool (*query_string)(Display*, int, unsigned int, unsigned int, char**) = nullptr;
    void (*set_attribute)(Display*, int, unsigned int, unsigned int, int) = nullptr;
    Bool (*query_target_attribute)(Display*, int, int, unsigned int, unsigned int, int*) = nullptr;
    Bool (*query_target_string)(Display*, int, int, unsigned int, unsigned int, char**) = nullptr;
    Bool (*query_target_binary)(Display*, int, int, unsigned int, unsigned int, unsigned char**, int*) = nullptr;
    Bool (*query_valid_target_values)(Display*, int, int, unsigned int, unsigned int, nv_valid_values*) = nullptr;
    void (*set_target_attribute)(Display*, int, int, unsigned int, unsigned int, int) = nullptr;
    Bool (*query_target_count)(Display*, int, int*) = nullptr;
};

// The library can be bound while display is null, after a close or a failed connection. A non-null
// display means that all entries are bound and that screen is valid. Assigning a fresh nv_state
// only forgets the handles, so the library has to be closed before that.
struct nv_state {
    void* library = nullptr;
    std::string library_name;  // the file the library was bound from
    nv_entries calls;
    Display* display = nullptr;
    int screen = -1;
};
nv_state nv;

// Casts one symbol to the type of the slot it fills. A missing symbol leaves the slot null and
// gives false, which stops the chain of binds in nv_control_open.
template <typename T>
bool bind(T& slot, C_PCHAR name)
{
    slot = reinterpret_cast<T>(system_library_symbol(nv.library, name));
    return slot != nullptr;
}

// A text attribute of the open screen. The library allocates the text and leaves it to the caller
// to free with XFree, so it is copied first. A refused query and an empty answer both give "".
std::string string_attribute(unsigned int attribute)
{
    char* text = nullptr;
    std::string out;
    if (nv.calls.query_string(nv.display, nv.screen, 0, attribute, &text) && text)
        out = text;
    if (text)
        XFree(text);
    return out;
}

// A refused query gives -1, which the caller can't tell from an attribute whose value is -1.
INT32 int_attribute(unsigned int attribute)
{
    int value = 0;
    return nv.calls.query_attribute(nv.display, nv.screen, 0, attribute, &value) ? value : -1;
}

std::string display_string(INT32 id, unsigned int attribute)
{
    char* text = nullptr;
    std::string out;
    if (nv.calls.query_target_string(nv.display, NV_CTRL_TARGET_TYPE_DISPLAY, id, 0, attribute, &text) && text)
        out = text;
    if (text)
        XFree(text);
    return out;
}

INT32 display_int(INT32 id, unsigned int attribute)
{
    int value = 0;
    return nv.calls.query_target_attribute(nv.display, NV_CTRL_TARGET_TYPE_DISPLAY, id, 0, attribute, &value) ? value
                                                                                                             : -1;
}

// A list of target numbers that the X screen answers as binary data: a
// 32-bit count, then as many 32-bit numbers (those the data holds whole).
bool screen_id_list(unsigned int attribute, std::vector<INT32>& ids)
{
    ids.clear();
    unsigned char* data = nullptr;
    int length = 0;
    if (!nv.calls.query_target_binary(nv.display, NV_CTRL_TARGET_TYPE_X_SCREEN, nv.screen, 0, attribute, &data,
                                      &length) ||
        data == nullptr) {
        // The query can return false and still have set the pointer, so the buffer is freed on
        // this way out too.
        if (data)
            XFree(data);
        return false;
    }
    // The numbers are copied out with memcpy because a byte buffer promises no alignment for
    // 32-bit reads. An answer shorter than 4 bytes leaves the count at 0 and gives an empty list
    // that still counts as read.
    std::uint32_t count = 0;
    if (length >= 4)
        std::memcpy(&count, data, 4);
    // Both the stated count and the received length bound the loop, so a count too large for the
    // data can't lead past its end. With length 12 and count 5, i = 1 needs 4 + 8 = 12 bytes and
    // passes, i = 2 needs 16 and stops, which gives two ids. The sum is 64 bits wide so that it
    // can't wrap.
    for (std::uint32_t i = 0; i < count && 4 + 4 * (static_cast<INT64>(i) + 1) <= length; i++) {
        std::uint32_t id = 0;
        std::memcpy(&id, data + 4 + 4 * i, 4);
        ids.push_back(static_cast<INT32>(id));
    }
    XFree(data);
    return true;
}

// The visible width and height of a mode line: [tokens "::"] "name" clock
// hdisplay hsyncstart hsyncend htotal vdisplay ...
bool modeline_size(const std::string& line, INT32& width, INT32& height)
{
    const char* text = line.c_str();
    // The tokens are skipped first, so that a quote among them isn't taken for the start of the
    // mode's name.
    if (const char* tokens_end = std::strstr(text, "::"))
        text = tokens_end + 2;
    const char* open = std::strchr(text, '"');
    const char* close = open ? std::strchr(open + 1, '"') : nullptr;
    // Text without a quoted name, such as the empty text of a refused query, leaves width and
    // height as the caller set them.
    if (close == nullptr)
        return false;
    double clock = 0;
    int h = 0, hs = 0, he = 0, ht = 0, v = 0;
    // The values between the two sizes are read only to reach vdisplay, and all six must parse.
    // For "1920x1080" 148.5 1920 2008 2052 2200 1080 the result is 1920 by 1080.
    if (std::sscanf(close + 1, "%lf %d %d %d %d %d", &clock, &h, &hs, &he, &ht, &v) != 6 || h <= 0 || v <= 0)
        return false;
    width = h;
    height = v;
    return true;
}

}  // namespace

// A stage that fails sets the error text and leaves the display null, so a later call can try
// again. A missing entry point unbinds the library, while a failure to connect keeps it bound for
// the next try.
bool nv_control_open()
{
    if (nv.display)
        return true;
    // Bound again when another file is named (tests name a stand-in).
    if (nv.library && nv.library_name != nv_control_library) {
        system_library_close(nv.library);
        nv = nv_state{};
    }
    if (nv.library == nullptr) {
        nv.library = system_library_open(nv_control_library);
        if (nv.library == nullptr) {
            platform_error_set("%s", system_library_error());
            return false;
        }
        nv.library_name = nv_control_library;
        nv_entries& c = nv.calls;
        // One missing entry fails the whole open, which is why the other functions call through
        // the table without testing single pointers.
        if (!bind(c.query_extension, "XNVCTRLQueryExtension") || !bind(c.is_nv_screen, "XNVCTRLIsNvScreen") ||
            !bind(c.query_attribute, "XNVCTRLQueryAttribute") ||
            !bind(c.query_string, "XNVCTRLQueryStringAttribute") || !bind(c.set_attribute, "XNVCTRLSetAttribute") ||
            !bind(c.query_target_attribute, "XNVCTRLQueryTargetAttribute") ||
            !bind(c.query_target_string, "XNVCTRLQueryTargetStringAttribute") ||
            !bind(c.query_target_binary, "XNVCTRLQueryTargetBinaryData") ||
            !bind(c.query_valid_target_values, "XNVCTRLQueryValidTargetAttributeValues") ||
            !bind(c.set_target_attribute, "XNVCTRLSetTargetAttribute") ||
            !bind(c.query_target_count, "XNVCTRLQueryTargetCount")) {
            platform_error_set("%s", system_library_error());
            system_library_close(nv.library);
            nv = nv_state{};
            return false;
        }
    }
    // The connection stays in a local until a screen is accepted, so the failures below must close
    // it themselves.
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        platform_error_set("can't open the X display %s", std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "");
        return false;
    }
    int event_base = 0, error_base = 0;
    if (!nv.calls.query_extension(display, &event_base, &error_base)) {
        platform_error_set("the X server has no NV-CONTROL extension");
        XCloseDisplay(display);
        return false;
    }
    for (int s = 0; s < ScreenCount(display); s++)
        if (nv.calls.is_nv_screen(display, s)) {
            // The first accepted screen wins, and from here nv owns the connection until
            // nv_control_close.
            nv.display = display;
            nv.screen = s;
            return true;
        }
    platform_error_set("no X screen is driven by an NVIDIA board");
    XCloseDisplay(display);
    return false;
}

void nv_control_close()
{
    if (nv.display)
        XCloseDisplay(nv.display);
    nv.display = nullptr;
    nv.screen = -1;
}

bool nv_control_is_open()
{
    return nv.display != nullptr;
}

bool nv_control_board_read(nv_control_board& out)
{
    // The record is reset before the test, so a closed connection leaves no values of an earlier
    // read. True means only that the connection is open; single values may still be missing.
    out = nv_control_board{};
    if (nv.display == nullptr)
        return false;
    out.product = string_attribute(NV_CTRL_STRING_PRODUCT_NAME);
    out.driver = string_attribute(NV_CTRL_STRING_NVIDIA_DRIVER_VERSION);
    out.bus_type = int_attribute(NV_CTRL_BUS_TYPE);
    out.bus_rate = int_attribute(NV_CTRL_BUS_RATE);
    out.video_ram_kb = int_attribute(NV_CTRL_VIDEO_RAM);
    out.fsaa_mode = int_attribute(NV_CTRL_FSAA_MODE);
    out.sync_to_vblank = int_attribute(NV_CTRL_SYNC_TO_VBLANK);
    int gpus = 0;
    if (nv.calls.query_target_count(nv.display, NV_CTRL_TARGET_TYPE_GPU, &gpus) && gpus >= 0)
        out.gpu_count = gpus;
    out.sli_mode = string_attribute(NV_CTRL_STRING_SLI_MODE);
    // The flag tells an empty list that was read from one that was refused, as screen_gpus is
    // empty in both cases.
    out.screen_gpus_read = screen_id_list(NV_CTRL_BINARY_DATA_GPUS_USED_BY_LOGICAL_XSCREEN, out.screen_gpus);
    return true;
}

bool nv_control_sync_to_vblank_set(bool on)
{
    if (nv.display == nullptr)
        return false;
    nv.calls.set_attribute(nv.display, nv.screen, 0, NV_CTRL_SYNC_TO_VBLANK, on ? 1 : 0);
    // Xlib buffers requests and nothing here waits for a reply, so without the flush the change
    // could stay in the buffer. The setter returns no result, so true means that the request was
    // sent, not that the driver took it.
    XFlush(nv.display);
    return true;
}

bool nv_control_displays(std::vector<INT32>& ids)
{
    ids.clear();
    if (nv.display == nullptr)
        return false;
    // An answer with no displays gives true and an empty list.
    if (!screen_id_list(NV_CTRL_BINARY_DATA_DISPLAYS_ENABLED_ON_XSCREEN, ids)) {
        platform_error_set("NV-CONTROL gave no list of the screen's displays");
        return false;
    }
    return true;
}

bool nv_control_display_read(INT32 id, nv_control_display& out)
{
    out = nv_control_display{};
    if (nv.display == nullptr)
        return false;
    out.id = id;
    out.name = display_string(id, NV_CTRL_STRING_DISPLAY_NAME_RANDR);
    out.device = display_string(id, NV_CTRL_STRING_DISPLAY_DEVICE_NAME);
    out.type = display_string(id, NV_CTRL_STRING_DISPLAY_NAME_TYPE_BASENAME);
    unsigned char* edid = nullptr;
    int edid_length = 0;
    // The maker is read out while the buffer still exists, and vendor stays empty when there is no
    // EDID.
    if (nv.calls.query_target_binary(nv.display, NV_CTRL_TARGET_TYPE_DISPLAY, id, 0, NV_CTRL_BINARY_DATA_EDID, &edid,
                                     &edid_length) &&
        edid)
        monitor_edid_maker(edid, edid_length, out.vendor);
    if (edid)
        XFree(edid);
    // A mode line that can't be parsed leaves both sizes at the -1 of the fresh record.
    modeline_size(display_string(id, NV_CTRL_STRING_CURRENT_MODELINE), out.width, out.height);
    out.refresh_mhz = display_int(id, NV_CTRL_REFRESH_RATE_3);
    // The coarser attribute is the fallback, scaled from 1/100 to 1/1000 Hz: 5994 becomes 59940. A
    // refusal is tested before scaling, as it would otherwise come out as -10.
    if (out.refresh_mhz < 0) {
        const INT32 centi = display_int(id, NV_CTRL_REFRESH_RATE);
        out.refresh_mhz = centi < 0 ? -1 : centi * 10;
    }
    out.sharpening = display_int(id, NV_CTRL_IMAGE_SHARPENING);
    nv_valid_values valid{};
    // The limits are stored only for a real range that fits 32 bits. Otherwise they keep 0 and -1,
    // and a maximum below the minimum tells the caller that sharpening can't be set.
    if (out.sharpening >= 0 &&
        nv.calls.query_valid_target_values(nv.display, NV_CTRL_TARGET_TYPE_DISPLAY, id, 0, NV_CTRL_IMAGE_SHARPENING,
                                           &valid) &&
        valid.type == ATTRIBUTE_TYPE_RANGE && valid.u.range.min < valid.u.range.max &&
        valid.u.range.min >= INT32_MIN && valid.u.range.max <= INT32_MAX) {
        out.sharpening_min = static_cast<INT32>(valid.u.range.min);
        out.sharpening_max = static_cast<INT32>(valid.u.range.max);
    }
    return true;
}

bool nv_control_display_sharpening_set(INT32 id, INT32 value)
{
    if (nv.display == nullptr)
        return false;
    // The value goes out unchecked, so the caller takes its limits from nv_control_display_read.
    nv.calls.set_target_attribute(nv.display, NV_CTRL_TARGET_TYPE_DISPLAY, id, 0, NV_CTRL_IMAGE_SHARPENING, value);
    XFlush(nv.display);
    return true;
}
