// The old tube module: which flat profiles close, where the sections sit
// along z, the atlas columns and cells its texture state walks through, the
// sections carved by a height map, and normals that face the same side on
// the last section.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "base/crt_rand.h"
#include "bdd/object/bdd_tube.h"
#include "image/img_2d.h"
#include "object/object_model_fixture.h"

namespace {

class OldTube : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        tube = c_obj_ui::obj_new<c_bdd_tube>(c_root::root);
        ASSERT_NE(tube, nullptr);
    }
    void TearDown() override
    {
        delete tube;
        object_model_test::TearDown();
    }
    c_bdd_tube* tube = nullptr;
};

}  // namespace

TEST_F(OldTube, StartValuesAndSectionsAlongZ)
{
    EXPECT_EQ(tube->Lego_Nb, 32);
    EXPECT_FLOAT_EQ(tube->Length, 8);
    tube->Lego_Nb = 1;
    tube->update();
    ASSERT_EQ(tube->sections.size(), 2u);
    EXPECT_FLOAT_EQ(tube->sections[0].center[2], -4);
    EXPECT_FLOAT_EQ(tube->sections[1].center[2], 4);
    EXPECT_FLOAT_EQ(tube->strips[0].dz, 8);
    EXPECT_FLOAT_EQ(tube->sections[0].points[2], -4) << "the points lie in their section's plane";
    // A count change makes new sections with new serial numbers.
    const INT32 serial = tube->sections[1].serial;
    tube->Lego_Nb = 2;
    tube->update();
    ASSERT_EQ(tube->sections.size(), 3u);
    EXPECT_GT(tube->sections[0].serial, serial);
}

// Each update starts the process's C generator again from seed 2: the
// draws after it are the seed-2 sequence, whatever was drawn before.
TEST_F(OldTube, UpdateRestartsTheCGeneratorFromSeedTwo)
{
    crt_srand(2);
    const INT32 first = crt_rand(), second = crt_rand();
    crt_srand(12345);
    for (int i = 0; i < 7; i++)
        (void)crt_rand();
    tube->update();
    EXPECT_EQ(crt_rand(), first);
    EXPECT_EQ(crt_rand(), second);
}

// The module makes its own empty height-map image at creation; with it
// the sections are plain rings.
TEST_F(OldTube, HeightMapImageExistsEmptyFromCreation)
{
    ASSERT_NE(tube->height_map_image, nullptr);
    EXPECT_EQ(tube->height_map_image->data, nullptr);
    tube->Rayon_Height = true;
    tube->Lego_Nb = 1;
    tube->update();
    ASSERT_EQ(tube->sections.size(), 2u);
}

TEST_F(OldTube, FlatProfilesCloseNearAQuarterTurn)
{
    const struct {
        bool flat;
        FLOAT32 angle;
        bool closed;
    } rows[] = {{true, 1.57f, true}, {true, 1.5f, false}, {false, 1.5f, true}, {true, 6.2831855f, false}};
    for (const auto& r : rows) {
        tube->Tube_flat = r.flat;
        tube->Rayon_angle = r.angle;
        tube->update();
        ASSERT_FALSE(tube->sections.empty());
        EXPECT_EQ(tube->sections[0].closed, r.closed) << r.flat << " " << r.angle;
    }
}

TEST_F(OldTube, AtlasCellsAndColumns)
{
    tube->Map_Animate_Texture = true;
    tube->Map_U_Sub = 2;
    tube->Map_V_Sub = 2;
    std::vector<INT32> cells;
    for (int i = 0; i < 5; ++i) {
        tube->update();
        cells.push_back(tube->cell);
    }
    EXPECT_EQ(cells, (std::vector<INT32>{1, 2, 3, 0, 1}));
    // Three columns: the column is counter AND 2, never 1.
    tube->Map_U_Sub = 3;
    tube->Map_V_Sub = 1;
    tube->Map_U_speed = 0;
    for (int i = 0; i < 6; ++i) {
        tube->update();
        const FLOAT32 column = tube->t_start * 3;
        EXPECT_TRUE(std::fabs(column - 0) < 1e-5 || std::fabs(column - 2) < 1e-5) << column;
    }
}

TEST_F(OldTube, HeightMapCarvesTheRings)
{
    // A 4 x 4 grey map, all 255: every point's radius gains the full shape.
    c_img_2d* img = c_img_2d::create(nullptr, 4, 4, qvk::RED_INT8, "test");
    ASSERT_NE(img, nullptr);
    ASSERT_NE(img->data, nullptr);
    for (INT32 i = 0; i < img->stride * img->height; ++i)
        img->data[i] = 255;
    // The module owns its height-map image: the one it made goes first.
    delete tube->height_map_image;
    tube->height_map_image = img;
    tube->Tube_flat = false;
    tube->Rayon_Height = true;
    tube->Rayon_Shape = 2;
    tube->Rayon_Shape_Time_influence = 0;
    tube->Rayon_variation = 0;
    tube->Section_Modulo = 0;
    tube->update();
    // A section whose serial has bit 3 set: without the map its rings take
    // the bare radius.
    size_t k = 0;
    while (k < tube->sections.size() && !(tube->sections[k].serial & 8))
        ++k;
    ASSERT_LT(k, tube->sections.size());
    const FLOAT32* p = tube->sections[k].points;
    EXPECT_NEAR(std::hypot(p[0], p[1]), 4 + 2, 1e-3) << "Rayon + shape x 1";
    tube->Rayon_Height = false;
    tube->update();
    p = tube->sections[k].points;
    EXPECT_NEAR(std::hypot(p[0], p[1]), 4, 1e-3) << "without the map the formula shape";
}

TEST_F(OldTube, LastSectionNormalsFaceTheSameSide)
{
    tube->Tube_flat = false;
    tube->Rayon_variation = 0;
    tube->Rayon_Shape = 0;
    tube->update();
    const INT32 last = static_cast<INT32>(tube->sections.size()) - 1;
    tube->section_normals(0);
    tube->section_normals(last);
    const FLOAT32* a = tube->sections[0].normals;
    const FLOAT32* b = tube->sections[static_cast<size_t>(last)].normals;
    const FLOAT32 dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    EXPECT_NEAR(std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]), 1, 1e-4) << "not a zero normal";
    EXPECT_GT(dot, 0.9f);
}
