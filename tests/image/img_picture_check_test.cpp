// The format a picture's name and its first bytes say, against bytes
// written by hand.
#include "image/img_picture_check.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/print_probe.h"

namespace {

using picture_check::kind;

// Stores the low n bytes of v from b[at] on, highest byte first. It doesn't grow b, so at + n must
// stay within its size.
void put_be(std::vector<UINT8>& b, size_t at, UINT32 v, int n)
{
    // With n = 4 the shifts are 24, 16, 8 and 0, so a width of 1 is stored as 0, 0, 0, 1.
    for (int i = 0; i < n; i++)
        b[at + i] = static_cast<UINT8>(v >> (8 * (n - 1 - i)));
}

std::vector<UINT8> png(UINT32 w, UINT32 h)
{
    std::vector<UINT8> b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    // 33 is the 8-byte signature, then IHDR's length, type, 13 data bytes and CRC, which stays
    // zero. The resize comes first because the 16 bytes above end where the width starts.
    b.resize(33, 0);
    put_be(b, 16, w, 4);
    put_be(b, 20, h, 4);
    return b;
}

}  // namespace

TEST(PictureCheck, TheNameSaysItsFormatWhateverItsCase)
{
    // "pngg" checks that a known extension followed by more letters doesn't match.
    const struct {
        C_PCHAR ext;
        kind format;
    } rows[] = {{"png", kind::png}, {"PNG", kind::png}, {"jpg", kind::jpeg}, {"Jpeg", kind::jpeg},
                {"tif", kind::tiff}, {"tiff", kind::tiff}, {"bmp", kind::bmp}, {"gif", kind::gif},
                {"ico", kind::none}, {"xpm", kind::none}, {"pngg", kind::none}, {"", kind::none},
                {nullptr, kind::none}};
    for (const auto& r : rows)
        EXPECT_EQ(picture_check::of_extension(r.ext), r.format) << (r.ext ? r.ext : "(null)");
}

TEST(PictureCheck, TheFirstBytesSayTheirFormat)
{
    const struct {
        std::vector<UINT8> bytes;
        kind format;
    } rows[] = {
        {png(1, 1), kind::png},
        {{0xFF, 0xD8, 0xFF}, kind::jpeg},
        {{'I', 'I', 42, 0}, kind::tiff},
        {{'M', 'M', 0, 42}, kind::tiff},
        {{'B', 'M'}, kind::bmp},
        {{'G', 'I', 'F', '8', '7', 'a'}, kind::gif},
        {{0, 0, 1, 0, 1, 0}, kind::none},         // an icon
        {{'/', '*', ' ', 'X', 'P', 'M'}, kind::none},  // an X pixmap
        {{0x89, 'P', 'N', 'G'}, kind::none},      // a signature cut short
        {{0xFF, 0xD8}, kind::none},
        {{}, kind::none},
    };
    // For the empty row the size is 0 and data() may be null.
    for (const auto& r : rows)
        EXPECT_EQ(picture_check::of_content(r.bytes.data(), r.bytes.size()), r.format);
}
