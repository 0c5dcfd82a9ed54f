// The real program with a show of eight layers: the user's script gives
// each layer one of the image and touch module classes by its registry name
// (gradient, functions image, water, contour, camera multitouch, TUIO, blob,
// blob tracking), then prints each module it finds made; the user quits with
// Escape twice. Every module is made, nothing is reported unrecognised or
// unimplemented, and the program ends with status 0.
#include <gtest/gtest.h>

#include <string>

#include "common/class_show.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"
#include "common/display_required.h"

namespace {

using namespace qvk_e2e;

const char* const classes[] = {
    "bdd_img_gradient", "bdd_img_proc", "bdd_img_water", "bdd_img_contour",
    "bdd_img_cv_multitouch", "bdd_tuio", "bdd_blob", "bdd_blob_tracking",
};

constexpr int CLASS_NB = static_cast<int>(sizeof classes / sizeof classes[0]);

std::string group_script()
{
    return class_show_script(classes, CLASS_NB,
        "",
        "  qvk.print(\"E2E shown\")\n");
}

}  // namespace

TEST(ImageTouchClassesEndToEnd, ScriptMakesTheImageAndTouchModulesByName)
{
    QVK_E2E_OPEN(server, folder);
    const std::string user = folder.user();
    const std::string display = server.name();
    class_show_write(user, CLASS_NB);
    write_text(user + "/group.lua", group_script());

    std::string log;
    {
        child_process quorvel({binary()}, folder.start(), folder.log(), display);
        ASSERT_TRUE(quorvel.started());
        ASSERT_TRUE(window_seen(quorvel, display, 60)) << tail_of(read_text(folder.log()));
        ASSERT_TRUE(log_shows(quorvel, folder.log(), "E2E shown", 90)) << tail_of(read_text(folder.log()));
        ASSERT_TRUE(double_escape_until_end(quorvel, display, 20)) << tail_of(read_text(folder.log()));
        EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(folder.log()));
        log = read_text(folder.log());
    }
    class_show_expect_made(log, classes, CLASS_NB);
}
