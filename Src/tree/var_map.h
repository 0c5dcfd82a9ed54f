#pragma once
// c_var_map: a map from a name (compared exactly, case-sensitive) to a value
// of the tree: module names to modules in the module list, group names to
// groups in each module. It owns neither its values nor anything else; its
// owner removes the entries of objects it destroys. View thread only.
#include <string>
#include <unordered_map>

#include "object/obj.h"

template <class V>
class c_var_map : public c_obj {
public:
    c_var_map() : map_(8) {}
    ~c_var_map() override = default;

    // The value of the name, or a zero value when the name is absent.
    V find(const char* name) const
    {
        if (name == nullptr)
            return V{};
        auto it = map_.find(name);
        return it == map_.end() ? V{} : it->second;
    }
    // Inserts, replacing the value of an existing name.
    void set(const char* name, V value) { map_[name ? name : ""] = value; }
    void remove_name(const char* name) { map_.erase(name ? name : ""); }
    // Removes every entry holding that value.
    void remove_value(V value)
    {
        for (auto it = map_.begin(); it != map_.end();)
            it = it->second == value ? map_.erase(it) : std::next(it);
    }
    void clear() { map_.clear(); }
    size_t size() const { return map_.size(); }

private:
    std::unordered_map<std::string, V> map_;
};
