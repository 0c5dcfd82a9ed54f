// The environment picked in a file dialog (data type 15), as the program
// plugs it: a save by type writes the environment under the chosen name,
// a load by type reads it back, at the next frame start.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/pref_plug.h"
#include "app/app_services.h"
#include "base/print_probe.h"
#include "files/env/data_dialogs.h"
#include "files/env/data_types.h"
#include "lua/env_fixture.h"
#include "render/camera.h"

namespace {

class DataTypeEnvironment : public env_test::env_fixture {
protected:
    void SetUp() override
    {
        pref_plug();  // as the program's start does, before the objects are made
        env_test::env_fixture::SetUp();
    }
    void TearDown() override
    {
        data_type_set_load(15, nullptr);
        data_type_set_save(15, nullptr);
        env_test::env_fixture::TearDown();
    }
    // A dialog result as the dialog thread leaves it.
    static void pending(data_dialog_request& request, const std::string& name)
    {
        request.type = 15;
        request.name.set(name.c_str());
        request.obj_id = 0;
        request.result_pending = true;
    }
};

}  // namespace

TEST_F(DataTypeEnvironment, SaveThenLoadThroughTheDialogRequests)
{
    app_services_plug();
    qvk_env::init();
    const std::string show = user_ + "/show_a";

    shutdown_allow = true;
    pending(data_request_save, show);
    {
        print_probe probe;
        data_dialogs_apply();
        EXPECT_TRUE(probe.has("Environment saved"));
    }
    EXPECT_FALSE(data_request_save.result_pending.load());
    EXPECT_TRUE(std::filesystem::exists(show + ".pref"));
    EXPECT_TRUE(std::filesystem::exists(show + ".pref_start"));

    shutdown_allow = false;
    pending(data_request_load, show);
    {
        print_probe probe;
        data_dialogs_apply();
        EXPECT_TRUE(probe.has("LOAD Environment DONE"));
        EXPECT_FALSE(probe.has("I don't deal with loading data type 15"));
    }
    EXPECT_FALSE(data_request_load.result_pending.load());
    EXPECT_TRUE(shutdown_allow) << "the saved preference came back with the environment";
}

// The user-interface camera picked in a file dialog (data type 11): saved
// under the chosen name, changed, then loaded back at the next frame start.
TEST_F(DataTypeEnvironment, CameraSavedAndLoadedThroughTheDialogRequests)
{
    app_services_plug();
    c_quorvelcam camera;
    c_quorvelcam* saved_ui = c_quorvelcam::ui;
    c_quorvelcam::ui = &camera;
    const std::string file = user_ + "/view.cam";

    camera.focal = 35;
    pending(data_request_save, file);
    data_request_save.type = 11;
    data_dialogs_apply();
    EXPECT_FALSE(data_request_save.result_pending.load());
    ASSERT_TRUE(std::filesystem::exists(file));

    camera.focal = 90;
    pending(data_request_load, file);
    data_request_load.type = 11;
    {
        print_probe probe;
        data_dialogs_apply();
        EXPECT_FALSE(probe.has("I don't deal with loading data type 11"));
    }
    EXPECT_FLOAT_EQ(camera.focal, 35.0f);
    c_quorvelcam::ui = saved_ui;
}
