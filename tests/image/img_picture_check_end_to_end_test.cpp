// The real program and the pictures it hands the image library: a file is
// read as the format its bytes name, whatever its name says, any format the
// library reads; the name says the format only when the bytes name none.
// Nothing in front of the library counts a file's bytes: what the library
// cannot read is refused with one line and the program runs on.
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

// A grey PNM picture (PGM) of w x h, its pixels 0, 1, 2 ...
std::vector<unsigned char> pgm(unsigned w, unsigned h)
{
    const std::string head = "P5\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    std::vector<unsigned char> b(head.begin(), head.end());
    for (unsigned i = 0; i < w * h; i++)
        b.push_back(static_cast<unsigned char>(i));
    return b;
}

}  // namespace

TEST(ImagePictureCheckEndToEnd, APictureIsReadAsTheFormatItsBytesName)
{
    struct row {
        const char* name;
        std::vector<unsigned char> bytes;
        const char* size;  // what the script sees
        const char* line;  // after "IMG : Failed to read <path>: ", null when read
    };
    const std::string not_a_picture = "not a picture at all, only words";
    const row rows[] = {
        // The bytes name the format, whatever the name says.
        {"icon.png", ico(), "1x1", nullptr},
        {"photo.png", bmp(2, 1), "2x1", nullptr},
        {"icon.dat", ico(), "1x1", nullptr},
        {"grey.pgm", pgm(3, 2), "3x2", nullptr},
        {"small.bmp", bmp(2, 1), "2x1", nullptr},
        {"small.dat", bmp(2, 1), "2x1", nullptr},
        // Nothing counts a file's bytes in front of the library: a header
        // that claims more rows than the file holds is the library's to read.
        {"tall.bmp", bmp(4096, 4096), "4096x4096", nullptr},
        {"tall.png", bmp(4096, 4096), "4096x4096", nullptr},
        // Bytes that name nothing, under a name the library reads: refused
        // by the library, in one line that says why.
        {"words.png", std::vector<unsigned char>(not_a_picture.begin(), not_a_picture.end()), "0x0",
         "the image library can't read its header"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        std::string file, text;
        ASSERT_NO_FATAL_FAILURE(picture_row_case(r.name, r.bytes, r.size, file, text));
        const std::string errors = unexpected_error_lines(text);
        if (r.line != nullptr) {
            EXPECT_EQ(lines_with(errors, std::string("IMG : Failed to read ") + file + ": " + r.line), 1) << errors;
            // The library's own failure is not said besides.
            EXPECT_EQ(lines_with(errors, "FreeImage"), 0) << errors;
        } else {
            EXPECT_EQ(lines_with(errors, file), 0) << errors;
        }
    }
}
