// The analyse module: the coverage, rectangle and maximum measures on
// images of the module bank, the area rows, new-image detection and the
// formats and components it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "base/print_probe.h"
#include "bdd/bdd_ui_pref_link.h"
#include "bdd/bdd.h"
#include "bdd/image/bdd_img_analyse.h"
#include "draw/prim_base.h"
#include "image_module_fixture.h"

namespace {

// The module is created after the base class has set up its part, and is switched on by hand
// because update() does nothing while _active is 0. The table test leaves this module aside and
// builds its own for each row.
class Analyse : public image_module_test {
protected:
    void SetUp() override
    {
        image_module_test::SetUp();
        module = c_obj_ui::obj_new<c_bdd_img_analyse>(nullptr);
        module->_active = 1;
    }
    c_bdd_img_analyse* module = nullptr;
};

// One row of the table: an image filled with a single colour, a step that may paint pixels and
// change settings, and the checks made after one update().
struct analyse_case {
    const char* name;
    INT32 width, height;
    qvk::PIXEL_FORMAT format;
    INT32 cv_type;
    cv::Scalar fill;
    // May be null. It runs before the image goes into the bank, so the pixels it paints are part
    // of what is measured.
    std::function<void(cv::Mat&, c_bdd_img_analyse&)> prepare;
    std::function<void(const c_bdd_img_analyse&, const print_probe&)> check;
};

}  // namespace

TEST_F(Analyse, MeasuresOfTable)
{
    const analyse_case cases[] = {
        {"white coverage", 8, 4, qvk::RGBA_INT8, CV_8UC4, cv::Scalar(255, 255, 255, 255), nullptr,
         [](const c_bdd_img_analyse& m, const print_probe&) {
             EXPECT_FLOAT_EQ(1.0f, m.out_coverage_raw);
             EXPECT_FLOAT_EQ(1.0f, m.out_coverage);
             // Centres are means of pixel indices, not of pixel middles: columns 0 to 7 average
             // 3.5, and 3.5 / 8 = 0.4375; rows 0 to 3 average 1.5, and 1.5 / 4 = 0.375.
             EXPECT_FLOAT_EQ(0.4375f, m.out_center_u);
             EXPECT_FLOAT_EQ(0.375f, m.out_center_v);
             EXPECT_EQ(0, m.process_index);
         }},
        {"black coverage", 8, 4, qvk::RGBA_INT8, CV_8UC4, cv::Scalar(0, 0, 0, 255), nullptr,
         [](const c_bdd_img_analyse& m, const print_probe&) {
             EXPECT_EQ(0.0f, m.out_coverage_raw);
             EXPECT_EQ(0.0f, m.out_coverage);
             // With no lit pixel the total weight is zero; the centre must come out as 0 and not
             // as the NaN of a division by it.
             EXPECT_EQ(0.0f, m.out_center_u);
             EXPECT_EQ(0.0f, m.out_center_v);
         }},
        {"half band weight, remapped coverage", 4, 2, qvk::RED_INT8, CV_8UC1, cv::Scalar(128),
         [](cv::Mat&, c_bdd_img_analyse& m) {
             // The range 0.25 to 0.75 is stretched to 0 to 1 for out_coverage only: 128 / 255 =
             // 0.502 stays in the raw output, and (0.502 - 0.25) / 0.5 gives about 0.504.
             m.coverage_min = 0.25f;
             m.coverage_max = 0.75f;
         },
         [](const c_bdd_img_analyse& m, const print_probe&) {
             EXPECT_NEAR(128.0 / 255.0, m.out_coverage_raw, 1e-6);
             EXPECT_NEAR((128.0 / 255.0 - 0.25) / 0.5, m.out_coverage, 1e-6);
         }},
        {"one pixel rectangle", 8, 8, qvk::RGBA_INT8, CV_8UC4, cv::Scalar(0, 0, 0, 255),
         [](cv::Mat& px, c_bdd_img_analyse& m) {
             // OpenCV takes the row first, so this is x 3, y 5.
             px.at<cv::Vec4b>(5, 3) = cv::Vec4b(200, 0, 0, 255);
             m.find_rect = true;
         },
         [](const c_bdd_img_analyse& m, const print_probe&) {
             EXPECT_EQ(3, m.out_min_x);
             EXPECT_EQ(3, m.out_max_x);
             EXPECT_EQ(1, m.out_size_x);
             EXPECT_EQ(5, m.out_min_y);
             EXPECT_EQ(5, m.out_max_y);
             EXPECT_EQ(1, m.out_size_y);
             // Rectangle positions divide by the size less one, so the last column would give 1: 3
             // / 7 here. The coverage centre divides by the full size instead, and the two must
             // not be mixed.
             EXPECT_FLOAT_EQ(3.0f / 7, m.out_min_u);
             EXPECT_FLOAT_EQ(5.0f / 7, m.out_center_v);
             EXPECT_EQ(0.0f, m.out_coverage);  // the coverage outputs are left alone
         }},
        {"rectangle on thinned rows", 4, 8, qvk::RED_INT8, CV_8UC1, cv::Scalar(0),
         [](cv::Mat& px, c_bdd_img_analyse& m) {
             // Skipping 3 lines means a step of 4, so only rows 0 and 4 of the 8 are read. The lit
             // pixel sits on row 4, and the result must come back in rows of the image, not in
             // scan rows.
             px.at<UINT8>(4, 1) = 90;
             m.find_rect = true;
             m.discrete = true;
             m.discrete_skip_line = 3;
         },
         [](const c_bdd_img_analyse& m, const print_probe&) {
             EXPECT_EQ(4, m.out_min_y);  // scan row 1 of step 4
             EXPECT_EQ(1, m.out_size_y);
             EXPECT_EQ(1, m.out_min_x);
         }},
        {"two rows with a step of four scan every row", 4, 2, qvk::RED_INT8, CV_8UC1, cv::Scalar(0),
         [](cv::Mat& px, c_bdd_img_analyse& m) {
             // A step of 4 on two rows would read row 0 alone and miss this pixel on row 1;
             // finding it shows that the thinning is dropped for so low an image.
             px.at<UINT8>(1, 2) = 90;
             m.find_rect = true;
             m.discrete = true;
             m.discrete_skip_line = 3;
         },
         [](const c_bdd_img_analyse& m, const print_probe&) {
             EXPECT_EQ(1, m.out_min_y);
             EXPECT_EQ(1, m.out_max_y);
         }},
        {"empty band clears the pixel rectangle", 8, 4, qvk::RED_INT8, CV_8UC1, cv::Scalar(0),
         [](cv::Mat&, c_bdd_img_analyse& m) {
             m.find_rect = true;
             // The nines stand for results of an earlier measure; only an explicit clearing turns
             // them into the zeros checked below.
             m.out_size_x = 9;
             m.out_min_y = 9;
         },
         [](const c_bdd_img_analyse& m, const print_probe&) {
             EXPECT_EQ(0, m.out_size_x);
             EXPECT_EQ(0, m.out_min_y);
             // The pixel size is 0 when nothing is found, but the size in u goes below zero, so a
             // reader of out_size_u has to expect a negative value.
             EXPECT_LT(m.out_size_u, 0.0f);
         }},
        {"swapped and clamped corners", 8, 4, qvk::RED_INT8, CV_8UC1, cv::Scalar(255),
         [](cv::Mat&, c_bdd_img_analyse& m) {
             // The corners are given in the wrong order in u and outside the image in v. The area
             // must be sorted to 0.25 to 0.75 and clamped to 0 to 1, while begin and end may be
             // set freely.
             m.begin_u = 0.75f;
             m.end_u = 0.25f;
             m.begin_v = -1;
             m.end_v = 2;
         },
         [](const c_bdd_img_analyse& m, const print_probe&) {
             EXPECT_FLOAT_EQ(0.25f, m.area_left);
             EXPECT_FLOAT_EQ(0.5f, m.area_width);
             EXPECT_FLOAT_EQ(0.0f, m.area_top);
             EXPECT_FLOAT_EQ(1.0f, m.area_height);
             EXPECT_FLOAT_EQ(-0.5f, m.size_u);  // follows end - begin
             // The centre is relative to the area, not to the image: the area covers columns 2 to
             // 5, whose indices inside it average 1.5.
             EXPECT_FLOAT_EQ(0.375f, m.out_center_u);  // 1.5 / 4 columns
         }},
        {"by size writes the end", 8, 4, qvk::RED_INT8, CV_8UC1, cv::Scalar(255),
         [](cv::Mat&, c_bdd_img_analyse& m) {
             // With by_size on, the size is the input and the end is derived: 0.25 + 0.5 = 0.75.
             // In the other mode, as in the case before, the size follows the two corners.
             m.by_size = true;
             m.begin_u = 0.25f;
             m.size_u = 0.5f;
         },
         [](const c_bdd_img_analyse& m, const print_probe&) { EXPECT_FLOAT_EQ(0.75f, m.end_u); }},
        {"maximum without skew is the mean of the brightest", 8, 4, qvk::RED_INT8, CV_8UC1, cv::Scalar(10),
         [](cv::Mat& px, c_bdd_img_analyse& m) {
             // Two equal maxima at columns 2 and 6, rows 1 and 3, average to column 4 and row 2, a
             // point where no bright pixel lies. With skew and refine range at 0, only these two
             // of the 32 pixels are selected.
             px.at<UINT8>(1, 2) = 200;
             px.at<UINT8>(3, 6) = 200;
             m.find_max = true;
             m.find_max_skew_y = 0;
             m.find_max_refine_range = 0;
         },
         [](const c_bdd_img_analyse& m, const print_probe&) {
             EXPECT_FLOAT_EQ(4.0f / 8, m.max_u);
             EXPECT_FLOAT_EQ(2.0f / 4, m.max_v);
             EXPECT_FLOAT_EQ(200.0f * (1.0f / 255.0f), m.max_grey);
             EXPECT_FLOAT_EQ(2.0f / 32, m.max_coverage);
         }},
        {"positive skew favours the lower of two", 8, 8, qvk::RED_INT8, CV_8UC1, cv::Scalar(10),
         [](cv::Mat& px, c_bdd_img_analyse& m) {
             // Without skew the two equal pixels would average to 3.5 / 8 on both axes. The skew
             // has to break the tie, so the result is exactly the pixel at column 5, row 6.
             px.at<UINT8>(1, 2) = 200;
             px.at<UINT8>(6, 5) = 200;
             m.find_max = true;
             m.find_max_skew_y = 0.5f;
             m.find_max_refine_range = 0;
         },
         [](const c_bdd_img_analyse& m, const print_probe&) {
             EXPECT_FLOAT_EQ(5.0f / 8, m.max_u);
             EXPECT_FLOAT_EQ(6.0f / 8, m.max_v);
         }},
        {"refine range below one level selects nothing", 8, 4, qvk::RED_INT8, CV_8UC1, cv::Scalar(77),
         [](cv::Mat&, c_bdd_img_analyse& m) {
             m.find_max = true;
             // One level is 1 / 255, about 0.0039, so 0.001 is a positive range that holds no
             // level at all. Unlike the range 0 of the cases above, which takes the brightest
             // pixels themselves, it selects none, and the outputs preset to 0.5 must be cleared.
             m.find_max_refine_range = 0.001f;
             m.max_u = m.max_v = m.max_grey = m.max_coverage = 0.5f;
         },
         [](const c_bdd_img_analyse& m, const print_probe&) {
             EXPECT_EQ(0.0f, m.max_u);
             EXPECT_EQ(0.0f, m.max_v);
             EXPECT_EQ(0.0f, m.max_grey);
             EXPECT_EQ(0.0f, m.max_coverage);
         }},
        {"grey on BGR reads red at 2, blue at 0", 2, 1, qvk::BGR_INT8, CV_8UC3, cv::Scalar(0, 0, 0),
         [](cv::Mat& px, c_bdd_img_analyse& m) {
             px.at<cv::Vec3b>(0, 0) = cv::Vec3b(0, 0, 255);  // blue 0, "green" 0, red 255
             m.image_component = 4;
             m.find_max = true;
             m.find_max_skew_y = 0;
             m.find_max_refine_range = 0;
         },
         [](const c_bdd_img_analyse& m, const print_probe&) {
             // Grey is computed in integers with a weight of 54 out of 256 for red: 54 x 255 =
             // 13770, shifted right by 8 gives 53, so the result is 53 / 255. The pixel is pure
             // red so that reading the channels in RGB order would give another weight.
             EXPECT_FLOAT_EQ(static_cast<FLOAT32>((54 * 255) >> 8) * (1.0f / 255.0f), m.max_grey);
             EXPECT_EQ(0.0f, m.max_u);
         }},
        {"blue on a two-channel image is refused", 4, 2, qvk::RG_INT8, CV_8UC2, cv::Scalar(255, 255),
         [](cv::Mat&, c_bdd_img_analyse& m) {
             m.image_component = 2;
             // A value no measure of this white image would give, so finding it again shows that
             // the refusal came before any output was written.
             m.out_coverage = 0.5f;
         },
         [](const c_bdd_img_analyse& m, const print_probe& p) {
             EXPECT_EQ(0.5f, m.out_coverage);
             EXPECT_TRUE(p.has("c_bdd_img_analyse::update() can do with this image and this component"));
         }},
        {"sixteen-bit image is never analysed", 4, 2, qvk::RGB_INT16, CV_16UC3, cv::Scalar(900, 900, 900),
         [](cv::Mat&, c_bdd_img_analyse& m) { m.out_coverage = 0.5f; },
         [](const c_bdd_img_analyse& m, const print_probe&) {
             EXPECT_EQ(0.5f, m.out_coverage);
             // The index reads 0 just as after a measured image, so by itself it does not prove
             // that a measure was made; the untouched coverage does.
             EXPECT_EQ(0, m.process_index);
         }},
    };
    IMAGE_MODULE_GL_OR_SKIP();
    for (const analyse_case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new module for each row starts from the default settings and outputs, so a row depends
        // on nothing an earlier one has set.
        auto m = std::make_unique<c_bdd_img_analyse>();
        m->_active = 1;
        // The matrix takes rows before columns, hence height before width.
        cv::Mat px(c.height, c.width, c.cv_type, c.fill);
        if (c.prepare)
            c.prepare(px, *m);
        put(0, px, c.format);
        bdd_img_error_reset();
        // Opened after the image has been placed, so that it watches update() alone.
        print_probe probe;
        m->update();
        c.check(*m, probe);
    }
}

// The same image twice changes nothing; with force_compute the measure
// runs again on it, and a new image counts once more.
TEST_F(Analyse, NewImagesOnly)
{
    IMAGE_MODULE_GL_OR_SKIP();
    cv::Mat px(4, 8, CV_8UC1, cv::Scalar(255));
    put(2, px, qvk::RED_INT8);
    // The module reads slot 2 and passes the same slot number on in bind_out.
    module->image_src = 2;
    module->update();
    EXPECT_EQ(0, module->process_index);
    EXPECT_EQ(2, module->bind_out);
    EXPECT_FLOAT_EQ(1.0f, module->out_coverage);
    // A changed setting is no reason to measure again: the raw coverage still holds the result
    // made with the old threshold.
    module->threshold = 0.5f;
    module->update();
    EXPECT_EQ(0, module->process_index);
    EXPECT_FLOAT_EQ(1.0f, module->out_coverage_raw);
    module->force_compute = true;
    module->update();
    // A forced measure works on an image already counted, so the index stays at 0 while the
    // coverage changes.
    EXPECT_EQ(0, module->process_index);
    // A threshold of 0.5 acts as level 128. What lies above it is divided by the remaining 0.5, so
    // white gives (127 / 255) / 0.5 = 0.996 and falls just short of 1.
    EXPECT_NEAR((255.0 - 128.0) / 255.0 / 0.5, module->out_coverage_raw, 1e-6);
    module->force_compute = false;
    // The pixels are the same as before; placing them again is enough to make the image new, since
    // contents are not compared.
    put(2, px, qvk::RED_INT8);
    module->update();
    EXPECT_EQ(1, module->process_index);
    // Off: nothing runs.
    module->_active = 0;
    put(2, px, qvk::RED_INT8);
    module->update();
    EXPECT_EQ(1, module->process_index);
}

// An image whose block is shorter than its rows is refused with the two
// lines, and an area narrower than a pixel keeps the outputs.
TEST_F(Analyse, ShortDataAndEmptyArea)
{
    IMAGE_MODULE_GL_OR_SKIP();
    cv::Mat px(4, 8, CV_8UC1, cv::Scalar(255));
    // The returned pointer is the image the bank holds, so the fields changed below are what
    // update() will read.
    c_img_2d* image = put(0, px, qvk::RED_INT8);
    // The rows need 8 x 4 x 1 = 32 bytes. Only the stated size is lowered; the pixel block itself
    // is not touched.
    image->data_size = 8;
    {
        print_probe probe;
        module->update();
        EXPECT_TRUE(probe.has("c_bdd_img_analyse::update() Houston we got a problem : image data_size 8 smaller "
                              "than what it is supposed to be 32"));
        EXPECT_TRUE(probe.has("c_bdd_img_analyse::update() image don't have valid data on the cpu side"));
        EXPECT_EQ(0.0f, module->out_coverage);
    }
    image->data_size = 32;
    // A new id makes the module take the image as new. Without it update() could skip the image as
    // already seen, and the outputs would be kept for the wrong reason.
    id_unique::positif_32(&image->unique_id);
    module->begin_u = 0.5f;
    // Column 0.5 x 8 = 4 to column 0.55 x 8 = 4.4, which holds no whole pixel.
    module->end_u = 0.55f;  // 0.4 of a column
    module->out_coverage = 0.25f;
    module->update();
    EXPECT_EQ(0.25f, module->out_coverage);
    // An area of zero pixels must not lead to a division by its width or weight.
    EXPECT_FALSE(std::isnan(module->out_center_u));
}

// An image whose own channel type is not 8-bit though its format is: the
// error "no data uint8." and no measure.
TEST_F(Analyse, ChannelTypeNotEightBitIsRefused)
{
    IMAGE_MODULE_GL_OR_SKIP();
    cv::Mat px(4, 8, CV_8UC1, cv::Scalar(255));
    c_img_2d* image = put(0, px, qvk::RED_INT8);
    // Only the image's own type is changed; its format still says 8 bits, so a check of the format
    // alone would let the data through.
    image->channel_type = PIXEL_TYPE::FP_32;
    module->out_coverage = 0.25f;
    print_probe probe;
    module->update();
    // The full line is counted, prefix included, and one update() must print it exactly once.
    EXPECT_EQ(probe.count("!!! ERR-> c_bdd_img_analyse::update() no data uint8."), 1);
    EXPECT_EQ(0.25f, module->out_coverage);
    image->channel_type = PIXEL_TYPE::UINT_8;
}

// Each marker of the draw asks the UI preference colours for its own entry,
// in drawing order: the model's frame, the analysed area, then the
// crosshair and the centre, or the maximum's cross.
TEST_F(Analyse, DrawsEachMarkerInItsUiColour)
{
    IMAGE_MODULE_GL_OR_SKIP();
    // Static because the lambda below has no captures and can reach nothing else.
    static std::vector<INT32> asked;
    // The service table is shared by the whole program, so it is kept here and put back at the
    // end; otherwise later tests would go on recording into this list.
    const bdd_ui_pref_services kept = bdd_ui_pref_service;
    bdd_ui_pref_service.set_gl_color = [](INT32 entry, FLOAT32) { asked.push_back(entry); };
    struct draw_case {
        const char* name;
        bool frame, frame_in, crosshair, center, find_max;
        FLOAT32 coverage;
        std::vector<INT32> entries;
    };
    // The coverage decides as much as the switches: at 0 there is no centre to show, so the
    // crosshair and the centre are both left out. In the maximum case the crosshair is switched
    // on, yet its construction colour is not asked for.
    const draw_case cases[] = {
        {"everything, coverage", true, true, true, true, false, 0.5f,
         {BDD_UI_FRAME, BDD_UI_FRAME_SUB, BDD_UI_CONSTRUCTION, BDD_UI_OUTPUT}},
        {"no coverage: no centre", true, true, true, true, false, 0.0f, {BDD_UI_FRAME, BDD_UI_FRAME_SUB}},
        {"maximum", false, true, true, true, true, 0.5f, {BDD_UI_FRAME_SUB, BDD_UI_OUTPUT}},
        {"centre only", false, false, false, true, false, 0.5f, {BDD_UI_OUTPUT}},
    };
    for (const draw_case& c : cases) {
        SCOPED_TRACE(c.name);
        module->draw_frame = c.frame;
        module->draw_frame_in = c.frame_in;
        module->draw_corosshair = c.crosshair;
        module->draw_center = c.center;
        module->find_max = c.find_max;
        // The output is written by hand; draw() works from the stored results, so no image or
        // update() is needed.
        module->out_coverage = c.coverage;
        // Emptied for each case, since the order and the number of entries are compared and
        // leftovers would count.
        asked.clear();
        module->draw();
        EXPECT_EQ(c.entries, asked);
    }
    bdd_ui_pref_service = kept;
}

// The markers go through the drawing helpers' shared 3D vertex array, in
// the plane across the model's axis: the last one drawn, the centre's
// cross of a model 2 wide and 1 high, is what the array holds after.
TEST_F(Analyse, MarkersThroughTheSharedVertexArray)
{
    IMAGE_MODULE_GL_OR_SKIP();
    const bdd_layer_services kept = bdd_layer_service;
    // Read by the captureless lambda below, and changed from the loop to turn the model without
    // installing the service again.
    static INT32 model_axis = 2;
    bdd_layer_service.model = [](INT32* axis, FLOAT32 size[3]) {
        *axis = model_axis;
        size[0] = 2;
        size[1] = 1;
        size[2] = 1;
        return true;
    };
    // The expected vertices show how u and v are laid on the model: axis 2 puts them on X and Y,
    // axis 1 puts u on Z and v on X, axis 0 puts v on Y and u, negated, on Z. The first two
    // vertices are the stroke along v, the last two the stroke along u.
    struct axis_case {
        INT32 axis;
        FLOAT32 cross[4][3];
    };
    // Centre u 0.5 (-0.5 on axis X, where the cross is mirrored), v 0,
    // half-length min(2, 1) x 0.5 x 0.5.
    const axis_case cases[] = {
        {2, {{0.5f, -0.25f, 0}, {0.5f, 0.25f, 0}, {0.25f, 0, 0}, {0.75f, 0, 0}}},
        {1, {{-0.25f, 0, 0.5f}, {0.25f, 0, 0.5f}, {0, 0, 0.25f}, {0, 0, 0.75f}}},
        {0, {{0, -0.25f, -0.5f}, {0, 0.25f, -0.5f}, {0, 0, -0.75f}, {0, 0, -0.25f}}},
    };
    // All other markers are off, so nothing else takes part in the vertices being compared.
    module->draw_frame = module->draw_frame_in = module->draw_corosshair = false;
    module->draw_center = true;
    module->find_max = false;
    module->area_left = module->area_top = 0;
    module->area_width = module->area_height = 1;
    // With the area set to the whole model, u 0.75 lies (0.75 - 0.5) x 2 = 0.5 from the middle of
    // the width 2, and v 0.5 lies at 0.
    module->out_center_u = 0.75f;
    module->out_center_v = 0.5f;
    module->out_coverage = 0.5f;
    for (const axis_case& c : cases) {
        SCOPED_TRACE(c.axis);
        model_axis = c.axis;
        // Room for the four vertices has to be there before at() writes to them.
        ASSERT_TRUE(prim_scratch_3d.room(4));
        // Filled with 9, a coordinate that no expected cross contains, so vertices left from the
        // axis before cannot pass for freshly drawn ones.
        for (UINT32 i = 0; i < 4; i++)
            for (INT32 k = 0; k < 3; k++)
                prim_scratch_3d.at(i)[k] = 9;
        module->draw();
        for (UINT32 i = 0; i < 4; i++)
            for (INT32 k = 0; k < 3; k++)
                EXPECT_FLOAT_EQ(prim_scratch_3d.at(i)[k], c.cross[i][k]) << "vertex " << i << " axis " << k;
    }
    // Put back because the layer service is shared, and its lambda would go on reporting this
    // test's model.
    bdd_layer_service = kept;
}
