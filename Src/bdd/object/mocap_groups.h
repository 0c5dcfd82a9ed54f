#pragma once
// The layers groups that a motion-capture module shows per node and
// sequence: each bound node's name (from the module's node bank) with its
// two-digit bind number in a sequence names a group of the application
// module being updated; selecting a sequence switches the groups of the old
// one off and those of the new one on. The groups live in the module tree,
// above this folder, which sets mocap_group_service at start. View thread.
#include "base/o_str.h"
#include "base/types.h"

class c_bdd_mocap;
class c_obj_ui;

struct mocap_group_services {
    // The layers group of that name (exact match) in the application module
    // being updated; null when there is none.
    c_obj_ui* (*find)(C_PCHAR name) = nullptr;
};
extern mocap_group_services mocap_group_service;

// For every bound node of the module: when from is a sequence (0 .. up),
// its group of that sequence switched off, then its group of sequence to
// switched on. A group switched prints its switch line by the built name
// ("On." or "Off."); a name with no group is skipped without a word.
void mocap_switch_sequence_groups(const c_bdd_mocap& module, INT32 from, INT32 to);
// The group name of a node (0-based) in a sequence: the node bank entry
// min(node, last entry) (empty without one), "_", the bind number as two
// decimal digits.
void mocap_group_name(const c_bdd_mocap& module, INT32 node, INT32 sequence, o_str& out);
