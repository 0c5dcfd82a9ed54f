// The real program with a show of one layer that updates and draws a blob
// module. The user's script adds one blob each frame and turns on the
// jittered copies (3 a blob) and the box drawing; it prints the module's
// blob count. The log shows 4 blobs, the window shows the drawn boxes around
// the blob's place, and the module draws itself (no fallback line). A double
// Escape quits with status 0. Under an Xvfb of its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

const char* const script =
    "if not E2E then E2E = {} end\n"
    "if not E2E.layer then\n"
    "  local group = qvk.obj.get_from_top_by_class_no_error(\"layers\")\n"
    "  if group then\n"
    "    E2E.layer = qvk.obj.get_branchs_by_class(group, \"layer\")[1]\n"
    "    if E2E.layer then param.set(E2E.layer, \"bdd\", \"bdd_blob\") end\n"
    "  end\n"
    "elseif not E2E.m then\n"
    "  E2E.m = qvk.obj.get_down_by_class_no_error(E2E.layer, \"bdd_blob\")\n"
    "  if E2E.m then\n"
    "    param.set(E2E.m, \"multiply\", 1)\n"
    "    param.set(E2E.m, \"multiply_nb\", 3)\n"
    "    param.set(E2E.m, \"multiply_range_x\", 0.5)\n"
    "    param.set(E2E.m, \"bounding_draw\", 1)\n"
    "  end\n"
    "else\n"
    "  qvk.bdd.add_blob(E2E.m, 7, 0.5, 0.25, 0.4, 0.3)\n"
    "  local n = param.get(E2E.m, \"blob_nb\")\n"
    "  if n ~= E2E.n then\n"
    "    E2E.n = n\n"
    "    qvk.print(\"E2E blobs \" .. tostring(n))\n"
    "  end\n"
    "end\n";

TEST(BlobModuleEndToEnd, ScriptBlobsAreCopiedAndDrawn)
{
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"}, false, true);
    const std::string user = folder.user();
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
               "\tbdd = \"EXTERNAL\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tindex_end = Layer_A ;\n\tLayer_A = ON ;\n\t}\n");
    folder.set_script(script);
    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(quorvel.started());
    // One added blob and its three copies, every frame.
    ASSERT_TRUE(log_shows(quorvel, log, "E2E blobs 4\n", 90)) << tail_of(read_text(log));

    display_connection x(server.name());
    ASSERT_NE(x.get(), nullptr);
    const Window window = x.find_program_window();
    ASSERT_NE(window, 0u);
    int lit = 0, width = 0, height = 0;
    EXPECT_TRUE(wait_until(quorvel, 20, [&] {
        const std::vector<unsigned long> pixels = x.pixels(window, width, height);
        lit = 0;
        for (int y = 0; y < height; ++y)
            for (int px = 0; px < width; ++px)
                if (pixels[static_cast<size_t>(y) * width + px] != 0)
                    ++lit;
        return lit > 20;
    }, 200)) << lit << " pixels lit\n" << tail_of(read_text(log));

    ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 20)) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
    const std::string text = read_text(log);
    EXPECT_EQ(count_of(text, "draw_single() called"), 0) << tail_of(text);
    EXPECT_EQ(count_of(text, "E2E blobs 1\n"), 0) << tail_of(text);
    std::string unimplemented;
    for (size_t at = text.find("not implemented"); at != std::string::npos;
         at = text.find("not implemented", at + 1)) {
        const size_t from = text.rfind('\n', at);
        const std::string line = text.substr(from + 1, text.find('\n', at) - from - 1);
        unimplemented += line + "\n";
    }
    EXPECT_EQ(unimplemented, "");
}

}  // namespace
