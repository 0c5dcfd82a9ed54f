// MIDI auto connect as the traxs carry it out: the trax made for the
// focused parameter of the current module.
#include <gtest/gtest.h>

#include <string>

#include "net/midi.h"
#include "net/midi_fixture.h"
#include "net/midi_patch.h"
#include "object/param.h"
#include "object/param_focus.h"
#include "object/root.h"
#include "tree/layers.h"
#include "tree/trax_net.h"
#include "tree/traxs.h"
#include "tree/tree_plug.h"

using namespace midi_test;

namespace {

class MidiPatch : public fixture {};

}  // namespace

// Auto connect: recorded by the value road, carried out by the view thread
// on the focused parameter with a trax of the current module's group.
TEST_F(MidiPatch, AutoConnectMakesATraxOnTheViewThread)
{
    trax_net_plug();
    static c_traxs* group = nullptr;
    group = c_obj_ui::obj_new<c_traxs>(c_root::root);
    ASSERT_NE(group, nullptr);
    c_obj_ui* module = c_obj_ui::obj_new<c_midi>(c_root::root);
    module_current = module;
    module_get_traxs = [](c_obj_ui*) { return group; };
    static INT32 kind_channel = 0, kind_control = 0;
    midi_trax_kind_set = [](c_obj_ui*, INT32 channel, INT32 control) {
        kind_channel = channel;
        kind_control = control;
    };

    // The header of an object is a place holder.
    param_focus_set(module, module->_params.data);
    midi_auto_connect_arm();
    midi_set_control(3, 33, 0.5f, 0, false, false);
    std::string text = printed([] { midi_auto_connect_service(); });
    EXPECT_EQ(count_of(text, "This is a place holder, not a real param."), 1) << text;
    EXPECT_EQ(group->find(0), nullptr);

    // A real parameter gets the first free trax, active and reading (3, 33).
    c_param* param = module->_params.get_param(0);
    ASSERT_NE(param, nullptr);
    param_focus_set(module, param);
    text = printed([] { midi_auto_connect_arm(); });
    EXPECT_EQ(count_of(text, "# MIDI AutoConnect -> Waiting for midi input"), 1);
    midi_set_control(3, 33, 0.5f, 0, false, false);
    EXPECT_EQ(group->find(0), nullptr) << "the trax is made on the view thread";
    text = printed([] { midi_auto_connect_service(); });
    ASSERT_NE(group->find(0), nullptr);
    EXPECT_TRUE(group->find(0)->_active);
    EXPECT_EQ(kind_channel, 3);
    EXPECT_EQ(kind_control, 33);
    EXPECT_FALSE(g_midi.auto_connect_pending);

    midi_trax_kind_set = nullptr;
    module_get_traxs = nullptr;
    module_current = nullptr;
    param_focus_set(nullptr, nullptr);
}

// The group the trax goes to: the current layers group's traxs once the
// focus was given to them, the current module's after the focus went to a
// module's; either way the trax reads the controller through the group's
// MIDI offsets, so that with them added it reads the controller moved.
TEST_F(MidiPatch, AutoConnectTakesTheFocusedKindOfGroupAndItsOffsets)
{
    trax_net_plug();
    static c_traxs* module_group = nullptr;
    module_group = c_obj_ui::obj_new<c_traxs>(c_root::root);
    ASSERT_NE(module_group, nullptr);
    c_layers* layers = c_obj_ui::obj_new<c_layers>(c_root::root);
    ASSERT_NE(layers, nullptr);
    c_traxs* local = layers->get_traxs();
    ASSERT_NE(local, nullptr);
    c_obj_ui* module = c_obj_ui::obj_new<c_midi>(c_root::root);
    module_current = module;
    c_traxs* (*const saved_module_hook)(c_obj_ui*) = module_get_traxs;
    c_traxs* (*const saved_layers_hook)(c_obj_ui*) = layers_get_traxs;
    // A group's traxs as the program finds them; the module's are the
    // case's own group (the module is a MIDI object).
    tree_plug();
    module_get_traxs = [](c_obj_ui*) { return module_group; };
    c_layers* const saved_cur = c_layers::cur;
    c_layers::cur = layers;
    static INT32 kind_channel = 0, kind_control = 0;
    midi_trax_kind_set = [](c_obj_ui*, INT32 channel, INT32 control) {
        kind_channel = channel;
        kind_control = control;
    };
    local->midi_channel_offset = 2;
    local->midi_control_offset = 10;
    module_group->midi_channel_offset = 1;
    module_group->midi_control_offset = -4;
    c_param* param = module->_params.get_param(0);
    ASSERT_NE(param, nullptr);
    const struct {
        bool on_layers;
        c_traxs* group;
        INT32 want_channel, want_control;
    } rows[] = {
        {true, local, 1, 23},
        {false, module_group, 2, 37},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.on_layers ? "focus on the local traxs" : "focus on the module traxs");
        if (r.on_layers)
            c_layers::traxs_set_focus(layers);
        else
            traxs_focus_on_layers = false;
        EXPECT_EQ(traxs_focus_on_layers, r.on_layers);
        param_focus_set(module, param);
        kind_channel = kind_control = 0;
        midi_auto_connect_arm();
        midi_set_control(3, 33, 0.5f, 0, false, false);
        midi_auto_connect_service();
        ASSERT_NE(r.group->find(0), nullptr);
        EXPECT_EQ((r.group == local ? module_group : local)->find(0), nullptr);
        EXPECT_EQ(kind_channel, r.want_channel);
        EXPECT_EQ(kind_control, r.want_control);
        EXPECT_EQ(kind_channel + r.group->midi_channel_offset, 3);
        EXPECT_EQ(kind_control + r.group->midi_control_offset, 33);
        r.group->delete_all();
    }
    traxs_focus_on_layers = false;
    c_layers::cur = saved_cur;
    midi_trax_kind_set = nullptr;
    module_get_traxs = saved_module_hook;
    layers_get_traxs = saved_layers_hook;
    module_current = nullptr;
    param_focus_set(nullptr, nullptr);
}
