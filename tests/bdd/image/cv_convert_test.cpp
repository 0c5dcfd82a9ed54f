// Pixel formats and OpenCV types both ways, the operation statuses, the
// classic header views of bank images, the grey extraction and the classic
// smoothing filters.
#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/core/core_c.h>
#include <opencv2/imgproc.hpp>
#include <string>

#include "base/print_probe.h"
#include "bdd/image/bdd_img_errors.h"
#include "bdd/image/cv_formats.h"
#include "bdd/image/cv_ipl.h"
#include "gol/tex/pixel_format.h"
#include "image/bind_img.h"
#include "image/img_2d.h"
#include "object/object_model_fixture.h"
#include "object/param.h"

namespace {

// Checks the layer between the engine's images and OpenCV, against fixed tables or against direct
// OpenCV calls on the same pixels. Images are allocated, wrapped in cv::Mat or IplImage headers
// that share their bytes, converted or filtered, and then read back. A refusal is judged by the
// return value, by the line a print_probe caught, or by a destination left as it was, so the probe
// has to exist before the call. The bank declared here answers 0 for its current index, so an
// image found at index 3 comes from the index passed to build.
class c_ipl_bank : public c_bind_img<c_img_2d> {
public:
    c_ipl_bank() : c_bind_img<c_img_2d>(1, 8) {}
    INT32 get_index_cur() override { return 0; }
    INT32 get_index_ui() override { return 0; }
};

// Error lines are printed once per place and then counted, and two tests here wait for the same
// bilateral line. The reset before each test lets both see it, whatever order they run in.
class CvConvert : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        bdd_img_error_reset();
    }
};

}  // namespace

TEST(CvFormats, PixelFormatToType)
{
    struct row {
        INT32 format;
        INT32 type;
    };
    // RGB and BGR formats share one type, so the channel order is lost on the way to OpenCV. The
    // rows from UNKNOWN to BINARY have no counterpart of their own and fall back to CV_8UC4.
    const row rows[] = {
        {qvk::RED_INT8, CV_8UC1},     {qvk::RED_INT16, CV_16UC1},  {qvk::RED_FP16, CV_16FC1},
        {qvk::DEPTH_16, CV_16FC1},    {qvk::RED_FP32, CV_32FC1},   {qvk::DEPTH_32, CV_32FC1},
        {qvk::RG_INT8, CV_8UC2},      {qvk::RG_INT16, CV_16UC2},   {qvk::RG_FP16, CV_16FC2},
        {qvk::RG_FP32, CV_32FC2},     {qvk::RGB_INT8, CV_8UC3},    {qvk::BGR_INT8, CV_8UC3},
        {qvk::RGB_INT16, CV_16UC3},   {qvk::BGR_INT16, CV_16UC3},  {qvk::RGB_FP16, CV_16FC3},
        {qvk::BGR_FP16, CV_16FC3},    {qvk::RGB_FP32, CV_32FC3},   {qvk::BGR_FP32, CV_32FC3},
        {qvk::RGBA_INT16, CV_16UC4},  {qvk::BGRA_INT16, CV_16UC4}, {qvk::RGBA_FP16, CV_16FC4},
        {qvk::BGRA_FP16, CV_16FC4},   {qvk::RGBA_FP32, CV_32FC4},  {qvk::BGRA_FP32, CV_32FC4},
        {qvk::RGBA_INT8, CV_8UC4},    {qvk::BGRA_INT8, CV_8UC4},   {qvk::UNKNOWN, CV_8UC4},
        {qvk::RED_INT16_SIGNED, CV_8UC4}, {qvk::UYVY, CV_8UC4},    {qvk::DEPTH_24, CV_8UC4},
        {qvk::BINARY, CV_8UC4},
    };
    for (const row& r : rows)
        EXPECT_EQ(r.type, cv_type_from_pixel_format(r.format)) << "format " << r.format;
}

TEST(CvFormats, TypeToPixelFormat)
{
    struct row {
        INT32 type;
        // The expected format with the second argument false, then with it true. They differ for
        // three and four channels only, where there is an order to choose.
        INT32 plain, bgr;
    };
    // Signed and 64-bit types give UNKNOWN, unlike the other direction with its CV_8UC4 fallback.
    // UNKNOWN therefore does not survive a round trip: it becomes CV_8UC4, which comes back as
    // RGBA_INT8.
    const row rows[] = {
        {CV_8UC1, qvk::RED_INT8, qvk::RED_INT8},       {CV_16UC1, qvk::RED_INT16, qvk::RED_INT16},
        {CV_16FC1, qvk::RED_FP16, qvk::RED_FP16},      {CV_32FC1, qvk::RED_FP32, qvk::RED_FP32},
        {CV_8UC2, qvk::RG_INT8, qvk::RG_INT8},         {CV_16UC2, qvk::RG_INT16, qvk::RG_INT16},
        {CV_16FC2, qvk::RG_FP16, qvk::RG_FP16},        {CV_32FC2, qvk::RG_FP32, qvk::RG_FP32},
        {CV_8UC3, qvk::RGB_INT8, qvk::BGR_INT8},       {CV_16UC3, qvk::RGB_INT16, qvk::BGR_INT16},
        {CV_16FC3, qvk::RGB_FP16, qvk::BGR_FP16},      {CV_32FC3, qvk::RGB_FP32, qvk::BGR_FP32},
        {CV_8UC4, qvk::RGBA_INT8, qvk::BGRA_INT8},     {CV_16UC4, qvk::RGBA_INT16, qvk::BGRA_INT16},
        {CV_16FC4, qvk::RGBA_FP16, qvk::BGRA_FP16},    {CV_32FC4, qvk::RGBA_FP32, qvk::BGRA_FP32},
        {CV_8SC1, qvk::UNKNOWN, qvk::UNKNOWN},         {CV_16SC1, qvk::UNKNOWN, qvk::UNKNOWN},
        {CV_16SC3, qvk::UNKNOWN, qvk::UNKNOWN},        {CV_32SC1, qvk::UNKNOWN, qvk::UNKNOWN},
        {CV_64FC3, qvk::UNKNOWN, qvk::UNKNOWN},
    };
    for (const row& r : rows) {
        EXPECT_EQ(r.plain, pixel_format_from_cv_type(r.type, false)) << "type " << r.type;
        EXPECT_EQ(r.bgr, pixel_format_from_cv_type(r.type, true)) << "type " << r.type;
    }
    // Pins the number itself. The table expects BGR_INT8 for this same call, so renumbering the
    // constants would pass there and fail here.
    EXPECT_EQ(15, pixel_format_from_cv_type(CV_8UC3, true));
    // "Depth 16" goes to half floats and comes back as "Red Fp16".
    EXPECT_EQ(qvk::RED_FP16, pixel_format_from_cv_type(cv_type_from_pixel_format(qvk::DEPTH_16), false));
}

TEST_F(CvConvert, StatusComments)
{
    struct row {
        bool on;
        INT32 status;
        bool result;
        const char* text;
        bool error;
    };
    // The result is false for "OK", for "No" and whenever the switch is off, which also leaves the
    // text empty. 17 and -1 lie outside the known statuses on either side, and both give the
    // unknown text and an error line.
    const row rows[] = {
        {true, 3, false, "OK", false},           {true, 0, false, "No", false},
        {true, 6, true, "1 channel Only", false}, {true, 15, true, "OpenCV exception", false},
        {true, 16, true, "Unimplemented", false}, {true, 17, true, "status Unknown", true},
        {true, -1, true, "status Unknown", true}, {false, 6, false, "", false},
    };
    for (const row& r : rows) {
        // One probe per row, so the error line of status 17 cannot be taken for one printed by a
        // later row.
        print_probe probe;
        EXPECT_EQ(r.result, qvk::c_cv::build_comment_status(r.on, r.status)) << r.status;
        // The call returns a bool only and leaves its text in param_status_comment. An empty
        // comment is compared as "" without asking it for a C string.
        EXPECT_STREQ(r.text, param_status_comment.len ? param_status_comment.c_str() : "") << r.status;
        EXPECT_EQ(r.error, probe.has("In qvk::c_cv::build_comment_status() got an Unknow status")) << r.status;
    }
    EXPECT_STREQ("status Unknown", cv_status_text(99));
    EXPECT_STREQ("1,2 or 3 channel Only", cv_status_text(CV_STATUS_1_2_OR_3_CHANNEL));
    // The text is shared state that a later test could read, so it is left empty.
    param_status_comment.clear();
}

TEST_F(CvConvert, MatrixHeadersUseTheImageStride)
{
    c_img_2d image;
    // Three 8-bit RGB pixels a row: 9 bytes, padded to 12.
    ASSERT_EQ(0, image.set_format_and_alloc(3, 2, qvk::RGB_INT8, "test"));
    ASSERT_EQ(12, image.stride);
    // Had the header assumed tightly packed rows, pixel (1, 0) would be read from byte 9 instead
    // of byte 12, and the 77 would be missed.
    image.data[12] = 77;  // first byte of the second row
    cv::Mat m;
    ASSERT_TRUE(img_to_mat(&image, m));
    EXPECT_EQ(CV_8UC3, m.type());
    EXPECT_EQ(12u, m.step[0]);
    EXPECT_EQ(77, m.at<cv::Vec3b>(1, 0)[0]);
    cv::UMat u;
    ASSERT_TRUE(img_to_umat(&image, u));
    EXPECT_EQ(3, u.cols);
    EXPECT_FALSE(img_to_mat(nullptr, m));
    // Not 8-bit: a header without pixels.
    c_img_2d halves;
    ASSERT_EQ(0, halves.set_format_and_alloc(4, 4, qvk::RED_FP32, "test"));
    // m still holds the 8-bit header from above, so the call has to replace it. It returns true
    // even though no pixels are attached, which means a caller must test empty() as well as the
    // result.
    ASSERT_TRUE(img_to_mat(&halves, m));
    EXPECT_TRUE(m.empty());
}

TEST_F(CvConvert, SmoothOddSizes)
{
    cv::Mat src(9, 11, CV_8UC1);
    // The upper bound of randu is exclusive, so the pixels cover 0 to 255.
    cv::randu(src, 0, 256);
    // cvIplImage builds a header over the same pixels without copying them. What the filter writes
    // through dst_ipl below is therefore read directly from dst.
    IplImage src_ipl = cvIplImage(src);
    struct row {
        INT32 type, size1, size2;
        cv::Size kernel;
    };
    // Even sizes go up to the next odd number and odd ones stay: 4 becomes 5, 2 becomes 3, and 0
    // becomes 1. The median uses the first size alone, so the 9 has no effect.
    const row rows[] = {
        {QVK_CV_GAUSSIAN, 4, 0, {5, 1}},
        {QVK_CV_GAUSSIAN, 4, 2, {5, 3}},
        {QVK_CV_BLUR, 2, 3, {3, 3}},
        {QVK_CV_MEDIAN, 4, 9, {5, 5}},
    };
    for (const row& r : rows) {
        // A fresh zeroed destination for each row keeps the previous filter's result from passing
        // for this one.
        cv::Mat dst(9, 11, CV_8UC1, cv::Scalar(0));
        IplImage dst_ipl = cvIplImage(dst);
        ASSERT_TRUE(cv_smooth_odd_sizes(&src_ipl, &dst_ipl, r.type, r.size1, r.size2)) << r.type;
        cv::Mat want;
        // The reference must use the replicated border too, or the edge pixels would differ. A
        // sigma of 0 makes OpenCV derive it from the kernel size, and medianBlur replicates the
        // border by itself.
        if (r.type == QVK_CV_GAUSSIAN)
            cv::GaussianBlur(src, want, r.kernel, 0, 0, cv::BORDER_REPLICATE);
        else if (r.type == QVK_CV_BLUR)
            cv::boxFilter(src, want, -1, r.kernel, cv::Point(-1, -1), true, cv::BORDER_REPLICATE);
        else
            cv::medianBlur(src, want, r.kernel.width);
        // The largest difference over all pixels must be 0, so the match is exact and not within a
        // tolerance.
        EXPECT_EQ(0, cv::norm(want, dst, cv::NORM_INF)) << "type " << r.type << " sizes " << r.size1;
    }
    // The bilateral filter takes a 1- or 3-channel source only.
    cv::Mat four(4, 4, CV_8UC4, cv::Scalar(1, 2, 3, 4)), four_dst(4, 4, CV_8UC4, cv::Scalar(0));
    IplImage four_ipl = cvIplImage(four), four_dst_ipl = cvIplImage(four_dst);
    print_probe probe;
    EXPECT_FALSE(cv_smooth_odd_sizes(&four_ipl, &four_dst_ipl, QVK_CV_BILATERAL, 3, 3));
    EXPECT_TRUE(probe.has("BILATERAL filter only implemented for 1 or 3 channel images. skipping it ."));
    EXPECT_FALSE(cv_smooth_odd_sizes(&four_ipl, &four_dst_ipl, QVK_CV_BLUR_NO_SCALE, 3, 3));
    EXPECT_TRUE(probe.has("CV_BLUR_NO_SCALE filter only implemented for 1 channel images (src and dst)."));
    // countNonZero takes one channel, so reshape(1) lays the four side by side. Neither refused
    // filter may have written a byte.
    EXPECT_EQ(0, cv::countNonZero(four_dst.reshape(1)));
    // Different sizes: the line, the destination as it was.
    cv::Mat small(3, 3, CV_8UC1, cv::Scalar(9));
    IplImage small_ipl = cvIplImage(small);
    QVK_cvSmooth(&src_ipl, &small_ipl, QVK_CV_BLUR, 3, 3);
    EXPECT_TRUE(probe.has("QVK_cvSmooth() size of src/dst differ"));
    // Nine pixels still holding 9 sum to 81.
    EXPECT_EQ(9 * 9, cv::sum(small)[0]);
}

TEST_F(CvConvert, ViewsOverBankImages)
{
    c_ipl_bank bank;
    cv::Mat src(480, 640, CV_8UC3, cv::Scalar(1, 2, 3));
    IplImage src_ipl = cvIplImage(src);
    c_img_ipl view;
    EXPECT_EQ(-1, view.index);
    ASSERT_TRUE(c_img_ipl::build(&view, &bank, 3, &src_ipl, 3));
    c_img_2d* image = bank.img_at(3);
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(qvk::RGB_INT8, image->format);
    EXPECT_EQ(640, image->width);
    EXPECT_EQ(480, image->height);
    // 640 pixels of 3 bytes make 1920, already a multiple of 4, so no padding is added.
    EXPECT_EQ(1920, view.header->widthStep);
    // The view points into the bank image and holds no copy, so writing through the header changes
    // the image.
    EXPECT_EQ(reinterpret_cast<char*>(image->data), view.header->imageData);
    EXPECT_EQ(3, view.index);
    EXPECT_TRUE(view.active && view.header_only);
    const UINT32 before = image->unique_id;
    // A name is set first so that its clearing can be seen: changed pixels no longer match the
    // file they were loaded from.
    image->file_name.set("old.png");
    c_img_ipl::mark_changed(&view, &bank);
    EXPECT_NE(before, image->unique_id);
    EXPECT_EQ(0u, image->file_name.len);
    EXPECT_EQ(1, image->changed);
    // One channel asked: re-made as "Red Int8".
    ASSERT_TRUE(c_img_ipl::build(&view, &bank, 3, &src_ipl, 1));
    EXPECT_EQ(qvk::RED_INT8, bank.img_at(3)->format);
    c_img_ipl::release(&view);
    EXPECT_EQ(nullptr, view.header);
    EXPECT_EQ(-1, view.index);

    // A view over a float image keeps float pixels; one over a packed
    // image is refused.
    c_img_2d floats;
    ASSERT_EQ(0, floats.set_format_and_alloc(5, 3, qvk::RGB_FP32, "test"));
    c_img_ipl fview;
    // Reports whether build_using had to make a header for the view.
    bool created = false;
    ASSERT_TRUE(c_img_ipl::build_using(&fview, &floats, &created));
    EXPECT_TRUE(created);
    EXPECT_EQ(IPL_DEPTH_32F, fview.header->depth);
    c_img_2d packed;
    ASSERT_EQ(0, packed.set_format_and_alloc(4, 2, qvk::UYVY, "test"));
    c_img_ipl pview;
    print_probe probe;
    EXPECT_FALSE(c_img_ipl::build_using(&pview, &packed, &created));
    EXPECT_TRUE(probe.has("c_img_ipl::build_using() try to use img src with NULL data"));
    c_img_ipl::release(&fview);
    c_img_ipl::release(&pview);
}

TEST_F(CvConvert, GreyAndComponents)
{
    c_img_2d image;
    ASSERT_EQ(0, image.set_format_and_alloc(2, 1, qvk::RGB_INT8, "test"));
    // Two RGB pixels in a single row, so the row padding plays no part in the copy.
    const UINT8 pixels[] = {200, 100, 50, 10, 20, 30};
    std::memcpy(image.data, pixels, sizeof pixels);
    c_img_ipl view, grey;
    bool created = false;
    ASSERT_TRUE(c_img_ipl::build_using(&view, &image, &created));
    ASSERT_TRUE(c_img_ipl::create_gray(&grey, view.header));
    // Unlike the view, the grey image owns its pixels, so writing to it leaves the source alone.
    EXPECT_FALSE(grey.header_only);
    struct row {
        INT32 component;
        UINT8 first, second;
    };
    // Components 0 to 2 copy one channel as it is, in memory order: 0 takes 200 and 10, the first
    // byte of each pixel.
    const row rows[] = {{0, 200, 10}, {1, 100, 20}, {2, 50, 30}};
    for (const row& r : rows) {
        ipl::to_gray(view.header, grey.header, r.component);
        const UINT8* out = reinterpret_cast<UINT8*>(grey.header->imageData);
        EXPECT_EQ(r.first, out[0]) << r.component;
        EXPECT_EQ(r.second, out[1]) << r.component;
    }
    // Grey by the view's own channel order (RGB), as OpenCV's conversion.
    ipl::to_gray(view.header, grey.header, 4);
    cv::Mat rgb(1, 2, CV_8UC3, image.data), want;
    cv::cvtColor(rgb, want, cv::COLOR_RGB2GRAY);
    // For 200, 100, 50 the weights give 59.8 + 58.7 + 5.7, so 124. Read as BGR the same bytes
    // would give about 96, so a swapped order shows up.
    EXPECT_EQ(want.at<UINT8>(0, 0), reinterpret_cast<UINT8*>(grey.header->imageData)[0]);
    // MAX is not handled here: a line, the destination unchanged.
    reinterpret_cast<UINT8*>(grey.header->imageData)[0] = 7;
    print_probe probe;
    ipl::to_gray(view.header, grey.header, 5);
    EXPECT_TRUE(probe.has("ipl::to_gray() This type MAX not unimplemented."));
    EXPECT_EQ(7, reinterpret_cast<UINT8*>(grey.header->imageData)[0]);
    c_img_ipl::release(&view);
    c_img_ipl::release(&grey);
}

TEST(CvPolyline, SegmentsAndOutputs)
{
    cv::UMat target(10, 10, CV_8UC4, cv::Scalar::all(0));
    cv_polyline_context context;
    context.scale_x = 0.1f;
    context.scale_y = 2.0f;
    context.target = &target;
    std::vector<INT32> points = {1, 1, 8, 1, 8, 8};
    std::vector<FLOAT32> out = {99};
    cv_draw_polyline(context, &out, points);
    EXPECT_TRUE(points.empty());
    // Each segment yields its start point moved by half a pixel and scaled: (1 + 0.5) * 0.1 is
    // 0.15 and (1 + 0.5) * 2 is 3. The 99 put in beforehand must be gone.
    ASSERT_EQ(4u, out.size()) << "three points: two segments, two outputs";
    EXPECT_FLOAT_EQ(0.15f, out[0]);
    EXPECT_FLOAT_EQ(3.0f, out[1]);
    EXPECT_FLOAT_EQ(0.85f, out[2]);
    cv::Mat pixels = target.getMat(cv::ACCESS_READ);
    // at() takes the row first: this is x 4, y 1 on the first segment, and the next is x 8, y 5 on
    // the second. Pixel (4, 4) lies on the diagonal that closing the line would draw.
    EXPECT_EQ(cv::Vec4b(0, 255, 0, 255), pixels.at<cv::Vec4b>(1, 4));
    EXPECT_EQ(cv::Vec4b(0, 255, 0, 255), pixels.at<cv::Vec4b>(5, 8));
    EXPECT_EQ(cv::Vec4b(0, 0, 0, 0), pixels.at<cv::Vec4b>(4, 4)) << "no closing segment";
    // The mapping is dropped before the next call, because the context still points at target.
    pixels.release();
    // One point: nothing; the coordinates alone draw nothing.
    std::vector<INT32> one = {3, 3};
    // out still holds four values from the call above, so it must be emptied even when there is no
    // segment.
    cv_draw_polyline(context, &out, one);
    EXPECT_TRUE(out.empty());
    cv::UMat blank(4, 4, CV_8UC4, cv::Scalar::all(0));
    context.target = &blank;
    std::vector<INT32> two = {0, 0, 3, 3};
    cv_points_to_img_coords(context, &out, two);
    EXPECT_EQ(2u, out.size());
    EXPECT_EQ(0, cv::countNonZero(blank.reshape(1)));
}

TEST_F(CvConvert, FrameErrorsArePrintedOnceThenCounted)
{
    cv::Mat four(4, 4, CV_8UC4, cv::Scalar(1, 2, 3, 4)), dst(4, 4, CV_8UC4, cv::Scalar(0));
    IplImage four_ipl = cvIplImage(four), dst_ipl = cvIplImage(dst);
    print_probe probe;
    // The refusal is returned on each of the five frames; only the printing is held back after the
    // first.
    for (INT32 frame = 0; frame < 5; frame++)
        EXPECT_FALSE(cv_smooth_odd_sizes(&four_ipl, &dst_ipl, QVK_CV_BILATERAL, 3, 3));
    EXPECT_EQ(1, probe.count("BILATERAL filter only implemented for 1 or 3 channel images. skipping it ."));
    // Another site still prints.
    EXPECT_FALSE(cv_smooth_odd_sizes(&four_ipl, &dst_ipl, QVK_CV_BLUR_NO_SCALE, 3, 3));
    EXPECT_EQ(1, probe.count("CV_BLUR_NO_SCALE filter only implemented"));
}
