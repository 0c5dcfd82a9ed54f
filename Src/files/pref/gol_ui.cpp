// The GL preferences object: its rows, whose descriptions and settings come
// from the GL layer through gol_ui_services (plugged at start), and its two
// refreshes. View thread only.
#include "files/pref/gol_ui.h"

#include "base/mem.h"
#include "object/factory.h"
#include "object/param.h"

gol_ui_hooks gol_ui_services;

c_factory_base* c_gol_ui::get_factory()
{
    static c_factory<c_gol_ui> factory("gol_ui", c_obj_ui::get_factory(), "GOL Preferences", "gol_ui", nullptr);
    return &factory;
}

c_gol_ui::c_gol_ui(c_factory_base* factory) : c_obj_ui(factory)
{
    const c_param_def* rows = gol_ui_services.rows ? gol_ui_services.rows() : nullptr;
    param_init_with(rows, rows ? PARAM_NB : 0);
}

c_gol_ui::~c_gol_ui() = default;

void c_gol_ui::update_info()
{
    if (gol_ui_services.info_update)
        gol_ui_services.info_update();
    update_working_set();
}

void c_gol_ui::update_caps()
{
    if (gol_ui_services.caps_update)
        gol_ui_services.caps_update();
    mem::apply_copy_settings();
}

void c_gol_ui::param_bind()
{
    if (gol_ui_services.bind && _params.nb >= PARAM_NB)
        gol_ui_services.bind(*this);
}

void c_gol_ui::row_bind(INT32 index, void* value)
{
    if (index >= 0 && index < _params.nb)
        _params.get_param(index)->value = value;
}
