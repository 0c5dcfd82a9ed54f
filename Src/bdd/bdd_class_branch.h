#pragma once
// c_param_class_branch_bdd: the numbered list of module classes that a
// layer's "bdd" row indexes (0 "EXTERNAL", 1 to 12 the shapes of the generic
// primitive module, then every concrete module class), its lookups and the
// popup menu of module classes grouped by sub menu; c_menu::bdd_class, the
// menu's callback. View thread only.
#include <map>

#include "object/param.h"

typedef void (*bdd_menu_callback)(int item);

// The context-menu operations the class menu uses; set at start by the
// application (the menu factory lives above the modules). While null, no
// menu is built.
struct bdd_menu_services {
    // A new popup menu with the callback, made the active one; its id (0
    // when none could be made).
    int (*create)(bdd_menu_callback callback) = nullptr;
    // Makes the menu of that id the active one.
    void (*find)(int menu_id) = nullptr;
    // Appends an item / a sub-menu entry to the active menu.
    bool (*add_item)(C_PCHAR text, INT32 item_id) = nullptr;
    bool (*add_sub_menu)(C_PCHAR title, int sub_menu_id) = nullptr;
};
extern bdd_menu_services bdd_menu_service;

// The shape names of the generic primitive module (entries 1 to 12); set by
// that module's class at start. Null ends the table.
extern C_PCHAR (*bdd_gene_shape_name)(INT32 index);

class c_param_class_branch_bdd : public c_param_class_branch {
public:
    struct entry {
        C_PCHAR label = nullptr;
        C_PCHAR name = nullptr;
        c_factory_base* factory = nullptr;
        INT32 index = 0;
    };

    c_param_class_branch_bdd();
    ~c_param_class_branch_bdd() override;

    INT32 get_nb() const override;
    // The entry whose name equals the text (no case), else the first listed
    // class that the text names; -1 with "Can't match %s" when none.
    INT32 find_index(C_PCHAR text) const override;
    C_PCHAR get_label(INT32 index) const override;
    C_PCHAR get_name(INT32 index) const override;
    c_factory_base* get_class_factory(INT32 index) const override;
    void rebuild() override;
    // Appends the entries, sorted, to the menu of that id (the active menu),
    // each class under the sub menu its "sub_menu" option names; 0.
    INT32 build_menu(INT32 menu_id, bdd_menu_callback callback) override;

    std::map<INT32, entry> entries;
    mutable std::map<c_factory_base*, INT32> factory_index;
};

// The branch that the layers' class rows name: it answers for the module
// class branch while one exists (0 entries, no texts, no match otherwise),
// so that a row never names a deleted branch.
c_param_class_branch* bdd_class_branch_rows();

namespace c_menu {
// The module-class menu's callback: the first layer at or above the object
// under the parameter menu (without one, the object in focus of the
// parameter list; with no layer there, the current layer) takes the item (an
// entry index, modulo the entry count) as its class index. Nothing for a
// negative item or when no layer is found.
void bdd_class(int item);
// The layer's class index setter used by bdd_class; set by the module tree
// at start. While null the "bdd" row of the layer is written directly.
extern void (*layer_set_class_index)(c_obj_ui* layer, INT32 index);
// The layer selected in the user interface (null when none); set by the
// module tree at start.
extern c_obj_ui* (*layer_current)();
}  // namespace c_menu
