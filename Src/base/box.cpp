// Message boxes and developer dialogs, one box at a time. Any thread; the box
// slot is under in_use_mutex, the developer settings under dev_mutex, and the
// open counters are atomics.
#include "base/box.h"

#include <mutex>
#include <string>

#include "base/print.h"
#include "base/print_prefix.h"
#include "platform/box.h"

// Turns formatted messages into modal boxes: the printing variants format into the shared history
// line under the print lock, copy the text, drop the lock and then show the box. The counted boxes
// nest two guards, the modal flag outside and the single box slot inside, and release them in
// reverse order. A request that finds the slot taken gets its caller's busy answer instead of
// waiting. The developer dialogs go through dev_dialog, which publishes their settings in
// box_dev_current before showing them.
void (*box_before_show)() = nullptr;

// Moves between 0 and 1 as long as each leave follows a successful take.
std::atomic<INT32> dialog_open_count{0};
std::atomic<bool> dialog_in_use{false};
box_dev_settings box_dev_current = {nullptr, nullptr, false, 0};

namespace {

std::mutex in_use_mutex;
// Number of enters not yet left; dialog_in_use changes just when this leaves or returns to 0.
int in_use_depth = 0;

std::mutex dev_mutex;
std::string dev_title;
std::string dev_text;

// Steps shared by the counted boxes: the replacement texts, the one-box
// rule, the pending menu attachments and the box itself.
int box_show_counted(void* owner, const char* text, const char* title, UINT32 style, int busy_answer)
{
    // Null and empty get different replacement words, so the box itself shows which of the two the
    // caller passed.
    if (!title)
        title = "Null title";
    else if (!*title)
        title = "Empty title";
    if (!text)
        text = "Null message";
    else if (!*text)
        text = "Empty message";
    // The refused path must return without dialog_open_leave, because the slot belongs to the box
    // that is already up.
    if (!dialog_open_try_enter()) {
        print_error("dialog already used will return %d", busy_answer);
        return busy_answer;
    }
    if (box_before_show)
        box_before_show();
    int result = system_box_show(owner, text, title, style);
    dialog_open_leave();
    return result;
}

// Formats the message into the current history line and gives a copy
// (under the print lock).
std::string format_in_line(const char* format, va_list args) QVK_PRINTF(1, 0);
std::string format_in_line(const char* format, va_list args)
{
    // The guard outlives the return statement's copy into the string, so another thread's print
    // cannot overwrite the line before it is copied.
    print_guard guard;
    char* line = print_line_current();
    print_format_into_v(line, PRINT_HISTORY_LINE_SIZE, format, args);
    return line;
}

int dev_dialog(int dialog, int picture, const char* title, const char* format, va_list args) QVK_PRINTF(4, 0);
int dev_dialog(int dialog, int picture, const char* title, const char* format, va_list args)
{
    std::string text;
    {
        // The text is taken before the emit: a line the repeat rule holds
        // back leaves no history line to read it from.
        print_guard guard;
        print_format_into_v(print_line_current(), PRINT_HISTORY_LINE_SIZE, format, args);
        text = print_line_current();
        print_line_emit();
    }
    std::string caption = title ? title : "";
    {
        // box_dev_current keeps raw pointers into dev_title and dev_text, so these are file-level
        // strings; the next developer dialog overwrites them. The dialog below is given the local
        // copies, and the mutex is free again while it is open.
        std::lock_guard<std::mutex> lock(dev_mutex);
        dev_title = caption;
        dev_text = text;
        box_dev_current = {dev_title.c_str(), dev_text.c_str(), false, picture};
    }
    int result = system_dev_dialog_show(dialog, caption.c_str(), text.c_str(), false, picture);
    print_newline();
    return result;
}

} // namespace

bool dialog_open_try_enter()
{
    INT32 expected = 0;
    // With the count at 0 the exchange stores 1 and gives true; with the count at 1 nothing
    // changes and the answer is false.
    return dialog_open_count.compare_exchange_strong(expected, 1);
}

void dialog_open_leave()
{
    dialog_open_count.fetch_sub(1);
}

void dialog_in_use_enter()
{
    std::lock_guard<std::mutex> lock(in_use_mutex);
    // Two overlapping boxes take the depth 0, 1, 2; the first leave brings it to 1 and keeps the
    // flag, the second brings it to 0 and clears it.
    if (in_use_depth++ == 0)
        dialog_in_use.store(true);
}

void dialog_in_use_leave()
{
    std::lock_guard<std::mutex> lock(in_use_mutex);
    // A leave without an enter is ignored, so the depth cannot go negative and spoil the next
    // enter.
    if (in_use_depth > 0 && --in_use_depth == 0)
        dialog_in_use.store(false);
}

void print_error_box_v(C_PCHAR title, C_PCHAR format, va_list args)
{
    // The box shows the line as printed, whether the repeat rule lets the
    // print through or only counts it.
    std::string shown;
    {
        // Held over formatting, printing and reading the prefix, so these belong to one message.
        // format_in_line takes the guard again on the same thread, so it has to allow nesting.
        print_guard guard;
        std::string message = format_in_line(format ? format : "Huh !!! this box called with no message", args);
        // Passed through "%s" so that percent signs in the finished message are not read as a
        // format again.
        print_error("%s", message.c_str());
        shown = std::string(print_error_prefix()) + message;
    }
    // The print guard's block has ended here, so other threads can print while the box waits for
    // the user.
    dialog_in_use_enter();
    box_show_counted(nullptr, shown.c_str(), title, BOX_ICON_ERROR | BOX_OK | BOX_TOPMOST | BOX_SETFOREGROUND, 0);
    dialog_in_use_leave();
    print_newline();
}

void print_error_box(C_PCHAR format, ...)
{
    va_list args;
    va_start(args, format);
    print_error_box_v("Error", format, args);
    va_end(args);
}

void print_error_box_titled(C_PCHAR title, C_PCHAR format, ...)
{
    va_list args;
    va_start(args, format);
    print_error_box_v(title, format, args);
    va_end(args);
}

void print_warning_box(C_PCHAR format, ...)
{
    std::string shown;
    {
        print_guard guard;
        va_list args;
        va_start(args, format);
        std::string message = format_in_line(format, args);
        va_end(args);
        print_debug("%s", message.c_str());
        shown = std::string(print_debug_prefix()) + message;
    }
    dialog_in_use_enter();
    box_show_counted(nullptr, shown.c_str(), "Warning", BOX_ICON_WARNING | BOX_OK | BOX_SETFOREGROUND, 0);
    dialog_in_use_leave();
    print_newline();
}

void print_good_news_box(C_PCHAR format, ...)
{
    std::string shown;
    {
        print_guard guard;
        va_list args;
        va_start(args, format);
        shown = format_in_line(format, args);
        va_end(args);
        // Emits the history line that format_in_line has just filled; the guard must span both
        // steps, or another print could take the line in between.
        print_line_emit();
    }
    dialog_in_use_enter();
    box_show_counted(nullptr, shown.c_str(), "Good News",
                     BOX_ICON_INFORMATION | BOX_OK | BOX_TOPMOST | BOX_SETFOREGROUND, 0);
    dialog_in_use_leave();
    print_newline();
}

bool box_warning_ok_cancel(C_PCHAR title, C_PCHAR format, ...)
{
    va_list args;
    va_start(args, format);
    std::string text = format_in_line(format, args);
    va_end(args);
    dialog_in_use_enter();
    // The text is shown without being printed. When the slot is taken, the busy answer 1 goes
    // through the same comparison with BOX_RESULT_OK as a real click.
    int result = box_show_counted(nullptr, text.c_str(), title,
                                  BOX_ICON_WARNING | BOX_OK_CANCEL | BOX_TOPMOST | BOX_SETFOREGROUND, 1);
    dialog_in_use_leave();
    return result == BOX_RESULT_OK;
}

int box_with_flags(void* owner, C_PCHAR text, C_PCHAR title, UINT32 style, int busy_answer)
{
    dialog_in_use_enter();
    int result = box_show_counted(owner, text, title, style | BOX_SETFOREGROUND, busy_answer);
    dialog_in_use_leave();
    return result;
}

bool box_error_no_more(C_PCHAR title, C_PCHAR format, ...)
{
    va_list args;
    va_start(args, format);
    int result = dev_dialog(BOX_DEV_DIALOG_LARGE, 190, title, format, args);
    va_end(args);
    return result == 1;
}

int box_message_other(C_PCHAR title, C_PCHAR format, ...)
{
    va_list args;
    va_start(args, format);
    int result = dev_dialog(BOX_DEV_DIALOG_SMALL, 112, title, format, args);
    va_end(args);
    return result;
}
