// The colour drawer (color_drawer.h). View thread only.
#include "draw/color_drawer.h"

#include "gol/core/color_cache.h"

// Picks the colour for an item index, either the fixed one or a palette entry, and sends it
// through the colour cache.
const FLOAT32 c_color_drawer::default_table[6][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1},
                                                     {1, 1, 0, 1}, {0, 1, 1, 1}, {1, 0, 1, 1}};

c_color_drawer::c_color_drawer() = default;

void c_color_drawer::set_single_color(const FLOAT32* color)
{
    single = color != nullptr;
    if (color)
        for (INT32 k = 0; k < 4; k++)
            single_color[k] = color[k];
}

void c_color_drawer::index_color(INT32 index, FLOAT32 alpha, FLOAT32 out[4]) const
{
    const FLOAT32* src = single_color;
    if (!single) {
        INT32 j = 0;
        if (table_size > 0) {
            // % keeps the sign of index, so with 6 entries -1 gives -1, and adding 6 selects entry
            // 5.
            j = index % table_size;
            if (j < 0)
                j += table_size;
        }
        src = table[j];
    }
    out[0] = src[0];
    out[1] = src[1];
    out[2] = src[2];
    // The caller's alpha replaces the stored one, for the fixed colour too.
    out[3] = alpha;
}

void c_color_drawer::apply_index_color(INT32 index, FLOAT32 alpha) const
{
    FLOAT32 c[4];
    index_color(index, alpha, c);
    GOL::color4fv_cached(c);
}
