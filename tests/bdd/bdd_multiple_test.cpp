// The copies of the multiple base: one copy per point of the module's point
// array, and none, with the base's line, for a module that counts points
// but has no array.
#include <gtest/gtest.h>

#include <vector>

#include "base/print_probe.h"
#include "bdd/bdd_multiple.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"

namespace {

// Three points at x = 0, 1, 2, given one by one; the array only when asked.
class three_points : public c_bdd_multiple {
public:
    three_points() : c_bdd_multiple(get_factory()) { param_init_with(nullptr, 0); }
    static c_factory_base* get_factory()
    {
        static c_factory<three_points> factory("bdd_test_three_points", c_bdd_multiple::get_factory(),
                                               "Three Points", "test_three_points", "sub_menu=\"Test\";");
        return &factory;
    }
    INT32 get_point_nb() override { return 3; }
    FLOAT32* get_points() override { return with_array ? xyz : nullptr; }
    bool get_point(FLOAT32* out, INT32 index) override
    {
        for (INT32 k = 0; k < 3; ++k)
            out[k] = xyz[3 * index + k];
        return true;
    }
    bool with_array = true;
    FLOAT32 xyz[9] = {0, 0, 0, 1, 0, 0, 2, 0, 0};
};

std::vector<FLOAT32> copies_at;
int node_tag = 0;

class BddMultiple : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        saved = bdd_multiple_service;
        bdd_multiple_service = {};
        bdd_multiple_service.node = [] { return static_cast<void*>(&node_tag); };
        bdd_multiple_service.draw_instance = [](void*, const FLOAT32* p) { copies_at.push_back(p[0]); };
        copies_at.clear();
    }
    void TearDown() override
    {
        bdd_multiple_service = saved;
        copies_at.clear();
        c_bdd::release_base();
        object_model_test::TearDown();
    }
    bdd_multiple_services saved;
};

}  // namespace

TEST_F(BddMultiple, CopiesOnlyFromAPointArray)
{
    struct array_case {
        bool with_array;
        std::vector<FLOAT32> copies;
        int lines;
    };
    const array_case cases[] = {{true, {0, 1, 2}, 0}, {false, {}, 1}};
    for (const array_case& c : cases) {
        three_points module;
        module.with_array = c.with_array;
        copies_at.clear();
        print_probe probe;
        module.draw_multiple();
        EXPECT_EQ(copies_at, c.copies) << "with array " << c.with_array;
        EXPECT_EQ(probe.count("empty or should be implemented"), c.lines) << "with array " << c.with_array;
    }
}
