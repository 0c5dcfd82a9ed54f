// The MediaPipe tracker: its factory, its parameter table and the
// process-wide values its rows show.
#include "device/mediapipe.h"

#include "device/tracker_factory.h"
#include "object/factory.h"
#include "object/param.h"

bool mediapipe_dll_loaded = false;
bool mediapipe_holistic_model_loaded = false;
bool mediapipe_verbose = false;
c_mediapipe_library mediapipe_library;

c_mediapipe_library::~c_mediapipe_library()
{
    free();
    mediapipe_dll_loaded = false;
    mediapipe_holistic_model_loaded = false;
}

namespace {

// Each row: type, name, default, start value, minimum, maximum.
// Each row starts with the storage its value is bound to (null: none).
#define MEDIAPIPE_PARAMS_ROWS(ROW) \
    ROW(&_active, param_type::Bool, "active", 1, 0, 0, 1) \
    ROW(&mediapipe_dll_loaded, param_type::Bool | PARAM_TYPE_LOCKED, "dll_loaded", 0, 0, 0, 1) \
    ROW(&mediapipe_holistic_model_loaded, param_type::Bool | PARAM_TYPE_LOCKED, "holistic_model_loaded", 0, 0, 0, 1) \
    ROW(&mediapipe_verbose, param_type::Bool, "verbose", 1, 0, 0, 1)

const c_param_def mediapipe_params[] = {
#define MEDIAPIPE_PARAMS_DEF(storage, ...) {__VA_ARGS__},
    MEDIAPIPE_PARAMS_ROWS(MEDIAPIPE_PARAMS_DEF)
#undef MEDIAPIPE_PARAMS_DEF
};

static_assert(sizeof(mediapipe_params) / sizeof(mediapipe_params[0]) == c_mediapipe::PARAM_NB,
              "the MediaPipe tracker has 4 rows");

}  // namespace

c_factory_base* c_mediapipe::get_factory()
{
    static c_factory<c_mediapipe> factory("mediapipe", tracker_factory(), "mediapipe", "mediapipe", nullptr);
    return &factory;
}

c_mediapipe::c_mediapipe(c_factory_base* factory) : c_obj_ui(factory)
{
    param_init_with(mediapipe_params, PARAM_NB);
}

c_mediapipe::~c_mediapipe() = default;

void c_mediapipe::param_bind()
{
    if (_params.data == nullptr || _params.nb < PARAM_NB)
        return;
    void* const values[] = {
#define MEDIAPIPE_PARAMS_VALUE(storage, ...) storage,
        MEDIAPIPE_PARAMS_ROWS(MEDIAPIPE_PARAMS_VALUE)
#undef MEDIAPIPE_PARAMS_VALUE
    };
    for (INT32 i = 0; i < PARAM_NB; i++)
        _params.get_param(i)->value = values[i];
}
