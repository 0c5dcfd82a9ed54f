// The spot pattern simulation (spots.h): the fields, the start values, the
// steps of both models and the grey display. View thread only.
#include "math/spots.h"

#include <cmath>

#include "base/crt_rand.h"
#include "base/mem.h"
#include "base/print.h"

// Runs a reaction-diffusion simulation on a grid whose edges wrap around and turns one field of it
// into a grey picture. spot_start sets the size, the parameters and the model, then
// semi_equilibria fills the fields near a state of balance that small random differences disturb.
// semi_equilibria_iterate advances the chosen model by 20 steps; a step first writes the changes
// into separate fields and then adds them. The functions share this one object, so there is one
// simulation at a time, and a size must be set before stepping.
spot_state g_spots;

namespace {

// A field takes the full grid whatever width and height are, so a restart at another size keeps
// the buffers.
constexpr UINT64 FIELD_BYTES = sizeof(FLOAT32) * SPOT_GRID * SPOT_GRID;

// The sum of a field over the four neighbours on the torus W x H.
FLOAT32 neighbours(INT32 field, INT32 x, INT32 y)
{
    const INT32 w = g_spots.width, h = g_spots.height;
    // Adding w before the remainder keeps it from going negative: for w = 64, x = 0 has its left
    // neighbour at 63, and x = 63 its right one at 0.
    const INT32 xl = (x + w - 1) % w, xr = (x + 1) % w;
    const INT32 yd = (y + h - 1) % h, yu = (y + 1) % h;
    return spot_at(field, xl, y) + spot_at(field, xr, y) + spot_at(field, x, yd) + spot_at(field, x, yu);
}

void set_model_params(bool five_field)
{
    spot_params& p = g_spots.p;
    // Each branch sets only its own model's values; the five-field one leaves beta, beta_range,
    // a_start and b_start as they were.
    if (five_field) {
        p.rate = 0.04f;
        p.diffusion = 0.009f;
        p.inhibitor_decay = 0.06f;
        p.coupling = 0.04f;
        p.diffusion2 = 0.2f;
        p.noise = 0.02f;
    } else {
        p.rate = 0.2f;
        p.diffusion = 0.25f;
        p.inhibitor_decay = 0;
        p.coupling = 0;
        p.diffusion2 = 0.0625f;
        p.beta = 12;
        p.beta_range = 0.1f;
        p.a_start = 4;
        p.b_start = 4;
    }
}

}  // namespace

bool spot_alloc()
{
    // The first pointer stands for the whole set. That holds because a failed allocation releases
    // the fields already obtained through spot_deinit, leaving them null.
    if (g_spots.fields[0] != nullptr)
        return true;
    for (FLOAT32*& f : g_spots.fields) {
        f = static_cast<FLOAT32*>(mem::malloc(FIELD_BYTES, "MALLOC"));
        if (f == nullptr) {
            spot_deinit();
            return false;
        }
        mem::zero(f, FIELD_BYTES);
    }
    return true;
}

void spot_deinit()
{
    for (FLOAT32*& f : g_spots.fields)
        if (f) {
            mem::free(f, "n_spots::deinit");
            // Clearing the pointer makes a second call harmless and lets spot_alloc build the
            // fields again.
            f = nullptr;
        }
}

bool spot_start(INT32 width, INT32 height, bool five_field)
{
    // The size is tested before the allocation, and a refused start leaves the current size, model
    // and parameters alone.
    if (width < 1 || height < 1 || width > SPOT_GRID || height > SPOT_GRID || !spot_alloc())
        return false;
    g_spots.width = width;
    g_spots.height = height;
    g_spots.iteration = 0;
    set_model_params(five_field);
    // Has to be set before semi_equilibria, which picks its start values by the model. display is
    // one above the index of the field shown.
    g_spots.model = five_field ? 1 : 2;
    g_spots.display = five_field ? 1 : 2;
    semi_equilibria();
    return true;
}

void semi_equilibria()
{
    if (!spot_alloc())
        return;
    const spot_params& p = g_spots.p;
    const INT32 w = g_spots.width, h = g_spots.height;
    if (g_spots.model == 1) {
        // With the five-field parameters v = 0.06 / 0.08 = 0.75 and c = 0.140625. At these values
        // and SPOT_R = 1 the changes computed by semi_equilibria_step_fields cancel, so the spread
        // of SPOT_R is what sets the pattern going.
        const FLOAT32 v = p.inhibitor_decay / (2 * p.rate);
        const FLOAT32 c = v / p.inhibitor_decay * v * (v * 0.02f);
        for (INT32 x = 0; x < w; ++x)
            for (INT32 y = 0; y < h; ++y) {
                spot_at(SPOT_A, x, y) = spot_at(SPOT_B, x, y) = v;
                spot_at(SPOT_D, x, y) = spot_at(SPOT_E, x, y) = v;
                spot_at(SPOT_C, x, y) = c;
                const FLOAT32 r = static_cast<FLOAT32>(crt_rand());
                // Draws from 0 to 32767 give 0.99 to 1.01 at noise 0.02.
                spot_at(SPOT_R, x, y) = r * p.noise * 3.0518509e-05f - 0.5f * p.noise + 1;
            }
    } else if (g_spots.model == 2) {
        for (INT32 x = 0; x < w; ++x)
            for (INT32 y = 0; y < h; ++y) {
                // 4 x 4 = 16 and 16 - 4 - 12 = 0 cancel both reaction terms of
                // semi_equilibria_step_spots; only the spread of SPOT_C, 11.9 to 12.1, disturbs
                // the balance.
                spot_at(SPOT_A, x, y) = p.a_start;
                spot_at(SPOT_B, x, y) = p.b_start;
                const FLOAT32 r = static_cast<FLOAT32>(crt_rand());
                spot_at(SPOT_C, x, y) = p.beta + p.beta_range * (2 * r / 32767.f - 1);
            }
    } else {
        print_error("bad case in semi_equilibria");
    }
}

void semi_equilibria_step_fields()
{
    if (!spot_alloc())
        return;
    const spot_params& p = g_spots.p;
    const INT32 w = g_spots.width, h = g_spots.height;
    for (INT32 x = 0; x < w; ++x)
        for (INT32 y = 0; y < h; ++y) {
            const FLOAT32 a = spot_at(SPOT_A, x, y), b = spot_at(SPOT_B, x, y), c = spot_at(SPOT_C, x, y);
            const FLOAT32 d = spot_at(SPOT_D, x, y), e = spot_at(SPOT_E, x, y), r = spot_at(SPOT_R, x, y);
            // The growth of A needs E and that of B needs D, while D is fed by A and E by B, so
            // the two support each other. Both growth terms also raise C, which divides them and
            // holds them back.
            const FLOAT32 pa = a * r * (a * e * 0.01f);
            const FLOAT32 qb = b * d * (b * 0.01f);
            // The -4 x diffusion part and the neighbour sum together give diffusion x (sum - 4a),
            // which is zero where the field is flat.
            spot_at(SPOT_DA, x, y) = pa / c + a * (-4 * p.diffusion - p.rate) + p.diffusion * neighbours(SPOT_A, x, y);
            spot_at(SPOT_DB, x, y) = qb / c + b * (-4 * p.diffusion - p.rate) + p.diffusion * neighbours(SPOT_B, x, y);
            spot_at(SPOT_DC, x, y) = -p.inhibitor_decay * c + pa + qb;
            spot_at(SPOT_DD, x, y) =
                d * (-4 * p.diffusion2 - p.coupling) + p.diffusion2 * neighbours(SPOT_D, x, y) + p.coupling * a;
            spot_at(SPOT_DE, x, y) =
                e * (-4 * p.diffusion2 - p.coupling) + p.diffusion2 * neighbours(SPOT_E, x, y) + p.coupling * b;
        }
    // A second pass, because the neighbour sums above must see the old values everywhere. The loop
    // relies on SPOT_DA onwards following the same order as SPOT_A onwards.
    for (INT32 x = 0; x < w; ++x)
        for (INT32 y = 0; y < h; ++y)
            for (INT32 f = 0; f < 5; ++f)
                spot_at(SPOT_A + f, x, y) += spot_at(SPOT_DA + f, x, y);
}

void semi_equilibria_step_spots()
{
    if (!spot_alloc())
        return;
    const spot_params& p = g_spots.p;
    // At rate 0.2 this is 0.0125: a = 5, b = 4, c = 12 on a flat field changes a by -0.05 and b by
    // +0.05. SPOT_C is only read here, as a fixed value per cell.
    const FLOAT32 s = p.rate / 16;
    const INT32 w = g_spots.width, h = g_spots.height;
    for (INT32 x = 0; x < w; ++x)
        for (INT32 y = 0; y < h; ++y) {
            const FLOAT32 a = spot_at(SPOT_A, x, y), b = spot_at(SPOT_B, x, y), c = spot_at(SPOT_C, x, y);
            spot_at(SPOT_DA, x, y) = p.diffusion / 2 * (neighbours(SPOT_A, x, y) - 4 * a) + s * (16 - a * b);
            spot_at(SPOT_DB, x, y) = s * (a * b - b - c) + p.diffusion2 / 2 * (neighbours(SPOT_B, x, y) - 4 * b);
        }
    for (INT32 x = 0; x < w; ++x)
        for (INT32 y = 0; y < h; ++y) {
            spot_at(SPOT_A, x, y) += spot_at(SPOT_DA, x, y);
            FLOAT32& b = spot_at(SPOT_B, x, y);
            b += spot_at(SPOT_DB, x, y);
            // Written as a negation so that a NaN becomes 0 as well as a negative value.
            if (!(b >= 0))
                b = 0;
        }
}

void semi_equilibria_iterate()
{
    for (INT32 i = 0; i < 20; ++i) {
        if (g_spots.model == 1)
            semi_equilibria_step_fields();
        else if (g_spots.model == 2)
            semi_equilibria_step_spots();
    }
    g_spots.iteration += 20;
    print_debug("iteration %d", static_cast<INT32>(g_spots.iteration));
}

bool semi_equilibria_show_rgba(UINT8* pixels, INT32 stride)
{
    const INT32 field = g_spots.display - 1;
    // Limits the display to the five fields A to E; the changes and SPOT_R cannot be selected.
    if (field < SPOT_A || field > SPOT_E) {
        print_error("bad switch in compute: %d", g_spots.display);
        return false;
    }
    if (pixels == nullptr || g_spots.fields[field] == nullptr)
        return false;
    const INT32 w = g_spots.width, h = g_spots.height;
    FLOAT32 lo = 1e20f, hi = -1e20f;
    for (INT32 y = 0; y < h; ++y)
        for (INT32 x = 0; x < w; ++x) {
            const FLOAT32 v = spot_at(field, x, y);
            lo = v < lo ? v : lo;
            hi = v > hi ? v : hi;
        }
    // A flat field would divide by zero below. Widened by 1 each way, a flat 0.75 spans -0.25 to
    // 1.75 and shows as grey 127.
    if (lo == hi) {
        const FLOAT32 v = lo;
        lo = v - 1;
        hi = v + 1;
    }
    print_debug("min max diff: %f %f %f", lo, hi, hi - lo);
    const FLOAT32 k = 1 / (hi - lo);
    for (INT32 y = 0; y < h; ++y) {
        // stride is in bytes, and the product is taken in 64 bits so that a large picture does not
        // overflow it.
        UINT8* row = pixels + static_cast<INT64>(stride) * y;
        for (INT32 x = 0; x < w; ++x) {
            const FLOAT32 g = (spot_at(field, x, y) - lo) * k * 255;
            // The range test comes before the conversion because turning a NaN or an out-of-range
            // float into an integer is undefined; such cells get 0.
            const UINT8 grey = static_cast<UINT8>(g >= 0 && g <= 255 ? static_cast<INT32>(g) : 0);
            row[4 * x] = row[4 * x + 1] = row[4 * x + 2] = grey;
            row[4 * x + 3] = 255;
        }
    }
    return true;
}

// Replaces only SPOT_C, so it belongs after spot_start, whose start values would overwrite it.
void spot_load_rgba(const UINT8* pixels, INT32 stride)
{
    if (pixels == nullptr || !spot_alloc())
        return;
    const spot_params& p = g_spots.p;
    for (INT32 y = 0; y < g_spots.height; ++y) {
        const UINT8* row = pixels + static_cast<INT64>(stride) * y;
        for (INT32 x = 0; x < g_spots.width; ++x) {
            // The sum runs from 0 to 765 and is scaled by about 1/768: with beta 12 and beta_range
            // 0.1, black gives 11.9, a sum of 384 gives 12 and white about 12.099. The fourth byte
            // is ignored.
            const INT32 sum = row[4 * x] + row[4 * x + 1] + row[4 * x + 2];
            spot_at(SPOT_C, x, y) =
                (static_cast<FLOAT32>(sum) * 0.0013020834f - 0.5f) * p.beta_range * 2 + p.beta;
        }
    }
}
