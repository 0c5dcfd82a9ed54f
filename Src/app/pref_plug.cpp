// The preferences' links to the upper folders, plugged at start: the binders
// of the rows lists of the preferences and of the starting preferences to the
// settings of every folder, the refresh of the read-only rows, the frame
// end's trigger requests and the masters' entries. View thread only.
#include "app/pref_plug.h"

#include <atomic>
#include <type_traits>

#include "app/action.h"
#include "app/app_settings.h"
#include "app/start_settings.h"
#include "object/cpu.h"
#include "base/mem.h"
#include "base/mem_copy.h"
#include "base/o_str.h"
#include "base/print.h"
#include "object/speed.h"
#include "object/tbuf.h"
#include "base/vec.h"
#include "bdd/bdd_factory.h"
#include "bdd/curve/bdd_line_3d_master.h"
#include "bdd/deformer/deformer.h"
#include "bdd/gl/gl_module_settings.h"
#include "bdd/hardware/web_settings.h"
#include "bdd/image/face_detect_settings.h"
#include "bdd/image/opencv_settings.h"
#include "bdd/simulation/master_boid.h"
#include "capture/capture_report.h"
#include "capture/capture_settings.h"
#include "device/device_settings.h"
#include "device/xps.h"
#include "draw/font_settings.h"
#include "files/dir.h"
#include "files/env/env.h"
#include "files/env/file_dialogs.h"
#include "files/file_master.h"
#include "files/pref/gol_ui.h"
#include "files/pref/pref.h"
#include "files/pref/pref_row_macros.h"
#include "files/pref/pref_start.h"
#include "files/pref/pref_start_rows.h"
#include "files/process.h"
#include "files/env/quit.h"
#include "files/sound_alert.h"
#include "files/ui_settings.h"
#include "gol/core/gol_settings.h"
#include "gol/shader/shader_master.h"
#include "image/bank_settings.h"
#include "image/image_settings.h"
#include "image/img_file.h"
#include "image/img_master.h"
#include "lua/lua_master.h"
#include "net/net_settings.h"
#include "object/connex.h"
#include "object/factory.h"
#include "object/obj.h"
#include "object/obj_file.h"
#include "object/param.h"
#include "object/param_file.h"
#include "object/registry.h"
#include "object/root.h"
#include "render/render_state_helpers.h"
#include "sound/sound_settings.h"
#include "tree/compute_master.h"
#include "tree/layer_factories.h"
#include "tree/tree_settings.h"
#include "tree/update_settings.h"
#include "ui/display_info.h"
#include "ui/power_master.h"
#include "ui/print_master.h"
#include "video/tex_video_master.h"
#include "video/texture_flux_master.h"

namespace {

// The class name of the largest parameter table, as text for its row.
o_str param_nb_max_class_text;
// What the counter rows of a factory that isn't registered read.
INT32 no_counter = 0;

INT32* live_counter(c_factory_base* factory)
{
    return factory ? &factory->nb_obj : &no_counter;
}

INT32* created_counter(c_factory_base* factory)
{
    return factory ? &factory->nb_obj_created : &no_counter;
}

// The oldest live object of a class, or null.
c_obj_ui* first_obj_of(c_factory_base* factory)
{
    return factory && !factory->objs.empty() ? factory->objs.front() : nullptr;
}

// The storage of a setting: an atomic read-out (shared with other threads)
// is stored as its plain value.
template <class V>
struct setting_storage {
    using type = V;
};
template <class V>
struct setting_storage<std::atomic<V>> {
    static_assert(sizeof(std::atomic<V>) == sizeof(V) && std::atomic<V>::is_always_lock_free,
                  "an atomic setting is stored as its plain value");
    using type = V;
};

// A setting's address as a value pointer, checked against the storage of the
// row's type when the program is built.
template <UINT32 TYPE, class W>
void* checked_value(W* value)
{
    using V = typename setting_storage<W>::type;
    constexpr UINT32 type = TYPE & PARAM_TYPE_MASK;
    if constexpr (type == param_type::Bool)
        static_assert(std::is_integral_v<V> && sizeof(V) == 1, "a Bool row takes a byte");
    else if constexpr (type == param_type::Fp32)
        static_assert(std::is_same_v<V, FLOAT32>, "an Fp32 row takes a float");
    else if constexpr (type == param_type::String)
        static_assert(std::is_same_v<V, o_str>, "a String row takes an o_str");
    else
        static_assert(std::is_integral_v<V> && sizeof(V) == 4, "this row takes a 32-bit integer");
    return value;
}

template <class T>
c_obj_ui* as_obj(T* obj)
{
    return obj;
}

template <class T>
c_obj_ui* as_obj(const c_obj_link<T>& link)
{
    return link.get();
}

void refresh_param_nb_max_class()
{
    param_nb_max_class_text.set(c_obj_ui::param_nb_max_class ? c_obj_ui::param_nb_max_class : "");
}

// Binds, in table order, each row to its setting and each link to its
// object (cleared when the object doesn't exist).
void pref_rows_bind(c_pref& pref)
{
    refresh_param_nb_max_class();
    INT32 i = 0;

#define PREF_ROW(type, name, def, ina, min, max, options, value) pref.row_bind(i++, checked_value<(type)>(value));
#define PREF_ROW_LINK(type, name, def, ina, min, max, options, value, object) \
    pref.row_link(i, as_obj(object));                                          \
    pref.row_bind(i++, checked_value<(type)>(value));
#define PREF_GROUP(name, count, group_type) i++;
#define PREF_LINK(name, object) pref.row_link(i++, as_obj(object));

#include "files/pref/pref_rows.h"

#undef PREF_ROW
#undef PREF_ROW_LINK
#undef PREF_GROUP
#undef PREF_LINK
}

// The read-only rows no other part writes, besides the modifier keys: the
// display information, fullscreen and the largest table's class.
void pref_info_update(c_pref&)
{
    if (c_display_info::instance)
        c_display_info::instance->update();
    fullscreen = app_window_fullscreen;
    refresh_param_nb_max_class();
}

// The trigger poll: the image library's format listing when asked; the
// image save; the print master's step; then each other trigger row that is
// set is cleared and its request performed, in table order, each at most
// once per call; last, the two wheel rows are cleared.
void pref_triggers_do()
{
    image_library_report();
    if (image_save_trig) {
        image_save_trig = false;
        do_action(133);
    }
    if (c_print_master::instance)
        c_print_master::instance->update();
    // Action 0: print the modules loaded in the process.
    struct trigger {
        bool* flag;
        INT32 action;
    };
    static const trigger triggers[] = {
        {&dll_print_trig, 0},           {&fullscreen_set_trig, 13},
        {&fullscreen_flip_trig, 14},    {&window_push_trig, 173},       {&window_pop_trig, 174},
        {&window_set_notopmost_trig, 175}, {&window_set_topmost_trig, 176}, {&console_push_trig, 177},
        {&console_pop_trig, 178},       {&console_minimize_trig, 179},  {&console_restore_trig, 180},
    };
    for (const trigger& t : triggers) {
        if (!*t.flag)
            continue;
        *t.flag = false;
        if (t.action == 0)
            print_loaded_modules();
        else
            do_action(t.action);
    }
    // A wheel step is a press that no release follows: the two wheel rows
    // show it for the frame it came in, then read off again.
    mouse_wheel_up = false;
    mouse_wheel_down = false;
}

// Binds each row of the starting preferences to its setting (the group
// titles and the link to none).
void pref_start_rows_bind(c_pref_start& pref)
{
    using namespace GOL;
    INT32 i = 0;
#define PREF_START_PARAMS_VALUE(storage, ...) pref.row_bind(i++, storage);
    PREF_START_PARAMS_ROWS(PREF_START_PARAMS_VALUE)
#undef PREF_START_PARAMS_VALUE
}

// The dialogs' choices counted when the starting preferences last gave
// them their folder or took it: a save takes the dialogs' folder only once
// a dialog chose one since, so an edit of the row made since stays.
UINT32 dialog_choices_synced = 0;

void pref_start_load_after()
{
    timecode_frame_duration = timecode_frame_duration_of(timecode_image_per_second);
    // The dialogs start in the folder the file names. A dialog open now
    // keeps the lock (and writes its own choice when it closes): the loaded
    // folder is then left to the row.
    std::unique_lock<qvk::c_mutex> hold(dialog_lock, std::try_to_lock);
    if (!hold.owns_lock())
        return;
    dialog_last_folder.set(file_dialog_path.c_str());
    dialog_choices_synced = dialog_folder_choices;
}

void pref_start_save_before()
{
    // While a dialog is open, the row keeps the folder it has.
    std::unique_lock<qvk::c_mutex> hold(dialog_lock, std::try_to_lock);
    if (!hold.owns_lock() || dialog_choices_synced == dialog_folder_choices)
        return;
    file_dialog_path.set(dialog_last_folder.c_str());
    dialog_choices_synced = dialog_folder_choices;
}

}  // namespace

void pref_plug()
{
    pref_services.rows_bind = &pref_rows_bind;
    pref_services.info_update = &pref_info_update;
    pref_services.triggers_do = &pref_triggers_do;
    pref_services.master_save = &qvk_env::save_obj_file;
    pref_start_services.rows_bind = &pref_start_rows_bind;
    pref_start_services.load_after = &pref_start_load_after;
    pref_start_services.save_before = &pref_start_save_before;
    pref_master_plug<&c_img_master::instance>(pref_master::image);
    pref_master_plug<&c_shader_master::instance>(pref_master::shader);
    pref_master_plug<&c_power_master::instance>(pref_master::power);
    pref_master_plug<&c_display_info::instance>(pref_master::display_info);
    pref_master_plug<&c_compute_master::instance>(pref_master::compute);
    video_pref_masters_plug();
    // The video master's row "verbose_capture" is the capture layer's switch.
    capture_verbose_plug();
    pref_master_plug<&c_print_master::instance>(pref_master::print);
    pref_master_plug<&c_xps::instance>(pref_master::xps);
    pref_master_plug<&c_xps::instance_off>(pref_master::xps_off);
    pref_master_plug<&c_master_boid::instance>(pref_master::boid);
    pref_master_plug<&c_bdd_line_3d_master::instance>(pref_master::line_3d);
}
