// The device start-up, frame step, settings files and teardown as far as
// the MIDI objects and the MIDI state go.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "base/fname_stack.h"
#include "base/o_str.h"
#include "base/print_probe.h"
#include "device/device_settings.h"
#include "device/glove.h"
#include "device/isense.h"
#include "device/neat.h"
#include "device/serial_device.h"
#include "device/qvkvr.h"
#include "device/slice.h"
#include "device/spaceball.h"
#include "device/tracker.h"
#include "device/tracker_fixture.h"
#include "files/env/env.h"
#include "net/midi.h"
#include "net/midi_patch.h"
#include "net/midi_store.h"
#include "net/net.h"
#include "object/object_model_fixture.h"
#include "object/param_focus.h"
#include "object/root.h"
#include "render/frame_pass.h"

namespace fs = std::filesystem;


TEST_F(Tracker, NoMidiObjectAtTheInitialPreferences)
{
    midi_nb = 0;
    tracker_init();
    for (c_midi* midi : midi_objects)
        EXPECT_EQ(midi, nullptr);
    // The frame step then keeps the output store on the live one.
    *midi_value_address(&midi_store_live, 2, 2) = 0.5f;
    tracker_update();
    EXPECT_EQ(midi_get_control(2, 2), 0.5f);
}

TEST_F(Tracker, SettingsFilesOfTheMidiState)
{
    midi_nb = 2;
    tracker_init();
    // What the files hold before the load.
    {
        std::ofstream(base + "_a.midipref") << "midi ( Version 0 )\n\t{\n\tactive = ON ;\n\tbank_cur = 4 ;\n\t"
                                               "bank_direct = ON ;\n\t}\n";
        std::string bank = "bank_add( 4 );\nset_name( \"four\" );\ndata =\n{\n0.5,\n";
        for (int i = 0; i < 15; i++)
            bank += "\n";
        bank += "};\n";
        std::ofstream(base + "_a.midi_bank") << bank;
        std::string patch;
        for (int n = 1; n <= 128; n++)
            for (int c = 1; c <= 16; c++)
                patch += (n == 1 && c == 1 ? std::string("2,5") : std::to_string(c) + "," + std::to_string(n)) +
                         (c < 16 ? "," : "\n");
        std::ofstream(base + ".midi_control_patch.csv") << patch;
    }
    testing::internal::CaptureStdout();
    tracker_settings_load(base.c_str());
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(midi_objects[0]->_active);
    EXPECT_EQ(g_midi.bank_cur, 4);
    EXPECT_STREQ(midi_banks[4].name.c_str(), "four");
    INT32 channel = 1, control = 1;
    midi_patcher_in.map(channel, control);
    EXPECT_EQ(channel, 2);
    EXPECT_EQ(control, 5);

    // A frame selects bank 4 and loads it (bank_direct).
    testing::internal::CaptureStdout();
    tracker_update();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(g_midi.bank_current, 4);
    EXPECT_EQ(*midi_value_address(&midi_store_live, 1, 1), 0.5f);
    EXPECT_EQ(midi_get_control(1, 1), 0.5f);

    testing::internal::CaptureStdout();
    tracker_settings_save(base.c_str());
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(fs::exists(base + "_a.midipref"));
    EXPECT_TRUE(fs::exists(base + "_b.midipref"));
    const std::string banks = read_text(base + "_a.midi_bank");
    EXPECT_EQ(banks.rfind("bank_add( -1 );\ndata =\n{\n0.5,\n", 0), 0u) << banks;
    EXPECT_NE(banks.find("bank_add( 4 );\nset_name( \"four\" );\n"), std::string::npos) << banks;
    EXPECT_FALSE(fs::exists(base + "_b.midi_bank"));
}

// The node goes with the objects left at the teardown (or with a new object
// model): read after that, it is none, and a later set of slices hangs
// under the root instead of under a freed node.
TEST_F(Tracker, TheNodeReadsNoneOnceItIsGone)
{
    tracker_init();
    ASSERT_NE(trackers_node, nullptr);
    testing::internal::CaptureStdout();
    tracker_deinit();
    testing::internal::GetCapturedStdout();
    delete static_cast<c_obj_ui*>(trackers_node.get());
    EXPECT_EQ(trackers_node, nullptr);
    testing::internal::CaptureStdout();
    slices_create();
    testing::internal::GetCapturedStdout();
    ASSERT_NE(slice_node(), nullptr);
    EXPECT_EQ(slice_node()->_root, c_root::root);
    EXPECT_NE(slice_get(0), nullptr);
    testing::internal::CaptureStdout();
    slices_destroy();
    testing::internal::GetCapturedStdout();
}

// A Neat is made by its constructor, where new objects go, not under the
// trackers node, with its version and port; the shut-down leaves it to the
// teardown's deletion of the objects left (it has no settings file).
TEST_F(Tracker, NeatsAreMadeOutsideTheTrackersNodeAndOutliveTheShutDown)
{
    neat_port_channel_one = 30;
    neat_tng_version_one = 0;
    testing::internal::CaptureStdout();
    tracker_init();
    testing::internal::GetCapturedStdout();
    neat_port_channel_one = 0;
    neat_tng_version_one = 1;
    ASSERT_NE(trackers_node, nullptr);
    c_neat* neat = neat_one;
    ASSERT_NE(neat, nullptr);
    EXPECT_NE(neat->_root, trackers_node.get());
    EXPECT_FALSE(neat->is_held()) << "no owner: the teardown's pass over the objects left deletes it";
    for (INT32 i = 0; i < trackers_node->get_nb_branch(); i++)
        EXPECT_NE(trackers_node->get_branch(i), neat);
    EXPECT_EQ(neat->port_number, 30);
    EXPECT_EQ(neat->sync, 0xFF) << "TNG 2";
    EXPECT_EQ(neat->frame_length, 4);
    EXPECT_EQ(param_focus_get_obj(), neat) << "the last device made";
    const UINT32 id = neat->_id;
    testing::internal::CaptureStdout();
    tracker_deinit();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(obj_table_get(id & OBJ_INDEX_MASK), neat) << "still there after the shut-down";
    EXPECT_EQ(neat_one, neat);
    delete neat;
    EXPECT_EQ(neat_one, nullptr);
}

namespace {

// The devices of the preferences, switched off again at the end.
class TrackerDevices : public Tracker {
protected:
    void TearDown() override
    {
        start_with_openvr = false;
        start_with_spaceball = false;
        start_with_magellan = false;
        delete c_net::instance;
        Tracker::TearDown();
    }
};

INT32 children_of_class(C_PCHAR name)
{
    std::vector<c_obj_ui*> list;
    trackers_node->get_branches_by_class(name, list);
    return static_cast<INT32>(list.size());
}

}  // namespace

// The lines of printed text that start with the shut-down's prefix.
std::string deinit_lines(const std::string& text)
{
    std::string out;
    std::stringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("# tracker_deinit()", 0) == 0)
            out += line + "\n";
    return out;
}

TEST_F(TrackerDevices, InitialPreferencesMakeOnlyTheNodeTheSoundMasterAndTheSlices)
{
    tracker_init();
    ASSERT_NE(trackers_node, nullptr);
    EXPECT_EQ(trackers_node->get_nb_branch(), 2);
    EXPECT_EQ(children_of_class("snd_master"), 1);
    EXPECT_NE(slice_get(63), nullptr);
    EXPECT_EQ(c_qvkvr::instance, nullptr);
    EXPECT_EQ(spaceball_current.load(), nullptr);

    testing::internal::CaptureStdout();
    tracker_deinit();
    // The shut-down's own lines, in order (the FTDI binding's release
    // prints its lines among them).
    const std::string text = deinit_lines(testing::internal::GetCapturedStdout());
    const char* const lines[] = {"MIDI done", "JOY_A done", "JOY_B done", "GLOVE_A done", "GLOVE_B done",
                                 "TOASTER done", "SOUND inputs done", "sound free done", "FTDI done", "HID done",
                                 "done"};
    std::string expected;
    for (const char* line : lines)
        expected += std::string("# tracker_deinit()") + line + "\n";
    EXPECT_NE(text.find(expected), std::string::npos) << text;
    EXPECT_EQ(children_of_class("snd_master"), 0);

    // Also when nothing was made at all.
    testing::internal::CaptureStdout();
    tracker_deinit();
    EXPECT_NE(deinit_lines(testing::internal::GetCapturedStdout()).find(expected), std::string::npos);
}

TEST_F(TrackerDevices, HeadsetSpaceballAndMagellanFromThePreferences)
{
    start_with_openvr = true;
    start_with_spaceball = true;
    start_with_magellan = true;
    midi_nb = 1;
    print_probe probe;
    tracker_init();
    EXPECT_TRUE(probe.has("# VR Runtime installed : No"));
    EXPECT_TRUE(probe.has("# VR Hmd is present : No"));
    ASSERT_NE(c_qvkvr::instance, nullptr);
    EXPECT_EQ(c_qvkvr::instance->_root, trackers_node);
    c_spaceball* ball = spaceball_current.load();
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(ball->_root, trackers_node);
    EXPECT_EQ(children_of_class("magellan"), 1);
    EXPECT_EQ(param_focus_get_obj(), midi_objects[0]) << "the last one made has the focus";

    // The headset without a runtime: open reads 0 again after an update.
    c_qvkvr* vr = c_qvkvr::instance;
    vr->want_open = true;
    testing::internal::CaptureStdout();
    tracker_update();
    testing::internal::GetCapturedStdout();
    EXPECT_FALSE(vr->want_open);
    EXPECT_FALSE(vr->is_open);

    // Settings: written under the base name with the class extensions.
    vr->submit = true;
    ball->translation_factor_x = 2;
    std::vector<c_obj_ui*> mags;
    trackers_node->get_branches_by_class("magellan", mags);
    ASSERT_EQ(mags.size(), 1u);
    static_cast<c_magellan*>(mags[0])->sensor->rotation_bias = 0.6f;
    testing::internal::CaptureStdout();
    tracker_settings_save(base.c_str());
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(fs::exists(base + ".qvkvr"));
    EXPECT_TRUE(fs::exists(base + ".sensor_6dof"));
    EXPECT_TRUE(fs::exists(base + ".magellan.a.sensor_6dof"));
    ball->translation_factor_x = 1;
    vr->submit = false;
    testing::internal::CaptureStdout();
    tracker_settings_load(base.c_str());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(ball->translation_factor_x, 2);
    EXPECT_TRUE(vr->submit);

    // The headset goes at the shut-down; the spaceball stays for the teardown.
    testing::internal::CaptureStdout();
    tracker_deinit();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(c_qvkvr::instance, nullptr);
    EXPECT_EQ(children_of_class("qvkvr"), 0);
    EXPECT_EQ(spaceball_current.load(), ball);
}

TEST_F(TrackerDevices, SpaceballIsSteppedOnlyWhileTheHubLeads)
{
    start_with_spaceball = true;
    tracker_init();
    c_spaceball* ball = spaceball_current.load();
    ASSERT_NE(ball, nullptr);
    c_net* hub = new c_net();
    hub->master = false;
    ball->translation_in_x = 1;
    ball->translation_speed_x = 0;
    spaceball_events.translation[0].store(1);
    testing::internal::CaptureStdout();
    tracker_update();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(ball->translation_speed_x, 0) << "not stepped";
    hub->master = true;
    testing::internal::CaptureStdout();
    tracker_update();
    testing::internal::GetCapturedStdout();
    EXPECT_FLOAT_EQ(ball->translation_speed_x, 1);
    spaceball_events.translation[0].store(0);
}

TEST_F(Tracker, SerialAndAbsentDevicesFromTheStartingPreferences)
{
    isense_port_nb = 3;
    doremi_port_nb = 5;
    glove_b_port_nb = 2;
    start_with_polhemus = true;
    testing::internal::CaptureStdout();
    tracker_init();
    const std::string text = testing::internal::GetCapturedStdout();
    isense_port_nb = 0;
    doremi_port_nb = 0;
    glove_b_port_nb = 0;
    start_with_polhemus = false;
    c_obj_ui* isense = nullptr;
    c_obj_ui* doremi = nullptr;
    c_obj_ui* glove = nullptr;
    INT32 polhemus_nb = 0;
    for (INT32 i = 0; i < trackers_node->get_nb_branch(); i++) {
        c_obj_ui* child = trackers_node->get_branch(i);
        const std::string ext = child->get_file_ext() ? child->get_file_ext() : "";
        if (ext == "isense")
            isense = child;
        else if (ext == "doremi")
            doremi = child;
        else if (ext == "glove5dt")
            glove = child;
        else if (ext == "polhemus")
            polhemus_nb++;
    }
    ASSERT_NE(isense, nullptr);
    EXPECT_EQ(static_cast<c_isense*>(isense)->port_index, 2);
    EXPECT_NE(text.find("Trying to load library libisense.so"), std::string::npos) << text;
    ASSERT_NE(doremi, nullptr);
    EXPECT_EQ(static_cast<c_doremi*>(doremi)->port_number, 5);
    ASSERT_NE(glove, nullptr);
    EXPECT_EQ(static_cast<c_glove*>(glove)->port_number, 2);
    EXPECT_EQ(polhemus_nb, 1);
    EXPECT_EQ(param_focus_get_obj(), glove) << "the last one made has the focus";
    // Their files go with the tracker settings: glove B under B2.
    static_cast<c_glove*>(glove)->bias[0] = 0.25f;
    static_cast<c_doremi*>(doremi)->to_go_seq = 12;
    testing::internal::CaptureStdout();
    tracker_settings_save(base.c_str());
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(fs::exists(base + "_b.glove5dt"));
    EXPECT_NE(read_text(base + ".doremi").find("to_go_seq = 12"), std::string::npos);
    testing::internal::CaptureStdout();
    tracker_deinit();
    const std::string bye = testing::internal::GetCapturedStdout();
    EXPECT_NE(bye.find("# tracker_deinit()GLOVE_B done"), std::string::npos) << bye;
}

TEST_F(Tracker, NoInterSenseWithoutItsPort)
{
    isense_port_nb = 0;
    testing::internal::CaptureStdout();
    tracker_init();
    const std::string text = testing::internal::GetCapturedStdout();
    EXPECT_EQ(text.find("libisense"), std::string::npos) << text;
    for (INT32 i = 0; i < trackers_node->get_nb_branch(); i++)
        EXPECT_STRNE(trackers_node->get_branch(i)->get_file_ext(), "isense");
}

// Most environments have no hand-made MIDI patch file: the settings load
// then leaves the patch table neutral without an open error, and a file
// read before is forgotten.
TEST_F(Tracker, NoPatchFileLeavesTheTableNeutralQuietly)
{
    midi_nb = 0;
    tracker_init();
    std::string patch;
    for (int n = 1; n <= 128; n++)
        for (int c = 1; c <= 16; c++)
            patch += (n == 3 && c == 2 ? std::string("9,7") : std::to_string(c) + "," + std::to_string(n)) +
                     (c < 16 ? "," : "\n");
    std::ofstream(base + ".midi_control_patch.csv") << patch;
    testing::internal::CaptureStdout();
    tracker_settings_load(base.c_str());
    testing::internal::GetCapturedStdout();
    INT32 channel = 2, control = 3;
    midi_patcher_in.map(channel, control);
    EXPECT_EQ(channel, 9);
    EXPECT_EQ(control, 7);

    fs::remove(base + ".midi_control_patch.csv");
    print_probe probe;
    tracker_settings_load(base.c_str());
    EXPECT_FALSE(probe.has("midi_control_patch.csv")) << "no line names the absent file";
    channel = 2;
    control = 3;
    midi_patcher_in.map(channel, control);
    EXPECT_EQ(channel, 2);
    EXPECT_EQ(control, 3);
}

// The settings load and save hold their two names on the calling thread's
// stack of file names and give both back: afterwards the stack is as deep
// as before, and its first two entries hold what the pass last formed, the
// base and the base followed by "_b" (nested file reads use the entries
// past them).
TEST_F(Tracker, TheSettingsNamesComeFromTheFileNameStack)
{
    midi_nb = 1;
    tracker_init();
    for (const bool save : {false, true}) {
        fname_stack_reset();
        testing::internal::CaptureStdout();
        if (save)
            tracker_settings_save(base.c_str());
        else
            tracker_settings_load(base.c_str());
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(fname_stack_depth(), 0) << save;
        const o_str* first = fname_stack_push_raw();
        const o_str* second = fname_stack_push_raw();
        EXPECT_EQ(std::string(first->c_str()), base) << save;
        EXPECT_EQ(std::string(second->c_str()), base + "_b") << save;
        fname_stack_pop();
        fname_stack_pop();
    }
    fname_stack_reset();
}

// Start-up makes its devices in one fixed order, each taking the parameter
// focus as it is made, so the last one made holds it: the gloves and the
// toaster come before the FTDI and HID devices, the Neats before the tablet,
// and a joystick takes the focus like every other device made.
TEST_F(Tracker, TheLastDeviceMadeHoldsTheFocus)
{
    struct row {
        const char* name;
        void (*set)(bool on);
        const char* extension;  // of the device that holds the focus
    };
    const row rows[] = {
        {"joystick", [](bool on) { start_with_joystick = on; }, "joy"},
        {"glove then FTDI",
         [](bool on) {
             glove_a_port_nb = on ? 30 : 0;
             ftdi_nb = on ? 1 : 0;
         },
         "ftdi"},
        {"toaster then HID",
         [](bool on) {
             start_with_toaster = on;
             hid_nb = on ? 1 : 0;
         },
         "hid"},
        {"Neat then tablet",
         [](bool on) {
             neat_port_channel_one = on ? 30 : 0;
             start_with_wacom = on;
         },
         "wacom"},
    };
    for (const row& r : rows) {
        r.set(true);
        testing::internal::CaptureStdout();
        tracker_init();
        testing::internal::GetCapturedStdout();
        r.set(false);
        c_obj_ui* focus = param_focus_get_obj();
        ASSERT_NE(focus, nullptr) << r.name;
        EXPECT_STREQ(focus->get_file_ext(), r.extension) << r.name;
        testing::internal::CaptureStdout();
        tracker_deinit();
        testing::internal::GetCapturedStdout();
    }
}
