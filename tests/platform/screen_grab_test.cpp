// Root-window reads on an Xvfb of the case's own, over MIT-SHM and over
// XGetImage: the painted root's pixels (blue byte first, 32 bits each), a region of a size met before and
// of a new size, the server's lack of a refresh, and a display that cannot
// be opened.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "common/display_required.h"
#include "common/xvfb_server.h"
#include "platform/screen_grab.h"

TEST(ScreenGrab, ReadsThePaintedRoot)
{
    xvfb_server server({"640x480x24"});
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    const std::string paint = "DISPLAY=" + server.name() + " xsetroot -solid '#3060c0'";
    if (std::system(paint.c_str()) != 0)
        QVK_TOOL_MISSING("xsetroot could not paint the root");
    for (const bool shm : {true, false}) {
        screen_grab grab;
        ASSERT_TRUE(grab.open(server.name().c_str(), shm));
        EXPECT_STREQ(grab.device_type(), shm ? "XShm" : "XGetImage");
        EXPECT_EQ(grab.root_width(), 640);
        EXPECT_EQ(grab.root_height(), 480);
        EXPECT_EQ(grab.refresh_hz(), 0) << "Xvfb's mode has no dot clock";
        struct row {
            INT32 x, y, w, h;
        };
        for (const row r : {row{0, 0, 640, 480}, row{10, 20, 64, 32}, row{10, 20, 64, 32}, row{600, 400, 40, 80}}) {
            INT32 stride = 0;
            const UINT8* p = grab.grab(r.x, r.y, r.w, r.h, &stride);
            ASSERT_NE(p, nullptr) << r.w << "x" << r.h << " shm " << shm;
            EXPECT_EQ(stride, r.w * 4);
            const UINT8* last = p + static_cast<size_t>(stride) * (r.h - 1) + (r.w - 1) * 4;
            for (const UINT8* q : {p, last}) {
                EXPECT_EQ(q[0], 0xc0);
                EXPECT_EQ(q[1], 0x60);
                EXPECT_EQ(q[2], 0x30);
            }
        }
        INT32 stride = 0;
        EXPECT_EQ(grab.grab(0, 0, 0, 10, &stride), nullptr) << "an empty region reads nothing";
        grab.close();
        EXPECT_FALSE(grab.is_open());
        EXPECT_EQ(grab.grab(0, 0, 8, 8, &stride), nullptr);
    }
}

TEST(ScreenGrab, DisplayThatCannotBeOpened)
{
    screen_grab grab;
    EXPECT_FALSE(grab.open(":59999"));
    EXPECT_FALSE(grab.is_open());
    EXPECT_EQ(grab.refresh_hz(), 0);
}
