// The PJLink projector module: its factory and parameter table. View thread only.
#include "bdd/hardware/hardware_modules.h"

#include <iterator>

#include "bdd/bdd_catalogue.h"
#include "bdd/bdd_rows.h"
#include "image/img_net.h"

namespace {

using namespace bdd_rows;

// Indexed by power_state, 0 to 3. The request, power_asked, is a plain on or off, while the state
// also has the two transitions.
const char* const power_labels[] = {"OFF", "ON", "Cooling", "Warming-up", nullptr};
// Shared by the input asked for and the input reported, so both use the same numbers, 0 to 4.
// PJLink itself numbers these types from 1, so RGB is 0 here and 1 in the protocol.
const char* const input_type_labels[] = {"RGB", "VIDEO", "DIGITAL", "STORAGE", "NETWORK", nullptr};
// Six labels for state values 0 to 5. A new state needs its label at the matching position and a
// higher upper bound in the state row.
const char* const state_labels[] = {"Closed",  "Calling", "Waiting for Id", "Ready", "Waiting for answer",
                                    "Closing", nullptr};

// The number after a group's name equals the count of rows that follow in it: "Result..." has 12,
// the trigger and eleven texts, and "Debug..." has 4. Adding a row to a group means raising that
// number. Group rows name no member. The four lamps alternate state and hours, so lamp_state[1]
// and lamp_hour[1] belong to "lamp_2".
#define PJLINK_ROWS(ROW) \
    BDD_NAME_ROW(ROW) \
    ROW(&_active, Bool, "active", 1, 0, 0, 1, nullptr, 0) \
    ROW(&open, Bool, "open", 1, 0, 0, 1, nullptr, 0) \
    ROW(&verbose, Bool, "verbose", 1, 0, 0, 1, nullptr, 0) \
    ROW(&net_link, Int32, "net_link", 2, 1, 0, 16, nullptr, 0) \
    ROW(&check_interval, Fp32, "check_interval", 0, 1, 0, F_MAX, nullptr, 0) \
    ROW(&power_asked, Bool, "power_asked", 1, 0, 0, 1, nullptr, 0) \
    ROW(&power_state, Symbolic, "power_state", 1, 0, 0, 3, power_labels, 0) \
    ROW(&input_type_asked, Symbolic, "s_input_type_asked", 1, 0, 0, 4, input_type_labels, 0) \
    ROW(&input_selector_asked, Int32, "s_input_selector_asked", 2, 1, 1, 9, nullptr, 0) \
    ROW(&input_type_state, Symbolic, "s_input_type_state", 1, 0, 0, 4, input_type_labels, LOCKED) \
    ROW(&input_selector_state, Int32, "s_input_selector_state", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&lamp_nb, Int32, "lamp_nb", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&lamp_state[0], Bool, "lamp_1_state", 0, 0, 0, 1, nullptr, LOCKED) \
    ROW(&lamp_hour[0], Int32, "lamp_1_hour", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&lamp_state[1], Bool, "lamp_2_state", 0, 0, 0, 1, nullptr, LOCKED) \
    ROW(&lamp_hour[1], Int32, "lamp_2_hour", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&lamp_state[2], Bool, "lamp_3_state", 0, 0, 0, 1, nullptr, LOCKED) \
    ROW(&lamp_hour[2], Int32, "lamp_3_hour", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&lamp_state[3], Bool, "lamp_4_state", 0, 0, 0, 1, nullptr, LOCKED) \
    ROW(&lamp_hour[3], Int32, "lamp_4_hour", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(nullptr, Group, "Result...", 12, 0, 0, 0, nullptr, KEPT) \
    ROW(&result_trig, Bool, "result_trig", 1, 0, 0, 1, nullptr, 0) \
    ROW(&results[0], String, "Power", 0, 0, 0, 0, nullptr, LOCKED) \
    ROW(&results[1], String, "Input", 0, 0, 0, 0, nullptr, LOCKED) \
    ROW(&results[2], String, "Mute", 0, 0, 0, 0, nullptr, LOCKED) \
    ROW(&results[3], String, "Error", 0, 0, 0, 0, nullptr, LOCKED) \
    ROW(&results[4], String, "Lamp", 0, 0, 0, 0, nullptr, LOCKED) \
    ROW(&results[5], String, "Input_available", 0, 0, 0, 0, nullptr, LOCKED) \
    ROW(&results[6], String, "name", 0, 0, 0, 0, nullptr, LOCKED) \
    ROW(&results[7], String, "inf1", 0, 0, 0, 0, nullptr, LOCKED) \
    ROW(&results[8], String, "inf2", 0, 0, 0, 0, nullptr, LOCKED) \
    ROW(&results[9], String, "info", 0, 0, 0, 0, nullptr, LOCKED) \
    ROW(&results[10], String, "class", 0, 0, 0, 0, nullptr, LOCKED) \
    ROW(nullptr, Group, "Debug...", 4, 0, 0, 0, nullptr, KEPT) \
    ROW(&send, String, "send", 0, 0, 0, 0, nullptr, 0) \
    ROW(&send_trig, Bool, "send_trig", 1, 0, 0, 1, nullptr, 0) \
    ROW(&received, String, "received", 0, 0, 0, 0, nullptr, LOCKED) \
    ROW(&state, Symbolic, "state", 1, 0, 0, 5, state_labels, LOCKED) \

// The factory first, then the table: at exit the table goes first.
c_factory_base* const pjlink_factory = c_bdd_pjlink::get_factory();
const c_param_def pjlink_rows[] = {PJLINK_ROWS(BDD_ROW_DEF)};
// Guards the count only. NET_LINK_ROW is a position in this table, so a row inserted before
// "net_link" requires changing it as well.
static_assert(std::size(pjlink_rows) == c_bdd_pjlink::ROW_NB, "one row per parameter");

}  // namespace

BDD_CATALOGUE_FACTORY(c_bdd_pjlink, c_bdd, "bdd_pjlink", "PJLink protocol", "bdd_pjlink", "sub_menu=\"Hardware\";")

c_bdd_pjlink::c_bdd_pjlink(c_factory_base* factory) : c_bdd(factory)
{
    param_init_with(pjlink_rows, ROW_NB);
}

void c_bdd_pjlink::param_bind()
{
    // Returns before the name and link rows are touched, since they live in the same storage.
    if (_params.data == nullptr)
        return;
    attach_name_param();
    void* const values[] = {PJLINK_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, ROW_NB);
    // The row of the hub's link that carries the connection shows that
    // link's own parameters.
    if (c_param* p = _params.nb > NET_LINK_ROW ? _params.get_param(NET_LINK_ROW) : nullptr) {
        // net_link is read as it stands when param_bind runs. The bounds repeat those of its row,
        // 0 to 16, and the hook is tested because it may not be set.
        const bool known = net_link >= 0 && net_link <= 16 && img_net_hooks.link_object;
        // With no usable link, null is attached, so the row does not go on showing the parameters
        // of a link chosen earlier.
        p->attach_obj(known ? img_net_hooks.link_object(net_link) : nullptr);
    }
}

// Follows the order of results[], so result_names[4], "Lamp", names results[4]. The table rows
// spell the same names again, so a rename or a new result has to be made in both places.
const C_PCHAR c_bdd_pjlink::result_names[RESULT_NB] = {
    "Power", "Input", "Mute", "Error", "Lamp", "Input_available", "name", "inf1", "inf2", "info", "class",
};

c_bdd_pjlink::~c_bdd_pjlink()
{
    // Only the flag is reset: this body sends nothing to the projector and closes no connection.
    opened = false;
}
