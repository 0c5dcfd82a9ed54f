// The 3D mice: event decoding through a stand-in 3D-mouse service, key
// names, the absent library, and the files of the spaceball and the Magellan.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/print_probe.h"
#include "device/spaceball.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"
#include "platform/space_mouse.h"
#include "platform/system_error.h"
#include "platform/system_window.h"

namespace fs = std::filesystem;

namespace {

// A stand-in service: one open connection; get_event reads the event the
// test put behind lparam.
int token = 0;
// The table starts as a copy of the system one, so what is not replaced here, get_event among it,
// stays the real function. An initialize of 0 counts as success, and open hands out the address of
// token, which serves only as a handle that is not null.
space_mouse_sdk stand_in()
{
    space_mouse_sdk sdk = space_mouse_system();
    sdk.initialize = [] { return 0; };
    sdk.terminate = [] {};
    sdk.open = [](C_PCHAR, INT32, void*, INT32, space_mouse_open_data*) -> void* { return &token; };
    return sdk;
}

// Tests overwrite the global function table space_mouse freely; the copy taken in SetUp is put
// back after each one.
class SpaceMouse : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        saved = space_mouse;
    }
    void TearDown() override
    {
        // The spaceballs are locals of the test bodies and are gone by now, so the connection and
        // the current pointer are cleared before anything else can follow them.
        spaceball_events.connection = nullptr;
        spaceball_set_current(nullptr);
        space_mouse = saved;
        object_model_test::TearDown();
    }
    // The event lives only for the length of this call, so the handler has to take its values out
    // before it returns; the tests read them later through take_inputs.
    INT32 send(space_mouse_event event) { return spaceball_process_msg(SPACE_MOUSE_MSG, 0, reinterpret_cast<INT64>(&event)); }
    space_mouse_sdk saved{};
};

// The first three values are the translation along x, y and z, the last three the rotation as yaw,
// pitch and roll.
space_mouse_event motion(INT32 a, INT32 b, INT32 c, INT32 d, INT32 e, INT32 f)
{
    space_mouse_event event;
    event.type = SPACE_MOUSE_MOTION;
    const INT32 values[6] = {a, b, c, d, e, f};
    for (INT32 k = 0; k < 6; k++)
        event.motion[k] = values[k];
    return event;
}

space_mouse_event key(INT32 type, INT32 code)
{
    space_mouse_event event;
    event.type = type;
    event.key = code;
    return event;
}

TEST_F(SpaceMouse, MotionZeroAndKeyEventsReachTheCurrentSpaceball)
{
    space_mouse = stand_in();
    c_spaceball ball;
    spaceball_set_current(&ball);
    spaceball_events.connection = &token;

    // A return of 1 means the message was consumed. The fields of the ball follow only at
    // take_inputs, scaled by 1/5000: 350 gives 0.07 and 1000 gives 0.2.
    EXPECT_EQ(send(motion(350, -350, 0, 0, 0, 1000)), 1);
    ball.take_inputs();
    EXPECT_FLOAT_EQ(ball.translation_in_x, 0.07f);
    EXPECT_FLOAT_EQ(ball.translation_in_y, -0.07f);
    EXPECT_EQ(ball.translation_in_z, 0);
    EXPECT_EQ(ball.rotation_in_yaw, 0);
    EXPECT_EQ(ball.rotation_in_pitch, 0);
    EXPECT_FLOAT_EQ(ball.rotation_in_roll, 0.2f);

    space_mouse_event zero;
    // No motion values are filled in: the type alone has to bring the axes back to 0 after the
    // motion above.
    zero.type = SPACE_MOUSE_ZERO;
    EXPECT_EQ(send(zero), 1);
    ball.take_inputs();
    EXPECT_EQ(ball.translation_in_x, 0);
    EXPECT_EQ(ball.rotation_in_roll, 0);

    {
        print_probe probe;
        // Key code 4 drives button[0] and code 5 button[1]. The probe spans both the send and
        // take_inputs, so the printed line is caught whichever of them prints it.
        send(key(SPACE_MOUSE_KEY_PRESS, 4));
        ball.take_inputs();
        EXPECT_TRUE(ball.button[0]);
        EXPECT_TRUE(probe.has("Pressed V3DK_LEFT (4)"));
    }
    {
        print_probe probe;
        send(key(SPACE_MOUSE_KEY_RELEASE, 4));
        ball.take_inputs();
        EXPECT_FALSE(ball.button[0]);
        EXPECT_TRUE(probe.has("Release V3DK_LEFT (4)"));
    }
    {
        print_probe probe;
        // Code 23 has a name but neither of the two buttons: the press is still printed, while
        // both stay up.
        send(key(SPACE_MOUSE_KEY_PRESS, 23));
        ball.take_inputs();
        EXPECT_FALSE(ball.button[0]);
        EXPECT_FALSE(ball.button[1]);
        EXPECT_TRUE(probe.has("Pressed V3DK_ESC (23)"));
    }
    send(key(SPACE_MOUSE_KEY_PRESS, 5));
    ball.take_inputs();
    EXPECT_TRUE(ball.button[1]);
    send(key(SPACE_MOUSE_KEY_RELEASE, 5));

    // Not an SDK message, or no connection: not consumed.
    space_mouse_event event = motion(1, 1, 1, 1, 1, 1);
    // The connection is still set here, so the foreign message number alone causes the 0; in the
    // next check the number is right and the missing connection causes it.
    EXPECT_EQ(spaceball_process_msg(0x100, 0, reinterpret_cast<INT64>(&event)), 0);
    spaceball_events.connection = nullptr;
    EXPECT_EQ(send(event), 0);
}

TEST_F(SpaceMouse, KeyNames)
{
    // The codes sit mostly at the ends of the numbered runs, where an offset that is wrong by one
    // shows. V3DK_1 to V3DK_36 are split in two: 13 to 22 give 1 to 10 (code less 12), and 77 to
    // 102 give 11 to 36 (code less 66), with the F keys at 41 to 76 in between. Codes 0 and 193
    // lie just outside the table.
    const struct {
        INT32 code;
        const char* name;
    } cases[] = {{0, "Unrecognized"},  {1, "V3DK_MENU"},        {4, "V3DK_LEFT"},     {13, "V3DK_1"},
                 {22, "V3DK_10"},      {23, "V3DK_ESC"},        {40, "V3DK_RESERVED2"}, {41, "V3DK_F1"},
                 {76, "V3DK_F36"},     {77, "V3DK_11"},         {102, "V3DK_36"},     {103, "V3DK_VIEW_1"},
                 {139, "V3DK_SAVE_VIEW_1"}, {174, "V3DK_SAVE_VIEW_36"}, {175, "V3DK_TAB"}, {176, "V3DK_SPACE"},
                 {177, "V3DK_MENU_1"}, {192, "V3DK_MENU_16"},   {193, "Unrecognized"}, {65536, "V3DK_USER"}};
    for (const auto& c : cases)
        EXPECT_STREQ(v3dk_name(c.code), c.name) << c.code;
}

TEST_F(SpaceMouse, WithoutTheLibraryNothingConnectsAndMessagesPassOn)
{
    // The library's table with a load that fails as on a machine without
    // libspnav0 (this one has it).
    space_mouse = space_mouse_system();
    // Both parts of the failure matter: the return value marks the load as failed, and the error
    // text set here must come back at the end of the printed line.
    space_mouse.initialize = [] {
        platform_error_set("libspnav.so.0: cannot open shared object file: No such file or directory");
        return SPACE_MOUSE_LOAD_ERROR;
    };
    // The flag outlives a single test, so it is cleared to make the spaceball below try the load
    // again.
    space_mouse_loaded = false;
    // The probe has to exist before the ball, because the constructor itself prints the lines
    // about the failed load.
    print_probe probe;
    c_spaceball ball;
    EXPECT_TRUE(probe.has("Could not load SiAppDll dll files"));
    // What is missing on Linux, and why.
    EXPECT_TRUE(probe.has("3D mouse: can't load libspnav.so.0 (Debian package libspnav0, with the daemon spacenavd) : "
                          "libspnav.so.0: cannot open shared object file: No such file or directory"));
    spaceball_set_current(&ball);
    EXPECT_EQ(ball.connect(), -1);
    ball.update();
    EXPECT_FALSE(ball.connected);
    space_mouse_event event = motion(1, 1, 1, 1, 1, 1);
    EXPECT_EQ(spaceball_process_msg(SPACE_MOUSE_MSG, 0, reinterpret_cast<INT64>(&event)), 0);
    EXPECT_EQ(spaceball_process_msg(SPACE_MOUSE_MSG_B, 0, reinterpret_cast<INT64>(&event)), 0);
}

// Without the application's instance no connection is tried: the SDK is
// not opened and the spaceball stays unconnected; with it, the connection
// opens on the main window.
TEST_F(SpaceMouse, ConnectNeedsTheApplicationInstance)
{
    // Static, because a lambda that is stored as a plain function pointer cannot capture a local.
    static INT32 opens = 0;
    space_mouse = stand_in();
    space_mouse.open = [](C_PCHAR, INT32, void*, INT32, space_mouse_open_data*) -> void* {
        opens++;
        return &token;
    };
    // With an instance, connect goes past open, so these calls are replaced too; otherwise the
    // real ones would be handed &token as a device.
    space_mouse.open_win_init = [](space_mouse_open_data*, void*) {};
    space_mouse.get_device_name = [](void*, char* name, INT32) { name[0] = 0; };
    space_mouse.grab_device = [](void*, INT32) { return 0; };
    system_window window(0, 0, 16, 16);  // never shown: a main window record
    system_window::set_main_window(&window);
    bool (*const saved_instance)() = spaceball_app_instance;
    c_spaceball ball;
    // The same ball is used for both rounds, the refused one first, which also shows that a
    // refusal does not block a later connect.
    for (bool instance : {false, true}) {
        spaceball_app_instance = instance ? [] { return true; } : [] { return false; };
        opens = 0;
        EXPECT_EQ(ball.connect(), instance ? 0 : -1) << instance;
        EXPECT_EQ(ball.connected, instance);
        EXPECT_EQ(opens, instance ? 1 : 0);
    }
    ball.disconnect();
    spaceball_app_instance = saved_instance;
    system_window::set_main_window(nullptr);
}

TEST_F(SpaceMouse, SpaceballAndMagellanFiles)
{
    char pattern[] = "/tmp/qvk_space_mouse_XXXXXX";
    // mkdtemp writes the final name over the X characters, so the pattern must be a writable
    // array.
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    space_mouse = stand_in();

    c_spaceball ball;
    // The object reports sensor_6dof while its factory is registered as spaceball. The file
    // extension follows the former, hence B.sensor_6dof and no B.spaceball.
    EXPECT_STREQ(ball.get_class_name(), "sensor_6dof");
    EXPECT_STREQ(c_spaceball::get_factory()->class_name.c_str(), "spaceball");
    ball.translation_factor_x = 3;
    c_obj_ui::save_to_file(&ball, (folder + "/B").c_str(), ball.get_file_ext());
    EXPECT_TRUE(fs::exists(folder + "/B.sensor_6dof"));
    EXPECT_FALSE(fs::exists(folder + "/B.spaceball"));

    c_magellan mag;
    ASSERT_NE(mag.sensor, nullptr);
    EXPECT_EQ(mag.sensor->_root, &mag);
    // A value off its initial one gives the sensor something to save. Its file name is built in
    // steps: x, then .magellan, then .a for the child, then its own extension.
    mag.sensor->translation_factor_y = 4;
    c_obj_ui::save_to_file(&mag, (folder + "/x").c_str(), mag.get_file_ext());
    // The tracker at its initial values has no file of its own.
    EXPECT_FALSE(fs::exists(folder + "/x.magellan"));
    EXPECT_TRUE(fs::exists(folder + "/x.magellan.a.sensor_6dof"));
    // A second Magellan starts at the initial values, so the 4 can reach its sensor only through
    // the file.
    c_magellan back;
    c_obj_ui::load_from_file(&back, (folder + "/x").c_str());
    EXPECT_EQ(back.sensor->translation_factor_y, 4);

    {
        print_probe probe;
        // One update uses up the request: want_open falls back to false although nothing was
        // opened, so the line is not printed again at each frame.
        mag.want_open = true;
        mag.update();
        EXPECT_TRUE(probe.has("magellan_init() need implementation"));
        EXPECT_FALSE(mag.want_open);
        EXPECT_FALSE(mag.is_open);
    }
    std::error_code error;
    fs::remove_all(folder, error);
}

}  // namespace
