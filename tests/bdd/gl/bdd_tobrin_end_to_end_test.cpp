// The real program with a show whose layer draws the test module: its cross
// lies across the middle of the window, and a model node with size_factor 2
// doubles its width.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

// Width of the lit run across the middle row (first to last lit pixel).
int middle_span(display_connection& x, Window window)
{
    int width = 0, height = 0;
    const std::vector<unsigned long> pixels = x.pixels(window, width, height);
    if (pixels.empty())
        return 0;
    const unsigned long background = pixels[0] & 0xFFFFFF;
    int first = -1, last = -1;
    for (int xx = 0; xx < width; xx++)
        if ((pixels[static_cast<size_t>(height / 2) * width + xx] & 0xFFFFFF) != background) {
            if (first < 0)
                first = xx;
            last = xx;
        }
    return first < 0 ? 0 : last - first + 1;
}

// The span drawn with a model node of the given size factor, once stable.
int span_with_size_factor(const char* factor)
{
    xvfb_server server({"1280x1024x24"}, false, true);
    if (server.name().empty())
        return -1;
    start_copy folder;
    if (!folder.ok())
        return -2;
    const std::string user = folder.user();
    const std::string show = user + "/shows/show1/grpA/";
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(show + "fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tindex_end = Layer_A ;\n\tLayer_A = ON ;\n\t}\n");
    write_text(show + "fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
               "\tbdd = \"bdd_tobrin\" ;\n\tuse_model = ON ;\n\t}\n");
    write_text(show + "fx_a.model", std::string("model ( Version 0 )\n\t{\n\tsize_factor = ") + factor + " ;\n\t}\n");
    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, server.name());
    if (!quorvel.started() || !window_seen(quorvel, server.name(), 60))
        return -3;
    display_connection x(server.name());
    int span = 0, previous = -1;
    wait_until(quorvel, 30, [&] {
        previous = span;
        span = middle_span(x, x.find_program_window());
        return span > 10 && span == previous;
    });
    double_escape_until_end(quorvel, server.name(), 20);
    return span;
}

TEST(BddTobrinEndToEnd, CrossAcrossTheMiddleDoublesWithTheModelSizeFactor)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    const int one = span_with_size_factor("1");
    if (one == -1)
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    ASSERT_GT(one, 10);
    const int two = span_with_size_factor("2");
    ASSERT_GT(two, 10);
    EXPECT_NEAR(static_cast<double>(two) / one, 2.0, 0.15) << one << " then " << two;
}

}  // namespace
