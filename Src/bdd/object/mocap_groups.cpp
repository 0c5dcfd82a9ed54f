// The layers groups of the motion-capture sequences (mocap_groups.h).
#include "bdd/object/mocap_groups.h"

#include <algorithm>

#include "base/print.h"
#include "base/strnum.h"
#include "bdd/object/bdd_mocap.h"
#include "object/bind.h"

mocap_group_services mocap_group_service;

void mocap_group_name(const c_bdd_mocap& m, INT32 node, INT32 sequence, o_str& out)
{
    out.clear();
    const c_bind* bank = m.node_bank;
    if (bank != nullptr && !bank->items.empty()) {
        // A node beyond the bank takes its last item: with 3 items, node 7 uses entry 2.
        const size_t entry = std::min((size_t)std::max(node, 0), bank->items.size() - 1);
        out.set(bank->items[entry].c_str());
    }
    // The table holds one row of node_nb numbers per sequence: with 20 nodes, sequence 2 and node
    // 5 read entry 45. Outside the table the number is 0.
    const size_t at = (size_t)sequence * (size_t)m.node_nb + (size_t)node;
    const INT32 number = sequence >= 0 && at < m.bind_table.size() ? m.bind_table[at] : 0;
    // Two digits, the last two of a larger number; a negative one, which
    // the digit writer refuses, names the group "_00".
    char digits[] = "_00";
    strnum::make(digits + 1, 2, number);
    out.add(digits);
}

namespace {

void switch_group(const o_str& name, bool on)
{
    c_obj_ui* group = mocap_group_service.find != nullptr ? mocap_group_service.find(name.c_str()) : nullptr;
    if (group == nullptr)
        return;
    // set_active is called only on a real change, but the switch is printed each time the group is
    // found.
    if ((group->_active != 0) != on)
        group->set_active(on);
    print_switch(name.c_str(), "%s", on ? "On." : "Off.");
}

}  // namespace

void mocap_switch_sequence_groups(const c_bdd_mocap& m, INT32 from, INT32 to)
{
    o_str name;
    for (INT32 i = 0; i < m.node_nb && i < (INT32)m.bound.size(); ++i) {
        if (m.bound[(size_t)i] == 0)
            continue;
        // The old group goes off before the new one comes on, so a node whose name is the same in
        // both sequences ends on. A negative from switches nothing off.
        if (from >= 0) {
            mocap_group_name(m, i, from, name);
            switch_group(name, false);
        }
        mocap_group_name(m, i, to, name);
        switch_group(name, true);
    }
}
