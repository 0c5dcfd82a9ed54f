#pragma once
// c_obj_array_server: an array of records allocated as one block, with its
// element count, owned by a plain object (the particles of the particle
// module, the boids of a boid set). Release frees the array and sets the
// count to 0. View thread only, or the thread that owns the simulation.
#include <new>

#include "object/obj.h"

template <class T>
class c_obj_array_server : public c_obj {
public:
    c_obj_array_server() = default;
    ~c_obj_array_server() override { dealloc(); }
    c_obj_array_server(const c_obj_array_server&) = delete;
    c_obj_array_server& operator=(const c_obj_array_server&) = delete;

    // n new records (value-initialised: plain records come zero-filled) in
    // place of the old ones; false (empty) when n is not positive or the
    // block can't be had.
    bool alloc(INT32 n)
    {
        dealloc();
        if (n <= 0)
            return false;
        array = new (std::nothrow) T[static_cast<size_t>(n)]();
        if (array == nullptr)
            return false;
        size = n;
        return true;
    }
    void dealloc()
    {
        delete[] array;
        array = nullptr;
        size = 0;
    }
    // The record at i, or null when i is negative or not below the count.
    T* get(INT32 i) const { return (i >= 0 && i < size) ? array + i : nullptr; }

    T* array = nullptr;
    INT32 size = 0;
};
