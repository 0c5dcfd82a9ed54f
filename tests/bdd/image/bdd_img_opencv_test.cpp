// The OpenCV image module: the chain's protocol (statuses, destinations,
// the final write), each operation's settings against OpenCV's own calls,
// refusals and an exception in the middle of the chain.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "base/print_probe.h"
#include "bdd/image/bdd_img_opencv.h"
#include "bdd/image/cv_formats.h"
#include "image_module_fixture.h"
#include "object/speed.h"

namespace {

// Runs the operation chain from slot 0 into slot 1 and compares the stored image with one made
// here by calling OpenCV directly. A test puts a source, switches stages on through ops[], calls
// update() and then looks at the image, the stage statuses and the title comments. The statuses
// reach the titles in param_bind() or param_attach(), so one of these comes between update() and a
// check of a comment.
class OpenCvModule : public image_module_test {
protected:
    // A module reading slot 0 into slot 1, switched on.
    std::unique_ptr<c_bdd_img_opencv> make()
    {
        auto module = std::make_unique<c_bdd_img_opencv>();
        module->_active = 1;
        module->image_src = 0;
        module->image_dst_base = 1;
        return module;
    }
    // Random RGBA bytes of rows x cols, put into slot 0.
    cv::Mat random_source(INT32 rows, INT32 cols)
    {
        cv::Mat src(rows, cols, CV_8UC4);
        // The upper bound is excluded, so the bytes run from 0 to 255, alpha included.
        cv::randu(src, 0, 256);
        put(0, src, qvk::RGBA_INT8);
        return src;
    }
    // A grey ramp with a bright square, 24 x 16.
    static cv::Mat grey_scene()
    {
        // The ramp ends at 23 x 9 + 15 x 3 = 252, so no value wraps in the cast; a larger scene
        // would need smaller steps. The square covers x 6 to 12 and y 4 to 8, where the ramp is at
        // most 132, which leaves a strong step for the blur, edge and morphology tests.
        cv::Mat m(16, 24, CV_8UC1);
        for (INT32 y = 0; y < m.rows; y++)
            for (INT32 x = 0; x < m.cols; x++)
                m.at<UINT8>(y, x) = static_cast<UINT8>(x * 9 + y * 3);
        m(cv::Rect(6, 4, 7, 5)).setTo(250);
        return m;
    }
    // Gives the largest difference of a single channel value, or -1 when size or type differ,
    // where cv::norm would throw. Compare the result with 0 for equality: a "less than" check
    // would let the -1 pass.
    static double diff(const cv::Mat& a, const cv::Mat& b)
    {
        if (a.size() != b.size() || a.type() != b.type())
            return -1;
        return cv::norm(a, b, cv::NORM_INF);
    }
};

}  // namespace

TEST_F(OpenCvModule, AllOperationsOffPassTheSourceUnchanged)
{
    IMAGE_MODULE_GL_OR_SKIP();
    const cv::Mat src = random_source(5, 7);
    auto module = make();
    module->update();
    EXPECT_EQ(0, diff(src, get(1, CV_8UC4)));
    EXPECT_STREQ("RGBA Int8", module->image_dst_format.c_str());
    module->param_bind();
    for (C_PCHAR title : {"Convert...", "Blur...", "Invert...", "Distance..."})
        EXPECT_EQ(nullptr, find(module.get(), title)->get_comment()) << title;
    // A stage that is off ends at CV_STATUS_NO, which shows as no comment at all. CV_STATUS_ASKED
    // is a different state: enabled, but not started.
    for (const c_cv_op& op : module->ops)
        EXPECT_EQ(CV_STATUS_NO, op.status) << op.name.c_str();
}

TEST_F(OpenCvModule, InvertEveryByteAndItsTitleComment)
{
    IMAGE_MODULE_GL_OR_SKIP();
    const cv::Mat src = random_source(3, 5);
    auto module = make();
    module->ops[c_bdd_img_opencv::OP_INVERT].enable = true;
    module->update();
    // Scalar::all is needed here: a plain 255 would become the scalar (255, 0, 0, 0), and the last
    // three channels would saturate to 0. Alpha is inverted like the colours, so 200 becomes 55 in
    // whichever channel it stands.
    cv::Mat want = cv::Scalar::all(255) - src;
    EXPECT_EQ(0, diff(want, get(1, CV_8UC4)));
    EXPECT_EQ(CV_STATUS_OK, module->ops[c_bdd_img_opencv::OP_INVERT].status);
    module->param_bind();
    EXPECT_STREQ("OK", find(module.get(), "Invert...")->get_comment());
}

// The parameter layer's attach (the list's refresh, a script's
// update_params) writes each stage's status into its title, as it is now;
// the meters print only under the module switch of the timing master.
TEST_F(OpenCvModule, EachAttachWritesTheStatusesAndTheMetersFollowTheModuleSwitch)
{
    IMAGE_MODULE_GL_OR_SKIP();
    const cv::Mat src = random_source(3, 5);
    auto module = make();
    EXPECT_EQ(nullptr, find(module.get(), "Invert...")->get_comment());
    module->ops[c_bdd_img_opencv::OP_INVERT].enable = true;
    module->update();
    module->param_attach();
    EXPECT_STREQ("OK", find(module.get(), "Invert...")->get_comment());
    // No update runs between switching the stage off and the next attach, so the attach itself has
    // to drop the OK left by the last run.
    module->ops[c_bdd_img_opencv::OP_INVERT].enable = false;
    module->param_attach();
    EXPECT_EQ(nullptr, find(module.get(), "Invert...")->get_comment());
    ASSERT_NE(module->meter_update, nullptr);
    // The address of the switch is compared, not its value: a meter that points at the shared flag
    // follows later changes of it.
    EXPECT_EQ(module->meter_update->master_switch, &c_speed_master::print_bdd);
    for (const c_cv_op& op : module->ops) {
        ASSERT_NE(op.meter, nullptr) << op.name.c_str();
        EXPECT_EQ(op.meter->master_switch, &c_speed_master::print_bdd) << op.name.c_str();
    }
}

TEST_F(OpenCvModule, DestinationsOfAnOperation)
{
    IMAGE_MODULE_GL_OR_SKIP();
    cv::Mat src = grey_scene();
    put(0, src, qvk::RED_INT8);
    auto module = make();
    // Invert runs before bc_2, so slot 3 must hold the image as it was before the stretch. The -2
    // gives bc_2 no copy of its own; its result reaches slot 1 through the final write.
    c_cv_op& invert = module->ops[c_bdd_img_opencv::OP_INVERT];
    c_cv_op& bc = module->ops[c_bdd_img_opencv::OP_BC_2];
    invert.enable = bc.enable = true;
    invert.destination = 3;  // the inverted image, before bc_2
    bc.destination = -2;
    module->bc2_min = 0.5f;  // darker half to black, the rest stretched
    module->bc2_max = 1.0f;
    module->update();
    cv::Mat inverted = cv::Scalar::all(255) - src;
    EXPECT_EQ(0, diff(inverted, get(3, CV_8UC1)));
    cv::Mat stretched;
    // The gain is 1 / (1.0 - 0.5) = 2. As a float the constant rounds to 256, so the offset is
    // -256: 200 gives 144, 255 gives 254, and 128 or less ends at 0. The -1 keeps the 8-bit depth,
    // which does the clamping.
    inverted.convertTo(stretched, -1, 2.0f, -0.5f * 2.0f * 255.9999999f);
    EXPECT_EQ(0, diff(stretched, get(1, CV_8UC1)));
    // move_to_quorvel off: neither the operation's copy nor the final write.
    bank->free_img(3);
    bank->free_img(1);
    module->move_to_quorvel = false;
    // No new source is put before this update, so the run is asked for explicitly. Both slots were
    // emptied first; otherwise the images of the first run would still be found there.
    module->force_compute = true;
    module->update();
    EXPECT_TRUE(get(3, CV_8UC1).empty());
    EXPECT_TRUE(get(1, CV_8UC1).empty());
    EXPECT_EQ(CV_STATUS_OK, invert.status);
}

TEST_F(OpenCvModule, BlurSizes)
{
    IMAGE_MODULE_GL_OR_SKIP();
    const cv::Mat src = grey_scene();
    put(0, src, qvk::RED_INT8);
    struct row {
        INT32 method, sx, sy;
        INT32 kind;  // 0 median aperture, 1 gaussian, 2 box
        INT32 a, b;  // aperture, or kernel size
    };
    // The median aperture must be odd and above 1, so a setting of 4 becomes 5, 1 becomes 3, and 7
    // stays. A Gaussian kernel must be odd in both directions, so 4 x 2 becomes 5 x 3. The box
    // filter takes even sizes, and 4 x 2 is used as it is.
    const row rows[] = {
        {3, 4, 1, 0, 5, 5}, {3, 1, 1, 0, 3, 3}, {3, 7, 1, 0, 7, 7},
        {2, 4, 2, 1, 5, 3}, {1, 4, 2, 2, 4, 2},
    };
    for (const row& r : rows) {
        auto module = make();
        module->ops[c_bdd_img_opencv::OP_BLUR].enable = true;
        module->blur_method = r.method;
        module->blur_size_x = r.sx;
        module->blur_size_y = r.sy;
        module->update();
        // The Gaussian's sigma follows the corrected kernel, not the setting: 5 gives 0.15 x 4 +
        // 0.5 = 1.1 and 3 gives 0.8. With the sigma of the raw 4 the images would not match
        // exactly.
        cv::Mat want;
        if (r.kind == 0)
            cv::medianBlur(src, want, r.a);
        else if (r.kind == 1)
            cv::GaussianBlur(src, want, cv::Size(r.a, r.b), 0.15 * (r.a - 1) + 0.5, 0.15 * (r.b - 1) + 0.5);
        else
            cv::boxFilter(src, want, -1, cv::Size(r.a, r.b), cv::Point(-1, -1), true);
        EXPECT_EQ(0, diff(want, get(1, CV_8UC1))) << "method " << r.method << " size " << r.sx;
    }
}

TEST_F(OpenCvModule, EdgeOrders)
{
    IMAGE_MODULE_GL_OR_SKIP();
    const cv::Mat src = grey_scene();
    put(0, src, qvk::RED_INT8);
    struct row {
        INT32 edge_size, ox, oy;
        INT32 ksize, dx, dy;
        const char* line;  // null: none
    };
    // Edge sizes 0, 1 and 2 stand for the kernel sizes -1 (OpenCV's Scharr filter), 1 and 3.
    // Scharr needs orders that add up to 1, so 1 / 1 is forced to 1 / 0 with a line, while 0 / 1
    // is kept. For Sobel an order above 2 is lowered to 2 without a line (5 / 0 becomes 2 / 0),
    // and 0 / 0, which is no derivative, is forced to 1 / 0 with one.
    const row rows[] = {
        {0, 1, 1, -1, 1, 0, "c_bdd_img_opencv::do_edge() Schaar case forcing order_x / order_y to 1 / 0"},
        {0, 0, 1, -1, 0, 1, nullptr},
        {2, 5, 0, 3, 2, 0, nullptr},
        {1, 3, 1, 1, 2, 1, nullptr},
        {2, 0, 0, 3, 1, 0, "c_bdd_img_opencv::do_edge() Sobel forcing order_x / order_y to 1 / 0"},
    };
    for (const row& r : rows) {
        auto module = make();
        module->ops[c_bdd_img_opencv::OP_EDGE].enable = true;
        module->edge_size = r.edge_size;
        module->sobel_order_x = r.ox;
        module->sobel_order_y = r.oy;
        module->edge_offset = 0.25f;
        // Made anew for each row, so that a line printed for an earlier row cannot satisfy or
        // break the check of this one.
        print_probe probe;
        module->update();
        cv::Mat want;
        // The offset of 0.25 adds about 64, which keeps moderate negative slopes visible in 8
        // bits: -30 is stored as 34 instead of 0.
        cv::Sobel(src, want, -1, r.dx, r.dy, r.ksize, 1, 0.25 * 255.9999999);
        EXPECT_EQ(0, diff(want, get(1, CV_8UC1))) << "size " << r.edge_size << " orders " << r.ox << r.oy;
        if (r.line)
            EXPECT_TRUE(probe.has(r.line)) << r.line;
        else
            EXPECT_FALSE(probe.has("forcing order_x")) << r.edge_size;
    }
}

TEST_F(OpenCvModule, CannyRefusesThreeChannels)
{
    IMAGE_MODULE_GL_OR_SKIP();
    cv::Mat src(6, 6, CV_8UC3);
    cv::randu(src, 0, 256);
    put(0, src, qvk::RGB_INT8);
    auto module = make();
    module->ops[c_bdd_img_opencv::OP_CANNY].enable = true;
    module->update();
    EXPECT_EQ(CV_STATUS_1_CHANNEL, module->ops[c_bdd_img_opencv::OP_CANNY].status);
    // A refused stage hands its input on, so the final write still stores the source.
    EXPECT_EQ(0, diff(src, get(1, CV_8UC3)));
    module->param_bind();
    EXPECT_STREQ("1 channel Only", find(module.get(), "Canny...")->get_comment());
    // On one channel it runs with the thresholds scaled by a x a x 256.
    put(0, grey_scene(), qvk::RED_INT8);
    module->canny_threshold_min = 0.01f;
    module->canny_threshold_max = 0.05f;
    module->update();
    cv::Mat want;
    // The aperture is 3, so the factor is 3 x 3 x 256 = 2304 and the thresholds become about 23
    // and 115. The module is the one that refused before: a refusal must not outlast the source
    // that caused it.
    cv::Canny(grey_scene(), want, 9 * 256 * 0.01f, 9 * 256 * 0.05f, 3, false);
    EXPECT_EQ(0, diff(want, get(1, CV_8UC1)));
    EXPECT_EQ(CV_STATUS_OK, module->ops[c_bdd_img_opencv::OP_CANNY].status);
}

TEST_F(OpenCvModule, ErodeAndDilateElements)
{
    IMAGE_MODULE_GL_OR_SKIP();
    const cv::Mat src = grey_scene();
    put(0, src, qvk::RED_INT8);
    for (INT32 shape : {0, 1, 2}) {
        // Both orders are tried because they give different images: eroding first removes small
        // bright details, dilating first fills small dark ones.
        for (bool dilate_first : {false, true}) {
            auto module = make();
            module->ops[c_bdd_img_opencv::OP_ERODE].enable = true;
            module->ops[c_bdd_img_opencv::OP_DILATE].enable = true;
            module->dilate_first = dilate_first;
            module->erode_type = shape;
            module->erode_size_x = 2;
            module->erode_size_y = 1;
            module->dilate_size_x = 1;
            module->dilate_size_y = 1;
            module->update();
            const INT32 kinds[] = {cv::MORPH_RECT, cv::MORPH_CROSS, cv::MORPH_ELLIPSE};
            // A size setting counts the pixels on either side of the centre, so the kernel is 2n +
            // 1: 2 and 1 give 5 x 3 with the anchor at (2, 1).
            const cv::Mat e = cv::getStructuringElement(kinds[shape], cv::Size(5, 3), cv::Point(2, 1));
            // The dilation element stays a rectangle for all three shapes, since the test sets
            // erode_type alone.
            const cv::Mat d = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3), cv::Point(1, 1));
            cv::Mat a, want;
            if (dilate_first) {
                cv::dilate(src, a, d);
                cv::erode(a, want, e);
            } else {
                cv::erode(src, a, e);
                cv::dilate(a, want, d);
            }
            EXPECT_EQ(0, diff(want, get(1, CV_8UC1))) << "shape " << shape << " dilate first " << dilate_first;
        }
    }
}

TEST_F(OpenCvModule, AnExceptionStopsTheChainButNotTheEnd)
{
    IMAGE_MODULE_GL_OR_SKIP();
    // 16-bit pixels make cv::equalizeHist throw, as it takes 8-bit single-channel images. The one
    // zero pixel is there for the distance transform, which measures from zeros.
    cv::Mat src(8, 8, CV_16UC1, cv::Scalar(1000));
    src.at<UINT16>(3, 3) = 0;
    put(0, src, qvk::RED_INT16);
    auto module = make();
    for (INT32 op : {c_bdd_img_opencv::OP_EQUALIZE, c_bdd_img_opencv::OP_DENOISE, c_bdd_img_opencv::OP_INVERT,
                     c_bdd_img_opencv::OP_BC_2, c_bdd_img_opencv::OP_DISTANCE})
        module->ops[op].enable = true;
    module->dist_type = 1;  // L2, mask 3
    print_probe probe;
    module->update();
    EXPECT_TRUE(probe.has("Open CV Exception : ")) << "equalisation of 16-bit pixels";
    EXPECT_EQ(CV_STATUS_EXCEPTION, module->ops[c_bdd_img_opencv::OP_EQUALIZE].status);
    // The operations after it did not start this frame.
    for (INT32 op : {c_bdd_img_opencv::OP_DENOISE, c_bdd_img_opencv::OP_INVERT, c_bdd_img_opencv::OP_BC_2})
        EXPECT_EQ(CV_STATUS_ASKED, module->ops[op].status) << module->ops[op].name.c_str();
    // The pointer to the running operation has to be cleared on the exception path too, not just
    // when a stage ends normally.
    EXPECT_EQ(nullptr, module->op_cur);
    // The distance transform and the final write ran: distances in 8 bits
    // (x 256) from the one zero pixel.
    EXPECT_EQ(CV_STATUS_OK, module->ops[c_bdd_img_opencv::OP_DISTANCE].status);
    cv::Mat eight, dist, want;
    // The transform needs 8-bit input. The conversion saturates 1000 to 255 and keeps the 0, so
    // the single seed survives; a conversion that kept the low byte would be wrong for values such
    // as 256, which would turn into a seed.
    src.convertTo(eight, CV_8U);
    cv::distanceTransform(eight, dist, cv::DIST_L2, cv::DIST_MASK_3, CV_32F);
    // With the 3 x 3 L2 mask a direct neighbour lies at about 0.955, stored as 244, and a diagonal
    // one at about 1.37, which saturates. The expected image is therefore 0 at the seed, 244
    // beside it and 255 elsewhere.
    dist.convertTo(want, CV_8U, 256, 0);
    EXPECT_EQ(0, diff(want, get(1, CV_8UC1)));
    module->param_bind();
    EXPECT_STREQ("OpenCV exception", find(module.get(), "Equalize Histogram...")->get_comment());
}

TEST_F(OpenCvModule, FloatSourcesAndRefusals)
{
    IMAGE_MODULE_GL_OR_SKIP();
    cv::Mat src(4, 4, CV_8UC1);
    cv::randu(src, 0, 256);
    put(0, src, qvk::RED_INT8);
    auto module = make();
    module->to_float = true;
    // Four of these stages refuse floats and one accepts them. Since a refusal does not stop the
    // chain as an exception does, invert still runs among them.
    for (INT32 op : {c_bdd_img_opencv::OP_EQUALIZE, c_bdd_img_opencv::OP_CANNY, c_bdd_img_opencv::OP_ERODE,
                     c_bdd_img_opencv::OP_INVERT, c_bdd_img_opencv::OP_INPAINTING})
        module->ops[op].enable = true;
    module->update();
    for (INT32 op : {c_bdd_img_opencv::OP_EQUALIZE, c_bdd_img_opencv::OP_CANNY, c_bdd_img_opencv::OP_ERODE,
                     c_bdd_img_opencv::OP_INPAINTING})
        EXPECT_EQ(CV_STATUS_NOT_ON_FLOAT, module->ops[op].status) << module->ops[op].name.c_str();
    // Invert of floats: 1 - v.
    cv::Mat f, want;
    // Bytes are scaled by 1 / 255, so 255 is exactly full scale and inverts to 0; 51 becomes 0.2
    // and then 0.8.
    src.convertTo(f, CV_32F, 1.0 / 255.0);
    want = 1.0 - f;
    const cv::Mat got = get(1, CV_32FC1);
    // Stops here on an empty result, because cv::norm below throws when the sizes differ.
    ASSERT_FALSE(got.empty());
    EXPECT_LT(cv::norm(want, got, cv::NORM_INF), 1e-6);
    EXPECT_STREQ("Red Fp32", module->image_dst_format.c_str());
    // Inpainting on 8 bits: unimplemented, or the channel refusal.
    module->to_float = false;
    module->force_compute = true;
    module->update();
    EXPECT_EQ(CV_STATUS_UNIMPLEMENTED, module->ops[c_bdd_img_opencv::OP_INPAINTING].status);
}

TEST_F(OpenCvModule, BrightnessContrastAndEqualisationOfFourChannels)
{
    IMAGE_MODULE_GL_OR_SKIP();
    cv::Mat src(6, 6, CV_8UC4);
    cv::randu(src, 0, 256);
    put(0, src, qvk::RGBA_INT8);
    auto module = make();
    module->ops[c_bdd_img_opencv::OP_BC].enable = true;  // 0 .. 1: unchanged
    module->update();
    EXPECT_EQ(0, diff(src, get(1, CV_8UC4)));
    // A range of zero width acts as a threshold. The loop below accepts 0 or 255 for each byte,
    // alpha included, and leaves open on which side the middle value falls.
    module->bc_min = module->bc_max = 0.5f;  // every value saturates
    module->force_compute = true;
    module->update();
    cv::Mat got = get(1, CV_8UC4);
    for (INT32 i = 0; i < got.rows * got.cols * 4; i++) {
        const UINT8 v = got.data[i];
        ASSERT_TRUE(v == 0 || v == 255) << i;
    }
    module->ops[c_bdd_img_opencv::OP_BC].enable = false;
    module->ops[c_bdd_img_opencv::OP_EQUALIZE].enable = true;
    module->update();
    got = get(1, CV_8UC4);
    ASSERT_EQ(CV_8UC4, got.type());
    std::vector<cv::Mat> planes;
    cv::split(got, planes);
    // The source's alpha is random, so 36 full values (6 x 6 pixels) show that equalisation sets
    // alpha to 255 instead of keeping or equalising it.
    EXPECT_EQ(36, cv::countNonZero(planes[3] == 255)) << "alpha at full";
}

TEST_F(OpenCvModule, DenseOpticalFlowStartsFromZero)
{
    IMAGE_MODULE_GL_OR_SKIP();
    put(0, grey_scene(), qvk::RED_INT8);
    auto module = make();
    module->ops[c_bdd_img_opencv::OP_OPTICAL_FLOW].enable = true;
    module->update();
    // The result is no longer an 8-bit image: each pixel holds two floats, the x and y
    // displacement. The first frame has no predecessor and is compared with itself, so the flow
    // should be zero.
    cv::Mat flow = get(1, CV_32FC2);
    ASSERT_FALSE(flow.empty());
    EXPECT_EQ(24, flow.cols);
    // A frame against itself: no motion beyond the solver's rounding.
    EXPECT_LT(cv::norm(flow, cv::NORM_INF), 0.1);
    EXPECT_STREQ("RG 32fp", module->image_dst_format.c_str());
    // Colour sources are refused with a line.
    cv::Mat colour(4, 4, CV_8UC3, cv::Scalar(1, 2, 3));
    put(0, colour, qvk::RGB_INT8);
    print_probe probe;
    module->update();
    EXPECT_TRUE(probe.has("optical flow need mono image ( for now ? )"));
    EXPECT_EQ(CV_STATUS_1_CHANNEL, module->ops[c_bdd_img_opencv::OP_OPTICAL_FLOW].status);
}

TEST_F(OpenCvModule, NoSourceNoWrite)
{
    IMAGE_MODULE_GL_OR_SKIP();
    auto module = make();
    module->image_src = 5;  // an empty slot
    module->ops[c_bdd_img_opencv::OP_INVERT].enable = true;
    module->update();
    EXPECT_TRUE(get(1, CV_8UC1).empty());
    // The stage was asked for but never started, which tells a missing source from a refusal or an
    // exception.
    EXPECT_EQ(CV_STATUS_ASKED, module->ops[c_bdd_img_opencv::OP_INVERT].status);
    c_bdd_img_opencv::dealloc(nullptr);
}

TEST_F(OpenCvModule, ConversionCodesAndDistanceMasks)
{
    IMAGE_MODULE_GL_OR_SKIP();
    cv::Mat colour(4, 6, CV_8UC3);
    cv::randu(colour, 0, 256);
    put(0, colour, qvk::RGB_INT8);
    struct convert_row {
        INT32 type, code;
    };
    // "HSL" is the HSV conversion and "HSV" the HLS one.
    const convert_row converts[] = {{0, cv::COLOR_RGB2HSV}, {1, cv::COLOR_RGB2HLS}, {4, cv::COLOR_RGB2Lab}};
    for (const convert_row& r : converts) {
        auto module = make();
        module->ops[c_bdd_img_opencv::OP_CONVERT].enable = true;
        module->convert_type = r.type;
        module->update();
        cv::Mat want;
        cv::cvtColor(colour, want, r.code);
        EXPECT_EQ(0, diff(want, get(1, CV_8UC3))) << "convert_type " << r.type;
    }
    // Bayer conversions of a colour source are refused with a line.
    {
        auto module = make();
        module->ops[c_bdd_img_opencv::OP_CONVERT].enable = true;
        module->convert_type = 6;
        print_probe probe;
        module->update();
        EXPECT_TRUE(probe.has("c_bdd_img_opencv::do_convert() needs 1 channel image for Bayer Conversion"));
        EXPECT_EQ(CV_STATUS_1_CHANNEL, module->ops[c_bdd_img_opencv::OP_CONVERT].status);
    }
    cv::Mat grey(12, 12, CV_8UC1, cv::Scalar(255));
    // The only zero in the image, at x 3 and y 2 (at() takes the row first), so each expected
    // value is the distance to this pixel.
    grey.at<UINT8>(2, 3) = 0;
    put(0, grey, qvk::RED_INT8);
    struct dist_row {
        INT32 type, size, cv_type, mask;
    };
    // Size 0 selects the 3 x 3 mask and size 1 the 5 x 5 one, as the L1 and L2 rows show. The FAIR
    // row expects the precise mask although its size is 0.
    const dist_row rows[] = {{4, 0, cv::DIST_FAIR, cv::DIST_MASK_PRECISE},
                             {1, 1, cv::DIST_L2, cv::DIST_MASK_5},
                             {0, 0, cv::DIST_L1, cv::DIST_MASK_3}};
    for (const dist_row& r : rows) {
        auto module = make();
        module->ops[c_bdd_img_opencv::OP_DISTANCE].enable = true;
        module->dist_type = r.type;
        module->dist_size = r.size;
        // Float output keeps the fractions, and distances above 1 do not saturate as they do in
        // the 8-bit form.
        module->dist_out_type = 3;  // fp32
        module->update();
        cv::Mat want;
        cv::distanceTransform(grey, want, r.cv_type, r.mask, CV_32F);
        const cv::Mat got = get(1, CV_32FC1);
        ASSERT_EQ(want.size(), got.size()) << r.type;
        EXPECT_LT(cv::norm(want, got, cv::NORM_INF), 1e-4) << "dist_type " << r.type;
    }
}

TEST_F(OpenCvModule, SparseOpticalFlowTracksCorners)
{
    IMAGE_MODULE_GL_OR_SKIP();
    cv::Mat frame(40, 40, CV_8UC1, cv::Scalar(0));
    frame(cv::Rect(10, 10, 12, 12)).setTo(255);
    put(0, frame, qvk::RED_INT8);
    auto module = make();
    module->ops[c_bdd_img_opencv::OP_OPTICAL_FLOW].enable = true;
    module->optical_flow_farneback = false;
    print_probe probe;
    module->update();  // the first frame, against itself
    EXPECT_EQ(CV_STATUS_OK, module->ops[c_bdd_img_opencv::OP_OPTICAL_FLOW].status);
    // One row for each corner found, so the height of the result is the number of tracked points
    // and has nothing to do with the 40 x 40 source.
    EXPECT_EQ(4, get(1, CV_32FC2).rows) << "the square's four corners";
    EXPECT_FALSE(probe.has("umat.u is null"));
    // From a frame without corners: nothing tracked, the source goes on.
    const cv::Mat flat(40, 40, CV_8UC1, cv::Scalar(7));
    // The flat image goes in twice on purpose. In the first update the previous frame still has
    // the square; in the second it is flat as well and offers no corner to track.
    put(0, flat, qvk::RED_INT8);
    module->update();
    put(0, flat, qvk::RED_INT8);
    module->update();
    EXPECT_EQ(0, diff(flat, get(1, CV_8UC1)));
    // This frame serves as the predecessor of the moved one: corners are taken from the previous
    // image and followed into the new one.
    put(0, frame, qvk::RED_INT8);
    module->update();
    cv::Mat moved(40, 40, CV_8UC1, cv::Scalar(0));
    // The square moves by 2 in x and 1 in y. Its corner pixels go from 10 and 21 to 12 and 23
    // across, and to 11 and 22 down.
    moved(cv::Rect(12, 11, 12, 12)).setTo(255);
    put(0, moved, qvk::RED_INT8);
    module->update();
    const cv::Mat points = get(1, CV_32FC2);
    ASSERT_FALSE(points.empty());
    EXPECT_EQ(1, points.cols) << "one point a row";
    // Each tracked corner lies on a corner of the moved square.
    for (INT32 i = 0; i < points.rows; i++) {
        const cv::Vec2f p = points.at<cv::Vec2f>(i, 0);
        // The tolerance of 1.5 is below the x motion of 2, so a point left at its old place (10 or
        // 21) fails here. Widening it to 2 or more would let untracked corners pass.
        const bool on_x = std::abs(p[0] - 12) < 1.5f || std::abs(p[0] - 23) < 1.5f;
        const bool on_y = std::abs(p[1] - 11) < 1.5f || std::abs(p[1] - 22) < 1.5f;
        EXPECT_TRUE(on_x && on_y) << p[0] << ", " << p[1];
    }
}
