#include "ui/print_master.h"

#include "object/factory.h"

c_print_master* c_print_master::instance = nullptr;

c_factory_base* c_print_master::get_factory()
{
    static c_factory<c_print_master> factory("print_master", c_obj_ui::get_factory(),
                                             "Print Master", "print_master", nullptr);
    return &factory;
}

c_print_master::c_print_master(c_factory_base* factory) : c_obj_ui(factory)
{
    // The header parameter only, so that links can show the object.
    param_init_with(nullptr, 0);
}

c_print_master::~c_print_master()
{
    if (instance == this)
        instance = nullptr;
}
