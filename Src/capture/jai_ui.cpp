// The JAI settings object: its parameter table and factory.
// View thread only.
#include "capture/jai_ui.h"

#include <iterator>

#include "capture/capture_jai.h"
#include "object/factory.h"
#include "object/param.h"
#include "object/params.h"

namespace {

// Describes the JAI settings once, as rows that pair a member's address with its parameter
// definition, and expands them twice. The first expansion is the constant table that the
// constructor passes to param_init_with; the second is the address list that param_bind writes
// into the parameters. Both come out in row order, so parameter i gets the address from its own
// row. get_factory supplies the single factory through which the kind is registered.
constexpr FLOAT32 F_MAX = 3.4028235e38f;
constexpr FLOAT32 I32_MIN = -2147483648.0f;
// The largest 32-bit float below 2^31. 2147483647 itself would round up to 2147483648, which no
// longer fits an INT32.
constexpr FLOAT32 I32_MAX = 2147483520.0f;
constexpr INT32 LOCK = PARAM_TYPE_LOCKED;
constexpr INT32 BOOL = param_type::Bool;
constexpr INT32 I32 = param_type::Int32;
constexpr INT32 FP32 = param_type::Fp32;
constexpr INT32 SYM = param_type::Symbolic;
constexpr INT32 STR = param_type::String;
constexpr INT32 GROUP_CLOSED = param_type::Group_closed | PARAM_TYPE_NOT_SAVED;

// The position is the stored value of the "bayer" parameter: its range is 0 to 3, and the default
// 3 selects "EXTENDED".
const char* const bayer_names[] = {"FAST", "SIMPLE", "STANDARD", "EXTENDED"};

// The first argument is the storage and the rest is the definition. The number in a group row
// equals the count of rows that follow it in the group, 4, 8 and 3 here, so adding or removing a
// row means changing that number and PARAM_NB too.
#define JAI_UI_ROWS(ROW) \
    ROW(&o->camera_id, STR | LOCK, "camera_id", 0, 0, 0, 0) \
    ROW(&o->sensor_size_x, I32 | LOCK, "sensor_size_x", 0, 0, I32_MIN, I32_MAX) \
    ROW(&o->sensor_size_y, I32 | LOCK, "sensor_size_y", 0, 0, I32_MIN, I32_MAX) \
    ROW(&o->print_nodes_trig, BOOL, "print_nodes_trig", 1, 0, 0, 1) \
    ROW(&o->stream_format, STR | LOCK, "stream_format", 0, 0, 0, 0) \
    ROW(nullptr, GROUP_CLOSED, "Custom...", 4, 0, 0, 0) \
    ROW(&o->framerate_asked, FP32, "framerate_asked", 25, 30, 1, 1000000) \
    ROW(&o->define_offset_size, BOOL, "define_offset_size", 1, 0, 0, 1) \
    ROW(&o->x_size, I32, "x_size", 2, 1280, 2, 1048576) \
    ROW(&o->y_size, I32, "y_size", 2, 720, 2, 1048576) \
    ROW(nullptr, GROUP_CLOSED, "Real Time...", 8, 0, 0, 0) \
    ROW(&o->black_level, FP32, "black_level", 1, 0, 0, 1) \
    ROW(&o->exposure_time_ms, FP32, "exposure_time_ms", 1, 10, 0, 1000) \
    ROW(&o->bayer, SYM, "bayer", 1, 3, 0, 3, nullptr, bayer_names) \
    ROW(&o->bayer_multicore, BOOL, "bayer_multicore", 1, 0, 0, 1) \
    ROW(&o->gain_red, FP32, "gain_red", 0, 1, -F_MAX, F_MAX) \
    ROW(&o->gain_green, FP32, "gain_green", 0, 1, -F_MAX, F_MAX) \
    ROW(&o->gain_blue, FP32, "gain_blue", 0, 1, -F_MAX, F_MAX) \
    ROW(&o->gain_factor, FP32, "gain_factor", 0, 1, -F_MAX, F_MAX) \
    ROW(nullptr, GROUP_CLOSED, "Info...", 3, 0, 0, 0) \
    ROW(&jai_manufacturer, STR | LOCK, "manufacturer", 0, 0, 0, 0) \
    ROW(&jai_dll_version, STR | LOCK, "Dll_version", 0, 0, 0, 0) \
    ROW(&jai_camera_nb, I32 | LOCK, "camera_nb", 0, 0, I32_MIN, I32_MAX)

// Drops the storage argument, which lets the constant table expand without any object named o.
#define JAI_UI_DEF(storage, ...) {__VA_ARGS__},
const c_param_def jai_ui_params[] = {JAI_UI_ROWS(JAI_UI_DEF)};
static_assert(std::size(jai_ui_params) == c_jai_ui::PARAM_NB);

}  // namespace

c_factory_base* c_jai_ui::get_factory()
{
    static c_factory<c_jai_ui> factory("jai_ui", c_obj_ui::get_factory(), "Jai Camera Sdk", "cap_jai", nullptr);
    return &factory;
}

c_jai_ui::c_jai_ui(c_factory_base* factory) : c_obj_ui(factory)
{
    param_init_with(jai_ui_params, PARAM_NB);
}

c_jai_ui::~c_jai_ui() = default;

void c_jai_ui::param_bind()
{
    // The rows spell their storage as &o->member, so this name must exist where they are expanded.
    // The three "Info..." rows name process-wide variables instead, and every object binds to the
    // same ones.
    c_jai_ui* const o = this;
    void* const values[] = {
#define JAI_UI_VALUE(storage, ...) static_cast<void*>(storage),
        JAI_UI_ROWS(JAI_UI_VALUE)
#undef JAI_UI_VALUE
    };
    static_assert(std::size(values) == PARAM_NB);
    // Limits the loop to the shorter of the two lists, so neither the parameters nor the addresses
    // are read past their end.
    const INT32 n = _params.nb < PARAM_NB ? _params.nb : PARAM_NB;
    for (INT32 i = 0; i < n; ++i)
        _params.get_param(i)->value = values[i];
}

void c_jai_ui::param_attach() {}
