// The application object: its table, the grid and origin switches, the quit
// triggers, and loading the show's modules with the environment.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "base/box.h"
#include "base/print_probe.h"
#include "bdd/gl/gl_modules.h"
#include "files/env/quit.h"
#include "lua/lua_wrap.h"
#include "object/bind.h"
#include "object/param.h"
#include "platform/box.h"
#include "render/frame_pass.h"
#include "tree/tree_fixture.h"

using namespace tree_test;

namespace {

// Drives the application object and its module list through quits, switches, table lookups and
// loads, and checks the resulting state, files and printed lines. The fixture replaces the
// process-end and power hooks with recorders, so a quit returns to the test, which then reads the
// exit codes from ends() and the count in power_calls. A quit case sets one or more trigger flags
// on app_ and then runs a quit step. The recorders live in static storage, so SetUp clears them
// for each case.
std::vector<int>& ends()
{
    static std::vector<int> codes;
    return codes;
}
// Returns where a real end would not, so the checks after a quit can run. Codes are appended, so a
// second end in one step also fails a comparison with {0}.
void record_end(int code)
{
    ends().push_back(code);
}
int power_calls = 0;
// Counts the request, runs no command and reports 0 to the caller.
int record_power(const char* const*, char*, INT32)
{
    power_calls++;
    return 0;
}

}  // namespace

// Puts the recorders in place for each case and restores the earlier hooks afterwards.
class App : public tree_fixture {
protected:
    void SetUp() override
    {
        tree_fixture::SetUp();
        // Read after the base SetUp, so that hooks it may set are the ones TearDown puts back.
        saved_end_ = stop::process_end;
        saved_power_ = stop::power_command;
        stop::process_end = record_end;
        stop::power_command = record_power;
        ends().clear();
        power_calls = 0;
    }
    void TearDown() override
    {
        stop::process_end = saved_end_;
        stop::power_command = saved_power_;
        tree_fixture::TearDown();
    }
    // The preference file serves as the sign that a quit saved: it is expected after a confirmed
    // quit and not after one without save.
    bool saved() const { return exists(user_ + "/default.pref"); }

private:
    stop::process_end_fn saved_end_ = nullptr;
    stop::power_command_fn saved_power_ = nullptr;
};

TEST_F(App, TableAndChildren)
{
    ASSERT_EQ(app_->_params.nb, c_app::ROW_NB);
    struct row_case {
        const char* name;
        INT32 row;
    };
    // Rows picked across the table pin its order: a row added or removed before one of them shifts
    // its index and fails here.
    for (const row_case& c : {row_case{"Bind_list...", 0}, row_case{"modules->", 12}, row_case{"quit_trig", 17},
                              row_case{"year", 25}, row_case{"time_factor", 36}, row_case{"axe", 72},
                              row_case{"Dummy_lua_string_8", 125}})
        EXPECT_STREQ(app_->_params.get_param(c.row)->get_name(), c.name) << c.row;
    EXPECT_TRUE(quit_do_save) << "inactive on";
    EXPECT_TRUE(app_->_params.get_param_by_name("year")->is_locked());
    EXPECT_EQ(app_->_params.get_param_by_name("modules->")->more->get_attached_obj(), list_);
    EXPECT_EQ(c_modules::cur, list_);
    EXPECT_EQ(c_modules::main, list_);
    EXPECT_EQ(c_modules::ui, list_);
    EXPECT_EQ(list_->_root, app_);

    print_probe probe;
    // A second application is reported and gets no parameter table, and c_app::cur stays on the
    // first. The caller still owns it and must delete it.
    c_obj_ui* second = c_app::get_factory()->create_obj();
    EXPECT_TRUE(probe.has("second app allocated"));
    EXPECT_EQ(second->_params.nb, 0);
    EXPECT_EQ(c_app::cur, app_);
    delete second;
}

// "Cell->" shows the current cell-drawing module: none before one has been
// updated, then the one updated last.
TEST_F(App, TheCellLinkNamesTheCurrentCellDrawingModule)
{
    c_param* cell = app_->_params.get_param_by_name("Cell->");
    ASSERT_NE(cell, nullptr);
    // param_attach() refreshes the link, so it is called before each reading; an update of a
    // module alone is not relied on to change the row.
    app_->param_attach();
    EXPECT_EQ(cell->more ? cell->more->get_attached_obj() : nullptr, nullptr);
    c_bdd_cell_draw first, second;
    first.update();
    second.update();
    app_->param_attach();
    ASSERT_NE(cell->more, nullptr);
    EXPECT_EQ(cell->more->get_attached_obj(), &second);
}

TEST_F(App, OriginAndAxeWrapWithTheirSwitchLine)
{
    print_probe probe;
    // Origin runs over 0..2, so -1 wraps to 2. The axe wraps the same way in both directions: 2 to
    // 0 with next, 0 to 2 with prev.
    app_->origin_set(-1);
    EXPECT_EQ(app_->origin, 2);
    EXPECT_TRUE(probe.has("# Switch Origin to Visible All"));
    app_->axe_set(2);
    app_->axe_next();
    EXPECT_EQ(app_->axe, 0);
    EXPECT_TRUE(probe.has("# Switch Axe to Invisible"));
    app_->axe_prev();
    EXPECT_EQ(app_->axe, 2);
    app_->origin_next();
    EXPECT_EQ(app_->origin, 0);
    EXPECT_EQ(app_->view_type_flip(), 1);
    EXPECT_EQ(app_->view_type_flip(), 0);
}

TEST_F(App, QuitWhileADialogIsOpenIsConsumed)
{
    // Takes the dialog slot as an open dialog would, so the confirmation of the quit cannot open
    // its own.
    ASSERT_TRUE(dialog_open_try_enter());
    print_probe probe;
    app_->quit_trig = true;
    c_app::quit_step();
    // Gives the slot back before the checks, so later cases can open a dialog.
    dialog_open_leave();
    EXPECT_TRUE(probe.has("dialog already used will return 2"));
    // The flag must be down although nothing was quit; left up, it would ask again at the next
    // step.
    EXPECT_FALSE(app_->quit_trig);
    EXPECT_TRUE(ends().empty());
    EXPECT_TRUE(qvk_env::alive());
}

TEST_F(App, CancelledConfirmationStillQuitsWithoutSaveInTheSameFrame)
{
    env_test::box_answer() = BOX_RESULT_CANCEL;
    // Both flags are up in one step. Cancel drops only the first request; the second needs no
    // answer and ends the process without saving.
    app_->quit_trig = true;
    app_->quit_no_save_trig = true;
    render_service.quit_step();
    // One question for two triggers: quitting without save does not ask.
    ASSERT_EQ(env_test::box_texts().size(), 1u);
    EXPECT_NE(env_test::box_texts()[0].find("Really quit ?"), std::string::npos);
    EXPECT_EQ(ends(), std::vector<int>{0});
    EXPECT_FALSE(qvk_env::alive());
    EXPECT_FALSE(saved());
}

TEST_F(App, ConfirmedQuitSaves)
{
    env_test::box_answer() = BOX_RESULT_OK;
    // Values away from the inactive ones, so that both files hold something.
    app_->grid_size = 3;
    list_->module_index_end = 7;
    app_->quit_trig = true;
    c_app::quit_step();
    EXPECT_EQ(ends(), std::vector<int>{0});
    EXPECT_TRUE(saved());
    EXPECT_TRUE(exists(user_ + "/default.app"));
    EXPECT_TRUE(exists(user_ + "/default.modules"));
    // Looks at the content, since an existing file alone would not show that the changed value
    // reached it.
    EXPECT_NE(files_test::read_bytes(user_ + "/default.modules").find("module_index_end = 7"), std::string::npos);
}

TEST_F(App, QuitWithoutShutdownNeverPowersOff)
{
    // Every switch that favours a power-off is on, so the trigger alone must hold it back.
    shutdown_allow = true;
    force_shutdown = true;
    force_shutdown_reboot = true;
    app_->quit_no_shutdown_trig = true;
    c_app::quit_step();
    EXPECT_EQ(ends(), std::vector<int>{0});
    EXPECT_EQ(power_calls, 0);
}

namespace {

// Each pair holds the shutdown flag first and the reboot flag second, in the order the hook
// receives them.
std::vector<std::pair<bool, bool>>& hook_calls()
{
    static std::vector<std::pair<bool, bool>> calls;
    return calls;
}
void record_hook(bool shutdown, bool reboot)
{
    hook_calls().emplace_back(shutdown, reboot);
}

}  // namespace

// Each quit trigger tells the script hook neither shutdown nor reboot, even
// with the forced shutdown and reboot on (the machine is still not powered
// off here: shutdown_allow is off).
TEST_F(App, QuitTriggersTellTheScriptHookTwoFalseFlags)
{
    // A pointer to member lets one loop raise a different flag each round; the name only labels
    // failures.
    struct trigger_case {
        const char* name;
        bool c_app::*trigger;
    };
    const trigger_case cases[] = {
        {"quit_trig", &c_app::quit_trig},
        {"quit_no_save_trig", &c_app::quit_no_save_trig},
        {"quit_no_shutdown_trig", &c_app::quit_no_shutdown_trig},
    };
    // The App fixture does not restore the script hook or these three switches, so the case keeps
    // their values itself.
    void (*const hook_before)(bool, bool) = stop::script_quit;
    const bool shutdown_before = force_shutdown, reboot_before = force_shutdown_reboot, allow_before = shutdown_allow;
    // With both forced flags true, a hook that was handed their values would record true instead
    // of false.
    force_shutdown = true;
    force_shutdown_reboot = true;
    shutdown_allow = false;
    env_test::box_answer() = BOX_RESULT_OK;
    bool first = true;
    for (const trigger_case& c : cases) {
        // A quit tears the environment down: each case starts a fresh one.
        if (!first) {
            // TearDown and SetUp also clear ends() and power_calls, so each round can expect
            // exactly one end.
            TearDown();
            SetUp();
        }
        first = false;
        // Set after SetUp in each round, so the recorder is in place whatever the setup did to the
        // hook.
        stop::script_quit = record_hook;
        hook_calls().clear();
        app_->*c.trigger = true;
        c_app::quit_step();
        EXPECT_EQ(ends(), std::vector<int>{0}) << c.name;
        EXPECT_EQ(hook_calls(), (std::vector<std::pair<bool, bool>>{{false, false}})) << c.name;
        EXPECT_EQ(power_calls, 0) << c.name;
    }
    stop::script_quit = hook_before;
    force_shutdown = shutdown_before;
    force_shutdown_reboot = reboot_before;
    shutdown_allow = allow_before;
}

TEST_F(App, SaveTriggerOfTheFrameSavesTheEnvironment)
{
    ASSERT_NE(render_service.app_save_trig, nullptr);
    bool* trig = render_service.app_save_trig();
    // Compares addresses: the frame must get the application's own flag, not a copy. No save is
    // run here.
    ASSERT_EQ(trig, &app_->save_trig);
}

TEST_F(App, EnvironmentLoadReadsTheShowModules)
{
    namespace fs = std::filesystem;
    fs::create_directories(user_ + "/shows/show1/grpA");
    // The chain starts here: Bind_02 puts show1 into module slot 2, and the bind file in that
    // folder puts grpA into group slot 0.
    files_test::write_bytes(user_ + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_02 = \"shows/show1/default\" ;\n\t}\n");
    // The two parameter files differ in their extension, layerss_param for the module and
    // layers_param for the group. Their active = ON proves below that each was read.
    files_test::write_bytes(user_ + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    files_test::write_bytes(user_ + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    files_test::write_bytes(user_ + "/shows/show1/grpA/fx.layers_param", "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    // No default.app: the application's load hook still loads its children.
    qvk_env::load(nullptr);
    c_module* module = list_->slots[2];
    ASSERT_NE(module, nullptr);
    EXPECT_TRUE(module->_active);
    EXPECT_TRUE(module->loaded);
    EXPECT_EQ(list_->name_map.find("show1"), module);
    // Module rows start at 13 in the list's table, so slot 2 is row 15.
    EXPECT_STREQ(list_->_params.get_param(13 + 2)->get_name(), "show1");
    c_layers* group = module->slots[0];
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->_active);
    EXPECT_EQ(module->name_map.find("grpA"), group);
    // The row name puts the group's number, counted from 1, before its folder name: slot 0 becomes
    // "g1 grpA".
    EXPECT_STREQ(module->_params.get_param(30)->get_name(), "g1 grpA");
}

TEST_F(App, ABoundModuleReadsItsFolderWhenItFirstUpdates)
{
    namespace fs = std::filesystem;
    fs::create_directories(def_ + "/shows/show2/grpB");
    files_test::write_bytes(def_ + "/shows/show2/default.bind",
                            "bind ( Version 0 )\n\t{\n\tBind_03 = \"grpB/fx\" ;\n\t}\n");
    // Binding the name creates the module but leaves its folder unread, so loaded stays false
    // until an active update.
    c_module* module = list_->module_set_name((def_ + "/shows/show2/default").c_str(), 1);
    ASSERT_NE(module, nullptr);
    EXPECT_FALSE(module->loaded);
    module->update();
    EXPECT_FALSE(module->loaded) << "an inactive module waits";
    module->set_active(true);
    module->update();
    EXPECT_TRUE(module->loaded);
    ASSERT_NE(module->slots[3], nullptr);
    EXPECT_EQ(module->name_map.find("grpB"), module->slots[3]);
    // Bind_03 fills slot 3, and the local id counts from 1, hence 4.
    EXPECT_EQ(module->slots[3]->layers_id_local, 4);
}

TEST_F(App, BankNamesWrittenOnWindowsUseForwardSlashes)
{
    namespace fs = std::filesystem;
    fs::create_directories(user_ + "/shows/show3/grpD");
    files_test::write_bytes(user_ + "/shows/show3/default.layerss_param",
                            "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    // The string holds single backslashes. Where these are not path separators, the folder is
    // found only if they are turned into forward slashes.
    o_str item("shows\\show3\\default");
    list_->bank->set_item_name(0, &item);
    // Calls the after-load step directly. No default.modules is written, so the name placed in the
    // bank is what leads to the module.
    list_->load_do_after((user_ + "/default.modules").c_str());
    c_module* module = list_->slots[0];
    ASSERT_NE(module, nullptr);
    EXPECT_TRUE(module->_active) << "its parameter file was found";
    EXPECT_EQ(list_->name_map.find("show3"), module);
}

// The application's multi-screen object deleted (a script may delete it):
// the application reads none from then on.
TEST_F(App, TheMultiScreenObjectDeletedReadsAsNone)
{
    // The pointer is static and outlives the case, so it is put back at the end.
    c_obj_ui* const saved = c_app::multi_screen;
    // A bank stands in for the screens; the pointer accepts it because it is also a c_obj_ui.
    c_obj_ui* screens = c_bind_abstract::new_bank("multi_screen_stand_in");
    ASSERT_NE(screens, nullptr);
    c_app::multi_screen = screens;
    delete screens;
    // Deleting the object must clear the static pointer, which would otherwise dangle.
    EXPECT_EQ(c_app::multi_screen, nullptr);
    c_app::multi_screen = saved;
}
