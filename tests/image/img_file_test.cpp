// Image files by extension: file types, written names and refused types,
// reading through the 2D reader (missing files, unchanged files), the copies a
// read takes while a bundle is read, FreeImage
// round trips and save flags, the library fallback, and saving with the
// first channel as alpha.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/print_probe.h"
#include "base/repeat_rule_on.h"
#include "base/spy_fixture.h"
#include "files/dir.h"
#include "files/object_links.h"
#include "files/vfile.h"
#include "files/temp_folder.h"
#include "gol/core/gol_settings.h"
#include "image/image_settings.h"
#include "image/img_2d.h"
#include "image/img_file.h"
#include "image/img_libs.h"
#include "image/img_master.h"

namespace fs = std::filesystem;

namespace {

std::string read_text_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class ImageFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        char name[] = "/tmp/qvk_imgfile_XXXXXX";
        dir = mkdtemp(name) ? name : "";
        c_img_2d::c_init();
        saved_format = image_save_format;
        saved_compression = image_save_compression;
        saved_alpha = image_save_compo_in_alpha;
        saved_lib = img_lib_used;
    }
    void TearDown() override
    {
        image_save_format = saved_format;
        image_save_compression = saved_compression;
        image_save_compo_in_alpha = saved_alpha;
        img_lib_used = saved_lib;
        std::error_code e;
        fs::remove_all(dir, e);
    }
    std::string file(const char* name) const { return dir + "/" + name; }
    static void pattern(c_img_2d& image)
    {
        for (INT32 y = 0; y < image.height; y++)
            for (INT32 x = 0; x < image.width * image.channel_nb; x++)
                image.data[y * image.stride + x] = static_cast<UINT8>(x * 9 + y * 31);
    }
    static bool same_pixels(const c_img_2d& a, const c_img_2d& b)
    {
        if (a.width != b.width || a.height != b.height || a.channel_nb != b.channel_nb)
            return false;
        for (INT32 y = 0; y < a.height; y++)
            for (INT32 x = 0; x < a.width * a.channel_nb; x++)
                if (a.data[y * a.stride + x] != b.data[y * b.stride + x])
                    return false;
        return true;
    }
    std::string dir;
    UINT32 saved_format = 0;
    FLOAT32 saved_compression = 0;
    bool saved_alpha = false;
    INT32 saved_lib = 0;
};

}  // namespace

TEST(ImageFileType, Extensions)
{
    struct row {
        const char* ext;
        INT32 type;
    };
    const row rows[] = {{"TGA", 0}, {"Tga", 0}, {"tga", 0}, {"png", 1},  {"jpg", 2}, {"TIFF", 3}, {"tif", 3},
                        {"exr", 4}, {"yuv", 5}, {"cpp", 6}, {"dds", 7},  {"qvktc", 8}, {"rgb", 9}, {"sgi", 9},
                        {"jpeg", 10}, {"bmp", 10}, {"", 10}, {"tgaa", 10}, {"tg", 10}};
    for (const row& r : rows)
        EXPECT_EQ(img_get_file_type(r.ext), r.type) << r.ext;
    EXPECT_EQ(img_get_file_type(nullptr), 10);
}

TEST_F(ImageFile, WrittenNamesAndRefusedTypes)
{
    c_img_2d image;
    ASSERT_EQ(image.set_format_and_alloc(4, 4, qvk::RGB_INT8, "test"), 0);
    pattern(image);
    const std::string shot = file("shot");
    EXPECT_EQ(image.write(o_str(shot.c_str()), 0), 0);
    EXPECT_TRUE(fs::exists(shot + ".tga"));
    EXPECT_EQ(image.write(o_str((shot + ".tga").c_str()), 0), 0);
    EXPECT_TRUE(fs::exists(shot + ".tga.tga"));
    EXPECT_STREQ(image.file_name.c_str(), (shot + ".tga.tga").c_str());
    for (INT32 type : {7, 8, 9}) {
        const std::string name = file(("refused" + std::to_string(type)).c_str());
        print_probe probe;
        EXPECT_EQ(image.write(o_str(name.c_str()), type), 773) << type;
        EXPECT_TRUE(probe.has("IMG : Can't save this type of file")) << type;
        for (const auto& entry : fs::directory_iterator(dir))
            EXPECT_EQ(entry.path().filename().string().rfind("refused", 0), std::string::npos) << type;
    }
    // The default type follows image_save_format.
    image_save_format = 1;
    EXPECT_EQ(image.write(o_str(file("default").c_str()), 10), 0);
    EXPECT_TRUE(fs::exists(file("default.png")));
    // A half-float image asked as TGA goes to ".exr".
    c_img_2d half;
    ASSERT_EQ(half.set_format_and_alloc(2, 2, qvk::RGBA_FP16, "test"), 0);
    half.write(o_str(file("half").c_str()), 0);
    EXPECT_STREQ(half.file_name.c_str(), (file("half") + ".exr").c_str());
    // No data: 769.
    c_img_2d empty;
    EXPECT_EQ(empty.write(o_str(file("empty").c_str()), 0), 769);
}

TEST_F(ImageFile, PngRoundTripThroughFreeImage)
{
    ASSERT_TRUE(img_freeimage_usable());
    struct row {
        qvk::PIXEL_FORMAT format;
        INT32 type;
        const char* ext;
    };
    for (const row& r : {row{qvk::RGB_INT8, 1, ".png"}, row{qvk::RGBA_INT8, 1, ".png"}, row{qvk::RED_INT8, 1, ".png"},
                         row{qvk::RGB_INT8, 3, ".tif"}}) {
        c_img_2d image;
        ASSERT_EQ(image.set_format_and_alloc(13, 7, r.format, "test"), 0);
        pattern(image);
        const std::string base = file("round");
        ASSERT_EQ(image.write(o_str(base.c_str()), r.type), 0) << r.format;
        c_img_2d* back = img_read_2d(nullptr, (base + r.ext).c_str());
        ASSERT_NE(back, nullptr) << r.format;
        EXPECT_EQ(back->format, r.format);
        EXPECT_TRUE(same_pixels(image, *back)) << r.format << r.ext;
        delete back;
    }
    // Blue-first images come back with the same colours.
    c_img_2d bgr;
    ASSERT_EQ(bgr.set_format_and_alloc(2, 1, qvk::BGR_INT8, "test"), 0);
    const UINT8 px[6] = {10, 20, 30, 40, 50, 60};
    std::copy(px, px + 6, bgr.data);
    ASSERT_EQ(bgr.write(o_str(file("bgr").c_str()), 1), 0);
    c_img_2d* back = img_read_2d(nullptr, file("bgr.png").c_str());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(std::vector<UINT8>(back->data, back->data + 6), (std::vector<UINT8>{30, 20, 10, 60, 50, 40}));
    delete back;
}

// 16-bit images go to PNG and TIFF files at their own depth: read back, a
// file holds the same samples (a blue-first image's in red-first order).
TEST_F(ImageFile, SixteenBitImagesRoundTripThroughFreeImage)
{
    ASSERT_TRUE(img_freeimage_usable());
    img_lib_used = 1;
    // With TGA as the saving format a 16-bit image would go to PNG whatever
    // is asked.
    image_save_format = 1;
    struct row {
        qvk::PIXEL_FORMAT format;
        INT32 type;
        const char* ext;
        qvk::PIXEL_FORMAT read_as;
        bool exchanged;
    };
    const row rows[] = {
        {qvk::RED_INT16, 1, ".png", qvk::RED_INT16, false},   {qvk::RGB_INT16, 1, ".png", qvk::RGB_INT16, false},
        {qvk::RGBA_INT16, 1, ".png", qvk::RGBA_INT16, false}, {qvk::BGR_INT16, 1, ".png", qvk::RGB_INT16, true},
        {qvk::BGRA_INT16, 1, ".png", qvk::RGBA_INT16, true},  {qvk::RGB_INT16, 3, ".tif", qvk::RGB_INT16, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(pixel_format_get(r.format).name + std::string(r.ext));
        c_img_2d image;
        ASSERT_EQ(image.set_format_and_alloc(5, 3, r.format, "test"), 0);
        const INT32 n = image.channel_nb;
        for (INT32 y = 0; y < image.height; y++)
            for (INT32 i = 0; i < image.width * n; i++) {
                const UINT16 v = static_cast<UINT16>(1000 * i + 7919 * y + 257);
                std::memcpy(image.data + y * image.stride + 2 * i, &v, 2);
            }
        const std::string base = file("deep");
        ASSERT_EQ(image.write(o_str(base.c_str()), r.type), 0);
        c_img_2d* back = img_read_2d(nullptr, (base + r.ext).c_str());
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->format, r.read_as);
        ASSERT_EQ(back->width, image.width);
        ASSERT_EQ(back->height, image.height);
        for (INT32 y = 0; y < image.height; y++)
            for (INT32 x = 0; x < image.width; x++)
                for (INT32 k = 0; k < n; k++) {
                    const INT32 from = r.exchanged && k < 3 ? 2 - k : k;
                    UINT16 want = 0, got = 0;
                    std::memcpy(&want, image.data + y * image.stride + 2 * (x * n + from), 2);
                    std::memcpy(&got, back->data + y * back->stride + 2 * (x * n + k), 2);
                    EXPECT_EQ(got, want) << x << "," << y << " channel " << k;
                }
        delete back;
        fs::remove(base + r.ext);
    }
}

TEST_F(ImageFile, SaveFlagsFollowTheCompression)
{
    struct row {
        INT32 type;
        double c;
        INT32 format, flags;
    };
    const row rows[] = {{2, 0.25, 2, 75}, {1, 0.25, 13, 1},  {3, 0.25, 18, 256},  {1, 0.8, 13, 9},
                        {3, 0.8, 18, 16384}, {2, 0.0, 2, 100}, {1, 0.0, 13, 256}, {3, 0.0, 18, 2048},
                        {1, static_cast<double>(0.1f), 13, 1}};
    for (const row& r : rows) {
        INT32 format = 0, flags = 0;
        ASSERT_TRUE(img_freeimage_save_flags(r.type, r.c, &format, &flags));
        EXPECT_EQ(format, r.format) << r.type << " " << r.c;
        EXPECT_EQ(flags, r.flags) << r.type << " " << r.c;
    }
    INT32 format = 0, flags = 0;
    EXPECT_FALSE(img_freeimage_save_flags(0, 0.5, &format, &flags));
    // A JPEG at 0.25 is written and read back.
    image_save_compression = 0.25f;
    c_img_2d image;
    ASSERT_EQ(image.set_format_and_alloc(16, 16, qvk::RGB_INT8, "test"), 0);
    pattern(image);
    ASSERT_EQ(image.write(o_str(file("q").c_str()), 2), 0);
    c_img_2d* back = img_read_2d(nullptr, file("q.jpg").c_str());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->width, 16);
    delete back;
}

TEST_F(ImageFile, ReadingMissingUnchangedAndFailedFiles)
{
    {
        print_probe probe;
        c_img_2d* given = new c_img_2d();
        EXPECT_EQ(img_read_2d(given, file("nothing.png").c_str()), nullptr);
        EXPECT_TRUE(probe.has("IMG : Can't find image : " + file("nothing.png")));
        // One its owner keeps is left to its owner, as it was.
        c_img_2d kept;
        ASSERT_EQ(kept.set_format_and_alloc(2, 2, qvk::RGB_INT8, "test"), 0);
        kept.owner_keeps = 1;
        EXPECT_EQ(img_read_2d(&kept, file("nothing.png").c_str()), nullptr);
        EXPECT_EQ(kept.width, 2);
        EXPECT_NE(kept.data, nullptr);
    }
    // Who asks is named after the name, by the innermost asker while it
    // lives; an empty asker names nobody (each a missing file of its own: a
    // missing file is said once).
    {
        print_probe probe;
        const std::string missing = "IMG : Can't find image : ";
        {
            const img_read_asker list("slot Bind_02 of user/default.image_bind");
            EXPECT_EQ(img_read_2d(nullptr, file("listed.png").c_str()), nullptr);
            {
                const img_read_asker inner("");
                EXPECT_EQ(img_read_2d(nullptr, file("inner.png").c_str()), nullptr);
            }
            EXPECT_STREQ(img_read_asker::current(), "slot Bind_02 of user/default.image_bind");
        }
        EXPECT_EQ(img_read_asker::current(), nullptr);
        EXPECT_EQ(img_read_2d(nullptr, file("none.png").c_str()), nullptr);
        EXPECT_EQ(probe.count(missing + file("listed.png") + " (slot Bind_02 of user/default.image_bind)"), 1);
        EXPECT_EQ(probe.count(missing + file("inner.png")), 1);
        EXPECT_EQ(probe.count(missing + file("inner.png") + " ("), 0);
        EXPECT_EQ(probe.count(missing + file("none.png")), 1);
        EXPECT_EQ(probe.count(missing + file("none.png") + " ("), 0);
    }
    // Names are kept relative to the default folder, where they are read.
    const files_test::cwd_keep cwd;
    ASSERT_EQ(c_dir::push_def(dir.c_str()), 0);
    struct pop {
        ~pop() { c_dir::pop_def(); }
    } back_to_previous;
    c_img_2d image;
    ASSERT_EQ(image.set_format_and_alloc(3, 3, qvk::RGB_INT8, "test"), 0);
    pattern(image);
    ASSERT_EQ(image.write(o_str(file("same").c_str()), 0), 0);
    c_img_2d* read = img_read_2d(nullptr, file("same.tga").c_str());
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(same_pixels(image, *read));
    const UINT32 stamp = read->unique_id;
    // Unchanged: nothing read; a touched file is read again.
    EXPECT_EQ(c_img_base::reread(read), read);
    EXPECT_EQ(read->unique_id, stamp);
    fs::last_write_time(file("same.tga"), fs::last_write_time(file("same.tga")) + std::chrono::seconds(5));
    EXPECT_EQ(c_img_base::reread(read), read);
    EXPECT_NE(read->unique_id, stamp);
    delete read;
    // A file that is not an image: a new image is dropped, a given one kept
    // with no_data.
    std::ofstream(file("junk.png")) << "not a picture";
    print_probe probe;
    EXPECT_EQ(img_read_2d(nullptr, file("junk.png").c_str()), nullptr);
    EXPECT_TRUE(probe.has("IMG : Failed to read " + file("junk.png")));
    c_img_2d* kept = new c_img_2d();
    EXPECT_EQ(img_read_2d(kept, file("junk.png").c_str()), kept);
    EXPECT_EQ(kept->no_data, 1);
    delete kept;
}

namespace {

// The place a test's function gives, and how often it was asked.
struct place_source {
    std::string where;
    int asked = 0;
};
std::string place_of(void* state)
{
    place_source* source = static_cast<place_source*>(state);
    source->asked++;
    return source->where;
}

}  // namespace

// The script line that asked a read goes in front of the line of its
// failure, a missing file's and an unreadable one's, with ": " as a script
// error has it; the asker stays after the name. None is named by an empty
// place or outside every scope. A place's function is asked only for a
// line said.
TEST_F(ImageFile, TheScriptLineThatAskedGoesInFrontOfAFailedReadsLine)
{
    struct place_case {
        const char* name;   // the case, and its files' names
        const char* where;  // the place given
        bool by_function;   // given by a function rather than as a text
        bool scoped;        // inside a place's scope at all
        const char* head;   // what the lines begin with after "IMG : " is found
    };
    const place_case cases[] = {
        {"text", "demo/main.lua:12", false, true, "demo/main.lua:12: "},
        {"function", "demo/main.lua:13", true, true, "demo/main.lua:13: "},
        {"empty_text", "", false, true, ""},
        {"empty_function", "", true, true, ""},
        {"none", "", false, false, ""},
    };
    for (const place_case& c : cases) {
        const std::string missing = file((std::string(c.name) + "_missing.png").c_str());
        const std::string junk = file((std::string(c.name) + "_junk.png").c_str());
        const std::string good = file((std::string(c.name) + "_good.tga").c_str());
        std::ofstream(junk) << "not a picture";
        c_img_2d picture;
        ASSERT_EQ(picture.set_format_and_alloc(2, 2, qvk::RGB_INT8, "test"), 0);
        pattern(picture);
        ASSERT_EQ(picture.write(o_str(good.substr(0, good.size() - 4).c_str()), 0), 0) << c.name;
        place_source source{c.where};
        print_probe probe;
        {
            std::unique_ptr<img_read_place> place;
            if (c.scoped && c.by_function)
                place = std::make_unique<img_read_place>(&place_of, &source);
            else if (c.scoped)
                place = std::make_unique<img_read_place>(c.where);
            const img_read_asker asker("slot Bind_07 of user/default.image_bind");
            c_img_2d* read = img_read_2d(nullptr, good.c_str());
            EXPECT_NE(read, nullptr) << c.name;
            delete read;
            EXPECT_EQ(source.asked, 0) << c.name;
            EXPECT_EQ(img_read_2d(nullptr, missing.c_str()), nullptr) << c.name;
            EXPECT_EQ(img_read_2d(nullptr, junk.c_str()), nullptr) << c.name;
        }
        EXPECT_EQ(img_read_place::head(), "") << c.name;
        const std::string head(c.head);
        EXPECT_EQ(probe.count(head + "IMG : Can't find image : " + missing + " (slot Bind_07 of user/default.image_bind)"),
                  1)
            << c.name;
        EXPECT_EQ(probe.count(head + "IMG : Failed to read " + junk), 1) << c.name;
        EXPECT_EQ(probe.count(junk + ": "), 1) << c.name;  // its reason, after the name
        EXPECT_EQ(probe.count(": IMG : "), head.empty() ? 0 : 2) << c.name;
        EXPECT_EQ(source.asked, c.by_function && c.scoped ? 2 : 0) << c.name;
    }
}

// Scopes nest: an inner place hides the outer one while it lives, an empty
// one names none, and the outer one is back at its end.
TEST_F(ImageFile, ReadPlacesNest)
{
    EXPECT_EQ(img_read_place::head(), "");
    {
        const img_read_place outer("demo/main.lua:3");
        EXPECT_EQ(img_read_place::head(), "demo/main.lua:3: ");
        {
            place_source source{"demo/other.lua:9"};
            const img_read_place inner(&place_of, &source);
            EXPECT_EQ(img_read_place::head(), "demo/other.lua:9: ");
            {
                const img_read_place none("");
                EXPECT_EQ(img_read_place::head(), "");
            }
            EXPECT_EQ(img_read_place::head(), "demo/other.lua:9: ");
        }
        EXPECT_EQ(img_read_place::head(), "demo/main.lua:3: ");
    }
    EXPECT_EQ(img_read_place::head(), "");
}

// A picture read again and again that is not there is said once, whatever
// the number of reads, and read when it appears; gone again, it is said
// again, once.
TEST_F(ImageFile, AMissingFileIsSaidOnceUntilItAppears)
{
    const std::string name = file("later.tga");
    const std::string missing = "IMG : Can't find image : " + name;
    constexpr int READS = 280;
    {
        print_probe probe;
        for (int i = 0; i < READS; i++)
            EXPECT_EQ(img_read_2d(nullptr, name.c_str()), nullptr);
        EXPECT_EQ(probe.count(missing), 1);
    }
    c_img_2d image;
    ASSERT_EQ(image.set_format_and_alloc(2, 2, qvk::RGB_INT8, "test"), 0);
    pattern(image);
    ASSERT_EQ(image.write(o_str(file("later").c_str()), 0), 0);
    {
        print_probe probe;
        c_img_2d* read = img_read_2d(nullptr, name.c_str());
        ASSERT_NE(read, nullptr);
        EXPECT_TRUE(same_pixels(image, *read));
        delete read;
        EXPECT_EQ(probe.count(missing), 0);
    }
    fs::remove(name);
    {
        print_probe probe;
        for (int i = 0; i < READS; i++)
            EXPECT_EQ(img_read_2d(nullptr, name.c_str()), nullptr);
        EXPECT_EQ(probe.count(missing), 1);
    }
    // A file that appears unreadable is said as such, once.
    std::ofstream(name) << "not a picture";
    {
        print_probe probe;
        for (int i = 0; i < READS; i++)
            EXPECT_EQ(img_read_2d(nullptr, name.c_str()), nullptr);
        EXPECT_EQ(probe.count("IMG : Failed to read " + name), 1);
        EXPECT_EQ(probe.count(missing), 0);
    }
}

// The line is said once for the process, not again at later reads nor
// after a quiet minute.
TEST_F(ImageFile, AbsentLibraryGivesWayAndTheSettingStays)
{
    ASSERT_FALSE(img_gflsdk_usable());
    img_library_fallback_forget();
    repeat_rule_on rule;
    img_lib_used = 0;
    const std::string line = "IMG : image library GflSDK is not available here, FreeImage is used instead";
    print_probe probe;
    c_img_2d image;
    ASSERT_EQ(image.set_format_and_alloc(4, 4, qvk::RGB_INT8, "test"), 0);
    pattern(image);
    EXPECT_EQ(image.write(o_str(file("lib").c_str()), 1), 0);
    c_img_2d* back = img_read_2d(nullptr, file("lib.png").c_str());
    ASSERT_NE(back, nullptr);
    delete back;
    EXPECT_EQ(img_lib_used, 0);
    EXPECT_EQ(img_library_in_use(), 1);
    EXPECT_EQ(repeat_rule_on::in_full(probe.lines(), line), 1);
    rule.pass(1.5);
    EXPECT_EQ(img_library_in_use(), 1);
    rule.pass(61);
    EXPECT_EQ(img_library_in_use(), 1);
    EXPECT_EQ(repeat_rule_on::in_full(probe.lines(), line), 1) << ::testing::PrintToString(probe.lines());
    EXPECT_EQ(repeat_rule_on::counts(probe.lines(), line), 0) << ::testing::PrintToString(probe.lines());
    img_library_fallback_forget();
}

TEST_F(ImageFile, FirstChannelAsAlphaOnlyInTheFile)
{
    image_save_compo_in_alpha = true;
    c_img_2d image;
    ASSERT_EQ(image.set_format_and_alloc(1, 1, qvk::RGBA_INT8, "test"), 0);
    const UINT8 px[4] = {200, 10, 20, 30};
    std::copy(px, px + 4, image.data);
    ASSERT_EQ(image.write(o_str(file("alpha").c_str()), 0), 0);
    EXPECT_EQ(image.data[3], 30);
    c_img_2d* back = img_read_2d(nullptr, file("alpha.tga").c_str());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->data[3], 200);
    delete back;
    // The C source export writes the rebuilt pixel too, white with the
    // first channel as alpha; the image keeps its own.
    ASSERT_EQ(image.write(o_str(file("alpha").c_str()), 6), 0);
    const std::string source = read_text_file(file("alpha.cpp"));
    EXPECT_NE(source.find("0xff,0xff,0xff,0xc8,"), std::string::npos) << source;
    EXPECT_EQ(source.find("0xc8,0x0a,0x14,0x1e,"), std::string::npos) << source;
    EXPECT_EQ(image.data[0], 200);
    EXPECT_EQ(image.data[3], 30);
}

namespace {

// This program's TGA reader, and the rescale on load by half of pictures
// from `size_min` pixels on, the copies saved or not.
void rescale_on_load(c_img_master& master, INT32 size_min, bool save)
{
    master.tga_read_custom = true;
    master.scale_on_load_active = true;
    master.scale_on_load_factor = 0.5f;
    master.scale_on_load_size_min = size_min;
    master.scale_on_load_save = save;
}

}  // namespace

TEST_F(ImageFile, RescaleOnLoadKeepsASmallerCopy)
{
    c_img_master master;
    c_img_master::instance = &master;
    struct reset {
        ~reset() { c_img_master::instance = nullptr; }
    } no_master_after;
    rescale_on_load(master, 512, true);
    c_img_2d big;
    ASSERT_EQ(big.set_format_and_alloc(600, 400, qvk::RGB_INT8, "test"), 0);
    pattern(big);
    ASSERT_EQ(big.write(o_str(file("big").c_str()), 0), 0);
    c_img_2d small;
    ASSERT_EQ(small.set_format_and_alloc(100, 100, qvk::RGB_INT8, "test"), 0);
    pattern(small);
    ASSERT_EQ(small.write(o_str(file("small").c_str()), 0), 0);

    // Without a folder for the copies nothing changes.
    c_img_2d* read = img_read_2d(nullptr, file("big.tga").c_str());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->width, 600);
    delete read;

    master.scale_on_load_path.set("half");
    read = img_read_2d(nullptr, file("big.tga").c_str());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->width, 300);
    EXPECT_EQ(read->height, 200);
    // The image keeps the requested name, not the copy's.
    const std::string kept = read->file_name.c_str();
    EXPECT_EQ(kept.find("half"), std::string::npos) << kept;
    EXPECT_EQ(kept.substr(kept.size() - 8), "/big.tga") << kept;
    delete read;
    EXPECT_TRUE(fs::exists(file("half/big.tga")));
    {
        print_probe probe;
        read = img_read_2d(nullptr, file("big.tga").c_str());
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->width, 300);
        EXPECT_TRUE(probe.has("IMG : Loading rescaled image " + file("half/big.tga")));
        delete read;
    }
    // Below the minimum size: read as it is, no copy.
    read = img_read_2d(nullptr, file("small.tga").c_str());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->width, 100);
    delete read;
    EXPECT_FALSE(fs::exists(file("half/small.tga")));
}

// While a bundle is read, the rescaled copy a read takes is the bundle's:
// one the bundle holds is read although the disk has none, and one only on
// disk is not taken (the bundle's picture is rescaled instead).
TEST_F(ImageFile, InABundleTheRescaledCopyIsTheBundlesOwn)
{
    files_links_plug();  // the readers' file services, as the program's start plugs them
    c_img_master master;
    c_img_master::instance = &master;
    struct reset {
        ~reset()
        {
            c_file::close_vfile();
            c_img_master::instance = nullptr;
        }
    } no_master_after;
    rescale_on_load(master, 4, false);
    master.scale_on_load_path.set("half");
    // The bytes of a grey TGA picture side x side of one value.
    auto picture = [this](INT32 side, UINT8 value) {
        c_img_2d image;
        EXPECT_EQ(image.set_format_and_alloc(side, side, qvk::RED_INT8, "test"), 0);
        std::memset(image.data, value, image.data_size);
        EXPECT_EQ(image.write(o_str(file("bytes").c_str()), 0), 0);
        const std::string bytes = read_text_file(file("bytes.tga"));
        fs::remove(file("bytes.tga"));
        return bytes;
    };
    const std::string big = file("big.tga");
    const std::string copy = file("half/big.tga");
    const std::string big_bytes = picture(8, 0x40);
    const struct {
        const char* what;
        bool copy_in_bundle;
        bool copy_on_disk;
        INT32 side;
        UINT8 value;
    } cases[] = {
        {"a copy in the bundle only", true, false, 4, 0x90},
        {"a copy on disk only", false, true, 4, 0x40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bundle = "//QVK::filename " + big + "\n" + big_bytes;
        if (c.copy_in_bundle)
            bundle += "//QVK::filename " + copy + "\n" + picture(4, 0x90);
        fs::create_directories(file("half"));
        if (c.copy_on_disk) {
            const std::string bytes = picture(2, 0x10);
            std::ofstream(copy, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        } else {
            fs::remove(copy);
        }
        c_file::open_vfile_load_text(o_str(file("show.bundle").c_str()), bundle.data(), bundle.size());
        ASSERT_TRUE(vfile_on);
        c_img_2d read;
        print_probe probe;
        EXPECT_EQ(read.read(o_str(big.c_str())), 0);
        c_file::close_vfile();
        EXPECT_EQ(read.width, c.side);
        EXPECT_EQ(read.height, c.side);
        ASSERT_NE(read.data, nullptr);
        EXPECT_EQ(read.data[0], c.value);
        EXPECT_FALSE(probe.has("when in vfile mode"));
    }
}

// While a bundle is read, a compressed texture file only on disk is not
// taken for the bundle's picture: the picture is read from the bundle and
// marked for its compressed file.
TEST_F(ImageFile, InABundleACompressedFileOnlyOnDiskIsNotTaken)
{
    files_links_plug();  // the readers' file services, as the program's start plugs them
    c_img_master master;
    c_img_master::instance = &master;
    const bool saved_compression = GOL::texture_compression;
    const bool saved_can = GOL::texture_compression_can;
    struct reset {
        bool compression, can;
        ~reset()
        {
            c_file::close_vfile();
            c_img_master::instance = nullptr;
            GOL::texture_compression = compression;
            GOL::texture_compression_can = can;
        }
    } restore{saved_compression, saved_can};
    master.tga_read_custom = true;
    master.compress_read = true;
    GOL::texture_compression = true;
    GOL::texture_compression_can = true;
    c_img_2d source;
    ASSERT_EQ(source.set_format_and_alloc(4, 4, qvk::RED_INT8, "test"), 0);
    std::memset(source.data, 0x30, source.data_size);
    ASSERT_EQ(source.write(o_str(file("photo").c_str()), 0), 0);
    const std::string photo = file("photo.tga");
    const std::string bundle = "//QVK::filename " + photo + "\n" + read_text_file(photo);
    fs::remove(photo);
    // A stale compressed file beside it on disk.
    std::ofstream(photo + ".qvktc", std::ios::binary) << "stale";
    c_file::open_vfile_load_text(o_str(file("show.bundle").c_str()), bundle.data(), bundle.size());
    ASSERT_TRUE(vfile_on);
    c_img_2d read;
    EXPECT_EQ(read.read(o_str(photo.c_str())), 0);
    c_file::close_vfile();
    EXPECT_EQ(read.width, 4);
    ASSERT_NE(read.data, nullptr);
    EXPECT_EQ(read.data[0], 0x30);
    EXPECT_EQ(read.compress_on_upload, 1);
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
class ImageFileRanges : public Spy {
protected:
    void SetUp() override
    {
        Spy::SetUp();
        char name[] = "/tmp/qvk_imgranges_XXXXXX";
        dir = mkdtemp(name) ? name : "";
        ASSERT_FALSE(dir.empty());
        c_img_2d::c_init();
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

// A read, whatever it finds, is the range "img_read" with the range of the
// file's name inside it, and nothing outside them.
TEST_F(ImageFileRanges, AReadIsOneRangeWithItsFileInside)
{
    c_img_2d image;
    ASSERT_EQ(image.set_format_and_alloc(3, 2, qvk::RGB_INT8, "test"), 0);
    ASSERT_EQ(image.write(o_str((dir + "/seen").c_str()), 0), 0);
    start_fakes();
    const std::string names[] = {dir + "/seen.tga", dir + "/absent.tga"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        fake_calls.clear();
        c_img_2d* read = img_read_2d(nullptr, name.c_str());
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

TEST_F(ImageFile, ATgaFileReadThroughTheLibraryIsReadAsATgaFile)
{
    ASSERT_TRUE(img_freeimage_usable());
    c_img_master master;
    c_img_master::instance = &master;
    struct reset {
        ~reset() { c_img_master::instance = nullptr; }
    } no_master_after;
    master.tga_read_custom = false;
    // A 2 x 1 picture of 24-bit pixels (red, green) whose identification
    // field of 66 bytes and colour-map type 77 make its first two bytes
    // "BM": the library takes such bytes for another format.
    std::vector<UINT8> bytes = {0x42, 0x4D, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 1, 0, 24, 0};
    bytes.resize(bytes.size() + 0x42, 0);
    for (const UINT8 b : {0, 0, 255, 0, 255, 0})
        bytes.push_back(b);
    {
        std::ofstream out(file("named.tga"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    c_img_2d image;
    ASSERT_EQ(image.read(o_str(file("named.tga").c_str())), 0);
    ASSERT_EQ(image.width, 2);
    ASSERT_EQ(image.height, 1);
    ASSERT_NE(image.data, nullptr);
    ASSERT_GE(image.bytes_per_pixel, 3);
    const INT32 B = image.bytes_per_pixel;
    EXPECT_EQ(image.data[0], 255);
    EXPECT_EQ(image.data[1], 0);
    EXPECT_EQ(image.data[B], 0);
    EXPECT_EQ(image.data[B + 1], 255);
}
