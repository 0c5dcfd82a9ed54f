// The wave deformer (def_wave.h): factory, parameter table, the settings of
// its two functions, the regularity tables, update and apply.
#include "bdd/deformer/def_wave.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "base/clock.h"
#include "base/mem.h"
#include "draw/sin_table.h"
#include "math/noise.h"
#include "object/factory.h"

namespace {

using namespace bdd_rows;

// Divides a circumference by one full turn to get a radius: with Len 10 and Shape 0.5 the swing is
// 10 * 0.5 * 0.159 = 0.796.
constexpr double INV_2PI = 0.15915494309189535;

// Each row: storage, type, name, default, inactive, min, max, labels, flags.
#define WAVE_ROWS(ROW) \
    ROW(&_active, Bool, "active", 1, 0, 0, 1, nullptr, 0) \
    ROW(&_name_symbo, Reference, "name_symbo", 0, 0, 0, 0, nullptr, 0) \
    ROW(nullptr, Group, "Base...", 24, 0, 0, 0, nullptr, KEPT) \
    ROW(&Len, Fp32, "Len", 0, 10, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&Height, Fp32, "Height", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&Shape, Fp32, "Shape", 1, 0.5f, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&Wind, Fp32, "Wind", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&Angle, Fp32, "Angle", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&Period, Fp32, "Period", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&Phase, Fp32, "Phase", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(nullptr, Group, "Perturbation...", 4, 0, 0, 0, nullptr, KEPT) \
    ROW(&Pertub_State, Bool, "Pertub_State", 0, 1, 0, 1, nullptr, 0) \
    ROW(&Pertub_X, Fp32, "Pertub_X", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&Pertub_Z, Fp32, "Pertub_Z", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&Pertub_Strenght, Fp32, "Pertub_Strenght", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(nullptr, Group, "Regularity...", 4, 0, 0, 0, nullptr, KEPT) \
    ROW(&Regul_State, Bool, "Regul_State", 0, 1, 0, 1, nullptr, 0) \
    ROW(&Regul_Max, Fp32, "Regul_Max", 1, 5, 1, 200, nullptr, 0) \
    ROW(&Regul_height_link, Fp32, "Regul_height_link", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&Regul_shape_link, Fp32, "Regul_shape_link", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(nullptr, Group, "Turbulence...", 6, 0, 0, 0, nullptr, KEPT) \
    ROW(&Turb_State, Bool, "Turb_State", 0, 1, 0, 1, nullptr, 0) \
    ROW(&turb_strenght, Fp32, "turb_strenght", 1, 0.5f, 0, 200, nullptr, 0) \
    ROW(&turb_x, Fp32, "turb_x", 0, 1, 0, 200, nullptr, 0) \
    ROW(&turb_phase, Fp32, "turb_phase", 0, 1, 0, 200, nullptr, 0) \
    ROW(&turb_change, Fp32, "turb_change", 1, 0, 0, 200, nullptr, 0) \
    ROW(&turb_harm, Int32, "turb_harm", 2, 1, 1, 16, nullptr, 0) \
    ROW(nullptr, Group, "More...", 14, 0, 0, 0, nullptr, KEPT) \
    ROW(&Pertub_resolution, Int32, "Pertub_resolution", 4, 10, 4, 16, nullptr, 0) \
    ROW(&Pertub_fractal_dim, Fp32, "Pertub_fractal_dim", 1, 1.02f, 1, 2, nullptr, 0) \
    ROW(&Pertub_gain, Fp32, "Pertub_gain", 0.7f, 0.5f, 0.00001f, 0.99999f, nullptr, 0) \
    ROW(&Pertub_bias, Fp32, "Pertub_bias", 0.7f, 0.5f, 0.00001f, 0.99999f, nullptr, 0) \
    ROW(&Pertub_seed, Int32, "Pertub_seed", 7, 88888, I_MIN, I_MAX, nullptr, 0) \
    ROW(&Regul_smooth, Bool, "Regul_smooth", 1, 0, 0, 1, nullptr, 0) \
    ROW(&Regul_wave_nb, Int32, "Regul_wave_nb", 4, 100, 2, 1000, nullptr, 0) \
    ROW(&Regul_gain, Fp32, "Regul_gain", 0.7f, 0.5f, 0.00001f, 0.99999f, nullptr, 0) \
    ROW(&Regul_bias, Fp32, "Regul_bias", 0.7f, 0.5f, 0.00001f, 0.99999f, nullptr, 0) \
    ROW(&Regul_seed, Int32, "Regul_seed", 7, 88888, I_MIN, I_MAX, nullptr, 0) \
    ROW(&Turb_gain, Fp32, "Turb_gain", 0.7f, 0.5f, 0.00001f, 0.99999f, nullptr, 0) \
    ROW(&Turb_bias, Fp32, "Turb_bias", 0.7f, 0.5f, 0.00001f, 0.99999f, nullptr, 0) \
    ROW(&Turb_seed, Int32, "Turb_seed", 7, 45646, I_MIN, I_MAX, nullptr, 0) \
    ROW(&Propagate, Bool, "Propagate", 1, 0, 0, 1, nullptr, 0)

// param_attach expands the same rows into addresses, so entry i here and value i there belong to
// the same parameter. Add or move a parameter in WAVE_ROWS only.
const c_param_def wave_params[] = {WAVE_ROWS(BDD_ROW_DEF)};
static_assert(std::size(wave_params) == c_def_wave::PARAM_NB, "one row per parameter");

// Copies a setting into a function, marking it dirty on a change.
template <class T>
void follow(T& held, T wanted, UINT8& dirty)
{
    // The flag is raised here and never lowered, so several calls in a row can share one flag and
    // lead to a single rebuild.
    if (held != wanted) {
        held = wanted;
        dirty = 1;
    }
}

}  // namespace

c_factory_base* c_def_wave::get_factory()
{
    static c_factory<c_def_wave> factory("def_wave", c_deformer::get_factory(), "Deformer Wave", "def", nullptr);
    return &factory;
}

c_def_wave::c_def_wave(c_factory_base* factory) : c_deformer(factory)
{
    init_name_with("Wave");
    param_init_with(wave_params, PARAM_NB);
    noise_y = 0;
    // The caches differ from the values, so that the first update builds.
    cached_len = -Len, cached_height = -Height, cached_shape = -Shape;
    cached_height_link = -Regul_height_link, cached_shape_link = -Regul_shape_link;
    // The negated values above differ only while the members are not zero, as -0 equals 0; this
    // inverted flag differs in any case.
    cached_smooth = !Regul_smooth;
    perturbation = std::make_unique<c_fn1d_fm_add>();
    perturbation->frequency = 1;
    perturbation->range_min = -0.5f, perturbation->range_max = 0.5f;
    perturbation->size = 1024, perturbation->size_f = 1024;
    perturbation->rand_state = 8;
    perturbation->shape_a = 0.5f, perturbation->shape_b = 0.5f;
    perturbation->exponent = 0.98f;
    perturbation->dirty = 1;
    perturbation->compute();
    regularity = std::make_unique<c_fn1d_phase_pertub>(Regul_wave_nb);
}

c_def_wave::~c_def_wave()
{
    // Looping over the addresses of the members lets each pointer be nulled once its block is
    // freed. All three are still null if update never ran.
    for (FLOAT32** table : {&phase_table, &height_table, &shape_table}) {
        mem::free_aligned(*table, "c_def_wave::~c_def_wave");
        *table = nullptr;
    }
}

void c_def_wave::param_attach()
{
    void* const values[] = {WAVE_ROWS(DEF_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}

// Lays the N waves of unequal length end to end over a total length S, then samples that row at M
// even steps. phase_table thus inverts the summed length: apply turns a distance into a wave
// number plus a fraction by one lookup, without searching for the wave.
void c_def_wave::rebuild_tables()
{
    c_fn1d_phase_pertub& reg = *regularity;
    // Must come before the reads below, which have to describe the function as currently set.
    reg.refresh();
    const FLOAT32 S = reg.key_sum, lo = reg.range_min;
    const INT32 N = reg.count;
    table_size = 0, table_size_f = 0;
    if (S > 0 && lo > 0 && N > 0) {
        // Spaces the samples lo / 8 apart, so even the shortest wave gets about eight. With lo
        // 0.333 and S 100, M is about 2400.
        const FLOAT32 m = std::trunc((8.0f / lo) * S);
        // The upper bound keeps the cast within 32 bits; a value that is not a number fails both
        // tests and leaves the size at 0.
        if (m >= 1 && m < 1e8f)
            table_size = static_cast<INT32>(m);
    }
    // Each table M + 1 floats. A table the memory layer can't give (it
    // reports the failure) leaves the tables unused: apply then works as
    // without regularity.
    const UINT64 bytes = (static_cast<UINT64>(table_size) + 1) * sizeof(FLOAT32);
    for (FLOAT32** table : {&phase_table, &height_table, &shape_table}) {
        void* block = mem::realloc_aligned(*table, bytes, 0, "REALLOC_ALIGNED");
        if (block == nullptr) {
            // The loop goes on after a failure, and the byte count was fixed before it, so the
            // remaining tables still ask for their full size.
            table_size = 0;
            continue;
        }
        *table = static_cast<FLOAT32*>(block);
    }
    // Read only after the allocations, since a failed one sets the size back to 0.
    const INT32 M = table_size;
    table_size_f = static_cast<FLOAT32>(M);
    inv_length_sum = S > 0 ? 1.0f / S : 0;
    if (M > 0) {
        std::fill_n(phase_table, M + 1, 0.f);
        std::fill_n(height_table, M + 1, 0.f);
        std::fill_n(shape_table, M + 1, 0.f);
    }
    if (M > 0) {
        // The distance between two samples. Below, o is the start of wave t and i the next entry
        // to fill.
        const FLOAT32 step = S / table_size_f;
        FLOAT32 o = 0;
        INT32 t = 0, i = 0;
        // Every factor is at least lo > 0, so the summed length grows each
        // wave; the bound only guards against a function without samples.
        while (i < M && t <= 2 * N + 2) {
            const FLOAT32 u = reg.get(static_cast<FLOAT32>(t));
            const FLOAT32 v = o + u;
            // An entry within a quarter step of the wave's end is left to the next wave, so
            // rounding can't decide which one owns a sample on the border. Positions come from i
            // each time rather than from a running sum, which would drift.
            while (i < M && (static_cast<FLOAT32>(i) * S) / table_size_f <= v - 0.25f * step) {
                // Whole part the wave, fraction the way through it. With step 0.04 and a first
                // wave of 0.5, entry 12 lies at 0.48 and gets 0.96; entry 13, at 0.52, falls in
                // the next wave, and if that is 1.5 long gets 1 + 0.02 / 1.5 = 1.013.
                phase_table[i] = static_cast<FLOAT32>(t) + ((static_cast<FLOAT32>(i) * S) / table_size_f - o) / u;
                i++;
            }
            o = v;
            t++;
        }
        for (; i < M; i++)
            phase_table[i] = static_cast<FLOAT32>(N);
        const FLOAT32 shape_len = static_cast<FLOAT32>(static_cast<double>(Len * Shape) * INV_2PI);
        for (INT32 k = 0; k < M; k++) {
            // The half-wave shift makes the middle of wave t, at phase t + 0.5, read get(t), the
            // very factor that set its length. The middle is the wave's top, so its height matches
            // its length.
            const FLOAT32 val = reg.get(phase_table[k] - 0.5f);
            // A link of 0 gives every wave the same height; a link of 1 scales it with the length,
            // so a factor of 1.5 with Height 1 gives 0.75 instead of 0.5.
            height_table[k] = (1 + Regul_height_link * (val - 1)) * 0.5f * Height;
            shape_table[k] = (1 + Regul_shape_link * (val - 1)) * shape_len;
        }
        // Entry M exists for apply's read of k + 1 and closes the loop. The phase ends on N, not
        // 0, so that blending across the seam runs forward; heights and swings return to entry 0.
        phase_table[M] = static_cast<FLOAT32>(N);
        height_table[M] = height_table[0];
        shape_table[M] = shape_table[0];
    }
    cached_len = Len, cached_height = Height, cached_shape = Shape;
    cached_height_link = Regul_height_link, cached_shape_link = Regul_shape_link;
    cached_smooth = Regul_smooth;
}

void c_def_wave::update()
{
    noise_init();
    c_fn1d_fm_add& pert = *perturbation;
    pert.set_range(0, Pertub_Strenght);
    // Within 2^0 .. 2^30 whatever a file holds.
    const INT32 shift = ((Pertub_resolution % 32) + 32) % 32;
    // A resolution of 10 gives 1024 samples; -1 wraps to 31 and is held at 30, as 1 << 31 doesn't
    // fit a signed 32-bit integer.
    const INT32 n = 1 << (shift > 30 ? 30 : shift);
    if (pert.size != n) {
        pert.size = n;
        pert.size_f = static_cast<FLOAT32>(n);
        pert.dirty = 1;
    }
    pert.set_exponent(2 - Pertub_fractal_dim);
    follow(pert.shape_a, Pertub_gain, pert.dirty);
    follow(pert.shape_b, Pertub_bias, pert.dirty);
    follow(pert.rand_state, Pertub_seed, pert.dirty);
    pert.refresh();

    half_height = Height * 0.5f;
    swing = static_cast<FLOAT32>(static_cast<double>(Len * Shape) * INV_2PI);
    wind_quarter = Wind * 0.25f;
    // With no wave length the inverse is set to 0 instead of dividing by zero, and apply only
    // copies the points.
    still = Len == 0;
    const FLOAT32 inv_len = still ? 0 : 1.0f / Len;
    // Angles are in turns, so a quarter turn added to the sine gives the cosine. Angle 0 makes the
    // waves run along z.
    dir_cos = sin_turn(Angle + 0.25f);
    cos_per_len = dir_cos * inv_len;
    cos_pert = cos_per_len * Pertub_X;
    dir_sin = sin_turn(Angle);
    sin_per_len = dir_sin * inv_len;
    sin_pert = sin_per_len * Pertub_X;

    c_fn1d_phase_pertub& reg = *regularity;
    // Picks a range centred on 1 whose ends have the ratio Regul_Max: 5 gives w 0.667 and lengths
    // from 0.333 to 1.667, while 1 makes all waves equal.
    const FLOAT32 w = (Regul_Max - 1) / (Regul_Max + 1);
    reg.set_range(1 - w, 1 + w);
    if (Regul_wave_nb != reg.count)
        reg.set_phase_count(Regul_wave_nb);
    follow(reg.shape_a, Regul_gain, reg.dirty);
    follow(reg.shape_b, Regul_bias, reg.dirty);
    follow(reg.rand_state, Regul_seed, reg.dirty);
    // Only settings that enter the tables are compared. Wind, Angle, Period and the perturbation
    // act in apply, so animating them costs no rebuild.
    if (reg.dirty || Len != cached_len || Height != cached_height || Shape != cached_shape ||
        Regul_height_link != cached_height_link || Regul_shape_link != cached_shape_link ||
        Regul_smooth != cached_smooth)
        rebuild_tables();

    // A period this close to zero would blow up the division, so the waves then stand at Phase.
    // Otherwise the phase falls as time passes, which moves the waves forward for a positive
    // Period.
    if (static_cast<double>(Period) > 1e-8 || static_cast<double>(Period) < -1e-8)
        time_phase = static_cast<FLOAT32>(static_cast<double>(Phase) - clock_time / static_cast<double>(Period));
    else
        time_phase = Phase;
    // Both constants are 0 at a setting of 0.5, and apply's reshaping then returns the noise
    // unchanged. The table's limits keep gain below 1 and bias above 0, so neither division is by
    // zero.
    turb_gain_k = 1.0f / (1.0f - Turb_gain) - 2.0f;
    turb_bias_k = 1.0f / Turb_bias - 2.0f;
    turb_x_per_len = inv_len * turb_x;
    turb_phase_step = turb_phase;
    noise_y = turb_change * time_phase;
    ready = true;
}

void c_def_wave::apply(const FLOAT32* src, FLOAT32* dst, INT32 count)
{
    if (still) {
        def_copy_points(src, dst, count);
        return;
    }
    const bool tables = Regul_State && table_size > 0;
    for (INT32 i = 0; i < count; i++) {
        const FLOAT32* p = src + 3 * i;
        FLOAT32* o = dst + 3 * i;
        // All three are read before anything is written, so src and dst may be the same array.
        const FLOAT32 x = p[0], y = p[1], z = p[2];
        // The phase counted in wave lengths: Len 10, Angle 0, z 25 and time_phase 0 give 2.5. The
        // value f below runs along the crests instead.
        FLOAT32 g = z * cos_per_len - x * sin_per_len + time_phase;
        const FLOAT32 f = x * cos_pert + z * sin_pert;
        FLOAT32 H = half_height, W = swing;
        if (tables) {
            const FLOAT32 q = Pertub_State ? g - perturbation->get_stepped_blend(f, g, Pertub_Z) : g;
            FLOAT32 pos = (table_size_f * inv_length_sum) * q;
            // Brings the position into one table length. Truncation keeps the sign, so a negative
            // rest gets a full length added: with M 2400, -24 becomes 2376.
            pos = pos - table_size_f * std::trunc(pos / table_size_f);
            if (pos < 0)
                pos += table_size_f;
            // Adding the length to a tiny negative rest can round to the length itself, and a
            // value that is not a number passes neither test above; both would index outside the
            // tables.
            if (!(pos >= 0 && pos < table_size_f))
                pos = 0;
            const INT32 k = static_cast<INT32>(pos);
            const FLOAT32 r = pos - static_cast<FLOAT32>(k);
            H = (1 - r) * height_table[k] + r * height_table[k + 1];
            W = (1 - r) * shape_table[k] + r * shape_table[k + 1];
            g = (1 - r) * phase_table[k] + r * phase_table[k + 1];
        } else if (Pertub_State) {
            g = g - perturbation->get_stepped_blend(f, g, Pertub_Z);
        }
        FLOAT32 c = sin_turn(g + 0.25f);
        if (Turb_State) {
            // The noise takes the wave's number, not its phase, so it varies along a crest but
            // stays the same across one wave.
            const FLOAT32 k = std::floor(g);
            const FLOAT32 at[3] = {f * turb_x_per_len, noise_y, k * turb_phase_step};
            FLOAT32 n = get_turbulence(at, turb_harm);
            const FLOAT32 h = turb_gain_k * (1 - 2 * n);
            // Gain bends the two halves of the range in opposite ways around 0.5, and the next
            // line applies the bias: a bias of 0.7 lifts 0.5 to 0.7.
            n = 2 * n >= 1 ? (h - n) / (h - 1) : n / (h + 1);
            n = n / (turb_bias_k * (1 - n) + 1);
            // Scales the distance from c = 1, where one wave meets the next, so a change of noise
            // there leaves no step. At the top, c = -1, noise 0 with strength 0.5 gives 0, and
            // noise 1 keeps -1.
            c = (c - 1) * (1 + turb_strenght * (n - 1)) + 1;
        }
        // Wind shifts the swing's phase by the height, up to a quarter turn either way at Wind 1
        // without turbulence, which makes the waves lean.
        const FLOAT32 s = sin_turn(g + c * wind_quarter) * W;
        o[0] = x - s * dir_sin;
        o[1] = y - c * H;
        o[2] = z + s * dir_cos;
    }
}
