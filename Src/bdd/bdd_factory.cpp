/*
 * Builds two abstract category factories on first call, the second calling the first so that its
 * parent exists before it.
 */
#include "bdd/bdd_factory.h"

#include "object/factory.h"
#include "object/obj_ui.h"

c_factory_base* bdd_factory()
{
    static c_factory_base_abstract factory("bdd", c_obj_ui::get_factory(), "Bdd", nullptr, nullptr);
    return &factory;
}

c_factory_base* bdd_multiple_factory()
{
    static c_factory_base_abstract factory("bdd_multiple", bdd_factory(), "Bdd Multiple", nullptr, nullptr);
    return &factory;
}
