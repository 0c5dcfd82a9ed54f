#include "draw/sin_table.h"

#include <cmath>

namespace {

const FLOAT32* build()
{
    static FLOAT32 table[SIN_TABLE_SIZE];
    const double k = 2.0 * 3.14159265358979323846 / SIN_TABLE_SIZE;
    for (INT32 i = 0; i < SIN_TABLE_SIZE; i++)
        table[i] = static_cast<FLOAT32>(std::sin(k * i));
    return table;
}

}  // namespace

const FLOAT32* const sin_table = build();
