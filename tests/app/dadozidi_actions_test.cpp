// The overlay preferences as the program's actions switch them: each action
// and the row bound to the same switch change together.
#include <gtest/gtest.h>

#include "app/action.h"
#include "object/param.h"
#include "ui/dadozidi.h"
#include "ui/dadozidi_fixture.h"

TEST_F(Dadozidi, ActionsAndRowsShareTheSwitches)
{
    c_dadozidi* obj = make();
    ASSERT_NE(obj, nullptr);
    struct {
        INT32 action;
        const char* row;
    } cases[] = {{165, "Draw_Focus"}, {166, "Draw_Info"}, {167, "Draw_Curve"}, {168, "draw_focus_lua"},
                 {169, "draw_info_lua"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        c_param* p = param(obj, c.row);
        const bool before = p->get_value_as_bool();
        do_action(c.action);
        EXPECT_EQ(p->get_value_as_bool(), !before);
    }
}
