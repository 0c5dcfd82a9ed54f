// The hardware and special module classes (hardware_modules.h): factories,
// construction and destruction of the touch, switcher, navigation and
// signature classes (each other class has its own file beside this one, with
// its table); the web engine binder; the list of the folder's classes. View
// thread only, but for the PQLabs library's callbacks and the Lumio read
// thread (each under its module's lock).
// Sections: touch transfer (the rows and the hand-over shared by the touch
// modules, the serial ports' opening), PQLabs, IRTouch, Kramer, Lumio,
// special, web engine binder.
#include "bdd/hardware/hardware_modules.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>

#include "base/mem.h"
#include "base/clock.h"
#include "base/print.h"
#include "base/print_repeat.h"
#include "base/spy.h"
#include "bdd/bdd_catalogue.h"
#include "bdd/bdd_errors.h"
#include "bdd/bdd_rows.h"
#include "draw/grid.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_matrix_ops.h"
#include "gol/core/gol_stack.h"
#include "bdd/hardware/bdd_datagrid.h"
#include "bdd/hardware/bdd_layer_selector.h"
#include "bdd/hardware/serial_link.h"
#include "bdd/hardware/touch_libs.h"
#include "platform/hid_api.h"
#include "platform/thread_id.h"
#include "platform/thread_native.h"
#include "platform/library.h"

using bdd_catalogue::name_rows;
using bdd_catalogue::NAME_ROW_NB;

namespace {
// The signature has no table: its factory alone, built at start-up.
c_factory_base* const signature_factory = c_bdd_signature::get_factory();
}  // namespace

// The name-row binding alone.
#define NAME_ROW_BIND(cls)     \
    void cls::param_bind()     \
    {                          \
        attach_name_param();   \
    }

// ---------------------------------------------------------------- touch transfer

c_bdd* touch_transfer::sign_in(c_bdd* module, INT32 row)
{
    // The sign-in may replace target_id, so the old value is kept to tell a changed target from an
    // unchanged one. The parameter is touched only when the target changed or was not found, which
    // spares the attachment on ordinary updates.
    const UINT32 before = target_id;
    c_bdd* found = module->blob_target_sign_in(target, target_id);
    if (target_id != before || found == nullptr) {
        c_param* p = module->_params.data ? module->_params.get_param(row) : nullptr;
        // A missing target is attached as null only when the parameter still holds something, to
        // drop the stale object; if it is already empty there is nothing to undo.
        if (p && (found || p->more))
            p->attach_obj(found);
    }
    return found;
}

// Called at the end of param_bind, once the rows exist: the target found earlier is looked up
// again by target_id and put back on the parameter. sign_in alone would not do it, since an
// unchanged target_id makes it skip the attachment.
void touch_transfer::attach(c_bdd* module, INT32 row) const
{
    if (c_param* p = module->_params.data ? module->_params.get_param(row) : nullptr)
        p->attach_obj(c_bdd::blob_target_of(target_id));
}

// Maps a position in touch units to the target's space: scale first, then shift. With size_factor
// 2, size[0] 4 and center[0] 1, an x of 0.5 gives 2 * 4 * 0.5 + 1 = 5. The half extents hw and hh
// are used as given, so callers supply them already in the target's units. The destination must
// not be null; each transfer_blobs_to tests that first.
void touch_transfer::hand(c_bdd* destination, INT32 id, FLOAT32 x, FLOAT32 y, FLOAT32 hw, FLOAT32 hh) const
{
    const FLOAT32 fx = size_factor * size[0];
    const FLOAT32 fy = size_factor * size[1];
    const FLOAT32 cx = fx * x + center[0];
    const FLOAT32 cy = fy * y + center[1];
    destination->take_blob(id, cx, cy, cx - hw, cx + hw, cy - hh, cy + hh);
}

namespace {

using namespace bdd_rows;

// The rows of the "Transfer..." group, over a touch_transfer t.
#define TOUCH_TRANSFER_ROWS(ROW, t) \
    ROW(nullptr, Group_closed, "Transfer...", 9, 0, 0, 0, nullptr, KEPT) \
    ROW(&t.target, Reference, "transfer_bdd_target", 0, 0, 0, 0, nullptr, 0) \
    ROW(&t.radius, Fp32, "transfer_blob_radius", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&t.center[0], Fp32, "transfer_center_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&t.center[1], Fp32, "transfer_center_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&t.center[2], Fp32, "transfer_center_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&t.size[0], Fp32, "transfer_size_x", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&t.size[1], Fp32, "transfer_size_y", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&t.size[2], Fp32, "transfer_size_z", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&t.size_factor, Fp32, "transfer_size_factor", 0, 1, -F_MAX, F_MAX, nullptr, 0)

// Passed to c_print_repeat::admit, which calls it back with the number of failures that were
// counted instead of printed.
void tell_repeats(C_PCHAR site, C_PCHAR text, INT32 repeats)
{
    ::print_error("%s (repeated %d times)", c_print_repeat::named(site, text), repeats);
}

// A new port opened on COM n, or null. A failed opening is told in full
// once (report set: the caller prints its line too), then only counted by
// the module's own rule; the port it failed on is kept in failed_port and
// not tried again until the port number changes or the caller clears it
// (the module's open switch cleared), never at every update.
c_serial* serial_open(c_print_repeat& failures, INT32& failed_port, INT32 speed_index, INT32 n, bool* report)
{
    *report = false;
    // The port that failed last is refused straight away, with report left false, so the caller
    // stays silent too.
    if (failed_port == n)
        return nullptr;
    *report = failures.admit("open", &tell_repeats);
    // Noted before the attempt, so that each early return below leaves the port marked as failed;
    // only a full success takes the mark off again.
    failed_port = n;
    // The serial functions are reached through pointers that may be unset. An unset one counts as
    // a failed opening, not as a crash.
    if (bdd_serial_service.make == nullptr || bdd_serial_service.open == nullptr)
        return nullptr;
    c_serial* port = bdd_serial_service.make(speed_index, 50);
    if (port == nullptr)
        return nullptr;
    // Zero means opened. On failure the port object already exists, so it must be destroyed before
    // null is returned, since the caller never sees it.
    if (bdd_serial_service.open(port, n, 0, *report) != 0) {
        bdd_serial_service.destroy(port);
        return nullptr;
    }
    failed_port = NO_FAILED_PORT;
    failures.flush();  // the failures counted before, told now
    return port;
}

// Takes the pointer by reference and leaves it null, so a second call does nothing and the update
// methods see that no port is open.
void serial_release(c_serial*& port)
{
    if (port && bdd_serial_service.destroy)
        bdd_serial_service.destroy(port);
    port = nullptr;
}

}  // namespace

// One set of serial functions for the IRTouch and Kramer modules. The reading and writing code
// tests waiting, read and write before use, so a module with an unset function goes idle.
bdd_serial_services bdd_serial_service;

// ---------------------------------------------------------------- PQLabs

namespace {

const char* const pq_prefix = "# PQLABS : ";

// The name row has no member: attach_name_param serves it. "transfer_bdd_target" is the eighteenth
// row, after 16 rows of this module's own and the "Transfer..." group row, and TARGET_ROW has to
// designate it. A row inserted above it shifts that position, which the static_assert on the total
// does not notice.
#define PQLABS_ROWS(ROW) \
    ROW(nullptr, Reference, "name_symbo", 0, 0, 0, 0, nullptr, 0) \
    ROW(&_active, Bool, "active", 1, 0, 0, 1, nullptr, 0) \
    ROW(&verbose, Bool, "verbose", 1, 0, 0, 1, nullptr, 0) \
    ROW(&open_trig, Bool, "open_trig", 1, 0, 0, 1, nullptr, 0) \
    ROW(&close_trig, Bool, "close_trig", 1, 0, 0, 1, nullptr, 0) \
    ROW(&opened, Bool, "opened", 0, 0, 0, 1, nullptr, LOCKED) \
    ROW(nullptr, Group, "Server...", 2, 0, 0, 0, nullptr, KEPT) \
    ROW(&server_ip, Reference, "server_ip", 0, 0, 0, 0, nullptr, 0) \
    ROW(&server_port, Int32, "server_port", 21555, 21555, 0, I_MAX, nullptr, 0) \
    ROW(nullptr, Group, "Info...", 6, 0, 0, 0, nullptr, KEPT) \
    ROW(&serial, String, "serial", 0, 0, 0, 0, nullptr, LOCKED) \
    ROW(&server_size_x, Int32, "server_size_x", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&server_size_y, Int32, "server_size_y", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&screen_size_x, Int32, "screen_size_x", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&screen_size_y, Int32, "screen_size_y", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&touch_nb, Int32, "touch_nb", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    TOUCH_TRANSFER_ROWS(ROW, transfer)

// The factory first, then the table: at exit the table goes first.
c_factory_base* const pqlabs_factory = c_bdd_pqlabs::get_factory();
const c_param_def pqlabs_rows[] = {PQLABS_ROWS(BDD_ROW_DEF)};
static_assert(std::size(pqlabs_rows) == c_bdd_pqlabs::ROW_NB, "one row per parameter");

// Turns a stored library address into a callable of type F. Nothing checks F against the real
// function, so the signature written at each call must match the library's exactly. The entries
// are usable only once dll_pqlabs is linked.
template <class F>
F pq_entry(INT32 index)
{
    return reinterpret_cast<F>(dll_pqlabs.entries[index]);
}

using frame_fn = void (*)(INT32, INT32, INT32, const c_bdd_pqlabs::touch_point*, void*);
using gesture_fn = void (*)(const void*, void*);
using break_fn = void (*)(void*, void*);
using error_fn = void (*)(INT32, void*);
using info_fn = void (*)(const void*, void*);
using resolution_fn = void (*)(INT32, INT32, void*);

// Installs the module's callbacks, or clears them (module null).
void pq_set_callbacks(c_bdd_pqlabs* module)
{
    // The module serves both as switch and as the user pointer the library hands back: null clears
    // each callback together with its pointer, so no callback stays installed with a stale module.
    // The library must be linked before this is called; connect() loads it first and disconnect()
    // tests it.
    const bool on = module != nullptr;
    pq_entry<void (*)(frame_fn, void*)>(c_dll_pqlabs::SetOnReceivePointFrame)(
        on ? &c_bdd_pqlabs::on_point_frame : nullptr, module);
    pq_entry<void (*)(gesture_fn, void*)>(c_dll_pqlabs::SetOnReceiveGesture)(
        on ? &c_bdd_pqlabs::on_gesture : nullptr, module);
    pq_entry<void (*)(break_fn, void*)>(c_dll_pqlabs::SetOnServerBreak)(
        on ? &c_bdd_pqlabs::on_server_break : nullptr, module);
    pq_entry<void (*)(error_fn, void*)>(c_dll_pqlabs::SetOnReceiveError)(
        on ? &c_bdd_pqlabs::on_receive_error : nullptr, module);
    pq_entry<void (*)(info_fn, void*)>(c_dll_pqlabs::SetOnGetDeviceInfo)(
        on ? &c_bdd_pqlabs::on_device_info : nullptr, module);
}

}  // namespace

BDD_CATALOGUE_FACTORY(c_bdd_pqlabs, c_bdd, "bdd_pqlabs", "PQLabs", "bdd_pqlabs", "sub_menu=\"Hardware\";")

c_bdd_pqlabs::c_bdd_pqlabs(c_factory_base* factory) : c_bdd(factory)
{
    param_init_with(pqlabs_rows, ROW_NB);
}

void c_bdd_pqlabs::param_bind()
{
    if (_params.data == nullptr)
        return;
    attach_name_param();
    // Addresses of this object's members, in the order of pqlabs_rows; group rows and the name row
    // contribute a null to keep the positions aligned.
    void* const values[] = {PQLABS_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, ROW_NB);
    // Comes after bind, because it looks up a row that must already be in place.
    transfer.attach(this, TARGET_ROW);
}

c_bdd_pqlabs::~c_bdd_pqlabs()
{
    // The library holds this object's address as its callback pointer, so the link has to be cut
    // before the members are destroyed.
    disconnect();
}

// Runs the open and close requests, publishes the touch count and keeps the transfer target up to
// date. An inactive module returns at once: its requests stay pending and an open link stays open.
void c_bdd_pqlabs::update()
{
    if (!_active)
        return;
    if (open_trig) {
        connect();
        // Cleared whatever connect() returned, so one request makes one attempt and a server that
        // is down is not tried again at each update.
        open_trig = false;
    }
    if (close_trig) {
        if (opened)
            disconnect();
        close_trig = false;
    }
    {
        // The library's callback refills touches while this runs, so even reading the size needs
        // the lock. The block ends it before the target sign-in, which does not need it.
        std::lock_guard<qvk::c_mutex> hold(touch_lock);
        touch_nb = static_cast<INT32>(touches.size());
    }
    transfer.sign_in(this, TARGET_ROW);
}

// Hands over the latest frame, then empties it, so a frame is given once and a second call before
// new data gives nothing. A touch 0.2 wide with a radius of 1 goes over with a half width of 0.1.
// The lock is held throughout, so no frame can replace the list in the middle of the loop.
void c_bdd_pqlabs::transfer_blobs_to(c_bdd* destination, C_PCHAR)
{
    if (destination == nullptr)
        return;
    std::lock_guard<qvk::c_mutex> hold(touch_lock);
    const FLOAT32 r = transfer.radius;
    for (const c_blob& t : touches)
        transfer.hand(destination, t.id, t.x, t.y, (t.x_max - t.x_min) * r * 0.5f, (t.y_max - t.y_min) * r * 0.5f);
    touches.clear();
}

// Undoes whatever connect() achieved. It tests server_linked and not opened, because connect()
// also comes here when a request fails after the link was made but before opened is set. Calling
// it with no link only resets the flags.
void c_bdd_pqlabs::disconnect()
{
    if (server_linked && dll_pqlabs.linked) {
        // Nothing may call back a module that goes away.
        pq_set_callbacks(nullptr);
        pq_entry<void (*)()>(c_dll_pqlabs::DisconnectServer)();
    }
    server_linked = false;
    opened = false;
}

// Returns 0 when the link is up, including when it already was, -1 when the library can't be
// loaded, and otherwise the library's own error code. Each failing step undoes the earlier ones,
// so a later attempt starts afresh.
INT32 c_bdd_pqlabs::connect()
{
    if (opened)
        return 0;
    if (!dll_pqlabs.linked && !dll_pqlabs.load())
        return -1;
    // Installed before connecting, so that nothing the server sends right after the link is made
    // gets lost.
    pq_set_callbacks(this);
    // An empty server_ip means a server on this same machine.
    const char* address = server_ip.len > 0 ? server_ip.c_str() : "127.0.0.1";
    INT32 err = pq_entry<INT32 (*)(const char*, INT32)>(c_dll_pqlabs::ConnectServer)(address, server_port);
    if (err != 0) {
        ::print_error(" connect server fail, socket error code : %d", err);
        // No link was made, so only the callbacks need removing; a full disconnect() is for the
        // failures further down.
        pq_set_callbacks(nullptr);
        return err;
    }
    server_linked = true;
    print_prefixed_magenta(pq_prefix, "Connected to server %s:%d", address, server_port);
    // The request: type 2 (every point's raw data), then 144 zero bytes.
    unsigned char request[4 + 144] = {};
    // Copied as bytes into the start of the zeroed block, which avoids writing an integer through
    // a char buffer's address and keeps the machine's own byte order.
    const UINT32 request_type = 2;
    std::memcpy(request, &request_type, sizeof request_type);
    err = pq_entry<INT32 (*)(const void*)>(c_dll_pqlabs::SendRequest)(request);
    if (err != 0) {
        ::print_error(" send request fail, error code: %d", err);
        disconnect();
        return err;
    }
    print_prefixed_magenta(pq_prefix, "request Raw Data succesful");
    // The size comes through on_server_resolution and not as a result. Until it has arrived,
    // on_point_frame drops its frames.
    err = pq_entry<INT32 (*)(resolution_fn, void*)>(c_dll_pqlabs::GetServerResolution)(&on_server_resolution, this);
    if (err != 0) {
        ::print_error("PQLabs couldn't get server resolution, error code: %d", err);
        disconnect();
        return err;
    }
    // Set last, so opened means that the link, the data request and the resolution request all
    // succeeded.
    opened = true;
    return 0;
}

// Called by the library with the module as user pointer. Turns a frame in server pixels into blobs
// on a 0 to 1 scale, which wait in touches for transfer_blobs_to.
void c_bdd_pqlabs::on_point_frame(INT32, INT32, INT32 count, const touch_point* points, void* module)
{
    auto* m = static_cast<c_bdd_pqlabs*>(module);
    if (m == nullptr)
        return;
    std::lock_guard<qvk::c_mutex> hold(m->touch_lock);
    // Without the server's resolution a point can't be scaled: the frame is
    // dropped.
    if (m->server_size_x <= 0 || m->server_size_y <= 0)
        return;
    // Each frame replaces the one before it, so a frame without points leaves no touch behind.
    // Frames not fetched in time are lost, never piled up.
    m->touches.clear();
    // Both sizes were found above zero, so the divisions are defined.
    const FLOAT32 ix = 1.0f / static_cast<FLOAT32>(m->server_size_x);
    const FLOAT32 iy = 1.0f / static_cast<FLOAT32>(m->server_size_y);
    for (INT32 i = 0; i < count && points; ++i) {
        const touch_point& p = points[i];
        // Points with event 2 are left out of the list, so for the receiver they are no longer
        // there.
        if (p.event == 2)
            continue;
        if (m->verbose)
            print_prefixed_magenta(pq_prefix, "PQLabs : point %d come at ( %d, %d ) width: %d, height: %d )", p.id,
                                   p.x, p.y, p.width, p.height);
        c_blob b;
        b.id = p.id + 1;
        b.valid = true;
        // The y axis is turned over: the server counts downwards and the blob upwards. On a server
        // 1920 by 1080, a point at (480, 270) gets x 0.25 and y 1 - 0.25 = 0.75.
        b.set_center_box(static_cast<FLOAT32>(p.x) * ix, 1.0f - static_cast<FLOAT32>(p.y) * iy,
                         static_cast<FLOAT32>(p.width) * ix * 0.5f, static_cast<FLOAT32>(p.height) * ix * 0.5f);
        m->touches.push_back(std::move(b));
    }
}

void c_bdd_pqlabs::on_gesture(const void*, void*) {}

void c_bdd_pqlabs::on_server_break(void*, void* module)
{
    auto* m = static_cast<c_bdd_pqlabs*>(module);
    // Acts only on a finished connection. While connect() is still at work, opened is false and
    // its own error paths do the undoing.
    if (m && m->opened)
        m->disconnect();
}

// Reports only; the link and its flags stay as they are. Three codes have a text of their own, and
// any other is printed as a socket error number.
void c_bdd_pqlabs::on_receive_error(INT32 code, void*)
{
    switch (static_cast<UINT32>(code)) {
    case 0x31000001u:
        ::print_error("PQLabs error: received invalidate data.");
        break;
    case 0x31000002u:
        ::print_error("PQLabs error: the multi-touch server is old for this client, please update the multi-touch "
                      "server.");
        break;
    case 0x31000003u:
        ::print_error("PQLabs **** some exceptions thrown from the call back functions.");
        break;
    default:
        ::print_error("PQLabs socket error, socket error code: %d", code);
        break;
    }
}

// The record is read as raw bytes: two 32-bit values at offsets 0 and 4, then the serial text from
// offset 8. It is printed even when no module is given, and stored only when there is one.
void c_bdd_pqlabs::on_device_info(const void* record, void* module)
{
    if (record == nullptr)
        return;
    const auto* bytes = static_cast<const unsigned char*>(record);
    INT32 values[2];
    // A byte copy, because the record has no declared type and its alignment is unknown.
    std::memcpy(values, bytes, sizeof values);
    // The serial number text follows the two values (at most 63 characters
    // taken, a zero ends it).
    char text[64] = {};
    // Stops at index 62 at the latest, so text[63] keeps its initial zero and the string is ended
    // even when the record's text is longer.
    for (size_t i = 0; i + 1 < sizeof text && bytes[8 + i] != 0; ++i)
        text[i] = static_cast<char>(bytes[8 + i]);
    print_prefixed_magenta(pq_prefix, "PQLabs, SerialNumber : %s,( %d, %d )", text, values[0], values[1]);
    auto* m = static_cast<c_bdd_pqlabs*>(module);
    if (m == nullptr)
        return;
    m->screen_size_x = values[0];
    m->screen_size_y = values[1];
    m->serial.set(text);
}

void c_bdd_pqlabs::on_server_resolution(INT32 width, INT32 height, void* module)
{
    print_prefixed_magenta(pq_prefix, "Server Resolution %dx%d", width, height);
    auto* m = static_cast<c_bdd_pqlabs*>(module);
    if (m == nullptr)
        return;
    // Width and height change together under the lock that on_point_frame takes, so a frame is
    // never scaled with a new width and an old height.
    std::lock_guard<qvk::c_mutex> hold(m->touch_lock);
    m->server_size_x = width;
    m->server_size_y = height;
}

// ---------------------------------------------------------------- IRTouch

namespace {

// Opens with the head rows, which attach_layer_params serves, instead of the single name row. The
// 1 to 7 range of max_touch is backed by a second limit, FINGER_NB, wherever fingers are indexed.
#define IR_TOUCH_ROWS(ROW) \
    BDD_HEAD_ROWS(ROW) \
    ROW(&_active, Bool, "active", 1, 0, 0, 1, nullptr, 0) \
    ROW(&open, Bool, "open", 1, 0, 0, 1, nullptr, 0) \
    ROW(&verbose, Bool, "verbose", 1, 0, 0, 1, nullptr, 0) \
    ROW(&com_port_nb, Int32, "com_port_nb", 0, 1, 0, I_MAX, nullptr, 0) \
    ROW(&max_touch, Int32, "max_touch", 7, 1, 1, 7, nullptr, 0) \
    TOUCH_TRANSFER_ROWS(ROW, transfer)

c_factory_base* const ir_touch_factory = c_bdd_ir_touch::get_factory();
const c_param_def ir_touch_rows[] = {IR_TOUCH_ROWS(BDD_ROW_DEF)};
static_assert(std::size(ir_touch_rows) == c_bdd_ir_touch::ROW_NB, "one row per parameter");

constexpr INT32 IR_SPEED_INDEX = 9;  // 38400 baud

FLOAT32 ir_unit(const UINT8* word)
{
    return static_cast<FLOAT32>(static_cast<FLOAT64>(word[0] | (word[1] << 8)) / 4095.0);
}

}  // namespace

BDD_CATALOGUE_FACTORY(c_bdd_ir_touch, c_bdd, "ir_touch", "IRTouch", "ir_touch", "sub_menu=\"Hardware\";")

c_bdd_ir_touch::c_bdd_ir_touch(c_factory_base* factory) : c_bdd(factory)
{
    param_init_with(ir_touch_rows, ROW_NB);
}

void c_bdd_ir_touch::param_bind()
{
    if (_params.data == nullptr)
        return;
    attach_layer_params();
    void* const values[] = {IR_TOUCH_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, ROW_NB);
    transfer.attach(this, TARGET_ROW);
}

c_bdd_ir_touch::~c_bdd_ir_touch()
{
    // Failures counted but not yet printed are told now, since the counter goes away with the
    // module.
    open_failures.flush();
    serial_delete();
}

void c_bdd_ir_touch::serial_delete()
{
    serial_release(port);
}

// Only the presence flags are dropped; the blobs keep their old content, so a finger may be read
// only when its flag is set.
void c_bdd_ir_touch::clear_fingers()
{
    for (bool& p : present)
        p = false;
}

// Three states: inactive forgets the fingers but keeps the port, switched off also closes the
// port, and otherwise the port is opened if needed and read.
void c_bdd_ir_touch::update()
{
    if (!_active) {
        clear_fingers();
        return;
    }
    if (!open) {
        clear_fingers();
        if (port)
            serial_delete();
        // Switching off forgets the failed port, so switching on again retries the same COM
        // number.
        failed_port = NO_FAILED_PORT;
        return;
    }
    if (port == nullptr) {
        bool report = false;
        port = serial_open(open_failures, failed_port, IR_SPEED_INDEX, com_port_nb, &report);
        if (port == nullptr && report)
            print_error("Can't start IRTouch on COM %d", com_port_nb);
    }
    if (port == nullptr)
        return;
    update_low();
    transfer.sign_in(this, TARGET_ROW);
}

// Reads what the port has waiting, at most BUFFER_SIZE bytes. With nothing waiting it returns
// before analyze_serial, so the fingers last seen stay present between two packets.
void c_bdd_ir_touch::update_low()
{
    INT32 n = bdd_serial_service.waiting ? bdd_serial_service.waiting(port) : 0;
    if (n <= 0)
        return;
    if (verbose)
        print_good_news("c_bdd_ir_touch::update_low(), read %d bytes from com port", n);
    if (n > BUFFER_SIZE) {
        ::print_error("c_bdd_ir_touch::update_low(), buffer too small when reading from COM port");
        n = BUFFER_SIZE;
    }
    // An unset read function counts as a failed read, and neither reaches the analysis.
    const INT32 got = bdd_serial_service.read ? bdd_serial_service.read(port, receive, static_cast<UINT32>(n)) : -1;
    if (got > 0)
        analyze_serial(receive, got);
}

// Cuts the byte stream into packets. A touch frame is 0xAA, the X count, the Y count, then 4 bytes
// for each X and each Y entry and one closing byte: 2 fingers make 4 + 4 * (2 + 2) = 20 bytes. A
// packet may be split over several reads, so its beginning is kept in assembly and the next data
// is joined to it. When one read holds several frames, the last one decides which fingers are
// present.
void c_bdd_ir_touch::analyze_serial(const UINT8* data, INT32 n)
{
    clear_fingers();
    if (data == nullptr || n <= 0)
        return;
    // The new bytes go behind those kept from the last call; what does not fit is cut off so the
    // copy stays inside the buffer.
    const INT32 room = BUFFER_SIZE - pending;
    if (n > room) {
        ::print_error("c_bdd_ir_touch::analyze_serial() : buffer too small, missing %d bytes", n - room);
        n = room;
    }
    std::memcpy(assembly + pending, data, static_cast<size_t>(n));
    const INT32 total = pending + n;
    // Reset at once, so each return below drops the remaining bytes unless wait_for_more has kept
    // them.
    pending = 0;
    INT32 c = 0;
    // Keeps the bytes from c for the next data (a frame not complete yet).
    auto wait_for_more = [&] {
        // Source and destination can overlap, which memmove allows and memcpy does not.
        std::memmove(assembly, assembly + c, static_cast<size_t>(total - c));
        pending = total - c;
    };
    auto touch_end = [&] {
        clear_fingers();
        if (verbose)
            print_good_news("IRTouch : Touch End");
        // Both forms of the end packet, AA 00 00 FF and 55 .. .. AA, are 4 bytes long.
        c += 4;
    };
    while (c < total) {
        const UINT8* at = assembly + c;
        const INT32 left = total - c;
        if (at[0] == 0xAA) {
            // The two counts must have arrived before the length can be worked out.
            if (left < 3) {
                wait_for_more();
                return;
            }
            const INT32 x_nb = at[1], y_nb = at[2];
            const INT32 length = 4 + 4 * (x_nb + y_nb);
            // Such a frame could never be completed in the buffer, so waiting for it would block
            // the stream for good. It is dropped along with whatever follows it in this data.
            if (length > BUFFER_SIZE) {
                ::print_error("IRTouch : a frame of %d bytes is longer than the buffer (%d), dropped", length,
                              BUFFER_SIZE);
                return;
            }
            if (length > left) {
                wait_for_more();
                return;
            }
            if (x_nb == 0 && y_nb == 0 && at[3] == 0xFF) {
                touch_end();
                continue;
            }
            clear_fingers();
            // The sender's count, the user's limit and the array size all bound the loop, so a
            // large count cannot write past fingers.
            const INT32 m = std::min(x_nb, std::min(max_touch, FINGER_NB));
            for (INT32 i = 0; i < m; ++i) {
                // X entries start at byte 3 and all the Y entries follow them. With x_nb 2, finger
                // 1 has its X at 3 + 4 = 7 and its Y at 3 + 4 * (2 + 1) = 15. In each entry the
                // position comes first and the size two bytes later.
                const UINT8* xw = at + 3 + 4 * i;
                const UINT8* yw = at + 3 + 4 * (x_nb + i);
                const FLOAT32 x = ir_unit(xw), sx = ir_unit(xw + 2);
                // A finger without its Y word (fewer Y words than fingers)
                // keeps y 0.
                const bool has_y = i < y_nb;
                const FLOAT32 y = has_y ? ir_unit(yw) : 0.0f, sy = has_y ? ir_unit(yw + 2) : 0.0f;
                c_blob& f = fingers[i];
                f.id = i;
                f.set_center_box(x, y, sx / 2, sy / 2);
                f.area = 0;
                f.valid = true;
                present[i] = true;
                if (verbose)
                    print_good_news("Finger %d at x = %.4f, y = %.4f, sx = %.4f, sy = %.4f", i, x, y, sx, sy);
            }
            // Steps over the whole frame, including entries beyond max_touch, so the next packet
            // starts at the right byte.
            c += length;
        } else if (at[0] == 0x55) {
            if (left < 4) {
                wait_for_more();
                return;
            }
            if (at[3] != 0xAA) {
                if (verbose)
                    ::print_error("IRTouch : unknown packet");
                return;
            }
            touch_end();
        } else {
            // With an unknown first byte the packet's length can't be known, so the rest of the
            // data is given up and reading starts afresh with the next bytes.
            if (verbose)
                ::print_error("IRTouch : unknown packet");
            return;
        }
    }
}

// Hands over each present finger under its slot number, with a fixed half size of radius / 2 and
// not the size measured by the frame. The flags are not cleared, so the same fingers go over again
// at each call until new data changes them.
void c_bdd_ir_touch::transfer_blobs_to(c_bdd* destination, C_PCHAR)
{
    if (destination == nullptr)
        return;
    const FLOAT32 h = transfer.radius * 0.5f;
    for (INT32 i = 0; i < FINGER_NB && i < max_touch; ++i)
        if (present[i])
            transfer.hand(destination, i, fingers[i].x, fingers[i].y, h, h);
}

// ---------------------------------------------------------------- Kramer

namespace {

const char* const kramer_type_labels[] = {"VS_606", nullptr};

// k counts from 1 as on the device, the array from 0: KRAMER_OUT(ROW, 3) gives &wanted[2] and the
// name "video_out_3". The #k needs a literal number, which is why the 16 uses are written out and
// not looped.
#define KRAMER_OUT(ROW, k) ROW(&wanted[k - 1], Int32, "video_out_" #k, 1, 0, 0, 16, nullptr, 0)
#define KRAMER_ROWS(ROW) \
    BDD_HEAD_ROWS(ROW) \
    ROW(&_active, Bool, "active", 1, 0, 0, 1, nullptr, 0) \
    ROW(&com_port_nb, Int32, "com_port_nb", 2, 1, 1, 32, nullptr, 0) \
    ROW(&open, Bool, "open", 1, 0, 0, 1, nullptr, 0) \
    ROW(&verbose, Bool, "verbose", 1, 0, 0, 1, nullptr, 0) \
    ROW(&inter_command_delay, Double, "inter_command_delay", 1, 0, 0, F_MAX, nullptr, 0) \
    ROW(&type, Symbolic, "type", 1, 0, 0, 0, kramer_type_labels, 0) \
    ROW(nullptr, Group, "Output...", 16, 0, 0, 0, nullptr, KEPT) \
    KRAMER_OUT(ROW, 1) KRAMER_OUT(ROW, 2) KRAMER_OUT(ROW, 3) KRAMER_OUT(ROW, 4) KRAMER_OUT(ROW, 5) \
    KRAMER_OUT(ROW, 6) KRAMER_OUT(ROW, 7) KRAMER_OUT(ROW, 8) KRAMER_OUT(ROW, 9) KRAMER_OUT(ROW, 10) \
    KRAMER_OUT(ROW, 11) KRAMER_OUT(ROW, 12) KRAMER_OUT(ROW, 13) KRAMER_OUT(ROW, 14) KRAMER_OUT(ROW, 15) \
    KRAMER_OUT(ROW, 16)

c_factory_base* const kramer_factory = c_bdd_kramer_p2k::get_factory();
const c_param_def kramer_rows[] = {KRAMER_ROWS(BDD_ROW_DEF)};
static_assert(std::size(kramer_rows) == c_bdd_kramer_p2k::ROW_NB, "one row per parameter");

constexpr INT32 KRAMER_SPEED_INDEX = 6;  // 9600 baud

}  // namespace

BDD_CATALOGUE_FACTORY(c_bdd_kramer_p2k, c_bdd, "bdd_kramer_p2k", "Kramer protocol 2000", "bdd_kramer_p2k",
                      "sub_menu=\"Hardware\";")

c_bdd_kramer_p2k::c_bdd_kramer_p2k(c_factory_base* factory) : c_bdd(factory)
{
    // -1 lies outside the 0 to 16 range of the outputs, so at first each output differs from what
    // was sent and gets its command, an input of 0 included.
    for (INT32& s : sent)
        s = -1;
    param_init_with(kramer_rows, ROW_NB);
}

void c_bdd_kramer_p2k::param_bind()
{
    if (_params.data == nullptr)
        return;
    attach_layer_params();
    void* const values[] = {KRAMER_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, ROW_NB);
}

c_bdd_kramer_p2k::~c_bdd_kramer_p2k()
{
    open_failures.flush();
    serial_delete();
}

void c_bdd_kramer_p2k::serial_delete()
{
    serial_release(port);
    opened = false;
}

// Brings the port in line with the open switch, then sends at most one switching command per call.
// An inactive module does neither and keeps its port.
void c_bdd_kramer_p2k::update()
{
    if (!_active)
        return;
    if (!open)
        failed_port = NO_FAILED_PORT;
    // After a failed opening the two still differ, so this branch is entered at each update;
    // serial_open then refuses the failed port quickly and quietly.
    if (open != opened) {
        if (!open) {
            serial_delete();
        } else if (port == nullptr) {
            bool report = false;
            port = serial_open(open_failures, failed_port, KRAMER_SPEED_INDEX, com_port_nb, &report);
            if (port == nullptr) {
                if (report)
                    print_error("Can't start serial for Kramer on COM%d:", com_port_nb);
                serial_delete();
            } else {
                opened = true;
                // The delay also counts from the opening, so the first command waits for it like
                // the others.
                last_command_time = clock_seconds_since_start();
            }
        }
    }
    if (!opened || type != 0)
        return;
    const FLOAT64 now = clock_seconds_since_start();
    // Strictly greater: even with a delay of 0, the clock must have moved since the last command.
    if (!(now - last_command_time > inter_command_delay))
        return;
    // The lowest changed output goes first, and the return after it leaves the others for later
    // calls. If outputs 1 and 4 both change, output 4 waits until the delay has passed again.
    for (INT32 k = 1; k <= SWITCHED_NB; ++k) {
        const INT32 input = wanted[k - 1];
        if (input == sent[k - 1])
            continue;
        if (verbose)
            print_verbose("Kramer switch output %d to input %d", k, input);
        // The output and input bytes have their top bit set by adding 0x80. Output 3 to input 5
        // gives 00 83 85.
        const UINT8 command[3] = {0x00, static_cast<UINT8>(0x80 + k), static_cast<UINT8>((input + 0x80) & 0xFF)};
        // Recorded as soon as it is issued and with no reply awaited, so a value goes out once,
        // until wanted changes again.
        sent[k - 1] = input;
        if (bdd_serial_service.write)
            bdd_serial_service.write(port, command, sizeof command);
        last_command_time = now;
        return;
    }
}

// ---------------------------------------------------------------- Lumio

namespace {

#define LUMIO_ROWS(ROW) \
    BDD_HEAD_ROWS(ROW) \
    ROW(&_active, Bool, "active", 1, 0, 0, 1, nullptr, 0) \
    ROW(&open, Bool, "open", 1, 0, 0, 1, nullptr, 0) \
    ROW(&verbose, Bool, "verbose", 1, 0, 0, 1, nullptr, 0) \
    ROW(&vendor_id, String, "vendor_id", 0, 0, 0, 0, nullptr, LOCKED) \
    ROW(&device_id, String, "device_id", 0, 0, 0, 0, nullptr, LOCKED) \
    ROW(&device_pathname, String, "device_pathname", 0, 0, 0, 0, nullptr, LOCKED) \
    TOUCH_TRANSFER_ROWS(ROW, transfer)

c_factory_base* const lumio_factory = c_bdd_lumio::get_factory();
const c_param_def lumio_rows[] = {LUMIO_ROWS(BDD_ROW_DEF)};
static_assert(std::size(lumio_rows) == c_bdd_lumio::ROW_NB, "one row per parameter");

constexpr FLOAT32 LUMIO_UNIT = 1.0f / 2047.0f;

// The read thread's priority: the lowest.
constexpr INT32 LUMIO_NICE_IDLE = 19;

}  // namespace

BDD_CATALOGUE_FACTORY(c_bdd_lumio, c_bdd, "bdd_lumio", "Lumio Dual Touch", "bdd_lumio", "sub_menu=\"Hardware\";")

c_bdd_lumio::c_bdd_lumio(c_factory_base* factory) : c_bdd(factory), reader("lumio")
{
    param_init_with(lumio_rows, ROW_NB);
}

void c_bdd_lumio::param_bind()
{
    if (_params.data == nullptr)
        return;
    attach_layer_params();
    void* const values[] = {LUMIO_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, ROW_NB);
    transfer.attach(this, TARGET_ROW);
}

c_bdd_lumio::~c_bdd_lumio()
{
    // Closing comes first, because it may still need the device for the mouse mode; the reader is
    // then stopped in any case, as close_device only stops it when there is a device.
    close_device();
    stop_reader();
}

void c_bdd_lumio::stop_reader()
{
    reader.stop();
}

void c_bdd_lumio::update()
{
    if (!_active)
        return;
    // The read thread is begun once, at the first active update, whether or not a device is open;
    // without one, read_report returns at once.
    if (!reader_started) {
        reader_started = true;
        reader.begin(this);
    }
    if (!open) {
        if (opened)
            close_device();
    } else if (!opened) {
        // Said at every update while open stays set: once with its object,
        // then that object's count.
        bdd_frame_error(this, "c_bdd_lumio::update", "c_bdd_lumio not implemented in x64 for now because of hid.lib");
    }
    if (opened)
        transfer.sign_in(this, TARGET_ROW);
}

// Runs on the read thread. The priority belongs to the calling thread, so it has to be set from
// here and not from begin(). A refusal is told and reading goes on.
void c_bdd_lumio::thread_step()
{
    if (!system_thread_nice_set(system_thread_id(), LUMIO_NICE_IDLE))
        print_error("Can't set Thread Priority");
    read_report();
}

void c_bdd_lumio::read_report()
{
    if (!reading || device == nullptr || hid_api::api.read == nullptr)
        return;
    UINT8 data[12];
    // One read brings at most half a report, and never more than data can hold.
    const size_t length = std::min<size_t>(report_length, sizeof data);
    const INT32 got = hid_api::api.read(device, data, length);
    if (got > 0)
        take_half(data, got);
}

// Builds a 24-byte report from two reads of 12. first_half tells which one is expected, and the
// second lands at offset 12. A first half without 0x7F in byte 1 is refused and first_half stays
// set, so the next read is tried as a first half again, which brings the pairs back in step.
void c_bdd_lumio::take_half(const UINT8* data, INT32 n)
{
    if (data == nullptr || n <= 0)
        return;
    const INT32 at = first_half ? 0 : 12;
    std::memcpy(report + at, data, static_cast<size_t>(std::min(n, 12)));
    if (first_half) {
        if (report[1] == 0x7F)
            first_half = ready = false;
        else
            ::print_error("Lumio HID wrong 1st lecture");
    } else {
        first_half = ready = true;
    }
    if (ready) {
        // Only the parsing is locked: it writes the touches that transfer_blobs_to reads from the
        // view thread.
        std::lock_guard<qvk::c_mutex> hold(lock);
        parse_report();
        ready = false;
    }
}

void c_bdd_lumio::parse_report()
{
    if (report[1] != 0x7F || report[2] != 0x9D)
        return;
    const UINT8 kind = report[3];
    if (kind != 7 && kind != 13)
        return;
    // Stores one finger if its slot is 1 or 2. The position is always updated, but the presence
    // only by states 1 and 2; another state leaves it as it was. An x of 2047 becomes 1, and y is
    // turned over, so a y of 0 becomes 1.
    auto place = [&](INT32 slot, INT32 state, INT32 x, INT32 y) {
        if (slot != 1 && slot != 2)
            return;
        c_blob& t = touches[slot - 1];
        t.x = static_cast<FLOAT32>(x) * LUMIO_UNIT;
        t.y = 1.0f - static_cast<FLOAT32>(y) * LUMIO_UNIT;
        if (state == 1)
            touch_present[slot - 1] = true;
        else if (state == 2)
            touch_present[slot - 1] = false;
    };
    const UINT8 a = report[4];
    // Byte 4 packs the state in bits 0-1, the slot in bits 2-3 and the top of x in bits 4-7. For
    // 0x35 with byte 5 at 0xFF: state 1, slot 1, x = 0x3FF = 1023, about 0.5 once scaled. The top
    // of y is the low half of byte 7, above byte 6.
    place((a >> 2) & 3, a & 3, ((a >> 4) << 8) | report[5], ((report[7] & 0x0F) << 8) | report[6]);
    if (kind == 13) {
        const UINT8 b = report[14];
        // Only kind 13 has this second finger, and its layout differs: the slot is in bits 6-7 and
        // the state in bits 4-5. Byte 16 is shared, its low half topping x and its high half
        // topping y. With bytes 15 to 17 at 10 42 08, x is 0x210 = 528 and y is 0x408 = 1032.
        place((b >> 6) & 3, (b >> 4) & 3, ((report[16] & 0x0F) << 8) | report[15],
              ((report[16] >> 4) << 8) | report[17]);
    }
}

void c_bdd_lumio::transfer_blobs_to(c_bdd* destination, C_PCHAR)
{
    if (destination == nullptr)
        return;
    const FLOAT32 h = transfer.radius * 0.5f;
    std::lock_guard<qvk::c_mutex> hold(lock);
    // Both fingers go over as blob 0, slot 0 first: the receiver keeps
    // them apart by their order only.
    for (INT32 k = 0; k < 2; ++k)
        if (touch_present[k])
            transfer.hand(destination, 0, touches[k].x, touches[k].y, h, h);
}

void c_bdd_lumio::close_device()
{
    // The reader goes first: it uses the same device and the same report buffer as set_mouse_mode.
    if (device != nullptr && reader.running.load())
        stop_reader();
    if (restore)
        set_mouse_mode();
    opened = false;
}

// Sends the two-step mode command, then reads the device's answer back until it confirms, up to
// MOUSE_MODE_TRIES times. Each try sleeps 60 ms in all, and the caller waits for it. With no
// device or missing functions the loop is skipped and the failure is reported.
bool c_bdd_lumio::set_mouse_mode()
{
    const bool io = device != nullptr && hid_api::api.send_feature_report && hid_api::api.get_feature_report;
    for (INT32 attempt = 0; io && attempt < MOUSE_MODE_TRIES; ++attempt) {
        std::memset(feature, 0, sizeof feature);
        feature[1] = 0x7F;
        feature[2] = 0x9B;
        feature[3] = 0x01;
        hid_api::api.send_feature_report(device, feature, sizeof feature);
        sleep_milliseconds(10, "sleep c_bdd_lumio::set_mouse_mode()");
        feature[3] = 0x00;
        hid_api::api.send_feature_report(device, feature, sizeof feature);
        sleep_milliseconds(50, "sleep c_bdd_lumio::set_mouse_mode() bis");
        // Wiped before each reading, so that an answer left from an earlier try can't pass for a
        // confirmation.
        std::memset(report, 0, sizeof report);
        report[0] = 0;
        hid_api::api.get_feature_report(device, report, 12);
        if (report[1] == 0x7F && report[2] == 0x9B && report[3] == 0x01 && report[4] == 0x00) {
            print_good_news("HID device in Single Touch Mode");
            // Only a confirmed change clears restore; after a failure it stays set, so the next
            // close_device tries again.
            restore = false;
            return true;
        }
    }
    ::print_error("%s() the frame did not confirm mouse mode after %d tries", "c_bdd_lumio::set_mouse_mode",
                  MOUSE_MODE_TRIES);
    return false;
}

// ---------------------------------------------------------------- special

BDD_CATALOGUE_FACTORY(c_bdd_quandrel, c_bdd, "bdd_quandrel", "quandrel navigation", "bdd_quandrel",
                      "sub_menu=\"Special\";")
namespace {

using bdd_rows::F_MAX;
using bdd_rows::KEPT;
using bdd_rows::LOCKED;

// The group counts are 7, 3, 3 and 18 and must follow any row moved between groups. Some rows
// under the "Out..." headings, such as s and t, are not LOCKED, so the heading alone does not tell
// which values can be edited.
#define QUANDREL_ROWS(ROW) \
    BDD_NAME_ROW(ROW) \
    ROW(&_active, Bool, "active", 1, 0, 0, 1, nullptr, 0) \
    ROW(&navigation_with_ship, Bool, "navigation_with_ship", 1, 0, 0, 1, nullptr, 0) \
    ROW(&freeze_position, Bool, "freeze_position", 1, 0, 0, 1, nullptr, 0) \
    ROW(&tube_channel, Int32, "tube_channel", 2, 1, 1, 1024, nullptr, 0) \
    ROW(nullptr, Group_closed, "In...", 7, 0, 0, 0, nullptr, KEPT) \
    ROW(&restart_trig, Bool, "restart_trig", 1, 0, 0, 1, nullptr, 0) \
    ROW(&forward, Fp32, "forward", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&left_right, Fp32, "left_right", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&hmd_yaw, Fp32, "hmd_yaw", 0.5f, 0, -1, 1, nullptr, 0) \
    ROW(&hmd_pitch, Fp32, "hmd_pitch", 0.5f, 0, -1, 1, nullptr, 0) \
    ROW(&hmd_roll, Fp32, "hmd_roll", 0.5f, 0, -1, 1, nullptr, 0) \
    ROW(&camera_deform, Bool, "camera_deform", 1, 0, 0, 1, nullptr, 0) \
    ROW(nullptr, Group_closed, "Out...", 3, 0, 0, 0, nullptr, KEPT) \
    ROW(&cam_yaw, Fp32, "cam_yaw", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&cam_pitch, Fp32, "cam_pitch", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&cam_roll, Fp32, "cam_roll", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(nullptr, Group_closed, "Navigation In...", 3, 0, 0, 0, nullptr, KEPT) \
    ROW(&t_size, Fp32, "t_size", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&rot_factor, Fp32, "rot_factor", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&tra_factor, Fp32, "tra_factor", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(nullptr, Group_closed, "Navigation Out...", 18, 0, 0, 0, nullptr, KEPT) \
    ROW(&s_size, Fp32, "s_size", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&s, Fp32, "s", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&s_normalized, Fp32, "s_normalized", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&y, Fp32, "y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&t, Fp32, "t", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&cam_x, Fp32, "cam_x", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&cam_y, Fp32, "cam_y", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&cam_z, Fp32, "cam_z", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&cam_target_x, Fp32, "cam_target_x", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&cam_target_y, Fp32, "cam_target_y", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&cam_target_z, Fp32, "cam_target_z", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&angle_ship, Fp32, "angle_ship", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&angle_camera, Fp32, "angle_camera", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&angle_ship_to_tube, Fp32, "angle_ship_to_tube", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&angle_camera_to_tube, Fp32, "angle_camera_to_tube", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&phase_in_front, Fp32, "phase_in_front", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&pitch, Fp32, "pitch", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&speed, Fp32, "speed", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED)

// The factory first, then the table: at exit the table goes first.
c_factory_base* const quandrel_factory = c_bdd_quandrel::get_factory();
const c_param_def quandrel_rows[] = {QUANDREL_ROWS(BDD_ROW_DEF)};
static_assert(std::size(quandrel_rows) == c_bdd_quandrel::ROW_NB, "one row per parameter");

}  // namespace

c_bdd_quandrel::c_bdd_quandrel(c_factory_base* factory) : c_bdd(factory)
{
    module_form = true;
    param_init_with(quandrel_rows, ROW_NB);
}

void c_bdd_quandrel::param_bind()
{
    if (_params.data == nullptr)
        return;
    attach_name_param();
    void* const values[] = {QUANDREL_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, ROW_NB);
}

void c_bdd_quandrel::update()
{
    // The work is done by a function set elsewhere; while it is unset, the outputs keep their
    // values.
    if (quandrel_service.update)
        quandrel_service.update(this, this, true);
}

void c_bdd_quandrel::draw()
{
    // The GL matrix and the GL layer's shadow of it move together.
    GOL::push_matrix_gl();
    // GL applies the last call first: the axes are scaled, then turned, then moved to the camera
    // position.
    GOL::translatef(cam_x, cam_y, cam_z);
    // The angle is in turns: 0.25 gives -90 degrees about the y axis.
    if (angle_camera != 0)
        GOL::rotatef(-360.0f * angle_camera, 0, 1, 0);
    INT32 axis = 0;
    FLOAT32 size[3] = {1, 1, 1};
    // When the function is unset or returns false, the size is put back to 1, since a failed call
    // may have left something in it.
    if (!(bdd_layer_service.model && bdd_layer_service.model(&axis, size)))
        size[0] = size[1] = size[2] = 1;
    GOL::scalef(size[0], size[1], size[2]);
    draw_axes_gizmo();
    GOL::pop_matrix_gl();
}

BDD_CATALOGUE_FACTORY(c_bdd_signature, c_bdd, "bdd_signature", "Signature", "bdd_signature",
                      "sub_menu=\"Internal\";")
c_bdd_signature::c_bdd_signature(c_factory_base* factory) : c_bdd(factory)
{
    // No table: the header parameter alone, so a layer can attach to it.
    param_init_with(nullptr, 0);
}

// ---------------------------------------------------------------- web engine binder

const C_PCHAR c_dll_wke::entry_names[ENTRY_NB] = {
    "wkeInit", "wkeShutdown", "wkeVersion", "wkeVersionString", "wkeCreateWebView", "wkeDestroyWebView",
};

// entries[i] receives the address for entry_names[i], so the names must stay in the order of the
// indexes used to call them.
bool c_dll_wke::resolve(bool load)
{
    return resolve_entries(load, "wke", entry_names, entries, ENTRY_NB);
}

c_dll_wke dll_wke;

c_factory_base* const* hardware_module_factories(INT32* count)
{
    // A local static, filled at the first call: each factory is asked for then, whatever order the
    // files were initialised in. The array lasts until the program ends, so callers may keep the
    // pointer but must not free it. A new module class needs its line here to be listed.
    static c_factory_base* const list[] = {
        c_bdd_emotiv::get_factory(),       c_bdd_pqlabs::get_factory(),     c_bdd_yocto::get_factory(),
        c_bdd_ir_touch::get_factory(),     c_bdd_kramer_p2k::get_factory(), c_bdd_lumio::get_factory(),
        c_bdd_pjlink::get_factory(),       c_bdd_touchco::get_factory(),    c_bdd_morvessa::get_factory(),
        c_bdd_spout2::get_factory(),       c_bdd_vicon::get_factory(),      c_bdd_web::get_factory(),
        c_bdd_dll::get_factory(),          c_bdd_watchdog::get_factory(),   c_bdd_quandrel::get_factory(),
        c_bdd_ffgl::get_factory(),         c_bdd_layer_selector::get_factory(), c_bdd_signature::get_factory(),
        c_bdd_time_watcher::get_factory(), c_bdd_datagrid::get_factory(),
    };
    // The count is optional, but the list has no null at its end, so a caller that walks it needs
    // the count.
    if (count)
        *count = static_cast<INT32>(std::size(list));
    return list;
}
