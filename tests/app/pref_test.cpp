// The preferences object: its table row by row, the start and default
// values, the limits, the bindings to the settings, the links, the trigger
// rows, the masters, and the round trip through its parameter file.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/action.h"
#include "app/app_settings.h"
#include "app/pref_plug.h"
#include "object/class_registry_hold.h"
#include "object/cpu.h"
#include "base/mem.h"
#include "base/mem_copy.h"
#include "base/o_str.h"
#include "base/print.h"
#include "base/vec.h"
#include "bdd/bdd_factory.h"
#include "bdd/curve/bdd_line_3d_master.h"
#include "bdd/deformer/deformer.h"
#include "bdd/gl/gl_module_settings.h"
#include "bdd/hardware/web_settings.h"
#include "bdd/image/face_detect_settings.h"
#include "bdd/simulation/master_boid.h"
#include "capture/capture_report.h"
#include "device/xps.h"
#include "draw/font_settings.h"
#include "files/dir.h"
#include "files/file.h"
#include "files/file_master.h"
#include "files/process.h"
#include "files/env/quit.h"
#include "files/pref/pref.h"
#include "files/sound_alert.h"
#include "gol/shader/shader_master.h"
#include "image/image_settings.h"
#include "image/img_master.h"
#include "lua/lua_master.h"
#include "net/net_settings.h"
#include "object/connex.h"
#include "object/cpu.h"
#include "object/factory.h"
#include "object/obj.h"
#include "object/obj_file.h"
#include "object/object_model_fixture.h"
#include "object/param.h"
#include "object/param_file.h"
#include "object/registry.h"
#include "object/root.h"
#include "object/speed.h"
#include "files/scratch_folder.h"
#include "sound/sound_settings.h"
#include "tree/compute_master.h"
#include "tree/layer.h"
#include "tree/layers.h"
#include "tree/update_settings.h"
#include "ui/display_info.h"
#include "ui/power_master.h"
#include "ui/print_master.h"
#include "files/ui_settings.h"
#include "ui/dadozidi.h"
#include "video/tex_video_master.h"
#include "video/texture_flux_master.h"
#include "base/print_probe.h"
#include "render/render_state_helpers.h"

namespace {

// ---------------------------------------------------------------------------
// The expected table

constexpr double I32_MIN = -2147483648.0;
// The largest FLOAT32 below 2^31. Between 2^30 and 2^31 neighbouring floats lie 128 apart, so the
// limit is 2147483648 - 128 = 2147483520. The real INT32 maximum, 2147483647, would round up to
// 2147483648 as a float and no longer fit in an INT32. The rows' limits are compared as floats.
constexpr double I32_MAX = 2147483520.0;
// 2^32, one more than the largest UINT32: 4294967295 has no exact float and rounds up to this
// value.
constexpr double U32_MAX = 4294967296.0;
constexpr double F32_MAX = 3.4028234663852886e38;

// What a row holds. Symbolic shows a name for its number; Symbolic_zero has a name for 0 and shows
// other numbers as digits. Group is a title that starts folded, Group_open one that starts
// unfolded. Link carries an attached object in place of a value.
enum class kind { Bool, Int32, UInt32, Fp32, String, Symbolic, Symbolic_zero, Group, Group_open, Link };

// One expected row of the preferences table. The position in the list matters as much as the
// fields, because the rows are compared with the object's parameters index by index.
struct row {
    kind k;
    const char* name;
    bool read_only;
    // def is what the default action sets and ina what a new object starts with; they usually
    // differ, so a test can tell which one was applied. For group titles def holds the member
    // count. The four are doubles, so that one struct serves integer, unsigned and float rows, and
    // are cast to float when compared.
    double def, ina, min, max;
    void* value;                        // the setting the row edits (null: none)
    std::vector<std::string> names;     // symbolic names, or {start, default} texts
};

// A Bool row: the default is the opposite of the start value.
row B(const char* name, int ina, void* value)
{
    // Deriving the default from the start value keeps the two different for every editable Bool:
    // menu_allow starts at 1 and so has default 0, edit starts at 0 and has default 1. A reset
    // that misses a row therefore shows up.
    return {kind::Bool, name, false, ina ? 0.0 : 1.0, (double)ina, 0, 1, value, {}};
}
// Read-only rows display state that other code writes. Their start and default are 0 in the
// description, but the value tests skip them, since nothing sets the underlying variable to those
// numbers.
row BR(const char* name, void* value)
{
    return {kind::Bool, name, true, 0, 0, 0, 1, value, {}};
}
// The default comes before the start value in the arguments. image_save_index is given 1, 0, 0,
// 999999: default 1, start 0, then the range 0 to 999999. Swapping the first two still compiles
// and gives a wrong expectation.
row I(const char* name, double def, double ina, double min, double max, void* value)
{
    return {kind::Int32, name, false, def, ina, min, max, value, {}};
}
row IR(const char* name, void* value)
{
    return {kind::Int32, name, true, 0, 0, I32_MIN, I32_MAX, value, {}};
}
row UR(const char* name, void* value)
{
    return {kind::UInt32, name, true, 0, 0, 0, U32_MAX, value, {}};
}
row F(const char* name, double def, double ina, double min, double max, void* value)
{
    return {kind::Fp32, name, false, def, ina, min, max, value, {}};
}
row FR(const char* name, void* value)
{
    return {kind::Fp32, name, true, 0, 0, -F32_MAX, F32_MAX, value, {}};
}
row SR(const char* name, void* value)
{
    return {kind::String, name, true, 0, 0, 0, 0, value, {}};
}
// The count takes in everything nested below the title, inner titles included. Cursor... with 6
// members adds 7 to UI..., its own title being one of them. UI... reaches 63 as 7 for the cursor,
// 10 single rows, 16 for Mouse..., 14 for Mouse_out... and 16 for Keyboard....
row G(const char* name, int members)
{
    return {kind::Group, name, false, (double)members, 0, 0, 0, nullptr, {}};
}
row GO(const char* name, int members)
{
    return {kind::Group_open, name, false, (double)members, 0, 0, 0, nullptr, {}};
}
row L(const char* name)
{
    return {kind::Link, name, false, 0, 0, 0, 0, nullptr, {}};
}

// The index is the value: 0 reads "none", 1 "rotate", 12 the last entry. There are 13 names, which
// matches the maximum of 12 on the two move rows, so a name added here needs that maximum raised
// as well.
const std::vector<std::string> move_names = {"none",         "rotate",          "scale",
                                             "translate",    "map scale",       "param",
                                             "move dolly",   "scroll param",    "bdd do",
                                             "ortho",        "map move origin", "param confirm waiting",
                                             "scroll param confirm waiting"};

// The rows as the preferences' description gives them, in order. The
// shift, ctrl and alt rows are bound to the object's own fields: their value
// is checked apart.
std::vector<row> expected_rows()
{
    // Adding a row means three changes together: the row itself in its place, the count of each
    // group that encloses it, and the total of 275 in RowsMatchTheTable. A null value pointer in a
    // row that holds a value means that its binding is not compared with a known address; the
    // tests then ask just for a non-null one.
    return {
        L("CPU->"),
        G("OS...", 3),
        SR("os_vendor", os_vendor),
        SR("os_name", os_name),
        BR("os_windows_8_or_More", &os_windows_8_or_More),
        L("Executable->"),
        G("Dll Versions...", 6),
        SR("gflsdk_version", &gflsdk_version),
        SR("gflsdk_libformat", &gflsdk_libformat),
        SR("freeimage_version", &freeimage_version),
        SR("triclops_version", &triclops_version),
        SR("flycapture_version", &flycapture_version),
        B("dll_print_trig", 1, &dll_print_trig),
        L("Graphics Open Library->"),
        L("Shader->"),
        L("Camera Master->"),
        L("Dadozidi->"),
        // UI
        G("UI...", 63),
        G("Cursor...", 6),
        B("cursor_hide_in_render", 0, &cursor_hide_in_render),
        B("cursor_hide_when_static", 0, &cursor_hide_when_static),
        F("cursor_hide_delay", 0, 30, -F32_MAX, F32_MAX, &cursor_hide_delay),
        B("cursor_locked", 0, &cursor_locked),
        B("cursur_force_update_always", 0, &cursur_force_update_always),
        BR("cursor_visible", &cursor_visible),
        B("menu_allow", 1, &menu_allow),
        B("edit", 0, &edit),
        B("camera_edit", 0, &camera_edit),
        BR("camera_editing", &camera_editing),
        {kind::Symbolic, "move_type", true, 0, 0, 0, 12, &move_type, move_names},
        {kind::Symbolic, "move_left_type", true, 0, 0, 0, 12, &move_left_type, move_names},
        FR("ui_value_x", &ui_value_x),
        FR("ui_value_y", &ui_value_y),
        F("ui_camera_inter", 1, 0, 0, 1, &ui_camera_inter),
        FR("ui_param_value_out", &ui_param_value_out),
        G("Mouse...", 15),
        F("mouse_click_double_interval", 0.2, 0.5, 0, 5, &mouse_click_double_interval),
        B("mouse_motion_generate_click", 0, &mouse_motion_generate_click),
        B("mouse_slider_turn", 1, &mouse_slider_turn),
        B("mouse_two_button", 0, &mouse_two_button),
        F("mouse_wheel_factor", 1, 4, 0, F32_MAX, &mouse_wheel_factor),
        F("mouse_multiplier", 8, 4, 1, F32_MAX, &mouse_multiplier),
        F("mouse_sensitivity", 1.2, 1, 0.001, F32_MAX, &mouse_sensitivity),
        F("mouse_sensitivity_rotation", 0.125, 1, -F32_MAX, F32_MAX, &mouse_sensitivity_by_mode[0]),
        F("mouse_sensitivity_scale", 0.125, 1, -F32_MAX, F32_MAX, &mouse_sensitivity_by_mode[1]),
        F("mouse_sensitivity_translation_xy", 0.125, 1, -F32_MAX, F32_MAX, &mouse_sensitivity_by_mode[2]),
        F("mouse_sensitivity_map", 0.125, 1, -F32_MAX, F32_MAX, &mouse_sensitivity_by_mode[3]),
        F("mouse_sensitivity_param", 0.125, 1, -F32_MAX, F32_MAX, &mouse_sensitivity_by_mode[4]),
        F("mouse_sensitivity_translation_z", 0.125, 1, -F32_MAX, F32_MAX, &mouse_sensitivity_by_mode[5]),
        F("mouse_sensitivity_scroll", 0.125, 1, -F32_MAX, F32_MAX, &mouse_sensitivity_by_mode[6]),
        F("mouse_sensitivity_bdd", 0.125, 1, -F32_MAX, F32_MAX, &mouse_sensitivity_by_mode[7]),
        G("Mouse_out...", 13),
        BR("mouse_button_left", &mouse_button_left),
        BR("mouse_button_middle", &mouse_button_middle),
        BR("mouse_button_right", &mouse_button_right),
        BR("mouse_wheel_up", &mouse_wheel_up),
        BR("mouse_wheel_down", &mouse_wheel_down),
        IR("mouse_x", &mouse_x),
        IR("mouse_y", &mouse_y),
        IR("mouse_start_x", &mouse_start_x),
        IR("mouse_start_y", &mouse_start_y),
        FR("mouse_focus_x", &mouse_focus_x),
        FR("mouse_focus_y", &mouse_focus_y),
        FR("mouse_focus_start_x", &mouse_focus_start_x),
        FR("mouse_focus_start_y", &mouse_focus_start_y),
        G("Keyboard...", 15),
        {kind::Symbolic, "keyboard_country", false, 1, 0, 0, 4, &keyboard_country,
         {"France", "UK", "Mac/France", "Mac/US", ""}},
        B("numeric_pad_flying", 0, &numeric_pad_flying),
        B("numeric_pad_flying_sliding", 0, &numeric_pad_flying_sliding),
        I("slide_index", 1, 0, I32_MIN, I32_MAX, &slide_index),
        B("keyboard_alphabet_for_ui", 1, &keyboard_alphabet_for_ui),
        B("keyboard_alphabet_for_trax", 1, &keyboard_alphabet_for_trax),
        IR("keyboard_alphabet_out", &keyboard_alphabet_out),
        B("keyboard_ascii_for_trax", 1, &keyboard_ascii_for_trax),
        IR("keyboard_ascii_out", &keyboard_ascii_out),
        B("keyboard_special_for_trax", 1, &keyboard_special_for_trax),
        IR("keyboard_special_out", &keyboard_special_out),
        BR("keyboard_shift", nullptr),
        BR("keyboard_ctrl", nullptr),
        BR("keyboard_alt", nullptr),
        IR("keyboard_double_alt", &keyboard_double_alt),
        // Render
        G("Render...", 17),
        G("Viewport...", 4),
        L("viewport_render->"),
        L("viewport_focus->"),
        L("viewport_info->"),
        L("viewport_curve->"),
        B("multiple_draw_allow", 1, &multiple_draw_allow),
        F("camera_format_factor", 0, 1, 0, F32_MAX, &camera_format_factor),
        B("clean_focus", 1, &clean_focus),
        B("clean_render", 0, &clean_render),
        B("clean_render_menu", 0, &clean_render_menu),
        B("clean_render_from_right", 1, &clean_render_from_right),
        I("clean_render_x_offset", 25, 0, I32_MIN, I32_MAX, &clean_render_x_offset),
        B("clean_render_from_top", 1, &clean_render_from_top),
        I("clean_render_y_offset", 25, 0, I32_MIN, I32_MAX, &clean_render_y_offset),
        I("camera_format_custom_x", 320, 1024, 1, I32_MAX, &camera_format_custom_x),
        I("camera_format_custom_y", 240, 768, 1, I32_MAX, &camera_format_custom_y),
        F("camera_format_custom_factor", 0, 1, 0, F32_MAX, &camera_format_custom_factor),
        // Window
        G("Window...", 26),
        BR("fullscreen", &fullscreen),
        {kind::Symbolic_zero, "fullscreen_mode", false, 1, 0, 0, U32_MAX, &fullscreen_mode, {"All"}},
        B("fullscreen_set_trig", 0, &fullscreen_set_trig),
        B("fullscreen_flip_trig", 0, &fullscreen_flip_trig),
        IR("window_x", &app_window_rect.x),
        IR("window_y", &app_window_rect.y),
        IR("window_size_x", &app_window_rect.width),
        IR("window_size_y", &app_window_rect.height),
        B("window_push_trig", 0, &window_push_trig),
        B("window_pop_trig", 0, &window_pop_trig),
        B("window_set_notopmost_trig", 0, &window_set_notopmost_trig),
        B("window_set_topmost_trig", 0, &window_set_topmost_trig),
        B("console_push_trig", 0, &console_push_trig),
        B("console_pop_trig", 0, &console_pop_trig),
        B("console_minimize_trig", 0, &console_minimize_trig),
        B("console_restore_trig", 0, &console_restore_trig),
        I("window_border_x", 32, 0, I32_MIN, I32_MAX, &window_border_x),
        I("window_border_y", 32, 25, I32_MIN, I32_MAX, &window_border_y),
        B("window_force", 0, &window_force),
        B("window_force_trig", 0, &window_force_trig),
        I("window_force_x", 32, 0, I32_MIN, I32_MAX, &window_force_x),
        I("window_force_y", 32, 0, I32_MIN, I32_MAX, &window_force_y),
        I("window_force_size_x", 640, 320, I32_MIN, I32_MAX, &window_force_size_x),
        I("window_force_size_y", 480, 240, I32_MIN, I32_MAX, &window_force_size_y),
        I("window_cam_format_x", 0, 16, I32_MIN, I32_MAX, &window_cam_format_x),
        I("window_cam_format_y", 0, 16, I32_MIN, I32_MAX, &window_cam_format_y),
        // Image Save
        G("Image Save...", 10),
        B("image_save_trig", 0, &image_save_trig),
        B("image_save_from_texture", 0, &image_save_from_texture),
        I("image_save_from_texture_bind", 1, 0, 0, I32_MAX, &image_save_from_texture_bind),
        {kind::Symbolic, "image_save_format", false, 1, 0, 0, 6, &image_save_format,
         {"tga", "png", "jpg", "tif", "exr", "yuv", "cpp", "dds", "qvktc", "sgi", "default"}},
        F("image_save_compression", 1, 0, 0, 1, &image_save_compression),
        B("image_save_compo_in_alpha", 0, &image_save_compo_in_alpha),
        B("image_save_tga_grey", 0, &image_save_tga_grey),
        {kind::String, "image_save_dir", false, 0, 0, 0, 0, &image_save_dir, {"..", "../.."}},
        B("image_save_filename_with_date", 1, &image_save_filename_with_date),
        I("image_save_index", 1, 0, 0, 999999, &image_save_index),
        // Image Refresh
        G("Image Refresh...", 8),
        B("image_2d_refresh", 0, &image_refresh_2d.refresh),
        I("image_2d_refresh_start", 1, 0, 0, I32_MAX, &image_refresh_2d.start),
        I("image_2d_refresh_stop", 1, 0, 0, I32_MAX, &image_refresh_2d.stop),
        F("image_2d_refresh_freq", 0, 1, 0, F32_MAX, &image_refresh_2d.freq),
        B("image_3d_refresh", 0, &image_refresh_3d.refresh),
        I("image_3d_refresh_start", 1, 0, 0, I32_MAX, &image_refresh_3d.start),
        I("image_3d_refresh_stop", 1, 0, 0, I32_MAX, &image_refresh_3d.stop),
        F("image_3d_refresh_freq", 0, 1, 0, F32_MAX, &image_refresh_3d.freq),
        // Memory
        G("Memory...", 22),
        B("cpy_use_movsb", 0, &cpy_use_movsb),
        B("cpy_use_avx2", 1, &cpy_use_avx2),
        B("cpy_use_sse41", 1, &cpy_use_sse41),
        B("cpy_use_cache_L2_size", 1, &cpy_use_cache_L2_size),
        B("cpy_use_cache_L3_size", 1, &cpy_use_cache_L3_size),
        B("cpy_parallel", 1, &cpy_parallel),
        I("cpy_parallel_thread_nb", 8, 4, 0, I32_MAX, &cpy_parallel_thread_nb),
        B("check_memory", 0, &check_memory),
        IR("check_memory_count", &check_memory_count),
        B("check_heap", 0, &check_heap),
        IR("check_heap_count", &check_heap_count),
        IR("working_set_size_MB", &working_set_size_MB),
        IR("working_set_size_peak_MB", &working_set_size_peak_MB),
        IR("memblock_nb", &memblock_nb),
        IR("malloc_count", &malloc_count),
        IR("malloc_aligned_count", &malloc_aligned_count),
        IR("realloc_count", &realloc_count),
        IR("realloc_aligned_count", &realloc_aligned_count),
        IR("free_count", &free_count),
        IR("free_aligned_count", &free_aligned_count),
        IR("alloca_count", &alloca_count),
        IR("calloc_count", &calloc_count),
        // Trax Midi OSC Net
        G("Trax Midi OSC Net...", 16),
        B("traxs_global_update", 1, &traxs_global_update),
        B("traxs_module_update", 1, &traxs_module_update),
        B("traxs_layers_update", 1, &traxs_layers_update),
        I("osc_net_dst_0", 1, 0, 0, 16, &osc_net_dst[0]),
        I("osc_net_dst_1", 1, 0, 0, 16, &osc_net_dst[1]),
        I("osc_net_dst_2", 1, 0, 0, 16, &osc_net_dst[2]),
        I("osc_net_dst_3", 1, 0, 0, 16, &osc_net_dst[3]),
        I("midi_net_dst", 1, 0, 0, 16, &midi_net_dst),
        B("midi_hack_send_as_maxmsp", 0, &midi_hack_send_as_maxmsp),
        B("midi_send_to_net", 0, &midi_send_to_net),
        B("midi_receive_from_net", 0, &midi_receive_from_net),
        I("print_net_dst", 1, 0, 0, 16, &print_net_dst),
        B("print_send_to_net", 0, &print_send_to_net),
        B("print_receive_from_net", 0, &print_receive_from_net),
        B("neat_done_with_midi", 0, &neat_done_with_midi),
        B("midi_done_with_neat", 0, &midi_done_with_neat),
        // Verbose
        G("Verbose...", 24),
        B("verbose_bdd_clear_screen", 0, &verbose_bdd_clear_screen),
        B("verbose_layer", 0, &verbose_layer),
        B("verbose_image_missing", 1, &verbose_image_missing),
        B("verbose_event_sys", 0, &verbose_event_sys),
        B("verbose_event", 0, &verbose_event),
        B("verbose_param", 0, &param_verbose),
        B("verbose_keyboard", 0, &verbose_keyboard),
        B("verbose_mouse", 0, &verbose_mouse),
        B("verbose_callback", 0, &verbose_callback),
        B("verbose_callback_display", 0, &verbose_callback_display),
        B("verbose_callback_idle", 0, &verbose_callback_idle),
        B("verbose_callback_mouse", 0, &verbose_callback_mouse),
        B("verbose_callback_mouse_move", 0, &verbose_callback_mouse_move),
        B("verbose_dialog", 0, &verbose_dialog),
        B("verbose_directory_default", 0, &verbose_directory_default),
        B("verbose_load", 0, &verbose_load),
        B("verbose_save", 0, &verbose_save),
        B("verbose_memory", 0, &verbose_memory),
        I("verbose_memory_size_min", 64, 0, 0, I32_MAX, &verbose_memory_size_min),
        B("verbose_fft", 0, &fft_verbose),
        B("verbose_capture", 0, &capture_verbose),
        B("verbose_registry", 0, &verbose_registry),
        B("verbose_connexion", 0, &c_connex::trace),
        B("Sound_alert", 0, &sound_alert),
        // Factory & Obj
        G("Factory & Obj...", 30),
        B("factory_verbose", 0, &c_factory_base::trace),
        IR("factory_count", &c_factory_base::nb_factory),
        IR("factory_abstract_count", &c_factory_base::nb_factory_abstract),
        IR("factory_concrete_count", &c_factory_base::nb_factory_concrete),
        IR("factory_param_data_nb_max", &c_obj_ui::param_nb_max),
        SR("factory_param_data_nb_max_class_name", nullptr),
        G("Obj...", 23),
        UR("obj_nb", &c_obj::nb),
        UR("obj_created", &c_obj::nb_created),
        UR("obj_ui_nb", &c_obj_ui::nb_live),
        UR("obj_ui_created", &c_obj_ui::nb_created),
        UR("layers_nb", nullptr),
        UR("layers_created", nullptr),
        UR("layer_nb", nullptr),
        UR("layer_created", nullptr),
        UR("bdd_nb", &c_bdd::get_factory()->nb_obj),
        UR("bdd_created", &c_bdd::get_factory()->nb_obj_created),
        UR("deformer_nb", &c_deformer::get_factory()->nb_obj),
        UR("deformer_created", &c_deformer::get_factory()->nb_obj_created),
        UR("param_def_nb", c_param_def::get_nb_ptr()),
        UR("param_def_created", c_param_def::get_nb_created_ptr()),
        UR("param_nb", c_param::get_nb_ptr()),
        UR("param_created", c_param::get_nb_created_ptr()),
        UR("param_data_nb", c_param_data::get_nb_ptr()),
        UR("param_data_created", c_param_data::get_nb_created_ptr()),
        UR("param_data_created_copy", c_param_data::get_nb_copies_ptr()),
        UR("param_more_nb", c_param_more::get_nb_ptr()),
        UR("param_more_created", c_param_more::get_nb_created_ptr()),
        UR("o_str_nb", &o_str_nb),
        UR("o_str_nb_created", &o_str_nb_created),
        // Misc
        G("Misc...", 7),
        B("dlib_wux_optimization", 1, &dlib_wux_optimization),
        {kind::Symbolic, "vector_lib", false, 1, 0, 0, 1, &vector_lib, {"None", "XNA Math"}},
        {kind::Symbolic, "web_lib", false, 1, 1, 1, 2, &web_lib, {"Global", "WKE", "Awesomium"}},
        I("font_sdf_bind_2d_begin", 216, 216, 0, I32_MAX, &font_sdf_bind_2d_begin),
        I("font_sdf_bind_2d_end", 223, 223, 0, I32_MAX, &font_sdf_bind_2d_end),
        // The only gate of machine power: off unless the user turns it on.
        B("shutdown_allow", 0, &shutdown_allow),
        // The folder of the text generators; empty: the user folder's "generate".
        {kind::String, "generate_folder", false, 0, 0, 0, 0, &generate_folder, {"", ""}},
        // Masters and other objects
        GO("MASTER...", 17),
        L("Multitouch->"),
        L("Sound->"),
        L("Power->"),
        L("Display->"),
        L("Lua->"),
        L("Image->"),
        L("Video->"),
        L("Texture_flux->"),
        L("Compute->"),
        L("Time_buffer->"),
        L("Speed->"),
        L("Print->"),
        L("bdd_ui_pref->"),
        L("Cell_draw->"),
        L("Boid->"),
        L("Bdd_line_3d->"),
        L("File->"),
        GO("OTHER...", 6),
        L("Lua Wrap Global->"),
        L("Picking->"),
        L("Net->"),
        L("NvidiaCpl->"),
        L("Xps->"),
        L("Xps_Off->"),
    };
}

// The two group kinds cross over in name: Group is the folded title and maps to Group_closed,
// while Group_open maps to the plain Group type. Links are of type None, since they hold no value.
UINT32 type_of(kind k)
{
    switch (k) {
    case kind::Bool: return param_type::Bool;
    case kind::Int32: return param_type::Int32;
    case kind::UInt32: return param_type::UInt32;
    case kind::Fp32: return param_type::Fp32;
    case kind::String: return param_type::String;
    case kind::Symbolic: return param_type::Symbolic;
    case kind::Symbolic_zero: return param_type::Symbolic_zero;
    case kind::Group: return param_type::Group_closed;
    case kind::Group_open: return param_type::Group;
    case kind::Link: return param_type::None;
    }
    // Each kind returns from inside the switch; this covers a number outside the enum.
    return 0;
}

// Titles and links have neither a value pointer nor the saved mark. Read-only rows do count as
// having a value and report is_saved() too, although the save test shows that they are not written
// to the file.
bool has_value(kind k)
{
    return k != kind::Group && k != kind::Group_open && k != kind::Link;
}

// Group members counted from the expected table itself: a group's count is
// the number of rows up to the end of its nesting, which the titles' own
// counts tell. Checks that the counts nest and add up.
void check_group_nesting(const std::vector<row>& rows)
{
    // A stack of enclosing groups, innermost at the back. Each entry is the index of that group's
    // last row, so a group is closed as soon as the loop passes it.
    std::vector<int> open_until;  // index of the last row of each open group
    for (size_t i = 0; i < rows.size(); i++) {
        while (!open_until.empty() && (int)i > open_until.back())
            open_until.pop_back();
        if (rows[i].k == kind::Group || rows[i].k == kind::Group_open) {
            // Example: UI... stands at index 17 with 63 members, so its last row is 17 + 63 = 80.
            // Cursor... at 18 with 6 members ends at 24, which lies within 80.
            const int last = (int)i + (int)rows[i].def;
            // A fatal assertion leaves this function alone and not the calling test, which goes on
            // with its other checks. The last group shows the limit: OTHER... at index 268 has 6
            // members and ends at 274, the last index of 275 rows.
            ASSERT_LT(last, (int)rows.size()) << rows[i].name;
            if (!open_until.empty()) {
                EXPECT_LE(last, open_until.back()) << rows[i].name << " goes past its enclosing group";
            }
            open_until.push_back(last);
        }
    }
}

double value_of(const c_param* p)
{
    return p->get_value_as_double();
}

// The text is copied into a std::string before the local o_str goes away, so the caller may keep
// it and compare it later, as the read-only test does with its text from before the edit.
std::string text_of(const c_param* p)
{
    o_str text;
    p->get_value_as_str(text);
    return text.c_str();
}

// Binary mode keeps the bytes as they were written. A file that cannot be opened gives an empty
// string, so a missing file shows up in the caller's text checks and not here.
std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// ---------------------------------------------------------------------------
// Fixture: a fresh object model with the preference node; masters and links
// forgotten after each test.

class PrefTest : public object_model_test {
protected:
    // The base set-up has to come first, because the node is made under c_root::root.
    // init_masters() takes no parent, and the tests expect the masters under this node, named
    // NODE_PREF. The links are global and start empty, so that an attach cannot meet objects of an
    // earlier case.
    void SetUp() override
    {
        object_model_test::SetUp();
        pref_plug();  // as the program's start does
        node = c_obj_ui::obj_new<c_node_ui>(c_root::root);
        ASSERT_NE(node, nullptr);
        node->set_name_ui("NODE_PREF");
        get_windows_product_name();
        pref_links = pref_link_objects();
    }
    // Runs after every case, also after those that never called c_cpu::c_init(). The links are
    // emptied and the settings put back before the base class takes the object model down, so no
    // global still refers to objects of this case.
    void TearDown() override
    {
        c_cpu::c_free();
        pref_links = pref_link_objects();
        verbose_save = false;
        verbose_load = false;
        kept.restore();
        object_model_test::TearDown();
    }

    // The settings the rows edit, as the case found them: the cases set
    // them (the default action gives every row its default, the image
    // saves grey among them), and the cases after these find them so.
    struct settings_kept {
        // One saved setting. Text settings use words; the others keep their raw bytes in bits,
        // whatever their numeric type, so floats come back bit for bit.
        struct setting {
            void* value;
            bool text;
            size_t size;
            UINT32 bits;
            std::string words;
        };
        std::vector<setting> settings;
        // Walks the expected table, so a row added there is kept and restored with no further
        // work. Read-only rows and rows without a pointer are left out, as are globals that have
        // no row; a case that changes one of those puts it back itself, as with
        // app_window_rect.width or key_modifiers.
        settings_kept()
        {
            for (const row& r : expected_rows()) {
                if (r.value == nullptr || r.read_only)
                    continue;
                // Bool settings take one byte, the other numeric kinds four. Copying four bytes
                // for a Bool would pick up its neighbours in memory, and restoring them would
                // overwrite variables that have nothing to do with the row. For text rows the size
                // is not used.
                setting s{r.value, r.k == kind::String, r.k == kind::Bool ? sizeof(UINT8) : sizeof(UINT32), 0, {}};
                if (s.text)
                    s.words = static_cast<const o_str*>(r.value)->c_str();
                else
                    std::memcpy(&s.bits, r.value, s.size);
                settings.push_back(std::move(s));
            }
        }
        // Writes straight to the addresses of the settings, not through the rows, so it needs no
        // preferences object and applies no limits.
        void restore() const
        {
            for (const setting& s : settings) {
                if (s.text)
                    static_cast<o_str*>(s.value)->set(s.words.c_str());
                else
                    std::memcpy(s.value, &s.bits, s.size);
            }
        }
    };
    // Built with the fixture object, which GoogleTest makes anew for every case before SetUp()
    // runs. The values kept are therefore those from before this case touched anything, and
    // TearDown() writes them back.
    settings_kept kept;

    // Making the object gives every editable setting its start value. A case that wants another
    // value must set it after this call, otherwise it is lost. A failed creation is reported here,
    // but a function that returns a value cannot use the fatal assertion, so the callers assert on
    // the result.
    c_pref* make_pref()
    {
        c_pref* pref = c_obj_ui::obj_new<c_pref>(node);
        EXPECT_NE(pref, nullptr);
        return pref;
    }

    // Finds the row by its name as the table spells it. A wrong name is reported here and null
    // comes back, which the callers use without a further check.
    c_param* param(c_pref* pref, const char* name)
    {
        c_param* p = pref->_params.get_param_by_name(name);
        EXPECT_NE(p, nullptr) << name;
        return p;
    }

    c_obj_ui* node = nullptr;
};

}  // namespace

// ---------------------------------------------------------------------------
// The table

TEST_F(PrefTest, ClassAndFactory)
{
    c_pref* pref = make_pref();
    ASSERT_NE(pref, nullptr);
    EXPECT_STREQ(pref->get_class_name(), "pref");
    EXPECT_STREQ(pref->get_class_label(), "Preferences");
    EXPECT_STREQ(pref->get_file_ext(), "pref");
    // The factory is reachable in two ways, directly and by the class name, and both must give the
    // same object. Its super factory is that of c_obj_ui, the direct base class.
    EXPECT_EQ(c_pref::get_factory()->super, c_obj_ui::get_factory());
    EXPECT_EQ(c_factory_base::get_factory_by_name("pref"), c_pref::get_factory());
    // The instance pointer is set when the object is made and cleared when it is deleted, so the
    // deletion below is part of what is tested.
    EXPECT_EQ(c_pref::instance, pref);
    EXPECT_EQ(pref->_root, node);
    EXPECT_EQ(pref->load_do_after("x.pref"), 0);
    delete pref;
    EXPECT_EQ(c_pref::instance, nullptr);
}

TEST_F(PrefTest, RowsMatchTheTable)
{
    // The count is asserted before the loop, on the expected rows and on the object, because the
    // loop indexes both lists up to 274.
    const std::vector<row> rows = expected_rows();
    ASSERT_EQ(rows.size(), 275u);
    check_group_nesting(rows);

    c_pref* pref = make_pref();
    ASSERT_NE(pref, nullptr);
    ASSERT_EQ(pref->_params.nb, 275);
    // Expected and actual rows are matched by position, so one row too many or in the wrong place
    // makes every later row fail. The first failing trace points to the spot; it counts from 1, so
    // index 0 is reported as row 1.
    for (INT32 i = 0; i < 275; i++) {
        const row& r = rows[(size_t)i];
        const c_param* p = pref->_params.get_param(i);
        SCOPED_TRACE(std::string("row ") + std::to_string(i + 1) + " " + r.name);
        // Fatal, because the checks below read through data.
        ASSERT_NE(p->data, nullptr);
        EXPECT_STREQ(p->get_name(), r.name);
        EXPECT_EQ(p->get_type(), type_of(r.k));
        // The lock is read twice, once as a flag in the type word and once through the accessor,
        // so the two cannot drift apart unnoticed.
        EXPECT_EQ((p->get_type_word() & PARAM_TYPE_LOCKED) != 0, r.read_only);
        EXPECT_EQ(p->is_locked(), r.read_only);
        EXPECT_EQ(p->is_saved(), has_value(r.k));
        // The parameter data holds these numbers as floats, so the expected doubles are narrowed
        // first. A value such as 0.001 would differ from its float form if it were compared as a
        // double.
        EXPECT_FLOAT_EQ(p->data->def, (float)r.def);
        EXPECT_FLOAT_EQ(p->data->ina, (float)r.ina);
        EXPECT_FLOAT_EQ(p->data->min, (float)r.min);
        EXPECT_FLOAT_EQ(p->data->max, (float)r.max);
        if (r.k == kind::Group || r.k == kind::Group_open) {
            // For a title the default doubles as the member count: the same number has to come out
            // of data->def and get_group_size().
            EXPECT_EQ(p->get_group_size(), (INT32)r.def);
            EXPECT_EQ((p->flags & PARAM_OPEN) != 0, r.k == kind::Group_open);
        }
        // Names of symbolic rows, start and default texts of text rows.
        const char* const* names = static_cast<const char* const*>(p->data->options);
        // A row without expected names must have a null options pointer, so a stray name list is
        // caught too. For a text row the same pointer leads to the start text and then the default
        // text.
        if (r.names.empty()) {
            EXPECT_EQ(names, nullptr);
        } else {
            ASSERT_NE(names, nullptr);
            // Compares just the expected entries and looks for no end mark. The list may be longer
            // than the range of values: image_save_format has 11 names but a maximum of 6, which
            // is "cpp".
            for (size_t n = 0; n < r.names.size(); n++)
                EXPECT_STREQ(names[n], r.names[n].c_str());
        }
        if (!has_value(r.k)) {
            EXPECT_EQ(p->value, nullptr);
        } else {
            EXPECT_NE(p->value, nullptr);
            // Rows without a known address have passed the non-null check already. The three key
            // rows among them are compared with the object's fields after the loop.
            if (r.value) {
                EXPECT_EQ(p->value, r.value);
            }
        }
    }
    // The object's own fields.
    EXPECT_EQ(param(pref, "keyboard_shift")->value, &pref->shift);
    EXPECT_EQ(param(pref, "keyboard_ctrl")->value, &pref->ctrl);
    EXPECT_EQ(param(pref, "keyboard_alt")->value, &pref->alt);
}

// Every setting changed below gets a value other than its start value, so the checks prove that
// making the object writes the start values. Two examples: web_lib goes from 2 back to 1, and
// osc_net_dst[2] from 9 back to 0.
TEST_F(PrefTest, WithoutFileEveryRowHasItsStartValue)
{
    // Settings away from their start values before the object exists.
    menu_allow = false;
    cursor_hide_delay = 1.0f;
    keyboard_country = 3;
    image_save_dir.set("/elsewhere");
    osc_net_dst[2] = 9;
    web_lib = 2;
    fft_verbose = true;
    dll_print_trig = false;
    // The custom window format as the process starts it.
    camera_format_custom_x = 300;
    camera_format_custom_y = 400;

    c_pref* pref = make_pref();
    ASSERT_NE(pref, nullptr);
    // Read-only rows are passed over, because a new object does not impose a start value on them.
    for (const row& r : expected_rows()) {
        if (!has_value(r.k) || r.read_only)
            continue;
        SCOPED_TRACE(r.name);
        const c_param* p = param(pref, r.name);
        if (r.k == kind::String) {
            EXPECT_EQ(text_of(p), r.names[0]);
        } else {
            EXPECT_FLOAT_EQ((float)value_of(p), (float)r.ina);
        }
    }
    // Through the settings themselves.
    EXPECT_TRUE(menu_allow);
    EXPECT_EQ(cursor_hide_delay, 30.0f);
    EXPECT_EQ(mouse_click_double_interval, 0.5f);
    EXPECT_EQ(mouse_wheel_factor, 4.0f);
    // The eight sensitivities are one array that eight separate rows edit,
    // mouse_sensitivity_rotation at index 0 to mouse_sensitivity_bdd at index 7.
    for (FLOAT32 s : mouse_sensitivity_by_mode)
        EXPECT_EQ(s, 1.0f);
    EXPECT_EQ(keyboard_country, 0u);
    EXPECT_STREQ(image_save_dir.c_str(), "..");
    EXPECT_EQ(image_save_index, 0);
    EXPECT_EQ(image_save_format, 0u);
    EXPECT_EQ(osc_net_dst[2], 0);
    EXPECT_EQ(midi_net_dst, 0);
    EXPECT_EQ(vector_lib, 0);
    EXPECT_EQ(web_lib, 1u);
    EXPECT_FALSE(fft_verbose);
    EXPECT_TRUE(dll_print_trig);
    EXPECT_FALSE(cursor_hide_in_render);
    EXPECT_FALSE(cursor_locked);
    EXPECT_EQ(camera_format_custom_x, 1024);
    EXPECT_EQ(camera_format_custom_y, 768);
}

TEST_F(PrefTest, DefaultActionGivesEveryRowItsDefault)
{
    c_pref* pref = make_pref();
    ASSERT_NE(pref, nullptr);
    // This switches on the triggers that start at 0, and shutdown_allow with them, since the
    // default of a Bool is the opposite of its start. The case calls no trigger poll, and
    // TearDown() puts the settings back. A new case built on this one must not poll while they are
    // set.
    pref->param_set_to_def();
    for (const row& r : expected_rows()) {
        if (!has_value(r.k) || r.read_only)
            continue;
        SCOPED_TRACE(r.name);
        const c_param* p = param(pref, r.name);
        if (r.k == kind::String) {
            EXPECT_EQ(text_of(p), r.names[1]);
        } else {
            EXPECT_FLOAT_EQ((float)value_of(p), (float)r.def);
        }
    }
    EXPECT_FALSE(menu_allow);
    EXPECT_EQ(mouse_multiplier, 8.0f);
    EXPECT_EQ(window_force_size_x, 640);
    EXPECT_STREQ(image_save_dir.c_str(), "../..");
}

// A row stores no copy: its value pointer is the address of the setting. An edit through the row
// is therefore seen in the global at once, and the last checks show the other direction.
TEST_F(PrefTest, EditingARowEditsItsSetting)
{
    c_pref* pref = make_pref();
    ASSERT_NE(pref, nullptr);
    EXPECT_EQ(param(pref, "edit")->set_value_num_from_bool(true), QVK_OK);
    EXPECT_TRUE(edit);
    EXPECT_EQ(param(pref, "print_net_dst")->set_value_num_from_double(7), QVK_OK);
    EXPECT_EQ(print_net_dst, 7);
    EXPECT_EQ(param(pref, "mouse_sensitivity_scroll")->set_value_num_from_double(2.5), QVK_OK);
    EXPECT_EQ(mouse_sensitivity_by_mode[6], 2.5f);
    // A symbolic row accepts the name and stores its index: tga 0, png 1, jpg 2, tif 3, exr 4.
    EXPECT_EQ(param(pref, "image_save_format")->set_value_from_str("exr"), QVK_OK);
    EXPECT_EQ(image_save_format, 4u);
    EXPECT_EQ(param(pref, "image_save_dir")->set_value_str("shots"), QVK_OK);
    EXPECT_STREQ(image_save_dir.c_str(), "shots");
    EXPECT_EQ(param(pref, "image_3d_refresh_freq")->set_value_num_from_double(12), QVK_OK);
    EXPECT_EQ(image_refresh_3d.freq, 12.0f);
    EXPECT_EQ(param(pref, "verbose_connexion")->set_value_num_from_bool(true), QVK_OK);
    EXPECT_TRUE(c_connex::trace);
    // Cleared at once, so that the rest of the case runs without connection traces.
    c_connex::trace = false;
    // And a setting changed elsewhere shows in its row.
    window_border_y = 41;
    EXPECT_EQ(value_of(param(pref, "window_border_y")), 41.0);
    EXPECT_EQ(value_of(param(pref, "memblock_nb")), (double)memblock_nb);  // a live counter
}

// A number outside the range is not refused: the call returns QVK_OK and stores the nearest limit.
// So 17 for osc_net_dst_0 becomes 16, and 0 for web_lib becomes 1. The table also has values
// exactly on a limit, which must stay unchanged.
TEST_F(PrefTest, RowsKeepTheirLimits)
{
    c_pref* pref = make_pref();
    ASSERT_NE(pref, nullptr);
    struct {
        const char* name;
        double asked;
        double kept;
    } cases[] = {
        {"ui_camera_inter", 2.0, 1.0},
        {"ui_camera_inter", -1.0, 0.0},
        {"camera_format_custom_x", 0.0, 1.0},
        {"camera_format_custom_y", -20.0, 1.0},
        {"image_save_index", 1000000.0, 999999.0},
        {"image_save_index", 999999.0, 999999.0},
        {"keyboard_country", 4.0, 4.0},
        {"keyboard_country", 5.0, 4.0},
        {"web_lib", 0.0, 1.0},
        {"osc_net_dst_0", 17.0, 16.0},
        {"midi_net_dst", -1.0, 0.0},
        {"mouse_sensitivity", 0.0, 0.001},
        {"mouse_multiplier", 0.5, 1.0},
        {"mouse_click_double_interval", 6.0, 5.0},
        {"cpy_parallel_thread_nb", -1.0, 0.0},
        {"image_save_compression", 1.5, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c_param* p = param(pref, c.name);
        EXPECT_EQ(p->set_value_num_from_double(c.asked), QVK_OK);
        EXPECT_FLOAT_EQ((float)value_of(p), (float)c.kept);
    }
    // "Global" is a name of web_lib below its minimum.
    EXPECT_EQ(param(pref, "web_lib")->set_value_from_str("Global"), QVK_OK);
    // The name is found at index 0 and then goes through the same limit as a number, so 0 becomes
    // 1 and the call still succeeds.
    EXPECT_EQ(web_lib, 1u);
    EXPECT_EQ(param(pref, "web_lib")->set_value_from_str("Awesomium"), QVK_OK);
    EXPECT_EQ(web_lib, 2u);
    // Value 4 of keyboard_country has no text of its own.
    keyboard_country = 4;
    EXPECT_EQ(text_of(param(pref, "keyboard_country")), "");
    keyboard_country = 2;
    EXPECT_EQ(text_of(param(pref, "keyboard_country")), "Mac/France");
    // 0 reads "All", other values are screen numbers.
    fullscreen_mode = 0;
    EXPECT_EQ(text_of(param(pref, "fullscreen_mode")), "All");
    fullscreen_mode = 2;
    EXPECT_EQ(text_of(param(pref, "fullscreen_mode")), "2");
}

// The lock applies to edits through the row. The program's own code still writes the variables
// directly, as the assignments below do, and the rows show what it wrote.
TEST_F(PrefTest, ReadOnlyRowsRefuseEdits)
{
    c_pref* pref = make_pref();
    ASSERT_NE(pref, nullptr);
    mouse_x = 12;
    cursor_visible = true;
    ui_value_x = 0.25f;
    struct {
        const char* name;
        const char* text;
    } cases[] = {{"mouse_x", "99"}, {"cursor_visible", "OFF"}, {"ui_value_x", "3"}, {"move_type", "rotate"},
                 {"memblock_nb", "5"}, {"obj_nb", "5"}, {"os_name", "other"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c_param* p = param(pref, c.name);
        const std::string before = text_of(p);
        // Each refused edit must return ERR_LOCKED and leave the value alone. Comparing the text
        // from before and after works for every type in the list: numbers, a Bool, a symbolic row
        // and a string.
        EXPECT_EQ(c_param::set_value_from_str(p, c.text), ERR_LOCKED);
        EXPECT_EQ(text_of(p), before);
    }
    EXPECT_EQ(mouse_x, 12);
    EXPECT_TRUE(cursor_visible);
    EXPECT_EQ(ui_value_x, 0.25f);
    EXPECT_EQ(move_type, 0u);
}

TEST_F(PrefTest, CountersOfTheObjectModel)
{
    c_pref* pref = make_pref();
    ASSERT_NE(pref, nullptr);
    // The counter is process-wide and its absolute value depends on what exists already, so the
    // case works with differences: one more object gives live + 1, and deleting it gives live
    // again.
    const double live = value_of(param(pref, "obj_ui_nb"));
    EXPECT_EQ(live, (double)c_obj_ui::nb_live);
    c_node_ui* extra = c_obj_ui::obj_new<c_node_ui>(node);
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(value_of(param(pref, "obj_ui_nb")), live + 1);
    delete extra;
    EXPECT_EQ(value_of(param(pref, "obj_ui_nb")), live);
    EXPECT_EQ(value_of(param(pref, "factory_count")), (double)c_factory_base::nb_factory);
    // The largest parameter table seen belongs to one of the classes.
    EXPECT_GE(value_of(param(pref, "factory_param_data_nb_max")), 273.0);
    EXPECT_EQ(text_of(param(pref, "factory_param_data_nb_max_class_name")),
              std::string(c_obj_ui::param_nb_max_class));
    // The module base and the deformers have their factories.
    EXPECT_STREQ(c_bdd::get_factory()->class_name.c_str(), "bdd");
    EXPECT_STREQ(c_bdd::get_factory()->label.c_str(), "Bdd");
    // These two are abstract bases: they have a factory for counting and for the class tree, but
    // they cannot make objects themselves.
    EXPECT_FALSE(c_bdd::get_factory()->is_concrete());
    EXPECT_STREQ(c_deformer::get_factory()->class_name.c_str(), "deformer");
    EXPECT_STREQ(c_deformer::get_factory()->label.c_str(), "Deformer");
    EXPECT_FALSE(c_deformer::get_factory()->is_concrete());
    EXPECT_EQ(c_deformer::get_factory()->super, c_obj_ui::get_factory());
}

TEST_F(PrefTest, CountersOfTheLayers)
{
    // The layer groups and the layers are counted by their factories for the
    // whole process (earlier cases may have made some): the rows read those
    // counters, so one more object moves both rows by one and its deletion
    // moves the live row back.
    struct {
        const char* live;
        const char* created;
        c_factory_base* factory;
        // obj_new is a template that needs the type at compile time. Lambdas without captures
        // convert to this plain function pointer, so one loop can serve both classes.
        c_obj_ui* (*make)(c_obj_ui* parent);
    } cases[] = {{"layers_nb", "layers_created", c_layers::get_factory(),
                  [](c_obj_ui* parent) -> c_obj_ui* { return c_obj_ui::obj_new<c_layers>(parent); }},
                 {"layer_nb", "layer_created", c_layer::get_factory(),
                  [](c_obj_ui* parent) -> c_obj_ui* { return c_obj_ui::obj_new<c_layer>(parent); }}};
    // Both classes registered under their names, as the module tree has them
    // when the program runs (an earlier case may have left a name free).
    class_registry_hold classes;
    // The classes are registered before the preferences object is made, so both names are in place
    // by the time its rows are set up.
    for (const auto& c : cases)
        classes.put(c.factory);
    c_pref* pref = make_pref();
    ASSERT_NE(pref, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.live);
        const double live = value_of(param(pref, c.live));
        const double created = value_of(param(pref, c.created));
        EXPECT_EQ(live, (double)c.factory->nb_obj);
        EXPECT_EQ(created, (double)c.factory->nb_obj_created);
        c_obj_ui* extra = c.make(node);
        ASSERT_NE(extra, nullptr);
        EXPECT_EQ(value_of(param(pref, c.live)), live + 1);
        EXPECT_EQ(value_of(param(pref, c.created)), created + 1);
        delete extra;
        EXPECT_EQ(value_of(param(pref, c.live)), live);
        // The created counter goes up with each object and does not come down on deletion, so it
        // stays at created + 1 while the live one returns to its earlier value.
        EXPECT_EQ(value_of(param(pref, c.created)), created + 1);
    }
}

// update_info() copies outside state into what the rows show. The modifiers arrive as bits in one
// number, so the cases cover none, each one alone, a pair, and 7, in which all three are set.
TEST_F(PrefTest, UpdateInfoReadsKeysAndWindow)
{
    c_pref* pref = make_pref();
    ASSERT_NE(pref, nullptr);
    struct {
        UINT32 keys;
        bool ctrl, shift, alt;
    } cases[] = {{0, false, false, false}, {KEY_MODIFIER_CTRL, true, false, false},
                 {KEY_MODIFIER_SHIFT, false, true, false}, {KEY_MODIFIER_ALT, false, false, true},
                 {KEY_MODIFIER_CTRL | KEY_MODIFIER_ALT, true, false, true}, {7, true, true, true}};
    for (const auto& c : cases) {
        key_modifiers = c.keys;
        pref->update_info();
        EXPECT_EQ(param(pref, "keyboard_ctrl")->get_value_as_bool(), c.ctrl) << c.keys;
        EXPECT_EQ(param(pref, "keyboard_shift")->get_value_as_bool(), c.shift) << c.keys;
        EXPECT_EQ(param(pref, "keyboard_alt")->get_value_as_bool(), c.alt) << c.keys;
    }
    // key_modifiers has no row in the table, so the fixture does not restore it.
    key_modifiers = 0;
    // The fullscreen row is bound to its own variable, which follows app_window_fullscreen only
    // when update_info() runs. Both directions are checked, since a copy that could only switch on
    // would pass with the first half alone.
    app_window_fullscreen = true;
    pref->update_info();
    EXPECT_TRUE(param(pref, "fullscreen")->get_value_as_bool());
    app_window_fullscreen = false;
    pref->update_info();
    EXPECT_FALSE(fullscreen);
}

// ---------------------------------------------------------------------------
// Triggers

TEST_F(PrefTest, EachTriggerRunsItsActionOnceAtTheFrameEnd)
{
    c_pref* pref = make_pref();
    ASSERT_NE(pref, nullptr);
    // A new object starts with this trigger on, so the first poll would list the loaded modules.
    // The cases that poll for other reasons switch it off, after make_pref(), which would turn it
    // on again.
    dll_print_trig = false;
    struct {
        const char* name;
        int action;
    } cases[] = {{"image_save_trig", 133},        {"fullscreen_set_trig", 13},      {"fullscreen_flip_trig", 14},
                 {"window_push_trig", 173},       {"window_pop_trig", 174},         {"window_set_notopmost_trig", 175},
                 {"window_set_topmost_trig", 176}, {"console_push_trig", 177},      {"console_pop_trig", 178},
                 {"console_minimize_trig", 179},  {"console_restore_trig", 180}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c_param* p = param(pref, c.name);
        ASSERT_EQ(p->set_value_num_from_bool(true), QVK_OK);
        // Without an argument the recorder notes the action numbers and the actions do not run, so
        // no window or image is needed. A new one for each trigger keeps the numbers of different
        // triggers apart.
        do_action_recorder recorder;
        c_pref::poll_triggers();
        // The whole list is compared, so a second action or a repeated one fails as well. The poll
        // must also have switched the trigger off, or it would fire again on the next frame.
        EXPECT_EQ(recorder.numbers(), std::vector<INT32>{c.action});
        EXPECT_FALSE(p->get_value_as_bool());
        // Nothing the next frame.
        recorder.clear();
        c_pref::poll_triggers();
        EXPECT_TRUE(recorder.numbers().empty());
    }
    // window_force_trig belongs to the window placement, not to the frame end.
    window_force_trig = true;
    do_action_recorder recorder;
    c_pref::poll_triggers();
    EXPECT_TRUE(recorder.numbers().empty());
    EXPECT_TRUE(window_force_trig);
    window_force_trig = false;
}

// Several triggers set in one frame all run in the same poll, in a fixed order that does not
// depend on which was set first. It is the order of the case list in the test above:
// image_save_trig comes first here although its row stands after the window rows.
TEST_F(PrefTest, TriggersOfOneFrameRunInTableOrder)
{
    c_pref* pref = make_pref();
    ASSERT_NE(pref, nullptr);
    dll_print_trig = false;
    // Set in reverse order: the table's order wins.
    const char* names[] = {"console_restore_trig", "window_pop_trig", "window_push_trig", "fullscreen_flip_trig",
                           "image_save_trig"};
    for (const char* name : names)
        param(pref, name)->set_value_num_from_bool(true);
    do_action_recorder recorder;
    c_pref::poll_triggers();
    EXPECT_EQ(recorder.numbers(), (std::vector<INT32>{133, 14, 173, 174, 180}));
    for (const char* name : names)
        EXPECT_FALSE(param(pref, name)->get_value_as_bool()) << name;
}

// The image library's format listing is asked once by its trigger and made
// by the trigger poll, with the other triggers of the frame.
TEST_F(PrefTest, TheFormatListingRunsInTheTriggerPoll)
{
    c_pref* pref = make_pref();
    ASSERT_NE(pref, nullptr);
    dll_print_trig = false;
    // Neither img_lib_used nor the listing trigger has a row in the table, so the old library
    // number is kept here and put back at the end by hand.
    const INT32 lib_used = img_lib_used;
    img_lib_used = 7;
    img_lib_print_format_trig = true;
    image_save_trig = true;
    do_action_recorder recorder;
    {
        print_probe probe;
        c_pref::poll_triggers();
        // A number that stands for no library gives exactly one known line, so the case can see
        // that the listing ran without depending on what a real library prints.
        EXPECT_EQ(probe.count("image Library 7 not defined in this Quorvel version"), 1);
    }
    EXPECT_FALSE(img_lib_print_format_trig);
    // The listing is not an action: the recorder sees just the image save that was set for the
    // same frame.
    EXPECT_EQ(recorder.numbers(), std::vector<INT32>{133});
    {
        print_probe probe;
        c_pref::poll_triggers();
        EXPECT_FALSE(probe.has("image Library")) << "the listing is a one-shot";
    }
    img_lib_used = lib_used;
}

TEST_F(PrefTest, WindowPushAndPopSetTogetherRunBothActionsInOneFrame)
{
    // Setting one trigger must not hide another. Pop is set before push, yet push (173) has to run
    // before pop (174), and both in a single poll.
    c_pref* pref = make_pref();
    ASSERT_NE(pref, nullptr);
    dll_print_trig = false;
    window_pop_trig = true;
    window_push_trig = true;
    // The actions run for real: with no window each reports it.
    do_action_recorder recorder(true);
    print_probe probe;
    c_pref::poll_triggers();
    EXPECT_EQ(recorder.numbers(), (std::vector<INT32>{173, 174}));
    // One message from each of the two actions, which proves that both bodies ran and were not
    // just recorded.
    EXPECT_EQ(probe.count("core::app::get_instance() no instance"), 2);
    EXPECT_FALSE(window_push_trig);
    EXPECT_FALSE(window_pop_trig);
}

// A wheel step comes as a press with no release: the frame end reads the
// two wheel rows off again, whatever else the poll runs.
TEST_F(PrefTest, TheFrameEndReadsTheWheelRowsOff)
{
    c_pref* pref = make_pref();
    ASSERT_NE(pref, nullptr);
    dll_print_trig = false;
    struct wheel_case {
        bool up, down;
    };
    const wheel_case cases[] = {{true, false}, {false, true}, {true, true}};
    for (const wheel_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "up " << c.up << ", down " << c.down);
        mouse_wheel_up = c.up;
        mouse_wheel_down = c.down;
        EXPECT_EQ(param(pref, "mouse_wheel_up")->get_value_as_bool(), c.up);
        // A held button serves as the contrast: the poll has to clear the two wheel rows without
        // touching the other mouse states. It is released by hand at the end of the pass, because
        // read-only rows are not among the settings the fixture restores.
        mouse_button_left = true;
        c_pref::poll_triggers();
        EXPECT_FALSE(param(pref, "mouse_wheel_up")->get_value_as_bool());
        EXPECT_FALSE(param(pref, "mouse_wheel_down")->get_value_as_bool());
        EXPECT_TRUE(mouse_button_left) << "a button keeps its state to its release";
        mouse_button_left = false;
    }
}

TEST_F(PrefTest, FirstFrameEndPrintsTheLoadedModulesOnce)
{
    c_pref* pref = make_pref();
    ASSERT_NE(pref, nullptr);
    // The one case that leaves this trigger as make_pref() sets it, so the first poll lists the
    // modules and switches the trigger off.
    c_param* p = param(pref, "dll_print_trig");
    EXPECT_TRUE(p->get_value_as_bool());
    print_probe probe;
    do_action_recorder recorder;
    c_pref::poll_triggers();
    // The C library is loaded in every process.
    EXPECT_TRUE(probe.has("libc")) << "no module line";
    EXPECT_TRUE(recorder.numbers().empty());
    EXPECT_FALSE(p->get_value_as_bool());
    // A second probe is needed, because the first one already holds the module lines and would
    // still find them after the second poll.
    print_probe next;
    c_pref::poll_triggers();
    EXPECT_FALSE(next.has("libc"));
}

// ---------------------------------------------------------------------------
// Masters and links

namespace {

struct master_row {
    // A function and not a stored pointer: the masters do not exist yet when this table is set up,
    // and the tests delete and remake them, so the current pointer is fetched at each use.
    c_obj_ui* (*instance)();
    const char* class_name;
    const char* label;
    const char* ext;
};

// The rows stand in creation order, which InitMastersCreatesEachMasterOnceUnderThePreferenceNode
// checks against the node's children. The file extension can differ from the class name, as with
// tex_flux_master, and the two Xps rows share class, label and extension but stand for two
// separate objects.
const master_row master_rows[] = {
    {[]() -> c_obj_ui* { return c_file_master::instance; }, "file_master", "File Master", "file_master"},
    {[]() -> c_obj_ui* { return g_speed_master; }, "speed_master", "Speed Master", "speed_master"},
    {[]() -> c_obj_ui* { return c_img_master::instance; }, "img_master", "Image Master", "img_master"},
    {[]() -> c_obj_ui* { return c_shader_master::instance; }, "shader_master", "Shader Master", "shader_master"},
    {[]() -> c_obj_ui* { return c_power_master::instance; }, "power_master", "Power Master", "power_master"},
    {[]() -> c_obj_ui* { return c_display_info::instance; }, "display_info", "Display infos", "display_info"},
    {[]() -> c_obj_ui* { return c_compute_master::instance; }, "compute_master", "Compute Master", "compute_master"},
    {[]() -> c_obj_ui* { return c_tex_video_master::instance; }, "tex_video_master", "Texture Video Master",
     "tex_video_master"},
    {[]() -> c_obj_ui* { return c_texture_flux_master::instance; }, "texture_flux_master", "Texture Flux Master",
     "tex_flux_master"},
    {[]() -> c_obj_ui* { return c_print_master::instance; }, "print_master", "Print Master", "print_master"},
    {[]() -> c_obj_ui* { return c_xps::instance; }, "xps", "Xps LED", "xps"},
    {[]() -> c_obj_ui* { return c_xps::instance_off; }, "xps", "Xps LED", "xps"},
    {[]() -> c_obj_ui* { return c_master_boid::instance; }, "master_boid", "Master Boid", "master_boid"},
    {[]() -> c_obj_ui* { return c_bdd_line_3d_master::instance; }, "bdd_line_3d_master", "Bdd Line Master",
     "bdd_line_3d_master"},
};

// A row gets its extra block only when it needs one, so a row without it counts as having no
// linked object.
c_obj_ui* linked(const c_param* p)
{
    return p->more ? p->more->get_attached_obj() : nullptr;
}

}  // namespace

TEST_F(PrefTest, InitMastersCreatesEachMasterOnceUnderThePreferenceNode)
{
    // Fatal, because a master left over from an earlier case would be kept and not created, and
    // the checks on parent and order below would then mean nothing.
    for (const master_row& m : master_rows)
        ASSERT_EQ(m.instance(), nullptr) << m.class_name;
    print_probe probe;
    c_pref::init_masters();
    EXPECT_TRUE(probe.has("c_pref::init_masters() Begin"));
    EXPECT_TRUE(probe.has("c_pref::init_masters() Done"));
    std::vector<c_obj_ui*> made;
    for (const master_row& m : master_rows) {
        SCOPED_TRACE(m.class_name);
        c_obj_ui* obj = m.instance();
        ASSERT_NE(obj, nullptr);
        EXPECT_STREQ(obj->get_class_name(), m.class_name);
        EXPECT_STREQ(obj->get_class_label(), m.label);
        EXPECT_STREQ(obj->get_file_ext(), m.ext);
        EXPECT_EQ(obj->_factory->super, c_obj_ui::get_factory());
        EXPECT_EQ(obj->_root, node);
        // Attaching an object to a link row needs its parameter header; without one the link is
        // refused, as LinkToAnObjectWithoutHeaderIsCleared shows.
        EXPECT_NE(obj->get_param_header(), nullptr);
        made.push_back(obj);
    }
    // In creation order, as the node's last children.
    ASSERT_GE(node->get_nb_branch(), (INT32)made.size());
    // The node may hold other children before the masters, so the index is counted from the end:
    // with 14 masters and n children the first master is child n - 14.
    const INT32 first = node->get_nb_branch() - (INT32)made.size();
    for (size_t i = 0; i < made.size(); i++)
        EXPECT_EQ(node->get_branch(first + (INT32)i), made[i]) << i;
    EXPECT_NE(c_xps::instance, c_xps::instance_off);

    // A second call makes nothing and prints only its two lines.
    const INT32 live = c_obj_ui::nb_live;
    print_probe again;
    c_pref::init_masters();
    EXPECT_EQ(c_obj_ui::nb_live, live);
    const std::vector<std::string> lines = again.lines();
    // Exactly the begin and the end line: a master made a second time would show in the live
    // count, and a message about it in the number of lines.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("c_pref::init_masters() Begin"), std::string::npos);
    EXPECT_NE(lines[1].find("c_pref::init_masters() Done"), std::string::npos);
    for (size_t i = 0; i < made.size(); i++)
        EXPECT_EQ(master_rows[i].instance(), made[i]);

    // A master that ends clears its pointer, and the next call makes it again.
    delete c_print_master::instance;
    EXPECT_EQ(c_print_master::instance, nullptr);
    c_pref::init_masters();
    EXPECT_NE(c_print_master::instance, nullptr);
}

TEST_F(PrefTest, InitMastersKeepsExistingMasters)
{
    c_file_master* file = c_obj_ui::obj_new<c_file_master>(c_root::root);
    ASSERT_NE(file, nullptr);
    // The pointer is set by hand, so the state is the same as when the program made this master
    // earlier. init_masters() looks at the pointer and leaves the object alone, parent included.
    c_file_master::instance = file;
    c_pref::init_masters();
    EXPECT_EQ(c_file_master::instance, file);
    // Not moved: it was not made by this call.
    EXPECT_EQ(file->_root, c_root::root);
}

TEST_F(PrefTest, LinksShowTheMastersAndTheOtherObjects)
{
    // Creates g_cpu, which the CPU-> row links to. TearDown() frees it.
    c_cpu::c_init();
    ASSERT_NE(g_cpu, nullptr);
    c_pref::init_masters();
    c_node_ui* touch = c_obj_ui::obj_new<c_node_ui>(node);
    c_node_ui* camera = c_obj_ui::obj_new<c_node_ui>(node);
    c_node_ui* viewport = c_obj_ui::obj_new<c_node_ui>(node);
    ASSERT_TRUE(touch && camera && viewport);
    // The links are filled before the preferences object is made, because making it attaches the
    // rows to whatever these pointers hold at that moment.
    pref_links.multitouch = touch;
    pref_links.ui_camera = camera;
    // The viewport rows follow the array in the order render, focus, info, curve, so index 2 has
    // to appear under viewport_info-> and leave viewport_render-> empty.
    pref_links.viewport[2] = viewport;
    c_pref* pref = make_pref();
    ASSERT_NE(pref, nullptr);

    // The list is filled after init_masters(), so the instance pointers in it are valid. A null
    // entry stands for a row whose object was not created in this case; its link has to be empty.
    struct {
        const char* name;
        c_obj_ui* obj;
    } cases[] = {
        {"CPU->", g_cpu},
        {"Executable->", nullptr},
        {"Graphics Open Library->", nullptr},
        {"Shader->", c_shader_master::instance},
        {"Camera Master->", nullptr},
        {"camera_editing", camera},
        {"viewport_render->", nullptr},
        {"viewport_info->", viewport},
        {"Multitouch->", touch},
        {"Sound->", nullptr},
        {"Power->", c_power_master::instance},
        {"Display->", c_display_info::instance},
        {"Image->", c_img_master::instance},
        {"Video->", c_tex_video_master::instance},
        {"Texture_flux->", c_texture_flux_master::instance},
        {"Compute->", c_compute_master::instance},
        {"Time_buffer->", nullptr},
        {"Speed->", g_speed_master},
        {"Print->", c_print_master::instance},
        {"Boid->", c_master_boid::instance},
        {"Bdd_line_3d->", c_bdd_line_3d_master::instance},
        {"File->", c_file_master::instance},
        {"Net->", nullptr},
        {"Xps->", c_xps::instance},
        {"Xps_Off->", c_xps::instance_off},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(linked(param(pref, c.name)), c.obj);
    }

    // Attaching again follows the objects: one made since, one gone.
    c_node_ui* sound = c_obj_ui::obj_new<c_node_ui>(node);
    ASSERT_NE(sound, nullptr);
    pref_links.sound = sound;
    pref_links.ui_camera = nullptr;
    delete c_power_master::instance;
    // A link keeps what it was given at the last attach, so nothing moves until this call. It
    // picks up the new sound object and clears the rows whose object is gone.
    pref->param_attach();
    EXPECT_EQ(linked(param(pref, "Sound->")), sound);
    EXPECT_EQ(linked(param(pref, "Power->")), nullptr);
    EXPECT_EQ(linked(param(pref, "camera_editing")), nullptr);
    // camera_editing is a Bool row that also carries a link. Losing the linked object must not
    // disturb the binding of its value.
    EXPECT_EQ(param(pref, "camera_editing")->value, &camera_editing);
}

TEST_F(PrefTest, LinksShowTheOverlayPreferencesAndTheLuaMaster)
{
    c_pref* pref = make_pref();
    ASSERT_NE(pref, nullptr);
    // Both links start empty, although these two classes need no entry from the test: their
    // objects announce themselves when made, the overlay in pref_links.dadozidi and the Lua object
    // in g_lua_master.
    EXPECT_EQ(linked(param(pref, "Dadozidi->")), nullptr);
    EXPECT_EQ(linked(param(pref, "Lua->")), nullptr);
    // Each sets its own pointer when made; the next attach shows it.
    c_dadozidi* overlay = c_obj_ui::obj_new<c_dadozidi>(node);
    c_lua_master* lua = c_obj_ui::obj_new<c_lua_master>(node);
    ASSERT_TRUE(overlay && lua);
    EXPECT_EQ(pref_links.dadozidi, overlay);
    EXPECT_EQ(g_lua_master, lua);
    pref->param_attach();
    EXPECT_EQ(linked(param(pref, "Dadozidi->")), overlay);
    EXPECT_EQ(linked(param(pref, "Lua->")), lua);
    delete overlay;
    delete lua;
    // The destructor clears the pointer as well, so the attach that follows finds null and not a
    // deleted object.
    EXPECT_EQ(pref_links.dadozidi, nullptr);
    pref->param_attach();
    EXPECT_EQ(linked(param(pref, "Dadozidi->")), nullptr);
    EXPECT_EQ(linked(param(pref, "Lua->")), nullptr);
}

namespace {

// An object of the tree without any parameter, not even the header.
class bare_obj : public c_obj_ui {
public:
    // Borrows the factory of c_node_ui, so it needs no class registration of its own, and adds no
    // parameters, which leaves get_param_header() null.
    bare_obj() : c_obj_ui(c_node_ui::get_factory()) {}
};

}  // namespace

TEST_F(PrefTest, LinkToAnObjectWithoutHeaderIsCleared)
{
    bare_obj* bare = c_obj_ui::obj_new<bare_obj>(node);
    ASSERT_NE(bare, nullptr);
    ASSERT_EQ(bare->get_param_header(), nullptr);
    c_node_ui* good = c_obj_ui::obj_new<c_node_ui>(node);
    // A working link is put in place first. That way the case shows that a refused attach removes
    // the earlier link, and does not just leave an empty row empty.
    pref_links.multitouch = good;
    c_pref* pref = make_pref();
    ASSERT_NE(pref, nullptr);
    ASSERT_EQ(linked(param(pref, "Multitouch->")), good);
    pref_links.multitouch = bare;
    print_probe probe;
    pref->param_attach();
    EXPECT_TRUE(probe.has("c_param::attach_obj() obj have no param_header to attach, this should not happen"));
    EXPECT_EQ(linked(param(pref, "Multitouch->")), nullptr);
    // The global pointer is dropped before the object is deleted, so no later attach can reach it.
    pref_links.multitouch = nullptr;
    delete bare;
}

// ---------------------------------------------------------------------------
// Files

TEST_F(PrefTest, SaveAndLoadRestoreTheSettings)
{
    scratch_folder folder;
    ASSERT_TRUE(folder.ok());
    c_pref* pref = make_pref();
    ASSERT_NE(pref, nullptr);
    // Chosen to cover each way of writing a value: Bool, float, symbolic, text and integer. Each
    // of them also has to differ from its start value, because rows still at their start are left
    // out of the file.
    dll_print_trig = false;
    menu_allow = false;
    mouse_wheel_factor = 2.5f;
    keyboard_country = 3;
    image_save_dir.set("shots/today");
    osc_net_dst[1] = 5;
    verbose_registry = true;
    mouse_x = 77;  // read-only: never written

    // The base name has no extension: saving adds ".pref" from its argument, and loading is given
    // the same bare name further down.
    const std::string base = folder.path("default");
    ASSERT_EQ(c_obj_ui::save_to_file(pref, base.c_str(), "pref"), 0);
    // Switched off after the save, so that the ON found at the end must come from elsewhere than
    // this assignment.
    verbose_registry = false;
    const std::string text = read_file(base + ".pref");
    // rfind with position 0 can match only at the very start, so this is a test of the file's
    // first characters and not a search through the text.
    EXPECT_EQ(text.rfind("pref ( Version ", 0), 0u) << text;
    // The written form of each type: ON or OFF for a Bool, the quoted name for a symbolic row (3
    // becomes "Mac/US"), quotes around text, plain digits for numbers. dll_print_trig appears as
    // OFF because its start value is ON.
    for (const char* statement : {"menu_allow = OFF ;", "mouse_wheel_factor = 2.5 ;", "keyboard_country = \"Mac/US\" ;",
                                  "image_save_dir = \"shots/today\" ;", "osc_net_dst_1 = 5 ;",
                                  "dll_print_trig = OFF ;", "verbose_registry = ON ;"})
        EXPECT_NE(text.find(statement), std::string::npos) << statement << "\n" << text;
    // Rows at their start value, read-only rows, group titles and links
    // are not written.
    for (const char* name : {"cursor_hide_delay", "mouse_x", "os_name", "UI...", "CPU->", "MASTER...", "obj_nb"})
        EXPECT_EQ(text.find(std::string("\t") + name + " "), std::string::npos) << name;

    // Back to the start values, then load.
    pref->param_set_to_ina();
    EXPECT_TRUE(menu_allow);
    EXPECT_TRUE(dll_print_trig);
    ASSERT_EQ(c_obj_ui::load_from_file(pref, base.c_str()), 0);
    EXPECT_FALSE(menu_allow);
    EXPECT_FALSE(dll_print_trig);
    EXPECT_EQ(mouse_wheel_factor, 2.5f);
    EXPECT_EQ(keyboard_country, 3u);
    EXPECT_STREQ(image_save_dir.c_str(), "shots/today");
    EXPECT_EQ(osc_net_dst[1], 5);
    EXPECT_TRUE(verbose_registry);
    // Neither going back to the start values nor loading touched this read-only setting.
    EXPECT_EQ(mouse_x, 77);
    verbose_registry = false;
}

TEST_F(PrefTest, LoadingAFileDoesNotChangeReadOnlyRows)
{
    scratch_folder folder;
    ASSERT_TRUE(folder.ok());
    c_pref* pref = make_pref();
    ASSERT_NE(pref, nullptr);
    mouse_x = 3;
    cursor_visible = false;
    app_window_rect.width = 640;
    // A file written by hand, since a saved one would not contain the read-only rows. The one
    // editable row comes last, so it is reached only if the reader carries on after the three
    // statements it has to ignore.
    folder.write("hand.pref",
                 "pref ( Version 0 )\n\t{\n\tmouse_x = 500 ;\n\tcursor_visible = ON ;\n\twindow_size_x = 9 ;\n"
                 "\tedit = ON ;\n\t}\n");
    // The load still reports success: a statement for a read-only row is passed over and does not
    // count as an error.
    ASSERT_EQ(pref->load(folder.path("hand.pref").c_str()), 0);
    EXPECT_TRUE(edit);
    EXPECT_EQ(mouse_x, 3);
    EXPECT_FALSE(cursor_visible);
    EXPECT_EQ(app_window_rect.width, 640);
    // A read-only row, so the fixture does not put it back.
    app_window_rect.width = 0;
}

TEST_F(PrefTest, SaveMastersUsesTheBaseNameAndRestoresIt)
{
    scratch_folder folder;
    ASSERT_TRUE(folder.ok());
    c_pref::init_masters();
    c_node_ui* touch = c_obj_ui::obj_new<c_node_ui>(node);
    ASSERT_NE(touch, nullptr);
    // Objects given through the links are saved along with the masters. This one is a plain node,
    // hence the ".node_ui" file in the expected list.
    pref_links.multitouch = touch;
    delete c_compute_master::instance;  // a master that does not exist is skipped

    o_str base(folder.path("default").c_str());
    // With this on, each save prints a line with "saving " and the path. The probe collects the
    // lines, and they give the files in the order they were written.
    verbose_save = true;
    print_probe probe;
    c_pref::save_masters(base);
    verbose_save = false;
    // The base is passed as a string that save_masters() may change on the way, for the ".out"
    // name of the second Xps object. It must come back as it was, because the caller goes on using
    // it.
    EXPECT_EQ(std::string(base.c_str()), folder.path("default"));

    std::vector<std::string> saved;
    for (const std::string& line : probe.lines()) {
        const size_t at = line.find("saving ");
        // Skips the 7 characters of "saving ", which leaves the bare path.
        if (at != std::string::npos)
            saved.push_back(line.substr(at + 7));
    }
    const std::string b = folder.path("default");
    // The order in which the files are saved, which is not the order of creation: the image, speed
    // and file masters come last. The compute master was deleted above and is missing, so 13
    // masters and the touch node give 14 files.
    const std::vector<std::string> expected = {
        b + ".shader_master",    b + ".power_master", b + ".display_info", b + ".tex_video_master",
        b + ".tex_flux_master",  b + ".print_master", b + ".xps",          b + ".out.xps",
        b + ".master_boid",      b + ".bdd_line_3d_master", b + ".node_ui", b + ".img_master",
        b + ".speed_master",     b + ".file_master"};
    EXPECT_EQ(saved, expected);
    EXPECT_TRUE(probe.has("c_pref::save_masters() Begin"));
    EXPECT_TRUE(probe.has("c_pref::save_masters() Done"));
    // The second XPS object now carries the ".out" name.
    const std::string off_name = c_xps::instance_off->_filename.c_str();
    // The length is checked first, because substr throws when its start lies beyond the end, and
    // size() - 16 would wrap around for a shorter name. "/default.out.xps" has 16 characters.
    ASSERT_GE(off_name.size(), std::string("/default.out.xps").size());
    EXPECT_EQ(off_name.substr(off_name.size() - 16), "/default.out.xps");
}

TEST_F(PrefTest, LoadMastersReadsEachMastersFile)
{
    scratch_folder folder;
    ASSERT_TRUE(folder.ok());
    c_pref::init_masters();
    // In load order, which here is the order of creation. The two Xps objects have the same
    // extension, so the second one reads "default.out.xps" to keep their files apart.
    struct {
        c_obj_ui* obj;
        std::string file;
    } files[] = {
        {c_file_master::instance, "default.file_master"},
        {g_speed_master, "default.speed_master"},
        {c_img_master::instance, "default.img_master"},
        {c_shader_master::instance, "default.shader_master"},
        {c_power_master::instance, "default.power_master"},
        {c_display_info::instance, "default.display_info"},
        {c_compute_master::instance, "default.compute_master"},
        {c_tex_video_master::instance, "default.tex_video_master"},
        {c_texture_flux_master::instance, "default.tex_flux_master"},
        {c_print_master::instance, "default.print_master"},
        {c_xps::instance, "default.xps"},
        {c_xps::instance_off, "default.out.xps"},
        {c_master_boid::instance, "default.master_boid"},
        {c_bdd_line_3d_master::instance, "default.bdd_line_3d_master"},
    };
    // An empty block under the class name is enough to count as a valid file. The one for the file
    // master is written again below with a statement in it.
    for (const auto& f : files)
        folder.write(f.file, std::string(f.obj->get_class_name()) + " ( Version 0 )\n\t{\n\t}\n");
    // The file master's switch comes back from its file.
    folder.write("default.file_master", "file_master ( Version 0 )\n\t{\n\tfile_fast = ON ;\n\t}\n");

    o_str base(folder.path("default").c_str());
    verbose_load = true;
    print_probe probe;
    c_pref::load_masters(base);
    verbose_load = false;
    EXPECT_EQ(std::string(base.c_str()), folder.path("default"));
    std::vector<std::string> loaded;
    for (const std::string& line : probe.lines()) {
        const size_t at = line.find("loading ");
        // The 8 characters of "loading " are skipped, which leaves the path.
        if (at != std::string::npos)
            loaded.push_back(line.substr(at + 8));
    }
    std::vector<std::string> expected;
    for (const auto& f : files)
        expected.push_back(folder.path(f.file));
    EXPECT_EQ(loaded, expected);
    // Shows that the contents were applied and the files not merely opened. The switch has no row
    // in the preferences table, so it is reset by hand.
    EXPECT_TRUE(file_fast);
    file_fast = false;
}
