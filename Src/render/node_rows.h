#pragma once
// Parameter rows of the render-state nodes: each row is written once with
// the member it binds, and the class's c_param_def table and its binding are
// both derived from the same rows. View thread only.
#include <cstddef>
#include <vector>

#include "object/obj_ui.h"
#include "object/param.h"

// The largest float and the int limits the float columns hold.
constexpr FLOAT32 NODE_F_MAX = 3.4028234663852886e+38f;
constexpr FLOAT32 NODE_I_MIN = -2147483648.f;
constexpr FLOAT32 NODE_I_MAX = 2147483520.f;

// One row: type word, name, Inactive, Default, Min, Max, options, and the
// address of the member it binds in a node (null for groups and links).
template <class T>
struct node_row {
    INT32 type;
    C_PCHAR name;
    FLOAT32 ina;
    FLOAT32 def;
    FLOAT32 min;
    FLOAT32 max;
    const void* options;
    void* (*at)(T& node);
};

// The c_param_def table of the rows, made once.
template <class T, std::size_t N>
const c_param_def* node_defs(const node_row<T> (&rows)[N])
{
    static const std::vector<c_param_def> defs = [&rows] {
        std::vector<c_param_def> d;
        d.reserve(N);
        for (const node_row<T>& r : rows)
            d.emplace_back(r.type, r.name, r.def, r.ina, r.min, r.max, nullptr, r.options);
        return d;
    }();
    return defs.data();
}

// Points each parameter of the node at its row's member (param_bind or
// param_attach of the class); nothing when the array is shorter.
template <class T, std::size_t N>
void node_bind(T& node, const node_row<T> (&rows)[N])
{
    if (node._params.nb < static_cast<INT32>(N))
        return;
    for (std::size_t i = 0; i < N; ++i)
        if (rows[i].at)
            node._params.get_param(static_cast<INT32>(i))->value = rows[i].at(node);
}

// A row's binding to a member of the node.
#define NODE_AT(member) [](auto& n) -> void* { return static_cast<void*>(&n.member); }
