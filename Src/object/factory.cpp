// Class factories: one per class of the object tree, with its names, options,
// place in the class tree and live objects, and the class registries.
// View thread only.
#include "object/factory.h"

#include <algorithm>
#include <cstring>

#include "base/box.h"
#include "base/print.h"
#include "object/obj_ui.h"
#include "object/param.h"

INT32 c_factory_base::nb_factory = 0;
INT32 c_factory_base::nb_factory_concrete = 0;
INT32 c_factory_base::nb_factory_abstract = 0;
c_registry<c_factory_base*>* c_factory_base::registry_class = nullptr;
c_registry<c_factory_base*>* c_factory_base::registry_short = nullptr;
bool c_factory_base::trace = false;
bool c_factory_base::release_data = true;

namespace {

char fold_char(char c)
{
    if (c == '_')
        return ' ';
    if (c >= 'A' && c <= 'Z')
        return static_cast<char>(c - 'A' + 'a');
    return c;
}

// n characters of a and b equal once "_" is a blank and letters have no case.
bool equal_folded(C_PCHAR a, C_PCHAR b, size_t n)
{
    for (size_t i = 0; i < n; i++)
        if (fold_char(a[i]) != fold_char(b[i]))
            return false;
    return true;
}

bool equal_no_case(C_PCHAR a, C_PCHAR b)
{
    for (;; a++, b++) {
        char ca = *a, cb = *b;
        if (ca >= 'A' && ca <= 'Z')
            ca = static_cast<char>(ca - 'A' + 'a');
        if (cb >= 'A' && cb <= 'Z')
            cb = static_cast<char>(cb - 'A' + 'a');
        if (ca != cb)
            return false;
        if (ca == 0)
            return true;
    }
}

// The n characters at text without the blanks around them and, when they
// begin with a double quote, without that quote and the last character.
void set_trimmed(o_str& out, C_PCHAR text, size_t n)
{
    size_t start = 0;
    while (start < n && text[start] == ' ')
        start++;
    while (n > start && text[n - 1] == ' ')
        n--;
    if (n > start && text[start] == '"') {
        start++;
        if (n > start)
            n--;
    }
    out.set_n(text + start, static_cast<INT32>(n - start), -1);
}

}  // namespace

bool cut_token_until(o_str& out, C_PCHAR* cursor, char c)
{
    if (cursor == nullptr || *cursor == nullptr) {
        out.clear();
        return false;
    }
    C_PCHAR start = *cursor;
    C_PCHAR found = std::strchr(start, c);
    if (found == nullptr || c == 0) {
        out.clear();
        return false;
    }
    set_trimmed(out, start, static_cast<size_t>(found - start));
    *cursor = found + 1;
    return true;
}

// ---------------------------------------------------------------- construction

c_factory_base::c_factory_base(C_PCHAR name, c_factory_base* super_factory, C_PCHAR label_text,
                               C_PCHAR short_name_text, C_PCHAR options)
    : super(super_factory)
{
    class_name.set(name);
    label.set(label_text ? label_text : name);
    short_name.set(short_name_text ? short_name_text : name);
    nb_factory++;

    if (super) {
        super->derived.insert(this);
        if (trace)
            print_raw("create_obj factory %s:%s\n", class_name.c_str(),
                      super->class_name.len ? super->class_name.c_str() : "super not initialized");
    } else if (name == nullptr || std::strcmp(name, "obj_ui") != 0) {
        print_debug("factory<%s>have no super", class_name.c_str());
    }

    parse_options(options);

    if (registry_class == nullptr)
        registry_class = new c_registry<c_factory_base*>;
    if (registry_short == nullptr)
        registry_short = new c_registry<c_factory_base*>;

    registry_class->sign_in(class_name.c_str(), class_name.len, this);
    if (short_name_text && std::strcmp(short_name_text, "def") != 0)
        registry_short->sign_in(short_name.c_str(), short_name.len, this);
}

void c_factory_base::parse_options(C_PCHAR options)
{
    if (options == nullptr || options[0] == 0)
        return;
    o_str key;
    o_str value;
    C_PCHAR cursor = options;
    while (*cursor) {
        if (!cut_token_until(key, &cursor, '='))
            return;
        if (!cut_token_until(value, &cursor, ';')) {
            print_error_box("in c_factory<%s> can't get value of property %s", class_name.c_str(), key.c_str());
            return;
        }
        if (key.len > 0)
            set_property(key.c_str(), value.c_str());
    }
}

c_factory_base::~c_factory_base()
{
    print_debug("destroying factory %.64s", class_name.c_str());
    // The class's properties end with it, after the body: their registry
    // says its own cleaning line when the class had any.
    // Objects and classes that outlive this class (at process end, the
    // environment's exit handler may delete objects after their class went)
    // are handed to its super class, where they are also registered.
    for (c_obj_ui* obj : objs)
        if (obj && obj->_factory == this)
            obj->_factory = super;
    for (c_factory_base* d : derived)
        if (d && d->super == this)
            d->super = super;
    if (release_data) {
        print_debug("destroying factory data %.64s", class_name.c_str());
        derived.clear();
        if (super)
            super->derived.erase(this);
        // Only the entries that name this factory are signed out: a factory
        // refused under a key taken by another must not remove the other's.
        if (registry_short) {
            if (registry_short->lookup(short_name.c_str()) == this)
                registry_short->sign_out(short_name.c_str());
            if (registry_short->count() == 0) {
                delete registry_short;
                registry_short = nullptr;
            }
        }
        if (registry_class) {
            if (registry_class->lookup(class_name.c_str()) == this)
                registry_class->sign_out(class_name.c_str());
            if (registry_class->count() == 0) {
                delete registry_class;
                registry_class = nullptr;
            }
        }
        objs.clear();
        obj_positions.clear();
        nb_obj = 0;
        for (c_param_data* data : param_data)
            delete data;
        param_data.clear();
    }
    nb_factory--;
}

c_factory_base_concrete::c_factory_base_concrete(C_PCHAR name, c_factory_base* super_factory, C_PCHAR label_text,
                                                 C_PCHAR short_name_text, C_PCHAR options)
    : c_factory_base(name, super_factory, label_text, short_name_text, options)
{
    nb_factory_concrete++;
}

c_factory_base_concrete::~c_factory_base_concrete()
{
    nb_factory_concrete--;
}

c_factory_base_abstract::c_factory_base_abstract(C_PCHAR name, c_factory_base* super_factory, C_PCHAR label_text,
                                                 C_PCHAR short_name_text, C_PCHAR options)
    : c_factory_base(name, super_factory, label_text, short_name_text, options)
{
    nb_factory_abstract++;
}

c_factory_base_abstract::~c_factory_base_abstract()
{
    nb_factory_abstract--;
}

// ---------------------------------------------------------------- creation

c_obj_ui* c_factory_base::create_obj()
{
    // Objects live on the tree's thread: a worker's script makes none.
    if (c_obj_ui::refuse_off_tree_thread("c_factory_base::create_obj", "make", class_name.c_str()))
        return nullptr;
    c_obj_ui* obj = create();
    if (obj == nullptr)
        print_error("%s() for class %s can't create", "c_factory_base::create_obj", class_name.c_str());
    return obj;
}

c_obj_ui* c_factory_base::create_obj_by_cid(C_PCHAR name)
{
    if (name == nullptr) {
        print_error("%s() can't find factory from a null pointer", "c_factory_base::create_obj_by_cid");
        return nullptr;
    }
    c_factory_base* factory = get_factory_by_name(name);
    if (factory == nullptr) {
        print_error("%s(\"%s\") can't find factory", "c_factory_base::create_obj_by_cid", name);
        return nullptr;
    }
    return factory->create_obj();
}

// ---------------------------------------------------------------- objects

void c_factory_base::register_obj(c_obj_ui* obj)
{
    for (c_factory_base* f = this; f; f = f->super) {
        // An object is listed once, at its first place.
        if (!f->obj_positions.contains(obj))
            f->obj_positions.emplace(obj, f->objs.insert(f->objs.end(), obj));
        f->nb_obj++;
        f->nb_obj_created++;
    }
}

void c_factory_base::unregister_obj(c_obj_ui* obj)
{
    for (c_factory_base* f = this; f; f = f->super) {
        const auto position = f->obj_positions.find(obj);
        if (position != f->obj_positions.end()) {
            f->objs.erase(position->second);
            f->obj_positions.erase(position);
        }
        if (f->nb_obj <= 0) {
            print_error("%s() we reach a negative count of obj for this factory", "c_factory_base::unregister_obj");
            f->nb_obj = 0;
        } else {
            f->nb_obj--;
        }
    }
}

void c_factory_base::add_derived(c_factory_base* factory)
{
    if (factory == nullptr) {
        print_error("in %s() derived variable can't be NULL", "c_factory_base::add_derived");
        return;
    }
    derived.insert(factory);
}

void c_factory_base::delete_all_objs()
{
    if (objs.empty()) {
        print_debug("delete_all_objs() no %s", class_name.c_str());
        return;
    }
    print_debug("delete_all_objs() %s Begin", class_name.c_str());
    // An object that an owner holds is left to it: the owner deletes it (or
    // releases it) when it goes.
    for (;;) {
        auto found = std::find_if(objs.begin(), objs.end(), [](const c_obj_ui* obj) { return !obj->is_held(); });
        if (found == objs.end())
            break;
        c_obj_ui* obj = *found;
        delete obj;
        // The destructor unregisters the object; an entry left in place
        // would otherwise be deleted again.
        const auto left = obj_positions.find(obj);
        if (left != obj_positions.end()) {
            objs.erase(left->second);
            obj_positions.erase(left);
        }
    }
    print_debug("delete_all_objs() %s End", class_name.c_str());
}

// ---------------------------------------------------------------- properties

bool c_factory_base::set_property(C_PCHAR key, C_PCHAR value)
{
    if (key == nullptr)
        return false;
    return properties.sign_in(key, static_cast<INT32>(std::strlen(key)), value);
}

C_PCHAR c_factory_base::get_property(C_PCHAR key) const
{
    return properties.lookup(key);
}

C_PCHAR c_factory_base::get_file_filter() const
{
    return get_property("file_filter");
}

// ---------------------------------------------------------------- class tree

bool c_factory_base::is_a(C_PCHAR name) const
{
    for (const c_factory_base* f = this; f; f = f->super) {
        if (name == nullptr) {
            if (f->class_name.len == 0)
                return true;
        } else if (equal_no_case(f->class_name.c_str(), name)) {
            return true;
        }
    }
    return false;
}

bool c_factory_base::matches(C_PCHAR text) const
{
    if (text == nullptr)
        return false;
    const size_t n = std::strlen(text);
    const size_t class_length = static_cast<size_t>(class_name.len);
    if (n + 4 == class_length && equal_folded(text, class_name.c_str() + 4, n))
        return true;
    if (n == class_length && equal_folded(text, class_name.c_str(), n))
        return true;
    if (n == static_cast<size_t>(label.len) && equal_folded(text, label.c_str(), n))
        return true;
    C_PCHAR sel0 = get_property("sel0");
    if (sel0 && n == std::strlen(sel0) && equal_folded(text, sel0, n))
        return true;
    return false;
}

void c_factory_base::collect_concrete(std::vector<c_factory_base*>& list)
{
    if (is_concrete())
        list.push_back(this);
    for (c_factory_base* d : derived)
        d->collect_concrete(list);
}

void c_factory_base::collect_concrete_by_name(C_PCHAR name, std::vector<c_factory_base*>& list)
{
    if (name == nullptr)
        return;
    c_factory_base* factory = get_factory_by_name(name);
    if (factory)
        factory->collect_concrete(list);
}

c_factory_base* c_factory_base::get_factory_by_name(C_PCHAR name)
{
    if (registry_class == nullptr || name == nullptr)
        return nullptr;
    return registry_class->lookup(name);
}

c_factory_base* c_factory_base::get_factory_by_short_name(C_PCHAR name)
{
    if (registry_short == nullptr || name == nullptr)
        return nullptr;
    return registry_short->lookup(name);
}

c_factory_base* c_factory_base::get_factory_at(INT32 i)
{
    if (registry_class == nullptr || i < 0)
        return nullptr;
    for (const auto& entry : registry_class->pool()) {
        if (i-- == 0)
            return entry.second;
    }
    return nullptr;
}

c_factory_base* c_factory_base::get_derived_at(INT32 i) const
{
    if (i < 0)
        return nullptr;
    for (c_factory_base* d : derived) {
        if (i-- == 0)
            return d;
    }
    return nullptr;
}

void c_factory_base::class_path(o_str& out) const
{
    out.set(class_name.c_str());
    for (const c_factory_base* f = super; f; f = f->super) {
        out.add(":");
        out.add(f->class_name.c_str());
    }
}
