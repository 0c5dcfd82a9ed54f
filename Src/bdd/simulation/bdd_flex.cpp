// The particle-solver module (bdd_flex.h): its factory and 428-row table,
// the per-frame mapping of the parameters onto the solver's record, planes
// and shapes, the scene of each init mode, the frame update with its three
// time modes and compute passes, the draw and the script operations. View
// thread only; the factory and the table are built before main.
#include "bdd/simulation/bdd_flex.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/mem.h"
#include "base/print.h"
#include "base/spy.h"
#include "bdd/bdd_rows.h"
#include "draw/sin_table.h"
#include "gol/core/gl_dispatch.h"
#include "gol/shader/glsl.h"
#include "gol/shader/shading.h"
#include "math/rand.h"
#include "object/factory.h"

using namespace bdd_rows;

// Shared defaults instance. What it holds is turned into a solver phase value by phase() below.
flex_creation_defaults flex_defaults;

// Packs the defaults into one phase integer by OR. The shape channels are set whatever the flags
// are, and group is cut to FLEX_PHASE_GROUP_MASK, so a group number that is too large loses its
// high bits instead of spilling into the flag bits.
INT32 flex_creation_defaults::phase() const
{
    return FLEX_PHASE_SHAPE_CHANNELS | (self_collide ? FLEX_PHASE_SELF_COLLIDE : 0) |
           (fluid ? FLEX_PHASE_FLUID : 0) | (group & FLEX_PHASE_GROUP_MASK);
}

// The two behaviour flags alone. Unlike phase() above, the result carries neither shape channels
// nor a group, so a caller that needs those has to OR them in.
INT32 flex_phase_flags(bool self_collide, bool fluid)
{
    return (self_collide ? FLEX_PHASE_SELF_COLLIDE : 0) | (fluid ? FLEX_PHASE_FLUID : 0);
}

// needs_rebuild() uses this to notice an edited cloth parameter, and floats are compared exactly,
// so the smallest edit counts. A field added to flex_cloth_values must be added here too, or
// changing it will not rebuild the sheet.
bool flex_cloth_values::operator==(const flex_cloth_values& o) const
{
    // Compares one spring kind field by field. The four kinds share the struct, so a new spring
    // field needs adding just once, here.
    const auto same = [](const flex_spring_kind& a, const flex_spring_kind& b) {
        return a.use == b.use && a.stiffness == b.stiffness && a.length_use == b.length_use &&
               a.length_factor == b.length_factor;
    };
    return center_x == o.center_x && center_y == o.center_y && center_z == o.center_z && size_u == o.size_u &&
           size_v == o.size_v && nb_u == o.nb_u && nb_v == o.nb_v && grid_uv_modulo == o.grid_uv_modulo &&
           same(stretch, o.stretch) && same(bend, o.bend) && same(shear, o.shear) && same(tether, o.tether) &&
           pin == o.pin && pin_border_size == o.pin_border_size && mass_mode == o.mass_mode &&
           mass_density == o.mass_density && triangle_use == o.triangle_use;
}

namespace {

// Calling get_factory() from a namespace-scope initializer builds the factory during static
// initialization instead of at the first use of the module. The constructor names this pointer so
// that it counts as used.
c_factory_base* const factory_at_start = c_bdd_flex::get_factory();

// Each label list ends with a null pointer, and a label's position is the parameter's value. The
// upper limit given to S in flex_rows is the last index, here 2 for "Fluid", so adding a label
// means raising that limit as well.
const char* const interaction_labels[] = {"None", "Solid", "Fluid", nullptr};
const char* const init_mode_labels[] = {"Random Box", "Cloth", "Rigid Shapes", "Lua", nullptr};
const char* const pin_labels[] = {"None", "All Borders", "All Corners", "Top Border", nullptr};
const char* const mass_mode_labels[] = {"Constant", "Density", nullptr};
const char* const draw_mode_labels[] = {"Particle", "Velocity", "Spring", "Transform", "Triangle", "Acceleration",
                                        nullptr};
const char* const time_mode_labels[] = {"Fixed", "RealTime", "RealTime_Looped", nullptr};
const char* const relaxation_labels[] = {"Global", "Local", nullptr};
// These positions are not the solver's shape numbers; build_params() translates them.
const char* const collider_labels[] = {"Box", "Sphere", "Capsule", nullptr};
const char* const all_labels[] = {"All", nullptr};

// Powers of two, 2^28 and 2^31, used as upper limits for the capacity rows. Both are exact in
// FLOAT32, whereas a limit such as 2^31 - 1 would be rounded.
constexpr FLOAT32 P28 = 268435456.f;
constexpr FLOAT32 P31 = 2147483648.f;

// Visits the 428 rows in table order: row(type, name, def, ina, min, max,
// options, flags, storage). Storage is null for the head rows (the module
// base binds them) and the group titles.
template <class ROW>
void flex_rows(flex_values& v, emitter_img_params& e, ROW&& row)
{
    // The helpers B, I, F and S take ina before def, while row() takes def before ina. Each helper
    // swaps them, so keep the order in mind when turning a helper call into a direct row() call or
    // back.
    const auto B = [&](const std::string& n, FLOAT32 ina, FLOAT32 def, bool* s, INT32 flags = 0) {
        row(param_type::Bool, n, def, ina, 0.f, 1.f, nullptr, flags, s);
    };
    const auto I = [&](const std::string& n, FLOAT32 ina, FLOAT32 def, FLOAT32 lo, FLOAT32 hi, INT32* s,
                       INT32 flags = 0) { row(param_type::Int32, n, def, ina, lo, hi, nullptr, flags, s); };
    const auto F = [&](const std::string& n, FLOAT32 ina, FLOAT32 def, FLOAT32 lo, FLOAT32 hi, FLOAT32* s,
                       INT32 flags = 0) { row(param_type::Fp32, n, def, ina, lo, hi, nullptr, flags, s); };
    const auto S = [&](const std::string& n, FLOAT32 ina, FLOAT32 def, FLOAT32 hi, const char* const* labels,
                       INT32* s) { row(param_type::Symbolic, n, def, ina, 0.f, hi, labels, 0, s); };
    // A group title has no value of its own, so its def slot carries the member count. Nested
    // titles count as members of the outer group.
    const auto G = [&](const std::string& n, FLOAT32 members, bool closed) {
        row(closed ? param_type::Group_closed : param_type::Group, n, members, 0.f, 0.f, 0.f, nullptr, KEPT,
            nullptr);
    };
    // Two shorthands for float rows: any is open on both sides, pos has zero as its lower limit.
    const auto any = [&](const std::string& n, FLOAT32 ina, FLOAT32 def, FLOAT32* s) { F(n, ina, def, -F_MAX, F_MAX, s); };
    const auto pos = [&](const std::string& n, FLOAT32 ina, FLOAT32 def, FLOAT32* s) { F(n, ina, def, 0.f, F_MAX, s); };
    // Four rows for each spring kind, in a fixed order. The def of the use row is the opposite of
    // its ina: tether passes 0 and gets 1, the other three pass 1 and get 0.
    const auto spring = [&](const std::string& kind, flex_spring_kind& k, FLOAT32 use_ina, FLOAT32 factor_def) {
        B(kind + "_use", use_ina, 1 - use_ina, &k.use);
        F(kind + "_stiffness", 1, 0.04f, -10, 10, &k.stiffness);
        B(kind + "_length_use", 1, 0, &k.length_use);
        F(kind + "_length_factor", 1, factor_def, -10, 10, &k.length_factor);
    };

    // The head rows come first and pass null storage. They still take up a place in the table, so
    // the indices of all later rows count from them.
    row(param_type::Reference, "name_symbo", 0.f, 0.f, 0.f, 0.f, nullptr, 0, nullptr);
    row(param_type::Bool, "\"use_model\"", 1.f, 0.f, 0.f, 1.f, use_model_labels, KEPT, nullptr);
    row(param_type::Symbolic, "\"use_multiple\"", 0.f, 1.f, 0.f, 2.f, use_multiple_labels, KEPT, nullptr);
    I("particle_nb_max", 65536, 1, 1, P28, &v.particle_nb_max);
    I("spring_nb_max", 524288, 1, 1, P31, &v.spring_nb_max);
    I("triangle_nb_max", 131072, 1, 1, P28, &v.triangle_nb_max);
    I("rigid_nb_max", 1024, 1, 1, P31, &v.rigid_nb_max);
    I("rigid_index_nb_max", 131072, 1, 1, P28, &v.rigid_index_nb_max);
    row(param_type::Symbolic_negative, "particle_nb_used", 0.f, -1.f, -1.f, P28, all_labels, 0, &v.particle_nb_used);
    G("Solver init...", 9, true);
    I("particle_contact_nb_max", 6, 0, 1, 32, &v.particle_contact_nb_max);
    I("particle_neighbour_nb_max", 96, 0, 1, 256, &v.particle_neighbour_nb_max);
    I("collision_shape_nb_max", 4, 0, 0, 16, &v.collision_shape_nb_max);
    S("interaction_mode", 2, 1, 2, interaction_labels, &v.interaction_mode);
    B("smooth_position_allow", 1, 0, &v.smooth_position_allow);
    B("density_allow", 1, 0, &v.density_allow);
    B("anisotropy_allow", 0, 1, &v.anisotropy_allow);
    S("init_mode", 0, 1, 3, init_mode_labels, &v.init_mode);
    F("mass", 1, 0.04f, 0, 10, &v.mass);
    G("CLOTH init...", 29, true);
    // Short name for the cloth block. Its rows write straight into v.cloth, the same struct that
    // needs_rebuild() compares with its snapshot.
    flex_cloth_values& c = v.cloth;
    any("center_x", 0, 1, &c.center_x);
    any("center_y", 0, 1, &c.center_y);
    any("center_z", 0, 1, &c.center_z);
    any("size_u", 1, 0, &c.size_u);
    any("size_v", 1, 0, &c.size_v);
    I("nb_u", 32, 10, 2, 32768, &c.nb_u);
    I("nb_v", 32, 10, 2, 32768, &c.nb_v);
    I("grid_uv_modulo", 1, 4, 1, 32768, &c.grid_uv_modulo);
    spring("stretch", c.stretch, 1, 0.1f);
    spring("bend", c.bend, 1, 0.1f);
    spring("shear", c.shear, 1, 0);
    spring("tether", c.tether, 0, 0);
    S("pin", 0, 1, 3, pin_labels, &c.pin);
    I("pin_border_size", 1, 1, 1, 128, &c.pin_border_size);
    S("mass_mode", 0, 1, 1, mass_mode_labels, &c.mass_mode);
    F("mass_density", 5, 0.04f, 0, 100, &c.mass_density);
    B("triangle_use", 1, 0, &c.triangle_use);
    B("restart_trig", 0, 1, &v.restart_trig, KEPT);
    B("emit_reset_trig", 0, 1, &v.emit_reset_trig);
    B("force_field_compute", 1, 0, &v.force_field_compute);
    B("draw", 1, 0, &v.draw);
    S("draw_mode", 0, 1, 5, draw_mode_labels, &v.draw_mode);
    G("Time...", 5, false);
    B("solver_run", 1, 0, &v.solver_run);
    S("time_mode", 0, 1, 2, time_mode_labels, &v.time_mode);
    F("time_delta", 0.03333f, 0.04f, 1e-06f, 16, &v.time_delta);
    F("time_delta_max", 0.1f, 1, 1e-06f, 16, &v.time_delta_max);
    I("substep_nb", 3, 1, 1, 128, &v.substep_nb);
    I("substep_iteration", 3, 1, 1, 128, &v.substep_iteration);
    G("Update...", 9, true);
    B("phase_gl_use", 1, 0, &v.phase_gl_use);
    B("enable_timers", 0, 1, &v.enable_timers);
    F("sim_time", 0, 0, -F_MAX, F_MAX, &v.sim_time, LOCKED);
    B("free_indices_counter_read", 0, 1, &v.free_indices_counter_read);
    I("free_indices_counter_out", 0, 0, I_MIN, I_MAX, &v.free_indices_counter_out, LOCKED);
    B("position_readback_to_cpu", 0, 1, &v.position_readback_to_cpu);
    B("rigid_readback_to_cpu", 0, 1, &v.rigid_readback_to_cpu);
    G("Main...", 11, false);
    S("relaxation_mode", 0, 1, 1, relaxation_labels, &v.relaxation_mode);
    F("relaxation_factor", 1, 0.1f, 0, 10, &v.relaxation_factor);
    any("gravity_x", 0, 1, &v.gravity[0]);
    any("gravity_y", 0, 1, &v.gravity[1]);
    any("gravity_z", 0, 1, &v.gravity[2]);
    pos("radius", 0.15f, 1, &v.radius);
    F("rest_factor_solid", 0.7f, 0.5f, 0, 1, &v.rest_factor_solid);
    F("rest_factor_fluid", 0.7f, 0.5f, 0, 1, &v.rest_factor_fluid);
    F("speed_max", 100000, 1, 0, 1000000, &v.speed_max);
    F("acceleration_max", 100, 1, 0, 1000000, &v.acceleration_max);
    F("sleep_threshold", 0, 0.1f, 0, 10, &v.sleep_threshold);
    G("Collision...", 8, true);
    pos("friction_dynamic", 0, 1, &v.friction_dynamic);
    pos("friction_static", 0, 1, &v.friction_static);
    pos("friction_particle", 0, 1, &v.friction_particle);
    pos("restitution", 0.2f, 1, &v.restitution);
    pos("adhesion", 0, 1, &v.adhesion);
    F("collision_distance", 0, 0.1f, 0, 10, &v.collision_distance);
    F("collision_margin_particle", 0, 0.1f, 0, 10, &v.collision_margin_particle);
    F("collision_margin_shape", 0, 0.1f, 0, 10, &v.collision_margin_shape);
    B("emitter_image", 0, 1, &v.emitter_image);
    G("Filter...", 13, true);
    I("emitter_image_size_x", 128, 1, 1, 8192, &v.emitter_image_size_x);
    I("emitter_image_size_y", 128, 1, 1, 8192, &v.emitter_image_size_y);
    B("emitter_image_coverage_enabled", 0, 1, &v.emitter_image_coverage_enabled);
    F("emitter_image_coverage", 0.1f, 1, 0, 1, &e.coverage);
    // Suffixes for the three-component rows, reused by the emitter and collider loops further
    // down.
    static const char* const axes[3] = {"_x", "_y", "_z"};
    for (INT32 a = 0; a < 3; ++a)
        any(std::string("emitter_image_color_min") + axes[a], 0, 1, &e.color_min[a]);
    for (INT32 a = 0; a < 3; ++a)
        any(std::string("emitter_image_color_max") + axes[a], 0, 1, &e.color_max[a]);
    for (INT32 a = 0; a < 3; ++a)
        any(std::string("emitter_image_color_selector") + axes[a], 0, 1, &e.color_selector[a]);
    B("emit", 0, 1, &v.emit);
    G("Emit...", 6, true);
    B("emitter_emit_per_second", 0, 1, &v.emitter_emit_per_second);
    I("emitter_emit_nb", 32, 1, 1, 65536, &v.emitter_emit_nb);
    I("emitter_buffer_start_slot", 6, 1, 1, 128, &v.emitter_buffer_start_slot);
    B("emitter_counter_read", 0, 1, &v.emitter_counter_read);
    I("emitter_counter_out", 0, 0, I_MIN, I_MAX, &v.emitter_counter_out, LOCKED);
    I("emitter_offset_out", 0, 0, I_MIN, I_MAX, &v.emitter_offset_out, LOCKED);
    // 34 is two emitters of 17 rows: one nested title and its 16 members.
    G("Emitter...", 34, true);
    for (INT32 k = 0; k < 2; ++k) {
        emitter_img_point& m = e.emitter[k];
        // Names count from 1 while the array counts from 0, so k = 0 gives rows such as
        // emitter_1_pos_x stored in e.emitter[0].
        const std::string n = "emitter_" + std::to_string(k + 1) + "_";
        G("Emitter" + std::to_string(k + 1) + "...", 16, true);
        for (INT32 a = 0; a < 3; ++a)
            any(n + "pos" + axes[a], 0, 1, &m.pos[a]);
        I(n + "rate", 1, 0, 1, 128, &m.rate);
        for (INT32 a = 0; a < 3; ++a)
            any(n + "size" + axes[a], 0, 1, &m.size[a]);
        for (INT32 a = 0; a < 3; ++a)
            any(n + "vel" + axes[a], 0, 1, &m.vel[a]);
        for (INT32 a = 0; a < 3; ++a)
            any(n + "jitter_pos" + axes[a], 0, 1, &m.jitter_pos[a]);
        for (INT32 a = 0; a < 3; ++a)
            any(n + "jitter_vel" + axes[a], 0, 1, &m.jitter_vel[a]);
    }
    G("Fluid...", 10, true);
    pos("dissipation", 0, 1, &v.dissipation);
    pos("damping", 0, 1, &v.damping);
    pos("cohesion", 1, 0, &v.cohesion);
    pos("surface_tension", 0, 1, &v.surface_tension);
    pos("viscosity", 0, 1, &v.viscosity);
    pos("vorticity_confinement", 0, 1, &v.vorticity_confinement);
    pos("shock_propagation", 0, 1, &v.shock_propagation);
    pos("solid_pressure", 0, 1, &v.solid_pressure);
    pos("free_surface_drag", 0, 1, &v.free_surface_drag);
    pos("buoyancy", 1, 0, &v.buoyancy);
    G("Fluid Render...", 6, true);
    B("smoothed_position", 0, 1, &v.smoothed_position);
    pos("smoothing", 0, 1, &v.smoothing);
    B("density", 0, 1, &v.density);
    pos("anisotropy_scale", 0, 1, &v.anisotropy_scale);
    pos("anisotropy_min", 0.1f, 1, &v.anisotropy_min);
    pos("anisotropy_max", 2, 1, &v.anisotropy_max);
    G("Cloth...", 5, true);
    any("wind_x", 0, 1, &v.wind[0]);
    any("wind_y", 0, 1, &v.wind[1]);
    any("wind_z", 0, 1, &v.wind[2]);
    pos("drag", 0, 1, &v.drag);
    pos("lift", 0, 1, &v.lift);
    G("Box...", 2, true);
    B("floor", 1, 0, &v.floor);
    any("floor_y", 0, 1, &v.floor_y);
    B("colliders", 0, 1, &v.colliders);
    // 208 is 16 colliders of 13 rows: a title plus on, type, three positions, three rotations,
    // three sizes and the size factor. A row added to the loop changes both this number and the 12
    // below.
    G("Collider...", 208, true);
    for (INT32 k = 0; k < 16; ++k) {
        flex_collider_values& m = v.collider[k];
        const std::string n = "collider_" + std::to_string(k + 1);
        G("Collider" + std::to_string(k + 1) + "...", 12, true);
        B(n, 0, 1, &m.on);
        S(n + "_type", 0, 1, 2, collider_labels, &m.type);
        for (INT32 a = 0; a < 3; ++a)
            any(n + "_pos" + axes[a], 0, 1, &m.pos[a]);
        for (INT32 a = 0; a < 3; ++a)
            any(n + "_rot" + axes[a], 0, 1, &m.rot[a]);
        for (INT32 a = 0; a < 3; ++a)
            any(n + "_size" + axes[a], 1, 0, &m.size[a]);
        any(n + "_size_factor", 1, 0, &m.size_factor);
    }
    // 42 is 7 planes of 6 rows: a title, the switch and four plane coefficients.
    G("Plane...", 42, true);
    static const char* const plane_axes[4] = {"_x", "_y", "_z", "_w"};
    for (INT32 k = 0; k < 7; ++k) {
        flex_plane_values& m = v.plane[k];
        const std::string n = "plane_" + std::to_string(k + 1);
        G("Plane" + std::to_string(k + 1) + "...", 5, true);
        B(n, 0, 1, &m.on);
        for (INT32 a = 0; a < 4; ++a)
            any(n + "_plane" + plane_axes[a], 0, 1, &m.plane[a]);
    }
}

// Builds the definition table on the first call by walking flex_rows, then returns the same vector
// each time. Its data() pointer is handed out together with PARAM_NB, so that constant has to
// equal the number of rows visited; with fewer rows, a reader would run past the end.
const std::vector<c_param_def>& flex_defs()
{
    static const std::vector<c_param_def> defs = [] {
        std::vector<c_param_def> d;
        d.reserve(c_bdd_flex::PARAM_NB);
        // Throwaway targets: flex_rows needs objects to take addresses from, but the row callback
        // here ignores the storage pointer. param_attach() makes the same walk over the live
        // values.
        flex_values v;
        emitter_img_params e{};
        flex_rows(v, e,
                  [&](INT32 type, const std::string& name, FLOAT32 def, FLOAT32 ina, FLOAT32 lo, FLOAT32 hi,
                      const void* options, INT32 flags, void*) {
                      d.emplace_back(type | flags, name.c_str(), def, ina, lo, hi, nullptr, options);
                  });
        return d;
    }();
    return defs;
}

// Forces the table to be built during static initialization, like factory_at_start.
const std::vector<c_param_def>& defs_at_start = flex_defs();

}  // namespace

// ------------------------------------------------------------ set-up

c_factory_base* c_bdd_flex::get_factory()
{
    // Function-local static, so it is constructed once, on the first call. Its arguments are
    // evaluated first, which means the parent factory is obtained before this one is constructed,
    // whatever the order of static initialization across source files.
    static c_factory<c_bdd_flex> factory("bdd_flex", c_bdd::get_factory(), "Flex Simulation", "bdd_flex",
                                         "sub_menu = \"Simulation\";");
    return &factory;
}

const c_param_def* c_bdd_flex::get_param_defs()
{
    return flex_defs().data();
}

c_bdd_flex::c_bdd_flex(c_factory_base* factory) : c_bdd(factory)
{
    (void)factory_at_start;
    (void)defs_at_start;
    // The first clock test reports a restart.
    clock.stamp = float_max_as_double();
    clock.delta = 0;
    // The parameter table is set up before the solver and host containers exist, so nothing
    // reached from this call may rely on flex or the hosts.
    param_init_with(flex_defs().data(), PARAM_NB);
    init_flex();
}

// Releases the solver first and then the four host containers. All five are owned here through raw
// pointers. A module whose create_library() returned null takes the same path, since deleting a
// null pointer does nothing.
c_bdd_flex::~c_bdd_flex()
{
    delete flex;
    flex = nullptr;
    delete particle_host;
    delete spring_host;
    delete triangle_host;
    delete rigid_host;
    particle_host = nullptr;
    spring_host = nullptr;
    triangle_host = nullptr;
    rigid_host = nullptr;
}

// Creates the solver, seeds the parameter record and allocates the host containers. flex may be
// null afterwards, which is why the methods that use it test it; the host pointers are set in
// either case.
void c_bdd_flex::init_flex()
{
    flex = c_flex_solver::create_library();
    flex_params& r = flex_params_record;
    // Clears the whole record first, so a field not listed below starts from its value-initialized
    // state.
    r = flex_params{};
    r.num_iterations = 5;
    r.gravity[1] = -9.81f;
    r.radius = 0.15f;
    r.solid_rest_distance = 0.15f;
    r.fluid_rest_distance = 0.15f;
    r.restitution = 0.2f;
    r.max_speed = F_MAX;
    r.max_acceleration = 100;
    // Equals the cohesion parameter's 1 times the 0.025 scale that build_params() applies.
    r.cohesion = 0.025f;
    r.anisotropy_scale = 1;
    r.anisotropy_min = 0.1f;
    r.anisotropy_max = 2;
    r.smoothing = 1;
    r.solid_pressure = 1;
    r.buoyancy = 1;
    // build_params() does not write the diffuse fields, so the five values set here stay in force
    // for the life of the module. Most of the other seeds are overwritten at each update that
    // reaches build_params().
    r.diffuse_threshold = 100;
    r.diffuse_buoyancy = 1;
    r.diffuse_drag = 0.8f;
    r.diffuse_ballistic = 16;
    r.diffuse_lifetime = 2;
    r.relaxation_factor = 1;
    particle_host = new c_particle_host();
    spring_host = new c_spring_host();
    triangle_host = new c_triangle_host();
    rigid_host = new c_rigid_host();
    // The hosts start empty: the first rebuild (or a script's create_begin)
    // gives them their capacities.
}

void c_bdd_flex::param_bind()
{
    param_attach();
}

// Connects each table row to its live variable. It returns early while the parameter array has no
// data, as there is nothing to bind to yet.
void c_bdd_flex::param_attach()
{
    if (_params.data == nullptr)
        return;
    attach_layer_params();
    std::vector<void*> values;
    values.reserve(PARAM_NB);
    // Same walk as in flex_defs(), this time over p and emitter.params, so pointer i belongs to
    // definition i. Null entries are pushed as well; dropping them would shift each later
    // parameter onto the wrong variable.
    flex_rows(p, emitter.params,
              [&](INT32, const std::string&, FLOAT32, FLOAT32, FLOAT32, FLOAT32, const void*, INT32, void* s) {
                  values.push_back(s);
              });
    bdd_rows::bind(this, values.data(), PARAM_NB);
}

// Sizes the four host containers from the capacity parameters. It has to run before a scene is
// written into them, which update() and create_begin() both see to.
void c_bdd_flex::realloc_hosts()
{
    NvFlexLibrary* lib = flex ? flex->library : nullptr;
    // Negative capacities become 0; cast directly to UINT32, -1 would ask for more than four
    // billion elements.
    const auto cap = [](INT32 v) { return static_cast<UINT32>(v < 0 ? 0 : v); };
    particle_host->alloc(lib, cap(p.particle_nb_max));
    spring_host->alloc(lib, cap(p.spring_nb_max));
    triangle_host->alloc(lib, cap(p.triangle_nb_max));
    rigid_host->alloc(lib, cap(p.rigid_nb_max), cap(p.rigid_index_nb_max));
}

// ------------------------------------------------------------ parameters to the solver

void c_bdd_flex::build_params()
{
    // Copies the user parameters into the solver's record at each update and rebuilds the plane
    // and shape lists. The record is handed over by update() through set_params() after this
    // returns, whereas the shapes are sent from here.
    flex_params& r = flex_params_record;
    // substep_iteration is the iteration count inside one substep. The number of substeps,
    // substep_nb, travels separately through solver_update().
    r.num_iterations = p.substep_iteration;
    for (INT32 a = 0; a < 3; ++a) {
        r.gravity[a] = p.gravity[a];
        r.wind[a] = p.wind[a];
    }
    r.radius = p.radius;
    // The rest distances are given as fractions of the radius, so changing the radius scales the
    // spacing too: 0.15 * 0.7 gives 0.105.
    r.solid_rest_distance = p.radius * p.rest_factor_solid;
    r.fluid_rest_distance = p.radius * p.rest_factor_fluid;
    r.dynamic_friction = p.friction_dynamic;
    r.static_friction = p.friction_static;
    r.particle_friction = p.friction_particle;
    r.restitution = p.restitution;
    r.adhesion = p.adhesion;
    r.sleep_threshold = p.sleep_threshold;
    r.max_speed = p.speed_max;
    r.max_acceleration = p.acceleration_max;
    r.shock_propagation = p.shock_propagation;
    r.dissipation = p.dissipation;
    r.damping = p.damping;
    r.drag = p.drag;
    r.lift = p.lift;
    // Scaled so that a user value of 1 means 0.025 in the solver.
    r.cohesion = p.cohesion * 0.025f;
    r.surface_tension = p.surface_tension;
    r.viscosity = p.viscosity;
    r.vorticity_confinement = p.vorticity_confinement;
    r.anisotropy_scale = p.anisotropy_scale;
    r.anisotropy_min = p.anisotropy_min;
    r.anisotropy_max = p.anisotropy_max;
    r.smoothing = p.smoothing;
    r.solid_pressure = p.solid_pressure;
    r.free_surface_drag = p.free_surface_drag;
    r.buoyancy = p.buoyancy;
    r.collision_distance = p.collision_distance;
    r.particle_collision_margin = p.collision_margin_particle;
    r.shape_collision_margin = p.collision_margin_shape;
    r.relaxation_mode = p.relaxation_mode;
    r.relaxation_factor = p.relaxation_factor;
    INT32 planes = 0;
    if (p.floor) {
        // Plane as normal plus offset, where points on it satisfy x*nx + y*ny + z*nz + w = 0. With
        // floor_y = 2 this is (0, 1, 0, -2), which is zero at height 2, hence the minus sign.
        const FLOAT32 floor_plane[4] = {0, 1, 0, -p.floor_y};
        for (INT32 a = 0; a < 4; ++a)
            r.planes[0][a] = floor_plane[a];
        planes = 1;
    }
    // Enabled planes are packed without gaps after the floor, because the solver is told a count
    // and not a mask. The floor and seven user planes fill exactly the eight slots that the bound
    // allows.
    for (const flex_plane_values& pl : p.plane)
        if (pl.on && planes < 8) {
            for (INT32 a = 0; a < 4; ++a)
                r.planes[planes][a] = pl.plane[a];
            planes++;
        }
    r.num_planes = planes;
    // Starts from zero on each call, so switching colliders off sends an empty list below and
    // removes the shapes sent before.
    shape_count = 0;
    if (p.colliders)
        for (const flex_collider_values& c : p.collider) {
            // The limit counts enabled colliders, not their positions. With a limit of 4 and
            // colliders 1, 3, 5, 7 and 9 on, the first four are used and 9 is dropped.
            if (static_cast<INT32>(shape_count) >= p.collision_shape_nb_max)
                break;
            if (!c.on)
                continue;
            flex_shape_record& s = shape_records[shape_count++];
            s = flex_shape_record{};
            // Geometry is stored as radii and half extents, so the full size is halved: size 2
            // with factor 1 gives 1.
            const FLOAT32 h = 0.5f * c.size_factor;
            for (INT32 a = 0; a < 3; ++a) {
                s.position[a] = c.pos[a];
                s.angles[a] = c.rot[a] * PI_2;
            }
            // Translates the menu order into the solver's shape types: Sphere 1 becomes 0, Capsule
            // 2 becomes 1 and Box 0 becomes 2. Any other value falls into the box branch. A sphere
            // reads just its x size; a capsule uses x for the radius and y for the half height.
            if (c.type == 1) {
                s.type = 0;
                s.geometry[0] = h * c.size[0];
            } else if (c.type == 2) {
                s.type = 1;
                s.geometry[0] = h * c.size[0];
                s.geometry[1] = h * c.size[1];
            } else {
                s.type = 2;
                for (INT32 a = 0; a < 3; ++a)
                    s.geometry[a] = h * c.size[a];
            }
        }
    // Sent even when the count is zero, since that is how old shapes are cleared.
    if (flex)
        flex->set_shapes(shape_records, shape_count);
}

// ------------------------------------------------------------ scenes

void c_bdd_flex::reset_solver()
{
    // Builds the scene of the current init mode and restarts the solver with it. A null solver is
    // reported and left alone, before any snapshot or timing state is touched.
    if (flex == nullptr) {
        c_obj_ui::print_error("Can't reset null solver");
        return;
    }
    // Collects the settings the solver is created with. needs_rebuild() later compares the same
    // parameters with flex->description, so a new creation setting has to be added in both places.
    flex_solver_description d;
    d.particle_max = static_cast<UINT32>(p.particle_nb_max);
    d.contact_max = static_cast<UINT32>(p.particle_contact_nb_max);
    d.neighbour_max = static_cast<UINT32>(p.particle_neighbour_nb_max);
    d.phase_mode = static_cast<UINT32>(p.interaction_mode);
    d.smooth = p.smooth_position_allow;
    d.density = p.density_allow;
    d.anisotropy = p.anisotropy_allow;
    d.set_phases = d.set_active = true;
    d.shape_max = static_cast<UINT32>(p.collision_shape_nb_max);
    // The solver works with inverse mass: 0.5 becomes 2. A mass of 0 is mapped to 0 instead of
    // dividing by it, and an inverse mass of 0 means a particle that forces do not move.
    const FLOAT32 w = p.mass == 0 ? 0.f : 1.f / p.mass;
    // Tests the solver pointer because the reset before it may have left none.
    const auto clamp_active = [&](UINT32 n) {
        if (flex->solver)
            flex->set_active_count(n);
    };
    switch (p.init_mode) {
    // Despite its name this fills a vertical cylinder: radius up to 0.5 around the Y axis, height
    // from 5 to 10. The radius is drawn uniformly, so particles lie denser near the axis.
    case INIT_RANDOM_BOX: {
        const UINT32 N = d.particle_max;
        // Four floats per particle for position and inverse mass, three for velocity. The widening
        // to UINT64 matters: at the 2^28 particle limit the position buffer takes 2^32 bytes,
        // which would wrap to 0 in 32 bits.
        auto* positions = static_cast<FLOAT32*>(mem::malloc(static_cast<UINT64>(N) * 16, "MALLOC"));
        auto* velocities = static_cast<FLOAT32*>(mem::malloc(static_cast<UINT64>(N) * 12, "MALLOC"));
        if (positions && velocities) {
            // The fixed seed gives the same scene on each restart. The draws are taken in the
            // order radius, angle, height, so reordering them changes the scene.
            c_rand_lin_portable rand(8);
            // The factor is (2^32 + 1) / 2^64, slightly more than 2^-32, so a 32-bit draw of 2^31
            // comes out as about 0.5.
            const auto u = [&] { return rand.next() * (4294967297.0 / 18446744073709551616.0); };
            for (UINT32 i = 0; i < N; ++i) {
                const double rho = u() * 0.5;
                const FLOAT32 theta = static_cast<FLOAT32>(u());
                // Sine and cosine are read with one shared table index, which keeps them on the
                // same angle.
                const INT32 k = turn_index(theta);
                const double s = sin_index(k), c = cos_index(k);
                const double y = 5 + 5 * u();
                FLOAT32* pp = positions + i * 4;
                pp[0] = static_cast<FLOAT32>(rho * c);
                pp[1] = static_cast<FLOAT32>(y);
                pp[2] = static_cast<FLOAT32>(rho * s);
                pp[3] = w;
                velocities[i * 3] = velocities[i * 3 + 1] = velocities[i * 3 + 2] = 0;
            }
            d.active = N;
            d.positions = positions;
            d.velocities = velocities;
            // The description merely points at the two temporary buffers, so they have to outlive
            // this call; they are freed right after the branch.
            flex->reset(d);
            clamp_active(N);
        }
        mem::free(positions, "c_bdd_flex::reset_solver");
        mem::free(velocities, "c_bdd_flex::reset_solver");
        break;
    }
    case INIT_CLOTH: {
        // The hosts may still hold an earlier scene or a script's elements, and the builders write
        // into the same containers, so they are emptied first.
        particle_host->clear();
        spring_host->clear();
        triangle_host->clear();
        rigid_host->clear();
        const flex_cloth_values& c = p.cloth;
        flex_cloth_desc cd;
        cd.centre[0] = c.center_x;
        cd.centre[1] = c.center_y;
        cd.centre[2] = c.center_z;
        cd.size_u = c.size_u;
        cd.size_v = c.size_v;
        cd.count_u = static_cast<UINT32>(c.nb_u);
        cd.count_v = static_cast<UINT32>(c.nb_v);
        cd.grid_uv_modulo = static_cast<UINT32>(c.grid_uv_modulo);
        cd.phase = FLEX_PHASE_SHAPE_CHANNELS | FLEX_PHASE_SELF_COLLIDE;
        cd.mass_mode = static_cast<UINT32>(c.mass_mode);
        cd.inverse_mass = w;
        cd.mass_density = c.mass_density;
        cd.pin = static_cast<UINT32>(c.pin);
        cd.pin_border_size = static_cast<UINT32>(c.pin_border_size);
        cd.stretch = c.stretch;
        cd.bend = c.bend;
        cd.shear = c.shear;
        cd.tether = c.tether;
        cd.triangle_use = c.triangle_use;
        // Without a current model node the sheet lies flat: normal Y.
        INT32 axis = 1;
        FLOAT32 size[3];
        // The model hook may be unset or may fail after writing to axis, so the default is
        // assigned again. The size it returns is not used; the sheet takes its size from the
        // parameters.
        if (!(bdd_layer_service.model && bdd_layer_service.model(&axis, size)))
            axis = 1;
        flex_create_cloth_grid(axis, *particle_host, spring_host, triangle_host, cd);
        d.active = particle_host->count;
        // A sheet has no rigid bodies, so null is passed in place of the rigid host.
        flex->reset_from_hosts(d, particle_host, spring_host, triangle_host, nullptr);
        clamp_active(d.active);
        break;
    }
    case INIT_RIGID_SHAPES: {
        particle_host->clear();
        spring_host->clear();
        triangle_host->clear();
        rigid_host->clear();
        // Box origins, stacked along Y with small sideways shifts. The three boxes and three
        // spheres all go into the same two hosts.
        const FLOAT32 boxes[3][3] = {{0, 5, 0}, {0.1f, 7, 0}, {-0.1f, 9, 0}};
        for (const auto& o : boxes) {
            flex_box_desc b;
            for (INT32 a = 0; a < 3; ++a)
                b.origin[a] = o[a];
            b.nx = b.ny = b.nz = 5;
            b.spacing = 0.05f;
            // Fixed at 1, here and for the spheres, so the mass parameter has no effect on this
            // scene even though changing it triggers a rebuild.
            b.inverse_mass = 1;
            b.rigid = true;
            b.stiffness = 1;
            b.phase = FLEX_PHASE_SHAPE_CHANNELS | FLEX_PHASE_SELF_COLLIDE;
            flex_create_grid(*particle_host, rigid_host, b, nullptr);
        }
        const FLOAT32 balls[3][3] = {{0, 12, 0}, {0.1f, 13, 0}, {0.1f, 14, 0}};
        for (const auto& o : balls) {
            flex_sphere_desc s;
            for (INT32 a = 0; a < 3; ++a)
                s.origin[a] = o[a];
            s.diameter = 5;
            s.spacing = 0.05f;
            s.inverse_mass = 1;
            s.rigid = true;
            s.stiffness = 1;
            s.phase = FLEX_PHASE_SHAPE_CHANNELS | FLEX_PHASE_SELF_COLLIDE;
            flex_create_sphere(*particle_host, rigid_host, s);
        }
        // Needs the finished particle positions, so it comes after the last shape has been added
        // and before the hosts go to the solver.
        rigid_host->compute_rest_poses(*particle_host);
        d.active = particle_host->count;
        flex->reset_from_hosts(d, particle_host, nullptr, nullptr, rigid_host);
        clamp_active(d.active);
        break;
    }
    case INIT_LUA:
        // The script has filled the hosts between create_begin() and create_end(), so they are not
        // cleared here. The flag is consumed, which means one create_end() loads its scene once.
        if (script_scene_pending) {
            d.active = particle_host->count;
            flex->reset_from_hosts(d, particle_host, spring_host, triangle_host, rigid_host);
            clamp_active(d.active);
            script_scene_pending = false;
        }
        break;
    default:
        break;
    }
    // Snapshots for needs_rebuild(). Without them the comparisons would keep failing and the scene
    // would restart on each update.
    previous_init_mode = p.init_mode;
    previous_mass = p.mass;
    previous_rigid_nb_max = p.rigid_nb_max;
    previous_rigid_index_nb_max = p.rigid_index_nb_max;
    previous_cloth = p.cloth;
    // Time left over from the old scene must not advance the new one, and stepped holds back
    // draw() until the new scene has been through an update.
    time_accumulator = 0;
    stepped = false;
}

// ------------------------------------------------------------ frame

bool c_bdd_flex::needs_rebuild()
{
    // Says whether the scene must be built again. The caller has already ruled out a null flex,
    // which is dereferenced here without a test.
    if (p.restart_trig)
        return true;
    const flex_solver_description& d = flex->description;
    if (static_cast<UINT32>(p.particle_nb_max) != flex->capacity())
        return true;
    // These settings are fixed when the solver is created, so a change cannot be applied to a
    // running one the way build_params() applies the others.
    if (static_cast<UINT32>(p.particle_contact_nb_max) != d.contact_max ||
        static_cast<UINT32>(p.particle_neighbour_nb_max) != d.neighbour_max ||
        static_cast<UINT32>(p.collision_shape_nb_max) != d.shape_max ||
        static_cast<UINT32>(p.interaction_mode) != d.phase_mode || p.smooth_position_allow != d.smooth ||
        p.density_allow != d.density || p.anisotropy_allow != d.anisotropy)
        return true;
    if (p.init_mode != previous_init_mode || p.mass != previous_mass || p.rigid_nb_max != previous_rigid_nb_max ||
        p.rigid_index_nb_max != previous_rigid_index_nb_max)
        return true;
    // Reached just when the tests above found nothing, so the clock is not tested on a frame that
    // already rebuilds for another reason.
    if (timer_delta_restart(clock))
        return true;
    if (!(p.cloth == previous_cloth))
        return true;
    return flex->solver == nullptr;
}

// One frame: rebuild if needed, send the parameters, advance time, read back, emit. Emission comes
// last, so new particles are first simulated in the next frame.
void c_bdd_flex::update()
{
    // Without the solver library the module neither rebuilds, steps nor
    // draws.
    if (flex == nullptr)
        return;
    // Read before this frame's compute pass, which resets the counter, so the value belongs to the
    // previous pass.
    if (p.free_indices_counter_read)
        p.free_indices_counter_out = static_cast<INT32>(flex->read_counter());
    if (needs_rebuild()) {
        // The hosts need their capacities before reset_solver() writes a scene into them. The
        // trigger is cleared afterwards; left set, it would rebuild again on the next update.
        realloc_hosts();
        reset_solver();
        p.restart_trig = false;
    }
    // A reset may have failed or had nothing to load, in which case no solver call below is made.
    if (!flex->ready)
        return;
    p.emit_reset_trig = false;
    build_params();
    flex->set_params(flex_params_record);
    // Cleared once per frame because solver_update() adds to it, possibly several times in the
    // looped mode.
    p.sim_time = 0;
    const FLOAT32 t = step_time(static_cast<FLOAT32>(clock.delta));
    // Placed after stepping so the host copies hold this frame's result. get_point_pt() and
    // get_rigid_transform() read those copies, so their data is refreshed here just while the
    // matching switch is on.
    if (p.position_readback_to_cpu)
        flex->read_positions_to_host();
    if (p.rigid_readback_to_cpu)
        flex->read_rigids_to_host();
    if (p.emit)
        filter_and_emit(t);
    p.emitter_offset_out = static_cast<INT32>(flex->emit_offset());
}

FLOAT32 c_bdd_flex::step_time(FLOAT32 frame_delta)
{
    switch (p.time_mode) {
    case TIME_FIXED: {
        // Fixed mode ignores the measured frame time, so the simulation runs at the same pace per
        // frame however long the frame took. time_delta_max still caps the step.
        const FLOAT32 dt = std::min(p.time_delta, p.time_delta_max);
        solver_update(dt, p.substep_nb);
        return dt;
    }
    case TIME_REALTIME: {
        // The cap keeps a long stall from turning into one huge step: a 2 second frame advances
        // 0.1 with a maximum of 0.1.
        const FLOAT32 dt = std::min(frame_delta, p.time_delta_max);
        solver_update(dt, p.substep_nb);
        return dt;
    }
    case TIME_REALTIME_LOOPED: {
        FLOAT32 t = std::min(frame_delta, p.time_delta_max) + time_accumulator;
        // Length of one substep: 0.03333 over 3 gives about 0.0111. A substep count below 1 counts
        // as 1, which avoids a division by zero.
        const FLOAT32 step = p.time_delta / static_cast<FLOAT32>(p.substep_nb < 1 ? 1 : p.substep_nb);
        if (t < step) {
            // Too little time for a full substep is simulated at once as a shorter one, so nothing
            // is carried over.
            solver_update(t, 1);
            time_accumulator = 0;
        } else if (t == step) {
            time_accumulator = t;
        } else {
            // A step too small to make way is taken as one whole update.
            while (t > step && step > 0) {
                // One substep per call, since step has already been divided by substep_nb. With t
                // = 0.03 and step = 0.0111 this runs twice and leaves about 0.0078, which is
                // carried to the next frame.
                solver_update(step, 1);
                t -= step;
            }
            time_accumulator = t;
        }
        return t;
    }
    default:
        return 0;
    }
}

// Advances the solver by dt, split into the given number of substeps, with the force field pass
// first when it is enabled.
void c_bdd_flex::solver_update(FLOAT32 dt, INT32 substeps)
{
    if (!p.solver_run) {
        // A paused solver still counts as stepped, so draw() keeps showing the particles where
        // they are.
        stepped = true;
        return;
    }
    flex->set_time_step(dt);
    // Runs before the step so that what the pass wrote reaches the solver in time. The pass
    // decides stepped itself, depending on whether its program could run.
    if (p.force_field_compute)
        compute_force_field(dt);
    else
        stepped = true;
    PUSH_RANGE_DIRECT("bdd_flex::solver_update()", 0xff0000ffu);
    flex_step_request r;
    r.substeps = substeps;
    r.timers = p.enable_timers;
    r.smooth = p.smoothed_position;
    r.density = p.density;
    r.anisotropy = false;
    // With the force field pass on, data goes from the GL buffers to the solver in that pass, so
    // the refresh is requested just when the pass is off.
    r.refresh_device_positions = r.refresh_device_velocities = !p.force_field_compute;
    flex->step(r);
    POP_RANGE_DIRECT();
    if (p.enable_timers)
        p.sim_time += flex->timers.total;
}

namespace {

// The compute-pass frame: a current shading node with compute enabled, the
// slot's program made current, its uniforms applied; at the end the node's
// render program again. False when the pass cannot run.
c_shading* compute_node()
{
    return shading_current && shading_current->compute_active ? shading_current : nullptr;
}

// True means the slot's program is current and the caller can dispatch at once. An index out of
// range, an empty slot or an unlinked program gives false and leaves the current program as it
// was.
bool use_slot(INT32 slot)
{
    if (slot < 0 || slot >= c_shading::COMPUTE_SLOT_NB)
        return false;
    shading_compute_slot& s = compute_slots[slot];
    if (s.program == nullptr || !s.program->linked)
        return false;
    // The program is made current before its uniforms are updated, as plain glUniform calls write
    // to the current program.
    s.program->use();
    if (s.shading)
        s.shading->update_uniform_compute();
    return true;
}

// Counterpart of compute_node(): call it after the passes on each path that got a node, or later
// drawing would run with a compute program current. The render program is restored just when the
// node is valid.
void end_compute(c_shading* node)
{
    shading_current = node;
    if (node->render_program && node->valid)
        node->render_program->use();
}

}  // namespace

void c_bdd_flex::compute_force_field(FLOAT32)
{
    c_shading* node = compute_node();
    // Leaves stepped untouched, so after a reset nothing is drawn until a pass or a paused update
    // sets it.
    if (node == nullptr)
        return;
    if (use_slot(0)) {
        PUSH_RANGE_DIRECT("bdd_flex::compute_force_field()", 0xff00ffffu);
        // Cleared before the dispatch so the counter reflects this pass alone; update() reads it
        // at the start of the next frame.
        flex->reset_counter();
        flex->bind_compute_buffers(true);
        flex->dispatch_particles();
        flex->unbind_compute_buffers(true);
        // Copied after the dispatch and after unbinding, so the solver takes over the values the
        // shader has just written.
        if (flex->solver)
            flex->copy_gl_to_flex(p.phase_gl_use);
        stepped = true;
        POP_RANGE_DIRECT();
    } else {
        // Without a program for slot 0, draw() is held back for this frame, though the solver step
        // that follows still takes place.
        stepped = false;
    }
    end_compute(node);
}

// Particles to emit this frame. In per-second mode the product is cut to a whole number: 100 per
// second over 0.03333 seconds gives 3.333, so 3.
UINT32 c_bdd_flex::emit_count(FLOAT32 dt) const
{
    if (!p.emitter_emit_per_second)
        return static_cast<UINT32>(p.emitter_emit_nb < 0 ? 0 : p.emitter_emit_nb);
    const FLOAT32 n = static_cast<FLOAT32>(p.emitter_emit_nb) * dt;
    // The test also covers negative products, whose conversion to an unsigned type would be
    // undefined.
    return n > 0 ? static_cast<UINT32>(n) : 0;
}

// Two passes in order: slot 2 filters the emitter image, then slot 3 emits. They are checked
// separately, so a missing program skips its own pass and not the other.
void c_bdd_flex::filter_and_emit(FLOAT32 dt)
{
    c_shading* node = compute_node();
    if (node == nullptr)
        return;
    if (use_slot(2)) {
        PUSH_RANGE_DIRECT("bdd_flex::Filter Img", 0xff00ffffu);
        flex->bind_uniform_block();
        emitter.init_buffers(p.emitter_image_size_x, p.emitter_image_size_y);
        emitter.params.coverage_enabled = p.emitter_image_coverage_enabled ? 1 : 0;
        emitter.filter();
        POP_RANGE_DIRECT();
    }
    if (use_slot(3)) {
        PUSH_RANGE_DIRECT("bdd_flex::Emit", 0xff00ffffu);
        flex->bind_compute_buffers(false);
        const UINT32 n = emit_count(dt);
        emitter.emit(n, static_cast<UINT32>(p.emitter_buffer_start_slot));
        // Advanced after the dispatch, so this emission uses the current offset and the next one
        // starts behind it. The same n must go to both calls, or the offset would drift from what
        // was emitted.
        flex->emit_advance(n);
        flex->unbind_compute_buffers(false);
        // With the force field pass on, its own copy hands the new particles to the solver in the
        // next frame; with it off, the copy has to be made here.
        if (!p.force_field_compute)
            flex->copy_gl_to_flex(p.phase_gl_use);
        POP_RANGE_DIRECT();
    }
    if (p.emitter_counter_read)
        p.emitter_counter_out = static_cast<INT32>(emitter.read_counter());
    end_compute(node);
}

// Draws the solver's buffers with the render program that is already current. Nothing is drawn
// before the first update of a scene has completed.
void c_bdd_flex::draw()
{
    if (flex == nullptr || !flex->ready || !p.draw || !stepped)
        return;
    PUSH_RANGE_DIRECT("bdd_flex::draw()", 0xffff0000u);
    flex->bind_draw_buffers(p.smoothed_position);
    if (shading_current) {
        const UINT32 active = flex->active_count();
        GLenum mode = GL_TRIANGLES;
        // Counted in 64 bits because the product can pass the 32-bit range: 2^31 springs at two
        // vertices each need 2^32.
        UINT64 n = 0;
        switch (p.draw_mode) {
        // Six vertices make two triangles, a quad per particle or rigid body; lines take two
        // vertices and cloth triangles three. With 1000 active particles, mode 0 draws 6000
        // vertices.
        case 0: n = 6ull * active; break;
        case 1: mode = GL_LINES; n = 2ull * active; break;
        case 2: mode = GL_LINES; n = 2ull * flex->spring_nb; break;
        case 3: n = 6ull * flex->rigid_nb; break;
        case 4: n = 3ull * flex->triangle_nb; break;
        case 5: mode = GL_LINES; n = 2ull * active; break;
        default: break;
        }
        // An unknown draw mode leaves n at 0 and draws nothing. A count above the largest GLsizei
        // is skipped, as the cast would make it negative.
        if (n > 0 && n <= 0x7fffffffull)
            qgl::glDrawArraysInstanced(mode, 0, static_cast<GLsizei>(n), 1);
    }
    flex->unbind_draw_buffers();
    POP_RANGE_DIRECT();
}

// ------------------------------------------------------------ point access and scripts

INT32 c_bdd_flex::get_point_nb()
{
    // Zero while there is no ready solver, so a loop over the points runs no iterations.
    if (flex == nullptr)
        return 0;
    return flex->ready ? static_cast<INT32>(flex->active_count()) : 0;
}

FLOAT32* c_bdd_flex::get_point_pt(INT32 index)
{
    // The negative test comes first, because cast to UINT32 a negative index would turn into a
    // large positive one.
    if (flex == nullptr || !flex->ready || index < 0 || static_cast<UINT32>(index) >= flex->active_count())
        return nullptr;
    // Points into the host copy, four floats per particle, so index 3 starts at float 12. The
    // result is null when no host data exists, even for a valid index.
    const FLOAT32* h = flex->host_positions_data();
    return h ? const_cast<FLOAT32*>(h) + static_cast<size_t>(index) * 4 : nullptr;
}

// Opens a script scene: the script calls this, fills the hosts, then calls create_end(). The
// running solver is not touched in between.
void c_bdd_flex::create_begin()
{
    realloc_hosts();
    particle_host->clear();
    spring_host->clear();
    triangle_host->clear();
    rigid_host->clear();
    // Cleared so that a rebuild during filling does not load a half-built scene.
    script_scene_pending = false;
}

// Marks the hosts as complete and forces a rebuild at the next update. The scene is loaded there
// just when the init mode is INIT_LUA; under another mode the restart builds that mode's own
// scene.
void c_bdd_flex::create_end()
{
    script_scene_pending = true;
    p.restart_trig = true;
}

INT32 c_bdd_flex::get_rigid_nb() const
{
    return flex && flex->ready ? static_cast<INT32>(flex->rigid_nb) : 0;
}

// Copies one rigid body's transform out of the host arrays, three floats of translation and four
// of rotation. On failure it returns false and leaves both outputs unchanged.
bool c_bdd_flex::get_rigid_transform(INT32 i, FLOAT32* translation, FLOAT32* rotation) const
{
    if (flex == nullptr || !flex->ready || i < 0 || static_cast<UINT32>(i) >= flex->rigid_nb)
        return false;
    const FLOAT32* t = flex->host_rigid_translations_data();
    const FLOAT32* r = flex->host_rigid_rotations_data();
    // Both arrays are required, even if the caller asks for one part.
    if (t == nullptr || r == nullptr)
        return false;
    // The pointer is part of the loop condition, so a caller may pass null for the part it does
    // not want.
    for (INT32 a = 0; translation && a < 3; ++a)
        translation[a] = t[i * 3 + a];
    for (INT32 a = 0; rotation && a < 4; ++a)
        rotation[a] = r[i * 4 + a];
    return true;
}
