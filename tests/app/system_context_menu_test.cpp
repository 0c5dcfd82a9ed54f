/*
 * Checks the life of the context menu factory, the ids and items of its menus, and the slots that
 * menu_attach_all() works through. A menu created or found becomes the active one, and new items
 * go to whichever menu is active, so the order of calls decides where an item lands. Errors are
 * checked by reading the print history back, while stdout is captured to keep the expected
 * messages out of the test output.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/system_context_menu.h"
#include "base/print.h"
#include "ui/menu_attach.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Kept at file scope because the callback receives only the command number and has no other way to
// reach the running test.
std::vector<int> chosen;
void on_item(int command)
{
    chosen.push_back(command);
}

// Counts back from the newest message: 1 is the last one printed, 2 the one before it.
std::string line(int n)
{
    return print_history_text(n);
}

class ContextMenuTest : public testing::Test {
protected:
    void SetUp() override
    {
        chosen.clear();
        factory = c_system_context_menu_factory::create_instance();
        ASSERT_NE(factory, nullptr);
    }
    // Without the release, the next create_instance() would hand back this same factory with its
    // old menus.
    void TearDown() override { c_system_context_menu_factory::release_instance(); }
    c_system_context_menu_factory* factory = nullptr;
};

} // namespace

// Does not use the fixture, since it has to begin with no factory in existence.
TEST(ContextMenuFactory, InstanceLifecycle)
{
    CaptureStdout();
    EXPECT_EQ(c_system_context_menu_factory::get_instance(), nullptr);
    EXPECT_EQ(line(1), "!!! ERR-> c_system_context_menu_factory::get_instance() null instance");
    EXPECT_EQ(c_system_context_menu::create_ptr(on_item), 0);
    // Counted after create_ptr(), so that only messages from menu_attach_all() could change it.
    int count = print_history_count();
    menu_attach_all();   // silent without a factory
    EXPECT_EQ(print_history_count(), count);
    GetCapturedStdout();

    c_system_context_menu_factory* a = c_system_context_menu_factory::create_instance();
    EXPECT_EQ(c_system_context_menu_factory::create_instance(), a);
    EXPECT_EQ(c_system_context_menu_factory::get_instance(), a);
    c_system_context_menu_factory::release_instance();
    // get_instance() would print its null instance error here, where stdout is no longer captured.
    EXPECT_EQ(c_system_context_menu_factory::peek_instance(), nullptr);
}

TEST_F(ContextMenuTest, MenusGetNewPositiveIdsAndBecomeActive)
{
    int first = c_system_context_menu::create_ptr(on_item);
    EXPECT_GT(first, 0);
    EXPECT_EQ(factory->active_id(), first);
    c_system_context_menu::insert_item("Open", 10);
    c_system_context_menu::insert_item("Save", 11);

    int second = c_system_context_menu::create_ptr(on_item);
    EXPECT_GT(second, first);
    EXPECT_EQ(factory->active_id(), second);
    factory->add_item("Quit", 99);

    // find() also makes the menu active, so "Close" joins "Open" and "Save" in the first menu (3
    // items), while the second keeps only "Quit".
    factory->find(first);
    EXPECT_EQ(factory->active_id(), first);
    factory->add_item("Close", 12);

    const auto& items = factory->menu(first)->items();
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].text, "Open");
    EXPECT_EQ(items[1].command, 11);
    EXPECT_EQ(items[2].text, "Close");
    ASSERT_EQ(factory->menu(second)->items().size(), 1u);

    factory->menu(first)->choose(11);
    EXPECT_EQ(chosen, std::vector<int>{11});
}

TEST_F(ContextMenuTest, Errors)
{
    struct row {
        const char* name;
        void (*act)(c_system_context_menu_factory*);
        const char* expected;
        // A refused create_ptr() leaves the active menu alone, but a failed find() clears it to 0.
        bool keeps_active;
    };
    const row rows[] = {
        {"null callback", [](c_system_context_menu_factory*) { c_system_context_menu::create_ptr(nullptr); },
         "!!! ERR-> c_system_context_menu::create_ptr() null callback pointer", true},
        {"find 0", [](c_system_context_menu_factory* f) { f->find(0); },
         "### DBG-> c_system_context_menu_factory::find() menu_id 0 need to be > 0", false},
        {"find -3", [](c_system_context_menu_factory* f) { f->find(-3); },
         "### DBG-> c_system_context_menu_factory::find() menu_id -3 need to be > 0", false},
        {"find unknown", [](c_system_context_menu_factory* f) { f->find(12345); },
         "!!! ERR-> c_system_context_menu_factory::find() did not find menu_id 12345 need to be > 0", false},
    };
    int id = c_system_context_menu::create_ptr(on_item);
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        factory->find(id);   // an active menu to keep or lose
        int menus = factory->menu_count();
        CaptureStdout();
        r.act(factory);
        GetCapturedStdout();
        EXPECT_EQ(line(1), r.expected);
        EXPECT_EQ(factory->active_id(), r.keeps_active ? id : 0);
        EXPECT_EQ(factory->menu_count(), menus);
    }
    // With no active menu, an item goes nowhere.
    CaptureStdout();
    // Relies on the last row being a failed find(), which left no menu active. Both ways of adding
    // an item end in the same error, hence two equal lines.
    factory->add_item("x", 1);
    c_system_context_menu::insert_item("y", 2);
    GetCapturedStdout();
    EXPECT_EQ(line(2), "!!! ERR-> c_system_context_menu_factory::add_item() no active menu");
    EXPECT_EQ(line(1), "!!! ERR-> c_system_context_menu_factory::add_item() no active menu");
    EXPECT_TRUE(factory->menu(id)->items().empty());
}

TEST_F(ContextMenuTest, IdsAreNeverReusedAfterRelease)
{
    int id = c_system_context_menu::create_ptr(on_item);
    c_system_context_menu_factory::release_instance();
    // The fixture's pointer must be renewed after the release, because the test goes on using it
    // and ids continue across factories.
    factory = c_system_context_menu_factory::create_instance();
    int again = c_system_context_menu::create_ptr(on_item);
    EXPECT_GT(again, id);
    EXPECT_EQ(factory->menu(id), nullptr);
}

TEST_F(ContextMenuTest, AttachAllSettlesEverySlot)
{
    int a = c_system_context_menu::create_ptr(on_item);
    int b = c_system_context_menu::create_ptr(on_item);
    for (int slot = 0; slot < c_system_context_menu_factory::ATTACH_SLOT_NB; slot++)
        EXPECT_EQ(factory->attach_get(slot), -1);

    factory->attach_set(0, a);
    // 8 is the highest slot accepted; 9 is refused below.
    factory->attach_set(8, b);
    CaptureStdout();
    int count = print_history_count();
    menu_attach_all();
    EXPECT_EQ(print_history_count(), count) << "valid ids settle silently";
    // Slots are handled in rising order, so the menu in slot 8 is found last and stays active.
    EXPECT_EQ(factory->active_id(), b);

    factory->attach_set(2, 0);
    factory->attach_set(3, 777);
    // The earlier call emptied slots 0 and 8, so only the two bad ids are tried, 0 and then 777.
    // Both fail, leaving no active menu, and their slots still go back to -1.
    menu_attach_all();
    EXPECT_EQ(line(2), "### DBG-> c_system_context_menu_factory::find() menu_id 0 need to be > 0");
    EXPECT_EQ(line(1), "!!! ERR-> c_system_context_menu_factory::find() did not find menu_id 777 need to be > 0");
    EXPECT_EQ(factory->active_id(), 0);
    for (int slot = 0; slot < c_system_context_menu_factory::ATTACH_SLOT_NB; slot++)
        EXPECT_EQ(factory->attach_get(slot), -1) << slot;

    factory->attach_set(9, a);
    EXPECT_EQ(line(1), "!!! ERR-> c_system_context_menu_factory::attach_set() slot 9 is out of range");
    GetCapturedStdout();
}
