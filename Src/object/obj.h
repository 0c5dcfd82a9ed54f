#pragma once
// c_obj (base/obj_base.h): the plain counted base of objects that are not in
// the object tree. c_node, c_node_more: list nodes with children, taken from
// and given back to a process-wide pool of released nodes. View thread only.
#include <atomic>
#include <vector>

#include "base/obj_base.h"
#include "base/types.h"

class c_node;

// The children of a node.
class c_node_more : public c_obj {
public:
    std::vector<c_node*> _list;

    // Gives every child back to the node pool, each child's children before
    // it, then empties the list.
    void destroy_all();
    // The same, but every node of the subtree is deleted (children first)
    // instead of being pooled.
    void destroy_all_free();
};

class c_node : public c_obj {
public:
    // Payload: two 64-bit values, or a position of three floats.
    union {
        UINT64 _value[2];
        FLOAT32 pos[3];
    };
    c_node_more* _more = nullptr;  // null until the first child
    c_node* _owner = nullptr;

    explicit c_node(c_node* owner = nullptr);
    ~c_node() override;
    c_node(const c_node&) = delete;
    c_node& operator=(const c_node&) = delete;

    // Appends a child taken from the pool (or newly made) and gives it; its
    // payload is whatever the pooled node held. Null when allocation fails.
    c_node* add_node();
    INT32 get_nb_child() const { return _more ? static_cast<INT32>(_more->_list.size()) : 0; }
    c_node* get_child(INT32 i) const;
    // Gives all children back to the pool (depth first).
    void destroy_children();

    // The pool of released nodes and its count.
    static std::vector<c_node*> pool;
    static INT32 pool_nb;
    // Frees the pooled nodes.
    static void pool_release();
};

// Gives every child of the list back to the pool; a null list prints the
// null-pointer line.
void node_list_destroy_all(c_node_more* list);
