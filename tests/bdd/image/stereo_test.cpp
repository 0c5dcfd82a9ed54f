// The stereo disparity module and its matchers on the processor: the
// settings a matcher receives, the disparity of a pair shifted by a known
// amount, the CUDA types that compute nothing, views that do not match, and
// the band threshold, resize and hole filling steps on known pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "base/print_probe.h"
#include "bdd/image/bdd_img_cv_stereo.h"
#include "image_module_fixture.h"

namespace {

// The tests on this fixture run the whole module: put_pair() fills slots 0 and 1, make() returns a
// module that reads them, update() matches the views, and get(2, ...) reads the result back. The
// StereoHelpers tests need none of this, as they call the free functions directly.
class Stereo : public image_module_test {
protected:
    // A new module (its initial settings) matching slot 0 against slot 1
    // into slot 2 with the type given.
    std::unique_ptr<c_bdd_img_cv_stereo> make(INT32 type)
    {
        auto module = std::make_unique<c_bdd_img_cv_stereo>();
        module->_active = 1;
        module->image_src = 0;
        module->image_b = 1;
        module->image_dst_base = 2;
        module->type = type;
        return module;
    }
    // A random texture and the same seen 20 pixels further left (what a
    // camera on the right sees of a plane at disparity 20).
    void put_pair(INT32 width, INT32 height, INT32 shift = 20)
    {
        cv::Mat left(height, width, CV_8UC1);
        // The fixed seed gives the same texture on each run, so the medians and pixel counts
        // checked below do not vary.
        cv::RNG rng(7);
        rng.fill(left, cv::RNG::UNIFORM, 0, 256);
        cv::Mat right(height, width, CV_8UC1);
        // The right view is first filled with fresh noise, then overwritten except for its last
        // shift columns. With width 320 and shift 20, right column 0 holds left column 20, and
        // columns 300 to 319 keep noise that has no partner in the left view. shift must stay
        // below width.
        rng.fill(right, cv::RNG::UNIFORM, 0, 256);
        left.colRange(shift, width).copyTo(right.colRange(0, width - shift));
        put(0, left, qvk::RED_INT8);
        put(1, right, qvk::RED_INT8);
    }
    static cv::Mat row_of(std::initializer_list<INT32> values)
    {
        cv::Mat m(1, static_cast<INT32>(values.size()), CV_8UC1);
        INT32 i = 0;
        for (INT32 v : values)
            m.at<UINT8>(0, i++) = static_cast<UINT8>(v);
        return m;
    }
};

}  // namespace

TEST(StereoHelpers, DisparitiesBlocksAndSizes)
{
    // Counts go up to the next multiple of 16, towards positive numbers, so 20 gives 32 but -20
    // gives -16. 2147483647 has no higher multiple in 32 bits and falls back to the largest one,
    // 2147483632. The lowest integer is written as a subtraction because its digits alone do not
    // fit an int.
    const INT32 rounds[][2] = {{20, 32}, {80, 80}, {-20, -16}, {0, 0}, {16, 16}, {1, 16}, {-16, -16}, {-1, 0},
                              {2147483647, 2147483632}, {2147483632, 2147483632}, {-2147483647 - 1, -2147483647 - 1}};
    for (const auto& r : rounds)
        EXPECT_EQ(r[1], stereo_round_disparities(r[0])) << r[0];
    struct block_row {
        INT32 asked, width, height, want;
    };
    // Block matching needs an odd block that fits the picture. 0 selects 9, an even 16 becomes 17,
    // and the smaller side is the limit: 255 on 100 x 41 gives 41, while on 100 x 40 it gives 39,
    // the next odd size down.
    const block_row blocks[] = {{0, 640, 480, 9}, {16, 640, 480, 17}, {11, 640, 480, 11},
                                {255, 100, 41, 41}, {255, 100, 40, 39}, {21, 8, 9, 7}};
    for (const block_row& b : blocks)
        EXPECT_EQ(b.want, stereo_bm_block_size(b.asked, b.width, b.height)) << b.asked << " on " << b.width << "x"
                                                                              << b.height;
    // Here even sizes are kept, as 8 shows, and 0 or less selects 3. The smaller side still limits
    // the result, even for the default: 0 on a 2 x 2 picture gives 2.
    const block_row sgbm[] = {{0, 640, 480, 3}, {-5, 640, 480, 3}, {1, 640, 480, 1}, {7, 640, 480, 7},
                              {8, 640, 480, 8}, {2147483647, 64, 48, 48}, {0, 2, 2, 2}};
    for (const block_row& b : sgbm)
        EXPECT_EQ(b.want, stereo_sgbm_block_size(b.asked, b.width, b.height)) << b.asked << " on " << b.width
                                                                                << "x" << b.height;
    // The count is rounded as above and then held to the width, itself rounded up to 16: the
    // largest integer on a width of 50 gives 64. Zero and negative counts are not raised to a
    // minimum.
    const INT32 disparities[][3] = {{64, 640, 64}, {20, 640, 32}, {2147483647, 64, 64}, {2147483647, 50, 64},
                                    {0, 640, 0},   {-20, 640, -16}};
    for (const auto& r : disparities)
        EXPECT_EQ(r[2], stereo_sgbm_disparities(r[0], r[1])) << r[0] << " on " << r[1];
    // Penalties of any block: the product, or the largest 32-bit count.
    const INT32 penalties[][4] = {{8, 1, 3, 72},           {32, 3, 5, 2400},         {8, 4, 8191, 2146959392},
                                  {8, 4, 8192, 2147483647}, {32, 4, 2147483647, 2147483647}};
    for (const auto& r : penalties)
        EXPECT_EQ(r[3], stereo_sgbm_penalty(r[0], r[1], r[2])) << r[0] << " x " << r[1] << " x " << r[2];
    struct size_row {
        INT32 width, height;
        double fx, fy;
        INT32 want_x, want_y;
    };
    // Scaled sides are cut down, not rounded: 51 x 0.5 = 25.5 gives 25. No side falls below 2, so
    // even a factor of 0 leaves a picture that can be resized.
    const size_row sizes[] = {{640, 480, 1, 1, 640, 480},      {640, 480, 0.5, 0.25, 320, 120},
                              {640, 480, 0.001, 0.001, 2, 2}, {3, 3, 0, 0, 2, 2},
                              {101, 51, 0.5, 0.5, 50, 25}};
    for (const size_row& s : sizes) {
        INT32 x = 0, y = 0;
        stereo_scaled_size(s.width, s.height, s.fx, s.fy, &x, &y);
        EXPECT_EQ(s.want_x, x) << s.width << " x " << s.fx;
        EXPECT_EQ(s.want_y, y) << s.height << " x " << s.fy;
    }
}

TEST(StereoHelpers, BandThreshold)
{
    // The values sit on and just beside the limits 100 and 200, to show which end of the band
    // belongs to it.
    const cv::Mat values = (cv::Mat_<UINT8>(1, 7) << 0, 100, 101, 150, 200, 201, 255);
    struct band_row {
        INT32 low, high;
        bool stretch;
        std::vector<INT32> want;
    };
    // The low limit is excluded and the high one included: 100 becomes 0 and 200 stays. Stretching
    // multiplies by 255 / high, so with 200 the value 101 becomes 128.8, stored as 129, and 200
    // becomes 255. Equal limits leave an empty band, hence zeros throughout.
    const band_row rows[] = {
        {100, 200, false, {0, 0, 101, 150, 200, 0, 0}},
        {100, 200, true, {0, 0, 129, 191, 255, 0, 0}},
        {0, 255, false, {0, 100, 101, 150, 200, 201, 255}},
        {150, 150, false, {0, 0, 0, 0, 0, 0, 0}},
    };
    for (const band_row& r : rows) {
        // getUMat() can share memory with values, so the clone gives each row a source of its own
        // and keeps the expected input unchanged.
        cv::UMat source = values.getUMat(cv::ACCESS_READ).clone(), band, result;
        stereo_band_threshold(source, band, result, r.low, r.high, r.stretch);
        const cv::Mat got = result.getMat(cv::ACCESS_READ);
        for (INT32 i = 0; i < 7; i++)
            EXPECT_EQ(r.want[i], got.at<UINT8>(0, i)) << r.low << ".." << r.high << " stretch " << r.stretch
                                                       << " value " << static_cast<INT32>(values.at<UINT8>(0, i));
    }
}

TEST(StereoHelpers, InpaintingChangesOnlyTheHoles)
{
    cv::Mat image(24, 32, CV_8UC1);
    // The ramp runs from 40 at the left to 40 + 4 x 31 = 164 at the right. It never reaches 255,
    // so only the block and the single pixel set below count as holes.
    for (INT32 y = 0; y < image.rows; y++)
        for (INT32 x = 0; x < image.cols; x++)
            image.at<UINT8>(y, x) = static_cast<UINT8>(40 + 4 * x);
    image(cv::Rect(12, 8, 4, 4)).setTo(255);
    image.at<UINT8>(20, 3) = 255;
    // Factors of 0 (allowed by the table) keep 2 x 2 pixels to inpaint.
    const double factors[][2] = {{0.5, 0.5}, {1, 1}, {0, 0}, {0.2, 0.9}};
    for (const auto& f : factors) {
        // Inpainting works in place, so each pair of factors needs a fresh copy with the holes
        // still open.
        cv::UMat work = image.getUMat(cv::ACCESS_READ).clone();
        stereo_inpaint_holes(work, f[0], f[1], 255);
        const cv::Mat got = work.getMat(cv::ACCESS_READ);
        ASSERT_EQ(image.size(), got.size());
        for (INT32 y = 0; y < image.rows; y++)
            for (INT32 x = 0; x < image.cols; x++) {
                // The comparison is exact even for factors below 1: pixels outside the holes must
                // not pick up any loss from the reduced size at which the filling is worked out.
                if (image.at<UINT8>(y, x) != 255) {
                    ASSERT_EQ(image.at<UINT8>(y, x), got.at<UINT8>(y, x)) << x << "," << y << " factor " << f[0];
                }
            }
        // The holes take values of their neighbourhood.
        EXPECT_LT(got.at<UINT8>(9, 13), 255) << "factor " << f[0];
        // Pixel (13, 9) lies inside the 4 x 4 hole, where the ramp would read 40 + 4 x 13 = 92.
        // Only a range is asked for, since the filled value depends on the factors.
        EXPECT_GT(got.at<UINT8>(9, 13), 40) << "factor " << f[0];
        EXPECT_LT(got.at<UINT8>(20, 3), 255) << "factor " << f[0];
    }
    // A value no pixel holds: nothing changes.
    cv::UMat work = image.getUMat(cv::ACCESS_READ).clone();
    // 300 is beyond what an 8-bit pixel can hold, so no hole is found. The largest single
    // difference, which NORM_INF gives, must then be 0.
    stereo_inpaint_holes(work, 0.5, 0.5, 300);
    EXPECT_EQ(0, cv::norm(image, work.getMat(cv::ACCESS_READ), cv::NORM_INF));
}

TEST_F(Stereo, BlockMatchingFindsTheShift)
{
    put_pair(320, 240);
    auto module = make(c_bdd_img_cv_stereo::BM);
    print_probe probe;
    module->update();
    EXPECT_FALSE(probe.has("Open CV Exception")) << probe.lines().size();
    // make() leaves the disparity count at its initial setting, and the scale worked out below
    // relies on it being 80.
    EXPECT_EQ(80, module->last_disparities);
    EXPECT_STREQ("Red Int8", module->image_dst_format.c_str());
    const cv::Mat got = get(2, CV_8UC1);
    // The size is asserted before the loops, because at() on an empty or smaller picture would
    // read outside its memory.
    ASSERT_EQ(320, got.cols);
    ASSERT_EQ(240, got.rows);
    // 20 pixels, in sixteenths, scaled so that 80 disparities give 255:
    // 20 x 16 x 15.9375 / 80 = 63.75.
    std::vector<UINT8> inside;
    // The window keeps clear of the borders. On the left the search of 80 disparities runs off the
    // picture, so columns below 80 cannot be searched in full, and near the other edges the block
    // is cut.
    for (INT32 y = 30; y < 210; y++)
        for (INT32 x = 120; x < 290; x++)
            inside.push_back(got.at<UINT8>(y, x));
    // The median ignores scattered mismatches that would pull a mean away. nth_element puts just
    // the middle element in its sorted place, which is the only one read.
    std::nth_element(inside.begin(), inside.begin() + inside.size() / 2, inside.end());
    // 63.75 is stored as 64; the margin of 1 allows for the matcher's sub-pixel estimate.
    EXPECT_NEAR(64, inside[inside.size() / 2], 1);
    EXPECT_EQ(320, module->image_b_src_size_x);
    EXPECT_EQ(240, module->image_b_src_size_y);
    // Semi-global matching finds it too.
    bank->free_img(2);
    // Slot 2 was freed just before, so what is read next can only come from this second module and
    // not from the block matcher's result.
    auto sgbm = make(c_bdd_img_cv_stereo::SGBM);
    sgbm->update();
    const cv::Mat second = get(2, CV_8UC1);
    ASSERT_EQ(320, second.cols);
    inside.clear();
    for (INT32 y = 30; y < 210; y++)
        for (INT32 x = 120; x < 290; x++)
            inside.push_back(second.at<UINT8>(y, x));
    std::nth_element(inside.begin(), inside.begin() + inside.size() / 2, inside.end());
    // The same 64 is expected because both matchers give sixteenths of a pixel and the result is
    // scaled by the same count of 80.
    EXPECT_NEAR(64, inside[inside.size() / 2], 1);
}

TEST_F(Stereo, MatcherSettings)
{
    put_pair(640, 480);
    auto module = make(c_bdd_img_cv_stereo::BM);
    struct bm_row {
        INT32 sad, disparities, want_block, want_disparities;
    };
    // Each row is block asked, disparities asked, then what the matcher must receive: 0 and 20
    // arrive as 9 and 32, the values the two rounding helpers give.
    const bm_row rows[] = {{0, 20, 9, 32}, {16, 80, 17, 80}, {11, 64, 11, 64}};
    for (const bm_row& r : rows) {
        module->bm_sad_window_size = r.sad;
        module->bm_num_of_disparities = r.disparities;
        // The pair stays the same from row to row, and an unchanged pair is not matched again
        // unless this is set.
        module->force_compute = true;
        module->update();
        INT32 block = 0, n = 0;
        // The values are read back from the matcher, not from the module's fields, which still
        // hold what was asked. The call returns false where there is no such matcher, so it is
        // asserted before the values are used.
        ASSERT_TRUE(module->bm_settings(&block, &n));
        EXPECT_EQ(r.want_block, block) << "sad " << r.sad;
        EXPECT_EQ(r.want_disparities, n) << "disparities " << r.disparities;
        EXPECT_EQ(r.want_disparities, module->last_disparities);
    }
    // Semi-global: block 3 for 0, P1 = 8 x c x 9, P2 = 32 x c x 9, with c
    // the channel count: one here, three for colour views.
    struct sgbm_row {
        qvk::PIXEL_FORMAT format;
        INT32 channels;
    };
    // put() replaces the 640 x 480 pair with smaller views of one or three channels. The two views
    // are unrelated noise, which is enough here, as only the settings are checked and not the
    // disparities.
    for (const sgbm_row& r : {sgbm_row{qvk::RED_INT8, 1}, sgbm_row{qvk::RGB_INT8, 3}}) {
        cv::Mat left(48, 64, CV_8UC(r.channels)), right(48, 64, CV_8UC(r.channels));
        cv::randu(left, 0, 256);
        cv::randu(right, 0, 256);
        put(0, left, r.format);
        put(1, right, r.format);
        auto sgbm = make(c_bdd_img_cv_stereo::SGBM);
        sgbm->sgbm_sad_window_size = 0;
        sgbm->sgbm_num_of_disparities = 20;
        sgbm->update();
        INT32 block = 0, p1 = 0, p2 = 0, n = 0;
        ASSERT_TRUE(sgbm->sgbm_settings(&block, &p1, &p2, &n)) << r.channels;
        EXPECT_EQ(3, block);
        // With block 3 the penalties are 8 x 9 = 72 and 32 x 9 = 288 per channel, so colour views
        // give 216 and 864. P2 must stay above P1 for semi-global matching.
        EXPECT_EQ(72 * r.channels, p1);
        EXPECT_EQ(288 * r.channels, p2);
        EXPECT_EQ(32, n);
    }
}

TEST_F(Stereo, CudaTypesAndViewsThatDoNotMatch)
{
    put_pair(64, 48);
    for (INT32 type : {c_bdd_img_cv_stereo::BM_GPU, c_bdd_img_cv_stereo::CSBP_GPU, c_bdd_img_cv_stereo::BP_GPU}) {
        auto module = make(type);
        module->use_cuda = true;  // no device: the processor path stays
        print_probe probe;
        module->update();
        // Slot 2 was never filled in this test, so an empty picture shows that the type wrote
        // nothing.
        EXPECT_TRUE(get(2, CV_8UC1).empty()) << type;
        EXPECT_EQ(0, module->last_disparities) << type;
        // Choosing a type that cannot compute is not treated as an error: no error line is
        // printed, and both settings calls below answer false.
        EXPECT_FALSE(probe.has("!!! ERR->")) << type;
        INT32 a = 0, b = 0, c = 0, d = 0;
        EXPECT_FALSE(module->bm_settings(&a, &b)) << type;
        EXPECT_FALSE(module->sgbm_settings(&a, &b, &c, &d)) << type;
    }
    // Views of different sizes: the base's line, nothing computed.
    put(1, cv::Mat(24, 32, CV_8UC1, cv::Scalar(9)), qvk::RED_INT8);
    auto module = make(c_bdd_img_cv_stereo::BM);
    print_probe probe;
    module->update();
    EXPECT_TRUE(probe.has("c_bdd_img::is_mat_equal() source a and b should have the same size, depth and channel nb"));
    // A mismatch must stop the module before it writes, so slot 2 is still empty and the disparity
    // count still 0.
    EXPECT_TRUE(get(2, CV_8UC1).empty());
    EXPECT_EQ(0, module->last_disparities);
    // Nothing goes to a bank where the results are not moved.
    put_pair(64, 48);
    module->move_to_quorvel = false;
    module->update();
    // The count going from 0 to 80 proves that the matching ran; without this check the empty slot
    // below could just as well mean that nothing was computed.
    EXPECT_EQ(80, module->last_disparities);
    EXPECT_TRUE(get(2, CV_8UC1).empty());
}

TEST_F(Stereo, ResizeThresholdAndHoles)
{
    put_pair(160, 120);
    auto module = make(c_bdd_img_cv_stereo::BM);
    // The rows below change settings only, never the pair, so without this the later updates would
    // find unchanged views and skip the work.
    module->force_compute = true;
    struct resize_row {
        bool on;
        FLOAT32 fx, fy;
        INT32 want_x, want_y;
    };
    // The first row shows that the factors are ignored while the switch is off. The others scale
    // 160 x 120 by each factor, giving 80 x 30 for 0.5 and 0.25, and the last is held at the
    // smallest side of 2.
    const resize_row rows[] = {{false, 0.5f, 0.5f, 160, 120}, {true, 1, 1, 160, 120},
                               {true, 0.5f, 0.25f, 80, 30},   {true, 0.001f, 0.001f, 2, 2}};
    for (const resize_row& r : rows) {
        module->resize_disparity = r.on;
        module->disparity_resize_x = r.fx;
        module->disparity_resize_y = r.fy;
        module->update();
        EXPECT_EQ(r.want_x, module->image_dst_size_x) << r.on << " " << r.fx;
        EXPECT_EQ(r.want_y, module->image_dst_size_y) << r.on << " " << r.fy;
    }
    module->resize_disparity = false;
    // The band keeps the plane's 64 and drops what lies above or below.
    module->threshold = true;
    // The plane reads about 64, inside this band. As the low limit is excluded, a kept pixel is at
    // least 51, which is what the loop below checks.
    module->threshold_min = 50;
    module->threshold_max = 70;
    module->update();
    cv::Mat got = get(2, CV_8UC1);
    for (INT32 y = 0; y < got.rows; y++)
        for (INT32 x = 0; x < got.cols; x++) {
            const INT32 v = got.at<UINT8>(y, x);
            ASSERT_TRUE(v == 0 || (v > 50 && v <= 70)) << x << "," << y << " reads " << v;
        }
    // The matched part (right of the widest disparity) keeps the plane.
    EXPECT_GT(cv::countNonZero(got(cv::Rect(100, 10, 50, 100))), 50 * 100 * 3 / 4);
    // Holes: the band's zeros are filled, the rest stays.
    const cv::Mat banded = got.clone();
    module->inpaint_smooth = true;
    // Pixels with this value count as holes. It has to be 0 here, as that is what the band writes
    // for the pixels it drops.
    module->inpaint_smooth_no_depth = 0;
    module->update();
    got = get(2, CV_8UC1);
    for (INT32 y = 0; y < got.rows; y++)
        for (INT32 x = 0; x < got.cols; x++) {
            if (banded.at<UINT8>(y, x) != 0) {
                ASSERT_EQ(banded.at<UINT8>(y, x), got.at<UINT8>(y, x)) << x << "," << y;
            }
        }
    // Only a drop in the number of zeros is required, not that none remain.
    EXPECT_LT(cv::countNonZero(got == 0), cv::countNonZero(banded == 0));
    // close() does not delete the object: the unique_ptr still owns it, and update() is called on
    // it again right after.
    c_bdd_img_cv_stereo::close(module.get());
    print_probe probe;
    module->update();  // closed: does nothing
    c_bdd_img_cv_stereo::close(nullptr);
    EXPECT_TRUE(probe.has("c_bdd_img_cv_stereo::close() called with a null pointer, returning"));
}

// Timing off: a step's row reads "ON" while its switch is on, the title of
// the selected matcher's group alone carries the matcher's "ON", the type
// row has no comment; an unchanged pair is matched again only when forced.
TEST_F(Stereo, MeterCommentsAndUnchangedViews)
{
    put_pair(64, 48);
    auto module = make(c_bdd_img_cv_stereo::SGBM);
    module->normalize = true;
    module->inpaint_smooth = false;
    // The row comments are set by param_bind(), so it has to run after a switch or the type
    // changes and before a comment is read.
    module->param_bind();
    c_param* header = module->get_param_header();
    struct comment_row {
        INT32 entry;
        const char* want;  // null: no comment
    };
    // Entries are counted without the header's first element, so entry 30 is header[31]. Entries
    // 61 and 102 are the titles of the block and semi-global groups, read below as header[62] and
    // header[103].
    const comment_row rows[] = {{30, "ON"},     {31, nullptr}, {32, nullptr}, {38, nullptr}, {56, nullptr},
                                {61, nullptr},  {75, nullptr}, {80, nullptr}, {93, nullptr}, {102, "ON"}};
    for (const comment_row& r : rows) {
        C_PCHAR got = header[r.entry + 1].get_comment();
        if (r.want == nullptr) {
            EXPECT_EQ(nullptr, got) << header[r.entry + 1].get_name() << " reads " << got;
        } else {
            ASSERT_NE(nullptr, got) << header[r.entry + 1].get_name();
            EXPECT_STREQ(r.want, got) << header[r.entry + 1].get_name();
        }
    }
    module->type = c_bdd_img_cv_stereo::BM;
    // After the change of type the "ON" must move from one title to the other, so the old title's
    // comment has to be cleared as well as the new one set.
    module->param_bind();
    EXPECT_STREQ("ON", header[62].get_comment());
    EXPECT_EQ(nullptr, header[103].get_comment());

    module->update();
    // process_index moves on when a pair is matched. The value after the first update is the
    // reference: a second update on the same views must leave it alone, and the forced one must
    // raise it.
    const INT32 taken = module->process_index;
    module->update();
    EXPECT_EQ(taken, module->process_index);
    module->force_compute = true;
    module->update();
    EXPECT_GT(module->process_index, taken);
}
