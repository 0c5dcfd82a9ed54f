// The substrate module on a 64 x 64 slot with the generator from 8: the
// first cells planted, the cracks' start and steps, restart and erase.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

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
