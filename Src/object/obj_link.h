#pragma once
// c_obj_link<T>: a pointer from one object (or a process-wide state) to
// another object that neither holds it nor is its parent. The link signs
// itself into its target, and the target's destructor sets every link to it
// to null (in c_obj_ui's own part, once the derived parts are gone); so a
// link reads its object while that object lives and null once it is gone.
// Reading is a plain pointer read; setting, copying and destroying a link
// sign it out of its old target and into the new one. View thread only, as
// the objects. A parameter row attached to another object's header signs in
// the same way (object/param.cpp): the row reads nothing once it is gone.
#include <cstddef>

#include "object/obj_ui.h"

// The part of every link that its target knows: the target, and the link's
// position in the target's list (c_obj_ui::_links).
class c_obj_link_base {
public:
    c_obj_link_base(const c_obj_link_base&) = delete;
    c_obj_link_base& operator=(const c_obj_link_base&) = delete;

    // The object linked to; null when none, or once it was destroyed.
    c_obj_ui* target() const { return target_; }

protected:
    c_obj_link_base() = default;
    ~c_obj_link_base() { unlink(); }
    // Called by the target's destructor once the link reads null, when set:
    // a link that keeps something more of its target (a row's pointer into
    // its parameters) forgets it there.
    void (*on_cut_)(c_obj_link_base* link) = nullptr;
    // Signs out of the current target, then into `target` (null: none);
    // `typed` is the same object as the derived link's type gives it.
    void link_to(c_obj_ui* target, void* typed);
    void unlink();
    // The target as the derived link's type (null with the target).
    void* typed_ = nullptr;

private:
    friend class c_obj_ui;
    c_obj_ui* target_ = nullptr;
    size_t slot_ = 0;
};

template <class T>
class c_obj_link : public c_obj_link_base {
public:
    c_obj_link() = default;
    c_obj_link(T* target) { set(target); }  // implicit: a link reads and is set as a pointer
    // A copy links to the same object; a move leaves the source null.
    c_obj_link(const c_obj_link& other) : c_obj_link_base() { copy_from(other); }
    c_obj_link(c_obj_link&& other) noexcept : c_obj_link_base()
    {
        copy_from(other);
        other.unlink();
    }
    c_obj_link& operator=(const c_obj_link& other)
    {
        if (this != &other)
            copy_from(other);
        return *this;
    }
    c_obj_link& operator=(c_obj_link&& other) noexcept
    {
        if (this != &other) {
            copy_from(other);
            other.unlink();
        }
        return *this;
    }
    c_obj_link& operator=(T* target)
    {
        set(target);
        return *this;
    }
    ~c_obj_link() = default;

    T* get() const { return static_cast<T*>(typed_); }
    operator T*() const { return get(); }  // implicit: a link reads and is set as a pointer
    T* operator->() const { return get(); }

private:
    void set(T* target)
    {
        // T converts to its object base here, where T is complete.
        link_to(target, target);
    }
    void copy_from(const c_obj_link& other) { link_to(other.target(), other.typed_); }
};
