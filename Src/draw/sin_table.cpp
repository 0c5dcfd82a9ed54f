// The sine table (sin_table.h), filled during static initialisation so that
// it is complete before any user reads it. Read-only afterwards, any thread.
#include "draw/sin_table.h"

namespace {

FLOAT32 table[SIN_TABLE_SIZE];

struct table_filler {
    table_filler() { fast_tables_init(); }
};
const table_filler filler;

}  // namespace

void fast_tables_init()
{
    // 2 pi / 262144 as the double 0x1.921fb54442d18p-16.
    const double step = 2.3968449810713143e-05;
    for (INT32 i = 0; i < SIN_TABLE_SIZE; i++)
        table[i] = static_cast<FLOAT32>(std::sin(static_cast<double>(i) * step));
}

// Constant-initialised: the pointer is valid even before the table is filled.
const FLOAT32* const sin_table = table;
