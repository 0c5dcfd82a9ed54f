// The real program with a show of two layers that the user's script gives
// the modules that hold their parameters only (the Touch CO panel and the
// Yocto-Puce device), updated and drawn every frame. Their update and
// drawing are their own and empty: the log says each module made and never
// has the module base's line of a module without an update for either
// class. Under an Xvfb of its own; the script quits with status 0.
#include <gtest/gtest.h>

#include <string>

#include "common/class_show.h"
#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

const char* const classes[] = {"bdd_touchco", "bdd_yocto"};

constexpr int CLASS_NB = static_cast<int>(sizeof classes / sizeof classes[0]);

// Frames the modules are updated and drawn for once both are made.
constexpr int FRAMES = 60;

// Once both modules are made, FRAMES more frames, then the end.
std::string group_script()
{
    return class_show_script(classes, CLASS_NB, "",
                             "elseif shown and calls == shown + " + std::to_string(FRAMES) + " then\n"
                             "  qvk.print(\"E2E updated " + std::to_string(FRAMES) + " frames\")\n"
                             "  qvk.os.exit(false, false)\n");
}

// The lines of a log in which the module base's update says it ran for a
// module of class `class_name`, each with its line end (empty when none).
std::string base_update_lines(const std::string& log, const std::string& class_name)
{
    std::string lines;
    size_t from = 0;
    while (from < log.size()) {
        size_t end = log.find('\n', from);
        if (end == std::string::npos)
            end = log.size();
        const std::string line = log.substr(from, end - from);
        if (line.find("c_bdd::update() call with bdd_empty (layer ") != std::string::npos &&
            line.find(", class " + class_name + ")") != std::string::npos)
            lines += line + "\n";
        from = end + 1;
    }
    return lines;
}

}  // namespace

TEST(HardwareModulesEndToEnd, ModulesHoldingParametersOnlyAreUpdatedWithoutTheLineOfAModuleWithoutUpdate)
{
    QVK_E2E_OPEN(server, folder);
    const std::string user = folder.user();
    class_show_write(user, CLASS_NB);
    write_text(user + "/group.lua", group_script());

    child_process quorvel({binary()}, folder.start(), folder.log(), server.name());
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(quorvel.wait(120 * SANITIZER_SLOWER)) << tail_of(read_text(folder.log()));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(folder.log()));
    const std::string log = read_text(folder.log());
    class_show_expect_made(log, classes, CLASS_NB);
    EXPECT_EQ(count_of(log, "E2E updated " + std::to_string(FRAMES) + " frames\n"), 1) << tail_of(log);
    // The base's line (in full, or a count of its repeats) names the layer,
    // then the module's class.
    for (const char* c : classes)
        EXPECT_EQ(base_update_lines(log, c), "") << c;
}
