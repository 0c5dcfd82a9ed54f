// Parameter activation (a double click on a list line) and the choice of the
// context menu that a right click opens.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app_settings.h"
#include "app/input/event.h"
#include "app/input/keyboard.h"
#include "app/input/mouse.h"
#include "app/input/param_activate.h"
#include "app/sysutils.h"
#include "app/menu/menu_attach.h"
#include "app/menu/system_context_menu.h"
#include "app/thread/view_thread.h"
#include "base/box.h"
#include "base/print_probe.h"
#include "files/env/data_dialogs.h"
#include "object/factory.h"
#include "object/obj_ui.h"
#include "object/object_model_fixture.h"
#include "object/param.h"
#include "object/param_focus.h"
#include "object/param_list.h"
#include "object/connex.h"
#include "platform/file_dialog.h"
#include "tree/traxs.h"
#include "files/ui_settings.h"

namespace {

// Three names serve the range 0..2 of "choice", and the same array is given to "neg" and "zero",
// whose range runs from -3 to 3.
const char* const choice_names[] = {"one", "two", "three"};
const char* const no_texts[] = {"", ""};

// The order is fixed by the enum below: p(i) looks a row up by its index, so a row added here
// needs its enumerator at the same place. In the file and folder rows the number after the name is
// the file kind: "image" with 7 reports kind 7, while "output" with 99.5 reports
// PARAM_FILE_KIND_SAVE.
const c_param_def activate_defs[] = {
    {param_type::Bool, "on", 0, 0, 0, 1},
    {param_type::Int32 | PARAM_TYPE_LOCKED, "fixed", 0, 0, 0, 10},
    {param_type::Int32, "count", 0, 0, 0, 10},
    {param_type::UInt32, "mask", 0, 0, 0, 10},
    {param_type::Fp32, "gain", 0, 0, 0, 10},
    {param_type::Double, "precise", 0, 0, 0, 10},
    {param_type::Symbolic_negative, "neg", 0, 0, -3, 3, nullptr, choice_names},
    {param_type::Symbolic_zero, "zero", 0, 0, -3, 3, nullptr, choice_names},
    {param_type::String, "title", 0, 0, 0, 0, nullptr, no_texts},
    {param_type::Reference, "ref", 0, 0, 0, 0, nullptr, no_texts},
    {param_type::Int64, "big", 0, 0, 0, 10},
    {param_type::UInt64, "ubig", 0, 0, 0, 10},
    {param_type::Symbolic, "choice", 0, 0, 0, 2, nullptr, choice_names},
    {param_type::File_name, "image", 7, 0, 0, 0, nullptr, no_texts},
    {param_type::File_name, "output", 99.5f, 0, 0, 0, nullptr, no_texts},
    {param_type::Dir_name, "folder", 3, 0, 0, 0, nullptr, no_texts},
    {param_type::Bool, "owned", 0, 0, 0, 1},
    {param_type::Class_branch, "bdd", 0, 0, 0, 10},
};
// Indices into activate_defs. DEF_NB comes last, so its value, 18, is the row count handed to
// param_init_with.
enum : INT32 {
    ON, FIXED, COUNT, MASK, GAIN, PRECISE, NEG, ZERO, TITLE, REF, BIG, UBIG, CHOICE, IMAGE, OUTPUT, FOLDER, OWNED,
    CLASS, DEF_NB
};

// An object with one row for nearly every case of param_activate. The values are public fields, so
// a test can read straight from the object whether an activation changed them.
class activate_thing : public c_obj_ui {
public:
    activate_thing() : c_obj_ui(get_factory()) { param_init_with(activate_defs, DEF_NB); }
    // The factory is a function-local static: it is built at the first call, and later calls
    // return the same one.
    static c_factory_base* get_factory()
    {
        static c_factory<activate_thing> factory("activate_thing", c_obj_ui::get_factory(), "Activate test",
                                                 "atest", nullptr);
        return &factory;
    }
    // Ties the rows to the fields by address, so the values live as long as the object and must
    // not move. CLASS gets no field, because a class row has no value in this object.
    void param_bind() override
    {
        p(ON)->value = &on;
        p(FIXED)->value = &fixed;
        p(COUNT)->value = &count;
        p(MASK)->value = &mask;
        p(GAIN)->value = &gain;
        p(PRECISE)->value = &precise;
        p(NEG)->value = &neg;
        p(ZERO)->value = &zero;
        p(TITLE)->value = &title;
        p(REF)->value = &ref;
        p(BIG)->value = &big;
        p(UBIG)->value = &ubig;
        p(CHOICE)->value = &choice;
        p(IMAGE)->value = &image;
        p(OUTPUT)->value = &output;
        p(FOLDER)->value = &folder;
        p(OWNED)->value = &owned;
    }
    // The object acts itself on its "owned" row.
    bool param_action(c_param* param, INT32 code) override
    {
        // The code is recorded before the answer, so a test can see that the object was asked even
        // for rows it does not act on.
        asked.push_back(code);
        // True means that the object dealt with the row itself. For "owned", param_activate then
        // returns false and leaves the value alone.
        return param == p(OWNED);
    }
    c_param* p(INT32 i) { return _params.get_param(i); }

    bool on = false;
    INT32 fixed = 0;
    INT32 count = 0;
    UINT32 mask = 0;
    FLOAT32 gain = 0;
    double precise = 0;
    INT32 neg = 0;
    INT32 zero = 0;
    o_str title;
    o_str ref;
    INT64 big = 0;
    UINT64 ubig = 0;
    INT32 choice = 0;
    o_str image;
    o_str output;
    o_str folder;
    bool owned = false;
    // The codes param_action was called with, oldest first. The object does not empty it, so a
    // test that checks the whole list clears it first.
    std::vector<INT32> asked;
};

// Shared by all tests of the program run, which is why SetUp empties it.
std::vector<c_param*>& edit_dialogs()
{
    static std::vector<c_param*> list;
    return list;
}
// Installed as param_edit_dialog_open: it notes the row instead of opening a dialog, so the tests
// can count the openings and see which row each was for.
void record_edit_dialog(c_param* p)
{
    edit_dialogs().push_back(p);
}

// Puts the global input state into a known condition around each test. That state outlives a test,
// so whatever SetUp changes has to be put back in TearDown.
class ParamActivate : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        param_focus = param_focus_rec();
        param_list = param_list_rec();
        // param_activate turns down value rows outside edit mode, so the tests start inside it and
        // switch it off where they check that.
        edit = true;
        key_modifiers = 0;
        edit_dialogs().clear();
        param_edit_dialog_open = record_edit_dialog;
        // The dialogs cannot open here: they end as cancelled at once.
        system_file_dialog_set_program("/nonexistent/zenity");
        obj = c_obj_ui::obj_new<activate_thing>(nullptr);
    }
    void TearDown() override
    {
        // Release comes before the requests are cleared. The tests keep the same order: they
        // release the dialogs first and read the request fields afterwards.
        data_dialogs_release();
        // The three requests are globals, and a param left in one would point at an object of a
        // finished test.
        for (data_dialog_request* request : {&data_request_param, &data_request_save, &data_request_load}) {
            request->dialog_running = false;
            request->result_pending = false;
            request->type = -1;
            request->name.clear();
            request->obj_id = 0;
            request->param = nullptr;
        }
        system_file_dialog_set_program(nullptr);
        param_edit_dialog_open = nullptr;
        key_modifiers = 0;
        edit = false;
        param_focus = param_focus_rec();
        param_list = param_list_rec();
        // The base fixture goes last, the reverse of SetUp, so it is still in place while the
        // state built on it is taken down.
        object_model_test::TearDown();
    }

    activate_thing* obj = nullptr;
};

}  // namespace

TEST_F(ParamActivate, OnlyTheOpenCodeActivates)
{
    // Walks every code from 0 to COUNT - 1 except Open. "on" is a Bool that Open would flip, so a
    // wrongly accepted code shows in the value as well as in the result.
    for (INT32 code = 0; code < param_action::COUNT; code++) {
        if (code == param_action::Open)
            continue;
        EXPECT_FALSE(param_activate(obj->p(ON), code)) << code;
    }
    EXPECT_FALSE(obj->on);
    // A null parameter is accepted as input and gives false, even with the Open code.
    EXPECT_FALSE(param_activate(nullptr, param_action::Open));
}

TEST_F(ParamActivate, TheHeaderFocusesItsObjectAndOpensNothing)
{
    // Edit mode is off on purpose: focusing an object changes no value, so the header must work
    // without it.
    edit = false;
    c_param* header = obj->get_param_header();
    EXPECT_TRUE(param_activate(header, param_action::Open));
    EXPECT_EQ(param_focus.list_obj, obj);
    EXPECT_TRUE(edit_dialogs().empty());
}

TEST_F(ParamActivate, ByType)
{
    // "result" is what param_activate returns, "dialog" whether the edit dialog hook is called. In
    // this table the two agree; the file names tested further down are where they differ.
    const struct {
        INT32 row;
        bool result;
        bool dialog;
    } cases[] = {
        {COUNT, true, true},  {MASK, true, true},  {GAIN, true, true},   {PRECISE, true, true},
        {NEG, true, true},    {ZERO, true, true},  {TITLE, true, true},  {REF, true, true},
        {BIG, false, false},  {UBIG, false, false}, {CHOICE, false, false},
        // A module-class row opens nothing: the click focuses the object.
        {CLASS, false, false},
    };
    for (const auto& c : cases) {
        // Set up afresh for each row, because a row with a dialog ends the drag. Without this, BIG
        // would find the drag already stopped by REF and fail its check.
        edit_dialogs().clear();
        mouse_drag.in_progress = true;
        move_type = MOVE_PARAM_CONFIRM;
        c_param* p = obj->p(c.row);
        EXPECT_EQ(param_activate(p, param_action::Open), c.result) << p->get_name();
        EXPECT_EQ(edit_dialogs().size(), c.dialog ? 1u : 0u) << p->get_name();
        if (c.dialog) {
            EXPECT_EQ(edit_dialogs()[0], p);
            EXPECT_FALSE(mouse_drag.in_progress) << "the drag ends with the dialog";
            EXPECT_EQ(move_type, 0u);
        } else {
            // A row that opens nothing must leave a running drag alone.
            EXPECT_TRUE(mouse_drag.in_progress);
        }
    }
    // The last case, CLASS, leaves the drag running, so it is stopped by hand before the Bool
    // checks and for the tests that follow.
    mouse_drag.in_progress = false;
    move_type = 0;
    // A Bool flips.
    EXPECT_TRUE(param_activate(obj->p(ON), param_action::Open));
    EXPECT_TRUE(obj->on);
    // The second activation brings the value back, which tells a flip from a plain set to true.
    EXPECT_TRUE(param_activate(obj->p(ON), param_action::Open));
    EXPECT_FALSE(obj->on);
}

TEST_F(ParamActivate, NothingOutsideEditModeOnLockedRowsOrWhenTheObjectActs)
{
    edit = false;
    EXPECT_FALSE(param_activate(obj->p(ON), param_action::Open));
    EXPECT_FALSE(obj->on);
    edit = true;
    // "fixed" is an Int32 like "count", which does open the dialog; the PARAM_TYPE_LOCKED bit in
    // its type is the difference.
    EXPECT_FALSE(param_activate(obj->p(FIXED), param_action::Open));
    EXPECT_TRUE(edit_dialogs().empty());
    // Emptied so that the comparison below covers the next activation alone.
    obj->asked.clear();
    EXPECT_FALSE(param_activate(obj->p(OWNED), param_action::Open));
    EXPECT_FALSE(obj->owned);
    // Asked exactly once, with the Open code. The object's own true becomes a false result, and
    // "owned" stays unflipped.
    EXPECT_EQ(obj->asked, std::vector<INT32>{param_action::Open});
}

TEST_F(ParamActivate, FileNames)
{
    EXPECT_EQ(param_file_kind(obj->p(IMAGE)), 7);
    EXPECT_EQ(param_file_kind(obj->p(OUTPUT)), PARAM_FILE_KIND_SAVE);

    // Empty names: the edit dialog, and false, so the click also focuses.
    mouse_drag.in_progress = true;
    // The dialog opens although the result is false, so the result alone does not tell whether
    // something opened.
    EXPECT_FALSE(param_activate(obj->p(IMAGE), param_action::Open));
    EXPECT_EQ(edit_dialogs(), std::vector<c_param*>{obj->p(IMAGE)});
    EXPECT_FALSE(mouse_drag.in_progress);
    // An empty name to write with SHIFT: the save dialog.
    key_modifiers = KEY_MODIFIER_SHIFT;
    EXPECT_FALSE(param_activate(obj->p(OUTPUT), param_action::Open));
    data_dialogs_release();
    EXPECT_EQ(data_request_param.param, obj->p(OUTPUT));
    // Still the single entry from the image row: SHIFT replaces the edit dialog by the save dialog
    // and does not add to it.
    EXPECT_EQ(edit_dialogs().size(), 1u);

    // A name to read: the load dialog of its kind for the object.
    key_modifiers = 0;
    obj->image.set("picture.png");
    EXPECT_TRUE(param_activate(obj->p(IMAGE), param_action::Open));
    data_dialogs_release();
    // The kind from the definition table, 7 for "image", becomes the type of the load request. The
    // object is passed by its id, not by pointer.
    EXPECT_EQ(data_request_load.type, 7);
    EXPECT_EQ(data_request_load.obj_id, obj->_id);
    obj->folder.set("here");
    // A folder row takes the same way as a file to read, with its own kind, 3.
    EXPECT_TRUE(param_activate(obj->p(FOLDER), param_action::Open));
    data_dialogs_release();
    EXPECT_EQ(data_request_load.type, 3);

    // A name to write: the edit dialog, or the save dialog with SHIFT.
    obj->output.set("out.txt");
    // The earlier save request left this pointing at the same row. Unless it is cleared, the check
    // that no save dialog was asked for would fail.
    data_request_param.param = nullptr;
    EXPECT_TRUE(param_activate(obj->p(OUTPUT), param_action::Open));
    // The list already holds the image row from the start of the test, so the newest entry is
    // compared.
    EXPECT_EQ(edit_dialogs().back(), obj->p(OUTPUT));
    EXPECT_EQ(data_request_param.param, nullptr);
    key_modifiers = KEY_MODIFIER_SHIFT;
    EXPECT_TRUE(param_activate(obj->p(OUTPUT), param_action::Open));
    data_dialogs_release();
    EXPECT_EQ(data_request_param.param, obj->p(OUTPUT));
}

TEST_F(ParamActivate, WithoutAnEditDialogNothingOpens)
{
    // With no hook installed the call must not go through the null pointer, and the result for a
    // number row stays true.
    param_edit_dialog_open = nullptr;
    EXPECT_TRUE(param_activate(obj->p(COUNT), param_action::Open));
}

// ---------------------------------------------------------------- menu choice

namespace {

// The overlay of the tests: line n at y = 100 + 12 n .. 111 + 12 n, for
// x up to 300; line 0 is the status line, 1 the object's header, row i of
// the object on line i + 2.
INT32 menu_line_at(INT32 x, INT32 y)
{
    return (x > 300 || y < 100) ? -1 : (y - 100) / 12;
}
INT32 y_of_row(INT32 row)
{
    return 100 + 12 * (row + 2) + 4;
}

void no_command(int) {}

// The factory's attachment slot of the right button (code 4).
constexpr int RIGHT_SLOT = 2;

// Adds a drawn parameter list, a render area and three registered menus to the activation fixture,
// so that a pointer position is enough to drive the choice.
class MenuChoice : public ParamActivate {
protected:
    void SetUp() override
    {
        ParamActivate::SetUp();
        // Kept by value and put back in TearDown, since the tests replace the global services with
        // an empty set plus their own line lookup.
        saved_services = ui_input_service;
        ui_input_service = ui_input_services();
        ui_input_service.list_line_at = menu_line_at;
        area.height = 600;
        // The global points into this fixture, so TearDown must reset it before the fixture is
        // destroyed.
        render_area = &area;
        ui_overlay = ui_overlay_rec();
        // The same width as the limit in menu_line_at; the two have to change together.
        ui_overlay.list_width = 300;
        ui_overlay.list_height = 600;
        Draw_Focus = true;
        menu_allow = true;
        camera_editing = false;
        clean_render = false;
        clean_render_menu = false;
        // Starts attach_count at 0, which the tests that count attachments rely on.
        menu_choice = menu_choice_rec();
        // The factory must exist before menu_new can hand out the three ids.
        factory = c_system_context_menu_factory::create_instance();
        menu_id_main = factory->menu_new(no_command);
        menu_id_tree = factory->menu_new(no_command);
        menu_id_tree_param = factory->menu_new(no_command);
        param_focus_set(obj, nullptr);
        // The list has to be drawn once before lines can be matched to rows, and drawn again by a
        // test that changes which rows are shown.
        ASSERT_EQ(param_list_draw(obj), 0);
    }
    void TearDown() override
    {
        c_system_context_menu_factory::release_instance();
        // The ids belonged to the released factory and mean nothing to the next one.
        menu_id_main = menu_id_tree = menu_id_tree_param = 0;
        ui_input_service = saved_services;
        render_area = nullptr;
        Draw_Focus = false;
        ParamActivate::TearDown();
    }
    // Stands for one frame: it places the pointer and runs one update. Repeated calls at the same
    // point therefore matter, because the update keeps state between frames.
    void at(INT32 x, INT32 y)
    {
        cursor_client_x = x;
        cursor_client_y = y;
        mouse_menu_update();
    }

    render_area_rec area;
    ui_input_services saved_services;
    c_system_context_menu_factory* factory = nullptr;
};

}  // namespace

TEST_F(MenuChoice, TheMenuFollowsThePointer)
{
    const struct {
        INT32 x;
        INT32 y;
        bool edit_mode;
        INT32* menu;
        bool over_list;
    } cases[] = {
        {50, y_of_row(COUNT), true, &menu_id_tree_param, true},  // a parameter line
        {50, 50, true, &menu_id_tree, true},                      // the list, no line
        {5, y_of_row(COUNT), true, &menu_id_main, true},         // the list's left edge
        {500, 300, true, &menu_id_main, false},                   // the render area
        {500, 300, false, &menu_id_main, false},
    };
    for (const auto& c : cases) {
        edit = c.edit_mode;
        at(c.x, c.y);
        EXPECT_EQ(menu_choice.choice, *c.menu) << c.x << " " << c.y;
        EXPECT_EQ(param_list_menu_on, c.over_list) << c.x << " " << c.y;
    }
    // Outside edit mode nothing is chosen over the list.
    edit = false;
    at(50, 50);
    // 0 stands for no menu. The pointer still counts as over the list, so param_list_menu_on does
    // not depend on edit mode.
    EXPECT_EQ(menu_choice.choice, 0);
    EXPECT_TRUE(param_list_menu_on);
    // Without the focus panel the list is not there.
    edit = true;
    // The same point as before now belongs to the render area, so the main menu is chosen.
    Draw_Focus = false;
    at(50, 50);
    EXPECT_EQ(menu_choice.choice, menu_id_main);
    EXPECT_FALSE(param_list_menu_on);
}

TEST_F(MenuChoice, TheHoveredParameterIsTakenOver)
{
    at(50, y_of_row(COUNT));
    EXPECT_EQ(param_focus.param_focus_menu, obj->p(COUNT));
    EXPECT_EQ(param_focus.menu_obj, obj);
    // Not while a popup menu is open.
    menu_loop_open = true;
    at(50, y_of_row(MASK));
    // The pointer is on MASK, but the menu parameter stays COUNT, so the commands of an open popup
    // keep acting on the row it was opened for.
    EXPECT_EQ(param_focus.param_focus_menu, obj->p(COUNT));
    menu_loop_open = false;
    at(50, y_of_row(MASK));
    EXPECT_EQ(param_focus.param_focus_menu, obj->p(MASK));
}

// Rows of another object shown in the list (here a trax under the row it
// drives) put the menu on that object, as a layer's row opened under its
// group acts on the layer; a line without a row stands for the listed object.
TEST_F(MenuChoice, TheMenuActsOnTheObjectOfTheRow)
{
    c_trax* trax = c_obj_ui::obj_new<c_trax>(nullptr);
    ASSERT_EQ(c_connex::connect(obj, obj->p(COUNT), trax, nullptr), 0);
    // A closed header makes the trax take up a single line. The row below COUNT is then the trax
    // header, and MASK moves down by one, to y_of_row(COUNT + 2).
    trax->get_param_header()->flags &= ~PARAM_OPEN;
    obj->p(COUNT)->flags |= PARAM_SHOW_OUTS;
    ASSERT_EQ(param_list_draw(obj), 0);
    // The order matters: the trax is visited a second time just before the point without a line,
    // so the last case shows that the owner goes back to obj and is not left over from the row
    // before.
    const struct {
        INT32 y;
        c_param* param;
        c_obj_ui* owner;
        INT32* menu;
    } cases[] = {
        {y_of_row(COUNT), obj->p(COUNT), obj, &menu_id_tree_param},
        {y_of_row(COUNT + 1), trax->get_param_header(), trax, &menu_id_tree_param},
        {y_of_row(COUNT + 2), obj->p(MASK), obj, &menu_id_tree_param},
        {y_of_row(COUNT + 1), trax->get_param_header(), trax, &menu_id_tree_param},
        {50, nullptr, obj, &menu_id_tree},
    };
    for (const auto& c : cases) {
        at(50, c.y);
        EXPECT_EQ(param_focus.param_focus_menu, c.param) << "y " << c.y;
        EXPECT_EQ(param_focus.menu_obj, c.owner) << "y " << c.y;
        EXPECT_EQ(menu_choice.choice, *c.menu) << "y " << c.y;
    }
}

TEST_F(MenuChoice, AttachedUntilTheFourthChangeThenRemembered)
{
    at(500, 300);
    EXPECT_EQ(factory->active_id(), menu_id_main);
    EXPECT_EQ(factory->menu(menu_id_main)->trigger_button(), 4);
    // Counts updates that attached a menu. The four moves here switch between two menus, so each
    // one attaches and the count ends at 4.
    EXPECT_EQ(menu_choice.attach_count, 1);
    at(50, 50);
    EXPECT_EQ(factory->active_id(), menu_id_tree);
    at(500, 300);
    at(50, 50);
    EXPECT_EQ(menu_choice.attach_count, 4);
    // After the fourth attachment the slot of the right button holds the menu id as well.
    EXPECT_EQ(factory->attach_get(RIGHT_SLOT), menu_id_tree);
    // An unchanged choice attaches nothing.
    factory->find(menu_id_tree_param);
    at(50, 50);
    EXPECT_EQ(factory->active_id(), menu_id_tree_param);
    // A new one is attached and remembered at once.
    at(500, 300);
    EXPECT_EQ(factory->active_id(), menu_id_main);
    EXPECT_EQ(factory->attach_get(RIGHT_SLOT), menu_id_main);
}

// What a menu command that rebuilds menus does (the deformer lists: settle
// the attachments, then select another menu to change its entries), what a
// message box and a closed popup do (settle them): the next frame makes the
// choice the popup menu on the right button again.
TEST_F(MenuChoice, TheChoiceIsAttachedAgainOnceTheAttachmentsAreSettled)
{
    // Four updates bring the choice past the first attachments to the point where it is
    // remembered; ASSERT stops the test if that start is not reached.
    for (int i = 0; i < 4; i++)
        at(500, 300);
    ASSERT_EQ(factory->popup_id(), menu_id_main);
    const struct {
        const char* what;
        bool other_menu_selected;
        bool popup_closed;
    } cases[] = {
        {"a rebuilt menu", true, false},
        {"a message box", false, false},
        {"a closed popup", false, true},
    };
    for (const auto& c : cases) {
        if (c.popup_closed) {
            // A popup closing is seen as a change between two updates: one runs with the loop
            // open, and the shared update below runs with it closed.
            menu_loop_open = true;
            at(500, 300);
            menu_loop_open = false;
        } else {
            menu_attach_all();
        }
        // Leaves a different menu selected, so the update has to select the main menu itself
        // before attaching it.
        if (c.other_menu_selected)
            factory->find(menu_id_tree);
        at(500, 300);
        EXPECT_EQ(factory->popup_id(), menu_id_main) << c.what;
        EXPECT_EQ(factory->menu(menu_id_main)->trigger_button(), 4) << c.what;
        EXPECT_EQ(factory->attach_get(RIGHT_SLOT), menu_id_main) << c.what;
    }
    // Outside edit mode the right button opens no menu; back in it, it does.
    edit = false;
    at(500, 300);
    // Leaving edit mode undoes both halves: the menu's trigger button becomes 0 and the slot
    // becomes -1, its empty value.
    EXPECT_EQ(factory->menu(menu_id_main)->trigger_button(), 0);
    EXPECT_EQ(factory->attach_get(RIGHT_SLOT), -1);
    edit = true;
    at(500, 300);
    EXPECT_EQ(factory->menu(menu_id_main)->trigger_button(), 4);
}

TEST_F(MenuChoice, NothingIsAttachedWithoutEditModeOrMenus)
{
    menu_allow = false;
    at(500, 300);
    // With menus not allowed, the update must stop before it attaches anything, even over the
    // render area.
    EXPECT_EQ(menu_choice.attach_count, 0);
    menu_allow = true;
    camera_editing = true;
    at(500, 300);
    EXPECT_EQ(menu_choice.choice, 0);
    EXPECT_EQ(menu_choice.attach_count, 0);
    camera_editing = false;
    // A clean render keeps only the parameter menu near the list's left edge.
    clean_render = true;
    // Both flags are set for this part. The render area then gives no menu, while a parameter line
    // at x = 50 still gives its own.
    clean_render_menu = true;
    at(500, 300);
    EXPECT_EQ(menu_choice.choice, 0);
    at(50, y_of_row(COUNT));
    EXPECT_EQ(menu_choice.choice, menu_id_tree_param);
    clean_render = false;
    clean_render_menu = false;
}

TEST_F(MenuChoice, AMenuThatIsNotRegisteredIsReported)
{
    // An id that menu_new did not hand out here. The choice still takes it, and the failure shows
    // up when the menu is looked up.
    menu_id_main = 999;
    // The probe must exist before the update, because it checks the messages printed by it.
    print_probe probe;
    at(500, 300);
    EXPECT_TRUE(probe.has("c_system_context_menu_factory::find() did not find menu_id 999 need to be > 0"));
    EXPECT_TRUE(probe.has("no active menu"));
    EXPECT_EQ(factory->active_id(), 0);
}

TEST_F(MenuChoice, WaitsWhileAMessageBoxIsOpen)
{
    dialog_in_use = true;
    at(500, 300);
    // Reset right after the update: the flag is global, and the set-up and tear-down of these two
    // fixtures do not touch it.
    dialog_in_use = false;
    EXPECT_EQ(menu_choice.attach_count, 0);
}

TEST_F(MenuChoice, MenusAreAttachedAgainWhenAPopupCloses)
{
    // Puts a request into slot 0, which is not the right button's slot, so the checks concern
    // settling and not the menu choice.
    factory->attach_set(0, menu_id_tree);
    menu_allow = false;
    menu_loop_open = true;
    at(500, 300);
    EXPECT_EQ(factory->attach_get(0), -1) << "settled as the pending request of the frame";
    factory->attach_set(0, menu_id_tree);
    menu_allow = true;
    // Going from open to closed is what triggers the second settling; the request was set again
    // above so that there is something to settle.
    menu_loop_open = false;
    at(500, 300);
    EXPECT_EQ(factory->attach_get(0), -1) << "the loop closed: every menu attached again";
}
