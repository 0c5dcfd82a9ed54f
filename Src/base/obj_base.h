#pragma once
// c_obj: the plain counted base of the system's objects (locks, buffers,
// meters, the object tree's nodes). Any thread: the counts are atomic.
#include <atomic>

#include "base/types.h"

class c_obj {
public:
    c_obj();
    virtual ~c_obj();

    // Live c_obj objects, and c_obj objects ever created (counted on every
    // thread that makes one).
    static std::atomic<INT32> nb;
    static std::atomic<INT32> nb_created;
};
