// The sine table (sin_table.h), filled during static initialisation so that
// it is complete before any user reads it. Read-only afterwards, any thread.
#include "draw/sin_table.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

namespace {

FLOAT32 table[SIN_TABLE_SIZE];

struct table_filler {
    table_filler() { fast_tables_init(); }
};
const table_filler filler;

}  // namespace

namespace {

void fill_range(INT32 begin, INT32 end)
{
    // 2 pi / 262144 as the double 0x1.921fb54442d18p-16.
    const double step = 2.3968449810713143e-05;
    for (INT32 i = begin; i < end; i++)
        table[i] = static_cast<FLOAT32>(std::sin(static_cast<double>(i) * step));
}

}  // namespace

// The 262144 sines cost about 10 ms of every start on one core: the table is
// filled in parts on up to eight threads (each entry is the same whichever
// thread computes it); a part whose thread cannot start is filled here.
void fast_tables_init()
{
    const unsigned cores = std::thread::hardware_concurrency();
    const INT32 parts = cores >= 8 ? 8 : cores >= 2 ? static_cast<INT32>(cores) : 1;
    const INT32 per_part = (SIN_TABLE_SIZE + parts - 1) / parts;
    std::vector<std::thread> helpers;
    for (INT32 p = 1; p < parts; p++) {
        const INT32 begin = p * per_part;
        const INT32 end = std::min(SIN_TABLE_SIZE, begin + per_part);
        try {
            helpers.emplace_back(fill_range, begin, end);
        } catch (const std::system_error&) {
            fill_range(begin, end);
        }
    }
    fill_range(0, std::min(SIN_TABLE_SIZE, per_part));
    for (std::thread& t : helpers)
        t.join();
}

// Constant-initialised: the pointer is valid even before the table is filled.
const FLOAT32* const sin_table = table;
