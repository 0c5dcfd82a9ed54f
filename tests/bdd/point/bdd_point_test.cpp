// The points module: its 62 rows, the dot lines it sends (DOT_ON, DOT,
// DOT_OFF, DOTS_INFO with its skip count), the missing-dot messages, the
// sample limit and the motion filter, the trax slots with their default
// positions, the time-to-live reset, and the current-module reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <string>
#include <vector>

#include "base/clock.h"
#include "gol/core/color_cache.h"
#include "gol/core/gl_dispatch.h"
#include "bdd/bdd_multiple.h"
#include "bdd/point/point_modules.h"
#include "object/object_model_fixture.h"
#include "object/params.h"

namespace {

std::vector<std::pair<INT32, std::string>> sent;

class Points : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        // The counter's frequency, as the program reads it at start.
        ASSERT_TRUE(clock_check_frequency());
        saved = bdd_point_osc_service;
        sent.clear();
        // A recorder in place of the network's side: what would be sent.
        bdd_point_osc_service.add_text = [](INT32 d, C_PCHAR t) { sent.emplace_back(d, t); };
        bdd_point_osc_service.flush_own = nullptr;
    }
    void TearDown() override
    {
        bdd_point_osc_service = saved;
        sent.clear();
        object_model_test::TearDown();
        EXPECT_EQ(c_bdd_point::current, nullptr);
    }
    c_bdd_point* make() { return c_obj_ui::obj_new<c_bdd_point>(c_root::root); }
    bdd_point_osc_services saved;
};

TEST_F(Points, TableHasItsRows)
{
    c_bdd_point* m = make();
    EXPECT_EQ(m->_params.nb, c_bdd_point::PARAM_NB);
    struct row { const char* name; INT32 index; };
    const row rows[] = {{"origin_x", 3}, {"net_send_filtered", 17}, {"limit_acceleration", 23},
                        {"net_send_analyse_skip_nb", 36}, {"draw_multiple_raw", 46}, {"tracking_file", 48},
                        {"trax_default_y", 57}, {"points_frame_nb_max", 61}};
    for (const row& r : rows)
        EXPECT_EQ(m->_params.get_index_by_name(r.name), r.index) << r.name;
    // net_receive starts on, so update switches net_send off.
    m->net_send = true;
    m->update();
    EXPECT_FALSE(m->net_send);
    delete m;
}

TEST_F(Points, DotLinesAndMissingDots)
{
    c_bdd_point* m = make();
    m->net_receive = false;
    m->net_send = true;
    const FLOAT32 p[3] = {0.5f, 0.25f, 0};
    m->set_dot(7, p, 3);
    m->set_dot(7, p, 3);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0], std::make_pair(1, std::string("DOT_ON 7 0.50 0.25")));
    EXPECT_EQ(sent[1], std::make_pair(1, std::string("DOT 7 0.50 0.25 3.00")));
    testing::internal::CaptureStdout();
    m->delete_dot(9);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("bdd_point can find dot to delete"), std::string::npos) << out;
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[2].second, "DOT_OFF 9");
    m->delete_dot(7);
    EXPECT_EQ(sent.back().second, "DOT_OFF 7");
    EXPECT_TRUE(m->dots.empty());
    EXPECT_EQ(m->free_dots.size(), 1u);
    delete m;
}

TEST_F(Points, SamplesAreLimitedAndFollowTheRawPathWithoutFilter)
{
    c_bdd_point* m = make();
    m->sample_nb_max = 64;
    for (INT32 i = 0; i < 65; ++i) {
        const FLOAT32 p[3] = {(FLOAT32)i, 0, 0};
        m->set_dot(1, p, 0);
    }
    const c_dot* d = m->dots.at(1);
    ASSERT_EQ(d->samples.size(), 64u);
    // Newest first: 64 down to 1; the sample of 0 is gone.
    EXPECT_EQ(d->samples.front().raw[0], 64.f);
    EXPECT_EQ(d->samples.back().raw[0], 1.f);
    // Without the filter the filtered path is the raw one (a sample with
    // the same counter as the one before repeats its filtered position).
    for (const st_dot_sample& s : d->samples) {
        if (s.time != d->samples.back().time) {
            EXPECT_NEAR(s.filtered[0], s.raw[0], 1e-3) << s.raw[0];
        }
    }
    delete m;
}

TEST_F(Points, TraxSlotsAndTheirDefaults)
{
    c_bdd_point* m = make();
    m->trax_default_y = 0.75f;
    FLOAT32 out[3];
    c_bdd_point::get_dot_pos(out, 0, true);
    EXPECT_EQ(out[0], FLT_MAX) << "no current module yet";
    m->update();
    struct slot_case { INT32 slot; FLOAT32 x; };
    for (const slot_case& c : {slot_case{3, -2.5f}, slot_case{-1, 3.5f}, slot_case{16, -4.f}}) {
        c_bdd_point::get_dot_pos(out, c.slot, true);
        EXPECT_EQ(out[0], c.x) << c.slot;
        EXPECT_EQ(out[1], 0.75f) << c.slot;
        EXPECT_EQ(out[2], 0.f) << c.slot;
    }
    // Sixteen dots fill the slots; slot -1 reads slot 15, the seventeenth
    // has no slot.
    for (INT32 id = 1; id <= 17; ++id) {
        const FLOAT32 p[3] = {(FLOAT32)id, 1, 0};
        m->set_dot(id, p, 0);
    }
    c_bdd_point::get_dot_pos(out, -1, false);
    EXPECT_EQ(out[0], 16.f);
    EXPECT_EQ(m->trax_slots[15], 16);
    m->delete_dot(16);
    EXPECT_EQ(m->trax_slots[15], 0);
    EXPECT_EQ(m->find_trax_slot(), 0);
    delete m;
    EXPECT_EQ(c_bdd_point::current, nullptr) << "the reference goes with its module";
}

TEST_F(Points, AnalysisSendsEveryThirdLine)
{
    c_bdd_point* m = make();
    m->analyse_active = true;
    m->net_send_analyse = true;
    m->net_send_analyse_skip_nb = 2;
    for (INT32 i = 0; i < 9; ++i)
        m->update();
    std::vector<std::string> lines;
    for (const auto& s : sent) {
        EXPECT_EQ(s.first, 2);
        lines.push_back(s.second);
    }
    const std::vector<std::string> want = {"DOTS_INFO 3 0 0 0.00 0.00 0.00", "DOTS_INFO 6 0 0 0.00 0.00 0.00",
                                           "DOTS_INFO 9 0 0 0.00 0.00 0.00"};
    EXPECT_EQ(lines, want);
    EXPECT_EQ(m->speed_min, FLT_MAX);
    EXPECT_EQ(m->speed_max, 0.f);
    delete m;
}

TEST_F(Points, AStaleDotResetsAllDots)
{
    c_bdd_point* m = make();
    const FLOAT32 p[3] = {0, 0, 0};
    m->set_dot(1, p, 0);
    m->set_dot(2, p, 0);
    m->time_to_live = 2;
    // Dot 2 last set three seconds ago.
    m->dots.at(2)->last_time -= static_cast<INT64>(3 * clock_frequency);
    m->update();
    EXPECT_TRUE(m->dots.empty());
    EXPECT_EQ(m->free_dots.size(), 2u);
    // A random point needs a dot.
    FLOAT32 xyz[3], v[3];
    EXPECT_FALSE(m->get_random_point_and_speed(xyz, v, 0));
    m->set_dot(5, p, 0);
    EXPECT_TRUE(m->get_random_point_and_speed(xyz, v, 0));
    delete m;
}

TEST_F(Points, FilterLimitsAndMovingState)
{
    c_bdd_point* m = make();
    m->filter_active = true;
    m->limit_dist = 0.1f;
    m->limit_speed = 1e9f;
    m->limit_acceleration = 1e18f;
    m->inter = 0.5f;
    m->speed_start_threshold = 0;
    m->speed_start_count = 0;
    const FLOAT32 a[3] = {0, 0, 0}, b[3] = {10, 0, 0};
    m->set_dot(1, a, 0);
    c_dot* d = m->dots.at(1);
    // The next sample a whole second later: the step is cut to 0.1, then
    // halved.
    d->samples.front().time -= static_cast<INT64>(clock_frequency);
    m->set_dot(1, b, 0);
    EXPECT_NEAR(d->samples.front().filtered[0], 0.05f, 1e-4);
    EXPECT_GT(d->samples.front().speed, 0.f);
    // A speed above the start threshold and a start count of 0: moving.
    EXPECT_EQ(d->moving, 1);
    EXPECT_EQ(d->samples.front().moving, 1);
    delete m;
}

std::vector<GLenum> point_begins;
INT32 point_vertices = 0;
void APIENTRY point_begin(GLenum mode) { point_begins.push_back(mode); }
void APIENTRY point_end() {}
void APIENTRY point_vertex(const GLfloat*) { ++point_vertices; }
void APIENTRY point_size(GLfloat) {}

TEST_F(Points, TrailsOfTheRecentSamples)
{
    const auto table = qgl::table;
    FLOAT32 colour[4];
    std::memcpy(colour, gl_color_cache, sizeof colour);
    qgl::table.glBegin = &point_begin;
    qgl::table.glEnd = &point_end;
    qgl::table.glVertex3fv = &point_vertex;
    qgl::table.glPointSize = &point_size;
    point_begins.clear();
    point_vertices = 0;
    c_bdd_point* m = make();
    for (INT32 i = 0; i < 5; ++i) {
        const FLOAT32 p[3] = {(FLOAT32)i, 0, 0};
        m->set_dot(3, p, 0);
    }
    // The two oldest samples are older than time_interval (1 s).
    c_dot* d = m->dots.at(3);
    d->samples[3].time -= 2 * static_cast<INT64>(clock_frequency);
    d->samples[4].time -= 3 * static_cast<INT64>(clock_frequency);
    m->draw_single();
    EXPECT_EQ(m->get_point_nb(), 1);
    EXPECT_EQ(point_begins, std::vector<GLenum>{GL_LINE_STRIP}) << "raw lines only by default";
    EXPECT_EQ(point_vertices, 3);
    qgl::table = table;
    std::memcpy(gl_color_cache, colour, sizeof colour);
    delete m;
}

// Each dot is one copy of the multiple node, numbered from the dot's id,
// at its shown position with its speed (or, raw, its value) fourth.
TEST_F(Points, CopiesOfTheMultipleNodeAreNumberedByDotId)
{
    static std::vector<std::pair<INT32, std::vector<FLOAT32>>> copies;
    static INT32 chosen = -1;
    static int node_mark = 0;
    const bdd_multiple_services saved_multiple = bdd_multiple_service;
    bdd_multiple_service = {};
    bdd_multiple_service.node = []() -> void* { return &node_mark; };
    bdd_multiple_service.select_instance = [](void*, INT32 id) { chosen = id; };
    bdd_multiple_service.draw_instance = [](void*, const FLOAT32* p) {
        copies.emplace_back(chosen, std::vector<FLOAT32>{p[0], p[1], p[2], p[3]});
        chosen = -1;
    };
    c_bdd_point* m = make();
    m->origin[0] = 1;
    const FLOAT32 a[3] = {2, 3, 0}, b[3] = {-1, 0, 4};
    m->set_dot(7, a, 0.5f);
    m->set_dot(42, b, 0.25f);
    struct copy_case {
        bool raw;
        std::vector<std::pair<INT32, std::vector<FLOAT32>>> want;
    };
    const copy_case cases[] = {
        {false, {{7, {3, 3, 0, 0}}, {42, {0, 0, 4, 0}}}},
        {true, {{7, {3, 3, 0, 0.5f}}, {42, {0, 0, 4, 0.25f}}}},
    };
    for (const copy_case& c : cases) {
        copies.clear();
        m->draw_multiple_raw = c.raw;
        m->draw_multiple();
        std::sort(copies.begin(), copies.end());
        EXPECT_EQ(copies, c.want) << "raw " << c.raw;
    }
    bdd_multiple_service = saved_multiple;
    delete m;
}

}  // namespace
