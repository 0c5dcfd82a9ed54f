// The lenticular interlacer over four 600 x 400 images of a bank: the rows
// and columns each image gives under the lenses in both lens directions,
// one image copied, alpha dropped, sources it refuses through its error
// box, the save of the process-wide interlacer (-3 without one, the file's
// format from its extension), and its making at start under a parent with
// the parameter focus.
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <string>

#include "base/print_probe.h"
#include "common/case_folder.h"
#include "image/bind_img.h"
#include "image/img_2d.h"
#include "object/object_model_fixture.h"
#include "object/param_focus.h"
#include "object/root.h"
#include "render/lenti.h"

namespace {

// Pixel (x, y) of image `tag` holds (tag, x % 256, y % 256) and, with four
// channels, alpha 77.
c_img_2d* tagged(INT32 w, INT32 h, UINT8 tag, qvk::PIXEL_FORMAT format = qvk::RGB_INT8)
{
    c_img_2d* img = new c_img_2d();
    EXPECT_EQ(img->set_format_and_alloc(w, h, format, "test"), 0);
    const INT32 bpp = img->bytes_per_pixel;
    for (INT32 y = 0; y < h; y++)
        for (INT32 x = 0; x < w; x++) {
            UINT8* p = img->data + static_cast<size_t>(y) * img->stride + static_cast<size_t>(x * bpp);
            p[0] = tag;
            if (bpp > 1)
                p[1] = static_cast<UINT8>(x);
            if (bpp > 2)
                p[2] = static_cast<UINT8>(y);
            if (bpp > 3)
                p[3] = 77;
        }
    img->no_data = 0;
    return img;
}

class lenti_bank : public c_bind_img<c_img_2d> {
public:
    lenti_bank() : c_bind_img<c_img_2d>(1, 8) {}
    INT32 get_index_cur() override { return 0; }
    INT32 get_index_ui() override { return 0; }
};
lenti_bank* bank_in_use = nullptr;

class Lenti : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        bank_in_use = &bank;
        c_lenti::bank = [] { return static_cast<c_bind_img<c_img_2d>*>(bank_in_use); };
        for (INT32 i = 1; i <= 4; i++)
            bank.set_img(i, tagged(600, 400, static_cast<UINT8>(i)));
    }
    void TearDown() override
    {
        c_lenti::bank = nullptr;
        c_lenti::instance = nullptr;
        bank_in_use = nullptr;
        object_model_test::TearDown();
    }
    static const UINT8* at(const c_img_2d& out, INT32 x, INT32 y)
    {
        return out.data + static_cast<size_t>(y) * out.stride + static_cast<size_t>(x) * 3;
    }
    lenti_bank bank;
    qvk_test::case_folder dir;
};

}  // namespace

TEST_F(Lenti, DefaultsInterlaceRowsOfTheFourImagesInIncreasingOrder)
{
    c_lenti lenti;
    c_img_2d out;
    ASSERT_EQ(lenti.build(out), 0);
    EXPECT_EQ(out.width, 600);
    EXPECT_EQ(out.height, 1600);
    EXPECT_EQ(out.format, qvk::RGB_INT8);
    // Output row: (image, source row).
    const INT32 rows[][3] = {{0, 1, 0}, {1, 1, 1}, {2, 2, 0}, {3, 2, 1}, {4, 3, 0},
                             {6, 4, 0}, {7, 4, 1}, {8, 1, 2}, {9, 1, 3}, {1599, 4, 399}};
    for (const auto& r : rows) {
        EXPECT_EQ(at(out, 5, r[0])[0], r[1]) << "row " << r[0];
        EXPECT_EQ(at(out, 5, r[0])[2], r[2] % 256) << "row " << r[0];
        EXPECT_EQ(at(out, 5, r[0])[1], 5) << "row " << r[0];
    }
}

// The progress line: a dot every 64 source rows, whatever the lenses and
// the number of images (400 rows: 7 dots).
TEST_F(Lenti, ProgressDots)
{
    struct dots_row {
        bool vertical;
        std::ptrdiff_t dots;
    };
    const dots_row rows[] = {{false, 7}, {true, 7}};
    for (const dots_row& row : rows) {
        c_lenti lenti;
        lenti.lens_vertical = row.vertical;
        c_img_2d out;
        testing::internal::CaptureStdout();
        const INT32 built = lenti.build(out);
        const std::string text = testing::internal::GetCapturedStdout();
        ASSERT_EQ(built, 0) << row.vertical;
        const size_t at = text.find("Building lenticular image");
        ASSERT_NE(at, std::string::npos) << row.vertical << ": " << text;
        const size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        EXPECT_EQ(std::count(line.begin(), line.end(), '.'), row.dots) << row.vertical << ": " << line;
    }
}

TEST_F(Lenti, VerticalLensesTakeTheImagesInDecreasingOrder)
{
    c_lenti lenti;
    lenti.lens_vertical = true;
    c_img_2d out;
    ASSERT_EQ(lenti.build(out), 0);
    EXPECT_EQ(out.width, 2400);
    EXPECT_EQ(out.height, 400);
    // Output column: (image, source column).
    const INT32 cols[][3] = {{0, 4, 0}, {1, 4, 1}, {2, 3, 0}, {4, 2, 0}, {6, 1, 0}, {7, 1, 1}, {8, 4, 2}};
    for (const auto& c : cols) {
        EXPECT_EQ(at(out, c[0], 9)[0], c[1]) << "column " << c[0];
        EXPECT_EQ(at(out, c[0], 9)[1], c[2]) << "column " << c[0];
    }
}

TEST_F(Lenti, OneImageIsCopiedAndAlphaDropped)
{
    bank.set_img(1, tagged(600, 400, 1, qvk::RGBA_INT8));
    c_lenti lenti;
    lenti.image_nb = 1;
    c_img_2d out;
    ASSERT_EQ(lenti.build(out), 0);
    EXPECT_EQ(out.width, 600);
    EXPECT_EQ(out.height, 400);
    EXPECT_EQ(out.bytes_per_pixel, 3);
    for (INT32 y : {0, 17, 399})
        for (INT32 x : {0, 300, 599}) {
            EXPECT_EQ(at(out, x, y)[0], 1);
            EXPECT_EQ(at(out, x, y)[1], x % 256);
            EXPECT_EQ(at(out, x, y)[2], y % 256);
        }
}

// Sources are checked one after the other as they are fetched: the first
// refused one is named in the error box; a source whose channels are not
// 8-bit ends the build after the progress line began, with no message.
TEST_F(Lenti, SourcesRefused)
{
    struct refused_case {
        c_img_2d* second;  // image 2
        bool third_missing;
        const char* line;
        INT32 boxes;     // "in object" lines
        INT32 building;  // progress lines begun
    };
    const refused_case cases[] = {
        {tagged(600, 400, 2, qvk::RED_INT8), false, "should have 3 or 4 channels of 8 bits", 1, 0},
        {tagged(600, 400, 2, qvk::RG_INT8), false, "should have 3 or 4 channels of 8 bits", 1, 0},
        {tagged(600, 398, 2), false, "should have 600x400 size", 1, 0},
        {tagged(600, 398, 2), true, "should have 600x400 size", 1, 0},
        {tagged(600, 400, 2, qvk::RGB_INT16), false, "Building lenticular image", 0, 1},
    };
    for (const refused_case& c : cases) {
        bank.set_img(2, c.second);
        bank.set_img(3, c.third_missing ? nullptr : tagged(600, 400, 3));
        c_lenti lenti;
        c_img_2d out;
        print_probe probe;
        EXPECT_EQ(lenti.build(out), -1) << c.line;
        EXPECT_EQ(probe.count(c.line), 1) << c.line;
        EXPECT_EQ(probe.count("in object"), c.boxes) << "the object's error box: " << c.line;
        EXPECT_EQ(probe.count("Can't load image"), 0) << c.line;
        EXPECT_EQ(probe.count("Building lenticular image"), c.building) << c.line;
    }
}

TEST_F(Lenti, SaveOfTheProcessWideInterlacer)
{
    const std::string file = dir.at("sheet.tga");
    EXPECT_EQ(c_lenti::save_image_cur(file.c_str()), ERR_OBJ_NULL);
    EXPECT_FALSE(std::filesystem::exists(file));
    lenti_create(c_root::root);
    ASSERT_NE(c_lenti::instance, nullptr);
    EXPECT_EQ(c_lenti::save_image_cur(file.c_str()), 0);
    ASSERT_TRUE(std::filesystem::exists(file)) << "the format of the extension";
    EXPECT_GE(std::filesystem::file_size(file), 600u * 1600u * 3u);
    delete c_lenti::instance;
    EXPECT_EQ(c_lenti::instance, nullptr);
}

TEST_F(Lenti, MadeOnceUnderItsParentWithTheFocus)
{
    c_node_ui parent;
    lenti_create(&parent);
    c_lenti* made = c_lenti::instance;
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(parent.get_nb_branch(), 1);
    EXPECT_EQ(parent.get_branch(0), made);
    EXPECT_EQ(param_focus.focus_obj, made);
    lenti_create(&parent);
    EXPECT_EQ(c_lenti::instance, made);
    EXPECT_EQ(parent.get_nb_branch(), 1);
    delete made;
}
