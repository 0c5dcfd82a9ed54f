// The stable-fluids solver on small grids of known fields: a still fluid
// carries a dye source to exactly its faded value, the fade clears and
// clamps, the borders follow the wrap switches, the random dye leaves the
// first row and column, and sizes that cannot be held leave it not ready.
#include <gtest/gtest.h>

#include "bdd/simulation/msa_fluid_solver.h"
#include "math/rand.h"

namespace {

// A still 8 x 8 fluid without diffusion.
void still(ofxMSAFluidSolver& s, bool rgb)
{
    s.enableRGB(rgb);
    s.init(8, 8);
    s.setVisc(0);
    s.setColorDiffusion(0);
}

}  // namespace

TEST(MsaFluidSolver, InitGivesDefaultsAndZeroFields)
{
    ofxMSAFluidSolver s;
    EXPECT_FALSE(s.isInited());
    s.init(8, 6);
    ASSERT_TRUE(s.isInited());
    EXPECT_EQ(s.getWidth(), 10);
    EXPECT_EQ(s.getHeight(), 8);
    EXPECT_EQ(s.cellCount, 80);
    EXPECT_EQ(s.deltaT, 0.04f);
    EXPECT_EQ(s.fadeSpeed, 0.03f);
    EXPECT_EQ(s.iterations, 10);
    EXPECT_EQ(s.viscosity, 0.0001f);
    for (INT32 k = 0; k < s.cellCount; k++)
        ASSERT_EQ(s.r[k] + s.u[k] + s.vPrev[k] + s.curl[k], 0.f);
    s.destroy();
    EXPECT_FALSE(s.isInited());
    EXPECT_EQ(s.r, nullptr);
}

TEST(MsaFluidSolver, StillFluidCarriesOneSourceExactly)
{
    const struct {
        bool rgb;
        FLOAT32 fade;
    } cases[] = {{false, 0.03f}, {true, 0.03f}, {false, 0.25f}, {true, 0.f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "rgb " << c.rgb << " fade " << c.fade);
        ofxMSAFluidSolver s;
        still(s, c.rgb);
        s.setFadeSpeed(c.fade);
        const INT32 at = s.index(4, 4);
        s.rPrev[at] = 25;
        if (c.rgb)
            s.bPrev[at] = 25;
        s.update();
        const FLOAT32 want = 1.0f * (1 - c.fade);
        for (INT32 k = 0; k < s.cellCount; k++) {
            ASSERT_EQ(s.r[k], k == at ? want : 0.f) << k;
            ASSERT_EQ(s.rPrev[k], 0.f) << k;
            if (c.rgb) {
                ASSERT_EQ(s.g[k], 0.f) << k;
                ASSERT_EQ(s.b[k], k == at ? want : 0.f) << k;
            }
            ASSERT_EQ(s.u[k], 0.f);
            ASSERT_EQ(s.v[k], 0.f);
        }
    }
}

TEST(MsaFluidSolver, FadeOneClearsAllDyeAndDyeAboveOneIsCutFirst)
{
    ofxMSAFluidSolver s;
    still(s, true);
    s.setFadeSpeed(1);
    for (INT32 k = 0; k < s.cellCount; k++)
        s.rPrev[k] = s.gPrev[k] = s.bPrev[k] = 100;
    s.uPrev[s.index(3, 5)] = 40;  // a moving fluid too
    s.update();
    for (INT32 k = 0; k < s.cellCount; k++)
        ASSERT_EQ(s.r[k] + s.g[k] + s.b[k], 0.f) << k;

    ofxMSAFluidSolver t;
    still(t, false);
    t.setFadeSpeed(0.5f);
    t.rPrev[t.index(2, 2)] = 250;  // 10 after the step
    t.update();
    EXPECT_EQ(t.r[t.index(2, 2)], 0.5f);
}

TEST(MsaFluidSolver, BordersFollowTheWrapSwitches)
{
    const struct {
        bool wrap;
    } cases[] = {{false}, {true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wrap);
        ofxMSAFluidSolver s;
        still(s, false);
        s.setWrap(c.wrap, false);
        for (INT32 j = 1; j <= 8; j++) {
            s.u[s.index(1, j)] = static_cast<FLOAT32>(j);
            s.u[s.index(8, j)] = static_cast<FLOAT32>(10 * j);
        }
        s.setBoundary(1, s.u);
        for (INT32 j = 1; j <= 8; j++) {
            const FLOAT32 left = s.u[s.index(0, j)], right = s.u[s.index(9, j)];
            if (c.wrap) {
                EXPECT_EQ(left, static_cast<FLOAT32>(10 * j));
                EXPECT_EQ(right, static_cast<FLOAT32>(j));
            } else {
                EXPECT_EQ(left, -static_cast<FLOAT32>(j));
                EXPECT_EQ(right, -static_cast<FLOAT32>(10 * j));
            }
        }
        // A scalar is never negated.
        s.setBoundary(0, s.u);
        EXPECT_EQ(s.u[s.index(0, 3)], c.wrap ? 30.f : 3.f);
    }
}

TEST(MsaFluidSolver, ForceMovesDyeAlongIt)
{
    ofxMSAFluidSolver s;
    still(s, false);
    s.setFadeSpeed(0);
    s.setWrap(true, false);  // a uniform flow along x is free of divergence
    s.rPrev[s.index(4, 4)] = 25;
    s.update();  // dye placed
    for (INT32 j = 1; j <= 8; j++)
        for (INT32 i = 1; i <= 8; i++)
            s.uPrev[s.index(i, j)] = 50;  // push along +x
    s.update();
    s.update();
    FLOAT32 right = 0, left = 0;
    for (INT32 j = 1; j <= 8; j++)
        for (INT32 i = 1; i <= 8; i++)
            if (i != 4)
                (i > 4 && i < 8 ? right : left) += s.r[s.index(i, j)];
    EXPECT_GT(right, 2 * left);
}

TEST(MsaFluidSolver, RandomColorLeavesRowAndColumnZero)
{
    ofxMSAFluidSolver s;
    still(s, true);
    // The dye comes from the process-wide generator; its state is put back.
    const c_rand_lin saved = rand_lin_shared();
    rand_lin_shared().state = 8;
    s.randomizeColor();
    const UINT32 after = rand_lin_shared().state;
    rand_lin_shared() = saved;
    INT32 filled = 0;
    for (INT32 j = 0; j <= 9; j++)
        for (INT32 i = 0; i <= 9; i++) {
            const INT32 k = s.index(i, j);
            if (i == 0 || j == 0) {
                ASSERT_EQ(s.r[k] + s.g[k] + s.b[k] + s.rPrev[k], 0.f) << i << "," << j;
                continue;
            }
            ASSERT_GE(s.r[k], 0.f);
            ASSERT_LT(s.r[k], 1.f);
            ASSERT_EQ(s.r[k], s.rPrev[k]);
            ASSERT_EQ(s.b[k], s.bPrev[k]);
            filled += s.r[k] != s.g[k];
        }
    EXPECT_GT(filled, 70);
    // The first value goes to cell (9, 9), red.
    c_rand_lin check(8);
    EXPECT_EQ(s.r[s.index(9, 9)], static_cast<FLOAT32>(static_cast<double>(check.next()) * 2.3283064370807974e-10));
    // Three draws a cell of the 9 x 9 (red, green, blue), the shared
    // sequence advanced by all of them.
    for (INT32 k = 1; k < 9 * 9 * 3; k++)
        check.next();
    EXPECT_EQ(after, check.state);
}

TEST(MsaFluidSolver, SizeTooLargeLeavesItNotReady)
{
    ofxMSAFluidSolver s;
    s.init(ofxMSAFluidSolver::SIDE_MAX + 1, 4);
    EXPECT_FALSE(s.isInited());
    EXPECT_EQ(s.r, nullptr);
    s.update();  // does nothing
    s.setSize(ofxMSAFluidSolver::SIDE_MAX, ofxMSAFluidSolver::SIDE_MAX);
    EXPECT_FALSE(s.isInited());
    s.setSize(4, 4);
    EXPECT_TRUE(s.isInited());
}
