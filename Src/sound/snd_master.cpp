// The sound master: its factory and rows, and its per-frame step of the
// current sound driver. View thread only.
#include "sound/snd_master.h"

#include "object/factory.h"
#include "object/param.h"

namespace snd {

driver_service driver;

namespace {

#define SND_MASTER_ROWS(ROW) ROW(&_active, param_type::Bool, "active", 1, 1, 0, 1)

const c_param_def snd_master_params[] = {
#define SND_MASTER_DEF(storage, ...) {__VA_ARGS__},
    SND_MASTER_ROWS(SND_MASTER_DEF)
#undef SND_MASTER_DEF
};
static_assert(sizeof(snd_master_params) / sizeof(snd_master_params[0]) == c_snd_master::PARAM_NB,
              "the sound master has 1 row");

}  // namespace

c_factory_base* c_snd_master::get_factory()
{
    static c_factory<c_snd_master> factory("snd_master", c_obj_ui::get_factory(), "Sound Master", "snd_master",
                                           nullptr);
    return &factory;
}

c_snd_master::c_snd_master() : c_obj_ui(get_factory())
{
    param_init_with(snd_master_params, PARAM_NB);
}

c_snd_master::~c_snd_master() = default;

void c_snd_master::param_bind()
{
    if (_params.data == nullptr || _params.nb < PARAM_NB)
        return;
    void* const values[] = {
#define SND_MASTER_VALUE(storage, ...) storage,
        SND_MASTER_ROWS(SND_MASTER_VALUE)
#undef SND_MASTER_VALUE
    };
    for (INT32 i = 0; i < PARAM_NB; i++)
        _params.get_param(i)->value = values[i];
}

void c_snd_master::update()
{
    if (!_active)
        return;
    if (enumerate_request) {
        if (driver.enumerate_devices)
            driver.enumerate_devices();
        enumerate_request = false;
    }
    if (driver.update)
        driver.update();
}

}  // namespace snd
