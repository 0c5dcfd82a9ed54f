// The application events: their subscriber lists and the fire functions, and
// the plug of the exit event into the quit. Each event says its thread in the
// header.
#include "app/input/global_events.h"

#include "files/env/quit.h"

namespace evt {

// Holds the process-wide event objects and fires them. A firing writes its values into the event's
// own args record, then hands that same record to notify, so the delegates read, and may change,
// one shared object. Key presses, key releases and the mouse go through the three helpers below;
// the other firings with arguments do the two steps themselves. Events without arguments pass just
// a null sender.
TEvent<KeyEventArgs> key_down;
TEvent<KeyEventArgs> key_up;
TEvent<KeyEventArgs> key_char;
TEvent<MouseEventArgs> mouse_down;
TEvent<MouseEventArgs> mouse_up;
TEvent<MouseEventArgs> mouse_motion;
TEvent<MouseEventArgs> mouse_passive_motion;
TEvent<MouseEventArgs> mouse_other;
TEvent<MoveEventArgs> window_move;
TEvent<ResizeEventArgs> window_resize;
TEvent<MenuEventArgs> menu;
TEvent<void> focus_got;
TEvent<void> focus_lost;
TEvent<void> window_close;
TEvent<void> display_change;
TEvent<void> app_exit;
TEvent<void> view_notify;

namespace {

// Writes before it notifies, because the delegates get a reference to event.args: a delegate that
// fires the same event again changes what the delegates after it read.
void fire_key(TEvent<KeyEventArgs>& event, INT32 key, INT32 modifiers, UINT8 special)
{
    event.args.key = key;
    event.args.modifiers = modifiers;
    event.args.special = special;
    event.notify(nullptr, event.args);
}

void fire_button(TEvent<MouseEventArgs>& event, INT32 kind, INT32 button, INT32 x, INT32 y)
{
    event.args.kind = kind;
    event.args.button = button;
    event.args.x = x;
    event.args.y = y;
    event.notify(nullptr, event.args);
}

// Leaves button alone, so a motion handler must not take it for a button held down.
void fire_motion(TEvent<MouseEventArgs>& event, INT32 kind, INT32 x, INT32 y)
{
    event.args.kind = kind;
    event.args.x = x;
    event.args.y = y;
    event.notify(nullptr, event.args);
}

}  // namespace

namespace fire {

void key_down(INT32 key, INT32 modifiers, UINT8 special)
{
    // The evt:: prefix is needed: inside fire, the plain name key_down is this function, not the
    // event.
    fire_key(evt::key_down, key, modifiers, special);
}

void key_up(INT32 key, INT32 modifiers, UINT8 special)
{
    fire_key(evt::key_up, key, modifiers, special);
}

void key_char(INT32 key, INT32 modifiers)
{
    // special is not written, so no firing changes its initial 0; fire_key would need a value for
    // it.
    evt::key_char.args.key = key;
    evt::key_char.args.modifiers = modifiers;
    evt::key_char.notify(nullptr, evt::key_char.args);
}

void mouse_down(INT32 button, INT32 x, INT32 y)
{
    fire_button(evt::mouse_down, MOUSE_KIND_DOWN, button, x, y);
}

void mouse_up(INT32 button, INT32 x, INT32 y)
{
    fire_button(evt::mouse_up, MOUSE_KIND_UP, button, x, y);
}

void mouse_other(INT32 button, INT32 x, INT32 y)
{
    fire_button(evt::mouse_other, MOUSE_KIND_OTHER, button, x, y);
}

void mouse_motion(INT32 x, INT32 y)
{
    fire_motion(evt::mouse_motion, MOUSE_KIND_MOTION, x, y);
}

void mouse_passive_motion(INT32 x, INT32 y)
{
    fire_motion(evt::mouse_passive_motion, MOUSE_KIND_PASSIVE_MOTION, x, y);
}

void window_move(INT32 x, INT32 y)
{
    evt::window_move.args.x = x;
    evt::window_move.args.y = y;
    evt::window_move.notify(nullptr, evt::window_move.args);
}

void window_resize(INT32 width, INT32 height)
{
    evt::window_resize.args.width = width;
    evt::window_resize.args.height = height;
    evt::window_resize.notify(nullptr, evt::window_resize.args);
}

void menu(INT32 menu_id, INT32 item_id)
{
    evt::menu.args.menu_id = menu_id;
    evt::menu.args.item_id = item_id;
    evt::menu.notify(nullptr, evt::menu.args);
}

void focus_got()
{
    evt::focus_got.notify(nullptr);
}

void focus_lost()
{
    evt::focus_lost.notify(nullptr);
}

void window_close()
{
    evt::window_close.notify(nullptr);
}

void display_change()
{
    evt::display_change.notify(nullptr);
}

void app_exit()
{
    evt::app_exit.notify(nullptr);
}

void view_notify()
{
    evt::view_notify.notify(nullptr);
}

}  // namespace fire

}  // namespace evt

void global_events_plug()
{
    // Only stores the address; the event fires when the quit calls through the pointer, so this
    // must run before the quit does.
    stop::app_exit_fire = &evt::fire::app_exit;
}
