// The real program shows a one-channel picture (an 8-bit grey TGA written
// by hand, or an 8-bit greyscale PNG that ImageMagick writes, in the 2D
// bank) on a layer's box: with the GL preferences as shipped
// (texture_mono_is_alpha on) the box is white, its grey taken as alpha;
// with the preferences of docs/media.md (tests/draw/fixtures/
// mono_texture.gol_ui, texture_mono_is_alpha OFF) it shows the grey; a
// layer whose mapping node blends still shows it white, as the guide says.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/box_show.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"
#include "common/display_required.h"

namespace {

using namespace qvk_e2e;

constexpr int GREY = 100;  // the picture's level

struct mono_case {
    const char* name;
    const char* picture;   // "grey.tga" or "grey.png"
    const char* gol_ui;    // a fixture file for default.gol_ui, or "" for none
    unsigned long middle;  // the box's middle pixel
    const char* map_rows = "";  // more rows of the layer's mapping node
};

void PrintTo(const mono_case& c, std::ostream* out)
{
    *out << c.name;
}

class MonoTextureEndToEnd : public ::testing::TestWithParam<mono_case> {};

TEST_P(MonoTextureEndToEnd, BoxShowsTheGreyPicture)
{
    QVK_E2E_OPEN(server, folder, {"1280x1024x24"}, false, true);
    const std::string user = folder.user();
    const std::string picture = GetParam().picture;
    if (picture == "grey.tga") {
        // A 4 x 4 grey TGA written by hand: image type 3, one byte a pixel.
        std::string tga = {0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 4, 0, 8, 0};
        tga += std::string(16, static_cast<char>(GREY));
        write_text(user + "/grey.tga", tga);
    } else {
        const std::string colour = "xc:rgb(" + std::to_string(GREY) + "," + std::to_string(GREY) + "," +
                                   std::to_string(GREY) + ")";
        // PNG colour type 0: one 8-bit grey channel.
        const std::string path = "PNG:" + user + "/grey.png";
        const char* argv[] = {"convert", "-size", "4x4", colour.c_str(), "-type", "Grayscale", "-depth", "8",
                              path.c_str(), nullptr};
        std::string out;
        int code = -1;
        if (system_process_run_capture(argv, out, &code) != 0 || code != 0 || !fs::exists(user + "/grey.png"))
            QVK_TOOL_MISSING("ImageMagick could not make the grey PNG: " + out);
    }
    if (GetParam().map_rows[0] != 0) {
        const std::string guide = read_text(std::string(QVK_SOURCE_DIR) + "/docs/media.md");
        EXPECT_NE(guide.find("a layer whose mapping node blends (`blend = ON ;`)\nstill shows the picture solid white"),
                  std::string::npos)
            << "docs/media.md no longer says what blending shows";
    }
    if (GetParam().gol_ui[0] != 0)
        write_text(user + "/default.gol_ui",
                   read_text(std::string(QVK_SOURCE_DIR) + "/tests/draw/fixtures/" + GetParam().gol_ui));
    textured_box_show_write(user, picture, "2D", GetParam().map_rows);
    expect_textured_box_middle(folder, server.name(), GetParam().middle);
}

constexpr unsigned long grey_pixel = GREY * 0x010101ul;
const mono_case cases[] = {
    {"TgaShippedGreyIsAlpha", "grey.tga", "", 0xFFFFFF},
    {"TgaGreyShownAsGrey", "grey.tga", "mono_texture.gol_ui", grey_pixel},
    {"PngShippedGreyIsAlpha", "grey.png", "", 0xFFFFFF},
    {"PngGreyShownAsGrey", "grey.png", "mono_texture.gol_ui", grey_pixel},
    // docs/media.md: blending does not show the grey either.
    {"TgaShippedGreyStaysWhiteInALayerThatBlends", "grey.tga", "", 0xFFFFFF, "\tblend = ON ;\n"},
};

INSTANTIATE_TEST_SUITE_P(Runs, MonoTextureEndToEnd, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<mono_case>& info) { return info.param.name; });

}  // namespace
