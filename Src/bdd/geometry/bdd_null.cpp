// The null marker module (bdd_null.h): its factory, built first, then its
// parameter table; the binding of the rows to the members.
// View thread only; the factory and the table are built before main.
#include "bdd/geometry/bdd_null.h"

#include <iterator>

#include "bdd/bdd_rows.h"
#include "object/factory.h"

namespace {

using namespace bdd_rows;

// The factory is built before the table, at program start.
c_factory_base* const factory_at_start = c_bdd_null::get_factory();

const char* const dim_labels[] = {"0D", "1D", "2D", "3D", nullptr};
const char* const draw_text_labels[] = {"No", "X", "Y", "Z", "Billboard", nullptr};

// Each row: storage, type, name, default, inactive, min, max, labels, flags.
#define NULL_ROWS(ROW) \
    BDD_HEAD_ROWS(ROW) \
    ROW(&origin_x, Fp32, "origin_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&origin_y, Fp32, "origin_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&origin_z, Fp32, "origin_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&dim, Symbolic, "dim", 2, 3, 2, 3, dim_labels, 0) \
    ROW(&draw_text, Symbolic, "draw_text", 1, 0, 0, 4, draw_text_labels, 0) \
    ROW(&text, String, "text", 0, 0, 0, 0, nullptr, 0)

const c_param_def params[] = {NULL_ROWS(BDD_ROW_DEF)};
static_assert(std::size(params) == c_bdd_null::PARAM_NB, "one row per parameter");

}  // namespace

c_factory_base* c_bdd_null::get_factory()
{
    static c_factory<c_bdd_null> factory("bdd_null", c_bdd_multiple::get_factory(), "Null", "null",
                                     "sub_menu=\"Helper\";");
    return &factory;
}

c_bdd_null::c_bdd_null(c_factory_base* factory) : c_bdd_multiple(factory)
{
    (void)factory_at_start;
    param_init_with(params, PARAM_NB);
    // The text starts empty whatever its row gives.
    text.clear();
}

c_bdd_null::~c_bdd_null() = default;

void c_bdd_null::param_attach()
{
    if (_params.data == nullptr)
        return;
    attach_layer_params();
    void* const values[] = {NULL_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}
