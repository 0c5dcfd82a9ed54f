#pragma once
// c_img_hold<T>: a counted hold on an image (c_img_base::hold), for a module
// or node that keeps an image of a bank from one step to a later one: the
// image lives while any hold names it, whatever the bank did with its slot
// meanwhile, and goes with the last hold once its owner let it go. The
// thread rule is the holder's; the counts themselves take a lock.
#include "image/img_base.h"

template <class T>
class c_img_hold {
public:
    c_img_hold() = default;
    ~c_img_hold() { reset(); }
    c_img_hold(const c_img_hold& other) : image_(other.image_), base_(other.base_) { c_img_base::hold(base_); }
    c_img_hold& operator=(const c_img_hold& other)
    {
        take(other.image_, other.base_);
        return *this;
    }
    // Holds the image given (null: none), then lets the former one go.
    c_img_hold& operator=(T* image)
    {
        take(image, image);
        return *this;
    }
    // No hold any more.
    void reset() { take(nullptr, nullptr); }

    T* get() const { return image_; }
    operator T*() const { return image_; }
    T* operator->() const { return image_; }

private:
    void take(T* image, c_img_base* base)
    {
        if (base == base_)
            return;
        c_img_base::hold(base);
        c_img_base* former = base_;
        image_ = image;
        base_ = base;
        c_img_base::let_go(former);
    }

    T* image_ = nullptr;
    c_img_base* base_ = nullptr;  // the same image, as its base
};
