// The blob receivers: the abstract base and the blob module, its list of
// blobs added and cleared, its sources, its copies, and the blobs seen as
// points.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "bdd/bdd_factory.h"
#include "bdd/point/bdd_blob.h"
#include "object/factory.h"
#include "object/param.h"
#include "object/object_model_fixture.h"

namespace {
class Blob : public object_model_test {};
}  // namespace

TEST_F(Blob, ClassesAndBlobList)
{
    EXPECT_FALSE(c_bdd_blob_base::get_factory()->is_concrete());
    EXPECT_EQ(c_bdd_blob::get_factory()->super, c_bdd_blob_base::get_factory());
    EXPECT_TRUE(c_bdd_blob::get_factory()->is_a("bdd_multiple"));
    c_bdd_blob* m = c_obj_ui::obj_new<c_bdd_blob>(c_root::root);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->get_blob_nb(), 0);
    m->add_blob(5, 10, 20, 4, 2);
    EXPECT_TRUE(m->added);
    ASSERT_EQ(m->get_blob_nb(), 1);
    const c_blob* b = m->get_blob(0);
    EXPECT_EQ(b->id, 5);
    EXPECT_EQ(b->x_min, 8.f);
    EXPECT_EQ(b->x_max, 12.f);
    EXPECT_EQ(b->y_min, 19.f);
    EXPECT_EQ(b->y_max, 21.f);
    EXPECT_TRUE(b->contour.points.empty());
    // Blob centres are the points; outside them there is none.
    FLOAT32 p[3];
    EXPECT_EQ(m->get_point_and_id(p, 0), 5);
    EXPECT_EQ(p[0], 10.f);
    EXPECT_EQ(p[1], 20.f);
    EXPECT_EQ(m->get_point_pt(1), nullptr);
    EXPECT_EQ(m->get_point_and_id(p, -1), 0);
    m->update();
    EXPECT_FALSE(m->added);
    m->clear_blobs();
    EXPECT_EQ(m->get_blob_nb(), 0);
}

// The network rows reach the module's values, and are bounded.
TEST_F(Blob, NetworkRows)
{
    c_bdd_blob* m = c_obj_ui::obj_new<c_bdd_blob>(c_root::root);
    ASSERT_NE(m, nullptr);
    struct row_case {
        const char* name;
        double initial;
        double asked;
        double kept;
        const void* value;
    };
    const row_case cases[] = {
        {"net_received", 0, 1, 1, &m->net_received},
        {"net_send", 0, 1, 1, &m->net_send},
        {"net_link", 0, 40, 16, &m->net_link},
        {"net_channel", 1, 0, 1, &m->net_channel},
        {"net_channel_sub", 1, 500, 128, &m->net_channel_sub},
    };
    for (const row_case& c : cases) {
        c_param* p = m->_params.get_param_by_name(c.name);
        ASSERT_NE(p, nullptr) << c.name;
        EXPECT_EQ(p->value, c.value) << c.name;
        EXPECT_EQ(p->get_value_as_double(), c.initial) << c.name;
        p->set_value_num_from_double(c.asked);
        EXPECT_EQ(p->get_value_as_double(), c.kept) << c.name;
    }
    delete m;
}

// Without the network side plugged a module holds nothing of it, and its
// update still keeps or empties the list: blobs a script added since the last
// update stay for that update only.
TEST_F(Blob, UpdateWithoutNetwork)
{
    const bdd_blob_net_services saved = bdd_blob_net_service;
    bdd_blob_net_service = {};
    c_bdd_blob* m = c_obj_ui::obj_new<c_bdd_blob>(c_root::root);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->net, nullptr);
    EXPECT_EQ(m->senders, nullptr);
    m->net_send = m->net_received = true;
    struct step {
        INT32 added;  // blobs added before the update
        INT32 after;  // blobs after it
    };
    // Blobs added before each update, and blobs after it: a list kept by an
    // add grows with the next adds, and empties at the first update without.
    const step steps[] = {{0, 0}, {2, 2}, {0, 0}, {1, 1}, {3, 4}, {0, 0}, {0, 0}};
    INT32 id = 0;
    for (const step& s : steps) {
        for (INT32 i = 0; i < s.added; i++)
            m->add_blob(id++, 0.5f, 0.5f, 0.1f, 0.1f);
        m->update();
        EXPECT_EQ(m->blob_nb, s.after) << id;
        EXPECT_EQ(m->get_blob_nb(), s.after) << id;
        EXPECT_FALSE(m->added);
    }
    EXPECT_EQ(m->get_blob(-1), nullptr);
    EXPECT_EQ(m->get_blob(0), nullptr);
    delete m;
    bdd_blob_net_service = saved;
}

namespace {

// A blob source that hands one blob per call and logs who was asked.
std::vector<const void*> asked_log;

class blob_source : public c_bdd {
public:
    blob_source() : c_bdd(get_factory()) { param_init_with(nullptr, 0); }
    static c_factory_base* get_factory()
    {
        static c_factory<blob_source> factory("bdd_test_blob_source", c_bdd::get_factory(), "Test Blob Source",
                                              "test_blob_source", nullptr);
        return &factory;
    }
    void transfer_blobs_to(c_bdd* destination, C_PCHAR) override
    {
        asked_log.push_back(this);
        destination->take_blob(id, 1, 2, 0.5f, 1.5f, 1.75f, 2.25f);
    }
    INT32 id = 0;
};

}  // namespace

// Sources are asked once per update whatever their registrations, in
// ascending address order, and a destroyed one is never asked.
TEST_F(Blob, SourcesAskedOnceInAddressOrder)
{
    asked_log.clear();
    c_bdd_blob* m = c_obj_ui::obj_new<c_bdd_blob>(c_root::root);
    ASSERT_NE(m, nullptr);
    blob_source* a = new blob_source;
    blob_source* b = new blob_source;
    a->id = 1;
    b->id = 2;
    blob_source* low = a < b ? a : b;
    blob_source* high = a < b ? b : a;
    m->add_source(high);
    m->add_source(low);
    m->add_source(high);
    m->update();
    ASSERT_EQ(asked_log.size(), 2u);
    EXPECT_EQ(asked_log[0], low);
    EXPECT_EQ(asked_log[1], high);
    ASSERT_EQ(m->blob_nb, 2);
    EXPECT_EQ(m->get_blob(0)->id, low->id);
    EXPECT_TRUE(m->get_blob(1)->valid);
    EXPECT_FLOAT_EQ(m->get_blob(1)->width(), 1.f);
    EXPECT_TRUE(m->get_sources().empty());
    // A registration lasts one update.
    asked_log.clear();
    m->update();
    EXPECT_TRUE(asked_log.empty());
    EXPECT_EQ(m->blob_nb, 0);
    // A source destroyed after registering leaves the set at once.
    m->add_source(a);
    m->add_source(b);
    delete a;
    EXPECT_EQ(m->get_sources().size(), 1u);
    m->update();
    ASSERT_EQ(asked_log.size(), 1u);
    EXPECT_EQ(asked_log[0], b);
    delete b;
    delete m;
    asked_log.clear();
}

// add_blob gives a valid box around its centre for one update; the reset
// trigger drops it and clears both flags.
TEST_F(Blob, AddedBlobLivesOneUpdateAndResetDropsIt)
{
    c_bdd_blob* m = c_obj_ui::obj_new<c_bdd_blob>(c_root::root);
    ASSERT_NE(m, nullptr);
    m->add_blob(7, 0.5f, 0.25f, 0.2f, 0.1f);
    m->update();
    ASSERT_EQ(m->blob_nb, 1);
    const c_blob* b = m->get_blob(0);
    EXPECT_EQ(b->id, 7);
    EXPECT_TRUE(b->valid);
    EXPECT_FLOAT_EQ(b->x_min, 0.4f);
    EXPECT_FLOAT_EQ(b->x_max, 0.6f);
    EXPECT_FLOAT_EQ(b->y_min, 0.2f);
    EXPECT_FLOAT_EQ(b->y_max, 0.3f);
    EXPECT_EQ(b->area, 0.f);
    EXPECT_EQ(b->fiducial, 0);
    const FLOAT32* points = m->get_points();
    ASSERT_NE(points, nullptr);
    EXPECT_EQ(points[0], 0.5f);
    EXPECT_EQ(points[1], 0.25f);
    EXPECT_EQ(points[2], 0.f);
    m->update();
    EXPECT_EQ(m->blob_nb, 0);
    EXPECT_EQ(m->get_points(), nullptr);

    m->add_blob(7, 0.5f, 0.25f, 0.2f, 0.1f);
    c_param* trig = m->_params.get_param_by_name("blob_reset_trig");
    ASSERT_NE(trig, nullptr);
    trig->set_value_num_from_double(1);
    m->update();
    EXPECT_EQ(m->blob_nb, 0);
    EXPECT_FALSE(m->reset_trig);
    EXPECT_FALSE(m->added);
    delete m;
}

// Jittered copies: originals first, then each original's copies; a stable
// jitter repeats, an unstable one moves; the range bounds the offset.
TEST_F(Blob, MultiplyCopies)
{
    c_bdd_blob* m = c_obj_ui::obj_new<c_bdd_blob>(c_root::root);
    ASSERT_NE(m, nullptr);
    const UINT32 saved_state = c_bdd_blob::jitter_state();
    struct multiply_case {
        INT32 nb;
        FLOAT32 range_x;
        bool unstable;
    };
    const multiply_case cases[] = {{3, 0.125f, false}, {3, 0.125f, true}, {16, 4.f, true}, {2, 4.f, false}};
    for (const multiply_case& c : cases) {
        m->multiply = true;
        m->multiply_nb = c.nb;
        m->multiply_range_x = c.range_x;
        m->multiply_unstable = c.unstable;
        std::vector<FLOAT32> first_x;
        for (INT32 round = 0; round < 2; round++) {
            m->add_blob(1, 0.f, 0.f, 0.2f, 0.1f);
            m->add_blob(2, 1.f, 1.f, 0.4f, 0.2f);
            m->update();
            ASSERT_EQ(m->blob_nb, 2 + 2 * c.nb) << c.nb;
            EXPECT_EQ(m->get_blob(0)->id, 1);
            EXPECT_EQ(m->get_blob(1)->id, 2);
            std::vector<FLOAT32> xs;
            for (INT32 i = 0; i < 2 * c.nb; i++) {
                const c_blob* copy = m->get_blob(2 + i);
                const c_blob* original = m->get_blob(i < c.nb ? 0 : 1);
                EXPECT_EQ(copy->id, original->id);
                EXPECT_LE(std::fabs(copy->x - original->x), c.range_x * 0.25f + 1e-6f);
                EXPECT_NEAR(copy->width(), original->width(), 1e-6f);
                xs.push_back(copy->x);
            }
            if (round == 0)
                first_x = xs;
            else if (c.unstable)
                EXPECT_NE(first_x, xs) << c.nb;
            else
                EXPECT_EQ(first_x, xs) << c.nb;
            m->update();  // nothing added: the list empties
            EXPECT_EQ(m->blob_nb, 0);
        }
    }
    c_bdd_blob::set_jitter_state(saved_state);
    delete m;
}

// A list kept by add_blob drops what the last update derived from it, so
// repeated adds with copies on don't compound.
TEST_F(Blob, KeptListDropsDerivedBlobs)
{
    c_bdd_blob* m = c_obj_ui::obj_new<c_bdd_blob>(c_root::root);
    ASSERT_NE(m, nullptr);
    m->multiply = true;
    m->multiply_nb = 2;
    // Blobs added before each update and the count after it.
    const std::pair<INT32, INT32> steps[] = {{1, 3}, {1, 6}, {1, 9}, {0, 0}};
    for (const auto& [adds, after] : steps) {
        for (INT32 i = 0; i < adds; i++)
            m->add_blob(i, 0, 0, 1, 1);
        m->update();
        EXPECT_EQ(m->blob_nb, after) << adds;
    }
    delete m;
}

// The rows of the module, their kinds and bounds.
TEST_F(Blob, ParameterRows)
{
    c_bdd_blob* m = c_obj_ui::obj_new<c_bdd_blob>(c_root::root);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->_params.nb, c_bdd_blob::PARAM_NB);
    struct row_case {
        const char* name;
        double initial;
        double asked;
        double kept;
    };
    const row_case cases[] = {
        {"multiply_nb", 1, 5000, 1024},      {"multiply_range_x", 0.125, 9, 4}, {"multiply_range_y", 0.125, -1, 0},
        {"multiply_unstable", 1, 0, 0},      {"bounding_draw_size_factor", 1, 3, 3},
        {"center_z", 0, -2.5, -2.5},         {"blob_reset_trig", 0, 1, 1},
    };
    for (const row_case& c : cases) {
        c_param* p = m->_params.get_param_by_name(c.name);
        ASSERT_NE(p, nullptr) << c.name;
        EXPECT_EQ(p->get_value_as_double(), c.initial) << c.name;
        p->set_value_num_from_double(c.asked);
        EXPECT_EQ(p->get_value_as_double(), c.kept) << c.name;
    }
    EXPECT_EQ(m->offset[2], -2.5f);
    EXPECT_EQ(m->ellipse_segments, 12);
    delete m;
}

// The layer's multiple node draws one copy per blob, sized by the blob's box
// and the module's size rows, its instance chosen by the blob's id; the
// module's own drawing never falls back to the base's.
TEST_F(Blob, CopiesPerBlobSizedByTheRows)
{
    static std::vector<std::vector<FLOAT32>> drawn;
    static std::vector<INT32> chosen;
    drawn.clear();
    chosen.clear();
    static int node_mark = 0;
    const bdd_multiple_services saved = bdd_multiple_service;
    bdd_multiple_service = {};
    bdd_multiple_service.node = []() -> void* { return &node_mark; };
    bdd_multiple_service.select_instance = [](void*, INT32 id) { chosen.push_back(id); };
    bdd_multiple_service.draw_instance_sized = [](void*, const FLOAT32* p, const FLOAT32* s) {
        drawn.push_back({p[0], p[1], p[2], s[0], s[1], s[2]});
    };
    c_bdd_blob* m = c_obj_ui::obj_new<c_bdd_blob>(c_root::root);
    ASSERT_NE(m, nullptr);
    m->_params.get_param_by_name("bounding_draw_size_factor")->set_value_num_from_double(2);
    m->_params.get_param_by_name("bounding_draw_size_min")->set_value_num_from_double(0.3);
    m->_params.get_param_by_name("center_x")->set_value_num_from_double(1);
    m->add_blob(7, 0.5f, 0.25f, 0.2f, 0.1f);
    m->add_blob(8, 0, 0, 1, 1);
    m->update();
    m->draw_multiple();
    m->draw_single();  // nothing to draw with every draw row off
    bdd_multiple_service = saved;
    EXPECT_EQ(m->draw_single_base_calls, 0);
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(chosen, (std::vector<INT32>{7, 8}));
    // x moved by center_x; the size 0.2 x 2 = 0.4, the height 0.1 x 2 = 0.2
    // raised to the least size 0.3; z the node's own (1 without sizes).
    const std::vector<FLOAT32> first = {1.5f, 0.25f, 0, 0.4f, 0.3f, 1};
    for (size_t k = 0; k < first.size(); k++)
        EXPECT_NEAR(drawn[0][k], first[k], 1e-6f) << k;
    EXPECT_NEAR(drawn[1][3], 2, 1e-6f);
    delete m;
}
