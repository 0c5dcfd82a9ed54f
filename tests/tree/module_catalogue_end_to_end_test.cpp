// The real program with a show of twenty-two layers: the user's script
// gives each layer one of the catalogue's module classes by its registry
// name (GL, hardware, special, image, point, simulation, sound and curve
// classes, the particle, face-tracker and FreeFrame modules among them),
// prints each module it finds made, switches the power master on and
// prints its battery level; the user quits with Escape twice. Every module
// is made, nothing reports an unimplemented method, the FreeFrame module
// without a plug-in file reports it once, the battery text is what the
// machine's power-supply folder says, and the program ends with status 0.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "common/class_show.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"
#include "common/display_required.h"
#include "platform/power_status.h"

namespace {

using namespace qvk_e2e;

const char* const classes[] = {
    "bdd_draw_instance", "bdd_tobrin",    "bdd_cell_draw",  "emotiv",         "bdd_pjlink",
    "bdd_morvessa",      "bdd_web",       "bdd_watchdog",   "bdd_signature",  "bdd_stroke",
    "bdd_voxel",         "bdd_particle",  "bdd_boid",       "bdd_fluid",      "bdd_cell_automata",
    "bdd_whisper",       "bdd_sound",     "bdd_curve_3d",   "bdd_grid_adjustable", "bdd_img_gene",
    "bdd_img_face_tracker", "bdd_ffgl",
};
constexpr int CLASS_NB = static_cast<int>(sizeof classes / sizeof classes[0]);

std::string group_script()
{
    return class_show_script(classes, CLASS_NB,
        "  power = qvk.obj.get_from_top_by_class(\"power_master\")\n"
        "  param.set(power, \"active\", 1)\n",
        "elseif shown and not powered and calls > shown + 50 then\n"
        "  qvk.print(\"E2E battery \" .. param.get_str(power, \"battery_level\") .. \" plugged \" .."
        " param.get_str(power, \"plugged\"))\n"
        "  powered = true\n");
}

}  // namespace

TEST(ModuleCatalogueEndToEnd, ScriptMakesModulesOfTheNewClassesByName)
{
    QVK_E2E_OPEN(server, folder);
    const std::string start = folder.start();
    const std::string user = folder.user();
    const std::string display = server.name();
    class_show_write(user, CLASS_NB);
    write_text(user + "/group.lua", group_script());

    std::string log;
    {
        child_process quorvel({binary()}, start, folder.log(), display);
        ASSERT_TRUE(quorvel.started());
        ASSERT_TRUE(window_seen(quorvel, display, 60)) << tail_of(read_text(folder.log()));
        ASSERT_TRUE(log_shows(quorvel, folder.log(), "E2E battery", 90)) << tail_of(read_text(folder.log()));
        ASSERT_TRUE(double_escape_until_end(quorvel, display, 20)) << tail_of(read_text(folder.log()));
        EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(folder.log()));
        log = read_text(folder.log());
    }
    class_show_expect_made(log, classes, CLASS_NB);
    // The FreeFrame module has no plug-in file: it says so once, however
    // many frames it is updated, and stays inert.
    EXPECT_EQ(count_of(log, "FFGLPluginInstance::Load() no plugin file given"), 1) << tail_of(log);
    EXPECT_EQ(count_of(log, "FFGLPluginInstance::Load()"), 1) << tail_of(log);

    // The battery text as this machine's power-supply folder gives it.
    system_power_status status;
    system_power_status_read(&status);
    char want[64];
    std::snprintf(want, sizeof want, "E2E battery %s", status.battery_percent == 255 ? "2.55" : "");
    if (status.battery_percent == 255) {
        EXPECT_NE(log.find(want), std::string::npos) << tail_of(log);
    } else {
        EXPECT_NE(log.find("E2E battery 0."), std::string::npos) << tail_of(log);
    }
    // Bit 0 of the line status: an unknown status (255) reads as mains.
    const bool plugged = (status.ac_line & 1) != 0;
    EXPECT_NE(log.find(std::string(" plugged ") + (plugged ? "ON" : "OFF")), std::string::npos) << tail_of(log);
}
