// The simulation module classes without code of their own yet
// (simulation_modules.h): factories, construction and destruction; the list
// of the folder's classes. View thread only.
#include "bdd/simulation/simulation_modules.h"

#include <iterator>

#include "bdd/bdd_catalogue.h"
#include "bdd/simulation/bdd_bullet.h"
#include "bdd/simulation/master_boid.h"

using bdd_catalogue::name_rows;
using bdd_catalogue::NAME_ROW_NB;

#define PLAIN_SIM_CLASS(cls, base)                    \
    cls::cls(c_factory_base* factory) : base(factory) \
    {                                                 \
        param_init_with(name_rows, NAME_ROW_NB);      \
    }                                                 \
    cls::~cls() = default;                            \
    void cls::param_bind()                            \
    {                                                 \
        attach_name_param();                          \
    }

// The second argument repeats the base class that the header gives the class: c_bdd_multiple here,
// c_bdd_uvw and c_bdd for the two below. Change both together.
BDD_CATALOGUE_FACTORY(c_bdd_fluid, c_bdd_multiple, "bdd_fluid", "Fluid Ivo Marsk", "bdd_fluid", "sub_menu=\"Point\";")


BDD_CATALOGUE_FACTORY(c_bdd_cell_automata, c_bdd_uvw, "bdd_cell_automata", "3D Cell Automata", "bdd_cell_automata",
                      "sub_menu=\"Experimental\";")

BDD_CATALOGUE_FACTORY(c_bdd_velunar, c_bdd, "bdd_velunar", "Velunar", "bdd_velunar", "sub_menu=\"Experimental\";")

c_factory_base* const* simulation_module_factories(INT32* count)
{
    // Filled on the first call, which runs each get_factory() and so makes sure all seven
    // factories exist; later calls reuse the same array. A class added to this folder needs its
    // entry here, or callers walking the list will not meet it.
    static c_factory_base* const list[] = {
        c_bdd_fluid::get_factory(),         c_bdd_flex::get_factory(),    c_bdd_boid::get_factory(),
        c_bdd_bullet::get_factory(),        c_bdd_cell_automata::get_factory(), c_bdd_velunar::get_factory(),
        c_master_boid::get_factory(),
    };
    // The count follows the array, 7 at present, and a caller that does not want it may pass null.
    if (count)
        *count = static_cast<INT32>(std::size(list));
    // The array is static, so the pointer stays valid after the call and must not be freed.
    return list;
}
