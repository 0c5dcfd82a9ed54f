#pragma once
// c_data_2d<T>: a counted grid of width x height values, cell (x, y) at
// x + width y; deleting it frees the grid.
#include <cstddef>
#include <vector>

#include "base/obj_base.h"
#include "base/types.h"

template <typename T>
class c_data_2d : public c_obj {
public:
    c_data_2d() = default;
    c_data_2d(INT32 w, INT32 h) { resize(w, h); }

    // A new zeroed grid of w x h (negative sizes count as 0).
    void resize(INT32 w, INT32 h)
    {
        width = w > 0 ? w : 0;
        height = h > 0 ? h : 0;
        data.assign(static_cast<size_t>(width) * static_cast<size_t>(height), T());
    }
    T& at(INT32 x, INT32 y) { return data[static_cast<size_t>(x) + static_cast<size_t>(width) * static_cast<size_t>(y)]; }
    const T& at(INT32 x, INT32 y) const
    {
        return data[static_cast<size_t>(x) + static_cast<size_t>(width) * static_cast<size_t>(y)];
    }

    INT32 width = 0, height = 0;
    std::vector<T> data;
};
