#pragma once
// c_color_drawer: colours items by index from a palette (the shared 6-entry
// palette by default) or with one fixed colour, through the GL colour cache.
// View thread only, with the GL context current.
#include "base/types.h"

class c_color_drawer {
public:
    c_color_drawer();
    virtual ~c_color_drawer() = default;
    // Four floats: used for every index; null: back to the table.
    void set_single_color(const FLOAT32* color);
    // Entry index mod size (negative wrapped; entry 0 for an empty table) with
    // the given alpha; GL gets it only when it differs from the cached colour.
    void apply_index_color(INT32 index, FLOAT32 alpha) const;
    // The colour apply_index_color sends, without sending it.
    void index_color(INT32 index, FLOAT32 alpha, FLOAT32 out[4]) const;

    // Red, green, blue, yellow, cyan, magenta; opaque.
    static const FLOAT32 default_table[6][4];
    INT32 table_size = 6;
    bool single = false;
    const FLOAT32 (*table)[4] = default_table;
    FLOAT32 single_color[4] = {0, 0, 0, 0};
};
