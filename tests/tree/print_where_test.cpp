// Where a line was printed from: the current layer's name.
#include "base/print_fixture.h"
#include "tree/layer_current.h"

// Checks the order get_print_where() falls back in: current layer's name, text from
// set_print_where(), then "Strange place" with a logged error. Each step builds on the state left
// by the one before.
TEST_F(PrintTest, PrintWhere)
{
    const char* saved = get_print_where();
    set_print_where("before rendering");
    EXPECT_STREQ(get_print_where(), "before rendering");

    int layer_object = 0;
    c_layer* layer = reinterpret_cast<c_layer*>(&layer_object);
    layer_current_set(layer, "layer A");
    EXPECT_STREQ(get_print_where(), "layer A");
    // With a layer still current, a null name reads as empty text; the fallback returns only once
    // the layer itself is cleared.
    layer_current_set(layer, nullptr);
    EXPECT_STREQ(get_print_where(), "");
    layer_current_set(nullptr, nullptr);
    EXPECT_STREQ(get_print_where(), "before rendering");

    set_print_where(nullptr);
    CaptureStdout();
    EXPECT_STREQ(get_print_where(), "Strange place");
    GetCapturedStdout();
    EXPECT_EQ(line(1), "!!! ERR-> get_print_where() no layer cur and no str_print_where : this should never happen.");

    set_print_where("picking");
    CaptureStdout();
    print_error_where("bad %d", 1);
    print_verbose_where("slow %d", 2);
    GetCapturedStdout();
    // line(1) is the newest line: the error's place and message, printed first, have moved back to
    // 4 and 3.
    EXPECT_EQ(line(4), "!!! ERR-> # in picking : ");
    EXPECT_EQ(line(3), "!!! ERR-> bad 1");
    EXPECT_EQ(line(2), "### VERBOSE-> # in picking : ");
    EXPECT_EQ(line(1), "### VERBOSE-> slow 2");
    set_print_where(saved);
}
