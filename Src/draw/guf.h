#pragma once
// Point sets: c_guf (positions, normals and texture coordinates of n points,
// owned or borrowed) and c_guf_index (a c_guf with the index array of a
// grid: band strips or a triangle list, with the narrowest index type), and
// the 32-bit grid index fillers. View thread only.
#include "base/types.h"
#include "object/obj.h"

class c_guf : public c_obj {
public:
    FLOAT32* pos = nullptr;     // 3 floats a point
    FLOAT32* normal = nullptr;  // 3 floats a point
    FLOAT32* uv = nullptr;      // 2 floats a point
    UINT32 nb_max = 0;          // points the arrays hold
    bool normals_on = false;    // the normal array was enabled for the current draw
    bool uvs_on = false;        // the same for the texture-coordinate array
    bool owner = true;          // the arrays are this set's own

    c_guf() = default;
    // With n points allocated (tag "c_guf::c_guf"); empty when that fails.
    explicit c_guf(UINT32 n);
    ~c_guf() override;
    c_guf(const c_guf&) = delete;
    c_guf& operator=(const c_guf&) = delete;

    // Reallocates the three arrays to n points, keeping their contents; on
    // any failure every array is released and false returned (capacity 0).
    bool alloc_point(UINT32 n, C_PCHAR tag);
    // An owner grows to n points when it holds fewer; a borrowing set only
    // records the capacity n. False when growing fails.
    bool reserve(UINT32 n, C_PCHAR tag);
    // Capacity 0: an owner frees its arrays, a borrowing set forgets them.
    void dealloc_point();
    // Capacity 0 and the arrays freed.
    void dealloc_point_min();
    // An owner frees its arrays and becomes a borrowing set; a borrowing set
    // forgets its pointers.
    void disown();
    // Empty owning set again, without freeing.
    void init();
};

class c_guf_index : public c_guf {
public:
    enum : UINT8 { LAYOUT_STRIP = 0, LAYOUT_TRIANGLES = 1, LAYOUT_NONE = 0xFF };
    UINT32 width = 0;
    UINT32 height = 0;
    UINT32 index_nb = 0;
    void* index = nullptr;
    UINT32 index_type = 0;  // GL_UNSIGNED_BYTE, _SHORT or _INT
    UINT8 layout = LAYOUT_NONE;

    c_guf_index() = default;
    ~c_guf_index() override;

    // The 2 n indices of one strip band between two rows of n points (entry
    // 2i = n + i, 2i + 1 = i), for n x m points; drawn band r with base
    // vertex r n. True at once for the grid it already holds. On failure the
    // set is emptied and false returned.
    bool alloc_grid(UINT32 n, UINT32 m, C_PCHAR tag);
    // Two triangles a cell over n x m points (6 (n - 1)(m - 1) indices),
    // typed by the number of points. Same reuse and failure as alloc_grid.
    bool alloc_grid_tri(UINT32 n, UINT32 m, C_PCHAR tag);
    // Frees the indices, then the points as dealloc_point does.
    void dealloc();
    // Forgets width, height and indices without freeing.
    void init();
    // Size in bytes of one index entry (0 without indices).
    UINT32 index_size() const;

private:
    bool set_indices(UINT32 count, UINT32 type, C_PCHAR tag);
    void fail();
};

// 32-bit index fillers for arrays the caller allocated (m rows of n points).
// Two triangles a cell with the diagonal alternating cell to cell and row
// to row: 6 (m - 1)(n - 1) entries.
void grid_index_tri_alternate(INT32 m, INT32 n, UINT32* out);
// Pairs (i, i + n) for i in 0 .. (m - 1) n - 1.
void grid_index_strip_rows(INT32 m, INT32 n, UINT32* out);
// For each column c in 0 .. n - 2 and row k, pairs (c + k n + 1, c + k n).
void grid_index_strip_columns(INT32 m, INT32 n, UINT32* out);

// The process-wide scratch arrays of the immediate drawing code: positions,
// normals and texture coordinates (3, 3 and 2 floats a vertex) with their
// capacity in vertices (nb_max). Made on first use, they only grow (by
// their users' reserve); what one drawing writes the next overwrites.
c_guf& guf_scratch();
