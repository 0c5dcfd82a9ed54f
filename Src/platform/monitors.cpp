// The monitors of the X display (Xinerama, else XRandR, else the screen) and
// the screen metrics. The process-wide list is filled by monitors_refresh()
// and read on the view thread; a named display's enumeration shares nothing.
#include "platform/monitors.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>

#include <X11/Xatom.h>

#include <algorithm>
#include <cmath>

#include "platform/system_window.h"

namespace {

// Holds no records at all until monitors_current() is first called, which then pads it with zero
// records. monitors_refresh() is what fills it; the screen metrics below build lists of their own
// from the display, so they neither read nor change it.
monitor_list current_list;

std::vector<monitor_record> read_monitor_rectangles(Display* d);

// XRRGetMonitors came with RandR 1.5, so the version is checked before any call to it: 1.4 is
// refused, 1.5 and 2.0 pass.
bool randr_monitors_usable(Display* d)
{
    int event_base = 0, error_base = 0, major = 0, minor = 0;
    return XRRQueryExtension(d, &event_base, &error_base) && XRRQueryVersion(d, &major, &minor) &&
           (major > 1 || (major == 1 && minor >= 5));
}

// The EDID bytes of a RandR output; empty when it has none.
std::vector<UINT8> output_edid(Display* d, RROutput output)
{
    std::vector<UINT8> out;
    // True asks for an existing atom only. None means that nobody on this server has named such a
    // property, so no output can carry one.
    Atom edid = XInternAtom(d, "EDID", True);
    if (edid == None)
        return out;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* bytes = nullptr;
    // The length of 64 counts 32-bit units, so at most 256 bytes come back: the 128-byte base
    // block and one extension block.
    if (XRRGetOutputProperty(d, output, edid, 0, 64, False, False, AnyPropertyType, &type, &format, &items, &after,
                             &bytes) == Success &&
        bytes != nullptr) {
        // With format 8 items is a number of bytes; in another format it would count wider units,
        // so the data is dropped. It is freed either way.
        if (format == 8)
            out.assign(bytes, bytes + items);
        XFree(bytes);
    }
    return out;
}

// Names and millimetre sizes of the XRandR monitors, given to the records
// that cover the same rectangle.
void add_randr_details(Display* d, std::vector<monitor_record>& records)
{
    if (!randr_monitors_usable(d))
        return;
    int n = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(d, DefaultRootWindow(d), True, &n);
    if (monitors == nullptr)
        return;
    for (monitor_record& r : records) {
        for (int i = 0; i < n; i++) {
            const XRRMonitorInfo& m = monitors[i];
            // Only an exact match of position and size counts, and the first one wins. A record
            // that matches nothing keeps its empty names and zero millimetre sizes.
            if (m.x != r.left || m.y != r.top || m.width != r.width || m.height != r.height)
                continue;
            if (char* atom_name = m.name != None ? XGetAtomName(d, m.name) : nullptr) {
                r.device_name = atom_name;
                XFree(atom_name);
            }
            if (m.noutput > 0 && m.outputs != nullptr) {
                // The first output describes the record itself and the others become clones: three
                // outputs give one EDID here and two entries in clones.
                r.edid = output_edid(d, m.outputs[0]);
                monitor_edid_name(r.edid.data(), static_cast<INT32>(r.edid.size()), r.monitor_name);
                r.clones.clear();
                for (int o = 1; o < m.noutput; o++) {
                    monitor_output clone;
                    clone.edid = output_edid(d, m.outputs[o]);
                    monitor_edid_name(clone.edid.data(), static_cast<INT32>(clone.edid.size()), clone.monitor_name);
                    r.clones.push_back(std::move(clone));
                }
            }
            r.width_mm = m.mwidth;
            r.height_mm = m.mheight;
            break;
        }
    }
    XRRFreeMonitors(monitors);
}

// The monitors of a display: Xinerama screens, else XRandR monitors, else the
// default screen; with the XRandR names and sizes where they match.
std::vector<monitor_record> read_monitors(Display* d)
{
    std::vector<monitor_record> out = read_monitor_rectangles(d);
    add_randr_details(d, out);
    return out;
}

std::vector<monitor_record> read_monitor_rectangles(Display* d)
{
    std::vector<monitor_record> out;
    int event_base = 0, error_base = 0;
    if (XineramaQueryExtension(d, &event_base, &error_base) && XineramaIsActive(d)) {
        int n = 0;
        XineramaScreenInfo* screens = XineramaQueryScreens(d, &n);
        if (screens) {
            for (int i = 0; i < n; i++)
                out.push_back(monitor_record_make(screens[i].x_org, screens[i].y_org, screens[i].width,
                                                  screens[i].height));
            XFree(screens);
        }
        // An active Xinerama that reports no screens falls through to XRandR instead of giving an
        // empty list.
        if (!out.empty())
            return out;
    }
    int major = 0, minor = 0;
    if (XRRQueryExtension(d, &event_base, &error_base) && XRRQueryVersion(d, &major, &minor) &&
        (major > 1 || (major == 1 && minor >= 5))) {
        int n = 0;
        XRRMonitorInfo* monitors = XRRGetMonitors(d, DefaultRootWindow(d), True, &n);
        if (monitors) {
            // The primary monitor first, as the system numbers them.
            for (int pass = 0; pass < 2; pass++)
                for (int i = 0; i < n; i++)
                    if ((monitors[i].primary != 0) == (pass == 0))
                        out.push_back(
                            monitor_record_make(monitors[i].x, monitors[i].y, monitors[i].width, monitors[i].height));
            XRRFreeMonitors(monitors);
        }
        if (!out.empty())
            return out;
    }
    // This last resort makes the result hold at least one rectangle, whatever the extensions
    // answered.
    int screen = DefaultScreen(d);
    out.push_back(monitor_record_make(0, 0, DisplayWidth(d, screen), DisplayHeight(d, screen)));
    return out;
}

Display* shared_display()
{
    return static_cast<Display*>(system_display());
}

}  // namespace

// The right and bottom edges lie one past the last pixel: x 1920 with width 1280 gives right 3200,
// which is also the left edge of a neighbour placed there.
monitor_record monitor_record_make(INT32 x, INT32 y, INT32 width, INT32 height)
{
    monitor_record r;
    r.left = x;
    r.top = y;
    r.right = x + width;
    r.bottom = y + height;
    r.width = width;
    r.height = height;
    return r;
}

bool monitor_edid_name(const UINT8* edid, INT32 length, std::string& out)
{
    out.clear();
    // The length check covers every read below, since the last descriptor starts at byte 108 and
    // ends before byte 126.
    if (edid == nullptr || length < 128)
        return false;
    // Four 18-byte descriptors from byte 54; a display descriptor starts
    // with three zero bytes, then its tag.
    for (INT32 at = 54; at <= 108; at += 18) {
        const UINT8* block = edid + at;
        if (block[0] != 0 || block[1] != 0 || block[2] != 0 || block[3] != 0xFC)
            continue;
        // The text takes bytes 5 to 17 of the descriptor, 13 at most, and stops early at a line
        // feed or a zero. Bytes outside printable ASCII become '?', so the name stays plain text.
        for (INT32 i = 5; i < 18 && block[i] != 0x0A && block[i] != 0; i++)
            out.push_back(block[i] >= 0x20 && block[i] < 0x7F ? static_cast<char>(block[i]) : '?');
        while (!out.empty() && out.back() == ' ')
            out.pop_back();
        // The first name descriptor decides: if it holds only blanks the answer is false, and
        // later descriptors are not tried.
        return !out.empty();
    }
    return false;
}

bool monitor_edid_maker(const UINT8* edid, INT32 length, std::string& out)
{
    out.clear();
    if (edid == nullptr || length < 128)
        return false;
    // For example, bytes 0x04 0x43 make 0x0443, whose 5-bit groups from the top are 1, 2 and 3,
    // giving "ABC".
    const UINT32 word = (static_cast<UINT32>(edid[8]) << 8) | edid[9];
    if (word & 0x8000)
        return false;
    for (INT32 shift = 10; shift >= 0; shift -= 5) {
        const UINT32 letter = (word >> shift) & 0x1F;
        if (letter < 1 || letter > 26) {
            // Letters already accepted are dropped too, so a failure never leaves part of a code
            // in out.
            out.clear();
            return false;
        }
        out.push_back(static_cast<char>('A' + letter - 1));
    }
    return true;
}

INT32 monitor_dpi(INT32 pixels, INT32 mm)
{
    if (mm <= 0 || pixels <= 0)
        return 0;
    // For example, 1920 pixels over 527 mm give 92.54, which rounds to 93.
    return static_cast<INT32>(std::lround(static_cast<double>(pixels) * 25.4 / static_cast<double>(mm)));
}

monitor_record monitor_list::at(INT32 i) const
{
    // The bound is the number of records, not of monitors, so an index in the padding is valid and
    // gives a zero record. The negative test must come before the cast to an unsigned type.
    if (i < 0 || static_cast<size_t>(i) >= records.size())
        return monitor_record();
    return records[static_cast<size_t>(i)];
}

void monitor_list::clear()
{
    count = 0;
    records.assign(MONITOR_RECORD_MIN, monitor_record());
}

void monitor_list::set(const std::vector<monitor_record>& monitors)
{
    count = static_cast<INT32>(monitors.size());
    // One record more than the monitors, for the desktop at index 0: three monitors still give 7
    // records, eight give 9.
    records.assign(std::max<size_t>(MONITOR_RECORD_MIN, monitors.size() + 1), monitor_record());
    if (monitors.empty())
        return;
    // The box starts from the first monitor, not from zero; otherwise a desktop lying wholly right
    // of or below the origin would be stretched to reach it.
    INT32 left = monitors[0].left, top = monitors[0].top;
    INT32 right = monitors[0].right, bottom = monitors[0].bottom;
    for (size_t i = 0; i < monitors.size(); i++) {
        left = std::min(left, monitors[i].left);
        top = std::min(top, monitors[i].top);
        right = std::max(right, monitors[i].right);
        bottom = std::max(bottom, monitors[i].bottom);
        records[i + 1] = monitors[i];
    }
    // For example, monitors at x -1280 (width 1280) and x 0 (width 1920) give left -1280, right
    // 1920 and width 3200.
    records[0] = monitor_record_make(left, top, right - left, bottom - top);
}

bool monitors_enumerate(monitor_list& list)
{
    Display* d = shared_display();
    if (!d) {
        list.clear();
        return false;
    }
    // The connection is the shared one, so it stays open here, unlike the private one of
    // monitors_enumerate_display().
    list.set(read_monitors(d));
    return true;
}

bool monitors_enumerate_display(C_PCHAR display_name, monitor_list& list)
{
    Display* d = XOpenDisplay(display_name);
    if (!d) {
        list.clear();
        return false;
    }
    // The records hold copies of everything read, so the list stays usable after the connection is
    // closed.
    list.set(read_monitors(d));
    XCloseDisplay(d);
    return true;
}

monitor_list& monitors_current()
{
    // An empty vector means that the list was never set, as both set() and clear() leave at least
    // MONITOR_RECORD_MIN records.
    if (current_list.records.empty())
        current_list.clear();
    return current_list;
}

bool monitors_refresh()
{
    // The list is rewritten in place, so references to its records do not survive a refresh.
    // Without a display it is cleared; the previous monitors are not kept.
    return monitors_enumerate(monitors_current());
}

// ---------------------------------------------------------------------------
// Screen metrics

INT32 screen_primary_width()
{
    Display* d = shared_display();
    if (!d)
        return 0;
    // The display is asked again on each call. Element 0 stands for the primary monitor: the
    // XRandR path puts it first, while the Xinerama path keeps the server's order.
    std::vector<monitor_record> monitors = read_monitors(d);
    return monitors.empty() ? DisplayWidth(d, DefaultScreen(d)) : monitors[0].width;
}

INT32 screen_primary_height()
{
    Display* d = shared_display();
    if (!d)
        return 0;
    std::vector<monitor_record> monitors = read_monitors(d);
    return monitors.empty() ? DisplayHeight(d, DefaultScreen(d)) : monitors[0].height;
}

INT32 screen_virtual_width()
{
    monitor_list list;
    // Record 0 is the bounding box of all monitors, so its width includes any gaps between them.
    INT32 value = monitors_enumerate(list) ? list.at(0).width : 0;
    return value > 0 ? value : screen_primary_width();
}

INT32 screen_virtual_height()
{
    monitor_list list;
    INT32 value = monitors_enumerate(list) ? list.at(0).height : 0;
    return value > 0 ? value : screen_primary_height();
}

INT32 screen_virtual_left()
{
    monitor_list list;
    // This may be negative, when a monitor lies left of the origin. Zero is a normal answer as
    // well as the one without a display, so there is no fallback as for the width.
    return monitors_enumerate(list) ? list.at(0).left : 0;
}

INT32 screen_virtual_top()
{
    monitor_list list;
    return monitors_enumerate(list) ? list.at(0).top : 0;
}

INT32 screen_monitor_count()
{
    monitor_list list;
    // With a display the count is at least 1, because the whole screen stands in when no monitors
    // are reported; 0 therefore means no display.
    return monitors_enumerate(list) ? list.count : 0;
}
