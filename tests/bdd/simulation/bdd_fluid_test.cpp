// The fluid module and its drawer without a window: a new module's rows,
// the brush (still, against its motion, its colour), the smoke cell, the
// image threshold on green, the gradient's last column, the hue sectors,
// and the drawer's pixels in a 2D bank image per mode and alpha flags.
#include <gtest/gtest.h>

#include <string>

#include "base/clock.h"
#include "base/mem.h"
#include "base/print_probe.h"
#include "bdd/img_bank.h"
#include "bdd/simulation/msa_fluid_drawer.h"
#include "bdd/simulation/msa_fluid_solver.h"
#include "bdd/simulation/simulation_modules.h"
#include "gol/tex/pixel_format.h"
#include "image/bind_img.h"
#include "image/img_2d.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"
#include "object/param.h"

namespace {

class c_fluid_bank : public c_bind_img<c_img_2d> {
public:
    c_fluid_bank() : c_bind_img<c_img_2d>(1, 16) {}
    INT32 get_index_cur() override { return 0; }
    INT32 get_index_ui() override { return 0; }
};

class FluidModule : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        bank = new c_fluid_bank();
        bdd_img_bank = bank;
        saved_mouse = c_bdd_fluid::mouse_in_view;
        c_bdd_fluid::mouse_in_view = [](FLOAT32* u, FLOAT32* v) {
            *u = mouse_u;
            *v = mouse_v;
            return true;
        };
        saved_clock = clock_time;
        saved_last = time_last;
    }
    void TearDown() override
    {
        c_bdd_fluid::mouse_in_view = saved_mouse;
        clock_time = saved_clock;
        time_last = saved_last;
        bdd_img_bank = nullptr;
        delete bank;
        object_model_test::TearDown();
    }
    c_bdd_fluid* make()
    {
        c_bdd_fluid* f = c_obj_ui::obj_new<c_bdd_fluid>(c_root::root);
        EXPECT_NE(f, nullptr);
        return f;
    }
    // A module on an 8 x 8 grid, after its first update, with no source
    // switched on and all injection amounts 1.
    c_bdd_fluid* quiet()
    {
        c_bdd_fluid* f = make();
        f->size_x = f->size_y = 8;
        f->smoke_src = f->image_src = f->gradient_src = f->inject_mouse = false;
        clock_time = 1;
        f->update();
        return f;
    }
    // The sum of |x| over every cell of an array.
    static FLOAT32 total(const ofxMSAFluidSolver& s, const FLOAT32* x)
    {
        FLOAT32 t = 0;
        for (INT32 k = 0; k < s.cellCount; k++)
            t += x[k] < 0 ? -x[k] : x[k];
        return t;
    }
    c_img_2d* put_image(INT32 slot, INT32 w, INT32 h, const UINT8 rgba[4])
    {
        c_img_2d* image = bank->get_img(slot);
        EXPECT_EQ(0, image->set_format_and_alloc(w, h, qvk::RGBA_INT8, "test"));
        for (INT32 i = 0; i < w * h; i++)
            for (INT32 c = 0; c < 4; c++)
                image->data[i * 4 + c] = rgba[c];
        image->no_data = 0;
        image->stamp();
        return image;
    }

    c_fluid_bank* bank = nullptr;
    bool (*saved_mouse)(FLOAT32*, FLOAT32*) = nullptr;
    FLOAT64 saved_clock = 0, saved_last = 0;
    static inline FLOAT32 mouse_u = 0.5f, mouse_v = 0.5f;
};

}  // namespace

TEST_F(FluidModule, NewModuleRowsAndStartState)
{
    c_bdd_fluid* f = make();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->_params.nb, 47);
    EXPECT_EQ(f->size_x, 128);
    EXPECT_EQ(f->size_y, 128);
    EXPECT_EQ(f->render, 0);
    EXPECT_EQ(f->image_dst_bind, 0);
    EXPECT_TRUE(f->inject_mouse && f->inject_color && f->inject_velocity);
    EXPECT_TRUE(f->smoke_src && f->image_src && f->gradient_src);
    EXPECT_EQ(f->time_factor, 1.f);
    EXPECT_EQ(f->fade_speed, 1.f);
    c_param* render = f->_params.get_param_by_name("render");
    ASSERT_NE(render, nullptr);
    o_str text;
    render->get_value_as_str(text);
    EXPECT_EQ(std::string(text.c_str()), "Color");
    c_param* size = f->_params.get_param_by_name("size_x");
    size->set_value_num_from_double(2);
    EXPECT_EQ(f->size_x, 4);
    c_param* group = f->_params.get_param_by_name("Mouse_Blob_Inject...");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(f->_params.get_param(f->_params.nb - 1)->get_name(), std::string("clamped"));
    f->param_set_to_def();
    EXPECT_EQ(f->render, 1);
    EXPECT_EQ(f->size_x, 200);
    delete f;
}

TEST_F(FluidModule, FirstUpdateMakesSolverAndImage)
{
    c_bdd_fluid* f = quiet();
    ASSERT_NE(f->solver, nullptr);
    ASSERT_NE(f->drawer, nullptr);
    EXPECT_TRUE(f->solver->isInited());
    EXPECT_EQ(f->solver->NX, 8);
    ASSERT_NE(f->drawer->image, nullptr);
    EXPECT_EQ(f->drawer->image->width, 8);
    EXPECT_EQ(f->drawer->image->height, 8);
    EXPECT_EQ(f->drawer->image, bank->img_at(0));
    // A new grid size takes a new block of the memory layer's aligned kind
    // and gives the old one back.
    const INT32 aligned_made = malloc_aligned_count, aligned_freed = free_aligned_count;
    f->size_x = 12;
    clock_time = 1.04;
    f->update();
    EXPECT_EQ(f->solver->NX, 12);
    EXPECT_EQ(f->drawer->pixels_size, 12u * 8u * 4u);
    ASSERT_NE(f->drawer->pixels, nullptr);
    EXPECT_GE(malloc_aligned_count - aligned_made, 1);
    EXPECT_GE(free_aligned_count - aligned_freed, 1);
    EXPECT_FLOAT_EQ(f->solver->deltaT, 0.04f);
    delete f;
}

TEST_F(FluidModule, BrushStillAddsNothingAndPushesAgainstMotion)
{
    c_bdd_fluid* f = quiet();
    ofxMSAFluidSolver& s = *f->solver;
    f->inject_rgb[0] = 1;
    f->inject(0.5f, 0.5f, 0, 0, 0.5f, 0.5f);
    EXPECT_EQ(total(s, s.uPrev) + total(s, s.vPrev) + total(s, s.rPrev), 0.f);
    // Through the update: the mouse goes right, the force points left.
    f->inject_mouse = true;
    f->fade_speed = 0;
    mouse_u = 0.3f;
    mouse_v = 0.5f;
    clock_time = 1.04;
    f->update();  // first brush starts where the mouse is: nothing
    EXPECT_EQ(total(s, s.u) + total(s, s.r), 0.f);
    mouse_u = 0.6f;
    clock_time = 1.08;
    FLOAT32 u_sum = 0;
    f->inject_velocity_factor = 1;
    // Catch the force before the solver step, with a red brush.
    f->inject_rgb[0] = 1;
    f->inject_rgb[1] = f->inject_rgb[2] = 0;
    f->inject(0.6f, 0.5f, 0.3f - 0.6f, 0, 0.5f, 0.5f);
    for (INT32 k = 0; k < s.cellCount; k++)
        u_sum += s.uPrev[k];
    EXPECT_LT(u_sum, 0.f);
    EXPECT_GT(total(s, s.rPrev), 0.f);
    EXPECT_EQ(total(s, s.gPrev) + total(s, s.bPrev), 0.f);  // hue 0 is red
    delete f;
}

TEST_F(FluidModule, SmokeFeedsTheCornerCell)
{
    const struct {
        bool smoke;
        FLOAT32 corner;
    } cases[] = {{true, 1}, {false, 0}};
    for (const auto& c : cases) {
        c_bdd_fluid* f = quiet();
        f->smoke_src = c.smoke;
        f->fade_speed = 0;
        clock_time = 1.04;
        f->update();
        // The dye corner is not advected nor bordered: it keeps the source.
        const ofxMSAFluidSolver& s = *f->solver;
        EXPECT_EQ(s.r[0], c.corner);
        EXPECT_EQ(s.g[0], c.corner);
        EXPECT_EQ(s.r[s.index(9, 9)], 0.f);
        delete f;
    }
}

TEST_F(FluidModule, ImageThresholdUsesGreenOnly)
{
    const struct {
        UINT8 rgba[4];
        bool added;
    } cases[] = {{{255, 10, 255, 255}, false}, {{0, 200, 0, 255}, true}, {{255, 128, 0, 0}, false}};
    for (const auto& c : cases) {
        c_bdd_fluid* f = quiet();
        f->image_threshold = 0.6f;
        c_img_2d* image = put_image(2, 16, 16, c.rgba);
        f->add_image(image);
        const ofxMSAFluidSolver& s = *f->solver;
        EXPECT_EQ(total(s, s.gPrev) > 0, c.added) << (int)c.rgba[1];
        if (c.added) {
            EXPECT_NEAR(s.gPrev[s.index(3, 3)], 200.f / 255.f, 1e-3f);
        }
        delete f;
    }
}

// The image and gradient sources read their bank images on the CPU: each
// image is marked so by the update that reads it, so that an upload of an
// image a layer also shows keeps its pixels with "free when on board" on.
TEST_F(FluidModule, SourceImagesAreMarkedAsReadOnTheCpu)
{
    const UINT8 green[4] = {0, 200, 0, 255};
    for (const bool gradient : {false, true}) {
        c_bdd_fluid* f = quiet();
        c_img_2d* image = put_image(gradient ? 3 : 2, 16, 16, green);
        image->cpu_keep = 0;
        f->image_src = !gradient;
        f->gradient_src = gradient;
        f->image_src_bind = 2;
        f->gradient_src_bind = 3;
        f->update();
        EXPECT_EQ(image->cpu_keep, 1) << (gradient ? "gradient" : "image");
        delete f;
    }
}

TEST_F(FluidModule, GradientNeverTouchesTheLastColumn)
{
    c_bdd_fluid* f = quiet();
    c_img_2d* image = bank->get_img(3);
    ASSERT_EQ(0, image->set_format_and_alloc(16, 16, qvk::RGBA_INT8, "test"));
    for (INT32 y = 0; y < 16; y++)
        for (INT32 x = 0; x < 16; x++)
            for (INT32 c = 0; c < 4; c++)
                image->data[(y * 16 + x) * 4 + c] = static_cast<UINT8>(x * 16);
    image->no_data = 0;
    f->gradient_factor = 1;
    f->gradient_linear = true;
    f->add_gradient(image);
    const ofxMSAFluidSolver& s = *f->solver;
    FLOAT32 inner = 0;
    for (INT32 j = 1; j <= 8; j++) {
        EXPECT_EQ(s.uPrev[s.index(8, j)], 0.f);
        for (INT32 i = 1; i < 8; i++)
            inner += s.uPrev[s.index(i, j)];
    }
    EXPECT_LT(inner, 0.f);  // pushed down the slope
    delete f;
}

TEST_F(FluidModule, HueSectors)
{
    const struct {
        FLOAT32 h, r, g, b;
    } cases[] = {{0, 1, 0, 0}, {0.25f, 0.5f, 1, 0}, {0.5f, 0, 1, 1}, {1.25f, 0.5f, 1, 0}, {-0.75f, 0.5f, 1, 0},
                 {5.f / 6.f, 1, 0, 1}};
    for (const auto& c : cases) {
        FLOAT32 out[3];
        c_bdd_fluid::hue(c.h, out);
        EXPECT_FLOAT_EQ(out[0], c.r) << c.h;
        EXPECT_FLOAT_EQ(out[1], c.g) << c.h;
        EXPECT_FLOAT_EQ(out[2], c.b) << c.h;
    }
}

TEST_F(FluidModule, DrawerPixelsPerModeAndAlpha)
{
    c_bdd_fluid* f = quiet();
    ofxMSAFluidSolver& s = *f->solver;
    ofxMSAFluidDrawer& d = *f->drawer;
    const INT32 at = s.index(2, 3);
    s.r[at] = 0.5f;
    s.g[at] = 2;
    s.b[at] = 0;
    const UINT8* px = d.image->data + (2 * 8 + 1) * 4;
    d.fillColor(true, true);  // the default flags
    EXPECT_EQ(px[0], 127);
    EXPECT_EQ(px[1], 255);
    EXPECT_EQ(px[2], 0);
    EXPECT_EQ(px[3], 0);
    d.fillColor(false, false);
    EXPECT_EQ(px[3], 255);
    d.fillColor(true, false);
    EXPECT_EQ(px[3], 255);
    // Motion: red from u, green from v.
    s.u[at] = 0.8f;
    s.v[at] = 0;
    d.fillMotion(false, false);
    EXPECT_EQ(px[0], static_cast<UINT8>(0.8f / 8 * 10 * 255));
    EXPECT_EQ(px[1], 0);
    d.fillSpeed(false, false);
    EXPECT_EQ(px[1], static_cast<UINT8>(0.8f / 8 * 10 * 255));
    delete f;
}

TEST_F(FluidModule, FadeOneKeepsColorBlackWhileMotionShows)
{
    c_bdd_fluid* f = quiet();
    ofxMSAFluidSolver& s = *f->solver;
    ofxMSAFluidDrawer& d = *f->drawer;
    f->inject_rgb[0] = 1;
    f->inject(0.5f, 0.5f, 0.2f, 0.1f, 0.5f, 0.5f);
    clock_time = 1.04;
    f->update();
    d.fillColor(true, true);
    INT32 lit = 0;
    for (INT32 i = 0; i < 64; i++)
        lit += d.image->data[i * 4] + d.image->data[i * 4 + 1] + d.image->data[i * 4 + 2];
    EXPECT_EQ(lit, 0);
    EXPECT_EQ(d.image->data[3], 255);  // opaque: alpha flipped from black
    d.fillMotion(false, false);
    lit = 0;
    for (INT32 i = 0; i < 64; i++)
        lit += d.image->data[i * 4] + d.image->data[i * 4 + 1];
    EXPECT_GT(lit, 0);
    EXPECT_GT(total(s, s.u), 0.f);
    delete f;
}

TEST_F(FluidModule, VectorModeWritesNoImage)
{
    c_bdd_fluid* f = quiet();
    f->render = 3;
    const UINT32 before = f->drawer->image->unique_id;
    f->draw_single();  // no model node here: nothing drawn
    EXPECT_EQ(f->drawer->image->unique_id, before);
    delete f;
}

// A drawer without a solver, or with one not initialised, is not ready and
// says why at debug level (no error line).
TEST_F(FluidModule, DrawerNotReadySaysWhyAtDebugLevel)
{
    ofxMSAFluidDrawer drawer;
    ofxMSAFluidSolver solver;
    const struct {
        ofxMSAFluidSolver* solver;
        const char* line;
    } rows[] = {
        {nullptr, "### DBG-> ofxMSAFluidDrawer::isFluidReady() - No fluid solver"},
        {&solver, "### DBG-> ofxMSAFluidDrawer::isFluidReady() - Fluid solver not initialized yet, call init()"},
    };
    for (const auto& r : rows) {
        drawer.solver = r.solver;
        print_probe probe;
        EXPECT_FALSE(drawer.isFluidReady());
        EXPECT_EQ(probe.count(r.line), 1) << r.line;
        EXPECT_EQ(probe.count("ERR->"), 0);
    }
    drawer.solver = nullptr;
}
