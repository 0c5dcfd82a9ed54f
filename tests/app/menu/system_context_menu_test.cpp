/*
 * Checks the context menu factory, first as bookkeeping without a window and then with real menus
 * on an X display. The bookkeeping tests build menus through the factory's active menu and compare
 * item lists, ids and the exact lines printed. The display tests start a window thread, send it
 * input through the XTest extension and read back the event records which that thread queues. The
 * fixtures give each of their tests a fresh factory, since the factory is a single shared
 * instance, and an empty `chosen`, the global list the menu handler fills. The factory must hold
 * its popup menu before the input or the show request is sent.
 */
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "common/x_server_hold.h"
#include "common/display_required.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "base/print_probe.h"
#include "app/input/event_record.h"
#include "app/input/message_trace.h"
#include "app/menu/system_context_menu.h"
#include "app/thread/window_thread.h"
#include "platform/menu_window.h"
#include "platform/system_window.h"
#include "platform/x_event_translate.h"
#include "app/menu/menu_attach.h"

namespace {

using clock_type = std::chrono::steady_clock;

// The commands the handler received, in call order. It is global because a handler is a plain
// function that gets the command and nothing else.
std::vector<int> chosen;
void on_item(int command)
{
    chosen.push_back(command);
}

// Gives each test an empty factory whose ids start again at 1, which several tests rely on when
// they compare printed ids.
class ContextMenuTest : public testing::Test {
protected:
    void SetUp() override
    {
        chosen.clear();
        // A leftover instance has to go first: create_instance() would hand it back with its old
        // menus and print an error.
        if (c_system_context_menu_factory::peek_instance())
            c_system_context_menu_factory::release_instance();
        factory = c_system_context_menu_factory::create_instance();
        ASSERT_NE(factory, nullptr);
    }
    void TearDown() override
    {
        // The check keeps the teardown silent when a test has released the factory itself, since a
        // release without an instance prints an error.
        if (c_system_context_menu_factory::peek_instance())
            c_system_context_menu_factory::release_instance();
    }
    // A menu with n items "Item k" carrying the ids 100 + k.
    int menu_with_items(int n)
    {
        // The menu just created becomes the active one, so add_item() needs no id. It is still
        // active on return, and the tests go on adding to it without calling find().
        const int id = c_system_context_menu::create_ptr(on_item);
        for (int k = 0; k < n; k++)
            factory->add_item(("Item " + std::to_string(k)).c_str(), 100 + k);
        return id;
    }
    // Flattens a menu to its texts in order, with "-" for a separator, so that one comparison
    // covers both order and content. The id must name a live menu, because the pointer from menu()
    // is used unchecked.
    std::vector<std::string> texts(int id) const
    {
        std::vector<std::string> out;
        for (const auto& it : factory->menu(id)->items())
            out.push_back(it.separator ? std::string("-") : it.text);
        return out;
    }
    // Borrowed from the singleton; it dangles once the instance is released.
    c_system_context_menu_factory* factory = nullptr;
};

}  // namespace

// Uses no fixture, because the first half needs the state in which no factory exists.
TEST(ContextMenuFactory, InstanceLifecycle)
{
    if (c_system_context_menu_factory::peek_instance())
        c_system_context_menu_factory::release_instance();
    print_probe probe;
    EXPECT_EQ(c_system_context_menu_factory::get_instance(), nullptr);
    // Without a factory no id can be given out, so the result is 0, which is never a valid menu
    // id.
    EXPECT_EQ(c_system_context_menu::create_ptr(on_item), 0);
    c_system_context_menu_factory::release_instance();
    menu_attach_all();  // silent without a factory
    // Three lines for four calls: one from get_instance(), one from create_ptr(), which goes
    // through get_instance() itself, and one from release_instance(). The attachment adds none.
    EXPECT_EQ(probe.lines(), (std::vector<std::string>{
                                 "!!! ERR-> c_system_context_menu_factory::get_instance() null instance",
                                 "!!! ERR-> c_system_context_menu_factory::get_instance() null instance",
                                 "!!! ERR-> c_system_context_menu_factory::release_instance() null instance",
                             }));

    c_system_context_menu_factory* a = c_system_context_menu_factory::create_instance();
    // Creating the factory installs the hook through which a button press in the window can open a
    // menu; releasing it takes the hook out again, so the reader never calls into a factory that
    // is gone.
    EXPECT_EQ(system_event_reader::get_popup_hook(), &context_menu_popup_hook);
    print_probe again;
    // A second creation is reported but harmless to the caller: it returns the existing instance,
    // not null and not a new one.
    EXPECT_EQ(c_system_context_menu_factory::create_instance(), a);
    EXPECT_EQ(again.lines(), std::vector<std::string>{
                                 "!!! ERR-> c_system_context_menu_factory::create_instance() already an instance pointer"});
    EXPECT_EQ(c_system_context_menu_factory::get_instance(), a);
    c_system_context_menu_factory::release_instance();
    EXPECT_EQ(c_system_context_menu_factory::peek_instance(), nullptr);
    EXPECT_EQ(system_event_reader::get_popup_hook(), nullptr);
}

TEST_F(ContextMenuTest, IdsCountFromOneAndAreNeverReused)
{
    EXPECT_EQ(c_system_context_menu::create_ptr(on_item), 1);
    EXPECT_EQ(factory->active_id(), 1);
    EXPECT_EQ(c_system_context_menu::create_ptr(on_item), 2);
    EXPECT_EQ(factory->active_id(), 2);
    // Menu 1 is released while menu 2 is active. The next id is still 3, so an old id kept
    // elsewhere can't come to mean a different menu.
    factory->release_menu(1);
    EXPECT_EQ(factory->menu(1), nullptr);
    EXPECT_EQ(c_system_context_menu::create_ptr(on_item), 3);
    // Two live menus, 2 and 3, while the last id given is 3: the count and the id counter part as
    // soon as a menu is released.
    EXPECT_EQ(factory->menu_count(), 2);
    EXPECT_EQ(factory->last_id(), 3);
}

TEST_F(ContextMenuTest, ItemsCarryTheirMenuIdAndCheckMark)
{
    const int id = menu_with_items(2);
    EXPECT_TRUE(factory->add_separator());
    EXPECT_TRUE(factory->add_item("Checked", 7, true));
    EXPECT_TRUE(factory->insert_item(1, "Between", 8));
    EXPECT_TRUE(factory->insert_separator(0));
    // The two items are followed by a separator and "Checked"; "Between" then goes in at 1,
    // pushing "Item 1" to 2, and the separator inserted at 0 moves everything down by one.
    EXPECT_EQ(texts(id), (std::vector<std::string>{"-", "Item 0", "Between", "Item 1", "-", "Checked"}));
    EXPECT_EQ(factory->get_item_nb(), 6);
    const auto& items = factory->menu(id)->items();
    // Separators carry the menu's id too. That id is what a shown entry passes on, so that a
    // choice can be traced to its menu.
    for (const auto& it : items)
        EXPECT_EQ(it.data, id);
    EXPECT_TRUE(items[5].checked);
    EXPECT_FALSE(items[1].checked);
    EXPECT_EQ(items[2].command, 8);
    EXPECT_EQ(items[0].command, 0);

    // Removing the leading separator shifts the rest up by one, so "Between", which was at 2, is
    // now at 1 and is the item that gets changed.
    EXPECT_TRUE(factory->remove_item(0));
    EXPECT_TRUE(factory->change_item(1, "Changed", 9, true));
    EXPECT_EQ(texts(id), (std::vector<std::string>{"Item 0", "Changed", "Item 1", "-", "Checked"}));
    EXPECT_EQ(factory->menu(id)->items()[1].command, 9);
    EXPECT_TRUE(factory->menu(id)->items()[1].checked);
}

// Positions run from 0 to 1023. Anything outside is refused with a printed line and changes
// nothing, while a position inside the range but past the last item appends.
TEST_F(ContextMenuTest, PositionLimit)
{
    const int id = menu_with_items(2);
    struct row {
        const char* name;
        // A plain function pointer, which lambdas without captures convert to; the factory
        // therefore comes in as a parameter.
        bool (*act)(c_system_context_menu_factory*);
        const char* line;
    };
    const row rows[] = {
        {"insert 1024", [](c_system_context_menu_factory* f) { return f->insert_item(1024, "x", 1); },
         "!!! ERR-> c_system_context_menu::insert_item() QVK limit item_pos to 1024, and 1024 was asked"},
        {"insert -1", [](c_system_context_menu_factory* f) { return f->insert_item(-1, "x", 1); },
         "!!! ERR-> c_system_context_menu::insert_item() QVK limit item_pos to 1024, and -1 was asked"},
        {"remove 1024", [](c_system_context_menu_factory* f) { return f->remove_item(1024); },
         "!!! ERR-> c_system_context_menu::remove_item() QVK limit item_pos to 1024, and 1024 was asked"},
        {"remove -1", [](c_system_context_menu_factory* f) { return f->remove_item(-1); },
         "!!! ERR-> c_system_context_menu::remove_item() QVK limit item_pos to 1024, and -1 was asked"},
        {"separator 5000", [](c_system_context_menu_factory* f) { return f->insert_separator(5000); },
         "!!! ERR-> c_system_context_menu::insert_separator() QVK limit item_pos to 1024, and 5000 was asked"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        print_probe probe;
        EXPECT_FALSE(r.act(factory));
        EXPECT_EQ(probe.lines(), std::vector<std::string>{r.line});
        EXPECT_EQ(texts(id), (std::vector<std::string>{"Item 0", "Item 1"})) << "left unchanged";
    }
    // 1023 is accepted: past the end, the item goes at the end.
    print_probe quiet;
    EXPECT_TRUE(factory->insert_item(1023, "Last", 5));
    EXPECT_TRUE(quiet.quiet());
    EXPECT_EQ(texts(id).back(), "Last");

    // A full menu takes no more appended items.
    const int full = menu_with_items(1024);
    EXPECT_EQ(factory->get_item_nb(), 1024);
    print_probe refused;
    // The 1024 items fill positions 0 to 1023, so appending one more means inserting at 1024, and
    // it meets the same limit and message as an explicit insert there.
    EXPECT_FALSE(factory->add_item("one too many", 1));
    EXPECT_TRUE(refused.has("QVK limit item_pos to 1024, and 1024 was asked"));
    EXPECT_EQ(factory->menu(full)->item_nb(), 1024);
}

TEST_F(ContextMenuTest, FindOfZeroLeavesNoActiveMenu)
{
    const int id = menu_with_items(1);
    // find() selects the active menu and the popup menu together, so both ids follow it.
    factory->find(id);
    EXPECT_EQ(factory->popup_id(), id);
    struct row {
        int menu_id;
        const char* line;
    };
    const row rows[] = {
        {0, "### DBG-> c_system_context_menu_factory::find() menu_id 0 need to be > 0"},
        {-3, "### DBG-> c_system_context_menu_factory::find() menu_id -3 need to be > 0"},
        {999, "### DBG-> c_system_context_menu_factory::find() did not find menu_id 999 need to be > 0"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.menu_id);
        // Selects the menu again in every round, since the row before has left no active menu;
        // otherwise the zeros checked below would prove nothing.
        factory->find(id);
        print_probe probe;
        // A failed find() clears the selection and doesn't keep the old one, so a later edit can't
        // land in the wrong menu by accident.
        factory->find(r.menu_id);
        EXPECT_EQ(factory->active_id(), 0);
        EXPECT_EQ(factory->popup_id(), 0);
        EXPECT_FALSE(factory->add_item("x", 1));
        EXPECT_EQ(probe.lines(), (std::vector<std::string>{
                                     r.line, "!!! ERR-> c_system_context_menu_factory::add_item() no active menu"}));
    }
    print_probe others;
    EXPECT_FALSE(factory->insert_item(0, "x", 1));
    EXPECT_FALSE(factory->remove_item(0));
    EXPECT_FALSE(factory->add_separator());
    EXPECT_EQ(factory->get_item_nb(), 0);
    factory->attach_menu(4);
    // One line per call, in call order. Each operation on the active menu reports its own name,
    // and get_item_nb() gives 0 in that case.
    EXPECT_EQ(others.lines(), (std::vector<std::string>{
                                  "!!! ERR-> c_system_context_menu_factory::insert_item() no active menu",
                                  "!!! ERR-> c_system_context_menu_factory::remove_item() no active menu",
                                  "!!! ERR-> c_system_context_menu_factory::add_separator() no active menu",
                                  "!!! ERR-> c_system_context_menu_factory::get_item_nb() no active menu",
                                  "!!! ERR-> c_system_context_menu_factory::attach_menu() no active menu",
                              }));
    // None of the refused edits reached the menu that had been active before.
    EXPECT_EQ(texts(id), std::vector<std::string>{"Item 0"});
}

TEST_F(ContextMenuTest, NullHandler)
{
    const int before = menu_with_items(1);
    print_probe probe;
    const int id = c_system_context_menu::create_ptr(nullptr);
    // The id is used up even though no menu was made: with menu 1 already there, the null entry
    // takes id 2.
    EXPECT_EQ(id, before + 1);
    EXPECT_EQ(factory->menu_count(), 2) << "a null entry is registered";
    EXPECT_EQ(factory->menu(id), nullptr);
    // The null entry also takes the place of the active menu, so nothing is active now, though
    // menu 1 was before the call.
    EXPECT_EQ(factory->active_id(), 0);
    // The entry exists but holds no menu, so only the do_command() line appears. An id with no
    // entry at all would print the find() line first.
    factory->do_command(id, 3);
    EXPECT_TRUE(chosen.empty());
    EXPECT_EQ(probe.lines(), (std::vector<std::string>{
                                 "!!! ERR-> c_system_context_menu::create_ptr() null callback pointer",
                                 "### DBG-> c_system_context_menu_factory::do_command() No menu with id 2.",
                             }));
    // Releasing the null entry reports it.
    print_probe release;
    // Even a null entry must be released to leave the count, which drops from 2 to 1.
    factory->release_menu(id);
    EXPECT_EQ(release.lines(), std::vector<std::string>{"!!! ERR-> c_system_context_menu::release_ptr() null pointer"});
    EXPECT_EQ(factory->menu_count(), 1);

    // A menu made directly with a null handler is not created.
    c_system_context_menu menu;
    print_probe init;
    EXPECT_FALSE(menu.init(5, nullptr));
    EXPECT_FALSE(menu.is_created());
    EXPECT_EQ(init.lines(), std::vector<std::string>{"!!! ERR-> c_system_context_menu::init() null callback pointer"});
    print_probe insert;
    // With init() refused there is no menu behind the object, so even a valid position fails.
    EXPECT_FALSE(menu.insert_item(0, "x", 1, false));
    EXPECT_TRUE(insert.has("c_system_context_menu::insert_item() Can not insert menu item at pos 0 : error was"));
}

TEST_F(ContextMenuTest, DoCommandCallsTheHandler)
{
    const int id = menu_with_items(3);
    // The second argument is the item's command, not its position: 101 belongs to "Item 1". The
    // handler gets it as it is.
    factory->do_command(id, 101);
    EXPECT_EQ(chosen, std::vector<int>{101});
    print_probe probe;
    factory->do_command(0, 1);
    factory->do_command(77, 1);
    // do_command() looks the menu up through find(), so each bad id prints two lines, the reason
    // from find() and then its own.
    EXPECT_EQ(probe.lines(), (std::vector<std::string>{
                                 "### DBG-> c_system_context_menu_factory::find() menu_id 0 need to be > 0",
                                 "### DBG-> c_system_context_menu_factory::do_command() No menu with id 0.",
                                 "### DBG-> c_system_context_menu_factory::find() did not find menu_id 77 need to be > 0",
                                 "### DBG-> c_system_context_menu_factory::do_command() No menu with id 77.",
                             }));
    EXPECT_EQ(chosen, std::vector<int>{101});
}

namespace {
// The id the handler below releases. It is global because the handler is passed only the command.
int self_releasing_menu = 0;
// Releases the menu from inside its own command, as a "close" item would. The release happens
// while do_command() is still running, so do_command() must not use the menu after the handler
// returns.
void release_own_menu(int)
{
    c_system_context_menu_factory::get_instance()->release_menu(self_releasing_menu);
}
}  // namespace

TEST_F(ContextMenuTest, AHandlerMayReleaseItsOwnMenu)
{
    self_releasing_menu = c_system_context_menu::create_ptr(release_own_menu);
    factory->add_item("Close me", 1);
    factory->do_command(self_releasing_menu, 1);
    EXPECT_EQ(factory->menu(self_releasing_menu), nullptr);
}

TEST_F(ContextMenuTest, ChangeItemPastTheLastItem)
{
    const int id = menu_with_items(2);
    print_probe probe;
    // A change is a removal followed by an insertion at the same position. When the removal finds
    // no item the change stops there, hence the two lines, the inner one first, and an untouched
    // list.
    EXPECT_FALSE(factory->change_item(5, "x", 1));
    EXPECT_EQ(probe.lines(),
              (std::vector<std::string>{
                  "!!! ERR-> c_system_context_menu::remove_item() Can not remove menu item at pos 5 : error was no item "
                  "at this position",
                  "!!! ERR-> c_system_context_menu::change_item() Can not remove so change menu item at pos 5 : error "
                  "was no item at this position",
              }));
    EXPECT_EQ(texts(id), (std::vector<std::string>{"Item 0", "Item 1"}));
}

TEST_F(ContextMenuTest, SubMenus)
{
    const int inner = menu_with_items(2);
    const int outer = menu_with_items(1);
    // The outer menu was created last and is therefore the active one, which receives the entries;
    // the inner one is only referred to by its id.
    EXPECT_TRUE(factory->add_sub_menu("Inner", inner));
    EXPECT_TRUE(factory->insert_sub_menu(0, "Inner first", inner));
    EXPECT_EQ(texts(outer), (std::vector<std::string>{"Inner first", "Item 0", "Inner"}));
    EXPECT_EQ(factory->menu(outer)->items()[2].sub_menu, inner);

    print_probe missing;
    // Each of these names a sub menu that doesn't exist. The failed look-up doesn't deselect the
    // outer menu, unlike a direct find(), and the change that follows still works on it.
    EXPECT_FALSE(factory->add_sub_menu("None", 55));
    EXPECT_FALSE(factory->insert_sub_menu(0, "None", 0));
    EXPECT_FALSE(factory->change_sub_menu(0, "None", 55));
    EXPECT_EQ(missing.lines(), (std::vector<std::string>{
                                   "### DBG-> c_system_context_menu_factory::find() did not find menu_id 55 need to be > 0",
                                   "### DBG-> c_system_context_menu_factory::add_sub_menu() No menu at id 55.",
                                   "### DBG-> c_system_context_menu_factory::find() menu_id 0 need to be > 0",
                                   "### DBG-> c_system_context_menu_factory::insert_sub_menu() No menu at id 0.",
                                   "### DBG-> c_system_context_menu_factory::change_sub_menu() No sub menu with id 55.",
                               }));
    // Position 1 holds "Item 0" since the insertion at 0, so this turns an ordinary item into a
    // sub menu entry.
    EXPECT_TRUE(factory->change_sub_menu(1, "Now a sub", inner));
    EXPECT_EQ(factory->menu(outer)->items()[1].sub_menu, inner);
    print_probe past;
    EXPECT_FALSE(factory->change_sub_menu(9, "x", inner));
    EXPECT_TRUE(past.has("c_system_context_menu::change_sub_menu() Can not remove so change sub menu at pos 9"));

    factory->find(0);
    print_probe none;
    // The inner menu exists, but with nothing selected there is no menu to hold the entry.
    EXPECT_FALSE(factory->change_sub_menu(0, "x", inner));
    EXPECT_FALSE(factory->add_sub_menu("x", inner));
    EXPECT_EQ(none.lines(), (std::vector<std::string>{
                                "### DBG-> c_system_context_menu_factory::change_sub_menu() No active menu.",
                                "!!! ERR-> c_system_context_menu_factory::add_sub_menu() no active menu",
                            }));
}

TEST_F(ContextMenuTest, ShownEntriesCopyTheSubMenusOnce)
{
    const int a = menu_with_items(1);
    const int b = menu_with_items(1);
    EXPECT_TRUE(factory->add_sub_menu("Back to A", a));
    factory->find(a);
    EXPECT_TRUE(factory->add_sub_menu("To B", b));  // a -> b -> a: a cycle
    // Menu A is active after the find() above, so the right button is tied to A and not to B,
    // which was created last.
    factory->attach_menu(EVENT_BUTTON_CODE_RIGHT);

    std::vector<menu_window_entry> entries;
    // The entries are given out only for the button the menu is attached to.
    EXPECT_FALSE(factory->popup_entries(EVENT_BUTTON_CODE_LEFT, entries)) << "another button";
    ASSERT_TRUE(factory->popup_entries(EVENT_BUTTON_CODE_RIGHT, entries));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].text, "Item 0");
    EXPECT_EQ(entries[0].item_id, 100);
    EXPECT_EQ(entries[0].tag, a);
    ASSERT_TRUE(entries[1].is_sub_menu);
    ASSERT_EQ(entries[1].sub.size(), 2u);
    // The tag is the id of the menu that directly holds the entry, so a choice deep in a sub menu
    // goes to that menu's handler and not to the top one's.
    EXPECT_EQ(entries[1].sub[0].tag, b) << "an entry names the menu that holds it";
    EXPECT_TRUE(entries[1].sub[1].is_sub_menu);
    // The path is A, then B; B's "Back to A" remains as a sub menu entry but is not expanded, as A
    // is already on the path. Without that rule the cycle would expand without end.
    EXPECT_TRUE(entries[1].sub[1].sub.empty()) << "a menu appears once on a path";

    // A released sub menu shows empty.
    factory->release_menu(b);
    // Passing -1 asks for the entries whatever the trigger button, here although the menu is
    // attached to the right one. A's entry for B outlives B and simply has nothing under it.
    ASSERT_TRUE(factory->popup_entries(-1, entries));
    EXPECT_TRUE(entries[1].is_sub_menu);
    EXPECT_TRUE(entries[1].sub.empty());
}

TEST_F(ContextMenuTest, ReleaseClearsEveryReference)
{
    const int id = menu_with_items(2);
    factory->find(id);
    factory->attach_menu(EVENT_BUTTON_CODE_RIGHT);
    EXPECT_EQ(factory->active_id(), id);
    EXPECT_EQ(factory->popup_id(), id);
    factory->release_menu(id);
    EXPECT_EQ(factory->active_id(), 0);
    EXPECT_EQ(factory->popup_id(), 0);
    std::vector<menu_window_entry> entries;
    EXPECT_FALSE(factory->popup_entries(-1, entries));
    // False means that the hook did not take the press, so the event reader treats it as an
    // ordinary button.
    EXPECT_FALSE(context_menu_popup_hook(EVENT_BUTTON_CODE_RIGHT)) << "no menu pops up";
    print_probe probe;
    factory->release_menu(id);
    EXPECT_EQ(probe.lines(),
              std::vector<std::string>{"### DBG-> c_system_context_menu_factory::release_menu() No menu at id 1."});

    const int other = menu_with_items(1);
    factory->find(other);
    // Sets the popup menu directly, so that release_all() is seen to clear that reference together
    // with the active menu.
    factory->set_popup_menu(factory->menu(other));
    factory->release_all();
    EXPECT_EQ(factory->menu_count(), 0);
    EXPECT_EQ(factory->active_id(), 0);
    EXPECT_EQ(factory->popup_id(), 0);
    c_system_context_menu::show();  // nothing to show: silent
}

TEST_F(ContextMenuTest, AttachAllTakesTheTriggerButtons)
{
    const int a = menu_with_items(1);
    factory->attach_menu(EVENT_BUTTON_CODE_RIGHT);
    const int b = menu_with_items(1);
    factory->attach_menu(EVENT_BUTTON_CODE_MIDDLE);
    // An empty slot reads -1. Zero would not do as the mark, since a slot can be asked to hold 0,
    // as further down.
    for (int slot = 0; slot < c_system_context_menu_factory::ATTACH_SLOT_NB; slot++)
        EXPECT_EQ(factory->attach_get(slot), -1);
    // Slots 0 and 8 are the two ends of the accepted range; slot 9 is refused below.
    factory->attach_set(0, a);
    factory->attach_set(8, b);
    print_probe probe;
    menu_attach_all();
    EXPECT_TRUE(probe.quiet()) << "valid ids settle silently";
    // Attaching through a slot replaces the trigger button by 0, so neither the right nor the
    // middle button set above remains.
    EXPECT_EQ(factory->menu(a)->trigger_button(), 0);
    EXPECT_EQ(factory->menu(b)->trigger_button(), 0);
    // The slots are worked through in rising order and each one selects its menu, so the menu of
    // the last filled slot stays active.
    EXPECT_EQ(factory->active_id(), b);
    // Each slot is emptied once handled, so a request takes effect once and isn't repeated by the
    // next call.
    for (int slot = 0; slot < c_system_context_menu_factory::ATTACH_SLOT_NB; slot++)
        EXPECT_EQ(factory->attach_get(slot), -1) << slot;

    // A slot holding 0 counts as filled and goes through find() like any other id, which is why it
    // is reported and not skipped.
    factory->attach_set(2, 0);
    factory->attach_set(3, 777);
    print_probe bad;
    menu_attach_all();
    // Each id that names no menu leaves no active menu, which the attachment says.
    EXPECT_EQ(bad.lines(), (std::vector<std::string>{
                               "### DBG-> c_system_context_menu_factory::find() menu_id 0 need to be > 0",
                               "!!! ERR-> c_system_context_menu_factory::attach_menu() no active menu",
                               "### DBG-> c_system_context_menu_factory::find() did not find menu_id 777 need to be > 0",
                               "!!! ERR-> c_system_context_menu_factory::attach_menu() no active menu",
                           }));
    EXPECT_EQ(factory->active_id(), 0);
    print_probe range;
    factory->attach_set(9, a);
    EXPECT_EQ(range.lines(),
              std::vector<std::string>{"!!! ERR-> c_system_context_menu_factory::attach_set() slot 9 is out of range"});
}

// ---------------------------------------------------------------- on the X display

namespace {

// Null without a DISPLAY variable, which lets the fixture report a missing display before it
// starts a window.
Display* display()
{
    if (std::getenv("DISPLAY") == nullptr)
        return nullptr;
    return static_cast<Display*>(system_display());
}

// Polls every 5 ms. The condition is a plain function pointer, so it can capture nothing and reads
// global state such as whether a menu is open.
bool wait_for(bool (*condition)(), double seconds)
{
    const auto end = clock_type::now() + std::chrono::milliseconds((int)(seconds * 1000));
    while (clock_type::now() < end) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // One last look, so that a condition met during the final sleep still counts.
    return condition();
}


// Input at a root point; the window given is raised first.
void fake(Display* d, int x, int y, unsigned button, UINT64 raise = 0)
{
    // Raised first, so that the press lands in this window and not in one lying over it.
    if (raise)
        XRaiseWindow(d, (Window)raise);
    // Screen -1 stands for the screen the pointer is on. With button 0 only this move is sent,
    // which places the pointer for menus shown on request.
    XTestFakeMotionEvent(d, -1, x, y, CurrentTime);
    if (button) {
        XTestFakeButtonEvent(d, button, True, CurrentTime);
        XTestFakeButtonEvent(d, button, False, CurrentTime);
    }
    // Makes sure the server has processed the input. The window thread may not have read it yet,
    // so callers still have to wait for the effect.
    XSync(d, False);
}

// The menu records among what the window thread has queued so far.
std::vector<event_record> menu_records(system_node* node, std::vector<event_record>& all)
{
    // Swapping brings over what the window thread has queued since the last call. The records
    // popped are gone from the queue, so `all` is their only copy.
    node->listener->swap_queues();
    event_record r;
    while (node->listener->pop(r))
        all.push_back(r);
    std::vector<event_record> out;
    // Filters the whole of `all`, not just the new records, so the result also counts menu records
    // gathered by earlier calls.
    for (const event_record& x : all)
        if (x.type == EVENT_MENU)
            out.push_back(x);
    return out;
}

// The menu records once at least `count` are queued (within 5 s), what the
// window thread queued with them in `all`.
std::vector<event_record> menu_records_once(system_node* node, std::vector<event_record>& all, size_t count)
{
    // Returns fewer records than asked for when the time runs out, so callers check the size
    // before they index. It can also return more, if several arrive together.
    std::vector<event_record> menus;
    const auto end = clock_type::now() + std::chrono::seconds(5);
    while (menus.size() < count && clock_type::now() < end) {
        menus = menu_records(node, all);
        if (menus.size() < count)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return menus;
}

// A key pressed and released through the test extension.
void tap_key(Display* d, KeySym key)
{
    // Only queues the two key events; callers follow with XSync() to send them.
    const KeyCode code = XKeysymToKeycode(d, key);
    XTestFakeKeyEvent(d, code, True, CurrentTime);
    XTestFakeKeyEvent(d, code, False, CurrentTime);
}

// Adds a window with its own thread to the factory. The test body plays the view thread: it reads
// the records and runs the commands, while menus open and close on the window thread.
class ContextMenuWindow : public ContextMenuTest {
protected:
    void SetUp() override
    {
        // The factory comes first, as its hook must be in place before the window thread can
        // receive a press.
        ContextMenuTest::SetUp();
        d = display();
        if (!d)
            QVK_DISPLAY_MISSING("no X display");
        node = new system_node(300, 200, 120, 110, nullptr);
        ASSERT_TRUE(node->start());
        ASSERT_TRUE(node->wait_started());
        ASSERT_NE(node->window, nullptr);
        // start() and wait_started() don't promise a window already on the screen, and a press
        // sent before then would miss it.
        const auto end = clock_type::now() + std::chrono::seconds(5);
        while (!node->window->is_visible() && clock_type::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    void TearDown() override
    {
        // The order matters: an open menu is closed first, so that the window thread leaves the
        // menu loop and can end; then its filter is removed, and the thread is waited for. The
        // factory goes last because the window thread still uses it until then.
        menu_window_cancel();
        window_message_filter_set(nullptr);
        // Null when SetUp() stopped before creating the node, as it does without a display.
        if (node)
            system_node::release_ptr_wait(node);
        ContextMenuTest::TearDown();
    }
    Display* d = nullptr;
    system_node* node = nullptr;
};

}  // namespace

TEST_F(ContextMenuWindow, RightButtonShowsTheMenuAndAClickReachesItsHandler)
{
    server_hold hold(d);
    ASSERT_TRUE(hold.held);
    const int id = menu_with_items(3);
    factory->find(id);
    factory->attach_menu(EVENT_BUTTON_CODE_RIGHT);

    INT32 wx, wy, ww, wh;
    ASSERT_TRUE(node->window->get_rect(wx, wy, ww, wh));
    // Starts from no held button, so that the check at the end speaks of this click alone.
    node->reader->_button_held = 0;
    fake(d, wx + ww / 2, wy + wh / 2, 3, node->window->native_window());
    ASSERT_TRUE(wait_for([] { return menu_window_is_open(); }, 10)) << "the right button pops the menu up";

    // The menu is on the screen: its background and its texts.
    INT32 lx, ly, lw, lh;
    // Level 0 is the top menu. Its rectangle is in root coordinates, so the picture can be read
    // from the root window, as it appears on the screen.
    ASSERT_TRUE(menu_window_level_rect(0, lx, ly, lw, lh));
    XSync(d, False);
    XImage* image = XGetImage(d, DefaultRootWindow(d), lx, ly, (unsigned)lw, (unsigned)lh, AllPlanes, ZPixmap);
    ASSERT_NE(image, nullptr);
    int background = 0, text = 0;
    for (int y = 0; y < lh; y++)
        for (int x = 0; x < lw; x++) {
            // Keeps the 24 colour bits, so that any higher bits of the pixel can't spoil the
            // comparison.
            const UINT32 rgb = (UINT32)(XGetPixel(image, x, y) & 0xFFFFFF);
            background += rgb == MENU_WINDOW_COLOR_BACKGROUND;
            text += rgb == MENU_WINDOW_COLOR_TEXT;
        }
    XDestroyImage(image);
    // Most of the area has to be plain background, with some pixels of text on it; a window that
    // opened but was never painted would fail here.
    EXPECT_GT(background, lw * lh / 2);
    EXPECT_GT(text, 30);

    INT32 ix, iy, iw, ih;
    // Entry 1 of the top menu is "Item 1", whose command is 101. The click goes to its middle.
    ASSERT_TRUE(menu_window_item_rect(0, 1, ix, iy, iw, ih));
    fake(d, ix + iw / 2, iy + ih / 2, 1, menu_window_native(0));
    ASSERT_TRUE(wait_for([] { return !menu_window_is_open(); }, 10));

    std::vector<event_record> all;
    // The records are queued by the window thread, possibly a little after the menu has closed, so
    // they are waited for and not read once.
    const std::vector<event_record> menus = menu_records_once(node, all, 3);
    ASSERT_EQ(menus.size(), 3u);
    // The choice is posted after the loop has ended, so the view thread already knows the menu is
    // closed when it runs the command.
    EXPECT_EQ(menus[0].menu.sub_kind, EVENT_MENU_LOOP_ENTERED);
    EXPECT_EQ(menus[1].menu.sub_kind, EVENT_MENU_LOOP_LEFT);
    EXPECT_EQ(menus[2].menu.sub_kind, EVENT_MENU_CHOSEN);
    EXPECT_EQ(menus[2].menu.menu_id, id);
    EXPECT_EQ(menus[2].menu.item_id, 101);
    // The hook took the press, so the view thread must not see a right button it would act on as
    // well.
    for (const event_record& r : all)
        EXPECT_FALSE(r.type == EVENT_BUTTON_DOWN && r.button.button == EVENT_BUTTON_CODE_RIGHT)
            << "the button that pops the menu up posts no record";
    EXPECT_EQ(node->reader->_button_held, 0) << "the menu took the button's release";

    // What the view thread does with the record.
    factory->do_command(menus[2].menu.menu_id, menus[2].menu.item_id);
    // Only now has the handler run: the window thread posts the choice, and the command is carried
    // out by whoever passes the record's two ids to do_command().
    EXPECT_EQ(chosen, std::vector<int>{101});
}

TEST_F(ContextMenuWindow, ShowFromAnotherThreadRunsOnTheWindowThread)
{
    server_hold hold(d);
    ASSERT_TRUE(hold.held);
    // show() is called from the test's thread and reaches the window thread as a posted message;
    // this filter is what reads it there and opens the menu.
    window_message_filter_install();
    const int id = menu_with_items(2);
    // No button is attached here: selecting the menu is enough to make it the popup menu that
    // show() asks for.
    factory->find(id);
    fake(d, 400, 300, 0, node->window->native_window());
    c_system_context_menu::show();
    ASSERT_TRUE(wait_for([] { return menu_window_is_open(); }, 10));

    // Escape closes the menu without a choice, so no chosen record may follow and the handler
    // stays uncalled.
    tap_key(d, XK_Escape);
    XSync(d, False);
    ASSERT_TRUE(wait_for([] { return !menu_window_is_open(); }, 10));

    std::vector<event_record> all;
    const std::vector<event_record> menus = menu_records_once(node, all, 2);
    ASSERT_EQ(menus.size(), 2u) << "closed without a choice: the loop records only";
    EXPECT_EQ(menus[0].menu.sub_kind, EVENT_MENU_LOOP_ENTERED);
    EXPECT_EQ(menus[1].menu.sub_kind, EVENT_MENU_LOOP_LEFT);
    EXPECT_TRUE(chosen.empty());
}

namespace {

// A pre-filter that holds the window thread on a menu request until the
// test lets it go, then hands every event to the program's own.
std::atomic<bool> request_gate_open{true};
// Runs on the window thread, so sleeping here holds back that thread's event handling while the
// test thread goes on changing the factory.
INT64 gated_filter(system_node* node, const system_native_event& event)
{
    INT32 message = 0;
    INT64 a = 0, b = 0;
    // Only the posted menu request is held; any other event passes straight through.
    if (system_window::read_post(event, message, a, b) && message == WINDOW_POST_MENU_SHOW) {
        // The limit of ten seconds lets the window thread go on, and the teardown finish, even if
        // the test stops before it opens the gate.
        const auto end = clock_type::now() + std::chrono::seconds(10);
        while (!request_gate_open.load() && clock_type::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return window_message_filter_event(node, event);
}

}  // namespace

// The view thread asks for the popup menu, then its next frame makes another
// menu the popup menu (the attachment of the menu under the pointer) before
// the window thread reads the request: the menu shown is the one asked for.
TEST_F(ContextMenuWindow, ShowFromAnotherThreadShowsTheMenuOfTheMomentItWasAskedFor)
{
    server_hold hold(d);
    ASSERT_TRUE(hold.held);
    window_message_filter_install();
    // The gate is closed before the filter is in place and before the request is made, so the
    // request can't slip through ahead of the second find().
    request_gate_open = false;
    window_message_filter_set(&gated_filter);
    const int asked = menu_with_items(2);
    const int later = menu_with_items(3);
    factory->find(asked);
    fake(d, 400, 300, 0, node->window->native_window());
    c_system_context_menu::show();
    // Makes the other menu the popup menu while the request is still waiting, which is the race
    // this test stages on purpose.
    factory->find(later);
    request_gate_open = true;
    ASSERT_TRUE(wait_for([] { return menu_window_is_open(); }, 10));
    INT32 x, y, w, h;
    // The number of rows tells the menus apart: the one asked for has entries 0 and 1, and an
    // entry 2 would exist only in the later one.
    EXPECT_TRUE(menu_window_item_rect(0, 1, x, y, w, h));
    EXPECT_FALSE(menu_window_item_rect(0, 2, x, y, w, h)) << "the menu of three items is shown";
    // The first Down moves onto the first entry, so Return chooses "Item 0", command 100. Both
    // menus have that command, so it is the menu id that settles which one was shown.
    tap_key(d, XK_Down);
    tap_key(d, XK_Return);
    XSync(d, False);
    ASSERT_TRUE(wait_for([] { return !menu_window_is_open(); }, 10));

    std::vector<event_record> all;
    const std::vector<event_record> menus = menu_records_once(node, all, 3);
    ASSERT_EQ(menus.size(), 3u);
    EXPECT_EQ(menus[2].menu.sub_kind, EVENT_MENU_CHOSEN);
    EXPECT_EQ(menus[2].menu.menu_id, asked);
    EXPECT_EQ(menus[2].menu.item_id, 100);
}

// The menu asked for by the second press of a double click opens while that
// button is down: its grab takes the release, which the reader then gives to
// the view thread, before the loop's end, so that the drag the press began
// ends.
TEST_F(ContextMenuWindow, AButtonReleasedInAMenuShownOnRequestReachesTheViewThread)
{
    server_hold hold(d);
    ASSERT_TRUE(hold.held);
    window_message_filter_install();
    const int id = menu_with_items(2);
    factory->find(id);
    fake(d, 400, 300, 0, node->window->native_window());
    // Pressed without a release, so the button is still down when the menu opens.
    XTestFakeButtonEvent(d, 1, True, CurrentTime);
    XSync(d, False);
    c_system_context_menu::show();
    ASSERT_TRUE(wait_for([] { return menu_window_is_open(); }, 10));
    // Let go while the menu is open, so the release goes to the menu and not to the window that
    // saw the press.
    XTestFakeButtonEvent(d, 1, False, CurrentTime);
    tap_key(d, XK_Escape);
    XSync(d, False);
    ASSERT_TRUE(wait_for([] { return !menu_window_is_open(); }, 10));

    std::vector<event_record> all;
    // Called for its waiting and for filling `all`; the order check below needs the button records
    // as well as the menu ones.
    menu_records_once(node, all, 2);
    // One list of numbers for two kinds of record: a menu record is entered as 100 plus its sub
    // kind, a left button record as its type, so that the order between them can be compared at
    // once.
    std::vector<INT32> seen;
    for (const event_record& r : all)
        if (r.type == EVENT_MENU || ((r.type == EVENT_BUTTON_DOWN || r.type == EVENT_BUTTON_UP) &&
                                     r.button.button == EVENT_BUTTON_CODE_LEFT))
            seen.push_back(r.type == EVENT_MENU ? 100 + r.menu.sub_kind : r.type);
    // The release must lie between the loop's two records: after the menu opened, yet before the
    // loop's end is reported.
    EXPECT_EQ(seen, (std::vector<INT32>{EVENT_BUTTON_DOWN, 100 + EVENT_MENU_LOOP_ENTERED, EVENT_BUTTON_UP,
                                        100 + EVENT_MENU_LOOP_LEFT}));
    // The reader no longer counts the button as held, so the next press starts afresh.
    EXPECT_EQ(node->reader->_button_held, 0);
    EXPECT_TRUE(chosen.empty());
}

TEST_F(ContextMenuWindow, ReleasingThePopupMenuBeforeTheClickShowsNothing)
{
    server_hold hold(d);
    ASSERT_TRUE(hold.held);
    const int id = menu_with_items(2);
    factory->find(id);
    factory->attach_menu(EVENT_BUTTON_CODE_RIGHT);
    // Clears the popup menu along with its right button attachment, so the hook has nothing to
    // show and lets the press through.
    factory->release_menu(id);
    INT32 wx, wy, ww, wh;
    ASSERT_TRUE(node->window->get_rect(wx, wy, ww, wh));
    fake(d, wx + ww / 2, wy + wh / 2, 3, node->window->native_window());
    std::vector<event_record> all;
    bool got_button = false;
    const auto end = clock_type::now() + std::chrono::seconds(5);
    // Waits for the press itself, up to 5 s. `all` keeps growing over the rounds and is searched
    // from the start each time.
    while (!got_button && clock_type::now() < end) {
        menu_records(node, all);
        for (const event_record& r : all)
            got_button = got_button || (r.type == EVENT_BUTTON_DOWN && r.button.button == EVENT_BUTTON_CODE_RIGHT);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(got_button) << "the button is an ordinary button again";
    // Looked at only after the press has come through as a record, so a menu that was merely slow
    // to open is not mistaken for none.
    EXPECT_FALSE(menu_window_is_open());
}
