// The distance-field and wall-interaction deformers (def_interaction.h):
// factories, parameter tables, the wall placement, the wall distance and the
// people registered at the walls. View thread only.
#include "bdd/deformer/def_interaction.h"

#include <cmath>
#include <cstddef>
#include <iterator>

#include "base/print.h"
#include "bdd/bdd_rows.h"
#include "bdd/deformer/deformer.h"
#include "object/factory.h"

namespace {

using namespace bdd_rows;

constexpr FLOAT32 HALF_WIDTH = 3.9975f;
constexpr FLOAT32 END_X = 20.753f;

// Each row: storage, type, name, default, inactive, min, max, labels, flags.
#define DISTANCE_ROWS(ROW) \
    ROW(&_active, Bool, "active", 1, 0, 0, 1, nullptr, 0) \
    ROW(&_name_symbo, Reference, "name_symbo", 0, 0, 0, 0, nullptr, 0) \
    ROW(&scale, Fp32, "scale", 0.5f, 0.5f, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&max_scaling, Fp32, "max_scaling", 1.5f, 1.5f, 0, 20, nullptr, 0) \
    ROW(&min_scaling, Fp32, "min_scaling", 0.5f, 0.5f, 0, 20, nullptr, 0) \
    ROW(&decay_factor, Fp32, "decay_factor", 5, 5, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&tangent_ratio, Fp32, "tangent_ratio", 0.7f, 0.7f, 0, 1, nullptr, 0) \
    ROW(&src_name[0], Reference, "bdd_src_01", 0, 0, 0, 0, nullptr, 0) \
    ROW(&src_name[1], Reference, "bdd_src_02", 0, 0, 0, 0, nullptr, 0) \
    ROW(&src_name[2], Reference, "bdd_src_03", 0, 0, 0, 0, nullptr, 0) \
    ROW(&src_name[3], Reference, "bdd_src_04", 0, 0, 0, 0, nullptr, 0)

#define WALL_ROWS(ROW) \
    ROW(&_active, Bool, "active", 1, 0, 0, 1, nullptr, 0) \
    ROW(&_name_symbo, Reference, "name_symbo", 0, 0, 0, 0, nullptr, 0) \
    ROW(&b_debug, Bool, "b_debug", 1, 0, 0, 1, nullptr, KEPT) \
    ROW(&interaction_dist, Fp32, "interaction_dist", 3, 3, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&scale, Fp32, "scale", 0.1f, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&max_radius, Fp32, "max_radius", 5, 5, 0, 20, nullptr, 0) \
    ROW(&min_radius, Fp32, "min_radius", 1.5f, 1.5f, 0, 20, nullptr, 0) \
    ROW(&decay_factor, Fp32, "decay_factor", 3, 3, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&sphere_height, Fp32, "sphere_height", 0, 0, 0, 10, nullptr, 0) \
    ROW(&flatten_ratio_x, Fp32, "flatten_ratio_x", 1, 1, 0, 1, nullptr, 0) \
    ROW(&flatten_ratio_y, Fp32, "flatten_ratio_y", 0.3f, 0.3f, 0, 1, nullptr, 0) \
    ROW(&flatten_ratio_z, Fp32, "flatten_ratio_z", 0.1f, 0.1f, 0, 1, nullptr, 0)

const c_param_def distance_params[] = {DISTANCE_ROWS(BDD_ROW_DEF)};
static_assert(std::size(distance_params) == c_def_distance_field::PARAM_NB, "one row per parameter");
const c_param_def wall_params[] = {WALL_ROWS(BDD_ROW_DEF)};
static_assert(std::size(wall_params) == c_def_wall_interaction::PARAM_NB, "one row per parameter");


}  // namespace

// ------------------------------------------------------------ distance field

c_factory_base* c_def_distance_field::get_factory()
{
    static c_factory<c_def_distance_field> factory("def_distance_field", c_deformer::get_factory(),
                                                   "Deformer Distance Field", "def", nullptr);
    return &factory;
}

c_def_distance_field::c_def_distance_field(c_factory_base* factory) : c_obj_ui(factory)
{
    init_name_with("DistanceField");
    param_init_with(distance_params, PARAM_NB);
}

c_def_distance_field::~c_def_distance_field() = default;

void c_def_distance_field::param_attach()
{
    if (_params.data == nullptr)
        return;
    void* const values[] = {DISTANCE_ROWS(DEF_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}

// ------------------------------------------------------------ walls

FLOAT32 wall_distance(const st_wall& wall, const FLOAT32* p)
{
    if (wall.is_end_wall()) {
        if (std::fabs((FLOAT64)p[2]) < 3.9975)
            return std::fabs(p[0] - END_X);
    } else if (wall.start[0] <= p[0] && p[0] <= wall.end[0]) {
        return std::fabs(p[2] - wall.start[2]);
    }
    FLOAT64 d2[2] = {0, 0};
    const FLOAT32* ends[2] = {wall.start, wall.end};
    for (INT32 e = 0; e < 2; ++e)
        for (INT32 a = 0; a < 3; ++a) {
            const FLOAT32 d = p[a] - ends[e][a];
            d2[e] += (FLOAT64)(d * d);
        }
    return std::sqrt((FLOAT32)std::fmin(d2[0], d2[1]));
}

c_factory_base* c_def_wall_interaction::get_factory()
{
    static c_factory<c_def_wall_interaction> factory("def_wall_interaction", c_deformer::get_factory(),
                                                     "Wall interaction field", "def", nullptr);
    return &factory;
}

c_def_wall_interaction::c_def_wall_interaction(c_factory_base* factory) : c_obj_ui(factory)
{
    init_name_with("WallInteraction");
    param_init_with(wall_params, PARAM_NB);
    static const FLOAT32 xs[5] = {0, 4.835f, 10.045f, 15.255f, 20.465f};
    for (INT32 i = 0; i < 4; ++i) {
        st_wall& left = walls[i];
        st_wall& right = walls[END_WALL + 1 + i];
        left.start[0] = right.start[0] = xs[i];
        left.end[0] = right.end[0] = xs[i + 1];
        left.start[2] = left.end[2] = -HALF_WIDTH;
        right.start[2] = right.end[2] = HALF_WIDTH;
    }
    st_wall& e = walls[END_WALL];
    e.start[0] = e.end[0] = END_X;
    e.start[2] = -HALF_WIDTH;
    e.end[2] = HALF_WIDTH;
}

c_def_wall_interaction::~c_def_wall_interaction() = default;

void c_def_wall_interaction::param_attach()
{
    if (_params.data == nullptr)
        return;
    void* const values[] = {WALL_ROWS(DEF_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}

C_PCHAR c_def_wall_interaction::wall_label(INT32 i)
{
    static const C_PCHAR labels[WALL_NB] = {"KL1", "KL2", "KL3", "KL4", "END", "KR1", "KR2", "KR3", "KR4"};
    return i >= 0 && i < WALL_NB ? labels[i] : "";
}

void c_def_wall_interaction::add_human(const FLOAT32* position, FLOAT32 weight)
{
    for (st_wall& w : walls)
        if (wall_distance(w, position) < interaction_dist) {
            for (INT32 a = 0; a < 3; ++a)
                w.human[a] = position[a];
            w.value = weight;
        }
}

void c_def_wall_interaction::reset_walls()
{
    for (st_wall& w : walls) {
        w.value = 0;
        w.human[0] = w.human[1] = w.human[2] = 0;
    }
}

void c_def_wall_interaction::print_walls() const
{
    if (!b_debug)
        return;
    ::print_debug("Wall interaction:");
    for (INT32 i = 0; i < WALL_NB; ++i) {
        const st_wall& w = walls[i];
        if (i == END_WALL || w.value == 0)
            continue;
        ::print_debug("%s: (%f %f), %f", wall_label(i), (FLOAT64)w.human[0], (FLOAT64)w.human[2], (FLOAT64)w.value);
    }
}
