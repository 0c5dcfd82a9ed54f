// The deformer node: its parameters (switches, one row per deformer bound
// to the branch's enable entry and shown under its class), the kept list
// and the ready flag, the chain and the src_fixed sum, the field, the split
// of large arrays over workers, the shared scratch block, the references
// cur / prev / ui, and its file with the deformers' own files.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/parallel.h"
#include "base/print_probe.h"
#include "bdd/deformer/def_node.h"
#include "bdd/deformer/def_transform.h"
#include "bdd/deformer/def_wrap.h"
#include "files/file_test_fixture.h"
#include "object/cpu.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"
#include "object/param_focus.h"
#include "object/row_binding_check.h"

namespace {

// A deformer that records the ranges it is given and the thread, and adds
// 1 to x. Its update counts; it can refuse to be split.
class probe_deformer : public c_deformer {
public:
    probe_deformer() : c_deformer(get_factory()) { _active = 1; }
    static c_factory_base* get_factory()
    {
        static c_factory<probe_deformer> f("def_test_probe", c_deformer::get_factory(), "Test probe", "def", nullptr);
        return &f;
    }
    void update() override
    {
        updates++;
        ready = want_ready;
    }
    void apply(const FLOAT32* src, FLOAT32* dst, INT32 count) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            ranges.push_back(count);
            threads.push_back(std::this_thread::get_id());
        }
        for (INT32 i = 0; i < 3 * count; i++)
            dst[i] = src[i] + (i % 3 == 0 ? 1.f : 0.f);
    }
    bool splittable() const override { return may_split; }

    std::mutex mutex;
    std::vector<INT32> ranges;
    std::vector<std::thread::id> threads;
    INT32 updates = 0;
    bool want_ready = true;
    bool may_split = true;
};

class DefNode : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        saved_parallel_ = use_parallel;
        c_def_node::cur = c_def_node::prev = c_def_node::ui = nullptr;
        node_ = c_obj_ui::obj_new<c_def_node>(nullptr);
    }
    void TearDown() override
    {
        delete node_;
        use_parallel = saved_parallel_;
        if (g_cpu)
            c_cpu::c_free();
        object_model_test::TearDown();
    }
    c_param* row(INT32 i) { return node_->_params.get_param(i); }
    c_def_tra* translation(FLOAT32 x, FLOAT32 y, FLOAT32 z)
    {
        c_def_tra* t = new c_def_tra();
        t->_active = 1;
        t->axe = 2;  // pair (X, Y)
        t->tra_u = x, t->tra_v = y, t->tra_axe = z;
        return t;
    }
    c_def_scale* scale(FLOAT32 f)
    {
        c_def_scale* s = new c_def_scale();
        s->_active = 1;
        s->scale_u = s->scale_v = s->scale_axe = 1;
        s->scale_factor = f;
        return s;
    }
    // Logical processors seen by the split.
    void logical(UINT32 n)
    {
        if (g_cpu == nullptr)
            c_cpu::c_init();
        ASSERT_NE(g_cpu, nullptr);
        g_cpu->internal.logical_processors = n;
    }

    c_def_node* node_ = nullptr;
    bool saved_parallel_ = false;
};

}  // namespace

TEST_F(DefNode, NewNodeRows)
{
    ASSERT_NE(node_, nullptr);
    ASSERT_NE(node_->get_param_header(), nullptr);
    EXPECT_EQ(node_->_params.nb, c_def_node::PARAM_NB);
    EXPECT_EQ(node_->_params.nb_used, 4);
    const char* const names[] = {"active", "name_symbo", "src_fixed", "parallel", "def_00", "def_15"};
    const INT32 at[] = {0, 1, 2, 3, 4, 19};
    for (INT32 i = 0; i < 6; i++)
        EXPECT_STREQ(row(at[i])->get_name(), names[i]) << "row " << at[i];
    // A new node is active, chains its deformers and may split.
    EXPECT_EQ(node_->_active, 1);
    EXPECT_FALSE(node_->src_fixed);
    EXPECT_TRUE(node_->parallel);
    EXPECT_FALSE(node_->ready);
    EXPECT_EQ(row(0)->get_value_as_int32(), 1);
    EXPECT_EQ(row(2)->get_value_as_int32(), 0);
    EXPECT_EQ(row(3)->get_value_as_int32(), 1);
    // The factory chain: def_node, node_list_ui<deformer>, deformer.
    ASSERT_NE(node_->_factory->super, nullptr);
    EXPECT_STREQ(node_->_factory->super->class_name.c_str(), "node_list_ui<deformer>");
    EXPECT_EQ(node_->_factory->super->super, c_deformer::get_factory());
    EXPECT_STREQ(c_deformer::get_factory()->class_name.c_str(), "deformer");
}

// The rows the node adds to a list's: their count, their descriptions and
// their binding from a given parameter index.
TEST_F(DefNode, ExtraRowsOfTheNode)
{
    ASSERT_NE(node_, nullptr);
    EXPECT_EQ(node_->extra_param_count(), 2);
    struct extra_row {
        const char* name;
        FLOAT32 def, ina;
        void* storage;
    };
    const extra_row rows[] = {{"src_fixed", 1, 0, &node_->src_fixed}, {"parallel", 0, 1, &node_->parallel}};
    std::vector<c_param_def> written(3, c_param_def(param_type::Int32, "untouched", 5, 5, 5, 5));
    EXPECT_EQ(node_->extra_param_describe(written.data()), written.data() + 2);
    EXPECT_STREQ(written[2].name.c_str(), "untouched");
    for (INT32 k = 0; k < 2; k++)
        node_->_params.get_param(2 + k)->value = nullptr;
    INT32 next = 2;
    node_->extra_param_bind(next);
    EXPECT_EQ(next, 4);
    for (INT32 k = 0; k < 2; k++) {
        SCOPED_TRACE(rows[k].name);
        EXPECT_STREQ(written[static_cast<size_t>(k)].name.c_str(), rows[k].name);
        EXPECT_EQ(written[static_cast<size_t>(k)].type & 0xFF, param_type::Bool);
        EXPECT_EQ(written[static_cast<size_t>(k)].def, rows[k].def);
        EXPECT_EQ(written[static_cast<size_t>(k)].ina, rows[k].ina);
        EXPECT_EQ(written[static_cast<size_t>(k)].min, 0);
        EXPECT_EQ(written[static_cast<size_t>(k)].max, 1);
        EXPECT_EQ(node_->_params.get_param(2 + k)->value, rows[k].storage);
    }
}

// Applying in place through a node reaches the form of the class built on it.
TEST_F(DefNode, InPlaceApplyIsTheClassOwn)
{
    struct counting_node : c_def_node {
        INT32 calls = 0;
        void apply_dst(FLOAT32* points, INT32 count) override
        {
            calls++;
            c_def_node::apply_dst(points, count);
        }
    };
    auto* node = new counting_node();
    FLOAT32 point[3] = {1, 2, 3};
    c_def_node& as_node = *node;
    as_node.apply_dst(point, 1);
    EXPECT_EQ(node->calls, 1);
    // Not ready: the point is left as it was.
    EXPECT_EQ(point[0], 1);
    EXPECT_EQ(point[2], 3);
    delete node;
}

// The first node of a fresh model is def_node_1.
TEST(DefNodeName, FirstNodeIsOne)
{
    object_model_start();
    const INT32 made = c_def_node::get_factory()->nb_obj_created;
    c_def_node* node = new c_def_node();
    EXPECT_EQ(std::string(node->get_label()), "def_node_" + std::to_string(made + 1));
    delete node;
    object_model_stop();
}

// The fixed rows show the members they are named after.
TEST_F(DefNode, FixedRowsShowTheirMembers)
{
    ASSERT_NE(node_, nullptr);
    const row_binding cases[] = {{"active", &node_->_active},
                                {"name_symbo", &node_->_name_symbo},
                                {"src_fixed", &node_->src_fixed},
                                {"parallel", &node_->parallel}};
    expect_rows_bound(node_->_params, cases);
}

TEST_F(DefNode, DeformerRowsFollowTheList)
{
    c_def_tra* a = translation(0, 0, 0);
    c_def_rot* b = new c_def_rot();
    node_->insert_deformer(0, a);
    node_->insert_deformer(0, b);
    EXPECT_EQ(node_->_params.nb_used, 6);
    EXPECT_EQ(a->_root, node_);
    // In order of application, each under its class, switched on.
    EXPECT_STREQ(row(4)->get_name(), "def_rot");
    EXPECT_STREQ(row(5)->get_name(), "def_tra");
    EXPECT_EQ(row(4)->get_value_as_int32(), 1);
    EXPECT_EQ(row(5)->get_value_as_int32(), 1);
    // The row switches its deformer: the branch's enable entry.
    row(5)->set_value_num_from_double(0);
    EXPECT_EQ(*node_->enable_entry(1), 0u);
    EXPECT_EQ(*node_->enable_entry(0), 1u);

    ASSERT_TRUE(node_->remove_deformer(0));
    EXPECT_EQ(node_->_params.nb_used, 5);
    EXPECT_STREQ(row(4)->get_name(), "def_tra");
    EXPECT_EQ(row(4)->get_value_as_int32(), 0) << "a keeps its switch";
    EXPECT_STREQ(row(5)->get_name(), "def_01");

    node_->delete_deformers();
    EXPECT_EQ(node_->_params.nb_used, 4);
    EXPECT_STREQ(row(4)->get_name(), "def_00");
}

// Ready: node active, and a child that is enabled, active and ready after
// its update; a child that is off is not even updated. The node becomes
// current also while inactive.
TEST_F(DefNode, ReadyFromTheKeptChildren)
{
    probe_deformer* d = new probe_deformer();
    node_->insert_deformer(0, d);
    struct ready_case {
        bool node_on, deformer_on, enabled, deformer_ready;
        bool want;
        bool updated;
    };
    const ready_case cases[] = {
        {true, true, true, true, true, true},    {false, true, true, true, false, false},
        {true, false, true, true, false, false}, {true, true, false, true, false, false},
        {true, true, true, false, false, true},
    };
    for (const ready_case& c : cases) {
        SCOPED_TRACE(std::to_string(c.node_on) + std::to_string(c.deformer_on) + std::to_string(c.enabled) +
                     std::to_string(c.deformer_ready));
        c_def_node::cur = nullptr;
        node_->_active = c.node_on;
        d->_active = c.deformer_on;
        d->want_ready = c.deformer_ready;
        row(4)->set_value_num_from_double(c.enabled ? 1 : 0);
        const INT32 before = d->updates;
        node_->update();
        EXPECT_EQ(node_->ready, c.want);
        EXPECT_EQ(d->updates - before, c.updated ? 1 : 0);
        EXPECT_EQ(c_def_node::cur, node_) << "current also while inactive";
    }
}

TEST_F(DefNode, NothingKeptLeavesTheOutputs)
{
    node_->update();
    ASSERT_FALSE(node_->ready);
    FLOAT32 src[3] = {1, 2, 3}, dst[3] = {7, 8, 9};
    c_def_node::apply(node_, dst, src, 1);
    EXPECT_EQ(dst[0], 7);
    c_def_node::apply_dst(node_, src, 1);
    EXPECT_EQ(src[0], 1);
    c_def_node::get_field(node_, dst, src, 1);
    EXPECT_EQ(dst[2], 9);
    c_def_node::apply(nullptr, dst, src, 1);
    EXPECT_EQ(dst[1], 8);
}

// Translation (1, 2, 3) then scale 2: chained B(A(p)), with src_fixed
// A(p) + B(p) - p; one kept deformer gives its own apply in both modes.
TEST_F(DefNode, ChainAndSourceFixed)
{
    node_->insert_deformer(0, translation(1, 2, 3));
    node_->insert_deformer(1, scale(2));
    struct mode_case {
        bool src_fixed;
        bool in_place;
        FLOAT32 want[3];
    };
    const mode_case cases[] = {
        {false, false, {4, 6, 8}}, {true, false, {3, 4, 5}}, {false, true, {4, 6, 8}}, {true, true, {3, 4, 5}}};
    for (const mode_case& c : cases) {
        node_->src_fixed = c.src_fixed;
        node_->update();
        ASSERT_TRUE(node_->ready);
        FLOAT32 src[3] = {1, 1, 1}, dst[3] = {0, 0, 0};
        if (c.in_place)
            c_def_node::apply_dst(node_, src, 1);
        else
            c_def_node::apply(node_, dst, src, 1);
        const FLOAT32* out = c.in_place ? src : dst;
        for (int k = 0; k < 3; k++)
            EXPECT_FLOAT_EQ(out[k], c.want[k]) << "src_fixed " << c.src_fixed << " in place " << c.in_place << " k " << k;
    }
    // One kept deformer: exactly its own apply.
    node_->remove_deformer(1);
    for (bool fixed : {false, true}) {
        node_->src_fixed = fixed;
        node_->update();
        FLOAT32 src[6] = {1, 1, 1, -2, 0.5f, 4}, dst[6] = {}, own[6] = {};
        c_def_node::apply(node_, dst, src, 2);
        static_cast<c_deformer*>(node_->get_deformer(0))->apply(src, own, 2);
        for (int k = 0; k < 6; k++)
            EXPECT_EQ(dst[k], own[k]) << fixed << " " << k;
    }
}

TEST_F(DefNode, FieldOfOneTranslation)
{
    node_->insert_deformer(0, translation(1, 2, 3));
    for (bool fixed : {false, true}) {
        node_->src_fixed = fixed;
        node_->update();
        const FLOAT32 src[9] = {0, 0, 0, 5, -1, 2, 100, 0.25f, -7};
        FLOAT32 field[9] = {};
        c_def_node::get_field(node_, field, src, 3);
        for (int i = 0; i < 3; i++)
            for (int k = 0; k < 3; k++)
                EXPECT_NEAR(field[3 * i + k], k + 1.f, 1e-5) << fixed << " point " << i << " k " << k;
    }
}

struct split_case {
    INT32 count;
    INT32 logical;
    std::vector<INT32> chunks;
};

TEST(DefNodeSplit, PlanRows)
{
    const split_case cases[] = {
        {1000, 8, {250, 250, 250, 250}}, {1003, 8, {250, 250, 250, 253}}, {256, 2, {256}},
        {1003, 1, {1003}},  // one logical processor: one chunk, no division by 0
        {1003, 0, {1003}},  {9, 3, {9}},
    };
    for (const split_case& c : cases) {
        const std::vector<c_def_node::chunk> plan = c_def_node::split_plan(c.count, c.logical);
        ASSERT_EQ(plan.size(), c.chunks.size()) << c.count << " on " << c.logical;
        INT32 next = 0;
        for (size_t j = 0; j < plan.size(); j++) {
            EXPECT_EQ(plan[j].first, next) << c.count << " chunk " << j;
            EXPECT_EQ(plan[j].count, c.chunks[j]) << c.count << " chunk " << j;
            next += plan[j].count;
        }
    }
}

// 255 points stay on the calling thread; 256 split into the chunks of the
// plan; off when parallel or use_parallel is off or a kept kind refuses.
TEST_F(DefNode, SplitsAboveTwoHundredFiftyFive)
{
    logical(8);
    use_parallel = true;
    probe_deformer* d = new probe_deformer();
    node_->insert_deformer(0, d);
    node_->update();
    struct run_case {
        INT32 count;
        bool parallel, use, may_split;
        std::vector<INT32> want;
    };
    const run_case cases[] = {
        {255, true, true, true, {255}},
        {256, true, true, true, {64, 64, 64, 64}},
        {1003, true, true, true, {250, 250, 250, 253}},
        {1003, false, true, true, {1003}},
        {1003, true, false, true, {1003}},
        {1003, true, true, false, {1003}},
    };
    for (const run_case& c : cases) {
        node_->parallel = c.parallel;
        use_parallel = c.use;
        d->may_split = c.may_split;
        d->ranges.clear();
        d->threads.clear();
        std::vector<FLOAT32> src(static_cast<size_t>(3 * c.count), 1.f), dst(src.size(), 0.f);
        c_def_node::apply(node_, dst.data(), src.data(), c.count);
        std::vector<INT32> got = d->ranges;
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.want) << c.count << " parallel " << c.parallel << " use " << c.use;
        if (c.want.size() == 1) {
            ASSERT_EQ(d->threads.size(), 1u);
            EXPECT_EQ(d->threads[0], std::this_thread::get_id()) << c.count;
        }
        for (size_t i = 0; i < dst.size(); i += 3)
            ASSERT_EQ(dst[i], 2.f) << c.count << " point " << i / 3;
    }
}

// apply_dst without src_fixed never splits; with it, it copies and may.
TEST_F(DefNode, ApplyDstSplitsOnlyWithSourceFixed)
{
    logical(8);
    use_parallel = true;
    probe_deformer* d = new probe_deformer();
    node_->insert_deformer(0, d);
    node_->update();
    for (bool fixed : {false, true}) {
        node_->src_fixed = fixed;
        d->ranges.clear();
        std::vector<FLOAT32> points(3 * 100000, 0.f);
        c_def_node::apply_dst(node_, points.data(), 100000);
        EXPECT_EQ(d->ranges.size(), fixed ? 4u : 1u) << fixed;
        EXPECT_EQ(points[3 * 99999], 1.f);
    }
}

TEST_F(DefNode, ScratchBlockGrowsAndGoesWithTheLastNode)
{
    node_->insert_deformer(0, translation(1, 0, 0));
    node_->src_fixed = true;
    node_->update();
    std::vector<FLOAT32> src(3 * 40, 0.f), dst(src.size());
    c_def_node::apply(node_, dst.data(), src.data(), 40);
    ASSERT_NE(c_def_node::scratch_block, nullptr);
    EXPECT_EQ(c_def_node::scratch_capacity, 40);
    EXPECT_EQ(c_def_node::src_copy, c_def_node::scratch_block + 120);
    c_def_node::apply(node_, dst.data(), src.data(), 10);
    EXPECT_EQ(c_def_node::scratch_capacity, 40) << "never shrinks";

    c_def_node* other = new c_def_node();
    delete other;
    EXPECT_NE(c_def_node::scratch_block, nullptr) << "a node is still alive";
    delete node_;
    node_ = nullptr;
    EXPECT_EQ(c_def_node::scratch_block, nullptr);
    EXPECT_EQ(c_def_node::scratch_capacity, 0);
    EXPECT_EQ(c_def_node::src_copy, nullptr);

    node_ = new c_def_node();
    node_->insert_deformer(0, translation(1, 0, 0));
    node_->src_fixed = true;
    node_->update();
    c_def_node::apply(node_, dst.data(), src.data(), 5);
    EXPECT_NE(c_def_node::scratch_block, nullptr);
    EXPECT_EQ(dst[0], 1.f);
}

// A deformer deleted on its own leaves the branch and the kept list.
TEST_F(DefNode, DeletedDeformerLeavesTheKeptList)
{
    c_def_tra* t = translation(1, 0, 0);
    node_->insert_deformer(0, t);
    node_->update();
    ASSERT_TRUE(node_->ready);
    delete t;
    EXPECT_EQ(node_->deformer_count(), 0);
    EXPECT_TRUE(node_->active_list.empty());
    EXPECT_FALSE(node_->ready);
    FLOAT32 p[3] = {0, 0, 0};
    c_def_node::apply_dst(node_, p, 1);
    EXPECT_EQ(p[0], 0.f);
}

namespace {

// Whether the object with this id still lives at its slot.
bool lives(const c_obj_ui* obj, UINT32 id)
{
    return obj_table_get(id & OBJ_INDEX_MASK) == obj && obj->_id == id;
}

}  // namespace

// A node deletes its own deformers (inserted, or moved in and held by
// nobody) on each route that deletes them; a deformer another owner holds is
// only let go: out of the branch and the kept list, no parent, still held by
// its owner, which deletes it.
TEST_F(DefNode, DeformersAnotherOwnerHoldsAreLeftToIt)
{
    enum class route { remove_each, delete_all, node_deleted };
    const route routes[] = {route::remove_each, route::delete_all, route::node_deleted};
    for (route r : routes) {
        SCOPED_TRACE(static_cast<int>(r));
        c_def_node* node = c_obj_ui::obj_new<c_def_node>(nullptr);
        c_def_rot* owner = new c_def_rot();
        c_def_tra* held = translation(1, 0, 0);
        owner->hold(held);
        held->set_root(node);
        c_def_tra* inserted = translation(0, 1, 0);
        node->insert_deformer(0, inserted);
        c_def_tra* free_child = translation(0, 0, 1);
        free_child->set_root(node);
        node->update();
        ASSERT_EQ(node->active_list.size(), 3u);
        const UINT32 held_id = held->_id;
        const UINT32 inserted_id = inserted->_id;
        const UINT32 free_id = free_child->_id;
        if (r == route::remove_each) {
            while (node->deformer_count() > 0)
                ASSERT_TRUE(node->remove_deformer(0));
            EXPECT_TRUE(node->active_list.empty());
        } else if (r == route::delete_all) {
            node->delete_deformers();
            EXPECT_TRUE(node->active_list.empty());
        } else {
            delete node;
            node = nullptr;
        }
        EXPECT_FALSE(lives(inserted, inserted_id));
        EXPECT_FALSE(lives(free_child, free_id));
        ASSERT_TRUE(lives(held, held_id));
        EXPECT_EQ(held->_root, nullptr);
        EXPECT_EQ(held->get_holder(), owner);
        if (node) {
            EXPECT_EQ(node->deformer_count(), 0);
            delete node;
        }
        delete held;
        delete owner;
    }
}

TEST_F(DefNode, CurrentAndPrevious)
{
    c_def_node* b = new c_def_node();
    node_->update();
    b->update();
    EXPECT_EQ(c_def_node::cur, b);
    EXPECT_EQ(c_def_node::prev, node_);
    c_def_node::ui = b;
    delete b;
    EXPECT_EQ(c_def_node::cur, nullptr);
    EXPECT_EQ(c_def_node::ui, nullptr);
    EXPECT_EQ(c_def_node::prev, node_);
}

TEST_F(DefNode, IndexCurModuloAndOnRemoval)
{
    for (int i = 0; i < 3; i++)
        node_->insert_deformer(i, translation(0, 0, 0));
    node_->set_index_cur(-1);
    EXPECT_EQ(node_->index_cur, 2);
    node_->set_index_cur(4);
    EXPECT_EQ(node_->index_cur, 1);
    node_->remove_deformer(0);
    EXPECT_EQ(node_->index_cur, 0) << "above the removed one: one down";
    node_->index_cur = 1;
    node_->remove_deformer(1);
    EXPECT_EQ(node_->index_cur, 0) << "the last one removed while current";
}

TEST_F(DefNode, TheListShowsTheNode)
{
    param_focus_set(node_, nullptr);
    EXPECT_EQ(param_focus_get_list_obj(), node_);
    param_focus_set(nullptr, nullptr);
}

namespace {

class DefNodeFile : public file_test::object_file_test {};

std::string read_all(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

// The node's file holds the switches that left their starting values and
// one row and one file per deformer; read into a fresh node, it gives the
// same deformers with the same settings and switches.
TEST_F(DefNodeFile, NodeAndDeformersRoundTrip)
{
    c_def_node* node = new c_def_node();
    c_def_tra* t = new c_def_tra();
    node->insert_deformer(0, t);
    c_def_rot* r = new c_def_rot();
    node->insert_deformer(1, r);
    c_def_wrap* w = new c_def_wrap();  // every value at its start: a file all the same
    node->insert_deformer(2, w);
    t->_params.get_param(5)->set_value_num_from_double(2.5);  // tra_v
    r->_params.get_param(3)->set_value_num_from_double(0.125);  // rot
    node->_params.get_param(2)->set_value_num_from_double(1);  // src_fixed
    node->_params.get_param(4)->set_value_num_from_double(0);  // the translation off
    ASSERT_EQ(c_obj_ui::save_to_file(node, "node", "dfl"), 0);
    const std::string text = read_all(root_ + "/node.dfl");
    EXPECT_NE(text.find("\tsrc_fixed = ON ;\n"), std::string::npos) << text;
    EXPECT_NE(text.find("def_tra = OFF ;"), std::string::npos) << text;
    EXPECT_NE(text.find("AddFileRel"), std::string::npos) << text;
    EXPECT_EQ(text.find("parallel"), std::string::npos) << "at its starting value\n" << text;
    delete node;

    c_def_node* again = new c_def_node();
    ASSERT_EQ(c_obj_ui::load_from_file(again, "node"), 0);
    EXPECT_TRUE(again->src_fixed);
    ASSERT_EQ(again->deformer_count(), 3) << text;
    EXPECT_NE(dynamic_cast<c_def_wrap*>(again->get_deformer(2)), nullptr);
    c_def_tra* t2 = dynamic_cast<c_def_tra*>(again->get_deformer(0));
    c_def_rot* r2 = dynamic_cast<c_def_rot*>(again->get_deformer(1));
    ASSERT_NE(t2, nullptr);
    ASSERT_NE(r2, nullptr);
    EXPECT_EQ(t2->tra_v, 2.5f);
    EXPECT_EQ(r2->rot, 0.125f);
    EXPECT_EQ(*again->enable_entry(0), 0u);
    EXPECT_EQ(*again->enable_entry(1) & 0xFF, 1u);
    delete again;
}

// A node read from its file takes a new deformer before its first one; saved
// again, each deformer's file follows its new place.
TEST_F(DefNodeFile, InsertedDeformerSavesAfterALoad)
{
    c_def_node* node = new c_def_node();
    c_def_rot* r = new c_def_rot();
    node->insert_deformer(0, r);
    r->_params.get_param(3)->set_value_num_from_double(0.5);  // rot
    ASSERT_EQ(c_obj_ui::save_to_file(node, "node", "dfl"), 0);
    delete node;

    c_def_node* again = new c_def_node();
    ASSERT_EQ(c_obj_ui::load_from_file(again, "node"), 0);
    ASSERT_EQ(again->deformer_count(), 1);
    again->insert_deformer(0, new c_def_fold());
    {
        print_probe probe;
        ASSERT_EQ(c_obj_ui::save_to_file(again, "node", "dfl"), 0);
        EXPECT_FALSE(probe.has("pb when signing in registry")) << "the rotation left its old name";
    }
    const std::string text = read_all(root_ + "/node.dfl");
    EXPECT_NE(text.find("AddFileRel \"node00.def\" def_fold = ON ;"), std::string::npos) << text;
    EXPECT_NE(text.find("AddFileRel \"node01.def\" def_rot = ON ;"), std::string::npos) << text;
    EXPECT_NE(read_all(root_ + "/node01.def").find("rot = 0.5"), std::string::npos);
    delete again;

    c_def_node* third = new c_def_node();
    ASSERT_EQ(c_obj_ui::load_from_file(third, "node"), 0);
    ASSERT_EQ(third->deformer_count(), 2);
    EXPECT_NE(dynamic_cast<c_def_fold*>(third->get_deformer(0)), nullptr);
    ASSERT_NE(dynamic_cast<c_def_rot*>(third->get_deformer(1)), nullptr);
    EXPECT_EQ(static_cast<c_def_rot*>(third->get_deformer(1))->rot, 0.5f);
    delete third;
}
