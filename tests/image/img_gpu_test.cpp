// GPU upload and read-back of images on a real GL context, and the
// compressed texture files: the own "QVKTC" file (written, read back, and
// read from bytes written by hand) and block-compressed DDS files.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/print_probe.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_settings.h"
#include "gol/tex/texture.h"
#include "image/image_settings.h"
#include "image/img_2d.h"
#include "image/img_3d.h"
#include "image/img_master.h"
#include "object/object_model_fixture.h"

#include "gol/core/gl_test_context.h"
#include "gol/tex/tex_fixture.h"

namespace fs = std::filesystem;

namespace {

// Round-trips images through the GPU and through two compressed texture formats, comparing bytes,
// result codes and printed messages. The file tests build a header in memory, write it into a
// temp_dir, and hand an open FILE to the image reader through read_with. The GPU tests bind a
// texture slot first, since move_to_gpu and move_from_gpu work on the slot bound at that moment.
// Whether an upload happens depends on the image's changed mark, which stamp() sets and a finished
// upload clears. Slot tables and settings are global state, so the ImageGpu fixture puts them back
// after each test.
class temp_dir {
public:
    temp_dir()
    {
        char name[] = "/tmp/qvk_img_gpu_XXXXXX";
        // mkdtemp overwrites the X characters in place, which is why the name is a writable local
        // array and not a literal. On failure the path stays empty.
        path_ = mkdtemp(name) ? name : "";
    }
    ~temp_dir()
    {
        // The error_code overload keeps remove_all from throwing out of a destructor. The empty
        // check covers a directory that was never created.
        std::error_code e;
        if (!path_.empty())
            fs::remove_all(path_, e);
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

std::vector<UINT8> read_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that does not exist yields an empty vector, not an error. The compress-at-upload test
    // relies on this to notice that no file was written.
    return std::vector<UINT8>(std::istreambuf_iterator<char>(in), {});
}

void write_bytes(const std::string& path, const std::vector<UINT8>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void put32(std::vector<UINT8>& v, size_t at, UINT32 value)
{
    // Lowest byte first whatever the host's byte order: 0x83F3 at offset 20 becomes F3 83 00 00.
    // The vector must already reach at + 4, because nothing here grows it.
    for (int i = 0; i < 4; i++)
        v[at + i] = static_cast<UINT8>(value >> (8 * i));
}

// Reads a file through the image reader that takes an open file.
template <class F>
INT32 read_with(const std::string& path, const F& reader)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    // A failed open gives -1, which none of the expected reader codes (0, 771, 772) equals, so it
    // cannot pass for a refusal by the reader.
    if (file == nullptr)
        return -1;
    const INT32 code = reader(file);
    // The handle is closed here, so a reader passed in must leave it open.
    std::fclose(file);
    return code;
}

// ------------------------------------------------------------ QVKTC

TEST(CompressedTextureFile, WrittenByteForByteAndReadBack)
{
    temp_dir dir;
    c_img_2d image;
    // Only the size is set on the image. The compressed bytes, GL format and length go in as
    // arguments, so the image needs no pixel buffer of its own.
    image.width = 8;
    image.height = 4;
    const std::vector<UINT8> data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const std::string base = dir.path() + "/picture.png";
    print_probe probe;
    // The suffix is added to the whole name, extension included: picture.png becomes
    // picture.png.qvktc.
    ASSERT_EQ(image.write_qvktc(base.c_str(), data.data(), GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 16), 0);
    EXPECT_TRUE(probe.has("Compressed Texture saved " + base + ".qvktc"));

    // The bytes as laid down: 64-byte header, little-endian numbers.
    std::vector<UINT8> want(64, 0);
    std::memcpy(want.data(), "QVKTC", 5);
    want[8] = 1;                                   // version 1
    want[12] = 8;                                  // width
    want[16] = 4;                                  // height
    want[20] = 0xF3, want[21] = 0x83;              // GL format 0x83F3
    want[24] = 16;                                 // length
    want.insert(want.end(), data.begin(), data.end());
    EXPECT_EQ(read_bytes(base + ".qvktc"), want);

    c_img_2d back;
    ASSERT_EQ(read_with(base + ".qvktc", [&](FILE* f) { return back.read_qvktc(f, "picture"); }), 0);
    EXPECT_EQ(back.width, 8);
    EXPECT_EQ(back.height, 4);
    EXPECT_EQ(back.format, qvk::RGBA_INT8);
    EXPECT_EQ(back.compressed, 1);
    EXPECT_EQ(back.compressed_format, static_cast<INT32>(GL_COMPRESSED_RGBA_S3TC_DXT5_EXT));
    EXPECT_EQ(back.compressed_size, 16u);
    EXPECT_EQ(back.compressed_levels, 1);
    EXPECT_EQ(back.no_data, 1);
    EXPECT_EQ(back.data, nullptr);
    // compressed_data starts at the payload; the 64 header bytes are not part of it, in line with
    // compressed_size being 16 and not 80.
    EXPECT_EQ(0, std::memcmp(back.compressed_data, data.data(), 16));

    // A place that cannot hold a file (under a plain file): 773.
    write_bytes(dir.path() + "/blocker", {1});
    EXPECT_EQ(image.write_qvktc((dir.path() + "/blocker/x").c_str(), data.data(), 1, 16), 773);
}

TEST(CompressedTextureFile, RefusedFiles)
{
    temp_dir dir;
    // A valid file of 72 bytes: the 64-byte header and one 8-byte DXT1 block, which is exactly
    // what 4 x 4 pixels take. Each case below spoils a copy of it in one respect.
    std::vector<UINT8> good(64 + 8, 0);
    std::memcpy(good.data(), "QVKTC", 5);
    put32(good, 8, 1);
    put32(good, 12, 4);
    put32(good, 16, 4);
    put32(good, 20, GL_COMPRESSED_RGB_S3TC_DXT1_EXT);
    put32(good, 24, 8);
    // A case overwrites one 32-bit field (value at offset at) and then sets the file's size; at
    // and value both 0 mean no overwrite. For the large width, 741081092 x 4 is 2964324368 pixels,
    // more than an INT32 holds, and at half a byte each they need 1482162184 bytes. With height 8
    // there are two DXT1 blocks, so 16 bytes are needed and 8 announced.
    const struct {
        const char* what;
        size_t at;
        UINT32 value;
        size_t size;
        INT32 code;
        const char* message;
    } cases[] = {
        {"good", 0, 0, 72, 0, nullptr},
        {"version 2", 8, 2, 72, 772, "QVKTC version number 2 not supported, only version 1"},
        {"magic", 0, 0x4B545651, 72, 772, "Unknown header when reading compressed image"},
        {"short header", 0, 0, 40, 771, "Error reading compressed image"},
        {"length past the end", 24, 1000, 72, 771, "the header announces 1000 bytes"},
        {"no width", 12, 0, 72, 772, "is not an image"},
        {"sides beyond the bytes", 12, 0x2C2C0004, 72, 772,
         "t : 741081092 x 4 pixels need at least 1482162184 compressed bytes, the header announces 8"},
        {"height beyond the bytes", 16, 8, 72, 772, "4 x 8 pixels need at least 16 compressed bytes"},
    };
    for (const auto& c : cases) {
        std::vector<UINT8> bytes = good;
        // Testing both fields lets a case write a zero: "no width" has value 0 but offset 12, so
        // it is still applied.
        if (c.at != 0 || c.value != 0)
            put32(bytes, c.at, c.value);
        // Cutting comes after patching. At 40 bytes the file ends inside the header; at 72 the
        // size is unchanged.
        bytes.resize(c.size);
        const std::string path = dir.path() + "/t.qvktc";
        write_bytes(path, bytes);
        c_img_2d image;
        print_probe probe;
        EXPECT_EQ(read_with(path, [&](FILE* f) { return image.read_qvktc(f, "t"); }), c.code) << c.what;
        if (c.message) {
            EXPECT_TRUE(probe.has(c.message)) << c.what;
        }
        // A refusal must leave no compressed buffer behind, even when it comes after the header
        // was read, as with the length past the end.
        if (c.code != 0) {
            EXPECT_EQ(image.compressed_data, nullptr) << c.what;
        }
    }
}

// ------------------------------------------------------------ DDS

std::vector<UINT8> dds(const char* code, INT32 w, INT32 h, INT32 levels, UINT32 caps2, size_t data_size)
{
    // 128 bytes are the 4-byte magic and the 124-byte DDS header. Offsets are written as 4 plus
    // the place within the header, so 4 + 8 is the height and 4 + 12 the width, height first.
    // Fields not set here stay zero.
    std::vector<UINT8> v(128, 0);
    std::memcpy(v.data(), "DDS ", 4);
    put32(v, 4, 124);
    put32(v, 4 + 8, static_cast<UINT32>(h));
    put32(v, 4 + 12, static_cast<UINT32>(w));
    put32(v, 4 + 24, static_cast<UINT32>(levels));
    std::memcpy(v.data() + 4 + 80, code, 4);
    put32(v, 4 + 108, caps2);
    // resize fills only the new bytes with 0x5A, so finding 0x5A at compressed_data[0] shows that
    // the reader skipped the zero-filled end of the header.
    v.resize(128 + data_size, 0x5A);
    return v;
}

TEST(DdsFile, SizesLevelsAndRefusals)
{
    temp_dir dir;
    const std::string path = dir.path() + "/t.dds";
    // The expected size is the sum over the levels. For DXT1 at 256 x 256 a level has 64 x 64
    // blocks of 8 bytes, so five levels give 32768 + 8192 + 2048 + 512 + 128 = 43648. DXT5 at 8 x
    // 8 is 4 blocks of 16 bytes, 64 in all. The "data past the end" case keeps the five-level
    // header but supplies 1000 bytes.
    const struct {
        const char* what;
        std::vector<UINT8> bytes;
        INT32 code;
        UINT32 size;
        INT32 levels;
        qvk::PIXEL_FORMAT format;
    } cases[] = {
        {"five DXT1 levels", dds("DXT1", 256, 256, 5, 0, 43648), 0, 43648, 5, qvk::RGB_INT8},
        {"no level count: one level", dds("DXT5", 8, 8, 0, 0, 64), 0, 64, 1, qvk::RGBA_INT8},
        {"ATI2 two channels", dds("ATI2", 4, 4, 1, 0, 16), 0, 16, 1, qvk::RG_INT8},
        {"too small", std::vector<UINT8>(100, 0), 771, 0, 0, qvk::UNKNOWN},
        {"cube map", dds("DXT1", 4, 4, 1, 0x200, 8), 772, 0, 0, qvk::UNKNOWN},
        {"unknown code", dds("ABCD", 4, 4, 1, 0, 16), 772, 0, 0, qvk::UNKNOWN},
        {"data past the end", dds("DXT1", 256, 256, 5, 0, 1000), 771, 0, 0, qvk::UNKNOWN},
    };
    for (const auto& c : cases) {
        write_bytes(path, c.bytes);
        c_img_2d image;
        EXPECT_EQ(read_with(path, [&](FILE* f) { return image.read_dds(f, "t.dds"); }), c.code) << c.what;
        if (c.code != 0)
            continue;
        EXPECT_EQ(image.compressed_size, c.size) << c.what;
        EXPECT_EQ(image.compressed_levels, c.levels) << c.what;
        EXPECT_EQ(image.format, c.format) << c.what;
        EXPECT_EQ(image.compressed_data[0], 0x5A) << c.what;
    }
    print_probe probe;
    write_bytes(path, std::vector<UINT8>(100, 0));
    c_img_2d image;
    read_with(path, [&](FILE* f) { return image.read_dds(f, "t.dds"); });
    EXPECT_TRUE(probe.has("DDS : File is too small to be a DDS file : t.dds"));
    // A handle whose file descriptor is gone: the size query says so, and
    // the reader does not say it again.
    FILE* gone = std::fopen(path.c_str(), "rb");
    ASSERT_NE(gone, nullptr);
    // Closing the descriptor under the FILE leaves a handle that is still a valid pointer but
    // fails when used. Nothing should open a file before the read, since the system could hand out
    // the same number again and revive the handle. The fclose at the end still releases the FILE
    // itself.
    close(fileno(gone));
    print_probe bad;
    c_img_2d unread;
    EXPECT_EQ(unread.read_dds(gone, "t.dds"), 771);
    EXPECT_EQ(bad.count("Bad file handle for c_file::get_size()"), 1);
    std::fclose(gone);
}

// ------------------------------------------------------------ GPU

class ImageGpu : public ::testing::Test {
protected:
    void SetUp() override
    {
        tex_settings_plain();
        // These are process-wide globals, so a test that changes one would affect the tests after
        // it. The saved member is constructed with the fixture, before tex_settings_plain() is
        // called.
        free_saved = img_free_when_on_board;
        reload_saved = GOL::texture_force_reload;
        GOL::texture_force_reload = false;
    }
    void TearDown() override
    {
        // Runs after a failed ASSERT or a skip in the test body too. The test's GL context is a
        // local of that body and is already destroyed by now.
        tex_tables_reset();
        saved.restore();
        img_free_when_on_board = free_saved;
        GOL::texture_force_reload = reload_saved;
    }
    tex_settings_saved saved;
    bool free_saved = false;
    bool reload_saved = false;
};

void fill_pattern(c_img_2d& image)
{
    // Since 13 is odd, the values (5, 18, 31, 44, ...) repeat only after 256 bytes. A shifted row
    // or swapped channels therefore show up in a comparison. The loop runs over data_size, so any
    // row padding is filled as well.
    for (UINT32 i = 0; i < image.data_size; i++)
        image.data[i] = static_cast<UINT8>(i * 13 + 5);
}

TEST_F(ImageGpu, UploadAndReadBack)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_tex2d_base::alloc(4);
    c_tex2d::bind_slot(1);
    c_img_2d image;
    ASSERT_EQ(image.set_format_and_alloc(5, 3, qvk::RGBA_INT8, "test"), 0);
    fill_pattern(image);
    image.stamp();
    image.move_to_gpu("test");
    EXPECT_EQ(image.changed, 0);
    EXPECT_EQ(c_tex2d_base::table[1].width, 5);
    EXPECT_EQ(c_tex2d_base::table[1].height, 3);

    c_img_2d back;
    ASSERT_EQ(back.set_format_and_alloc(5, 3, qvk::RGBA_INT8, "test"), 0);
    back.move_from_gpu();
    EXPECT_EQ(back.cpu_keep, 1);
    EXPECT_EQ(0, std::memcmp(back.data, image.data, image.data_size));
    // The read does not stamp the image: its pixels are the texture's.
    const UINT32 id = back.unique_id;
    // Cleared by hand so that the check after the next read shows whether move_from_gpu itself
    // sets the mark.
    back.changed = 0;
    back.move_from_gpu();
    EXPECT_EQ(back.unique_id, id);
    EXPECT_EQ(back.changed, 0);
    EXPECT_EQ(back.no_data, 0);

    // Unchanged: the second upload does nothing (the texture keeps the old
    // pixels although the buffer changed without a stamp).
    const std::vector<UINT8> first(image.data, image.data + image.data_size);
    // XOR with 0xFF is certain to change the byte, here from 5 to 250, so old and new pixels can
    // be told apart after the read-back.
    image.data[0] ^= 0xFF;
    image.move_to_gpu("test");
    back.move_from_gpu();
    EXPECT_EQ(back.data[0], first[0]);
    // With a stamp, the same size replaces the pixels in place.
    image.stamp();
    image.move_to_gpu("test");
    back.move_from_gpu();
    EXPECT_EQ(back.data[0], image.data[0]);
    EXPECT_EQ(image.changed, 0);

    // An image that may not be uploaded never is.
    image.gpu_upload = 0;
    image.data[1] ^= 0xFF;
    image.stamp();
    image.move_to_gpu("test");
    // The mark stays set when the upload is refused, so the pending change is not lost.
    EXPECT_EQ(image.changed, 1);

    // A BGR image is uploaded blue first; a 3-channel row of 5 pixels is
    // padded to 16 bytes.
    c_tex2d::bind_slot(2);
    c_img_2d bgr;
    ASSERT_EQ(bgr.set_format_and_alloc(5, 2, qvk::BGR_INT8, "test"), 0);
    fill_pattern(bgr);
    bgr.move_to_gpu("test");
    c_img_2d bgr_back;
    ASSERT_EQ(bgr_back.set_format_and_alloc(5, 2, qvk::BGR_INT8, "test"), 0);
    bgr_back.move_from_gpu();
    // Compares 15 of the 16 bytes in each row: 5 pixels of 3 bytes are image data and the last
    // byte is padding, whose content is not checked. Both images have the same width and format,
    // so one stride serves for both.
    for (INT32 r = 0; r < 2; r++)
        EXPECT_EQ(0, std::memcmp(bgr_back.data + r * bgr.stride, bgr.data + r * bgr.stride, 15)) << r;
}

TEST_F(ImageGpu, FreeWhenOnBoardUnlessKept)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_tex2d_base::alloc(4);
    img_free_when_on_board = true;
    c_tex2d::bind_slot(0);
    c_img_2d freed;
    ASSERT_EQ(freed.set_format_and_alloc(4, 4, qvk::RGBA_INT8, "test"), 0);
    fill_pattern(freed);
    freed.move_to_gpu("test");
    // Only the pixels go: data is null and no_data is 1, while size and format still describe the
    // image.
    EXPECT_EQ(freed.data, nullptr);
    EXPECT_EQ(freed.no_data, 1);
    EXPECT_EQ(freed.width, 4);
    EXPECT_EQ(freed.format, qvk::RGBA_INT8);

    // A fresh slot makes this a first upload like the one before, so cpu_keep is what makes the
    // difference.
    c_tex2d::bind_slot(1);
    c_img_2d kept;
    ASSERT_EQ(kept.set_format_and_alloc(4, 4, qvk::RGBA_INT8, "test"), 0);
    fill_pattern(kept);
    kept.cpu_keep = 1;
    kept.move_to_gpu("test");
    EXPECT_NE(kept.data, nullptr);

    // An in-place update (same size and format in the slot) never frees.
    c_tex2d::bind_slot(0);
    // Slot 0 still holds the 4 x 4 RGBA_INT8 texture uploaded from the freed image, which is what
    // makes this upload an in-place one. With another size or an empty slot the test would
    // exercise the freeing path instead.
    c_img_2d in_place;
    ASSERT_EQ(in_place.set_format_and_alloc(4, 4, qvk::RGBA_INT8, "test"), 0);
    fill_pattern(in_place);
    in_place.move_to_gpu("test");
    EXPECT_NE(in_place.data, nullptr);
    EXPECT_EQ(in_place.changed, 0);

    // A format without GL type is refused and stays changed.
    c_img_2d yuv;
    std::vector<UINT8> memory(64, 1);
    yuv.init_from_mem(4, 2, qvk::YUV_422, memory.data());
    print_probe probe;
    yuv.move_to_gpu("test");
    EXPECT_TRUE(probe.has("Quorvel don't deal with corresponding gl_type for now"));
    EXPECT_EQ(yuv.changed, 1);
}

TEST_F(ImageGpu, CompressedUploadAndVolume)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_tex2d_base::alloc(2);
    c_tex2d::bind_slot(0);
    // One DXT1 block of a single colour: the texture shows it.
    c_img_2d image;
    // The description is filled in by hand because alloc_data_compressed receives just a byte
    // count and a GL format. The stride of 16 is 4 pixels of 4 bytes, as if uncompressed.
    image.width = 4;
    image.height = 4;
    image.format = qvk::RGBA_INT8;
    image.channel_nb = 4;
    image.stride = 16;
    image.alloc_data_compressed(8, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT);
    image.compressed_levels = 1;
    // The two end colours are stored low byte first, so 00 F8 reads as 0xF800, with only the five
    // red bits set. The four zero bytes are the pixel indices, and index 0 selects the first
    // colour for all 16 pixels.
    const UINT8 block[8] = {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};  // red 565
    std::memcpy(image.compressed_data, block, 8);
    image.stamp();
    image.move_to_gpu("test");
    EXPECT_EQ(image.changed, 0);
    EXPECT_EQ(c_tex2d_base::table[0].internal_format, static_cast<UINT32>(GL_COMPRESSED_RGBA_S3TC_DXT1_EXT));

    c_tex3d_base::alloc(2);
    c_tex3d::bind_slot(0);
    c_img_3d volume;
    ASSERT_EQ(volume.set_format_and_alloc(4, 4, 2, qvk::RGBA_INT8, "test"), 0);
    const FLOAT32 colour[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    c_img_3d::fill_rgba(&volume, colour);
    volume.move_to_gpu();
    EXPECT_EQ(volume.changed, 0);
    EXPECT_EQ(c_tex3d_base::table[0].depth, 2);
    std::vector<UINT8> texels(4 * 4 * 2 * 4, 0);
    // glGetTexImage reads the 3D texture bound at this moment, so no other slot may be bound after
    // the upload.
    qgl::glGetTexImage(GL_TEXTURE_3D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    // Checks the last texel of the second slice, bytes 124 to 127 of 128, so a fill or upload that
    // stopped after one slice would fail. The explicit length matters because the literal contains
    // zero bytes.
    EXPECT_EQ(0, std::memcmp(texels.data() + texels.size() - 4, "\x00\xff\x00\xff", 4));
}

// Compression at upload: the driver's compressed level 0 is written as the
// image's QVKTC file, which reads back and uploads as compressed data.
TEST_F(ImageGpu, CompressAtUploadWritesTheCompressedFile)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    if (!GOL::texture_compression_can && gl_int(GL_NUM_COMPRESSED_TEXTURE_FORMATS) <= 0)
        GTEST_SKIP() << "no texture compression";
    // The object model has to be running before obj_new is called, and the master is deleted
    // before the model stops.
    object_model_start();
    c_img_master::instance = c_obj_ui::obj_new<c_img_master>(nullptr);
    ASSERT_NE(c_img_master::instance, nullptr);
    c_img_master::instance->compress_write = true;
    GOL::texture_compression = true;
    GOL::texture_compression_can = true;
    temp_dir dir;
    c_tex2d_base::alloc(2);
    c_tex2d::bind_slot(0);
    c_img_2d image;
    ASSERT_EQ(image.set_format_and_alloc(8, 8, qvk::RGBA_INT8, "test"), 0);
    const FLOAT32 colour[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    c_img_2d::fill_rgba(&image, colour);
    // The image's own file name decides where the compressed file goes: red.tga gives
    // red.tga.qvktc in the temporary directory.
    image.file_name.set((dir.path() + "/red.tga").c_str());
    image.compress_on_upload = 1;
    image.move_to_gpu("test");
    EXPECT_EQ(image.changed, 0);
    EXPECT_EQ(image.compressed_data, nullptr);
    const std::string path = dir.path() + "/red.tga.qvktc";
    const std::vector<UINT8> bytes = read_bytes(path);
    // GTEST_SKIP returns from the test at once, so this branch has to delete the master and stop
    // the object model itself.
    if (bytes.empty()) {
        delete c_img_master::instance;
        object_model_stop();
        GTEST_SKIP() << "the driver kept the texture uncompressed";
    }
    ASSERT_GT(bytes.size(), 64u);
    // Compares magic, version, width and height, then stops at byte 20, where the GL format
    // begins: that format and the length depend on what the driver chose.
    EXPECT_EQ(0, std::memcmp(bytes.data(), "QVKTC\0\0\0\x01\0\0\0\x08\0\0\0\x08\0\0\0", 20));

    c_img_2d back;
    ASSERT_EQ(read_with(path, [&](FILE* f) { return back.read_qvktc(f, "red"); }), 0);
    EXPECT_EQ(back.compressed_size, bytes.size() - 64);
    // A second slot keeps this upload apart from the texture that slot 0 got from the uncompressed
    // image.
    c_tex2d::bind_slot(1);
    back.stamp();
    back.move_to_gpu("test");
    EXPECT_EQ(back.changed, 0);
    std::vector<UINT8> texels(8 * 8 * 4, 0);
    qgl::glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    // Block compression is lossy, so the red and green samples are held to ranges and not to the
    // exact 255 and 0.
    EXPECT_GT(texels[0], 200);
    EXPECT_LT(texels[1], 40);
    delete c_img_master::instance;
    object_model_stop();
}

TEST_F(ImageGpu, FrameBufferReadIntoTheImage)
{
    gl_test_context ctx(32, 32);
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    qgl::glViewport(0, 0, 32, 32);
    qgl::glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    qgl::glClear(GL_COLOR_BUFFER_BIT);
    c_img_2d image;
    ASSERT_EQ(image.set_format_and_alloc(4, 4, qvk::RGBA_INT8, "test"), 0);
    const UINT32 id = image.unique_id;
    image.read_pixels(0, 0, 4, 4, GL_BACK);
    EXPECT_EQ(0, std::memcmp(image.data, "\xff\x00\x00\xff", 4));
    // Unlike move_from_gpu, reading the frame buffer gives the image a new unique_id.
    EXPECT_NE(image.unique_id, id);
    // A rectangle larger than the image is refused.
    print_probe probe;
    // 8 x 8 fits the 32 x 32 frame buffer but not the 4 x 4 image, so it is the image's size that
    // causes the refusal.
    image.read_pixels(0, 0, 8, 8, GL_BACK);
    EXPECT_TRUE(probe.has("does not fit the image"));
}

// A frame buffer of one colour read into an RGBA image: a buffer without
// alpha bits gives alpha min(255, r + g + b) or 255 as asked; one with alpha
// gives its own alpha either way.
struct read_alpha_case {
    GLint internal_format;  // of the frame buffer's colour texture
    c_img_2d::missing_alpha without_alpha;
    UINT8 want_alpha;
};
// The sum 13 + 18 + 41 is 72, below the 255 limit. The three possible results, 72, 128 and 255,
// all differ, so alpha taken from the wrong source is noticed.
const read_alpha_case read_alpha_cases[] = {
    {GL_RGB8, c_img_2d::missing_alpha::from_rgb, 13 + 18 + 41},
    {GL_RGB8, c_img_2d::missing_alpha::opaque, 255},
    {GL_RGBA8, c_img_2d::missing_alpha::from_rgb, 128},
    {GL_RGBA8, c_img_2d::missing_alpha::opaque, 128},
};

TEST_F(ImageGpu, FrameBufferWithoutAlphaReadsAsAsked)
{
    gl_test_context ctx(32, 32);
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    for (const read_alpha_case& c : read_alpha_cases) {
        const bool opaque = c.without_alpha == c_img_2d::missing_alpha::opaque;
        // The checks below sit on the same lines for each case; the trace adds the format and
        // alpha choice to a failure message until the iteration ends.
        SCOPED_TRACE(std::string(c.internal_format == GL_RGB8 ? "RGB8" : "RGBA8") + (opaque ? " opaque" : " from rgb"));
        GLuint fbo = 0, texture = 0;
        qgl::glGenFramebuffers(1, &fbo);
        qgl::glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        qgl::glGenTextures(1, &texture);
        qgl::glBindTexture(GL_TEXTURE_2D, texture);
        // The null pointer reserves storage without contents; the clear below supplies the pixels.
        qgl::glTexImage2D(GL_TEXTURE_2D, 0, c.internal_format, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        qgl::glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        ASSERT_EQ(qgl::glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        qgl::glViewport(0, 0, 4, 4);
        // An 8-bit normalised channel stores n / 255 as n, so exact comparisons are possible. The
        // alpha of 128 is kept by RGBA8 and dropped by RGB8.
        qgl::glClearColor(13 / 255.0f, 18 / 255.0f, 41 / 255.0f, 128 / 255.0f);
        qgl::glClear(GL_COLOR_BUFFER_BIT);
        c_img_2d image;
        ASSERT_EQ(image.set_format_and_alloc(4, 4, qvk::RGBA_INT8, "test"), 0);
        // A frame buffer object has colour attachments and no back buffer, so the source is the
        // attachment and not GL_BACK.
        image.read_pixels(0, 0, 4, 4, GL_COLOR_ATTACHMENT0, c.without_alpha);
        for (INT32 i = 0; i < 16; i++) {
            const UINT8* p = image.data + 4 * i;
            EXPECT_EQ(p[0], 13) << i;
            EXPECT_EQ(p[1], 18) << i;
            EXPECT_EQ(p[2], 41) << i;
            EXPECT_EQ(p[3], c.want_alpha) << i;
        }
        // Returns to the default frame buffer before the object is deleted. The texture is a
        // separate object and needs its own delete, done per case because each iteration creates a
        // new pair.
        qgl::glBindFramebuffer(GL_FRAMEBUFFER, 0);
        qgl::glDeleteFramebuffers(1, &fbo);
        qgl::glDeleteTextures(1, &texture);
    }
}

}  // namespace
