// The real program with a show of three layers: a radial gradient (64 x 64,
// "RGBA Int8", black to white) in bank slot 3, a water module in slot 5 and
// an image from two functions in slot 6 (its first function's file beside
// the module's, a constant 0.25; alpha off), all from the show's files. The
// user's script reads the slots' pixels and change stamps: the gradient's
// pixels are those of its shape, its stamp stays put once drawn, the
// water's moves every frame; the functions' image holds 64 and alpha 255.
// Colour bars in the image's own channels; a rounded square's rows.
#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "common/case_steps.h"
#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

void write_show(const std::string& user)
{
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tindex_end = \"Layer_C\" ;\n\tLayer_A = ON ;\n"
               "\tLayer_B = ON ;\n\tLayer_C = ON ;\n\tlua = ON ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update ;\n\tbdd = \"Image Gradient\" ;\n"
               "\tbank_2d = 0 ;\n\tbind_2d = 3 ;\n\tbind_2d_offset = 0 ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.image_gradient",
               "bdd_img_gradient ( Version 0 )\n\t{\n\tsize_asked_x = 64 ;\n\tsize_asked_y = 64 ;\n"
               "\tchannel_nb = 4 ;\n\ttype = \"radial\" ;\n\tstart_color_grey = 0 ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_b.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update ;\n\tbdd = \"Image Water\" ;\n"
               "\tbank_2d = 0 ;\n\tbind_2d = 5 ;\n\tbind_2d_offset = 0 ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_c.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update_and_draw ;\n"
               "\tbdd = \"Image from fns\" ;\n\tbank_2d = 0 ;\n\tbind_2d = 6 ;\n\tbind_2d_offset = 0 ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_c.image_proc",
               "bdd_img_proc ( Version 0 )\n\t{\n\tactive = ON ;\n\talpha = OFF ;\n\tsize_pixel_x = 16 ;\n"
               "\tsize_pixel_y = 8 ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_c1.fn3d",
               "fn_3d ( Version 0 )\n\t{\n\toutput_min = 0.25 ;\n\toutput_max = 0.25 ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.lua_wrap",
               "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/look.lua\" ;\n\t}\n");
    write_text(user + "/look.lua",
               "frames = (frames or 0) + 1\n"
               "local function red(x, y)\n"
               "  local r = qvk.img.get_color_xy(3, x, y)\n"
               "  return math.floor((r or -1) * 255 + 0.5)\n"
               "end\n"
               "if frames == 20 then\n"
               "  g0 = qvk.img.get_state_unique(3)\n"
               "  w0 = qvk.img.get_state_unique(5)\n"
               "  qvk.print(\"E2E GRADIENT red \" .. red(32, 32) .. \" \" .. red(0, 0) .. \" \" .. red(0, 32) ..\n"
               "            \" format \" .. tostring(qvk.img.get_format_name(3)))\n"
               "  local r, g, b, a = qvk.img.get_color_xy(6, 3, 2)\n"
               "  local w, h = qvk.img.get_size(6)\n"
               "  qvk.print(\"E2E FNS \" .. w .. \"x\" .. h .. \" \" .. math.floor(r * 255 + 0.5) .. \" \" ..\n"
               "            math.floor(b * 255 + 0.5) .. \" \" .. math.floor(a * 255 + 0.5))\n"
               "end\n"
               "if frames == 30 then\n"
               "  local g1 = qvk.img.get_state_unique(3)\n"
               "  local w1 = qvk.img.get_state_unique(5)\n"
               "  qvk.print(\"E2E GRADIENT stamp \" .. (g1 == g0 and \"kept\" or \"moved\") ..\n"
               "            \" WATER stamp \" .. (w1 ~= w0 and \"moved\" or \"kept\"))\n"
               "  qvk.os.exit(false, false)\n"
               "end\n");
}

}  // namespace

TEST(GradientEndToEnd, AShowDrawsARadialGradientAndRipplesIntoTheBank)
{
    QVK_E2E_OPEN(server, folder);
    write_show(folder.user());
    std::string text;
    ASSERT_NO_FATAL_FAILURE(run_to_clean_end(folder, server.name(), 120, text));
    EXPECT_EQ(count_of(text, "E2E GRADIENT red 5 155 252 format RGBA Int8"), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "E2E GRADIENT stamp kept WATER stamp moved"), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "E2E FNS 16x8 64 64 255"), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "img->get_data() failed"), 0) << tail_of(text);
    EXPECT_EQ(count_of(text, "dst is Null"), 0) << tail_of(text);
}

namespace {

// The colour bars of an Image Gradient of type "colorbar_TV" into an image
// of fewer than four channels: each layer's gradient draws into its own
// bank slot, with the channel count and type of its row.
struct colour_bar_row {
    int slot;
    int channel_nb;
    const char* channel_type;
    const char* bars;  // red, green (and blue with three channels) of the eight bars, left to right
};
const colour_bar_row colour_bar_rows[] = {
    {3, 3, "int8", "111 110 011 010 101 100 001 000"},
    {4, 2, "int8", "11 11 01 01 10 10 00 00"},
    {5, 3, "fp16", "111 110 011 010 101 100 001 000"},
};

}  // namespace

// The program's bank images read back by the user's script: every bar in
// its colour, in as many channels as the image has (never the uninitialised
// memory of a fresh image), and no refusal printed.
TEST(GradientEndToEnd, ColourBarsAreDrawnInTheImagesOwnChannels)
{
    QVK_E2E_OPEN(server, folder);
    const std::string user = folder.user();
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    std::string layers = "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tindex_end = \"Layer_C\" ;\n";
    std::string look = "frames = (frames or 0) + 1\nif frames == 20 then\n";
    for (size_t i = 0; i < std::size(colour_bar_rows); i++) {
        const colour_bar_row& row = colour_bar_rows[i];
        const std::string letter(1, static_cast<char>('a' + i));
        const std::string upper(1, static_cast<char>('A' + i));
        layers += "\tLayer_" + upper + " = ON ;\n";
        write_text(user + "/shows/show1/grpA/fx_" + letter + ".layer",
                   "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update ;\n\tbdd = \"Image Gradient\" ;\n"
                   "\tbank_2d = 0 ;\n\tbind_2d = " + std::to_string(row.slot) + " ;\n\tbind_2d_offset = 0 ;\n\t}\n");
        write_text(user + "/shows/show1/grpA/fx_" + letter + ".image_gradient",
                   "bdd_img_gradient ( Version 0 )\n\t{\n\tsize_asked_x = 64 ;\n\tsize_asked_y = 16 ;\n"
                   "\tchannel_nb = " + std::to_string(row.channel_nb) + " ;\n\tchannel_type = \"" + row.channel_type +
                   "\" ;\n\ttype = \"colorbar_TV\" ;\n\t}\n");
        // The middle pixel of each bar (eight pixels wide).
        look += "  do\n    local bars = {}\n    for k = 0, 7 do\n"
                "      local c = { qvk.img.get_color_xy(" + std::to_string(row.slot) + ", 4 + 8 * k, 8) }\n"
                "      local s = \"\"\n      for i = 1, " + std::to_string(row.channel_nb) + " do\n"
                "        s = s .. math.floor((c[i] or -1) + 0.5)\n      end\n"
                "      bars[#bars + 1] = s\n    end\n"
                "    qvk.print(\"E2E BARS " + std::to_string(row.slot) + " \" .. table.concat(bars, \" \") ..\n"
                "              \" format \" .. tostring(qvk.img.get_format_name(" + std::to_string(row.slot) + ")))\n"
                "  end\n";
    }
    write_text(user + "/shows/show1/grpA/fx.layers_param", layers + "\tlua = ON ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.lua_wrap",
               "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/look.lua\" ;\n\t}\n");
    write_text(user + "/look.lua", look + "  qvk.os.exit(false, false)\nend\n");
    std::string text;
    ASSERT_NO_FATAL_FAILURE(run_to_clean_end(folder, server.name(), 120, text));
    for (const colour_bar_row& row : colour_bar_rows) {
        SCOPED_TRACE(std::to_string(row.channel_nb) + " channels " + row.channel_type);
        EXPECT_EQ(count_of(text, "E2E BARS " + std::to_string(row.slot) + " " + row.bars + " format "), 1)
            << tail_of(text);
    }
    EXPECT_EQ(count_of(text, "implemented only for"), 0) << tail_of(text);
    EXPECT_EQ(count_of(text, "img->get_data() failed"), 0) << tail_of(text);
}

// A rounded square of the first kind (16 x 16, black to white, the inner
// rectangle the middle half): across the rectangle a row ramps back up to
// the stop colour at the centre columns, the fold mirroring the distance
// inside it; a band row above it holds one colour over the rectangle's
// width.
TEST(GradientEndToEnd, TheRoundedSquareRampsBackUpInsideItsInnerRectangle)
{
    QVK_E2E_OPEN(server, folder);
    const std::string user = folder.user();
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\tlua = ON ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_bdd = update ;\n\tbdd = \"Image Gradient\" ;\n"
               "\tbank_2d = 0 ;\n\tbind_2d = 3 ;\n\tbind_2d_offset = 0 ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.image_gradient",
               "bdd_img_gradient ( Version 0 )\n\t{\n\tsize_asked_x = 16 ;\n\tsize_asked_y = 16 ;\n"
               "\tchannel_nb = 4 ;\n\ttype = \"radial_square_rounded\" ;\n\tstart_color_grey = 0 ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.lua_wrap",
               "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/look.lua\" ;\n\t}\n");
    write_text(user + "/look.lua",
               "frames = (frames or 0) + 1\n"
               "if frames == 20 then\n"
               "  local function reds(y)\n"
               "    local s = {}\n"
               "    for x = 4, 8 do\n"
               "      local r = qvk.img.get_color_xy(3, x, y)\n"
               "      s[#s + 1] = math.floor((r or -1) * 255 + 0.5)\n"
               "    end\n"
               "    return table.concat(s, \" \")\n"
               "  end\n"
               "  qvk.print(\"E2E ROUNDED across \" .. reds(7) .. \" band \" .. reds(3))\n"
               "  qvk.os.exit(false, false)\n"
               "end\n");
    std::string text;
    ASSERT_NO_FATAL_FAILURE(run_to_clean_end(folder, server.name(), 120, text));
    EXPECT_EQ(count_of(text, "E2E ROUNDED across 32 96 160 224 224 band 32 32 32 32 32"), 1) << tail_of(text);
}
