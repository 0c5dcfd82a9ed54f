#pragma once
// Class names that a case gives to classes of its own. A class, once
// registered, stays in the class registries for the process, so a case run
// after another that registered the real class under a name would meet that
// class instead of its own. give_way(name) signs out what holds the name now
// (in the class registry, and its extension in the extension registry); at
// the end whatever the case registered under the name is signed out and what
// held it before comes back, so the next case meets the registries as this
// one found them.
#include <string>
#include <vector>

#include "object/factory.h"

class class_registry_hold {
public:
    class_registry_hold() = default;
    class_registry_hold(const class_registry_hold&) = delete;
    class_registry_hold& operator=(const class_registry_hold&) = delete;
    ~class_registry_hold() { restore(); }

    // Frees `name` in the class registry and `extension` (by default the
    // name) in the extension registry until restore().
    void give_way(const char* name, const char* extension = nullptr)
    {
        free_key(false, name);
        free_key(true, extension ? extension : name);
    }

    // Registers a class of the case under its name and extension, even when
    // its factory was built by an earlier case (a factory registers itself
    // only when it is built).
    void put(c_factory_base* factory)
    {
        put_key(false, factory->class_name.c_str(), factory);
        put_key(true, factory->short_name.c_str(), factory);
    }

    // Each name back to what held it before give_way, the last first.
    void restore()
    {
        for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
            c_registry<c_factory_base*>*& registry = registry_of(it->short_name);
            if (registry && registry->lookup(it->key.c_str()) != it->held)
                registry->sign_out(it->key.c_str());
            if (it->held == nullptr)
                continue;
            if (registry == nullptr)
                registry = new c_registry<c_factory_base*>;
            if (registry->lookup(it->key.c_str()) == nullptr)
                registry->sign_in(it->key.c_str(), static_cast<INT32>(it->key.size()), it->held);
        }
        entries_.clear();
    }

private:
    void free_key(bool short_name, const char* key)
    {
        if (key == nullptr || key[0] == 0)
            return;
        c_registry<c_factory_base*>* registry = registry_of(short_name);
        c_factory_base* held = registry ? registry->lookup(key) : nullptr;
        if (held)
            registry->sign_out(key);
        entries_.push_back({short_name, key, held});
    }
    void put_key(bool short_name, const char* key, c_factory_base* factory)
    {
        if (key == nullptr || key[0] == 0)
            return;
        bool held = false;
        for (const entry& e : entries_)
            held = held || (e.short_name == short_name && e.key == key);
        if (!held)
            free_key(short_name, key);
        c_registry<c_factory_base*>*& registry = registry_of(short_name);
        if (registry == nullptr)
            registry = new c_registry<c_factory_base*>;
        if (registry->lookup(key) == nullptr)
            registry->sign_in(key, static_cast<INT32>(std::string(key).size()), factory);
    }
    struct entry {
        bool short_name;
        std::string key;
        c_factory_base* held;  // null: the name was free
    };
    static c_registry<c_factory_base*>*& registry_of(bool short_name)
    {
        return short_name ? c_factory_base::registry_short : c_factory_base::registry_class;
    }
    std::vector<entry> entries_;
};
