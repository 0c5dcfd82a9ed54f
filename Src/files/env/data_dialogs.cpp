// The data dialogs: each request runs its file or value dialog on a thread of
// its own; the view thread applies the results (data_dialogs_apply).
#include "files/env/data_dialogs.h"

#include <new>

#include "base/thread.h"
#include "base/box.h"
#include "base/print.h"
#include "files/env/data_types.h"
#include "files/dir.h"
#include "files/env/file_dialogs.h"
#include "object/obj_ui.h"
#include "object/param.h"

data_dialog_request data_request_param;
data_dialog_request data_request_save;
data_dialog_request data_request_load;

void* (*data_snapshot_take)() = nullptr;
void (*data_snapshot_free)(void* snapshot) = nullptr;

namespace {

enum class request_kind { param, save, load };

// The dialog of one request, on its own thread: fills the name and the
// flags only. The result is marked pending before the dialog is marked
// ended, so that a starter never sees the request idle while a result is
// still on its way.
class data_dialog_thread : public c_thread {
public:
    data_dialog_thread(C_PCHAR name, request_kind kind, data_dialog_request& request)
        : c_thread(name), _kind(kind), _request(request)
    {
    }
    ~data_dialog_thread() override { join(); }

    void run() override
    {
        INT32 status = ERR_CANCEL;
        switch (_kind) {
        case request_kind::param:
            status = save_dialog_for_type(_request.name, DATA_TYPE_PARAM_FILE);
            break;
        case request_kind::save:
            status = save_dialog_for_type(_request.name, _request.type);
            break;
        case request_kind::load:
            status = open_dialog_for_type();
            break;
        }
        if (status == QVK_OK)
            _request.result_pending = true;
        _request.dialog_running = false;
    }

private:
    request_kind _kind;
    data_dialog_request& _request;
};

UINT32 id_of(c_obj_ui* obj)
{
    return obj ? obj->_id : 0;
}

// The parameter of the parameter request, when its object still lives.
c_param* param_of(const data_dialog_request& request)
{
    if (request.param == nullptr || request.obj_id == 0)
        return request.param;
    c_obj_ui* owner = obj_table_get_id(request.obj_id);
    if (owner == nullptr)
        return nullptr;
    if (request.param_index < 0)
        return request.param;
    if (request.param_index >= owner->_params.nb)
        return nullptr;
    return owner->_params.get_param(request.param_index);
}

// What every starter does: the ended dialog's thread goes, the kind is
// marked running and a thread of its own starts the dialog.
void start_request(data_dialog_request& request, request_kind kind, C_PCHAR thread_name)
{
    if (request.thread) {
        delete request.thread;  // its dialog has ended: the flags say so
        request.thread = nullptr;
    }
    request.dialog_running = true;
    data_dialog_thread* thread = new (std::nothrow) data_dialog_thread(thread_name, kind, request);
    if (thread == nullptr) {
        thread_say_failed(thread_name, "not enough memory");
        return;
    }
    request.thread = thread;
    // A thread that cannot start leaves dialog_running set: later requests
    // of this kind are refused.
    thread->start();
}

bool request_busy(const data_dialog_request& request)
{
    return request.dialog_running || request.result_pending;
}

void free_snapshot(data_dialog_request& request)
{
    if (request.snapshot && data_snapshot_free)
        data_snapshot_free(request.snapshot);
    request.snapshot = nullptr;
}

void change_to_default_dir()
{
    c_dir::change(c_dir::get_def().c_str(), false);
}

}  // namespace

// ---------------------------------------------------------------------------
// Starters

void dialog_save_begin(c_param* param)
{
    if (param == nullptr) {
        print_error("%s() null parameter", "dialog_save_begin");
        return;
    }
    data_dialog_request& request = data_request_param;
    if (request_busy(request)) {
        print_warning_box("There is still a save dialog going on !\nFind the dialog.");
        return;
    }
    request.type = DATA_TYPE_PARAM_FILE;
    request.param = param;
    c_obj_ui* owner = param->get_obj();
    request.obj_id = id_of(owner);
    request.param_index = owner ? owner->_params.get_index(param) : -1;
    // The dialog starts at the parameter's current name.
    if (const o_str* text = param->get_value_o_str())
        request.name.set_str(*text);
    else
        request.name.clear();
    start_request(request, request_kind::param, "get_filename_save_dialog");
}

void dialog_save_by_value_begin(INT32 type, c_obj_ui* obj)
{
    data_dialog_request& request = data_request_save;
    if (request_busy(request)) {
        print_warning_box("There is still a save going on !\nFind the dialog.");
        return;
    }
    request.type = type;
    request.obj_id = id_of(obj);
    // A snapshot left by a cancelled save goes before a new one is taken.
    free_snapshot(request);
    if (type == DATA_TYPE_SNAPSHOT && data_snapshot_take)
        request.snapshot = data_snapshot_take();
    start_request(request, request_kind::save, "get_filename_save_by_value");
}

void dialog_load_by_value_begin(INT32 type, c_obj_ui* obj)
{
    data_dialog_request& request = data_request_load;
    if (request_busy(request)) {
        print_warning_box("There is still a load going on !\nFind the dialog.");
        return;
    }
    request.type = type;
    request.obj_id = id_of(obj);
    start_request(request, request_kind::load, "get_filename_load_by_value");
}

// ---------------------------------------------------------------------------
// Dialogs (dialog threads)

INT32 open_dialog_for_type()
{
    data_dialog_request& request = data_request_load;
    const INT32 type = request.type;
    if (data_type_title(type) == nullptr)
        return ERR_OBJ_NULL;
    o_str title("Open ");
    title.add(data_type_title(type));
    return dialog_file_open(request.name, title.c_str(), nullptr, data_type_filter(type), type == 0);
}

INT32 save_dialog_for_type(o_str& name, INT32 type)
{
    if (data_type_title(type) == nullptr)
        return ERR_OBJ_NULL;
    if (type != DATA_TYPE_LAYERS && type != DATA_TYPE_MODULE) {
        o_str title("Save ");
        title.add(data_type_title(type));
        return dialog_file_save(name, title.c_str(), nullptr, data_type_filter(type));
    }
    // Stored as folders: a new folder of that name in the chosen folder.
    C_PCHAR folder = type == DATA_TYPE_MODULE ? "default" : "fx";
    o_str title("Choose a folder for new ");
    title.add(data_type_title(type));
    title.add(", it will be named \"");
    title.add(folder);
    title.add("\" in this folder");
    INT32 status = dialog_folder(name, title.c_str(), nullptr);
    if (status != QVK_OK)
        return status;
    name.add("/");
    name.add(folder);
    return QVK_OK;
}

// ---------------------------------------------------------------------------
// Results (view thread)

INT32 data_load_by_type()
{
    data_dialog_request& request = data_request_load;
    const INT32 type = request.type;
    if (request.name.len == 0)
        return QVK_OK;
    change_to_default_dir();

    c_obj_ui* target = obj_table_get_id(request.obj_id);
    data_action kind = data_type_load_kind(type);
    switch (kind) {
    case data_action::nothing:
        return QVK_OK;
    // The target is told the type: an object that reads several kinds of
    // file (or none of this one) tells them apart.
    case data_action::given_object:
        if (target)
            target->load_data_from_filename(request.name.c_str(), type);
        return QVK_OK;
    case data_action::target_first:
        if (target) {
            target->load_data_from_filename(request.name.c_str(), type);
            return QVK_OK;
        }
        break;
    case data_action::action:
    case data_action::refused:
        break;
    }
    data_load_fn action = kind == data_action::refused ? nullptr : data_type_get_load(type);
    if (action == nullptr) {
        print_error_box("I don't deal with loading data type %d", type);
        return ERR_TYPE_UNUSED;
    }
    action(type, request.name, target);
    return QVK_OK;
}

void data_save_by_type()
{
    data_dialog_request& request = data_request_save;
    const INT32 type = request.type;
    if (request.name.len > 0) {
        change_to_default_dir();
        data_save_fn action =
            data_type_save_kind(type) == data_action::action ? data_type_get_save(type) : nullptr;
        if (action) {
            action(type, request.name, obj_table_get_id(request.obj_id), request.snapshot);
        } else {
            C_PCHAR name = data_type_name(type);
            print_error_box("Quorvel don't deal yet with saving data type %d: %128s", type, name ? name : "");
        }
    }
    if (type == DATA_TYPE_SNAPSHOT)
        free_snapshot(request);
}

void data_dialogs_apply()
{
    data_dialog_request& load = data_request_load;
    if (load.result_pending) {
        data_load_by_type();
        load.obj_id = 0;
        load.result_pending = false;
    }

    data_dialog_request& save = data_request_save;
    if (save.result_pending) {
        data_save_by_type();
        save.obj_id = 0;
        save.result_pending = false;
    }

    data_dialog_request& param_request = data_request_param;
    if (param_request.result_pending) {
        c_param* param = param_of(param_request);
        if (param == nullptr || param->storage() == nullptr || param->is_locked())
            debug_break("%s() param is locked", "c_param::set_value_str");
        else
            param->assign_str(param_request.name);
        param_request.param = nullptr;
        param_request.obj_id = 0;
        param_request.result_pending = false;
    }
}

void data_dialogs_release()
{
    for (data_dialog_request* request : {&data_request_param, &data_request_save, &data_request_load}) {
        delete request->thread;
        request->thread = nullptr;
        free_snapshot(*request);
    }
}
