// The module list: the rows' storage (its own and a module's), slot rows,
// binding a slot to a module folder, the name map, swapping and forgetting
// slots, the selection, and the per-frame update and draw of its modules.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/print_probe.h"
#include "files/env/data_dialogs.h"
#include "files/env/data_types.h"
#include "object/bind.h"
#include "bdd/bdd.h"
#include "gol/core/gol_settings.h"
#include "tree/layer.h"
#include "tree/traxs.h"
#include "object/row_binding_check.h"
#include "tree/tree_fixture.h"
#include "tree/tree_state.h"
#include "gol/core/gol_start.h"
#include "object/speed.h"
#include "object/connex.h"
#include "base/clock.h"
#include "gol/shader/shading.h"
#include "gol/tex/texturing.h"
// After the tree headers: the X headers define None and Bool.
#include "gol/core/gl_test_context.h"
#include "render/frame_pass.h"
#undef Bool
#undef None

using namespace tree_test;

// Drives the module list that the fixture supplies as list_ through its public calls and compares
// the result in the places that must agree: the slot array, the parameter rows, the bank of folder
// names and the name map. Row numbers tie these together: slot i of the list is row 13 + i, and
// group slot i of a module is row 30 + i. The drawing tests need a GL context and skip without
// one; they check GL's own state beside the program's shadow of it. Tests that change globals,
// hooks or preferences put them back at the end, since such state outlives the fixture.
class Modules : public tree_fixture {};

TEST_F(Modules, ANewListHasItsFixedRowsAndEmptySlotRows)
{
    // A fatal check, because the rows are read by fixed index below and a shorter storage would
    // make those reads meaningless.
    ASSERT_EQ(list_->_params.nb, c_modules::ROW_NB);
    EXPECT_STREQ(list_->_params.get_param(0)->get_name(), "active");
    EXPECT_STREQ(list_->_params.get_param(12)->get_name(), "module_index_end");
    list_->param_update_ui();
    // Rows 0 to 12 are fixed and one row per slot follows, so slot 0 is row 13 and slot 191 is row
    // 204. A new list shows them all.
    EXPECT_EQ(list_->_params.nb_used, 13 + 192);
    for (INT32 i = 0; i < c_modules::SLOT_NB; i++) {
        char want[16];
        // Names count from 1 while slots count from 0: slot 0 is "m001" and slot 191 is "m192".
        std::snprintf(want, sizeof want, "m%03d", i + 1);
        const c_param* p = list_->_params.get_param(13 + i);
        EXPECT_STREQ(p->get_name(), want);
        EXPECT_EQ(p->get_type(), static_cast<UINT32>(param_type::None)) << want;
        EXPECT_FALSE(p->is_saved()) << want;
    }
    // Only the slots up to module_index_end are listed.
    list_->module_index_end = 4;
    // The end index is inclusive, so 4 lists slots 0 to 4, which is five rows and 18 in all. The
    // count is checked after param_update_ui, which brings it in line with the new end.
    list_->param_update_ui();
    EXPECT_EQ(list_->_params.nb_used, 13 + 5);
}

TEST_F(Modules, SetNameBindsTheSlotToTheModuleFolder)
{
    // The full path goes in, but the bank keeps only the part below def_, "shows/show1/default".
    // The name shown in the row and used as the map key is the folder before the last one,
    // "show1".
    c_module* module = list_->module_set_name((def_ + "/shows/show1/default").c_str(), 0);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(list_->slots[0], module);
    // The local id is the slot number plus one, so it matches the number in the "m001" style
    // names.
    EXPECT_EQ(module->module_id_local, 1);
    const c_param* slot = list_->_params.get_param(13);
    EXPECT_STREQ(slot->get_name(), "show1");
    EXPECT_EQ(slot->get_type(), static_cast<UINT32>(param_type::Bool));
    EXPECT_FALSE(slot->is_saved());
    EXPECT_EQ(list_->name_map.find("show1"), module);
    // Lookup in the name map distinguishes upper and lower case.
    EXPECT_EQ(list_->name_map.find("Show1"), nullptr);
    EXPECT_STREQ(list_->bank->items[0].c_str(), "shows/show1/default");
    EXPECT_EQ(c_module::ui, module);
    // Switching the slot parameter switches the module.
    c_param* p = list_->_params.get_param(13);
    // The write goes through the row and not through the module, which shows that binding tied the
    // slot's row to the module's own _active member.
    p->set_value_num_from_bool(true);
    EXPECT_TRUE(module->_active);

    list_->module_param_prefix_always = true;
    // The prefix switch is only a flag; the row's text is compared after module_param_update has
    // rebuilt it for slot 0.
    list_->module_param_update(0);
    EXPECT_STREQ(list_->_params.get_param(13)->get_name(), "m001 show1");
}

TEST_F(Modules, AModuleWhoseBankNameGivesNoNameIsShownByItsSlotWithAnError)
{
    // A module made in a slot the bank names nothing for: the slot's name,
    // and the line that says it should not happen. A named module says none.
    const char* const line = "c_modules::module_param_update() not sure this should happen";
    {
        // The inner block ends this probe before the second one starts, so the line printed for
        // slot 5 can't be counted against the named module in slot 6.
        print_probe probe;
        c_module* module = list_->module_get_always_from_index(5);
        ASSERT_NE(module, nullptr);
        // This is the state under test: the slot holds a module while its bank entry is still
        // empty, so no folder name can be derived and the row falls back to "m006".
        ASSERT_EQ(list_->bank->items[5].len, 0);
        list_->module_param_update(5);
        EXPECT_STREQ(list_->_params.get_param(13 + 5)->get_name(), "m006");
        // The count spans the creation as well as the explicit update; the two together may print
        // the line just once.
        EXPECT_EQ(probe.count(line), 1);
    }
    print_probe probe;
    ASSERT_NE(list_->module_set_name((def_ + "/shows/show1/default").c_str(), 6), nullptr);
    list_->module_param_update(6);
    EXPECT_STREQ(list_->_params.get_param(13 + 6)->get_name(), "show1");
    EXPECT_EQ(probe.count(line), 0);
}

TEST_F(Modules, SwapMovesTheModuleAndItsBankName)
{
    c_module* module = list_->module_set_name((def_ + "/a/b/default").c_str(), 3);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->module_id_local, 4);
    // The swap takes a row and a signed distance in slots. Row 16 is slot 3, and a distance of 1
    // exchanges it with slot 4, which is empty here. The pointer, local id, label, bank name and
    // row text must all move together, or a later lookup by one would disagree with the others.
    EXPECT_TRUE(list_->module_swap(list_->_params.get_param(13 + 3), 1));
    EXPECT_EQ(list_->slots[3], nullptr);
    EXPECT_EQ(list_->slots[4], module);
    EXPECT_EQ(module->module_id_local, 5);
    EXPECT_STREQ(module->get_label(), "Module_5");
    EXPECT_STREQ(list_->bank->items[4].c_str(), "a/b/default");
    EXPECT_EQ(list_->bank->items[3].len, 0);
    EXPECT_STREQ(list_->_params.get_param(13 + 4)->get_name(), "b");
    EXPECT_STREQ(list_->_params.get_param(13 + 3)->get_name(), "m004");

    struct swap_case {
        INT32 slot;
        INT32 n;
    };
    // The target must lie in 0 to 191, with no wrapping as the selection has. The cases give 191 +
    // 1 = 192, 0 - 1 = -1 and 4 + 188 = 192; the last starts from the slot that holds the module,
    // so an occupied slot is refused as well.
    for (const swap_case& c : {swap_case{191, 1}, swap_case{0, -1}, swap_case{4, 188}})
        EXPECT_FALSE(list_->module_swap(list_->_params.get_param(13 + c.slot), c.n)) << c.slot << " by " << c.n;
    // Row 0 lies before row 13 and so stands for no slot, whatever the distance.
    EXPECT_FALSE(list_->module_swap(list_->_params.get_param(0), 1)) << "a fixed row";
}

TEST_F(Modules, ForgottenAndReplacedModulesLeaveTheNameMap)
{
    c_module* module = list_->module_set_name((def_ + "/shows/show1/default").c_str(), 2);
    ASSERT_EQ(list_->name_map.find("show1"), module);
    // Bound again under another name: the old name goes.
    list_->module_set_name((def_ + "/shows/show2/default").c_str(), 2);
    EXPECT_EQ(list_->name_map.find("show1"), nullptr);
    // Binding an occupied slot again keeps the same module object and gives it the new name, so
    // the old pointer is still the one the map returns.
    EXPECT_EQ(list_->name_map.find("show2"), module);
    list_->module_forget(2);
    EXPECT_EQ(list_->slots[2], nullptr);
    EXPECT_EQ(list_->name_map.find("show2"), nullptr);
    EXPECT_STREQ(list_->_params.get_param(13 + 2)->get_name(), "m003");
    // Forgetting brings the row back to the state of a new list: the numbered name and the type
    // None, no longer a switch.
    EXPECT_EQ(list_->_params.get_param(13 + 2)->get_type(), static_cast<UINT32>(param_type::None));
}

TEST_F(Modules, SelectionWrapsOverAllSlots)
{
    // The short end index is there to show that it has no say in the wrapping: next from 191 goes
    // to 0 and prev from 0 goes to 191, not to 4.
    list_->module_index_end = 4;
    list_->module_set_cur(191);
    c_modules::module_ui_next(list_);
    EXPECT_EQ(list_->module_index_cur, 0);
    c_modules::module_ui_prev(list_);
    EXPECT_EQ(list_->module_index_cur, 191);
    // This call makes a module when a valid slot is empty, so the range check must come first.
    // Index 192 is one past the last slot and -1 is one before the first; both give null.
    EXPECT_EQ(list_->module_get_always_from_index(192), nullptr);
    EXPECT_EQ(list_->module_get_always_from_index(-1), nullptr);
}

namespace {
// The hook is a plain function pointer and can carry no state of its own, so the count lives at
// file scope.
INT32 menus_attached = 0;
void count_menus_attach()
{
    menus_attached++;
}
}  // namespace

// Moving the selection to another slot settles the context menus (a popup
// menu armed for the module left behind is disarmed); selecting the slot
// already selected leaves them alone.
TEST_F(Modules, ChangingTheSelectedSlotSettlesTheContextMenus)
{
    // want_attached counts the hook calls of that one step, not a running total.
    struct step {
        const char* what;
        void (*move)(c_modules* list);
        INT32 want_index;
        INT32 want_attached;
    };
    // The order matters, since a step starts from the index the one before it left. For example
    // 197 becomes 197 - 192 = 5, and because 5 is already selected the hook must stay silent.
    const step steps[] = {
        {"set 5", [](c_modules* l) { l->module_set_cur(5); }, 5, 1},
        {"set 5 again", [](c_modules* l) { l->module_set_cur(5); }, 5, 0},
        {"set 197 (wraps to 5)", [](c_modules* l) { l->module_set_cur(197); }, 5, 0},
        {"next", [](c_modules* l) { c_modules::module_ui_next(l); }, 6, 1},
        {"prev", [](c_modules* l) { c_modules::module_ui_prev(l); }, 5, 1},
        {"set 0", [](c_modules* l) { l->module_set_cur(0); }, 0, 1},
        {"prev from 0", [](c_modules* l) { c_modules::module_ui_prev(l); }, 191, 1},
    };
    void (*const saved)() = tree_menus_attach;
    tree_menus_attach = &count_menus_attach;
    // Set directly and not through module_set_cur, so that the first step, to slot 5, is a real
    // change whatever the index was before.
    list_->module_index_cur = 0;
    for (const step& s : steps) {
        menus_attached = 0;
        s.move(list_);
        EXPECT_EQ(list_->module_index_cur, s.want_index) << s.what;
        EXPECT_EQ(menus_attached, s.want_attached) << s.what;
    }
    tree_menus_attach = saved;
}

// Around the modules' draw: no framebuffer stays bound, also one bound
// without a frame buffer object, and no shading or texturing node stays
// current.
TEST_F(Modules, DrawLeavesNoFramebufferNorCurrentNodes)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    ASSERT_NE(active_layer(active_group(0), 0), nullptr);
    c_shading* shading = new c_shading();
    c_texturing* texturing = new c_texturing();
    const bool fbo_can = GOL::fbo_can;
    GOL::fbo_can = true;
    // The name must not be 0, because binding 0 is the very state the draw is expected to leave,
    // and the test would then prove nothing.
    const GLuint name = GOL::gen_framebuffer();
    ASSERT_NE(name, 0u);
    // The inactive pass matters as much as the active one: the clean-up has to run even when the
    // list draws no module.
    for (bool active : {true, false}) {
        list_->set_active(active);
        GOL::bind_framebuffer(static_cast<INT32>(name));
        GLint bound = 0;
        // Asks GL itself and not the shadow, to be sure the framebuffer is really bound before the
        // draw has to undo it.
        qgl::glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        ASSERT_EQ(bound, static_cast<GLint>(name));
        shading_current = shading;
        c_texturing::current = texturing;
        list_->draw();
        qgl::glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
        EXPECT_EQ(bound, 0) << "active " << active;
        // GL and its shadow are checked apart. Either could be reset without the other, and code
        // that relies on the shadow would then work from a wrong binding.
        EXPECT_EQ(GOL::state_cache.framebuffer_bound, 0) << "active " << active;
        EXPECT_EQ(shading_current, nullptr) << "active " << active;
        EXPECT_EQ(c_texturing::current, nullptr) << "active " << active;
    }
    GOL::delete_framebuffer(name);
    GOL::fbo_can = fbo_can;
    delete shading;
    delete texturing;
    list_->set_active(true);
}

// The modules' draw switches fog off only while the GL preference allows
// fog; otherwise GL's fog is left as it is, whatever the shadow says.
TEST_F(Modules, DrawSwitchesFogOffOnlyWhileFogIsAllowed)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    const bool allow = GOL::fog_allow;
    for (bool fog_allow : {true, false}) {
        GOL::fog_allow = fog_allow;
        // GL and the shadow both start with fog on, so they agree before the draw. With fog_allow
        // true both must end off; with it false both must still be on.
        qgl::glEnable(GL_FOG);
        GOL::state_cache.fog_on = true;
        list_->draw();
        EXPECT_EQ(qgl::glIsEnabled(GL_FOG) == GL_TRUE, !fog_allow) << "fog_allow " << fog_allow;
        EXPECT_EQ(GOL::state_cache.fog_on, !fog_allow) << "fog_allow " << fog_allow;
    }
    // The last pass runs with fog not allowed and so leaves it on; GL and the shadow are switched
    // off here together to keep them in step.
    qgl::glDisable(GL_FOG);
    GOL::state_cache.fog_on = false;
    GOL::fog_allow = allow;
}

// The global traxs are computed by the list's trax update only while
// Traxs_Global is on.
TEST_F(Modules, GlobalTraxsUpdateFollowsTheirSwitch)
{
    ASSERT_NE(list_->traxs, nullptr);
    c_trax* trax = list_->traxs->get(0);
    c_trax* other = list_->traxs->get(1);
    ASSERT_NE(trax, nullptr);
    ASSERT_NE(other, nullptr);
    trax->_active = 1;
    // With these settings the cases expect the trax to hand its input on unchanged, 0.4 in and 0.4
    // out, so the result shows plainly whether it was computed.
    trax->Freq = 0;
    trax->Fn = 18;
    // The receiving side comes first in connect. The trax's output drives Offset of the other
    // trax, and the next call feeds Threshold of that same trax back in as the input, so one value
    // can be written and the other read.
    c_connex::connect(other, other->_params.get_param_by_name("Offset"), trax, nullptr);
    c_connex::connect(trax, nullptr, other, other->_params.get_param_by_name("Threshold"));
    const bool saved = list_->Traxs_Global;
    struct switch_case {
        bool on;
        FLOAT32 in, want;
    };
    // The cases build on each other, as Offset is cleared only once. The third feeds 0.9 with the
    // switch off and must still read the 0.4 of the second, so switching off keeps the last value
    // and doesn't reset it.
    const switch_case cases[] = {{false, 0.4f, 0}, {true, 0.4f, 0.4f}, {false, 0.9f, 0.4f}, {true, 0.7f, 0.7f}};
    other->Offset = 0;
    for (const switch_case& c : cases) {
        list_->Traxs_Global = c.on;
        other->Threshold = c.in;
        list_->traxs_update();
        EXPECT_FLOAT_EQ(other->Offset, c.want) << "on " << c.on << " in " << c.in;
    }
    list_->Traxs_Global = saved;
}

TEST_F(Modules, DrawRunsActiveModulesUpToTheEndSlot)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    counting_layer* a = active_layer(active_group(0), 0);
    counting_layer* b = active_layer(active_group(5), 0);
    c_module* inactive = list_->module_get_always_from_index(2);
    c_layers* hidden = inactive->layers_get_always_from_index(0);
    // The group and its layer are made active on purpose, so that the module's own inactive flag
    // is the one thing keeping this layer from being drawn.
    hidden->set_active(true);
    counting_layer* c = active_layer(hidden, 0);
    // The end slot is inclusive: slot 0 is drawn, and slot 5, active like slot 0, falls just
    // outside.
    list_->module_index_end = 4;
    list_->update();
    list_->draw();
    // One list update and one draw together give the layer a single update. The test with several
    // cells further down calls draw alone and still sees layer updates, so they come with the
    // draw.
    EXPECT_EQ(a->updates, 1);
    EXPECT_EQ(a->draws, 1);
    EXPECT_EQ(b->draws, 0) << "slot above module_index_end";
    EXPECT_EQ(c->draws, 0) << "inactive module";
    // An inactive list draws nothing but still restores the state.
    list_->set_active(false);
    list_->draw();
    EXPECT_EQ(a->draws, 1);
}

// Before the modules draw: the texture filters of the GL preferences on the
// three texture targets, the empty module and the list's transforms current.
TEST_F(Modules, DrawBeginSetsTheFiltersAndTheStartObjects)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    // The settings alternate minification and magnification for 1D, 2D and 3D, so target t uses
    // entries 2 * t and 2 * t + 1. The case table and the checks rely on this order.
    UINT32* settings[6] = {&GOL::texture_1d_minification, &GOL::texture_1d_magnification,
                           &GOL::texture_2d_minification, &GOL::texture_2d_magnification,
                           &GOL::texture_3d_minification, &GOL::texture_3d_magnification};
    UINT32 saved[6];
    for (int i = 0; i < 6; i++)
        saved[i] = *settings[i];
    const GLenum targets[3] = {GL_TEXTURE_1D, GL_TEXTURE_2D, GL_TEXTURE_3D};
    // A preference holds an index into this table and not a GL constant. GL accepts only the first
    // two as magnification filters, so the cases use 0 or 1 there.
    const GLint gl_filter[6] = {GL_NEAREST, GL_LINEAR, GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST,
                                GL_NEAREST_MIPMAP_LINEAR, GL_LINEAR_MIPMAP_LINEAR};
    // Per target: minification index, magnification index.
    struct filters_case {
        UINT32 index[6];
    };
    // In the first case the 1D target gets index 3, GL_LINEAR_MIPMAP_NEAREST, for minification and
    // index 0, GL_NEAREST, for magnification. Over the three cases the minification entries go
    // through all six filters.
    const filters_case cases[] = {{{3, 0, 5, 1, 0, 0}}, {{0, 1, 2, 0, 4, 1}}, {{1, 0, 0, 1, 5, 0}}};
    ASSERT_NE(c_bdd::ensure_base(), nullptr);
    for (const filters_case& c : cases) {
        for (int i = 0; i < 6; i++)
            *settings[i] = c.index[i];
        // Filters belong to the texture object bound to a target, so each case starts with the
        // default texture on all three.
        for (GLenum target : targets)
            qgl::glBindTexture(target, 0);
        // These start at values other than the expected ones, so the checks after the draw can't
        // pass on leftovers from the case before.
        c_bdd::cur = list_;
        layer_service.trs_cur_1 = layer_service.trs_cur_2 = layer_service.three_cur = nullptr;
        list_->draw();
        for (int t = 0; t < 3; t++) {
            GLint min = -1, mag = -1;
            qgl::glGetTexParameteriv(targets[t], GL_TEXTURE_MIN_FILTER, &min);
            qgl::glGetTexParameteriv(targets[t], GL_TEXTURE_MAG_FILTER, &mag);
            EXPECT_EQ(min, gl_filter[c.index[2 * t]]) << "target " << t << " index " << c.index[2 * t];
            EXPECT_EQ(mag, gl_filter[c.index[2 * t + 1]]) << "target " << t << " index " << c.index[2 * t + 1];
        }
        EXPECT_EQ(c_bdd::cur, c_bdd::empty);
        EXPECT_EQ(layer_service.trs_cur_1, list_->transfo_trs);
        EXPECT_EQ(layer_service.trs_cur_2, list_->transfo_trs);
        EXPECT_EQ(layer_service.three_cur, list_->transfo_three);
    }
    for (int i = 0; i < 6; i++)
        *settings[i] = saved[i];
    // These globals would otherwise go on pointing at the transforms of this test's list.
    c_bdd::cur = nullptr;
    layer_service.trs_cur_1 = layer_service.trs_cur_2 = layer_service.three_cur = nullptr;
}

TEST_F(Modules, LayersFindLooksThroughTheModules)
{
    c_module* module = list_->module_get_always_from_index(1);
    // A group is found by the first folder of its bank name, "grpA" of "grpA/fx". Its row keeps
    // the slot number before the name without any switch being set, unlike a module's row.
    c_layers* group = module->layers_bind(4, "grpA/fx");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(list_->layers_find("grpA"), group);
    EXPECT_EQ(list_->layers_find("grpB"), nullptr);
    EXPECT_STREQ(module->_params.get_param(30 + 4)->get_name(), "g5 grpA");
    module->layers_forget(4);
    EXPECT_EQ(list_->layers_find("grpA"), nullptr);
    EXPECT_STREQ(module->_params.get_param(30 + 4)->get_name(), "g5");
    EXPECT_STREQ(module->_params.get_param(30 + 95)->get_name(), "g96");
}

// A multi-screen object of 2 columns and 3 rows for module_render_multiple.
namespace {
INT32 cells_selected = 0;
bool two_by_three(c_obj_ui*, INT32& columns, INT32& rows)
{
    columns = 2;
    rows = 3;
    return true;
}
// Calls with a negative index are left out, so the count holds only the calls that pick an actual
// cell, 2 * 3 = 6 for a pass.
void count_cell(c_obj_ui*, INT32 index, INT32, INT32)
{
    if (index >= 0)
        cells_selected++;
}
}  // namespace

// The drawing pass and the picking pass alike walk the cells.
TEST_F(Modules, RenderMultipleRunsUpdateAndDrawOncePerCell)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    add_class("multi_screen", "multi_screen");
    const multi_screen_services saved = multi_screen_service;
    multi_screen_service.cells = two_by_three;
    multi_screen_service.cell_set = count_cell;
    c_layers* group = active_group(0);
    group->used_for_picking = true;
    counting_layer* layer = active_layer(group, 0);
    c_module* module = list_->slots[0];
    module->module_render_multiple = true;
    for (const bool picking : {false, true}) {
        cells_selected = 0;
        // A non-null picking_current turns the same draw call into the picking pass. It is cleared
        // right after the draw, so the checks and the next pass start without it.
        picking_current = picking ? module : nullptr;
        list_->draw();
        picking_current = nullptr;
        EXPECT_NE(module->multi_screen, nullptr) << picking;
        EXPECT_EQ(cells_selected, 6) << picking;
        if (!picking) {
            // While picking a layer only records itself as current.
            EXPECT_EQ(layer->updates, 6);
            EXPECT_EQ(layer->draws, 6);
        }
    }
    multi_screen_service = saved;
}

TEST_F(Modules, NewOnABoundSlotRefusesAndTheDialogsAnswerBindsTheSlot)
{
    c_module* module = list_->module_set_name((def_ + "/shows/show1/default").c_str(), 6);
    print_probe probe;
    // A slot that already holds a module is left as it is: the call prints its message and hands
    // back the existing module, not null.
    EXPECT_EQ(list_->module_new(6), module);
    EXPECT_TRUE(probe.has("The current Module already exist"));

    // The save dialog's answer for a new module comes back through the data
    // type's save action, for the current slot.
    data_save_fn save = data_type_get_save(DATA_TYPE_MODULE);
    ASSERT_NE(save, nullptr);
    // The save action gets a path and the list but no slot, so the current index decides where the
    // module goes.
    list_->module_index_cur = 9;
    save(DATA_TYPE_MODULE, o_str((def_ + "/shows/new_one/default").c_str()), list_, nullptr);
    ASSERT_NE(list_->slots[9], nullptr);
    EXPECT_EQ(list_->name_map.find("new_one"), list_->slots[9]);

    // A group's answer binds the slot its module recorded.
    c_module* owner = list_->slots[9];
    // For a group the slot waits in the module until the answer arrives. Binding consumes it and
    // sets it back to -1, so a later answer can't bind slot 7 again by accident.
    owner->layers_slot_to_bind = 7;
    data_save_fn save_group = data_type_get_save(DATA_TYPE_LAYERS);
    ASSERT_NE(save_group, nullptr);
    save_group(DATA_TYPE_LAYERS, o_str((def_ + "/shows/new_one/grpC/fx").c_str()), owner, nullptr);
    ASSERT_NE(owner->slots[7], nullptr);
    // The group's name is kept relative to the module's own folder: "shows/new_one/grpC/fx" under
    // "shows/new_one" leaves "grpC/fx".
    EXPECT_STREQ(owner->bank->items[7].c_str(), "grpC/fx");
    EXPECT_EQ(owner->layers_slot_to_bind, -1);
    EXPECT_STREQ(owner->_params.get_param(30 + 7)->get_name(), "g8 grpC");
}

TEST_F(Modules, TraxsPlugRefusesPlaceHoldersAndLockedRows)
{
    c_module* module = list_->module_get_always_from_index(0);
    print_probe probe;
    // Row 27 is module_id_local and row 1 is the heading "Module Params...", which has no member
    // behind it. Adding or moving fixed rows shifts these numbers.
    EXPECT_EQ(c_module::traxs_plug_out(module, 0, module, module->_params.get_param(27)), nullptr)
        << "module_id_local is an output";
    EXPECT_TRUE(probe.has("Param module_id_local is locked so a trax can't change it"));
    EXPECT_EQ(c_module::traxs_plug_in(module, 0, module, module->_params.get_param(1)), nullptr);
    EXPECT_TRUE(probe.has("This is a place holder, not a real param."));
    c_param* row = module->_params.get_param_by_name("time_buffer_value");
    c_obj_ui* trax = c_module::traxs_plug_out(module, 2, module, row);
    ASSERT_NE(trax, nullptr);
    // The plug works on the module's own traxs, and its second argument picks the trax: the one
    // returned must be the one found at index 2.
    EXPECT_EQ(trax, module->get_traxs()->find(2));
    ASSERT_NE(row->more, nullptr);
    EXPECT_FALSE(row->more->outs == nullptr && row->more->ins == nullptr) << "the row holds the connection";
    EXPECT_EQ(c_module::traxs_plug_in(nullptr, 0, module, row), nullptr);
}

// Each fixed row of the list and of a module shows the member or setting it
// is named after; links and groups show none, and so do the slot rows
// until a module or a group is bound there.
TEST_F(Modules, EachFixedRowShowsItsMember)
{
    c_modules* l = list_;
    // The entries follow the row order: thirteen fixed rows, then "m001" as the first slot row,
    // still unbound. The four file switches are globals and not members of the list, so their rows
    // must point outside it.
    const row_binding list_cases[] = {
        {"active", &l->_active},
        {"timing_modules->", nullptr},
        {"More Global...", nullptr},
        {"Lua_Global", &l->Lua_Global},
        {"Values_Global->", nullptr},
        {"Traxs_Global", &l->Traxs_Global},
        {"module_param_prefix_always", &l->module_param_prefix_always},
        {"module_load_only_one_file", &module_load_only_one_file},
        {"module_save_only_one_file", &module_save_only_one_file},
        {"group_load_only_one_file", &group_load_only_one_file},
        {"group_save_only_one_file", &group_save_only_one_file},
        {"module_index_cur", &l->module_index_cur},
        {"module_index_end", &l->module_index_end},
        {"m001", nullptr},
    };
    l->param_attach();
    expect_rows_bound(l->_params, list_cases);
    c_module* m = list_->module_get_always_from_index(0);
    ASSERT_NE(m, nullptr);
    // Thirty fixed rows, numbered 0 to 29, come before "g1". This is where the offset 30 used for
    // group rows in the other tests comes from.
    const row_binding module_cases[] = {
        {"active", &m->_active},
        {"Module Params...", nullptr},
        {"name_symbo", &m->_name_symbo},
        {"comment", &m->comment},
        {"multiple_only", &m->multiple_only},
        {"module_render_multiple", &m->module_render_multiple},
        {"module_lua", &m->module_lua},
        {"module_values->", nullptr},
        {"module_traxs", &m->module_traxs},
        {"module_materials", &m->module_materials},
        {"module_lights", &m->module_lights},
        {"module_camera->", nullptr},
        {"module_camera Stuff...", nullptr},
        {"camera_global_scale_x", &m->camera_global_scale_x},
        {"camera_global_scale_y", &m->camera_global_scale_y},
        {"camera_global_scale_z", &m->camera_global_scale_z},
        {"camera_global_yaw", &m->camera_global_yaw},
        {"camera_global_pitch", &m->camera_global_pitch},
        {"camera_global_roll", &m->camera_global_roll},
        {"picking_use", &m->picking_use},
        {"Timing->", nullptr},
        {"time_buffer_use", &m->time_buffer_use},
        {"time_buffer_value", &m->time_buffer_value},
        {"do_gl_flush_at_end", &m->do_gl_flush_at_end},
        {"do_gl_finish_at_end", &m->do_gl_finish_at_end},
        {"layers_index_cur", &m->layers_index_cur},
        {"layers_index_end", &m->layers_index_end},
        {"module_id_local", &m->module_id_local},
        {"load_all", &m->load_all},
        {"loaded", &m->loaded},
        {"g1", nullptr},
    };
    m->param_attach();
    expect_rows_bound(m->_params, module_cases);
}

TEST_F(Modules, ModuleRowsFlagsAndListedGroups)
{
    c_module* module = list_->module_get_always_from_index(11);
    ASSERT_EQ(module->_params.nb, c_module::ROW_NB);
    EXPECT_FALSE(module->_active) << "a new module starts inactive";
    EXPECT_EQ(module->module_id_local, 12);
    EXPECT_STREQ(module->get_label(), "Module_12");
    EXPECT_STREQ(module->_params.get_param(30)->get_name(), "g1");
    EXPECT_STREQ(module->_params.get_param(30 + 95)->get_name(), "g96");
    struct flags_case {
        bool multiple_only, traxs, materials, lights;
        const char* want;
    };
    // Each flag that is set adds its word and a space, in a fixed order, so the text ends with a
    // space when it isn't empty.
    const flags_case cases[] = {{false, false, false, false, ""},
                                {true, true, false, false, "MO TRAX "},
                                {false, true, true, true, "TRAX MATS LIGHTS "}};
    for (const flags_case& c : cases) {
        module->multiple_only = c.multiple_only;
        module->module_traxs = c.traxs;
        module->module_materials = c.materials;
        module->module_lights = c.lights;
        o_str text;
        module->flags_text(text);
        EXPECT_STREQ(text.c_str(), c.want);
    }
    module->layers_index_end = 0;
    module->param_update_ui();
    // Thirty fixed rows and one group make 31; with the end at 95 it is 30 + 96 = 126.
    EXPECT_EQ(module->_params.nb_used, 31);
    module->layers_index_end = 95;
    module->param_update_ui();
    EXPECT_EQ(module->_params.nb_used, 126);
    EXPECT_EQ(module->layers_get_always_from_index(96), nullptr);
}

// The timing lines of the list, a module and a group: their indent and the
// speed master's switch each one waits for.
TEST_F(Modules, MetersOfTheListModulesAndGroupsFollowTheirSwitches)
{
    c_speed_master* const before = g_speed_master;
    // Cleared first, so that the check after the construction shows the new master registering
    // itself.
    g_speed_master = nullptr;
    c_speed_master* master = new c_speed_master();
    ASSERT_EQ(g_speed_master, master);
    master->_active = 1;
    master->run = true;
    master->print_run = true;
    master->update();

    c_module* module = list_->module_get_always_from_index(0);
    ASSERT_NE(module, nullptr);
    c_layers* group = module->layers_get_always_from_index(0);
    ASSERT_NE(group, nullptr);
    const struct {
        const char* what;
        c_speed* meter;
        bool c_speed_master::*master_switch;  // null: none
        const char* tabs;
    } rows[] = {
        {"list", &list_->meter, nullptr, ""},
        {"module", &module->meter, &c_speed_master::print_module, "\t"},
        {"group", group->meter.get(), &c_speed_master::print_group, "\t\t"},
    };
    for (const auto& row : rows) {
        for (const bool on : {false, true}) {
            // Both switches take the opposite value and then the row's own one is set to on. For
            // the module with on false, print_group is true and print_module false, so a meter
            // that followed the wrong switch would print here and be caught.
            master->print_module = master->print_group = !on;
            if (row.master_switch)
                master->*row.master_switch = on;
            print_probe probe;
            row.meter->start();
            // Moving the start back gives a known minimum of elapsed time without a sleep in the
            // test.
            row.meter->start_stamp -= 2000000;  // two milliseconds ago
            row.meter->stop();
            const std::vector<std::string> lines = probe.lines();
            const bool prints = on || row.master_switch == nullptr;
            ASSERT_EQ(lines.size(), prints ? 1u : 0u) << row.what << " switch on: " << on;
            if (prints) {
                const std::string want = std::string("### TIMING->") + row.tabs;
                EXPECT_EQ(lines[0].find(want), 0u) << row.what << ": " << lines[0];
                // The search above only proves the start of the line, so a group's two tabs would
                // also satisfy the module's one. Looking at the next character makes the indent
                // exact.
                EXPECT_NE(lines[0][want.size()], '\t') << row.what << ": " << lines[0];
            }
        }
    }
    delete master;
    // Set after the delete, so the earlier master is back whatever the destructor does to the
    // pointer.
    g_speed_master = before;
}
