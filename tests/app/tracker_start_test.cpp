// The devices as the program plugs and starts them: the start-up step, the
// frame and environment hooks, and the actions on the MIDI objects.
#include <gtest/gtest.h>

#include <string>

#include "app/action.h"
#include "app/main_start.h"
#include "device/qvkvr.h"
#include "device/tracker.h"
#include "device/tracker_fixture.h"
#include "files/env/env.h"
#include "net/midi.h"
#include "object/param_focus.h"
#include "render/frame_pass.h"

TEST_F(Tracker, MakesTheMidiObjectsUnderTheTrackersNode)
{
    midi_nb = 3;
    tracker_init();
    ASSERT_NE(trackers_node, nullptr);
    EXPECT_STREQ(trackers_node->get_label(), "NODE_TRACKERS");
    for (INT32 i = 0; i < MIDI_OBJECT_NB; i++) {
        if (i < 3) {
            ASSERT_NE(midi_objects[i], nullptr) << i;
            EXPECT_EQ(midi_objects[i]->_root, trackers_node);
        } else {
            EXPECT_EQ(midi_objects[i], nullptr) << i;
        }
    }
    // The sound master, the three MIDI objects and the node of the MIDI slices.
    EXPECT_EQ(trackers_node->get_nb_branch(), 5);
    EXPECT_EQ(param_focus_get_obj(), midi_objects[2]) << "the last one made has the focus";
    // Actions: 95 focuses each MIDI object in turn, 96 arms auto connect.
    param_focus_set(nullptr, nullptr);
    do_action(95);
    EXPECT_EQ(param_focus_get_obj(), midi_objects[2]);
    testing::internal::CaptureStdout();
    do_action(96);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("# MIDI AutoConnect -> Waiting for midi input"),
              std::string::npos);
    EXPECT_TRUE(g_midi.auto_connect_armed);

    testing::internal::CaptureStdout();
    tracker_deinit();
    const std::string text = testing::internal::GetCapturedStdout();
    EXPECT_NE(text.find("# tracker_deinit()MIDI done\n# tracker_deinit()JOY_A done\n"), std::string::npos) << text;
    EXPECT_NE(text.find("# tracker_deinit()HID done\n# tracker_deinit()done\n"), std::string::npos) << text;
    for (c_midi* midi : midi_objects)
        EXPECT_EQ(midi, nullptr);
    // Nothing is left: the slices' node went with the slices.
    EXPECT_EQ(trackers_node->get_nb_branch(), 0);
}

TEST_F(Tracker, PluggedIntoStartFrameAndEnvironment)
{
    main_services_plug();
    EXPECT_EQ(start_service.tracker_init, &tracker_init);
    EXPECT_EQ(render_service.devices_update, &tracker_update);
    EXPECT_EQ(render_service.vr_submit, &vr_submit_eyes);
    EXPECT_EQ(render_service.vr_frame_end, &vr_frame_end);
    EXPECT_EQ(qvk_env::env_services.tracker_load, &tracker_settings_load);
    EXPECT_EQ(qvk_env::env_services.tracker_save, &tracker_settings_save);
    EXPECT_EQ(qvk_env::env_services.tracker_deinit, &tracker_deinit);
}
