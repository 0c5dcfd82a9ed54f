// The substrate module on a 64 x 64 slot with the generator from 8: the
// first cells planted, the cracks' start and steps, restart and erase.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "base/print_probe.h"
#include "bdd/image/bdd_img_substrate.h"
#include "bdd/image/crack.h"
#include "image_module_fixture.h"
#include "math/rand.h"

namespace {

class Substrate : public image_module_test {
protected:
    void SetUp() override
    {
        image_module_test::SetUp();
        c_bdd_img_substrate::random() = c_rand_lin(8);
    }
    void TearDown() override
    {
        module.reset();
        c_bdd_img_substrate::random() = c_rand_lin(8);
        image_module_test::TearDown();
    }
    void make(bool move)
    {
        module = std::make_unique<c_bdd_img_substrate>();
        module->size_pixel_x = 64;
        module->size_pixel_y = 64;
        module->move = move;
    }
    INT32 cell(INT32 x, INT32 y) const { return module->crack_grid[y * 64 + x]; }
    const UINT8* pixel(INT32 x, INT32 y) const
    {
        c_img_2d* image = bank->img_at(0);
        return image->data + y * image->stride + x * 4;
    }
    INT64 dark_pixels() const
    {
        INT64 n = 0;
        for (INT32 y = 0; y < 64; y++)
            for (INT32 x = 0; x < 64; x++)
                n += pixel(x, y)[0] == 0;
        return n;
    }
    std::unique_ptr<c_bdd_img_substrate> module;
};

}  // namespace

TEST_F(Substrate, FirstCellsWithMoveOff)
{
    IMAGE_MODULE_GL_OR_SKIP();
    make(false);
    module->update();
    ASSERT_NE(nullptr, module->crack_grid);
    EXPECT_FALSE(module->restart_trig);
    INT32 others = 0;
    for (INT32 y = 0; y < 64; y++)
        for (INT32 x = 0; x < 64; x++)
            if (!((x == 3 && y == 11) || (x == 60 && y == 20)))
                others += cell(x, y) != c_crack::CELL_EMPTY;
    EXPECT_EQ(0, others);
    EXPECT_EQ(281, cell(3, 11));
    EXPECT_EQ(216, cell(60, 20));
    EXPECT_EQ(0, dark_pixels());
    EXPECT_EQ(255, pixel(10, 10)[3]);
}

// Each crack starts from one of the two cells at a right angle and paints
// 8 steps of 0.42 px.
TEST_F(Substrate, CracksStartAtRightAnglesAndStep)
{
    IMAGE_MODULE_GL_OR_SKIP();
    make(false);
    module->update();
    module->move = true;
    // Where each crack stands before its steps.
    struct start {
        FLOAT32 x, y, angle;
    };
    start before[c_bdd_img_substrate::CRACK_NB];
    for (INT32 i = 0; i < c_bdd_img_substrate::CRACK_NB; i++) {
        const c_crack* c = module->cracks[i];
        before[i] = {c->x, c->y, c->angle};
        const bool from_a = std::fabs(c->angle - 281) == 90.0f;
        const bool from_b = std::fabs(c->angle - 216) == 90.0f;
        EXPECT_TRUE(from_a || from_b) << i << " " << c->angle;
    }
    module->update();
    for (INT32 i = 0; i < c_bdd_img_substrate::CRACK_NB; i++) {
        const c_crack* c = module->cracks[i];
        if (c->angle != before[i].angle)
            continue;  // met a crack and started again
        const FLOAT32 moved = std::hypot(c->x - before[i].x, c->y - before[i].y);
        EXPECT_NEAR(8 * 0.42, moved, 1e-3) << i;
    }
    EXPECT_GT(dark_pixels(), 0);
    // restart_trig: back to white, new first cells, reads off.
    module->move = false;
    module->restart_trig = true;
    module->update();
    EXPECT_FALSE(module->restart_trig);
    EXPECT_EQ(0, dark_pixels());
}

TEST_F(Substrate, EraseKeepsTheGrid)
{
    IMAGE_MODULE_GL_OR_SKIP();
    make(true);
    module->update();
    module->update();
    ASSERT_GT(dark_pixels(), 0);
    INT64 crossed = 0;
    for (INT32 i = 0; i < 64 * 64; i++)
        crossed += module->crack_grid[i] != c_crack::CELL_EMPTY;
    module->move = false;
    module->image_erase_trig = true;
    module->update();
    EXPECT_FALSE(module->image_erase_trig);
    EXPECT_EQ(0, dark_pixels());
    INT64 after = 0;
    for (INT32 i = 0; i < 64 * 64; i++)
        after += module->crack_grid[i] != c_crack::CELL_EMPTY;
    EXPECT_EQ(crossed, after);
}

// A crack a fraction of a pixel past the left or bottom edge still stands on
// column or row 0 (its position truncates toward zero): it paints that pixel
// and marks its cell; it restarts only once its column or row is -1.
TEST_F(Substrate, CracksOnTheFirstColumnOrRowGoOn)
{
    IMAGE_MODULE_GL_OR_SKIP();
    struct edge_case {
        FLOAT32 x, y, angle;
        INT32 steps;
        INT32 px, py;  // the edge pixel it must paint
        bool restarts;
    };
    const edge_case cases[] = {
        {0.2f, 30.5f, 180, 1, 0, 30, false},  // x -0.22: column 0
        {30.5f, 0.2f, 270, 1, 30, 0, false},  // y -0.22: row 0
        {0.3f, 30.5f, 180, 2, 0, 30, false},  // x -0.54: column 0
        {0.5f, 30.5f, 180, 4, 0, 30, true},   // x -1.18: column -1
    };
    for (const edge_case& e : cases) {
        make(false);
        module->update();
        module->move_nb = e.steps;
        for (INT32 i = 1; i < c_bdd_img_substrate::CRACK_NB; i++) {
            // The others run right in rows of their own, far from the edge.
            module->cracks[i]->x = 20;
            module->cracks[i]->y = static_cast<FLOAT32>(40 + i);
            module->cracks[i]->set_angle(0);
        }
        c_crack* crack = module->cracks[0];
        crack->x = e.x;
        crack->y = e.y;
        crack->set_angle(e.angle);
        module->step();
        EXPECT_EQ(0, pixel(e.px, e.py)[0]) << e.x << " " << e.y;
        EXPECT_EQ(static_cast<INT32>(e.angle), cell(e.px, e.py)) << e.x << " " << e.y;
        EXPECT_EQ(e.restarts, crack->angle != e.angle) << e.x << " " << e.y;
        module.reset();
    }
}

// A slot whose image holds another channel type than its 8-bit format says:
// "no data uint8." and no crack drawn, asked again only on a change.
TEST_F(Substrate, ImageNotOfBytesIsRefused)
{
    IMAGE_MODULE_GL_OR_SKIP();
    make(true);
    module->update();
    ASSERT_NE(nullptr, module->image);
    c_img_2d* image = bank->img_at(0);
    image->channel_type = PIXEL_TYPE::FP_32;
    module->last_slot = -42;  // a slot change: the image is fetched again
    print_probe probe;
    module->update();
    module->update();
    EXPECT_EQ(probe.count("!!! ERR-> c_bdd_img_substrate::update() no data uint8."), 1);
    EXPECT_EQ(nullptr, module->image);
    image->channel_type = PIXEL_TYPE::UINT_8;
}
