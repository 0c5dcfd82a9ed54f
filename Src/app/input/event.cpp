// Application events: the program's record of a window change, key, mouse
// action or MIDI message, and their blocks for the network. View thread only;
// block encoding uses a per-thread scratch buffer.
#include "app/input/event.h"

#include <memory>

#include "app/app_settings.h"
#include "app/input/keyboard.h"
#include "app/input/mouse.h"
#include "base/box.h"
#include "base/print.h"
#include "files/files_async.h"
#include "files/env/quit.h"
#include "lua/lua_wrap.h"
#include "net/net.h"
#include "net/net_link.h"
#include "net/net_settings.h"
#include "net/net_peer.h"
#include "ui/display_info.h"
#include "app/menu/menu_attach.h"

namespace {

// The channel word of event blocks.
constexpr UINT32 EVENT_BLK_CHANNEL = 1;

// Assembles the word byte by byte, so it works at an unaligned address and on a host of either
// byte order. The casts come before the shifts because a UINT8 promotes to signed int, where a top
// byte of 0x80 or more would shift into the sign bit. Bytes 03 00 03 00 give 0x00030003.
UINT32 read_word(const UINT8* p)
{
    return static_cast<UINT32>(p[0]) | (static_cast<UINT32>(p[1]) << 8) | (static_cast<UINT32>(p[2]) << 16) |
           (static_cast<UINT32>(p[3]) << 24);
}

// Returns the position after the word, so calls can be chained without separate offset arithmetic.
// The caller must have four bytes free at p.
UINT8* write_word(UINT8* p, UINT32 w)
{
    p[0] = static_cast<UINT8>(w);
    p[1] = static_cast<UINT8>(w >> 8);
    p[2] = static_cast<UINT8>(w >> 16);
    p[3] = static_cast<UINT8>(w >> 24);
    return p + 4;
}

// Each instantiation is a plain function that fits create_fn, which lets the factory map hold it.
// The caller owns the returned object.
template <class T>
c_event* make_event()
{
    return new T();
}

// A callback trace line, while verbose_callback is on.
void trace(C_PCHAR text)
{
    // The text goes through "%s", so a percent sign in it is not taken as a format.
    if (verbose_callback)
        print_verbose("%s", text);
}

// The pointer to member lets several event classes share the null test; without a hub the switch
// reads as off. Whether the hub is running is not tested here but in process().
bool hub_switch(bool c_net::*field)
{
    const c_net* hub = c_net::instance;
    return hub != nullptr && hub->*field;
}

// The close request: asks before quitting without a save.
void window_close_ask()
{
    // While another box or dialog is up nothing is asked.
    if (dialog_open_count.load() != 0) {
        print_error("dialog already used will return %d", 2);
        return;
    }
    // A popup menu must not open over the confirmation.
    menu_attach_all();
    // Asks "Really exit without save ?"; OK runs the quit path (script hook
    // with false, false, the environment teardown, the process end).
    stop::quit(true, false, false, false);
}

}  // namespace

// ---------------------------------------------------------------- c_event

void c_event::set(UINT32 event_type, UINT32 event_sub_type, INT32 value_count, INT32 v0, INT32 v1, INT32 v2,
                  INT32 v3, INT32 v4)
{
    // The count is stored as given, neither checked nor derived from the values passed. Values
    // left out are overwritten with 0, so an event object that is reused keeps no stale ones.
    type = event_type;
    sub_type = event_sub_type;
    count = value_count;
    values[0] = v0;
    values[1] = v1;
    values[2] = v2;
    values[3] = v3;
    values[4] = v4;
}

const UINT8* c_event::read_from_memory(const UINT8* source, INT64 size)
{
    // The head must be there in full before the count word at offset 8 is read.
    if (source == nullptr || size < HEAD_SIZE) {
        print_error("%s() event of %lld bytes is shorter than its %d-byte head, skipping", "c_event::read_from_memory",
                    static_cast<long long>(source ? size : 0), HEAD_SIZE);
        return nullptr;
    }
    // The count is doubled as a format check: three values are stored as 0x00030003, and a word
    // with unequal halves is refused.
    const UINT32 count_word = read_word(source + 8);
    const UINT32 low = count_word & 0xFFFF;
    const UINT32 high = count_word >> 16;
    if (low != high) {
        print_error("bad format for event in memory, skipping");
        return nullptr;
    }
    // A 16-bit half is at most 65535, so n cannot be negative and the upper limit is the only one
    // to test.
    const INT32 n = static_cast<INT32>(low);
    // The event holds five values, and the bytes received must hold them all.
    if (n > VALUE_NB) {
        print_error("%s() event with %d values, at most %d are taken, skipping", "c_event::read_from_memory", n,
                    VALUE_NB);
        return nullptr;
    }
    // Two values need 12 + 4 x 2 = 20 bytes. Bytes beyond that are accepted and left unread; the
    // returned position tells where they begin.
    const INT64 needed = HEAD_SIZE + 4 * static_cast<INT64>(n);
    if (size < needed) {
        print_error("%s() event with %d values needs %lld bytes, %lld received, skipping", "c_event::read_from_memory",
                    n, static_cast<long long>(needed), static_cast<long long>(size));
        return nullptr;
    }
    // Members are written only after the last check, which is what keeps a refused block from
    // leaving a half-filled event. Values from index n on keep what they held, 0 in a newly made
    // event.
    type = read_word(source);
    sub_type = read_word(source + 4);
    count = n;
    const UINT8* cursor = source + HEAD_SIZE;
    for (INT32 i = 0; i < n; i++, cursor += 4)
        values[i] = static_cast<INT32>(read_word(cursor));
    return cursor;
}

UINT8* c_event::write_to_memory(UINT8* destination) const
{
    if (destination == nullptr)
        return nullptr;
    // Returning the unchanged destination makes the length computed in process() 0, so an event
    // with a bad count is not sent.
    if (count < 0 || count > VALUE_NB) {
        print_error("%s() count %d is not in 0..%d, nothing written", "c_event::write_to_memory", count, VALUE_NB);
        return destination;
    }
    UINT8* cursor = write_word(destination, type);
    cursor = write_word(cursor, sub_type);
    const UINT32 n = static_cast<UINT32>(count);
    cursor = write_word(cursor, (n << 16) | n);
    for (INT32 i = 0; i < count; i++)
        cursor = write_word(cursor, static_cast<UINT32>(values[i]));
    return cursor;
}

// Sending is opt-in: a class that does not override this stays local.
bool c_event::should_send() const
{
    return false;
}

// Reached when a derived class does not override it; the event is then only reported.
void c_event::process_low()
{
    print_error("%s() try to process an event with no process code", "c_event::process_low");
}

// Sending comes before the script hook, so an event that a script consumes here has already gone
// to the peers.
void c_event::process()
{
    c_net* hub = c_net::instance;
    if (hub != nullptr && hub->running && should_send()) {
        // One buffer per thread keeps concurrent writers apart.
        thread_local UINT8 scratch[MEMORY_SIZE_MAX];
        // The length is 12 to 32 bytes for a valid count, and 0 when write_to_memory refused it.
        const UINT8* end = write_to_memory(scratch);
        const INT32 length = static_cast<INT32>(end - scratch);
        if (length > 0)
            hub->sendto(0, EVENT_BLK_CHANNEL, BLK_EVENT, scratch, length);
    }
    // The enabled test comes first, so with the hook off neither the name lookups nor the script
    // call happens. The values array is passed without the count.
    if (lua_event_hook_enabled() && c_lua_wrap::do_fn_b_pass_ssiiiii(get_type_str(), get_sub_type_str(), values)) {
        if (verbose_event)
            print_verbose("Consumed by Lua");
        return;
    }
    process_low();
}

void c_event::new_from_blk(const void* payload, INT64 size, C_PCHAR sender)
{
    // Events drive this instance: only allowed peers may send them (the
    // refusal is logged once per peer).
    if (!net_peer_is_allowed(c_net::instance, sender))
        return;
    // Four bytes are enough for the type word that selects the class; read_from_memory checks the
    // rest of the size.
    if (payload == nullptr || size < 4) {
        print_error("%s() event block of %lld bytes, skipping", "c_event::new_from_blk",
                    static_cast<long long>(payload ? size : 0));
        return;
    }
    const UINT8* bytes = static_cast<const UINT8*>(payload);
    const std::map<UINT32, create_fn>& map = factory_map();
    // find is used because operator[] would add an entry for every unknown type a peer sends.
    auto found = map.find(read_word(bytes));
    if (found == map.end() || found->second == nullptr) {
        print_error("low level processing of a BLK_EVENT unimplemented for now");
        return;
    }
    // The unique_ptr deletes the event on the refused path too. process_low is called directly:
    // going through process() could send the event out again, and two instances broadcasting to
    // each other could pass it back and forth without end.
    std::unique_ptr<c_event> event(found->second());
    if (event && event->read_from_memory(bytes, size))
        event->process_low();
}

// A function-local static is built on the first call, so factory_register also works from another
// file's static initialisation. The map is returned by reference, so registrations persist.
std::map<UINT32, c_event::create_fn>& c_event::factory_map()
{
    static std::map<UINT32, create_fn> map = {
        {event_code::WIND, make_event<c_event_window>},
        {event_code::KEYB, make_event<c_event_keyboard>},
        {event_code::MIDI, make_event<c_event_midi>},
        {event_code::MOUS, make_event<c_event_mouse>},
    };
    return map;
}

// Registering a type again replaces its function. A null function makes new_from_blk report the
// type as unimplemented.
void c_event::factory_register(UINT32 event_type, create_fn create)
{
    factory_map()[event_type] = create;
}

// ---------------------------------------------------------------- window

C_PCHAR c_event_window::get_type_str() const
{
    return "window";
}

C_PCHAR c_event_window::get_sub_type_str() const
{
    switch (sub_type) {
    case event_code::RSZE: return "resize";
    case event_code::MOVE: return "move";
    case event_code::FCGT: return "focus_got";
    case event_code::FCLT: return "focus_lost";
    case event_code::CLOS: return "close";
    default: break;
    }
    print_error("%s() unknown event sub_type", "c_event_window::get_sub_type_str");
    return "unknown";
}

// Window events follow the same hub switch as mouse events.
bool c_event_window::should_send() const
{
    return hub_switch(&c_net::broadcast_mouse);
}

void c_event_window::process_low()
{
    // Close must stay ahead of the quitting test; below it, a close request would be dropped once
    // quitting has begun.
    if (sub_type == event_code::CLOS) {
        window_close_ask();
        return;
    }
    if (app_quitting.load())
        return;
    c_display_info* display = c_display_info::instance;
    switch (sub_type) {
    case event_code::RSZE:
        if (verbose_callback)
            print_verbose("CALLBACK reshape Started %dx%d", x, y);
        // The render area and the display record are tested separately, so either can be absent
        // while the other is still updated.
        if (render_area) {
            render_area->width = x;
            render_area->height = y;
            // Only 0 x 0 disables the area; 800 x 0 leaves it enabled.
            render_area->enabled = (x != 0 || y != 0) ? 1 : 0;
        }
        if (display)
            display->window_resized(x, y);
        trace("CALLBACK reshape Done");
        break;
    case event_code::MOVE:
        if (verbose_callback)
            print_verbose("CALLBACK move Started %dx%d", x, y);
        if (render_area) {
            // A negative position wraps in the cast, -1 becoming 4294967295, while window_moved
            // below gets the signed value.
            render_area->x = static_cast<UINT32>(x);
            render_area->y = static_cast<UINT32>(y);
        }
        if (display)
            display->window_moved(x, y);
        trace("CALLBACK move Done");
        break;
    case event_code::FCGT:
        // No 3D-mouse driver window exists on this system to hand the input to.
        trace("CALLBACK focus got Started");
        trace("CALLBACK focus got Done");
        break;
    case event_code::FCLT:
        trace("CALLBACK focus lost Started");
        trace("CALLBACK focus lost Done");
        break;
    default: print_error("%s() unknown event sub_type", "c_event_window::process_low"); break;
    }
}

// ---------------------------------------------------------------- keyboard

C_PCHAR c_event_keyboard::get_type_str() const
{
    return "keyboard";
}

C_PCHAR c_event_keyboard::get_sub_type_str() const
{
    switch (sub_type) {
    case event_code::REGU: return "regular";
    case event_code::SPEC: return "special";
    default: break;
    }
    print_error("%s() unknown event sub_type", "c_event_keyboard::get_sub_type_str");
    return nullptr;
}

bool c_event_keyboard::should_send() const
{
    return hub_switch(&c_net::broadcast_keyboard);
}

void c_event_keyboard::process_low()
{
    switch (sub_type) {
    // Four values are passed whatever the count says; those the event did not fill are 0 in a new
    // event.
    case event_code::REGU: c_keyboard::process(values[0], values[1], values[2], values[3]); break;
    case event_code::SPEC: c_keyboard::process_special(values[0], values[1], values[2], values[3]); break;
    default: print_error("%s() unknown event sub_type", "c_event_keyboard::process_low"); break;
    }
}

// ---------------------------------------------------------------- mouse

C_PCHAR c_event_mouse::get_type_str() const
{
    return "mouse";
}

C_PCHAR c_event_mouse::get_sub_type_str() const
{
    switch (sub_type) {
    case event_code::BUTT: return "button";
    // Window events use the same MOVE code, so a sub-type has meaning only together with its type.
    case event_code::MOVE: return "move";
    default: break;
    }
    print_error("%s() unknown event sub_type", "c_event_mouse::get_sub_type_str");
    return "unknown";
}

bool c_event_mouse::should_send() const
{
    return hub_switch(&c_net::broadcast_mouse);
}

void c_event_mouse::process_low()
{
    switch (sub_type) {
    // A button action hands over the whole event, while a move is unpacked here and any non-zero
    // third value counts as passive.
    case event_code::BUTT: ui::mouse_do(*this); break;
    case event_code::MOVE: ui::mouse_move_do(values[0], values[1], values[2] != 0); break;
    default: print_error("%s() unknown event sub_type", "c_event_mouse::process_low"); break;
    }
}

// ---------------------------------------------------------------- midi

C_PCHAR c_event_midi::get_type_str() const
{
    return "midi";
}

C_PCHAR c_event_midi::get_sub_type_str() const
{
    switch (sub_type) {
    case event_code::CTRL: return "control";
    case event_code::NOFF: return "note_off";
    case event_code::NON_: return "note_on";
    case event_code::PROG: return "program";
    case event_code::VELO: return "velocity";
    default: return nullptr;
    }
}

// The MIDI switch is not a member of the hub, so hub_switch cannot serve here and the null test is
// made directly.
bool c_event_midi::should_send() const
{
    return c_net::instance != nullptr && midi_send_to_net;
}

void c_event_midi::process_low()
{
    // The known sub-types are listed so that the default reports only unknown ones; without these
    // cases each ordinary MIDI message would print an error.
    switch (sub_type) {
    case event_code::CTRL:
    case event_code::NOFF:
    case event_code::NON_:
    case event_code::PROG:
    case event_code::VELO: break;
    default: print_error("%s() unknown midi event sub_type", "c_event_midi::process_low"); break;
    }
}

// ---------------------------------------------------------------- trace switch

void verbose_event_set(bool on)
{
    // process() reads this flag to trace events consumed by a script. The switch line is printed
    // even when the value does not change.
    verbose_event = on;
    print_switch("Verbose Event", "%s", on ? "On." : "Off.");
}

void verbose_event_flip()
{
    // Going through the setter keeps the printed line the same for both ways of switching.
    verbose_event_set(!verbose_event);
}
