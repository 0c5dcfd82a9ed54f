// The generic primitive module's registration: its factory description,
// its shape names (the class branch's entries 1 to 12) and its six rows
// with their start values and binding.
#include <gtest/gtest.h>

#include "bdd/bdd.h"
#include "bdd/geometry/bdd_gene.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"
#include "object/param.h"

namespace {

class BddGene : public object_model_test {
protected:
    void TearDown() override
    {
        c_bdd::release_base();
        object_model_test::TearDown();
    }
};

}  // namespace

TEST_F(BddGene, FactoryShapesAndRows)
{
    c_factory_base* f = c_bdd_gene::get_factory();
    EXPECT_STREQ(f->class_name.c_str(), "bdd_gene");
    EXPECT_STREQ(f->label.c_str(), "Primitive Generic");
    EXPECT_STREQ(f->short_name.c_str(), "bdd_gene");
    EXPECT_STREQ(f->get_property("sub_menu"), "Primitive Base");
    EXPECT_EQ(f->super, c_bdd::get_factory());
    EXPECT_STREQ(c_bdd_gene::shape_name(0), "Dust");
    EXPECT_STREQ(c_bdd_gene::shape_name(7), "Cube");
    EXPECT_STREQ(c_bdd_gene::shape_name(11), "Dodecahedron");
    EXPECT_EQ(c_bdd_gene::shape_name(12), nullptr);
    EXPECT_EQ(c_bdd_gene::shape_name(-1), nullptr);

    c_bdd_gene gene;
    ASSERT_EQ(gene._params.nb, c_bdd_gene::PARAM_NB);
    const char* const names[] = {"name_symbo", "\"use_model\"", "\"use_multiple\"", "center_x", "center_y",
                                 "center_z"};
    for (INT32 i = 0; i < c_bdd_gene::PARAM_NB; ++i)
        EXPECT_STREQ(gene._params.get_param(i)->get_name(), names[i]) << i;
    // The centre starts at its initial value 0 and is bound to the module.
    EXPECT_EQ(gene.center[0], 0.f);
    EXPECT_EQ(gene._params.get_param(4)->value, static_cast<void*>(&gene.center[1]));
    EXPECT_EQ(gene._params.get_param(0)->value, static_cast<void*>(&gene._name_symbo));
    EXPECT_EQ(gene.get_layer(), nullptr);
}
