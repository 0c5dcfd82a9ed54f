// The real program and the pictures it hands the image library: a file
// whose name and bytes name two formats, or whose header claims more pixels
// than the file holds, is refused with one line and the program runs on; a
// picture whose name and bytes agree, or whose name says nothing, is read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/case_steps.h"
#include "common/display_required.h"
#include "common/module_show.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"
#include "image/picture_read_case.h"

using namespace qvk_e2e;

namespace {

void put32(std::vector<unsigned char>& b, size_t at, unsigned v)
{
    for (int i = 0; i < 4; i++)
        b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// A 24-bit BMP whose header says w x h, holding one row of w pixels.
std::vector<unsigned char> bmp(unsigned w, unsigned h)
{
    const unsigned row = (w * 3 + 3) / 4 * 4;
    std::vector<unsigned char> b(54 + row, 0);
    b[0] = 'B';
    b[1] = 'M';
    put32(b, 2, static_cast<unsigned>(b.size()));
    put32(b, 10, 54);
    put32(b, 14, 40);
    put32(b, 18, w);
    put32(b, 22, h);
    b[26] = 1;
    b[28] = 24;
    for (unsigned i = 0; i < w * 3; i++)
        b[54 + i] = static_cast<unsigned char>(40 + i);
    return b;
}

// An icon of one 1 x 1 picture of 32 bits.
std::vector<unsigned char> ico()
{
    std::vector<unsigned char> b = {0, 0, 1, 0, 1, 0, 1, 1, 0, 0, 1, 0, 32, 0, 0, 0, 0, 0, 22, 0, 0, 0};
    std::vector<unsigned char> dib(40, 0);
    put32(dib, 0, 40);
    put32(dib, 4, 1);
    put32(dib, 8, 2);  // the picture and its mask
    dib[12] = 1;
    dib[14] = 32;
    dib.insert(dib.end(), {10, 20, 30, 255, 0, 0, 0, 0});
    put32(b, 14, static_cast<unsigned>(dib.size()));
    b.insert(b.end(), dib.begin(), dib.end());
    return b;
}

}  // namespace

TEST(ImagePictureCheckEndToEnd, APictureIsReadOnlyAsWhatItsNameAndBytesAgreeOn)
{
    struct row {
        const char* name;
        std::vector<unsigned char> bytes;
        const char* size;  // what the script sees
        const char* line;  // after "IMG : <path>", null when read
    };
    const row rows[] = {
        {"icon.png", ico(), "0x0", " is named a PNG file but holds a ICO one: not read"},
        {"photo.png", bmp(2, 1), "0x0", " is named a PNG file but holds a BMP one: not read"},
        {"tall.bmp", bmp(4096, 4096), "0x0",
         " is a BMP file that is not read: its header claims more pixels than the file holds"},
        {"icon.dat", ico(), "0x0", " holds a ICO picture, not one read here (PNG, JPEG, TIFF, BMP, GIF): not read"},
        {"small.bmp", bmp(2, 1), "2x1", nullptr},
        {"small.dat", bmp(2, 1), "2x1", nullptr},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        std::string file, text;
        ASSERT_NO_FATAL_FAILURE(picture_row_case(r.name, r.bytes, r.size, file, text));
        if (r.line != nullptr) {
            EXPECT_EQ(count_of(text, "IMG : " + file + r.line), 1) << tail_of(text);
        }
        // A refusal is its one line: the library's own failure is not said too.
        EXPECT_EQ(count_of(text, "FreeImage can't read image " + file), 0) << tail_of(text);
    }
}
