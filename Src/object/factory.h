#pragma once
// Class factories: one process-wide factory per class of the object tree. A
// factory names its class (registry name, label, short name = file extension),
// holds the properties parsed from its options text, its place in the class
// tree (super and derived factories), the live objects of its class and of
// its derived classes, and the class's run-time parameter descriptions.
// View thread only.
#include <list>
#include <new>
#include <set>
#include <unordered_map>
#include <vector>

#include "base/o_str.h"
#include "base/types.h"
#include "object/registry.h"

class c_obj_ui;
class c_param_data;

class c_factory_base {
public:
    // Builds and registers the factory; the last four arguments may be null.
    c_factory_base(C_PCHAR class_name, c_factory_base* super, C_PCHAR label, C_PCHAR short_name,
                   C_PCHAR options);
    c_factory_base(const c_factory_base&) = delete;
    c_factory_base& operator=(const c_factory_base&) = delete;

    // A new object of the class, or null.
    virtual c_obj_ui* create() = 0;
    // create, with an error print when it gives nothing.
    virtual c_obj_ui* create_obj();
    // Runs the class's destructor on the object without releasing its storage.
    virtual void destroy(c_obj_ui* obj) = 0;
    virtual ~c_factory_base();
    virtual bool is_concrete() const = 0;

    c_factory_base* super = nullptr;
    o_str class_name;
    o_str label;
    o_str short_name;
    INT32 nb_obj = 0;          // live objects of this class and its subclasses
    INT32 nb_obj_created = 0;  // objects ever registered
    std::list<c_obj_ui*> objs;  // live objects, oldest first
    std::vector<c_param_data*> param_data;
    c_registry<const char*> properties;
    std::set<c_factory_base*> derived;

    // Creates an object of the class of that registry name; null when none.
    static c_obj_ui* create_obj_by_cid(C_PCHAR name);

    void register_obj(c_obj_ui* obj);
    void unregister_obj(c_obj_ui* obj);
    // Whether the object is one of the live objects of this class (or of its
    // derived classes); any pointer may be asked, a freed one too.
    bool lists(const c_obj_ui* obj) const { return obj_positions.contains(obj); }
    void add_derived(c_factory_base* factory);
    // Destroys every live object of the class and its derived classes.
    void delete_all_objs();

    bool set_property(C_PCHAR key, C_PCHAR value);
    C_PCHAR get_property(C_PCHAR key) const;
    C_PCHAR get_file_filter() const;

    // Whether this class or an ancestor has that registry name (no case).
    bool is_a(C_PCHAR name) const;
    // Whether a class-choosing parameter may designate the class by the text.
    bool matches(C_PCHAR text) const;

    // Appends the concrete factories of this class's subtree, parents first.
    void collect_concrete(std::vector<c_factory_base*>& list);
    static void collect_concrete_by_name(C_PCHAR name, std::vector<c_factory_base*>& list);

    static c_factory_base* get_factory_by_name(C_PCHAR name);
    // The factory at position i of the class registry in key order.
    static c_factory_base* get_factory_at(INT32 i);
    // The factory registered under that short name (file extension).
    static c_factory_base* get_factory_by_short_name(C_PCHAR short_name);
    // The derived factory at position i of `derived`; null out of range.
    c_factory_base* get_derived_at(INT32 i) const;
    INT32 get_derived_count() const { return static_cast<INT32>(derived.size()); }
    // The registry name, then ":" and each ancestor's registry name.
    void class_path(o_str& out) const;
    // Self-check: each factory against its registry key and the oldest
    // object of its list (defined with the object model self-checks).
    static void check_all_obj();

    // Process-wide counts of factories.
    static INT32 nb_factory;
    static INT32 nb_factory_concrete;
    static INT32 nb_factory_abstract;
    // The class registry and the short-name registry (null until the first
    // factory, deleted with the last factory in them).
    static c_registry<c_factory_base*>* registry_class;
    static c_registry<c_factory_base*>* registry_short;
    // Prints each factory built.
    static bool trace;
    // Factories release their lists and descriptions when destroyed; the
    // quick exit clears it.
    static bool release_data;

private:
    void parse_options(C_PCHAR options);

    // Where each live object stands in `objs`: a delete takes it out
    // without walking the list, whatever the number of objects.
    std::unordered_map<const c_obj_ui*, std::list<c_obj_ui*>::iterator> obj_positions;
};

class c_factory_base_concrete : public c_factory_base {
public:
    c_factory_base_concrete(C_PCHAR class_name, c_factory_base* super, C_PCHAR label, C_PCHAR short_name,
                            C_PCHAR options);
    ~c_factory_base_concrete() override;
    bool is_concrete() const override { return true; }
};

class c_factory_base_abstract : public c_factory_base {
public:
    c_factory_base_abstract(C_PCHAR class_name, c_factory_base* super, C_PCHAR label, C_PCHAR short_name,
                            C_PCHAR options);
    ~c_factory_base_abstract() override;
    c_obj_ui* create() override { return nullptr; }
    void destroy(c_obj_ui*) override {}
    bool is_concrete() const override { return false; }
};

// Factory of a concrete class T (derived from c_obj_ui, default constructible).
template <class T>
class c_factory : public c_factory_base_concrete {
public:
    using c_factory_base_concrete::c_factory_base_concrete;
    c_obj_ui* create() override { return new (std::nothrow) T(); }
    void destroy(c_obj_ui* obj) override
    {
        if (obj)
            static_cast<T*>(obj)->~T();
    }
};

// Factory of an abstract class T: takes part in the class tree and the object
// lists, creates nothing.
template <class T>
class c_factory_abstract : public c_factory_base_abstract {
public:
    using c_factory_base_abstract::c_factory_base_abstract;
};

// Sets out to the text from *cursor up to the next occurrence of c, without
// its surrounding blanks and quotes, and moves *cursor past c. False (out
// emptied, cursor unchanged) when c doesn't occur.
bool cut_token_until(o_str& out, C_PCHAR* cursor, char c);
