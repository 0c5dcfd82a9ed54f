// c_wacom: its factory and 29-row parameter table, the binding of the tablet
// layer, opening its context, the packet handler and the per-frame buffer
// hand-over. Packets: the message thread; the rest: the view thread.
#include "device/wacom.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "base/print.h"
#include "object/factory.h"
#include "object/param.h"
#include "platform/system_window.h"
#include "platform/tablet.h"

// Reads a pen tablet through the tablet_api backend and turns raw packets into stroke points.
// wintab_start must bind the layer and set wintab_ready before open can succeed; open derives the
// scales that the packet code multiplies by. wacom_on_message fetches a packet, and packet_take
// converts it and appends it to the write buffer under the mutex. Once a frame poll computes the
// aspect and swaps the two buffers, which leaves the new points in read for the view thread.
// wintab_stop closes the context before it unloads the layer.
bool wintab_ready = false;
INT32 wintab_devices_at_start = 0;
c_wacom* wacom_current = nullptr;

namespace {

constexpr INT32 B = param_type::Bool;
constexpr INT32 BL = param_type::Bool | PARAM_TYPE_LOCKED;
constexpr INT32 IL = param_type::Int32 | PARAM_TYPE_LOCKED;
constexpr INT32 FL = param_type::Fp32 | PARAM_TYPE_LOCKED;
constexpr INT32 G = param_type::Group | PARAM_TYPE_NOT_SAVED;
constexpr FLOAT32 F_MAX = 3.40282347e+38f;
constexpr FLOAT32 I_MIN = -2147483648.0f;
// The largest 32-bit float below 2^31 (2^31 - 128); 2147483647 itself has no exact float and would
// round up out of the INT32 range.
constexpr FLOAT32 I_MAX = 2147483520.0f;
constexpr FLOAT64 Z_SCALE = 1.0 / 533.0;

// One list expanded twice: once without the storage column for the static table, once with only
// that column for the addresses in param_bind, so row i describes value i in both. The number in a
// group row counts the rows under it (12 and 2), so a row added there changes that number as well
// as PARAM_NB. The wintab_ready and wintab_devices_at_start rows point at globals, shared by every
// tablet object.
#define WACOM_ROWS(ROW) \
    ROW(&_active, B, "active", 1, 0, 0, 1) \
    ROW(&wintab_ready, BL, "lib_open", 1, 0, 0, 1) \
    ROW(&wintab_devices_at_start, IL, "devices_nb_at_start", 0, 0, I_MIN, I_MAX) \
    ROW(&system_use_event, B, "system_use_event", 1, 0, 0, 1) \
    ROW(&want_open, B, "open", 1, 0, 0, 1) \
    ROW(&verbose, B, "verbose", 1, 0, 0, 1) \
    ROW(&verbose_message, B, "verbose_message", 1, 0, 0, 1) \
    ROW(&pressure_normal_can, BL, "pressure_normal_can", 1, 0, 0, 1) \
    ROW(&tilt_can, BL, "tilt_can", 1, 0, 0, 1) \
    ROW(&flip_uv, B, "flip_uv", 1, 1, 0, 1) \
    ROW(&size_x, FL, "size_x", 0, 0, -F_MAX, F_MAX) \
    ROW(&size_y, FL, "size_y", 0, 0, -F_MAX, F_MAX) \
    ROW(&size_z, FL, "size_z", 0, 0, -F_MAX, F_MAX) \
    ROW(nullptr, G, "Out...", 12, 0, 0, 0) \
    ROW(&raw_time, IL, "raw_time", 0, 0, I_MIN, I_MAX) \
    ROW(&raw_x, IL, "raw_x", 0, 0, I_MIN, I_MAX) \
    ROW(&raw_y, IL, "raw_y", 0, 0, I_MIN, I_MAX) \
    ROW(&raw_z, IL, "raw_z", 0, 0, I_MIN, I_MAX) \
    ROW(&x, FL, "x", 0, 0, -F_MAX, F_MAX) \
    ROW(&y, FL, "y", 0, 0, -F_MAX, F_MAX) \
    ROW(&z, FL, "z", 0, 0, -F_MAX, F_MAX) \
    ROW(&raw_pressure_norma, IL, "raw_pressure_norma", 0, 0, I_MIN, I_MAX) \
    ROW(&pressure_normal, FL, "pressure_normal", 0, 0, -F_MAX, F_MAX) \
    ROW(&eraser, BL, "eraser", 1, 0, 0, 1) \
    ROW(&rot_x, FL, "rot_x", 0, 0, -F_MAX, F_MAX) \
    ROW(&rot_y, FL, "rot_y", 0, 0, -F_MAX, F_MAX) \
    ROW(nullptr, G, "TEK...", 2, 0, 0, 0) \
    ROW(&packet_nb_this_frame, IL, "packet_nb_this_frame", 0, 0, I_MIN, I_MAX) \
    ROW(&packet_nb_processed, IL, "packet_nb_processed", 0, 0, I_MIN, I_MAX)

const c_param_def wacom_params[] = {
#define WACOM_DEF(storage, ...) {__VA_ARGS__},
    WACOM_ROWS(WACOM_DEF)
#undef WACOM_DEF
};
static_assert(sizeof(wacom_params) / sizeof(wacom_params[0]) == c_wacom::PARAM_NB, "a tablet has 29 rows");

// Reads v as 16.16 fixed point: the high half is the whole part, the low half the fraction in
// 65536ths. 0x00018000 gives 1 + 32768 / 65536 = 1.5.
FLOAT64 fix32(UINT32 v)
{
    return static_cast<FLOAT64>(v >> 16) + static_cast<FLOAT64>(v & 0xFFFF) / 65536.0;
}

// Set once the backend has loaded, even when it has no services; wintab_ready needs both.
// wintab_stop goes by this flag, so a layer that was loaded but never became ready is still
// unloaded.
bool layer_loaded = false;

}  // namespace

// Brings an angle counted in turns into 0..1. trunc cuts towards zero, so a negative v leaves a
// negative remainder that needs the extra 1: -0.25 gives 0.75, and 1.25 gives 0.25. Exactly 1 is
// kept and does not become 0.
FLOAT64 wrap_unit(FLOAT64 v)
{
    if (v >= 0 && v <= 1)
        return v;
    FLOAT64 f = v - std::trunc(v);
    if (f < 0)
        f += 1;
    return f;
}

void wintab_start()
{
    tablet_api::backend& api = tablet_api::current;
    std::string error;
    if (layer_loaded) {
        // A start after one that found the layer but no services: the
        // layer stays as it is.
        print_error("Wintab32.dll already loaded, this should not happen");
    } else {
        if (api.load == nullptr || !api.load(error)) {
            // The layer's own reason first, then what it means here.
            if (api.load == nullptr)
                error = "no tablet layer";
            print_error("Wintab32.dll LoadLibrary error : %s", error.c_str());
            print_error("Wintab not available.");
            return;
        }
        layer_loaded = true;
    }
    // The layer is there: are its services (a pen to serve)?
    if (api.available == nullptr || !api.available()) {
        print_error("WinTab Services Not Available.");
        return;
    }
    wintab_ready = true;
    wintab_devices_at_start = api.devices ? api.devices() : 0;
}

void wintab_stop()
{
    // The context goes before the layer it belongs to.
    if (wacom_current)
        wacom_current->close();
    if (layer_loaded && tablet_api::current.unload)
        tablet_api::current.unload();
    layer_loaded = false;
}

c_factory_base* c_wacom::get_factory()
{
    static c_factory<c_wacom> factory("wacom", c_tracker::get_factory(), "wacom", "wacom", nullptr);
    return &factory;
}

c_wacom::c_wacom(c_factory_base* factory) : c_tracker(factory)
{
    param_init_with(wacom_params, PARAM_NB);
}

// Closes the context first, while the object is still whole; after wintab_stop the context is
// already null and close does nothing. The global is cleared only when it points here, so deleting
// another tablet object leaves the current one in place.
c_wacom::~c_wacom()
{
    close();
    if (wacom_current == this)
        wacom_current = nullptr;
}

void c_wacom::param_bind()
{
    // Without a full table nothing is bound, as the loop below would ask for rows past its end.
    if (_params.data == nullptr || _params.nb < PARAM_NB)
        return;
    void* const values[] = {
#define WACOM_VALUE(storage, ...) storage,
        WACOM_ROWS(WACOM_VALUE)
#undef WACOM_VALUE
    };
    for (INT32 i = 0; i < PARAM_NB; i++)
        _params.get_param(i)->value = values[i];
}

// Prepares all scales before the context is opened, since packets may be handled on the message
// thread from then on. Any nonzero result makes c_tracker::update drop the wish to open.
INT32 c_wacom::open()
{
    if (!wintab_ready)
        return -1;
    tablet_api::backend& api = tablet_api::current;
    if (api.devices == nullptr || api.devices() == 0) {
        print_error("No Tablet, so no Context to open.");
        return -3;
    }
    tablet_api::device_info info;
    const bool known = api.device && api.device(info);
    // The X layer names a Wacom tablet "Wacom ...": the first five letters
    // are compared without case.
    bool wacom = known && info.name.size() >= 5;
    for (size_t k = 0; wacom && k < 5; k++)
        wacom = std::toupper(static_cast<unsigned char>(info.name[k])) == "WACOM"[k];
    // The name only chooses the message: a tablet of another make, or one without a description,
    // still goes on to the context.
    if (!wacom)
        print_error("Wacom Tablet Not Installed.");
    else
        print_good_news("Wacom Tablet is %s", info.name.c_str());
    // The test for a zero maximum guards the division below. With a maximum of 1024, a raw
    // pressure of 256 becomes 0.25.
    pressure_normal_can = known && info.has_pressure && info.pressure.max != 0;
    if (pressure_normal_can)
        pressure_scale = 1.0 / info.pressure.max;
    const UINT32 az_res = info.orientation[0].resolution;
    const UINT32 alt_res = info.orientation[1].resolution;
    // Both resolutions are divisors, so tilt is offered only when neither is zero.
    tilt_can = known && info.has_orientation && az_res != 0 && alt_res != 0;
    if (tilt_can) {
        azimuth_scale = 1.0 / fix32(az_res);
        altitude_scale = 1.0 / fix32(alt_res);
        // The highest altitude in turns, from which packet_take subtracts the measured one. With a
        // maximum of 900 and a resolution of 3600.0 this is 0.25.
        altitude_offset = info.orientation[1].max / fix32(alt_res);
    }
    // Axes: an axis the layer does not describe keeps its construction scale.
    const tablet_api::axis* axes[3] = {&info.x, &info.y, &info.z};
    FLOAT32* sizes[3] = {&size_x, &size_y, &size_z};
    const char* names[3] = {"DVC_X", "DVC_Y", "DVC_Z"};
    for (INT32 i = 0; i < 3; i++) {
        const tablet_api::axis& a = *axes[i];
        if (!known || a.max <= a.min) {
            print_error("Tablet context don't return %s info", names[i]);
            continue;
        }
        // The resolution is in counts per unit of length: a range of 0 to 20000 at 1000.0 gives a
        // size of 20. A zero resolution gives size 0, which poll answers with a square aspect.
        const FLOAT64 res = fix32(a.resolution);
        *sizes[i] = res != 0 ? static_cast<FLOAT32>((a.max - a.min) / res) : 0.0f;
        // Scaled so that the count max - 1 lands on 1: with a maximum of 5001, raw 2500 gives 0.5,
        // the middle. The test on max keeps the divisor above zero.
        if (i == 0 && a.max > 1)
            x_scale = 1.0 / (a.max - 1);
        if (i == 1 && a.max > 1)
            y_scale = 1.0 / (a.max - 1);
    }
    z_scale = Z_SCALE;
    if (!known || !info.has_pressure)
        print_error("Tablet context don't return %s info", "DVC_NPRESSURE");
    // The context's packets go to the main window.
    context = api.open ? api.open(system_window::get_main_window(), system_use_event) : nullptr;
    if (context == nullptr) {
        print_error("No Tablet context");
        print_error("Could Not Open Tablet Context.");
        return -1;
    }
    print_debug("Tablet context is %p", context);
    if (api.enable)
        api.enable(context, true);
    if (api.overlap)
        api.overlap(context, true);
    return 0;
}

// Can be called repeatedly: the context is nulled at the end, and a null context returns at once.
// The backend is called only while the layer is loaded, because the context belongs to it.
void c_wacom::close()
{
    if (!wintab_ready || context == nullptr)
        return;
    if (layer_loaded && tablet_api::current.close)
        tablet_api::current.close(context);
    context = nullptr;
}

// Converts one packet with the scales from open and the aspect from poll, then stores it. The lock
// covers only the append, so the conversion and the printing do not hold up poll.
bool c_wacom::packet_take(const tablet_api::packet& p)
{
    if (!_active)
        return false;
    tablet_point point;
    raw_time = static_cast<INT32>(p.time);
    point.time = raw_time;
    point.cursor = 1;
    const UINT32 high = p.buttons >> 16;
    if (high == 2)
        print_good_news("TBN_DOWN");
    else if (high == 1)
        print_good_news("TBN_UP");
    if (verbose)
        print_good_news("%d\t-- %d,%d,%d with %d", static_cast<INT32>(p.serial), p.x, p.y, p.z,
                        static_cast<INT32>(p.pressure));
    raw_x = p.x;
    raw_y = p.y;
    raw_z = p.z;
    const FLOAT64 u = raw_x * x_scale;
    const FLOAT64 v = raw_y * y_scale;
    z = static_cast<FLOAT32>(raw_z * z_scale);
    // Both branches centre the tablet on 0. The flipped one is a quarter turn: v drives x and u
    // drives y downwards, so u = 1, v = 0.5 gives x = 0 and y = -0.5 * aspect_y.
    if (!flip_uv) {
        x = static_cast<FLOAT32>((u - 0.5) * aspect_x);
        y = static_cast<FLOAT32>((v - 0.5) * aspect_y);
    } else {
        x = static_cast<FLOAT32>((v - 0.5) * aspect_x);
        y = static_cast<FLOAT32>((0.5 - u) * aspect_y);
    }
    if (verbose)
        print_good_news("        %g,%g,%g", static_cast<double>(x), static_cast<double>(y), static_cast<double>(z));
    point.x = x;
    point.y = y;
    point.z = z;
    if (pressure_normal_can) {
        raw_pressure_norma = static_cast<INT32>(p.pressure);
        pressure_normal = static_cast<FLOAT32>(p.pressure * pressure_scale);
        point.pressure = pressure_normal;
    }
    if (tilt_can) {
        // The sign of the altitude tells the pen end: negative means the eraser. The tilt below
        // therefore uses the absolute value.
        eraser = p.altitude < 0;
        if (eraser)
            point.cursor = 3;
        // Zero when the pen is at its highest altitude, growing as it leans. With the offset 0.25
        // and a resolution of 3600.0, an altitude of 600 or -600 gives 0.25 - 0.1667 = 0.0833.
        rot_x = static_cast<FLOAT32>(altitude_offset - std::abs(p.altitude) * altitude_scale);
        // A quarter turn less the azimuth, wrapped: 2700 at a resolution of 3600.0 gives 0.25 -
        // 0.75 = -0.5, stored as 0.5.
        rot_y = static_cast<FLOAT32>(wrap_unit(0.25 - p.azimuth * azimuth_scale));
        point.tilt = rot_x;
        point.azimuth = rot_y;
        if (verbose)
            print_good_news("\t%d->%g\t%d->%g", p.altitude, static_cast<double>(rot_x), p.azimuth,
                            static_cast<double>(rot_y));
    }
    // The write pointer itself is swapped by poll, so it must be read under the lock too, not just
    // the buffer behind it.
    mutex.lock();
    write->points.push_back(point);
    if (point.pressure > write->pressure_max)
        write->pressure_max = point.pressure;
    write->has_data = true;
    mutex.unlock();
    return true;
}

void c_wacom::poll()
{
    // Sizes not known yet (0) keep the square aspect.
    const FLOAT32 num = flip_uv ? size_y : size_x;
    const FLOAT32 den = flip_uv ? size_x : size_y;
    aspect_x = (den != 0 && num != 0) ? static_cast<FLOAT64>(num / den) : 1.0;
    aspect_y = 1.0;
    // Last frame's points go even when no new ones came. It needs no lock, as packet_take touches
    // only write, and it must come before the swap so that the message thread gets an empty
    // buffer.
    read->clear();
    mutex.lock();
    if (!write->has_data) {
        mutex.unlock();
        packet_nb_this_frame = 0;
        return;
    }
    tablet_buffer* t = write;
    write = read;
    read = t;
    mutex.unlock();
    packet_nb_this_frame = static_cast<INT32>(read->points.size());
    packet_nb_processed += packet_nb_this_frame;
}

INT32 wacom_on_message(UINT32 message, UINT64 wparam, void* lparam)
{
    c_wacom* tablet = wacom_current;
    if (!wintab_ready || tablet == nullptr)
        return 0;
    tablet_api::backend& api = tablet_api::current;
    if (message == WACOM_WM_ACTIVATE) {
        if (tablet->context == nullptr)
            return 0;
        // Only the low word holds the activation state; the high word of WM_ACTIVATE tells whether
        // the window is minimized and must not count as active.
        const bool on = (wparam & 0xFFFF) != 0;
        if (api.enable)
            api.enable(tablet->context, on);
        if (on && api.overlap)
            api.overlap(tablet->context, true);
        return 1;
    }
    if (message == WACOM_WT_PACKET) {
        // Tested before packet_get, so an inactive tablet does not fetch the packet at all.
        if (!tablet->_active)
            return 0;
        // For a packet, lparam is the context and wparam the serial number. Mismatches here and
        // below are only printed; the packet is still taken.
        if (lparam != tablet->context)
            print_debug("other tablet context");
        tablet_api::packet p;
        if (api.packet_get == nullptr || !api.packet_get(lparam, static_cast<UINT32>(wparam), p))
            return 0;
        if (p.context != lparam)
            print_debug("pb with context %p and %p", p.context, lparam);
        if (p.serial != static_cast<UINT32>(wparam))
            print_debug("pb with serial %u and %u", p.serial, static_cast<UINT32>(wparam));
        return tablet->packet_take(p) ? 1 : 0;
    }
    static const char* const names[] = {"WT_CTXOPEN",    "WT_CTXCLOSE",   "WT_CTXUPDATE",
                                        "WT_CTXOVERLAP", "WT_PROXIMITY",  "WT_INFOCHANGE",
                                        "WT_CSRCHANGE",  "WT_PACKETEXT"};
    const char* name = nullptr;
    // The bound 8 is the length of names: 0x7FF1 picks entry 0 and 0x7FF8 entry 7. A name added to
    // the list needs the bound raised.
    if (message > WACOM_WT_PACKET && message <= WACOM_WT_PACKET + 8)
        name = names[message - WACOM_WT_PACKET - 1];
    else if (message == WACOM_WT_MAX)
        name = "WT_MAX";
    if (name && tablet->verbose_message)
        print_verbose("wacom event %s", name);
    return 0;
}
