// The menu of module classes built on the application's context menus:
// "EXTERNAL" first, then the sub menus in the order of their first entry
// ("Primitive Base" first, with its shapes in entry order and
// "Dodecahedron" placed by label), the other sub menus by title and their
// classes by label, upper case first; activating a layer's class row pops
// nothing up, and a choice goes to the layer under the parameter menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/menu/bdd_class_menu.h"
#include "app/app_settings.h"
#include "app/input/param_activate.h"
#include "app/menu/system_context_menu.h"
#include "bdd/bdd.h"
#include "bdd/bdd_class_branch.h"
#include "bdd/geometry/bdd_gene.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"
#include "object/param.h"
#include "object/param_focus.h"
#include "tree/layer.h"

namespace {

// Module classes of the test, in sub menus of their own.
template <int K>
class menu_module : public c_bdd {
public:
    menu_module() : c_bdd(get_factory()) { param_init_with(nullptr, 0); }
    static c_factory_base* get_factory();
};

template <>
c_factory_base* menu_module<0>::get_factory()
{
    static c_factory<menu_module<0>> f("bdd_test_menu_lower", c_bdd::get_factory(), "box", "test_menu_lower",
                                       "sub_menu=\"Zeta\";");
    return &f;
}
template <>
c_factory_base* menu_module<1>::get_factory()
{
    static c_factory<menu_module<1>> f("bdd_test_menu_upper", c_bdd::get_factory(), "Box", "test_menu_upper",
                                       "sub_menu=\"Zeta\";");
    return &f;
}
template <>
c_factory_base* menu_module<2>::get_factory()
{
    static c_factory<menu_module<2>> f("bdd_test_menu_alpha", c_bdd::get_factory(), "Alpha Thing",
                                       "test_menu_alpha", "sub_menu = \"Alpha\";");
    return &f;
}

// A class of the test with no sub menu.
template <>
c_factory_base* menu_module<3>::get_factory()
{
    static c_factory<menu_module<3>> f("bdd_test_menu_plain", c_bdd::get_factory(), "Plain Thing",
                                       "test_menu_plain", nullptr);
    return &f;
}

class BddClassMenu : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        // The module classes the program registers at start: a class
        // registered once stays for the process, so every case starts
        // with them all.
        layer_plug();
        menu_module<0>::get_factory();
        menu_module<1>::get_factory();
        menu_module<2>::get_factory();
        menu_module<3>::get_factory();
        c_bdd_gene::get_factory();
        factory = c_system_context_menu_factory::create_instance();
        ASSERT_NE(factory, nullptr);
        bdd_class_menu_plug();
        ASSERT_NE(c_bdd::ensure_base(), nullptr);
    }
    void TearDown() override
    {
        c_system_context_menu_factory::release_instance();
        c_bdd::release_base();
        object_model_test::TearDown();
    }

    std::vector<std::string> texts(int menu_id) const
    {
        std::vector<std::string> out;
        if (const c_system_context_menu* m = factory->menu(menu_id))
            for (const auto& item : m->items())
                out.push_back(item.text);
        return out;
    }
    int sub_menu_of(int menu_id, const std::string& title) const
    {
        if (const c_system_context_menu* m = factory->menu(menu_id))
            for (const auto& item : m->items())
                if (item.text == title)
                    return item.sub_menu;
        return 0;
    }

    c_system_context_menu_factory* factory = nullptr;
};

}  // namespace

TEST_F(BddClassMenu, EntriesAreGroupedAndSortedWhateverTheirAddresses)
{
    const int id = bdd_class_menu_id();
    ASSERT_GT(id, 0);
    EXPECT_EQ(bdd_class_menu_id(), id);  // built once
    const std::vector<std::string> top = texts(id);
    ASSERT_GE(top.size(), 4u);
    EXPECT_EQ(top[0], "EXTERNAL");
    EXPECT_EQ(top[1], "Primitive Base");
    // Then the classes without a sub menu by label, then the other sub
    // menus by title, byte order.
    std::vector<std::string> plain, subs;
    const c_system_context_menu* menu = factory->menu(id);
    ASSERT_NE(menu, nullptr);
    for (size_t i = 2; i < menu->items().size(); i++) {
        const auto& item = menu->items()[i];
        if (item.sub_menu != 0)
            subs.push_back(item.text);
        else {
            EXPECT_TRUE(subs.empty()) << item.text << " comes after a sub menu";
            plain.push_back(item.text);
        }
    }
    EXPECT_TRUE(std::is_sorted(plain.begin(), plain.end())) << ::testing::PrintToString(plain);
    EXPECT_TRUE(std::is_sorted(subs.begin(), subs.end())) << ::testing::PrintToString(subs);
    EXPECT_NE(std::find(plain.begin(), plain.end(), "Plain Thing"), plain.end()) << ::testing::PrintToString(plain);
    EXPECT_NE(std::find(subs.begin(), subs.end(), "UI"), subs.end()) << ::testing::PrintToString(subs);
    EXPECT_NE(std::find(subs.begin(), subs.end(), "Alpha"), subs.end());
    EXPECT_NE(std::find(subs.begin(), subs.end(), "Zeta"), subs.end());

    const std::vector<std::string> shapes = texts(sub_menu_of(id, "Primitive Base"));
    EXPECT_EQ(shapes, (std::vector<std::string>{"Dust", "Faces", "Fractal", "Quake", "Teapot", "Light Box", "Box",
                                                "Cube", "Tetrahedron", "Octahedron", "Icosahedron",
                                                "Dodecahedron"}));
    EXPECT_EQ(texts(sub_menu_of(id, "Zeta")), (std::vector<std::string>{"Box", "box"}));
    EXPECT_EQ(texts(sub_menu_of(id, "Alpha")), (std::vector<std::string>{"Alpha Thing"}));
    const std::vector<std::string> ui = texts(sub_menu_of(id, "UI"));
    EXPECT_NE(std::find(ui.begin(), ui.end(), "Curve Edit"), ui.end()) << ::testing::PrintToString(ui);

    // Each item's id is its entry.
    const c_system_context_menu* zeta = factory->menu(sub_menu_of(id, "Zeta"));
    ASSERT_NE(zeta, nullptr);
    EXPECT_STREQ(c_bdd::g.branch->get_name(zeta->items()[0].command), "bdd_test_menu_upper");
    EXPECT_EQ(zeta->handler(), &c_menu::bdd_class);
}

TEST_F(BddClassMenu, ActivatingALayersClassRowPopsNothingAndTheMenusChoiceReachesTheLayer)
{
    c_layer layer;
    const INT32 row = c_layer::find_row("bdd");
    ASSERT_GE(row, 0);
    c_param* p = layer._params.get_param(row);
    ASSERT_EQ(p->get_type(), param_type::Class_branch);
    const int id = bdd_class_menu_id();
    ASSERT_GT(id, 0);
    const int popped_before = factory->popup_id();
    edit = true;
    EXPECT_FALSE(param_activate(p, param_action::Open));
    edit = false;
    EXPECT_EQ(factory->popup_id(), popped_before);
    EXPECT_EQ(param_focus_get_menu_obj(), nullptr);
    // The parameter menu of the class row: the "Box" item of
    // "Primitive Base", chosen.
    param_focus_menu_set(&layer, p);
    const int shapes = sub_menu_of(id, "Primitive Base");
    factory->do_command(shapes, 7);
    EXPECT_EQ(layer.bdd, 7);
    param_focus_menu_set(nullptr, nullptr);
}

// Where the choice goes, by what the parameter menu and the list hold: the
// first layer at or above the object under the parameter menu; nothing
// without one (the layer in focus is left alone when the main menu is used
// with no parameter line hovered).
TEST_F(BddClassMenu, TheChoiceGoesToTheLayerAtOrAboveTheMenuObjectOnly)
{
    layer_plug();
    c_layer focused;
    c_layer hovered;
    c_bdd_gene module;  // not under a layer
    struct row {
        const char* name;
        c_obj_ui* focus;
        c_obj_ui* menu_obj;
        INT32 focused_after;
        INT32 hovered_after;
    };
    const row rows[] = {
        {"menu object wins", &focused, &hovered, 0, 7},
        {"no menu object: the layer in focus is left alone", &focused, nullptr, 0, 0},
        {"a menu object under no layer", &focused, &module, 0, 0},
        {"no layer at or above either", &module, nullptr, 0, 0},
    };
    const int shapes = sub_menu_of(bdd_class_menu_id(), "Primitive Base");
    for (const row& r : rows) {
        focused.bdd = 0;
        hovered.bdd = 0;
        param_focus_set(r.focus, nullptr);
        param_focus_menu_set(r.menu_obj, r.menu_obj ? r.menu_obj->_params.get_param(0) : nullptr);
        factory->do_command(shapes, 7);  // "Box"
        EXPECT_EQ(focused.bdd, r.focused_after) << r.name;
        EXPECT_EQ(hovered.bdd, r.hovered_after) << r.name;
    }
    param_focus_menu_set(nullptr, nullptr);
    param_focus_forget(&focused, focused._params.get_param(0));
    param_focus_forget(&module, module._params.get_param(0));
}
