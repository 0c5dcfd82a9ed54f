#pragma once
// The global window and input events: one process-wide priority event per
// kind of input, fired by the view thread from the queued window records.
// Handlers subscribe a member operation with a priority; a notification calls
// every delegate in priority order (lower values first, equal priorities in
// subscription order).
//
// Each event has its own lock, held only while its delegate list is copied or
// changed, never while delegates run: a delegate may subscribe or unsubscribe
// on any event, its own included; such changes take effect from the next
// notification (a delegate removed during a notification is not called by it
// unless it was already called).
//
// The argument record of each event is a member of the event, overwritten by
// every firing. All input events are fired from the view thread only, so the
// records take no lock; app_exit, the one event fired from elsewhere, has no
// record.
#include <Poco/Mutex.h>
#include <Poco/PriorityDelegate.h>
#include <Poco/PriorityEvent.h>

#include "base/types.h"
#include "object/obj.h"

namespace evt {

// The priority of every subscription made by the system.
constexpr int PRIORITY = 200;

struct KeyEventArgs {
    INT32 reserved = 0;   // no firing sets it
    INT32 key = 0;
    INT32 modifiers = 0;  // 0x1 SHIFT, 0x2 CTRL, 0x4 ALT
    UINT8 special = 0;    // the key was reported as a special, non-character key
};

// Kinds of mouse arguments.
enum : INT32 {
    MOUSE_KIND_DOWN = 0,
    MOUSE_KIND_UP = 1,
    MOUSE_KIND_OTHER = 2,
    MOUSE_KIND_MOTION = 3,
    MOUSE_KIND_PASSIVE_MOTION = 4,
};

struct MouseEventArgs {
    INT32 kind = 0;
    INT32 button = 0;
    INT32 x = 0;
    INT32 y = 0;
};

struct MoveEventArgs {
    INT32 x = 0;
    INT32 y = 0;
};

struct ResizeEventArgs {
    INT32 width = 0;
    INT32 height = 0;
};

struct MenuEventArgs {
    INT32 menu_id = 0;
    INT32 item_id = 0;
};

// The event's own argument record (none for the events without arguments).
template <class TArgs>
struct event_args_holder {
    TArgs args{};
};
template <>
struct event_args_holder<void> {};

template <class TArgs>
class TEvent : public Poco::PriorityEvent<TArgs, Poco::FastMutex>,
               public c_obj,
               public event_args_holder<TArgs> {
public:
    TEvent() = default;
    TEvent(const TEvent&) = delete;
    TEvent& operator=(const TEvent&) = delete;
};

extern TEvent<KeyEventArgs> key_down;
extern TEvent<KeyEventArgs> key_up;
extern TEvent<KeyEventArgs> key_char;
extern TEvent<MouseEventArgs> mouse_down;
extern TEvent<MouseEventArgs> mouse_up;
extern TEvent<MouseEventArgs> mouse_motion;
extern TEvent<MouseEventArgs> mouse_passive_motion;
extern TEvent<MouseEventArgs> mouse_other;
extern TEvent<MoveEventArgs> window_move;
extern TEvent<ResizeEventArgs> window_resize;
extern TEvent<MenuEventArgs> menu;
extern TEvent<void> focus_got;
extern TEvent<void> focus_lost;
extern TEvent<void> window_close;
extern TEvent<void> display_change;
extern TEvent<void> app_exit;
extern TEvent<void> view_notify;

// Subscribe: removes an equal delegate (same target, member operation and
// priority) under the event's lock, then adds the new one under the lock, in
// front of the first delegate of greater priority value (last when none).
// Subscribing twice therefore leaves one delegate.
template <class TArgs, class TObj>
void subscribe(TEvent<TArgs>& event, TObj* target, void (TObj::*method)(const void*, TArgs&),
               int priority = PRIORITY)
{
    Poco::PriorityDelegate<TObj, TArgs, true> delegate(target, method, priority);
    event -= delegate;
    event += delegate;
}

template <class TObj>
void subscribe(TEvent<void>& event, TObj* target, void (TObj::*method)(const void*), int priority = PRIORITY)
{
    Poco::PriorityDelegate<TObj, void, true> delegate(target, method, priority);
    event -= delegate;
    event += delegate;
}

// Unsubscribe: removes the equal delegate under the event's lock and disables
// it; removing one that is not there does nothing.
template <class TArgs, class TObj>
void unsubscribe(TEvent<TArgs>& event, TObj* target, void (TObj::*method)(const void*, TArgs&),
                 int priority = PRIORITY)
{
    event -= Poco::PriorityDelegate<TObj, TArgs, true>(target, method, priority);
}

template <class TObj>
void unsubscribe(TEvent<void>& event, TObj* target, void (TObj::*method)(const void*), int priority = PRIORITY)
{
    event -= Poco::PriorityDelegate<TObj, void, true>(target, method, priority);
}

// Firing: each operation stores its values in the event's argument record
// (the mouse kinds are constants of the operation), then notifies the event
// with that record on the calling thread.
namespace fire {
void key_down(INT32 key, INT32 modifiers, UINT8 special);
void key_up(INT32 key, INT32 modifiers, UINT8 special);
void key_char(INT32 key, INT32 modifiers);
void mouse_down(INT32 button, INT32 x, INT32 y);
void mouse_up(INT32 button, INT32 x, INT32 y);
void mouse_other(INT32 button, INT32 x, INT32 y);
// Motions keep the button of the previous firing of their event.
void mouse_motion(INT32 x, INT32 y);
void mouse_passive_motion(INT32 x, INT32 y);
void window_move(INT32 x, INT32 y);
void window_resize(INT32 width, INT32 height);
void menu(INT32 menu_id, INT32 item_id);
void focus_got();
void focus_lost();
void window_close();
void display_change();
void app_exit();
void view_notify();
}  // namespace fire

}  // namespace evt

// Plugs the exit event into the quit's last steps (stop::app_exit_fire).
// Called by the program's start.
void global_events_plug();
