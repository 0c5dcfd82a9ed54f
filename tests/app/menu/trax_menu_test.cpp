// The trax type menu as the application core builds and shows it: the
// group menus, the choice that sets the type, the Fn row that opens it.
#include <gtest/gtest.h>

#include "app/input/param_activate.h"
#include "app/menu/system_context_menu.h"
#include "app/menu/trax_menu.h"
#include "object/param.h"
#include "object/param_focus.h"
#include "tree/trax_sources_fixture.h"
#include "tree/trax_types.h"
#include "tree/traxs.h"

TEST_F(TraxSources, TypeMenuListsTheGroupsAndChoosingSetsTheType)
{
    if (c_system_context_menu_factory::peek_instance())
        c_system_context_menu_factory::release_instance();
    EXPECT_EQ(trax_type_menu_build(), 0);  // no factory
    c_system_context_menu_factory* factory = c_system_context_menu_factory::create_instance();
    ASSERT_NE(factory, nullptr);
    const int root = trax_type_menu_build();
    ASSERT_GT(root, 0);
    const c_system_context_menu* menu = factory->menu(root);
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->item_nb(), TRAX_GROUP_NB);
    EXPECT_EQ(menu->handler(), &c_menu::trax_type) << "the menu's callback";
    const struct {
        INT32 group;
        C_PCHAR name;
        INT32 first_type;
        C_PCHAR first_text;
        INT32 count;
    } rows[] = {
        {0, "Player", 0, "PLAYER_RAW", 2},      {1, "Fn", 2, "SINUS", 13},
        {3, "Multiple", 29, "MULTIPLE_INDEX", 13}, {20, "Break", 159, "BREAK_EQUAL", 14},
        {35, "3D Experimental", -1, nullptr, 0},
    };
    for (const auto& r : rows) {
        const auto& entry = menu->items()[static_cast<size_t>(r.group)];
        EXPECT_EQ(entry.text, r.name);
        const c_system_context_menu* sub = factory->menu(entry.sub_menu);
        ASSERT_NE(sub, nullptr) << r.name;
        EXPECT_EQ(sub->item_nb(), trax_groups[r.group].last - trax_groups[r.group].first + 1);
        if (r.first_text) {
            EXPECT_EQ(sub->item_nb(), r.count) << r.name;
            EXPECT_EQ(sub->items()[0].text, r.first_text);
            EXPECT_EQ(sub->items()[0].command, r.first_type);
        }
    }
    // Choosing "COPY" on the trax in focus sets its type to 18.
    param_focus_set(trax_, trax_->get_param_header());
    trax_->Fn = 2;
    factory->do_command(factory->menu(root)->items()[2].sub_menu, 18);
    EXPECT_EQ(trax_->Fn, 18);
    c_system_context_menu_factory::release_instance();
}

TEST_F(TraxSources, OpeningTheFnRowShowsTheTypeMenuForThatTrax)
{
    if (c_system_context_menu_factory::peek_instance())
        c_system_context_menu_factory::release_instance();
    param_menus_plug();
    const bool edit_was = edit;
    edit = true;
    c_param* fn_row = trax_->_params.get_param_by_name("Fn");
    ASSERT_NE(fn_row, nullptr);
    // Without a menu factory the row is not handled.
    EXPECT_FALSE(param_activate(fn_row, param_action::Open));
    c_system_context_menu_factory* factory = c_system_context_menu_factory::create_instance();
    ASSERT_NE(factory, nullptr);
    param_focus_set(other_, other_->get_param_header());
    // The object takes the activation (the list's own editing is skipped).
    param_activate(fn_row, param_action::Open);
    // The type menu is the popup, and the trax is in focus.
    const int root = factory->popup_id();
    ASSERT_GT(root, 0);
    ASSERT_NE(factory->menu(root), nullptr);
    EXPECT_EQ(factory->menu(root)->item_nb(), TRAX_GROUP_NB);
    EXPECT_EQ(param_focus_get_obj(), trax_);
    // "Math" then "COPY".
    trax_->Fn = 2;
    factory->do_command(factory->menu(root)->items()[2].sub_menu, 18);
    EXPECT_EQ(trax_->Fn, 18);
    // Opened again, the same menu; another row is not the type menu.
    const int menus = factory->menu_count();
    factory->set_popup_menu(nullptr);
    param_activate(fn_row, param_action::Open);
    EXPECT_EQ(factory->popup_id(), root);
    EXPECT_EQ(factory->menu_count(), menus);
    factory->set_popup_menu(nullptr);
    EXPECT_FALSE(trax_->param_action(trax_->_params.get_param_by_name("Output"), param_action::Open));
    EXPECT_FALSE(trax_->param_action(fn_row, param_action::Inc));
    EXPECT_EQ(factory->popup_id(), 0);
    edit = edit_was;
    c_system_context_menu_factory::release_instance();
}
