// The UI colours' link row of the modules that carry one: it shows the
// preference object current when the module attaches its rows (the
// process-wide one while nothing names a current one), and nothing before.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "bdd/bdd_ui_pref_link.h"
#include "bdd/image/bdd_img_analyse.h"
#include "bdd/image/bdd_img_mediapipe.h"
#include "bdd/multitouch/bdd_blob_tracking.h"
#include "bdd/multitouch/bdd_img_contour.h"
#include "bdd/point/bdd_blob.h"
#include "files/pref/pref.h"
#include "object/object_model_fixture.h"
#include "object/param.h"

namespace {

class UiPrefLink : public object_model_test {
protected:
    void TearDown() override
    {
        pref_links.bdd_ui_pref = nullptr;
        bdd_ui_pref_service = saved;
        object_model_test::TearDown();
    }
    bdd_ui_pref_services saved = bdd_ui_pref_service;
};

struct module_case {
    const char* class_name;
    INT32 row;
    const char* row_name;
    std::function<c_obj_ui*()> make;
};

std::vector<module_case> module_cases()
{
    return {
        {"bdd_blob", 3, "Bdd_ui_pref->", [] { return c_obj_ui::obj_new<c_bdd_blob>(c_root::root); }},
        {"bdd_img_contour", 27, "Bdd_ui_pref->", [] { return c_obj_ui::obj_new<c_bdd_img_contour>(c_root::root); }},
        {"bdd_blob_tracking", 54, "Bdd_ui_pref->",
         [] { return c_obj_ui::obj_new<c_bdd_blob_tracking>(c_root::root); }},
        {"bdd_img_mediapipe", 27, "Bdd_ui_pref->",
         [] { return c_obj_ui::obj_new<c_bdd_img_mediapipe>(c_root::root); }},
        {"bdd_img_analyse", 20, "bdd_ui_pref->", [] { return c_obj_ui::obj_new<c_bdd_img_analyse>(c_root::root); }},
    };
}

c_obj_ui* attached(c_obj_ui* module, INT32 row)
{
    const c_param* p = module->get_param_header() + row + 1;
    return p->more ? p->more->get_attached_obj() : nullptr;
}

}  // namespace

TEST_F(UiPrefLink, TheRowShowsTheProcessWidePreferenceObject)
{
    const std::vector<module_case> cases = module_cases();
    for (const module_case& c : cases) {
        pref_links.bdd_ui_pref = nullptr;
        c_obj_ui* before = c.make();
        ASSERT_NE(before, nullptr) << c.class_name;
        ASSERT_STREQ(before->get_param_header()[c.row + 1].get_name(), c.row_name) << c.class_name;
        EXPECT_EQ(attached(before, c.row), nullptr) << c.class_name << ": no preference object yet";

        // Any object with parameters stands for the preference object here;
        // the running program's own is checked end to end.
        c_obj_ui* pref = c_obj_ui::obj_new<c_bdd_blob>(c_root::root);
        pref_links.bdd_ui_pref = pref;
        c_obj_ui* after = c.make();
        EXPECT_EQ(attached(after, c.row), pref) << c.class_name;
        EXPECT_EQ(attached(before, c.row), nullptr) << c.class_name << ": rows are attached when the module is";
        before->param_bind();
        before->param_attach();
        EXPECT_EQ(attached(before, c.row), pref) << c.class_name << ": a new attachment finds it";

        pref_links.bdd_ui_pref = nullptr;
        after->param_bind();
        after->param_attach();
        EXPECT_EQ(attached(after, c.row), nullptr) << c.class_name << ": gone, the row is emptied";
        delete after;
        delete before;
        delete pref;
    }
}

namespace {

c_obj_ui* current_pref = nullptr;

}  // namespace

// A preference module of a layer drawn before is the current one: the row
// shows it, not the process-wide object; with none current the row is
// empty; the current one deleted, the row reads null.
TEST_F(UiPrefLink, TheRowShowsThePreferenceObjectCurrentWhenItIsAttached)
{
    bdd_ui_pref_service.current = [] { return current_pref; };
    c_obj_ui* global = c_obj_ui::obj_new<c_bdd_blob>(c_root::root);
    pref_links.bdd_ui_pref = global;
    for (const module_case& c : module_cases()) {
        c_obj_ui* layer_pref = c_obj_ui::obj_new<c_bdd_blob>(c_root::root);
        current_pref = layer_pref;
        c_obj_ui* module = c.make();
        ASSERT_NE(module, nullptr) << c.class_name;
        EXPECT_EQ(attached(module, c.row), layer_pref) << c.class_name;
        delete layer_pref;
        EXPECT_EQ(attached(module, c.row), nullptr) << c.class_name << ": the current one deleted";

        current_pref = nullptr;
        module->param_bind();
        module->param_attach();
        EXPECT_EQ(attached(module, c.row), nullptr) << c.class_name << ": none current";
        delete module;
    }
    current_pref = nullptr;
    delete global;
}
