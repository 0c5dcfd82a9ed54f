// The boid master (master_boid.h): its factory, its 18 rows bound to the
// process-wide boid settings, construction and destruction. View thread
// only; the table is built before main.
#include "bdd/simulation/master_boid.h"

#include <iterator>

#include "bdd/bdd_rows.h"
#include "object/factory.h"

// Exposes one shared settings record as the parameters of a user-interface object. A single row
// list is expanded twice, once into definitions and once into storage addresses, so both arrays
// keep the same order. The constructor installs the definitions, and param_bind then ties each one
// to its field. All objects of this class bind the same record, so a change through one is seen by
// the others.
master_boid_settings g_master_boid;
c_master_boid* c_master_boid::instance = nullptr;

namespace {

using namespace bdd_rows;

// Label lists end with null. The lock row allows 1 to 3 over four labels, so its range leaves out
// the first, while the draw rows allow 0 to 2 over three.
const char* const lock_labels[] = {"Master", "No", "BY_BOID", "BY_CONTACT", nullptr};
const char* const draw_labels[] = {"NO", "Allow", "FORCE", nullptr};

master_boid_settings& g = g_master_boid;

// Each row: storage, type, name, default, inactive, min, max, labels, flags.
#define MASTER_BOID_ROWS(ROW) \
    ROW(&g.parallel_allow, Bool, "parallel_allow", 0, 1, 0, 1, nullptr, 0) \
    ROW(&g.parallel_min_nb_force, Bool, "parallel_min_nb_force", 1, 0, 0, 1, nullptr, 0) \
    ROW(&g.parallel_min_nb_alive, Int32, "parallel_min_nb_alive", 12, 64, 8, I_MAX, nullptr, 0) \
    ROW(&g.parallel_lock_method, Symbolic, "parallel_lock_method", 3, 2, 1, 3, lock_labels, 0) \
    ROW(&g.box_draw, Bool, "box_draw", 1, 0, 0, 1, nullptr, 0) \
    ROW(&g.box_draw_force, Bool, "box_draw_force", 1, 0, 0, 1, nullptr, 0) \
    ROW(&g.draw_force, Bool, "draw_force", 0, 1, 0, 1, nullptr, 0) \
    ROW(&g.draw_net, Symbolic, "draw_net", 0, 1, 0, 2, draw_labels, 0) \
    ROW(&g.distance_scale, Fp32, "distance_scale", 0, 1, 0, F_MAX, nullptr, 0) \
    ROW(&g.repulse, Bool, "repulse", 0, 1, 0, 1, nullptr, 0) \
    ROW(&g.repulse_distance_scale, Fp32, "repulse_distance_scale", 0, 1, 0, F_MAX, nullptr, 0) \
    ROW(&g.repulse_draw, Symbolic, "repulse_draw", 0, 1, 0, 2, draw_labels, 0) \
    ROW(&g.flocking, Bool, "flocking", 0, 1, 0, 1, nullptr, 0) \
    ROW(&g.flocking_distance_scale, Fp32, "flocking_distance_scale", 0, 1, 0, F_MAX, nullptr, 0) \
    ROW(&g.flocking_draw, Symbolic, "flocking_draw", 0, 1, 0, 2, draw_labels, 0) \
    ROW(&g.steering, Bool, "steering", 0, 1, 0, 1, nullptr, 0) \
    ROW(&g.steering_distance_scale, Fp32, "steering_distance_scale", 0, 1, 0, F_MAX, nullptr, 0) \
    ROW(&g.steering_draw, Symbolic, "steering_draw", 0, 1, 0, 2, draw_labels, 0)

const c_param_def params[] = {MASTER_BOID_ROWS(BDD_ROW_DEF)};
// PARAM_NB is passed as the length of both arrays, so a row added without raising it must stop the
// build.
static_assert(std::size(params) == c_master_boid::PARAM_NB, "one row per parameter");

}  // namespace

c_factory_base* c_master_boid::get_factory()
{
    // Built on the first call and kept for the process; the parent's factory is obtained at that
    // moment.
    static c_factory<c_master_boid> factory("master_boid", c_obj_ui::get_factory(),
                                            "Master Boid", "master_boid", nullptr);
    return &factory;
}

c_master_boid::c_master_boid(c_factory_base* factory) : c_obj_ui(factory)
{
    param_init_with(params, PARAM_NB);
}

c_master_boid::~c_master_boid()
{
    // Another object may be the registered one, so only its own registration is cleared.
    if (instance == this)
        instance = nullptr;
}

void c_master_boid::param_bind()
{
    // Without parameter storage there is nothing to attach the addresses to.
    if (_params.data == nullptr)
        return;
    void* const values[] = {MASTER_BOID_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}
