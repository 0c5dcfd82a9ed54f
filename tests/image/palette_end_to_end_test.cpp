// Palette pictures made by ImageMagick read by the real program: PNG8 (as
// ImageMagick writes few colours), GIF, 8-bit BMP and colour-mapped TGA,
// flat or half transparent. The main script reads each into the 2D bank
// and prints its format, channels and two pixels: every file shows the
// colours of its palette (RGB, RGBA when it carries transparency), never
// its indices.
#include <gtest/gtest.h>

#include <signal.h>

#include <sstream>
#include <string>
#include <vector>

#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

namespace {

using namespace qvk_e2e;

struct palette_case {
    const char* tag;
    const char* file;                // the file's name, with ImageMagick's format prefix when needed
    std::vector<std::string> draw;   // ImageMagick's arguments before the file
    int channels;                    // what the program reads
    int left[4];                     // bytes of pixel (0, 0)
    int right[4];                    // bytes of pixel (7, 0); alpha 0: its colour is not looked at
};

const palette_case cases[] = {
    {"png8", "PNG8:png8.png", {"-size", "8x8", "xc:red"}, 3, {255, 0, 0, 255}, {255, 0, 0, 255}},
    {"png8_colour", "PNG8:png8_colour.png", {"-size", "8x8", "xc:#C04010"}, 3, {192, 64, 16, 255}, {192, 64, 16, 255}},
    {"png8_alpha", "PNG8:png8_alpha.png",
     {"-size", "8x8", "xc:none", "-fill", "#2060C0", "-draw", "rectangle 0,0 3,7"}, 4, {32, 96, 192, 255},
     {0, 0, 0, 0}},
    {"gif", "gif.gif", {"-size", "8x8", "xc:#10A0F0"}, 3, {16, 160, 240, 255}, {16, 160, 240, 255}},
    {"gif_alpha", "gif_alpha.gif", {"-size", "8x8", "xc:none", "-fill", "#C04010", "-draw", "rectangle 0,0 3,7"}, 4,
     {192, 64, 16, 255}, {0, 0, 0, 0}},
    // 50 colours, more than 4 bits hold: 48 greys inside, the two colours
    // in the top and bottom rows, left and right half. ImageMagick writes it
    // with 8 bits a pixel (fewer colours get fewer bits), uncompressed.
    {"bmp8", "BMP3:bmp8.bmp",
     {"-size", "8x8", "xc:black", "-fx", "(i+8*j)/63", "-fill", "#C04010", "-draw", "rectangle 0,0 3,0", "-draw",
      "rectangle 0,7 3,7", "-fill", "#2060C0", "-draw", "rectangle 4,0 7,0", "-draw", "rectangle 4,7 7,7", "-type",
      "Palette", "-compress", "none"},
     3, {192, 64, 16, 255}, {32, 96, 192, 255}},
    {"tga_mapped", "tga_mapped.tga",
     {"-size", "8x8", "xc:#10A0F0", "-fill", "#C04010", "-draw", "rectangle 4,0 7,7", "-type", "Palette"}, 3,
     {16, 160, 240, 255}, {192, 64, 16, 255}},
};

// The file's path in the folder, without ImageMagick's prefix.
std::string path_of(const std::string& folder, const palette_case& c)
{
    const std::string file = c.file;
    const size_t colon = file.find(':');
    return folder + "/" + (colon == std::string::npos ? file : file.substr(colon + 1));
}

// The script's line for a file: "E2E PAL <tag> <format> <channels> <r g b a
// of (0,0)> <of (7,0)>" in bytes, or "E2E PAL <tag> unread".
std::string script_for(const std::string& folder)
{
    std::ostringstream lua;
    lua << "if not e2e_done then\n"
           "  e2e_done = true\n"
           "  local files = {";
    for (const palette_case& c : cases)
        lua << "{'" << c.tag << "', '" << path_of(folder, c) << "'}, ";
    lua << "}\n"
           "  for slot, f in ipairs(files) do\n"
           "    if qvk.img.read(slot, f[2], false, false, true) then\n"
           "      local w, h, c = qvk.img.get_size_channel(slot)\n"
           "      local line = string.format('E2E PAL %s %s %d', f[1], (qvk.img.get_format_name(slot):gsub(' ', '_')), c)\n"
           "      for _, x in ipairs({0, 7}) do\n"
           "        local r, g, b, a = qvk.img.get_color_xy(slot, x, 0)\n"
           "        line = line .. string.format(' %d %d %d %d', r * 255 + 0.5, g * 255 + 0.5, b * 255 + 0.5, a * 255 + 0.5)\n"
           "      end\n"
           "      qvk.print(line)\n"
           "    else\n"
           "      qvk.print('E2E PAL ' .. f[1] .. ' unread')\n"
           "    end\n"
           "  end\n"
           "  qvk.print('E2E PAL END')\n"
           "end\n";
    return lua.str();
}

// The words after "E2E PAL <tag> " in the log (empty when missing).
std::vector<std::string> words_for(const std::string& log, const std::string& tag)
{
    return words_after_mark(log, "E2E PAL " + tag + " ");
}

TEST(PaletteEndToEnd, PalettePicturesReadAsTheirColours)
{
    QVK_E2E_OPEN(server, folder);
    const std::string pictures = folder.path() + "/pictures";
    ASSERT_TRUE(fs::create_directories(pictures));
    for (const palette_case& c : cases) {
        std::vector<const char*> argv = {"convert"};
        for (const std::string& a : c.draw)
            argv.push_back(a.c_str());
        // The file's own name, with the format prefix, in the folder.
        const std::string file = c.file;
        const size_t colon = file.find(':');
        const std::string named =
            colon == std::string::npos ? path_of(pictures, c) : file.substr(0, colon + 1) + path_of(pictures, c);
        argv.push_back(named.c_str());
        argv.push_back(nullptr);
        std::string out;
        int code = -1;
        if (system_process_run_capture(argv.data(), out, &code) != 0 || code != 0 || !fs::exists(path_of(pictures, c)))
            QVK_TOOL_MISSING(std::string("ImageMagick could not make ") + c.tag + ": " + out);
    }
    // The 8-bit BMP is one: its header's bit count (offset 28) is 8, with
    // no compression (offset 30) and a palette.
    const std::string bmp = read_text(pictures + "/bmp8.bmp");
    ASSERT_GE(bmp.size(), 54u);
    EXPECT_EQ(static_cast<unsigned char>(bmp[28]) | (static_cast<unsigned char>(bmp[29]) << 8), 8) << "bits a pixel";
    EXPECT_EQ(bmp.substr(30, 4), std::string(4, '\0')) << "compression";
    EXPECT_GT(static_cast<unsigned char>(bmp[10]) | (static_cast<unsigned char>(bmp[11]) << 8), 54) << "palette";
    folder.set_script(script_for(pictures));
    const std::string log = folder.log();
    child_process program({binary()}, folder.start(), log, server.name());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(log_shows(program, log, "E2E PAL END", 90)) << tail_of(read_text(log));
    program.signal(SIGTERM);
    program.wait(30);
    const std::string text = read_text(log);

    for (const palette_case& c : cases) {
        SCOPED_TRACE(c.tag);
        const std::vector<std::string> w = words_for(text, c.tag);
        std::string line;
        for (const std::string& s : w)
            line += s + " ";
        ASSERT_EQ(w.size(), 2u + 8u) << line << "\n" << tail_of(text);
        EXPECT_EQ(w[1], std::to_string(c.channels)) << line;
        for (int k = 0; k < 4; k++)
            EXPECT_NEAR(std::stoi(w[static_cast<size_t>(2 + k)]), c.left[k], 1) << line << " (0, 0) sample " << k;
        const bool clear = c.right[3] == 0;
        for (int k = clear ? 3 : 0; k < 4; k++)
            EXPECT_NEAR(std::stoi(w[static_cast<size_t>(6 + k)]), c.right[k], 1) << line << " (7, 0) sample " << k;
    }
    EXPECT_EQ(count_of(text, "FreeImage can't read image"), 0) << tail_of(text);
}

}  // namespace
