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
const c_param_def mediapipe_params[] = {
    {param_type::Bool, "active", 1, 0, 0, 1},
    {param_type::Bool | PARAM_TYPE_LOCKED, "dll_loaded", 0, 0, 0, 1},
    {param_type::Bool | PARAM_TYPE_LOCKED, "holistic_model_loaded", 0, 0, 0, 1},
    {param_type::Bool, "verbose", 1, 0, 0, 1},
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
    void* const values[PARAM_NB] = {&_active, &mediapipe_dll_loaded, &mediapipe_holistic_model_loaded,
                                    &mediapipe_verbose};
    for (INT32 i = 0; i < PARAM_NB; i++)
        _params.get_param(i)->value = values[i];
}
