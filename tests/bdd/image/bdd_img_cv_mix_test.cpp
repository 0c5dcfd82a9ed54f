// The OpenCV mix module: the eight operations on 8-bit images, the swapped
// sources, and the refusals of sources that do not match.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "base/print_probe.h"
#include "bdd/image/bdd_img_cv_mix.h"
#include "image_module_fixture.h"

namespace {

// Mixes the images of slots 0 and 1 into slot 2 and compares the stored pixels with hand-worked
// values or with OpenCV's own sum. A test puts its sources, takes a module from make(), calls
// update() and reads slot 2 back. An image stays in slot 2 from one update to the next, so a check
// that nothing was written needs an empty slot to start from.
class MixModule : public image_module_test {
protected:
    std::unique_ptr<c_bdd_img_cv_mix> make(INT32 method)
    {
        auto module = std::make_unique<c_bdd_img_cv_mix>();
        module->_active = 1;
        module->image_src = 0;
        module->image_b = 1;
        module->image_dst_base = 2;
        module->mix_method = method;
        module->force_compute = true;
        return module;
    }
    // Values are narrowed to a byte without clamping (256 would become 0), so callers keep to
    // 0..255.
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

TEST_F(MixModule, Operations)
{
    const cv::Mat a = row_of({200, 129, 128, 255, 0, 40});
    const cv::Mat b = row_of({255, 255, 255, 255, 10, 30});
    struct row {
        INT32 method;
        FLOAT32 fa, fb, offset, scale;
        std::initializer_list<INT32> want;
    };
    // Worked on the first pair (200, 255) and the last (40, 30): the plain sum saturates to 255
    // and gives 70, and halves give 227.5, rounded to 228, and 35. Method 6 is a x b / 256, so 200
    // x 255 gives 199, not 200. Method 7 is a x 256 / b, so the first pair gives 201 and the last,
    // 341, saturates to 255.
    const row rows[] = {
        {0, 1, 1, 0, 1, {255, 255, 255, 255, 10, 70}},
        {0, 0.5f, 0.5f, 0, 1, {228, 192, 192, 255, 5, 35}},
        {1, 1, 1, 0, 1, {55, 126, 127, 0, 10, 10}},
        {2, 1, 1, 0, 1, {0, 0, 0, 0, 0, 10}},
        {3, 1, 1, 0, 1, {55, 126, 127, 0, 10, 0}},
        {4, 1, 1, 0, 1, {200, 129, 128, 255, 0, 30}},
        {5, 1, 1, 0, 1, {255, 255, 255, 255, 10, 40}},
        {6, 1, 1, 0, 1, {199, 128, 128, 254, 0, 5}},
        {7, 1, 1, 0, 1, {201, 130, 129, 255, 0, 255}},
    };
    put(0, a, qvk::RED_INT8);
    put(1, b, qvk::RED_INT8);
    for (const row& r : rows) {
        auto module = make(r.method);
        module->factor_a = r.fa;
        module->factor_b = r.fb;
        module->offset = r.offset;
        module->scale = r.scale;
        module->update();
        const cv::Mat got = get(2, CV_8UC1);
        ASSERT_EQ(a.size(), got.size()) << r.method;
        INT32 i = 0;
        for (INT32 v : r.want) {
            EXPECT_EQ(v, got.at<UINT8>(0, i)) << "method " << r.method << " factors " << r.fa << " pixel " << i;
            i++;
        }
    }
}

TEST_F(MixModule, AddOfAnImageWithItself)
{
    cv::Mat a(3, 4, CV_8UC4);
    cv::randu(a, 0, 256);
    put(0, a, qvk::RGBA_INT8);
    put(1, a, qvk::RGBA_INT8);
    auto module = make(0);
    module->update();
    cv::Mat twice;
    cv::add(a, a, twice);
    EXPECT_EQ(0, cv::norm(twice, get(2, CV_8UC4), cv::NORM_INF));
    // Two halves give the source back exactly: 201 is 100.5 + 100.5. Rounding each half before the
    // sum would show as a difference of 1.
    module->factor_a = module->factor_b = 0.5f;
    module->update();
    EXPECT_EQ(0, cv::norm(a, get(2, CV_8UC4), cv::NORM_INF));
    EXPECT_STREQ("RGBA Int8", module->image_dst_format.c_str());
}

TEST_F(MixModule, SwappedSourcesStillSubtractBFromTheSource)
{
    put(0, row_of({100, 50}), qvk::RED_INT8);
    put(1, row_of({30, 80}), qvk::RED_INT8);
    auto module = make(2);  // A-B
    // The swap must not turn the subtraction round: 100 - 30 is 70 and 50 - 80 stops at 0. With
    // the operands exchanged the row would read 0, 30.
    module->swap_src = true;
    module->update();
    const cv::Mat got = get(2, CV_8UC1);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(70, got.at<UINT8>(0, 0));
    EXPECT_EQ(0, got.at<UINT8>(0, 1));
}

TEST_F(MixModule, SourcesThatDoNotMatch)
{
    cv::Mat three(4, 4, CV_8UC3, cv::Scalar(1, 2, 3));
    cv::Mat four(4, 4, CV_8UC4, cv::Scalar(1, 2, 3, 4));
    put(0, three, qvk::RGB_INT8);
    put(1, four, qvk::RGBA_INT8);
    auto module = make(0);
    module->resize_src = 1;
    print_probe probe;
    module->update();
    EXPECT_TRUE(probe.has("c_bdd_img_cv_mix : source have different channels number 3 and 4"));
    EXPECT_TRUE(get(2, CV_8UC3).empty());
    // Sizes differ, resize_src 0: the base's equality line.
    cv::Mat small(2, 2, CV_8UC3, cv::Scalar(5, 5, 5));
    put(1, small, qvk::RGB_INT8);
    module->resize_src = 0;
    module->update();
    EXPECT_TRUE(probe.has("source a and b should have the same size, depth and channel nb"));
    // resize_src 1: B takes A's size.
    module->resize_src = 1;
    module->update();
    EXPECT_EQ(4, get(2, CV_8UC3).cols);
    // Depths that differ (an 8-bit A, a 16-bit B resized to it): refused
    // before any operation.
    put(0, cv::Mat(4, 4, CV_8UC1, cv::Scalar(9)), qvk::RED_INT8);
    put(1, cv::Mat(2, 2, CV_16UC1, cv::Scalar(900)), qvk::RED_INT16);
    // The sum of the resized sources is still in slot 2; unless it is freed, the emptiness check
    // below cannot show a refusal.
    bank->free_img(2);
    // A new probe, because the first one has already met the same equality line.
    print_probe second;
    module->update();
    EXPECT_TRUE(second.has("c_bdd_img::is_mat_equal() source a and b should have the same size, depth and channel nb"));
    EXPECT_FALSE(second.has("Open CV Exception"));
    EXPECT_TRUE(get(2, CV_8UC1).empty());
    c_bdd_img_cv_mix::close(nullptr);
}
