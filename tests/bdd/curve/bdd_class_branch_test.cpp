// The module class branch: its entries after the first module (EXTERNAL,
// the twelve primitive shapes, then the classes), the lookups by entry name
// and by class-name rule, and the out-of-range answers.
#include <gtest/gtest.h>

#include <string>

#include "bdd/bdd.h"
#include "bdd/bdd_class_branch.h"
#include "bdd/curve/bdd_curve_edit.h"
#include "bdd/geometry/bdd_gene.h"
#include "bdd/object/bdd_mocap.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"

namespace {

// A module class named by a second name, as the 3D object module is.
class named_module : public c_bdd {
public:
    named_module() : c_bdd(get_factory()) { param_init_with(nullptr, 0); }
    static c_factory_base* get_factory()
    {
        static c_factory<named_module> factory("bdd_test_object", c_bdd::get_factory(), "3D Test Object",
                                               "test_object", "sub_menu=\"Object\"; sel0=\"Objecto\";");
        return &factory;
    }
};

class BddClassBranch : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        named_module::get_factory();
        c_bdd_mocap::get_factory();
        c_bdd_gene::get_factory();
        ASSERT_NE(c_bdd::ensure_base(), nullptr);
        branch = c_bdd::g.branch;
        ASSERT_NE(branch, nullptr);
    }
    void TearDown() override
    {
        c_bdd::release_base();
        object_model_test::TearDown();
    }
    c_param_class_branch_bdd* branch = nullptr;
};

struct find_case {
    const char* text;
    const char* want_name;  // the entry's name, or null for -1
};

const find_case find_cases[] = {
    {"CUBE", "Cube"},
    {"cube", "Cube"},
    {"Cube", "Cube"},
    {"EXTERNAL", "EXTERNAL"},
    {"light box", "Light Box"},
    {"bdd_mocap", "bdd_mocap"},
    {"mocap", "bdd_mocap"},
    {"Motion Capture", "bdd_mocap"},
    {"motion_capture", "bdd_mocap"},
    {"Objecto", "bdd_test_object"},
    {"Bdd empty", "bdd_empty"},
    {"no such class", nullptr},
};

}  // namespace

TEST_F(BddClassBranch, EntriesAreExternalThenTheShapesThenTheClasses)
{
    EXPECT_STREQ(branch->get_name(0), "EXTERNAL");
    EXPECT_STREQ(branch->get_label(0), "EXTERNAL");
    EXPECT_EQ(branch->get_class_factory(0), nullptr);
    const char* const shapes[] = {"Dust", "Faces", "Fractal", "Quake", "Teapot", "Light Box",
                                  "Box", "Cube", "Tetrahedron", "Octahedron", "Icosahedron", "Dodecahedron"};
    for (INT32 i = 1; i <= 12; ++i) {
        EXPECT_STREQ(branch->get_name(i), shapes[i - 1]) << i;
        EXPECT_EQ(branch->get_class_factory(i), c_bdd_gene::get_factory()) << i;
    }
    // The classes follow with label and registry name; the primitive
    // module has no entry of its own and ends the class list.
    bool gene_entry = false;
    for (INT32 i = 13; i < branch->get_nb(); ++i) {
        c_factory_base* f = branch->get_class_factory(i);
        ASSERT_NE(f, nullptr) << i;
        EXPECT_STREQ(branch->get_name(i), f->class_name.c_str());
        EXPECT_STREQ(branch->get_label(i), f->label.c_str());
        gene_entry |= f == c_bdd_gene::get_factory();
    }
    EXPECT_FALSE(gene_entry);
    ASSERT_FALSE(branch->factories.empty());
    EXPECT_EQ(branch->factories.back(), c_bdd_gene::get_factory());
    EXPECT_EQ(static_cast<INT32>(branch->factories.size()), branch->get_nb() - 13 + 1);
    // Out of range: nothing.
    EXPECT_EQ(branch->get_label(-1), nullptr);
    EXPECT_EQ(branch->get_label(branch->get_nb()), nullptr);
    EXPECT_EQ(branch->get_name(branch->get_nb()), nullptr);
    EXPECT_EQ(branch->get_class_factory(-1), nullptr);
    EXPECT_EQ(c_bdd::class_count(), branch->get_nb());
}

TEST_F(BddClassBranch, FindIndexByEntryNameThenByClassName)
{
    for (const find_case& c : find_cases) {
        testing::internal::CaptureStdout();
        const INT32 i = branch->find_index(c.text);
        const std::string out = testing::internal::GetCapturedStdout();
        if (c.want_name == nullptr) {
            EXPECT_EQ(i, -1) << c.text;
            EXPECT_NE(out.find(std::string("Can't match ") + c.text), std::string::npos) << out;
        } else {
            ASSERT_GE(i, 0) << c.text;
            EXPECT_STREQ(branch->get_name(i), c.want_name) << c.text;
        }
    }
    EXPECT_EQ(branch->find_index("CUBE"), 8);
    // The primitive module's own names give entry 0.
    EXPECT_EQ(branch->find_index("bdd_gene"), 0);
    EXPECT_EQ(branch->find_index("Primitive Generic"), 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(branch->find_index(nullptr), -1);
    testing::internal::GetCapturedStdout();
}

TEST_F(BddClassBranch, ClassesAreListedByRegistryNameWhereverTheyLive)
{
    // The listing never depends on where factories sit in memory: derived
    // classes are visited by registry name.
    std::string previous;
    for (INT32 i = 13; i < branch->get_nb(); ++i) {
        c_factory_base* f = branch->get_class_factory(i);
        if (f->super != c_bdd::get_factory())
            continue;
        const std::string name = f->class_name.c_str();
        EXPECT_LT(previous, name);
        previous = name;
    }
}
