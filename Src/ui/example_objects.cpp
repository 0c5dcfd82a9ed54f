// The two example object classes (example_objects.h): their factories and
// constructors, and the listing of the factory registry. View thread only.
#include "ui/example_objects.h"

#include "object/factory.h"
#include "object/self_check.h"

c_factory_base* c_titi::get_factory()
{
    static c_factory<c_titi> factory("exemple de titi", c_obj_ui::get_factory(), "", "", nullptr);
    return &factory;
}

c_titi::c_titi(c_factory_base* factory) : c_obj_ui(factory)
{
    param_init_with(nullptr, 0);
}

c_titi::~c_titi() = default;

c_factory_base* c_toto::get_factory()
{
    static c_factory<c_toto> factory("exemple de toto", c_obj_ui::get_factory(), "toto_ext", "toto_filter",
                                     nullptr);
    return &factory;
}

c_toto::c_toto(c_factory_base* factory) : c_obj_ui(factory)
{
    param_init_with(nullptr, 0);
}

c_toto::~c_toto() = default;

void example_objects_plug()
{
    c_titi::get_factory();
    c_toto::get_factory();
}

void example_factory_list()
{
    factory_list();
}
