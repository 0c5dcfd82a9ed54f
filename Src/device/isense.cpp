// c_isense with its factory, parameter table and sensor, and the InterSense
// library's binding. View thread only.
#include "device/isense.h"

#include <limits>

#include "device/magnetic.h"
#include "device/sensor_6dof.h"
#include "base/vendor_library.h"
#include "object/factory.h"
#include "object/param.h"

namespace {

constexpr FLOAT32 F_MAX = std::numeric_limits<FLOAT32>::max();

#define ISENSE_ROWS(ROW) \
    ROW(&_active, param_type::Bool, "active", 1, 0, 0, 1) \
    ROW(&want_open, param_type::Bool, "open", 1, 0, 0, 1) \
    ROW(&controller_1, param_type::Fp32, "controller_1", 1, 0, -F_MAX, F_MAX)

const c_param_def isense_params[] = {
#define IS_DEF(storage, ...) {__VA_ARGS__},
    ISENSE_ROWS(IS_DEF)
#undef IS_DEF
};
static_assert(sizeof(isense_params) / sizeof(isense_params[0]) == c_isense::PARAM_NB);

const C_PCHAR isense_entries[] = {"ISLIB_OpenTracker",     "ISLIB_CloseTracker",    "ISLIB_NumOpenTrackers",
                                  "ISLIB_GetCommState",    "ISLIB_GetTrackerState", "ISLIB_SetTrackerState",
                                  "ISLIB_SetStationState", "ISLIB_GetStationState", "ISLIB_GetTrackerData",
                                  "ISLIB_SendScript",      "ISLIB_OpenConfigWindow"};

}  // namespace

c_dll_vendor& isense_library()
{
    static c_dll_vendor library("isense", "libisense.so", isense_entries, 11);
    return library;
}

c_factory_base* c_isense::get_factory()
{
    static c_factory<c_isense> factory("isense", c_tracker::get_factory(), "InterSense", "isense", nullptr);
    return &factory;
}

c_isense::c_isense() : c_tracker(get_factory())
{
    sensor = new c_sensor_6dof();
    sensor_id_ = sensor->_id;
    param_init_with(isense_params, PARAM_NB);
}

c_isense::~c_isense()
{
    set_active(false);
    tracker_sensor_release(this, sensor, sensor_id_);
}

void c_isense::param_bind()
{
    if (_params.data == nullptr || _params.nb < PARAM_NB)
        return;
    void* const values[] = {
#define IS_VALUE(storage, ...) storage,
        ISENSE_ROWS(IS_VALUE)
#undef IS_VALUE
    };
    for (INT32 i = 0; i < PARAM_NB; i++)
        _params.get_param(i)->value = values[i];
}

void c_isense::param_attach()
{
    if (_params.data && _params.nb >= PARAM_NB)
        _params.get_param(2)->attach_obj(sensor);
}
