#pragma once
// The dialog item helpers: the texts, numbers and selections of a dialog's
// controls read and written in UTF-8, the LF to CR LF conversion of texts
// put into multi-line controls, and the dialog trace line. A dialog's
// controls are kept in a dlg_window (control id -> lines and selection),
// which the dialog's window draws and edits. The thread that runs the
// dialog only.
#include <map>
#include <string>
#include <vector>

#include "base/o_str.h"
#include "base/types.h"

// The number field of the number dialogs.
constexpr INT32 DLG_NUMBER_FIELD = 1016;
// Longest line read from a control, in UTF-16 units.
constexpr INT32 DLG_LINE_MAX = 1024;
// Room of the CR LF conversion of dlg_item_set_text_crlf.
constexpr INT32 DLG_CRLF_BUFFER = 8192;

struct dlg_control {
    std::vector<std::string> lines;  // the text as lines (UTF-8, no line ends)
    INT32 select_start = 0, select_end = 0;
};

struct dlg_window {
    std::map<INT32, dlg_control> controls;
};

// The control's lines joined by one LF (none after the last), each line cut
// to DLG_LINE_MAX UTF-16 units; out is emptied first. A missing control
// gives an empty text.
void dlg_item_get_text_o_str(const dlg_window* window, INT32 id, o_str& out);
// The same text in a byte buffer of that size, cut to size - 1 bytes.
void dlg_item_get_text(const dlg_window* window, INT32 id, char* buffer, INT32 size);
// The text's first 255 bytes read as "%d"; false, out unchanged, when it
// does not parse.
bool dlg_item_get_int(const dlg_window* window, INT32 id, INT32& out);
// The number field read as "%lf"; false when it does not parse.
bool dlg_item_get_double(const dlg_window* window, double& out);
void dlg_item_set_int(dlg_window* window, INT32 value);
void dlg_item_set_float(dlg_window* window, double value);
// The control's text from a UTF-8 text (CR LF or LF end a line).
void dlg_item_set_text(dlg_window* window, INT32 id, C_PCHAR text);
// The same after text_to_crlf into DLG_CRLF_BUFFER bytes (a longer text is
// cut).
void dlg_item_set_text_crlf(dlg_window* window, INT32 id, C_PCHAR text);
// Copies src to dst turning every LF into CR LF; dst_size bytes at most,
// terminated (a text that does not fit is cut).
void text_to_crlf(char* dst, INT32 dst_size, C_PCHAR src);
void set_control_str_select(dlg_window* window, INT32 id, INT32 start, INT32 end);
void get_control_str_select(const dlg_window* window, INT32 id, INT32& start, INT32& end, C_PCHAR caller);
// The selected line of a list control (its selection start), for showing it:
// -1 for none or a missing control. No trace.
INT32 dlg_list_selection(const dlg_window* window, INT32 id);
// A printf-style line with the prefix "# DIALOG : " while the preference
// verbose_dialog is on; nothing otherwise.
void dialog_trace(C_PCHAR format, ...) QVK_PRINTF(1, 2);
