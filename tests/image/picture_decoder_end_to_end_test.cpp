// The real program and the pictures that a hostile or broken file makes of
// the image library: each is decoded in a helper process, bounded by the
// header as the library reads it (each side at most this machine's texture
// limit, the pixel count bounded), and a file the library cannot survive
// ends its helper, not the program. Each refusal is one line naming the
// file, why and the slot; the next read works.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "common/case_steps.h"
#include "common/display_required.h"
#include "common/quorvel_process.h"
#include "common/xvfb_server.h"

using namespace qvk_e2e;

namespace {

typedef std::vector<unsigned char> bytes_t;

void put16le(bytes_t& b, size_t at, unsigned v)
{
    b[at] = static_cast<unsigned char>(v);
    b[at + 1] = static_cast<unsigned char>(v >> 8);
}
void put32le(bytes_t& b, size_t at, unsigned v)
{
    for (int i = 0; i < 4; i++)
        b[at + i] = static_cast<unsigned char>(v >> (8 * i));
}
void put16be(bytes_t& b, size_t at, unsigned v)
{
    b[at] = static_cast<unsigned char>(v >> 8);
    b[at + 1] = static_cast<unsigned char>(v);
}
void put32be(bytes_t& b, size_t at, unsigned v)
{
    for (int i = 0; i < 4; i++)
        b[at + i] = static_cast<unsigned char>(v >> (24 - 8 * i));
}

// An icon of one picture of w x h, 32 bits, its directory and bitmap
// header only (94 bytes).
bytes_t ico(unsigned w, unsigned h)
{
    bytes_t b(94, 0);
    put16le(b, 2, 1);   // type: icon
    put16le(b, 4, 1);   // one picture
    put16le(b, 10, 1);  // planes
    put16le(b, 12, 32); // bits
    put32le(b, 14, 94 - 22);
    put32le(b, 18, 22);  // where its bitmap begins
    put32le(b, 22, 40);  // bitmap header size
    put32le(b, 26, w);
    put32le(b, 30, h * 2);  // the picture and its mask
    put16le(b, 34, 1);
    put16le(b, 36, 32);
    return b;
}

// A Photoshop file of w x h, `channels` channels of 8 bits, RGB, its
// sections empty, then raw or run-length pixels cut short: `size` bytes.
bytes_t psd(unsigned w, unsigned h, unsigned channels, unsigned compression, size_t size)
{
    bytes_t b(size, 0);
    b[0] = '8';
    b[1] = 'B';
    b[2] = 'P';
    b[3] = 'S';
    put16be(b, 4, 1);
    put16be(b, 12, channels);
    put32be(b, 14, h);
    put32be(b, 18, w);
    put16be(b, 22, 8);
    put16be(b, 24, 3);
    // colour mode data, resources, layers: each an empty section
    put16be(b, 38, compression);
    // Run-length row counts that lie: each says a row of 0xffff bytes.
    for (size_t at = 40; compression == 1 && at + 1 < size; at += 2)
        put16be(b, at, 0xffff);
    return b;
}

// A grey PNM picture (PGM) whose header says w x h, `size` bytes in all.
bytes_t pgm(unsigned w, unsigned h, size_t size)
{
    const std::string head = "P5\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    bytes_t b(head.begin(), head.end());
    b.resize(std::max(size, b.size()), 0x80);
    return b;
}

void write_file(const std::string& path, const bytes_t& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A run-length SGI file of w x h x 3 channels: its 512-byte header alone.
bytes_t sgi_rle(unsigned w, unsigned h)
{
    bytes_t b(512, 0);
    put16be(b, 0, 474);
    b[2] = 1;  // run-length
    b[3] = 1;  // a byte a sample
    put16be(b, 4, 3);
    put16be(b, 6, w);
    put16be(b, 8, h);
    put16be(b, 10, 3);
    return b;
}

struct hostile_row {
    const char* name;
    bytes_t bytes;
    size_t size;       // the file's size as the issue gives it
    const char* why;   // the start of the reason after "IMG : Failed to read <file>: "
};

}  // namespace

TEST(PictureDecoderEndToEnd, AHostilePictureIsOneLineAndTheProgramReadsOn)
{
    const hostile_row rows[] = {
        {"huge.ico", ico(30000, 30000), 94, "its size 30000 x 30000 is past this machine's texture limit"},
        {"huge.psd", psd(30000, 30000, 3, 0, 98), 98, "its size 30000 x 30000 is past this machine's texture limit"},
        {"huge.pgm", pgm(65535, 65535, 119), 119, "its size 65535 x 65535 is past this machine's texture limit"},
        {"grey.png", pgm(17000, 17000, 1024), 1024, "its size 17000 x 17000 is past this machine's texture limit"},
        {"channels.psd", psd(16, 16, 56, 1, 104), 104, ""},
        {"wide.pgm", pgm(20000, 2, 20 + 40000), 20 + 40000,
         "its size 20000 x 2 is past this machine's texture limit of 16384 a side"},
    };
    for (const hostile_row& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_EQ(r.bytes.size(), r.size);
        QVK_E2E_OPEN(server, folder);
        const std::string file = folder.path() + "/" + r.name;
        const std::string good = folder.path() + "/good.pgm";
        write_file(file, r.bytes);
        write_file(good, pgm(3, 2, 3 * 2 + 11));
        folder.set_script("e2e = e2e or { n = 0 }\n"
                          "e2e.n = e2e.n + 1\n"
                          "if e2e.n == 5 then qvk.img.read(44, \"" + file + "\") end\n"
                          "if e2e.n == 10 then qvk.img.read(45, \"" + good + "\") end\n"
                          "if e2e.n == 30 then\n"
                          "  local w, h = qvk.img.get_size(44)\n"
                          "  local gw, gh = qvk.img.get_size(45)\n"
                          "  qvk.print(string.format(\"E2E size %dx%d then %dx%d\", w or 0, h or 0, gw or 0, gh or 0))\n"
                          "  qvk.os.quit(false, false, false, false)\n"
                          "end\n");
        std::string text;
        ASSERT_NO_FATAL_FAILURE(run_to_clean_end(folder, server.name(), 120, text));
        EXPECT_EQ(count_of(text, "E2E size 0x0 then 3x2\n"), 1) << tail_of(text);
        const std::string head = "IMG : Failed to read " + file + ": " + r.why;
        const std::string errors = unexpected_error_lines(text);
        EXPECT_EQ(lines_with(errors, head), 1) << errors;
        // The reader's one line for the file, naming the slot that asked;
        // the library's own failure is not said besides.
        EXPECT_EQ(lines_with(errors, "IMG : "), 1) << errors;
        EXPECT_EQ(lines_with(errors, "(slot Bind_44 of "), 1) << errors;
        EXPECT_EQ(lines_with(errors, "FreeImage"), 0) << errors;
    }
}

TEST(PictureDecoderEndToEnd, AFailedReadIntoASlotThatHoldsAnImageSaysSo)
{
    struct row {
        const char* name;
        bytes_t bytes;
    };
    const std::string garbage = "garbage";
    const row rows[] = {
        {"garbage.png", bytes_t(garbage.begin(), garbage.end())},
        {"big.sgi", sgi_rle(32768, 32768)},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        QVK_E2E_OPEN(server, folder);
        const std::string file = folder.path() + "/" + r.name;
        const std::string good = folder.path() + "/good.pgm";
        write_file(file, r.bytes);
        write_file(good, pgm(3, 2, 3 * 2 + 11));
        folder.set_script("e2e = e2e or { n = 0 }\n"
                          "e2e.n = e2e.n + 1\n"
                          "if e2e.n == 5 then qvk.img.read(44, \"" + good + "\") end\n"
                          "if e2e.n == 10 then\n"
                          "  local ok = qvk.img.read(44, \"" + file + "\")\n"
                          "  local w, h = qvk.img.get_size(44)\n"
                          "  qvk.print(string.format(\"E2E read %s then %dx%d\", tostring(ok), w or 0, h or 0))\n"
                          "  qvk.os.quit(false, false, false, false)\n"
                          "end\n");
        std::string text;
        ASSERT_NO_FATAL_FAILURE(run_to_clean_end(folder, server.name(), 120, text));
        // The read says it failed and the slot keeps the size of what it holds.
        EXPECT_EQ(count_of(text, "E2E read nil then 3x2\n"), 1) << tail_of(text);
        EXPECT_EQ(lines_with(unexpected_error_lines(text), "IMG : Failed to read " + file), 1)
            << unexpected_error_lines(text);
    }
}
