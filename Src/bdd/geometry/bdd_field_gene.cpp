// The field generator module (bdd_field_gene.h): its factory, built first, then its
// parameter table; the binding of the rows to the members.
// View thread only; the factory and the table are built before main.
#include "bdd/geometry/bdd_field_gene.h"

#include <iterator>

#include "bdd/bdd_rows.h"
#include "object/factory.h"

namespace {

using namespace bdd_rows;

// The factory is built before the table, at program start.
c_factory_base* const factory_at_start = c_bdd_field_gene::get_factory();



// Each row: storage, type, name, default, inactive, min, max, labels, flags.
#define FIELD_GENE_ROWS(ROW) \
    BDD_NAME_ROW(ROW) \
    ROW(&draw_on, Bool, "draw", 1, 0, 0, 1, nullptr, KEPT) \
    ROW(&draw_particle, Bool, "draw_particle", 1, 0, 0, 1, nullptr, KEPT) \
    ROW(&compute_trig, Bool, "compute_trig", 1, 0, 0, 1, nullptr, KEPT) \
    ROW(&save_mesh, Bool, "save_mesh", 1, 0, 0, 1, nullptr, KEPT) \
    ROW(&field_draw_size_factor, Fp32, "field_draw_size_factor", 2, 1, 0, 1000, nullptr, 0) \
    ROW(&scale, Fp32, "scale", 0.1f, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&max_threshold, Fp32, "max_threshold", 1, 1, 0, 20, nullptr, 0) \
    ROW(&min_threshold, Fp32, "min_threshold", 0.2f, 0, 0, 20, nullptr, 0) \
    ROW(&decay_factor, Fp32, "decay_factor", 1, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&precision, Fp32, "precision", 0.2f, 1, 0.01f, 20, nullptr, 0) \
    ROW(&draw_count, Fp32, "draw_count", 1, 1, 0.1f, 2, nullptr, 0) \
    ROW(&draw_steps, Fp32, "draw_steps", 1, 1, 0, 20, nullptr, 0) \
    ROW(&bdd_src, Reference, "bdd_src", 0, 0, 0, 0, nullptr, 0)

const c_param_def params[] = {FIELD_GENE_ROWS(BDD_ROW_DEF)};
static_assert(std::size(params) == c_bdd_field_gene::PARAM_NB, "one row per parameter");

}  // namespace

c_factory_base* c_bdd_field_gene::get_factory()
{
    static c_factory<c_bdd_field_gene> factory("bdd_field_gene", c_bdd::get_factory(), "Field generator",
                                               "field_generator",
                                     "sub_menu = \"Field\";");
    return &factory;
}

c_bdd_field_gene::c_bdd_field_gene(c_factory_base* factory) : c_bdd(factory)
{
    (void)factory_at_start;
    param_init_with(params, PARAM_NB);
}

c_bdd_field_gene::~c_bdd_field_gene() = default;

void c_bdd_field_gene::param_attach()
{
    if (_params.data == nullptr)
        return;
    attach_name_param();
    void* const values[] = {FIELD_GENE_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}
