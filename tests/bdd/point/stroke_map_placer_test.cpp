// What the strokes module, the point placer and the record array own: the
// module's map of tablet strokes starts empty (8 buckets, load factor 1,
// cached keys -42, no element) and deletes every stroke set it holds with
// the module; the placer frees its script function name with itself; the record array gives
// its records by index and frees them on release.
#include <gtest/gtest.h>

#include "base/mem.h"
#include "bdd/bdd.h"
#include "bdd/obj_array_server.h"
#include "bdd/point/placer.h"
#include "bdd/point/point_modules.h"
#include "bdd/simulation/boid.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"

namespace {
class StrokeMapPlacer : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        ASSERT_NE(c_bdd::ensure_base(), nullptr);
    }
    void TearDown() override
    {
        c_bdd::release_base();
        object_model_test::TearDown();
    }
};
}  // namespace

TEST_F(StrokeMapPlacer, StrokesModuleDeletesItsStrokeSetsWithItself)
{
    const INT32 live = c_obj::nb;
    c_bdd_stroke* m = static_cast<c_bdd_stroke*>(c_bdd_stroke::get_factory()->create());
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->datasets.map.empty());
    EXPECT_GE(m->datasets.map.bucket_count(), 8u);
    EXPECT_EQ(m->datasets.map.max_load_factor(), 1.0f);
    EXPECT_EQ(m->datasets.key_cur, -42);
    EXPECT_EQ(m->datasets.key_last, -42);
    EXPECT_EQ(m->datasets.element_cur, nullptr);

    const INT32 with_module = c_obj::nb;
    m->datasets.map[1] = new c_strokes_tablet();
    m->datasets.map[7] = new c_strokes_tablet();
    m->datasets.map[7]->clear();  // one empty stroke of its own
    EXPECT_GT(c_obj::nb, with_module + 1);
    delete m;
    EXPECT_EQ(c_obj::nb, live) << "every stroke set and its strokes went with the module";
}

TEST_F(StrokeMapPlacer, PlacerFreesItsScriptNameWithItself)
{
    const INT32 live = c_obj::nb;
    const INT32 blocks = memblock_nb;
    c_placer* placer = new c_placer();
    EXPECT_EQ(c_obj::nb, live + 1);
    placer->lua_fn.set("placer_dots");
    EXPECT_GT(memblock_nb, blocks);
    delete placer;
    EXPECT_EQ(memblock_nb, blocks);
    EXPECT_EQ(c_obj::nb, live);
}

TEST_F(StrokeMapPlacer, RecordArrayGivesItsRecordsByIndexAndFreesThem)
{
    const INT32 live = c_obj::nb;
    {
        c_obj_array_server<c_boid> server;
        EXPECT_EQ(c_obj::nb, live + 1);
        EXPECT_EQ(server.get(0), nullptr);
        ASSERT_TRUE(server.alloc(3));
        EXPECT_EQ(server.size, 3);
        const struct {
            INT32 index;
            bool found;
        } cases[] = {{-1, false}, {0, true}, {2, true}, {3, false}};
        for (const auto& c : cases)
            EXPECT_EQ(server.get(c.index) != nullptr, c.found) << c.index;
        EXPECT_EQ(server.get(2), server.array + 2);
        EXPECT_EQ(server.get(2)->flags, 0u) << "new records are zero";
        EXPECT_FALSE(server.alloc(0));
        EXPECT_EQ(server.size, 0);
        EXPECT_EQ(server.array, nullptr);
        ASSERT_TRUE(server.alloc(2));
    }
    EXPECT_EQ(c_obj::nb, live);
}
