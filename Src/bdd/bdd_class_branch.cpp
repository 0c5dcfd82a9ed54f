// The module class branch (bdd_class_branch.h): its entries, lookups and the
// sorted class menu, and the menu's callback. View thread only.
#include "bdd/bdd_class_branch.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/print.h"
#include "bdd/bdd.h"
#include "object/factory.h"
#include "object/param_focus.h"

bdd_menu_services bdd_menu_service;
// Read only by rebuild, so a function set later shows in the entries after the next rebuild.
C_PCHAR (*bdd_gene_shape_name)(INT32 index) = nullptr;

namespace {

constexpr C_PCHAR EXTERNAL = "EXTERNAL";
constexpr INT32 SHAPE_NB = 12;

// Folds only A to Z; other bytes must match exactly. Both texts must be non-null. When one ends
// first, its 0 differs from the other's byte: "box" against "Boxes" fails at the fourth byte.
bool same_no_case(C_PCHAR a, C_PCHAR b)
{
    for (;; ++a, ++b) {
        const unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
        const unsigned char lx = (x >= 'A' && x <= 'Z') ? x + 32 : x;
        const unsigned char ly = (y >= 'A' && y <= 'Z') ? y + 32 : y;
        if (lx != ly)
            return false;
        if (x == 0)
            return true;
    }
}

// Depth first from a factory: the concrete ones, each before its derived
// ones, derived ones by registry name (so the order never depends on where
// the factories sit in memory).
void list_concrete(c_factory_base* f, std::vector<c_factory_base*>& out)
{
    if (f->is_concrete())
        out.push_back(f);
    // Sorts a copy, so the factory's own derived list keeps its order.
    std::vector<c_factory_base*> derived(f->derived.begin(), f->derived.end());
    std::sort(derived.begin(), derived.end(), [](const c_factory_base* a, const c_factory_base* b) {
        return std::strcmp(a->class_name.c_str(), b->class_name.c_str()) < 0;
    });
    for (c_factory_base* d : derived)
        list_concrete(d, out);
}

// Null for an entry without a factory or a class without the option; build_menu then adds the item
// directly to the menu it was given.
C_PCHAR sub_menu_of(const c_factory_base* f)
{
    C_PCHAR s = f ? f->get_property("sub_menu") : nullptr;
    return s;
}

int byte_compare(C_PCHAR a, C_PCHAR b)
{
    return std::strcmp(a ? a : "", b ? b : "");  // strcmp compares as unsigned char
}

}  // namespace

c_param_class_branch_bdd::c_param_class_branch_bdd() = default;

c_param_class_branch_bdd::~c_param_class_branch_bdd() = default;

INT32 c_param_class_branch_bdd::get_nb() const
{
    return static_cast<INT32>(entries.size());
}

C_PCHAR c_param_class_branch_bdd::get_label(INT32 index) const
{
    auto it = entries.find(index);
    return (index >= 0 && it != entries.end()) ? it->second.label : nullptr;
}

C_PCHAR c_param_class_branch_bdd::get_name(INT32 index) const
{
    auto it = entries.find(index);
    return (index >= 0 && it != entries.end()) ? it->second.name : nullptr;
}

c_factory_base* c_param_class_branch_bdd::get_class_factory(INT32 index) const
{
    auto it = entries.find(index);
    return (index >= 0 && it != entries.end()) ? it->second.factory : nullptr;
}

// Numbers the entries without gaps: 0, then the shapes, then the classes in list_concrete order.
// With 12 shape names the first class gets 13, with 5 names it gets 6. Entries point into the
// factories' label and name strings, which must outlive them.
void c_param_class_branch_bdd::rebuild()
{
    entries.clear();
    factory_index.clear();
    factories.clear();
    entries[0] = entry{EXTERNAL, EXTERNAL, nullptr, 0};
    list_concrete(c_bdd::get_factory(), factories);
    c_factory_base* gene = c_factory_base::get_factory_by_name("bdd_gene");
    if (gene == nullptr)
        print_error("compiling without bdd_gene is unimplemented and dangerous");
    // The shapes already stand for this factory, so it is taken out before the classes are
    // numbered. It goes back at the end of the list, where find_index tries it after the other
    // classes.
    factories.erase(std::remove(factories.begin(), factories.end(), gene), factories.end());
    INT32 i = 1;
    for (; i <= SHAPE_NB; ++i) {
        C_PCHAR name = bdd_gene_shape_name ? bdd_gene_shape_name(i - 1) : nullptr;
        if (name == nullptr)
            break;
        entries[i] = entry{name, name, gene, i};
    }
    for (c_factory_base* f : factories) {
        entries[i] = entry{f->label.c_str(), f->class_name.c_str(), f, i};
        factory_index[f] = i;
        ++i;
    }
    if (gene)
        factories.push_back(gene);
}

INT32 c_param_class_branch_bdd::find_index(C_PCHAR text) const
{
    if (text == nullptr) {
        print_null_pointer("c_param_class_branch_bdd::find_index");
        return -1;
    }
    // Entry names go first, in index order: an equal name wins over a factory match, and of two
    // equal names the lower index is returned.
    for (const auto& [index, e] : entries)
        if (e.name && same_no_case(e.name, text))
            return index;
    for (c_factory_base* f : factories) {
        if (!f->matches(text))
            continue;
        auto it = factory_index.find(f);
        // rebuild records no index for the bdd_gene factory, so a text matched through it is
        // answered with 0. The insertion is why factory_index is mutable.
        if (it == factory_index.end())
            it = factory_index.emplace(f, 0).first;
        return it->second;
    }
    print_debug("Can't match %s", text);
    return -1;
}

// The menu of menu_id must be active on entry, since items are added before it is ever selected
// here; each detour into a sub menu ends by selecting it again.
INT32 c_param_class_branch_bdd::build_menu(INT32 menu_id, bdd_menu_callback callback)
{
    const bdd_menu_services& m = bdd_menu_service;
    if (!m.create || !m.find || !m.add_item || !m.add_sub_menu)
        return 0;
    std::vector<const entry*> sorted;
    sorted.reserve(entries.size());
    for (const auto& [index, e] : entries)
        sorted.push_back(&e);
    // An index below 12 on either side decides alone, so 3 comes before 20 whatever their labels.
    // Otherwise the sub menu title decides, a null one sorting as empty, then the label; full ties
    // keep index order because the sort is stable.
    std::stable_sort(sorted.begin(), sorted.end(), [](const entry* a, const entry* b) {
        if (a->index < 12 || b->index < 12)
            return a->index < b->index;
        const int s = byte_compare(sub_menu_of(a->factory), sub_menu_of(b->factory));
        if (s != 0)
            return s < 0;
        return byte_compare(a->label, b->label) < 0;
    });
    std::map<std::string, int> sub_menus;
    for (const entry* e : sorted) {
        C_PCHAR title = sub_menu_of(e->factory);
        C_PCHAR text = e->label ? e->label : "";
        if (title == nullptr) {
            m.add_item(text, e->index);
            continue;
        }
        auto it = sub_menus.find(title);
        // The title already has its sub menu: it is made active for this one item, because
        // add_item writes to the active menu.
        if (it != sub_menus.end()) {
            m.find(it->second);
            m.add_item(text, e->index);
            m.find(menu_id);
            continue;
        }
        const int sub = m.create(callback);
        // The entry is left out, and as its title is not recorded, the next entry with that title
        // tries create again.
        if (sub <= 0) {
            m.find(menu_id);
            continue;
        }
        // create left the new menu active, so the item goes in first. The parent must be selected
        // before add_sub_menu, or the sub menu's entry would land in itself.
        m.add_item(text, e->index);
        m.find(menu_id);
        m.add_sub_menu(title, sub);
        sub_menus.emplace(title, sub);
    }
    return 0;
}

namespace {

// Reads c_bdd::g.branch at each call and keeps no pointer to it, so a branch replaced between two
// calls is followed at once.
class branch_rows : public c_param_class_branch {
public:
    INT32 get_nb() const override { return c_bdd::g.branch ? c_bdd::g.branch->get_nb() : 0; }
    INT32 find_index(C_PCHAR text) const override
    {
        if (c_bdd::g.branch)
            return c_bdd::g.branch->find_index(text);
        print_debug("Can't match %s", text ? text : "");
        return -1;
    }
    C_PCHAR get_label(INT32 i) const override { return c_bdd::g.branch ? c_bdd::g.branch->get_label(i) : nullptr; }
    C_PCHAR get_name(INT32 i) const override { return c_bdd::g.branch ? c_bdd::g.branch->get_name(i) : nullptr; }
    c_factory_base* get_class_factory(INT32 i) const override
    {
        return c_bdd::g.branch ? c_bdd::g.branch->get_class_factory(i) : nullptr;
    }
    INT32 build_menu(INT32 menu_id, bdd_menu_callback callback) override
    {
        return c_bdd::g.branch ? c_bdd::g.branch->build_menu(menu_id, callback) : 0;
    }
};

}  // namespace

c_param_class_branch* bdd_class_branch_rows()
{
    static branch_rows rows;
    return &rows;
}

namespace c_menu {

void (*layer_set_class_index)(c_obj_ui* layer, INT32 index) = nullptr;
c_obj_ui* (*layer_current)() = nullptr;

void bdd_class(int item)
{
    if (item < 0)
        return;
    // The first layer at or above the object under the parameter menu;
    // nothing when there is none (no other layer's module is changed).
    c_obj_ui* obj = param_focus_get_menu_obj();
    c_obj_ui* layer = obj ? obj->get_up_by_class("layer") : nullptr;
    if (layer == nullptr)
        return;
    const INT32 n = c_bdd::class_count();
    // Wraps the item into range: with 40 classes, item 45 gives 5. A count of 0 gives index 0
    // instead of a division by zero.
    const INT32 index = n > 0 ? item % n : 0;
    if (layer_set_class_index)
        layer_set_class_index(layer, index);
}

}  // namespace c_menu
