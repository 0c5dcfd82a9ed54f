// The GL layer's part of the GL preferences: the rows' descriptions and their
// binding to the GL settings, both made from gol/core/gol_settings_rows.h,
// and the two refreshes, plugged into files/pref/gol_ui.h at start. View thread
// only.
#include "gol/core/gol_ui_rows.h"

#include "files/pref/gol_ui.h"
#include "gol/core/gol_caps.h"
#include "gol/core/gol_error.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_start.h"
#include "object/param.h"

namespace {

constexpr FLOAT32 FP32_SPAN = 3.4028235e38f;
constexpr FLOAT32 INT32_LOW = -2147483648.0f;
// The largest single-precision value below 2^31.
constexpr FLOAT32 INT32_HIGH = 2147483520.0f;

constexpr INT32 GROUP = param_type::Group_closed | PARAM_TYPE_NOT_SAVED;
constexpr INT32 GROUP_OPEN = param_type::Group | PARAM_TYPE_NOT_SAVED;
constexpr INT32 BOOL = param_type::Bool;
constexpr INT32 BOOL_R = param_type::Bool | PARAM_TYPE_LOCKED;
constexpr INT32 INT_R = param_type::Int32 | PARAM_TYPE_LOCKED;
constexpr INT32 FP32 = param_type::Fp32;
constexpr INT32 FP32_R = param_type::Fp32 | PARAM_TYPE_LOCKED;
constexpr INT32 DOUBLE_R = param_type::Double | PARAM_TYPE_LOCKED;
constexpr INT32 STR_R = param_type::String | PARAM_TYPE_LOCKED;
constexpr INT32 SYM = param_type::Symbolic;

const char* const bounding_box_names[] = {
    "OFF", "radius by layer", "radius by object", "bbox by layer", "bbox by object",
};
const char* const texture_format_names[] = {"Default", "int8", "int16", "fp16", "fp32"};
// The GL filters; magnification takes only the first two.
const char* const filter_names[] = {
    "NEAREST",
    "LINEAR",
    "NEAREST_MIPMAP_NEAREST",
    "LINEAR_MIPMAP_NEAREST",
    "NEAREST_MIPMAP_LINEAR",
    "LINEAR_MIPMAP_LINEAR",
};

// Columns: type, name, default, initial value, minimum, maximum, change
// function, options. A group title's default is its member count.
const c_param_def gol_ui_params[] = {
#define GOL_GROUP_ROW(title, count, type) {type, title, count, count, 0, 0},
#define GOL_SETTING(ctype, name, initial, type, def, row_initial, min, max, options) \
    {type, #name, def, row_initial, min, max, nullptr, options},
#define GOL_SHOWN(name, type, def, row_initial, min, max, options, storage) \
    {type, #name, def, row_initial, min, max, nullptr, options},
#define GOL_PLAIN(ctype, name, initial)
#include "gol/core/gol_settings_rows.h"
};

constexpr INT32 GOL_UI_PARAM_NB = static_cast<INT32>(sizeof gol_ui_params / sizeof gol_ui_params[0]);
static_assert(GOL_UI_PARAM_NB == c_gol_ui::PARAM_NB);

// What the two constant rows show. Kept apart from the constants so that no
// write through a parameter can reach them; param_bind restores them.
INT32 texture_unit_nb_max_GOL_shown = GOL::TEXTURE_UNIT_NB_MAX_GOL;
INT32 texture_sampler_nb_max_GOL_shown = GOL::TEXTURE_SAMPLER_NB_MAX_GOL;

const c_param_def* gol_ui_rows()
{
    return gol_ui_params;
}

void gol_ui_bind(c_gol_ui& ui)
{
    using namespace GOL;
    texture_unit_nb_max_GOL_shown = TEXTURE_UNIT_NB_MAX_GOL;
    texture_sampler_nb_max_GOL_shown = TEXTURE_SAMPLER_NB_MAX_GOL;
    void* const values[] = {
#define GOL_GROUP_ROW(title, count, type) nullptr,
#define GOL_SETTING(ctype, name, initial, type, def, row_initial, min, max, options) &name,
#define GOL_SHOWN(name, type, def, row_initial, min, max, options, storage) &storage,
#define GOL_PLAIN(ctype, name, initial)
#include "gol/core/gol_settings_rows.h"
    };
    static_assert(sizeof values / sizeof values[0] == GOL_UI_PARAM_NB);
    for (INT32 i = 0; i < GOL_UI_PARAM_NB; ++i)
        ui.row_bind(i, values[i]);
}

void gol_ui_caps_update()
{
    GOL::update_caps();
    GOL::debug_output_update();
}

}  // namespace

void gol_ui_plug()
{
    gol_ui_services.rows = &gol_ui_rows;
    gol_ui_services.bind = &gol_ui_bind;
    gol_ui_services.info_update = &GOL::gpu_memory_update;
    gol_ui_services.caps_update = &gol_ui_caps_update;
}
