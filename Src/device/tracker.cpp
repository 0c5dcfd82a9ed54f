// Device start-up, per-frame step, settings files and teardown, with the
// MIDI objects as the devices handled so far. View thread (tracker_deinit:
// the thread that quits).
#include "device/tracker.h"

#include <string>

#include "app/main_start.h"
#include "base/print.h"
#include "device/device_settings.h"
#include "device/slice.h"
#include "files/env.h"
#include "net/midi.h"
#include "net/midi_files.h"
#include "net/midi_notes.h"
#include "net/midi_patch.h"
#include "object/factory.h"
#include "object/param_focus.h"
#include "object/root.h"
#include "render/frame_pass.h"
#include "tree/app_object.h"

c_node_ui* trackers_node = nullptr;

namespace {

UINT32 trackers_node_id = 0;

bool node_alive()
{
    return trackers_node && obj_table_get(trackers_node_id & OBJ_INDEX_MASK) == trackers_node &&
           trackers_node->_id == trackers_node_id;
}

void deinit_print(C_PCHAR text)
{
    print_prefixed_magenta("# tracker_deinit()", "%s", text);
}

// B2 = B + "_b" with its last letter set for entry i.
std::string letter_name(C_PCHAR base, INT32 i)
{
    std::string name = base ? base : "";
    name += "_";
    name += static_cast<char>('a' + i);
    return name;
}

INT32 app_test_value(INT32 n)
{
    return (c_app::cur && n >= 0 && n < 2) ? c_app::cur->dummy_int32[n] : 0;
}

}  // namespace

void tracker_init()
{
    if (!node_alive()) {
        trackers_node = c_obj_ui::obj_new<c_node_ui>(c_root::root);
        trackers_node_id = trackers_node ? trackers_node->_id : 0;
        if (trackers_node) {
            trackers_node->set_name_ui("NODE_TRACKERS");
            if (c_root::root && trackers_node->_root != c_root::root)
                trackers_node->set_root(c_root::root);
        }
    }
    midi_state_begin();
    midi_start_with_dmx = &start_with_dmx;
    midi_app_test_value = &app_test_value;
    // The slices first: each MIDI object links to them.
    slices_create();
    // The count is read again at every step.
    for (INT32 i = 0; i < MIDI_OBJECT_NB; i++) {
        if (i >= midi_nb) {
            midi_objects[i] = nullptr;
            continue;
        }
        c_obj_ui* obj = c_midi::get_factory()->create_obj();
        c_midi* midi = static_cast<c_midi*>(obj);
        midi_objects[i] = midi;
        if (midi == nullptr)
            continue;
        if (trackers_node)
            midi->set_root(trackers_node);
        param_focus_set(midi, nullptr);
    }
}

void tracker_update()
{
    midi_frame_update();
}

void tracker_settings_load(C_PCHAR base)
{
    midi_control_patch_read(midi_patcher_in, base);
    for (INT32 i = 0; i < MIDI_OBJECT_NB && midi_objects[i]; i++)
        c_obj_ui::load_from_file(midi_objects[i], letter_name(base, i).c_str());
    midi::load_global(letter_name(base, 0).c_str());
}

void tracker_settings_save(C_PCHAR base)
{
    for (INT32 i = 0; i < MIDI_OBJECT_NB && midi_objects[i]; i++)
        c_obj_ui::save_to_file(midi_objects[i], letter_name(base, i).c_str(), midi_objects[i]->get_file_ext());
    midi::save_global(nullptr);
}

void tracker_deinit()
{
    for (c_midi*& midi : midi_objects) {
        c_midi* obj = midi;
        midi = nullptr;
        delete obj;
    }
    slices_destroy();
    deinit_print("MIDI done");
    deinit_print("done");
}

void tracker_plug()
{
    start_service.tracker_init = &tracker_init;
    render_service.devices_update = &tracker_update;
    qvk_env::env_services.tracker_load = &tracker_settings_load;
    qvk_env::env_services.tracker_save = &tracker_settings_save;
    qvk_env::env_services.tracker_deinit = &tracker_deinit;
}
