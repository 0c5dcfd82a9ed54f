// The real program shows a Text 3D module on DejaVu Sans: under its own
// Xvfb, a show whose font bank names the font and whose layer takes
// "Text 3D" from a user script. The script makes it a polygon font facing the view, aligned left, and sets
// generate_trig with generate_index 7: the generator gen07 of the user's
// "generate" folder prints two lines, which become the module's text; its
// width turns positive and the text's pixels light the window right of and
// below the origin, where nothing was drawn before. A second show names a
// distance-field font (a ".json" description with its page image) in the
// font bank: the module, left at type "FONT_TEXTURE", draws "ab" as a
// distance-field text centred on the origin. A double Escape quits with
// status 0.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/case_steps.h"
#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/x_window_image.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

// The first test writes this path into the font bank and later expects the module to report the
// same string as its font_name. It asserts the file exists up front, so a machine without DejaVu
// Sans stops there and not in a vague pixel mismatch later.
constexpr const char* SANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Lit pixels of the quarter right of and below the window's middle.
int lit_quarter(const std::vector<unsigned long>& pixels, int width, int height)
{
    // Rows start an eighth of the height above the middle, because letters standing on a baseline
    // at the origin rise above it: with a height of 800 the rows run from 300 to 799. The mask
    // keeps the 24 colour bits, so a pixel with only its top byte set stays dark.
    int n = 0;
    for (int y = height / 2 - height / 8; y < height; ++y)
        for (int x = width / 2; x < width; ++x)
            n += (pixels[static_cast<size_t>(y) * width + x] & 0xffffff) != 0;
    return n;
}

// Two stages, held apart by a file. The script first brings up an empty text module and logs its
// width, then waits until go_file exists, so the picture taken in between surely shows the module
// without text. Creating the file lets the script trigger the generator.
TEST(BddTextEndToEnd, GeneratedTwoLinesBecomeTheTextAndAreDrawn)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    ASSERT_TRUE(fs::exists(SANS)) << SANS;
    xvfb_server server({"1280x1024x24"}, false, true);
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    const std::string display = server.name();
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string user = folder.user();
    const std::string go_file = folder.path() + "/go";

    // The file's number has to match the generate_index the script sets: 7 selects gen07. Its
    // output holds two newline-ended lines, which the script later looks for in the module's text.
    write_text(user + "/generate/gen07", "#!/bin/sh\nprintf 'alpha line\\nbeta line\\n'\n");
    // A script started through its #! line needs the execute bit, which an ordinary written file
    // lacks.
    chmod((user + "/generate/gen07").c_str(), 0755);
    // Slot 1 is the slot a new text module uses, and the script never sets a font, so moving the
    // entry to another slot would leave the module without this font.
    write_text(user + "/default.font_bind",
               std::string("bind ( Version 0 )\n\t{\n\tBind_01 = \"") + SANS + "\" ;\n\t}\n");
    // The files below form a chain: this bind names the show's stem, the show's own bind names the
    // layer group's stem grpA/fx, and the fx_a files hold the nodes of Layer_A. Renaming one stem
    // means changing the string that points to it too.
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\tlua = ON ;\n\t}\n");
    // The layer begins with the module "EXTERNAL"; the script swaps in "Text 3D" at frame 5. A
    // bdd_text object can be looked up only after that, which is why its parameters wait until
    // frame 15.
    write_text(user + "/shows/show1/grpA/fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_rendering = ON ;\n\tuse_bdd = update_and_draw ;\n"
               "\tbdd = \"EXTERNAL\" ;\n\t}\n");
    // With "ALWAYS" the depth comparison passes whatever the depth buffer holds, so earlier depth
    // values cannot hide the text.
    write_text(user + "/shows/show1/grpA/fx_a.ren",
               "rendering ( Version 0 )\n\t{\n\tdepth = ON ;\n\tdepth_test = \"ALWAYS\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.lua_wrap",
               "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/text.lua\" ;\n\t}\n");
    // The globals frames, asked and told live on between runs of the script: frames counts the
    // runs, asked makes the trigger a single event, told limits the result line to one. The index
    // is set before the trigger, so whoever sees the trigger finds 7 in place. The result line
    // waits for both a text and a positive width, because the width is worked out by a draw and
    // can lag behind the text.
    write_text(user + "/text.lua",
               "frames = (frames or 0) + 1\n"
               "local function exists(p) local f = io.open(p, 'r') if f then f:close() return true end return false end\n"
               "local function tx() return qvk.obj.get_from_top_by_class(\"bdd_text\") end\n"
               "if frames == 5 then param.set(qvk.obj.get_from_top_by_class(\"layer\"), \"bdd\", \"Text 3D\") end\n"
               "if frames == 15 then\n"
               "  param.set(tx(), \"type\", 5)\n"
               "  param.set(tx(), \"axe\", 2)\n"
               "  param.set(tx(), \"alignment\", 0)\n"
               "  qvk.print(\"E2E text empty width=\" .. param.get(tx(), \"width\"))\n"
               "end\n"
               "if not asked and frames > 15 and exists('" + go_file + "') then\n"
               "  asked = true\n"
               "  param.set(tx(), \"generate_index\", 7)\n"
               "  param.set(tx(), \"generate_trig\", 1)\n"
               "end\n"
               "if asked and not told then\n"
               "  local s = param.get(tx(), \"text\")\n"
               "  local w = param.get(tx(), \"width\")\n"
               "  if s ~= nil and s ~= \"\" and w > 0 then\n"
               "    told = true\n"
               "    qvk.print(\"E2E text alpha=\" .. tostring(string.find(s, \"alpha line\\n\", 1, true) == 1) ..\n"
               "      \" beta=\" .. tostring(string.find(s, \"beta line\", 1, true) ~= nil) ..\n"
               "      \" font=\" .. param.get(tx(), \"font_name\") .. \" width_positive=\" .. tostring(w > 0))\n"
               "  end\n"
               "end\n");

    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, display);
    display_connection x(display);
    Window window = 0;
    // A fatal gtest failure inside a helper only leaves the helper, so the macro is needed to stop
    // the test here; otherwise it would go on with window still 0.
    ASSERT_NO_FATAL_FAILURE(window_after(quorvel, x, log, "E2E text empty", 60, window));
    int w = 0, h = 0;
    // This picture must be taken before go_file is written; afterwards the generated text could
    // already be in it.
    std::vector<unsigned long> before = x.pixels(window, w, h);
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(lit_quarter(before, w, h), 0) << "an empty text draws nothing";

    write_text(go_file, "1\n");
    ASSERT_TRUE(log_shows(quorvel, log, "E2E text alpha", 30)) << tail_of(read_text(log));
    std::string text = read_text(log);
    // The alpha check demands the line at position 1 with its newline, so leading output or a lost
    // line break shows as false. A count of exactly 1 is right because told stops the script from
    // printing again.
    EXPECT_EQ(count_of(text, std::string("E2E text alpha=true beta=true font=") + SANS + " width_positive=true"), 1)
        << tail_of(text);
    // One trigger must give one run; a trigger that stayed set would show here as further threads.
    EXPECT_EQ(count_of(text, "THREAD generate_str will begin"), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "THREAD generate_str started"), 1) << tail_of(text);
    int lit = 0;
    // The logged width says the text was laid out, not that the window already shows it, so the
    // picture is polled for up to 10 seconds. An empty capture counts as 0 lit pixels and is
    // retried, and lit keeps the last count for the failure message.
    ASSERT_TRUE(wait_until(quorvel, 10, [&] {
        const std::vector<unsigned long> after = x.pixels(window, w, h);
        lit = after.empty() ? 0 : lit_quarter(after, w, h);
        return lit > 500;
    })) << "lit pixels " << lit << "\n" << tail_of(read_text(log));

    // The log is read again because the program went on writing while the pixels were polled.
    text = read_text(log);
    EXPECT_EQ(count_of(text, "FTGL : Failed to open font"), 0) << tail_of(text);
    EXPECT_EQ(count_of(text, "not implemented"), 0) << tail_of(text);
    ASSERT_TRUE(double_escape_until_end(quorvel, display, 10)) << "did not end after the quit\n" << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}

// An uncompressed 32-bit TGA of one colour.
std::string tga_white(int width, int height)
{
    // An 18-byte header, zero except for the bytes set below, followed directly by the pixels.
    // Sizes are stored low byte first: a width of 300 becomes 44 and 1, since 300 = 1 * 256 + 44.
    std::string t(18, '\0');
    t[2] = 2;
    t[12] = static_cast<char>(width & 255), t[13] = static_cast<char>(width >> 8);
    t[14] = static_cast<char>(height & 255), t[15] = static_cast<char>(height >> 8);
    t[16] = 32;
    t[17] = 8;
    // Four bytes of 255 a pixel give opaque white; a 32 x 16 page takes 2048 bytes. The cast comes
    // first so that the product is formed in size_t.
    t += std::string(static_cast<size_t>(width) * height * 4, static_cast<char>(255));
    return t;
}

// The script leaves the type untouched, so only the font file's ".json" ending can lead to the
// distance-field path. The log line proves the font was read, and the probes on the window prove
// it was drawn at the right place.
TEST(BddTextEndToEnd, AJsonFontDrawsAsDistanceFieldWhateverTheType)
{
    ASSERT_TRUE(fs::exists(binary())) << binary();
    xvfb_server server({"1280x1024x24"}, false, true);
    if (server.name().empty())
        QVK_DISPLAY_MISSING("Xvfb could not be started");
    const std::string display = server.name();
    start_copy folder;
    ASSERT_TRUE(folder.ok());
    const std::string user = folder.user();
    const std::string fonts = folder.path() + "/fonts";
    // An all-white page makes each glyph a solid rectangle, so a probe anywhere inside one must be
    // lit and no letter shape has to be considered. The size must agree with scaleW and scaleH in
    // the description.
    write_text(fonts + "/page0.tga", tga_white(32, 16));
    // Ids 97 and 98 are 'a' and 'b'. Each takes one 16 x 16 half of the page, and the advance
    // equals the glyph width, so the two rectangles touch without a gap. The page is named without
    // a folder and lies beside the description.
    write_text(fonts + "/ab.json",
               R"({"info": {"face": "AB", "size": 32.0, "Height": 20.0, "SpaceAdvance": 8.0},
                  "common": {"base": 16, "scaleW": 32, "scaleH": 16},
                  "pages": [{"filename": "page0.tga", "scaleW": 32, "scaleH": 16}],
                  "chars": [{"id": 97, "x": 0, "y": 0, "width": 16, "height": 16, "xadvance": 16.0},
                            {"id": 98, "x": 16, "y": 0, "width": 16, "height": 16, "xadvance": 16.0}]})");
    write_text(user + "/default.font_bind",
               "bind ( Version 0 )\n\t{\n\tBind_01 = \"" + fonts + "/ab.json\" ;\n\t}\n");
    write_text(user + "/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"shows/show1/default\" ;\n\t}\n");
    write_text(user + "/shows/show1/default.layerss_param", "module ( Version 0 )\n\t{\n\tactive = ON ;\n\t}\n");
    write_text(user + "/shows/show1/default.bind", "bind ( Version 0 )\n\t{\n\tBind_00 = \"grpA/fx\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.layers_param",
               "layers ( Version 0 )\n\t{\n\tactive = ON ;\n\tLayer_A = ON ;\n\tlua = ON ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.layer",
               "layer ( Version 0 )\n\t{\n\tactive = ON ;\n\tuse_rendering = ON ;\n\tuse_bdd = update_and_draw ;\n"
               "\tbdd = \"EXTERNAL\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx_a.ren",
               "rendering ( Version 0 )\n\t{\n\tdepth = ON ;\n\tdepth_test = \"ALWAYS\" ;\n\t}\n");
    write_text(user + "/shows/show1/grpA/fx.lua_wrap",
               "lua_wrap ( Version 0 )\n\t{\n\tdoit = ON ;\n\tfilename = \"" + user + "/sdf.lua\" ;\n\t}\n");
    // Alignment 1 on both axes centres the text on the origin, which the probe positions rely on.
    // The report waits ten more frames so that the text set at frame 15 has been laid out and
    // drawn before its width is read.
    write_text(user + "/sdf.lua",
               "frames = (frames or 0) + 1\n"
               "local function tx() return qvk.obj.get_from_top_by_class(\"bdd_text\") end\n"
               "if frames == 5 then param.set(qvk.obj.get_from_top_by_class(\"layer\"), \"bdd\", \"Text 3D\") end\n"
               "if frames == 15 then\n"
               "  param.set(tx(), \"axe\", 2)\n"
               "  param.set(tx(), \"alignment\", 1)\n"
               "  param.set(tx(), \"alignment_vertical\", 1)\n"
               "  param.set(tx(), \"text\", \"ab\")\n"
               "end\n"
               "if frames == 25 then\n"
               "  qvk.print(\"E2E sdf type=\" .. param.get(tx(), \"type\") .. \" glyphs=\" ..\n"
               "    param.get(tx(), \"font_char_count\") .. \" wide=\" .. tostring(param.get(tx(), \"width\") > 0))\n"
               "end\n");

    const std::string log = folder.log();
    child_process quorvel({binary()}, folder.start(), log, display);
    ASSERT_TRUE(quorvel.started());
    display_connection x(display);
    ASSERT_NE(x.get(), nullptr);
    ASSERT_TRUE(log_shows(quorvel, log, "E2E sdf", 60)) << tail_of(read_text(log));
    std::string text = read_text(log);
    // The type still reads 2 although the text is drawn as a distance field: the module leaves the
    // user's parameter alone. The 2 glyphs are the two entries of the description.
    EXPECT_EQ(count_of(text, "E2E sdf type=2 glyphs=2 wide=true"), 1) << tail_of(text);
    EXPECT_EQ(count_of(text, "unable to open sdf json file"), 0) << tail_of(text);
    const Window window = x.find_program_window();
    ASSERT_NE(window, 0u);
    // The two glyphs, 0.8 x 0.4 units, about the middle; nothing far from it.
    int w = 0, h = 0;
    std::vector<unsigned long> image;
    // Turns a point in scene units into a pixel of the last capture. In a window 1280 x 800 a unit
    // is 800 / 3.845, about 208 pixels, so (0.2, 0) lands on column 682, row 400. Rows count
    // downwards, hence the minus for uy. It indexes image directly, so it may be called only after
    // a capture that is not empty.
    auto at = [&](double ux, double uy) {
        const double unit = h / (2 * 3.33 * std::tan(3.14159265358979323846 / 6));
        const size_t px = static_cast<size_t>(std::lround(w / 2.0 + ux * unit));
        const size_t py = static_cast<size_t>(std::lround(h / 2.0 - uy * unit));
        return image[py * static_cast<size_t>(w) + px] & 0xffffff;
    };
    // The emptiness test has to come before at(), which would otherwise index an empty vector. The
    // second glyph's middle serves as the sign that the text is up.
    ASSERT_TRUE(wait_until(quorvel, 10, [&] {
        image = x.pixels(window, w, h);
        return !image.empty() && at(0.2, 0) != 0;
    })) << tail_of(read_text(log));
    // These probes read the capture that ended the wait. The text covers x -0.4 to 0.4 and y -0.2
    // to 0.2, so the first two points lie inside a glyph each and the last two well outside.
    EXPECT_NE(at(-0.2, 0), 0ul) << "the first glyph";
    EXPECT_NE(at(0.2, 0.1), 0ul) << "the second glyph";
    EXPECT_EQ(at(0.7, 0), 0ul) << "right of the text";
    EXPECT_EQ(at(0, 0.5), 0ul) << "above the text";
    ASSERT_TRUE(double_escape_until_end(quorvel, display, 10)) << tail_of(read_text(log));
    EXPECT_EQ(quorvel.exit_code(), 0) << tail_of(read_text(log));
}

}  // namespace
