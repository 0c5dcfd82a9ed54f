// The Emotiv headset module: its factory and parameter table, the once-told missing
// headset and the drawing of the channel curves. View thread only.
#include "bdd/hardware/hardware_modules.h"

#include <iterator>

#include "base/print.h"
#include "gol/core/gol_stack.h"
#include "gol/core/gl_dispatch.h"
#include "bdd/bdd_catalogue.h"
#include "bdd/bdd_rows.h"

namespace {

using namespace bdd_rows;

#define EMOTIV_ROWS(ROW) \
    BDD_HEAD_ROWS(ROW) \
    ROW(&_active, Bool, "active", 1, 0, 0, 1, nullptr, 0) \
    ROW(&open, Bool, "open", 1, 0, 0, 1, nullptr, 0) \
    ROW(&opened, Bool, "opened", 0, 0, 0, 1, nullptr, LOCKED) \
    ROW(&verbose, Bool, "verbose", 1, 0, 0, 1, nullptr, 0) \
    ROW(&nb, Int32, "nb", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&capture_index_raw, Int32, "capture_index_raw", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&battery, Int32, "battery", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&gyro_raw_x, Int32, "gyro_raw_x", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&gyro_raw_y, Int32, "gyro_raw_y", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&gyro_x, Fp32, "gyro_x", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&gyro_y, Fp32, "gyro_y", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(nullptr, Group_closed, "Electrode Raw...", 14, 0, 0, 0, nullptr, KEPT) \
    ROW(&electrode_raw[0], Fp32, "electrode_raw_1", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&electrode_raw[1], Fp32, "electrode_raw_2", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&electrode_raw[2], Fp32, "electrode_raw_3", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&electrode_raw[3], Fp32, "electrode_raw_4", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&electrode_raw[4], Fp32, "electrode_raw_5", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&electrode_raw[5], Fp32, "electrode_raw_6", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&electrode_raw[6], Fp32, "electrode_raw_7", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&electrode_raw[7], Fp32, "electrode_raw_8", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&electrode_raw[8], Fp32, "electrode_raw_9", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&electrode_raw[9], Fp32, "electrode_raw_10", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&electrode_raw[10], Fp32, "electrode_raw_11", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&electrode_raw[11], Fp32, "electrode_raw_12", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&electrode_raw[12], Fp32, "electrode_raw_13", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&electrode_raw[13], Fp32, "electrode_raw_14", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&use_average, Bool, "use_average", 1, 0, 0, 1, nullptr, 0) \
    ROW(&factor, Fp32, "factor", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&offset, Fp32, "offset", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&color_auto, Bool, "color_auto", 1, 0, 0, 1, nullptr, 0) \
    ROW(&curve_begin, Int32, "curve_begin", 4, 1, 1, 14, nullptr, 0) \
    ROW(&curve_end, Int32, "curve_end", 4, 14, 1, 14, nullptr, 0) \
    ROW(nullptr, Group, "Electrode...", 14, 0, 0, 0, nullptr, KEPT) \
    ROW(&electrode[0], Fp32, "electrode_1", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&electrode[1], Fp32, "electrode_2", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&electrode[2], Fp32, "electrode_3", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&electrode[3], Fp32, "electrode_4", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&electrode[4], Fp32, "electrode_5", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&electrode[5], Fp32, "electrode_6", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&electrode[6], Fp32, "electrode_7", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&electrode[7], Fp32, "electrode_8", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&electrode[8], Fp32, "electrode_9", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&electrode[9], Fp32, "electrode_10", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&electrode[10], Fp32, "electrode_11", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&electrode[11], Fp32, "electrode_12", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&electrode[12], Fp32, "electrode_13", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&electrode[13], Fp32, "electrode_14", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \

// The factory first, then the table: at exit the table goes first.
c_factory_base* const emotiv_factory = c_bdd_emotiv::get_factory();
const c_param_def emotiv_rows[] = {EMOTIV_ROWS(BDD_ROW_DEF)};
static_assert(std::size(emotiv_rows) == c_bdd_emotiv::ROW_NB, "one row per parameter");

}  // namespace

BDD_CATALOGUE_FACTORY(c_bdd_emotiv, c_bdd, "emotiv", "Emotiv", "emotiv", "sub_menu=\"Hardware\";")

c_bdd_emotiv::c_bdd_emotiv(c_factory_base* factory) : c_bdd(factory)
{
    param_init_with(emotiv_rows, ROW_NB);
}

void c_bdd_emotiv::param_bind()
{
    if (_params.data == nullptr)
        return;
    attach_layer_params();
    void* const values[] = {EMOTIV_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, ROW_NB);
}

const FLOAT32 c_bdd_emotiv::curve_colors[8][3] = {
    {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}, {1, 1, 0}, {0, 1, 1}, {1, 0, 1}, {1, 1, 1},
};

std::deque<FLOAT32>& c_bdd_emotiv::history(INT32 channel)
{
    static std::deque<FLOAT32> histories[CHANNEL_NB];
    return histories[channel < 0 ? 0 : channel >= CHANNEL_NB ? CHANNEL_NB - 1 : channel];
}

void c_bdd_emotiv::update()
{
    if (!_active || opened)
        return;
    debug_break("emokit not implemented in x64 for now");
    opened = true;
}

void c_bdd_emotiv::draw()
{
    const INT32 a = curve_begin, b = curve_end;
    if (a > b)
        return;
    const FLOAT32 depth = static_cast<FLOAT32>(b - a + 1);
    for (INT32 c = a; c <= b; ++c) {
        if (color_auto) {
            const FLOAT32* rgb = curve_colors[(c - 1) % 8];
            GOL::set_color_opaque(rgb[0], rgb[1], rgb[2]);
        }
        const FLOAT32 z = static_cast<FLOAT32>(c - a) / depth;
        const std::deque<FLOAT32>& samples = history(c - 1);
        qgl::glBegin(GL_LINE_STRIP);
        INT32 j = 0;
        for (FLOAT32 s : samples) {
            const FLOAT32 v[3] = {static_cast<FLOAT32>(j) / 512.0f - 0.5f, s, z};
            qgl::glVertex3fv(v);
            ++j;
        }
        qgl::glEnd();
    }
}
