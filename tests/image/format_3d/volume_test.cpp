// Volume files: raw cubes and DirectDraw-surface volumes by size, VTK files
// written by hand and by the writer (exact header, unpadded rows), PVM
// volumes plain, packed in the DDS byte stream (streams written bit by bit
// here) and inside a file bundle, the bit reader, the re-interleave step,
// whole-file reading, and the 3D reader plugged behind img_read_3d.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "base/mem.h"
#include "base/print_probe.h"
#include "base/spy_fixture.h"
#include "files/dir.h"
#include "files/object_links.h"
#include "files/temp_folder.h"
#include "files/vfile.h"
#include "image/format_3d/ddsbase.h"
#include "image/format_3d/volume_file.h"
#include "image/image_settings.h"
#include "image/img_2d.h"
#include "image/img_3d.h"
#include "gol/core/gl_test_context.h"
#include "gol/tex/tex_fixture.h"
#include "gol/tex/texture.h"

namespace fs = std::filesystem;

namespace {

using bytes = std::vector<UINT8>;

class Volume : public ::testing::Test {
protected:
    void SetUp() override
    {
        char name[] = "/tmp/qvk_volume_XXXXXX";
        dir = mkdtemp(name) ? name : "";
        ASSERT_FALSE(dir.empty());
        files_links_plug();  // the files' services, as the program's start plugs them
        volume_files_plug();
    }
    void TearDown() override
    {
        std::error_code e;
        fs::remove_all(dir, e);
    }
    std::string file(const char* name) const { return dir + "/" + name; }
    std::string dir;
};

bytes read_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return bytes(std::istreambuf_iterator<char>(in), {});
}

void write_bytes(const std::string& path, const bytes& b)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

void write_zeros(const std::string& path, size_t n, size_t mark_at = 0, UINT8 mark = 0)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc).close();
    fs::resize_file(path, n);
    if (mark) {
        std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
        f.seekp(static_cast<std::streamoff>(mark_at));
        f.put(static_cast<char>(mark));
    }
}

// Bits written most significant first into big-endian words.
class bit_writer {
public:
    void put(UINT32 value, UINT32 n)
    {
        for (UINT32 i = n; i-- > 0;) {
            if (bit_ == 0)
                out.push_back(0);
            if ((value >> i) & 1)
                out.back() |= static_cast<UINT8>(0x80 >> bit_);
            bit_ = (bit_ + 1) & 7;
        }
    }
    bytes out;

private:
    UINT32 bit_ = 0;
};

// A stream of runs of raw values (no prediction: strip 1).
bytes dds_stream(const char* magic, UINT32 skip, const bytes& values)
{
    bit_writer w;
    w.put(skip - 1, 2);
    w.put(0, 16);  // strip 1
    // One run per value, width 8 (code 7), the residual v - 128 + 128.
    INT32 a = 0;
    for (UINT8 v : values) {
        w.put(1, 7);
        w.put(7, 3);
        const INT32 residual = ((v - a) % 256 + 256) % 256;
        w.put(static_cast<UINT32>((residual + 128) & 0xFF), 8);
        a = v;
    }
    w.put(0, 7);
    bytes b(8 + w.out.size());
    std::memcpy(b.data(), magic, 8);
    std::memcpy(b.data() + 8, w.out.data(), w.out.size());
    return b;
}

}  // namespace

TEST_F(Volume, BitReaderAndReinterleave)
{
    const UINT8 data[8] = {0xA5, 0x0F, 0xFF, 0x01, 0x80, 0, 0, 0};
    dds_stream_set(data, 8);
    EXPECT_EQ(dds_read_bits(4), 0xAu);
    EXPECT_EQ(dds_read_bits(8), 0x50u);
    EXPECT_EQ(dds_read_bits(20), 0xFFF01u);  // exactly what was held
    EXPECT_EQ(dds_read_bits(1), 1u);         // the next word
    EXPECT_EQ(dds_read_bits(31), 0u);
    EXPECT_EQ(dds_read_bits(16), 0u);  // past the end: zeros
    dds_stream_set(nullptr, 0);

    bytes v = {1, 2, 3, 4, 5};
    DDS_deinterleave(v.data(), 5, 2, 0);
    EXPECT_EQ(v, (bytes{1, 4, 2, 5, 3}));
    v = {1, 2, 3, 4, 5};
    DDS_deinterleave(v.data(), 5, 1, 0);
    EXPECT_EQ(v, (bytes{1, 2, 3, 4, 5}));
    // Chunks of skip x block, then the tail by itself.
    v = {1, 2, 3, 4, 5, 6, 7};
    DDS_deinterleave(v.data(), 7, 2, 2);
    EXPECT_EQ(v, (bytes{1, 3, 2, 4, 5, 7, 6}));
}

TEST_F(Volume, RawAndDdsCubesBySize)
{
    const std::string raw = file("cube");
    write_zeros(raw, 16777216, 65536 * 2 + 5, 9);
    c_img_3d image;
    ASSERT_EQ(image.read_from_existing_file(o_str(raw.c_str())), 0);
    EXPECT_EQ(image.width, 256);
    EXPECT_EQ(image.height, 256);
    EXPECT_EQ(image.depth, 256);
    EXPECT_EQ(image.format, qvk::RED_INT8);
    EXPECT_EQ(image.data[65536 * 2 + 5], 9);

    write_zeros(raw, 16842752);
    {
        print_probe probe;
        EXPECT_EQ(image.read_from_existing_file(o_str(raw.c_str())), -1);
        EXPECT_TRUE(probe.has("c_img_3d::read_raw() size 16842752 don't fit dimensions 512 x 512 x 64."));
        EXPECT_EQ(image.width, 256);  // the previous header stays
        EXPECT_EQ(image.data, nullptr);
    }

    const std::string dds = file("vol.DDS");
    write_zeros(dds, 128 + 3 * 65536, 128, 77);
    ASSERT_EQ(image.read_from_existing_file(o_str(dds.c_str())), 0);
    EXPECT_EQ(image.depth, 3);
    EXPECT_EQ(image.data[0], 77);

    write_zeros(dds, 100);
    print_probe probe;
    EXPECT_EQ(image.read_from_existing_file(o_str(dds.c_str())), -1);
    EXPECT_TRUE(probe.has("c_img_3d::read_dds() size"));

    print_probe missing;
    EXPECT_EQ(image.read_from_existing_file(o_str(file("none.vtk").c_str())), 1029);
    EXPECT_EQ(image.file_reader, nullptr);
}

TEST_F(Volume, VtkHandWrittenAndRoundTrip)
{
    // Any header lines; the voxels are the file's last bytes.
    std::string text = "# vtk DataFile Version 3.0\nwhatever\nBINARY\nDATASET STRUCTURED_POINTS\n"
                       "DIMENSIONS 64 32 16\nORIGIN 0 0 0\nPOINT_DATA 32768\nSCALARS s unsigned_char\n";
    bytes b(text.begin(), text.end());
    for (INT32 i = 0; i < 32768; i++)
        b.push_back(static_cast<UINT8>(i * 3));
    const std::string path = file("head.Vtk");
    write_bytes(path, b);
    c_img_3d image;
    ASSERT_EQ(image.read_from_existing_file(o_str(path.c_str())), 0);
    EXPECT_EQ(image.width, 64);
    EXPECT_EQ(image.height, 32);
    EXPECT_EQ(image.depth, 16);
    EXPECT_EQ(image.data[1], 3);

    // Written: the header byte for byte, rows without padding.
    c_img_3d volume;
    ASSERT_EQ(volume.set_format_and_alloc(256, 256, 64, qvk::RED_INT8, "test"), 0);
    for (UINT32 i = 0; i < volume.data_size; i++)
        volume.data[i] = static_cast<UINT8>(i ^ (i >> 8));
    ASSERT_EQ(volume.write(o_str(file("cloud.vtk").c_str())), 0);
    const bytes written = read_bytes(file("cloud.vtk.vtk"));
    const std::string header = "# vtk DataFile Version 3.0\n# vtk file saved by Quorvel\nBINARY\n"
                               "DATASET STRUCTURED_POINTS\nDIMENSIONS 256 256 64\n"
                               "SPACING 1.000000 1.000000 1.000000\nPOINT_DATA 4194304\nCOLOR_SCALARS scalars 1\n";
    ASSERT_EQ(written.size(), header.size() + 4194304);
    EXPECT_EQ(std::string(written.begin(), written.begin() + static_cast<long>(header.size())), header);
    EXPECT_STREQ(volume.file_name.c_str(), file("cloud.vtk.vtk").c_str());
    c_img_3d back;
    ASSERT_EQ(back.read_from_existing_file(o_str(file("cloud.vtk.vtk").c_str())), 0);
    EXPECT_EQ(back.depth, 64);
    EXPECT_EQ(std::memcmp(back.data, volume.data, 4194304), 0);

    // A width that is not a multiple of 4: the file holds w x h x d bytes.
    c_img_3d odd;
    ASSERT_EQ(odd.set_format_and_alloc(3, 2, 2, qvk::RED_INT8, "test"), 0);
    std::memset(odd.data, 0xEE, odd.data_size);
    for (INT32 row = 0; row < 4; row++)
        for (INT32 x = 0; x < 3; x++)
            odd.data[row * odd.stride + x] = static_cast<UINT8>(row * 3 + x);
    ASSERT_EQ(odd.write(o_str(file("odd").c_str())), 0);
    const bytes o = read_bytes(file("odd.vtk"));
    EXPECT_EQ(bytes(o.end() - 12, o.end()), (bytes{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_NE(std::string(o.begin(), o.end()).find("POINT_DATA 12\n"), std::string::npos);
    // Read back, its rows take the padded stride again.
    c_img_3d odd_back;
    ASSERT_EQ(odd_back.read_from_existing_file(o_str(file("odd.vtk").c_str())), 0);
    EXPECT_EQ(odd_back.stride, 4);
    for (INT32 row = 0; row < 4; row++)
        EXPECT_EQ(std::memcmp(odd_back.data + row * 4, odd.data + row * odd.stride, 3), 0) << row;

    // Refusals.
    c_img_3d rgb;
    ASSERT_EQ(rgb.set_format_and_alloc(2, 2, 2, qvk::RGB_INT8, "test"), 0);
    print_probe probe;
    EXPECT_EQ(rgb.write(o_str(file("rgb").c_str())), 773);
    EXPECT_TRUE(probe.has("IMG : RGB Int8, Can't save this type of data."));
    c_img_3d empty;
    EXPECT_EQ(empty.write(o_str(file("e").c_str())), 769);
    write_bytes(file("bad.vtk"), bytes{'D', 'I', 'M'});
    EXPECT_EQ(image.read_from_existing_file(o_str(file("bad.vtk").c_str())), -1);
    EXPECT_TRUE(probe.has("c_img_3d::read_vtk() Can't find STRUCTURED_POINTS."));
    write_bytes(file("big.vtk"), bytes{'S', 'T', 'R', 'U', 'C', 'T', 'U', 'R', 'E', 'D', '_', 'P', 'O', 'I', 'N', 'T',
                                       'S', ' ', 'D', 'I', 'M', 'E', 'N', 'S', 'I', 'O', 'N', 'S', ' ', '9', ' ', '9',
                                       ' ', '9', '\n'});
    EXPECT_EQ(image.read_from_existing_file(o_str(file("big.vtk").c_str())), -1);
    // Sizes whose product passes 64 bits, zero or negative sizes, sizes
    // missing: refused with the line, nothing read past the file.
    const char* const dimensions[] = {"2147483647 2147483647 2147483647", "99999999999 99999999999 99999999999",
                                      "4 0 4", "4 -4 4", "4 4"};
    for (const char* d : dimensions) {
        const std::string text = std::string("STRUCTURED_POINTS DIMENSIONS ") + d + "\n0123456789abcdef";
        write_bytes(file("huge.vtk"), bytes(text.begin(), text.end()));
        print_probe huge;
        EXPECT_EQ(image.read_from_existing_file(o_str(file("huge.vtk").c_str())), -1) << d;
        EXPECT_TRUE(huge.has("c_img_3d::read_vtk() DIMENSIONS")) << d;
        EXPECT_TRUE(huge.has("don't fit the file of")) << d;
    }
}

TEST_F(Volume, PvmPlainAndPacked)
{
    // Version 1 with comments, two components: 16-bit one-channel voxels.
    std::string text = "PVM\n# a comment\n#another\n2 2 1\n2\n";
    bytes v1(text.begin(), text.end());
    const size_t v1_head = v1.size();
    for (UINT8 i = 1; i <= 8; i++)
        v1.push_back(i);
    write_bytes(file("a.pvm"), v1);
    c_img_3d image;
    ASSERT_EQ(image.read_from_existing_file(o_str(file("a.pvm").c_str())), 0);
    EXPECT_EQ(image.format, qvk::RED_INT16);
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(std::memcmp(image.data, v1.data() + v1_head, 8), 0);

    // Version 3 with three components and its four strings.
    text = "PVM3\n2 1 1\n0.5 1 2\n3\n";
    bytes v3(text.begin(), text.end());
    v3.insert(v3.end(), {10, 20, 30, 40, 50, 60});
    const char strings[] = "desc\0\0note\0x";
    v3.insert(v3.end(), strings, strings + sizeof strings);  // "x" and its zero end the fourth
    UINT32 w = 0, h = 0, d = 0, c = 0;
    FLOAT32 sx = 0, sy = 0, sz = 0;
    UINT8* volume = readPVMmemory(v3.data(), v3.size(), &w, &h, &d, &c, &sx, &sy, &sz);
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(c, 3u);
    EXPECT_FLOAT_EQ(sx, 0.5f);
    EXPECT_FLOAT_EQ(sz, 2.0f);
    EXPECT_EQ(bytes(volume, volume + 6), (bytes{10, 20, 30, 40, 50, 60}));
    mem::free(volume, "test");
    write_bytes(file("b.pvm"), v3);
    ASSERT_EQ(image.read_from_existing_file(o_str(file("b.pvm").c_str())), 0);
    EXPECT_EQ(image.format, qvk::RGB_INT8);

    // Without the fourth string's zero: the length check refuses it.
    v3.pop_back();
    print_probe probe;
    EXPECT_EQ(readPVMmemory(v3.data(), v3.size(), &w, &h, &d, &c), nullptr);
    EXPECT_TRUE(probe.has("in Src/image/format_3d/ddsbase at line 858, error 1"));
    // More voxels asked for than the content holds.
    text = "PVM2\n100 100 100\n1 1 1\n1\nxyz";
    EXPECT_EQ(readPVMmemory(reinterpret_cast<const UINT8*>(text.data()), text.size(), &w, &h, &d, &c), nullptr);
    text = "PVM2\n0 1 1\n1 1 1\n1\nx";
    EXPECT_EQ(readPVMmemory(reinterpret_cast<const UINT8*>(text.data()), text.size(), &w, &h, &d, &c), nullptr);
    EXPECT_TRUE(probe.has("line 823, error 1"));

    // The same version-1 volume packed in a "DDS v3d" stream, interleaved by
    // 2, and in a "DDS v3e" one.
    bytes spread(v1.size());
    {
        // The decoder's output before the re-interleave: phase 0, then 1.
        size_t at = 0;
        for (size_t phase = 0; phase < 2; phase++)
            for (size_t k = phase; k < v1.size(); k += 2)
                spread[at++] = v1[k];
    }
    write_bytes(file("c.pvm"), dds_stream("DDS v3d\n", 2, spread));
    ASSERT_EQ(image.read_from_existing_file(o_str(file("c.pvm").c_str())), 0);
    EXPECT_EQ(image.format, qvk::RED_INT16);
    EXPECT_EQ(std::memcmp(image.data, v1.data() + v1_head, 8), 0);
    write_bytes(file("e.pvm"), dds_stream("DDS v3e\n", 1, v1));
    UINT32 n = 0;
    UINT8* decoded = readDDSfile(file("e.pvm").c_str(), &n);
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(bytes(decoded, decoded + n), v1);
    mem::free(decoded, "test");

    // A stream that ends at once decodes to nothing; a stream with nothing
    // after its magic is reported.
    bytes empty_stream = {'D', 'D', 'S', ' ', 'v', '3', 'd', '\n', 0, 0, 0, 0};
    EXPECT_EQ(readDDSmemory(empty_stream.data(), empty_stream.size(), &n), nullptr);
    print_probe magic_only;
    EXPECT_EQ(readDDSmemory(empty_stream.data(), 8, &n), nullptr);
    EXPECT_TRUE(magic_only.has("line 604, error 3"));
    write_bytes(file("f.pvm"), empty_stream);
    print_probe refused;
    EXPECT_EQ(image.read_from_existing_file(o_str(file("f.pvm").c_str())), -1);
    EXPECT_TRUE(refused.has("c_img_3d::read_pvm() failed using readPVMvolume on"));
}

// A volume freed once it is on the GPU gives the file reader its voxels
// viewed back to the pool: the next volume read takes that same reader.
TEST_F(Volume, FreedOnBoardTheReaderGoesBackToThePool)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    tex_settings_saved saved;
    tex_settings_plain();
    const std::string path = file("pooled.vtk");
    std::string text = "STRUCTURED_POINTS DIMENSIONS 4 2 2\n";
    bytes b(text.begin(), text.end());
    for (UINT8 v = 1; v <= 16; v++)
        b.push_back(v);
    write_bytes(path, b);
    c_tex3d_base::alloc(2);
    c_tex3d::bind_slot(0);
    c_img_3d* first = img_read_3d(nullptr, path.c_str(), 1, 0);
    ASSERT_NE(first, nullptr);
    void* reader = first->file_reader;
    ASSERT_NE(reader, nullptr);
    first->move_to_gpu();
    EXPECT_EQ(c_tex3d_base::table[0].depth, 2);
    EXPECT_EQ(first->file_reader, nullptr);
    EXPECT_EQ(first->data, nullptr);
    c_img_3d* second = img_read_3d(nullptr, path.c_str(), 0, 0);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->file_reader, reader);
    EXPECT_EQ(second->data[15], 16);
    delete second;
    delete first;
    tex_tables_reset();
    saved.restore();
}

TEST_F(Volume, ReaderBehindImgRead3d)
{
    const std::string path = file("r.vtk");
    std::string text = "STRUCTURED_POINTS DIMENSIONS 2 2 2\n";
    bytes b(text.begin(), text.end());
    b.insert(b.end(), {1, 2, 3, 4, 5, 6, 7, 8});
    write_bytes(path, b);
    c_img_3d* image = img_read_3d(nullptr, path.c_str());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->depth, 2);
    EXPECT_EQ(image->no_data, 0);
    // The name relative to the default folder, as a 2D image keeps it.
    o_str kept;
    kept.set_fname_relative_to_default(path.c_str());
    EXPECT_STREQ(image->file_name.c_str(), kept.c_str());
    delete image;
    EXPECT_EQ(img_read_3d(nullptr, file("missing.vtk").c_str()), nullptr);

    // Under the default folder the name is kept relative to it, as a 2D
    // image's is, and the same file in either form is not read again.
    {
        const files_test::cwd_keep cwd;
        ASSERT_EQ(c_dir::push_def(dir.c_str()), 0);
        struct pop {
            ~pop() { c_dir::pop_def(); }
        } back_to_previous;
        c_img_3d* relative = img_read_3d(nullptr, path.c_str());
        ASSERT_NE(relative, nullptr);
        EXPECT_STREQ(relative->file_name.c_str(), "r.vtk");
        const UINT32 stamp = relative->unique_id;
        EXPECT_EQ(img_read_3d(relative, path.c_str()), relative);
        EXPECT_EQ(relative->unique_id, stamp);
        delete relative;
    }

    // Raw names by their extension only.
    const std::string odd = file("head.vt");
    write_zeros(odd, 65536);
    c_img_3d cube;
    ASSERT_EQ(cube.read_from_existing_file(o_str(odd.c_str())), 0);
    EXPECT_EQ(cube.depth, 1);
}

// A volume file that is not there is missing media, as for 2D images: no
// image comes back and no read is tried; a file of the bundle being read
// is there.
TEST_F(Volume, AMissingVolumeFileIsMissingMedia)
{
    const bool verbose = verbose_image_missing;
    verbose_image_missing = true;
    {
        print_probe probe;
        c_img_3d kept;
        kept.owner_keeps = 1;
        EXPECT_EQ(img_read_3d(&kept, file("gone.vtk").c_str()), nullptr);
        EXPECT_TRUE(probe.has("IMG : Can't find image : " + file("gone.vtk")));
        EXPECT_FALSE(probe.has("IMG : Failed to read"));
        EXPECT_FALSE(probe.has("can't read"));
    }
    verbose_image_missing = false;
    {
        print_probe probe;
        EXPECT_EQ(img_read_3d(nullptr, file("gone.raw").c_str()), nullptr);
        EXPECT_FALSE(probe.has("gone.raw"));
    }
    verbose_image_missing = verbose;
    const std::string inside = file("only_in_bundle.pvm");
    std::string bundle = "//QVK::filename " + inside + "\nPVM\n2 2 1\n1\n";
    bundle += std::string("\x01\x02\x03\x04", 4);
    write_bytes(file("volumes.bundle"), bytes(bundle.begin(), bundle.end()));
    c_file::open_vfile_load(o_str(file("volumes.bundle").c_str()));
    ASSERT_TRUE(vfile_on);
    c_img_3d* image = img_read_3d(nullptr, inside.c_str());
    c_file::close_vfile();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 2);
    delete image;
}

// A volume read a script asked: the lines of a missing file and of one that
// does not read begin with the script line, as a 2D picture's do; the same
// reads outside the scope name none.
TEST_F(Volume, AFailedVolumeReadNamesTheScriptLineThatAsked)
{
    const bool verbose = verbose_image_missing;
    verbose_image_missing = true;
    std::ofstream(file("junk.vtk")) << "# vtk DataFile Version 3.0\nnot a volume\n";
    const std::string heads[] = {"demo/main.lua:7: ", ""};
    for (const std::string& head : heads) {
        print_probe probe;
        {
            const img_read_place place(head.empty() ? "" : "demo/main.lua:7");
            EXPECT_EQ(img_read_3d(nullptr, file("gone.vtk").c_str()), nullptr) << head;
            EXPECT_EQ(img_read_3d(nullptr, file("junk.vtk").c_str()), nullptr) << head;
        }
        EXPECT_EQ(probe.count(head + "IMG : Can't find image : " + file("gone.vtk")), 1) << head;
        EXPECT_EQ(probe.count(head + "IMG : Failed to read " + file("junk.vtk")), 1) << head;
        EXPECT_EQ(probe.count(": IMG : "), head.empty() ? 0 : 2) << head;
    }
    verbose_image_missing = verbose;
}

// The rest of an open file, in 1 MiB pieces: a file just past one piece,
// one read from its middle, and an empty one.
TEST_F(Volume, WholeFileReading)
{
    bytes content(1048576 + 3);
    for (size_t i = 0; i < content.size(); i++)
        content[i] = static_cast<UINT8>(i * 13);
    write_bytes(file("w.raw"), content);
    FILE* f = std::fopen(file("w.raw").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    UINT32 n = 0;
    UINT8* all = readRAWfiled(f, &n);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(n, content.size());
    EXPECT_EQ(bytes(all, all + n), content);
    mem::free(all, "test");
    std::fseek(f, 1048570, SEEK_SET);
    UINT8* tail = readRAWfiled(f, &n);
    ASSERT_NE(tail, nullptr);
    EXPECT_EQ(n, 9u);
    EXPECT_EQ(bytes(tail, tail + n), bytes(content.end() - 9, content.end()));
    mem::free(tail, "test");
    UINT32 untouched = 77;
    EXPECT_EQ(readRAWfiled(f, &untouched), nullptr);
    EXPECT_EQ(untouched, 77u);
    std::fclose(f);
}

// A PVM volume inside a loaded file bundle is read from the bundle: no file
// of that name exists on disk.
TEST_F(Volume, PvmFromAFileBundle)
{
    const std::string inside = file("in_bundle.pvm");
    std::string bundle = "//QVK::filename " + inside + "\nPVM\n2 2 1\n1\n";
    bundle += std::string("\x01\x02\x03\x04", 4);
    write_bytes(file("show.bundle"), bytes(bundle.begin(), bundle.end()));
    c_file::open_vfile_load(o_str(file("show.bundle").c_str()));
    ASSERT_TRUE(vfile_on);
    c_img_3d image;
    const INT32 result = image.read_from_existing_file(o_str(inside.c_str()));
    c_file::close_vfile();
    ASSERT_EQ(result, 0);
    EXPECT_FALSE(fs::exists(inside));
    EXPECT_EQ(image.format, qvk::RED_INT8);
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(bytes(image.data, image.data + 2), (bytes{1, 2}));
    EXPECT_EQ(bytes(image.data + image.stride, image.data + image.stride + 2), (bytes{3, 4}));
}

// Reads over hand-written words: each row a stream and its reads in order
// with the value each gives (a shift of 32 or more gives 0).
TEST_F(Volume, BitReaderReadsTable)
{
    struct read_case {
        UINT32 n, want;
    };
    struct stream_case {
        bytes data;
        std::vector<read_case> reads;
    };
    const stream_case cases[] = {
        {{0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0},
         {{2, 0}, {16, 0x48D1}, {32, 0x59E26AF3}, {14, 0x1EF0}, {5, 0}}},
        {{0xFF, 0, 0, 0}, {{0, 0}, {1, 1}, {7, 127}, {24, 0}, {1, 0}}},
        // The whole first word, then nothing left.
        {{0x12, 0x34, 0x56, 0x78}, {{32, 0x12345678}, {8, 0}}},
        // 14 bits buffered and read as they are; the next word comes whole.
        {{0x00, 0x03, 0xFF, 0xFF, 0xDE, 0xAD, 0xBE, 0xEF}, {{18, 0xF}, {14, 0x3FFF}, {32, 0xDEADBEEF}}},
        // No data: zeros throughout.
        {{}, {{32, 0}, {0, 0}, {7, 0}}},
    };
    for (const stream_case& c : cases) {
        dds_stream_set(c.data.empty() ? nullptr : c.data.data(), static_cast<UINT32>(c.data.size()));
        for (size_t k = 0; k < c.reads.size(); k++)
            EXPECT_EQ(dds_read_bits(c.reads[k].n), c.reads[k].want)
                << "stream of " << c.data.size() << " bytes, read " << k << " of " << c.reads[k].n << " bits";
    }
    dds_stream_set(nullptr, 0);
}

namespace {

// The profiling ranges a call opened: each push with its depth, and
// whether every push was popped.
struct range_trace {
    std::vector<std::pair<INT32, std::string>> pushes;
    bool balanced = true;
};

range_trace trace_of_ranges()
{
    range_trace t;
    INT32 depth = 0;
    for (const fake_call& call : fake_calls) {
        if (call.kind == 'P' || call.kind == 'A')
            t.pushes.emplace_back(depth++, call.message);
        else if (call.kind == 'p')
            depth--;
    }
    t.balanced = depth == 0;
    return t;
}

// On the profiler's fixture, in a folder of its own.
class VolumeRanges : public Spy {
protected:
    void SetUp() override
    {
        Spy::SetUp();
        char name[] = "/tmp/qvk_volranges_XXXXXX";
        dir = mkdtemp(name) ? name : "";
        ASSERT_FALSE(dir.empty());
        files_links_plug();
        volume_files_plug();
    }
    void TearDown() override
    {
        std::error_code e;
        fs::remove_all(dir, e);
        Spy::TearDown();
    }
    std::string dir;
};

}  // namespace

// A volume read is the range "img_read" with the range of the file's name
// inside it, and nothing outside them.
TEST_F(VolumeRanges, AReadIsOneRangeWithItsFileInside)
{
    const std::string seen = dir + "/seen.vtk";
    std::string text = "STRUCTURED_POINTS DIMENSIONS 2 2 2\n";
    bytes b(text.begin(), text.end());
    b.insert(b.end(), {1, 2, 3, 4, 5, 6, 7, 8});
    write_bytes(seen, b);
    start_fakes();
    const std::string names[] = {seen, dir + "/absent.vtk"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        fake_calls.clear();
        c_img_3d* read = img_read_3d(nullptr, name.c_str());
        const range_trace t = trace_of_ranges();
        delete read;
        ASSERT_GE(t.pushes.size(), 2u);
        EXPECT_EQ(t.pushes[0], std::make_pair(0, std::string("img_read")));
        EXPECT_EQ(t.pushes[1], std::make_pair(1, name));
        for (size_t i = 1; i < t.pushes.size(); i++)
            EXPECT_GE(t.pushes[i].first, 1) << t.pushes[i].second;
        EXPECT_TRUE(t.balanced);
    }
}
