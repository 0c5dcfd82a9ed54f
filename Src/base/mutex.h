#pragma once
// The system's lock holders: one standard or platform lock each, counted like
// every other object so that a lock can be a member of any object. All three
// meet the standard Lockable requirements: std::lock_guard and
// std::unique_lock take them and release them on every way out of a scope.
#include <mutex>
#include <system_error>

#include "base/obj_base.h"
#include "base/types.h"

namespace qvk {

// A standard non-recursive mutex. Never take it twice on one thread.
class c_mutex : public c_obj {
public:
    c_mutex() = default;
    ~c_mutex() override;
    c_mutex(const c_mutex&) = delete;
    c_mutex& operator=(const c_mutex&) = delete;

    void lock() { _mutex.lock(); }
    bool try_lock() { return _mutex.try_lock(); }
    void unlock() { _mutex.unlock(); }

private:
    std::mutex _mutex;
};

// A recursive mutex: the owning thread may take it again. Nesting is limited
// to NEST_MAX levels; one more lock is refused with the system error
// resource_unavailable_try_again (try_lock gives false) and the depth stays
// at the maximum.
class c_mutex_recursive : public c_obj {
public:
    static constexpr INT32 NEST_MAX = 2147483647;

    c_mutex_recursive() = default;
    ~c_mutex_recursive() override;
    c_mutex_recursive(const c_mutex_recursive&) = delete;
    c_mutex_recursive& operator=(const c_mutex_recursive&) = delete;

    void lock()
    {
        _mutex.lock();
        if (!enter()) {
            _mutex.unlock();
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        }
    }
    // False at once when another thread holds it, or at the nesting limit.
    bool try_lock()
    {
        if (!_mutex.try_lock())
            return false;
        if (!enter()) {
            _mutex.unlock();
            return false;
        }
        return true;
    }
    void unlock()
    {
        _depth--;
        _mutex.unlock();
    }

private:
    friend struct c_mutex_recursive_test_peer;
    // Counts one more level for the owner; false at the limit.
    bool enter()
    {
        if (_depth >= NEST_MAX)
            return false;
        _depth++;
        return true;
    }

    std::recursive_mutex _mutex;
    INT32 _depth = 0;  // nesting levels of the owner (touched only while held)
};

// The critical-section holder: a lock the owning thread may enter again.
// Nothing creates one at present.
class c_mutex_ct : public c_obj {
public:
    c_mutex_ct() = default;
    ~c_mutex_ct() override;
    c_mutex_ct(const c_mutex_ct&) = delete;
    c_mutex_ct& operator=(const c_mutex_ct&) = delete;

    void lock() { _section.lock(); }
    bool try_lock() { return _section.try_lock(); }
    void unlock() { _section.unlock(); }

private:
    std::recursive_mutex _section;
};

}  // namespace qvk
