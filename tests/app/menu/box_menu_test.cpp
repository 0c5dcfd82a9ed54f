// Boxes settle the pending context-menu attachments first.
#include "base/box_fixture.h"
#include "app/menu/system_context_menu.h"

TEST_F(BoxTest, BoxesSettlePendingMenuAttachments)
{
    context_menu_box_plug();  // as the program's start does
    c_system_context_menu_factory* factory = c_system_context_menu_factory::create_instance();
    ASSERT_NE(factory, nullptr);
    int id = c_system_context_menu::create_ptr([](int) {});
    ASSERT_GT(id, 0);
    CaptureStdout();
    factory->find(id + 1000);   // no active menu now
    ASSERT_EQ(factory->active_id(), 0);
    factory->attach_set(4, id);
    print_good_news_box("attached");
    GetCapturedStdout();
    EXPECT_EQ(factory->attach_get(4), -1);
    EXPECT_EQ(factory->active_id(), id);
    c_system_context_menu_factory::release_instance();
}
