// The input controller: turns window and input events into keyboard, mouse
// and window events processed at once, and hands menu choices on.
// View thread only: every callback runs there.
#include "app/input/input_controller.h"

#include "app/app_settings.h"
#include "app/input/event.h"
#include "app/thread/frame_display.h"
#include "app/input/global_events.h"
#include "app/input/keyboard.h"
#include "app/input/mouse.h"
#include "app/sysutils.h"
#include "app/menu/system_context_menu.h"
#include "app/thread/view_thread.h"
#include "base/clock.h"
#include "base/print.h"
#include "files/files_async.h"
#include "platform/monitors.h"
#include "ui/display_info.h"

// Turns the global events into keyboard, mouse and window events, each built on the stack and
// processed before its callback returns. init subscribes the on_ delegates, which forward to the
// handlers, and these share key, button and move. Buttons and motions store last_x and last_y,
// which give keyboard events their position; button stores last_left_release_time, which delays
// the click that move can make. Once the quit has begun, the key, button, motion, menu and display
// handlers process nothing, but window_close and the focus handlers still process their event.
FLOAT64 last_left_release_time = 0;

namespace {

// Seconds between a left release and the passive motion that makes a click.
constexpr double MOTION_CLICK_DELAY = 0.3;

bool quitting()
{
    return app_quitting.load();
}

// The text goes through "%s", so a percent sign in it is printed and not taken as a format.
void trace(C_PCHAR text)
{
    if (verbose_callback)
        print_verbose("%s", text);
}

bool mouse_trace()
{
    return verbose_callback || verbose_callback_mouse;
}

void process_window_event(UINT32 sub_type)
{
    c_event_window event;
    event.set(event_code::none, sub_type, 0);
    event.process();
}

void process_mouse_button(INT32 x, INT32 y, INT32 button, INT32 state)
{
    c_event_mouse event;
    // The 4 is the number of values that follow it; move passes 3 with its three values and the
    // window events pass 0 with none.
    event.set(event_code::MOUS, event_code::BUTT, 4, x, y, button, state);
    event.process();
}

// The window events of the renderer (move and resize).
void renderer_window_event(UINT32 type, UINT32 sub_type, INT32 a, INT32 b)
{
    c_event_window event;
    // set gets no values here, so the pair is stored in x and y by hand, and before process, which
    // handles the event at once.
    event.set(type, sub_type, 0);
    event.x = a;
    event.y = b;
    event.process();
}

void* controller_create()
{
    return core::QVK_controller::create();
}

void controller_release(void* controller)
{
    core::Controller::release_ptr(static_cast<core::Controller*>(controller));
}

}  // namespace

INT32 key_modifiers_from_window(INT32 window_modifiers)
{
    const INT32 w = window_modifiers;
    // SHIFT and CTRL change places and ALT stays. Example: 0x5 (SHIFT and ALT) gives 0x2 from the
    // first term, 0 from the second and 0x4 from the third, so 0x6.
    return ((w & 0x1) << 1) | ((w & 0x2) >> 1) | (w & 0x4);
}

namespace core {

void Controller::release_ptr(Controller* controller)
{
    if (controller == nullptr) {
        print_error("%s() null ptr", "core::Controller::release_ptr");
        return;
    }
    // release comes before the delete, while the object is still whole: the events hold plain
    // pointers to it, and a call from the base destructor would no longer reach the derived
    // release.
    controller->release();
    controller->reserved();
    delete controller;
}

QVK_controller* QVK_controller::create()
{
    QVK_controller* controller = new QVK_controller();
    // init is virtual and hands out this, so it runs after construction has ended. The caller owns
    // the result and gives it back through Controller::release_ptr.
    controller->init();
    return controller;
}

// Each line here needs its twin in release, or the event keeps a delegate to a deleted controller.
// mouse_other, window_move and window_resize are not subscribed, and no delegate here calls
// double_click.
void QVK_controller::init()
{
    evt::subscribe(evt::key_down, this, &QVK_controller::on_key_down);
    evt::subscribe(evt::key_up, this, &QVK_controller::on_key_up);
    evt::subscribe(evt::key_char, this, &QVK_controller::on_key_char);
    evt::subscribe(evt::mouse_down, this, &QVK_controller::on_button_down);
    evt::subscribe(evt::mouse_up, this, &QVK_controller::on_button_up);
    evt::subscribe(evt::mouse_motion, this, &QVK_controller::on_motion);
    evt::subscribe(evt::mouse_passive_motion, this, &QVK_controller::on_passive_motion);
    evt::subscribe(evt::focus_got, this, &QVK_controller::on_focus_got);
    evt::subscribe(evt::focus_lost, this, &QVK_controller::on_focus_lost);
    evt::subscribe(evt::menu, this, &QVK_controller::on_menu);
    evt::subscribe(evt::window_close, this, &QVK_controller::on_window_close);
    evt::subscribe(evt::display_change, this, &QVK_controller::on_display_change);
}

// A delegate is found by target, method and priority, so these must equal the ones given in init;
// both sides use the default priority.
void QVK_controller::release()
{
    evt::unsubscribe(evt::key_down, this, &QVK_controller::on_key_down);
    evt::unsubscribe(evt::key_up, this, &QVK_controller::on_key_up);
    evt::unsubscribe(evt::key_char, this, &QVK_controller::on_key_char);
    evt::unsubscribe(evt::mouse_down, this, &QVK_controller::on_button_down);
    evt::unsubscribe(evt::mouse_up, this, &QVK_controller::on_button_up);
    evt::unsubscribe(evt::mouse_motion, this, &QVK_controller::on_motion);
    evt::unsubscribe(evt::mouse_passive_motion, this, &QVK_controller::on_passive_motion);
    evt::unsubscribe(evt::focus_got, this, &QVK_controller::on_focus_got);
    evt::unsubscribe(evt::focus_lost, this, &QVK_controller::on_focus_lost);
    evt::unsubscribe(evt::menu, this, &QVK_controller::on_menu);
    evt::unsubscribe(evt::window_close, this, &QVK_controller::on_window_close);
    evt::unsubscribe(evt::display_change, this, &QVK_controller::on_display_change);
}

// ---------------------------------------------------------------- keys

void QVK_controller::key(INT32 key_code, INT32 modifiers, bool special)
{
    // Translated once here, so the event carries the modifiers of the key's own record, not those
    // of the keyboard at the time of processing.
    const INT32 m = key_modifiers_from_window(modifiers);
    if (quitting())
        return;
    C_PCHAR word = special ? "special " : " ";
    if (verbose_callback)
        print_verbose("CALLBACK keyboard %sStarted", word);
    // Renews the global modifier state before the event is processed, for the code that reads that
    // state and not the event's m.
    update_key_modifiers();
    c_event_keyboard event;
    event.set(event_code::KEYB, special ? event_code::SPEC : event_code::REGU, 4, key_code, m, last_x, last_y);
    event.process();
    if (verbose_callback)
        print_verbose("CALLBACK keyboard %sDone", word);
}

void QVK_controller::key_down(evt::KeyEventArgs& args)
{
    key(args.key, args.modifiers, args.special != 0);
}

void QVK_controller::key_up(evt::KeyEventArgs&) {}

// Characters are passed as not special, so they always become 'REGU' events.
void QVK_controller::key_char(evt::KeyEventArgs& args)
{
    key(args.key, args.modifiers, false);
}

// ---------------------------------------------------------------- buttons and motions

void QVK_controller::button(INT32 button_code, INT32 x, INT32 y, INT32 state)
{
    // A button ignored here also leaves last_x and last_y as they were, unlike a motion in move.
    if (quitting())
        return;
    // Only a debug line: the button is processed with this y all the same.
    if (y > 65000)
        print_debug("%s() y is %d", "core::QVK_controller::button", y);
    if (mouse_trace())
        print_verbose("CALLBACK mouse %s %s at xy %d %d", mouse_button_name(button_code),
                      mouse_button_state_name(state), x, y);
    // Stored before the event is processed, so a key handled from within it already gets the new
    // position.
    last_x = x;
    last_y = y;
    process_mouse_button(x, y, button_code, state);
    // Taken after processing, so the time the release itself took does not count towards
    // MOTION_CLICK_DELAY.
    if (button_code == MOUSE_BUTTON_LEFT && state == MOUSE_STATE_UP)
        last_left_release_time = clock_seconds_since_start();
    if (mouse_trace())
        print_verbose("CALLBACK mouse Done");
}

void QVK_controller::button_down(evt::MouseEventArgs& args)
{
    button(args.button, args.x, args.y, MOUSE_STATE_DOWN);
}

void QVK_controller::button_up(evt::MouseEventArgs& args)
{
    button(args.button, args.x, args.y, MOUSE_STATE_UP);
}

void QVK_controller::double_click(evt::MouseEventArgs& args)
{
    button(args.button, args.x, args.y, MOUSE_STATE_DOUBLE_CLICK);
}

void QVK_controller::move(INT32 x, INT32 y, bool passive)
{
    // The position is kept even while quitting; only the event is left out.
    last_x = x;
    last_y = y;
    if (quitting())
        return;
    C_PCHAR word = passive ? "passive " : " ";
    // Read once, so that the Done line is printed exactly when the Started line was, even if
    // processing flips a trace switch.
    const bool opened = verbose_callback_mouse_move && mouse_trace();
    if (opened)
        print_verbose("CALLBACK motion %sStarted", word);
    update_key_modifiers();
    c_event_mouse event;
    event.set(event_code::MOUS, event_code::MOVE, 3, x, y, passive ? 1 : 0);
    event.process();
    // A passive motion also presses the left button once more than 0.3 seconds have passed since
    // the last left release. Example: after a release at 10.0, a motion at 10.2 makes no press and
    // one at 10.4 does. The generated press goes straight to process_mouse_button, so it does not
    // touch the release time.
    if (passive && mouse_motion_generate_click &&
        clock_seconds_since_start() - last_left_release_time > MOTION_CLICK_DELAY) {
        if (verbose_callback_mouse)
            print_verbose("generate LEFT DOWN from motion");
        process_mouse_button(x, y, MOUSE_BUTTON_LEFT, MOUSE_STATE_DOWN);
    }
    if (opened)
        print_verbose("CALLBACK motion %sDone", word);
}

void QVK_controller::motion(evt::MouseEventArgs& args)
{
    move(args.x, args.y, false);
}

void QVK_controller::passive_motion(evt::MouseEventArgs& args)
{
    move(args.x, args.y, true);
}

// ---------------------------------------------------------------- window

void QVK_controller::menu(evt::MenuEventArgs& args)
{
    if (quitting())
        return;
    trace("CALLBACK menu Started");
    // Without a factory the choice is dropped and both trace lines are still printed.
    if (c_system_context_menu_factory* factory = c_system_context_menu_factory::get_instance())
        factory->do_command(args.menu_id, args.item_id);
    trace("CALLBACK menu Done");
}

// Has no quitting test, so a close request is processed even after the quit has begun.
void QVK_controller::window_close()
{
    process_window_event(event_code::CLOS);
}

void QVK_controller::display_change()
{
    if (quitting())
        return;
    trace("CALLBACK display change Started");
    // The display may not exist yet or any more; the monitor list below is renewed either way.
    if (c_display_info* display = c_display_info::instance)
        display->request_refresh();
    // The monitor list as the server has it now.
    if (monitors_refresh()) {
        const monitor_list& list = monitors_current();
        // Record 0 stands for the desktop as a whole in this message, beside the monitor count.
        const monitor_record desktop = list.at(0);
        print_good_news("Monitors changed: %d monitor(s), desktop %d x %d", list.count, desktop.width,
                        desktop.height);
    }
    trace("CALLBACK display change Done");
}

void QVK_controller::focus_lost()
{
    // Processed before the quitting test, which here holds back the trace lines alone; focus_got
    // keeps the same order.
    process_window_event(event_code::FCLT);
    if (quitting())
        return;
    trace("CALLBACK focus lost Started");
    trace("CALLBACK focus lost Done");
}

void QVK_controller::focus_got()
{
    process_window_event(event_code::FCGT);
    if (quitting())
        return;
    // No 3D-mouse driver window exists here to hand its input to this window.
    trace("CALLBACK focus got Started");
    trace("CALLBACK focus got Done");
}

// ---------------------------------------------------------------- delegates

void QVK_controller::on_key_down(const void*, evt::KeyEventArgs& args)
{
    key_down(args);
}

void QVK_controller::on_key_up(const void*, evt::KeyEventArgs& args)
{
    key_up(args);
}

void QVK_controller::on_key_char(const void*, evt::KeyEventArgs& args)
{
    key_char(args);
}

void QVK_controller::on_button_down(const void*, evt::MouseEventArgs& args)
{
    button_down(args);
}

void QVK_controller::on_button_up(const void*, evt::MouseEventArgs& args)
{
    button_up(args);
}

void QVK_controller::on_motion(const void*, evt::MouseEventArgs& args)
{
    motion(args);
}

void QVK_controller::on_passive_motion(const void*, evt::MouseEventArgs& args)
{
    passive_motion(args);
}

void QVK_controller::on_menu(const void*, evt::MenuEventArgs& args)
{
    menu(args);
}

void QVK_controller::on_window_close(const void*)
{
    window_close();
}

void QVK_controller::on_display_change(const void*)
{
    display_change();
}

void QVK_controller::on_focus_got(const void*)
{
    focus_got();
}

void QVK_controller::on_focus_lost(const void*)
{
    focus_lost();
}

}  // namespace core

// ---------------------------------------------------------------- switches

void verbose_callback_set(bool on)
{
    verbose_callback = on;
    print_switch("Verbose Callback", "%s", on ? "On." : "Off.");
}

// Goes through the setter, so a flip prints the switch line too.
void verbose_callback_flip()
{
    verbose_callback_set(!verbose_callback);
}

void input_controller_plug()
{
    // create and release belong together: the pointer the first returns is the one the second
    // deletes. Nothing is created here.
    view_controller_service.create = controller_create;
    view_controller_service.release = controller_release;
    frame_service.window_event = renderer_window_event;
    mouse_frame_plug();
}
