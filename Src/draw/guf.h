#pragma once
// c_guf: a point set (positions, normals and texture coordinates of n
// points) that owns its three arrays, or borrows arrays that belong to
// someone else. Arrays come from the aligned allocator of the memory layer.
// View thread only.
#include "base/types.h"
#include "object/obj.h"

class c_guf : public c_obj {
public:
    FLOAT32* positions = nullptr;  // 3 floats a point
    FLOAT32* normals = nullptr;    // 3 floats a point
    FLOAT32* uvs = nullptr;        // 2 floats a point
    INT32 capacity = 0;            // points the arrays hold
    bool normals_on = false;       // the normal array was enabled for the current draw
    bool uvs_on = false;           // the same for the texture-coordinate array
    bool owner = true;             // allocated its arrays and frees them

    // An empty owning set; with n points it also allocates them (an empty
    // set when that fails).
    c_guf() = default;
    explicit c_guf(INT32 n);
    ~c_guf() override;
    c_guf(const c_guf&) = delete;
    c_guf& operator=(const c_guf&) = delete;

    // Reallocates the three arrays to n points, keeping their contents;
    // true and capacity n when all three succeed, else false with the
    // capacity unchanged (the arrays keep at least that many points).
    bool alloc_point(INT32 n, C_PCHAR tag);
    // An owner below n points grows to n; a borrowing set records n.
    bool reserve(INT32 n, C_PCHAR tag);
    // Capacity 0; an owner frees its arrays, a borrowing set forgets them.
    void dealloc_point();
    // Capacity 0 and the arrays freed.
    void dealloc_point_min();
    // An owner frees its arrays; the set then borrows (pointers null).
    void disown();
    // An empty owning set again, without freeing.
    void init();
};
