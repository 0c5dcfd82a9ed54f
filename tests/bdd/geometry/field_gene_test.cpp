// The field generator's grid, field files and update, on a source module of
// the test's own (points, normals, the six bounding-box rows, fbx_loaded and
// mesh_index): values and signs of cells around one point, walls, ties,
// sizing, samplers, spheres; the file bytes against a header written by
// hand, round trips and refused files; the order of save and compute in one
// update, the automatic reload and the following of the source by name.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/obj_base.h"
#include "base/print_probe.h"
#include "bdd/bdd.h"
#include "bdd/bdd_rows.h"
#include "bdd/geometry/bdd_field_gene.h"
#include "draw/feedback_capture.h"
#include "files/temp_folder.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_start.h"
#include "object/factory.h"
#include "object/file_io.h"
#include "object/object_model_fixture.h"
#include "object/param.h"

namespace {

// A source module: points and normals given by the test, the rows the
// field generator reads.
class test_source : public c_bdd {
public:
    test_source() : c_bdd(get_factory())
    {
        using namespace bdd_rows;
        static const c_param_def rows[] = {
            {param_type::Reference, "name_symbo", 0, 0, 0, 0, nullptr, nullptr},
            {param_type::Fp32, "mesh_bbox_min_x", 0, 0, -F_MAX, F_MAX, nullptr, nullptr},
            {param_type::Fp32, "mesh_bbox_min_y", 0, 0, -F_MAX, F_MAX, nullptr, nullptr},
            {param_type::Fp32, "mesh_bbox_min_z", 0, 0, -F_MAX, F_MAX, nullptr, nullptr},
            {param_type::Fp32, "mesh_bbox_max_x", 0, 0, -F_MAX, F_MAX, nullptr, nullptr},
            {param_type::Fp32, "mesh_bbox_max_y", 0, 0, -F_MAX, F_MAX, nullptr, nullptr},
            {param_type::Fp32, "mesh_bbox_max_z", 0, 0, -F_MAX, F_MAX, nullptr, nullptr},
            {param_type::Bool, "fbx_loaded", 0, 0, 0, 1, nullptr, nullptr},
            {param_type::Int32, "mesh_index", 0, 0, 0, 100, nullptr, nullptr},
        };
        param_init_with(rows, (INT32)std::size(rows));
    }
    static c_factory_base* get_factory()
    {
        static c_factory<test_source> f("bdd_test_field_source", c_bdd::get_factory(), "Test field source",
                                        "test_field_source", "");
        return &f;
    }
    void param_attach() override
    {
        if (_params.data == nullptr)
            return;
        attach_name_param();
        for (INT32 i = 0; i < 6; ++i)
            _params.get_param(1 + i)->value = &box[i];
        _params.get_param(7)->value = &fbx_loaded;
        _params.get_param(8)->value = &mesh_index;
    }
    INT32 get_point_nb() override { return points.empty() ? -1 : (INT32)(points.size() / 3); }
    FLOAT32* get_points() override { return points.empty() ? nullptr : points.data(); }
    FLOAT32* get_normals() override { return normals.empty() ? nullptr : normals.data(); }

    void set_box(FLOAT32 x0, FLOAT32 y0, FLOAT32 z0, FLOAT32 x1, FLOAT32 y1, FLOAT32 z1)
    {
        const FLOAT32 b[6] = {x0, y0, z0, x1, y1, z1};
        std::memcpy(box, b, sizeof box);
    }
    void add(FLOAT32 x, FLOAT32 y, FLOAT32 z, FLOAT32 nx, FLOAT32 ny, FLOAT32 nz)
    {
        points.insert(points.end(), {x, y, z});
        normals.insert(normals.end(), {nx, ny, nz});
    }

    FLOAT32 box[6] = {0, 0, 0, 0, 0, 0};
    bool fbx_loaded = false;
    INT32 mesh_index = 0;
    std::vector<FLOAT32> points, normals;
};

// A bare module without the bounding-box rows.
class bare_source : public c_bdd {
public:
    bare_source() : c_bdd(get_factory()) {}
    static c_factory_base* get_factory()
    {
        static c_factory<bare_source> f("bdd_test_bare_source", c_bdd::get_factory(), "Test bare source",
                                        "test_bare_source", "");
        return &f;
    }
};

const std::string FOLDER = "Media/Ostera/Distance_fields/";

class FieldGene : public files_test::temp_folder_test {
protected:
    void SetUp() override
    {
        files_test::temp_folder_test::SetUp();
        // The fields folder is two levels above the default directory.
        std::filesystem::create_directories(at("run/here"));
        ASSERT_EQ(chdir(at("run/here").c_str()), 0);
        object_model_start();
    }
    void TearDown() override
    {
        object_model_stop();
        files_test::temp_folder_test::TearDown();
    }
    // A field generator and a source named "src" it follows.
    c_bdd_field_gene* make_field(const char* name = "field")
    {
        auto* f = new c_bdd_field_gene();
        f->_params.get_param(0)->set_value_str(name);
        return f;
    }
    test_source* make_source(const char* name = "src")
    {
        auto* s = new test_source();
        s->_params.get_param(0)->set_value_str(name);
        return s;
    }
    std::string file_of(const char* name) const { return at(FOLDER + name + ".bin"); }
};

// Squared distance in the grid's own arithmetic.
FLOAT32 dist2(const FLOAT32 c[3], const FLOAT32 p[3])
{
    FLOAT32 d2 = 0;
    for (int a = 0; a < 3; ++a)
        d2 += (c[a] - p[a]) * (c[a] - p[a]);
    return d2;
}

// A grid 4 x 4 x 4 from 98 to 102 on every axis, far from the room.
void compute_far(c_bdd_field_gene* f, test_source* s)
{
    s->set_box(100, 100, 100, 100, 100, 100);
    f->precision = 1;
    f->source = s;
    const FLOAT32 id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    f->compute_bounds(s->box, s->box + 3, id);
    f->compute();
}

}  // namespace

// The unit's file reader is made during static initialisation with the
// field generator's factory, counted as a live object from then on: asking
// for it makes no object (a case run first or alone shows a reader made at
// its first use).
TEST(FieldGeneStatics, FileReaderIsMadeAtProgramStart)
{
    const INT32 created = c_obj::nb_created.load();
    const INT32 live = c_obj::nb.load();
    const c_file_io& reader = c_bdd_field_gene::file_reader();
    EXPECT_EQ(c_obj::nb_created.load(), created);
    EXPECT_EQ(c_obj::nb.load(), live);
    EXPECT_EQ(&reader, &c_bdd_field_gene::file_reader()) << "one reader for every field generator";
}

TEST_F(FieldGene, OnePointAwayFromTheRoomGivesEveryCellItsSignedSquaredDistance)
{
    auto* f = make_field();
    auto* s = make_source();
    s->add(99.3f, 100.2f, 100.6f, 0, 0, 1);
    compute_far(f, s);
    ASSERT_EQ(f->nx, 4);
    ASSERT_EQ(f->ny, 4);
    ASSERT_EQ(f->nz, 4);
    EXPECT_EQ(f->origin[0], 98.f);
    EXPECT_EQ(f->size[2], 4.f);
    const FLOAT32 P[3] = {99.3f, 100.2f, 100.6f};
    int negative = 0;
    for (int k = 0; k < 4; ++k)
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i) {
                FLOAT32 c[3];
                f->get_cell_pos(i, j, k, c);
                EXPECT_EQ(c[0], 98.f + i);
                const FLOAT32 want = c[2] - P[2] < 0 ? -dist2(c, P) : dist2(c, P);
                EXPECT_EQ(f->cell_value(i, j, k), want) << i << " " << j << " " << k;
                negative += want < 0;
            }
    EXPECT_EQ(negative, 3 * 16);  // z = 98, 99, 100 lie below the point
}

TEST_F(FieldGene, WithoutPointsOnlyWallsAndTheFarValueRemain)
{
    auto* f = make_field();
    auto* s = make_source();
    s->set_box(-1, -1, -1, 1, 1, 1);
    f->precision = 1;
    f->source = s;
    const FLOAT32 id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    f->compute_bounds(s->box, s->box + 3, id);
    f->compute();
    ASSERT_EQ(f->nx, 6);
    EXPECT_EQ(f->origin[0], -3.f);
    struct cell_case {
        int i, j, k;
        FLOAT32 want;
    };
    const FLOAT32 D = 3.9975f;
    const cell_case cases[] = {
        {3, 3, 3, 0.f},                          // (0, 0, 0): on the floor plane, +0
        {0, 0, 0, c_bdd_field_gene::FAR_VALUE},  // x < 0: no wall applies
        {4, 4, 5, -1.f},                         // (1, 1, 2): the floor is nearest, inside
        {4, 0, 3, 9.f},                          // (1, -3, 0): below the floor, outside
        {5, 5, 3, -4.f},                         // (2, 2, 0): the floor before the side walls
        {5, 4, 0, -(D - 3) * (D - 3)},           // (2, 1, -3): the side wall at -D, inside
    };
    for (const cell_case& c : cases) {
        const FLOAT32 v = f->cell_value(c.i, c.j, c.k);
        EXPECT_NEAR(v, c.want, std::fabs(c.want) * 1e-5f) << c.i << " " << c.j << " " << c.k;
    }
    EXPECT_FALSE(std::signbit(f->cell_value(3, 3, 3)));
}

TEST_F(FieldGene, ATieKeepsTheFirstContribution)
{
    for (const bool swap : {false, true}) {
        auto* f = make_field();
        auto* s = make_source();
        // Both at 0.5 from the cell (100, 99, 99); their normals give
        // opposite signs there.
        const FLOAT32 a[3] = {99.5f, 99, 99}, b[3] = {100.5f, 99, 99};
        const FLOAT32* first = swap ? b : a;
        const FLOAT32* second = swap ? a : b;
        s->add(first[0], first[1], first[2], 1, 0, 0);
        s->add(second[0], second[1], second[2], 1, 0, 0);
        compute_far(f, s);
        EXPECT_EQ(f->cell_value(2, 1, 1), swap ? -0.25f : 0.25f);
        delete f;
        delete s;
    }
}

TEST_F(FieldGene, SizingPrecisionZeroAndCapacityThatOnlyGrows)
{
    auto* f = make_field();
    const FLOAT32 id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // A box giving a size of 0.05 on each axis.
    const FLOAT32 lo[3] = {0, 0, 0}, hi[3] = {-3.95f, -3.95f, -3.95f};
    f->precision = 0;
    f->compute_bounds(lo, hi, id);
    EXPECT_EQ(f->precision, 0.01f);
    EXPECT_FLOAT_EQ((FLOAT32)f->_params.get_param_by_name("precision")->get_value_as_double(), 0.01f);
    EXPECT_EQ(f->nx, (int)std::ceil(f->size[0] / 0.01f));

    const FLOAT32 m[3] = {0, 0, 0};
    f->precision = 1;
    f->compute_bounds(m, m, id);
    EXPECT_EQ(f->nx, 4);
    EXPECT_EQ(f->capacity, 125);  // 5 x 5 x 5 cells before: the arrays stay
    f->precision = 0.5f;
    f->compute_bounds(m, m, id);
    EXPECT_EQ(f->nx, 8);
    EXPECT_EQ(f->capacity, 512);  // grown
    f->precision = 2;
    f->compute_bounds(m, m, id);
    EXPECT_EQ(f->nx, 2);
    EXPECT_EQ(f->capacity, 512);  // the larger capacity stays
    f->compute();
    for (INT64 c = 8; c < 512; ++c)
        EXPECT_EQ(f->cells[c], c_bdd_field_gene::FAR_VALUE);  // every capacity cell is reset
}

TEST_F(FieldGene, SamplersInsideAndOutsideTheBox)
{
    auto* f = make_field();
    auto* s = make_source();
    s->add(99.3f, 100.2f, 100.6f, 0, 0, 1);
    compute_far(f, s);
    // At a cell position the sample is the cell.
    const FLOAT32 at_cell[3] = {99, 100, 101};
    EXPECT_EQ(f->get_distance(at_cell), f->cell_value(1, 2, 3));
    // Half way between two cells along x, the mean.
    const FLOAT32 half[3] = {99.5f, 100, 101};
    EXPECT_FLOAT_EQ(f->get_distance(half), (f->cell_value(1, 2, 3) + f->cell_value(2, 2, 3)) / 2);
    // Beyond the box: the value at the clamped border, and no gradient.
    for (const FLOAT32 x : {150.f, -50.f}) {
        const FLOAT32 out[3] = {x, 100, 101};
        EXPECT_EQ(f->get_distance(out), f->cell_value(x > 100 ? 3 : 0, 2, 3)) << x;
        FLOAT32 g[3] = {7, 7, 7};
        f->get_gradient(out, g);
        EXPECT_EQ(g[0], 0.f);
        EXPECT_EQ(g[1], 0.f);
        EXPECT_EQ(g[2], 0.f);
        EXPECT_FALSE(f->is_inside(out));
    }
    const FLOAT32 corner[3] = {102, 102, 102};
    EXPECT_TRUE(f->is_inside(corner));  // both bounds count
    // The cell gradient: central inside, one-sided at the borders.
    FLOAT32 g[3];
    f->get_cell_gradient(1, 2, 3, g);
    EXPECT_EQ(g[0], (f->cell_value(2, 2, 3) - f->cell_value(0, 2, 3)) / 2);
    EXPECT_EQ(g[2], (f->cell_value(1, 2, 3) - f->cell_value(1, 2, 2)) / 2);
    f->get_cell_gradient(0, 0, 0, g);
    EXPECT_EQ(g[0], (f->cell_value(1, 0, 0) - f->cell_value(0, 0, 0)) / 2);
    // At a cell position the gradient is the cell's.
    FLOAT32 at[3];
    f->get_gradient(at_cell, at);
    f->get_cell_gradient(1, 2, 3, g);
    EXPECT_EQ(at[0], g[0]);
    // The nearest cell rounds and clamps.
    INT32 n[3];
    const FLOAT32 p[3] = {99.5f, 99.4f, -1000};
    f->get_nearest_cell(p, n);
    EXPECT_EQ(n[0], 2);
    EXPECT_EQ(n[1], 1);
    EXPECT_EQ(n[2], 0);
}

TEST_F(FieldGene, StepLengthFollowsTheThresholds)
{
    auto* f = make_field();
    auto* s = make_source();
    s->add(99.3f, 100.2f, 100.6f, 0, 0, 1);
    compute_far(f, s);
    f->max_threshold = 2;
    f->min_threshold = 0.5f;
    f->decay_factor = 2;
    f->scale = 0.125f;
    const FLOAT32 at[3] = {99, 100, 101};  // value 0.09 + 0.04 + 0.16 = 0.29: below min
    EXPECT_EQ(f->get_force(at), 0.125f);
    const FLOAT32 mid[3] = {100, 100, 101};  // 0.49 + 0.04 + 0.16 = 0.69
    const FLOAT32 P = f->get_distance(mid);
    EXPECT_FLOAT_EQ(f->get_force(mid), std::pow((2 - P) / 1.5f, 2.f) * P);
    const FLOAT32 far[3] = {101, 98, 101};  // 2.89 + 4.84 + 0.16, above max
    EXPECT_EQ(f->get_force(far), 0.f);
}

TEST_F(FieldGene, SpheresKeepTheNearestSurface)
{
    auto* f = make_field();
    const FLOAT32 c[3] = {100, 100, 100};
    f->add_sphere(c, 1);  // no grid yet: nothing
    EXPECT_EQ(f->cells, nullptr);
    auto* s = make_source();
    compute_far(f, s);  // no points: every cell far
    f->add_sphere(c, 0);
    for (INT64 i = 0; i < f->cell_count(); ++i)
        EXPECT_GE(f->cells[i], 0.f) << i;
    EXPECT_EQ(f->cell_value(1, 1, 1), 3.f);  // (99, 99, 99): squared distance 3
    // A sphere of radius 1.5 around the same centre: (99, 100, 100) is 0.5 inside.
    f->add_sphere(c, 1.5f);
    EXPECT_EQ(f->cell_value(1, 2, 2), -0.25f);
    EXPECT_EQ(f->cell_value(2, 2, 2), 0.f);  // the centre stays at the point-like 0
}

TEST_F(FieldGene, FileBytesMatchAHeaderWrittenByHand)
{
    auto* f = make_field("bytes");
    auto* s = make_source();
    s->add(99.3f, 100.2f, 100.6f, 0, 0, 1);
    compute_far(f, s);
    f->transform[12] = 0.5f;  // reaches the header only
    ASSERT_TRUE(f->save());
    const std::string bytes = files_test::read_bytes(file_of("bytes"));
    ASSERT_EQ(bytes.size(), 128u + 64 * 4);
    std::string want(128, '\0');
    auto put = [&](size_t at, const void* v, size_t n) { std::memcpy(&want[at], v, n); };
    const INT32 one = 1, n = 4;
    const INT64 data = 256;
    const FLOAT32 o = 98, sz = 4, id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5f, 0, 0, 1};
    put(0, &one, 4);
    put(4, &one, 4);
    put(8, &data, 8);
    for (int a = 0; a < 3; ++a) {
        put(16 + 4 * a, &n, 4);
        put(28 + 4 * a, &o, 4);
        put(40 + 4 * a, &sz, 4);
    }
    put(52, id, 64);
    EXPECT_EQ(bytes.substr(0, 128), want);
    for (INT64 c = 0; c < 64; ++c) {
        FLOAT32 v;
        std::memcpy(&v, bytes.data() + 128 + 4 * c, 4);
        EXPECT_EQ(v, f->cells[c]) << c;
    }
}

TEST_F(FieldGene, FilesLoadBackAlsoWithOtherLeadingWordsAndExtraBytes)
{
    auto* f = make_field("round");
    auto* s = make_source();
    s->add(99.3f, 100.2f, 100.6f, 0, 0, 1);
    compute_far(f, s);
    // A smaller computation: the file keeps the larger capacity.
    f->precision = 2;
    const FLOAT32 id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    f->compute_bounds(s->box, s->box + 3, id);
    f->compute();
    ASSERT_TRUE(f->save());
    std::string bytes = files_test::read_bytes(file_of("round"));
    for (int variant = 0; variant < 2; ++variant) {
        if (variant == 1) {
            const INT32 other = 77;
            std::memcpy(&bytes[0], &other, 4);
            std::memcpy(&bytes[4], &other, 4);
            bytes += "trailing bytes";
            files_test::write_bytes(file_of("round"), bytes);
        }
        auto* g = make_field("round");
        print_probe probe;
        g->update();
        EXPECT_TRUE(g->loaded) << variant;
        EXPECT_EQ(probe.count("failed"), 0);
        EXPECT_EQ(g->nx, 2);
        EXPECT_EQ(g->capacity, 64);
        EXPECT_EQ(g->prev_n[0], 2);
        EXPECT_EQ(g->origin[1], f->origin[1]);
        EXPECT_EQ(std::memcmp(g->cells, f->cells, 64 * 4), 0);
        delete g;
    }
}

TEST_F(FieldGene, MissingShortAndInconsistentFiles)
{
    auto* f = make_field("bad");
    {
        print_probe probe;
        f->update();
        f->update();
        EXPECT_FALSE(f->loaded);
        EXPECT_EQ(probe.lines().size(), 0u);  // a missing file is silent
    }
    std::filesystem::create_directories(at(FOLDER));
    // Header bytes by case: short file; data size 0; counts 0; cells
    // beyond the data; data cut short.
    auto header = [](INT64 data, INT32 n) {
        std::string h(128, '\0');
        std::memcpy(&h[8], &data, 8);
        for (int a = 0; a < 3; ++a)
            std::memcpy(&h[16 + 4 * a], &n, 4);
        return h;
    };
    const std::string cases[] = {
        std::string(100, '\0'),
        header(0, 1),
        header(8, 0) + std::string(8, '\0'),
        header(16, 2) + std::string(16, '\0'),
        header(32, 2),
    };
    for (const std::string& bytes : cases) {
        files_test::write_bytes(file_of("bad"), bytes);
        print_probe probe;
        f->update();
        f->update();
        EXPECT_FALSE(f->loaded);
        EXPECT_EQ(f->cells, nullptr);
        EXPECT_EQ(probe.count("failed to read saved file."), 2) << bytes.size();
    }
}

TEST_F(FieldGene, SavesThatFailAndNamesThatAreRefused)
{
    auto* f = make_field("nothing");
    {
        print_probe probe;
        EXPECT_FALSE(f->save());  // no grid
        EXPECT_EQ(probe.count("failed to save file."), 1);
    }
    auto* s = make_source();
    compute_far(f, s);
    // The folder is a plain file: the open fails.
    std::filesystem::create_directories(at("Media/Ostera"));
    files_test::write_bytes(at("Media/Ostera/Distance_fields"), "x");
    {
        print_probe probe;
        EXPECT_FALSE(f->save());
        EXPECT_EQ(probe.count("failed to save file."), 1);
    }
    std::filesystem::remove(at("Media/Ostera/Distance_fields"));
    // Twice in a row: the same file, silently.
    {
        print_probe probe;
        EXPECT_TRUE(f->save());
        EXPECT_TRUE(f->save());
        EXPECT_EQ(probe.lines().size(), 0u);
        EXPECT_TRUE(std::filesystem::exists(file_of("nothing")));
    }
    // An empty name: the folder text and ".bin".
    o_str name;
    f->_params.get_param(0)->set_value_str("");
    ASSERT_TRUE(f->file_name(name));
    EXPECT_STREQ(name.c_str(), "../../Media/Ostera/Distance_fields/.bin");
    // Names that would leave the folder are refused, for saving and loading.
    for (const char* bad : {"../../../escape", "a/b", "a\\b", ".."}) {
        f->_params.get_param(0)->set_value_str(bad);
        print_probe probe;
        EXPECT_FALSE(f->save()) << bad;
        EXPECT_FALSE(f->load()) << bad;
        EXPECT_GE(probe.count("can't make a field file name"), 1) << bad;
    }
    EXPECT_FALSE(std::filesystem::exists(at("../escape.bin")));
}

TEST_F(FieldGene, UpdateSavesTheOldFieldFirstThenComputesAndReloads)
{
    auto* f = make_field("order");
    auto* s = make_source();
    s->add(99.3f, 100.2f, 100.6f, 0, 0, 1);
    s->set_box(100, 100, 100, 100, 100, 100);
    f->_params.get_param_by_name("bdd_src")->set_value_str("src");
    f->precision = 1;
    f->compute_trig = true;
    f->update();
    EXPECT_EQ(f->source, s);
    EXPECT_FALSE(f->compute_trig);
    ASSERT_EQ(f->nx, 4);
    EXPECT_FALSE(f->loaded);  // a computation is not a load
    // Compute and save in one frame: the 4-cell field is what the file gets.
    f->precision = 2;
    f->compute_trig = true;
    f->save_mesh = true;
    f->update();
    EXPECT_FALSE(f->save_mesh);
    EXPECT_EQ(f->nx, 2);
    const std::string bytes = files_test::read_bytes(file_of("order"));
    ASSERT_GE(bytes.size(), 128u);
    INT32 nx_saved = 0;
    std::memcpy(&nx_saved, bytes.data() + 16, 4);
    EXPECT_EQ(nx_saved, 4);
    // The next update loads it back, since none was loaded.
    f->update();
    EXPECT_TRUE(f->loaded);
    EXPECT_EQ(f->nx, 4);
}

// Each refused request says why; the print layer (off in this program)
// counts the repeats in the running program.
TEST_F(FieldGene, SourceFollowsItsNameAndMissingSourcesAreToldAtEachRequest)
{
    auto* f = make_field("follow");
    auto* s = make_source();
    f->_params.get_param_by_name("bdd_src")->set_value_str("src");
    f->update();
    EXPECT_EQ(f->source, s);
    EXPECT_EQ(f->_params.get_param_by_name("bdd_src")->more->get_attached_obj(), s);
    s->_params.get_param(0)->set_value_str("renamed");
    f->update();
    EXPECT_EQ(f->source, nullptr);
    {
        print_probe probe;
        f->compute_trig = true;
        f->update();
        f->compute_trig = true;
        f->update();
        EXPECT_EQ(probe.count("no source module"), 2);
        EXPECT_EQ(f->cells, nullptr);
    }
    auto* b = new bare_source();
    b->_name_symbo.set("bare");
    f->_params.get_param_by_name("bdd_src")->set_value_str("bare");
    f->update();
    ASSERT_EQ(f->source, b);
    {
        print_probe probe;
        f->compute_trig = true;
        f->update();
        f->compute_trig = true;
        f->update();
        EXPECT_EQ(probe.count("has no bounding box"), 2);
        EXPECT_EQ(f->cells, nullptr);
    }
    // A source deleted meanwhile is forgotten at the next update.
    delete b;
    f->update();
    EXPECT_EQ(f->source, nullptr);
    EXPECT_EQ(f->_params.get_param_by_name("bdd_src")->more->get_attached_obj(), nullptr);
    // Drawing before any grid draws nothing and does not fail.
    f->draw_on = true;
    f->draw();
}

// Last: the X headers define short names.
#include "gol/core/gl_test_context.h"

// Cells and trails on a real context, read back through feedback, with the
// client arrays and with immediate calls.
TEST_F(FieldGene, CellsAndTrailsAreDrawnAsTheyAsk)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    qgl::glEnableClientState(GL_VERTEX_ARRAY);
    GOL::state_cache.vertex_array = true;
    const bool saved_avoid = GOL::vertex_call_avoid;
    auto* f = make_field();
    auto* s = make_source();
    // Before any grid, nothing is drawn.
    f->draw_on = true;
    int before = 0;
    for (const fb_prim& p : feedback_capture([&] { f->draw(); }))
        before += (int)p.v.size();
    EXPECT_EQ(before, 0);
    // A grid from -2 to 2 around one point at the origin.
    s->add(0, 0, 0, 0, 0, 1);
    f->precision = 1;
    f->source = s;
    const FLOAT32 id[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    f->compute_bounds(s->box, s->box + 3, id);
    f->compute();
    ASSERT_EQ(f->cell_count(), 64);
    auto count = [&](int token) {
        int n = 0;
        for (const fb_prim& p : feedback_capture([&] { f->draw(); }))
            n += p.token == token;
        return n;
    };
    for (const bool arrays : {true, false}) {
        GOL::vertex_call_avoid = arrays;
        f->draw_on = false;
        EXPECT_EQ(count(GL_POINT_TOKEN), 0);
        f->draw_on = true;
        f->draw_particle = false;
        EXPECT_EQ(count(GL_POINT_TOKEN), 64) << arrays;
        // Green inside, blue outside, red from the threshold.
        for (int i = 0, n = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                for (int k = 0; k < 4; ++k, ++n) {
                    const FLOAT32 v = f->cell_value(i, j, k);
                    const FLOAT32* c = f->colours + 3 * n;
                    EXPECT_EQ(c[0], std::fmin(f->max_threshold / std::fabs(v), 1.f));
                    EXPECT_EQ(c[1], v < 0 ? 1.f : 0.f);
                    EXPECT_EQ(c[2], v > 0 ? 1.f : 0.f);
                }
        // Trails: one segment each, one trail every draw_count thousand points.
        f->draw_particle = true;
        f->draw_steps = 1;
        s->points.clear();
        s->normals.clear();
        for (int p = 0; p < 25; ++p)
            s->add(-1 + 0.05f * p, 0.5f, 0.5f, 0, 0, 0);
        struct trail_case {
            FLOAT32 draw_count;
            int trails;
        };
        for (const trail_case& c : {trail_case{0, 3}, trail_case{2, 1}, trail_case{0.004f, 7}}) {
            f->draw_count = c.draw_count;
            EXPECT_EQ(count(GL_LINE_TOKEN), c.trails) << c.draw_count << " " << arrays;
        }
        // A trail that leaves the grid at once still draws its one segment.
        s->points = {3.5f, 0, 0};
        s->normals = {0, 0, 0};
        f->draw_steps = 5;
        f->draw_count = 1;
        EXPECT_EQ(count(GL_LINE_TOKEN), 1);
        f->draw_steps = 0;
        EXPECT_EQ(count(GL_LINE_TOKEN), 0);
        // Without a source, no trails.
        f->source = nullptr;
        f->draw_steps = 1;
        EXPECT_EQ(count(GL_LINE_TOKEN), 0);
        f->source = s;
    }
    GOL::vertex_call_avoid = saved_avoid;
    GOL::state_cache = GOL::state_cache_rec();
}
