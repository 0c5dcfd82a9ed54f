// The checks in front of the image library against bytes written by hand:
// the format a name and the first bytes say, and each header's size against
// the bound and, for an uncompressed BMP, against the file's bytes.
#include "image/img_picture_check.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/print_probe.h"

namespace {

using picture_check::kind;

void put_le(std::vector<UINT8>& b, size_t at, UINT32 v, int n)
{
    for (int i = 0; i < n; i++)
        b[at + i] = static_cast<UINT8>(v >> (8 * i));
}

void put_be(std::vector<UINT8>& b, size_t at, UINT32 v, int n)
{
    for (int i = 0; i < n; i++)
        b[at + i] = static_cast<UINT8>(v >> (8 * (n - 1 - i)));
}

std::vector<UINT8> png(UINT32 w, UINT32 h)
{
    std::vector<UINT8> b = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    b.resize(33, 0);
    put_be(b, 16, w, 4);
    put_be(b, 20, h, 4);
    return b;
}

// A BMP of w x h at `bits`, `compression`, holding `rows` rows.
std::vector<UINT8> bmp(INT32 w, INT32 h, UINT32 bits, UINT32 compression, UINT32 rows)
{
    const UINT32 row = (static_cast<UINT32>(w) * bits + 31) / 32 * 4;
    std::vector<UINT8> b(54 + row * rows, 0);
    b[0] = 'B';
    b[1] = 'M';
    put_le(b, 10, 54, 4);
    put_le(b, 14, 40, 4);
    put_le(b, 18, static_cast<UINT32>(w), 4);
    put_le(b, 22, static_cast<UINT32>(h), 4);
    put_le(b, 26, 1, 2);
    put_le(b, 28, bits, 2);
    put_le(b, 30, compression, 4);
    return b;
}

std::vector<UINT8> gif(UINT32 w, UINT32 h)
{
    std::vector<UINT8> b = {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0};
    put_le(b, 6, w, 2);
    put_le(b, 8, h, 2);
    return b;
}

// A GIF whose screen is sw x sh, with a colour table of 2 entries, a
// graphic-control extension, then a first frame of fw x fh.
std::vector<UINT8> gif_frame(UINT32 sw, UINT32 sh, UINT32 fw, UINT32 fh)
{
    std::vector<UINT8> b = gif(sw, sh);
    b[10] = 0x80;  // a global colour table of 2 entries
    b.insert(b.end(), {0, 0, 0, 255, 255, 255});
    b.insert(b.end(), {0x21, 0xF9, 4, 0, 0, 0, 0, 0});
    const size_t at = b.size();
    b.insert(b.end(), {0x2C, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    put_le(b, at + 5, fw, 2);
    put_le(b, at + 7, fh, 2);
    b.insert(b.end(), {2, 2, 0x4C, 0x01, 0, 0x3B});
    return b;
}

// SOI, an APP0 of 4 bytes, then a baseline frame of w x h.
std::vector<UINT8> jpeg(UINT32 w, UINT32 h)
{
    std::vector<UINT8> b = {0xFF, 0xD8, 0xFF, 0xE0, 0, 4, 0, 0, 0xFF, 0xC0, 0, 11, 8, 0, 0, 0, 0, 1, 1, 0x11, 0};
    put_be(b, 13, h, 2);
    put_be(b, 15, w, 2);
    return b;
}

// Little-endian TIFF, one directory of width and length (LONG).
std::vector<UINT8> tiff(UINT32 w, UINT32 h)
{
    std::vector<UINT8> b(8 + 2 + 24 + 4, 0);
    b[0] = 'I';
    b[1] = 'I';
    b[2] = 42;
    put_le(b, 4, 8, 4);
    put_le(b, 8, 2, 2);
    put_le(b, 10, 256, 2);
    put_le(b, 12, 4, 2);
    put_le(b, 14, 1, 4);
    put_le(b, 18, w, 4);
    put_le(b, 22, 257, 2);
    put_le(b, 24, 4, 2);
    put_le(b, 26, 1, 4);
    put_le(b, 30, h, 4);
    return b;
}

}  // namespace

TEST(PictureCheck, TheNameSaysItsFormatWhateverItsCase)
{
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
    for (const auto& r : rows)
        EXPECT_EQ(picture_check::of_content(r.bytes.data(), r.bytes.size()), r.format);
}

TEST(PictureCheck, EachHeaderIsCheckedAgainstWhatItsReaderCannotTake)
{
    const struct {
        const char* what;
        kind format;
        std::vector<UINT8> bytes;
        INT32 result;
    } rows[] = {
        {"png", kind::png, png(640, 480), 0},
        {"png at the bound", kind::png, png(16384, 16384), 0},
        {"png past the bound", kind::png, png(16385, 16384), 1},
        {"png of a huge width", kind::png, png(0x7FFFFFFF, 1), 1},
        {"png of width 0", kind::png, png(0, 4), 1},
        {"png without IHDR", kind::png, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, 1},
        {"gif", kind::gif, gif(320, 200), 0},
        {"gif past the bound", kind::gif, gif(65535, 65535), 1},
        {"gif with a frame as its screen", kind::gif, gif_frame(4, 3, 4, 3), 0},
        {"gif with a frame past the bound on a small screen", kind::gif, gif_frame(4, 3, 19557, 26228), 1},
        {"gif with a frame smaller than its screen", kind::gif, gif_frame(320, 200, 2, 2), 0},
        {"gif cut in its first frame", kind::gif,
         [] {
             std::vector<UINT8> b = gif_frame(4, 3, 60000, 60000);
             b.resize(30);
             return b;
         }(),
         0},
        {"jpeg", kind::jpeg, jpeg(800, 600), 0},
        {"jpeg past the bound", kind::jpeg, jpeg(65535, 65535), 1},
        {"jpeg of height 0", kind::jpeg, jpeg(8, 0), 1},
        {"jpeg without a frame", kind::jpeg, {0xFF, 0xD8, 0xFF, 0xE0, 0, 40}, 1},
        {"tiff", kind::tiff, tiff(100, 50), 0},
        {"tiff past the bound", kind::tiff, tiff(1u << 20, 1u << 20), 1},
        {"bmp, every row held", kind::bmp, bmp(2, 3, 24, 0, 3), 0},
        {"bmp top-down, every row held", kind::bmp, bmp(2, -3, 24, 0, 3), 0},
        {"bmp, a row short", kind::bmp, bmp(2, 3, 24, 0, 2), 1},
        {"bmp of many rows in few bytes", kind::bmp, bmp(4096, 4096, 24, 0, 1), 1},
        {"bmp of bit masks, a row short", kind::bmp, bmp(2, 3, 32, 3, 2), 1},
        {"bmp run-length, not counted against its bytes", kind::bmp, bmp(16, 16, 8, 1, 1), 0},
        {"bmp run-length past the bound", kind::bmp, bmp(65536, 65536, 8, 1, 1), 1},
        {"bmp of 7 bits a pixel", kind::bmp, bmp(2, 1, 7, 0, 1), 1},
        {"bmp of width 0", kind::bmp, bmp(0, 1, 24, 0, 1), 1},
        {"bmp of the lowest height", kind::bmp, bmp(1, INT32_MIN, 24, 0, 1), 1},
        {"bmp cut in its header", kind::bmp, {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0}, 1},
    };
    for (const auto& r : rows) {
        C_PCHAR why = nullptr;
        EXPECT_EQ(picture_check::check_header(r.format, r.bytes.data(), r.bytes.size(), &why), r.result) << r.what;
        if (r.result != 0) {
            EXPECT_NE(why, nullptr) << r.what;
        }
    }
}

// A file is checked as the format it is read as, whatever its name says: a
// header that the format's check refuses is refused in one line naming the
// file, the format and why; a format with no check of its own passes.
TEST(PictureCheck, AFileIsCheckedAsTheFormatItIsReadAs)
{
    const std::vector<UINT8> picture = png(4, 4);
    const std::vector<UINT8> icon = {0, 0, 1, 0, 1, 0, 1, 1, 0, 0, 1, 0, 32, 0};
    const struct {
        const char* what;
        kind format;
        const std::vector<UINT8>* bytes;
        INT32 result;
        const char* line;  // the refusal, null when none
    } rows[] = {
        {"a png as png", kind::png, &picture, 0, nullptr},
        {"a png as jpeg", kind::jpeg, &picture, 1, "IMG : /x/pic is a JPEG file that is not read: "},
        {"an icon as png", kind::png, &icon, 1, "IMG : /x/pic is a PNG file that is not read: "},
        {"an icon as a format with no check here", kind::none, &icon, 0, nullptr},
        {"a png as a format with no check here", kind::none, &picture, 0, nullptr},
    };
    for (const auto& r : rows) {
        print_probe probe;
        EXPECT_EQ(picture_check::check_file(r.format, r.bytes->data(), r.bytes->size(), "/x/pic"), r.result)
            << r.what;
        if (r.line != nullptr) {
            EXPECT_EQ(probe.count(r.line), 1) << r.what;
        } else {
            EXPECT_FALSE(probe.has("IMG : ")) << r.what;
        }
    }
}
