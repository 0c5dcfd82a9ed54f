// Two real programs on loopback: the first's show holds the image sender
// on its slot 3 (a PNG from another program) with out_bind_dst 7; the
// second's script finds the picture in its own slot 7 and prints it pixel
// by pixel.
#include <gtest/gtest.h>


#include <memory>
#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

// Each start_copy has its own start folder, so the two hubs write_hub() sets up through this path
// never read each other's preference files.
std::string net_folder(const start_copy& folder)
{
    return folder.start() + "/QVKKernel/Dev/QVKUser/net";
}

// The hub with its own host id and link 0 on UDP between the two ports.
void write_hub(const start_copy& folder, INT32 host, const std::string& port, const std::string& peer)
{
    // Both programs run on one machine, so the host id is set by hand and the address is not used
    // for it; the test passes 3 for the sender and 4 for the receiver.
    write_text(net_folder(folder) + "/pref.net", "net ( Version 0 )\n\t{\n\tactive = ON ;\n"
                                                 "\tuse_ip_as_host_id = OFF ;\n\thost_id = " +
                                                     std::to_string(host) + " ;\n\t}\n");
    // port is the program's own port and peer the one it sends to. The two calls below pass the
    // same pair crossed over, (pa, pb) and (pb, pa); with the same order in both, neither hub
    // would send to the port the other listens on.
    write_text(net_folder(folder) + "/pref_0.net_link",
               "net_link ( Version 0 )\n\t{\n\tactive = ON ;\n\tenable = ON ;\n\tdst_ip = \"localhost\" ;\n"
               "\tport_nb = " + port + " ;\n\tport_nb_udp_dst = " + peer + " ;\n\t}\n");
}

}  // namespace

TEST(SendEndToEnd, OneProgramsSlotInTheOthersSlotSeven)
{
    xvfb_server display_a, display_b;
    if (display_a.name().empty() || display_b.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    start_copy a, b;
    ASSERT_TRUE(a.ok());
    ASSERT_TRUE(b.ok());
    // The ports come from two separate calls, so that they differ is checked and not assumed: with
    // equal ports both hubs would claim the same one.
    const INT32 port_a = free_udp_port(), port_b = free_udp_port();
    ASSERT_GT(port_a, 0);
    ASSERT_GT(port_b, 0);
    ASSERT_NE(port_a, port_b);
    const std::string pa = std::to_string(port_a), pb = std::to_string(port_b);
    write_hub(a, 3, pa, pb);
    write_hub(b, 4, pb, pa);

    const std::string user = a.user();
    const std::string png = user + "/six.png";
    // The PNG24: prefix makes ImageMagick write plain 8-bit RGB, where a picture of six colours
    // could otherwise become a palette file. It is no part of the file name, so the check for the
    // file uses png.
    const std::string png24 = "PNG24:" + png;
    // +append joins the three single pixels side by side and -append stacks the two rows, giving 3
    // x 2 pixels with 10,20,30 at the top left and 77,88,99 at the bottom right. The null pointer
    // ends the argument list.
    std::vector<const char*> convert = {"convert", "-size", "1x1", "xc:rgb(10,20,30)", "xc:rgb(200,100,50)",
                                        "xc:rgb(0,255,128)", "+append", "(", "-size", "1x1", "xc:rgb(1,2,3)",
                                        "xc:rgb(250,251,252)", "xc:rgb(77,88,99)", "+append", ")", "-append",
                                        png24.c_str(), nullptr};
    std::string out;
    int code = -1;
    if (system_process_run_capture(convert.data(), out, &code) != 0 || code != 0 || !fs::exists(png))
        QVK_TOOL_MISSING("ImageMagick could not make the picture");
    // Bind_03 fills the sender's slot 3, the slot that image_src = 3 names in the module's file
    // below.
    write_text(user + "/default.image_bind", "bind ( Version 0 )\n\t{\n\tBind_03 = " + png + " ;\n\t}\n");
    // From here the files form a chain by name: the user's bind names the show, the show's bind
    // names grp/fx, its Layer_A leads to fx_a.layer, and that layer's bdd line to
    // fx_a.bdd_img_send. A name changed in one place must change in the next, or the sender is not
    // loaded.
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/send/default\" ;\n\t}\n");
    const std::string show = user + "/shows/send";
    write_text(show + "/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(show + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grp/fx\" ;\n\t}\n");
    write_text(show + "/grp/fx.layers_param", "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\t}\n");
    write_text(show + "/grp/fx_a.layer", "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
                                         "\tbdd = \"bdd_img_send\" ;\n\t}\n");
    write_text(show + "/grp/fx_a.bdd_img_send", "bdd_img_send ( Version 0 )\n\t{\n\tactive = ON ;\n"
                                                "\timage_src = 3 ;\n\tout_bind_dst = 7 ;\n\t}\n");
    const std::string quit_a = a.path() + "/quit.now";
    // The script polls for the file, since io.open gives nil until the test writes it. The sender
    // thus goes on running for as long as the receiver needs.
    a.set_script("local f = io.open(\"" + quit_a + "\", \"r\")\nif f then f:close() qvk.os.exit(false, false) end\n");
    // The size test holds the print back until a 3 x 2 picture is in slot 7. Adding 0.5 makes %d
    // round to the nearest value: 10/255 comes back as 10.5 and prints 10. After 3000 frames the
    // script gives up with a line of its own, so a lost picture shows in the log and not just as a
    // timeout.
    b.set_script(
        "frames = (frames or 0) + 1\n"
        "local function px(x, y)\n"
        "  local r, g, bl = qvk.img.get_color_xy(7, x, y)\n"
        "  return string.format(\"%d %d %d\", r * 255 + 0.5, g * 255 + 0.5, bl * 255 + 0.5)\n"
        "end\n"
        "local w, h = qvk.img.get_size(7)\n"
        "if w == 3 and h == 2 then\n"
        "  qvk.print(\"E2E SLOT 7 \" .. px(0, 0) .. \" / \" .. px(1, 0) .. \" / \" .. px(2, 0) .. \" / \" .. "
        "px(0, 1) .. \" / \" .. px(1, 1) .. \" / \" .. px(2, 1))\n"
        "  qvk.os.exit(false, false)\n"
        "elseif frames > 3000 then\n"
        "  qvk.print(\"E2E NOTHING IN SLOT 7\") qvk.os.exit(false, false)\n"
        "end\n");
    child_process receiver({binary()}, b.start(), b.log(), display_b.name());
    ASSERT_TRUE(receiver.started());
    child_process sender({binary()}, a.start(), a.log(), display_a.name());
    ASSERT_TRUE(sender.started());
    // The result is kept and asserted only after the quit file is written; a failed assertion here
    // would leave the test before the sender was told to stop.
    const bool ended = receiver.wait(180);
    write_text(quit_a, "quit\n");
    ASSERT_TRUE(sender.wait(60)) << tail_of(read_text(a.log()));
    ASSERT_TRUE(ended) << tail_of(read_text(b.log()));
    const std::string text = read_text(b.log());
    EXPECT_EQ(receiver.exit_code(), 0) << tail_of(text);
    EXPECT_EQ(sender.exit_code(), 0) << tail_of(read_text(a.log()));
    // The bank holds a picture from its bottom row up (y 0 is the last row
    // of the file), at the receiver as at the sender.
    const bool top_first = text.find("E2E SLOT 7 10 20 30 / 200 100 50 / 0 255 128 / 1 2 3 / 250 251 252 / 77 88 99") !=
                           std::string::npos;
    // The script prints y 0 first, so the file's lower row, starting 1 2 3, comes before its upper
    // row, starting 10 20 30.
    const bool bottom_first =
        text.find("E2E SLOT 7 1 2 3 / 250 251 252 / 77 88 99 / 10 20 30 / 200 100 50 / 0 255 128") !=
        std::string::npos;
    EXPECT_TRUE(bottom_first) << tail_of(text);
    EXPECT_FALSE(top_first);
}
