// The small image files and the EXR files: SGI headers and planes written by
// hand (row sizes that are and are not multiples of 4, refusals, 16-bit
// samples), raw YUV frames, the C-source text, EXR files written with the
// library and read back, and the placement of a printed image on its page.
#include <gtest/gtest.h>

#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfOutputFile.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/print_probe.h"
#include "files/file.h"
#include "image/img_2d.h"
#include "image/img_picture_decode.h"
#include "image/img_print.h"

namespace fs = std::filesystem;

namespace {

class ImageFormats : public ::testing::Test {
protected:
    void SetUp() override
    {
        char name[] = "/tmp/qvk_imgfmt_XXXXXX";
        dir = mkdtemp(name) ? name : "";
        ASSERT_FALSE(dir.empty());
        c_img_2d::c_init();
    }
    void TearDown() override
    {
        std::error_code e;
        fs::remove_all(dir, e);
    }
    std::string file(const char* name) const { return dir + "/" + name; }
    std::string dir;
};

std::vector<UINT8> read_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<UINT8>(std::istreambuf_iterator<char>(in), {});
}

void write_bytes(const std::string& path, const std::vector<UINT8>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// An SGI header written by hand (512 bytes, big-endian fields), then the
// planes.
std::vector<UINT8> sgi_file(UINT8 storage, UINT8 bpc, UINT16 dimension, UINT16 x, UINT16 y, UINT16 z,
                            const std::vector<UINT8>& planes)
{
    std::vector<UINT8> b(512, 0);
    b[0] = 0x01, b[1] = 0xDA;
    b[2] = storage;
    b[3] = bpc;
    b[4] = static_cast<UINT8>(dimension >> 8), b[5] = static_cast<UINT8>(dimension);
    b[6] = static_cast<UINT8>(x >> 8), b[7] = static_cast<UINT8>(x);
    b[8] = static_cast<UINT8>(y >> 8), b[9] = static_cast<UINT8>(y);
    b[10] = static_cast<UINT8>(z >> 8), b[11] = static_cast<UINT8>(z);
    b.resize(512 + planes.size());
    if (!planes.empty())
        std::memcpy(b.data() + 512, planes.data(), planes.size());
    return b;
}

INT32 read_sgi_file(c_img_2d& image, const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return -100;
    const INT32 r = image.read_sgi(f, path.c_str());
    std::fclose(f);
    return r;
}

}  // namespace

// Planes of rows without padding become RGBA pixels, whatever the row size.
TEST_F(ImageFormats, SgiPlanesBecomeRgba)
{
    struct row {
        UINT16 w, h, z;
        std::vector<UINT8> expected_first_pixels;  // RGBA of pixels 0 and 1
    };
    const row cases[] = {
        {3, 2, 3, {0, 6, 12, 255, 1, 7, 13, 255}},  // 9 bytes a row: not a multiple of 4
        {4, 2, 4, {0, 8, 16, 24, 1, 9, 17, 25}},    // 16 bytes a row
        {5, 1, 1, {0, 0, 0, 0, 1, 1, 1, 1}},        // grey repeated
    };
    for (const row& c : cases) {
        std::vector<UINT8> planes(static_cast<size_t>(c.w) * c.h * c.z);
        for (size_t i = 0; i < planes.size(); i++)
            planes[i] = static_cast<UINT8>(i);
        const std::string path = file("a.sgi");
        write_bytes(path, sgi_file(0, 1, 3, c.w, c.h, c.z, planes));
        c_img_2d image;
        ASSERT_EQ(read_sgi_file(image, path), 0) << c.w;
        EXPECT_EQ(image.format, qvk::RGBA_INT8);
        EXPECT_EQ(image.width, c.w);
        EXPECT_EQ(image.height, c.h);
        EXPECT_EQ(image.stride, c.w * 4);
        ASSERT_GE(image.data_size, static_cast<UINT32>(c.w * c.h * 4));
        EXPECT_EQ(std::vector<UINT8>(image.data, image.data + 8), c.expected_first_pixels) << c.w;
        // The last pixel of the last row: its samples from each plane's end.
        const size_t plane = static_cast<size_t>(c.w) * c.h;
        const UINT8* last = image.data + (plane - 1) * 4;
        EXPECT_EQ(last[0], planes[plane - 1]);
        if (c.z >= 3) {
            EXPECT_EQ(last[2], planes[3 * plane - 1]);
        }
    }
}

TEST_F(ImageFormats, SgiRefusals)
{
    const std::string path = file("b.sgi");
    {
        write_bytes(path, sgi_file(1, 1, 3, 8, 4, 3, std::vector<UINT8>(96, 1)));
        c_img_2d image;
        print_probe probe;
        EXPECT_EQ(read_sgi_file(image, path), 772);
        EXPECT_TRUE(probe.has("is coded using RLE : not implemented yet."));
        EXPECT_EQ(image.width, 0);  // a refused file leaves the image as it was
    }
    {
        write_bytes(path, sgi_file(2, 1, 3, 8, 4, 3, {}));
        c_img_2d image;
        print_probe probe;
        EXPECT_EQ(read_sgi_file(image, path), 771);
        EXPECT_TRUE(probe.has(path + " has wrong storage number"));
    }
    {
        write_bytes(path, sgi_file(0, 3, 3, 8, 4, 3, {}));
        c_img_2d image;
        print_probe probe;
        EXPECT_EQ(read_sgi_file(image, path), 771);
        EXPECT_TRUE(probe.has(path + " has wrong Bytes per Pixel Channel"));
    }
    {
        write_bytes(path, std::vector<UINT8>(50, 0));
        c_img_2d image;
        print_probe probe;
        EXPECT_EQ(read_sgi_file(image, path), 771);
        EXPECT_TRUE(probe.has("c_file::FREAD error"));
    }
    {
        // Planes cut short.
        write_bytes(path, sgi_file(0, 1, 3, 8, 4, 3, std::vector<UINT8>(95, 1)));
        c_img_2d image;
        print_probe probe;
        EXPECT_EQ(read_sgi_file(image, path), 771);
        EXPECT_TRUE(probe.has("c_file::FREAD error"));
        EXPECT_TRUE(probe.has("c_img_2d::read_sgi() " + path + ": 8 x 4 x 3 samples past the end of the file"));
    }
    {
        // Headers claiming far more than the file holds: refused before
        // anything is allocated for them.
        struct claim {
            UINT8 bpc;
            UINT16 w, h, z;
        };
        const claim claims[] = {{1, 23000, 23000, 4}, {2, 16000, 16000, 3}, {2, 2, 1, 1}};
        for (const claim& c : claims) {
            write_bytes(path, sgi_file(0, c.bpc, 3, c.w, c.h, c.z, std::vector<UINT8>(3, 1)));
            c_img_2d image;
            print_probe probe;
            EXPECT_EQ(read_sgi_file(image, path), 771) << c.w;
            EXPECT_TRUE(probe.has("samples past the end of the file")) << c.w;
            EXPECT_EQ(image.data, nullptr) << c.w;
        }
    }
    {
        // A dimension of 5 is only reported.
        write_bytes(path, sgi_file(0, 1, 5, 2, 1, 1, {7, 9}));
        c_img_2d image;
        print_probe probe;
        EXPECT_EQ(read_sgi_file(image, path), 0);
        EXPECT_TRUE(probe.has(path + " has a dimension not handled by this program"));
    }
    {
        write_bytes(path, sgi_file(0, 1, 3, 2, 1, 2, {1, 2, 3, 4}));
        c_img_2d image;
        EXPECT_EQ(read_sgi_file(image, path), 772);
    }
}

// 16-bit samples keep their high bytes; the ".sgi" and ".rgb" names reach
// the reader.
TEST_F(ImageFormats, SgiSixteenBitsAndTheReaderByExtension)
{
    const std::vector<UINT8> planes = {0x12, 0x34, 0xAB, 0xCD};
    const std::string path = file("c.rgb");
    write_bytes(path, sgi_file(0, 2, 2, 2, 1, 1, planes));
    c_img_2d image;
    ASSERT_EQ(image.read(o_str(path.c_str())), 0);
    EXPECT_EQ(image.format, qvk::RGBA_INT8);
    EXPECT_EQ(std::vector<UINT8>(image.data, image.data + 8),
              (std::vector<UINT8>{0x12, 0x12, 0x12, 0x12, 0xAB, 0xAB, 0xAB, 0xAB}));
}

TEST_F(ImageFormats, YuvFramesRoundTrip)
{
    // A frame written by hand: file row r holds the byte r % 251.
    std::vector<UINT8> frame(829440);
    for (size_t r = 0; r < 576; r++)
        std::memset(frame.data() + r * 1440, static_cast<int>(r % 251), 1440);
    const std::string path = file("f.yuv");
    write_bytes(path, frame);
    c_img_2d image;
    ASSERT_EQ(image.read(o_str(path.c_str())), 0);
    EXPECT_EQ(image.format, qvk::YUV_422);
    EXPECT_EQ(image.width, 720);
    EXPECT_EQ(image.height, 576);
    EXPECT_EQ(image.stride, 1440);
    // The file's first row is the image's last.
    EXPECT_EQ(image.data[575 * 1440], 0);
    EXPECT_EQ(image.data[0], 575 % 251);

    // Written back: the same bytes; a YUV image saved by name gets ".yuv".
    ASSERT_EQ(image.write(o_str(file("g").c_str()), 1), 0);
    EXPECT_EQ(read_bytes(file("g.yuv")), frame);

    // A short file.
    frame.resize(829439);
    write_bytes(path, frame);
    c_img_2d other;
    print_probe probe;
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(other.read_yuv(f), 771);
    std::fclose(f);
    EXPECT_TRUE(probe.has("IMG : Can't read YUV file"));

    // Any 8-bit image writes its rows bottom first; other channel types
    // leave an empty file.
    c_img_2d rgba;
    ASSERT_EQ(rgba.set_format_and_alloc(2, 2, qvk::RGBA_INT8, "test"), 0);
    for (INT32 i = 0; i < 16; i++)
        rgba.data[i] = static_cast<UINT8>(i);
    ASSERT_EQ(rgba.write_yuv(file("h.yuv").c_str()), 0);
    EXPECT_EQ(read_bytes(file("h.yuv")),
              (std::vector<UINT8>{8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7}));
    c_img_2d half;
    ASSERT_EQ(half.set_format_and_alloc(2, 2, qvk::RGBA_FP16, "test"), 0);
    EXPECT_EQ(half.write_yuv(file("i.yuv").c_str()), 773);
    EXPECT_TRUE(read_bytes(file("i.yuv")).empty());
}

TEST_F(ImageFormats, CSourceText)
{
    c_img_2d rgb;
    ASSERT_EQ(rgb.set_format_and_alloc(2, 1, qvk::RGB_INT8, "test"), 0);
    const UINT8 pixels[6] = {1, 2, 3, 4, 5, 6};
    std::memcpy(rgb.data, pixels, 6);
    ASSERT_EQ(rgb.write_cpp(file("a.cpp").c_str()), 0);
    const std::vector<UINT8> text = read_bytes(file("a.cpp"));
    EXPECT_EQ(std::string(text.begin(), text.end()),
              "#define\tIMG_X\t2\n#define\tIMG_Y\t1\n#define\tIMG_CHANNEL\t3\n"
              "INT8 image[IMG_X*IMG_Y*IMG_CHANNEL] =\n\t{\n\t//line 0\n\t"
              "0x01,0x02,0x03,0xff,0x04,0x05,0x06,0xff,\n\t};\n\n");

    // A 17-pixel grey row opens a new line before its 17th pixel; saving
    // with type 6 keeps the image's stored name.
    c_img_2d grey;
    ASSERT_EQ(grey.set_format_and_alloc(17, 1, qvk::RED_INT8, "test"), 0);
    for (INT32 i = 0; i < 17; i++)
        grey.data[i] = static_cast<UINT8>(i);
    grey.file_name.set("kept");
    ASSERT_EQ(grey.write(o_str(file("b").c_str()), 6), 0);
    EXPECT_STREQ(grey.file_name.c_str(), "kept");
    const std::vector<UINT8> b = read_bytes(file("b.cpp"));
    const std::string s(b.begin(), b.end());
    EXPECT_NE(s.find("0x0f,0x0f,0x0f,0xff,\n\t0x10,0x10,0x10,0xff,\n\t};"), std::string::npos) << s;
    EXPECT_NE(s.find("\t{\n\t//line 0\n\t0x00,0x00,0x00,0xff,0x01,"), std::string::npos) << s;

    // No data, or not 8-bit.
    c_img_2d empty;
    EXPECT_EQ(empty.write_cpp(file("c.cpp").c_str()), 769);
    c_img_2d fp;
    ASSERT_EQ(fp.set_format_and_alloc(2, 2, qvk::RGBA_FP32, "test"), 0);
    EXPECT_EQ(fp.write_cpp(file("d.cpp").c_str()), 769);
}

namespace {

// Writes an EXR file of half channels with the library itself: each
// channel k of pixel (x, y) holds the half bits of its value.
void write_exr_by_hand(const std::string& path, const Imath::Box2i& window, const std::vector<std::string>& names,
                       UINT16 (*value)(INT32 k, INT32 x, INT32 y), Imf::PixelType type = Imf::HALF)
{
    Imf::Header header(window, window);
    for (const std::string& n : names)
        header.channels().insert(n, Imf::Channel(type));
    const INT32 w = window.max.x - window.min.x + 1;
    const INT32 h = window.max.y - window.min.y + 1;
    std::vector<std::vector<UINT32>> planes(names.size(), std::vector<UINT32>(static_cast<size_t>(w) * h));
    Imf::FrameBuffer frame;
    for (size_t k = 0; k < names.size(); k++) {
        for (INT32 y = 0; y < h; y++)
            for (INT32 x = 0; x < w; x++)
                planes[k][static_cast<size_t>(y) * w + x] = value(static_cast<INT32>(k), x, y);
        char* base = reinterpret_cast<char*>(planes[k].data()) -
                     (static_cast<ptrdiff_t>(window.min.x) + static_cast<ptrdiff_t>(window.min.y) * w) * 4;
        frame.insert(names[k], Imf::Slice(type == Imf::HALF ? Imf::HALF : type, base, 4, static_cast<size_t>(w) * 4));
    }
    // Half slices read the low two bytes of each 4-byte cell.
    Imf::OutputFile out(path.c_str(), header);
    out.setFrameBuffer(frame);
    out.writePixels(h);
}

UINT16 half_of_channel(INT32 k, INT32, INT32 y)
{
    // 1.0, 2.0, 3.0, 4.0 by channel; the second row negative.
    static const UINT16 bits[4] = {0x3C00, 0x4000, 0x4200, 0x4400};
    return static_cast<UINT16>(bits[k % 4] | (y == 1 ? 0x8000 : 0));
}

UINT16 half_of_name_order(INT32 k, INT32, INT32)
{
    // The library lists A, B, G, R: A = 4.0, B = 3.0, G = 2.0, R = 1.0.
    static const UINT16 bits[4] = {0x4400, 0x4200, 0x4000, 0x3C00};
    return bits[k];
}

const UINT16* half_at(const c_img_2d& image, INT32 x, INT32 y)
{
    return reinterpret_cast<const UINT16*>(image.data + static_cast<INT64>(y) * image.stride +
                                           static_cast<INT64>(x) * image.bytes_per_pixel);
}

}  // namespace

TEST_F(ImageFormats, ExrReadingPicksSlotsByName)
{
    // R, G, B, A in the file: R, G, B, A in the image, although the library
    // lists them A, B, G, R.
    const std::string rgba = file("rgba.exr");
    write_exr_by_hand(rgba, Imath::Box2i({0, 0}, {1, 0}), {"A", "B", "G", "R"}, half_of_name_order);
    // The library reads in a decoder helper: its own lines are the
    // helper's, the read's failure comes back as why.
    c_img_2d image;
    ASSERT_EQ(image.read(o_str(rgba.c_str())), 0);
    EXPECT_EQ(image.format, qvk::RGBA_FP16);
    const UINT16* p = half_at(image, 0, 0);
    EXPECT_EQ(p[0], 0x3C00);
    EXPECT_EQ(p[1], 0x4000);
    EXPECT_EQ(p[2], 0x4200);
    EXPECT_EQ(p[3], 0x4400);

    // Y and A: RG half, Y first; the data window gives the size; the file's
    // top row is the image's last.
    const std::string ya = file("ya.exr");
    write_exr_by_hand(ya, Imath::Box2i({100, 50}, {299, 149}), {"A", "Y"},
                      [](INT32 k, INT32, INT32 y) -> UINT16 { return static_cast<UINT16>(k == 0 ? 0x4400 : y); });
    c_img_2d lum;
    ASSERT_EQ(lum.read(o_str(ya.c_str())), 0);
    EXPECT_EQ(lum.format, qvk::RG_FP16);
    EXPECT_EQ(lum.width, 200);
    EXPECT_EQ(lum.height, 100);
    EXPECT_EQ(half_at(lum, 5, 99)[0], 0);   // file row 0
    EXPECT_EQ(half_at(lum, 5, 0)[0], 99);   // file row 99
    EXPECT_EQ(half_at(lum, 5, 0)[1], 0x4400);

    // A single UINT32 channel gives a float image; ten channels are refused.
    const std::string u = file("u.exr");
    write_exr_by_hand(u, Imath::Box2i({0, 0}, {0, 0}), {"Z"}, [](INT32, INT32, INT32) -> UINT16 { return 7; },
                      Imf::UINT);
    c_img_2d depth;
    ASSERT_EQ(depth.read(o_str(u.c_str())), 0);
    EXPECT_EQ(depth.format, qvk::RED_FP32);
    EXPECT_FLOAT_EQ(*reinterpret_cast<const FLOAT32*>(depth.data), 7.0f);

    const std::string ten = file("ten.exr");
    write_exr_by_hand(ten, Imath::Box2i({0, 0}, {0, 0}), {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"},
                      half_of_channel);
    c_img_2d none;
    img_read_failure_take();
    EXPECT_EQ(none.read(o_str(ten.c_str())), 771);
    EXPECT_EQ(img_read_failure_take(), "the EXR reader can't read it");

    // Not an EXR file.
    write_bytes(file("bad.exr"), {1, 2, 3, 4});
    EXPECT_EQ(none.read(o_str(file("bad.exr").c_str())), 771);
    EXPECT_EQ(img_read_failure_take(), "the EXR reader can't read it");

    // A file cut inside its pixels, at its last byte or half way: refused
    // by the library's reading.
    const std::string big = file("big.exr");
    write_exr_by_hand(big, Imath::Box2i({0, 0}, {63, 63}), {"R", "G", "B", "A"}, half_of_channel);
    const std::vector<UINT8> whole = read_bytes(big);
    const size_t cuts[] = {whole.size() - 1, whole.size() / 2};
    for (size_t cut : cuts) {
        write_bytes(file("cut.exr"), std::vector<UINT8>(whole.begin(), whole.begin() + static_cast<long>(cut)));
        EXPECT_EQ(none.read(o_str(file("cut.exr").c_str())), 771) << cut;
        EXPECT_EQ(img_read_failure_take(), "the EXR reader can't read it") << cut;
    }
}

TEST_F(ImageFormats, ExrRoundTripAndRefusal)
{
    struct row {
        qvk::PIXEL_FORMAT written;
        qvk::PIXEL_FORMAT read;
    };
    const row cases[] = {{qvk::RGBA_FP16, qvk::RGBA_FP16},
                         {qvk::RED_FP32, qvk::RED_FP32},
                         {qvk::RG_FP16, qvk::RG_FP16},
                         {qvk::RGB_FP32, qvk::RGB_FP32},
                         {qvk::BGRA_FP16, qvk::RGBA_FP16}};
    for (const row& c : cases) {
        c_img_2d image;
        ASSERT_EQ(image.set_format_and_alloc(5, 3, c.written, "test"), 0);
        const INT32 size = pixel_format_get(c.written).channel_type == PIXEL_TYPE::FP_32 ? 4 : 2;
        for (INT32 y = 0; y < 3; y++)
            for (INT32 x = 0; x < 5; x++)
                for (INT32 k = 0; k < image.channel_nb; k++) {
                    UINT8* p = image.data + y * image.stride + x * image.bytes_per_pixel + k * size;
                    if (size == 4) {
                        const FLOAT32 v = static_cast<FLOAT32>(y * 100 + x * 10 + k);
                        std::memcpy(p, &v, 4);
                    } else {
                        const UINT16 v = static_cast<UINT16>(0x3C00 + y * 64 + x * 8 + k);
                        std::memcpy(p, &v, 2);
                    }
                }
        const std::string path = file("rt");
        ASSERT_EQ(image.write(o_str(path.c_str()), 4), 0) << pixel_format_get(c.written).name;
        c_img_2d back;
        ASSERT_EQ(back.read(o_str((path + ".exr").c_str())), 0);
        EXPECT_EQ(back.format, c.read);
        ASSERT_EQ(back.width, 5);
        ASSERT_EQ(back.height, 3);
        for (INT32 y = 0; y < 3; y++)
            for (INT32 x = 0; x < 5; x++)
                for (INT32 k = 0; k < image.channel_nb; k++) {
                    // A blue-first image comes back in the red-first order.
                    const INT32 from = (c.written == qvk::BGRA_FP16 && k != 1 && k != 3) ? 2 - k : k;
                    EXPECT_EQ(std::memcmp(back.data + y * back.stride + x * back.bytes_per_pixel + k * size,
                                          image.data + y * image.stride + x * image.bytes_per_pixel + from * size,
                                          size),
                              0)
                        << pixel_format_get(c.written).name << " " << x << "," << y << " channel " << k;
                }
    }

    c_img_2d rgba8;
    ASSERT_EQ(rgba8.set_format_and_alloc(2, 2, qvk::RGBA_INT8, "test"), 0);
    print_probe probe;
    EXPECT_EQ(rgba8.write_exr(file("int8.exr").c_str()), -2);
    EXPECT_TRUE(probe.has("Quorvel don't deal yet with saving EXR for pixel type Int8"));
    EXPECT_TRUE(probe.has("Can't write EXR file"));
}

TEST_F(ImageFormats, PrintPlacementAndRefusals)
{
    struct row {
        INT32 w, h;
        FLOAT32 jx, jy, sx, sy;
        img_print_rect expected;
    };
    const row cases[] = {
        {100, 50, 0, 0, 1, 1, {0, 1800, 4800, 2400}},
        {100, 50, 0, -1, 1, 1, {0, 0, 4800, 2400}},
        {100, 50, 0, 1, 1, 1, {0, 3600, 4800, 2400}},
        {50, 100, -1, 0, 1, 1, {0, 0, 3000, 6000}},
        {100, 100, -1, 0, 0.5f, 0.5f, {0, 1800, 2400, 2400}},
        {100, 100, 1, 0, 0.5f, 0.5f, {2400, 1800, 2400, 2400}},
    };
    for (const row& c : cases) {
        const img_print_rect r = img_print_place(c.w, c.h, 1.0f / c.w, 1.0f / c.h, 4800, 6000, c.sx, c.sy, c.jx, c.jy);
        EXPECT_EQ(r.x, c.expected.x) << c.w << "x" << c.h << " " << c.jx;
        EXPECT_EQ(r.y, c.expected.y) << c.w << "x" << c.h << " " << c.jy;
        EXPECT_EQ(r.w, c.expected.w);
        EXPECT_EQ(r.h, c.expected.h);
    }

    print_probe probe;
    EXPECT_EQ(img_print(nullptr, 0, 1, 1, 0, 0), 769);
    EXPECT_TRUE(probe.has("img_print() img NULL pointer passed,"));
    c_img_2d fp;
    ASSERT_EQ(fp.set_format_and_alloc(4, 4, qvk::RGBA_FP32, "test"), 0);
    EXPECT_EQ(img_print(&fp, 0, 1, 1, 0, 0), 769);
    c_img_2d yuv;
    ASSERT_EQ(yuv.set_format_and_alloc(4, 4, qvk::YUV_422, "test"), 0);
    EXPECT_EQ(img_print(&yuv, 0, 1, 1, 0, 0), 769);
    c_img_2d empty;
    EXPECT_EQ(img_print(&empty, 0, 1, 1, 0, 0), 769);
    EXPECT_TRUE(probe.has("img_print() data invalid"));
}

// Without a print service, an 8-bit image finds no default printer.
TEST_F(ImageFormats, PrintWithoutPrinter)
{
    setenv("CUPS_SERVER", (dir + "/no_cups.sock").c_str(), 1);
    c_img_2d image;
    ASSERT_EQ(image.set_format_and_alloc(4, 4, qvk::RGBA_INT8, "test"), 0);
    print_probe probe;
    EXPECT_EQ(img_print(&image, 0, 1, 1, 0, 0), -1);
    EXPECT_TRUE(probe.has("img_print() : No Default Printer Found"));
    unsetenv("CUPS_SERVER");
}
