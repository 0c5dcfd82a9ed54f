// The control keys of the curve editors (control_key.h). View thread only.
#include "bdd/curve/control_key.h"

#include <algorithm>
#include <cmath>

#include "object/factory.h"

c_factory_base* c_control_key::get_factory()
{
    static c_factory<c_control_key> factory("control_key", c_obj_ui::get_factory(), "Control Key", "control_key",
                                            nullptr);
    return &factory;
}

c_control_key::c_control_key(c_factory_base* factory) : c_obj_ui(factory)
{
    // The header parameter; the key's rows come with the curve editor.
    param_init_with(nullptr, 0);
}

c_control_key::~c_control_key() = default;

FLOAT32 c_control_key::get_value(FLOAT32 x, INT32 column) const
{
    const std::vector<point>& c = columns[std::clamp(column, 0, COLUMN_NB - 1)];
    if (loop && loop_max > loop_min) {
        const FLOAT32 span = loop_max - loop_min;
        x = loop_min + std::fmod(std::fmod(x - loop_min, span) + span, span);
    }
    FLOAT32 v = 0;
    if (!c.empty()) {
        if (x <= c.front().x) {
            v = c.front().value;
        } else if (x >= c.back().x) {
            v = c.back().value;
        } else {
            const auto hi = std::upper_bound(c.begin(), c.end(), x, [](FLOAT32 a, const point& p) { return a < p.x; });
            const auto lo = hi - 1;
            const FLOAT32 f = hi->x > lo->x ? (x - lo->x) / (hi->x - lo->x) : 0.f;
            v = lo->value + f * (hi->value - lo->value);
        }
    }
    return v * scale + offset;
}

void c_control_key::add_point(INT32 column, FLOAT32 x, FLOAT32 value)
{
    std::vector<point>& c = columns[std::clamp(column, 0, COLUMN_NB - 1)];
    const auto at = std::upper_bound(c.begin(), c.end(), x, [](FLOAT32 a, const point& p) { return a < p.x; });
    c.insert(at, point{x, value});
}
