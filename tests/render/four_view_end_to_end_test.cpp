// The four-view layout of the real program on the shipped demo: with the
// application's view_type "Four_view" (from the user's application file, or
// set by the main script) the main view takes the upper right quarter and
// the side views "Top" (upper left), "Right" (lower right) and "Front"
// (lower left) the other three. Each side view shows the lit teapot through
// its own orthographic view and its caption in its lower left corner, in the
// overlay's info colour (yellow); the main view shows the teapot and no
// caption. Escape twice ends the program with status 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

struct picture {
    std::vector<unsigned long> pixels;
    int width = 0, height = 0;
    unsigned long at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

int red_of(unsigned long p) { return static_cast<int>((p >> 16) & 255); }
int green_of(unsigned long p) { return static_cast<int>((p >> 8) & 255); }
int blue_of(unsigned long p) { return static_cast<int>(p & 255); }

// The teapot lit by the demo's warm light (orange).
bool teapot(unsigned long p)
{
    return red_of(p) > 120 && red_of(p) > blue_of(p) + 60 && green_of(p) > 40 && blue_of(p) > 20;
}
// The caption's yellow (1, 1, 0); the demo's title (1, 0.85, 0.3) has blue.
bool caption(unsigned long p) { return red_of(p) > 200 && green_of(p) > 200 && blue_of(p) < 40; }

// Pixels of a kind in a box of the picture (pixels, y from the top).
int count_in(const picture& p, int x0, int y0, int x1, int y1, bool (*kind)(unsigned long))
{
    int n = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, p.height); y++)
        for (int x = std::max(x0, 0); x < std::min(x1, p.width); x++)
            n += kind(p.at(x, y)) ? 1 : 0;
    return n;
}

struct quarter {
    const char* name;
    int column, row;  // 0 left / top, 1 right / bottom
    bool captioned;
};
const quarter quarters[] = {
    {"main view", 1, 0, false}, {"Top", 0, 0, true}, {"Right", 1, 1, true}, {"Front", 0, 1, true}};

struct view_count {
    int teapot = 0;
    int caption = 0;
};

view_count counts(const picture& p, const quarter& q)
{
    const int w = p.width / 2, h = p.height / 2;
    const int x0 = q.column * w, y0 = q.row * h;
    view_count c;
    c.teapot = count_in(p, x0, y0, x0 + w, y0 + h, teapot);
    // The lower left corner: where a caption's line stands.
    c.caption = count_in(p, x0, y0 + h - 30, x0 + 80, y0 + h, caption);
    return c;
}

bool every_view_right(const picture& p)
{
    if (p.pixels.empty() || p.pixels.size() != static_cast<size_t>(p.width) * p.height)
        return false;
    for (const quarter& q : quarters) {
        const view_count c = counts(p, q);
        if (c.teapot < 100 || (c.caption > 10) != q.captioned)
            return false;
    }
    return true;
}

struct layout_case {
    const char* name;
    bool by_script;  // the main script sets view_type, else the application's file
};

void PrintTo(const layout_case& c, std::ostream* out)
{
    *out << c.name;
}

class FourViewEndToEnd : public ::testing::TestWithParam<layout_case> {};

TEST_P(FourViewEndToEnd, SideViewsShowTheTeapotAndTheirCaptions)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server({"1280x1024x24"}, false, true);
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy folder(shipped_show::kept);
    ASSERT_TRUE(folder.ok());
    const std::string user = folder.user();
    if (GetParam().by_script) {
        // The demo's own script goes on; the layout is set once the show is
        // loaded.
        const std::string script = user + "/demo/main.lua";
        write_text(script, read_text(script) +
                               "local app = qvk.obj.get_from_top_by_class_no_error(\"app\")\n"
                               "if app and teapot then param.set(app, \"view_type\", 1) end\n");
    } else {
        write_text(user + "/default.app", "app ( Version 0 )\n\t{\n\tview_type = \"Four_view\" ;\n\t}\n");
    }

    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(window_seen(quorvel, server.name(), 90)) << tail_of(read_text(log));
    display_connection x(server.name());
    ASSERT_NE(x.get(), nullptr);

    picture p;
    const auto t0 = clock_type::now();
    while (seconds_since(t0) < 60 && quorvel.running()) {
        p = picture{};
        if (const Window w = x.find_program_window())
            p.pixels = x.pixels(w, p.width, p.height);
        if (every_view_right(p))
            break;
        sleep_ms(250);
    }
    ASSERT_EQ(p.pixels.size(), static_cast<size_t>(p.width) * p.height) << tail_of(read_text(log));
    ASSERT_FALSE(p.pixels.empty()) << tail_of(read_text(log));
    for (const quarter& q : quarters) {
        const view_count c = counts(p, q);
        EXPECT_GE(c.teapot, 100) << q.name << ": teapot pixels";
        if (q.captioned)
            EXPECT_GT(c.caption, 10) << q.name << ": caption pixels";
        else
            EXPECT_LE(c.caption, 10) << q.name << ": caption pixels";
    }

    EXPECT_TRUE(double_escape_until_end(quorvel, server.name(), 30)) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0);
    EXPECT_EQ(count_of(read_text(log), "No cur Cam"), 0);
}

INSTANTIATE_TEST_SUITE_P(Layouts, FourViewEndToEnd,
                         ::testing::Values(layout_case{"FromTheFile", false}, layout_case{"FromTheScript", true}),
                         [](const ::testing::TestParamInfo<layout_case>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
