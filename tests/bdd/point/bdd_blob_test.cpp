// The blob receivers: the abstract base and the blob module, its list of
// blobs added and cleared, and the blobs seen as points.
#include <gtest/gtest.h>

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
    EXPECT_TRUE(m->changed);
    ASSERT_EQ(m->get_blob_nb(), 1);
    const c_blob* b = m->get_blob(0);
    EXPECT_EQ(b->id, 5);
    EXPECT_EQ(b->x_min, 8.f);
    EXPECT_EQ(b->x_max, 12.f);
    EXPECT_EQ(b->y_min, 19.f);
    EXPECT_EQ(b->y_max, 21.f);
    EXPECT_TRUE(b->outline.empty());
    // Blob centres are the points; outside them there is none.
    FLOAT32 p[3];
    EXPECT_EQ(m->get_point_and_id(p, 0), 5);
    EXPECT_EQ(p[0], 10.f);
    EXPECT_EQ(p[1], 20.f);
    EXPECT_EQ(m->get_point_pt(1), nullptr);
    EXPECT_EQ(m->get_point_and_id(p, -1), 0);
    m->update();
    EXPECT_FALSE(m->changed);
    m->clear_blob();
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
        EXPECT_FALSE(m->changed);
    }
    EXPECT_EQ(m->get_blob(-1), nullptr);
    EXPECT_EQ(m->get_blob(0), nullptr);
    delete m;
    bdd_blob_net_service = saved;
}
