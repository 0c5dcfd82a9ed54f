// TGA files: the reader against bytes written by hand (header fields,
// origins, 16-bit pixels, run-length packets, refusals and truncations) and
// the writers (row bytes, run-length packets, the uncompressed fallback,
// grey output) with round trips through both.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/o_str.h"
#include "base/print_probe.h"
#include "base/spy_fixture.h"
#include "files/file_io.h"
#include "gol/tex/pixel_format.h"
#include "image/img_2d.h"
#include "image/img_master.h"
#include "image/img_tga.h"

namespace fs = std::filesystem;

namespace {

class temp_dir {
public:
    temp_dir()
    {
        char name[] = "/tmp/qvk_tga_XXXXXX";
        path_ = mkdtemp(name) ? name : "";
    }
    ~temp_dir()
    {
        std::error_code e;
        if (!path_.empty())
            fs::remove_all(path_, e);
    }
    std::string file(const char* name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

std::vector<UINT8> read_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<UINT8>(std::istreambuf_iterator<char>(in), {});
}

// A header written by hand: type, width, height, depth, descriptor, and the
// identification and colour-map fields.
std::vector<UINT8> header(UINT8 type, UINT16 w, UINT16 h, UINT8 depth, UINT8 descriptor = 0, UINT8 id_length = 0,
                          UINT16 map_length = 0, UINT8 map_bits = 0)
{
    return {id_length, static_cast<UINT8>(map_length ? 1 : 0), type, 0, 0,
            static_cast<UINT8>(map_length & 0xFF), static_cast<UINT8>(map_length >> 8), map_bits, 0, 0, 0, 0,
            static_cast<UINT8>(w & 0xFF), static_cast<UINT8>(w >> 8), static_cast<UINT8>(h & 0xFF),
            static_cast<UINT8>(h >> 8), depth, descriptor};
}

INT32 read_memory(c_img_2d& image, std::vector<UINT8> bytes)
{
    c_file_io file;
    file.set_data(reinterpret_cast<char*>(bytes.data()), static_cast<INT64>(bytes.size()));
    return tga::read(&image, file);
}

// The layout check that runs before an image library reads a TGA file.
INT32 check_memory(c_img_2d& image, std::vector<UINT8> bytes)
{
    c_file_io file;
    file.set_data(reinterpret_cast<char*>(bytes.data()), static_cast<INT64>(bytes.size()));
    return tga::check(&image, file);
}

std::vector<UINT8> pixel(const c_img_2d& image, INT32 x, INT32 y)
{
    const UINT8* p = image.data + y * image.stride + x * image.channel_nb;
    return std::vector<UINT8>(p, p + image.channel_nb);
}

// The master's switches for one test.
class TgaFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        master = new c_img_master();
        c_img_master::instance = master;
    }
    void TearDown() override
    {
        c_img_master::instance = nullptr;
        delete master;
    }
    c_img_master* master = nullptr;
    temp_dir dir;
};

}  // namespace

TEST_F(TgaFile, HeaderTypesAndSizesWrittenAsTheFormatSays)
{
    // The descriptor counts the alpha bits a written pixel carries: 8 for
    // four-byte pixels, none for three-byte and grey ones.
    struct row {
        qvk::PIXEL_FORMAT format;
        bool rle, grey;
        UINT8 type, depth, descriptor;
    };
    const row rows[] = {
        {qvk::RGB_INT8, false, false, 2, 24, 0}, {qvk::RGB_INT8, false, true, 3, 8, 0},
        {qvk::RGB_INT8, true, false, 10, 24, 0}, {qvk::RGB_INT8, true, true, 11, 8, 0},
        {qvk::RGBA_INT8, false, false, 2, 32, 8}, {qvk::RGBA_INT8, true, false, 10, 32, 8},
        {qvk::BGRA_INT8, false, false, 2, 32, 8}, {qvk::RGBA_INT8, false, true, 3, 8, 0},
        {qvk::RED_INT8, false, true, 3, 8, 0},
    };
    for (const row& r : rows) {
        c_img_2d image;
        ASSERT_EQ(image.set_format_and_alloc(3, 2, r.format, "test"), 0);
        std::vector<UINT8> bytes;
        tga::write_header(&image, r.type, r.grey, bytes);
        const std::string what = std::string(pixel_format_get(r.format).name) + " grey " + std::to_string(r.grey);
        ASSERT_EQ(bytes.size(), 18u);
        EXPECT_EQ(bytes[2], r.type) << what;
        EXPECT_EQ(bytes[12] | (bytes[13] << 8), 3);
        EXPECT_EQ(bytes[14] | (bytes[15] << 8), 2);
        EXPECT_EQ(bytes[16], r.depth) << what;
        EXPECT_EQ(bytes[17], r.descriptor) << what;
    }
}

TEST_F(TgaFile, FourByteFileMatchesBytesWrittenByHandAndReadsBackItsAlpha)
{
    c_img_2d image;
    ASSERT_EQ(image.set_format_and_alloc(2, 1, qvk::RGBA_INT8, "test"), 0);
    const UINT8 px[8] = {200, 100, 50, 128, 1, 2, 3, 0};
    std::copy(px, px + 8, image.data);
    const std::string path = dir.file("alpha.tga");
    ASSERT_EQ(image.write_tga(path.c_str(), false, false), 0);
    std::vector<UINT8> want = header(2, 2, 1, 32, 8);
    for (UINT8 b : {50, 100, 200, 128, 3, 2, 1, 0})
        want.push_back(b);
    EXPECT_EQ(read_bytes(path), want);

    c_img_2d back;
    ASSERT_EQ(tga::read_file(&back, o_str(path.c_str())), 0);
    ASSERT_EQ(back.format, qvk::RGBA_INT8);
    EXPECT_EQ(std::vector<UINT8>(back.data, back.data + 8), std::vector<UINT8>(px, px + 8));
}

TEST_F(TgaFile, RowsOfThreeByteImagesAreNineBytesInBlueGreenRedOrder)
{
    c_img_2d image;
    ASSERT_EQ(image.set_format_and_alloc(3, 2, qvk::RGB_INT8, "test"), 0);
    ASSERT_EQ(image.stride, 12);
    for (UINT32 i = 0; i < image.data_size; i++)
        image.data[i] = static_cast<UINT8>(i + 1);
    const std::string path = dir.file("rows.tga");
    ASSERT_EQ(image.write_tga(path.c_str(), false, false), 0);
    std::vector<UINT8> bytes = read_bytes(path);
    ASSERT_EQ(bytes.size(), 18u + 2 * 9);
    const std::vector<UINT8> want = {3, 2, 1, 6, 5, 4, 9, 8, 7, 15, 14, 13, 18, 17, 16, 21, 20, 19};
    EXPECT_EQ(std::vector<UINT8>(bytes.begin() + 18, bytes.end()), want);
}

TEST_F(TgaFile, RunLengthPackets)
{
    struct row {
        const char* what;
        std::vector<UINT8> pixels;  // one grey row
        std::vector<UINT8> want;    // the bytes after the header
    };
    std::vector<UINT8> distinct(130);
    for (int i = 0; i < 130; i++)
        distinct[i] = static_cast<UINT8>(i);
    std::vector<UINT8> want_distinct = {127};
    want_distinct.insert(want_distinct.end(), distinct.begin(), distinct.begin() + 128);
    want_distinct.insert(want_distinct.end(), {1, 128, 129});
    const row rows[] = {
        {"200 equal", std::vector<UINT8>(200, 7), {0xFF, 7, 0xC7, 7}},
        {"130 distinct", distinct, want_distinct},
        {"A A B", {5, 5, 9}, {0x81, 5, 0x80, 9}},
        {"A B B", {5, 9, 9}, {0x00, 5, 0x81, 9}},
    };
    for (const row& r : rows) {
        c_img_2d image;
        ASSERT_EQ(image.set_format_and_alloc(static_cast<INT32>(r.pixels.size()), 1, qvk::RED_INT8, "test"), 0);
        std::copy(r.pixels.begin(), r.pixels.end(), image.data);
        std::vector<UINT8> out;
        EXPECT_EQ(tga::write_rle(&image, true, out), 0) << r.what;
        EXPECT_EQ(out, r.want) << r.what;
        // And back through the reader.
        std::vector<UINT8> file = header(11, static_cast<UINT16>(r.pixels.size()), 1, 8);
        file.insert(file.end(), out.begin(), out.end());
        c_img_2d back;
        ASSERT_EQ(read_memory(back, file), 0) << r.what;
        EXPECT_EQ(std::vector<UINT8>(back.data, back.data + r.pixels.size()), r.pixels) << r.what;
    }
}

TEST_F(TgaFile, ColourRunsAndNoiseFallBackToPlainData)
{
    // Three colour pixels A, A, B: the run holds blue, green, red.
    c_img_2d image;
    ASSERT_EQ(image.set_format_and_alloc(3, 1, qvk::RGB_INT8, "test"), 0);
    const UINT8 px[9] = {10, 20, 30, 10, 20, 30, 40, 50, 60};
    std::copy(px, px + 9, image.data);
    std::vector<UINT8> out;
    ASSERT_EQ(tga::write_rle(&image, false, out), 0);
    EXPECT_EQ(out, (std::vector<UINT8>{0x81, 30, 20, 10, 0x80, 60, 50, 40}));

    // Noise: the run-length file would be longer, the plain one is written.
    c_img_2d noise;
    ASSERT_EQ(noise.set_format_and_alloc(64, 32, qvk::RGBA_INT8, "test"), 0);
    UINT32 state = 12345;
    for (UINT32 i = 0; i < noise.data_size; i++) {
        state = state * 214013u + 2531011u;
        noise.data[i] = static_cast<UINT8>(state >> 16);
    }
    const std::string path = dir.file("noise.tga");
    ASSERT_EQ(noise.write_tga(path.c_str(), true, false), 0);
    std::vector<UINT8> bytes = read_bytes(path);
    EXPECT_EQ(bytes.size(), 18u + 64 * 32 * 4);
    EXPECT_EQ(bytes[2], 2);
}

TEST_F(TgaFile, RoundTripsKeepThePixels)
{
    struct row {
        qvk::PIXEL_FORMAT format;
        bool rle;
        bool grey;
    };
    for (const row& r : {row{qvk::RGB_INT8, false, false}, row{qvk::RGB_INT8, true, false},
                         row{qvk::RGBA_INT8, false, false}, row{qvk::RGBA_INT8, true, false},
                         row{qvk::RED_INT8, false, true}, row{qvk::RED_INT8, true, true}}) {
        c_img_2d image;
        ASSERT_EQ(image.set_format_and_alloc(17, 5, r.format, "test"), 0);
        for (INT32 y = 0; y < 5; y++)
            for (INT32 x = 0; x < 17 * image.channel_nb; x++)
                image.data[y * image.stride + x] = static_cast<UINT8>((x / 5) * 13 + y * 7);
        const std::string path = dir.file("round.tga");
        ASSERT_EQ(image.write_tga(path.c_str(), r.rle, r.grey), 0);
        c_img_2d back;
        ASSERT_EQ(tga::read_file(&back, o_str(path.c_str())), 0);
        ASSERT_EQ(back.format, r.format) << "format " << r.format << " rle " << r.rle;
        for (INT32 y = 0; y < 5; y++)
            for (INT32 x = 0; x < 17; x++)
                EXPECT_EQ(pixel(back, x, y), pixel(image, x, y)) << x << "," << y << " rle " << r.rle;
    }
}

TEST_F(TgaFile, BlueFirstImagesAreWrittenInFileOrder)
{
    c_img_2d image;
    ASSERT_EQ(image.set_format_and_alloc(1, 1, qvk::BGRA_INT8, "test"), 0);
    const UINT8 px[4] = {1, 2, 3, 4};
    std::copy(px, px + 4, image.data);
    std::vector<UINT8> out;
    ASSERT_EQ(tga::write_uncompressed(&image, false, out), 0);
    EXPECT_EQ(out, (std::vector<UINT8>{1, 2, 3, 4}));
}

TEST_F(TgaFile, ReadsOriginsSwitchesAndSixteenBitPixels)
{
    // 2 x 2, 24-bit, top-left origin: the file's first row is the last one.
    std::vector<UINT8> file = header(2, 2, 2, 24, 0x20);
    const UINT8 px[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    file.insert(file.end(), px, px + 12);
    {
        c_img_2d image;
        ASSERT_EQ(read_memory(image, file), 0);
        EXPECT_EQ(image.format, qvk::RGB_INT8);
        EXPECT_EQ(pixel(image, 0, 1), (std::vector<UINT8>{3, 2, 1}));
        EXPECT_EQ(pixel(image, 1, 0), (std::vector<UINT8>{12, 11, 10}));
    }
    master->read_rgb_add_alpha = true;
    {
        c_img_2d image;
        ASSERT_EQ(read_memory(image, file), 0);
        EXPECT_EQ(image.format, qvk::RGBA_INT8);
        EXPECT_EQ(pixel(image, 0, 1), (std::vector<UINT8>{3, 2, 1, 255}));
    }
    master->read_bgr_keep = true;
    {
        c_img_2d image;
        ASSERT_EQ(read_memory(image, file), 0);
        EXPECT_EQ(image.format, qvk::BGRA_INT8);
        EXPECT_EQ(pixel(image, 0, 1), (std::vector<UINT8>{1, 2, 3, 255}));
    }
    master->read_bgr_keep = false;
    master->read_rgb_add_alpha = false;
    // Descriptor 0x30 reads like bottom-left.
    file[17] = 0x30;
    {
        c_img_2d image;
        ASSERT_EQ(read_memory(image, file), 0);
        EXPECT_EQ(pixel(image, 0, 0), (std::vector<UINT8>{3, 2, 1}));
    }
    // 16-bit pixels.
    std::vector<UINT8> sixteen = header(2, 2, 1, 16);
    sixteen.insert(sixteen.end(), {0x00, 0x7C, 0xFF, 0xFF});
    c_img_2d image;
    ASSERT_EQ(read_memory(image, sixteen), 0);
    EXPECT_EQ(image.format, qvk::RGB_INT8);
    EXPECT_EQ(pixel(image, 0, 0), (std::vector<UINT8>{248, 0, 0}));
    EXPECT_EQ(pixel(image, 1, 0), (std::vector<UINT8>{248, 248, 248}));
    // A colour map of 256 24-bit entries is skipped.
    std::vector<UINT8> mapped = header(2, 1, 1, 24, 0, 0, 256, 24);
    mapped.insert(mapped.end(), 768, 0xEE);
    mapped.insert(mapped.end(), {9, 8, 7});
    c_img_2d with_map;
    ASSERT_EQ(read_memory(with_map, mapped), 0);
    EXPECT_EQ(pixel(with_map, 0, 0), (std::vector<UINT8>{7, 8, 9}));
}

TEST_F(TgaFile, RefusedAndShortFiles)
{
    struct row {
        const char* what;
        std::vector<UINT8> bytes;
        INT32 code;
        const char* line;
    };
    std::vector<UINT8> id_past = header(2, 1, 1, 24, 0, 40);
    id_past.insert(id_past.end(), 10, 0);
    std::vector<UINT8> map_past = header(2, 1, 1, 24, 0, 0, 10, 24);
    map_past.insert(map_past.end(), 12, 0);
    std::vector<UINT8> bad_map = header(2, 1, 1, 24, 0, 0, 10, 8);
    // Headers claiming more pixels than any packing of the bytes after
    // them gives: refused before anything is allocated for them.
    std::vector<UINT8> huge = header(2, 65535, 65535, 24);
    huge.insert(huge.end(), 1024, 7);
    // 300 x 300 grey pixels need 704 packets of two bytes at least.
    std::vector<UINT8> huge_rle = header(11, 300, 300, 8);
    for (int i = 0; i < 703; i++)
        huge_rle.insert(huge_rle.end(), {0xFF, 1});
    const row rows[] = {
        {"bad depth", header(2, 1, 1, 12), 772, "IMG : reading tga bad pixsize 12"},
        {"identification past the end", id_past, 1030, "Can't read tga file : retcode 1030"},
        {"colour map past the end", map_past, 1030, "Can't read tga file : retcode 1030"},
        {"bad map entry", bad_map, 771, "IMG : reading tga bad map entry size 8"},
        {"type 1", header(1, 1, 1, 24), 772, "this targa reader only works on type 2, 3, 10 and 11"},
        {"short header", std::vector<UINT8>(10, 0), 771, "Can't read tga file : retcode 771"},
        {"pixels more than the file can hold", huge, 1030, "claims 65535 x 65535 pixels, more than its 1042 bytes"},
        {"run-length pixels more than the file can hold", huge_rle, 1030, "claims 300 x 300 pixels"},
    };
    for (const row& r : rows) {
        c_img_2d image;
        print_probe probe;
        EXPECT_EQ(read_memory(image, r.bytes), r.code) << r.what;
        EXPECT_TRUE(probe.has(r.line)) << r.what;
        EXPECT_EQ(image.data, nullptr) << r.what;
        EXPECT_EQ(image.no_data, 1) << r.what;
    }
    // A 2 x 2 image whose identification field runs past the end (23
    // bytes): refused by the reader and by the check before a library.
    std::vector<UINT8> id_cut = header(2, 2, 2, 24, 0, 200);
    id_cut.insert(id_cut.end(), 5, 0x40);
    for (const bool library : {false, true}) {
        c_img_2d image;
        print_probe probe;
        EXPECT_EQ(library ? check_memory(image, id_cut) : read_memory(image, id_cut), 1030) << library;
        EXPECT_TRUE(probe.has("Can't read tga file : retcode 1030")) << library;
        EXPECT_EQ(image.data, nullptr) << library;
    }
    // Files that end inside their pixel data, written by hand. The reader
    // keeps the pixels read (a pixel cut inside its bytes keeps the bytes
    // there) and clears the rest of the picture, and returns 0; the check
    // in front of an image library refuses them with the reader's error, so
    // that no library makes up the missing pixels.
    std::vector<UINT8> truncated = header(2, 2, 2, 24);
    truncated.insert(truncated.end(), {1, 2, 3, 4, 5, 6, 7});
    // 100 x 100 run-length pixels: a run of 128, then a raw packet of 128
    // whose 384 bytes of values end after 320 (106 whole pixels; bytes
    // enough for the smallest packing of the claim, not for the packets).
    std::vector<UINT8> rle_cut = header(10, 100, 100, 24);
    rle_cut.insert(rle_cut.end(), {0xFF, 0x10, 0x20, 0x30, 0x7F});
    rle_cut.insert(rle_cut.end(), 320, 0x55);
    // 16-bit plain pixels, one byte short.
    std::vector<UINT8> short16 = header(2, 2, 1, 16);
    short16.insert(short16.end(), {1, 2, 3});
    // A run-length stream that ends after its first run of two pixels.
    std::vector<UINT8> rle_value_cut = header(10, 2, 2, 32);
    rle_value_cut.insert(rle_value_cut.end(), {0x81, 1, 2, 3, 4});
    // 4 x 4 run-length pixels of one raw packet of one pixel.
    std::vector<UINT8> one_packet = header(10, 4, 4, 24);
    one_packet.insert(one_packet.end(), {0x00, 10, 20, 30});
    // 4 x 4 16-bit plain pixels, 5 of them there (0x7C00, red).
    std::vector<UINT8> five16 = header(2, 4, 4, 16);
    for (int i = 0; i < 5; i++)
        five16.insert(five16.end(), {0x00, 0x7C});
    struct kept {
        INT32 index;  // row after row from image row 0
        std::vector<UINT8> value;
    };
    struct early_row {
        const char* what;
        std::vector<UINT8> bytes;
        const char* line;
        std::vector<kept> pixels;
    };
    const early_row early[] = {
        {"plain pixels cut", truncated, "ends before its last pixel: 2 of 4 pixels are there",
         {{0, {3, 2, 1}}, {1, {6, 5, 4}}, {2, {0, 0, 7}}, {3, {0, 0, 0}}}},
        {"run-length data cut", rle_cut, "ends before its last pixel: 128 of 10000 pixels are there",
         {{0, {0x30, 0x20, 0x10}}, {127, {0x30, 0x20, 0x10}}, {128, {0x55, 0x55, 0x55}}, {233, {0x55, 0x55, 0x55}},
          {234, {0, 0, 0}}, {9999, {0, 0, 0}}}},
        {"16-bit pixels cut", short16, "ends before its last pixel: 1 of 2 pixels are there",
         {{0, {0, 128, 8}}, {1, {0, 0, 0}}}},
        {"stream cut after a run", rle_value_cut, "ends before its last pixel: 2 of 4 pixels are there",
         {{0, {3, 2, 1, 4}}, {1, {3, 2, 1, 4}}, {2, {0, 0, 0, 0}}, {3, {0, 0, 0, 0}}}},
        {"one run-length packet of sixteen pixels", one_packet, "ends before its last pixel: 1 of 16 pixels are there",
         {{0, {30, 20, 10}}, {1, {0, 0, 0}}, {15, {0, 0, 0}}}},
        {"five 16-bit pixels of sixteen", five16, "ends before its last pixel: 5 of 16 pixels are there",
         {{0, {248, 0, 0}}, {4, {248, 0, 0}}, {5, {0, 0, 0}}, {15, {0, 0, 0}}}},
    };
    for (const early_row& r : early) {
        {
            c_img_2d image;
            // Bytes left in the allocation before the read are not shown.
            image.set_format_and_alloc(100, 100, qvk::RGBA_INT8, "tga test");
            if (image.data)
                std::memset(image.data, 0xAB, image.data_size);
            print_probe probe;
            EXPECT_EQ(read_memory(image, r.bytes), 0) << r.what;
            EXPECT_TRUE(probe.has(r.line)) << r.what;
            EXPECT_FALSE(probe.has("Can't read tga file")) << r.what;
            ASSERT_NE(image.data, nullptr) << r.what;
            for (const kept& k : r.pixels)
                EXPECT_EQ(pixel(image, k.index % image.width, k.index / image.width), k.value)
                    << r.what << ", pixel " << k.index;
        }
        c_img_2d image;
        print_probe probe;
        EXPECT_EQ(check_memory(image, r.bytes), 1025) << r.what;
        EXPECT_TRUE(probe.has(r.line)) << r.what;
        EXPECT_TRUE(probe.has("Can't read tga file : retcode 1025")) << r.what;
        EXPECT_EQ(image.data, nullptr) << r.what;
    }
    // The check refuses what the reader refuses for its layout, and passes
    // whole files, of types the reader leaves to a library too.
    for (const row& r : rows) {
        if (r.code != 1030 && r.code != 771)
            continue;
        c_img_2d image;
        EXPECT_EQ(check_memory(image, r.bytes), r.code) << r.what;
    }
    std::vector<UINT8> whole = header(2, 2, 2, 24);
    whole.insert(whole.end(), 12, 0x7F);
    std::vector<UINT8> mapped = header(1, 2, 2, 8, 0, 0, 2, 24);
    mapped.insert(mapped.end(), 6 + 4, 1);
    for (const std::vector<UINT8>& bytes : {whole, mapped}) {
        c_img_2d image;
        EXPECT_EQ(check_memory(image, bytes), 0);
    }
    // A run-length packet past the last row: the box, the image kept.
    std::vector<UINT8> overrun = header(11, 2, 1, 8);
    overrun.insert(overrun.end(), {0x84, 9});
    c_img_2d filled;
    EXPECT_EQ(read_memory(filled, overrun), 0);
    EXPECT_EQ(pixel(filled, 1, 0), std::vector<UINT8>{9});
    // The same read from a file names the file in its box.
    const std::string overrun_path = dir.file("overrun.tga");
    std::ofstream(overrun_path, std::ios::binary)
        .write(reinterpret_cast<const char*>(overrun.data()), static_cast<std::streamsize>(overrun.size()));
    {
        c_img_2d named;
        print_probe probe;
        EXPECT_EQ(tga::read_file(&named, o_str(overrun_path.c_str())), 0);
        EXPECT_TRUE(probe.has("Error reading Tga file: " + overrun_path + "\n")) << overrun_path;
    }
    // In front of a library a packet past the last pixel is refused: the
    // library would fill all its pixels past the end of its picture. 20
    // bytes: grey run-length, 2 x 2, one run of 7.
    std::vector<UINT8> run_past = header(11, 2, 2, 8);
    run_past.insert(run_past.end(), {0x86, 0xC8});
    ASSERT_EQ(run_past.size(), 20u);
    {
        c_img_2d image;
        print_probe probe;
        EXPECT_EQ(check_memory(image, run_past), 1030);
        EXPECT_TRUE(probe.has("has a packet of 7 pixels past its last pixel (pixel 0 of 4)"));
        EXPECT_EQ(image.data, nullptr);
    }
    // A type or depth the check cannot count is not handed to a library:
    // its claimed size has no bytes behind it.
    std::vector<UINT8> wide_index = header(1, 2, 1, 32, 0, 0, 1, 32);
    wide_index.insert(wide_index.end(), 4 + 8, 1);
    std::vector<UINT8> long_map = header(1, 2, 1, 8, 0, 0, 300, 24);
    long_map.insert(long_map.end(), 900 + 2, 1);
    for (const std::vector<UINT8>& unknown :
         {header(0, 30000, 30000, 8), header(2, 4, 4, 12), wide_index, long_map}) {
        c_img_2d image;
        print_probe probe;
        EXPECT_EQ(check_memory(image, unknown), 772);
        EXPECT_TRUE(probe.has("-bit pixels, which is not read")) << static_cast<int>(unknown[2]);
    }
    // A colour map counted under a map type of 0 is refused: a library
    // reads no map then, and takes its bytes for the packets (here a run
    // of 7 in a picture of 4).
    std::vector<UINT8> map_without_type = header(11, 2, 2, 8, 0, 0, 1, 24);
    map_without_type[1] = 0;
    map_without_type.insert(map_without_type.end(), {0x86, 0, 0, 0x83, 5});
    {
        c_img_2d image;
        print_probe probe;
        EXPECT_EQ(check_memory(image, map_without_type), 1030);
        EXPECT_TRUE(probe.has("counts 1 colour-map entries but has no colour map"));
        EXPECT_EQ(image.data, nullptr);
    }
    // With its map type the same map is skipped, and the packets after it
    // pass.
    map_without_type[1] = 1;
    {
        c_img_2d image;
        EXPECT_EQ(check_memory(image, map_without_type), 0);
    }
    // A library reads run-length data through a cache of its bytes a row,
    // a pixel at a time: data of fewer bytes a row than a pixel is refused.
    // 1 x 256 pixels of 16 bits in two runs of 128: 6 bytes, none a row.
    std::vector<UINT8> sparse_rows = header(10, 1, 256, 16);
    sparse_rows.insert(sparse_rows.end(), {0xFF, 1, 2, 0xFF, 3, 4});
    {
        c_img_2d image;
        print_probe probe;
        EXPECT_EQ(check_memory(image, sparse_rows), 1030);
        EXPECT_TRUE(probe.has("has 0 bytes of run-length data a row, fewer than its 2-byte pixel"));
        EXPECT_EQ(image.data, nullptr);
    }
    // This program's own reader takes it.
    {
        c_img_2d image;
        EXPECT_EQ(read_memory(image, sparse_rows), 0);
        EXPECT_EQ(image.height, 256);
    }
    // A packet that ends on the last pixel passes.
    std::vector<UINT8> run_to_end = header(11, 2, 2, 8);
    run_to_end.insert(run_to_end.end(), {0x81, 1, 0x01, 2, 3});
    c_img_2d ends;
    EXPECT_EQ(check_memory(ends, run_to_end), 0);
}

TEST_F(TgaFile, WriterRefusals)
{
    c_img_2d half;
    ASSERT_EQ(half.set_format_and_alloc(2, 2, qvk::RGBA_FP16, "test"), 0);
    const std::string path = dir.file("half.tga");
    EXPECT_EQ(half.write_tga(path.c_str(), false, false), 256);
    EXPECT_EQ(read_bytes(path).size(), 18u);
    c_img_2d grey;
    ASSERT_EQ(grey.set_format_and_alloc(2, 2, qvk::RED_INT8, "test"), 0);
    EXPECT_EQ(grey.write_tga(dir.file("grey.tga").c_str(), false, false), -2);
    // A folder that cannot be made: a plain file stands in its way.
    std::ofstream(dir.file("plain")) << "x";
    const std::string blocked = dir.file("plain") + "/y.tga";
    print_probe probe;
    EXPECT_EQ(grey.write_tga(blocked.c_str(), false, true), 773);
    EXPECT_TRUE(probe.has("IMG : Can't create file : " + blocked));
    // Four channels in grey mode: depth 8, the first channel.
    c_img_2d rgba;
    ASSERT_EQ(rgba.set_format_and_alloc(2, 1, qvk::RGBA_INT8, "test"), 0);
    const UINT8 px[8] = {11, 2, 3, 4, 22, 5, 6, 7};
    std::copy(px, px + 8, rgba.data);
    const std::string g = dir.file("g.tga");
    ASSERT_EQ(rgba.write_tga(g.c_str(), false, true), 0);
    std::vector<UINT8> bytes = read_bytes(g);
    ASSERT_EQ(bytes.size(), 20u);
    EXPECT_EQ(bytes[2], 3);
    EXPECT_EQ(bytes[16], 8);
    EXPECT_EQ(bytes[18], 11);
    EXPECT_EQ(bytes[19], 22);
}

namespace {

// On the profiler's fixture: the ranges a read opens go to its stand-in.
class TgaRanges : public Spy {
protected:
    void SetUp() override
    {
        Spy::SetUp();
        master = new c_img_master();
        c_img_master::instance = master;
    }
    void TearDown() override
    {
        c_img_master::instance = nullptr;
        delete master;
        Spy::TearDown();
    }
    c_img_master* master = nullptr;
};

// The names of the outermost ranges opened, in order.
std::vector<std::string> outer_ranges()
{
    std::vector<std::string> names;
    INT32 depth = 0;
    for (const fake_call& call : fake_calls) {
        if (call.kind == 'P' || call.kind == 'A') {
            if (depth == 0)
                names.push_back(call.message);
            depth++;
        } else if (call.kind == 'p') {
            depth--;
        }
    }
    return names;
}

}  // namespace

// Each way of reading pixels runs inside the range of its reader: the
// plain reader for uncompressed data (converted or decoded), the
// run-length reader for packets.
TEST_F(TgaRanges, PixelReadersRunInsideTheirProfilingRange)
{
    start_fakes();
    struct range_case {
        const char* name;
        std::vector<UINT8> file;
        const char* want;
    };
    std::vector<range_case> cases = {
        {"16-bit plain", header(2, 2, 1, 16), "tga::readuncompressed"},
        {"24-bit plain", header(2, 2, 1, 24), "tga::readuncompressed"},
        {"8-bit run-length", header(11, 2, 1, 8), "tga::readrle"},
        {"32-bit run-length", header(10, 2, 1, 32), "tga::readrle"},
    };
    const std::vector<UINT8> bodies[] = {
        {0xFF, 0x7F, 0x00, 0x7C}, {1, 2, 3, 4, 5, 6}, {0x81, 7}, {0x81, 1, 2, 3, 4}};
    for (size_t i = 0; i < cases.size(); i++)
        cases[i].file.insert(cases[i].file.end(), bodies[i].begin(), bodies[i].end());
    for (const range_case& c : cases) {
        SCOPED_TRACE(c.name);
        fake_calls.clear();
        c_img_2d image;
        ASSERT_EQ(read_memory(image, c.file), 0);
        const std::vector<std::string> names = outer_ranges();
        ASSERT_FALSE(names.empty());
        EXPECT_EQ(names.back(), c.want);
    }
}
