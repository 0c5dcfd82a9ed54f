// The traxs that read the bank image, as the program plugs the bank into
// the trax sources: sizes and samples of a slot's image.
#include <gtest/gtest.h>

#include "app/image_banks.h"
#include "app/main_start.h"
#include "image/img_2d.h"
#include "tree/trax_sources_fixture.h"

namespace {

TEST_F(TraxSources, ImageGroupSamplesAndSizesOfTheBanksImage)
{
    main_services_plug();
    c_bind_img_2d* saved_bank = bind_img_2d;
    bind_img_2d = new c_bind_img_2d(1, 8);
    static UINT8 pixels[8] = {255, 0, 0, 255, 0, 0, 255, 255};  // red then blue
    auto* img = new c_img_2d;
    img->init_from_mem(2, 1, qvk::RGBA_INT8, pixels);
    img->data_size = sizeof pixels;
    bind_img_2d->set_img(0, img);
    const struct {
        INT32 fn, id;
        double u, v;
        FLOAT32 want;
    } rows[] = {
        {134, 1, 0, 0, 2},  {135, 1, 0, 0, 1},      // sizes
        {129, 1, 0, 0.5, 1}, {131, 1, 0, 0.5, 0}, {129, 1, 0.25, 0.5, 0.5},  // red pixel, halfway
        {131, 1, 0.75, 0.5, 1}, {132, 1, 0.75, 0.5, 1},  // blue pixel, opaque
        {134, 5, 0, 0, 0},                          // outside the bank
    };
    trax_->Max = 1;
    for (const auto& r : rows) {
        trax_->Fn = r.fn;
        trax_->Control_id = r.id;
        trax_->Freq = r.u;
        trax_->Phase = r.v;
        EXPECT_NEAR(run(), r.want, 1e-3) << r.fn << " at " << r.u;
    }
    delete bind_img_2d;
    bind_img_2d = saved_bank;
}

}  // namespace
