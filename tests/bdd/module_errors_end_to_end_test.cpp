// Modules failing at every frame in the real program: two Lumio frames
// asked to open (no HID library here) and two Image Erode Dilate modules
// (no implementation here). Each module's error is said once with its
// object, and its count lines name the message and that object.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

// Sets the four layers' classes, opens the Lumio frames and runs every
// module, then quits after 3 s of program time.
const char* const SCRIPT =
    "E2E = E2E or {}\n"
    "local classes = {\"bdd_lumio\", \"bdd_lumio\", \"bdd_img_erode_dilate\", \"bdd_img_erode_dilate\"}\n"
    "if not E2E.layers then\n"
    "  local group = qvk.obj.get_from_top_by_class_no_error(\"layers\")\n"
    "  local ls = group and qvk.obj.get_branchs_by_class(group, \"layer\")\n"
    "  if ls and #ls >= 4 then\n"
    "    E2E.layers = ls\n"
    "    for i = 1, 4 do param.set(ls[i], \"bdd\", classes[i]) end\n"
    "  end\n"
    "elseif not E2E.t0 then\n"
    "  local m = {}\n"
    "  for i = 1, 4 do m[i] = qvk.obj.get_down_by_class_no_error(E2E.layers[i], classes[i]) end\n"
    "  if m[1] and m[2] and m[3] and m[4] then\n"
    "    for i = 1, 4 do param.set(m[i], \"active\", true) end\n"
    "    param.set(m[1], \"open\", true) param.set(m[2], \"open\", true)\n"
    "    E2E.t0 = qvk.time.get_time_now()\n"
    "  end\n"
    "elseif not E2E.quitting and qvk.time.get_time_now() - E2E.t0 >= 3 then\n"
    "  E2E.quitting = true qvk.print(\"E2E quit\") qvk.os.exit(false, false)\n"
    "end\n";

void write_show(const std::string& user)
{
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    for (const char* layer : {"a", "b", "c", "d"})
        write_text(user + "/shows/show1/grpA/fx_" + layer + ".layer",
                   "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update ;\n\tbdd = \"EXTERNAL\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tindex_end = Layer_D ;\n\tLayer_A = ON ;\n"
               "\tLayer_B = ON ;\n\tLayer_C = ON ;\n\tLayer_D = ON ;\n\t}\n");
}

// The number of the object ("in object (N), ...") said on the line before
// each line in full of `message`, in the order said.
std::vector<std::string> objects_said_before(const std::string& text, const std::string& message)
{
    std::vector<std::string> objects;
    std::istringstream in(text);
    std::string before;
    const std::regex object_line("!!! ERR-> in object \\(([0-9]+)\\)");
    for (std::string line; std::getline(in, line); before = line)
        if (line.find(message) != std::string::npos && line.find(" (repeated ") == std::string::npos) {
            std::smatch m;
            objects.push_back(std::regex_search(before, m, object_line) ? m[1].str() : "<no object line>");
        }
    return objects;
}

}  // namespace

TEST(ModuleErrorsEndToEnd, TwoModulesFailingEveryFrameAreEachSaidWithTheirObjectAndCounted)
{
    QVK_E2E_OPEN(server, folder);
    write_show(folder.user());
    folder.set_script(SCRIPT);
    child_process program({binary()}, folder.start(), folder.log(), server.name());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(wait_until(program, 180, [&] { return !program.running(); })) << tail_of(read_text(folder.log()));
    EXPECT_EQ(program.exit_code(), 0);
    const std::string text = read_text(folder.log());
    ASSERT_EQ(count_of(text, "E2E quit"), 1) << tail_of(text);
    for (const char* message : {"c_bdd_lumio not implemented in x64 for now because of hid.lib",
                                "Unimplemented for now in : "}) {
        SCOPED_TRACE(message);
        // Said once for each module, each after the line of its own object.
        const std::vector<std::string> objects = objects_said_before(text, message);
        ASSERT_EQ(objects.size(), 2u) << tail_of(text);
        EXPECT_NE(objects[0], objects[1]) << tail_of(text);
        // Each object's count lines name the message and that object.
        for (const std::string& object : objects) {
            const std::regex counted(std::string("\n!!! ERR-> ") + message + "[^\n]* \\(repeated [0-9]+ times\\) in object \\(" +
                                     object + "\\)");
            EXPECT_TRUE(std::regex_search(text, counted)) << object << tail_of(text);
        }
    }
}
