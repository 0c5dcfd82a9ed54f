#pragma once
// Counts the GL calls that really reach GL through the layer's dispatch, for
// the lifetime of the scope; the counters start at 0 and are cleared again at
// its end.
#include <cstdint>

#include "gol/core/gl_dispatch.h"

class gl_counting_scope {
public:
    gl_counting_scope()
    {
        qgl::reset_counts();
        qgl::set_counting(true);
    }
    ~gl_counting_scope()
    {
        qgl::set_counting(false);
        qgl::reset_counts();
    }
    gl_counting_scope(const gl_counting_scope&) = delete;
    gl_counting_scope& operator=(const gl_counting_scope&) = delete;

    std::uint64_t operator()(qgl::entry e) const { return qgl::call_count(e); }
};
