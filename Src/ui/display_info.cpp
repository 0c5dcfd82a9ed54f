#include "ui/display_info.h"

#include "object/factory.h"

c_display_info* c_display_info::instance = nullptr;

c_factory_base* c_display_info::get_factory()
{
    static c_factory<c_display_info> factory("display_info", c_obj_ui::get_factory(),
                                             "Display infos", "display_info", nullptr);
    return &factory;
}

c_display_info::c_display_info(c_factory_base* factory) : c_obj_ui(factory)
{
    // The header parameter only, so that links can show the object.
    param_init_with(nullptr, 0);
}

c_display_info::~c_display_info()
{
    if (instance == this)
        instance = nullptr;
}
