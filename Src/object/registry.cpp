// Registries: text keys to values, with private copies of the keys, kept in
// byte order, one entry per key. Not locked: view thread only.
#include "object/registry.h"

#include <cstring>
#include "base/mem.h"
#include "base/print.h"

// Stores values under text keys in an ordered pool, where sign_in adds an entry, sign_out removes
// one and lookup reads one. The registry owns its copies of the keys and, when the values are
// strings, copies of those too; numbers and object pointers are stored as given, and the objects
// pointed to are never freed here. The templates are compiled only for the four types instantiated
// near the end, and obj_registry() gives the shared registry of objects.
bool verbose_registry = false;

// Orders keys by their text, not by address, so a caller's own buffer finds the entry made from
// another buffer. Neither argument may be null, which is why the methods test the key before
// searching.
bool registry_key_less::operator()(const char* a, const char* b) const
{
    return std::strcmp(a, b) < 0;  // strcmp compares as unsigned char
}

namespace {
// The names of each instance, as its messages and memory tags spell them.
template <typename T>
struct registry_names;
template <>
struct registry_names<int> {
    static constexpr const char* sign_in = "c_registry<int>::sign_in";
    static constexpr const char* sign_out = "c_registry<int>::sign_out";
    static constexpr const char* dealloc = "c_registry<int>::dealloc";
};
template <>
struct registry_names<const char*> {
    static constexpr const char* sign_in = "c_registry<char const *>::sign_in";
    static constexpr const char* sign_out = "c_registry<char const *>::sign_out";
    static constexpr const char* dealloc = "c_registry<char const *>::dealloc";
};
template <>
struct registry_names<c_factory_base*> {
    static constexpr const char* sign_in = "c_registry<class c_factory_base *>::sign_in";
    static constexpr const char* sign_out = "c_registry<class c_factory_base *>::sign_out";
    static constexpr const char* dealloc = "c_registry<class c_factory_base *>::dealloc";
};
template <>
struct registry_names<c_obj_ui*> {
    static constexpr const char* sign_in = "c_registry<class c_obj_ui *>::sign_in";
    static constexpr const char* sign_out = "c_registry<class c_obj_ui *>::sign_out";
    static constexpr const char* dealloc = "c_registry<class c_obj_ui *>::dealloc";
};

// Copy of at most n bytes of the text, ended with a zero byte.
char* text_copy(C_PCHAR text, size_t n)
{
    // With "alpha" and n = 3 the copy is "alp", in 4 bytes.
    const size_t length = strnlen(text, n);
    char* copy = static_cast<char*>(mem::malloc(length + 1, "MALLOC"));
    if (copy == nullptr)
        return nullptr;
    std::memcpy(copy, text, length);
    copy[length] = 0;
    return copy;
}

// Plain values pass through unchanged; the string version below makes a copy that value_free must
// later release.
template <typename T>
T value_copy(T value)
{
    return value;
}
template <>
const char* value_copy<const char*>(const char* value)
{
    return value ? text_copy(value, strlen(value)) : nullptr;
}

template <typename T>
void value_free(T, C_PCHAR)
{
}
template <>
void value_free<const char*>(const char* value, C_PCHAR tag)
{
    if (value)
        mem::free(const_cast<char*>(value), tag);
}
}  // namespace

template <typename T>
c_registry<T>::~c_registry()
{
    if (!_pool.empty()) {
        print_debug("%s() Cleaning non empty _pool", registry_names<T>::dealloc);
        clear();
    }
}

template <typename T>
void c_registry<T>::clear()
{
    const char* name = registry_names<T>::dealloc;
    // Keys are freed while their entries are still in the pool, so nothing may search it until
    // _pool.clear() has run; emptying it compares no keys.
    for (auto& entry : _pool) {
        mem::free(const_cast<char*>(entry.first), name);
        value_free<T>(entry.second, name);
    }
    _pool.clear();
}

template <typename T>
bool c_registry<T>::sign_in(C_PCHAR key, INT32 n, T value)
{
    // A length of 0 or less would leave an empty key: refused like one.
    if (key == nullptr || key[0] == 0 || n <= 0)
        return false;
    if (verbose_registry)
        print_verbose("sign in %s ---", key);

    char* copy = text_copy(key, static_cast<size_t>(n));
    if (copy == nullptr)
        return false;
    T stored = value_copy<T>(value);
    // A null string is a legal value and is stored as null. Only a null copy of a non-null string
    // means the allocation failed, and the key copy is then given back.
    if constexpr (std::is_same_v<T, const char*>) {
        if (value != nullptr && stored == nullptr) {
            mem::free(copy, registry_names<T>::sign_in);
            return false;
        }
    }
    // The search uses the shortened copy, not the caller's key: "alpha" and "alpine", both with n
    // = 3, become "alp", and the second is refused. The first entry stays as it was and both new
    // copies are freed.
    if (_pool.find(copy) != _pool.end()) {
        print_error("pb when signing in registry with key : %s", copy);
        mem::free(copy, registry_names<T>::sign_in);
        value_free<T>(stored, registry_names<T>::sign_in);
        return false;
    }
    _pool.emplace(copy, stored);
    return true;
}

template <typename T>
bool c_registry<T>::sign_out(C_PCHAR key)
{
    if (key == nullptr || key[0] == 0 || _pool.empty())
        return false;
    auto found = _pool.find(key);
    if (found == _pool.end())
        return false;
    // Both pointers are taken out before the erase destroys the entry, and freed after it, so the
    // pool never holds a freed key.
    const char* copy = found->first;
    T value = found->second;
    _pool.erase(found);
    mem::free(const_cast<char*>(copy), registry_names<T>::sign_out);
    value_free<T>(value, registry_names<T>::sign_out);
    return true;
}

template <typename T>
T c_registry<T>::lookup(C_PCHAR key) const
{
    if (key == nullptr)
        return T{};
    auto found = _pool.find(key);
    // A missing key and a stored 0 or null give the same result, so the caller can't tell them
    // apart.
    return found == _pool.end() ? T{} : found->second;
}

template <typename T>
void c_registry<T>::print() const
    requires(std::is_same_v<T, int> || std::is_same_v<T, const char*>)
{
    if constexpr (std::is_same_v<T, int>) {
        print_raw("#\t this registry have %d items\n", count());
        int number = 1;
        for (const auto& entry : _pool)
            print_raw("\titem %d:\t%s\t-> %d\n", number++, entry.first, entry.second);
    } else {
        // An empty string registry prints nothing, while an empty int registry still prints its
        // count of 0.
        if (_pool.empty())
            return;
        print_raw("#\t this registry have %d items\n", count());
        int number = 1;
        for (const auto& entry : _pool) {
            if constexpr (std::is_same_v<T, const char*>)
                print_raw("#\titem %d: %16s -> \"%s\"\n", number++, entry.first, entry.second ? entry.second : "");
            else
                print_raw("#\titem %d: %16s -> %p\n", number++, entry.first, static_cast<const void*>(entry.second));
        }
    }
}

// The method definitions live in this source file, so other sources can link only against the
// types listed here. print() is left out for the two object pointer types, which don't meet its
// requires clause.
template class c_registry<int>;
template class c_registry<const char*>;
template class c_registry<c_factory_base*>;
template class c_registry<c_obj_ui*>;

c_registry<c_obj_ui*>& obj_registry()
{
    // Built on the first call and shared by every later one.
    static c_registry<c_obj_ui*> registry;
    return registry;
}
