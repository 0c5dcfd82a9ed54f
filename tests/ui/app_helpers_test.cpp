// Application helpers: file-location records and paths, the main window's
// title and geometry, the text bank and the process-wide odds.
#include <memory>
#include <cstdlib>
#include <string>

#include "base/print.h"
#include "base/print_probe.h"
#include "base/spy.h"
#include "common/xvfb_server.h"
#include "common/display_required.h"
#include "files/env/app_helpers.h"
#include "lua/env_fixture.h"
#include "files/ui_settings.h"
#include "object/param_focus.h"
#include "platform/console.h"
#include "platform/system_window.h"
#include "tree/compute_master.h"
#include "ui/display_info.h"

// Last: its macros (None, Bool) would change the names of the headers above.
#include <X11/Xlib.h>

using namespace env_test;

class AppHelpers : public env_fixture {
protected:
    void SetUp() override
    {
        display_info_window_plug();  // as the program's start does
        env_fixture::SetUp();
        saved_border_x_ = window_border_x;
        saved_border_y_ = window_border_y;
    }
    void TearDown() override
    {
        window_border_x = saved_border_x_;
        window_border_y = saved_border_y_;
        window_force = false;
        window_force_trig = false;
        system_window::set_main_window(nullptr);
        main_window_set_title_prefix(nullptr);
        main_window_set_title(nullptr);
        env_fixture::TearDown();
    }

    // An object of a stand-in class under a parent.
    c_obj_ui* make(c_factory_base* factory, c_obj_ui* parent)
    {
        c_obj_ui* obj = factory->create_obj();
        if (obj)
            obj->place_under(parent);
        return obj;
    }

    static std::string file_of(c_obj_ui* obj)
    {
        o_str out;
        str_add_obj_file(out, obj);
        return out.c_str();
    }

    // A shown main window, or null without a display.
    std::unique_ptr<system_window> open_window()
    {
        if (system_display() == nullptr)
            return nullptr;
        std::unique_ptr<system_window> window(new system_window(10, 20, 160, 120));
        if (!window->init())
            return nullptr;
        system_window::set_main_window(window.get());
        return window;
    }

private:
    INT32 saved_border_x_ = 0;
    INT32 saved_border_y_ = 0;
};

// ---------------------------------------------------------------- file-location records

struct path_case {
    const char* path;
    const char* pure;       // set_file_path
    const char* name_only;  // set_file_name_only
    const char* dir;        // set_file_split
};

class AppHelpersPath : public AppHelpers, public ::testing::WithParamInterface<path_case> {};

TEST_P(AppHelpersPath, NamesFromAPath)
{
    const path_case& c = GetParam();
    c_obj_ui* obj = make(add_class("located", "loc"), c_root::root);
    const o_str path(c.path);

    obj_set_file_dir(obj, &path);  // a folder left from before
    c_obj_ui::get_file_location(obj)->name_has_ext = true;
    obj_set_file_path(obj, &path);
    c_file_location* r = obj->_file_location;
    EXPECT_STREQ(r->name.c_str(), c.pure);
    EXPECT_STREQ(r->dir.c_str(), "");
    EXPECT_FALSE(r->name_has_ext);

    r->dir.set("old");
    obj_set_file_name_only(obj, &path);
    EXPECT_STREQ(r->name.c_str(), c.name_only);
    EXPECT_STREQ(r->dir.c_str(), "");

    obj_set_file_split(obj, &path);
    EXPECT_STREQ(r->dir.c_str(), c.dir);
    EXPECT_STREQ(r->name.c_str(), c.pure);
    EXPECT_FALSE(r->name_has_ext);
}

INSTANTIATE_TEST_SUITE_P(Paths, AppHelpersPath,
                         ::testing::Values(path_case{"C:/a/b.layer", "b", "b.layer", "C:/a"},
                                           path_case{"shows\\m\\fx__a.tar.gz", "fx__a", "fx__a.tar.gz",
                                                     "shows\\m"},
                                           path_case{"plain", "plain", "plain", ""}));

TEST_F(AppHelpers, SettersLeaveANullObjectOrAnEmptyPathAlone)
{
    c_obj_ui* obj = make(add_class("located", "loc"), c_root::root);
    const o_str empty("");
    obj_set_file_path(obj, &empty);
    obj_set_file_path(obj, nullptr);
    obj_set_file_name_only(obj, &empty);
    obj_set_file_split(obj, &empty);
    EXPECT_EQ(obj->_file_location, nullptr);  // no record was made
    const o_str path("a/b.c");
    obj_set_file_path(nullptr, &path);
    obj_set_file_name_only(nullptr, &path);
    obj_set_file_split(nullptr, &path);
    obj_set_file(nullptr, &path, &path);
    obj_set_file_top(nullptr);
}

TEST_F(AppHelpers, SetFileAndItsVariants)
{
    c_obj_ui* obj = make(add_class("located", "loc"), c_root::root);
    const o_str dir("shows");
    const o_str name("show.x");
    obj_set_file(obj, &dir, &name);
    c_file_location* r = obj->_file_location;
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->dir.c_str(), "shows");
    EXPECT_STREQ(r->name.c_str(), "show.x");
    EXPECT_FALSE(r->name_has_ext);

    const o_str empty("");
    obj_set_file(obj, &empty, nullptr);
    EXPECT_STREQ(r->dir.c_str(), "");
    EXPECT_STREQ(r->name.c_str(), "");

    obj_set_file(obj, &dir, &name);
    obj_set_file_dir(obj, &dir);
    EXPECT_STREQ(r->dir.c_str(), "shows");
    EXPECT_STREQ(r->name.c_str(), "");

    obj_set_file_pref_default(obj);
    EXPECT_STREQ(r->dir.c_str(), "pref");
    EXPECT_STREQ(r->name.c_str(), "default");
    EXPECT_FALSE(r->dir_is_top);
    obj_set_file_top(obj);
    EXPECT_TRUE(r->dir_is_top);
}

TEST_F(AppHelpers, FilePathFollowsTheFolderChain)
{
    c_factory_base* app_class = add_class("app", "app");
    c_factory_base* module_class = add_class("module", "module");
    c_factory_base* layer_class = add_class("layer", "layer");
    c_obj_ui* app = make(app_class, c_root::root);
    c_obj_ui* module = make(module_class, app);
    c_obj_ui* group = make(add_class("layers", "layers"), module);  // no record of its own
    c_obj_ui* layer = make(layer_class, group);

    // No record anywhere: nothing.
    o_str none;
    EXPECT_EQ(str_add_obj_dir(none, layer), nullptr);
    EXPECT_EQ(file_of(layer), "");

    const o_str pref("pref");
    obj_set_file_dir(app, &pref);
    obj_set_file_top(app);
    const o_str m("m");
    obj_set_file_dir(module, &m);
    const o_str fx("fx__a");
    obj_set_file(layer, nullptr, &fx);
    EXPECT_EQ(file_of(layer), "pref/m/fx__a.layer");
    EXPECT_EQ(file_of(app), "pref/.app");
    // An object without a record takes its nearest ancestor's.
    o_str dir_of_group;
    EXPECT_EQ(str_add_obj_dir(dir_of_group, group), module->_file_location);
    EXPECT_EQ(std::string(dir_of_group.c_str()), "pref/m/");

    // A name that carries its extension keeps it.
    layer->_file_location->name.set("fx__a.custom");
    layer->_file_location->name_has_ext = true;
    EXPECT_EQ(file_of(layer), "pref/m/fx__a.custom");

    // Without the top mark the parents' folders come first: the root's
    // record (the kernel folder) is the top of every chain.
    const o_str kernel("/k");
    obj_set_file_dir(c_root::root, &kernel);
    obj_set_file_top(c_root::root);
    app->_file_location->dir_is_top = false;
    EXPECT_EQ(file_of(layer), "/k/pref/m/fx__a.custom");
    EXPECT_EQ(file_of(c_root::root), "");
}

// ---------------------------------------------------------------- main window

TEST_F(AppHelpers, TitleIsPrefixThenMainPart)
{
    print_probe probe;
    main_window_set_title_prefix("A");
    EXPECT_FALSE(main_window_title_apply());  // no window
    main_window_set_title("B");
    EXPECT_STREQ(main_window_title_text(), "AB");
    main_window_set_title(nullptr);
    EXPECT_STREQ(main_window_title_text(), "A");
    main_window_set_title("C");
    main_window_set_title("");
    EXPECT_STREQ(main_window_title_text(), "A");
    EXPECT_TRUE(probe.has("core::app::get_instance() no instance"));

    std::unique_ptr<system_window> window = open_window();
    if (!window)
        QVK_DISPLAY_MISSING("no X display");
    main_window_set_title("B");
    EXPECT_TRUE(main_window_title_apply());
    EXPECT_STREQ(window->get_title(), "AB");
    EXPECT_EQ(main_window_get_hwnd(), window.get());
    EXPECT_FALSE(main_window_is_fullscreen());
    system_window::set_main_window(nullptr);
}

// A caption the server refuses (another client destroyed the window under
// us) is said with the reason; the title text stays what was asked.
TEST_F(AppHelpers, TitleRefusedByTheServerIsSaid)
{
    std::unique_ptr<system_window> window = open_window();
    if (!window)
        QVK_DISPLAY_MISSING("no X display");
    struct title_case {
        bool window_gone;
        const char* main;
        int refusals;
    } const cases[] = {{false, "shown", 0}, {true, "refused", 1}};
    main_window_set_title_prefix("T ");
    for (const title_case& c : cases) {
        SCOPED_TRACE(c.main);
        if (c.window_gone) {
            // Another client of the server the window is on.
            Display* own = static_cast<Display*>(window->native_display());
            ASSERT_NE(own, nullptr);
            Display* other = XOpenDisplay(DisplayString(own));
            ASSERT_NE(other, nullptr);
            XDestroyWindow(other, static_cast<Window>(window->native_window()));
            XSync(other, False);
            XCloseDisplay(other);
        }
        print_repeats_reset();
        print_probe probe;
        main_window_set_title(c.main);
        const std::string said = std::string("Can't set window title to T ") + c.main + ": error was ";
        EXPECT_EQ(probe.count(said), c.refusals) << said;
        EXPECT_STREQ(window->get_title(), (std::string("T ") + c.main).c_str());
    }
    system_window::set_main_window(nullptr);
}

TEST_F(AppHelpers, WindowSizeAndPosition)
{
    window_geometry_create();
    // The preferences make it and set the instance.
    c_display_info::instance = c_obj_ui::obj_new<c_display_info>(pref_node_);
    ASSERT_NE(c_display_info::instance, nullptr);
    c_display_info& r = *c_display_info::instance;

    window_set_size(640, 480);
    EXPECT_EQ(window_geometry->width, 640);
    EXPECT_EQ(window_geometry->height, 480);
    EXPECT_EQ(window_geometry->size_set, 1);
    window_set_position(100, 50);
    EXPECT_EQ(window_geometry->x, 100);
    EXPECT_EQ(window_geometry->y, 50);
    EXPECT_EQ(r.window_left, 100);
    EXPECT_EQ(r.window_top, 50);
    EXPECT_EQ(r.window_right, 740);
    EXPECT_EQ(r.window_bottom, 530);
    EXPECT_EQ(r.window_sx, 640);
    EXPECT_EQ(r.window_sy, 480);

    window_set_size(0, 0);
    EXPECT_EQ(window_geometry->size_set, 0);
    EXPECT_EQ(r.window_right, 100);
    EXPECT_EQ(r.window_bottom, 50);
    window_set_size(0, 10);
    EXPECT_EQ(window_geometry->size_set, 1);
}

TEST_F(AppHelpers, ForcedGeometryUsesTheSizesAsEdges)
{
    window_border_x = 32;
    window_border_y = 0;
    window_force_x = 32;
    window_force_y = 10;
    window_force_size_x = 640;
    window_force_size_y = 400;

    // Neither the switch nor the trigger: nothing happens.
    print_probe probe;
    main_window_apply_forced_geometry();
    EXPECT_TRUE(probe.quiet());
    // The trigger is taken even without a window.
    window_force_trig = true;
    main_window_apply_forced_geometry();
    EXPECT_FALSE(window_force_trig);

    std::unique_ptr<system_window> window = open_window();
    if (!window)
        QVK_DISPLAY_MISSING("no X display");
    window_force = true;
    main_window_apply_forced_geometry();
    EXPECT_EQ(window->x, 64);
    EXPECT_EQ(window->x + window->width, 672);
    EXPECT_EQ(window->y, 10);
    EXPECT_EQ(window->y + window->height, 400);

    main_window_set_windowed_rect(0, 0, 100, 80);
    EXPECT_EQ(window->x, 32);
    EXPECT_EQ(window->width, 100);
    main_window_set_fullscreen_rect(0, 0, 320, 200);
    EXPECT_TRUE(main_window_is_fullscreen());
    EXPECT_EQ(window->width, 320);
    EXPECT_EQ(window->height, 200);
    system_window::set_main_window(nullptr);
}

// ---------------------------------------------------------------- text bank

TEST_F(AppHelpers, TextBankLifeCycle)
{
    print_probe probe;
    text_bank_focus();
    EXPECT_TRUE(probe.has("c_obj_ui::set_focus() called with a null pointer, returning"));

    c_bind* bank = text_bank_create();
    ASSERT_NE(bank, nullptr);
    EXPECT_EQ(text_bank_create(), bank);
    EXPECT_STREQ(bank->_name_symbo.c_str(), "text_bind");
    EXPECT_STREQ(bank->get_file_ext(), "text_bind");
    EXPECT_EQ(bank->nb, bank_text_size * bank_text_nb);
    EXPECT_EQ(bank->nb_bank, bank_text_nb);
    EXPECT_EQ(bank->number_global, 1);
    EXPECT_EQ(bank->option, 0);
    ASSERT_NE(bank->_root, nullptr);
    EXPECT_STREQ(bank->_root->get_label(), "NODE_BIND");

    text_bank_focus();
    EXPECT_EQ(param_focus.list_obj, bank);

    text_bank_release();
    EXPECT_EQ(text_bank, nullptr);
    // The last bank took its node with it.
    for (INT32 i = 0; i < c_root::root->get_nb_branch(); i++)
        EXPECT_STRNE(c_root::root->get_branch(i)->get_label(), "NODE_BIND");
    text_bank_release();  // nothing left: nothing happens
}

// The text bank's menu: the pick of a text makes its flat index the bank's
// current text; without a bank nothing is built or set.
TEST_F(AppHelpers, TextBankMenuPickSetsTheCurrentText)
{
    EXPECT_EQ(text_bind_menu_build(), 0);
    text_bind_menu_select(5);  // no bank: nothing

    c_bind* bank = text_bank_create();
    ASSERT_NE(bank, nullptr);
    ASSERT_EQ(bank->nb_bank, 8);
    ASSERT_EQ(bank->nb / bank->nb_bank, 32);
    EXPECT_EQ(bank->cur, 0);
    text_bind_menu_select(37);  // the sixth text of the second bank
    EXPECT_EQ(bank->cur, 37);
    text_bank_release();
}

TEST_F(AppHelpers, ATextBankGoneWithItsModelIsForgotten)
{
    ASSERT_NE(text_bank_create(), nullptr);
    object_model_start();  // the table goes, the bank with it
    pref_node_ = nullptr;
    EXPECT_EQ(text_bank_live(), nullptr);
    EXPECT_EQ(text_bank, nullptr);
}

// ---------------------------------------------------------------- odds

TEST_F(AppHelpers, ProcessWideOdds)
{
    const bool saved = spy_ranges_on;
    for (bool on : {true, false}) {
        spy_ranges_on = on;
        EXPECT_EQ(profiling_ranges_on(), on);
    }
    spy_ranges_on = saved;

    menu_item_index = 7;
    menu_index_reset();
    EXPECT_EQ(menu_item_index, 0);

    compute_master_reset();  // no master: nothing
    c_compute_master::instance = c_obj_ui::obj_new<c_compute_master>(pref_node_);
    ASSERT_NE(c_compute_master::instance, nullptr);
    tbb_thread_nb_default = 12;
    parallel_library.set("other");
    compute_master_reset();
    EXPECT_EQ(tbb_thread_nb_default, 0);
    EXPECT_STREQ(parallel_library.c_str(), "concurrency");

    keep_awake_set = true;
    keep_awake_clear();
    EXPECT_FALSE(keep_awake_set);
}

// The console is the terminal the program runs in: without one, each
// request says so and does nothing.
TEST_F(AppHelpers, ConsoleRequestsNeedATerminal)
{
    struct {
        void (*fn)();
        const char* line;
    } const cases[] = {
        {console_restore, "console_restore() the console is not a terminal: nothing to do"},
        {console_minimize, "console_minimize() the console is not a terminal: nothing to do"},
        {console_to_front, "console_to_front() the console is not a terminal: nothing to do"},
        {console_to_bottom, "console_to_bottom() the console is not a terminal: nothing to do"},
    };
    platform_console_set_terminal_override(0);
    for (const auto& c : cases) {
        print_probe probe;
        c.fn();
        EXPECT_TRUE(probe.has(c.line)) << c.line;
    }
    platform_console_set_terminal_override(-1);
}

// Monitor power through DPMS: a display without it is said once; waking
// the monitors moves the pointer and puts it back where it was.
TEST_F(AppHelpers, MonitorPowerAndThePointerNudge)
{
    // A display of its own: no other test moves this pointer. The
    // process-wide connection goes to it for the case and is closed with it;
    // DISPLAY is given back, so the cases after this one find their display.
    xvfb_server server;
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    struct display_back {
        std::string saved;
        bool had = false;
        display_back()
        {
            if (const char* name = std::getenv("DISPLAY")) {
                saved = name;
                had = true;
            }
        }
        ~display_back()
        {
            system_display_close();
            if (had)
                setenv("DISPLAY", saved.c_str(), 1);
            else
                unsetenv("DISPLAY");
        }
    } back;
    system_display_close();
    setenv("DISPLAY", server.name().c_str(), 1);
    if (system_display() == nullptr)
        QVK_DISPLAY_MISSING("no X display on the Xvfb of the case");
    INT32 x0 = 0, y0 = 0;
    ASSERT_TRUE(system_pointer_set(300, 200));
    ASSERT_TRUE(system_pointer_position(x0, y0));
    print_probe probe;
    monitor_power_off();
    monitor_power_low();
    monitor_power_on();
    INT32 x1 = 0, y1 = 0;
    ASSERT_TRUE(system_pointer_position(x1, y1));
    EXPECT_EQ(x1, x0);
    EXPECT_EQ(y1, y0);
    // A display without DPMS says so at each of the three asks (the print
    // layer, off in this program, counts the repeats); one with it never.
    const int said = probe.count("the display has no DPMS: no monitor power control");
    EXPECT_TRUE(said == 0 || said == 3) << said;
}

TEST_F(AppHelpers, StackingWithoutWindowIsHarmless)
{
    for (void (*fn)() : {main_window_not_topmost, main_window_topmost, main_window_to_top, main_window_to_bottom,
                         main_window_winpos_save, main_window_winpos_load}) {
        print_probe probe;
        fn();
        EXPECT_TRUE(probe.has("core::app::get_instance() no instance"));
    }
    EXPECT_FALSE(exists(def_ + "/" + WIN_POS_FILE_NAME));
}
