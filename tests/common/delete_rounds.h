#pragma once
// What the delete benchmark and the delete-cost test share: a round makes a
// number of objects of a class two levels under the object class (each made
// object is listed in three class lists and is a child of the root's current
// node, as a script's objects are), then deletes them all in the order
// asked, and gives the processor time of the deletes per object. Header
// only; the object model must be started (c_obj_ui::c_init).
#include <time.h>

#include <algorithm>
#include <random>
#include <vector>

#include "object/factory.h"
#include "object/obj_ui.h"

namespace delete_rounds {

class c_delete_probe_base : public c_obj_ui {
public:
    explicit c_delete_probe_base(c_factory_base* factory) : c_obj_ui(factory) {}
    static c_factory_base* get_factory()
    {
        static c_factory_abstract<c_delete_probe_base> factory("delete_probe_base", c_obj_ui::get_factory(),
                                                               "Delete Probe Base", "delete_probe_base", nullptr);
        return &factory;
    }
};

class c_delete_probe : public c_delete_probe_base {
public:
    c_delete_probe() : c_delete_probe_base(get_factory()) {}
    static c_factory_base* get_factory()
    {
        static c_factory<c_delete_probe> factory("delete_probe", c_delete_probe_base::get_factory(), "Delete Probe",
                                                 "delete_probe", nullptr);
        return &factory;
    }
};

// The order the objects are deleted in: as they were made, the last made
// first, or shuffled.
enum class order { made, reverse, shuffled };

inline const char* order_name(order o)
{
    return o == order::made ? "in the making order" : o == order::reverse ? "last made first" : "shuffled";
}

inline double thread_seconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Nanoseconds of processor time a delete, for `count` objects.
inline double ns_per_delete(INT32 count, order o, unsigned seed = 1)
{
    std::vector<c_obj_ui*> objects;
    objects.reserve(static_cast<size_t>(count));
    for (INT32 k = 0; k < count; k++)
        objects.push_back(new c_delete_probe());
    if (o == order::reverse)
        std::reverse(objects.begin(), objects.end());
    else if (o == order::shuffled)
        std::shuffle(objects.begin(), objects.end(), std::mt19937(seed));
    const double t0 = thread_seconds();
    for (c_obj_ui* obj : objects)
        delete obj;
    const double t1 = thread_seconds();
    return (t1 - t0) * 1e9 / static_cast<double>(std::max(count, 1));
}

}  // namespace delete_rounds
