#pragma once
// Registries: text keys to values. A registry owns private copies of its keys
// (and of text values), keeps them in byte order (unsigned, case matters) and
// refuses a second entry under an existing key. Not locked: view thread only.
#include <map>
#include <type_traits>
#include "base/types.h"

class c_factory_base;
class c_obj_ui;

// Verbose switch: trace every sign in.
extern bool verbose_registry;

// Empty base of every registry.
class c_registry_master {
public:
    virtual ~c_registry_master() = default;
};

// Orders the key copies byte by byte as unsigned characters.
struct registry_key_less {
    using is_transparent = void;
    bool operator()(const char* a, const char* b) const;
};

template <typename T>
class c_registry : public c_registry_master {
public:
    using pool_type = std::map<const char*, T, registry_key_less>;

    c_registry() = default;
    ~c_registry() override;  // dealloc: frees every copy
    c_registry(const c_registry&) = delete;
    c_registry& operator=(const c_registry&) = delete;

    // Adds an entry under the first n bytes of the key; true when added.
    // A null or empty key is refused silently, an existing key with a message.
    bool sign_in(C_PCHAR key, INT32 n, T value);
    // Removes the entry of that key; true when it was there.
    bool sign_out(C_PCHAR key);
    // Removes every entry, silently (the end of a registry that still holds
    // entries says so first).
    void clear();
    // The value of that key, or null (0) when absent or for a null key.
    T lookup(C_PCHAR key) const;
    INT32 count() const { return static_cast<INT32>(_pool.size()); }
    // The entries in key order.
    const pool_type& pool() const { return _pool; }
    // Lists the entries (number and text registries).
    void print() const
        requires(std::is_same_v<T, int> || std::is_same_v<T, const char*>);

private:
    pool_type _pool;
};

extern template class c_registry<int>;
extern template class c_registry<const char*>;
extern template class c_registry<c_factory_base*>;
extern template class c_registry<c_obj_ui*>;

// The object registry (objects by their file-path key), built on first use.
c_registry<c_obj_ui*>& obj_registry();
