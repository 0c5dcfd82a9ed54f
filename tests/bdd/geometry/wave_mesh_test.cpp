// The wave mesh module: its place in the menu, the grid a new module makes
// and how it moves with the clock, the height kinds (flat, x only, clamped
// or not), the strips it draws, its normals (only when the layer wants
// them, at most once per update), its buffers made again without a leak,
// and its files, whose row names hold blanks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "base/clock.h"
#include "base/mem.h"
#include "base/print_probe.h"
#include "bdd/bdd.h"
#include "bdd/geometry/bdd_mesh.h"
#include "common/case_folder.h"
#include "draw/draw_gl_fixture.h"
#include "math/fn1d.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"

namespace {

// Each test gets one module made through the factory, with the class base kept alive around it.
// The layer services and the clock are copied by the member initialisers, before SetUp runs, and
// put back in TearDown because both are globals that other tests read. The module is deleted
// before the base is released, and a null m after a failed SetUp is harmless to delete.
class WaveMesh : public object_model_test {
protected:
    bdd_layer_services saved = bdd_layer_service;
    FLOAT64 saved_time = clock_time;
    c_bdd_mesh* m = nullptr;
    void SetUp() override
    {
        object_model_test::SetUp();
        ASSERT_NE(c_bdd::ensure_base(), nullptr);
        m = static_cast<c_bdd_mesh*>(c_factory_base::create_obj_by_cid("bdd_mesh"));
        ASSERT_NE(m, nullptr);
    }
    void TearDown() override
    {
        delete m;
        clock_time = saved_time;
        bdd_layer_service = saved;
        c_bdd::release_base();
        object_model_test::TearDown();
    }
    // Points lie row after row, nb_u to a row, three floats each. With 42 columns, point(1, 0)
    // starts at float 126, and [1] of the result is the height.
    const FLOAT32* point(INT32 r, INT32 c) const { return m->points + 3 * (r * m->nb_u + c); }
    // Heights over the whole grid at a few times.
    template <class F> void each_height(F check)
    {
        for (FLOAT64 t : {0.0, 0.37, 1.5, 12.25, -3.1}) {
            clock_time = t;
            m->update();
            for (INT32 r = 0; r < m->nb_v; ++r)
                for (INT32 c = 0; c < m->nb_u; ++c)
                    check(r, c, point(r, c)[1]);
        }
    }
};

}  // namespace

TEST_F(WaveMesh, FactoryAndNewModule)
{
    c_factory_base* f = c_bdd_mesh::get_factory();
    EXPECT_TRUE(f->is_a("bdd"));
    EXPECT_STREQ(f->get_property("sub_menu"), "Old");
    EXPECT_EQ(c_factory_base::get_factory_by_short_name("bdd_mesh"), f);
    EXPECT_EQ(m->nb_u, 42);
    EXPECT_EQ(m->nb_v, 42);
    EXPECT_EQ(m->pertub_factor_x, 0.f);
    EXPECT_EQ(m->pertub_factor_z, 0.f);
    EXPECT_EQ(m->factor_z, 0.f);
    EXPECT_EQ(m->pertub_type, 1);
    // Float 301 is the height of point 100, which is row 2, column 16.
    EXPECT_EQ(m->points[3 * 100 + 1], 0.f) << "cleared before the first update";

    // A flat grid over -2 .. 2 at clamp(2 F(t)), moving with the time.
    FLOAT32 seen_min = 2, seen_max = -2;
    for (FLOAT64 t : {0.1, 0.3, 0.55, 0.8}) {
        clock_time = t;
        m->update();
        // With both pertub factors at 0 the height does not depend on x or z, so one value serves
        // for all 1764 points.
        const FLOAT32 expected = std::clamp(2 * m->wave_fm->get(static_cast<FLOAT32>(t)), -1.f, 1.f);
        for (INT32 k = 0; k < 42 * 42; ++k)
            ASSERT_EQ(m->points[3 * k + 1], expected) << "point " << k << " at " << t;
        seen_min = std::min(seen_min, expected);
        seen_max = std::max(seen_max, expected);
    }
    EXPECT_LT(seen_min, seen_max) << "it moves up and down";
    EXPECT_FLOAT_EQ(point(0, 0)[0], -2);
    EXPECT_FLOAT_EQ(point(0, 0)[2], -2);
    // The far corner is 41 steps of 4/41 away from -2, so rounding is allowed for here.
    EXPECT_NEAR(point(41, 41)[0], 2, 1e-5);
    EXPECT_NEAR(point(41, 41)[2], 2, 1e-5);
    EXPECT_NEAR(point(0, 1)[0] - point(0, 0)[0], 4.f / 41, 1e-6) << "rows run along x";
}

TEST_F(WaveMesh, HeightKinds)
{
    // Factors other than 0, so that flat heights below come from the type and not from a missing
    // perturbation.
    m->pertub_factor_x = 1.5f;
    m->pertub_factor_z = 0.7f;
    m->factor_z = 2.f;
    for (INT32 type : {7, 8}) {
        m->pertub_type = type;
        each_height([&](INT32 r, INT32 c, FLOAT32 y) { ASSERT_EQ(y, 0.f) << type << ": " << r << "," << c; });
    }
    m->pertub_type = 4;
    // Row 0 is the reference: a height that depended on z would differ from it further down the
    // same column.
    each_height([&](INT32 r, INT32 c, FLOAT32 y) { ASSERT_EQ(y, point(0, c)[1]) << "x only: " << r << "," << c; });
    for (INT32 type : {0, 1})
        for (FLOAT32 fz : {0.5f, 40.f}) {
            m->pertub_type = type;
            m->factor_z = fz;
            // The 30 stays set for the rest of the test, and the expected sum for type 2 below
            // relies on it.
            m->pertub_factor_x = 30;
            each_height([&](INT32, INT32, FLOAT32 y) {
                ASSERT_GE(y, -1.f);
                ASSERT_LE(y, 1.f);
            });
        }
    // The products and sums of G are not clamped: G lies in 1/3 .. 5/3.
    m->pertub_type = 5;
    FLOAT32 top = 0;
    each_height([&](INT32, INT32, FLOAT32 y) { top = std::max(top, y); });
    EXPECT_GT(top, 1.f);
    m->pertub_type = 2;
    each_height([&](INT32 r, INT32 c, FLOAT32 y) {
        // The expected sum is worked out in single precision from the module's own x and z. At the
        // first corner both are -2, so the wave is read at t - 0.7 for z and at t - 30 for x.
        const FLOAT32 t = static_cast<FLOAT32>(clock_time);
        const FLOAT32 x = point(r, c)[0], z = point(r, c)[2];
        ASSERT_NEAR(y, m->wave_fm->get(t + 0.5f * z * 0.7f) + m->wave_fm->get(t + 0.5f * x * 30), 1e-6);
    });
}

TEST_F(WaveMesh, AllocMakesTheBuffersAgainWithoutALeak)
{
    // SetUp's module already holds its buffers, so the count stays the same only if alloc frees
    // the old ones before it makes new ones.
    const INT32 blocks = memblock_nb;
    m->alloc();
    m->alloc();
    EXPECT_EQ(memblock_nb, blocks);
    ASSERT_NE(m->points, nullptr);
    ASSERT_NE(m->wave_fm, nullptr);
    ASSERT_NE(m->wave_pertub, nullptr);
    EXPECT_NE(m->wave_fm->samples, nullptr);
    EXPECT_EQ(m->wave_pertub->size, 64);
    EXPECT_FLOAT_EQ(m->wave_pertub->frequency, 0.25f);
    m->dealloc();
    EXPECT_EQ(m->points, nullptr);
    m->update();  // nothing to fill, nothing breaks
    // The module has its buffers again when TearDown deletes it.
    m->alloc();
}

namespace {
// At namespace scope so that the lambda given to the layer service can read it without a capture.
// SetUp resets it for each test.
bool mesh_normals_wanted = false;

class WaveMeshDraw : public DrawGl {
protected:
    bdd_layer_services saved = bdd_layer_service;
    void SetUp() override
    {
        object_model_start();
        DrawGl::SetUp();
        mesh_normals_wanted = false;
        bdd_layer_service.wants_normals = [] { return mesh_normals_wanted; };
        bdd_layer_service.primitive = [] { return static_cast<UINT32>(GL_TRIANGLE_STRIP); };
    }
    void TearDown() override
    {
        qgl::set_counting(false);
        c_bdd::release_base();
        object_model_stop();
        bdd_layer_service = saved;
        DrawGl::TearDown();
    }
    // Counting is on only around draw, and from zero, so each result belongs to a single draw.
    static void counted_draw(c_bdd_mesh* m)
    {
        qgl::reset_counts();
        qgl::set_counting(true);
        m->draw();
        qgl::set_counting(false);
    }
};
}  // namespace

TEST_F(WaveMeshDraw, StripsAndNormals)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_bdd_mesh* m = static_cast<c_bdd_mesh*>(c_factory_base::create_obj_by_cid("bdd_mesh"));
    ASSERT_NE(m, nullptr);
    // Type 8 is flat, which makes the exact normal known in advance.
    m->pertub_type = 8;
    m->update();
    counted_draw(m);
    // The counts fit the 40 by 40 points inside the outer ring: 39 strips between 40 lines, each
    // with two vertices for each of 40 points, 3120 in all.
    EXPECT_EQ(qgl::call_count(qgl::entry::glBegin), 39u);
    EXPECT_EQ(qgl::call_count(qgl::entry::glVertex3fv), 39u * 80u);
    EXPECT_EQ(qgl::call_count(qgl::entry::glNormal3fv), 0u) << "the layer wants no normals";
    // Row 5, column 7, well inside the ring. The pointer stays good through the test because
    // nothing here calls alloc again.
    FLOAT32* inner = m->normals + 3 * (5 * 42 + 7);
    EXPECT_EQ(inner[1], 0.f) << "not computed when not wanted";

    mesh_normals_wanted = true;
    counted_draw(m);
    EXPECT_EQ(qgl::call_count(qgl::entry::glNormal3fv), 39u * 80u);
    const FLOAT32 dx = 4.f / 41, dz = 4.f / 41;
    EXPECT_EQ(inner[0], 0.f);
    // The normal is not of unit length: 4 dx dz is the product of the two-step spans 2 dx and 2
    // dz, about 0.038.
    EXPECT_NEAR(inner[1], 4 * dx * dz, 1e-7);
    EXPECT_EQ(inner[2], 0.f);
    EXPECT_EQ(m->normals[1], 0.f) << "the outer ring keeps its normals";
    // Drawn again without an update: not computed again.
    inner[1] = 99;
    counted_draw(m);
    EXPECT_EQ(inner[1], 99.f);
    m->update();
    counted_draw(m);
    EXPECT_NEAR(inner[1], 4 * dx * dz, 1e-7) << "computed again after an update";
    delete m;
}

// Its rows hold blanks in their names: a file written by hand with them,
// and a file the module writes itself, both read back.
TEST_F(WaveMesh, RowsWithBlanksInTheirNamesAreReadBack)
{
    const qvk_test::case_folder folder("wave_mesh_rows");
    const std::filesystem::path dir = folder.path();
    const std::string by_hand = (dir / "hand.bdd_mesh").string();
    {
        // The inner block closes the stream, so the text is on disk before load opens the file.
        std::ofstream f(by_hand);
        // The second row has three blanks inside its name and must still match.
        f << "bdd_mesh ( Version 0 )\n\t{\n\tpertub factor X = 0.5 ;\n\tpertub   factor Z = -2 ;\n"
             "\tfactor Z = 3.25 ;\n\tpertub type = 4 ;\n\t}\n";
    }
    print_probe probe;
    EXPECT_EQ(m->load(by_hand.c_str()), 0);
    EXPECT_EQ(m->pertub_factor_x, 0.5f);
    EXPECT_EQ(m->pertub_factor_z, -2.f);
    EXPECT_EQ(m->factor_z, 3.25f);
    EXPECT_EQ(m->pertub_type, 4);
    EXPECT_EQ(probe.count("Can't find parameter"), 0);

    const std::string saved = (dir / "saved.bdd_mesh").string();
    // 6 is neither the value just loaded nor a new module's 1, so finding it again proves that it
    // went through the file.
    m->pertub_type = 6;
    m->save(saved.c_str());
    std::ifstream in(saved);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("pertub type = 6 ;"), std::string::npos) << text;
    c_bdd_mesh* other = static_cast<c_bdd_mesh*>(c_factory_base::create_obj_by_cid("bdd_mesh"));
    // A new module starts with both z factors at 0, so the values below can only come from the
    // saved file.
    other->load(saved.c_str());
    EXPECT_EQ(other->pertub_type, 6);
    EXPECT_EQ(other->factor_z, 3.25f);
    EXPECT_EQ(other->pertub_factor_z, -2.f);
    delete other;
}
