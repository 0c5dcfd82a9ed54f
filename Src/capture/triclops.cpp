// The Triclops kind (triclops.h): bindings, enumeration, settings object
// and capture. View thread.
#include "capture/triclops.h"

#include <iterator>

#include "base/print.h"
#include "object/factory.h"
#include "object/param.h"
#include "video/stream/image_flux_buffer.h"

// Probes for two optional libraries at run time, describes the kind's settings as a row table and
// supplies a capture that reports no camera. do_enum drives the loading: it tries triclops first
// and goes on to digiclops only once that is bound, keeping flags and failed names in g_triclops
// for later passes. One row list, TRICLOPS_UI_ROWS, is expanded twice, into the definitions the
// constructor passes on and into the field addresses param_bind installs, so both keep the same
// order. A capture owns its two extra streams and reads their bindings through ui.
c_dll_triclops dll_triclops;
c_dll_digiclops dll_digiclops;
triclops_state g_triclops;

// The header expands the same entry list into the E_ indexes, so entry_names[E_x] is the text of x
// and entries[E_x] is its slot. Reordering the list moves all three together.
const C_PCHAR c_dll_triclops::entry_names[ENTRY_NB] = {
#define TRICLOPS_ENTRY(name) #name,
#include "capture/triclops_entries.h"
#undef TRICLOPS_ENTRY
};
const C_PCHAR c_dll_digiclops::entry_names[ENTRY_NB] = {
#define DIGICLOPS_ENTRY(name) #name,
#include "capture/triclops_entries.h"
#undef DIGICLOPS_ENTRY
};

bool c_dll_triclops::resolve(bool load)
{
    // Names and slots go in as parallel arrays of ENTRY_NB elements, so neither may be resized
    // alone.
    return resolve_entries(load, "triclops", entry_names, entries, ENTRY_NB);
}

bool c_dll_digiclops::resolve(bool load)
{
    return resolve_entries(load, "digiclops", entry_names, entries, ENTRY_NB);
}

INT32 c_capture_triclops::do_enum()
{
    // One listing: its equal lines are said as they come.
    print_report report;
    // Cleared before the early returns below, so get_device_nb reads 0 whichever way this pass
    // ends.
    g_triclops.camera_nb = 0;
    if (!g_triclops.triclops_bound) {
        // A failed name is compared by its text. The same file is not tried again on a later pass,
        // while a changed name gets a new attempt.
        if (g_triclops.triclops_absent == dll_triclops.name)
            return 0;
        g_triclops.triclops_bound = dll_triclops.load();
        if (!g_triclops.triclops_bound) {
            g_triclops.triclops_absent = dll_triclops.name;
            return 0;
        }
    }
    // Reached only with triclops bound. If digiclops then fails, triclops stays bound and the next
    // pass comes straight here.
    if (!g_triclops.digiclops_bound) {
        if (g_triclops.digiclops_absent == dll_digiclops.name)
            return 0;
        g_triclops.digiclops_bound = dll_digiclops.load();
        if (!g_triclops.digiclops_bound) {
            g_triclops.digiclops_absent = dll_digiclops.name;
            return 0;
        }
    }
    g_triclops.camera_nb = 0;
    return 0;
}

c_capture_triclops::c_capture_triclops()
{
    flux_nb = 3;
    // The loop runs over the addresses of the two members, so each new stream is stored in the
    // object itself. The buffer is set to 4 images using the size and format the new stream
    // already holds.
    for (c_image_flux** s : {&extra_stream_2, &extra_stream_3}) {
        *s = new c_image_flux(nullptr, false);
        (*s)->_buffer->set_image_nb((*s)->_size_x.load(), (*s)->_size_y.load(), (*s)->_format_dst.load(), 4);
    }
}

// The two streams belong to this object and are freed here; ui is left alone.
c_capture_triclops::~c_capture_triclops()
{
    delete extra_stream_2;
    delete extra_stream_3;
}

INT32 c_capture_triclops::get_flux_bind(INT32 stream)
{
    // ui starts out null, so a capture without settings answers 0. Stream 0 and numbers above 2
    // give 0 as well, so a caller can't tell these cases apart.
    if (ui == nullptr)
        return 0;
    return stream == 1 ? ui->image_2_bind : stream == 2 ? ui->image_3_bind : 0;
}

// ---------------------------------------------------------------- settings

namespace {

constexpr FLOAT32 F_MAX = 3.4028234663852886e38f;
constexpr FLOAT32 I32_MIN = -2147483648.0f;
// The largest 32-bit float below 2^31. 2147483647 has no exact float and would round up to
// 2147483648, which no INT32 can hold.
constexpr FLOAT32 I32_MAX = 2147483520.0f;
constexpr INT32 BOOL = param_type::Bool;
constexpr INT32 I32 = param_type::Int32;
constexpr INT32 FP32 = param_type::Fp32;
constexpr INT32 SYM = param_type::Symbolic;
constexpr INT32 LOCK = PARAM_TYPE_LOCKED;

// The stored value is the index into these names, so a row's max must be the name count less one:
// 3 here, 7 for the images, 1 for the qualities.
const char* const bandwidth_names[] = {"100%", "50%", "25%", "12%"};
const char* const image_names[] = {"No",        "Left Raw",        "Left Rectified", "Left Edge",
                                   "Right Raw", "Right Rectified", "Right Edge",     "Depth Image"};
const char* const quality_names[] = {"Standard", "Enhanced"};

// ROW(storage, type, name, default, initial, min, max[, on_change, options])
#define TRICLOPS_UI_ROWS(ROW) \
    ROW(&o->serial_number, I32 | LOCK, "serial_number", 0, 0, I32_MIN, I32_MAX) \
    ROW(&o->bandwidth_use, SYM, "bandwidth_use", 1, 0, 0, 3, nullptr, bandwidth_names) \
    ROW(&o->image_type, SYM, "image_type", 1, 0, 0, 7, nullptr, image_names) \
    ROW(&o->image_2_type, SYM, "image_2_type", 1, 0, 0, 7, nullptr, image_names) \
    ROW(&o->image_2_bind, I32, "image_2_bind", 1, 0, 0, I32_MAX) \
    ROW(&o->image_3_type, SYM, "image_3_type", 1, 0, 0, 7, nullptr, image_names) \
    ROW(&o->image_3_bind, I32, "image_3_bind", 1, 0, 0, I32_MAX) \
    ROW(&o->disp_min, FP32, "disp_min", 1, 0, -F_MAX, F_MAX) \
    ROW(&o->disp_max, FP32, "disp_max", 0, 1, -F_MAX, F_MAX) \
    ROW(&o->stereo_resolution_x, I32, "stereo_resolution_x", 1, 320, 1, 640) \
    ROW(&o->stereo_resolution_y, I32, "stereo_resolution_y", 1, 240, 1, 480) \
    ROW(&o->disparity_min, I32, "disparity_min", 6, 6, 0, I32_MAX) \
    ROW(&o->disparity_max, I32, "disparity_max", 16, 16, 0, I32_MAX) \
    ROW(&o->stereo_quality, SYM, "stereo_quality", 1, 0, 0, 1, nullptr, quality_names) \
    ROW(&o->stereo_mask, I32, "stereo_mask", 11, 11, 0, I32_MAX) \
    ROW(&o->edge_correlation, BOOL, "edge_correlation", 1, 0, 0, 1) \
    ROW(&o->edge_mask, I32, "edge_mask", 11, 11, 0, I32_MAX) \
    ROW(&o->sub_pixel_interpolation, BOOL, "sub_pixel_interpolation", 1, 0, 0, 1) \
    ROW(&o->sub_pixel_interpolation_strict, BOOL, "sub_pixel_interpolation_strict", 1, 0, 0, 1) \
    ROW(&o->sub_pixel_interpolation_mapping, I32, "sub_pixel_interpolation_mapping", 1, 1, 0, 255) \
    ROW(&o->surface_validation, BOOL, "surface_validation", 1, 0, 0, 1) \
    ROW(&o->surface_validation_size, I32, "surface_validation_size", 200, 200, 1, I32_MAX) \
    ROW(&o->surface_validation_difference, FP32, "surface_validation_difference", 1, 0.5f, 0, F_MAX) \
    ROW(&o->surface_validation_mapping, I32, "surface_validation_mapping", 1, 0, 0, 255) \
    ROW(&o->texture_validation, BOOL, "texture_validation", 1, 0, 0, 1) \
    ROW(&o->texture_validation_threshold, FP32, "texture_validation_threshold", 1, 0.5f, 0, 128) \
    ROW(&o->texture_validation_mapping, I32, "texture_validation_mapping", 1, 0, 0, 255) \
    ROW(&o->uniqueness_validation, BOOL, "uniqueness_validation", 1, 0, 0, 1) \
    ROW(&o->uniqueness_validation_threshold, FP32, "uniqueness_validation_threshold", 1, 0.5f, 0, 10) \
    ROW(&o->uniqueness_validation_mapping, I32, "uniqueness_validation_mapping", 1, 0, 0, 255) \
    ROW(&o->backforth_validation, BOOL, "backforth_validation", 1, 0, 0, 1) \
    ROW(&o->backforth_validation_mapping, I32, "backforth_validation_mapping", 1, 0, 0, 255)

// Drops the storage column and keeps the rest as one initializer per row, so no object is needed
// to build the table.
const c_param_def triclops_ui_params[] = {
#define TRICLOPS_UI_DEF(storage, ...) {__VA_ARGS__},
    TRICLOPS_UI_ROWS(TRICLOPS_UI_DEF)
#undef TRICLOPS_UI_DEF
};
// A row added to or taken from the list must change PARAM_NB in the header too, or the build stops
// here.
static_assert(std::size(triclops_ui_params) == c_triclops_ui::PARAM_NB);

}  // namespace

c_factory_base* c_triclops_ui::get_factory()
{
    // Built on the first call and shared by every later one, so it is ready even when another
    // file's static initialization asks for it.
    static c_factory<c_triclops_ui> factory("triclops_ui", c_obj_ui::get_factory(), "Capture Triclops",
                                            "cap_triclops", nullptr);
    return &factory;
}

c_triclops_ui::c_triclops_ui(c_factory_base* factory) : c_obj_ui(factory)
{
    serial_number = 0;
    param_init_with(triclops_ui_params, PARAM_NB);
}

c_triclops_ui::~c_triclops_ui() = default;

void c_triclops_ui::param_bind()
{
    c_triclops_ui* const o = this;
    // Entry i is the address of the field described by triclops_ui_params[i]. The cast to void*
    // loses the field's type, so the type column must agree with the declaration by hand: BOOL for
    // bool, FP32 for FLOAT32, I32 or SYM for INT32.
    void* const values[] = {
#define TRICLOPS_UI_VALUE(storage, ...) static_cast<void*>(storage),
        TRICLOPS_UI_ROWS(TRICLOPS_UI_VALUE)
#undef TRICLOPS_UI_VALUE
    };
    static_assert(std::size(values) == PARAM_NB);
    // The smaller count limits the loop, so neither the parameter list nor the address array is
    // read past its end.
    const INT32 n = _params.nb < PARAM_NB ? _params.nb : PARAM_NB;
    for (INT32 i = 0; i < n; ++i)
        _params.get_param(i)->value = values[i];
}

void c_triclops_ui::param_attach() {}
