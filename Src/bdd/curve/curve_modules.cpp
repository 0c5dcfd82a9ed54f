// The curve and UI module classes (curve_modules.h): their factories and
// the list of the folder's module classes. View thread only.
#include "bdd/curve/curve_modules.h"

#include <iterator>

#include "bdd/bdd_catalogue.h"
#include "bdd/curve/bdd_line_3d.h"
#include "bdd/curve/control_key.h"

BDD_CATALOGUE_FACTORY(c_bdd_curve_3d, c_bdd_multiple, "bdd_curve_3d", "Curve 3d", "bdd_curve_3d", "sub_menu=\"UI\";")
// Its construction, parameters and operations: curve_set.cpp.

BDD_CATALOGUE_FACTORY(c_bdd_grid_adjustable, c_bdd_uvw, "bdd_grid_adjustable", "Adjustable Grid", "grid_adjustable",
                      "sub_menu=\"UI\";")
// Its construction, parameters and operations: grid_adjustable.cpp.

c_factory_base* const* curve_module_factories(INT32* count)
{
    static c_factory_base* const list[] = {
        c_bdd_curve_3d::get_factory(),
        c_bdd_grid_adjustable::get_factory(),
        c_control_key::get_factory(),
        c_bdd_line_3d::get_factory(),
    };
    if (count)
        *count = static_cast<INT32>(std::size(list));
    return list;
}
