// The point containers (points.h) and the field hook. The owner's thread;
// nothing locks.
#include "draw/points.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/mem.h"
#include "base/number_text.h"
#include "base/print.h"
#include "base/vec.h"
#include "files/file.h"
#include "files/file_csv.h"
#include "files/vfile.h"

// Holds point data in resizable float arrays: 3D points with room for derived copies, texture
// coordinates beside them, a 1D list of values, and two width by height grids. The alloc methods
// grow a block, and on failure release it and leave the container empty. This hook, when set, lets
// apply_field compute a second set of positions from the first, and export_obj writes whichever
// set is current. The list and the point grid also load and save themselves as CSV, and both have
// a locate that turns a value or a position into a place within the data.
bool (*points_field_get)(FLOAT32* out, const FLOAT32* in, INT32 count) = nullptr;

namespace {

constexpr C_PCHAR TAG_GROW = "REALLOC_ALIGNED";

bool nil_extension(C_PCHAR name)
{
    // The last dot decides: "a.NIL" matches, while "a.nil.csv" and a plain "nil" do not.
    C_PCHAR dot = std::strrchr(name, '.');
    return dot != nullptr && text_equal_nocase(dot + 1, "nil");
}

}  // namespace

// ------------------------------------------------------------ c_points_3d

c_points_3d::~c_points_3d()
{
    mem::free_aligned(first, "c_points_3d::dealloc");
}

bool c_points_3d::alloc(INT32 n)
{
    if (n < 0)
        n = 0;
    if (capacity < n) {
        // 36 bytes a point are three sets of three floats. For 10 points the sets start at floats
        // 0, 30 and 60.
        void* p = mem::realloc_aligned(first, 36ull * static_cast<UINT64>(n), 0, TAG_GROW);
        if (p == nullptr) {
            mem::free_aligned(first, "c_points_3d::dealloc");
            first = second = third = current = nullptr;
            count = 0;
            capacity = 0;
            print_error_where("can't allocate points");
            return false;
        }
        first = static_cast<FLOAT32*>(p);
    }
    count = n;
    capacity = std::max(n, capacity);
    // The sets are spaced by the new count, not by the capacity. A change of count therefore moves
    // second and third within the same block, and what they held no longer lines up.
    second = first ? first + 3ll * n : nullptr;
    third = first ? first + 6ll * n : nullptr;
    // Back to the plain points: after any alloc, apply_field has to run again before current can
    // show the hook's result.
    current = first;
    return true;
}

void c_points_3d::dealloc()
{
    mem::free_aligned(first, "c_points_3d::dealloc");
    first = second = third = current = nullptr;
    count = 0;
    capacity = 0;
}

// The hook writes into second and leaves its input alone. If it is not set or returns false,
// current falls back to first, so a half-written second is not used.
void c_points_3d::apply_field()
{
    if (count > 0 && first && points_field_get && points_field_get(second, first, count))
        current = second;
    else
        current = first;
}

void c_points_3d::export_obj(FILE* file) const
{
    if (file == nullptr || current == nullptr)
        return;
    // %f takes its decimal separator from the locale and OBJ text needs a point, so this object
    // has to live until the last line is written.
    c_locale_scope c_locale;
    for (INT32 i = 0; i < count; i++) {
        const FLOAT32* p = current + 3ll * i;
        std::fprintf(file, "v %f %f %f\n", static_cast<double>(p[0]), static_cast<double>(p[1]),
                     static_cast<double>(p[2]));
    }
}

// ------------------------------------------------------------ c_points_uv

c_points_uv::~c_points_uv()
{
    mem::free_aligned(uv, "c_points_uv::dealloc");
}

bool c_points_uv::alloc(INT32 n)
{
    if (!c_points_3d::alloc(n)) {
        // The base has emptied itself by now; this also drops the texture coordinates, so that
        // they do not outlive their points.
        dealloc();
        return false;
    }
    if (count == 0) {
        mem::free_aligned(uv, "c_points_uv::dealloc");
        uv = nullptr;
        return true;
    }
    // Sized by count, not by the base's capacity, so this block is reallocated on each call with
    // points, even when the base kept its own.
    void* p = mem::realloc_aligned(uv, 8ull * static_cast<UINT64>(count), 0, TAG_GROW);
    if (p == nullptr) {
        dealloc();
        return false;
    }
    uv = static_cast<FLOAT32*>(p);
    return true;
}

void c_points_uv::dealloc()
{
    mem::free_aligned(uv, "c_points_uv::dealloc");
    uv = nullptr;
    c_points_3d::dealloc();
}

// ------------------------------------------------------------ c_points_1d

c_points_1d::~c_points_1d()
{
    mem::free_aligned(values, "c_points_1d::dealloc");
}

bool c_points_1d::alloc(INT32 n)
{
    if (n < 0)
        n = 0;
    // There is no separate capacity here: count is the size of the block, and any other n
    // reallocates it. Added values are not cleared.
    if (n == count)
        return true;
    if (n == 0) {
        dealloc();
        return true;
    }
    void* p = mem::realloc_aligned(values, 4ull * static_cast<UINT64>(n), 0, TAG_GROW);
    if (p == nullptr) {
        dealloc();
        print_error_where("can't allocate %d points 1d", n);
        return false;
    }
    values = static_cast<FLOAT32*>(p);
    count = n;
    return true;
}

void c_points_1d::dealloc()
{
    mem::free_aligned(values, "c_points_1d::dealloc");
    values = nullptr;
    count = 0;
}

void c_points_1d::load(C_PCHAR name)
{
    INT32 columns = 0, rows = 0;
    if (name != nullptr && !nil_extension(name)) {
        // The push and the pop must stay paired around the existence test, so that the reading
        // below runs with the earlier setting.
        c_file::vfile_push_off();
        const bool exists = c_file::is_exist_low(name);
        c_file::vfile_pop();
        if (exists)
            file_csv::get_dims_file(name, columns, rows);
    }
    // rows is still 0 for a null name, a "nil" extension or a file that does not exist, so these
    // empty the list just as a file with several rows does.
    if (rows != 1) {
        if (count > 0 || values) {
            mem::free_aligned(values, "mem::realloc_aligned");
            values = nullptr;
            count = 0;
        }
        return;
    }
    // A failed growth leaves the list empty: nothing is read.
    if (!alloc(columns) || columns == 0)
        return;
    file_csv::read_float_file(name, values, columns, 1);
}

void c_points_1d::save(C_PCHAR name) const
{
    // An empty list writes nothing, so a file already under that name keeps its content.
    if (name == nullptr || values == nullptr || count <= 0)
        return;
    // Every value, the zeros at the end too: the list's length is read back
    // from the line.
    file_csv::write_float_line_file(name, values, count);
}

FLOAT32 c_points_1d::locate(FLOAT32 x) const
{
    if (values == nullptr)
        return x;
    for (INT32 i = 1; i < count; i++) {
        const FLOAT32 a = values[i - 1], b = values[i];
        // The half-open test means b > a, so the division cannot be by zero and repeated values
        // are passed over. With values 10, 20, 40, x = 25 gives 0.25 + 1 = 1.25. Outside the list,
        // and at its last value, x itself is returned.
        if (a <= x && x < b)
            return (x - a) / (b - a) + static_cast<FLOAT32>(i - 1);
    }
    return x;
}

// ------------------------------------------------------------ c_point3d_marker

c_point3d_marker::~c_point3d_marker()
{
    mem::free_aligned(points, "c_point3d_marker::dealloc");
    mem::free(extra, "c_point3d_marker::dealloc");
}

bool c_point3d_marker::alloc(INT32 w, INT32 h, bool zero)
{
    // Counts floats, not points, and in 64 bits so that the product does not overflow before the
    // comparison. 4 x 2 gives 24 floats: 96 bytes of points and 576 bytes of extra.
    const INT64 f = static_cast<INT64>(std::max(w, 0)) * std::max(h, 0) * 3;
    if (capacity < f) {
        void* p = mem::realloc_aligned(points, 4ull * static_cast<UINT64>(f), 0, TAG_GROW);
        if (p == nullptr)
            mem::free_aligned(points, "c_point3d_marker::dealloc");
        points = static_cast<FLOAT32*>(p);
        void* e = mem::realloc(extra, 24ull * static_cast<UINT64>(f), "REALLOC");
        if (e == nullptr)
            mem::free(extra, "c_point3d_marker::dealloc");
        extra = static_cast<UINT8*>(e);
    }
    // Catches a failure of either block, and dealloc then drops the one that succeeded. A 0 x 0
    // request on an empty marker also ends here with false, as nothing was allocated.
    if (points == nullptr || (f > 0 && extra == nullptr)) {
        dealloc();
        print_error_where("%s() can't allocate points", "c_point3d_marker::alloc");
        return false;
    }
    // Clears the requested part of points; extra keeps whatever it held.
    if (zero)
        mem::zero(points, 4ull * static_cast<UINT64>(f));
    width = w;
    height = h;
    capacity = static_cast<INT32>(std::max<INT64>(f, capacity));
    return true;
}

void c_point3d_marker::dealloc()
{
    mem::free_aligned(points, "c_point3d_marker::dealloc");
    mem::free(extra, "c_point3d_marker::dealloc");
    points = nullptr;
    extra = nullptr;
    width = height = capacity = 0;
}

// ------------------------------------------------------------ c_grid_point3d

c_grid_point3d::~c_grid_point3d()
{
    mem::free_aligned(points, "c_grid_point3d::dealloc");
}

bool c_grid_point3d::alloc(INT32 w, INT32 h, bool zero)
{
    const INT64 f = static_cast<INT64>(std::max(w, 0)) * std::max(h, 0) * 3;
    // A smaller grid keeps the larger block, but its rows then lie closer together, so old points
    // do not stay at their row and column.
    if (capacity < f) {
        void* p = mem::realloc_aligned(points, 4ull * static_cast<UINT64>(f), 32, TAG_GROW);
        if (p == nullptr)
            mem::free_aligned(points, "c_grid_point3d::dealloc");
        points = static_cast<FLOAT32*>(p);
    }
    if (points == nullptr) {
        width = height = capacity = 0;
        print_error_where("%s() can't allocate points", "c_grid_point3d::alloc");
        return false;
    }
    if (zero)
        mem::zero(points, 4ull * static_cast<UINT64>(f));
    width = w;
    height = h;
    capacity = static_cast<INT32>(std::max<INT64>(f, capacity));
    return true;
}

void c_grid_point3d::dealloc()
{
    mem::free_aligned(points, "c_grid_point3d::dealloc");
    points = nullptr;
    width = height = capacity = 0;
}

bool c_grid_point3d::resize_like(const c_grid_point3d& other)
{
    // Despite the name, the points are copied too. The old ones need not survive the alloc, as the
    // copy below overwrites them.
    if ((width != other.width || height != other.height) && !alloc(other.width, other.height, false))
        return false;
    const UINT64 f = 3ull * static_cast<UINT64>(std::max(other.width, 0)) * std::max(other.height, 0);
    if (f > 0 && points && other.points)
        mem::memcpy(points, other.points, 4 * f);
    return true;
}

INT32 c_grid_point3d::load(C_PCHAR name)
{
    if (points == nullptr || width <= 0 || height <= 0)
        return 0;
    // Read aside: a file holding a number that is not finite (a position
    // no drawing can use, lost by the next save) leaves the grid as it was.
    const size_t n = 3 * static_cast<size_t>(width) * static_cast<size_t>(height);
    // Starts as a copy of the grid, so numbers the reader does not fill go back unchanged. One
    // point takes three columns of the file.
    std::vector<FLOAT32> read(points, points + n);
    const INT32 total = file_csv::read_float_file(name, read.data(), 3 * width, height);
    if (!std::all_of(read.begin(), read.end(), [](FLOAT32 f) { return std::isfinite(f); })) {
        print_error("%s() %s holds a number that is not finite: the grid is left as it was", "c_grid_point3d::load",
                    name ? name : "");
        return 0;
    }
    std::copy(read.begin(), read.end(), points);
    return total;
}

INT32 c_grid_point3d::save(C_PCHAR name) const
{
    if (points == nullptr || width <= 0 || height <= 0)
        return 0;
    return file_csv::write_float_file(name, points, 3 * width, height);
}

namespace {

// (U.x - V.x) P.y + (U.y - V.y) P.x + (U.x V.y - V.x U.y)
FLOAT32 edge(const FLOAT32* a, const FLOAT32* b, const FLOAT32* p)
{
    // Swapping a and b flips the sign, which locate relies on. The result is 0 where (p.x, -p.y)
    // lies on the line through a and b, so the point's y counts opposite to the grid's.
    return (a[0] - b[0]) * p[1] + (a[1] - b[1]) * p[0] + (a[0] * b[1] - b[0] * a[1]);
}

}  // namespace

bool c_grid_point3d::locate(FLOAT32* u, FLOAT32* v, const FLOAT32* point) const
{
    const INT32 W = width, H = height;
    // The outer ring of cells is not searched, hence at least 4 points each way. With W = 5, k
    // runs over 1 and 2, which are the W - 3 inner columns.
    if (H > 3 && W > 3 && points && point) {
        for (INT32 i = 1; i <= H - 3; i++)
            for (INT32 k = 1; k <= W - 3; k++) {
                const FLOAT32* A = points + 3ll * (i * W + k);
                const FLOAT32* B = points + 3ll * (i * W + k + 1);
                const FLOAT32* C = points + 3ll * ((i + 1) * W + k + 1);
                const FLOAT32* D = points + 3ll * ((i + 1) * W + k);
                const FLOAT32 ab = edge(A, B, point);
                // Negated so that NaN is rejected as well. A cell is accepted when all four edges,
                // taken in the order A, B, C, D, give 0 or more; cells wound the other way do not
                // match. On a shared edge the first cell in row order wins.
                if (!(ab >= 0))
                    continue;
                const FLOAT32 bc = edge(B, C, point);
                if (!(bc >= 0))
                    continue;
                const FLOAT32 cd = edge(C, D, point);
                if (!(cd >= 0))
                    continue;
                const FLOAT32 da = edge(D, A, point);
                if (!(da >= 0))
                    continue;
                // These are the opposite sides taken in reverse, so they are 0 or negative here
                // and the differences below add two distances.
                const FLOAT32 ad = edge(A, D, point);
                const FLOAT32 dc = edge(D, C, point);
                // A cell without area (points on top of each other, a grid
                // of zeros) holds no point: its fractions would be 0 / 0.
                if (!(ad - bc != 0) || !(ab - dc != 0))
                    continue;
                // The share of the way from side AD to side BC, and likewise from AB to DC. For A
                // (0, 0), B (1, 0), C (1, 1), D (0, 1) and the point (0.25, -0.5), ad = -0.25 and
                // bc = 0.75 give lu = 0.25, while ab = 0.5 and dc = -0.5 give lv = 0.5. The inner
                // cells are then scaled to 0..1: with W = 7, k = 3 and lu = 0.5, u = 2.5 / 4 =
                // 0.625.
                const FLOAT32 lu = ad / (ad - bc);
                const FLOAT32 lv = ab / (ab - dc);
                *u = static_cast<FLOAT32>((static_cast<FLOAT64>(lu) + k - 1) / (W - 3));
                *v = static_cast<FLOAT32>((static_cast<FLOAT64>(lv) + i - 1) / (H - 3));
                return true;
            }
    }
    *u = 0;
    *v = 0;
    return false;
}
