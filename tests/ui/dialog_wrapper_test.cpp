// The parameter edit dialogs driven by commands: one dialog per parameter,
// no dialog for switches, the value buttons (real and integer), Cancel after
// applies, the sync of typed text, the writes made on the frame-end step
// only, a parameter deleted under an open dialog, the windowless answer, the
// Lua notifications in order and a list click on a locked parameter.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "base/print.h"
#include "base/print_probe.h"
#include "files/ui_settings.h"
#include "common/case_folder.h"
#include "common/own_display.h"
#include "object/object_model_fixture.h"
#include "object/bind.h"
#include "object/param.h"
#include "ui/dialog_wrapper.h"
#include "ui/multi_screen.h"
// The X headers last: their macros would rename the system's own names.
#include "common/x_window_image.h"
#include "common/display_required.h"

namespace {

std::vector<std::string> notes;
bool refuse_text = false;
c_param* refused_param = nullptr;

class Dialogs : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        saved_available = dialog_window_available;
        saved_run = dialog_window_run;
        dialog_window_available = [] { return true; };
        // No window: the test posts the commands itself.
        dialog_window_run = nullptr;
        notes.clear();
        dialog_lua_notify = [](INT32 id, C_PCHAR text, C_PCHAR kind, bool with_number, double number, bool integer) {
            if (refuse_text && !with_number && std::string(text) == "change_value") {
                // The hook puts its own text in and refuses.
                refused_param->set_value_str("hooked");
                return false;
            }
            std::string n = std::to_string(id) + " " + text;
            if (with_number)
                n += " " + (integer ? std::to_string(static_cast<INT32>(number)) : std::to_string(number));
            else
                n += std::string(" ") + kind;
            notes.push_back(n);
            return true;
        };
        obj = c_obj_ui::obj_new<c_multi_screen>(c_root::root);
        ASSERT_NE(obj, nullptr);
    }
    void TearDown() override
    {
        dialogs_close_all();
        dialog_window_available = saved_available;
        dialog_window_run = saved_run;
        dialog_lua_notify = nullptr;
        object_model_test::TearDown();
    }
    c_param* param(C_PCHAR name) { return obj->_params.get_param_by_name(name); }
    // Waits until the dialog thread has taken every command.
    static void settle(const c_param* p)
    {
        for (int i = 0; i < 2000; i++) {
            {
                std::lock_guard<std::recursive_mutex> hold(dialog_wrapper_lock);
                c_dialog_wrapper* w = dialog_find(p);
                if (w == nullptr || (w->attached && w->commands.empty()))
                    return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    static std::string edit_text(const c_param* p)
    {
        std::lock_guard<std::recursive_mutex> hold(dialog_wrapper_lock);
        c_dialog_wrapper* w = dialog_find(p);
        o_str text;
        if (w)
            dlg_item_get_text_o_str(&w->window, dlg_id::Edit, text);
        return text.c_str();
    }
    c_multi_screen* obj = nullptr;
    bool (*saved_available)() = nullptr;
    bool (*saved_run)(c_dialog_wrapper*) = nullptr;
};

TEST_F(Dialogs, OneDialogPerParameterAndNoneForSwitches)
{
    c_param* overlap = param("x_overlap");
    th_dialog(obj, overlap, false, nullptr, false, 0, false);
    EXPECT_EQ(dialog_wrappers_open_count(), 1);
    th_dialog(obj, overlap, false, nullptr, false, 0, false);
    EXPECT_EQ(dialog_wrappers_open_count(), 1);
    EXPECT_NE(std::string(print_get_message()).find("dialog already open on this param or data"), std::string::npos);
    th_dialog(obj, param("x_nb"), false, nullptr, false, 0, true);
    EXPECT_EQ(dialog_wrappers_open_count(), 2);
    th_dialog(obj, param("x_right_to_left"), false, nullptr, false, 0, false);
    EXPECT_EQ(dialog_wrappers_open_count(), 2);
    settle(overlap);
    std::lock_guard<std::recursive_mutex> hold(dialog_wrapper_lock);
    EXPECT_STREQ(dialog_find(overlap)->title.c_str(), "x_overlap In Multiple Screen");
}

struct button_case {
    bool integer;      // the dialog shows integers
    INT32 control;
    const char* want;  // the edit field after it
};
// x_overlap: default 0, initial 1, unbounded range (the largest floats); an
// integer dialog shows the ends of the 32-bit range for them.
const button_case button_cases[] = {
    {false, dlg_id::Default, "0.000000"},
    {false, dlg_id::Inactive, "1.000000"},
    {false, dlg_id::Middle, "0.500000"},
    {false, dlg_id::Max, "340282346638528859811704183484516925440.000000"},
    {true, dlg_id::Max, "2147483647"},
    {true, dlg_id::Min, "-2147483648"},
    {true, dlg_id::Middle, "0"},
    {true, dlg_id::Inactive, "1"},
};

TEST_F(Dialogs, ValueButtonsOnlyShowTheirValue)
{
    c_param* overlap = param("x_overlap");
    for (const bool integer : {false, true}) {
        SCOPED_TRACE(integer ? "integer" : "real");
        th_dialog(obj, overlap, true, nullptr, false, 0, integer);
        settle(overlap);
        EXPECT_EQ(edit_text(overlap), integer ? "1" : "1.000000");
        for (const button_case& c : button_cases) {
            if (c.integer != integer)
                continue;
            ASSERT_TRUE(dialog_post(overlap, c.control));
            settle(overlap);
            EXPECT_EQ(edit_text(overlap), c.want) << "control " << c.control;
        }
        dialog_wrappers_update();
        EXPECT_EQ(obj->x_overlap, 1.0f);
        dialog_post(overlap, dlg_id::Cancel);
        settle(overlap);
        dialog_wrappers_update();
        EXPECT_EQ(obj->x_overlap, 1.0f);
    }
}

struct synced_button_case {
    INT32 control;      // 0: only the typed text
    const char* typed;  // put into the edit field first, or null
    FLOAT32 want;       // x_overlap after the frame-end step
};
// In turn on one full dialog of x_overlap (opening value 1); each row's value
// differs from the one before it. Once "sync to" is cleared, a button only
// shows its value.
const synced_button_case synced_button_cases[] = {
    {0, "0.25", 0.25f},
    {dlg_id::Default, nullptr, 0.f},
    {dlg_id::Inactive, nullptr, 1.f},
    {dlg_id::Middle, nullptr, 0.5f},
    {dlg_id::Min, nullptr, -std::numeric_limits<FLOAT32>::max()},
    {dlg_id::Max, nullptr, std::numeric_limits<FLOAT32>::max()},
    {dlg_id::Revert, nullptr, 1.f},
    {dlg_id::Sync_to, nullptr, 1.f},
    {dlg_id::Default, nullptr, 1.f},
};

TEST_F(Dialogs, WithSyncToAValueButtonsValueApplies)
{
    c_param* overlap = param("x_overlap");
    th_dialog(obj, overlap, false, nullptr, false, 0, false);
    settle(overlap);
    for (const synced_button_case& c : synced_button_cases) {
        ASSERT_TRUE(dialog_post(overlap, c.control, c.typed));
        settle(overlap);
        dialog_wrappers_update();
        EXPECT_EQ(obj->x_overlap, c.want) << "control " << c.control;
    }
}

TEST_F(Dialogs, CancelAfterAppliesWritesTheOpeningValueBack)
{
    c_param* overlap = param("x_overlap");
    th_dialog(obj, overlap, true, nullptr, true, 7, false);
    settle(overlap);
    dialog_post(overlap, dlg_id::Apply, "0.25");
    settle(overlap);
    // Nothing is written before the frame-end step.
    EXPECT_EQ(obj->x_overlap, 1.0f);
    dialog_wrappers_update();
    EXPECT_EQ(obj->x_overlap, 0.25f);
    dialog_post(overlap, dlg_id::Apply, "0.75");
    settle(overlap);
    dialog_wrappers_update();
    EXPECT_EQ(obj->x_overlap, 0.75f);
    // Revert only changes the text.
    dialog_post(overlap, dlg_id::Revert);
    settle(overlap);
    EXPECT_EQ(edit_text(overlap), "1.000000");
    dialog_wrappers_update();
    EXPECT_EQ(obj->x_overlap, 0.75f);
    dialog_post(overlap, dlg_id::Cancel, "0.5");
    settle(overlap);
    dialog_wrappers_update();
    EXPECT_EQ(obj->x_overlap, 1.0f);
    EXPECT_EQ(dialog_wrappers_open_count(), 0);
    const std::vector<std::string> want = {"7 open fp64", "7 change_value 0.250000", "7 change_value 0.750000",
                                           "7 change_value 1.000000", "7 close cancel"};
    EXPECT_EQ(notes, want);
}

TEST_F(Dialogs, TypedTextAppliesOnlyWithSyncTo)
{
    c_param* x_nb = param("x_nb");
    // The small dialog has no "sync to": typing changes nothing.
    th_dialog(obj, x_nb, true, nullptr, false, 0, true);
    dialog_post(x_nb, 0, "3");
    settle(x_nb);
    dialog_wrappers_update();
    EXPECT_EQ(obj->x_nb, 1);
    dialog_post(x_nb, dlg_id::Ok);
    settle(x_nb);
    dialog_wrappers_update();
    EXPECT_EQ(obj->x_nb, 3);
    // The full dialog starts with "sync to" checked: the text applies.
    c_param* y_nb = param("y_nb");
    th_dialog(obj, y_nb, false, nullptr, false, 0, true);
    dialog_post(y_nb, 0, "4");
    settle(y_nb);
    dialog_wrappers_update();
    EXPECT_EQ(obj->y_nb, 4);
    // Text that does not parse keeps the value; the range clamps.
    dialog_post(y_nb, 0, "abc");
    dialog_post(y_nb, 0, "-5");
    settle(y_nb);
    dialog_wrappers_update();
    EXPECT_EQ(obj->y_nb, 1);
}

TEST_F(Dialogs, ADeletedParameterClosesItsDialog)
{
    c_param* overlap = param("x_overlap");
    th_dialog(obj, overlap, true, nullptr, true, 3, false);
    dialog_post(overlap, dlg_id::Apply, "0.5");
    settle(overlap);
    delete obj;
    obj = nullptr;
    dialog_wrappers_update();
    EXPECT_NE(std::string(print_get_message()).find("was deleted"), std::string::npos);
    EXPECT_EQ(dialog_wrappers_open_count(), 0);
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.back(), "3 close deleted");
    // The dialog thread ended and the wrapper went at the next step.
    for (int i = 0; i < 100 && dialog_wrappers_open_count() == 0; i++) {
        dialog_wrappers_update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

TEST_F(Dialogs, WithoutAWindowTheDialogAnswersOk)
{
    dialog_window_available = [] { return false; };
    c_param* overlap = param("x_overlap");
    th_dialog(obj, overlap, false, nullptr, false, 0, false);
    for (const auto t0 = std::chrono::steady_clock::now();
         dialog_wrappers_open_count() != 0 && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(30);)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(dialog_wrappers_open_count(), 0);
    dialog_wrappers_update();
    EXPECT_EQ(obj->x_overlap, 1.0f);
}

// The string dialog on item 1 of a bank of four names, listing the same
// bank.
class StringDialogs : public Dialogs {
protected:
    void SetUp() override
    {
        Dialogs::SetUp();
        bank = c_bind_abstract::new_bank("texts");
        ASSERT_NE(bank, nullptr);
        bank->set(4, "Texts", nullptr, 1, false, false);
        for (INT32 i = 0; i < 4; i++) {
            const o_str name(("name" + std::to_string(i)).c_str());
            bank->set_item_name(i, &name);
        }
        g_bank = bank;
        dialog_text_bank = [] { return static_cast<c_bind_abstract*>(g_bank); };
        item = bank->_params.get_param(1);
        ASSERT_NE(item, nullptr);
    }
    void TearDown() override
    {
        dialog_text_bank = nullptr;
        Dialogs::TearDown();
    }
    std::string item_text() const
    {
        o_str t;
        item->get_value_as_str(t);
        return t.c_str();
    }
    static inline c_bind* g_bank = nullptr;
    c_bind* bank = nullptr;
    c_param* item = nullptr;
};

TEST_F(StringDialogs, TypingApplyCancelAndList)
{
    th_dialog(bank, item, false, nullptr, true, 2, false);
    settle(item);
    {
        std::lock_guard<std::recursive_mutex> hold(dialog_wrapper_lock);
        c_dialog_wrapper* w = dialog_find(item);
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->param_alive()) << w->owner_id << " " << w->param_index << " " << (void*)w->owner << " " << (void*)bank;
    }
    dialog_wrappers_update();
    EXPECT_EQ(item_text(), "name1");
    // Real time: typing applies.
    dialog_post(item, 0, "typed");
    settle(item);
    dialog_wrappers_update();
    EXPECT_EQ(item_text(), "typed");
    // Without real time typing waits for Apply.
    dialog_post(item, dlg_str_id::Real_time);
    dialog_post(item, 0, "later");
    settle(item);
    dialog_wrappers_update();
    EXPECT_EQ(item_text(), "typed");
    dialog_post(item, dlg_id::Apply);
    settle(item);
    dialog_wrappers_update();
    EXPECT_EQ(item_text(), "later");
    // A click on the list takes that name.
    dialog_post_list_click(item, 3);
    settle(item);
    dialog_wrappers_update();
    EXPECT_EQ(item_text(), "name3");
    // Cancel puts the opening text back.
    dialog_post(item, dlg_id::Cancel);
    settle(item);
    dialog_wrappers_update();
    EXPECT_EQ(item_text(), "name1");
    EXPECT_EQ(dialog_wrappers_open_count(), 0);
    ASSERT_GE(notes.size(), 2u);
    EXPECT_EQ(notes.front(), "2 open string");
    EXPECT_EQ(notes.back(), "2 close cancel");
}

TEST_F(StringDialogs, SmallFieldDropsControlCharacters)
{
    th_dialog(bank, item, true, nullptr, false, 0, false);
    dialog_post(item, 0, "a\tb");
    settle(item);
    dialog_wrappers_update();
    EXPECT_EQ(item_text(), "ab");
    std::lock_guard<std::recursive_mutex> hold(dialog_wrapper_lock);
    o_str field;
    dlg_item_get_text_o_str(&dialog_find(item)->window, dlg_str_id::Edit_line, field);
    EXPECT_STREQ(field.c_str(), "ab");
}

TEST_F(StringDialogs, ListSyncRenamesTheSelectedItem)
{
    th_dialog(bank, item, false, nullptr, false, 0, false);
    dialog_post(item, dlg_str_id::List_sync);
    dialog_post_list_click(item, 2);
    dialog_post(item, 0, "renamed");
    settle(item);
    dialog_wrappers_update();
    EXPECT_EQ(item_text(), "renamed");
    EXPECT_STREQ(bank->items[2].c_str(), "renamed");
}

// The names of the bank, and the list of the open dialog on a parameter.
std::string bank_order(const c_bind* b)
{
    std::string out;
    for (const o_str& name : b->items)
        out += std::string(out.empty() ? "" : " ") + name.c_str();
    return out;
}

std::string list_order(const c_param* p)
{
    std::lock_guard<std::recursive_mutex> hold(dialog_wrapper_lock);
    c_dialog_wrapper* w = dialog_find(p);
    o_str t;
    if (w)
        dlg_item_get_text_o_str(&w->window, dlg_str_id::List, t);
    std::string out = t.c_str();
    for (char& c : out)
        if (c == '\n')
            c = ' ';
    return out;
}

TEST_F(StringDialogs, DraggingMovesAnEntryInTheBankAndEveryList)
{
    c_param* other = bank->_params.get_param(2);
    ASSERT_NE(other, nullptr);
    th_dialog(bank, item, false, nullptr, false, 0, false);
    th_dialog(bank, other, false, nullptr, false, 0, false);
    settle(item);
    settle(other);
    dialog_wrappers_update();
    struct step {
        dlg_drag what;
        INT32 index;
        const char* want;  // bank and both lists after the step
    };
    const step steps[] = {
        {dlg_drag::begin, 0, "name0 name1 name2 name3"},
        // The pointer jumps two entries: two neighbour swaps.
        {dlg_drag::move, 2, "name1 name2 name0 name3"},
        {dlg_drag::move, -1, "name1 name2 name0 name3"},  // outside the list
        {dlg_drag::move, 1, "name1 name0 name2 name3"},
        // Escape walks the entry back to its place.
        {dlg_drag::cancel, -1, "name0 name1 name2 name3"},
        {dlg_drag::begin, 3, "name0 name1 name2 name3"},
        {dlg_drag::move, 2, "name0 name1 name3 name2"},
        {dlg_drag::drop, 2, "name0 name1 name3 name2"},
        // After the drop a move is no drag.
        {dlg_drag::move, 0, "name0 name1 name3 name2"},
    };
    for (const step& st : steps) {
        SCOPED_TRACE(std::to_string(static_cast<int>(st.what)) + " " + std::to_string(st.index));
        ASSERT_TRUE(dialog_post_list_drag(item, st.what, st.index));
        settle(item);
        dialog_wrappers_update();
        EXPECT_EQ(bank_order(bank), st.want);
        EXPECT_EQ(list_order(item), st.want);
        EXPECT_EQ(list_order(other), st.want);
    }
}

// With the dialog traces on, each user step names its control and its
// notification: a typed text, a button, the list's sync box and each drag
// step; a control the dialog does not know is said as such.
TEST_F(StringDialogs, EachStepIsTracedWithItsControlAndNotification)
{
    const bool saved_verbose = verbose_dialog;
    verbose_dialog = true;
    th_dialog(bank, item, false, nullptr, true, 2, false);
    settle(item);
    dialog_wrappers_update();
    const std::string at = "c_dialog_wrapper_str::do_callback() ";
    const struct {
        const char* name;
        std::function<void()> step;
        std::vector<std::string> said;
    } steps[] = {
        {"typing", [this] { dialog_post(item, 0, "typed"); },
         {"VM_COMMAND for control 0x3ea with notification 0x300", "IDC_TYPEIN 0x300", "IDC_TYPEIN EN_CHANGE"}},
        {"Apply", [this] { dialog_post(item, dlg_id::Apply); }, {"VM_COMMAND for control 0x3ee with notification 0x0"}},
        {"List sync", [this] { dialog_post(item, dlg_str_id::List_sync); },
         {"VM_COMMAND for control 0x3ef with notification 0x0", "IDC_SYNC 0x0"}},
        {"a drag", [this] { ASSERT_TRUE(dialog_post_list_drag(item, dlg_drag::begin, 0)); },
         {"DRAG for control 0x407 with notification 0x485", "DL_BEGINDRAG of 0"}},
        {"a drag's move", [this] { ASSERT_TRUE(dialog_post_list_drag(item, dlg_drag::move, 1)); },
         {"DRAG for control 0x407 with notification 0x486", "DL_DRAGGING"}},
        {"a drag's cancel", [this] { ASSERT_TRUE(dialog_post_list_drag(item, dlg_drag::cancel, -1)); },
         {"DRAG for control 0x407 with notification 0x488", "DL_CANCELDRAG"}},
        {"an unknown control", [this] { dialog_post(item, 4242); },
         {"VM_COMMAND for control 0x1092 with notification 0x0", "VM_COMMAND no known control"}},
    };
    for (const auto& st : steps) {
        SCOPED_TRACE(st.name);
        print_probe probe;
        st.step();
        settle(item);
        dialog_wrappers_update();
        for (const std::string& line : st.said)
            EXPECT_EQ(probe.count(at + line), 1) << line;
    }
    verbose_dialog = false;
    print_probe quiet;
    dialog_post(item, dlg_id::Apply);
    settle(item);
    dialog_wrappers_update();
    EXPECT_EQ(quiet.count(at + "VM_COMMAND"), 0) << "the traces are said only when asked";
    verbose_dialog = saved_verbose;
}

TEST_F(StringDialogs, LuaRefusalShowsTheParametersText)
{
    refuse_text = true;
    refused_param = item;
    th_dialog(bank, item, false, nullptr, true, 4, false);
    dialog_post(item, 0, "refused");
    settle(item);
    dialog_wrappers_update();
    refuse_text = false;
    std::lock_guard<std::recursive_mutex> hold(dialog_wrapper_lock);
    o_str field;
    dlg_item_get_text_o_str(&dialog_find(item)->window, dlg_str_id::Edit_multi, field);
    EXPECT_STREQ(field.c_str(), "hooked");
    EXPECT_EQ(item_text(), "hooked");
}

TEST_F(StringDialogs, LuaRefusalPutsTheSelectionBack)
{
    refused_param = item;
    th_dialog(bank, item, false, nullptr, true, 4, false);
    // The dialog's trace on: the refusal's selection setter says so, a
    // text taken does not.
    settle(item);
    dialog_wrappers_update();
    const bool saved_verbose = verbose_dialog;
    verbose_dialog = true;
    // Accepted: the caret stands after "name1x".
    print_probe accepted;
    dialog_post(item, 0, "name1x");
    settle(item);
    dialog_wrappers_update();
    EXPECT_EQ(accepted.count("from lua_refuse"), 0) << ::testing::PrintToString(accepted.lines());
    print_probe refused;
    refuse_text = true;
    dialog_post(item, 0, "name1xyz");
    settle(item);
    dialog_wrappers_update();
    refuse_text = false;
    verbose_dialog = saved_verbose;
    EXPECT_GE(refused.count("from lua_refuse"), 1) << ::testing::PrintToString(refused.lines());
    std::lock_guard<std::recursive_mutex> hold(dialog_wrapper_lock);
    c_dialog_wrapper* w = dialog_find(item);
    ASSERT_NE(w, nullptr);
    INT32 start = -1, end = -1;
    get_control_str_select(&w->window, dlg_str_id::Edit_multi, start, end, "test");
    EXPECT_EQ(start, 6);
    EXPECT_EQ(end, 6);
    EXPECT_EQ(item_text(), "hooked");
}

TEST_F(StringDialogs, AClickOnALockedParameterKeepsItsText)
{
    th_dialog(bank, item, false, nullptr, false, 0, false);
    settle(item);
    dialog_wrappers_update();
    item->set_lock(true);
    dialog_post_list_click(item, 3);
    settle(item);
    dialog_wrappers_update();
    item->set_lock(false);
    EXPECT_NE(std::string(print_get_message()).find("c_param::set_value_str() param is locked"), std::string::npos);
    EXPECT_EQ(item_text(), "name1");
    std::lock_guard<std::recursive_mutex> hold(dialog_wrapper_lock);
    o_str field;
    dlg_item_get_text_o_str(&dialog_find(item)->window, dlg_str_id::Edit_multi, field);
    EXPECT_STREQ(field.c_str(), "name1");
}

// "List sync" on a locked parameter: the synced item takes the text the
// parameter keeps, in the bank and in every list (entry 1, the edited
// parameter itself, is listed as it was at opening).
TEST_F(StringDialogs, ListSyncOnALockedParameterKeepsTheBankAndTheListsAlike)
{
    c_param* other = bank->_params.get_param(2);
    ASSERT_NE(other, nullptr);
    th_dialog(bank, item, false, nullptr, false, 0, false);
    th_dialog(bank, other, false, nullptr, false, 0, false);
    settle(item);
    settle(other);
    // Each dialog writes its opening text first.
    dialog_wrappers_update();
    dialog_post(item, dlg_str_id::List_sync);
    dialog_post_list_click(item, 2);
    dialog_post(item, 0, "edited");
    settle(item);
    dialog_wrappers_update();
    EXPECT_EQ(bank_order(bank), "name0 edited edited name3");
    EXPECT_EQ(list_order(other), "name0 name1 edited name3");
    // Changed elsewhere, then locked: the dialog's text is refused.
    item->set_value_str("held");
    item->set_lock(true);
    dialog_post(item, 0, "renamed");
    settle(item);
    dialog_wrappers_update();
    item->set_lock(false);
    EXPECT_EQ(item_text(), "held");
    EXPECT_EQ(bank_order(bank), "name0 held held name3");
    EXPECT_EQ(list_order(item), "name0 name1 held name3");
    EXPECT_EQ(list_order(other), "name0 name1 held name3");
}

// The hook's "change_value" calls heard since the notes were cleared.
std::vector<std::string> changes_heard()
{
    std::vector<std::string> out;
    for (const std::string& n : notes)
        if (n.find(" change_value ") != std::string::npos)
            out.push_back(n);
    return out;
}

// Text applied from the field on a locked parameter: the lock message, the
// parameter unchanged, and the hook still hears the text once.
TEST_F(StringDialogs, ALockedParameterStillTellsTheHook)
{
    th_dialog(bank, item, false, nullptr, true, 7, false);
    settle(item);
    dialog_wrappers_update();
    notes.clear();
    item->set_lock(true);
    print_probe probe;
    dialog_post(item, 0, "blocked");
    settle(item);
    dialog_wrappers_update();
    item->set_lock(false);
    EXPECT_TRUE(probe.has("c_param::set_value_str() param is locked")) << ::testing::PrintToString(probe.lines());
    EXPECT_EQ(item_text(), "name1");
    EXPECT_EQ(changes_heard(), std::vector<std::string>{"7 change_value blocked"});
}

// A name clicked in the list and a generator's output are written without
// a word to the hook; Generate and Execute first apply the field's text,
// which the hook hears.
TEST_F(StringDialogs, AListClickAndAGeneratorsOutputAreNotHeard)
{
    th_dialog(bank, item, false, nullptr, true, 7, false);
    settle(item);
    dialog_wrappers_update();
    notes.clear();
    dialog_post_list_click(item, 3);
    settle(item);
    dialog_wrappers_update();
    EXPECT_EQ(item_text(), "name3");
    EXPECT_TRUE(changes_heard().empty()) << ::testing::PrintToString(notes);
    // No generator folder: the parameter becomes the generator's name.
    dialog_post(item, dlg_str_id::Generate);
    settle(item);
    dialog_wrappers_update();
    EXPECT_EQ(item_text(), "generate");
    EXPECT_EQ(changes_heard(), std::vector<std::string>{"7 change_value name3"});
    notes.clear();
    dialog_post(item, dlg_str_id::Execute);
    settle(item);
    dialog_wrappers_update();
    EXPECT_EQ(item_text(), "generate");
    EXPECT_EQ(changes_heard(), std::vector<std::string>{"7 change_value generate"});
}

TEST_F(StringDialogs, ExecuteRunsNoCommandLine)
{
    th_dialog(bank, item, false, nullptr, false, 0, false);
    const qvk_test::case_folder folder("dialog_execute");
    const std::string marker = folder.at("marker");
    dialog_post(item, dlg_str_id::Execute, ("touch " + marker).c_str());
    settle(item);
    dialog_wrappers_update();
    FILE* f = std::fopen(marker.c_str(), "r");
    EXPECT_EQ(f, nullptr);
    if (f)
        std::fclose(f);
}

}  // namespace

namespace {

// The number dialog's own window on the test's X server: typed digits and
// Return apply the value; the window goes with the dialog.
TEST_F(Dialogs, TheWindowTakesTypedTextAndReturn)
{
    // Typed keys go to the focused window: on an X server of this test's
    // own, no other test's window can take them.
    if (!own_display_use(nullptr))
        QVK_DISPLAY_MISSING("no X display");
    dialog_window_available = [] { return true; };
    dialog_window_run = saved_run;
    ASSERT_NE(dialog_window_run, nullptr);
    c_param* overlap = param("x_overlap");
    th_dialog(obj, overlap, true, "overlap dialog", false, 0, false);
    std::string id;
    // A generous deadline: the window thread is slow on a loaded machine.
    const auto t0 = std::chrono::steady_clock::now();
    while (id.empty() && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(30)) {
        FILE* p = popen("xdotool search --name 'overlap dialog' 2>/dev/null", "r");
        char line[64] = {};
        if (p && std::fgets(line, sizeof line, p))
            id = std::string(line, std::strcspn(line, "\n"));
        if (p)
            pclose(p);
        if (id.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_FALSE(id.empty()) << "the dialog window did not show";
    ASSERT_EQ(dialog_wrappers_open_count(), 1) << "window " << id;
    // Clear the field, type a value, Return.
    std::string keys = "xdotool windowfocus --sync " + id + " key";
    for (int i = 0; i < 10; i++)
        keys += " BackSpace";
    keys += " 0 period 2 5 Return";
    ASSERT_EQ(std::system(keys.c_str()), 0);
    for (const auto t0 = std::chrono::steady_clock::now();
         dialog_wrappers_open_count() != 0 && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(30);)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(dialog_wrappers_open_count(), 0);
    dialog_wrappers_update();
    EXPECT_EQ(obj->x_overlap, 0.25f);
}

}  // namespace

namespace {

// The window id of the dialog titled `title` on the test's X server; "" when
// it does not show within five seconds.
std::string dialog_window_id(const std::string& title)
{
    for (int i = 0; i < 100; i++) {
        FILE* p = popen(("xdotool search --name '" + title + "' 2>/dev/null").c_str(), "r");
        char line[64] = {};
        std::string id;
        if (p && std::fgets(line, sizeof line, p))
            id = std::string(line, std::strcspn(line, "\n"));
        if (p)
            pclose(p);
        if (!id.empty())
            return id;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return "";
}

// The string dialog's own window under the real mouse: drags slow and fast,
// out of the window and back, cancelled with Escape, and begun below the
// last entry; the bank and the list follow one neighbour swap per entry
// passed, while the view thread keeps writing.
TEST_F(StringDialogs, TheWindowsListTakesAMouseDrag)
{
    if (!own_display_use(nullptr))
        QVK_DISPLAY_MISSING("no X display");
    dialog_window_available = [] { return true; };
    dialog_window_run = saved_run;
    ASSERT_NE(dialog_window_run, nullptr);
    // The text edited is a name of another bank: the click that begins the
    // drag copies the entry into it without touching the listed bank.
    c_bind* notes_bank = c_bind_abstract::new_bank("notes");
    ASSERT_NE(notes_bank, nullptr);
    notes_bank->set(2, "Notes", nullptr, 1, false, false);
    c_param* note = notes_bank->_params.get_param(1);
    ASSERT_NE(note, nullptr);
    th_dialog(notes_bank, note, false, "drag dialog", false, 0, false);
    const std::string id = dialog_window_id("drag dialog");
    ASSERT_FALSE(id.empty()) << "the dialog window did not show";
    // The list: 10,440 in the window, lines of the fixed font's height.
    auto at_line = [&](int line) {
        return " mousemove --window " + id + " 40 " + std::to_string(440 + 2 + line * 15 + 7);
    };
    const std::string outside = " mousemove --window " + id + " 600 300";  // right of the window
    struct drag_case {
        std::string steps;  // xdotool commands after "xdotool"
        const char* want;   // the bank and the list after the drag
    };
    // One after the other on the same dialog.
    const drag_case drags[] = {
        // Slow, one entry at a time.
        {at_line(0) + " mousedown 1 sleep 0.2" + at_line(1) + " sleep 0.2" + at_line(2) + " sleep 0.2 mouseup 1",
         "name1 name2 name0 name3"},
        // At once from the last entry to the first.
        {at_line(3) + " mousedown 1" + at_line(0) + " mouseup 1", "name3 name1 name2 name0"},
        // Down to the end, out of the window, back up one.
        {at_line(1) + " mousedown 1 sleep 0.1" + at_line(3) + " sleep 0.1" + outside + " sleep 0.1" + at_line(2) +
             " sleep 0.1 mouseup 1",
         "name3 name2 name1 name0"},
        // Escape during the drag walks the entry back.
        {at_line(0) + " mousedown 1 sleep 0.1" + at_line(2) + " sleep 0.1 key Escape sleep 0.1 mouseup 1",
         "name3 name2 name1 name0"},
        // Taken below the last entry: nothing to move.
        {at_line(6) + " mousedown 1 sleep 0.1" + at_line(1) + " sleep 0.1 mouseup 1", "name3 name2 name1 name0"},
    };
    for (const drag_case& d : drags) {
        SCOPED_TRACE(d.steps);
        // The view thread writes what the dialog applied while the mouse moves.
        std::thread view([] {
            for (int i = 0; i < 100; i++) {
                dialog_wrappers_update();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        const int status = std::system(("xdotool" + d.steps).c_str());
        view.join();
        ASSERT_EQ(status, 0);
        // The last events reach the dialog's thread.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        dialog_wrappers_update();
        EXPECT_EQ(bank_order(bank), d.want);
        EXPECT_EQ(list_order(note), d.want);
        ASSERT_EQ(dialog_wrappers_open_count(), 1) << "Escape ends a drag, not the dialog";
    }
    // The click that began the last drag took the last entry.
    o_str taken;
    note->get_value_as_str(taken);
    EXPECT_STREQ(taken.c_str(), "name0");
    ASSERT_TRUE(dialog_post(note, dlg_id::Cancel));
    for (const auto t0 = std::chrono::steady_clock::now();
         dialog_wrappers_open_count() != 0 && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(30);)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(dialog_wrappers_open_count(), 0);
}

// Two windows of string dialogs on the same bank, side by side: a drag in
// the first redraws the second's list at once, with no event of its own.
TEST_F(StringDialogs, ADragRedrawsTheOtherWindowsList)
{
    if (!own_display_use(nullptr))
        QVK_DISPLAY_MISSING("no X display");
    dialog_window_available = [] { return true; };
    dialog_window_run = saved_run;
    c_bind* notes_bank = c_bind_abstract::new_bank("notes");
    ASSERT_NE(notes_bank, nullptr);
    notes_bank->set(3, "Notes", nullptr, 1, false, false);
    c_param* first = notes_bank->_params.get_param(1);
    c_param* second = notes_bank->_params.get_param(2);
    th_dialog(notes_bank, first, false, "first dialog", false, 0, false);
    const std::string first_id = dialog_window_id("first dialog");
    th_dialog(notes_bank, second, false, "second dialog", false, 0, false);
    const std::string second_id = dialog_window_id("second dialog");
    ASSERT_FALSE(first_id.empty());
    ASSERT_FALSE(second_id.empty());
    // Both open centred: the second goes to the left edge, clear of the first.
    ASSERT_EQ(std::system(("xdotool windowmove --sync " + second_id + " 0 0").c_str()), 0);
    qvk_e2e::display_connection x(std::getenv("DISPLAY"));
    ASSERT_NE(x.get(), nullptr);
    const Window other = static_cast<Window>(std::stoul(second_id));
    // The list's area of the second window, once it has drawn.
    auto list_pixels = [&] {
        int w = 0, h = 0;
        std::vector<unsigned long> all = x.pixels(other, w, h);
        std::vector<unsigned long> list;
        for (int y = 440; y < 440 + 60 && y < h; y++)
            for (int px = 10; px < 10 + 388 && px < w; px++)
                list.push_back(all[static_cast<size_t>(y) * w + px]);
        return list;
    };
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::vector<unsigned long> before = list_pixels();
    ASSERT_FALSE(before.empty());
    auto at_line = [&](int line) {
        return " mousemove --window " + first_id + " 40 " + std::to_string(440 + 2 + line * 15 + 7);
    };
    ASSERT_EQ(std::system(("xdotool" + at_line(0) + " mousedown 1 sleep 0.2" + at_line(2) + " sleep 0.2 mouseup 1")
                              .c_str()),
              0);
    dialog_wrappers_update();
    EXPECT_EQ(bank_order(bank), "name1 name2 name0 name3");
    EXPECT_EQ(list_order(second), "name1 name2 name0 name3");
    std::vector<unsigned long> after;
    for (int i = 0; i < 50; i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        after = list_pixels();
        if (after != before)
            break;
    }
    EXPECT_NE(after, before) << "the second window still shows the old order";
    dialogs_close_all();
}

}  // namespace
