#pragma once
// Parameter edit dialogs: th_dialog opens a dialog on one parameter in a
// thread "do_dialog" of its own; the dialog keeps its controls in a
// dlg_window (control ids of the number dialog below) and is driven by
// commands: the pressed control, or a new text of the edit field. Commands
// come from the dialog's window, or from dialog_post; without a window
// (scripted boxes) the dialog answers Ok at once.
//
// Threads: the dialog thread runs the controls; a value it applies is queued
// in its wrapper, and the view thread writes it into the parameter at the
// frame end (dialog_wrappers_update), under the dialog lock, after checking
// that the parameter still exists. So parameters are only written on the
// view thread, and a parameter deleted while its dialog is open is found
// out and the dialog closed. The Lua notifications run on the view thread
// too, after the writes.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "base/o_str.h"
#include "base/types.h"
#include "ui/dialog_items.h"

class c_obj_ui;
class c_param;
class c_bind_abstract;

// Controls of the number dialog.
namespace dlg_id {
enum : INT32 {
    Ok = 1,
    Cancel = 2,
    Revert = 1004,
    Apply = 1006,
    Sync_from = 1007,
    Inactive = 1012,
    Default = 1013,
    Min = 1014,
    Middle = 1015,
    Edit = 1016,
    Max = 1017,
    Sync_to = 1058,
};
}  // namespace dlg_id
// Dialog resources: the number dialog and its small form.
constexpr INT32 DLG_NUMBER = 142;
constexpr INT32 DLG_NUMBER_SMALL = 145;

// The dialog lock: the open list, the pending wrapper, the queued writes.
extern std::recursive_mutex dialog_wrapper_lock;

class c_dialog_wrapper {
public:
    c_dialog_wrapper(c_obj_ui* owner, c_param* param);
    virtual ~c_dialog_wrapper() = default;

    // The dialog's first message: reads the opening state.
    virtual void init_dialog() = 0;
    // A control pressed; false when the control is not one of the dialog's.
    virtual bool command(INT32 id) = 0;
    // The edit field is about to be drawn.
    virtual void repaint() {}
    // The per-frame step (view thread).
    virtual void update() {}

    void set_lua(bool notify, INT32 id);
    void set_title(C_PCHAR text);
    // Ends the dialog with a result; the notification "close" with `how`.
    void close(INT32 result, C_PCHAR how);

    // True while the owner object lives and still holds the parameter (view
    // thread or under the dialog lock).
    bool param_alive() const;

    bool lua_notify = false;
    INT32 lua_id = 0;
    bool attached = false;   // the dialog's first message has come
    bool closed = false;
    INT32 result = -1;
    c_obj_ui* owner = nullptr;
    UINT32 owner_id = 0;     // the owner's id when the dialog opened
    INT32 param_index = -1;  // the parameter's place in the owner's array
    c_param* param = nullptr;
    o_str title;
    bool title_pending = false;
    void* value_storage = nullptr;
    dlg_window window;       // the controls
    INT32 resource = 0;
    double param_value = 0;  // the parameter's value as the view thread last read it
    // Queued for the view thread, in order: values to write and the
    // notifications "open" and "close" with their kind.
    struct event {
        bool write;
        double value;
        std::string text;  // "open", "close"; the text to write
        std::string kind;  // "integer", "fp64", "string"; "ok", "cancel", "deleted"; "list": a name clicked
        bool text_write = false;  // write `text` as the parameter's text
        INT32 bank_item = -1;     // with text_write: also name this item of the bank
        INT32 swap_a = -1;        // not -1: swap the names of these two bank items
        INT32 swap_b = -1;
        // With text_write: the text was applied from the edit field, and the
        // hook hears it ("change_value"), locked parameter or not; a name
        // clicked in the list or a generator's output is only written.
        bool from_field = true;
    };
    std::vector<event> events;

    // Commands for the dialog thread, and how to wake it: the condition
    // without a window, the window's loop with one.
    std::deque<std::pair<INT32, std::string>> commands;
    std::condition_variable_any wake;
    std::function<void()> wake_window;
    // Runs the queued commands (under the dialog lock).
    void run_commands();
};

class c_dialog_wrapper_number : public c_dialog_wrapper {
public:
    c_dialog_wrapper_number(c_obj_ui* owner, c_param* param, bool integer);
    void init_dialog() override;
    bool command(INT32 id) override;
    void repaint() override;
    // The edit field: "%i" of x truncated when integer, else "%f" of x as a
    // single-precision float.
    void show_value(double x);
    // Reads the edit field and queues its value (kept when it does not
    // parse); gives the value queued.
    double apply();

    double opening_value = 0;
    double value = 0;
    bool integer = false;
    FLOAT32 description[4] = {0, 0, 0, 0};  // default, initial, minimum, maximum
};

// Opens the dialog that fits the parameter's type (see the .cpp); nothing
// for a type without one, and "dialog already open on this param or data"
// when a dialog edits it already. View thread.
void th_dialog(c_obj_ui* owner, c_param* param, bool small, C_PCHAR title, bool lua_notify, INT32 lua_id,
               bool integer);
// A command for the open dialog of a parameter: a control id, with a text
// first put into the edit field when not null. False when no dialog is open
// on it. Any thread.
bool dialog_post(const c_param* param, INT32 control, C_PCHAR edit_text = nullptr);
// The open (or pending) wrapper of a parameter, under the caller's hold of
// the dialog lock; null when none.
c_dialog_wrapper* dialog_find(const c_param* param);
// Open and pending dialogs.
INT32 dialog_wrappers_open_count();
// The view thread's frame-end step: writes queued values, sends the queued
// notifications to qvk.dialog_hook, closes the dialogs whose parameter went
// away. Skipped while the dialog lock is busy.
void dialog_wrappers_update();
// Cancels every dialog and waits for the threads (teardown, tests).
void dialogs_close_all();

// Whether dialogs show a window (by default: a display and boxes not
// scripted). False or null: the dialog answers Ok at once.
extern bool (*dialog_window_available)();
// Runs the dialog's window until it closes; false when it could not be
// shown. Null: the dialog waits for posted commands only (tests).
extern bool (*dialog_window_run)(c_dialog_wrapper* wrapper);
// The text bank whose names the string dialog lists ("Text Binds"); set by
// the plugging, null: no list.
extern c_bind_abstract* (*dialog_text_bank)();
// A click on entry `index` of the string dialog's list. False when no dialog
// is open on the parameter. Any thread.
bool dialog_post_list_click(const c_param* param, INT32 index);
// A step of dragging an entry of the string dialog's list (begin on entry
// `index`, move over `index`, drop, cancel), as the window reports it.
// False when no dialog is open on the parameter. Any thread.
enum class dlg_drag : INT32 { begin = 0, move = 1, drop = 2, cancel = 3 };
bool dialog_post_list_drag(const c_param* param, dlg_drag step, INT32 index);
// Sends a Lua notification (view thread): lua_id, the text, an optional
// number. Set by the plugging; null: none sent.
// A text change sends kind as the text (with_number false, text
// "change_value"). Gives the hook's answer (false without a hook).
extern bool (*dialog_lua_notify)(INT32 lua_id, C_PCHAR text, C_PCHAR kind, bool with_number, double number,
                                 bool integer);

class c_bind_abstract;

// Controls of the string dialog.
namespace dlg_str_id {
enum : INT32 {
    Generate = 3,
    Execute = 4,
    Edit_multi = 1002,
    Edit_line = 1003,
    Real_time = 1005,
    List_sync = 1007,
    List = 1031,
};
}  // namespace dlg_str_id
constexpr INT32 DLG_STRING = 124;
constexpr INT32 DLG_STRING_SMALL = 114;
constexpr INT32 DLG_STRING_BUFFER = 8192;

// The string dialog: the text field, the list of the text bank's item names
// (captured when the dialog opens), "real time", "List sync", Generate and
// Execute (both run a generator of the configured folder, never a command
// line).
class c_dialog_wrapper_str : public c_dialog_wrapper {
public:
    c_dialog_wrapper_str(c_obj_ui* owner, c_param* param, bool small, c_bind_abstract* bank);
    void init_dialog() override;
    bool command(INT32 id) override;
    void repaint() override;
    // Reads the edit field and queues it as the parameter's text.
    void do_text_changed(C_PCHAR caller);
    bool checked(INT32 id) const;
    void set_checked(INT32 id, bool on);
    // A step of a drag in the list: the entry taken, then, for the entry the
    // pointer reaches, one neighbour swap per entry passed; cancel walks the
    // entry back to where it was taken. Under the dialog lock.
    void list_drag(dlg_drag step, INT32 index);
    // One drag step: when dst >= 0 and differs from src, the bank's items
    // dst and src swap names (on the view thread) and every open string
    // dialog on the bank deletes entry src and inserts the new name of item
    // dst at dst; dst becomes this list's selection. True when it moved.
    bool move_list_item(INT32 dst, INT32 src);

    c_bind_abstract* bank = nullptr;
    UINT32 bank_id = 0;
    bool small = false;
    bool busy = false;
    INT32 edit_id = dlg_str_id::Edit_multi;
    std::string opening_text;
    std::string text;
    std::vector<std::string> bank_names;  // the list at opening, then as dragged and synced
    // The edit field's selection as last read, and the one before it: a
    // text the script hook refuses puts the selection back there.
    INT32 selection_start = 0, selection_end = 0;
    INT32 previous_start = 0, previous_end = 0;
    // The edit field takes a typed text: the caret goes after it, where the
    // window types.
    void take_typed(const std::string& typed);
    INT32 drag_start = -1;                // list entries of the running drag
    INT32 drag_current = -1;
};
