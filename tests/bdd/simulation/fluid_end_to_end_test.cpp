// The real program with a fluid layer drawing into bank slot 3 and a box
// layer textured from slot 3: before the mouse moves the picture holds no
// dye; a mouse move across the view leaves coloured pixels in slot 3 (read
// by a user script) and on the box in the window. A touch dragged over a
// blob-tracking layer leaves dye through the fluid's blob brush. An RGB
// picture without alpha, read into the fluid's source slot, leaves dye too.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

// Pixels of the window with a strong colour (not grey, not black).
int coloured(const std::vector<unsigned long>& image)
{
    int n = 0;
    for (unsigned long p : image) {
        const int r = static_cast<int>((p >> 16) & 0xFF), g = static_cast<int>((p >> 8) & 0xFF),
                  b = static_cast<int>(p & 0xFF);
        const int hi = std::max(r, std::max(g, b)), lo = std::min(r, std::min(g, b));
        n += hi > 60 && hi - lo > 40;
    }
    return n;
}

// The user script's lines: every 10 frames, the coloured pixels of slot 3
// (1 in 4 rows and columns), printed as "E2E <head>SLOT3 <width> <count>";
// head is a Lua text expression.
std::string slot3_count_script(const std::string& head = "\"\"")
{
    return "frames = (frames or 0) + 1\n"
           "if frames % 10 == 0 then\n"
           "  local w, h = qvk.img.get_size(3)\n"
           "  local n = 0\n"
           "  if w and w > 0 then\n"
           "    for y = 0, h - 1, 4 do for x = 0, w - 1, 4 do\n"
           "      local r, g, b = qvk.img.get_color_xy(3, x, y)\n"
           "      if math.max(r, g, b) > 0.3 then n = n + 1 end\n"
           "    end end\n"
           "  end\n"
           "  qvk.print(\"E2E \" .. " + head + " .. \"SLOT3 \" .. tostring(w) .. \" \" .. n)\n"
           "end\n";
}

}  // namespace

TEST(FluidEndToEnd, MouseMoveLeavesDyeInTheSlotAndOnScreen)
{
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"}, false, true);
    const std::string user = folder.user();
    const std::string log = folder.log();
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/fl/default\" ;\n\t}\n");
    const std::string show = user + "/shows/fl";
    write_text(show + "/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(show + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grp/fx\" ;\n\t}\n");
    write_text(show + "/grp/fx.layers_param", "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tindex_end = \"Layer_B\" ;\n"
                                              "\tLayer_A = ON ;\n\tLayer_B = ON ;\n\t}\n");
    write_text(show + "/grp/fx_a.layer", "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
                                         "\tbdd = \"bdd_fluid\" ;\n\t}\n");
    write_text(show + "/grp/fx_a.bdd_fluid", "bdd_fluid ( Version 0 )\n\t{\n\tsmoke_src = OFF ;\n\timage_src = OFF ;\n"
                                             "\tgradient_src = OFF ;\n\tfade_speed = 0.01 ;\n"
                                             "\tinject_color_factor = 100 ;\n\timage_dst_bind = 3 ;\n\t}\n");
    write_text(show + "/grp/fx_b.layer", "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
                                         "\tbdd = \"Box\" ;\n\tbank_2d = 0 ;\n\tbind_2d = 3 ;\n\tbind_2d_offset = 0 ;\n"
                                         "\tuse_mapping = ON ;\n\tuse_texturing = Owner ;\n\t}\n");
    write_text(show + "/grp/fx_b.map", "mapping ( Version 0 )\n\t{\n\ttex_use = \"2D\" ;\n\t}\n");
    folder.set_script(slot3_count_script());
    child_process program({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(program.started());
    display_connection x(server.name());
    ASSERT_NE(x.get(), nullptr);
    ASSERT_TRUE(log_shows(program, log, "E2E SLOT3 128 0", 90)) << tail_of(read_text(log));
    Window win = 0;
    int w = 0, h = 0;
    std::vector<unsigned long> before;
    const auto t0 = clock_type::now();
    while ((win = x.find_program_window()) == 0 || (before = x.pixels(win, w, h)).empty()) {
        ASSERT_LT(seconds_since(t0), 30) << "no window";
        sleep_ms(200);
    }
    const int start = coloured(before);
    // Across the middle of the view, a step every few frames.
    bool seen_slot = false, seen_screen = false;
    int after = 0;
    for (int pass = 0; pass < 6 && !(seen_slot && seen_screen); pass++) {
        for (int i = 0; i <= 24; i++) {
            const int px = w / 5 + (3 * w / 5) * i / 24, py = h / 2 + (pass % 2 ? h / 8 : -h / 8) * i / 24;
            xdotool(server.name(), {"mousemove", "--window", std::to_string(win), std::to_string(px),
                                    std::to_string(py)});
            sleep_ms(30);  // pacing: the moves spread over frames
        }
        const std::string text = read_text(log);
        const size_t at = text.rfind("E2E SLOT3 128 ");
        seen_slot = at != std::string::npos && std::stoi(text.substr(at + 14)) > 3;
        after = coloured(x.pixels(win, w, h));
        seen_screen = after > start + 50;
    }
    EXPECT_TRUE(seen_slot) << tail_of(read_text(log));
    EXPECT_TRUE(seen_screen) << start << " -> " << after;
    EXPECT_TRUE(double_escape_until_end(program, server.name(), 30));
    EXPECT_EQ(program.exit_code(), 0) << tail_of(read_text(log));
}

// The blob brush: layer A's blob tracking takes the mouse as a touch, layer
// B's fluid (its mouse brush off) injects at the tracked blobs. Moving the
// mouse without a button leaves slot 3 clean; dragging with the left button
// leaves dye in it.
TEST(FluidEndToEnd, DraggedTouchOfTheTrackerLeavesDye)
{
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"}, false, true);
    const std::string user = folder.user();
    const std::string log = folder.log();
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/fl/default\" ;\n\t}\n");
    const std::string show = user + "/shows/fl";
    write_text(show + "/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(show + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grp/fx\" ;\n\t}\n");
    write_text(show + "/grp/fx.layers_param", "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tindex_end = \"Layer_B\" ;\n"
                                              "\tLayer_A = ON ;\n\tLayer_B = ON ;\n\t}\n");
    write_text(show + "/grp/fx_a.layer", "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
                                         "\tbdd = \"bdd_blob_tracking\" ;\n\t}\n");
    write_text(show + "/grp/fx_a.bdd_blob_tracking",
               "bdd_blob_tracking ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_mouse = ON ;\n\t}\n");
    write_text(show + "/grp/fx_b.layer", "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
                                         "\tbdd = \"bdd_fluid\" ;\n\t}\n");
    write_text(show + "/grp/fx_b.bdd_fluid", "bdd_fluid ( Version 0 )\n\t{\n\tsmoke_src = OFF ;\n\timage_src = OFF ;\n"
                                             "\tgradient_src = OFF ;\n\tinject_mouse = OFF ;\n\tinject_blob = ON ;\n"
                                             "\tfade_speed = 0.01 ;\n\tinject_color_factor = 100 ;\n"
                                             "\timage_dst_bind = 3 ;\n\t}\n");
    folder.set_script(
        "frames = (frames or 0) + 1\n"
        "if frames % 10 == 0 then\n"
        "  local w, h = qvk.img.get_size(3)\n"
        "  local n = 0\n"
        "  if w and w > 0 then\n"
        "    for y = 0, h - 1 do for x = 0, w - 1 do\n"
        "      local r, g, b = qvk.img.get_color_xy(3, x, y)\n"
        "      if math.max(r, g, b) > 0.3 then n = n + 1 end\n"
        "    end end\n"
        "  end\n"
        "  qvk.print(\"E2E SLOT3 \" .. tostring(w) .. \" \" .. n)\n"
        "end\n");
    child_process program({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(program.started());
    display_connection x(server.name());
    ASSERT_NE(x.get(), nullptr);
    ASSERT_TRUE(log_shows(program, log, "E2E SLOT3 128 0", 90)) << tail_of(read_text(log));
    Window win = 0;
    const auto t0 = clock_type::now();
    while ((win = x.find_program_window()) == 0) {
        ASSERT_LT(seconds_since(t0), 30) << "no window";
        sleep_ms(200);
    }
    int w = 0, h = 0;
    ASSERT_FALSE(x.pixels(win, w, h).empty());
    auto sweep = [&](int pass) {
        for (int i = 0; i <= 24; i++) {
            const int px = w / 5 + (3 * w / 5) * i / 24, py = h / 2 + (pass % 2 ? h / 8 : -h / 8) * i / 24;
            xdotool(server.name(), {"mousemove", "--window", std::to_string(win), std::to_string(px),
                                    std::to_string(py)});
            sleep_ms(30);  // pacing: the moves spread over frames
        }
    };
    auto slot_dye = [&] {
        const std::string text = read_text(log);
        const size_t at = text.rfind("E2E SLOT3 128 ");
        return at == std::string::npos ? -1 : std::stoi(text.substr(at + 14));
    };
    // Without a button the tracker holds no blob.
    sweep(0);
    const int lines = count_of(read_text(log), "E2E SLOT3 128 ");
    ASSERT_TRUE(wait_until(program, 20, [&] { return count_of(read_text(log), "E2E SLOT3 128 ") > lines + 1; }, 100));
    EXPECT_EQ(slot_dye(), 0) << tail_of(read_text(log));
    bool seen = false;
    for (int pass = 1; pass < 6 && !seen; pass++) {
        xdotool(server.name(), {"mousedown", "1"});
        sweep(pass);
        xdotool(server.name(), {"mouseup", "1"});
        const int now = count_of(read_text(log), "E2E SLOT3 128 ");
        wait_until(program, 20, [&] { return count_of(read_text(log), "E2E SLOT3 128 ") > now + 1; }, 100);
        seen = slot_dye() > 3;
    }
    EXPECT_TRUE(seen) << tail_of(read_text(log));
    EXPECT_TRUE(double_escape_until_end(program, server.name(), 30));
    EXPECT_EQ(program.exit_code(), 0) << tail_of(read_text(log));
}

// The image source over a picture of three channels: a 24-bit TGA read into
// slot 5 by the user's script, the fluid (mouse brush and smoke off) taking
// it as its source image; its picture in slot 3 fills with dye.
TEST(FluidEndToEnd, RgbPictureWithoutAlphaLeavesDye)
{
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"}, false, true);
    const std::string user = folder.user();
    const std::string log = folder.log();
    std::string tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 0, 16, 0, 24, 0};
    for (int i = 0; i < 256; i++)
        tga += std::string{char(255), char(200), char(40)};  // blue, green, red
    write_text(user + "/source.tga", tga);
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/fl/default\" ;\n\t}\n");
    const std::string show = user + "/shows/fl";
    write_text(show + "/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(show + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grp/fx\" ;\n\t}\n");
    write_text(show + "/grp/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\t}\n");
    write_text(show + "/grp/fx_a.layer", "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
                                         "\tbdd = \"bdd_fluid\" ;\n\t}\n");
    write_text(show + "/grp/fx_a.bdd_fluid", "bdd_fluid ( Version 0 )\n\t{\n\tsmoke_src = OFF ;\n\tinject_color = OFF ;\n"
                                             "\tgradient_src = OFF ;\n\timage_src = ON ;\n\timage_src_bind = 5 ;\n"
                                             "\tfade_speed = 0.01 ;\n"
                                             "\timage_dst_bind = 3 ;\n\t}\n");
    // Slot 5 read once; with the dyed pixels of slot 3, the format of slot 5.
    folder.set_script("if not READ then READ = true qvk.img.read(5, \"" + user + "/source.tga\") end\n" +
                      slot3_count_script("\"SOURCE \" .. tostring(qvk.img.get_format_name(5)) .. \" \""));
    child_process program({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(log_shows(program, log, " SLOT3 128 ", 90)) << tail_of(read_text(log));
    // The dye builds up frame after frame: most of the sampled pixels lit.
    int dyed = 0;
    const bool seen = wait_until(program, 30, [&] {
        const std::string text = read_text(log);
        const size_t at = text.rfind(" SLOT3 128 ");
        dyed = at == std::string::npos ? 0 : std::stoi(text.substr(at + 11));
        return dyed > 500;
    });
    const std::string text = read_text(log);
    EXPECT_TRUE(seen) << dyed << "\n" << tail_of(text);
    EXPECT_EQ(text.find("E2E SOURCE RGBA"), std::string::npos) << "the source is a picture of three channels\n"
                                                               << tail_of(text);
    EXPECT_TRUE(double_escape_until_end(program, server.name(), 30));
    EXPECT_EQ(program.exit_code(), 0) << tail_of(read_text(log));
}
