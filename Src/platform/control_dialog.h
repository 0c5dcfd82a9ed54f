#pragma once
// A small top-level window of controls for the parameter dialogs and the
// print dialogs: push buttons, check boxes, one edit field, lists and
// labels, placed in pixels. The
// window runs on the calling thread until its client says it is finished;
// the client keeps the controls' state and is asked for it when drawing.
// Nothing of the system is used here; failures come back as return values.
#include <functional>
#include <string>
#include <vector>

enum class control_kind { button, check, edit, list, label };

// The steps of dragging a line of a list: the button goes down on a line,
// the pointer moves over another line (-1 outside the list), the button
// comes up, or Escape ends the drag.
enum class list_drag_step { begin, move, drop, cancel };

struct control_item {
    int id;
    control_kind kind;
    std::string label;
    int x, y, w, h;
};

class control_dialog_client {
public:
    virtual ~control_dialog_client() = default;
    // The window is up; `wake` makes the loop ask finished() again (any
    // thread).
    virtual void started(std::function<void()> wake) = 0;
    // A button pressed or a check box toggled.
    virtual void pressed(int id) = 0;
    // The edit field's text changed by typing.
    virtual void typed(int id, const std::string& text) = 0;
    // A line of the list clicked.
    virtual void list_clicked(int id, int index) = 0;
    // A step of a drag in the list (after the click that began it).
    virtual void list_dragged(int /*id*/, list_drag_step /*step*/, int /*index*/) {}
    // State shown: check boxes, the edit text, the list's lines (LF between).
    virtual bool is_checked(int id) = 0;
    virtual std::string text_of(int id) = 0;
    // The list's selected line, shown highlighted; -1 for none.
    virtual int selected_line(int /*id*/) { return -1; }
    // Asked after every event and wake; true ends the loop.
    virtual bool finished() = 0;
    // A descriptor the window's wait watches beside its own: when it is
    // readable, finished() is asked (and must then say true, or the loop
    // would not sleep). -1: none.
    virtual int watch_fd() { return -1; }
};

// Whether the windows can be shown: a display can be opened and boxes are
// not answered by script (QVK_BOX=auto).
bool system_control_dialog_available();
// Shows the window and runs it until the client is finished; Escape and the
// window's close box press control 2 (Escape during a list drag only ends
// the drag), Return presses control 1. False when
// the window could not be made (the client was not started).
bool system_control_dialog_run(const char* title, int width, int height, const std::vector<control_item>& items,
                               control_dialog_client& client);
