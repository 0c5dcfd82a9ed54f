#pragma once
// The input controller: turns the global window and input events into
// application events that are processed at once. Keys become keyboard events
// ('KEYB'), buttons and pointer motions mouse events ('MOUS'), focus changes
// and close requests window events (type 'none'). Menu choices go to the
// context-menu factory; a display change marks the monitor list for renewal.
//
// The view thread makes the controller after start-up phase 3, so every
// callback runs on the view thread.
#include "base/types.h"
#include "object/obj.h"

namespace evt {
struct KeyEventArgs;
struct MouseEventArgs;
struct MenuEventArgs;
}  // namespace evt

namespace core {

class Controller : public c_obj {
public:
    ~Controller() override = default;
    virtual void init() = 0;
    virtual void release() = 0;
    virtual void reserved() {}
    virtual void key_down(evt::KeyEventArgs& args) = 0;
    virtual void key_up(evt::KeyEventArgs& args) = 0;
    virtual void key_char(evt::KeyEventArgs& args) = 0;
    virtual void button_down(evt::MouseEventArgs& args) = 0;
    virtual void button_up(evt::MouseEventArgs& args) = 0;
    virtual void double_click(evt::MouseEventArgs& args) = 0;
    virtual void motion(evt::MouseEventArgs& args) = 0;
    virtual void passive_motion(evt::MouseEventArgs& args) = 0;

    // Runs the controller's release, its reserved operation, then deletes
    // it; a null controller prints "core::Controller::release_ptr() null ptr".
    static void release_ptr(Controller* controller);
};

class QVK_controller : public Controller {
public:
    // The last pointer position, the position of keyboard events.
    INT32 last_x = 0;
    INT32 last_y = 0;

    // Makes a controller and runs its init.
    static QVK_controller* create();

    // Subscribes to the global events (priority 200); release unsubscribes.
    void init() override;
    void release() override;
    void key_down(evt::KeyEventArgs& args) override;
    // Does nothing.
    void key_up(evt::KeyEventArgs& args) override;
    void key_char(evt::KeyEventArgs& args) override;
    void button_down(evt::MouseEventArgs& args) override;
    void button_up(evt::MouseEventArgs& args) override;
    void double_click(evt::MouseEventArgs& args) override;
    void motion(evt::MouseEventArgs& args) override;
    void passive_motion(evt::MouseEventArgs& args) override;
    virtual void menu(evt::MenuEventArgs& args);
    virtual void window_close();
    virtual void display_change();
    void focus_got();
    void focus_lost();

    // The delegates that the global events call.
    void on_key_down(const void* sender, evt::KeyEventArgs& args);
    void on_key_up(const void* sender, evt::KeyEventArgs& args);
    void on_key_char(const void* sender, evt::KeyEventArgs& args);
    void on_button_down(const void* sender, evt::MouseEventArgs& args);
    void on_button_up(const void* sender, evt::MouseEventArgs& args);
    void on_motion(const void* sender, evt::MouseEventArgs& args);
    void on_passive_motion(const void* sender, evt::MouseEventArgs& args);
    void on_menu(const void* sender, evt::MenuEventArgs& args);
    void on_window_close(const void* sender);
    void on_display_change(const void* sender);
    void on_focus_got(const void* sender);
    void on_focus_lost(const void* sender);

private:
    // A key: its keyboard event with sub-type 'SPEC' or 'REGU'.
    void key(INT32 key, INT32 modifiers, bool special);
    // A button with state 2 (down), 3 (up) or 4 (double click).
    void button(INT32 button, INT32 x, INT32 y, INT32 state);
    void move(INT32 x, INT32 y, bool passive);
};

}  // namespace core

// Seconds from the program clock's last reset to the last release of the
// left button.
extern FLOAT64 last_left_release_time;

// The modifier bits of the window's key records (0x1 SHIFT, 0x2 CTRL,
// 0x4 ALT) as keyboard events carry them (0x1 CTRL, 0x2 SHIFT, 0x4 ALT);
// higher bits are dropped.
INT32 key_modifiers_from_window(INT32 window_modifiers);

// The callback trace (preference verbose_callback): flip, set; each prints
// the switch line "Verbose Callback".
void verbose_callback_flip();
void verbose_callback_set(bool on);

// Plugs the controller into the view thread, the window events of the
// renderer and the per-frame mouse and modifier updates.
void input_controller_plug();
