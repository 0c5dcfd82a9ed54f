// The layer-selector module (bdd_layer_selector.h): its factory and parameter
// table, the run of the layers selected. View thread only.
#include "bdd/hardware/bdd_layer_selector.h"

#include <iterator>

#include "bdd/bdd_factory.h"
#include "bdd/bdd_rows.h"
#include "object/factory.h"

// Registers the layer selector and runs the layers held in its selected list. One row list
// describes the parameters and is expanded twice, first into constant definitions and then into
// the addresses of one object's members, so both always share the same order. The constructor
// hands over the definitions, and param_bind ties each row to its member. draw then passes the
// selected layers one by one to run_layer. That hook is static, shared by all selectors, and stays
// null until it is set, so draw does nothing before then.
void (*c_bdd_layer_selector::run_layer)(c_obj_ui* layer) = nullptr;

// The factory is a local static, built on the first call, so static initialisers in other files
// can ask for it at any time. The parent factory is fetched while this one is being built and so
// exists first.
c_factory_base* c_bdd_layer_selector::get_factory()
{
    static c_factory<c_bdd_layer_selector> factory("bdd_layer_selector", c_bdd::get_factory(), "Layer Selector",
                                                   "bdd_layer_selector", "sub_menu=\"To Sort\";");
    return &factory;
}

namespace {

using namespace bdd_rows;

const char* const type_labels[] = {"selector value", "camera to position", nullptr};
// The position in the list is the stored choice: 0 is "No", 1 is Layer_A, 26 is Layer_Z. The layer
// rows are bounded 0 to 26 to fit, and the null ends the list.
const char* const layer_labels[] = {
    "No",      "Layer_A", "Layer_B", "Layer_C", "Layer_D", "Layer_E", "Layer_F", "Layer_G", "Layer_H", "Layer_I",
    "Layer_J", "Layer_K", "Layer_L", "Layer_M", "Layer_N", "Layer_O", "Layer_P", "Layer_Q", "Layer_R", "Layer_S",
    "Layer_T", "Layer_U", "Layer_V", "Layer_W", "Layer_X", "Layer_Y", "Layer_Z", nullptr,
};

// The first argument of a row names a member, which only means something inside a member function.
// The definition table is built outside the class and so cannot use it.
#define LAYER_SELECTOR_ROWS(ROW) \
    ROW(&type, Symbolic, "type", 0, 1, 0, 1, type_labels, 0) \
    ROW(&position[0], Fp32, "position_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&position[1], Fp32, "position_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&position[2], Fp32, "position_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&selector, Fp32, "selector", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&min, Fp32, "min", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&max, Fp32, "max", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&use_min, Bool, "use_min", 1, 0, 0, 1, nullptr, 0) \
    ROW(&selector_out, Fp32, "selector_out", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&nb_selector, Int32, "nb_selector", 1, 0, 0, 5, nullptr, 0) \
    ROW(&groups[0].layers[0], Symbolic, "layer_high", 1, 0, 0, 26, layer_labels, 0) \
    ROW(&groups[0].layers[1], Symbolic, "layer_high_bis", 1, 0, 0, 26, layer_labels, 0) \
    ROW(&groups[0].layers[2], Symbolic, "layer_high_ter", 1, 0, 0, 26, layer_labels, 0) \
    ROW(&groups[0].layers[3], Symbolic, "layer_high_quatre", 1, 0, 0, 26, layer_labels, 0) \
    ROW(&groups[0].min, Fp32, "layer_high_min", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&groups[0].max, Fp32, "layer_high_max", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&groups[1].layers[0], Symbolic, "layer_1", 1, 0, 0, 26, layer_labels, 0) \
    ROW(&groups[1].layers[1], Symbolic, "layer_1_bis", 1, 0, 0, 26, layer_labels, 0) \
    ROW(&groups[1].layers[2], Symbolic, "layer_1_ter", 1, 0, 0, 26, layer_labels, 0) \
    ROW(&groups[1].layers[3], Symbolic, "layer_1_quatre", 1, 0, 0, 26, layer_labels, 0) \
    ROW(&groups[1].min, Fp32, "layer_1_min", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&groups[1].max, Fp32, "layer_1_max", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&groups[2].layers[0], Symbolic, "layer_2", 1, 0, 0, 26, layer_labels, 0) \
    ROW(&groups[2].layers[1], Symbolic, "layer_2_bis", 1, 0, 0, 26, layer_labels, 0) \
    ROW(&groups[2].layers[2], Symbolic, "layer_2_ter", 1, 0, 0, 26, layer_labels, 0) \
    ROW(&groups[2].layers[3], Symbolic, "layer_2_quatre", 1, 0, 0, 26, layer_labels, 0) \
    ROW(&groups[2].min, Fp32, "layer_2_min", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&groups[2].max, Fp32, "layer_2_max", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&groups[3].layers[0], Symbolic, "layer_3", 1, 0, 0, 26, layer_labels, 0) \
    ROW(&groups[3].layers[1], Symbolic, "layer_3_bis", 1, 0, 0, 26, layer_labels, 0) \
    ROW(&groups[3].layers[2], Symbolic, "layer_3_ter", 1, 0, 0, 26, layer_labels, 0) \
    ROW(&groups[3].layers[3], Symbolic, "layer_3_quatre", 1, 0, 0, 26, layer_labels, 0) \
    ROW(&groups[3].min, Fp32, "layer_3_min", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&groups[3].max, Fp32, "layer_3_max", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&groups[4].layers[0], Symbolic, "layer_4", 1, 0, 0, 26, layer_labels, 0) \
    ROW(&groups[4].layers[1], Symbolic, "layer_4_bis", 1, 0, 0, 26, layer_labels, 0) \
    ROW(&groups[4].layers[2], Symbolic, "layer_4_ter", 1, 0, 0, 26, layer_labels, 0) \
    ROW(&groups[4].layers[3], Symbolic, "layer_4_quatre", 1, 0, 0, 26, layer_labels, 0) \
    ROW(&groups[4].min, Fp32, "layer_4_min", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&groups[4].max, Fp32, "layer_4_max", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
// The factory first, then the table: at exit the table goes first.
c_factory_base* const layer_selector_factory = c_bdd_layer_selector::get_factory();
const c_param_def layer_selector_rows[] = {LAYER_SELECTOR_ROWS(BDD_ROW_DEF)};
// 10 general rows plus 5 groups of 6 rows give 40. A new group needs its six rows, GROUP_NB and
// ROW_NB changed together.
static_assert(std::size(layer_selector_rows) == c_bdd_layer_selector::ROW_NB, "one row per parameter");

}  // namespace

c_bdd_layer_selector::c_bdd_layer_selector(c_factory_base* factory) : c_bdd(factory)
{
    param_init_with(layer_selector_rows, ROW_NB);
}

void c_bdd_layer_selector::param_bind()
{
    // Without parameter storage there are no rows to tie to members.
    if (_params.data == nullptr)
        return;
    // Built anew on each call because the addresses belong to this object.
    void* const values[] = {LAYER_SELECTOR_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, ROW_NB);
}

void c_bdd_layer_selector::draw()
{
    if (run_layer == nullptr)
        return;
    // Layers run in list order, and one listed twice runs twice. The hook must not add to or
    // remove from this list during the loop, as that can invalidate the iteration.
    for (c_obj_ui* layer : selected)
        if (layer)
            run_layer(layer);
}
