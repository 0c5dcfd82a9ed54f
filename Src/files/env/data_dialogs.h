#pragma once
// Requests for data files picked in a file dialog: a file name for a text
// parameter, a save by data type, a load by data type. Each dialog runs on a
// thread of its own so that rendering goes on while it is open; the chosen
// name is handed back to the view thread, which applies it at the start of
// the next frame (data_dialogs_apply). One request of each kind at a time,
// and one file dialog at a time (files/env/file_dialogs.h).
//
// Each kind goes through: idle, dialog running (its thread alive), result
// pending (a name was chosen), applied at the next frame start, idle again.
// A cancelled or failed dialog goes straight back to idle.
#include <atomic>

#include "base/o_str.h"
#include "base/types.h"

class c_obj_ui;
class c_param;
class c_thread;

// Data type of the parameter request.
constexpr INT32 DATA_TYPE_PARAM_FILE = 99;
// Types stored as folders, and the folder names they get.
constexpr INT32 DATA_TYPE_LAYERS = 86;
constexpr INT32 DATA_TYPE_MODULE = 94;
constexpr INT32 DATA_TYPE_SNAPSHOT = 2;

// One pending request. The dialog thread writes only `name` and the two
// flags; everything else belongs to the view thread.
struct data_dialog_request {
    std::atomic<bool> dialog_running{false};
    std::atomic<bool> result_pending{false};
    INT32 type = -1;
    o_str name;                 // the chosen name (the dialog's initial name on entry)
    UINT32 obj_id = 0;          // the target / requesting object (0: none)
    c_param* param = nullptr;   // the parameter request's parameter
    INT32 param_index = 0;      // its place in its object's array
    void* snapshot = nullptr;   // the image taken for a type-2 save
    c_thread* thread = nullptr;
};

extern data_dialog_request data_request_param;  // thread "get_filename_save_dialog"
extern data_dialog_request data_request_save;   // thread "get_filename_save_by_value"
extern data_dialog_request data_request_load;   // thread "get_filename_load_by_value"

// The snapshot of a type-2 save: taken when the request is made, freed when
// the save is done (set by the image subsystem; while null no snapshot is
// taken).
extern void* (*data_snapshot_take)();
extern void (*data_snapshot_free)(void* snapshot);

// The three starters (view thread). A request of a kind that is still
// running or pending shows a warning box and leaves the earlier one alone.
void dialog_save_begin(c_param* param);
void dialog_save_by_value_begin(INT32 type, c_obj_ui* obj);
void dialog_load_by_value_begin(INT32 type, c_obj_ui* obj);

// The dialogs of the threads. open_dialog_for_type uses the pending load's
// type and name: 0 chosen, -3 bad type, -6 another file dialog open, -9
// empty name, -11 cancelled. save_dialog_for_type: 0, -3 bad type or empty
// name, -6, -9 (folder types), -11; types 86 and 94 give the chosen folder
// followed by "/fx" or "/default".
INT32 open_dialog_for_type();
INT32 save_dialog_for_type(o_str& name, INT32 type);

// Frame start (view thread, skipped while a message box shows): applies the
// pending load, save and parameter name, in that order.
void data_dialogs_apply();
// The pending load: 0, or -10 (ERR_TYPE_UNUSED) for a type it does not deal
// with ("I don't deal with loading data type %d").
INT32 data_load_by_type();
// The pending save.
void data_save_by_type();

// Waits for the dialog threads to end and frees them (shutdown and tests).
void data_dialogs_release();
