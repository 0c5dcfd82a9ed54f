#pragma once
// Application events: the program's own record of something that happened to
// the window or to an input device (a window change, a key, a mouse action, a
// MIDI message). The input controller and the renderer build one on their
// stack for each global event and process it at once; the network rebuilds
// the events that another instance sends.
//
// Processing sends the event to the peers on network link 0 (when networking
// is on and the event's class wants it), offers it to the script hook
// EVENT.hook, which may consume it, and otherwise hands it to the event's own
// class: window events change the window records or ask whether to quit,
// keyboard events go to the keyboard processing, mouse events to the mouse
// handling.
//
// Memory form (the payload of an event block, little-endian 32-bit words):
// type, sub-type, the value count in both 16-bit halves of one word, then that
// many values; 12 + 4 x count bytes.
//
// View thread only.
#include <map>

#include "base/types.h"
#include "render/render_area.h"

// Four-character codes: the first character in the most significant byte.
namespace event_code {
constexpr UINT32 make(const char (&text)[5])
{
    return (static_cast<UINT32>(static_cast<UINT8>(text[0])) << 24) |
           (static_cast<UINT32>(static_cast<UINT8>(text[1])) << 16) |
           (static_cast<UINT32>(static_cast<UINT8>(text[2])) << 8) | static_cast<UINT32>(static_cast<UINT8>(text[3]));
}
constexpr UINT32 none = make("none");  // not set
// Types.
constexpr UINT32 WIND = make("WIND");
constexpr UINT32 KEYB = make("KEYB");
constexpr UINT32 MOUS = make("MOUS");
constexpr UINT32 MIDI = make("MIDI");
// Window sub-types.
constexpr UINT32 RSZE = make("RSZE");
constexpr UINT32 MOVE = make("MOVE");  // also the mouse's move
constexpr UINT32 FCGT = make("FCGT");
constexpr UINT32 FCLT = make("FCLT");
constexpr UINT32 CLOS = make("CLOS");
// Keyboard sub-types.
constexpr UINT32 REGU = make("REGU");
constexpr UINT32 SPEC = make("SPEC");
// Mouse sub-types.
constexpr UINT32 BUTT = make("BUTT");
// MIDI sub-types.
constexpr UINT32 CTRL = make("CTRL");
constexpr UINT32 NOFF = make("NOFF");
constexpr UINT32 NON_ = make("NON_");
constexpr UINT32 PROG = make("PROG");
constexpr UINT32 VELO = make("VELO");
}  // namespace event_code

// Mouse button codes and button states of mouse events.
enum : INT32 {
    MOUSE_BUTTON_NONE = 0,
    MOUSE_BUTTON_UNKNOWN = 1,
    MOUSE_BUTTON_LEFT = 2,
    MOUSE_BUTTON_MIDDLE = 3,
    MOUSE_BUTTON_RIGHT = 4,
    MOUSE_BUTTON_WHEEL_UP = 5,
    MOUSE_BUTTON_WHEEL_DOWN = 6,
    MOUSE_BUTTON_SCROLL_LEFT = 7,
    MOUSE_BUTTON_SCROLL_RIGHT = 8,
    MOUSE_BUTTON_X = 9,
    MOUSE_BUTTON_Y = 10,
};
enum : INT32 {
    MOUSE_STATE_NONE = 0,
    MOUSE_STATE_UNKNOWN = 1,
    MOUSE_STATE_DOWN = 2,
    MOUSE_STATE_UP = 3,
    MOUSE_STATE_DOUBLE_CLICK = 4,
};

class c_event {
public:
    static constexpr INT32 VALUE_NB = 5;
    static constexpr INT32 HEAD_SIZE = 12;
    // The longest memory form: 12 + 4 x 5 bytes.
    static constexpr INT32 MEMORY_SIZE_MAX = HEAD_SIZE + 4 * VALUE_NB;

    UINT32 type = event_code::none;
    UINT32 sub_type = event_code::none;
    INT32 count = 0;  // values in use, 0..5
    INT32 values[VALUE_NB] = {0, 0, 0, 0, 0};

    c_event() = default;
    virtual ~c_event() = default;

    // The class's type name ("window", "keyboard", "mouse", "midi") and the
    // sub-type's name, as the script hook receives them.
    virtual C_PCHAR get_type_str() const = 0;
    virtual C_PCHAR get_sub_type_str() const = 0;
    // Reads the memory form from `size` bytes at `source`: the position
    // after the values, or null (with a message, the event unchanged) when
    // the two count halves differ, the count is above 5 or the bytes do not
    // hold the values.
    virtual const UINT8* read_from_memory(const UINT8* source, INT64 size);
    // Writes the memory form into `destination`, which holds
    // MEMORY_SIZE_MAX bytes; the position after the last word. A count
    // outside 0..5 writes nothing (the position is `destination`).
    virtual UINT8* write_to_memory(UINT8* destination) const;
    // Whether processing sends the event to the network peers.
    virtual bool should_send() const;
    // The class's own work.
    virtual void process_low();

    // Sets type, sub-type, count and the values (the others become 0).
    void set(UINT32 event_type, UINT32 event_sub_type, INT32 value_count, INT32 v0 = 0, INT32 v1 = 0,
             INT32 v2 = 0, INT32 v3 = 0, INT32 v4 = 0);

    // Network, script hook, then process_low.
    void process();

    // The payload of an event block received from `sender` (the peer's
    // numeric address, or NET_PEER_LOCAL). Taken only from allowed peers:
    // the event of its type is made, read, processed by its class (neither
    // sent on nor offered to the scripts) and deleted.
    static void new_from_blk(const void* payload, INT64 size, C_PCHAR sender);

    // From an event type to a function that makes an empty event of its
    // class. Made on first use with the four classes of this file.
    typedef c_event* (*create_fn)();
    static std::map<UINT32, create_fn>& factory_map();
    static void factory_register(UINT32 event_type, create_fn create);
};

class c_event_window : public c_event {
public:
    INT32 x = 0;  // x or width
    INT32 y = 0;  // y or height

    C_PCHAR get_type_str() const override;
    C_PCHAR get_sub_type_str() const override;
    bool should_send() const override;
    // Resize, move, focus got, focus lost and close; everything but close
    // does nothing while the environment is quitting.
    void process_low() override;
};

class c_event_keyboard : public c_event {
public:
    C_PCHAR get_type_str() const override;
    // Null for a sub-type other than 'REGU' and 'SPEC'.
    C_PCHAR get_sub_type_str() const override;
    bool should_send() const override;
    // 'REGU' to c_keyboard::process, 'SPEC' to c_keyboard::process_special
    // (key, modifiers, x, y).
    void process_low() override;
};

class c_event_mouse : public c_event {
public:
    C_PCHAR get_type_str() const override;
    C_PCHAR get_sub_type_str() const override;
    bool should_send() const override;
    // 'BUTT' (x, y, button, state) to ui::mouse_do, 'MOVE' (x, y, passive)
    // to ui::mouse_move_do.
    void process_low() override;
};

class c_event_midi : public c_event {
public:
    C_PCHAR get_type_str() const override;
    // Null for an unknown sub-type.
    C_PCHAR get_sub_type_str() const override;
    bool should_send() const override;
    // The MIDI code acts on its events elsewhere: nothing here.
    void process_low() override;
};

// render_area, the client area as the window events keep it:
// render/render_area.h.

// The event trace (preference verbose_event): flip, set; each prints the
// switch line "Verbose Event".
void verbose_event_flip();
void verbose_event_set(bool on);
