// The real program with a show whose points module names a tracking file
// that is not there. The module says it can't open it, plays nothing, and
// keeps the name: the user's script saves the layer, and the saved module
// file names the same tracking file. A double Escape quits with status 0.
// Under an Xvfb of its own.
#include <gtest/gtest.h>

#include <string>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

// The line of `text` that holds `key`, or "".
std::string line_with(const std::string& text, const std::string& key)
{
    const size_t at = text.find(key);
    if (at == std::string::npos)
        return "";
    const size_t from = text.rfind('\n', at);
    const size_t to = text.find('\n', at);
    return text.substr(from == std::string::npos ? 0 : from + 1,
                       (to == std::string::npos ? text.size() : to) - (from == std::string::npos ? 0 : from + 1));
}

}  // namespace

TEST(TrackingNameEndToEnd, AMissingTrackingFileIsSavedByItsName)
{
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"}, false, true);
    const std::string user = folder.user();
    const std::string track = user + "/tracks/late_track.txt";
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
               "\tbdd = \"bdd_point\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.bdd_point",
               "bdd_point ( Version 0 )\n\t{\n\tnet_receive = OFF ;\n\ttracking_file = \"" + track +
                   "\" ;\n\t}\n");
    folder.set_script("frames = (frames or 0) + 1\n"
                      "if frames == 20 then\n"
                      "  local m = qvk.obj.get_from_top_by_class_no_error(\"bdd_point\")\n"
                      "  local layer = qvk.obj.get_from_top_by_class_no_error(\"layer\")\n"
                      "  if m and layer then\n"
                      "    qvk.print(\"E2E dots \" .. tostring(qvk.bdd.get_point_nb(m)))\n"
                      "    qvk.obj.save(layer, \"" + user + "/saved/fx_b.layer\")\n"
                      "    qvk.print(\"E2E layer saved\")\n"
                      "  else\n"
                      "    qvk.print(\"E2E no module\")\n"
                      "  end\n"
                      "end\n");
    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(quorvel.started());
    ASSERT_TRUE(log_shows(quorvel, log, "E2E layer saved", 90)) << tail_of(read_text(log));
    ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 20)) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));

    const std::string text = read_text(log);
    EXPECT_GE(count_of(text, "bdd_point, error opening tracking file"), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "E2E dots 0\n"), 1) << tail_of(text);
    const std::string saved = read_text(user + "/saved/fx_b.bdd_point");
    const std::string row = line_with(saved, "tracking_file");
    EXPECT_NE(row.find("late_track.txt"), std::string::npos) << saved;
}
