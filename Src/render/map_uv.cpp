// Texture coordinates for grids of points that follow the current mapping
// node, including its hexagonal mode. View thread only.
#include "render/map_uv.h"

#include <cmath>

#include "base/print.h"
#include "render/map_current.h"

namespace {

// Step count of the hexagonal steps: count div 3, where below 2 counts as 1.
INT32 hexa_divisor(INT32 count)
{
    // Guards the divisions by this count in hexa_rule: 0, 1 or 2 would give 0 in integer division,
    // so they count as 1. Counts 3 to 5 also give 1, and 6 is the first to give 2.
    INT32 n = count / 3;
    return n < 2 ? 1 : n;
}

// The hexagonal rule: rows start at index (3 + r) mod 6 of the six corners;
// a point at an index below 3 moves to index + 3 and one step along, one at
// 3 or more moves back to index - 3 in place; after every third row (start
// index 2 or 5) the row position moves by one row step.
void hexa_rule(const map_settings& map, FLOAT32*& out, INT32 rows, INT32 points, FLOAT32 row_start,
               FLOAT32 along_start, FLOAT32 across, FLOAT32 along)
{
    // With all three offsets at 0 the six corners describe one triangle: 0, 2 and 4 are its
    // vertices, while 1, 3 and 5 sit halfway along its edges (C = 0.75, P = 0.25, H = E, I = J = E
    // / 2). Each offset then shifts one midpoint: a moves corner 1, b corner 3 and c corner 5,
    // scaled by the node's common factor.
    const FLOAT32 k = map.tex_offset_factor;
    const FLOAT32 a = k * map.tex_offset_2;
    const FLOAT32 b = k * map.tex_offset_4;
    const FLOAT32 c = k * map.tex_offset_6;
    const FLOAT32 E = along;
    const FLOAT32 C = 0.75f - 0.25f * b;
    const FLOAT32 P = 0.25f + 0.25f * c;
    const FLOAT32 H = (1.0f + 0.375f * a) * E;
    const FLOAT32 I = (0.5f + 0.125f * b) * E;
    const FLOAT32 J = (0.5f - 0.125f * c) * E;
    const FLOAT32 D = map.tex_hexa_dv / (FLOAT32)hexa_divisor(points);
    const FLOAT32 O = map.tex_hexa_du / (FLOAT32)hexa_divisor(rows);
    const FLOAT32 m = across;

    FLOAT32 l = row_start;
    for (INT32 r = 0; r < rows; r++) {
        // Rows start at corners 3, 4, 5, 0, 1, 2 and then repeat. Within a row only two corners
        // alternate: row 0 writes 3, 0, 3, 0, with h growing by D after each 0.
        const INT32 start = (3 + r) % 6;
        const FLOAT32 U[6] = {l, l + 0.5f * m, l + m, l + C * m, l + 0.5f * m, l + P * m};
        INT32 g = start;
        FLOAT32 h = along_start;
        for (INT32 j = 0; j < points; j++) {
            // Rebuilt for every point because h changes inside the row, whereas U depends on l
            // alone and is built once per row.
            const FLOAT32 V[6] = {h + E, h + H, h + E, h + I, h, h + J};
            *out++ = U[g];
            *out++ = V[g];
            if (g < 3) {
                g += 3;
                h += D;
            } else {
                g -= 3;
            }
        }
        if (start == 2 || start == 5)
            l += O;
    }
}

void fill_zero(FLOAT32* out, INT32 rows, INT32 points)
{
    if (out == nullptr || rows <= 0 || points <= 0)
        return;
    // The product is taken in 64 bits, so large grids don't overflow a 32-bit count.
    for (INT64 i = 0, n = (INT64)rows * points * 2; i < n; i++)
        out[i] = 0.0f;
}

}  // namespace

FLOAT32 uv_mirror_fold(FLOAT32 x)
{
    // Truncation rounds toward zero, so y lands between -2 and 2 and negative input needs the
    // added period below. For example x = -0.5 gives y = -0.5, then 1.5, and folds to 0.5; x = 2.5
    // also gives 0.5.
    const FLOAT32 t = std::trunc(x * 0.5f);
    FLOAT32 y = x - 2.0f * t;
    if (y < 0.0f)
        y += 2.0f;
    if (y > 1.0f)
        y = 2.0f - y;
    return y * 0.9994f + 0.0005f;
}

void tube_uv_from_map(FLOAT32* out, INT32 rows, INT32 points, bool wrap, bool flip_expected, FLOAT32 u_scale,
                      FLOAT32 v_scale)
{
    if (out == nullptr) {
        print_error("%s() null output", "tube_uv_from_map");
        return;
    }
    // These minimums keep both step divisors below at 1 or more. On a bad count the output is left
    // untouched.
    if (points < 2 || rows < (wrap ? 1 : 2)) {
        print_error("%s() needs at least 2 points and %d rows, not %d points and %d rows", "tube_uv_from_map",
                    wrap ? 1 : 2, points, rows);
        return;
    }
    const map_settings* map = map_current();
    if (map == nullptr) {
        print_error("%s() no current mapping node", "tube_uv_from_map");
        fill_zero(out, rows, points);
        return;
    }

    FLOAT32 u_first = map->u_start;
    FLOAT32 u_extent = map->u_end - map->u_start;
    // Swaps the ends and negates the extent, so the same window is walked backwards: 0 to 1
    // becomes a start of 1 and an extent of -1.
    if (map->tex_flip_uv == flip_expected) {
        u_first = map->u_end;
        u_extent = map->u_start - map->u_end;
    }

    if (map->tex_hexa) {
        hexa_rule(*map, out, rows, points, u_first, map->v_start, u_extent, map->v_end - map->v_start);
        return;
    }

    // With an extent of 1 and 4 rows, wrap gives 0, 0.25, 0.5, 0.75 and leaves the closing
    // position to the first row; without wrap the last row reaches 1.
    const FLOAT32 du = u_extent * u_scale / (FLOAT32)(wrap ? rows : rows - 1);
    const FLOAT32 dv = v_scale / (FLOAT32)(points - 1) * (map->v_end - map->v_start);
    FLOAT32 v_first = map->v_start;
    if (map->tex_mirror_u && du < 0.0f)
        u_first += 1.0f;
    if (map->tex_mirror_v && dv < 0.0f)
        v_first += 1.0f;

    FLOAT32 u = u_first;
    for (INT32 r = 0; r < rows; r++) {
        FLOAT32 v = v_first;
        for (INT32 j = 0; j < points; j++) {
            FLOAT32 first = map->tex_flip_uv ? v : u;
            FLOAT32 second = map->tex_flip_uv ? u : v;
            if (map->tex_mirror_u)
                first = uv_mirror_fold(first);
            if (map->tex_mirror_v)
                second = uv_mirror_fold(second);
            *out++ = first;
            *out++ = second;
            v += dv;
        }
        u += du;
    }
}

void tube_uv_hexa_grid(FLOAT32** cursor, INT32 rows, INT32 points, FLOAT32 row_start, FLOAT32 along_start,
                       FLOAT32 across_extent, FLOAT32 along_extent)
{
    if (cursor == nullptr || *cursor == nullptr) {
        print_error("%s() null output", "tube_uv_hexa_grid");
        return;
    }
    if (rows <= 0 || points <= 0)
        return;
    const map_settings* map = map_current();
    if (map == nullptr) {
        print_error("%s() no current mapping node", "tube_uv_hexa_grid");
        // Zeros are written and the cursor still advances by the full grid, so whatever the caller
        // writes next lands in the same place as after a normal fill.
        fill_zero(*cursor, rows, points);
        *cursor += (INT64)rows * points * 2;
        return;
    }
    hexa_rule(*map, *cursor, rows, points, row_start, along_start, across_extent, along_extent);
}
