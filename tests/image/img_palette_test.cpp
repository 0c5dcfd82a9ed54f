// Palette and low-depth grey PNG files written by hand, read through
// FreeImage: a palette picture gives its colours (RGB, or RGBA with its
// transparency), whatever its depth; a grey one of 4 bits gives its levels;
// 8-bit and 1-bit grey keep their own formats.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/png_by_hand.h"
#include "gol/tex/pixel_format.h"
#include "image/img_2d.h"
#include "image/img_libs.h"

namespace fs = std::filesystem;

namespace {

struct palette_case {
    const char* name;
    int depth, colour_type;  // as the file's header says
    std::string palette;     // PLTE bytes, empty for none
    std::string alpha;       // tRNS bytes, empty for none
    std::string row;         // the one row's bytes after its filter byte
    int width;
    qvk::PIXEL_FORMAT format;
    std::vector<int> pixels;  // the image's bytes, pixel after pixel
};

const std::string two_colours = std::string("\xFF\x00\x00\x20\x60\xC0", 6);
const std::string three_colours = two_colours + std::string("\x10\xA0\xF0", 3);

const palette_case cases[] = {
    {"8-bit palette", 8, 3, two_colours, "", std::string("\x00\x01", 2), 2, qvk::RGB_INT8, {255, 0, 0, 32, 96, 192}},
    {"8-bit palette, one colour clear", 8, 3, two_colours, std::string("\xFF\x00", 2), std::string("\x01\x00", 2), 2,
     qvk::RGBA_INT8, {32, 96, 192, 0, 255, 0, 0, 255}},
    {"4-bit palette", 4, 3, three_colours, "", std::string("\x20\x10", 2), 3, qvk::RGB_INT8,
     {16, 160, 240, 255, 0, 0, 32, 96, 192}},
    {"2-bit palette, half clear", 2, 3, two_colours, std::string("\x80", 1), std::string("\x10", 1), 2,
     qvk::RGBA_INT8, {255, 0, 0, 128, 32, 96, 192, 255}},
    {"1-bit palette", 1, 3, two_colours, "", std::string("\x40", 1), 2, qvk::RGB_INT8, {255, 0, 0, 32, 96, 192}},
    // FreeImage holds a 4-bit grey picture as a palette of its levels.
    {"4-bit grey", 4, 0, "", "", std::string("\x0F\x50", 2), 3, qvk::RGB_INT8, {0, 0, 0, 255, 255, 255, 85, 85, 85}},
    {"8-bit grey", 8, 0, "", "", std::string("\x4D\xC8", 2), 2, qvk::RED_INT8, {77, 200}},
    {"1-bit grey", 1, 0, "", "", std::string("\x40", 1), 2, qvk::RED_INT8, {0, 255}},
    // White at index 0: FreeImage's inverted grey.
    {"1-bit palette, white first", 1, 3, std::string("\xFF\xFF\xFF\x00\x00\x00", 6), "", std::string("\x40", 1), 2,
     qvk::RED_INT8, {255, 0}},
};

}  // namespace

TEST(PalettePng, PalettesGiveTheirColours)
{
    ASSERT_TRUE(img_freeimage_usable());
    char name[] = "/tmp/qvk_palette_XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    const std::string dir = name;
    for (const palette_case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<std::string, std::string>> before;
        if (!c.palette.empty())
            before.push_back({"PLTE", c.palette});
        if (!c.alpha.empty())
            before.push_back({"tRNS", c.alpha});
        const std::string path = dir + "/p.png";
        std::ofstream(path, std::ios::binary)
            << png_by_hand::file(c.width, 1, c.depth, c.colour_type, before, std::string(1, '\0') + c.row);
        c_img_2d image;
        ASSERT_EQ(image.read_freeimage(path.c_str()), 0);
        EXPECT_EQ(image.format, c.format) << pixel_format_get(image.format).name;
        ASSERT_EQ(image.width, c.width);
        ASSERT_EQ(image.height, 1);
        ASSERT_NE(image.data, nullptr);
        EXPECT_EQ(std::vector<int>(image.data, image.data + c.pixels.size()), c.pixels);
    }
    std::error_code e;
    fs::remove_all(dir, e);
}
