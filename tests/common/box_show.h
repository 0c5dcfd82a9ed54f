#pragma once
// A user folder whose bound show is one layers group "grpA/fx" of one
// layer Layer_A drawing the "Box" module in the middle of the window, and
// the wait for the window's middle pixel. Shared by the end-to-end runs
// that look at the box's colour.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/quorvel_process.h"
// Last: the X headers define short names.
#include "common/x_window_image.h"

namespace qvk_e2e {

// Writes the show: `layer_rows` follow the layer's "bdd = "Box" ;" (its
// file fx_a.layer); then `group_files`, named from the group's folder (the
// layer's own nodes: fx_a.map, fx_a.ren, ...).
inline void box_show_write(const std::string& user, const std::string& layer_rows,
                           const std::map<std::string, std::string>& group_files = {})
{
    const std::string grp = user + "/shows/show1/grpA/";
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(grp + "fx.layers_param", "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\t}\n");
    write_text(grp + "fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n\tbdd = \"Box\" ;\n" +
                   layer_rows + "\t}\n");
    for (const auto& [name, text] : group_files)
        write_text(grp + name, text);
}

// The box textured from the 2D image bank, whose slot 0 is `picture` of
// the user folder: the layer has its own mapping node of that "tex_use"
// (and the further `map_rows`) and its own texturing node.
inline void textured_box_show_write(const std::string& user, const std::string& picture, const std::string& tex_use,
                                    const std::string& map_rows = "")
{
    write_text(user + "/default.image_bind",
               "bind ( Version 0 )\n\t{\n\tBind_00 = Dev/QVKUser/user/" + picture + " ;\n\t}\n");
    box_show_write(user, "\tuse_mapping = ON ;\n\tuse_texturing = Owner ;\n",
                   {{"fx_a.map", "mapping ( Version 0 )\n\t{\n\ttex_use = \"" + tex_use + "\" ;\n" + map_rows + "\t}\n"}});
}

// The window's middle pixel, read every 300 ms while the program runs,
// until `settled` takes it or `seconds` have passed: the last one read.
inline unsigned long middle_pixel_until(child_process& program, display_connection& x, double seconds,
                                        const std::function<bool(unsigned long)>& settled)
{
    unsigned long middle = 0;
    wait_until(program, seconds, [&] {
        middle = x.middle_pixel();
        return settled(middle);
    }, 300);
    return middle;
}

// Runs the program on the folder of a textured box show: once the bank's
// slot 0 is loaded, the box's middle pixel settles on `middle` within 20 s,
// and Escape twice ends the program with status 0.
inline void expect_textured_box_middle(const start_copy& folder, const std::string& display, unsigned long middle)
{
    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, display);
    ASSERT_TRUE(quorvel.started());
    display_connection x(display);
    ASSERT_NE(x.get(), nullptr);
    ASSERT_TRUE(log_shows(quorvel, log, "bind_img_load_loop() slot 0 : ", 60)) << tail_of(read_text(log));
    const unsigned long seen = middle_pixel_until(quorvel, x, 20, [&](unsigned long p) { return p == middle; });
    EXPECT_EQ(seen, middle) << std::hex << seen << "\n" << tail_of(read_text(log));
    EXPECT_TRUE(double_escape_until_end(quorvel, display, 30));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}

}  // namespace qvk_e2e
