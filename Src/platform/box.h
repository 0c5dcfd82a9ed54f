#pragma once
// System message boxes and the developer dialogs: an X11 back-end (a small
// modal window) and a scripted back-end that prints the box and answers with
// its default button at once. The scripted back-end is used when the
// environment variable QVK_BOX is "auto", and when no X display can be opened.
#include <cstdint>

// Style flags of a message box.
enum : uint32_t {
    BOX_OK = 0x0,                 // one button: OK
    BOX_OK_CANCEL = 0x1,          // OK and Cancel
    BOX_BUTTONS_MASK = 0xF,
    BOX_ICON_ERROR = 0x10,
    BOX_ICON_WARNING = 0x30,
    BOX_ICON_INFORMATION = 0x40,
    BOX_ICON_MASK = 0xF0,
    BOX_DEFAULT_BUTTON2 = 0x100,  // the second button is the default
    BOX_SETFOREGROUND = 0x10000,  // the box takes the input focus
    BOX_TOPMOST = 0x40000,        // the box stays above other windows
};

// Results of a message box.
enum : int {
    BOX_RESULT_OK = 1,
    BOX_RESULT_CANCEL = 2,
};

// Control numbers of the developer dialogs.
enum : int {
    BOX_DEV_BUTTON_OK = 1,
    BOX_DEV_BUTTON_CANCEL = 2,
    BOX_DEV_BUTTON_OTHER = 1061,
    BOX_DEV_DIALOG_SMALL = 144,   // OK, Cancel, Other
    BOX_DEV_DIALOG_LARGE = 146,   // OK, No More Error, Other
};

// Shows a modal message box and gives the button pressed (BOX_RESULT_*).
// The owner is not used: the box is a top-level window of its own.
int system_box_show(void* owner, const char* text, const char* title, uint32_t style);

// Shows developer dialog 144 or 146 modally: caption, scrolling text, the
// picture of that resource number and the "Other" button when asked.
// Gives 1 for OK, 0 for Cancel / No More Error / Escape, 2 for Other, -1
// when the dialog can't be made.
int system_dev_dialog_show(int dialog, const char* title, const char* text, bool other, int picture);

// True when boxes are answered by the scripted back-end.
bool system_box_scripted();

// The scripted back-end's answer for a window of another kind (the print
// dialogs): its line "[box] <title>: <text>" on the console, then the script
// hook's answer, or default_answer without a hook. Any thread.
int system_box_scripted_answer(const char* title, const char* text, int default_answer);

// The program quits (a quit signal came): every box of the X11 back-end
// that is open ends as Escape would end it (Cancel, or OK when it has no
// Cancel; the developer dialogs Cancel) and its caller goes on; every later
// one answers so at once, with its line on the console, without showing:
// no box may hold the quit waiting for a user. Any thread; for good.
void system_boxes_dismiss();
// True once system_boxes_dismiss was called.
bool system_boxes_dismissed();
// A descriptor that becomes readable for good once system_boxes_dismiss
// was called (never read), for windows of other kinds to wait on beside
// their own; -1 when it could not be made.
int system_boxes_dismiss_fd();

// Hook of the scripted back-end: when set, it is called with the box's title,
// text and default answer, after the box is printed, and its result is the
// answer. Null restores the default answer.
typedef int (*system_box_script_fn)(const char* title, const char* text, int default_answer);
void system_box_set_script_hook(system_box_script_fn hook);
