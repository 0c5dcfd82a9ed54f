// The boid universes' registry and the influences' derived values
// (boid_universe.h). View thread only.
#include "bdd/simulation/boid_universe.h"

#include <map>
#include <memory>

namespace {
// The registry owns the universes; current is a plain pointer to one of them and number is its
// key. The two are set and reset together, so that select can trust an equal number.
struct universe_state {
    std::map<INT32, std::unique_ptr<c_boid_universe>> registry;
    c_boid_universe* current = nullptr;
    INT32 number = c_boid_universe::NUMBER_NONE;
    INT64 swaps = 0;
};

universe_state& state()
{
    static universe_state s;
    return s;
}
}  // namespace

c_boid_universe::~c_boid_universe()
{
    // Keeps current from pointing at a universe that is gone.
    if (state().current == this)
        reset_current();
}

c_boid_universe* c_boid_universe::select(INT32 n)
{
    universe_state& s = state();
    if (n == 0) {
        if (s.current != nullptr)
            return s.current;
        // With nothing selected, 0 falls back to universe 1, which is then looked up or made like
        // another number.
        n = 1;
    }
    if (n == s.number)
        return s.current;
    s.number = n;
    auto found = s.registry.find(n);
    if (found != s.registry.end()) {
        s.current = found->second.get();
        return s.current;
    }
    auto made = std::make_unique<c_boid_universe>();
    s.current = made.get();
    s.registry[n] = std::move(made);
    return s.current;
}

c_boid_universe* c_boid_universe::find(INT32 n)
{
    universe_state& s = state();
    if (n == 0)
        return s.current;
    auto found = s.registry.find(n);
    return found != s.registry.end() ? found->second.get() : nullptr;
}

void c_boid_universe::register_set(c_boids* set)
{
    if (state().current != nullptr)
        state().current->members_cur.insert(set);
}

void c_boid_universe::swap_all()
{
    universe_state& s = state();
    s.swaps++;
    for (auto& [number, u] : s.registry) {
        // A set that did not register since the last swap drops out here. Two swaps with no
        // registration between them leave both lists empty.
        u->members_prev.swap(u->members_cur);
        u->members_cur.clear();
    }
}

void c_boid_universe::remove_set(c_boid_universe* universe, c_boids* set)
{
    if (universe == nullptr)
        return;
    universe->members_prev.erase(set);
    universe->members_cur.erase(set);
}

void c_boid_universe::remove_set_everywhere(c_boids* set)
{
    // Run when a set is destroyed: the lists hold plain pointers and would otherwise keep the dead
    // set.
    for (auto& [number, u] : state().registry)
        remove_set(u.get(), set);
}

void c_boid_universe::reset_current()
{
    state().current = nullptr;
    state().number = NUMBER_NONE;
}

void c_boid_universe::destroy_all()
{
    // Reset first, so that no universe is still current while the registry deletes them.
    reset_current();
    state().registry.clear();
}

c_boid_universe* c_boid_universe::current()
{
    return state().current;
}

INT32 c_boid_universe::current_number()
{
    return state().number;
}

INT64 c_boid_universe::swap_nb()
{
    return state().swaps;
}

c_influence::~c_influence() = default;

void c_influence::update_axes()
{
    // Radii 5 and 2 give a middle of 3.5 and a half width of 1.5.
    radius_mid = (radius_external + radius_internal) / 2;
    radius_half = (radius_external - radius_internal) / 2;
    static const INT32 others[3][2] = {{1, 2}, {2, 0}, {0, 1}};
    // An axis outside 0 to 2 leaves axes_other as it was. Axis 1 gives 2 and 0.
    if (axe >= 0 && axe < 3) {
        axes_other[0] = others[axe][0];
        axes_other[1] = others[axe][1];
    }
}
