// Banks of sub-objects (bind.h): items, their parameters, the bank node and
// the menus. View thread only.
#include "object/bind.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "base/box.h"
#include "base/print.h"
#include "object/factory.h"
#include "object/param.h"
#include "object/root.h"

bind_menu_services bind_menu_service;

namespace {

// The shared descriptions of the bank parameters: room for ITEM_MAX rows,
// of which the first param_defs_built are made. A row is made when a bank
// first reaches it, so the start makes the few thousand rows its banks hold
// rather than all 65536; the room is taken once and never moves, so a table
// pointer stays good while a bank lives.
c_param_def* param_defs = nullptr;
INT32 param_defs_built = 0;

// "Bind_" and the number with at least two digits ("Bind_00", "Bind_100"),
// NUL-terminated, for 0 <= i < ITEM_MAX.
void bind_param_name(char (&out)[16], INT32 i)
{
    char digits[8];
    INT32 n = 0;
    UINT32 v = static_cast<UINT32>(i);
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0 && n < 7);
    if (n < 2)
        digits[n++] = '0';
    static constexpr char prefix[] = "Bind_";
    INT32 k = 0;
    for (; prefix[k] != 0; k++)
        out[k] = prefix[k];
    while (n > 0)
        out[k++] = digits[--n];
    out[k] = 0;
}

// The "NODE_BIND" node and its id.
c_node_ui* bind_node = nullptr;
UINT32 bind_node_id = 0;

// An object known by pointer and id is still alive: it is listed by its
// class and carries the same id. The teardown of the object model destroys
// every object from the table in slot order, so a parent may outlive what it
// points at, and a model may end and start again between two uses.
bool obj_alive(const c_obj_ui* obj, UINT32 id, const c_factory_base* factory)
{
    if (obj == nullptr || factory == nullptr)
        return false;
    for (const c_obj_ui* listed : factory->objs)
        if (listed == obj)
            return listed->_id == id;
    return false;
}

bool node_alive()
{
    return obj_alive(bind_node, bind_node_id, c_node_ui::get_factory());
}

// "%2d   %.64s" with the number, or "%.64s", put together by hand: the
// start builds the menus of every bank, one text per item.
void format_item(o_str& out, INT32 number, C_PCHAR name, bool numbered)
{
    char text[128];
    size_t n = 0;
    if (numbered) {
        char digits[16];
        const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, number);
        const size_t width = static_cast<size_t>(written.ptr - digits);
        if (width < 2)
            text[n++] = ' ';
        std::memcpy(text + n, digits, width);
        n += width;
        std::memcpy(text + n, "   ", 3);
        n += 3;
    }
    const size_t length = name ? strnlen(name, 64) : 0;
    if (length > 0)
        std::memcpy(text + n, name, length);
    n += length;
    text[n] = 0;
    out.set(text);
}

}  // namespace

// ---------------------------------------------------------------- factories

c_factory_base* c_bind_abstract::get_factory()
{
    static c_factory_abstract<c_bind_abstract> factory("bind_abstract", c_obj_ui::get_factory(), "Bind Abstract",
                                                       nullptr, nullptr);
    return &factory;
}

c_factory_base* c_bind::get_factory()
{
    static c_factory<c_bind> factory("bind", c_bind_abstract::get_factory(), "Bind", "bind", nullptr);
    return &factory;
}

// ---------------------------------------------------------------- shared descriptions

void c_bind_abstract::make_param_defs()
{
    if (param_defs)
        return;
    // Room only: the rows are made in place by get_param_defs (they are not
    // copyable in bulk). The pages of rows not made are never touched.
    void* raw = ::operator new[](sizeof(c_param_def) * ITEM_MAX, std::nothrow);
    if (raw == nullptr) {
        ::print_error("%s() can't allocate %d param descriptions", "c_bind_abstract::make_param_defs", ITEM_MAX);
        return;
    }
    param_defs = static_cast<c_param_def*>(raw);
    param_defs_built = 0;
}

void c_bind_abstract::free_param_defs()
{
    if (param_defs == nullptr)
        return;
    for (INT32 i = 0; i < param_defs_built; i++)
        param_defs[i].~c_param_def();
    ::operator delete[](static_cast<void*>(param_defs));
    param_defs = nullptr;
    param_defs_built = 0;
}

const c_param_def* c_bind_abstract::get_param_defs(INT32 n)
{
    if (param_defs == nullptr)
        return nullptr;
    n = n < ITEM_MAX ? n : ITEM_MAX;
    char name[16];
    for (; param_defs_built < n; param_defs_built++) {
        bind_param_name(name, param_defs_built);
        new (&param_defs[param_defs_built]) c_param_def(param_type::File_name, name, 0, 0, 0, 0);
    }
    return param_defs;
}

INT32 c_bind_abstract::get_param_defs_built()
{
    return param_defs ? param_defs_built : 0;
}

// ---------------------------------------------------------------- construction

c_bind_abstract::c_bind_abstract(c_factory_base* factory) : c_obj_ui(factory)
{
    // Built with the first bank (the object counts in its class already).
    if (param_defs == nullptr)
        make_param_defs();
}

c_bind_abstract::~c_bind_abstract()
{
    items.clear();
    sub_menu_ids.clear();
    destroy_bank_names();
    // Still counted in its class: 1 means the last bank.
    if (get_factory()->nb_obj <= 1)
        free_param_defs();
    file_ext.clear();
}

c_bind::c_bind() : c_bind_abstract(get_factory()) {}

c_bind::~c_bind()
{
    // The bank's own bank-name bind goes first, so that it doesn't count as
    // another live bank.
    destroy_bank_names();
    if (get_factory()->nb_obj <= 1 && node_alive()) {
        // This bank leaves the node first, so the node goes empty.
        if (_root == static_cast<c_obj_ui*>(bind_node) && detach_on_delete)
            set_root(nullptr);
        free_node();
    }
}

// ---------------------------------------------------------------- node

c_node_ui* c_bind_abstract::get_node()
{
    if (node_alive())
        return bind_node;
    bind_node = c_obj_ui::obj_new<c_node_ui>(c_root::root);
    bind_node_id = bind_node ? bind_node->_id : 0;
    if (bind_node) {
        bind_node->set_name_ui("NODE_BIND");
        if (c_root::root && bind_node->_root != c_root::root)
            bind_node->set_root(c_root::root);
    }
    return bind_node;
}

void c_bind_abstract::free_node()
{
    if (node_alive())
        delete bind_node;
    bind_node = nullptr;
    bind_node_id = 0;
}

c_bind* c_bind_abstract::new_bank(C_PCHAR name)
{
    c_bind* bank = c_obj_ui::obj_new<c_bind>(get_node());
    if (bank)
        bank->_name_symbo.set(name);
    return bank;
}

// ---------------------------------------------------------------- virtual operations

C_PCHAR c_bind_abstract::get_file_ext()
{
    return file_ext.c_str();
}

void c_bind_abstract::set_file_ext(C_PCHAR text)
{
    file_ext.set(text);
}

void c_bind_abstract::param_attach()
{
    if (_params.data == nullptr)
        return;
    const INT32 n = static_cast<INT32>(items.size()) < nb ? static_cast<INT32>(items.size()) : nb;
    for (INT32 i = 0; i < _params.nb; i++)
        _params.data[i + 1].value = i < n ? &items[static_cast<size_t>(i)] : nullptr;
}

INT32 c_bind_abstract::load_do_after(C_PCHAR fname)
{
    if (menu_id == 0 || bank_names == nullptr || fname == nullptr || fname[0] == 0)
        return 0;
    std::string name_file = fname;
    name_file += ".name";
    bank_names->load(name_file.c_str());

    if (bind_menu_service.find == nullptr || !bind_menu_service.find(menu_id))
        return 0;
    o_str label;
    for (INT32 k = 0; k < nb_bank && k < static_cast<INT32>(sub_menu_ids.size()); k++) {
        sub_menu_text(label, k);
        if (bind_menu_service.change_sub_menu)
            bind_menu_service.change_sub_menu(k, label.c_str(), sub_menu_ids[static_cast<size_t>(k)]);
    }
    return 0;
}

// ---------------------------------------------------------------- sizing

void c_bind_abstract::resize(INT32 n, INT32 nb_sub_menu)
{
    if (n > ITEM_MAX) {
        box_error("Can't allocate %d item in a bind.\nMaximum is %d for now\nYou should exit.", n, ITEM_MAX);
    } else if (n < 0) {
        ::print_error("%s() negative item count %d, the bind keeps %d items", "c_bind_abstract::resize", n, nb);
    } else {
        items.resize(static_cast<size_t>(n));
        nb = n;
    }
    // At least one menu: the item count is divided by the number of menus.
    if (nb_sub_menu < 1) {
        ::print_error("%s() %d sub menus asked, 1 is used", "c_bind_abstract::resize", nb_sub_menu);
        nb_sub_menu = 1;
    }
    nb_bank = nb_sub_menu < SUB_MENU_MAX ? nb_sub_menu : SUB_MENU_MAX;
    sub_menu_ids.resize(static_cast<size_t>(nb_bank), 0);
    // The names may have moved: the parameters follow them.
    param_attach();
}

void c_bind_abstract::set(INT32 n, C_PCHAR label, C_PCHAR ext, INT32 nb_sub_menu, bool global_numbers,
                          bool option_flag)
{
    set_name_ui(label);
    set_file_ext(ext);

    // resize reports a count below 1 and uses one menu.
    const INT32 s = nb_sub_menu < 1 ? 1 : nb_sub_menu;
    resize(n, nb_sub_menu);

    if (_params.data == nullptr) {
        if (const c_param_def* defs = get_param_defs(nb))
            param_init_with(defs, nb);
        else
            ::print_error("%s() no param descriptions for the bind", "c_bind_abstract::set");
    } else if (_params.nb < nb) {
        ::print_error("%s() the bind keeps its %d params, items %d to %d have none", "c_bind_abstract::set",
                      _params.nb, _params.nb, nb - 1);
    }

    nb_per_bank = nb / s;
    if (nb % s != 0) {
        box_error("c_bind_abstract::set can't deal with these numbers");
        ::print_error("c_bind_abstract::set can't deal with these numbers");
    }

    if (nb_bank <= 1) {
        destroy_bank_names();
    } else {
        if (!obj_alive(bank_names, bank_names_id, c_bind::get_factory())) {
            bank_names = c_obj_ui::obj_new<c_bind>(this);
            bank_names_id = bank_names ? bank_names->_id : 0;
        }
        if (bank_names) {
            std::string names_label = "Sub Menu ";
            names_label += (label && label[0]) ? label : get_class_label();
            bank_names->set(s, names_label.c_str(), nullptr, 1, false, false);
        }
    }

    show_numbers = 1;
    number_global = global_numbers ? 1 : 0;
    option = option_flag ? 1 : 0;
}

void c_bind_abstract::destroy_bank_names()
{
    if (obj_alive(bank_names, bank_names_id, c_bind::get_factory()))
        delete bank_names;
    bank_names = nullptr;
    bank_names_id = 0;
}

void c_bind_abstract::clear()
{
    items.clear();
    nb = 0;
    sub_menu_ids.clear();
    nb_bank = 0;
    nb_per_bank = 0;
    destroy_bank_names();
    param_attach();
}

// ---------------------------------------------------------------- menu

void c_bind_abstract::item_text(o_str& out, INT32 number, const o_str& name, bool numbered) const
{
    format_item(out, number, name.c_str(), numbered);
}

void c_bind_abstract::sub_menu_text(o_str& out, INT32 k) const
{
    if (bank_names && k >= 0 && k < static_cast<INT32>(bank_names->items.size())) {
        format_item(out, k, bank_names->items[static_cast<size_t>(k)].c_str(), show_numbers != 0);
        return;
    }
    char text[32];
    std::snprintf(text, sizeof text, "Bank %d", k);
    out.set(text);
}

INT32 c_bind_abstract::menu_build(INT32 first, context_menu_callback callback)
{
    if (menu_id != 0) {
        ::print_error("c_bind_abstract::menu_build(): menu already built");
        print_error_box("c_bind_abstract::menu_build(): menu already built");
        return menu_id;
    }
    first_id = first;
    const bind_menu_services& menus = bind_menu_service;
    if (menus.create == nullptr || menus.insert_item == nullptr || menus.add_sub_menu == nullptr)
        return menu_id;
    o_str text;
    if (nb_bank < 2) {
        menu_id = menus.create(callback);
        for (INT32 i = 0; i < nb_per_bank && i < static_cast<INT32>(items.size()); i++) {
            item_text(text, i, items[static_cast<size_t>(i)], false);
            menus.insert_item(text.c_str(), first_id + i);
        }
        return menu_id;
    }

    INT32 i = 0;
    for (INT32 j = 0; j < nb_bank; j++) {
        sub_menu_ids[static_cast<size_t>(j)] = menus.create(callback);
        for (INT32 k = 0; k < nb_per_bank && i < static_cast<INT32>(items.size()); k++, i++) {
            item_text(text, number_global ? i : k, items[static_cast<size_t>(i)], show_numbers != 0);
            menus.insert_item(text.c_str(), first_id + i);
        }
    }
    menu_id = menus.create(callback);
    for (INT32 k = 0; k < nb_bank; k++) {
        sub_menu_text(text, k);
        menus.add_sub_menu(text.c_str(), sub_menu_ids[static_cast<size_t>(k)]);
    }
    return menu_id;
}

// ---------------------------------------------------------------- items

INT32 c_bind_abstract::wrap_index(INT32 i) const
{
    const INT32 n = static_cast<INT32>(items.size()) < nb ? static_cast<INT32>(items.size()) : nb;
    if (n <= 0)
        return -1;
    INT32 index = i % n;
    if (index < 0)
        index += n;
    return index;
}

void c_bind_abstract::set_item_name(INT32 i, const o_str* text)
{
    const INT32 index = wrap_index(i);
    if (index < 0) {
        ::print_error("%s() the bind has no item", "c_bind_abstract::set_item_name");
        return;
    }
    o_str& name = items[static_cast<size_t>(index)];
    if (text == nullptr || text->len == 0)
        name.clear();
    else if (text != &name)
        name.set_str(*text);
}

void c_bind_abstract::clear_item_name(INT32 i)
{
    set_item_name(i, nullptr);
}

void c_bind_abstract::swap_item_names(INT32 a, INT32 b)
{
    const INT32 n = static_cast<INT32>(items.size());
    if (a < 0 || b < 0 || a >= n || b >= n) {
        ::print_error("%s() items %d and %d, the bind has %d", "c_bind_abstract::swap_item_names", a, b, n);
        return;
    }
    std::swap(items[static_cast<size_t>(a)], items[static_cast<size_t>(b)]);
}

bool c_bind_abstract::move_item_name(c_param* param, INT32 d)
{
    if (param == nullptr || param->get_obj() != this)
        return false;
    const INT32 a = _params.get_index(param);
    if (a < 0)
        return false;
    const INT32 b = a + d;
    const INT32 n = static_cast<INT32>(items.size()) < nb ? static_cast<INT32>(items.size()) : nb;
    if (a >= n || b < 0 || b >= n)
        return false;
    std::swap(items[static_cast<size_t>(a)], items[static_cast<size_t>(b)]);
    return true;
}

INT32 c_bind_abstract::find_item(C_PCHAR name) const
{
    const INT32 n = static_cast<INT32>(items.size()) < nb ? static_cast<INT32>(items.size()) : nb;
    for (INT32 i = 0; i < n; i++)
        if (param_text_equal_no_case(items[static_cast<size_t>(i)].c_str(), name))
            return i;
    return -1;
}
