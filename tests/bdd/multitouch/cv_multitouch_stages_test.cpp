// The camera multitouch module's stages on bank images: the chain with every
// stage off, the smooth sizes and methods, the Laplacian and Sobel
// apertures, brightness/contrast, the automatic rectify level, background
// and remanence memories, agitation on images with padded rows, and an
// OpenCV failure that ends one frame only.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "base/print_probe.h"
#include "bdd/multitouch/multitouch_modules.h"
#include "../image/image_module_fixture.h"

namespace {

// Each test puts an image in bank slot 0, sets the module's fields, calls update() and reads the
// result back from slot 2, or from the slot a stage publishes to itself. The expected image comes
// from the same OpenCV operation done directly on the source, or from a few pixels worked out by
// hand. A module keeps memories between updates (background, previous frame, accumulated image),
// so the order of put() and update() is part of many tests. A fresh module from make() starts
// without them, while the bank slots keep their images within a test.
class CvMultitouchStages : public image_module_test {
protected:
    // Slot 0 is the source and slot 2 the final result. With force_compute on, update() runs the
    // stages even if slot 0 holds the same image as before; tests that change a field and update
    // again without a new put() depend on it.
    std::unique_ptr<c_bdd_img_cv_multitouch> make()
    {
        auto module = std::make_unique<c_bdd_img_cv_multitouch>();
        module->_active = 1;
        module->image_src = 0;
        module->image_dst_base = 2;
        module->force_compute = true;
        return module;
    }
    // The upper bound of a uniform fill is exclusive, so 256 lets the noise reach 255. The same
    // seed gives the same image on each run, and tests that need two unlike frames pass two seeds.
    static cv::Mat noise(INT32 rows, INT32 cols, UINT32 seed)
    {
        cv::Mat m(rows, cols, CV_8UC1);
        cv::RNG rng(seed);
        rng.fill(m, cv::RNG::UNIFORM, 0, 256);
        return m;
    }
    // Gives the largest difference of a single pixel, so one wrong pixel is enough to fail. A
    // different size or type returns 1e9, which is beyond every tolerance used here; a slot left
    // empty therefore fails against a real image instead of throwing inside cv::norm.
    static double differs(const cv::Mat& a, const cv::Mat& b)
    {
        if (a.size() != b.size() || a.type() != b.type())
            return 1e9;
        return cv::norm(a, b, cv::NORM_INF);
    }
};

}  // namespace

TEST_F(CvMultitouchStages, EveryStageOffPublishesTheSourceUnchanged)
{
    IMAGE_MODULE_GL_OR_SKIP();
    const cv::Mat source = noise(7, 9, 1);
    put(0, source, qvk::RED_INT8);
    auto module = make();
    module->update();
    EXPECT_EQ(0, differs(source, get(2, CV_8UC1)));
    EXPECT_STREQ("Red Int8", module->image_dst_format.c_str());
    // Without move_to_quorvel nothing is published.
    bank->free_img(2);
    // Slot 2 had to be freed before this, or the image of the first update would still be found
    // there.
    module->move_to_quorvel = false;
    module->update();
    EXPECT_TRUE(get(2, CV_8UC1).empty());
}

TEST_F(CvMultitouchStages, SmoothSizesAndMethods)
{
    IMAGE_MODULE_GL_OR_SKIP();
    const cv::Mat source = noise(16, 16, 2);
    put(0, source, qvk::RED_INT8);
    cv::Mat gauss5, box4;
    // GaussianBlur needs an odd kernel, so the size of 4 set below becomes 5, while sigma still
    // follows the 4: 0.15 * 4 + 0.5 = 1.1. The box filter accepts an even side and stays 4 x 4.
    cv::GaussianBlur(source, gauss5, cv::Size(5, 5), 0.15 * 4 + 0.5, 0.15 * 4 + 0.5, cv::BORDER_REFLECT_101);
    cv::blur(source, box4, cv::Size(4, 4), cv::Point(-1, -1), cv::BORDER_REFLECT_101);
    struct row {
        INT32 method;
        bool second;
        const cv::Mat* want;
    };
    // Method 1 is the Gaussian. Methods 0, 2 and 3 are all expected to give the plain box mean at
    // this size, and the second smoothing has to agree with the first for methods 1 and 2.
    const row rows[] = {{1, false, &gauss5}, {0, false, &box4}, {2, false, &box4}, {3, false, &box4},
                        {1, true, &gauss5},  {2, true, &box4}};
    // A new module for each row keeps just one of the two smoothings on. As no later stage changes
    // the image, the stage's own slot 3 and the final slot 2 must hold the same picture; the
    // tolerance of 1 allows for rounding.
    for (const row& r : rows) {
        auto module = make();
        if (r.second) {
            module->smooth2 = true;
            module->smooth2_method = r.method;
            module->smooth2_size_x = module->smooth2_size_y = 4;
            module->smooth2_image_dst = 3;
        } else {
            module->smooth = true;
            module->smooth_method = r.method;
            module->smooth_size_x = module->smooth_size_y = 4;
            module->smooth_image_dst = 3;
        }
        module->update();
        EXPECT_LE(differs(*r.want, get(2, CV_8UC1)), 1) << "method " << r.method << " second " << r.second;
        EXPECT_LE(differs(*r.want, get(3, CV_8UC1)), 1) << "method " << r.method;
    }
}

TEST_F(CvMultitouchStages, LaplaceAndSobelApertures)
{
    IMAGE_MODULE_GL_OR_SKIP();
    const cv::Mat source = noise(20, 20, 3);
    put(0, source, qvk::RED_INT8);
    struct row {
        INT32 size, used;
    };
    // OpenCV wants an odd aperture, so the module has to adjust even sizes: 8 comes down to 7, 2
    // goes up to 3, and 5 is used as it is.
    for (const row r : {row{8, 7}, row{2, 3}, row{5, 5}}) {
        cv::Mat wide, want;
        // The signed 16-bit result keeps negative responses until convertTo saturates them: -30
        // becomes 0 and 400 becomes 255. An absolute value here would give a different image.
        cv::Laplacian(source, wide, CV_16S, r.used, 1, 0, cv::BORDER_REFLECT_101);
        wide.convertTo(want, CV_8U);
        auto module = make();
        module->laplace = true;
        module->laplace_size = r.size;
        module->update();
        EXPECT_EQ(0, differs(want, get(2, CV_8UC1))) << "laplace_size " << r.size;
    }
    struct sobel_row {
        INT32 dx, dy, aperture, shown_dx, shown_dy, k;
    };
    // The shown values are what the module must write back into its own parameters. Orders 0,0 are
    // no derivative at all and become 1,0; orders 1,1 with aperture -1 also become 1,0. Both of
    // these cases are compared with a 3 x 3 Sobel, while 2,1 with aperture 5 passes unchanged.
    const sobel_row sobels[] = {{0, 0, 1, 1, 0, 3}, {1, 1, -1, 1, 0, 3}, {2, 1, 5, 2, 1, 5}};
    for (const sobel_row& s : sobels) {
        auto module = make();
        module->sobel = true;
        module->sobel_dx = s.dx;
        module->sobel_dy = s.dy;
        module->sobel_aperture = s.aperture;
        module->update();
        EXPECT_EQ(s.shown_dx, module->sobel_dx) << s.dx << "," << s.dy;
        EXPECT_EQ(s.shown_dy, module->sobel_dy) << s.dx << "," << s.dy;
        cv::Mat want;
        cv::Sobel(source, want, CV_8U, s.shown_dx, s.shown_dy, s.k, 1, 0, cv::BORDER_REFLECT_101);
        EXPECT_EQ(0, differs(want, get(2, CV_8UC1))) << s.dx << "," << s.dy;
    }
}

TEST_F(CvMultitouchStages, BrightnessContrastLevels)
{
    IMAGE_MODULE_GL_OR_SKIP();
    const cv::Mat source = noise(6, 10, 4);
    put(0, source, qvk::RED_INT8);
    struct row {
        FLOAT32 min, max;
        INT32 all;  // every pixel, or -1: the source
        bool out;
    };
    // Equal minimum and maximum flatten the image to one level, 0.5 giving 128 and 1 giving 255,
    // whereas the range 0 to 1 must return the source exactly. The last two rows repeat this for
    // the output stage.
    const row rows[] = {{0.5f, 0.5f, 128, false}, {1, 1, 255, false}, {0, 1, -1, false},
                        {0.5f, 0.5f, 128, true},  {0, 1, -1, true}};
    auto module = make();  // one module: the table follows each new pair
    for (const row& r : rows) {
        // The two flags are opposites, so a row passes through one of the two stages and its
        // result cannot come from the other.
        module->bc = !r.out;
        module->bc_out = r.out;
        (r.out ? module->bc_out_min : module->bc_min) = r.min;
        (r.out ? module->bc_out_max : module->bc_max) = r.max;
        module->update();
        const cv::Mat want = r.all < 0 ? source : cv::Mat(source.size(), CV_8UC1, cv::Scalar(r.all));
        EXPECT_EQ(0, differs(want, get(2, CV_8UC1))) << r.min << "/" << r.max << " out " << r.out;
    }
}

TEST_F(CvMultitouchStages, RectifyAutomaticLevelAndThresholds)
{
    IMAGE_MODULE_GL_OR_SKIP();
    cv::Mat source(4, 6, CV_8UC1, cv::Scalar(10));
    source.at<UINT8>(0, 3) = 255;
    source.at<UINT8>(2, 1) = 90;
    put(0, source, qvk::RED_INT8);
    auto module = make();
    module->rectify = true;
    module->rectify_auto_trig = true;
    module->rectify_max = true;
    module->update();
    // The trigger sets the level to the brightest grey divided by 256 and then clears itself. With
    // a 255 in the image the threshold is 255, which no 8-bit pixel exceeds.
    EXPECT_FLOAT_EQ(255.0f / 256.0f, module->rectify_level);
    EXPECT_FALSE(module->rectify_auto_trig);
    cv::Mat got = get(2, CV_8UC1);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(0, cv::countNonZero(got));  // nothing above 255
    // Without a 255 the whole image is scanned: 90 is the level.
    source.at<UINT8>(0, 3) = 40;
    put(0, source, qvk::RED_INT8);
    module->rectify_auto_trig = true;
    // This is the value written for pixels above the level, 0.5 giving 128; it shows in the checks
    // after the next update. In this image the 40 comes before the 90, so a search that stopped at
    // the first bright pixel would give the wrong level.
    module->rectify_max_level = 0.5f;
    module->update();
    EXPECT_FLOAT_EQ(90.0f / 256.0f, module->rectify_level);
    // Binary above the level: every pixel but the 90 (not above itself).
    module->rectify_level = 20.0f / 256.0f;
    // The trigger is already cleared, so the level set by hand stays. With a threshold of 20 the
    // pixels of 40 and 90 become 128 and the background of 10 becomes 0.
    module->update();
    got = get(2, CV_8UC1);
    EXPECT_EQ(128, got.at<UINT8>(0, 3));
    EXPECT_EQ(128, got.at<UINT8>(2, 1));
    EXPECT_EQ(0, got.at<UINT8>(1, 1));
    // Inverted to-zero keeps what is not above the level.
    module->rectify_max = false;
    module->rectify_inverse = true;
    // The threshold is still 20: the 40 is above it and becomes 0, while the 10 keeps its value
    // instead of turning into a fixed level.
    module->update();
    got = get(2, CV_8UC1);
    EXPECT_EQ(0, got.at<UINT8>(0, 3));
    EXPECT_EQ(10, got.at<UINT8>(1, 1));
}

TEST_F(CvMultitouchStages, BackgroundIsRelearnedOnASizeChange)
{
    IMAGE_MODULE_GL_OR_SKIP();
    auto module = make();
    module->background = true;
    module->background_absolute = true;
    struct row {
        INT32 size, value, want;
    };
    // One module takes all rows in turn. 50 is learned and gives 0, then 80 and 20 both lie 30
    // away from it. The change from 4 to 6 pixels a side makes 90 the new background, and 95
    // differs from that by 5.
    const row rows[] = {{4, 50, 0}, {4, 80, 30}, {4, 20, 30}, {6, 90, 0}, {6, 95, 5}};
    for (const row& r : rows) {
        put(0, cv::Mat(r.size, r.size, CV_8UC1, cv::Scalar(r.value)), qvk::RED_INT8);
        module->update();
        const cv::Mat got = get(2, CV_8UC1);
        ASSERT_EQ(r.size, got.cols);
        EXPECT_EQ(r.want, got.at<UINT8>(1, 1)) << r.size << " " << r.value;
        EXPECT_FALSE(module->background_reset);
    }
    // The saturating difference and a reset.
    module->background_absolute = false;
    // The background is still 90, so 70 - 90 saturates to 0, where the absolute form would give
    // 20.
    put(0, cv::Mat(6, 6, CV_8UC1, cv::Scalar(70)), qvk::RED_INT8);
    module->update();
    EXPECT_EQ(0, get(2, CV_8UC1).at<UINT8>(1, 1));
    module->background_reset = true;
    module->update();
    EXPECT_EQ(0, get(2, CV_8UC1).at<UINT8>(1, 1));
    // The frame that proves the reset. The zero just before would also come from the old
    // background of 90, but now 100 - 70 = 30 shows that 70 was learned; without the reset this
    // would be 10.
    put(0, cv::Mat(6, 6, CV_8UC1, cv::Scalar(100)), qvk::RED_INT8);
    module->update();
    EXPECT_EQ(30, get(2, CV_8UC1).at<UINT8>(1, 1));
}

TEST_F(CvMultitouchStages, AgitationFollowsPaddedRows)
{
    IMAGE_MODULE_GL_OR_SKIP();
    // Five pixels a row: the bank pads each row to eight bytes.
    cv::Mat first(3, 5, CV_8UC1, cv::Scalar(10));
    c_img_2d* image = put(0, first, qvk::RED_INT8);
    // Without padding the test would prove nothing, so it stops here if the stride equals the
    // width.
    ASSERT_GT(image->stride, image->width);
    // The padding holds what no pixel holds.
    for (INT32 y = 0; y < 3; y++)
        for (INT32 x = 5; x < image->stride; x++)
            image->data[y * image->stride + x] = 250;
    auto module = make();
    module->agitation = true;
    module->update();
    // Counting the padding would give (15 * 10 + 9 * 250) / 24 = 100 instead of 10.
    EXPECT_FLOAT_EQ(10.0f, module->grey_average);
    EXPECT_FLOAT_EQ(10.0f, module->agitation_result);  // from the zero frame
    cv::Mat second = first.clone();
    second.at<UINT8>(2, 4) = 25;
    // A new image brings its own padding bytes, so they are filled again through the pointer that
    // put() returns.
    image = put(0, second, qvk::RED_INT8);
    for (INT32 y = 0; y < 3; y++)
        for (INT32 x = 5; x < image->stride; x++)
            image->data[y * image->stride + x] = 250;
    module->update();
    // Fourteen pixels of 10 and one of 25 add up to 165 over 15 pixels, a mean of 11. The
    // agitation is the mean absolute change from the previous frame: a single pixel moved by 15,
    // and 15 / 15 = 1.
    EXPECT_FLOAT_EQ(165.0f / 15.0f, module->grey_average);
    EXPECT_FLOAT_EQ(1.0f, module->agitation_result);
    // The working image is unchanged by the measure.
    EXPECT_EQ(0, differs(second, get(2, CV_8UC1)));
}

TEST_F(CvMultitouchStages, MaximumMemoryFollowsPaddedRows)
{
    IMAGE_MODULE_GL_OR_SKIP();
    auto module = make();
    module->remanence = true;
    module->remanence_max_wux = true;
    module->remanence_image_ref = true;
    // Slot 5 is empty at this point, so the first update has to create the memory there, which the
    // printed line confirms. The marked pixels sit in the last column, where treating rows as 5
    // bytes instead of the padded stride would misplace them.
    module->remanence_image_ref_src = 5;
    module->remanence_accumulate_max = true;
    cv::Mat frame(3, 5, CV_8UC1, cv::Scalar(0));
    frame.at<UINT8>(0, 4) = 40;
    frame.at<UINT8>(2, 4) = 60;
    put(0, frame, qvk::RED_INT8);
    print_probe probe;
    module->update();
    EXPECT_TRUE(probe.has("Max Wux creating image ref in bind 5"));
    // The sum of all rises above the memory: 40 + 60 over a memory of zeros. Each risen pixel is
    // 255 in the output, whatever the size of its rise.
    EXPECT_EQ(100, module->remanence_max_found);
    cv::Mat memory = get(5, CV_8UC1);
    ASSERT_EQ(5, memory.cols);
    EXPECT_EQ(40, memory.at<UINT8>(0, 4));
    EXPECT_EQ(60, memory.at<UINT8>(2, 4));
    cv::Mat out = get(2, CV_8UC1);
    EXPECT_EQ(255, out.at<UINT8>(0, 4));
    EXPECT_EQ(0, out.at<UINT8>(1, 4));
    EXPECT_EQ(2, cv::countNonZero(out));
    // A lower pixel leaves the memory; a higher one raises it.
    frame.at<UINT8>(0, 4) = 30;
    frame.at<UINT8>(1, 0) = 7;
    put(0, frame, qvk::RED_INT8);
    module->update();
    // 30 is below the stored 40 and 60 equals the stored 60, so the new 7 is the one rise.
    EXPECT_EQ(7, module->remanence_max_found);
    memory = get(5, CV_8UC1);
    EXPECT_EQ(40, memory.at<UINT8>(0, 4));
    EXPECT_EQ(7, memory.at<UINT8>(1, 0));
    out = get(2, CV_8UC1);
    EXPECT_EQ(1, cv::countNonZero(out));
    EXPECT_EQ(255, out.at<UINT8>(1, 0));
    // A restart clears the memory.
    module->remanence_restart_trig = true;
    module->update();
    EXPECT_FALSE(module->remanence_restart_trig);
    // Over the cleared memory the whole frame counts as risen again: 30 + 7 + 60 = 97.
    EXPECT_EQ(100 - 40 + 30 + 7, module->remanence_max_found);
}

TEST_F(CvMultitouchStages, RemanenceMaximumAndFrameDifference)
{
    IMAGE_MODULE_GL_OR_SKIP();
    auto module = make();
    module->remanence = true;
    // The running average is switched off so that the maximum alone builds the memory. The first
    // frame has nothing to be compared with and must come out as it went in.
    module->remanence_accumulate = false;
    module->remanence_accumulate_max = true;
    const cv::Mat a = noise(5, 7, 5), b = noise(5, 7, 6);
    put(0, a, qvk::RED_INT8);
    module->update();
    EXPECT_EQ(0, differs(a, get(2, CV_8UC1)));
    put(0, b, qvk::RED_INT8);
    module->update();
    cv::Mat top;
    cv::max(a, b, top);
    EXPECT_LE(differs(top, get(2, CV_8UC1)), 1);
    // The difference of each frame and the one before.
    auto second = make();
    second->diff = true;
    second->diff_method = 1;
    put(0, a, qvk::RED_INT8);
    second->update();
    // The first frame has no predecessor and must give a black image, not the frame itself.
    EXPECT_EQ(0, cv::countNonZero(get(2, CV_8UC1)));
    put(0, b, qvk::RED_INT8);
    second->update();
    cv::Mat moved;
    cv::absdiff(a, b, moved);
    EXPECT_EQ(0, differs(moved, get(2, CV_8UC1)));
}

TEST_F(CvMultitouchStages, AnApertureAbove31EndsThatFrameOnly)
{
    IMAGE_MODULE_GL_OR_SKIP();
    const cv::Mat source = noise(12, 12, 7);
    put(0, source, qvk::RED_INT8);
    auto module = make();
    module->sobel = true;
    // OpenCV needs an aperture larger than the derivative order and refuses one above 31, so an
    // order of 40 cannot be computed and the call throws. Invert runs before this stage and
    // rectify after it; their own slots 4 and 3 show how far the chain came.
    module->sobel_dx = 40;
    module->sobel_dy = 0;
    module->invert = true;
    module->invert_image_dst = 4;
    module->rectify = true;
    module->rectify_image_dst = 3;
    print_probe probe;
    module->update();
    EXPECT_TRUE(probe.has("Open CV Exception : "));
    // The stage before ran and published; the rest and the final publish did not.
    cv::Mat inverted;
    cv::bitwise_not(source, inverted);
    EXPECT_EQ(0, differs(inverted, get(4, CV_8UC1)));
    EXPECT_TRUE(get(3, CV_8UC1).empty());
    EXPECT_TRUE(get(2, CV_8UC1).empty());
    // The same module must work again once the failing stage is off, so the exception may not
    // leave it in a state that blocks later frames.
    module->sobel = false;
    module->update();
    EXPECT_FALSE(get(3, CV_8UC1).empty());
    EXPECT_FALSE(get(2, CV_8UC1).empty());
}

TEST_F(CvMultitouchStages, OpticalFlowFollowsAMovingSquare)
{
    IMAGE_MODULE_GL_OR_SKIP();
    auto module = make();
    module->optical_flow = true;
    cv::Mat frame(48, 48, CV_8UC1, cv::Scalar(0));
    cv::rectangle(frame, cv::Rect(16, 16, 12, 12), cv::Scalar(255), cv::FILLED);
    cv::GaussianBlur(frame, frame, cv::Size(7, 7), 2);
    put(0, frame, qvk::RED_INT8);
    // The first frame just becomes the previous one; flow needs the second.
    module->update();
    cv::Mat moved;
    // warpAffine takes this matrix as source to destination, so the square moves 2 pixels right
    // and 1 down.
    const cv::Mat shift = (cv::Mat_<double>(2, 3) << 1, 0, 2, 0, 1, 0);
    cv::warpAffine(frame, moved, shift, frame.size());
    put(0, moved, qvk::RED_INT8);
    module->update();
    ASSERT_NE(nullptr, module->working());
    // The flow is two floats a pixel, so it is read from the module's working image. The type has
    // to be certain before at<cv::Vec2f> reads it.
    ASSERT_EQ(CV_32FC2, module->working()->type());
    const cv::Mat flow = module->working()->getMat(cv::ACCESS_READ);
    // Row 22, column 16 lies on the left edge of the square, where the grey changes along x; a
    // flat inner area would say little about motion. The true shift is 2, and 0.5 leaves room for
    // the smoothing of the flow method.
    EXPECT_GT(flow.at<cv::Vec2f>(22, 16)[0], 0.5f);
    // The colour rendering.
    module->optical_flow_convert = true;
    module->update();
    EXPECT_EQ(CV_8UC3, module->working()->type());
}

TEST_F(CvMultitouchStages, HighpassForms)
{
    IMAGE_MODULE_GL_OR_SKIP();
    const cv::Mat source = noise(24, 24, 8);
    put(0, source, qvk::RED_INT8);
    // Simple: the source less its low-pass, then a 3x3 median; MEDIAN uses
    // aperture 3 whatever the size.
    cv::Mat low, simple;
    cv::medianBlur(source, low, 3);
    // The subtraction saturates, so pixels darker than their low-pass become 0 and only brighter
    // detail remains.
    cv::subtract(source, low, low);
    cv::medianBlur(low, simple, 3);
    auto module = make();
    module->highpass = true;
    module->highpass_simple = true;
    module->highpass_simple_smooth_method = 2;
    module->highpass_simple_smooth_size = 9;
    module->update();
    EXPECT_EQ(0, differs(simple, get(2, CV_8UC1)));
    // Full: a 16-bit difference from a Gaussian of side 2 x filter + 3,
    // scaled, then eroded, blurred and dilated (twice without the option).
    for (bool once : {false, true}) {
        // Filter 2 gives a side of 2 * 2 + 3 = 7, and scale 2 goes with the factor 3.0. The 16-bit
        // type keeps negative differences until the conversion: -5 becomes 0, and 100 * 3 = 300
        // becomes 255.
        cv::Mat wide, blurred, full;
        source.convertTo(wide, CV_16S);
        cv::GaussianBlur(wide, blurred, cv::Size(7, 7), 0, 0, cv::BORDER_REFLECT_101);
        cv::subtract(wide, blurred, blurred);
        blurred.convertTo(full, CV_8U, 3.0);
        cv::erode(full, full, cv::Mat());
        cv::GaussianBlur(full, full, cv::Size(11, 11), 0, 0, cv::BORDER_REFLECT_101);
        if (!once)
            cv::dilate(full, full, cv::Mat());
        cv::dilate(full, full, cv::Mat());
        module->highpass_simple = false;
        module->highpass_filter = 2;
        module->highpass_scale = 2;
        module->highpass_erode_dilate = once;
        module->update();
        EXPECT_LE(differs(full, get(2, CV_8UC1)), 1) << "erode_dilate " << once;
    }
}

TEST_F(CvMultitouchStages, RiseDetectorNeedsThreeRisenFrames)
{
    IMAGE_MODULE_GL_OR_SKIP();
    auto module = make();
    module->remanence = true;
    module->remanence_max_wux = true;
    module->remanence_image_ref = true;
    module->remanence_image_ref_src = 6;
    module->remanence_diff_min = 0.1f;  // 25 grey levels above the memory
    cv::Mat frame(2, 5, CV_8UC1, cv::Scalar(0));
    frame.at<UINT8>(1, 4) = 100;
    frame.at<UINT8>(0, 0) = 20;  // risen, but not enough
    put(0, frame, qvk::RED_INT8);
    // The frame is put once, and each forced update counts as another frame. The pixel of 100
    // stays black in runs 1 and 2 and is white from run 3 on. This needs a memory that does not
    // follow the frame: raised to 100, it would show no further rise.
    for (INT32 n = 1; n <= 4; n++) {
        module->update();
        const cv::Mat out = get(2, CV_8UC1);
        ASSERT_EQ(5, out.cols);
        EXPECT_EQ(n >= 3 ? 255 : 0, out.at<UINT8>(1, 4)) << "frame " << n;
        EXPECT_EQ(0, out.at<UINT8>(0, 0)) << "frame " << n;
    }
    // The memory is left as it was made.
    EXPECT_EQ(0, cv::countNonZero(get(6, CV_8UC1)));
}

TEST_F(CvMultitouchStages, AnUnchangedSourceRunsNoStage)
{
    IMAGE_MODULE_GL_OR_SKIP();
    put(0, noise(4, 4, 9), qvk::RED_INT8);
    auto module = make();
    // With forcing off, the second update finds the same image in slot 0 and must leave the freed
    // slot 2 empty. A rerun would publish a black difference image there.
    module->force_compute = false;
    module->diff = true;
    module->update();
    ASSERT_FALSE(get(2, CV_8UC1).empty());
    bank->free_img(2);
    module->update();
    EXPECT_TRUE(get(2, CV_8UC1).empty());
    // The accumulated image itself: no difference method, gain 1, offset 0.
    auto second = make();
    second->remanence = true;
    second->remanence_accumulate = false;
    second->remanence_accumulate_min = true;
    second->remanence_diff = true;
    second->remanence_diff_method = 0;
    const cv::Mat a = noise(4, 6, 10), b = noise(4, 6, 11);
    put(0, a, qvk::RED_INT8);
    second->update();
    put(0, b, qvk::RED_INT8);
    second->update();
    cv::Mat low;
    cv::min(a, b, low);
    EXPECT_LE(differs(low, get(2, CV_8UC1)), 1);
    // Each stage's title shows whether it is on.
    second->param_bind();
    c_param* header = second->get_param_header();
    // 37 and 28 are positions in the module's parameter table, so a row inserted before them moves
    // both. The second belongs to a stage that is off, whose title may have a null or an empty
    // comment.
    EXPECT_STREQ("Remanence...", header[37].get_name());
    ASSERT_NE(nullptr, header[37].get_comment());
    EXPECT_STREQ("ON", header[37].get_comment());
    EXPECT_TRUE(header[28].get_comment() == nullptr || header[28].get_comment()[0] == 0);
}

TEST_F(CvMultitouchStages, RemanenceTimeWeighting)
{
    IMAGE_MODULE_GL_OR_SKIP();
    const cv::Mat a = noise(3, 8, 12), b = noise(3, 8, 13);
    struct row {
        FLOAT32 time;
        bool accumulate;
        const cv::Mat* want;  // after a then b
    };
    cv::Mat mean;
    cv::addWeighted(a, 0.5, b, 0.5, 0, mean);
    // The second frame's interval is negative (its clock reads below the
    // stored time), which counts as 0.04 s: a time of 0.04 or less takes the
    // current frame, 0.08 weighs both halves; a time of 0, or the average
    // off, keeps the start image.
    const row rows[] = {{1e-12f, true, &b}, {0.04f, true, &b}, {0.08f, true, &mean}, {0, true, &a},
                        {1e-12f, false, &a}};
    for (const row& r : rows) {
        auto module = make();
        module->remanence = true;
        module->remanence_time = r.time;
        module->remanence_accumulate = r.accumulate;
        put(0, a, qvk::RED_INT8);
        module->update();
        put(0, b, qvk::RED_INT8);
        // Puts the stored time far ahead of the clock, so the weight does not depend on how fast
        // the machine runs the two updates. The interval of 0.04 over a time of 0.08 then gives
        // 0.5 for each image.
        module->remanence_time_now = 1e9;
        module->update();
        EXPECT_LE(differs(*r.want, get(2, CV_8UC1)), 1) << r.time << " " << r.accumulate;
        // A restart starts again from the current frame.
        module->remanence_restart_trig = true;
        // A time of 0 would keep the old memory, so getting b proves that the restart itself
        // replaced it, most clearly in the rows that had kept a.
        module->remanence_time = 0;
        module->update();
        EXPECT_LE(differs(b, get(2, CV_8UC1)), 1) << "restart after " << r.time << " " << r.accumulate;
        EXPECT_FALSE(module->remanence_restart_trig);
    }
}

TEST_F(CvMultitouchStages, RemanenceFromAReferenceSlot)
{
    IMAGE_MODULE_GL_OR_SKIP();
    const cv::Mat current = noise(4, 6, 14), grey_ref = noise(4, 6, 15);
    put(0, current, qvk::RED_INT8);
    struct row {
        bool colour;  // the reference as RGBA
        bool diff;
    };
    // Without the difference the stage must give the reference itself, not the current frame. The
    // RGBA reference has three equal colour channels, so turning it back to grey should give the
    // same values, within a rounding step.
    for (const row r : {row{false, false}, row{false, true}, row{true, true}}) {
        if (r.colour) {
            cv::Mat rgba;
            cv::cvtColor(grey_ref, rgba, cv::COLOR_GRAY2RGBA);
            put(7, rgba, qvk::RGBA_INT8);
        } else {
            put(7, grey_ref, qvk::RED_INT8);
        }
        auto module = make();
        module->remanence = true;
        module->remanence_image_ref = true;
        module->remanence_image_ref_src = 7;
        module->remanence_diff = r.diff;
        module->remanence_diff_method = 1;
        module->update();
        cv::Mat want = grey_ref;
        if (r.diff)
            cv::absdiff(current, grey_ref, want);
        EXPECT_LE(differs(want, get(2, CV_8UC1)), 1) << "colour " << r.colour << " diff " << r.diff;
    }
}

TEST_F(CvMultitouchStages, AMemoryWithoutItsReferenceWritesNothing)
{
    IMAGE_MODULE_GL_OR_SKIP();
    put(0, noise(3, 3, 16), qvk::RED_INT8);
    auto module = make();
    module->remanence = true;
    module->remanence_max_wux = true;  // needs remanence_image_ref, off here
    module->remanence_image_dst = 4;
    print_probe probe;
    module->update();
    // The second run starts from whatever the first one left in the module, so both the fresh and
    // the used state are covered before the slots are checked.
    module->update();
    EXPECT_TRUE(get(4, CV_8UC1).empty());
    EXPECT_TRUE(get(2, CV_8UC1).empty());
    EXPECT_FALSE(probe.has("umat.u is null"));
    // A later stage on the empty image makes nothing either.
    module->rectify = true;
    module->update();
    EXPECT_TRUE(get(2, CV_8UC1).empty());
    // Rectify now receives an empty image. One OpenCV message is tolerated, but no slot may be
    // written.
    EXPECT_LE(probe.count("Open CV Exception : "), 1);
}

TEST_F(CvMultitouchStages, InvertTellsTheImageItLeavesEachRun)
{
    IMAGE_MODULE_GL_OR_SKIP();
    put(0, noise(6, 8, 11), qvk::RED_INT8);
    auto module = make();
    module->invert = true;
    // Makes sure the line looked for below does not depend on verbose output being switched on.
    ASSERT_FALSE(module->verbose);
    print_probe probe;
    module->update();
    // An 8-bit one-channel result: depth code 0, one channel.
    EXPECT_TRUE(probe.has("_src_cur depth, channels : 0, 1")) << probe.count("_src_cur depth");
}
