// The smooth image module: the classic filters into their slot, the range
// and grow filters, the lookup stage and both stages chained.
#include <gtest/gtest.h>

#include <opencv2/core/core_c.h>
#include <opencv2/imgproc.hpp>

#include "base/print_probe.h"
#include "bdd/image/bdd_img_smooth.h"
#include "bdd/image/cv_ipl.h"
#include "image_module_fixture.h"

namespace {

// Each test builds a module with make, puts an OpenCV matrix into a bank slot with put, calls
// update and reads the destination slot back with get. Expected pixels come from the matching
// OpenCV call on the same matrix, from a formula, or from short rows worked by hand. A second
// update on one module needs either a new put or force_compute, because the source image would
// otherwise count as already read. The last test skips update and calls build_ipl_dst directly.
class SmoothModule : public image_module_test {
protected:
    std::unique_ptr<c_bdd_img_smooth> make(INT32 method, INT32 sx, INT32 sy)
    {
        auto module = std::make_unique<c_bdd_img_smooth>();
        module->_active = 1;
        module->image_src = 0;
        module->smooth_image_dst = 3;
        module->smooth_method = method;
        module->smooth_size_x = sx;
        module->smooth_size_y = sy;
        return module;
    }
};

}  // namespace

TEST_F(SmoothModule, ClassicFilters)
{
    // Width and height differ, so swapping them shows up. 17 pixels of 3 bytes make a 51-byte row,
    // which is not a multiple of 4, so mixing up packed and padded strides shows up too.
    cv::Mat src(12, 17, CV_8UC3);
    cv::randu(src, 0, 256);
    put(0, src, qvk::RGB_INT8);
    struct row {
        INT32 method, sx, sy;
        cv::Size kernel;
    };
    // The kernel column is what the filter must make of the sizes asked: OpenCV takes only odd
    // Gaussian and median kernels, so an even size goes up by one. 4 x 2 becomes 5 x 3, and a
    // median size of 2 becomes 3.
    const row rows[] = {{2, 4, 2, {5, 3}}, {1, 3, 3, {3, 3}}, {3, 2, 2, {3, 3}}, {2, 3, 3, {3, 3}}};
    for (const row& r : rows) {
        auto module = make(r.method, r.sx, r.sy);
        module->update();
        cv::Mat want;
        // Sigma 0 lets OpenCV derive it from the kernel size. The median takes a single size, so
        // only the kernel's width counts there.
        if (r.method == 2)
            cv::GaussianBlur(src, want, r.kernel, 0, 0, cv::BORDER_REPLICATE);
        else if (r.method == 1)
            cv::boxFilter(src, want, -1, r.kernel, cv::Point(-1, -1), true, cv::BORDER_REPLICATE);
        else
            cv::medianBlur(src, want, r.kernel.width);
        const cv::Mat got = get(3, CV_8UC3);
        // The sizes must match before the norm is taken, since cv::norm throws on matrices of
        // different sizes.
        ASSERT_EQ(want.size(), got.size()) << r.method;
        EXPECT_EQ(0, cv::norm(want, got, cv::NORM_INF)) << "method " << r.method << " " << r.sx << "x" << r.sy;
        EXPECT_EQ(qvk::RGB_INT8, bank->img_at(3)->format);
    }
}

TEST_F(SmoothModule, BilateralRefusesFourChannels)
{
    cv::Mat src(4, 4, CV_8UC4, cv::Scalar(9, 8, 7, 6));
    put(0, src, qvk::RGBA_INT8);
    auto module = make(4, 3, 3);
    print_probe probe;
    module->update();  // the slot is made, then the filter refuses
    EXPECT_TRUE(probe.has("BILATERAL filter only implemented for 1 or 3 channel images. skipping it ."));
    const UINT32 id = bank->img_at(3)->unique_id;
    // The source has not changed since the first update, so without this the second one could stop
    // before it reaches the refusal.
    module->force_compute = true;
    module->update();
    EXPECT_EQ(id, bank->img_at(3)->unique_id) << "not marked";
    EXPECT_EQ(1, probe.count("BILATERAL filter only")) << "the next frames' refusals are counted";
}

TEST_F(SmoothModule, RangeAndGrow)
{
    struct row {
        INT32 method, n;
        std::vector<UINT8> in, out;
        INT32 height;
    };
    // The expected range is the maximum less the minimum over the n pixels ending at x. With n =
    // 3, x = 2 sees 10, 50, 20 and gives 40, while x = 3 sees 50, 20, 20 and gives 30. With n = 9
    // the 10 is still in the window at x = 3, so that stays 40.
    const row rows[] = {
        {5, 3, {10, 50, 20, 20}, {0, 40, 40, 30}, 1},
        // A window wider than the row is cut to it.
        {5, 9, {10, 50, 20, 20}, {0, 40, 40, 40}, 1},
        // One-pixel-high rows have no interior pixels.
        {7, 1, {0, 9, 0, 0}, {0, 9, 0, 0}, 1},
        {6, 1, {0, 9, 0, 0}, {0, 9, 0, 0}, 1},
    };
    for (const row& r : rows) {
        // The matrix is only a header over the row's vector, hence the const_cast; the vector
        // outlives it.
        cv::Mat src(r.height, static_cast<INT32>(r.in.size()), CV_8UC1, const_cast<UINT8*>(r.in.data()));
        put(0, src, qvk::RED_INT8);
        auto module = make(r.method, r.n, 1);
        module->update();
        const cv::Mat got = get(3, CV_8UC1);
        ASSERT_EQ(src.size(), got.size()) << r.method;
        for (size_t x = 0; x < r.out.size(); x++)
            EXPECT_EQ(r.out[x], got.at<UINT8>(0, static_cast<INT32>(x))) << "method " << r.method << " x " << x;
    }
    // Grow in a 5 x 3 image: values spread right and down, one lower a step.
    cv::Mat grid(3, 5, CV_8UC1, cv::Scalar(0));
    // One update carries the value across the whole interior, so each pixel builds on a neighbour
    // already raised: 9 in column 0 gives 8, 7 and 6 in columns 1 to 3. Column 4 is border and
    // keeps its 0 instead of getting 5.
    grid.at<UINT8>(1, 0) = 9;
    put(0, grid, qvk::RED_INT8);
    auto module = make(7, 1, 1);
    module->update();
    const cv::Mat got = get(3, CV_8UC1);
    EXPECT_EQ(8, got.at<UINT8>(1, 1));
    EXPECT_EQ(7, got.at<UINT8>(1, 2));
    EXPECT_EQ(6, got.at<UINT8>(1, 3));
    EXPECT_EQ(0, got.at<UINT8>(1, 4)) << "the border stays";
    // Colour sources: a line, nothing written.
    cv::Mat colour(3, 3, CV_8UC3, cv::Scalar(1, 2, 3));
    put(0, colour, qvk::RGB_INT8);
    print_probe probe;
    module->update();
    EXPECT_TRUE(probe.has("filter only implemented for 1 channel image. skipping it ."));
}

TEST_F(SmoothModule, LookupStageAfterTheSmoothing)
{
    cv::Mat src(2, 3, CV_8UC1);
    const UINT8 values[] = {0, 60, 127, 128, 200, 255};
    std::memcpy(src.data, values, 6);
    put(0, src, qvk::RED_INT8);
    auto module = make(1, 1, 1);  // a 1 x 1 box: the smoothing copies
    module->bc = true;
    module->bc_image_dst = 4;
    // Equal ends leave a span of zero, over which no scale can be computed; the expected answer is
    // a flat 128 for every input, 0 and 255 included.
    module->bc_min = 0.5f;
    module->bc_max = 0.5f;
    module->update();
    EXPECT_EQ(0, cv::norm(src, get(3, CV_8UC1), cv::NORM_INF));
    cv::Mat got = get(4, CV_8UC1);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(6, cv::countNonZero(got == 128)) << "every pixel 128";
    module->bc_min = 0.25f;
    module->bc_max = 0.75f;
    module->force_compute = true;
    module->update();
    got = get(4, CV_8UC1);
    // The scale is about 2.008 and the lower end 63.75. So 60 falls below it and gives 0, 127
    // gives 126.996, cut to 126, 128 gives 129, and 200 gives about 273, held at 255.
    const FLOAT32 s = 255.9999999f / (0.5f * 255.0f);
    for (INT32 i = 0; i < 6; i++) {
        const FLOAT32 x = (static_cast<FLOAT32>(values[i]) - 255.0f * 0.25f) * s;
        const INT32 want = x > 0 ? (x >= 255.0f ? 255 : static_cast<INT32>(x)) : 0;
        EXPECT_EQ(want, got.data[i]) << "value " << int(values[i]);
    }
}

TEST_F(SmoothModule, MonoSourceByComponent)
{
    // The channels differ, so 90 can only come from the third one; a grey mix would give about 54.
    cv::Mat src(2, 2, CV_8UC3, cv::Scalar(30, 60, 90));
    put(0, src, qvk::RGB_INT8);
    auto module = make(1, 1, 1);
    module->mono = true;
    module->image_component = 2;  // blue
    module->update();
    const cv::Mat got = get(3, CV_8UC1);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(qvk::RED_INT8, bank->img_at(3)->format);
    EXPECT_EQ(90, got.at<UINT8>(0, 0));
}

TEST_F(SmoothModule, TheSourceSlotIsNotRemadeUnderItself)
{
    cv::Mat src(4, 6, CV_8UC3);
    cv::randu(src, 0, 256);
    put(0, src, qvk::BGR_INT8);
    auto module = make(2, 3, 3);
    module->smooth_image_dst = 0;  // the source's slot, which would become "RGB Int8"
    print_probe probe;
    module->update();
    EXPECT_TRUE(probe.has("c_img_ipl::build() bank image 0 is the source: it can't become RGB Int8"));
    EXPECT_EQ(qvk::BGR_INT8, bank->img_at(0)->format);
    EXPECT_EQ(0, cv::norm(src, get(0, CV_8UC3), cv::NORM_INF));
    // An RGB source of that slot is smoothed in place.
    put(0, src, qvk::RGB_INT8);
    module->update();
    cv::Mat want;
    cv::GaussianBlur(src, want, cv::Size(3, 3), 0, 0, cv::BORDER_REPLICATE);
    EXPECT_EQ(0, cv::norm(want, get(0, CV_8UC3), cv::NORM_INF));
}

// The header over a destination slot: -1 is the module's image_dst_base,
// any other slot itself; the slot's image is made at the source's size.
TEST_F(SmoothModule, DestinationHeaderOfASlot)
{
    cv::Mat src(6, 9, CV_8UC3, cv::Scalar(1, 2, 3));
    put(0, src, qvk::RGB_INT8);
    auto module = make(2, 3, 3);
    module->image_dst_base = 5;
    // This header shares the matrix's pixels, so src has to stay alive while it is used.
    IplImage source = cvIplImage(src);
    struct row {
        INT32 asked, slot, channels;
        qvk::PIXEL_FORMAT format;
    };
    // The format follows the channel count asked for, not the source's three. The last row returns
    // to slot 5 with four channels, so the RGB image left there by the first row must be replaced.
    const row rows[] = {{-1, 5, 3, qvk::RGB_INT8}, {2, 2, 1, qvk::RED_INT8}, {-1, 5, 4, qvk::RGBA_INT8}};
    for (const row& r : rows) {
        SCOPED_TRACE("slot " + std::to_string(r.asked) + ", " + std::to_string(r.channels) + " channels");
        c_img_ipl view;
        ASSERT_TRUE(module->build_ipl_dst(&view, r.asked, &source, r.channels));
        EXPECT_EQ(r.slot, view.index);
        ASSERT_NE(nullptr, view.header);
        EXPECT_EQ(9, view.header->width);
        EXPECT_EQ(6, view.header->height);
        EXPECT_EQ(r.channels, view.header->nChannels);
        const c_img_2d* image = bank->img_at(r.slot);
        ASSERT_NE(nullptr, image);
        EXPECT_EQ(r.format, image->format);
        // The header points at the slot's own pixels, so a filter writing through it writes
        // straight into the bank.
        EXPECT_EQ(reinterpret_cast<const char*>(image->data), view.header->imageData);
        c_img_ipl::release(&view);
    }
    // No source: no header.
    c_img_ipl none;
    EXPECT_FALSE(module->build_ipl_dst(&none, -1, nullptr, 3));
}
