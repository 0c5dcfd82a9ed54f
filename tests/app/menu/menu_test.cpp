// The context-menu functions, the fixed menus and their commands, the
// deformer lists and the script table "menu", on the real context-menu
// factory and object model.
#include <gtest/gtest.h>

#include <lua.hpp>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "common/own_display.h"
#include "object/object_model_fixture.h"
#include "app/app_settings.h"
#include "app/menu/context_menu_fn.h"
#include "app/image_banks.h"
#include "app/menu/lua_menu.h"
#include "app/menu/menu_deformer.h"
#include "app/menu/menu_main.h"
#include "app/menu/menu_param.h"
#include "app/menu/system_context_menu.h"
#include "base/heap_check.h"
#include "app/thread/window_modes.h"
#include "bdd/deformer/def_node.h"
#include "bdd/deformer/deformer.h"
#include "bdd/gl/bdd_clear_screen.h"
#include "common/pty_pair.h"
#include "common/display_required.h"
#include "device/device_settings.h"
#include "device/neat.h"
#include "draw/font_bank.h"
#include "files/env/data_dialogs.h"
#include "lua/lua_top.h"
#include "net/midi.h"
#include "net/midi_store.h"
#include "object/speed.h"
#include "render/frame_services.h"
#include "files/clipboard.h"
#include "files/env/data_types.h"
#include "files/env/env.h"
#include "lua/lua_register.h"
#include "app/main_start.h"
#include "object/bind.h"
#include "object/factory.h"
#include "object/param.h"
#include "object/root.h"
#include "tree/trax_averager.h"
#include "tree/layer.h"
#include "tree/layer_factories.h"
#include "tree/layers.h"
#include "object/param_focus.h"
#include "platform/file_dialog.h"
#include "platform/clipboard.h"
#include "render/camera.h"
#include "render/lights.h"
#include "render/materials.h"
#include "render/frame_pass.h"
#include "render/render_state_helpers.h"
#include "tree/traxs.h"
#include "video/texture/tex_video.h"

namespace {

void no_command(int)
{
}

// What the callback prints to the console.
std::string printed(const std::function<void()>& run)
{
    testing::internal::CaptureStdout();
    run();
    return testing::internal::GetCapturedStdout();
}

class Menus : public object_model_test {
protected:
    c_system_context_menu_factory* factory = nullptr;
    void SetUp() override
    {
        object_model_test::SetUp();
        factory = c_system_context_menu_factory::create_instance();
        menu_allow = true;
    }
    void TearDown() override
    {
        c_system_context_menu_factory::release_instance();
        menu_ids = menu_ids_rec();
        menu_main_id = menu_tree_param_id = menu_param_list_id = 0;
        object_model_test::TearDown();
    }
    const c_system_context_menu* active() const { return factory->menu(factory->active_id()); }
};

// Positions are 1-based: 0 (read as -1) and 1025 up are refused by the
// 1024 limit, 1024 is the last one accepted.
TEST_F(Menus, PositionsAreOneBasedUnderTheLimit)
{
    menu::create(&no_command);
    menu::add_item("a", 1, 0);
    const struct {
        int position;
        bool accepted;
    } cases[] = {{0, false}, {1025, false}, {1024, true}, {1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        const int before = menu::get_item_nb();
        const std::string out = printed([&] { menu::insert_item(c.position, "x", 7, 0); });
        EXPECT_EQ(menu::get_item_nb(), before + (c.accepted ? 1 : 0));
        EXPECT_EQ(out.find("QVK limit item_pos") != std::string::npos, !c.accepted) << out;
    }
    // Position 1 is the first item.
    EXPECT_EQ(active()->items()[0].text, "x");
    menu::change_item(1, "y", 9, 1);
    EXPECT_EQ(active()->items()[0].text, "y");
    EXPECT_TRUE(active()->items()[0].checked);
    menu::remove_item(1);
    EXPECT_EQ(active()->items()[0].text, "a");
    // A null text is only reported, even without an active menu.
    menu::set_cur(9999);
    const std::string out = printed([] { menu::change_item(1, nullptr, 1, 0); });
    EXPECT_NE(out.find("menu::change_item() called with NULL str"), std::string::npos) << out;
    EXPECT_EQ(out.find("no active menu"), std::string::npos) << out;
    EXPECT_EQ(menu::get_item_nb(), 0);
}

// Changing an item into a sub-menu whose id is not a menu's: the find says
// so in its own words (for an id of 0 or less too), then the change does.
TEST_F(Menus, ChangeSubMenuReportsAMissingIdThroughTheFind)
{
    menu::create(&no_command);
    menu::add_item("a", 1, 0);
    const struct {
        int id;
        const char* find_words;
    } cases[] = {{0, "c_system_context_menu_factory::find() menu_id 0 need to be > 0"},
                 {-3, "c_system_context_menu_factory::find() menu_id -3 need to be > 0"},
                 {77, "c_system_context_menu_factory::find() did not find menu_id 77 need to be > 0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const std::string out = printed([&] { menu::change_sub_menu(1, "sub", c.id); });
        EXPECT_NE(out.find(c.find_words), std::string::npos) << out;
        EXPECT_NE(out.find("No sub menu with id " + std::to_string(c.id) + "."), std::string::npos) << out;
        EXPECT_EQ(active()->items()[0].text, "a");
    }
}

// The first four calls attach again, the fifth records the id, the sixth
// does nothing; with menu_allow off the right-button slot is emptied.
TEST_F(Menus, AttachRightButton)
{
    const int id = menu::create(&no_command);
    const int other = menu::create(&no_command);
    menu_attach_count = 0;
    for (int call = 1; call <= 4; call++) {
        factory->find(other);
        menu::attach_right_button(id);
        EXPECT_EQ(factory->active_id(), id) << call;
        EXPECT_EQ(menu::button_menu_id(4), -1) << call;
    }
    EXPECT_EQ(menu_attach_count, 4);
    menu::attach_right_button(id);
    EXPECT_EQ(menu::button_menu_id(4), id);
    factory->find(other);
    menu::attach_right_button(id);
    EXPECT_EQ(factory->active_id(), other);  // returned at once
    EXPECT_EQ(factory->menu(id)->trigger_button(), 4);

    menu_allow = false;
    menu::attach_right_button(other);
    EXPECT_EQ(menu::button_menu_id(4), -1);
    EXPECT_EQ(factory->menu(id)->trigger_button(), 0);
    menu_allow = true;
}

class FixedMenus : public Menus {
protected:
    void SetUp() override
    {
        Menus::SetUp();
        bind_img_2d = new c_bind_img_2d(1, 100);
        window_scale_factor = 2;
        c_menu::build_all();
    }
    void TearDown() override
    {
        delete bind_img_2d;
        bind_img_2d = nullptr;
        window_scale_factor = 1;
        Menus::TearDown();
    }
    // The menu reached from the main menu through the entry texts.
    const c_system_context_menu* sub_of(std::vector<std::string> path) const
    {
        const c_system_context_menu* m = factory->menu(menu_ids.builtin_main);
        for (const std::string& text : path) {
            const c_system_context_menu* next = nullptr;
            for (const auto& item : m->items())
                if (item.sub_menu > 0 && item.text == text)
                    next = factory->menu(item.sub_menu);
            if (next == nullptr)
                return nullptr;
            m = next;
        }
        return m;
    }
};

TEST_F(FixedMenus, BuildGivesTheListedEntries)
{
    const c_system_context_menu* main_menu = factory->menu(menu_main_id);
    ASSERT_NE(main_menu, nullptr);
    EXPECT_EQ(menu_main_id, menu_ids.builtin_main);
    EXPECT_EQ(main_menu->item_nb(), 42);
    EXPECT_EQ(main_menu->items()[3].text, "Tracker");
    EXPECT_EQ(main_menu->items()[41].text, "Exit no save no shut");
    EXPECT_EQ(main_menu->items()[41].command, 3502);

    // The image-bank lists: two fixed items, then 64 slots "00".."63", ids 2..65.
    const c_system_context_menu* load = sub_of({"Image", "Bank", "Load"});
    ASSERT_NE(load, nullptr);
    ASSERT_EQ(load->item_nb(), 66);
    EXPECT_EQ(load->items()[2].text, "00");
    EXPECT_EQ(load->items()[2].command, 2);
    EXPECT_EQ(load->items()[65].text, "63");
    EXPECT_EQ(load->items()[65].command, 65);

    const c_system_context_menu* format = sub_of({"Camera", "Format"});
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->items()[1].text, "Vga low 640x480");
    EXPECT_EQ(format->items()[24].text, "Custom");

    const struct {
        const char* menu;
        int id;
    } focus[] = {{"Module", 3101}, {"Group", 3201}, {"Layer", 3302}};
    for (const auto& f : focus) {
        const c_system_context_menu* m = sub_of({f.menu});
        ASSERT_NE(m, nullptr) << f.menu;
        EXPECT_EQ(m->items()[0].text, "Focus current");
        EXPECT_EQ(m->items()[0].command, f.id);
    }
    EXPECT_GT(menu_tree_param_id, 0);
    EXPECT_GT(menu_param_list_id, 0);
}

// Every item of the main menu and its sub menus runs without objects and
// without crashing (the quit items, which end the process, aside).
TEST_F(FixedMenus, EveryItemRunsWithoutObjects)
{
    std::vector<int> seen;
    // Menus by id: an item may rebuild a menu (the deformer lists), which
    // frees the old one.
    std::vector<std::pair<int, int>> items;
    std::function<void(int)> walk = [&](int id) {
        for (int s : seen)
            if (s == id)
                return;
        seen.push_back(id);
        const c_system_context_menu* m = factory->menu(id);
        if (m == nullptr)
            return;
        for (const auto& item : m->items()) {
            if (item.sub_menu > 0)
                walk(item.sub_menu);
            else if (!item.separator)
                items.push_back({id, item.command});
        }
    };
    walk(menu_ids.builtin_main);
    ASSERT_GT(items.size(), 200u);
    const bool saved_print_frame_rate = print_frame_rate_on;
    // The file dialogs that items start are answered by a program that
    // cancels at once (the machine's zenity would wait for a user).
    const std::string saved_dialog_program = system_file_dialog_get_program();
    system_file_dialog_set_program("false");
    int ran = 0;
    for (const auto& [menu_id, command] : items) {
        const c_system_context_menu* m = factory->menu(menu_id);
        if (m == nullptr)
            continue;  // rebuilt by an earlier item
        // The quit items end the process; "Detect dup" asks for a folder.
        if ((command >= 3500 && command <= 3502) || command == 3600)
            continue;
        // The dialogs of "Open" and "Save as" run in threads of their own.
        if (m->handler() == &c_menu::open || m->handler() == &c_menu::save_as || m->handler() == &c_menu::bank_load ||
            m->handler() == &c_menu::bank_save || m->handler() == &c_menu::test)
            continue;
        SCOPED_TRACE(command);
        // An item may rebuild (and free) its own menu.
        const auto handler = m->handler();
        const std::string out = printed([&] { m->choose(command); });
        EXPECT_EQ(menu_last_callback == nullptr, false);
        // Only "Readme" and the turbulence "Focus" have no command of their own.
        if (handler == &c_menu::main && command != 2 && command != 2900) {
            EXPECT_EQ(out.find("Unused menu item"), std::string::npos) << out;
        }
        ran++;
    }
    EXPECT_GT(ran, 150);
    // The switches the walk flipped go back.
    c_menu::main(2203);
    c_menu::main(1801);
    c_menu::main(1803);
    demo_log = false;
    print_frame_rate_on = saved_print_frame_rate;
    system_file_dialog_set_program(saved_dialog_program.c_str());
}

TEST_F(FixedMenus, ItemCommands)
{
    c_lights lights;
    render_node_ptrs(render_node_kind::lights).current = &lights;
    c_quorvelcam camera;
    c_quorvelcam* saved_ui = c_quorvelcam::ui;
    c_quorvelcam::ui = &camera;

    // The "Clear Color" items choose the global clear-screen object's colour.
    c_bdd_clear_screen* clear = c_bdd_clear_screen::create_global();
    ASSERT_NE(clear, nullptr);
    for (INT32 n : {1611, 1600, 1605, 1601}) {
        c_menu::main(n);
        EXPECT_EQ(clear->color_index, n - 1600) << n;
    }
    delete clear;
    EXPECT_EQ(c_bdd_clear_screen::global, nullptr);
    c_menu::main(1603);  // without the object: nothing
    c_menu::main(2030);
    EXPECT_FLOAT_EQ(lights.intensity_factor, 3.0f);
    c_menu::main(1380);
    EXPECT_FLOAT_EQ(camera.focal, 180.0f);
    c_menu::main(1399);
    EXPECT_FLOAT_EQ(camera.focal, 199.0f);

    std::string out = printed([] { c_menu::main(2); });
    EXPECT_NE(out.find("Unused menu item 2"), std::string::npos) << out;

    lights.psy = 0;
    out = printed([] {
        c_menu::main(1910);
        c_menu::main(1910);
        c_menu::main(1910);
    });
    EXPECT_EQ(lights.psy, 0);
    const size_t color = out.find("Color"), position = out.find("Position"), off = out.find("OFF");
    ASSERT_NE(color, std::string::npos) << out;
    ASSERT_NE(position, std::string::npos) << out;
    ASSERT_NE(off, std::string::npos) << out;
    EXPECT_LT(color, position);
    EXPECT_LT(position, off);

    // "Check Heap" walks the main heap and says what it walked and what
    // not (base/heap_check.h; its damage cases are in the base tests).
    out = printed([] { c_menu::main(2201); });
    if (heap_walk_available()) {
        EXPECT_NE(out.find("Heap is Ok: "), std::string::npos) << out;
        EXPECT_NE(out.find(" records walked in the main heap ("), std::string::npos) << out;
        EXPECT_NE(out.find("not walked: "), std::string::npos) << out;
        EXPECT_EQ(out.find("Heap damaged"), std::string::npos) << out;
    } else {
        EXPECT_NE(out.find("Heap not checked: "), std::string::npos) << out;
        EXPECT_EQ(out.find("Heap is Ok"), std::string::npos) << out;
    }

    c_quorvelcam::ui = saved_ui;
    render_node_ptrs(render_node_kind::lights).current = nullptr;
}

// A deformer kind for the deformer lists.
class test_deformer : public c_deformer {
public:
    test_deformer() : c_deformer(get_factory()) {}
    void update() override { ready = true; }
    static c_factory_base* get_factory()
    {
        static c_factory<test_deformer> factory("test_deformer", c_deformer::get_factory(), "Test Deformer", "tdf", nullptr);
        return &factory;
    }
};

// The two focus lists are made empty, each with its callback; the build
// puts the global one at position 5 of the main menu, and a second call
// makes two new lists and gives the tracker list's id.
TEST_F(FixedMenus, FocusListsAreMadeEmptyWithTheirCallbacks)
{
    const c_system_context_menu* main_menu = factory->menu(menu_ids.builtin_main);
    ASSERT_NE(main_menu, nullptr);
    EXPECT_EQ(main_menu->items()[menu_focus_pos - 1].sub_menu, menu_ids.focus_list);
    const int built_focus = menu_ids.focus_list, built_tracker = menu_ids.tracker_list;
    const int tracker = c_menu::create_focus_menus();
    EXPECT_EQ(tracker, menu_ids.tracker_list);
    EXPECT_NE(menu_ids.focus_list, built_focus);
    EXPECT_NE(menu_ids.tracker_list, built_tracker);
    const struct {
        int id;
        context_menu_callback callback;
    } lists[] = {{built_focus, &c_menu::focus_global},
                 {built_tracker, &c_menu::focus_tracker},
                 {menu_ids.focus_list, &c_menu::focus_global},
                 {menu_ids.tracker_list, &c_menu::focus_tracker}};
    for (const auto& l : lists) {
        const c_system_context_menu* m = factory->menu(l.id);
        ASSERT_NE(m, nullptr) << l.id;
        EXPECT_EQ(m->handler(), l.callback) << l.id;
        EXPECT_EQ(m->item_nb(), 0) << l.id;
    }
}

TEST_F(FixedMenus, DeformerLists)
{
    test_deformer::get_factory();
    c_def_node node;
    c_def_node::cur = &node;
    for (int i = 0; i < 3; i++)
        node.insert_deformer(i, new test_deformer());
    node.index_cur = 1;
    c_menu::deformer_rebuild();
    const c_system_context_menu* focus = factory->menu(menu_ids.deformer_focus);
    ASSERT_NE(focus, nullptr);
    ASSERT_EQ(focus->item_nb(), 4);
    EXPECT_EQ(focus->items()[0].text, "BDD");
    EXPECT_EQ(focus->items()[0].command, -1);
    EXPECT_FALSE(focus->items()[0].checked);
    EXPECT_TRUE(focus->items()[2].checked);
    // The "Deformer" menu shows the new lists at positions 4 and 5.
    EXPECT_EQ(factory->menu(menu_ids.deformer)->items()[3].sub_menu, menu_ids.deformer_focus);
    EXPECT_EQ(factory->menu(menu_ids.deformer)->items()[4].sub_menu, menu_ids.deformer_remove);

    // "BDD" (-1) with three deformers makes deformer 2 current.
    factory->menu(menu_ids.deformer_focus)->choose(-1);
    EXPECT_EQ(node.index_cur, 2);
    // Removing the current one when it is the last moves the index back.
    c_menu::deformer_remove(2);
    EXPECT_EQ(node.deformer_count(), 2);
    EXPECT_EQ(node.index_cur, 1);

    // "Add" with no current deformer inserts first and makes it current.
    c_obj_ui* first = node.get_deformer(0);
    node.index_cur = -1;
    const std::vector<c_factory_base*> classes = deformer_classes();
    int index = -1;
    for (size_t i = 0; i < classes.size(); i++)
        if (classes[i] == test_deformer::get_factory())
            index = static_cast<int>(i);
    ASSERT_GE(index, 0);
    c_menu::deformer_add(index);
    ASSERT_EQ(node.deformer_count(), 3);
    EXPECT_NE(node.get_deformer(0), first);
    EXPECT_EQ(node.index_cur, 0);
    // With index 0 the next one goes to position 1 and 0 stays current.
    c_menu::deformer_add(index);
    EXPECT_EQ(node.deformer_count(), 4);
    EXPECT_EQ(node.index_cur, 0);

    c_menu::main(2302);  // "Remove ALL"
    EXPECT_EQ(node.deformer_count(), 0);

    // "Start" twice prints the switch line once; repeating the last command
    // then stops the node.
    node._active = false;
    const std::string out = printed([] {
        c_menu::main(2300);
        c_menu::main(2300);
    });
    EXPECT_TRUE(node._active);
    size_t lines = 0;
    for (size_t at = out.find("On."); at != std::string::npos; at = out.find("On.", at + 1))
        lines++;
    EXPECT_EQ(lines, 1u) << out;
    c_menu::repeat_last_command();
    EXPECT_FALSE(node._active);
    c_def_node::cur = nullptr;
}

// An object with one number row for the parameter menus.
const c_param_def gain_defs[] = {
    {param_type::Fp32, "gain", 0, 0, 0, 10},
};
class gain_thing : public c_obj_ui {
public:
    gain_thing() : c_obj_ui(get_factory()) { param_init_with(gain_defs, 1); }
    static c_factory_base* get_factory()
    {
        static c_factory<gain_thing> factory("gain_thing", c_obj_ui::get_factory(), "Gain test", "gtest", nullptr);
        return &factory;
    }
    void param_bind() override { _params.get_param(0)->value = &gain; }
    FLOAT32 gain = 0;
};

size_t connections(const c_param* p)
{
    if (p->more == nullptr)
        return 0;
    return (p->more->outs ? p->more->outs->size() : 0) + (p->more->ins ? p->more->ins->size() : 0);
}

// "Plug Out" on a locked parameter shows the box and connects nothing;
// "Plug In" on the same parameter connects.
TEST_F(FixedMenus, PlugOutRefusesALockedParameter)
{
    gain_thing* obj = new gain_thing();
    c_traxs* traxs = new c_traxs("Global Traxs", 64);
    c_param* p = obj->_params.get_param(0);
    p->flags |= PARAM_LOCKED;
    param_focus_menu_set(obj, p);
    std::string out = printed([&] { c_menu::plug_traxs(traxs, 4, true); });
    EXPECT_NE(out.find("Param gain is locked so a trax can't change it, Quorvel will not plug Out a trax here."),
              std::string::npos)
        << out;
    EXPECT_EQ(connections(p), 0u);
    c_menu::plug_traxs(traxs, 4, false);
    EXPECT_EQ(connections(p), 1u);
    // "Copy object's param": the key of the object at the other end.
    traxs->get(4)->_name.set("trax_key");
    c_menu::param(3014);
    o_str text;
    ASSERT_TRUE(clipboard_get_text(text));
    EXPECT_STREQ(text.c_str(), "\"trax_key\"");
    param_focus_menu_set(nullptr, nullptr);
    delete traxs;
    delete obj;
}

// The image-bank lists: "Load" and "Save" choose the slots that the bank
// list file is read into and written from (item n >= 2: group n - 2).
TEST_F(Menus, ImageBankChoices)
{
    menus_plug();
    bind_img_2d = new c_bind_img_2d(2, 4);
    const std::string list = std::string(::testing::TempDir()) + "/bank_list.txt";
    const std::string saved = std::string(::testing::TempDir()) + "/bank_saved.txt";
    {
        std::ofstream f(list);
        f << "a.png\nb.png\n";
    }
    o_str name;
    name.set(list.c_str());
    menu_bank_load_choice = 3;
    ASSERT_NE(data_type_get_load(65), nullptr);
    data_type_get_load(65)(65, name, nullptr);
    ASSERT_NE(bind_img_2d->get_file_name(4), nullptr);
    EXPECT_STREQ(bind_img_2d->get_file_name(4)->c_str(), "a.png");
    EXPECT_STREQ(bind_img_2d->get_file_name(5)->c_str(), "b.png");

    menu_bank_save_choice = 3;
    name.set(saved.c_str());
    ASSERT_NE(data_type_get_save(65), nullptr);
    data_type_get_save(65)(65, name, nullptr, nullptr);
    std::ifstream in(saved);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "a.png\nb.png\n\n\n");

    // Items 0 and 1: the bank, and the slot, of the layer shown in the
    // interface (bank 1, column 1: slot 5).
    c_layer layer;
    layer.bank_2d = 1;
    layer.bind_2d = 1;
    layer.bind_2d_out = 5;
    c_layers::layer_ui = &layer;
    name.set(list.c_str());
    menu_bank_load_choice = 1;
    data_type_get_load(65)(65, name, nullptr);
    EXPECT_STREQ(bind_img_2d->get_file_name(5)->c_str(), "a.png");
    EXPECT_STREQ(bind_img_2d->get_file_name(6)->c_str(), "b.png");
    menu_bank_save_choice = 0;
    name.set(saved.c_str());
    data_type_get_save(65)(65, name, nullptr, nullptr);
    std::ifstream shown(saved);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(shown)), std::istreambuf_iterator<char>()),
              "a.png\na.png\nb.png\n\n");
    c_layers::layer_ui = nullptr;
    delete bind_img_2d;
    bind_img_2d = nullptr;
    std::remove(list.c_str());
    std::remove(saved.c_str());
    // What the start plugged goes back for the other tests of the binary.
    data_type_set_load(65, nullptr);
    data_type_set_save(65, nullptr);
    start_service.menus_build_first = nullptr;
    start_service.menus_build_rest = nullptr;
    qvk_env::env_services.deformer_menu_rebuild = nullptr;
    lua_registrar_set("menu", nullptr);
}

// "Copy object, param": the key and the name, each quoted and followed by
// a comma and a space.
TEST_F(FixedMenus, ParameterCommands)
{
    // The clipboard on an X server of this test's own: the shared one may
    // be held or resetting while other test processes come and go.
    if (!own_display_use(&system_clipboard_close))
        QVK_DISPLAY_MISSING("no X display for the clipboard");
    for (int i = 0; i < 40 && system_clipboard_open() != CLIPBOARD_OK; i++)
        usleep(25000);
    gain_thing* obj = new gain_thing();
    obj->_name.set("the_key");
    c_param* p = obj->_params.get_param(0);
    param_focus_menu_set(obj, p);
    c_menu::param(3010);
    o_str text;
    ASSERT_TRUE(clipboard_get_text(text));
    {
        const std::string expected = "\"the_key\", \"gain\", ";
        EXPECT_EQ(std::string(text.c_str()), expected);
    }
    param_focus_menu_set(nullptr, nullptr);
    delete obj;
}

// "Copy object's param" without a connection copies the object the
// parameter's reference index names; "name object test" prints the key and
// the file path; "Print NAME" lists the script value store.
TEST_F(FixedMenus, ParameterNamesAndStore)
{
    gain_thing* obj = new gain_thing();
    gain_thing* target = new gain_thing();
    obj->_name.set("the_key");
    target->_name.set("the_target");
    c_param* p = obj->_params.get_param(0);
    p->get_more()->obj_id = target->_id & OBJ_INDEX_MASK;
    param_focus_menu_set(obj, p);
    // The clipboard on an X server of this test's own, when one starts.
    if (own_display_use(&system_clipboard_close)) {
        for (int i = 0; i < 40 && system_clipboard_open() != CLIPBOARD_OK; i++)
            usleep(25000);
        c_menu::param(3014);
        o_str text;
        ASSERT_TRUE(clipboard_get_text(text));
        EXPECT_EQ(std::string(text.c_str()), "\"the_target\"");
    }

    c_file_location* where = c_obj_ui::get_file_location(obj);
    ASSERT_NE(where, nullptr);
    where->dir.set("shows/a");
    where->name.set("gain");
    where->dir_is_top = true;
    std::string out = printed([] { c_menu::param(3021); });
    EXPECT_NE(out.find("the_key"), std::string::npos) << out;
    EXPECT_NE(out.find("shows/a/gain.gtest"), std::string::npos) << out;

    named_real_set("menu_key_one", 1.0);
    named_real_set("menu_key_two", 2.0);
    INT32 count = 0;
    named_real_names([](C_PCHAR, double, void* user) { ++*static_cast<INT32*>(user); }, &count);
    out = printed([] { c_menu::param(3003); });
    EXPECT_NE(out.find(std::to_string(count) + " keys in"), std::string::npos) << out;
    EXPECT_NE(out.find("\tmenu_key_one"), std::string::npos) << out;
    EXPECT_NE(out.find("\tmenu_key_two"), std::string::npos) << out;

    param_focus_menu_set(nullptr, nullptr);
    delete target;
    delete obj;
}

// The switches of the "Frame Rate" and "Debug" items, each with its line.
TEST_F(FixedMenus, SwitchItems)
{
    const struct {
        int item;
        const char* line;
        std::function<bool()> state;
    } cases[] = {
        {1803, "Check Retrace to On.", [] { return check_retrace_on; }},
        {2211, "Midi Verbose to On.", [] { return g_midi.verbose.master; }},
        {2216, "Demo log to On.", [] { return demo_log; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        EXPECT_FALSE(c.state());
        const std::string out = printed([&] { c_menu::main(c.item); });
        EXPECT_NE(out.find(c.line), std::string::npos) << out;
        EXPECT_TRUE(c.state());
    }
    c_menu::main(1803);
    EXPECT_FALSE(check_retrace_on);
    c_menu::main(2203);
    EXPECT_FALSE(g_midi.verbose.master);
    demo_log = false;
    const std::string out = printed([] {
        c_menu::main(1801);
        c_menu::main(1801);
    });
    EXPECT_NE(out.find("Print Stat on frame rate to On."), std::string::npos) << out;
    EXPECT_NE(out.find("Print Stat on frame rate to Off."), std::string::npos) << out;
}

// "Send Midi test" sends the test note on the first two MIDI objects that
// exist (a closed output says so while its verbose switch is on).
TEST_F(FixedMenus, SendMidiTestOnTheFirstTwoObjects)
{
    c_midi* midi = static_cast<c_midi*>(c_midi::get_factory()->create_obj());
    ASSERT_NE(midi, nullptr);
    c_midi* saved[3] = {midi_objects[0], midi_objects[1], midi_objects[2]};
    g_midi.verbose.low_out = true;
    const struct {
        int slot;
        bool sent;
    } cases[] = {{0, true}, {1, true}, {2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot);
        midi_objects[0] = midi_objects[1] = midi_objects[2] = nullptr;
        midi_objects[c.slot] = midi;
        const std::string out = printed([] { c_menu::main(2202); });
        EXPECT_EQ(out.find("OUT asked but inactive 93") != std::string::npos, c.sent) << out;
    }
    for (int i = 0; i < 3; i++)
        midi_objects[i] = saved[i];
    g_midi.verbose.low_out = false;
    delete midi;
}

// "Texture..." of "Open" puts the 2D bank's current index on the current
// layer's slot (0 without a layer) even when the dialog is refused.
TEST_F(FixedMenus, OpenTextureSetsTheBankIndex)
{
    ASSERT_NE(bind_img_2d->bind_ui, nullptr);
    bind_img_2d->bind_ui->set_cur(7);
    data_request_load.result_pending = true;
    data_request_load.type = 12;
    const std::string out = printed([] { c_menu::open(0); });
    data_request_load.result_pending = false;
    EXPECT_NE(out.find("There is still a load going on !"), std::string::npos) << out;
    EXPECT_EQ(data_request_load.type, 12);
    EXPECT_EQ(bind_img_2d->bind_ui->cur, 0);
}

// The video list's menu: the item chosen becomes the list's current one and
// the video source of the video texture updated last (the link that layers
// groups do not give back), nothing once that texture is gone.
TEST_F(Menus, VideoListChoiceGoesToTheTextureUpdatedLast)
{
    c_bind* saved_list = g_video_bind;
    c_obj_ui* saved_texture = c_layer::tex_video_last.get();
    g_video_bind = c_bind_abstract::new_bank("video_bind");
    ASSERT_NE(g_video_bind, nullptr);
    g_video_bind->set(512, "Video Bind", "video_bind", 16, true, true);
    c_tex_video* texture = c_obj_ui::obj_new<c_tex_video>(nullptr);
    c_layer::tex_video_last = texture;
    c_menu::build_all();
    const c_system_context_menu* m = factory->menu(g_video_bind->menu_id);
    ASSERT_NE(m, nullptr);
    m->choose(37);
    EXPECT_EQ(g_video_bind->cur, 37);
    EXPECT_EQ(texture->video_src, 37);
    c_layer::tex_video_last = nullptr;
    m->choose(4);
    EXPECT_EQ(g_video_bind->cur, 4);
    EXPECT_EQ(texture->video_src, 37);
    c_layer::tex_video_last = texture;
    delete texture;
    EXPECT_EQ(c_layer::tex_video_last.get(), nullptr);
    m->choose(5);
    EXPECT_EQ(g_video_bind->cur, 5);
    c_layer::tex_video_last = saved_texture;
    delete g_video_bind;
    g_video_bind = saved_list;
}

// "Material" and "Font" list the global materials node's bank and the font
// bank; their items make an entry current.
TEST_F(Menus, MaterialAndFontMenusListTheirBanks)
{
    ASSERT_EQ(font_bind_create(), 0);
    c_materials* materials = c_obj_ui::obj_new<c_materials>(c_root::root);
    ASSERT_NE(materials, nullptr);
    c_materials* saved_global = c_materials::global;
    c_materials::global = materials;
    c_menu::build_all();
    const c_system_context_menu* main_menu = factory->menu(menu_ids.builtin_main);
    ASSERT_NE(main_menu, nullptr);
    const struct {
        const char* entry;
        c_bind* bank;
    } cases[] = {{"Font", font_bank}, {"Material", materials->bind()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        ASSERT_NE(c.bank, nullptr);
        int id = 0;
        for (const auto& item : main_menu->items())
            if (item.sub_menu > 0 && item.text == c.entry)
                id = item.sub_menu;
        EXPECT_EQ(id, c.bank->menu_id);
        const c_system_context_menu* m = factory->menu(id);
        ASSERT_NE(m, nullptr);
        EXPECT_GT(m->item_nb(), 0);
    }
    const c_system_context_menu* font_menu = factory->menu(font_bank->menu_id);
    font_menu->choose(5);
    EXPECT_EQ(font_bank->cur, 5);
    c_materials::global = saved_global;
    delete materials;
    font_bind_destroy();
}

// "New" and "Forget" outside the modules, a module and a layers group.
TEST_F(FixedMenus, NewAndForgetOutsideTheTree)
{
    gain_thing* obj = new gain_thing();
    const struct {
        c_param* param;
        int item;
        const char* line;
    } cases[] = {
        {obj->get_param_header(), 3004, "New have no sense here for the moment"},
        {obj->_params.get_param(0), 3004, "New and Forget only implemented for param in modules,module and layers."},
        {obj->_params.get_param(0), 3005, "New and Forget only implemented for param in modules,module and layers."},
        {nullptr, 3005, "New/Forget did not find the param ? Wux what the Fuck."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        param_focus_menu_set(obj, c.param);
        const std::string out = printed([&] { c_menu::param(c.item); });
        EXPECT_NE(out.find(c.line), std::string::npos) << out;
    }
    param_focus_menu_set(nullptr, nullptr);
    delete obj;
}

// The script table: argument errors raise, a chosen item reaches the hook.
TEST_F(Menus, LuaMenuTable)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    lua_newtable(L);
    qvklua::n_menu::register_all(L);
    lua_setglobal(L, "qvk");
    const struct {
        const char* script;
        const char* error;
    } cases[] = {
        {"qvk.menu.add_menu_sub('a')", "not the right arguments number : 1 instead of 2."},
        {"qvk.menu.add_menu_sub(nil, 3)", "at position 1 nil where string needed"},
        {"qvk.menu.add_item('a', 'x')", "at position 2 no number but a String"},
        {"qvk.menu.add_item('a')", "1 arguments instead of 2 or 3."},
        {"qvk.menu.set_main(0)", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        const int status = luaL_dostring(L, c.script);
        if (c.error) {
            ASSERT_NE(status, 0);
            EXPECT_NE(std::string(lua_tostring(L, -1)).find(c.error), std::string::npos) << lua_tostring(L, -1);
            lua_pop(L, 1);
        } else {
            EXPECT_EQ(status, 0);
        }
    }
    ASSERT_EQ(luaL_dostring(L, "local id = qvk.menu.create(); qvk.menu.add_item('one', '12'); return id"), 0);
    const int id = static_cast<int>(lua_tointeger(L, -1));
    lua_pop(L, 1);
    ASSERT_GT(id, 0);
    ASSERT_EQ(factory->menu(id)->item_nb(), 1);
    EXPECT_EQ(factory->menu(id)->items()[0].command, 12);
    std::string out = printed([&] { factory->menu(id)->choose(12); });
    EXPECT_NE(out.find("lua glue menu_callback with 12"), std::string::npos) << out;

    // Checks passed, then the menu's own refusals: position 0, a table as text.
    out = printed([&] {
        ASSERT_EQ(luaL_dostring(L, "qvk.menu.insert_item(0, 'z', 5)"), 0);
        ASSERT_EQ(luaL_dostring(L, "qvk.menu.change_item(1, {}, 5)"), 0);
    });
    EXPECT_NE(out.find("QVK limit item_pos"), std::string::npos) << out;
    EXPECT_NE(out.find("menu::change_item() called with NULL str"), std::string::npos) << out;
    EXPECT_EQ(factory->menu(id)->item_nb(), 1);
    // No active menu: 0 items after the error line.
    out = printed([&] { ASSERT_EQ(luaL_dostring(L, "qvk.menu.set_cur(424242) return qvk.menu.get_item_nb()"), 0); });
    EXPECT_NE(out.find("c_system_context_menu_factory::get_item_nb() no active menu"), std::string::npos) << out;
    EXPECT_EQ(lua_tointeger(L, -1), 0);
    lua_pop(L, 1);
    ASSERT_EQ(luaL_dostring(L, "qvk.menu.set_main(7) return qvk.menu.get_main()"), 0);
    EXPECT_EQ(lua_tointeger(L, -1), 7);
    lua_pop(L, 1);
    lua_close(L);
}

}  // namespace

namespace {

// The "Neat" items act on the Neat interfaces that exist: Start activates,
// Stop closes an active one's open port with its switch line, Toggle steps
// the visualisation mode, the default calibration puts every channel filter
// back to 0.5.
TEST_F(FixedMenus, NeatItemsActOnTheNeats)
{
    pty_pair pty(43);
    ASSERT_TRUE(pty.ok());
    c_neat* neat = c_obj_ui::obj_new<c_neat>(c_root::root);
    ASSERT_NE(neat, nullptr);
    neat->port_number = 43;
    neat_one = neat;
    neat->set_active(false);
    c_menu::main(2800);
    EXPECT_TRUE(neat->_active);
    ASSERT_EQ(neat->open(), 0);
    neat->is_open = neat->want_open = true;
    for (INT32 i = 0; i < neat->sensor->count; i++)
        neat->sensor->filters[i].set_filter_factor_low(0.9f);
    // Toggle steps the visualisation mode down, wrapping 0 to 3.
    const INT32 modes[] = {3, 2, 1, 0, 3};
    for (INT32 mode : modes) {
        c_menu::main(2850);
        EXPECT_EQ(neat->visualisation_mode, mode);
    }
    c_menu::main(2860);
    for (INT32 i = 0; i < neat->sensor->count; i++)
        EXPECT_FLOAT_EQ(neat->sensor->filters[i].factor, 0.5f) << i;
    // One switch line for the close.
    const std::string out = printed([] { c_menu::main(2801); });
    size_t lines = 0;
    for (size_t at = out.find("Close Neat async on COM43"); at != std::string::npos;
         at = out.find("Close Neat async on COM43", at + 1))
        lines++;
    EXPECT_EQ(lines, 1u) << out;
    EXPECT_FALSE(neat->is_open);
    EXPECT_FALSE(neat->want_open);
    EXPECT_EQ(neat->fd, -1);
    // Nothing open: Stop says nothing.
    EXPECT_EQ(printed([] { c_menu::main(2801); }).find("Close Neat"), std::string::npos);
    delete neat;
    EXPECT_EQ(neat_one, nullptr);
    c_menu::main(2800);  // no Neat: nothing
}

}  // namespace

// The Layer entries act on the interface group: a new layer at its selected
// slot becomes the interface layer; without a group, the error line.
TEST_F(FixedMenus, LayerEntriesUseTheInterfaceGroup)
{
    c_layers* saved_ui = c_layers::ui;
    c_factory_base* saved_class = layer_class_used;
    layer_class_used = c_layer::get_factory();
    c_layers::ui = nullptr;
    std::string out = printed([] { c_menu::main(3300); });
    EXPECT_NE(out.find("Can't create a layer outside an existing Layers"), std::string::npos) << out;
    {
        c_layers group;
        c_layers::ui = &group;
        group.index_cur = 4;
        c_menu::main(3300);
        ASSERT_NE(group.layers[4], nullptr);
        EXPECT_EQ(c_layers::layer_ui, group.layers[4]);
        c_layers::ui = nullptr;
        c_menu::main(3301);  // no group: nothing
        EXPECT_NE(group.layers[4], nullptr);
    }
    c_layers::ui = saved_ui;
    layer_class_used = saved_class;
}

// The "Add" list of the deformer menu offers each field kind once the
// start-up registration has run.
TEST_F(FixedMenus, DeformerAddListsTheFieldKinds)
{
    deformer_factories();
    std::vector<std::string> labels;
    for (c_factory_base* f : deformer_classes())
        labels.push_back(f->label.c_str());
    for (const char* label : {"Deformer_Turbulence", "Deformer Vort", "Deformer Vortex", "Deformer Repulsor",
                              "Deformer Wave", "Deformer Panoscope", "Deformer Nibelungen"})
        EXPECT_EQ(std::count(labels.begin(), labels.end(), label), 1) << label;
}

// ... and each data-driven kind, in the order of their labels.
TEST_F(FixedMenus, DeformerAddListsTheDataKinds)
{
    deformer_factories();
    std::vector<std::string> labels;
    for (c_factory_base* f : deformer_classes())
        labels.push_back(f->label.c_str());
    const char* const wanted[] = {"Deformer Curve", "Deformer Data", "Deformer Function", "Deformer Image",
                                  "Deformer Water"};
    auto at = labels.begin();
    for (const char* label : wanted) {
        EXPECT_EQ(std::count(labels.begin(), labels.end(), label), 1) << label;
        const auto found = std::find(labels.begin(), labels.end(), label);
        EXPECT_TRUE(found >= at) << label << " out of label order";
        at = found;
    }
}

// "Add" lists the classes by registry name without the "Deformer " of their
// labels, each class whose options name a sub menu in that sub menu (made
// once, where its first class would be); an item of a sub menu adds its
// class.
TEST_F(FixedMenus, DeformerAddBuildsTheSubMenusOfTheClasses)
{
    deformer_factories();
    deformer_menus_build();
    const c_system_context_menu* add = factory->menu(menu_ids.deformer_add);
    ASSERT_NE(add, nullptr);
    std::map<std::string, const c_system_context_menu*> subs;
    std::vector<std::string> top;
    for (const auto& item : add->items()) {
        EXPECT_NE(strncasecmp(item.text.c_str(), "Deformer ", 9), 0) << item.text;
        top.push_back(item.text);
        if (item.sub_menu > 0) {
            EXPECT_EQ(subs.count(item.text), 0u) << item.text << " twice";
            subs[item.text] = factory->menu(item.sub_menu);
        }
    }
    struct sub_case {
        const char* sub;
        std::vector<std::string> items;  // in registry-name order
    };
    const sub_case cases[] = {
        {"Special", {"Nibelungen", "Panoscope"}},               // def_nib, def_panoscope
        {"Transformation", {"Rotation", "Scale", "Translation"}},  // def_rot, def_scale, def_tra
    };
    for (const sub_case& c : cases) {
        ASSERT_EQ(subs.count(c.sub), 1u) << c.sub;
        ASSERT_NE(subs[c.sub], nullptr) << c.sub;
        std::vector<std::string> texts;
        for (const auto& item : subs[c.sub]->items())
            texts.push_back(item.text);
        EXPECT_EQ(texts, c.items) << c.sub;
        for (const std::string& text : c.items)
            EXPECT_EQ(std::count(top.begin(), top.end(), text), 0) << text << " also outside " << c.sub;
    }
    // Classes without a sub menu stay at the top, cut ("Skew") or not
    // ("Deformer_Turbulence" has no space after the word).
    for (const char* text : {"Skew", "Wave", "Deformer_Turbulence"})
        EXPECT_EQ(std::count(top.begin(), top.end(), text), 1) << text;

    // "Special" > "Nibelungen" adds a Nibelungen to the current node.
    c_def_node node;
    c_def_node::cur = &node;
    const c_system_context_menu* special = subs["Special"];
    ASSERT_FALSE(special->items().empty());
    special->choose(special->items()[0].command);
    ASSERT_EQ(node.deformer_count(), 1);
    EXPECT_STREQ(node.get_deformer(0)->get_class_name(), "def_nib");
    c_menu::main(2302);  // "Remove ALL"
    c_def_node::cur = nullptr;
}

// "Show" and "Hide" act only for the id -42: on the parameter under the
// menu, or, when the menu shows the whole object, on the list's range; each
// records the other as the last command, so that repeating it toggles.
TEST_F(FixedMenus, ShowAndHideMarkTheMenuParameterOrTheList)
{
    gain_thing* obj = new gain_thing();
    param_focus_set(obj, nullptr);
    c_param* header = param_focus.list_header;
    ASSERT_NE(header, nullptr);
    c_param* p = obj->_params.get_param(0);
    const struct {
        c_param* under_menu;
        c_param* changed;
    } rows[] = {{p, p}, {nullptr, header}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.under_menu ? "parameter under the menu" : "whole object");
        r.changed->flags &= ~PARAM_MARKED;
        param_focus_menu_set(obj, r.under_menu);
        c_menu::show(3);
        EXPECT_FALSE(r.changed->flags & PARAM_MARKED) << "only -42 acts";
        c_menu::show(-42);
        EXPECT_TRUE(r.changed->flags & PARAM_MARKED);
        EXPECT_EQ(menu_last_callback, &c_menu::hide);
        menu_last_callback(menu_last_item);
        EXPECT_FALSE(r.changed->flags & PARAM_MARKED);
        EXPECT_EQ(menu_last_callback, &c_menu::show);
    }
    param_focus_menu_set(nullptr, nullptr);
    param_focus_set(nullptr, nullptr);
    delete obj;
}

// The "Focus" list shows the global history as the start's load left it:
// the focus changes after the load and the history keys go to a third
// history, which starts with the global one's entries, so each item of the
// list still focuses the object its label names.
TEST_F(FixedMenus, FocusListItemsFocusWhatTheyNameAfterTheLoad)
{
    c_fifo* const global = c_fifo::get_instance();
    ASSERT_NE(global, nullptr);
    const char* const before_load[] = {"first", "second", "third"};
    const INT32 start_n = static_cast<INT32>(std::size(before_load));
    const struct {
        const char* what;
        int focused_after;  // new objects focused after the load
        int next, prev;     // history keys then
    } cases[] = {
        {"the history keys rotate", 2, 3, 1},
        {"more new lists than a history keeps", c_fifo::ENTRIES_MAX + 40, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<gain_thing*> things;
        auto focus_new = [&](const std::string& name) {
            things.push_back(new gain_thing());
            things.back()->set_name_ui(name.c_str());
            param_focus_set(things.back(), nullptr);
        };
        c_fifo::set_instance(global);
        global->clear();
        for (const char* name : before_load)
            focus_new(name);
        focus_history_after_load();
        c_fifo* const third = c_fifo::get_instance();
        ASSERT_NE(third, global);
        EXPECT_EQ(global_focus_history(), global);
        c_menu::focus_rebuild();
        for (int i = 0; i < c.focused_after; i++)
            focus_new("after " + std::to_string(i));
        for (int i = 0; i < c.next; i++)
            c_fifo::next();
        for (int i = 0; i < c.prev; i++)
            c_fifo::prev();

        // The history keys walk the third history: the start's entries and
        // the later ones, until the oldest are trimmed.
        EXPECT_EQ(third->size(), std::min<INT32>(start_n + c.focused_after, c_fifo::ENTRIES_MAX));
        std::vector<std::string> walked;
        for (INT32 i = 0; i < third->size(); i++) {
            c_fifo::next();
            walked.push_back(param_focus_get_list_obj()->get_label());
        }
        const bool trimmed = start_n + c.focused_after > c_fifo::ENTRIES_MAX;
        for (const char* name : before_load)
            EXPECT_EQ(std::count(walked.begin(), walked.end(), name), trimmed ? 0 : 1) << name;

        // The global history is as the load left it, and so is the list.
        EXPECT_EQ(global->size(), start_n);
        const c_system_context_menu* list = factory->menu(menu_ids.focus_list);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->item_nb(), start_n);
        for (const auto& item : list->items()) {
            list->choose(item.command);
            ASSERT_NE(param_focus_get_list_obj(), nullptr) << item.text;
            EXPECT_STREQ(param_focus_get_list_obj()->get_label(), item.text.c_str()) << item.command;
        }
        EXPECT_EQ(global->size(), start_n) << "choosing records in the third history";

        for (gain_thing* t : things)
            delete t;
    }
    c_fifo::set_instance(global);
}
