#pragma once
// Window event records, the fixed-size form the window thread's event reader
// gives each event in, and the sink the reader posts them to (the event queue
// of the application core implements it).
#include "base/types.h"

// Record types (signed 32-bit, 0 to 22).
enum : INT32 {
    EVENT_NONE = 0,            // never posted
    EVENT_KEY_DOWN = 1,        // key
    EVENT_KEY_UP = 2,          // key, repeat 0
    EVENT_BUTTON_DOWN = 3,     // button (also the wheels)
    EVENT_BUTTON_UP = 4,       // button
    EVENT_BUTTON_OTHER = 5,    // reserved, never posted; read as a button record
    EVENT_KEY_CHAR = 6,        // reserved, never posted; read as a key record
    EVENT_EXPOSE = 7,          // expose: the update rectangle (all 0 when none)
    EVENT_MOTION = 8,          // motion with the button-held flag set
    EVENT_PASSIVE_MOTION = 9,  // motion otherwise
    EVENT_ENTER = 10,          // point: the first motion after the pointer came in
    EVENT_LEAVE = 11,          // point (0, 0)
    EVENT_POSITION = 12,       // point: screen position of the client area's corner
    EVENT_SIZE = 13,           // size: client area, 0 to 65535
    EVENT_CLOSE = 14,          // no fields
    EVENT_FOCUS_GOT = 15,      // no fields
    EVENT_FOCUS_LOST = 16,     // no fields
    EVENT_RESERVED_17 = 17,
    EVENT_RESERVED_18 = 18,
    EVENT_MENU = 19,           // menu
    EVENT_DISPLAY_CHANGE = 20, // no fields
    EVENT_FILES_DROPPED = 21,  // drop; never posted (the window takes no drops)
    EVENT_RESERVED_22 = 22,
    EVENT_TYPE_MAX = 22,
};

// Modifier bits of key and motion records.
enum : UINT8 {
    EVENT_MOD_SHIFT = 0x1,
    EVENT_MOD_CTRL = 0x2,
    EVENT_MOD_ALT = 0x4,
};

// Buttons-held bits of button and motion records.
enum : UINT8 {
    EVENT_HELD_LEFT = 0x1,
    EVENT_HELD_MIDDLE = 0x2,
    EVENT_HELD_RIGHT = 0x4,
};

// Button codes of button records.
enum : INT32 {
    EVENT_BUTTON_CODE_OTHER = 1,
    EVENT_BUTTON_CODE_LEFT = 2,
    EVENT_BUTTON_CODE_MIDDLE = 3,
    EVENT_BUTTON_CODE_RIGHT = 4,
    EVENT_BUTTON_CODE_WHEEL_FORWARD = 5,
    EVENT_BUTTON_CODE_WHEEL_BACKWARD = 6,
    EVENT_BUTTON_CODE_WHEEL_LEFT = 7,
    EVENT_BUTTON_CODE_WHEEL_RIGHT = 8,
    EVENT_BUTTON_CODE_X1 = 9,
    EVENT_BUTTON_CODE_X2 = 10,
};

// Sub-kinds of menu records.
enum : INT32 {
    EVENT_MENU_CHOSEN = 0,
    EVENT_MENU_LOOP_ENTERED = 1,
    EVENT_MENU_LOOP_LEFT = 2,
};

struct event_key_fields {
    INT32 key;        // character code 0..255, or a special-key code 256 and above
    UINT8 modifiers;  // EVENT_MOD_ bits
    UINT8 repeat;     // 1 when the key was already down
    UINT8 special;    // 1 for a special-key code
};

struct event_button_fields {
    INT32 x;        // client coordinates; screen coordinates for the wheels
    INT32 y;
    INT32 button;   // EVENT_BUTTON_CODE_
    UINT8 buttons;  // EVENT_HELD_ bits
};

struct event_expose_fields {
    INT32 left;
    INT32 top;
    INT32 width;
    INT32 height;
};

struct event_motion_fields {
    INT32 x;          // client coordinates
    INT32 y;
    UINT8 buttons;    // EVENT_HELD_ bits
    UINT8 modifiers;  // EVENT_MOD_ bits
};

struct event_point_fields {
    INT32 x;
    INT32 y;
};

struct event_size_fields {
    INT32 width;
    INT32 height;
};

struct event_menu_fields {
    INT32 sub_kind;  // EVENT_MENU_
    INT32 menu_id;
    INT32 item_id;
};

struct event_drop_fields {
    wchar_t** files;  // count paths, each a NUL-terminated wide string
    INT32 count;
    INT32 x;          // drop point, client coordinates
    INT32 y;
};

// One event record: the type, then the fields of that type. Space that a type
// does not use is zero in records made by make().
struct event_record {
    INT32 type = EVENT_NONE;
    union {
        event_key_fields key;
        event_button_fields button;
        event_expose_fields expose;
        event_motion_fields motion;
        event_point_fields point;  // enter, leave, window position
        event_size_fields size;
        event_menu_fields menu;
        event_drop_fields drop;
        UINT8 raw[24];
    };

    event_record() : raw{} {}
    // A record of that type with every field zero.
    static event_record make(INT32 record_type)
    {
        event_record r;
        r.type = record_type;
        return r;
    }
};

static_assert(sizeof(event_record) == 32, "event record is 32 bytes");

// Where the event reader posts its records. append() is called by the window
// thread.
class system_event_sink {
public:
    // Adds a copy of the record at the back of the queue.
    virtual void append(const event_record& record) = 0;

protected:
    ~system_event_sink() = default;
};
