#pragma once
// Banks of sub-objects ("binds"): an object of the tree holding a numbered
// list of items, each a file name, shown as a context menu that may be split
// into up to 64 sub menus. Item i is the parameter "Bind_" + i (at least two
// digits) of type File_name, so the names are saved and loaded with the
// bank's parameter file. The image, video, text and material banks and the
// layer slot lists keep their own data per item and use a bank for the
// names and the menu. View thread only; the bank takes no lock.
#include <vector>

#include "base/o_str.h"
#include "base/types.h"
#include "object/obj_ui.h"

class c_bind;
class c_node_ui;
class c_param;

// The callback of a context menu: receives the chosen item's command id.
typedef void (*context_menu_callback)(int command);

// The context menus of the banks, plugged by the application core at start
// (app/object_links.h app_object_links_plug). While null no menu is made.
struct bind_menu_services {
    // A new menu bound to the callback, the current one for insert_item; its id.
    INT32 (*create)(context_menu_callback callback) = nullptr;
    // Appends an item to the current menu.
    void (*insert_item)(C_PCHAR text, INT32 id) = nullptr;
    // Appends a sub menu to the current menu (reported when there is no menu
    // factory).
    void (*add_sub_menu)(C_PCHAR text, INT32 sub_menu_id) = nullptr;
    // Makes menu_id the current menu; false when there is no menu factory.
    bool (*find)(INT32 menu_id) = nullptr;
    // Relabels sub menu k of the current menu.
    void (*change_sub_menu)(INT32 k, C_PCHAR text, INT32 sub_menu_id) = nullptr;
};
extern bind_menu_services bind_menu_service;

class c_bind_abstract : public c_obj_ui {
public:
    static constexpr INT32 ITEM_MAX = 65536;
    static constexpr INT32 SUB_MENU_MAX = 64;

    explicit c_bind_abstract(c_factory_base* factory);
    ~c_bind_abstract() override;
    static c_factory_base* get_factory();

    // file_ext, "" while unset.
    C_PCHAR get_file_ext() override;
    // Points parameter i + 1 at item i's name for every item that has a
    // parameter; a parameter without an item keeps no value.
    void param_attach() override;
    // After a load: reloads the bank names from fname + ".name" and relabels
    // the sub menus (when a menu is built and a bank-name bind exists). 0.
    INT32 load_do_after(C_PCHAR fname) override;
    // Sets file_ext; a null or empty text empties it.
    virtual void set_file_ext(C_PCHAR text);

    // The "NODE_BIND" node under the root, created on first use.
    static c_node_ui* get_node();
    // Destroys the "NODE_BIND" node and forgets it.
    static void free_node();
    // A new c_bind under "NODE_BIND" with that symbolic name; null on failure.
    static c_bind* new_bank(C_PCHAR name);

    // Sizes and names the bank and creates its parameters (once per object:
    // the parameters keep the count of the first call).
    void set(INT32 n, C_PCHAR label, C_PCHAR ext, INT32 nb_sub_menu, bool global_numbers, bool option_flag);
    // The sizing steps of set alone: items and sub_menu_ids.
    void resize(INT32 n, INT32 nb_sub_menu);
    // Frees every item name (the bank becomes empty), the sub menu ids and
    // the bank-name bind.
    void clear();
    // Builds the context menu once; gives its id (the existing one, with an
    // error, on a second call).
    INT32 menu_build(INT32 first, context_menu_callback callback);

    // Item i (modulo nb, a negative index counted from the end); a null or
    // empty text clears it. Nothing on an empty bank.
    void set_item_name(INT32 i, const o_str* text);
    void clear_item_name(INT32 i);
    void swap_item_names(INT32 a, INT32 b);
    // Exchanges the names of the parameter's item a and item a + d; false
    // when either is outside the bank or the parameter isn't the bank's.
    bool move_item_name(c_param* param, INT32 d);
    // The first item whose name equals the text (ASCII letters without
    // case; null matches an empty name); -1 when none.
    INT32 find_item(C_PCHAR name) const;
    void set_cur(INT32 i) { cur = i; }

    // The shared table of up to 65536 descriptions "Bind_00" .. "Bind_65535"
    // (File_name, no value): make_param_defs takes its room with the first
    // bank, free_param_defs ends it with the last.
    static void make_param_defs();
    static void free_param_defs();
    // The table with at least its first n rows made (n is cut to ITEM_MAX;
    // rows are made once, in order, and stay where they are until the table
    // is freed); null while no bank lives.
    static const c_param_def* get_param_defs(INT32 n = ITEM_MAX);
    // The rows made so far (0 while no bank lives).
    static INT32 get_param_defs_built();

    // Menu texts: an item (with its number when numbered), a sub menu entry.
    void item_text(o_str& out, INT32 number, const o_str& name, bool numbered) const;
    void sub_menu_text(o_str& out, INT32 k) const;

    std::vector<o_str> items;
    o_str file_ext;
    INT32 cur = 0;
    INT32 nb = 0;
    INT32 first_id = 0;
    INT32 menu_id = 0;
    INT32 nb_per_bank = 0;
    INT32 nb_bank = 0;
    UINT8 show_numbers = 0;
    UINT8 number_global = 0;
    UINT8 option = 0;
    std::vector<INT32> sub_menu_ids;
    c_bind* bank_names = nullptr;

protected:
    // Destroys the bank-name bind (when it still lives) and forgets it.
    void destroy_bank_names();

private:
    // Item index by the bank's rule; -1 on an empty bank.
    INT32 wrap_index(INT32 i) const;

    UINT32 bank_names_id = 0;
};

class c_bind : public c_bind_abstract {
public:
    c_bind();
    ~c_bind() override;
    static c_factory_base* get_factory();
};
