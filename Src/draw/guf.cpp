// Point sets and indexed point sets (guf.h), and the grid index fillers.
// View thread only.
#include "draw/guf.h"

#include <GL/gl.h>

#include "base/mem.h"

namespace {

// Manages three parallel float arrays for a number of points and, in the derived set, one index
// array laid out for a grid. Growth goes through reserve and alloc_point, and a failed allocation
// empties the set rather than leave arrays of unequal capacity. The owner flag decides whether a
// release frees the arrays or just forgets borrowed pointers. A grid request makes room for the
// points first, then for the indices, and records its size and layout so that a repeated request
// returns at once.
constexpr C_PCHAR FREE_TAG = "c_guf::dealloc_point_min";
constexpr C_PCHAR INDEX_FREE_TAG = "c_guf_index::dealloc";

void free_array(FLOAT32*& p)
{
    if (p != nullptr)
        mem::free_aligned(p, FREE_TAG);
    p = nullptr;
}

UINT32 type_for(UINT64 count)
{
    // The count is one more than the largest index, so 256 still fits a byte (0 to 255) and 257
    // needs a short.
    if (count <= 256)
        return GL_UNSIGNED_BYTE;
    if (count <= 65536)
        return GL_UNSIGNED_SHORT;
    return GL_UNSIGNED_INT;
}

UINT32 type_size(UINT32 type)
{
    return type == GL_UNSIGNED_BYTE ? 1 : type == GL_UNSIGNED_SHORT ? 2 : type == GL_UNSIGNED_INT ? 4 : 0;
}

void put(void* index, UINT32 type, UINT64 at, UINT32 value)
{
    if (type == GL_UNSIGNED_BYTE)
        static_cast<UINT8*>(index)[at] = static_cast<UINT8>(value);
    else if (type == GL_UNSIGNED_SHORT)
        static_cast<UINT16*>(index)[at] = static_cast<UINT16>(value);
    else
        static_cast<UINT32*>(index)[at] = value;
}

}  // namespace

c_guf::c_guf(UINT32 n)
{
    if (n > 0)
        alloc_point(n, "c_guf::c_guf");
}

c_guf::~c_guf()
{
    dealloc_point();
}

bool c_guf::alloc_point(UINT32 n, C_PCHAR tag)
{
    FLOAT32** arrays[3] = {&pos, &normal, &uv};
    const UINT64 widths[3] = {3, 3, 2};
    for (int k = 0; k < 3; k++) {
        // The new address is stored before the next array is tried, so after a failure the cleanup
        // frees the arrays already moved as well as those not yet reached.
        void* p = mem::realloc_aligned(*arrays[k], widths[k] * sizeof(FLOAT32) * n, 0, tag);
        if (p == nullptr) {
            dealloc_point_min();
            return false;
        }
        *arrays[k] = static_cast<FLOAT32*>(p);
    }
    nb_max = n;
    return true;
}

bool c_guf::reserve(UINT32 n, C_PCHAR tag)
{
    // Borrowed memory must not be reallocated here, so the lender answers for the arrays really
    // holding n points.
    if (!owner) {
        nb_max = n;
        return true;
    }
    if (nb_max >= n && pos != nullptr)
        return true;
    return alloc_point(n, tag);
}

void c_guf::dealloc_point()
{
    if (owner) {
        dealloc_point_min();
        return;
    }
    pos = normal = uv = nullptr;
    nb_max = 0;
}

void c_guf::dealloc_point_min()
{
    free_array(pos);
    free_array(normal);
    free_array(uv);
    nb_max = 0;
}

void c_guf::disown()
{
    if (owner)
        dealloc_point_min();
    pos = normal = uv = nullptr;
    nb_max = 0;
    owner = false;
}

void c_guf::init()
{
    pos = normal = uv = nullptr;
    nb_max = 0;
    owner = true;
}

c_guf_index::~c_guf_index()
{
    if (index != nullptr)
        mem::free(index, INDEX_FREE_TAG);
    index = nullptr;
}

UINT32 c_guf_index::index_size() const
{
    return index != nullptr ? type_size(index_type) : 0;
}

void c_guf_index::fail()
{
    if (index != nullptr)
        mem::free(index, INDEX_FREE_TAG);
    index = nullptr;
    index_nb = 0;
    width = height = 0;
    layout = LAYOUT_NONE;
    dealloc_point();
}

bool c_guf_index::set_indices(UINT32 count, UINT32 type, C_PCHAR tag)
{
    const UINT64 bytes = static_cast<UINT64>(count) * type_size(type);
    // A count of 0 still asks for one byte, so null means failure and the reuse tests on index
    // also work for a grid without cells.
    void* p = mem::realloc(index, bytes > 0 ? bytes : 1, tag);
    if (p == nullptr) {
        fail();
        return false;
    }
    index = p;
    index_nb = count;
    index_type = type;
    return true;
}

bool c_guf_index::alloc_grid(UINT32 n, UINT32 m, C_PCHAR tag)
{
    if (width == n && height == m && layout == LAYOUT_STRIP && index != nullptr)
        return true;
    if (!reserve(n * m, tag)) {
        fail();
        return false;
    }
    layout = LAYOUT_STRIP;
    // One band spans two rows, so its largest index is 2n - 1 whatever m is. For n = 3 the entries
    // are 3, 0, 4, 1, 5, 2.
    const UINT32 count = 2 * n;
    if (!set_indices(count, type_for(count), tag))
        return false;
    width = n;
    height = m;
    for (UINT32 i = 0; i < n; i++) {
        put(index, index_type, 2 * static_cast<UINT64>(i), n + i);
        put(index, index_type, 2 * static_cast<UINT64>(i) + 1, i);
    }
    return true;
}

bool c_guf_index::alloc_grid_tri(UINT32 n, UINT32 m, C_PCHAR tag)
{
    if (width == n && height == m && layout == LAYOUT_TRIANGLES && index != nullptr)
        return true;
    if (!reserve(n * m, tag)) {
        fail();
        return false;
    }
    layout = LAYOUT_TRIANGLES;
    // Both sizes are tested before 1 is subtracted, because an unsigned 0 - 1 would wrap to a huge
    // count.
    const UINT32 count = (n > 0 && m > 0) ? 6 * (n - 1) * (m - 1) : 0;
    if (!set_indices(count, type_for(static_cast<UINT64>(n) * m), tag))
        return false;
    width = n;
    height = m;
    UINT64 at = 0;
    for (UINT32 r = 0; r + 1 < m; r++)
        for (UINT32 c = 0; c + 1 < n; c++) {
            // g is the cell's lowest index. With n = 3 and m = 2 the two cells give 0, 1, 3, 1, 4,
            // 3 and 1, 2, 4, 2, 5, 4.
            const UINT32 g = r * n + c;
            const UINT32 tri[6] = {g, g + 1, g + n, g + 1, g + n + 1, g + n};
            for (UINT32 v : tri)
                put(index, index_type, at++, v);
        }
    return true;
}

void c_guf_index::dealloc()
{
    if (index != nullptr)
        mem::free(index, INDEX_FREE_TAG);
    index = nullptr;
    index_nb = 0;
    width = height = 0;
    layout = LAYOUT_NONE;
    dealloc_point();
}

// Hides c_guf::init and does not call it, so the points and the owner flag stay as they are.
void c_guf_index::init()
{
    width = height = 0;
    index = nullptr;
    index_nb = 0;
    layout = LAYOUT_NONE;
}

void grid_index_tri_alternate(INT32 m, INT32 n, UINT32* out)
{
    UINT32 b = 0;
    UINT64 at = 0;
    for (INT32 r = 1; r < m; r++) {
        // Row parity picks the first diagonal. For n = 3, cell 0 gives 0, 3, 1, 1, 3, 4 and cell 1
        // gives 1, 4, 5, 2, 1, 5.
        bool f = (r % 2) == 1;
        for (INT32 c = 0; c + 1 < n; c++) {
            const UINT32 un = static_cast<UINT32>(n);
            if (f) {
                const UINT32 t[6] = {b, b + un, b + 1, b + 1, b + un, b + un + 1};
                for (UINT32 v : t)
                    out[at++] = v;
            } else {
                const UINT32 t[6] = {b, b + un, b + un + 1, b + 1, b, b + un + 1};
                for (UINT32 v : t)
                    out[at++] = v;
            }
            f = !f;
            b++;
        }
        // A row has n points but n - 1 cells, so this extra step moves b past the last point to
        // the next row.
        b++;
    }
}

void grid_index_strip_rows(INT32 m, INT32 n, UINT32* out)
{
    // The last row starts no pair. m = 3, n = 2 gives (0, 2), (1, 3), (2, 4), (3, 5), with nothing
    // marking the change of row.
    const INT64 last = static_cast<INT64>(m - 1) * n;
    for (INT64 i = 0; i < last; i++) {
        out[2 * i] = static_cast<UINT32>(i);
        out[2 * i + 1] = static_cast<UINT32>(i + n);
    }
}

void grid_index_strip_columns(INT32 m, INT32 n, UINT32* out)
{
    UINT64 at = 0;
    for (INT32 c = 0; c + 1 < n; c++)
        for (INT32 k = 0; k < m; k++) {
            const UINT32 a = static_cast<UINT32>(c + k * n);
            out[at++] = a + 1;
            out[at++] = a;
        }
}

c_guf& guf_scratch()
{
    static c_guf set;
    return set;
}
