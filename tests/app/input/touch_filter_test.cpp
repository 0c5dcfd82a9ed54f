// The pre-filter's touch path: the window's touch messages reach the touch
// master once the start has plugged it.
#include <gtest/gtest.h>

#include "app/app_settings.h"
#include "app/input/message_trace.h"
#include "base/print_probe.h"
#include "object/object_model_fixture.h"
#include "object/root.h"
#include "platform/touch_input.h"
#include "ui/multitouch_master.h"

namespace {

// The start's plug sends the window's touch messages to the touch master:
// a message whose handle names inputs becomes the master's touches, and the
// pre-filter takes it (no trace line).
class TouchThroughTheFilter : public object_model_test {};

}  // namespace

TEST_F(TouchThroughTheFilter, ATouchMessageBecomesTheMastersTouches)
{
    const bool saved_trace = verbose_event_sys;
    verbose_event_sys = true;
    message_filter_touch = nullptr;
    print_probe untaken;
    EXPECT_EQ(window_message_filter(0, TOUCH_MESSAGE, 1, 1), 0) << "nothing plugged";
    EXPECT_TRUE(untaken.has("event event WM_TOUCH"));
    window_message_touch_plug();
    EXPECT_EQ(window_message_filter(0, TOUCH_MESSAGE, 1, 1), 0) << "no master";
    c_root::pref_node();
    c_multitouch_master::create_instance();
    c_multitouch_master* master = c_multitouch_master::instance;
    ASSERT_NE(master, nullptr);
    master->_active = 1;
    touch_input_record input;
    input.id = 9;
    input.flags = TOUCH_INPUT_DOWN;
    const INT64 handle = touch_input_keep(&input, 1);
    print_probe taken;
    EXPECT_NE(window_message_filter(0, TOUCH_MESSAGE, 1, handle), 0);
    EXPECT_EQ(master->blob_nb, 1);
    EXPECT_FALSE(taken.has("event event WM_TOUCH")) << "a taken message is not traced";
    delete master;
    EXPECT_EQ(c_multitouch_master::instance, nullptr);
    EXPECT_EQ(window_message_filter(0, TOUCH_MESSAGE, 1, handle), 0);
    message_filter_touch = nullptr;
    verbose_event_sys = saved_trace;
}
