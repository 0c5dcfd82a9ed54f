// The random-walk points module (bdd_algo_wux.h): its factory, built first, then its
// parameter table and the binding of the rows; the walk, its buffers, its drawing and
// its OBJ lines. View thread only; the factory and the table are built before main.
#include "bdd/geometry/bdd_algo_wux.h"

#include <cmath>
#include <iterator>

#include "base/crt_rand.h"
#include "base/mem.h"
#include "bdd/bdd_rows.h"
#include "gol/core/gl_dispatch.h"
#include "object/factory.h"

namespace {

using namespace bdd_rows;

// The factory is built before the table, at program start.
c_factory_base* const factory_at_start = c_bdd_algo_wux::get_factory();

// Indexed by the box_type value, so the order must follow BOX_NO, BOX_WRAP, BOX_BOUNCE. A new rule
// also needs the row's maximum of 2 raised and the range test in generate widened.
const char* const box_type_labels[] = {"No", "Wrap", "Bounce", nullptr};

// Each row: storage, type, name, default, inactive, min, max, labels, flags.
#define ALGO_WUX_ROWS(ROW) \
    BDD_HEAD_ROWS(ROW) \
    ROW(&point_allocated, Int32, "point_allocated", 0, 1, 0, I_MAX, nullptr, 0) \
    ROW(&point_nb, Fp32, "point_nb", 0, 1, 0, F_MAX, nullptr, 0) \
    ROW(&seed, Int32, "seed", 0, 42, 0, I_MAX, nullptr, 0) \
    ROW(&step_x, Fp32, "step_x", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&step_y, Fp32, "step_y", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&step_z, Fp32, "step_z", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&step_factor, Fp32, "step_factor", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&step_random, Bool, "step_random", 1, 0, 0, 1, nullptr, 0) \
    ROW(&start_x, Fp32, "start_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&start_y, Fp32, "start_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&start_z, Fp32, "start_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&stop_x, Fp32, "stop_x", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&stop_y, Fp32, "stop_y", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&stop_z, Fp32, "stop_z", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&jump_random_tmp, Bool, "jump_random_tmp", 1, 0, 0, 1, nullptr, 0) \
    ROW(nullptr, Group_closed, "Box...", 8, 0, 0, 0, nullptr, KEPT) \
    ROW(&box_type, Symbolic, "box_type", 1, 0, 0, 2, box_type_labels, 0) \
    ROW(&box_origin_x, Fp32, "box_origin_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&box_origin_y, Fp32, "box_origin_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&box_origin_z, Fp32, "box_origin_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&box_size_x, Fp32, "box_size_x", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&box_size_y, Fp32, "box_size_y", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&box_size_z, Fp32, "box_size_z", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&box_size_factor, Fp32, "box_size_factor", 0, 1, -F_MAX, F_MAX, nullptr, 0)

// The storage column names members, which do not exist at namespace scope, so this expansion can
// only use the other columns; param_attach expands the same list again for the addresses, which
// keeps both in one order.
const c_param_def params[] = {ALGO_WUX_ROWS(BDD_ROW_DEF)};
static_assert(std::size(params) == c_bdd_algo_wux::PARAM_NB, "one row per parameter");

}  // namespace

c_factory_base* c_bdd_algo_wux::get_factory()
{
    static c_factory<c_bdd_algo_wux> factory("bdd_algo_wux", c_bdd_multiple::get_factory(), "Algo Wux", "algo_wux",
                                     "sub_menu=\"Procedural\"; sel0=\"Wux Algo\";");
    return &factory;
}

c_bdd_algo_wux::c_bdd_algo_wux(c_factory_base* factory) : c_bdd_multiple(factory)
{
    (void)factory_at_start;
    param_init_with(params, PARAM_NB);
}

c_bdd_algo_wux::~c_bdd_algo_wux()
{
    // The object owns both buffers through raw pointers; output is not released on its own because
    // it points into the points block.
    dealloc_point();
}

void c_bdd_algo_wux::param_attach()
{
    if (_params.data == nullptr)
        return;
    attach_layer_params();
    // Built anew for each object, since the addresses are those of this object's members. The null
    // entry belongs to the group title, which keeps its place so that later rows stay aligned with
    // params.
    void* const values[] = {ALGO_WUX_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}

// ------------------------------------------------------------ buffers

void c_bdd_algo_wux::dealloc_point()
{
    mem::free_aligned(points, "c_bdd_algo_wux::dealloc_point");
    mem::free_aligned(breaks, "c_bdd_algo_wux::dealloc_point");
    points = nullptr;
    breaks = nullptr;
    // output must go with the block it points into: the query methods take a non-null output as
    // the sign that points exist.
    output = nullptr;
    allocated = 0;
}

bool c_bdd_algo_wux::alloc_capacity(INT32 capacity)
{
    if (capacity == allocated)
        return true;
    // A size that failed once is not asked again every frame.
    if (capacity == failed_capacity)
        return false;
    // Widened before the multiplication: 200,000,000 points take 24 bytes each, 4,800,000,000
    // bytes in all, which 32 bits cannot hold.
    const UINT64 n = static_cast<UINT64>(capacity);
    // On failure the memory layer reports it and the old block stays.
    void* p = mem::realloc_aligned(points, n * 6 * sizeof(FLOAT32), 0, "REALLOC_ALIGNED");
    // Stored at once, before breaks is asked for, because a successful reallocation may have moved
    // the block and left the old address invalid.
    if (p)
        points = static_cast<FLOAT32*>(p);
    void* b = p ? mem::realloc_aligned(breaks, n, 0, "REALLOC_ALIGNED") : nullptr;
    if (b)
        breaks = static_cast<UINT8*>(b);
    if (p == nullptr || b == nullptr) {
        failed_capacity = capacity;
        return false;
    }
    allocated = capacity;
    // Only the latest failing capacity is remembered, and a successful resize forgets it, so that
    // size may be tried again later.
    failed_capacity = 0;
    return true;
}

// ------------------------------------------------------------ walk

namespace {

// Snaps a coordinate by 2.5 units by its remainder modulo 4.
FLOAT32 jump(FLOAT32 c)
{
    // trunc rounds toward zero, so the remainder has the sign of c and a negative one is lifted by
    // 4. Traced: 2.5 has remainder 2.5 and goes to 5; 3.5 goes to 1; -0.5 has remainder 3.5 and
    // goes to -3. Remainders up to and including 2 leave c alone, and so does a NaN, which fails
    // the three tests.
    FLOAT32 m = c - 4.f * std::trunc(c * 0.25f);
    if (m < 0)
        m += 4.f;
    if (m > 3.f)
        return c - 2.5f;
    if (m > 2.f)
        return c + 2.5f;
    return c;
}

}  // namespace

// Needs both buffers and the derived step and box values, so update calls it last, after
// alloc_capacity. Point 0 is written before any test, which is why the result is at least 1 and
// update can read a last point without checking.
INT32 c_bdd_algo_wux::generate()
{
    FLOAT32* p = points;
    p[0] = start_x;
    p[1] = start_y;
    p[2] = start_z;
    breaks[0] = 1;
    if (box_type < BOX_NO || box_type > BOX_BOUNCE)
        return 1;  // an unknown rule: the start alone
    FLOAT32 at[3] = {start_x, start_y, start_z};
    FLOAT32 step[3] = {step_eff[0], step_eff[1], step_eff[2]};
    INT32 remaining = count - 1;
    INT32 n = 1;
    crt_srand(static_cast<UINT32>(seed));
    while (remaining > 0) {
        const INT32 h = crt_rand();
        // The second draw comes before the skip test below, so a skipped turn uses up two numbers
        // in this mode; moving it would change the walk a seed gives. r is 0 to 255, so r = 128
        // with an x step of 2 gives 1. The three axes share this length, and the y and z steps are
        // not used.
        if (step_random) {
            const INT32 r = crt_rand() & 0xff;
            step[0] = step[1] = step[2] = static_cast<FLOAT32>(r) * step_eff[0] / 256.f;
        }
        // 0x2a is binary 101010, the upper bit of each axis's pair; all three set means each pair
        // is 2 or 3. The turn does not count against remaining, so the walk still reaches count
        // points.
        if ((h & 0x2a) == 0x2a)
            continue;  // no axis would move
        UINT8 flag = 1;
        // Two bits of h per axis: 0 moves +, 1 moves -, 2 and 3 stay.
        for (INT32 a = 0; a < 3; ++a) {
            const INT32 bits = (h >> (2 * a)) & 3;
            FLOAT32& c = at[a];
            // Only the limit on the side of the move is tested, and one correction is made. With
            // limits -5 and 5, a step of 1 from 4.5 reaches 5.5: wrapping gives -4.5 and clears
            // the flag, while bouncing gives 3.5, one step back from where the move began.
            if (bits == 0) {
                c += step[a];
                if (box_type == BOX_WRAP && c > box_max[a]) {
                    c -= box_size_eff[a];
                    flag = 0;
                } else if (box_type == BOX_BOUNCE && c > box_max[a]) {
                    c -= 2.f * step[a];
                }
            } else if (bits == 1) {
                c -= step[a];
                // Written as a negation so that a NaN also counts as a wrap and breaks the line;
                // the bounce test below is false for it.
                if (box_type == BOX_WRAP && !(c >= box_min[a])) {
                    c += box_size_eff[a];
                    flag = 0;
                } else if (box_type == BOX_BOUNCE && c < box_min[a]) {
                    c += 2.f * step[a];
                }
            }
        }
        // Comes after the box rule, so a jump can leave the box without touching flag. The moved
        // position is kept in at and is where the next step starts.
        if (jump_random_tmp)
            for (FLOAT32& c : at)
                c = jump(c);
        FLOAT32* q = p + 3 * static_cast<size_t>(n);
        q[0] = at[0];
        q[1] = at[1];
        q[2] = at[2];
        breaks[n] = flag;
        n++;
        remaining--;
    }
    return n;
}

void c_bdd_algo_wux::update()
{
    const FLOAT32 steps[3] = {step_x, step_y, step_z};
    for (INT32 a = 0; a < 3; ++a)
        step_eff[a] = steps[a] * step_factor;
    // Without a box the old limits stay in place, which does no harm because generate reads them
    // only for the other two rules. The box is centred: origin 1, size 10 and factor 0.5 give a
    // size of 5 and limits -1.5 and 3.5.
    if (box_type != BOX_NO) {
        const FLOAT32 origin[3] = {box_origin_x, box_origin_y, box_origin_z};
        const FLOAT32 size[3] = {box_size_x, box_size_y, box_size_z};
        for (INT32 a = 0; a < 3; ++a) {
            box_size_eff[a] = box_size_factor * size[a];
            box_max[a] = origin[a] + 0.5f * box_size_eff[a];
            box_min[a] = box_max[a] - box_size_eff[a];
        }
    }
    // Truncated; NaN and values below 1 give 1, values past the largest
    // capacity the largest capacity.
    const FLOAT32 wanted = point_nb >= 1.f ? std::fmin(point_nb, bdd_rows::I_MAX) : 1.f;
    const INT32 n = static_cast<INT32>(wanted);
    // Raises the capacity but does not lower it: going from 1000 points to 10 keeps room for 1000
    // and avoids a reallocation.
    if (point_allocated < n)
        point_allocated = n;
    if (!alloc_capacity(point_allocated)) {
        // Nothing generated: the module has no points this update.
        count = 0;
        output = nullptr;
        return;
    }
    // generate reads count as its target, then the number really written replaces it, which is 1
    // for an unknown box rule.
    count = n;
    count = generate();
    // Taken after alloc_capacity, which may move the block. The second half starts at the
    // capacity, not at count, and receives the deformed copy, so the walk itself stays unbent.
    FLOAT32* deformed = points + 3 * static_cast<size_t>(allocated);
    if (bdd_layer_service.deform && bdd_layer_service.deform(deformed, points, count))
        output = deformed;
    else
        output = points;
    // Read from output, so the stop values include the deformer's move.
    const FLOAT32* last = output + 3 * static_cast<size_t>(count - 1);
    stop_x = last[0];
    stop_y = last[1];
    stop_z = last[2];
}

// ------------------------------------------------------------ queries and output

INT32 c_bdd_algo_wux::get_point_nb()
{
    return output ? count : 0;
}

FLOAT32* c_bdd_algo_wux::get_points()
{
    return output;
}

FLOAT32* c_bdd_algo_wux::get_point_pt(INT32 index)
{
    if (output == nullptr || index < 0 || index >= count)
        return nullptr;
    return output + 3 * static_cast<size_t>(index);
}

void c_bdd_algo_wux::save_obj_file(FILE* file)
{
    save_obj_vertices(file, output, get_point_nb());
}

void c_bdd_algo_wux::draw_single()
{
    const INT32 n = get_point_nb();
    if (n < 2)
        return;
    const bool wrap = box_type == BOX_WRAP;
    qgl::glBegin(GL_LINE_STRIP);
    for (INT32 i = 0; i < n; ++i) {
        // A wrap never draws a line across the box.
        if (wrap && i > 0 && breaks[i] == 0) {
            qgl::glEnd();
            qgl::glBegin(GL_LINE_STRIP);
        }
        qgl::glVertex3fv(output + 3 * static_cast<size_t>(i));
    }
    qgl::glEnd();
}
