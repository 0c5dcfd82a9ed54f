// c_flycap2_ui (flycap2_ui.h): its 398-row parameter table (built once from
// the block patterns), factory and binding. View thread only.
#include "capture/flycap2_ui.h"

#include <string>
#include <vector>

#include "capture/capture_flycap2.h"
#include "capture/flycap_ui.h"
#include "object/factory.h"
#include "object/param.h"

namespace {

// Builds the FlyCapture2 parameter table by running code instead of listing it as a literal. One
// function emits the rows: run without an object it yields the definitions the constructor
// registers, and run with an object it yields the field addresses that param_bind stores at the
// same positions. A row's index is the only link between a definition and its field, so both
// passes must emit the same rows in the same order. param_attach depends on that order too, since
// it finds the block titles by computed index.
constexpr FLOAT32 F_MAX = 3.4028234663852886e38f;
constexpr FLOAT32 I32_MIN = -2147483648.0f;
// The largest 32-bit float below 2^31 (2^31 - 128). Writing 2147483647 as a float would round up
// to 2147483648, which no longer fits an INT32.
constexpr FLOAT32 I32_MAX = 2147483520.0f;
constexpr INT32 BOOL = param_type::Bool;
constexpr INT32 I32 = param_type::Int32;
constexpr INT32 FP32 = param_type::Fp32;
constexpr INT32 SYM = param_type::Symbolic;
constexpr INT32 STR = param_type::String;
constexpr INT32 LOCK = PARAM_TYPE_LOCKED;
constexpr INT32 GROUP_CLOSED = param_type::Group_closed | PARAM_TYPE_NOT_SAVED;

// A symbolic row stores an index into its name list, so the row's maximum must be the list length
// less one: 9 names here, maximum 8. The list in flycap_ui.cpp starts with "Any", so index 4 is
// "30 fps" here and "15 fps" there.
const char* const framerate_names[] = {"1.875 fps", "3.75 fps", "7.5 fps", "15 fps", "30 fps",
                                       "60 fps",    "120 fps",  "240 fps", "Custom"};
const char* const processing_names[] = {"No",        "Default",  "Nearest neighbor", "Edge sensing",
                                        "HQ linear", "Rigorous", "Ipp",              "Directional filter"};
const char* const pixel_names[] = {"Mono 8 bit", "Mono 12 bit",    "Mono 16 bit", "Mono 16 bit Signed", "YUV 4:1:1",
                                   "YUV 4:2:2",  "YUV 4:2:2 Jpeg", "YUV 4:4:4",   "RGB",                "RGBA",
                                   "RGB 16",     "RGB 16 Signed",  "BGR",         "BGRA",               "BGR 16",
                                   "BGRA 16",    "Raw 8 bit",      "Raw 12 bit",  "Raw 16 bit"};
// The order follows the library's interface codes, so index 3 is FC2_INTERFACE_GIGE and index 4 is
// FC2_INTERFACE_UNKNOWN.
const char* const interface_names[] = {"IEEE-1394", "USB 2.0", "USB 3.0", "GigaEthernet", "Unknown"};

// Each pair holds the block's title and the prefix of its row names. The position is the index
// into properties[], not the library's property code: "Framerate..." is entry 9, while
// FC2_PROPERTY_FRAME_RATE is 16. Raising PROPERTY_NB without adding a pair leaves null pointers
// here, and build_rows makes a std::string from them.
const char* const property_titles[c_flycap2_ui::PROPERTY_NB][2] = {
    {"Shutter...", "shutter"},         {"Gain...", "gain"},
    {"Brightness...", "brightness"},   {"Exposure...", "exposure"},
    {"Gamma...", "gamma"},             {"White Balance...", "wb"},
    {"Pan...", "pan"},                 {"Trigger Mode...", "trigger_mode"},
    {"Trigger Delay...", "trigger_delay"}, {"Framerate...", "framerate"},
    {"Temperature...", "temperature"}, {"Sharpness...", "sharpness"},
    {"Hue...", "hue"},                 {"Saturation...", "saturation"},
    {"Iris...", "iris"},               {"Focus...", "focus"},
    {"Zoom...", "zoom"},               {"Tilt...", "tilt"},
};
// Same layout as property_titles, indexed like gige_properties[].
const char* const gige_titles[c_flycap2_ui::GIGE_NB][2] = {
    {"Heartbeat...", "heartbeat"},
    {"Hearbeat Delay...", "heartbeat_delay"},
    {"Packet Size...", "packet_size"},
    {"Packet Delay...", "packet_delay"},
};

// Rows and the field each binds, built together so they stay in step.
struct table_builder {
    std::vector<c_param_def> defs;
    std::vector<void*> values;
    // Appends to both vectors in one call, so defs[i] and values[i] describe the same row. A group
    // title passes a null value but still takes a slot, which keeps the later indices aligned.
    void row(void* value, INT32 type, const std::string& name, FLOAT32 def, FLOAT32 ina, FLOAT32 min, FLOAT32 max,
             const void* options = nullptr)
    {
        defs.emplace_back(type, name.c_str(), def, ina, min, max, nullptr, options);
        values.push_back(value);
    }
};

// The rows of an object (o null: the static table, field pointers unused).
void build_rows(table_builder& t, c_flycap2_ui* o)
{
    // Turns a pointer to member into the field's address in this object, or null for the static
    // table. The result is an untyped pointer, so the type code on the same line has to match the
    // field's real type; the compiler can't check it.
    auto at = [o](auto member) -> void* { return o ? static_cast<void*>(&(o->*member)) : nullptr; };
    t.row(at(&c_flycap2_ui::open_from_serial), BOOL, "open_from_serial", 1, 0, 0, 1);
    t.row(at(&c_flycap2_ui::resolution), SYM, "resolution", 4, 0, 0, 23, flycap_resolution_names);
    t.row(at(&c_flycap2_ui::framerate), SYM, "framerate", 4, 0, 0, 8, framerate_names);
    t.row(at(&c_flycap2_ui::color_processing), SYM, "color_processing", 0, 1, 0, 7, processing_names);
    t.row(at(&c_flycap2_ui::bus_speed), FP32, "bus_speed", 0, 1, 0, 1);
    t.row(at(&c_flycap2_ui::framerate_real), FP32 | LOCK, "framerate_real", 0, 0, -F_MAX, F_MAX);
    // For a group title the first number is how many rows belong to it, here x_res to
    // pixel_format. Adding or removing a row inside a group means changing this number.
    t.row(nullptr, GROUP_CLOSED, "Custom...", 5, 0, 0, 0);
    t.row(at(&c_flycap2_ui::x_res), I32, "x_res", 2, 640, 2, 4000);
    t.row(at(&c_flycap2_ui::x_offset), I32, "x_offset", 0, 0, 0, 4000);
    t.row(at(&c_flycap2_ui::y_res), I32, "y_res", 2, 480, 2, 4000);
    t.row(at(&c_flycap2_ui::y_offset), I32, "y_offset", 0, 0, 0, 4000);
    t.row(at(&c_flycap2_ui::pixel_format), SYM, "pixel_format", 4, 0, 0, 18, pixel_names);
    t.row(nullptr, GROUP_CLOSED, "GigE Settings...", 1, 0, 0, 0);
    t.row(at(&c_flycap2_ui::binning_mode), I32, "binning_mode", 1, 0, 0, 31);
    // The count includes nested titles: settings_active (1), 18 property blocks of 19 rows (342)
    // and 4 GigE blocks of 8 rows (32) make 375.
    t.row(nullptr, GROUP_CLOSED, "Settings...", 375, 0, 0, 0);
    t.row(at(&c_flycap2_ui::settings_active), BOOL, "settings_active", 1, 0, 0, 1);
    // Each pass adds 19 rows, a title and the 18 it counts. param_attach repeats that 19 as its
    // stride, so a row added here must be reflected there, in the title's 18, in the 375 above and
    // in PARAM_NB. The type and abs_ok fields have no row.
    for (INT32 k = 0; k < c_flycap2_ui::PROPERTY_NB; k++) {
        st_flycap2_property* p = o ? &o->properties[k] : nullptr;
        auto f = [p](auto member) -> void* { return p ? static_cast<void*>(&(p->*member)) : nullptr; };
        const std::string n = property_titles[k][1];
        t.row(nullptr, GROUP_CLOSED, property_titles[k][0], 18, 0, 0, 0);
        t.row(f(&st_flycap2_property::active), BOOL, n + "_active", 1, 0, 0, 1);
        t.row(f(&st_flycap2_property::exist), BOOL | LOCK, n + "_exist", 0, 0, 0, 1);
        t.row(f(&st_flycap2_property::onoff_ok), BOOL | LOCK, n + "_onoff_ok", 0, 0, 0, 1);
        t.row(f(&st_flycap2_property::onoff), BOOL, n + "_onoff", 1, 0, 0, 1);
        t.row(f(&st_flycap2_property::auto_ok), BOOL | LOCK, n + "_auto_ok", 0, 0, 0, 1);
        t.row(f(&st_flycap2_property::automatic), BOOL, n + "_auto", 1, 0, 0, 1);
        t.row(f(&st_flycap2_property::onepush_ok), BOOL | LOCK, n + "_onepush_ok", 0, 0, 0, 1);
        t.row(f(&st_flycap2_property::onepush_trig), BOOL, n + "_onepush_trig", 1, 0, 0, 1);
        t.row(f(&st_flycap2_property::manual_ok), BOOL | LOCK, n + "_manual_ok", 0, 0, 0, 1);
        t.row(f(&st_flycap2_property::value), FP32, n + "_value", 0, 1, 0, 1);
        t.row(f(&st_flycap2_property::valueb), FP32, n + "_valueb", 0, 1, 0, 1);
        t.row(f(&st_flycap2_property::value_int), I32 | LOCK, n + "_value_int", 0, 0, I32_MIN, I32_MAX);
        t.row(f(&st_flycap2_property::value_abs), FP32 | LOCK, n + "_value_abs", 0, 0, -F_MAX, F_MAX);
        t.row(f(&st_flycap2_property::value_abs_unit), STR | LOCK, n + "_value_abs_unit", 0, 0, 0, 0);
        t.row(f(&st_flycap2_property::value_int_min), I32 | LOCK, n + "_value_int_min", 0, 0, I32_MIN, I32_MAX);
        t.row(f(&st_flycap2_property::value_int_max), I32 | LOCK, n + "_value_int_max", 0, 0, I32_MIN, I32_MAX);
        t.row(f(&st_flycap2_property::value_abs_min), FP32 | LOCK, n + "_value_abs_min", 0, 0, -F_MAX, F_MAX);
        t.row(f(&st_flycap2_property::value_abs_max), FP32 | LOCK, n + "_value_abs_max", 0, 0, -F_MAX, F_MAX);
    }
    // Each pass adds 8 rows, a title and 7 fields; param_attach uses the same stride.
    for (INT32 k = 0; k < c_flycap2_ui::GIGE_NB; k++) {
        st_flycap2_gige_property* p = o ? &o->gige_properties[k] : nullptr;
        auto f = [p](auto member) -> void* { return p ? static_cast<void*>(&(p->*member)) : nullptr; };
        const std::string n = gige_titles[k][1];
        t.row(nullptr, GROUP_CLOSED, gige_titles[k][0], 7, 0, 0, 0);
        t.row(f(&st_flycap2_gige_property::active), BOOL, n + "_active", 1, 0, 0, 1);
        t.row(f(&st_flycap2_gige_property::readable), BOOL | LOCK, n + "_readable", 0, 0, 0, 1);
        t.row(f(&st_flycap2_gige_property::writable), BOOL | LOCK, n + "_writable", 0, 0, 0, 1);
        t.row(f(&st_flycap2_gige_property::value), FP32, n + "_value", 0, 1, 0, 1);
        t.row(f(&st_flycap2_gige_property::value_int), I32 | LOCK, n + "_value_int", 0, 0, I32_MIN, I32_MAX);
        t.row(f(&st_flycap2_gige_property::value_int_min), I32 | LOCK, n + "_value_int_min", 0, 0, I32_MIN, I32_MAX);
        t.row(f(&st_flycap2_gige_property::value_int_max), I32 | LOCK, n + "_value_int_max", 0, 0, I32_MIN, I32_MAX);
    }
    t.row(nullptr, GROUP_CLOSED, "Info...", 7, 0, 0, 0);
    // This row and camera_nb bind variables outside the object, so every settings object shows the
    // same two values.
    t.row(&flycap2_dll_version, STR | LOCK, "Dll_version", 0, 0, 0, 0);
    t.row(&g_flycap2.camera_nb, I32 | LOCK, "camera_nb", 0, 0, I32_MIN, I32_MAX);
    // The only row of this group without the lock flag; the others are reports.
    t.row(at(&c_flycap2_ui::serial_number), I32, "SerialNumber", 1, 0, 0, I32_MAX);
    t.row(at(&c_flycap2_ui::camera_model), STR | LOCK, "CameraModel", 0, 0, 0, 0);
    t.row(at(&c_flycap2_ui::camera_vendor), STR | LOCK, "CameraVendor", 0, 0, 0, 0);
    t.row(at(&c_flycap2_ui::sensor), STR | LOCK, "Sensor", 0, 0, 0, 0);
    t.row(at(&c_flycap2_ui::interface_kind), SYM | LOCK, "Interface", 0, 0, 0, 4, interface_names);
}

const std::vector<c_param_def>& flycap2_ui_params()
{
    // Built on the first call and kept until the process ends, so the pointer the constructor
    // passes on stays valid for every object. Only the definitions are kept; the addresses
    // collected alongside are dropped.
    static const std::vector<c_param_def> defs = [] {
        table_builder t;
        build_rows(t, nullptr);
        return t.defs;
    }();
    return defs;
}

}  // namespace

c_factory_base* c_flycap2_ui::get_factory()
{
    static c_factory<c_flycap2_ui> factory("flycap2_ui", c_obj_ui::get_factory(), "FlyCapture2", "cap_flycapture2",
                                           nullptr);
    return &factory;
}

c_flycap2_ui::c_flycap2_ui(c_factory_base* factory) : c_obj_ui(factory)
{
    // The row count comes from the built table, not from PARAM_NB, so the two must be kept equal
    // by hand at 398: 16 leading rows, 342, 32 and 8 for "Info...".
    const std::vector<c_param_def>& defs = flycap2_ui_params();
    param_init_with(defs.data(), INT32(defs.size()));
}

c_flycap2_ui::~c_flycap2_ui() = default;

void c_flycap2_ui::param_bind()
{
    // The whole table is built again for this object just to collect its addresses; the
    // definitions are thrown away with t.
    table_builder t;
    build_rows(t, this);
    // Stops at the shorter of the two lists, so neither is indexed past its end.
    const INT32 n = _params.nb < INT32(t.values.size()) ? _params.nb : INT32(t.values.size());
    for (INT32 i = 0; i < n; ++i)
        _params.get_param(i)->value = t.values[size_t(i)];
}

void c_flycap2_ui::param_attach()
{
    // The indices below are fixed for the full table and reach 382, so a shorter one gets no marks
    // at all.
    if (_params.nb < PARAM_NB)
        return;
    auto mark = [this](INT32 row, bool on) { _params.get_param(row)->set_comment(on ? "ON" : nullptr); };
    // Row 14 is the "Settings..." title.
    mark(14, settings_active);
    // The first block title is row 16 and blocks are 19 rows apart, so "Gain..." (k = 1) is row
    // 35.
    for (INT32 k = 0; k < PROPERTY_NB; k++)
        mark(16 + k * 19, properties[k].active);
    // The GigE blocks start right after the properties, at 16 + 342 = 358; the last one (k = 3)
    // has its title at row 382.
    for (INT32 k = 0; k < GIGE_NB; k++)
        mark(16 + PROPERTY_NB * 19 + k * 8, gige_properties[k].active);
}
