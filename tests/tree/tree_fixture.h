#pragma once
// The environment of the module tree's tests: the files fixture's whole
// environment with the tree plugged as the program plugs it (tree_plug),
// stand-ins for the classes of later subsystems, the environment made
// (qvk_env::init makes the application, which makes the module list), and
// stand-in classes the tests need: a layer that counts its update and draw
// and may run an action while it draws, and a view camera.
#include <functional>
#include <string>

#include "lua/env_fixture.h"
#include "tree/app_object.h"
#include "tree/layer_factories.h"
#include "tree/layers.h"
#include "tree/module.h"
#include "tree/modules.h"
#include "tree/tree_plug.h"

namespace tree_test {

// A layer: counts its updates and draws; runs on_draw while it draws.
class counting_layer : public env_test::stand_in {
public:
    using stand_in::stand_in;
    void update() override { updates++; }
    void draw() override
    {
        draws++;
        if (on_draw)
            on_draw();
    }
    INT32 updates = 0;
    INT32 draws = 0;
    static inline std::function<void()> on_draw;
};

class tree_fixture : public env_test::env_fixture {
protected:
    void SetUp() override
    {
        env_fixture::SetUp();
        tree_plug();
        counting_layer::on_draw = nullptr;
        if (c_factory_base::get_factory_by_name("layer_counting") == nullptr)
            add_class<counting_layer>("layer_counting", "layer_counting");
        layer_class_used = c_factory_base::get_factory_by_name("layer_counting");
        add_class("quorvelcam", "cam");
        add_later_subsystems({"viewport", "app"});  // tree_plug's own
        qvk_env::init();
        app_ = c_app::cur;
        ASSERT_NE(app_, nullptr);
        list_ = app_->modules;
        ASSERT_NE(list_, nullptr);
    }
    void TearDown() override
    {
        counting_layer::on_draw = nullptr;
        env_fixture::TearDown();
        layer_class_used = nullptr;
    }

    // An active module in slot i holding an active group in slot g.
    c_layers* active_group(INT32 i = 0, INT32 g = 0)
    {
        c_module* module = list_->module_get_always_from_index(i);
        module->set_active(true);
        c_layers* group = module->layers_get_always_from_index(g);
        group->set_active(true);
        return group;
    }
    // An active layer in slot s of a group, with its layer_on flag set.
    counting_layer* active_layer(c_layers* group, INT32 s)
    {
        auto* layer = static_cast<counting_layer*>(group->layer_get_always_from_index(s));
        layer->set_active(true);
        group->layer_on[s] = true;
        if (group->index_end < s)
            group->index_end = s;
        return layer;
    }

    c_app* app_ = nullptr;
    c_modules* list_ = nullptr;
};

}  // namespace tree_test
