// The image module base: binding and info text, the source read and its
// conversions, and the write-back into a bank slot.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <opencv2/core.hpp>
#include <opencv2/core/core_c.h>
#include <string>
#include <vector>

#include "base/mem.h"
#include "base/spy_fixture.h"
#include "base/print_probe.h"
#include "bdd/image/bdd_img.h"
#include "bdd/image/bdd_img_rows.h"
#include "bdd/image/cv_formats.h"
#include "gol/tex/texture.h"
#include "gol/tex/tex_fixture.h"
#include "image/bind_img.h"
#include "image/img_2d.h"
#include "gol/tex/pixel_format.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"
#include "object/param.h"

// The GL test context brings the X headers, whose Bool and None would hide
// the parameter types of the tables below.
#include "gol/core/gl_test_context.h"
#undef Bool
#undef None

namespace {

// A bank whose current index the test sets.
class c_test_bank : public c_bind_img<c_img_2d> {
public:
    c_test_bank() : c_bind_img<c_img_2d>(1, 16) {}
    INT32 get_index_cur() override { return 0; }
    INT32 get_index_ui() override { return 0; }
};

// An image module with the head, common and geometry blocks (and the
// second-source block when TWO is set).
template <bool TWO>
class c_img_probe : public c_bdd_img {
public:
    // This must equal the number of rows table() builds; the static_assert in each branch stops
    // the build when a block grows without its count.
    static constexpr INT32 NB = HEAD_NB + BASE_NB + (TWO ? SRC_2_NB : 0) + GEOMETRY_NB;
    // Created switched off like every module; the tests switch it on.
    explicit c_img_probe(c_factory_base* factory = get_factory()) : c_bdd_img(factory)
    {
        param_init_with(table(), NB);
        _active = 1;
    }
    // The static is one per value of TWO, so the two probes register as separate classes under the
    // same parent factory.
    static c_factory_base* get_factory()
    {
        static c_factory<c_img_probe> factory(TWO ? "bdd_img_probe_2" : "bdd_img_probe", c_bdd_img::get_factory(),
                                              "Image Probe", TWO ? "bdd_img_probe_2" : "bdd_img_probe", nullptr);
        return &factory;
    }
    // The rows are static, so the pointer stays valid for every module of that kind. Only the
    // branch for the current TWO is compiled.
    static const c_param_def* table()
    {
        if constexpr (TWO) {
            static const c_param_def rows[] = {
                BDD_IMG_HEAD_ROWS(BDD_IMG_ROW_DEF) BDD_IMG_BASE_ROWS(BDD_IMG_ROW_DEF, 46)
                    BDD_IMG_SRC_2_ROWS(BDD_IMG_ROW_DEF) BDD_IMG_GEOMETRY_ROWS(BDD_IMG_ROW_DEF)};
            static_assert(sizeof(rows) / sizeof(rows[0]) == NB);
            return rows;
        } else {
            static const c_param_def rows[] = {BDD_IMG_HEAD_ROWS(BDD_IMG_ROW_DEF) BDD_IMG_BASE_ROWS(
                BDD_IMG_ROW_DEF, 40) BDD_IMG_GEOMETRY_ROWS(BDD_IMG_ROW_DEF)};
            static_assert(sizeof(rows) / sizeof(rows[0]) == NB);
            return rows;
        }
    }
    // Keeps the number of rows bound, so a test can compare it with NB.
    void param_bind() override { last_bound = attach_params(TWO, true); }
    // Initialised before the constructor's body runs, so the binding done from that body is not
    // overwritten.
    INT32 last_bound = 0;
};

class ImageModule : public object_model_test {
protected:
    // The modules find their images through the global bank pointer, so it has to be set before a
    // test calls update on one.
    void SetUp() override
    {
        object_model_test::SetUp();
        bank = new c_test_bank();
        bdd_img_bank = bank;
    }
    // The global is cleared before the bank is deleted, so it never points at freed memory, and
    // the base fixture is taken down last, in the reverse order of SetUp.
    void TearDown() override
    {
        bdd_img_bank = nullptr;
        delete bank;
        object_model_test::TearDown();
    }
    // A 640 x 480 (or given) image in a slot, each pixel's channels set from
    // its column (8-bit channel formats) and marked changed.
    c_img_2d* put_image(INT32 slot, INT32 width = 640, INT32 height = 480, qvk::PIXEL_FORMAT format = qvk::RED_INT8)
    {
        c_img_2d* image = bank->get_img(slot);
        EXPECT_EQ(0, image->set_format_and_alloc(width, height, format, "test"));
        // The first byte of a pixel is its column and later ones are constant: column 3 of a BGR
        // image holds 3, 11, 21. Columns past 255 wrap, so column 639 holds 127. All lines are
        // alike, so only horizontal moves can be seen in the pixels.
        const INT32 bpp = image->bytes_per_pixel;
        for (INT32 y = 0; y < height; y++)
            for (INT32 x = 0; x < width; x++)
                for (INT32 c = 0; c < bpp; c++)
                    image->data[y * image->stride + x * bpp + c] = static_cast<UINT8>(c == 0 ? x : 10 * c + 1);
        image->no_data = 0;
        // A module recognises a new image by this id, so each put_image makes the slot count as
        // unread even when size and pixels are the same.
        id_unique::positif_32(&image->unique_id);
        return image;
    }
    // Row 0 is the header itself, so the search starts at 1. A name that is not found fails the
    // test and gives back the header, which may be null.
    static c_param* find(c_obj_ui* obj, C_PCHAR name)
    {
        c_param* header = obj->get_param_header();
        for (INT32 i = 1; header != nullptr && i < 200; i++)
            if (std::strcmp(header[i].get_name(), name) == 0)
                return &header[i];
        ADD_FAILURE() << "no row " << name;
        return header;
    }
    c_test_bank* bank = nullptr;
};

TEST_F(ImageModule, FactoriesAndInitialState)
{
    EXPECT_STREQ("bdd_img_base", c_bdd_img_base::get_factory()->class_name.c_str());
    EXPECT_STREQ("Bdd Image", c_bdd_img::get_factory()->label.c_str());
    EXPECT_EQ(c_bdd_img_base::get_factory(), c_bdd_img::get_factory()->super);
    EXPECT_EQ(c_bdd::get_factory(), c_bdd_img_base::get_factory()->super);
    c_img_probe<false> module;
    // The counter starts one below zero, so the first image accepted is number 0.
    EXPECT_EQ(-1, module.process_index);
    EXPECT_EQ(50, module.src_format);
    EXPECT_EQ(50, module.dst_format);
    EXPECT_TRUE(module.move_to_quorvel);
    EXPECT_EQ(4, module.image_component);
    EXPECT_EQ(1.0f, module.resize_fx);
    EXPECT_EQ(1.0f, module.mono_compo_factor2);
    EXPECT_TRUE(module.geometry_bound);
    // Nothing has bound the rows explicitly here: construction alone must have done it, with every
    // row attached.
    EXPECT_EQ(c_img_probe<false>::NB, module.last_bound);
    EXPECT_EQ(nullptr, module.src_cur());
}

TEST_F(ImageModule, InfoText)
{
    c_img_probe<true> module;
    struct text_case {
        INT32 src, b, dst;
        bool swap, cuda, mono, crop_done, two, geometry;
        INT32 rx, ry;
        const char* text;
    };
    // With swap_src the first place shows image_b, while the second place shows image_b in any
    // case, hence "5,5". The marks follow in a fixed order, Cuda, Mono, Crop, and the resize size
    // comes last, only when geometry is asked for.
    const text_case cases[] = {
        {0, 0, 1, false, false, false, false, false, false, 0, 0, "0->1"},
        {2, 5, 1, true, false, false, false, true, false, 0, 0, "5,5->1"},
        {2, 3, 1, false, true, true, true, true, true, 320, 240, "2,3->1 Cuda Mono Crop 320x240"},
    };
    for (const text_case& c : cases) {
        module.image_src = c.src;
        module.image_b = c.b;
        module.image_dst_base = c.dst;
        module.swap_src = c.swap;
        module.use_cuda = c.cuda;
        module.mono = c.mono;
        module.crop_done = c.crop_done;
        module.resize_size_x = c.rx;
        module.resize_size_y = c.ry;
        EXPECT_STREQ(c.text, module.build_info_text(c.two, c.geometry)) << c.text;
    }
    // Binding puts the text on the group row.
    module.use_cuda = module.mono = module.crop_done = module.swap_src = false;
    module.image_src = 0;
    module.image_b = 3;
    module.param_bind();
    // The destination 1 and the size 320x240 are still those of the last table row; only the marks
    // and the sources were set again.
    EXPECT_STREQ("0,3->1 320x240", find(&module, "img_src...")->get_comment());
}

TEST_F(ImageModule, DeviceRowsShowWhyTheyAreOff)
{
    c_img_probe<false> module;
    c_param* cuda = find(&module, "use_cuda");
    EXPECT_STREQ("No device", cuda->get_comment());
    EXPECT_TRUE(cuda->flags & PARAM_UNAVAILABLE);
    // An unavailable row is still bound to its field; the flag and the comment text are what tell
    // it apart.
    EXPECT_EQ(&module.use_cuda, cuda->value);
    c_param* gl = find(&module, "use_opengl_tex");
    EXPECT_STREQ("Unimplemented", gl->get_comment());
    EXPECT_TRUE(gl->flags & PARAM_UNAVAILABLE);
    EXPECT_EQ(&module.to_float, find(&module, "float")->value);
    EXPECT_EQ(&module.rotate_angle, find(&module, "rotate_angle")->value);
}

TEST_F(ImageModule, MonoLock)
{
    c_img_probe<false> module;
    module.enable_mono_param();
    EXPECT_TRUE(module.mono);
    EXPECT_TRUE(find(&module, "mono")->is_locked());
    // Only the mono row is locked; the rows that tune the conversion stay open to the user.
    EXPECT_FALSE(find(&module, "mono_equalize_histogram")->is_locked());
}

TEST_F(ImageModule, NewImageOnlyOnce)
{
    c_img_probe<false> module;
    c_img_2d* image = put_image(0, 4, 4);
    const INT32 before = module.process_index;
    EXPECT_TRUE(module.is_new_image(image));
    EXPECT_FALSE(module.is_new_image(image));
    EXPECT_FALSE(module.is_new_image(nullptr));
    // Of the three calls only the first counts: neither a repeated image nor a null one may move
    // the counter.
    EXPECT_EQ(before + 1, module.process_index);
}

TEST_F(ImageModule, SameImageTwiceIsReadOnce)
{
    c_img_probe<false> module;
    put_image(0);
    // Starts as true so that the false expected below proves the call writes it.
    bool converted = true;
    ASSERT_TRUE(module.update_mat_src(&converted));
    EXPECT_FALSE(converted);
    EXPECT_TRUE(module.size_changed);
    EXPECT_EQ(640, module.size_x);
    EXPECT_STREQ("Red Int8", module.image_src_format.c_str());
    const INT32 index = module.process_index;
    // The id is the one already read, so the call returns false and leaves the counter alone. It
    // still clears size_changed, so a change of size is reported for one update only.
    EXPECT_FALSE(module.update_mat_src(&converted));
    EXPECT_EQ(index, module.process_index);
    EXPECT_FALSE(module.size_changed);
    module.force_compute = true;
    EXPECT_TRUE(module.update_mat_src(&converted));
    EXPECT_EQ(index + 1, module.process_index);
}

// The classic-header read: a header made anew (first image, or a new channel
// count at the same size) marks the size as changed; the same header kept
// does not.
TEST_F(ImageModule, ClassicHeaderMadeAnewIsASizeChange)
{
    struct header_case {
        const char* name;
        qvk::PIXEL_FORMAT format;
        bool want_changed;
        INT32 want_channels;
    };
    // One module runs through all the rows, so their order matters: each is judged against the
    // header the row before it left. The third keeps 8 x 4 but goes from one channel to three,
    // which needs a new header.
    const header_case cases[] = {
        {"first image", qvk::RED_INT8, true, 1},
        {"same size and format", qvk::RED_INT8, false, 1},
        {"three channels, same size", qvk::RGB_INT8, true, 3},
        {"three channels again", qvk::RGB_INT8, false, 3},
    };
    c_img_probe<false> module;
    for (const header_case& c : cases) {
        put_image(0, 8, 4, c.format);
        ASSERT_TRUE(module.update_img_ipl()) << c.name;
        EXPECT_EQ(c.want_changed, module.size_changed) << c.name;
        ASSERT_NE(module.ipl_src(), nullptr) << c.name;
        EXPECT_EQ(c.want_channels, module.ipl_src()->nChannels) << c.name;
    }
}

TEST_F(ImageModule, MissingSourceIsReported)
{
    c_img_probe<false> module;
    // Nothing has been put into this slot, so the read has to fail, and the message must name the
    // slot.
    module.image_src = 7;
    print_probe probe;
    bool converted = false;
    EXPECT_FALSE(module.update_mat_src(&converted));
    EXPECT_TRUE(probe.has("c_bdd_img::update_part_low() : no image source at bind 7"));
}

TEST_F(ImageModule, Geometry)
{
    struct geometry_case {
        FLOAT32 crop_left;
        FLOAT32 resize_fx;
        INT32 angle;
        INT32 width, height, first_pixel;
    };
    // A crop of 0.25 drops 160 of 640 columns. A crop of 1.0 would leave nothing, so the last 2
    // columns are kept, starting at 638, whose byte is 126. A resize to 0.64 pixels is raised to 2
    // as well. Angle 1 is a quarter turn and swaps the sides; angle 2 is a half turn, which brings
    // column 639 to the front. A first pixel of -1 is not checked.
    const geometry_case cases[] = {
        {0.25f, 1.0f, 0, 480, 480, 160},
        {1.0f, 1.0f, 0, 2, 480, 638 % 256},
        {0.0f, 0.001f, 0, 2, 480, -1},
        {0.0f, 1.0f, 1, 480, 640, -1},
        {0.0f, 1.0f, 2, 640, 480, 639 % 256},
    };
    for (const geometry_case& c : cases) {
        // A fresh module for each case, so size_changed compares with no earlier image.
        c_img_probe<false> module;
        put_image(0);
        module.crop = c.crop_left != 0;
        module.crop_left = c.crop_left;
        module.resize = c.resize_fx != 1.0f;
        module.resize_fx = c.resize_fx;
        module.rotate = c.angle != 0;
        module.rotate_angle = c.angle;
        bool converted = false;
        ASSERT_TRUE(module.update_mat_src(&converted)) << c.crop_left;
        EXPECT_EQ(c.crop_left != 0 || c.resize_fx != 1.0f || c.angle != 0, converted);
        EXPECT_EQ(c.width, module.size_x) << c.crop_left << " " << c.resize_fx << " " << c.angle;
        EXPECT_EQ(c.height, module.size_y);
        EXPECT_EQ(c.width, module.src_cur()->cols);
        if (c.first_pixel >= 0) {
            const cv::Mat m = module.src_cur()->getMat(cv::ACCESS_READ);
            EXPECT_EQ(c.first_pixel, m.at<UINT8>(0, 0));
        }
        // The flag must be set wherever the result is no longer 640 x 480. For the half turn,
        // which keeps the size, either value passes.
        EXPECT_TRUE(module.size_changed || (c.crop_left == 0 && c.resize_fx == 1.0f && c.angle != 1));
        if (c.crop_left == 1.0f) {
            EXPECT_TRUE(module.crop_done);
            // The field holds the width really kept after the limit, not the zero that the
            // fraction asks for.
            EXPECT_EQ(2, module.crop_size_x);
        }
    }
}

TEST_F(ImageModule, MonoAndFloat)
{
    c_img_probe<false> module;
    put_image(0, 8, 2, qvk::BGR_INT8);
    module.mono = true;
    module.image_component = 0;  // RED: storage index 2 of a BGR pixel
    bool converted = false;
    ASSERT_TRUE(module.update_mat_src(&converted));
    EXPECT_TRUE(converted);
    EXPECT_TRUE(module.src_is_mono);
    EXPECT_TRUE(module.src_bgr);
    // The clone ends the mapping of the module's UMat, which the next update is going to write
    // again.
    cv::Mat m = module.src_cur()->getMat(cv::ACCESS_READ).clone();
    EXPECT_EQ(1, m.channels());
    // Byte 2 of each pixel is 10 * 2 + 1 = 21. Blue would give 3 in this column and green 11, so a
    // wrong channel order is caught.
    EXPECT_EQ(21, m.at<UINT8>(0, 3));

    // Red minus green with factors 1, -1: 21 - 11.
    module.force_compute = true;
    module.image_component = 7;
    module.mono_compo_factor2 = -1;
    ASSERT_TRUE(module.update_mat_src(&converted));
    m = module.src_cur()->getMat(cv::ACCESS_READ).clone();
    EXPECT_EQ(10, m.at<UINT8>(1, 5));

    // GREY on a half-float image fails without a message.
    c_img_probe<false> grey;
    grey.image_src = 1;
    // cv::cvtColor does not take half floats, so there is no grey to compute from this format.
    put_image(1, 4, 4, qvk::RGB_FP16);
    grey.mono = true;
    print_probe probe;
    EXPECT_FALSE(grey.update_mat_src(&converted));
    EXPECT_TRUE(probe.quiet());

    c_img_probe<false> to_float;
    put_image(2, 4, 4);
    to_float.image_src = 2;
    to_float.to_float = true;
    ASSERT_TRUE(to_float.update_mat_src(&converted));
    EXPECT_TRUE(to_float.src_is_float);
    m = to_float.src_cur()->getMat(cv::ACCESS_READ).clone();
    EXPECT_EQ(CV_32F, m.depth());
    // The conversion also scales 8-bit values to the range 0 to 1, so the 3 of column 3 becomes 3
    // / 255, about 0.0118.
    EXPECT_FLOAT_EQ(3.0f / 255.0f, m.at<float>(0, 3));
}

TEST_F(ImageModule, TwoSourcesOfDifferentSizes)
{
    c_img_probe<true> module;
    put_image(0, 8, 8);
    put_image(1, 4, 4);
    module.image_b = 1;
    print_probe probe;
    EXPECT_FALSE(module.update_mat_src_2());
    EXPECT_TRUE(probe.has("source a and b should have the same size, depth and channel nb"));

    // Both images were already looked at by the failed call, so the retry is forced.
    module.force_compute = true;
    module.resize_src = 1;
    EXPECT_TRUE(module.update_mat_src_2());
    EXPECT_EQ(8, module.src2_cur_mat()->cols);
    // This is the size after the resize, 8 like the first source, and not the 4 of the image in
    // the slot.
    EXPECT_EQ(8, module.image_b_src_size_x);
}

TEST_F(ImageModule, FormatMapping)
{
    EXPECT_EQ(qvk::BGR_FP16, pixel_format_from_cv_type(CV_16FC3, true));
    EXPECT_EQ(qvk::RGB_FP16, pixel_format_from_cv_type(CV_16FC3, false));
    EXPECT_EQ(qvk::RGBA_INT8, pixel_format_from_cv_type(CV_8UC4, false));
    EXPECT_EQ(qvk::RED_FP32, pixel_format_from_cv_type(CV_32FC1, true));
    // OpenCV types with no matching pixel format, here 32-bit integers and doubles, give UNKNOWN,
    // which callers have to check for.
    EXPECT_EQ(qvk::UNKNOWN, pixel_format_from_cv_type(CV_32SC1, false));
    EXPECT_EQ(qvk::UNKNOWN, pixel_format_from_cv_type(CV_64FC3, false));
    // An OpenCV type holds only depth and channel count, so the way back needs the channel order
    // as a separate flag; without it BGR_FP16 would return as RGB_FP16.
    for (INT32 f : {qvk::RED_INT8, qvk::RG_INT16, qvk::BGR_FP16, qvk::RGBA_FP32, qvk::BGRA_INT8})
        EXPECT_EQ(f, pixel_format_from_cv_type(cv_type_from_pixel_format(f), pixel_format_get(f).is_bgr())) << f;
    // This mapping goes one way only: CV_8UC4 leads back to RGBA_INT8, as checked above, and never
    // to UYVY.
    EXPECT_EQ(CV_8UC4, cv_type_from_pixel_format(qvk::UYVY));
}

TEST_F(ImageModule, WriteBack)
{
    c_img_probe<false> module;
    module.image_dst_base = 3;
    cv::Mat half(2, 3, CV_16FC3, cv::Scalar(0.5, 0.25, 1.0));
    c_img_2d* before = bank->get_img(3);
    const UINT32 old_id = before->unique_id;
    // The third argument says that the matrix is in BGR order, which its type can't tell; the
    // fourth asks for a texture upload, left out here.
    module.update_dst_index(half, 3, true, false);
    c_img_2d* image = bank->img_at(3);
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(qvk::BGR_FP16, image->format);
    EXPECT_EQ(3, image->width);
    EXPECT_NE(old_id, image->unique_id);
    EXPECT_EQ(1, image->changed);
    EXPECT_STREQ("BGR Fp16", module.image_dst_format.c_str());
    EXPECT_EQ(3, module.image_dst_size_x);
    // Only the first line is compared, 3 pixels of three 2-byte channels, so the check holds
    // whatever stride the slot uses.
    EXPECT_EQ(0, std::memcmp(half.data, image->data, 3 * 6));

    print_probe probe;
    cv::Mat ints(2, 2, CV_32SC1, cv::Scalar(1));
    // The refused write must leave the slot as it was: the id and the format are compared with
    // those of the half-float image written before.
    const UINT32 kept = image->unique_id;
    module.update_dst_index(ints, 3, false, false);
    EXPECT_TRUE(probe.has("c_bdd_img::update_dst_index() unknown OpenCV format"));
    EXPECT_EQ(kept, image->unique_id);
    EXPECT_EQ(qvk::BGR_FP16, image->format);
}

TEST_F(ImageModule, ResultIntoItsOwnSource)
{
    c_img_probe<false> module;
    put_image(0, 16, 8);
    module.image_dst_base = 0;
    module.crop = true;
    module.crop_left = 0.5f;
    bool converted = false;
    ASSERT_TRUE(module.update_mat_src(&converted));
    // An index of -1 stands for image_dst_base, here slot 0, the slot just read.
    module.update_dst_index(-1);
    c_img_2d* image = bank->img_at(0);
    EXPECT_EQ(8, image->width);
    // The crop starts at half of 16 columns, so the first pixel kept is the one from column 8.
    EXPECT_EQ(8, image->data[0]);
    // The module takes over the id its own write gave the slot. Otherwise the next update would
    // take the result for a new image and crop it again, from 8 columns to 4.
    EXPECT_EQ(static_cast<INT32>(image->unique_id), module.src_change_id);
    // Its own result is not a new source.
    EXPECT_FALSE(module.update_mat_src(&converted));

    // Switched off: nothing is written.
    module.move_to_quorvel = false;
    module.force_compute = true;
    // The forced read still succeeds; only the write into the slot is held back by
    // move_to_quorvel.
    ASSERT_TRUE(module.update_mat_src(&converted));
    const UINT32 id = image->unique_id;
    module.update_dst_index(-1);
    EXPECT_EQ(id, image->unique_id);
}

TEST_F(ImageModule, UploadBindsTheSlotTexture)
{
    gl_test_context ctx;
    // Comes before any texture setting is touched, so a skipped run leaves nothing to restore.
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    tex_settings_saved saved;
    tex_settings_plain();
    c_tex2d_base::alloc(16);
    // Another slot is bound first, so finding 3 as the current one afterwards proves that the
    // upload bound it.
    c_tex2d::bind_slot(5);
    c_img_probe<false> module;
    cv::Mat result(3, 5, CV_8UC4, cv::Scalar(10, 20, 30, 40));
    module.update_dst_index(result, 3, false, true);
    EXPECT_EQ(3, c_tex2d_base::index_cur);
    EXPECT_EQ(5, c_tex2d_base::table[3].width);
    EXPECT_EQ(3, c_tex2d_base::table[3].height);
    c_img_2d* image = bank->img_at(3);
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(qvk::RGBA_INT8, image->format);
    EXPECT_STREQ("RGBA Int8", module.image_dst_format.c_str());
    // The same size again: the new pixels reach the texture too.
    result.setTo(cv::Scalar(1, 2, 3, 4));
    module.update_dst_index(result, 3, false, true);
    c_img_2d back;
    ASSERT_EQ(0, back.set_format_and_alloc(5, 3, qvk::RGBA_INT8, "test"));
    // Reads the texture that the upload left bound, not the bank's copy, so stale pixels on the
    // GPU would show as 10 and 40. The image must already have the texture's size and format.
    back.move_from_gpu();
    EXPECT_EQ(1, back.data[0]);
    EXPECT_EQ(4, back.data[3]);
    // The tables are reset while the context still exists, and before the saved settings come
    // back.
    tex_tables_reset();
    saved.restore();
}

TEST_F(ImageModule, ResultOfThePreviousModule)
{
    put_image(0, 8, 4);
    // Made on the heap so that it can be deleted while the second module is still using its
    // result.
    c_img_probe<false>* first = new c_img_probe<false>();
    c_img_probe<false> second;
    bool converted = false;
    first->crop = true;
    first->crop_left = 0.5f;
    ASSERT_TRUE(first->update_mat_src(&converted));
    second.image_src_prev = true;
    second.force_compute = true;
    second.image_src = 1;  // empty: the read of its own sets prev_img_module
    EXPECT_FALSE(second.update_mat_src(&converted));
    EXPECT_EQ(first, second.prev_img_module);
    // Now that prev_img_module is set, the source comes from the first module, and the empty slot
    // 1 no longer matters. The width is 4 because the first module cropped 8 columns by half.
    ASSERT_TRUE(second.update_mat_src(&converted));
    EXPECT_EQ(4, second.size_x);
    // The pointer is shared, not copied, so the second module depends on the first one staying
    // alive.
    EXPECT_EQ(first->src_cur(), second.src_cur());
    // The previous module goes away: it is forgotten.
    delete first;
    // The link has to be cleared when the first module is destroyed, or src_cur would reach into
    // freed memory.
    EXPECT_EQ(nullptr, second.prev_img_module);
    EXPECT_EQ(nullptr, second.src_cur());
}

TEST_F(ImageModule, ReleaseOnNoModule)
{
    print_probe probe;
    c_bdd_img::release_img_src(nullptr);
    EXPECT_TRUE(probe.has("c_bdd_img::release_img_src() called with a null pointer, returning"));
    c_img_probe<false> module;
    put_image(0, 4, 4);
    bool converted = false;
    ASSERT_TRUE(module.update_mat_src(&converted));
    c_bdd_img::release_img_src(&module);
    // After a release the module is back to having no source, as when it was created.
    EXPECT_EQ(nullptr, module.src_cur());
}

}  // namespace

// Each OpenCV step of the source read is a profiling range named after the
// step, in the order the steps run (the memory layer's ranges aside).
TEST_F(ImageModule, EachOpenCvStepIsAProfilingRange)
{
    capture([] { nsight::bind_entry_points(fake_push_ex, fake_push, fake_pop, fake_mark); });
    nsight_active = true;
    // Called after each change of the flag or the entry points, here and at the end, so that the
    // spy layer picks up the new state.
    spy::update_switches();
    struct range_case {
        const char* name;
        qvk::PIXEL_FORMAT format;
        std::function<void(c_img_probe<false>&)> set;
        std::vector<std::string> want;
    };
    const range_case cases[] = {
        {"nothing to do", qvk::RED_INT8, [](c_img_probe<false>&) {}, {}},
        {"crop", qvk::RED_INT8, [](c_img_probe<false>& m) { m.crop = true; m.crop_left = 0.25f; }, {"crop"}},
        {"180", qvk::RED_INT8, [](c_img_probe<false>& m) { m.rotate = true; m.rotate_angle = 2; }, {"cv::flip"}},
        {"all geometry", qvk::RED_INT8,
         [](c_img_probe<false>& m) {
             // Everything is switched on at once to fix the order: crop, turn, float, then resize.
             // A quarter turn is one range although it takes a transpose and a flip.
             m.crop = true;
             m.crop_left = 0.25f;
             m.rotate = true;
             m.rotate_angle = 1;
             m.to_float = true;
             m.resize = true;
             m.resize_fx = 0.5f;
         },
         {"crop", "cv::transpose/flip", "cv::convertTo 32fp", "cv::resize"}},
        {"mono red", qvk::BGR_INT8, [](c_img_probe<false>& m) { m.mono = true; m.image_component = 0; },
         {"cv::extractChannel"}},
        {"mono grey, equalised", qvk::BGR_INT8,
         [](c_img_probe<false>& m) {
             // The histogram step needs the single grey channel, so its range must come after the
             // colour conversion.
             m.mono = true;
             m.image_component = 4;
             m.mono_equalize_histogram = true;
         },
         {"cv::cvtColor", "cv::equalizeHist"}},
        {"mono max", qvk::BGR_INT8, [](c_img_probe<false>& m) { m.mono = true; m.image_component = 5; },
         {"cv::split"}},
        {"mono red minus green", qvk::BGR_INT8, [](c_img_probe<false>& m) { m.mono = true; m.image_component = 7; },
         {"cv::extractChannel", "cv::addWeighted"}},
    };
    for (const range_case& c : cases) {
        SCOPED_TRACE(c.name);
        c_img_probe<false> module;
        put_image(0, 64, 32, c.format);
        c.set(module);
        // Cleared after put_image, so ranges pushed while the test image was made don't count
        // against the module.
        fake_calls.clear();
        bool converted = false;
        ASSERT_TRUE(module.update_mat_src(&converted));
        std::vector<std::string> pushed;
        INT32 depth = 0;
        for (const fake_call& call : fake_calls) {
            if (call.kind == 'P') {
                // Memory ranges are left out of the names but still counted in depth, because
                // their pops arrive here like any other.
                if (call.message != "REALLOC" && call.message != "malloc")
                    pushed.push_back(call.message);
                depth++;
            } else if (call.kind == 'p') {
                depth--;
            }
            // Checked after each call, so a pop that comes before its push fails even when the
            // totals agree at the end.
            EXPECT_GE(depth, 0);
        }
        EXPECT_EQ(depth, 0) << "every range is closed";
        // The source read runs inside the worker's own range.
        std::vector<std::string> want = {"c_bdd_img::update_mat_src_private"};
        want.insert(want.end(), c.want.begin(), c.want.end());
        EXPECT_EQ(pushed, want);
    }
    // The switches and entry points are global, so they are put back for the tests that follow;
    // otherwise these would go on calling the fakes.
    nsight_active = false;
    nsight::bind_entry_points(nullptr, nullptr, nullptr, nullptr);
    spy::update_switches();
}
