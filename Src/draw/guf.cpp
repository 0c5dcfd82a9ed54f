// The point set c_guf (guf.h): allocation, growth and release of its three
// arrays. View thread only.
#include "draw/guf.h"

#include "base/mem.h"

namespace {

constexpr C_PCHAR FREE_TAG = "c_guf::dealloc_point_min";

// One array grown to `bytes`; false (array unchanged) on failure.
bool grow(FLOAT32** array, UINT64 bytes, C_PCHAR tag)
{
    void* p = mem::realloc_aligned(*array, bytes, 0, tag);
    if (p == nullptr)
        return false;
    *array = static_cast<FLOAT32*>(p);
    return true;
}

}  // namespace

c_guf::c_guf(INT32 n)
{
    if (n > 0 && !alloc_point(n, "c_guf::c_guf"))
        dealloc_point_min();
}

c_guf::~c_guf()
{
    dealloc_point();
}

bool c_guf::alloc_point(INT32 n, C_PCHAR tag)
{
    if (n <= 0)
        return false;
    const UINT64 count = static_cast<UINT64>(n);
    if (!grow(&positions, 12 * count, tag) || !grow(&normals, 12 * count, tag) || !grow(&uvs, 8 * count, tag))
        return false;
    capacity = n;
    return true;
}

bool c_guf::reserve(INT32 n, C_PCHAR tag)
{
    if (!owner) {
        capacity = n;
        return true;
    }
    return capacity >= n || alloc_point(n, tag);
}

void c_guf::dealloc_point()
{
    if (owner) {
        dealloc_point_min();
        return;
    }
    positions = normals = uvs = nullptr;
    capacity = 0;
}

void c_guf::dealloc_point_min()
{
    capacity = 0;
    mem::free_aligned(positions, FREE_TAG);
    mem::free_aligned(normals, FREE_TAG);
    mem::free_aligned(uvs, FREE_TAG);
    positions = normals = uvs = nullptr;
}

void c_guf::disown()
{
    if (owner)
        dealloc_point_min();
    positions = normals = uvs = nullptr;
    capacity = 0;
    owner = false;
}

void c_guf::init()
{
    positions = normals = uvs = nullptr;
    capacity = 0;
    owner = true;
}
