// Device start-up, per-frame step, settings files and teardown, with the
// MIDI objects as the devices handled so far. View thread (tracker_deinit:
// the thread that quits).
#include "device/tracker.h"

#include <new>
#include <string>

#include "base/fname_stack.h"
#include "base/print.h"
#include "capture/capture_enum.h"
#include "device/device_settings.h"
#include "device/dmx.h"
#include "device/ftdi.h"
#include "device/glove.h"
#include "device/gypsy.h"
#include "device/hid.h"
#include "device/hydra.h"
#include "device/isense.h"
#include "device/joy.h"
#include "device/magnetic.h"
#include "device/mediapipe.h"
#include "device/neat.h"
#include "device/toaster.h"
#include "device/wacom.h"
#include "device/nvision.h"
#include "device/qvkvr.h"
#include "device/serial_device.h"
#include "device/slice.h"
#include "base/vendor_library.h"
#include "device/xps.h"
#include "device/spaceball.h"
#include "bdd/object/bdd_mocap.h"
#include "files/env/env.h"
#include "files/file.h"
#include "platform/hid_api.h"
#include "net/midi.h"
#include "net/midi_files.h"
#include "net/midi_notes.h"
#include "net/midi_patch.h"
#include "net/midi_store.h"
#include "net/net.h"
#include "object/factory.h"
#include "object/param_focus.h"
#include "object/root.h"
#include "render/frame_pass.h"
#include "sound/snd_master.h"
#include "sound/sound_channel.h"
#include "tree/app_object.h"
#include "tree/trax_sources.h"

c_obj_link<c_node_ui> trackers_node;

namespace {

// A device reference that also tells an object deleted since (the teardown
// deletes the devices tracker_deinit leaves).
template <class T>
struct device_ref {
    T* obj = nullptr;
    UINT32 id = 0;
    void set(T* o)
    {
        obj = o;
        id = o ? o->_id : 0;
    }
    T* get() const
    {
        return (obj && obj_table_get(id & OBJ_INDEX_MASK) == obj && obj->_id == id) ? obj : nullptr;
    }
};

device_ref<c_qvkvr> headset;
device_ref<snd::c_snd_master> sound_master;
device_ref<c_spaceball> spaceball;
device_ref<c_magellan> magellan;
device_ref<c_dmx> dmx;
device_ref<c_nvision> nvision;
device_ref<c_analog_way> analog_way;
device_ref<c_doremi> doremi;
device_ref<c_isense> isense;
device_ref<c_pcbird> pcbird;
device_ref<c_polhemus> polhemus;
device_ref<c_glove> glove_a;
device_ref<c_glove> glove_b;
device_ref<c_joy> joys[2];
device_ref<c_toaster> toaster;
device_ref<c_wacom> wacom;
device_ref<c_mediapipe> mediapipe;
device_ref<c_neat> neats[2];
device_ref<c_hid> hids[26];
device_ref<c_ftdi> ftdis[26];

// Makes a device through its class factory under the trackers node and
// gives it the parameter focus; null when the factory can't make it.
template <class T>
T* device_make(c_factory_base* factory)
{
    c_obj_ui* obj = factory ? factory->create_obj() : nullptr;
    T* device = dynamic_cast<T*>(obj);
    if (device == nullptr)
        return nullptr;
    // The device lists keep it: the trackers node holds it for them.
    if (trackers_node) {
        device->set_root(trackers_node);
        trackers_node->hold(device);
    }
    return device;
}

// The object of a reference, loaded from / saved to base + "." + its
// class extension.
void device_load(c_obj_ui* obj, C_PCHAR base)
{
    if (obj)
        c_obj_ui::load_from_file(obj, base);
}

void device_save(c_obj_ui* obj, C_PCHAR base)
{
    if (obj)
        c_obj_ui::save_to_file(obj, base, obj->get_file_ext());
}

// Devices stepped only by the leading instance.
bool network_leads()
{
    return c_net::instance == nullptr || c_net::instance->master;
}

void deinit_print(C_PCHAR text)
{
    print_prefixed_magenta("# tracker_deinit()", "%s", text);
}

// B2 = B + "_b" with its last letter set for entry i.
// The two names of a settings pass, taken from the calling thread's stack of
// file names and given back at its end: B, the base, and B2, B followed by
// "_b", whose last letter names the numbered devices ('a' + i).
class settings_names {
public:
    explicit settings_names(C_PCHAR base)
        : _b(fname_stack_push(base ? base : "")), _b2(fname_stack_push(base ? base : ""))
    {
        _b2->add("_b");
    }
    ~settings_names()
    {
        fname_stack_pop();
        fname_stack_pop();
    }
    settings_names(const settings_names&) = delete;
    settings_names& operator=(const settings_names&) = delete;

    C_PCHAR base() const { return _b->c_str(); }
    // B2 with its last letter set to 'a' + i.
    C_PCHAR lettered(INT32 i)
    {
        if (_b2->data != nullptr && _b2->len > 0)
            _b2->data[_b2->len - 1] = static_cast<char>('a' + i);
        return _b2->c_str();
    }
    // B2 as it was made, ending in 'b', after a run of lettered devices.
    void letter_back() { lettered(1); }

private:
    o_str* _b;
    o_str* _b2;
};

// A serial show-control device when its port preference names a port.
template <class T>
void serial_device_make(device_ref<T>& ref, UINT32 port, c_factory_base* factory)
{
    if (port == 0)
        return;
    T* device = device_make<T>(factory);
    ref.set(device);
    if (device == nullptr)
        return;
    device->port_number = static_cast<INT32>(port);
    param_focus_set(device, nullptr);
}

void glove_make(device_ref<c_glove>& ref, UINT32 port)
{
    if (port == 0)
        return;
    c_glove* glove = device_make<c_glove>(c_glove::get_factory());
    ref.set(glove);
    if (glove == nullptr)
        return;
    glove->set_port(static_cast<INT32>(port));
    param_focus_set(glove, nullptr);
}

// A neat for a port preference other than "No": made by its constructor
// (where new objects go, not under the trackers node; the teardown deletes
// it with the objects left), its version, its port, opened.
void neat_make(INT32 i, UINT32 port, UINT32 version)
{
    c_neat*& current = i == 0 ? neat_one : neat_two;
    if (port == 0)
        return;
    c_neat* neat = new (std::nothrow) c_neat();
    neats[i].set(neat);
    current = neat;
    if (neat == nullptr)
        return;
    neat->set_tng_version(static_cast<INT32>(version));
    neat->port_number = static_cast<INT32>(port);
    // A failed open is tried once more by the first frame's update.
    neat->is_open = (neat->open() == 0);
    param_focus_set(neat, nullptr);
}

// The neat read of the MIDI state: device 0 or 1.
FLOAT32 neat_value_of_device(INT32 device, INT32 n)
{
    return neat_value_get(device + 1, n);
}

INT32 app_test_value(INT32 n)
{
    return (c_app::cur && n >= 0 && n < 2) ? c_app::cur->dummy_int32[n] : 0;
}

}  // namespace

void tracker_init()
{
    if (trackers_node == nullptr) {
        trackers_node = c_obj_ui::obj_new<c_node_ui>(c_root::root);
        if (trackers_node) {
            trackers_node->set_name_ui("NODE_TRACKERS");
            if (c_root::root && trackers_node->_root != c_root::root)
                trackers_node->set_root(c_root::root);
        }
    }
    if (start_with_openvr) {
        c_qvkvr::runtime_start();
        c_qvkvr* vr = device_make<c_qvkvr>(c_qvkvr::get_factory());
        headset.set(vr);
        c_qvkvr::instance = vr;
        if (vr)
            param_focus_set(vr, nullptr);
    }
    if (start_with_dmx) {
        dmx.set(device_make<c_dmx>(c_dmx::get_factory()));
        if (dmx.get())
            param_focus_set(dmx.get(), nullptr);
    }
    sound_master.set(device_make<snd::c_snd_master>(snd::c_snd_master::get_factory()));
    if (sound_master.get())
        param_focus_set(sound_master.get(), nullptr);
    if (start_with_spaceball) {
        c_spaceball* ball = device_make<c_spaceball>(c_spaceball::get_factory());
        spaceball.set(ball);
        spaceball_set_current(ball);
        if (ball)
            param_focus_set(ball, nullptr);
    }
    if (start_with_magellan) {
        magellan.set(device_make<c_magellan>(c_magellan::get_factory()));
        if (magellan.get())
            param_focus_set(magellan.get(), nullptr);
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
        if (trackers_node) {
            midi->set_root(trackers_node);
            trackers_node->hold(midi);
        }
        param_focus_set(midi, nullptr);
    }
    for (INT32 i = 0; i < 2; i++) {
        if (!(i == 0 ? start_with_joystick : start_with_joystick_b))
            continue;
        c_joy* joy = device_make<c_joy>(c_joy::get_factory());
        joys[i].set(joy);
        if (joy) {
            joy->reset_ranges();
            joy->number = i;
            param_focus_set(joy, nullptr);
        }
    }
    if (isense_port_nb != 0) {
        isense_library().load_for_devices();
        c_isense* tracker = device_make<c_isense>(c_isense::get_factory());
        isense.set(tracker);
        if (tracker) {
            tracker->port_index = static_cast<INT32>(isense_port_nb) - 1;
            param_focus_set(tracker, nullptr);
        }
    }
    if (start_with_pcbird) {
        bird_library().load_for_devices();
        pcbird.set(device_make<c_pcbird>(c_pcbird::get_factory()));
        if (pcbird.get())
            param_focus_set(pcbird.get(), nullptr);
    }
    if (start_with_polhemus) {
        polhemus.set(device_make<c_polhemus>(c_polhemus::get_factory()));
        if (polhemus.get())
            param_focus_set(polhemus.get(), nullptr);
    }
    serial_device_make(nvision, nvision_port_nb, c_nvision::get_factory());
    serial_device_make(analog_way, analog_way_port_nb, c_analog_way::get_factory());
    serial_device_make(doremi, doremi_port_nb, c_doremi::get_factory());
    glove_make(glove_a, glove_a_port_nb);
    glove_make(glove_b, glove_b_port_nb);
    if (start_with_toaster) {
        c_toaster* box = device_make<c_toaster>(c_toaster::get_factory());
        toaster.set(box);
        toaster_current = box;
        if (box)
            param_focus_set(box, nullptr);
    }
    ftdi_library_load();
    // The counts are read again at every step.
    for (INT32 i = 0; i < 26; i++) {
        if (i >= ftdi_nb) {
            ftdis[i].set(nullptr);
            continue;
        }
        ftdis[i].set(device_make<c_ftdi>(c_ftdi::get_factory()));
        if (ftdis[i].get())
            param_focus_set(ftdis[i].get(), nullptr);
    }
    for (INT32 i = 0; i < 26; i++) {
        if (i >= hid_nb) {
            hids[i].set(nullptr);
            continue;
        }
        hids[i].set(device_make<c_hid>(c_hid::get_factory()));
        if (hids[i].get())
            param_focus_set(hids[i].get(), nullptr);
    }
    neat_make(0, neat_port_channel_one, neat_tng_version_one);
    neat_make(1, neat_port_channel_two, neat_tng_version_two);
    if (start_with_wacom) {
        if (!wintab_ready)
            wintab_start();
        c_wacom* tablet = device_make<c_wacom>(c_wacom::get_factory());
        wacom.set(tablet);
        wacom_current = tablet;
        if (tablet)
            param_focus_set(tablet, nullptr);
    }
    if (start_with_mediapipe) {
        mediapipe_start();
        mediapipe.set(device_make<c_mediapipe>(c_mediapipe::get_factory()));
        if (mediapipe.get())
            param_focus_set(mediapipe.get(), nullptr);
    }
    // Last: every camera kind counts its devices.
    capture_enum_all();
}

void tracker_neats_update()
{
    for (device_ref<c_neat>& ref : neats)
        if (c_neat* n = ref.get())
            n->update();
}

void tracker_update()
{
    if (snd::c_snd_master* snd = sound_master.get())
        snd->update();
    midi_frame_update();
    for (device_ref<c_joy>& ref : joys)
        if (c_joy* j = ref.get())
            j->update();
    if (c_isense* d = isense.get())
        d->update();
    if (c_pcbird* d = pcbird.get())
        d->update();
    if (c_polhemus* d = polhemus.get())
        d->update();
    if (c_dmx* d = dmx.get())
        d->update();
    if (c_nvision* d = nvision.get())
        d->update();
    if (c_analog_way* d = analog_way.get())
        d->update();
    if (c_doremi* d = doremi.get())
        d->update();
    if (network_leads()) {
        if (c_spaceball* ball = spaceball.get())
            ball->update();
        if (c_magellan* mag = magellan.get())
            mag->update();
    }
    if (c_glove* g = glove_a.get())
        g->update();
    if (c_glove* g = glove_b.get())
        g->update();
    if (c_toaster* t = toaster.get())
        t->update();
    for (INT32 i = 0; i < ftdi_nb && i < 26; i++)
        if (c_ftdi* f = ftdis[i].get())
            f->update();
    for (INT32 i = 0; i < hid_nb && i < 26; i++)
        if (c_hid* h = hids[i].get())
            h->update();
    if (c_wacom* w = wacom.get())
        w->update();
    if (c_mediapipe* m = mediapipe.get())
        m->update();
    if (c_qvkvr* vr = headset.get())
        vr->update();
}

namespace {

// The input patch file is made by hand and most environments have none:
// then the table is the neutral one, as the reader leaves it, without the
// reader's open error.
void midi_patch_read_when_there(C_PCHAR base)
{
    const std::string name = std::string(base ? base : "") + ".midi_control_patch.csv";
    o_str* path = fname_stack_push(name.c_str());
    const bool there = c_file::is_exist(path->c_str());
    fname_stack_pop();
    if (there)
        midi_control_patch_read(midi_patcher_in, base);
    else
        midi_patcher_in.reset();
}

}  // namespace

void tracker_settings_load(C_PCHAR base)
{
    settings_names names(base);
    device_load(headset.get(), names.base());
    device_load(sound_master.get(), names.base());
    device_load(spaceball.get(), names.base());
    device_load(magellan.get(), names.base());
    midi_patch_read_when_there(names.base());
    for (INT32 i = 0; i < MIDI_OBJECT_NB && midi_objects[i]; i++)
        c_obj_ui::load_from_file(midi_objects[i], names.lettered(i));
    midi::load_global(names.lettered(0));
    names.letter_back();
    device_load(joys[0].get(), names.base());
    if (joys[1].get())
        c_obj_ui::load_from_file(joys[1].get(), names.lettered(1));
    device_load(isense.get(), names.base());
    device_load(pcbird.get(), names.base());
    device_load(polhemus.get(), names.base());
    device_load(dmx.get(), names.base());
    device_load(nvision.get(), names.base());
    device_load(analog_way.get(), names.base());
    device_load(doremi.get(), names.base());
    device_load(toaster.get(), names.base());
    for (INT32 i = 0; i < ftdi_nb && i < 26; i++)
        if (ftdis[i].get())
            c_obj_ui::load_from_file(ftdis[i].get(), names.lettered(i));
    names.letter_back();
    for (INT32 i = 0; i < hid_nb && i < 26; i++)
        if (hids[i].get())
            c_obj_ui::load_from_file(hids[i].get(), names.lettered(i));
    names.letter_back();
    device_load(wacom.get(), names.base());
    device_load(mediapipe.get(), names.base());
    device_load(glove_a.get(), names.base());
    if (glove_b.get())
        c_obj_ui::load_from_file(glove_b.get(), names.lettered(1));
}

void tracker_settings_save(C_PCHAR base)
{
    settings_names names(base);
    device_save(headset.get(), names.base());
    device_save(sound_master.get(), names.base());
    device_save(spaceball.get(), names.base());
    device_save(magellan.get(), names.base());
    for (INT32 i = 0; i < MIDI_OBJECT_NB && midi_objects[i]; i++)
        c_obj_ui::save_to_file(midi_objects[i], names.lettered(i), midi_objects[i]->get_file_ext());
    midi::save_global(nullptr);
    names.letter_back();
    device_save(joys[0].get(), names.base());
    if (joys[1].get())
        c_obj_ui::save_to_file(joys[1].get(), names.lettered(1), joys[1].get()->get_file_ext());
    device_save(isense.get(), names.base());
    device_save(pcbird.get(), names.base());
    device_save(polhemus.get(), names.base());
    device_save(dmx.get(), names.base());
    device_save(nvision.get(), names.base());
    device_save(analog_way.get(), names.base());
    device_save(doremi.get(), names.base());
    device_save(toaster.get(), names.base());
    for (INT32 i = 0; i < ftdi_nb && i < 26; i++)
        if (ftdis[i].get())
            c_obj_ui::save_to_file(ftdis[i].get(), names.lettered(i), ftdis[i].get()->get_file_ext());
    names.letter_back();
    for (INT32 i = 0; i < hid_nb && i < 26; i++)
        if (hids[i].get())
            c_obj_ui::save_to_file(hids[i].get(), names.lettered(i), hids[i].get()->get_file_ext());
    names.letter_back();
    device_save(wacom.get(), names.base());
    device_save(mediapipe.get(), names.base());
    device_save(glove_a.get(), names.base());
    if (glove_b.get())
        c_obj_ui::save_to_file(glove_b.get(), names.lettered(1), glove_b.get()->get_file_ext());
}

void tracker_deinit()
{
    c_qvkvr* vr = headset.get();
    headset.set(nullptr);
    delete vr;
    c_qvkvr::instance = nullptr;
    c_qvkvr::runtime_stop();
    for (c_midi*& midi : midi_objects) {
        c_midi* obj = midi;
        midi = nullptr;
        delete obj;
    }
    slices_destroy();
    deinit_print("MIDI done");
    for (INT32 i = 0; i < 2; i++) {
        c_joy* joy = joys[i].get();
        joys[i].set(nullptr);
        delete joy;
        deinit_print(i == 0 ? "JOY_A done" : "JOY_B done");
    }
    c_glove* glove = glove_a.get();
    glove_a.set(nullptr);
    delete glove;
    deinit_print("GLOVE_A done");
    glove = glove_b.get();
    glove_b.set(nullptr);
    delete glove;
    deinit_print("GLOVE_B done");
    c_toaster* box = toaster.get();
    toaster.set(nullptr);
    delete box;
    toaster_current = nullptr;
    deinit_print("TOASTER done");
    deinit_print("SOUND inputs done");
    snd::c_snd_master* snd = sound_master.get();
    sound_master.set(nullptr);
    delete snd;
    deinit_print("sound free done");
    for (device_ref<c_ftdi>& ref : ftdis) {
        c_ftdi* f = ref.get();
        ref.set(nullptr);
        delete f;
    }
    ftdi_library_release();
    deinit_print("FTDI done");
    for (device_ref<c_hid>& ref : hids) {
        c_hid* h = ref.get();
        ref.set(nullptr);
        delete h;
    }
    hid_api::api.exit();
    deinit_print("HID done");
    bird_library().release_for_devices();
    isense_library().release_for_devices();
    wintab_stop();
    // The neats, like the other trackers made without a table, stay for the
    // teardown's deletion of the objects left.
    capture_release_all();
    deinit_print("done");
}

void tracker_plug()
{
    render_service.devices_update = &tracker_update;
    render_service.vr_submit = &vr_submit_eyes;
    render_service.vr_frame_end = &vr_frame_end;
    qvk_env::env_services.tracker_load = &tracker_settings_load;
    qvk_env::env_services.tracker_save = &tracker_settings_save;
    qvk_env::env_services.tracker_deinit = &tracker_deinit;
    render_service.lighting_device_update = &xps_frame_update;
    qvk_env::env_services.xps_colors_restore = &xps_colors_restore;
    midi_neat_value = &neat_value_of_device;
    trax_source_service.toaster_value = &toaster_value_get;
    trax_source_service.sound_band = &sound_get_band_by_channel;
    trax_source_service.sound_beat = &sound_get_beat_by_channel;
    bdd_mocap_gypsy_skel_make = [] { return static_cast<c_obj*>(new c_gypsy_skel()); };
    mediapipe_plug();
    // Every device class is made by name (a show's file, a script, a peer)
    // from the start, not only once a start-up step made its first object:
    // the classes of the start-up's table and the Hydra, which no start-up
    // step makes.
    c_qvkvr::get_factory();
    c_dmx::get_factory();
    c_spaceball::get_factory();
    c_magellan::get_factory();
    c_isense::get_factory();
    c_polhemus::get_factory();
    c_pcbird::get_factory();
    c_joy::get_factory();
    c_glove::get_factory();
    c_toaster::get_factory();
    c_wacom::get_factory();
    c_hid::get_factory();
    c_ftdi::get_factory();
    c_hydra::get_factory();
}
