// The abstract class factory of the trackers, built on first use.
// View thread only, like every factory.
#include "device/tracker_factory.h"

#include "object/factory.h"
#include "object/obj_ui.h"

c_factory_base* tracker_factory()
{
    static c_factory_base_abstract factory("tracker", c_obj_ui::get_factory(), "Tracker", nullptr, nullptr);
    return &factory;
}
