// Self-checks of the object model run from the developer test menu: the
// registry, the factories and class tree, creation and destruction, and the
// objects outside the tree. View thread only.
#include "object/self_check.h"

#include <cstring>
#include <vector>

#include "base/o_str.h"
#include "base/print.h"
#include "object/factory.h"
#include "object/obj_ui.h"
#include "object/registry.h"
#include "object/root.h"

namespace {

bool same_name(const o_str& a, const o_str& b)
{
    // Lengths are compared first, so strcmp runs only on strings that can still match.
    return a.len == b.len && std::strcmp(a.c_str(), b.c_str()) == 0;
}

}  // namespace

// The two pointer registries sign their one key out again, because a registry that ends with
// entries left reports it. The int registry keeps its nine, so its report follows the "TEST DONE"
// line.
void registry_test()
{
    print_raw("#\tQuorvel will now test the registry class\n");

    c_registry<c_obj_ui*> objects;
    objects.sign_in("un", 2, nullptr);
    objects.sign_out("un");
    c_registry<c_factory_base*> factories;
    factories.sign_in("un", 2, nullptr);
    factories.sign_out("un");

    c_registry<int> numbers;
    static const char* const keys[] = {"un", "deux", "trois", "quatre", "cinq", "six", "sept", "huit", "neuf"};
    int value = 1;
    for (const char* key : keys)
        numbers.sign_in(key, static_cast<INT32>(std::strlen(key)), value++);
    // "deux" already holds 2, so this entry is refused with a message and the listing below still
    // shows 2, not 10. In byte order the listing starts with cinq (5), deux (2), huit (8).
    numbers.sign_in("deux", 4, 10);

    numbers.print();
    print_raw("#\tTEST DONE\n");
}

// Walks the class registry in key order. Null entries are skipped without using up a number, so
// the last item number can be lower than the count printed at the top.
void factory_list()
{
    c_registry<c_factory_base*>* registry = c_factory_base::registry_class;
    print_raw("# this factory by class name have %d items\n", registry ? registry->count() : 0);
    if (registry == nullptr)
        return;
    int number = 1;
    o_str path;
    for (const auto& entry : registry->pool()) {
        const c_factory_base* f = entry.second;
        const char* key = entry.first;
        if (f == nullptr) {
            print_null_pointer("factory_list");
            continue;
        }
        if (std::strcmp(f->class_name.c_str(), key) != 0)
            print_error("factory:: pb class_name different than key.");
        print_raw("# item %d:\t %s\t->%s\n", number++, key, f->label.c_str());
        const char* filter = f->get_file_filter();
        // The short name and the filter choose the line: with a filter, a differing short name is
        // printed beside it, otherwise the filter stands alone. Without a filter, a line appears
        // only when the short name equals the key.
        const bool short_is_key = std::strcmp(f->short_name.c_str(), key) == 0;
        if (filter) {
            if (!short_is_key)
                print_raw("#\t\t.%s\t%s\n", f->short_name.c_str(), filter);
            else
                print_raw("#\t\tfile_filter %s\n", filter);
        } else if (short_is_key) {
            print_raw("#\t\tfile_ext %s\n", f->short_name.c_str());
        }
        f->properties.print();
        f->class_path(path);
        print_raw("\t%s\n", path.c_str());
    }
}

// Counts the registered factories whose super carries f's name and compares that number with f's
// own derived count. Each child is checked before its parent's comparison, so messages about
// subclasses come first.
void check_hierarchy(c_factory_base* f)
{
    if (f == nullptr) {
        print_null_pointer("check_hierarchy");
        return;
    }
    print_raw("# check hierarchy of %s class\n", f->class_name.c_str());
    INT32 count = 0;
    if (c_factory_base::registry_class) {
        // The children are gathered first: a check below may not change the
        // registry, but the walk must not depend on it.
        std::vector<c_factory_base*> children;
        for (const auto& entry : c_factory_base::registry_class->pool()) {
            c_factory_base* g = entry.second;
            // Parents are matched by class name, not by pointer. A factory without a super is
            // nobody's child here.
            if (g && g->super && same_name(g->super->class_name, f->class_name))
                children.push_back(g);
        }
        for (c_factory_base* g : children) {
            check_hierarchy(g);
            count++;
        }
    }
    if (count != f->get_derived_count()) {
        // An error print without a message: the print layer says so in its
        // own words.
        void (*say)(C_PCHAR, ...) = print_error;
        say(nullptr);
    }
    print_raw("#\tCHECK DONE\n");
}

// Prints a class before its subclasses and follows the derived sets, where check_hierarchy
// searches the registry. Each level adds two spaces: depth 2 puts four between the # and the
// separating space.
void print_class_tree(c_factory_base* f, INT32 depth)
{
    if (f == nullptr) {
        print_null_pointer("print_class_tree");
        return;
    }
    o_str indent;
    for (INT32 i = 0; i < depth; i++)
        indent.add("  ");
    print_raw("#%s %s(%d)\n", indent.c_str(), f->class_name.c_str(), f->nb_obj);
    for (c_factory_base* d : f->derived)
        print_class_tree(d, depth + 1);
}

// Takes one sample per class, the front of its object list, and compares the class name of that
// object's factory with the class it is listed under.
void c_factory_base::check_all_obj()
{
    print_raw("# there is %d object factories\n", registry_class ? registry_class->count() : 0);
    print_raw("#\tQuorvel will now check an object in each class\n");
    if (registry_class) {
        o_str path;
        for (const auto& entry : registry_class->pool()) {
            const c_factory_base* f = entry.second;
            if (f == nullptr) {
                print_null_pointer("c_factory_base::check_all_obj");
                continue;
            }
            f->class_path(path);
            print_raw("\t%s\n", path.c_str());
            if (std::strcmp(f->class_name.c_str(), entry.first) != 0)
                print_error("factory:: pb class_name different than key.");
            // A class without live objects has had its key checked by now and has nothing more to
            // compare.
            if (f->objs.empty())
                continue;
            const c_obj_ui* oldest = f->objs.front();
            if (oldest == nullptr || oldest->_factory == nullptr) {
                print_error("%s() obj empty info .", "c_factory_base::check_all_obj");
                continue;
            }
            if (!same_name(oldest->_factory->class_name, f->class_name) && f->is_concrete())
                print_error("%s() pb class_name .", "c_factory_base::check_all_obj");
        }
    }
    print_raw("#\tCHECK DONE\n");
}

// The concrete classes are gathered into a vector first, so creating and deleting objects does not
// disturb the walk.
void create_destroy_idle()
{
    print_raw("#\tQuorvel will now create then destroy instance of unused  class\n");
    std::vector<c_factory_base*> concrete;
    c_obj_ui::get_factory()->collect_concrete(concrete);
    for (c_factory_base* f : concrete) {
        // The live count is read when the class's turn comes, so objects made earlier in this loop
        // are taken into account.
        if (f->nb_obj != 0)
            continue;
        c_obj_ui* obj = f->create_obj();
        // Deleting a null pointer does nothing, so a creation that yields null needs no test.
        delete obj;
    }
    print_raw("#\tCHECK DONE\n");
}

void report_roots()
{
    // Slot 0 is not visited, and the last slot, OBJ_INDEX_MASK itself, is included.
    for (UINT32 slot = 1; slot <= OBJ_INDEX_MASK; slot++) {
        c_obj_ui* obj = obj_table_get(slot);
        if (obj == nullptr)
            continue;
        // The null test has to come first: while c_root::root is null, an object without a parent
        // would otherwise pass for a child of the root. Objects deeper in the tree print nothing.
        if (obj->_root == nullptr)
            print_error("NULL root for obj(%u) %s", slot, obj->get_label());
        else if (obj->_root == c_root::root)
            print_verbose("the_root is the root of obj(%u) %s", slot, obj->get_label());
    }
}
