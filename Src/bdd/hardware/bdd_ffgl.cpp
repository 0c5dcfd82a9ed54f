// The FreeFrame host module: its factory and parameter table, the plug-in loading. View
// thread only.
#include "bdd/hardware/hardware_modules.h"

#include <iterator>
#include <cstring>

#include "bdd/bdd_catalogue.h"
#include "bdd/bdd_rows.h"

namespace {

using namespace bdd_rows;

#define FFGL_ROWS(ROW) \
    BDD_HEAD_ROWS(ROW) \
    ROW(&_active, Bool, "active", 1, 0, 0, 1, nullptr, 0) \
    ROW(&plugin_path, Reference, "plugin_filename", 0, 0, 0, 0, nullptr, LOCAL_ONLY) \
    ROW(&plugin_name, String, "plugin_name", 0, 0, 0, 0, nullptr, LOCKED) \
    ROW(&plugin_version, String, "plugin_version", 0, 0, 0, 0, nullptr, LOCKED) \
    ROW(&plugin_type, String, "plugin_type", 0, 0, 0, 0, nullptr, LOCKED) \
    ROW(&plugin_cap, String, "plugin_cap", 0, 0, 0, 0, nullptr, LOCKED) \
    ROW(&plugin_input_min, Int32, "plugin_input_min", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&plugin_input_max, Int32, "plugin_input_max", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&plugin_set_time, Bool, "plugin_set_time", 0, 0, 0, 1, nullptr, LOCKED) \
    ROW(&frame_dst, Int32, "frame_dst", 1, 0, 0, I_MAX, nullptr, 0) \
    ROW(nullptr, Group_closed, "Plugin_param...", 32, 0, 0, 0, nullptr, KEPT) \
    ROW(&param_names[0], String, "plugin_param_name_01", 0, 0, 0, 0, nullptr, LOCKED) \
    ROW(&param_values[0], Fp32, "plugin_param_value_01", 0, 1, 0, 1, nullptr, 0) \
    ROW(&param_names[1], String, "plugin_param_name_02", 0, 0, 0, 0, nullptr, LOCKED) \
    ROW(&param_values[1], Fp32, "plugin_param_value_02", 0, 1, 0, 1, nullptr, 0) \
    ROW(&param_names[2], String, "plugin_param_name_03", 0, 0, 0, 0, nullptr, LOCKED) \
    ROW(&param_values[2], Fp32, "plugin_param_value_03", 0, 1, 0, 1, nullptr, 0) \
    ROW(&param_names[3], String, "plugin_param_name_04", 0, 0, 0, 0, nullptr, LOCKED) \
    ROW(&param_values[3], Fp32, "plugin_param_value_04", 0, 1, 0, 1, nullptr, 0) \
    ROW(&param_names[4], String, "plugin_param_name_05", 0, 0, 0, 0, nullptr, LOCKED) \
    ROW(&param_values[4], Fp32, "plugin_param_value_05", 0, 1, 0, 1, nullptr, 0) \
    ROW(&param_names[5], String, "plugin_param_name_06", 0, 0, 0, 0, nullptr, LOCKED) \
    ROW(&param_values[5], Fp32, "plugin_param_value_06", 0, 1, 0, 1, nullptr, 0) \
    ROW(&param_names[6], String, "plugin_param_name_07", 0, 0, 0, 0, nullptr, LOCKED) \
    ROW(&param_values[6], Fp32, "plugin_param_value_07", 0, 1, 0, 1, nullptr, 0) \
    ROW(&param_names[7], String, "plugin_param_name_08", 0, 0, 0, 0, nullptr, LOCKED) \
    ROW(&param_values[7], Fp32, "plugin_param_value_08", 0, 1, 0, 1, nullptr, 0) \
    ROW(&param_names[8], String, "plugin_param_name_09", 0, 0, 0, 0, nullptr, LOCKED) \
    ROW(&param_values[8], Fp32, "plugin_param_value_09", 0, 1, 0, 1, nullptr, 0) \
    ROW(&param_names[9], String, "plugin_param_name_10", 0, 0, 0, 0, nullptr, LOCKED) \
    ROW(&param_values[9], Fp32, "plugin_param_value_10", 0, 1, 0, 1, nullptr, 0) \
    ROW(&param_names[10], String, "plugin_param_name_11", 0, 0, 0, 0, nullptr, LOCKED) \
    ROW(&param_values[10], Fp32, "plugin_param_value_11", 0, 1, 0, 1, nullptr, 0) \
    ROW(&param_names[11], String, "plugin_param_name_12", 0, 0, 0, 0, nullptr, LOCKED) \
    ROW(&param_values[11], Fp32, "plugin_param_value_12", 0, 1, 0, 1, nullptr, 0) \
    ROW(&param_names[12], String, "plugin_param_name_13", 0, 0, 0, 0, nullptr, LOCKED) \
    ROW(&param_values[12], Fp32, "plugin_param_value_13", 0, 1, 0, 1, nullptr, 0) \
    ROW(&param_names[13], String, "plugin_param_name_14", 0, 0, 0, 0, nullptr, LOCKED) \
    ROW(&param_values[13], Fp32, "plugin_param_value_14", 0, 1, 0, 1, nullptr, 0) \
    ROW(&param_names[14], String, "plugin_param_name_15", 0, 0, 0, 0, nullptr, LOCKED) \
    ROW(&param_values[14], Fp32, "plugin_param_value_15", 0, 1, 0, 1, nullptr, 0) \
    ROW(&param_names[15], String, "plugin_param_name_16", 0, 0, 0, 0, nullptr, LOCKED) \
    ROW(&param_values[15], Fp32, "plugin_param_value_16", 0, 1, 0, 1, nullptr, 0) \

// The factory first, then the table: at exit the table goes first.
c_factory_base* const ffgl_factory = c_bdd_ffgl::get_factory();
const c_param_def ffgl_rows[] = {FFGL_ROWS(BDD_ROW_DEF)};
static_assert(std::size(ffgl_rows) == c_bdd_ffgl::ROW_NB, "one row per parameter");

}  // namespace

BDD_CATALOGUE_FACTORY(c_bdd_ffgl, c_bdd, "bdd_ffgl", "FreeFrame Plugin", "FreeFrame", "sub_menu=\"Special\";")

c_bdd_ffgl::c_bdd_ffgl(c_factory_base* factory) : c_bdd(factory)
{
    param_init_with(ffgl_rows, ROW_NB);
}

void c_bdd_ffgl::param_bind()
{
    if (_params.data == nullptr)
        return;
    attach_layer_params();
    void* const values[] = {FFGL_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, ROW_NB);
}

c_bdd_ffgl::~c_bdd_ffgl()
{
    plugin.Unload();
}

void c_bdd_ffgl::update()
{
    if (plugin.is_loaded() || (tried && std::strcmp(path_tried.c_str(), plugin_path.c_str()) == 0))
        return;
    tried = true;
    path_tried.set(plugin_path.c_str());
    plugin.Load(plugin_path.c_str());
}
