// The erode and dilate module: each update reports that the processing is
// not provided (the repeat rule folds the repeats), takes no source and
// leaves the bank as it was; its mono stays on.
#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <string>

#include "base/print_probe.h"
#include "bdd/image/bdd_img_erode_dilate.h"
#include "image_module_fixture.h"

namespace {

class ErodeDilate : public image_module_test {};

}  // namespace

TEST_F(ErodeDilate, UpdatesReportAndChangeNothing)
{
    const cv::Mat pixels(8, 8, CV_8UC1, cv::Scalar(200));
    c_img_2d* source = put(0, pixels, qvk::RED_INT8);
    const UINT32 id = source->unique_id;
    auto module = std::make_unique<c_bdd_img_erode_dilate>();
    module->_active = 1;
    module->erode = true;
    module->dilate = true;
    module->erode_image_dst = 1;
    module->dilate_image_dst = 2;
    module->force_compute = true;
    const INT32 taken = module->process_index;  // where the image base starts it
    print_probe probe;
    for (INT32 i = 0; i < 3; i++)
        module->update();
    const std::string line = "Unimplemented for now in : 4.10.0 with CUDA";
    EXPECT_EQ(1, probe.count(line));
    EXPECT_EQ(1, probe.count("!!! ERR-> in object"));
    EXPECT_EQ(taken, module->process_index);
    EXPECT_EQ(id, bank->img_at(0)->unique_id);
    EXPECT_EQ(0, cv::norm(pixels, get(0, CV_8UC1), cv::NORM_INF));
    EXPECT_TRUE(get(1, CV_8UC1).empty());
    EXPECT_TRUE(get(2, CV_8UC1).empty());
    EXPECT_TRUE(module->holders_empty());
    EXPECT_TRUE(module->mono);
    // In full again once the rule forgets the site (as after ten quiet
    // seconds).
    bdd_img_error_reset();
    module->update();
    EXPECT_EQ(2, probe.count(line));
    c_bdd_img_erode_dilate::release(module.get());
    c_bdd_img_erode_dilate::release(nullptr);
    EXPECT_TRUE(probe.has("c_bdd_img_erode_dilate::release() called with a null pointer, returning"));
}
