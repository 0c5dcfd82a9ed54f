// Grid-row normals (strip_normals.h). Pure computation, any thread.
#include "sound/strip_normals.h"

#include <cmath>

// Computes a unit normal for each point from central differences, reading its neighbours in row
// while it writes, so out must not overlap the input rows.
void strip_normals(FLOAT32* out, const FLOAT32* next_row, const FLOAT32* row, const FLOAT32* prev_row, INT32 count,
                   bool closed)
{
    if (out == nullptr || row == nullptr || next_row == nullptr || prev_row == nullptr || count <= 0)
        return;
    for (INT32 i = 0; i < count; ++i) {
        INT32 a = i - 1, b = i + 1;
        if (closed) {
            // Adding count keeps the index from going negative: with 4 points, point 0 gets a = 3
            // and b = 1.
            a = (a + count) % count;
            b = b % count;
        } else {
            if (a < 0)
                a = 0;
            if (b >= count)
                b = count - 1;
            if (a == b && count > 1)
                b = a + 1;
        }
        FLOAT32 along[3], across[3];
        for (int k = 0; k < 3; ++k) {
            along[k] = row[3 * b + k] - row[3 * a + k];
            across[k] = prev_row[3 * i + k] - next_row[3 * i + k];
        }
        FLOAT32 n[3] = {along[1] * across[2] - along[2] * across[1], along[2] * across[0] - along[0] * across[2],
                        along[0] * across[1] - along[1] * across[0]};
        const FLOAT32 len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        // The length is 0 when the differences are parallel or one is zero, as for a lone point,
        // where a equals b.
        for (int k = 0; k < 3; ++k)
            out[3 * i + k] = len > 0 ? n[k] / len : 0.f;
    }
}
