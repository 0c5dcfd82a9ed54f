#pragma once
// The picked list: what the last selection pass hit, as entries the modules
// read to select their items; and the picking node's hooks. View thread
// only.
#include <vector>

#include "base/types.h"

class c_picking;

struct picked_entry {
    UINT32 name = 0;   // the layer's name (first name of the hit)
    INT32 count = 0;   // number of inner names
    FLOAT32 z1 = 0;
    FLOAT32 z2 = 0;
    INT32 priority = 0;
    std::vector<UINT32> names;  // inner names, stack order
};

class c_picked {
public:
    virtual ~c_picked() = default;
    // Rebuilt from GL's selection buffer: per record the name count n,
    // zmin, zmax, then the n names. A negative hit count (overflow) leaves
    // the list empty.
    void fill_from_select_buffer(INT32 hits, const UINT32* buffer, INT32 buffer_len);
    bool is_picked(UINT32 name) const;
    void remove(UINT32 name);
    // The entry of that name with the highest priority (the later wins a
    // tie) copied into out; out unchanged when none. Gives the name.
    UINT32 get_max_priority(picked_entry& out, UINT32 name) const;
    void clear()
    {
        entries.clear();
        all_names.clear();
    }
    void reset()
    {
        clear();
        hit_count = 0;
    }
    void print() const;

    INT32 hit_count = 0;
    std::vector<picked_entry> entries;
    std::vector<UINT32> all_names;  // every name of every record
};
extern c_picked g_picked;

// The mouse in window pixels (y from the top) and the window's client
// height; set by the application, null: position 0.
extern bool (*picking_mouse)(INT32* x, INT32* y, INT32* client_height);
// Selects the picked object's layer in its group (set by the module tree;
// null: only the message). Gives false when the object is not a layer
// whose parent is a layers group.
extern bool (*picking_select_layer)(UINT32 id);

// What a module with pickable items uses (the curve and grid modules): the
// names it gives its items during a picking pass, and the item its layer
// got in the last pass. Each naming call does nothing outside a pass.
// A placeholder name (all bits set) under the layer's name, at the start of
// the module's items.
void picking_items_begin();
// The item's 1-based number loaded over the placeholder.
void picking_item_set(INT32 item);
// A sub-item's 1-based number and then its priority pushed around its
// drawing; picking_sub_item_end pops both.
void picking_sub_item_begin(INT32 sub_item, INT32 priority);
void picking_sub_item_end();
// Pops the placeholder.
void picking_items_end();
// The last pass's entry of the layer id (highest priority) read into a
// 0-based item and sub-item when it has exactly two inner names (and, with
// need_priority, priority 2), and the id's entries removed; while the list
// is not empty it is printed before and after the removal, also when it
// holds nothing of the id. False when the layer got nothing usable (its
// entries are removed all the same when it had some).
bool picked_item_take(UINT32 layer_id, bool need_priority, INT32* item, INT32* sub_item);

// The process-wide picking node: made on first call, then current.
c_picking* picking_get_or_create();
void picking_release();
// The frame hooks of the render pass.
void picking_plug();
