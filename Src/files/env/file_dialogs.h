#pragma once
// The system's file dialogs: open, save and folder, one at a time (the
// dialog lock, taken without waiting). Each dialog blocks its caller until
// the user closes it, so the data-file requests run them on threads of their
// own. Names come back with "/" separators; the folder of the last dialog is
// remembered for the whole run and each dialog starts there.
//
// Statuses: 0 chosen, -3 (ERR_OBJ_NULL) empty save name, -6 (ERR_LOCKED)
// another file dialog is open, -9 (ERR_STR_EMPTY) empty name, -11
// (ERR_CANCEL) cancelled (also when the dialog program can't run).
#include <string>

#include "base/mutex.h"
#include "base/o_str.h"
#include "base/types.h"

// One file dialog at a time.
extern qvk::c_mutex dialog_lock;
// Tries dialog_lock without waiting: 1 when it was free (the caller now
// holds it), else 0 after the error line "there is already a file dialog
// running, can't open two at the same time". Any thread.
INT32 file_dialog_try_lock();
// Releases the lock that file_dialog_try_lock gave.
void file_dialog_unlock();
// The folder of the last file dialog, "/" separators. Touched only under
// dialog_lock: by the dialogs, and by the starting preferences' load (the
// saved folder) and save (the folder kept for the next run).
extern o_str dialog_last_folder;
// How many times a dialog stored a chosen folder there (under dialog_lock).
extern UINT32 dialog_folder_choices;

// The open dialog. `name` gives the initial name on entry (a relative name
// is taken in the last dialog folder) and receives the chosen name; with
// `multiple`, several names joined by ";". filter: pairs of a description
// and a pattern list, each followed by a zero byte, ended by an extra zero
// byte. The owner window is not used (the dialog is a window of its own).
// 0, -6 ("there is already a file dialog running, can't open two at the
// same time"), -9 or -11.
INT32 dialog_file_open(o_str& name, C_PCHAR title, void* owner, C_PCHAR filter, bool multiple);
// The save dialog, the same way: 0, -3 when the result is empty, -6 or -11.
INT32 dialog_file_save(o_str& name, C_PCHAR title, void* owner, C_PCHAR filter);
// The folder dialog, starting in the last dialog folder: 0 with the chosen
// folder, -9 when chosen but empty, -11 cancelled, -6 busy.
INT32 dialog_folder(o_str& result, C_PCHAR title, void* owner);

// The common file dialog the dialogs above go through, set at start by the
// application (its shell dialog: a save's type pattern appended to a name
// without it, a dialog program that can't start said). Arguments: the
// folder the dialog starts in and the name it offers there (each may be
// empty), the title, the filter pairs (null: none), then save, pick folders
// and multiple. True with the chosen text in `chosen`; false when cancelled
// or failed. Null: the dialog program is run here as it is.
extern bool (*file_dialog_common)(C_PCHAR folder, C_PCHAR name, C_PCHAR title, C_PCHAR filters, bool save,
                                  bool pick_folders, bool multiple, std::string& chosen);

// A save name whose end is the extension of one of the filter's patterns
// ("picture.png" with "*.png") loses that extension; any other name is left
// as it is. For the callers that add their own extension after the name.
void file_name_drop_filter_extension(o_str& name, C_PCHAR filter);

namespace sysutils {
// Shows the folder-picking dialog (count ignored; start folder and title
// when given; the owner window is not used). A chosen folder is stored in
// dialog_last_folder and gives true; cancel or failure gives false. Callers
// outside dialog_folder hold dialog_lock themselves.
bool do_dialog_folder(INT32 count, C_PCHAR start_folder, C_PCHAR title, void* owner);
}  // namespace sysutils
