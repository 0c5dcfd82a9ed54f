// The real program reads real files of every kind the image libraries
// read, none refused: a corpus made with ImageMagick (and the EXR file with
// OpenEXR's own writer) from one 16 x 16 picture of four quadrants (top-left
// red, top-right green, bottom-left blue, bottom-right white), and files
// the old checks in front of the library refused (a JPEG with stray bytes
// between two segments, a BMP whose last row lacks its padding, BigTIFF).
// Each is read into a slot of its own; its size and a pixel of each
// quadrant are checked.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

#include "common/case_steps.h"
#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

struct colour {
    double r, g, b;
};
const colour RED = {1, 0, 0}, GREEN = {0, 1, 0}, BLUE = {0, 0, 1}, WHITE = {1, 1, 1};

struct corpus_row {
    const char* name;
    int width, height;
    double tolerance;  // lossy formats differ from the picture a little
    // The colours at image (x, y) of each quadrant's middle: the image's row
    // 0 is the picture's bottom row.
};

const corpus_row corpus_rows[] = {
    {"stray.jpg", 16, 16, 0.12},     {"nopad.bmp", 5, 2, 0.01},     {"bigtiff.tif", 16, 16, 0.01},
    {"deep16.png", 16, 16, 0.01},    {"palette.png", 16, 16, 0.01}, {"cmyk.jpg", 16, 16, 0.12},
    {"progressive.jpg", 16, 16, 0.12}, {"multipage.tif", 16, 16, 0.01}, {"psd.psd", 16, 16, 0.01},
    {"icon.ico", 16, 16, 0.01},      {"webp.webp", 16, 16, 0.01},   {"hdr.hdr", 16, 16, 0.03},
    {"exr.exr", 16, 16, 0.01},
};

}  // namespace

TEST(PictureCorpusEndToEnd, EveryRealFileIsReadWithItsPixels)
{
    QVK_E2E_OPEN(server, folder);
    const std::string from = std::string(QVK_SOURCE_DIR) + "/tests/image/fixtures/corpus/";
    std::ostringstream lua;
    lua << "e2e = e2e or { n = 0 }\n"
           "e2e.n = e2e.n + 1\n"
           "local files = {";
    for (const corpus_row& r : corpus_rows) {
        std::filesystem::copy_file(from + r.name, folder.path() + "/" + r.name);
        lua << "'" << folder.path() << "/" << r.name << "', ";
    }
    lua << "}\n"
           "if e2e.n == 5 then for i, f in ipairs(files) do qvk.img.read(60 + i, f) end end\n"
           "if e2e.n == 30 then\n"
           "  for i, f in ipairs(files) do\n"
           "    local w, h = qvk.img.get_size(60 + i)\n"
           "    local line = string.format('E2E CORPUS %d %d %d', i, w or 0, h or 0)\n"
           "    if (w or 0) > 0 then\n"
           "      local xs = { math.floor(w / 4), math.floor(3 * w / 4) }\n"
           "      local ys = { math.floor(h / 4), math.floor(3 * h / 4) }\n"
           "      for _, y in ipairs(ys) do for _, x in ipairs(xs) do\n"
           "        local r, g, b = qvk.img.get_color_xy(60 + i, x, y)\n"
           "        line = line .. string.format(' %.3f %.3f %.3f', r or -1, g or -1, b or -1)\n"
           "      end end\n"
           "    end\n"
           "    qvk.print(line)\n"
           "  end\n"
           "  qvk.os.quit(false, false, false, false)\n"
           "end\n";
    folder.set_script(lua.str());
    std::string text;
    ASSERT_NO_FATAL_FAILURE(run_to_clean_end(folder, server.name(), 120, text));
    EXPECT_EQ(lines_with(unexpected_error_lines(text), "IMG : "), 0) << unexpected_error_lines(text);
    // The chosen library (GflSDK) is not here: said once for the process,
    // not counted at each of the reads.
    EXPECT_EQ(lines_with(text, "IMG : image library GflSDK is not available here, FreeImage is used instead"), 1);
    EXPECT_EQ(lines_with(text, "is not available here, FreeImage is used instead (repeated"), 0);
    // Bottom row first: bottom-left blue, bottom-right white, top-left red,
    // top-right green.
    const colour want[4] = {BLUE, WHITE, RED, GREEN};
    int i = 0;
    for (const corpus_row& r : corpus_rows) {
        i++;
        SCOPED_TRACE(r.name);
        const std::string mark = "E2E CORPUS " + std::to_string(i) + " ";
        const size_t at = text.find(mark);
        ASSERT_NE(at, std::string::npos) << tail_of(text);
        std::istringstream in(text.substr(at + mark.size(), text.find('\n', at) - at - mark.size()));
        int width = 0, height = 0;
        in >> width >> height;
        EXPECT_EQ(width, r.width);
        EXPECT_EQ(height, r.height);
        for (int k = 0; k < 4 && width > 0; k++) {
            colour c = {-1, -1, -1};
            in >> c.r >> c.g >> c.b;
            EXPECT_NEAR(c.r, want[k].r, r.tolerance) << "quadrant " << k;
            EXPECT_NEAR(c.g, want[k].g, r.tolerance) << "quadrant " << k;
            EXPECT_NEAR(c.b, want[k].b, r.tolerance) << "quadrant " << k;
        }
    }
}
