// The PS3 Eye kind (ps3_eye.h): binding, enumeration, settings object and
// capture. View thread.
#include "capture/ps3_eye.h"

#include <iterator>

#include "base/print.h"
#include "capture/capture_settings.h"
#include "object/factory.h"
#include "object/param.h"

// Binds the PS3 Eye library at run time, answers enumeration with no camera on every path, and
// describes the settings object's parameters. The outcome of the binding is kept in g_ps3_eye, so
// later enumerations reuse it. One row list is expanded twice, into the parameter definitions and
// into the field addresses, which keeps the two in the same order.
c_dll_ps3eyemulticam dll_ps3eyemulticam;
ps3_eye_state g_ps3_eye;

// The order must follow entry_index, since the resolved addresses are looked up by position:
// PS3EyeMulticamGetFrame is 9, the last of the ten.
const C_PCHAR c_dll_ps3eyemulticam::entry_names[ENTRY_NB] = {
    "PS3EyeMulticamGetCameraCount",     "PS3EyeMulticamOpen",         "PS3EyeMulticamClose",
    "PS3EyeMulticamStart",              "PS3EyeMulticamStop",         "PS3EyeMulticamLoadSettings",
    "PS3EyeMulticamSaveSettings",       "PS3EyeMulticamShowSettings", "PS3EyeMulticamGetFrameDimensions",
    "PS3EyeMulticamGetFrame",
};

bool c_dll_ps3eyemulticam::resolve(bool load)
{
    return resolve_entries(load, "PS3EyeMulticam", entry_names, entries, ENTRY_NB);
}

INT32 c_capture_ps3_eye::do_enum()
{
    // One listing: its equal lines are said as they come.
    print_report report;
    // Each enumeration says why it found nothing; the print layer counts
    // the repeats.
    if (!ps3eye_allow) {
        print_error("Ps3Eye not allowed : goto to prefs (ctrl F10 then under tracker) to change this.");
        return 0;
    }
    if (!g_ps3_eye.loaded) {
        if (g_ps3_eye.absent == dll_ps3eyemulticam.name) {
            // Not tried again; said again.
            dll_ps3eyemulticam.say_refusal();
            return 0;
        }
        g_ps3_eye.loaded = dll_ps3eyemulticam.load();
        if (!g_ps3_eye.loaded) {
            // Remembers the file name instead of a plain flag, so a binding given another name
            // gets its own attempt.
            g_ps3_eye.absent = dll_ps3eyemulticam.name;
            return 0;
        }
    }
    // Reached only with the library bound; even then the count is set to 0.
    print_error("%s() : No camera found", "c_capture_ps3_eye::do_enum");
    g_ps3_eye.camera_nb = 0;
    return 0;
}

c_capture_ps3_eye::c_capture_ps3_eye()
{
    _threaded = false;
    b_open = false;
    crossbar_name.set("None");
}

c_capture_ps3_eye::~c_capture_ps3_eye() = default;

namespace {

constexpr FLOAT32 I32_MIN = -2147483648.0f;
// The largest 32-bit float below 2^31, that is 2^31 - 128. Writing 2147483647 would round up to
// 2147483648, which does not fit an INT32.
constexpr FLOAT32 I32_MAX = 2147483520.0f;
constexpr INT32 BOOL = param_type::Bool;
constexpr INT32 I32 = param_type::Int32;
constexpr INT32 SYM = param_type::Symbolic;
constexpr INT32 LOCK = PARAM_TYPE_LOCKED;

// Indexed by the format value, so the row's maximum of 1 has to stay the last index here.
const char* const format_names[] = {"320 x 240", "640 x 480"};

// ROW(storage, type, name, default, initial, min, max[, on_change, options])
#define PS3_EYE_UI_ROWS(ROW) \
    ROW(&o->use_driver_multiple, BOOL, "use_driver_multiple", 0, 1, 0, 1) \
    ROW(&o->camera_nb_present, I32 | LOCK, "camera_nb_present", 0, 0, I32_MIN, I32_MAX) \
    ROW(&o->camera_nb_asked, I32, "camera_nb_asked", 2, 1, 1, I32_MAX) \
    ROW(&o->camera_nb_used, I32 | LOCK, "camera_nb_used", 0, 0, I32_MIN, I32_MAX) \
    ROW(&o->color, BOOL, "color", 1, 0, 0, 1) \
    ROW(&o->format, SYM, "format", 1, 0, 0, 1, nullptr, format_names) \
    ROW(&o->framerate, I32, "framerate", 100, 50, 1, 500) \
    ROW(&o->wait, BOOL, "wait", 0, 1, 0, 1) \
    ROW(&o->led, BOOL, "led", 0, 1, 0, 1) \
    ROW(&o->setting_trig, BOOL, "setting_trig", 1, 0, 0, 1) \
    ROW(&o->allow_stop_close, BOOL, "allow_stop_close", 1, 0, 0, 1)

// Drops each row's storage column, because "o" exists only inside param_bind. The framerate row,
// for example, leaves default 100, initial 50 and range 1 to 500.
const c_param_def ps3_eye_ui_params[] = {
#define PS3_EYE_UI_DEF(storage, ...) {__VA_ARGS__},
    PS3_EYE_UI_ROWS(PS3_EYE_UI_DEF)
#undef PS3_EYE_UI_DEF
};
// A row added or removed without changing PARAM_NB stops the build here.
static_assert(std::size(ps3_eye_ui_params) == c_ps3_eye_ui::PARAM_NB);

}  // namespace

c_factory_base* c_ps3_eye_ui::get_factory()
{
    static c_factory<c_ps3_eye_ui> factory("ps3_eye_ui", c_obj_ui::get_factory(), "PS3 USB Cam", "ps3_eye_ui",
                                           nullptr);
    return &factory;
}

c_ps3_eye_ui::c_ps3_eye_ui(c_factory_base* factory) : c_obj_ui(factory)
{
    param_init_with(ps3_eye_ui_params, PARAM_NB);
}

c_ps3_eye_ui::~c_ps3_eye_ui() = default;

// Points parameter i at the field named in row i: 0 is use_driver_multiple, 6 is framerate.
void c_ps3_eye_ui::param_bind()
{
    c_ps3_eye_ui* const o = this;
    void* const values[] = {
#define PS3_EYE_UI_VALUE(storage, ...) static_cast<void*>(storage),
        PS3_EYE_UI_ROWS(PS3_EYE_UI_VALUE)
#undef PS3_EYE_UI_VALUE
    };
    static_assert(std::size(values) == PARAM_NB);
    // The smaller count wins, so neither the parameter list nor the address array is read past its
    // end.
    const INT32 n = _params.nb < PARAM_NB ? _params.nb : PARAM_NB;
    for (INT32 i = 0; i < n; ++i)
        _params.get_param(i)->value = values[i];
}

void c_ps3_eye_ui::param_attach() {}
