// The names ring and the ring network with the data grid child the program
// plugs at start: the installation tables (counts, starting values, ranges),
// the ring's phases, the names read from "nom1.csv" (rows past a short table
// empty, a missing table told), the ring network's random links flat on y 0
// and its line without a names module; the data grid's read.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "bdd/bdd.h"
#include "bdd/bdd_multiple.h"
#include "bdd/hardware/bdd_datagrid.h"
#include "bdd/object/bdd_tex2d.h"
#include "bdd/point/point_modules.h"
#include "common/case_folder.h"
#include "object/factory.h"
#include "object/param.h"
// After the parameter types: the GL fixture brings the X headers' macros.
#include "draw/draw_gl_fixture.h"
#include "draw/feedback_capture.h"

namespace {

// The process's folder moved into a case folder for the scope.
class folder_scope {
public:
    explicit folder_scope(const std::string& to)
    {
        char here[4096];
        if (::getcwd(here, sizeof here))
            back_ = here;
        ok_ = ::chdir(to.c_str()) == 0;
    }
    ~folder_scope()
    {
        if (!back_.empty() && ::chdir(back_.c_str()) != 0)
            ADD_FAILURE() << "could not return to " << back_;
    }
    bool ok() const { return ok_; }

private:
    std::string back_;
    bool ok_ = false;
};

class NamesRing : public DrawGl {
protected:
    void SetUp() override
    {
        DrawGl::SetUp();
        ASSERT_NE(c_bdd::ensure_base(), nullptr);
        saved_grid = bdd_names_grid_service;
        saved_layer = bdd_layer_service;
        saved_time = c_bdd_point_network::time_source;
        bdd_datagrid_plug();
        c_bdd_point_network::time_source = [] { return 0.0; };
        bdd_layer_service.primitive = []() -> UINT32 { return GL_POINTS; };
    }
    void TearDown() override
    {
        c_bdd_point_network::time_source = saved_time;
        bdd_layer_service = saved_layer;
        bdd_names_grid_service = saved_grid;
        c_bdd::release_base();
        DrawGl::TearDown();
    }
    static c_bdd_dravik_2003tm* names() { return static_cast<c_bdd_dravik_2003tm*>(c_bdd_dravik_2003tm::get_factory()->create()); }
    bdd_names_grid_services saved_grid;
    bdd_layer_services saved_layer;
    FLOAT64 (*saved_time)() = nullptr;
};

TEST_F(NamesRing, InstallationTables)
{
    qvk_test::case_folder folder;
    folder_scope in(folder.str());
    ASSERT_TRUE(in.ok());
    c_bdd_dravik_2003tm* n = names();
    auto* r = static_cast<c_bdd_point_network_2003tm*>(c_bdd_point_network_2003tm::get_factory()->create());
    ASSERT_NE(n, nullptr);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(n->_params.nb, c_bdd_dravik_2003tm::PARAM_NB);
    EXPECT_EQ(r->_params.nb, c_bdd_point_network_2003tm::PARAM_NB);
    EXPECT_EQ(n->point_nb, 1);
    EXPECT_EQ(n->font_type, 2);
    for (FLOAT32 v : {n->gain, n->bias, n->speed_gain, n->speed_bias})
        EXPECT_EQ(v, 0.5f);
    EXPECT_EQ(r->seed, 8888);
    EXPECT_EQ(r->nb, 1);
    EXPECT_EQ(r->size_min, 0.01f);
    EXPECT_EQ(r->size_max, 0.01f);
    const struct {
        c_obj_ui* obj;
        const char* row;
        double asked, kept;
    } clamps[] = {{n, "point_nb", 5000, 4096},   {r, "nb", 40000, 32768},     {n, "gain", 1, 0.99999f},
                  {n, "bias", 0, 0.00001f},      {n, "speed_gain", 2, 0.99999f}, {n, "speed_bias", -1, 0.00001f},
                  {r, "size_gain", 1, 0.99999f}, {r, "size_bias", 0, 0.00001f}};
    for (const auto& c : clamps) {
        c_param* p = c.obj->_params.get_param_by_name(c.row);
        ASSERT_NE(p, nullptr) << c.row;
        p->set_value_num_from_double(c.asked);
        const double v = p->get_type() == param_type::Int32 ? *static_cast<INT32*>(p->value)
                                                            : *static_cast<FLOAT32*>(p->value);
        EXPECT_FLOAT_EQ(static_cast<FLOAT32>(v), static_cast<FLOAT32>(c.kept)) << c.row;
    }
    delete r;
    delete n;
}

TEST_F(NamesRing, PhasesNamesAndAMissingTable)
{
    qvk_test::case_folder folder;
    folder_scope in(folder.str());
    ASSERT_TRUE(in.ok());
    {
        testing::internal::CaptureStdout();
        c_bdd_dravik_2003tm* none = names();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("c_bdd_datagrid no file nom1.csv"), std::string::npos) << out;
        EXPECT_STREQ(none->name_at(0, 0), "");
        delete none;
    }
    std::ofstream("nom1.csv") << "Ada,Lovelace\nAlan,Turing\n";
    c_bdd_dravik_2003tm* n = names();
    EXPECT_STREQ(n->name_at(0, 0), "Ada");
    EXPECT_STREQ(n->name_at(1, 1), "Turing");
    EXPECT_STREQ(n->name_at(0, 2), "") << "a row past the table";
    EXPECT_STREQ(n->name_at(2, 0), "") << "a column past the table";
    n->point_nb = 4;
    n->speed_min = n->speed_max = 0;
    n->update();
    for (INT32 i = 0; i < 4; i++)
        EXPECT_FLOAT_EQ(n->phases[i], 0.25f * static_cast<FLOAT32>(i)) << i;
    EXPECT_EQ(c_bdd_dravik_2003tm::cur, n);
    // Radius 1 about the origin: phase 0.25 is a quarter turn round.
    EXPECT_NEAR(n->current[3 + 0], 1, 1e-4);
    EXPECT_NEAR(n->current[3 + 2], 0, 1e-4);
    delete n;
    EXPECT_EQ(c_bdd_dravik_2003tm::cur, nullptr) << "cleared with the module";
}

TEST_F(NamesRing, RingNetworkLinksRandomPointsFlatOnY0)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    qvk_test::case_folder folder;
    folder_scope in(folder.str());
    ASSERT_TRUE(in.ok());
    auto* r = static_cast<c_bdd_point_network_2003tm*>(c_bdd_point_network_2003tm::get_factory()->create());
    testing::internal::CaptureStdout();
    r->draw_single();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("No bdd_dravik_cur."), std::string::npos) << out;

    c_bdd_dravik_2003tm* n = names();
    n->point_nb = 8;
    n->center[1] = 2;  // every ring point at y 2
    n->update();
    r->nb = 6;
    r->connect_dist_max = 0;
    r->update();
    const std::vector<fb_prim> prims = feedback_capture([&] { r->draw_single(); });
    EXPECT_EQ(prims.size(), 24u) << "six ribbons of four points";
    for (const fb_prim& p : prims)
        EXPECT_NEAR(p.v[0].y, 0, 0.2);
    // Phase links: a close phase within reach, flattened.
    r->connect_dist_max = 10;
    r->connect_angle_max = 0.2f;
    r->connect_try_max = 8;
    c_rand_lin rand;
    r->table[0] = -1;
    const INT32 t = r->strand_target(0, 0, n->current, n->phases, 8, rand);
    EXPECT_EQ(t, 1) << "the next point, an eighth of a turn on";
    EXPECT_EQ(n->current[1], 0) << "connect_use_y off: the examined points' y set to 0";
    delete n;
    delete r;
}

// The instances the names module hands the multiple node: position and
// sizes of each.
std::vector<std::vector<FLOAT32>> instances;
int node_stand_in = 0;

TEST_F(NamesRing, NamesDrawOneInstanceAPointOnTheFloorScaledByHeight)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    qvk_test::case_folder folder;
    folder_scope in(folder.str());
    ASSERT_TRUE(in.ok());
    std::ofstream("nom1.csv") << "Ada,Lovelace\n";
    const bdd_multiple_services saved = bdd_multiple_service;
    instances.clear();
    bdd_multiple_service = bdd_multiple_services();
    bdd_multiple_service.node = []() -> void* { return &node_stand_in; };
    bdd_multiple_service.sizes = [](void*, FLOAT32* sizes, INT32* axis) {
        sizes[0] = 2, sizes[1] = 3, sizes[2] = 4;
        *axis = 1;
    };
    bdd_multiple_service.draw_instance_sized = [](void*, const FLOAT32* p, const FLOAT32* s) {
        instances.push_back({p[0], p[1], p[2], s[0], s[1], s[2]});
    };
    c_bdd_dravik_2003tm* n = names();
    n->point_nb = 3;
    n->center[1] = 0.5f;
    n->update();
    n->draw_multiple();
    ASSERT_EQ(instances.size(), 3u);
    for (size_t i = 0; i < 3; i++) {
        EXPECT_EQ(instances[i][1], 0) << "on the floor";
        EXPECT_FLOAT_EQ(instances[i][3], 2 * 0.5f);
        EXPECT_FLOAT_EQ(instances[i][4], 1);
        EXPECT_FLOAT_EQ(instances[i][5], 3 * 0.5f);
    }
    EXPECT_FLOAT_EQ(instances[0][0], n->current[0]) << "the first point first";
    delete n;
    bdd_multiple_service = saved;
}

// The ring bends by the layer's deformer node; the names drawn at its
// points do not: the node is off for the names' draw and on again after.
bool names_suspended = false;
int names_bent_while_suspended = 0;
int names_bent = 0;

TEST_F(NamesRing, NamesAreDrawnWithTheDeformerNodeOff)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    qvk_test::case_folder folder;
    folder_scope in(folder.str());
    ASSERT_TRUE(in.ok());
    std::ofstream("nom1.csv") << "Ada,Lovelace\n";
    names_suspended = false;
    names_bent_while_suspended = names_bent = 0;
    bdd_layer_service.deform = [](FLOAT32* dst, const FLOAT32* src, INT32 count) -> bool {
        if (names_suspended) {
            names_bent_while_suspended++;
            return false;
        }
        names_bent++;
        for (INT32 i = 0; i < 3 * count; i++)
            dst[i] = src[i] + 1;
        return true;
    };
    bdd_layer_service.deform_suspend = [](bool suspended) { names_suspended = suspended; };
    c_bdd_dravik_2003tm* n = names();
    n->point_nb = 2;
    n->update();
    EXPECT_EQ(names_bent, 1) << "the ring itself is bent";
    ASSERT_NE(n->text, nullptr);
    n->draw_multiple();
    EXPECT_GE(names_bent_while_suspended, 2) << "each name's update asked while the node was off";
    EXPECT_EQ(names_bent, 1) << "nothing bent during the names' draw";
    EXPECT_FALSE(n->text->deformed);
    EXPECT_FALSE(names_suspended) << "the node is on again after the draw";
    delete n;
}

TEST_F(NamesRing, DataGridReadsItsFile)
{
    qvk_test::case_folder folder;
    const std::string path = folder.at("grid.csv");
    std::ofstream(path) << "a;b\tc\r\n1,5;2\n";
    auto* g = static_cast<c_bdd_datagrid*>(c_bdd_datagrid::get_factory()->create());
    g->data_filename.set(path.c_str());
    ASSERT_EQ(g->read("test"), 0);
    ASSERT_EQ(g->rows.size(), 2u);
    EXPECT_EQ(g->get_cell(2, 0), "c");
    EXPECT_EQ(g->get_cell(0, 1), "1,5") << "a comma is no separator while comma_is_separator is off";
    g->comma_is_separator = true;
    ASSERT_EQ(g->read("test"), 0);
    EXPECT_EQ(g->get_cell(1, 1), "5");
    EXPECT_EQ(g->data_load_count, 2);
    g->data_filename.set(folder.at("none.csv").c_str());
    EXPECT_EQ(g->read("test"), -1);
    delete g;
}

}  // namespace
