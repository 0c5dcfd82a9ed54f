#pragma once
// File and folder dialogs, shown by a dialog program (zenity) started with an
// argument vector; the program's standard output gives the chosen name.
// A dialog blocks the calling thread until the user closes it. Without the
// program the dialog counts as cancelled.
#include <string>
#include <vector>

// Results of a dialog.
enum : int {
    FILE_DIALOG_CHOSEN = 0,
    FILE_DIALOG_CANCELLED = -11,
};

enum class file_dialog_kind {
    open,           // one existing file
    open_multiple,  // one or more existing files, joined by ";"
    save,           // a file name to write
    folder,         // an existing folder
};

// Most filter pairs passed on to the dialog.
constexpr int FILE_DIALOG_FILTER_PAIRS_MAX = 32;

// Shows the dialog and waits for it.
// title: the caption (may be null); start: the file or folder the dialog
// starts at, "/" separators (null or empty: the program's default);
// filter: pairs of a description and a pattern list ("*.bmp;*.gif"), each
// followed by a zero byte, the whole ended by an extra zero byte (null for
// none; at most FILE_DIALOG_FILTER_PAIRS_MAX pairs are used).
// FILE_DIALOG_CHOSEN with the chosen text (without its line end; it may be
// empty), or FILE_DIALOG_CANCELLED (closed, cancelled, or the program could
// not run). When the program could not be started, *start_error (optional)
// receives the system's error number, else 0.
int system_file_dialog(file_dialog_kind kind, const char* title, const char* start, const char* filter,
                       std::string& chosen, int* start_error = nullptr);

// The dialog program: "zenity" by default (null or empty restores it).
void system_file_dialog_set_program(const char* program);
std::string system_file_dialog_get_program();

// The argument vector the dialog is started with (the program first), made
// from the same arguments; exposed so that callers can see what is asked.
void system_file_dialog_arguments(file_dialog_kind kind, const char* title, const char* start, const char* filter,
                                  std::vector<std::string>& argv);
