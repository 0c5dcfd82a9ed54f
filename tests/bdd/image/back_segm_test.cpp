// The background segmentation module on the processor (MOG2): the mask of
// a square that appears in a learned scene, the background and foreground
// results and where they go, the one-channel source that changes nothing,
// the reset, the remade subtractor, and the MOG choice that needs CUDA.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "base/print_probe.h"
#include "bdd/image/bdd_img_cv_back_segm.h"
#include "image_module_fixture.h"

namespace {

class BackSegm : public image_module_test {
protected:
    // A new module (its initial settings) working on MOG2 on the processor,
    // from slot 0 into slot 2, learning at 0.05: at the initial rate of 1 the
    // model is the last frame alone, and MOG2 reads every pixel as a shadow
    // of it (127).
    std::unique_ptr<c_bdd_img_cv_back_segm> make()
    {
        auto module = std::make_unique<c_bdd_img_cv_back_segm>();
        module->_active = 1;
        module->image_src = 0;
        module->image_dst_base = 2;
        module->algorithm = c_bdd_img_cv_back_segm::MOG2;
        module->mog2_learning_rate = 0.05f;
        return module;
    }
    // A flat scene of 40 x 30; with the square, a white 10 x 10 square at
    // (x, 10).
    static cv::Mat scene(bool square, INT32 x = 10)
    {
        cv::Mat m(30, 40, CV_8UC3, cv::Scalar(60, 90, 120));
        if (square)
            m(cv::Rect(x, 10, 10, 10)).setTo(cv::Scalar(255, 255, 255));
        return m;
    }
    // Feeds the scene as a new source image and updates once.
    void feed(c_bdd_img_cv_back_segm* module, const cv::Mat& pixels, INT32 times = 1)
    {
        for (INT32 i = 0; i < times; i++) {
            put(0, pixels, qvk::RGB_INT8);
            module->update();
        }
    }
    static INT32 at(const cv::Mat& m, INT32 x, INT32 y) { return m.at<UINT8>(y, x); }
};

}  // namespace

TEST_F(BackSegm, ASquareThatAppearsIsTheMask)
{
    auto module = make();
    feed(module.get(), scene(false), 5);
    feed(module.get(), scene(true));
    const cv::Mat mask = get(2, CV_8UC1);
    ASSERT_EQ(40, mask.cols);
    ASSERT_EQ(30, mask.rows);
    EXPECT_STREQ("Red Int8", module->image_dst_format.c_str());
    for (INT32 y = 10; y < 20; y++)
        for (INT32 x = 10; x < 20; x++)
            ASSERT_EQ(255, at(mask, x, y)) << x << "," << y;
    EXPECT_EQ(0, cv::countNonZero(mask) - 100);
    EXPECT_EQ(0, at(mask, 0, 0));
    EXPECT_EQ(0, at(mask, 39, 29));
    // Enabled, but at -2: neither result went anywhere; the slot holds
    // the mask alone.
    EXPECT_TRUE(module->background_enable);
    EXPECT_TRUE(module->foreground_enable);
    EXPECT_EQ(-2, module->background_img_dst);
    EXPECT_EQ(-2, module->foreground_img_dst);
    for (INT32 slot = 3; slot < 16; slot++)
        EXPECT_TRUE(get(slot, CV_8UC1).empty()) << slot;
}

TEST_F(BackSegm, ResultsAtMinusOneGoOverTheMask)
{
    auto module = make();
    module->background_img_dst = -1;
    feed(module.get(), scene(false), 5);
    feed(module.get(), scene(true));
    // The background, written after the mask, is the learned flat scene.
    EXPECT_STREQ("RGB Int8", module->image_dst_format.c_str());
    const cv::Mat background = get(2, CV_8UC3);
    ASSERT_EQ(40, background.cols);
    EXPECT_EQ(cv::Vec3b(60, 90, 120), background.at<cv::Vec3b>(0, 0));
    // The foreground at -1 comes last: the source under the mask.
    module->foreground_img_dst = -1;
    feed(module.get(), scene(true, 20));
    const cv::Mat foreground = get(2, CV_8UC3);
    ASSERT_EQ(40, foreground.cols);
    EXPECT_EQ(cv::Vec3b(255, 255, 255), foreground.at<cv::Vec3b>(15, 25));
    EXPECT_EQ(cv::Vec3b(0, 0, 0), foreground.at<cv::Vec3b>(0, 0));
    // A slot of their own.
    module->background_img_dst = 4;
    module->foreground_img_dst = 5;
    feed(module.get(), scene(true, 5));
    EXPECT_EQ(1, get(2, CV_8UC1).channels());
    EXPECT_EQ(255, at(get(2, CV_8UC1), 7, 12));
    EXPECT_EQ(cv::Vec3b(60, 90, 120), get(4, CV_8UC3).at<cv::Vec3b>(0, 0));
    EXPECT_EQ(cv::Vec3b(255, 255, 255), get(5, CV_8UC3).at<cv::Vec3b>(12, 7));
    // Switched off: not written, even with a slot.
    bank->free_img(4);
    module->background_enable = false;
    feed(module.get(), scene(false));
    EXPECT_TRUE(get(4, CV_8UC3).empty());
}

TEST_F(BackSegm, FourChannelSourceAndOneChannelSource)
{
    auto module = make();
    cv::Mat four;
    cv::cvtColor(scene(false), four, cv::COLOR_BGR2BGRA);
    for (INT32 i = 0; i < 4; i++) {
        put(0, four, qvk::BGRA_INT8);
        module->update();
    }
    cv::cvtColor(scene(true), four, cv::COLOR_BGR2BGRA);
    put(0, four, qvk::BGRA_INT8);
    module->update();
    const cv::Mat mask = get(2, CV_8UC1);
    ASSERT_FALSE(mask.empty());
    EXPECT_EQ(255, at(mask, 15, 15));
    EXPECT_EQ(0, at(mask, 1, 1));
    // One channel: the model is not run and the results stay as they were.
    module->mono = true;
    feed(module.get(), scene(true, 25), 3);
    EXPECT_EQ(0, cv::norm(mask, get(2, CV_8UC1), cv::NORM_INF));
    // A module that works on one channel from the start writes nothing.
    bank->free_img(2);
    auto mono = make();
    mono->mono = true;
    feed(mono.get(), scene(false), 3);
    feed(mono.get(), scene(true));
    EXPECT_TRUE(get(2, CV_8UC1).empty());
    EXPECT_GT(mono->process_index, 0);
}

TEST_F(BackSegm, ResetForgetsTheModelOnce)
{
    auto module = make();
    feed(module.get(), scene(false), 5);
    feed(module.get(), scene(true));
    EXPECT_EQ(0, at(get(2, CV_8UC1), 0, 0));
    // Forgotten: every pixel is new to the model again (MOG2 marks the
    // first frame of a model 127 throughout).
    module->background_reset = true;
    feed(module.get(), scene(true));
    EXPECT_FALSE(module->background_reset);
    EXPECT_EQ(127, at(get(2, CV_8UC1), 0, 0));
    // Once only: the next frames learn again.
    feed(module.get(), scene(true), 3);
    EXPECT_EQ(0, at(get(2, CV_8UC1), 0, 0));
    EXPECT_EQ(0, at(get(2, CV_8UC1), 15, 15));
}

TEST_F(BackSegm, ANewHistoryOrThresholdRemakesTheSubtractor)
{
    auto module = make();
    feed(module.get(), scene(false), 2);
    INT32 history = 0;
    FLOAT64 threshold = 0;
    ASSERT_TRUE(module->mog2_cpu_made(&history, &threshold));
    EXPECT_EQ(10, history);
    EXPECT_EQ(1.0, threshold);
    EXPECT_EQ(1, module->mog2_cpu_made_nb);
    // The MOG settings are not the processor subtractor's.
    module->mog_history = 40;
    feed(module.get(), scene(false));
    EXPECT_EQ(1, module->mog2_cpu_made_nb);
    module->mog2_history = 50;
    feed(module.get(), scene(false));
    EXPECT_EQ(2, module->mog2_cpu_made_nb);
    ASSERT_TRUE(module->mog2_cpu_made(&history, &threshold));
    EXPECT_EQ(50, history);
    module->mog2_var_threshold = 16;
    feed(module.get(), scene(false));
    EXPECT_EQ(3, module->mog2_cpu_made_nb);
    ASSERT_TRUE(module->mog2_cpu_made(&history, &threshold));
    EXPECT_EQ(16.0, threshold);
    // A remade model starts again: everything reads as new.
    EXPECT_EQ(127, at(get(2, CV_8UC1), 0, 0));
    c_bdd_img_cv_back_segm::close(module.get());
    EXPECT_FALSE(module->mog2_cpu_made(&history, &threshold));
    print_probe probe;
    c_bdd_img_cv_back_segm::close(nullptr);
    EXPECT_TRUE(probe.has("c_bdd_img_cv_back_segm::close() called with a null pointer, returning"));
}

TEST_F(BackSegm, TheCudaFormsReportAndWriteNothing)
{
    struct form {
        INT32 algorithm;
        bool mog2_gpu;
    };
    const form forms[] = {{c_bdd_img_cv_back_segm::MOG, false}, {c_bdd_img_cv_back_segm::MOG2, true}};
    for (const form& f : forms) {
        bdd_img_error_reset();
        bank->free_img(2);
        auto module = make();  // a new module starts on MOG
        module->algorithm = f.algorithm;
        module->mog2_gpu = f.mog2_gpu;
        module->background_reset = true;
        print_probe probe;
        feed(module.get(), scene(false), 3);
        // One line, then counted by the repeat rule.
        EXPECT_EQ(1, probe.count("Error No CUDA device to execute background segmentation on GPU"))
            << f.algorithm;
        EXPECT_TRUE(get(2, CV_8UC1).empty()) << f.algorithm;
        EXPECT_FALSE(module->background_reset);
        EXPECT_FALSE(module->mog2_cpu_made(nullptr, nullptr)) << f.algorithm;
    }
    // GMG and FGDStatModel run no subtractor and write nothing.
    for (INT32 algorithm : {c_bdd_img_cv_back_segm::GMG, c_bdd_img_cv_back_segm::FGD_STAT}) {
        auto module = make();
        module->algorithm = algorithm;
        print_probe probe;
        feed(module.get(), scene(true), 2);
        EXPECT_TRUE(get(2, CV_8UC1).empty()) << algorithm;
        EXPECT_FALSE(probe.has("Open CV Exception")) << algorithm;
    }
}
