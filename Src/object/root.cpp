// c_root, the single root of the object tree, and c_node_ui, the folder
// objects under it where new objects attach. View thread only.
#include "object/root.h"

#include <cstring>
#include <new>

#include "base/print.h"
#include "object/factory.h"

c_root* c_root::root = nullptr;
bool c_root::constructed = false;

c_factory_base* c_root::get_factory()
{
    static c_factory<c_root> factory("root", c_obj_ui::get_factory(), "Root of all obj", "root", nullptr);
    return &factory;
}

c_factory_base* c_node_ui::get_factory()
{
    static c_factory<c_node_ui> factory("node_ui", c_obj_ui::get_factory(), "Node for obj_ui", "node_ui", nullptr);
    return &factory;
}

c_root::c_root(c_factory_base* factory) : c_obj_ui(factory)
{
    if (constructed)
        ::print_error("problem in %s() c_root should not be instanced twice", "c_root::c_root");
    set_name_ui("Root");
    param_init_with(nullptr, 0);

    // A root built while another exists was attached under it: detach.
    set_root(nullptr);

    _current = this;
    c_node_ui* node = new (std::nothrow) c_node_ui();
    if (node) {
        // The node attached itself under the process-wide root, which is not
        // this root yet.
        if (node->_root != this)
            node->set_root(this);
        node->set_name_ui("node_global");
        // The root's own node: the root keeps it, so it holds it (a
        // script's delete or move of it is refused); it goes with the
        // objects left at the end of the teardown.
        hold(node);
        _node_global = node;
        _current = node;
    }
    constructed = true;
}

c_root::~c_root()
{
    if (root == this)
        root = nullptr;
}

void c_root::set_node_global_pref()
{
    if (_node_global == nullptr) {
        ::print_error("%s() the root has no node_global: the preferences have no folder",
                      "c_root::set_node_global_pref");
        return;
    }
    c_file_location* location = get_file_location(_node_global);
    if (location) {
        location->dir.set("pref");
        location->name.set("default");
        location->name_has_ext = false;
        location->dir_is_top = true;
    }
    _current = _node_global;
}

c_node_ui::c_node_ui(c_factory_base* factory) : c_obj_ui(factory)
{
    set_name_ui("Node_ui");
    param_init_with(nullptr, 0);
}

c_node_ui::~c_node_ui() = default;

void c_node_ui::draw_cell(FLOAT32 size)
{
    if (cell_glyph_draw)
        cell_glyph_draw(cell_glyph{cell_glyph::Group, 6, 0, size * 0.5f});
}

c_obj_ui* c_root::pref_node()
{
    if (root == nullptr)
        return nullptr;
    for (INT32 i = 0; i < root->get_nb_branch(); ++i) {
        c_obj_ui* child = root->get_branch(i);
        if (child && std::strcmp(child->get_label(), "NODE_PREF") == 0)
            return child;
    }
    return root->_current;
}
