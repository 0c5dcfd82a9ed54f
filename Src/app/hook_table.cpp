// The hook list (app/hook_table.h): the rows of app/hook_rows.h made into
// a table, the compile-time count of every table's members, and the report
// of the hooks that the start left empty. Any thread.
#include "app/hook_table.h"

#include <cstdlib>
#include <iterator>
#include <string_view>

#include "base/print.h"
#include "device/spaceball.h"
#include "files/env/data_types.h"
#include "app/image_banks.h"
#include "app/input/message_trace.h"
#include "app/input/mouse.h"
#include "app/input/param_activate.h"
#include "app/main_start.h"
#include "app/thread/frame_display.h"
#include "app/thread/view_thread.h"
#include "app/thread/window_thread.h"
#include "base/box.h"
#include "base/clock.h"
#include "base/mem_copy.h"
#include "base/o_str.h"
#include "base/print.h"
#include "base/spy.h"
#include "bdd/bdd.h"
#include "bdd/bdd_class_branch.h"
#include "bdd/bdd_multiple.h"
#include "bdd/bdd_ui_pref_link.h"
#include "bdd/curve/bdd_line_3d.h"
#include "bdd/geometry/bdd_field_gene.h"
#include "bdd/image/bdd_img_mediapipe.h"
#include "bdd/geometry/bdd_terrain.h"
#include "bdd/gl/bdd_clear_screen.h"
#include "bdd/simulation/simulation_modules.h"
#include "bdd/hardware/bdd_layer_selector.h"
#include "bdd/hardware/serial_link.h"
#include "bdd/multitouch/bdd_blob_tracking.h"
#include "bdd/object/bdd_mocap.h"
#include "bdd/object/bdd_tube_path.h"
#include "bdd/object/mocap_groups.h"
#include "bdd/object/quandrel.h"
#include "bdd/object/text_generation.h"
#include "bdd/point/bdd_blob.h"
#include "bdd/point/placer.h"
#include "bdd/point/point_modules.h"
#include "bdd/simulation/boids.h"
#include "bdd/sound/sound_modules.h"
#include "bdd/transfo.h"
#include "draw/draw_context.h"
#include "draw/font_sdf.h"
#include "draw/points.h"
#include "draw/sdf_text.h"
#include "draw/text.h"
#include "files/env/app_helpers.h"
#include "files/env/data_dialogs.h"
#include "files/env/file_dialogs.h"
#include "files/env/env.h"
#include "files/env/quit.h"
#include "files/env/watchdog.h"
#include "files/folders/user_folders.h"
#include "files/sound_alert.h"
#include "files/pref/gol_ui.h"
#include "files/pref/pref.h"
#include "files/pref/pref_start.h"
#include "gol/core/gol_shader.h"
#include "gol/core/gol_stack.h"
#include "gol/fbo/fbo_module.h"
#include "gol/shader/shading.h"
#include "gol/shader/uniforms.h"
#include "gol/tex/tex_bank.h"
#include "gol/tex/texturing.h"
#include "image/img_2d.h"
#include "image/img_3d.h"
#include "image/img_net.h"
#include "lua/lua_dir_file.h"
#include "capture/capture_display.h"
#include "capture/kinect_skeleton.h"
#include "video/stream/image_flux.h"
#include "video/texture/tex_video.h"
#include "lua/lua_draw.h"
#include "lua/lua_gol.h"
#include "lua/lua_img.h"
#include "lua/lua_obj.h"
#include "lua/lua_register.h"
#include "lua/lua_state.h"
#include "lua/lua_top.h"
#include "lua/lua_trax.h"
#include "lua/lua_wrap.h"
#include "math/voronoi.h"
#include "net/midi.h"
#include "net/midi_patch.h"
#include "net/midi_store.h"
#include "net/net.h"
#include "object/bind.h"
#include "object/command.h"
#include "object/connex.h"
#include "object/file_access.h"
#include "object/obj_value.h"
#include "object/param.h"
#include "object/param_file.h"
#include "object/param_focus.h"
#include "object/param_list.h"
#include "object/tree_links.h"
#include "platform/http_client.h"
#include "platform/system_context.h"
#include "platform/system_error.h"
#include "platform/system_window.h"
#include "platform/touch_input.h"
#include "render/camera.h"
#include "render/frame_pass.h"
#include "render/lenti.h"
#include "render/lights.h"
#include "render/map.h"
#include "render/node_model.h"
#include "render/node_render.h"
#include "render/picking.h"
#include "render/snapshot.h"
#include "sound/snd_master.h"
#include "tree/cameras.h"
#include "tree/layer.h"
#include "tree/layers.h"
#include "tree/module.h"
#include "tree/trax_compute3.h"
#include "tree/trax_net.h"
#include "tree/trax_sources.h"
#include "tree/trax_types.h"
#include "tree/traxs.h"
#include "tree/tree_state.h"
#include "tree/viewport.h"
#include "ui/dialog_wrapper.h"
#include "ui/multitouch_master.h"
#include "ui/overlay.h"
#include "ui/overlay_hit.h"
#include "ui/power_master.h"
#include "ui/print_master.h"
#include "ui/snap.h"

namespace {

// Every row, from the list.
const hook_row rows[] = {
#define HOOK_TABLE(type, object)
#define HOOK(object, member) {#object "." #member, [] { return object.member != nullptr; }},
#define HOOK_ONE(global) {#global, [] { return global != nullptr; }},
#define HOOK_CALL(name, expression) {name, [] { return (expression); }},
#define NOT_HOOK(owner, reason)
#define HOOK_DATA(object, member, words)
#include "app/hook_rows.h"
#undef HOOK_TABLE
#undef HOOK
#undef HOOK_ONE
#undef HOOK_CALL
#undef NOT_HOOK
#undef HOOK_DATA
};

// The table of each member row and its size in pointers, for the count below.
struct member_words {
    // Text of the object argument as the row list spells it. rows_of compares this text, so the
    // HOOK and HOOK_DATA rows of a table must spell the object exactly as its HOOK_TABLE row does,
    // or they are not counted for it.
    std::string_view table;
    // Size in units of one pointer: 1 for a HOOK row, the count stated in the row for HOOK_DATA.
    size_t words;
};
// Second reading of the row list, with the macros defined to keep sizes instead of tests. The list
// is included three times in this file, so it must not carry an include guard. HOOK_ONE and
// HOOK_CALL rows expand to nothing here because they belong to no table whose size could be
// compared.
constexpr member_words member_tables[] = {
#define HOOK_TABLE(type, object)
#define HOOK(object, member) {#object, 1},
#define HOOK_DATA(object, member, words) {#object, words},
#define HOOK_ONE(global)
#define HOOK_CALL(name, expression)
#define NOT_HOOK(owner, reason)
#include "app/hook_rows.h"
#undef HOOK_TABLE
#undef HOOK
#undef HOOK_ONE
#undef HOOK_CALL
#undef NOT_HOOK
#undef HOOK_DATA
};

// Adds up the words of the rows that name this object, by a linear scan at compile time. A table
// with three HOOK rows and one HOOK_DATA row of 2 words gives 3 + 2 = 5, which is 40 bytes where a
// pointer takes 8. An object that no row names gives 0.
constexpr size_t rows_of(std::string_view object)
{
    size_t n = 0;
    for (const member_words& row : member_tables)
        if (row.table == object)
            n += row.words;
    return n;
}

// A table is function pointers only: its size is its listed members'.
#define HOOK_TABLE(type, object)                                                  \
    static_assert(sizeof(type) == rows_of(#object) * sizeof(void*),          \
                  #type " has a member that app/hook_rows.h does not list");
// In this third reading only the HOOK_TABLE rows produce code, one assertion each. The equality
// works both ways: a member without a row makes the type too large for its rows, and a row listed
// twice makes the sum too large for the type. Either one stops the build.
#define HOOK(object, member)
#define HOOK_DATA(object, member, words)
#define HOOK_ONE(global)
#define HOOK_CALL(name, expression)
#define NOT_HOOK(owner, reason)
#include "app/hook_rows.h"
#undef HOOK_TABLE
#undef HOOK
#undef HOOK_ONE
#undef HOOK_CALL
#undef NOT_HOOK
#undef HOOK_DATA

}  // namespace

// The array is static, so the pointer stays valid for the whole run and the caller frees nothing.
// Each is_set reads its global when it is called, so a hook plugged later shows as set without the
// table being rebuilt.
const hook_row* hook_rows(INT32& count)
{
    count = static_cast<INT32>(std::size(rows));
    return rows;
}

// Tests everything afresh at each call, so the answer holds only for that moment: called before
// the plugging is finished, it also lists the hooks that are still to come.
std::vector<std::string> hooks_unset()
{
    std::vector<std::string> unset;
    for (const hook_row& row : rows)
        if (!row.is_set())
            unset.emplace_back(row.name);
    // The data types keep their actions in their own registry, not in the row list, so they are
    // asked one by one after the rows. Types of the other load and save kinds are passed over,
    // since for them an empty action is not reported.
    for (INT32 type = 0; type < DATA_TYPE_NB; type++) {
        const data_action load = data_type_load_kind(type);
        // The target reads the file; without one, the type's own action.
        if ((load == data_action::action || load == data_action::target_first) && data_type_get_load(type) == nullptr)
            unset.push_back("data type " + std::to_string(type) + " (" + data_type_name(type) + ") load");
        // Load and save are tested apart, so one type can add two entries. Only the plain action
        // kind counts for a save; there is no target_first case as there is for a load.
        if (data_type_save_kind(type) == data_action::action && data_type_get_save(type) == nullptr)
            unset.push_back("data type " + std::to_string(type) + " (" + data_type_name(type) + ") save");
    }
    return unset;
}

void hook_report_print()
{
    // Only the presence of the variable is tested; its value is not read. Leaving here also spares
    // the whole scan on an ordinary start.
    if (std::getenv("QVK_HOOK_REPORT") == nullptr)
        return;
    const std::vector<std::string> unset = hooks_unset();
    // The count is printed even when it is 0, which tells a start with every hook set from one
    // where the report was not asked for.
    print_debug("Hooks unset after the start: %d", static_cast<INT32>(unset.size()));
    for (const std::string& name : unset)
        print_debug("hook unset: %s", name.c_str());
}
