// The vertex set of the 3D object module (tri_mesh.h): allocation, the
// current points and release. View thread only.
#include "bdd/object/tri_mesh.h"

#include <new>

namespace {

// Replaces the array by n x k zeros; false (array empty) when memory runs out.
bool realloc_floats(std::vector<FLOAT32>& v, INT32 n, INT32 k)
{
    // Swapping with an empty vector releases the memory, which clear() would not. It comes before
    // the new allocation, so the old and new arrays are not held together.
    std::vector<FLOAT32>().swap(v);
    if (n <= 0)
        return true;
    try {
        v.assign(static_cast<size_t>(n) * static_cast<size_t>(k), 0.f);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

}  // namespace

FLOAT32* tri_arrays::cur()
{
    // A selected but missing alternate array falls back to the file points.
    if (use_alt && !alternate.empty())
        return alternate.data();
    return points.empty() ? nullptr : points.data();
}

const FLOAT32* tri_arrays::cur() const
{
    // The cast is only there to share the selection; the other cur changes nothing.
    return const_cast<tri_arrays*>(this)->cur();
}

bool tri_arrays::alloc_points(INT32 n)
{
    // Sets the count to 0 first, so a failed allocation leaves no count without its array.
    free_points();
    if (!realloc_floats(points, n, 3))
        return false;
    point_nb = n > 0 ? n : 0;
    return true;
}

bool tri_arrays::alloc_normals(INT32 n)
{
    free_normals();
    if (!realloc_floats(normals, n, 3))
        return false;
    normal_nb = n > 0 ? n : 0;
    return true;
}

bool tri_arrays::alloc_uv(INT32 n)
{
    free_uv();
    if (!realloc_floats(uvs, n, 2))
        return false;
    uv_nb = n > 0 ? n : 0;
    return true;
}

bool tri_arrays::alloc(INT32 n, bool with_normals, bool with_uvs)
{
    bool ok = alloc_points(n);
    if (ok && with_normals)
        ok = alloc_normals(n);
    if (ok && with_uvs)
        ok = alloc_uv(n);
    // If one array fails, those already made are released too.
    if (!ok)
        free();
    return ok;
}

INT32 tri_arrays::ensure_alternate()
{
    // free_points drops this copy along with the points, so one that is present has the current
    // size.
    if (!alternate.empty())
        return 0;
    if (point_nb <= 0)
        return -1;
    // The new array holds zeros, not a copy of the points; the caller has to fill it.
    return realloc_floats(alternate, point_nb, 3) ? 0 : 256;
}

INT32 tri_arrays::ensure_extra()
{
    if (!extra.empty())
        return 0;
    if (point_nb <= 0)
        return -1;
    return realloc_floats(extra, point_nb, 3) ? 0 : 256;
}

FLOAT32* tri_arrays::use_alternate(bool flag)
{
    // The flag is kept even while there is no alternate array, and takes effect once one is made.
    use_alt = flag;
    return cur();
}

void tri_arrays::free_points()
{
    // The two copies are sized by point_nb, so they go with the points.
    std::vector<FLOAT32>().swap(points);
    std::vector<FLOAT32>().swap(alternate);
    std::vector<FLOAT32>().swap(extra);
    point_nb = 0;
    use_alt = false;
}

void tri_arrays::free_normals()
{
    std::vector<FLOAT32>().swap(normals);
    normal_nb = 0;
}

void tri_arrays::free_uv()
{
    std::vector<FLOAT32>().swap(uvs);
    uv_nb = 0;
}

void tri_arrays::free()
{
    free_points();
    free_normals();
    free_uv();
}
