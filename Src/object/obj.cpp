// The object tree's list nodes and their pool (obj.h). View thread only.
#include "object/obj.h"

#include <new>

#include "base/print.h"

// ---------------------------------------------------------------- c_node

std::vector<c_node*> c_node::pool;
// Kept equal to pool.size() by hand: code that pushes to or pops from the pool must change both.
INT32 c_node::pool_nb = 0;

c_node::c_node(c_node* owner) : _value{0, 0}, _owner(owner) {}

c_node::~c_node()
{
    if (_more) {
        // The children go back to the pool rather than being deleted; only the list object is
        // freed here.
        _more->destroy_all();
        delete _more;
        _more = nullptr;
    }
}

c_node* c_node::add_node()
{
    if (_more == nullptr) {
        _more = new (std::nothrow) c_node_more;
        if (_more == nullptr) {
            print_error("%s() can't allocate children list", "c_node::add_node");
            return nullptr;
        }
    }
    c_node* child = nullptr;
    if (!pool.empty()) {
        // A pooled node keeps its own list object, emptied, so giving it children again needs no
        // new list.
        child = pool.back();
        pool.pop_back();
        pool_nb--;
    } else {
        child = new (std::nothrow) c_node;
        if (child == nullptr) {
            print_error("%s() can't allocate node", "c_node::add_node");
            return nullptr;
        }
    }
    // A pooled node still points to its former owner until this line.
    child->_owner = this;
    _more->_list.push_back(child);
    return child;
}

c_node* c_node::get_child(INT32 i) const
{
    if (_more == nullptr || i < 0 || i >= static_cast<INT32>(_more->_list.size()))
        return nullptr;
    return _more->_list[static_cast<size_t>(i)];
}

void c_node::destroy_children()
{
    if (_more)
        _more->destroy_all();
}

void c_node::pool_release()
{
    std::vector<c_node*> nodes;
    // Deleting a node can push its children to the pool, so the loop walks a local vector that
    // such a push can't disturb.
    nodes.swap(pool);
    pool_nb = 0;
    for (c_node* node : nodes)
        delete node;
}

// ---------------------------------------------------------------- c_node_more

void c_node_more::destroy_all()
{
    for (c_node* child : _list) {
        if (child == nullptr)
            continue;
        // With children B and D, and C under B, the pool receives C, B, D, and add_node then hands
        // out D first.
        child->destroy_children();
        c_node::pool.push_back(child);
        c_node::pool_nb++;
    }
    _list.clear();
}

void c_node_more::destroy_all_free()
{
    std::vector<c_node*> children;
    children.swap(_list);
    for (c_node* child : children) {
        if (child == nullptr)
            continue;
        // Emptying the child's list first leaves its destructor nothing to return to the pool, so
        // the whole subtree is really freed.
        if (child->_more)
            child->_more->destroy_all_free();
        delete child;
    }
}

void node_list_destroy_all(c_node_more* list)
{
    if (list == nullptr) {
        print_null_pointer("c_list_pt<c_node>::destroy_all");
        return;
    }
    list->destroy_all();
}
