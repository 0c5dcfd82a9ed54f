#pragma once
// c_control_key: one control key of a curve editor, an object of the tree
// ("control_key", "Control Key"): three columns of key points (x, value)
// read by linear interpolation, with an optional loop of x between two
// bounds, a scale and an offset. Its parameter rows come with the curve
// editor's own code. View thread only.
#include <vector>

#include "base/types.h"
#include "object/obj_ui.h"

class c_control_key : public c_obj_ui {
public:
    explicit c_control_key(c_factory_base* factory = get_factory());
    ~c_control_key() override;
    // Registry name "control_key", label "Control Key", extension
    // "control_key", under "obj_ui".
    static c_factory_base* get_factory();

    struct point {
        FLOAT32 x = 0, value = 0;
    };
    static constexpr INT32 COLUMN_NB = 3;

    // The value at x of column 0 .. 2 (clamped): the column's curve (0
    // without points, the end values outside them), x first wrapped into
    // [loop_min, loop_max) when loop is on, then times scale plus offset.
    FLOAT32 get_value(FLOAT32 x, INT32 column) const;
    // Inserts a point keeping the column ordered by x.
    void add_point(INT32 column, FLOAT32 x, FLOAT32 value);

    std::vector<point> columns[COLUMN_NB];
    bool loop = false;
    FLOAT32 loop_min = 0, loop_max = 1;
    FLOAT32 scale = 1, offset = 0;
};
