// The real program draws the module a layer chooses: in a show whose layer
// starts without a module, the user's script chooses the class entry "Box"
// (the primitive module, whose own file gives it a centre) and later saves
// the layer. Under its own Xvfb with every frame swapped, the window shows
// the box's pixels where its centre puts it and black around it, no class
// name is unknown, the saved layer names its class and the module's file is
// saved beside it, and the program quits cleanly.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"
#include "common/display_required.h"

using namespace qvk_e2e;

TEST(BddModuleEndToEnd, LayerDrawsTheModuleItsClassNamesAndSavesIt)
{
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"}, false, true);
    const std::string start = folder.start();
    const std::string user = folder.user();

    // Every frame swapped, so that the window shows what is drawn.
    write_text(user + "/default.gol_ui", "gol_ui ( Version 0 )\n\t{\n\tno_erase_force_no_swap = OFF ;\n\t}\n");
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\tlua = ON ;\n\t}\n");
    // The layer starts with no module ("EXTERNAL"); its module file gives the
    // primitive module a centre a quarter of the view to the right.
    write_text(user + "/shows/show1/grpA/fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n\tbdd = \"EXTERNAL\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.bdd_gene", "bdd_gene ( Version 0 )\n\t{\n\tcenter_x = 0.25 ;\n\t}\n");
    // The user's script, run by the group every frame: at frame 10 the
    // layer chooses the class entry "Box"; at frame 40 the layer is saved
    // under another name.
    write_text(user + "/shows/show1/grpA/fx.lua_wrap",
               "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/group.lua\" ;\n\t}\n");
    write_text(user + "/group.lua",
               "frames = (frames or 0) + 1\n"
               "local layer = qvk.obj.get_from_top_by_class(\"layer\")\n"
               "if frames == 10 then param.set(layer, \"bdd\", \"Box\") qvk.print(\"class chosen\") end\n"
               "if frames == 40 then qvk.obj.save(layer, \"" + user + "/saved/fx_b.layer\") qvk.print(\"layer saved\") end\n");

    const std::string log = folder.log();
    child_process quorvel({binary()}, start, log, server.name());
    ASSERT_TRUE(quorvel.started());
    display_connection x(server.name());
    ASSERT_NE(x.get(), nullptr);
    Window window = 0;
    const auto t0 = clock_type::now();
    while (window == 0 && seconds_since(t0) < 60 && quorvel.running()) {
        window = x.find_program_window();
        if (window == 0)
            sleep_ms(50);
    }
    ASSERT_NE(window, 0u) << tail_of(read_text(log));
    ASSERT_TRUE(log_shows(quorvel, log, "layer saved", 60)) << tail_of(read_text(log));
    sleep_ms(500);
    ASSERT_TRUE(quorvel.running()) << tail_of(read_text(log));

    window = x.find_program_window();
    ASSERT_NE(window, 0u);
    int width = 0, height = 0;
    const std::vector<unsigned long> image = x.pixels(window, width, height);
    ASSERT_FALSE(image.empty());
    auto at = [&](double fx, double fy) {
        return image[static_cast<size_t>(fy * (height - 1)) * width + static_cast<size_t>(fx * (width - 1))];
    };
    // The box is seen through the view camera (focal 60, eye 3.33 in front):
    // a unit box at the origin would span about 0.38 to 0.62 of the width;
    // moved right by its centre it spans about 0.44 to 0.68.
    EXPECT_NE(at(0.5, 0.5), 0ul) << "the box's pixel in the middle of the view";
    EXPECT_NE(at(0.65, 0.5), 0ul) << "the box's right part, past where the unmoved box ends";
    EXPECT_EQ(at(0.40, 0.5), 0ul) << "left of the moved box, where the unmoved box would be";
    EXPECT_EQ(at(0.8, 0.5), 0ul) << "right of the box";
    EXPECT_EQ(at(0.01, 0.01), 0ul) << "the cleared frame around the box";
    size_t lit = 0;
    for (unsigned long pixel : image)
        if (pixel != 0)
            lit++;
    EXPECT_GT(lit, image.size() / 50) << "lit pixels of " << image.size();
    EXPECT_LT(lit, image.size()) << "the box does not fill the view";

    std::string text = read_text(log);
    EXPECT_EQ(count_of(text, "don't recognize"), 0) << tail_of(text);
    EXPECT_EQ(count_of(text, "compiling without bdd_gene"), 0) << tail_of(text);

    ASSERT_TRUE(double_escape_until_end(quorvel, server.name(), 10)) << "did not end after the quit\n"
                                                                     << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
    // The saved layer names its class by its entry; the module's file is
    // saved beside it.
    text = read_text(user + "/saved/fx_b.layer");
    EXPECT_NE(text.find("bdd = \"Box\""), std::string::npos) << text;
    text = read_text(user + "/saved/fx_b.bdd_gene");
    EXPECT_NE(text.find("center_x = 0.25"), std::string::npos) << text;
}
