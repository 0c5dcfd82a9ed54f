// The module base's yes/no class query asked of a new object of every module
// class the program registers (bdd_plug): the grid modules, the face and
// MediaPipe trackers, the image generator and substrate, the point network
// and the names ring and its network answer yes; every other class keeps the
// base's no.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "bdd/bdd.h"
#include "net/net_link_modules.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"
#include "tree/bdd_plug.h"

namespace {

// The classes that answer yes besides the u,v grid modules (every class of
// the "bdd_uv" family).
const char* const answer_yes[] = {
    "bdd_img_face_tracker", "bdd_img_mediapipe", "bdd_img_gene",     "bdd_img_substrate",
    "bdd_point_network",    "bdd_dravik_2003tm", "bdd_point_network_2003tm",
    // a new primitive is a box, whose drawing gives texture coordinates
    "bdd_gene",
};

bool listed_yes(const c_factory_base* f)
{
    return std::any_of(std::begin(answer_yes), std::end(answer_yes),
                       [f](const char* name) { return std::strcmp(name, f->class_name.c_str()) == 0; });
}

class ModuleClassFlag : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        // As the program start plugs them.
        bdd_plug();
        net_link_modules_plug();
        ASSERT_NE(c_bdd::ensure_base(), nullptr);
    }
    void TearDown() override
    {
        c_bdd::release_base();
        object_model_test::TearDown();
    }
};

}  // namespace

TEST_F(ModuleClassFlag, EveryModuleClassGivesItsOwnAnswer)
{
    std::vector<c_factory_base*> classes;
    c_factory_base::collect_concrete_by_name("bdd", classes);
    ASSERT_GT(classes.size(), 100u);
    for (const char* name : answer_yes) {
        c_factory_base* f = c_factory_base::get_factory_by_name(name);
        ASSERT_NE(f, nullptr) << name;
        EXPECT_NE(std::find(classes.begin(), classes.end(), f), classes.end()) << name;
    }
    for (c_factory_base* f : classes) {
        SCOPED_TRACE(f->class_name.c_str());
        c_obj_ui* obj = f->create();
        ASSERT_NE(obj, nullptr);
        c_bdd* module = dynamic_cast<c_bdd*>(obj);
        ASSERT_NE(module, nullptr);
        EXPECT_EQ(module->get_class_flag(), f->is_a("bdd_uv") || listed_yes(f));
        delete obj;
    }
}
