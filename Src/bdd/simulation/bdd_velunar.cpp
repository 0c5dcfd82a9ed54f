// The Velunar figure: its 11-row table, the model size it reads and the
// chords it draws. View thread only.
#include <iterator>
#include <vector>

#include "base/print.h"
#include "bdd/bdd_rows.h"
#include "bdd/simulation/simulation_modules.h"
#include "draw/lines.h"
#include "draw/sin_table.h"
#include "gol/core/gol_settings.h"

namespace {

using namespace bdd_rows;

// Expanded twice: into the definitions of velunar_params and into the member addresses of
// param_bind. One list keeps both in the same order, so a row added, moved or removed here changes
// both, and PARAM_NB has to follow.
#define VELUNAR_ROWS(ROW) \
    BDD_HEAD_ROWS(ROW) \
    ROW(&center[0], Fp32, "center_x", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&center[1], Fp32, "center_y", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&center[2], Fp32, "center_z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&seed, Int32, "seed", 0, 3, I_MIN, I_MAX, nullptr, 0) \
    ROW(&modulo, Int32, "modulo", 0, 7, 0, I_MAX, nullptr, 0) \
    ROW(&modulo_inc, Int32, "modulo_inc", 1, 0, I_MIN, I_MAX, nullptr, 0) \
    ROW(&iter, Int32, "iter", 0, 1, 0, I_MAX, nullptr, 0) \
    ROW(&factor, Fp32, "factor", 0, 1, -F_MAX, F_MAX, nullptr, 0)

// The factory first, then the table: at exit the table goes first.
c_factory_base* const velunar_factory = c_bdd_velunar::get_factory();
const c_param_def velunar_params[] = {VELUNAR_ROWS(BDD_ROW_DEF)};
static_assert(std::size(velunar_params) == c_bdd_velunar::PARAM_NB, "one row per parameter");

FLOAT32 sine(FLOAT32 t)
{
    return sin_turn(t);
}

FLOAT32 cosine(FLOAT32 t)
{
    // The angle is counted in turns, so a cosine is the sine a quarter turn ahead.
    return sin_turn(t + 0.25f);
}

}  // namespace

c_bdd_velunar::c_bdd_velunar(c_factory_base* factory) : c_bdd(factory)
{
    param_init_with(velunar_params, PARAM_NB);
}

c_bdd_velunar::~c_bdd_velunar() = default;

void c_bdd_velunar::param_bind()
{
    attach_layer_params();
    void* const values[] = {VELUNAR_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}

void c_bdd_velunar::update()
{
    INT32 axis = 2;
    FLOAT32 size[3] = {1, 1, 1};
    // Without a model hook, or when it returns false, the sizes of the last successful update stay
    // in use.
    if (bdd_layer_service.model != nullptr && bdd_layer_service.model(&axis, size)) {
        model_width = size[0];
        model_height = size[1];
        model_depth = size[2];
    }
    // Depth 10 with iter 5 gives 2, so the figures sit at 0, 2, 4, 6 and 8, one step short of the
    // full depth. An iter of 0 must not reach the division.
    z_step = iter > 0 ? model_depth / static_cast<FLOAT32>(iter) : 0;
}

// The next figure's point count, in wrapping 32-bit arithmetic.
INT32 c_bdd_velunar::next_count(INT32 n) const
{
    // With modulo 7 and modulo_inc 0 the counts run 7, 14, 21; with modulo_inc 3 they run 7, 10,
    // 13.
    const INT32 grow = modulo_inc != 0 ? modulo_inc : modulo;
    return static_cast<INT32>(static_cast<UINT32>(n) + static_cast<UINT32>(grow));
}

void c_bdd_velunar::chords(std::vector<FLOAT32>& out) const
{
    out.clear();
    // Two vertices a chord: the figures together stay within the vertex
    // limit of one draw, counted before any is built (so are the figures,
    // each a step of its own even when it draws nothing).
    const UINT64 most = GOL::DRAW_VERTEX_NB_MAX / 2;
    UINT64 count = 0;
    bool refused = static_cast<UINT64>(iter > 0 ? iter : 0) > most;
    // Walks the same sequence of counts as the building loop below; the two must change together,
    // or the limit and the reserve no longer match what is built.
    for (INT32 f = 0, n = modulo; f < iter && !refused; f++, n = next_count(n)) {
        // Point 0 is left out because its multiple is 0 and it would join itself, hence n - 1
        // chords.
        count += n > 1 ? static_cast<UINT64>(n) - 1 : 0;
        refused = count > most;
    }
    if (refused) {
        ::print_error("%s() %d figures from %d points, growing by %d, are more than the %llu chords of one draw: "
                      "nothing drawn",
                      "c_bdd_velunar::chords", iter, modulo, modulo_inc != 0 ? modulo_inc : modulo,
                      static_cast<unsigned long long>(most));
        return;
    }
    out.reserve(static_cast<size_t>(count) * 6);
    INT32 n = modulo;
    FLOAT32 z = 0;
    for (INT32 f = 0; f < iter; f++) {
        if (n > 1) {
            const FLOAT32 inv = 1.0f / static_cast<FLOAT32>(n);
            // d holds i * seed by repeated addition, unsigned so that it wraps instead of
            // overflowing. Seed 3 with 7 points joins 1 to 3, 2 to 6, 3 to 2.
            UINT32 d = static_cast<UINT32>(seed);
            for (INT32 i = 1; i < n; i++, d += static_cast<UINT32>(seed)) {
                const FLOAT32 t = static_cast<FLOAT32>(i) * inv;
                // The remainder takes the sign of d: seed -3 with 7 points gives -3 first, which
                // becomes point 4.
                INT32 rest = static_cast<INT32>(d) % n;
                if (rest < 0)
                    rest += n;
                const FLOAT32 h = static_cast<FLOAT32>(rest) * inv;
                const FLOAT32 line[6] = {model_width * cosine(t),
                                         model_height * sine(static_cast<FLOAT32>(i) * factor * inv),
                                         z,
                                         model_width * cosine(h),
                                         model_height * sine(h * factor),
                                         z};
                out.insert(out.end(), line, line + 6);
            }
        }
        // Outside the test on n, so a figure too small to draw still takes its place in depth and
        // lets the count grow.
        n = next_count(n);
        z += z_step;
    }
}

void c_bdd_velunar::draw()
{
    std::vector<FLOAT32> lines;
    chords(lines);
    for (size_t k = 0; k + 6 <= lines.size(); k += 6)
        draw_line_3d_to(&lines[k], &lines[k + 3]);
}
