// The file master and its parameter table.
#include "files/file_master.h"

#include "files/file.h"
#include "object/factory.h"
#include "object/param.h"

namespace {

// The rows, one per parameter: the storage its value is bound to (null: none),
// then type, name, default, initial value, minimum, maximum and the rest of
// the description.
#define FILE_MASTER_PARAMS_ROWS(ROW) \
    ROW(&use_filesystem, param_type::Bool, "use_filesystem", 1, 0, 0, 1) \
    ROW(&file_fast, param_type::Bool, "file_fast", 1, 0, 0, 1)

const c_param_def file_master_params[] = {
#define FILE_MASTER_PARAMS_DEF(storage, ...) {__VA_ARGS__},
    FILE_MASTER_PARAMS_ROWS(FILE_MASTER_PARAMS_DEF)
#undef FILE_MASTER_PARAMS_DEF
};
constexpr INT32 FILE_MASTER_PARAM_NB =
    static_cast<INT32>(sizeof(file_master_params) / sizeof(file_master_params[0]));

}  // namespace

c_file_master* c_file_master::instance = nullptr;

c_factory_base* c_file_master::get_factory()
{
    static c_factory<c_file_master> factory("file_master", c_obj_ui::get_factory(), "File Master", "file_master",
                                            nullptr);
    return &factory;
}

c_file_master::c_file_master(c_factory_base* factory) : c_obj_ui(factory)
{
    param_init_with(file_master_params, FILE_MASTER_PARAM_NB);
}

c_file_master::~c_file_master()
{
    if (instance == this)
        instance = nullptr;
}

void c_file_master::param_bind()
{
    void* const values[] = {
#define FILE_MASTER_PARAMS_VALUE(storage, ...) storage,
        FILE_MASTER_PARAMS_ROWS(FILE_MASTER_PARAMS_VALUE)
#undef FILE_MASTER_PARAMS_VALUE
    };
    INT32 n = _params.nb < FILE_MASTER_PARAM_NB ? _params.nb : FILE_MASTER_PARAM_NB;
    for (INT32 i = 0; i < n; i++)
        _params.get_param(i)->value = values[i];
}
