// The wrap and fold deformers (def_wrap.h): factories, parameter tables,
// update and apply. update on the view thread; apply on any thread over
// disjoint ranges.
#include "bdd/deformer/def_wrap.h"

#include <cmath>
#include <iterator>

#include "base/mem.h"
#include "draw/sin_table.h"
#include "object/factory.h"

namespace {

using namespace bdd_rows;

// The order matters: fold's apply compares the index with the result of diff > 0, so 0 is the
// lower side and 1 the upper.
const char* const side_labels[] = {"Less", "More", nullptr};

// Each row: storage, type, name, default, inactive, min, max, labels, flags.
#define WRAP_ROWS(ROW) \
    ROW(&_active, Bool, "active", 1, 0, 0, 1, nullptr, 0) \
    ROW(&_name_symbo, Reference, "name_symbo", 0, 0, 0, 0, nullptr, 0) \
    ROW(&axe, Symbolic, "axe", 0, 1, 0, 2, def_axe_labels, 0) \
    ROW(&origin, Fp32, "origin", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&size, Fp32, "size", 0, 1, -F_MAX, F_MAX, nullptr, 0)

#define FOLD_ROWS(ROW) \
    ROW(&_active, Bool, "active", 1, 0, 0, 1, nullptr, 0) \
    ROW(&_name_symbo, Reference, "name_symbo", 0, 0, 0, 0, nullptr, 0) \
    ROW(&axe, Symbolic, "axe", 1, 0, 0, 2, def_axe_labels, 0) \
    ROW(&origin, Fp32, "origin", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&side, Symbolic, "side", 1, 0, 0, 1, side_labels, 0) \
    ROW(&rotation, Fp32, "rotation", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&flip_rotation, Bool, "flip_rotation", 1, 0, 0, 1, nullptr, 0) \
    ROW(&offset, Fp32, "offset", 1, 0, -F_MAX, F_MAX, nullptr, 0)

const c_param_def wrap_params[] = {WRAP_ROWS(BDD_ROW_DEF)};
static_assert(std::size(wrap_params) == c_def_wrap::PARAM_NB, "one row per parameter");
const c_param_def fold_params[] = {FOLD_ROWS(BDD_ROW_DEF)};
static_assert(std::size(fold_params) == c_def_fold::PARAM_NB, "one row per parameter");

}  // namespace

// ---------------------------------------------------------------- wrap

c_factory_base* c_def_wrap::get_factory()
{
    static c_factory<c_def_wrap> factory("def_wrap", c_deformer::get_factory(), "Deformer Wrap", "def", nullptr);
    return &factory;
}

c_def_wrap::c_def_wrap(c_factory_base* factory) : c_deformer(factory)
{
    init_name_with("Wrap");
    param_init_with(wrap_params, PARAM_NB);
}

void c_def_wrap::param_attach()
{
    void* const values[] = {WRAP_ROWS(DEF_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}

void c_def_wrap::update()
{
    // With origin 1 and size 4 the interval is -1 to 3. apply uses these stored bounds, so update
    // must run after a change of origin or size.
    wrap_low = origin - size * 0.5f;
    wrap_high = origin + size * 0.5f;
    ready = true;
}

void c_def_wrap::apply(const FLOAT32* src, FLOAT32* dst, INT32 count)
{
    // Copying everything first lets the loop edit one coordinate in place, and an axis out of
    // range passes the points through unchanged.
    def_copy_points(src, dst, count);
    if (axe < 0 || axe > 2 || count <= 0)
        return;
    for (INT32 i = 0; i < count; i++) {
        FLOAT32& c = dst[3 * i + axe];
        // Both tests are strict, so a point on the upper bound goes through the remainder and
        // lands on the lower one, which keeps the two ends from both being in use.
        if (c > wrap_low && c < wrap_high)
            continue;
        // A size of 0 (or a coordinate not a number) leaves it where it is.
        if (size == 0 || !std::isfinite(c))
            continue;
        FLOAT32 x = c - wrap_low;
        // The whole sizes: a remainder, so that a coordinate any number of
        // sizes away still lands inside (not limited to 32-bit counts).
        x = std::fmod(x, size);
        // fmod keeps the sign of its first operand, so points below the interval need one more
        // size. With bounds -1 and 3, 8.5 gives 9.5, then 1.5, and lands on 0.5; -2 gives -1, then
        // 3, and lands on 2.
        if (x < 0)
            x += size;
        c = x + wrap_low;
    }
}

// ---------------------------------------------------------------- fold

c_factory_base* c_def_fold::get_factory()
{
    static c_factory<c_def_fold> factory("def_fold", c_deformer::get_factory(), "Deformer Fold", "def", nullptr);
    return &factory;
}

c_def_fold::c_def_fold(c_factory_base* factory) : c_deformer(factory)
{
    init_name_with("Fold Deformer");
    param_init_with(fold_params, PARAM_NB);
}

void c_def_fold::param_attach()
{
    void* const values[] = {FOLD_ROWS(DEF_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}

void c_def_fold::update()
{
    // Turns the one axis setting into the pair apply needs: the axis measured from the fold line
    // and the one the folded part moves along.
    def_axis_pair(axe, across_axis, lift_axis);
    ready = true;
}

void c_def_fold::apply(const FLOAT32* src, FLOAT32* dst, INT32 count)
{
    if (count <= 0)
        return;
    const FLOAT32 theta = flip_rotation ? rotation : -rotation;
    // Rotation is in turns, the cosine being the sine a quarter turn ahead.
    const FLOAT32 sn = sin_turn(theta), cs = sin_turn(theta + 0.25f);
    // Three floats a point, 12 bytes. The points on the other side of the fold keep these copied
    // values.
    if (src != dst)
        mem::memcpy(dst, src, static_cast<UINT64>(count) * 12);
    const INT32 across = across_axis, lift = lift_axis;
    for (INT32 i = 0; i < count; i++) {
        FLOAT32* d = dst + 3 * i;
        const FLOAT32 diff = d[across] - origin;
        // A point exactly on the fold line has diff 0 and counts as side 0.
        if (static_cast<INT32>(diff > 0) != side)
            continue;
        // Uses diff, taken before this write. With origin 0, rotation 0.25 and no flip, sn is -1
        // and cs 0, so a point at 2 moves to 0 and drops by 2.
        d[across] = origin + cs * diff;
        // The point's own height is added as it is, not rotated, so a thick shape is sheared along
        // this axis rather than turned rigidly. The offset then shifts the folded side alone.
        d[lift] = d[lift] + (sn * diff + offset);
    }
}
