// Layers groups: the row lookup, the status text, the layer slots and their
// moves, the user-interface selection, the drawing rules and the script
// recursion limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gol/fbo/fbo_module.h"
#include "object/obj_ref.h"
#include "render/frame_pass.h"
#include "render/picking.h"
#include "tree/tree_state.h"
#include "object/row_binding_check.h"
#include "tree/cameras.h"
#include "tree/traxs.h"
#include "tree/tree_fixture.h"
// After the tree headers: the X headers define None and Bool.
#include "gol/core/gl_counting.h"
#include "gol/core/gl_test_context.h"
#undef Bool
#undef None

using namespace tree_test;

// Shared base for the tests below, which reach the tree through the fixture's list_. LayersCameras
// derives from it to swap the camera service as well.
class Layers : public tree_fixture {};

// The lookup gives a row's position in the group's table, and -1 for a name that no row has.
TEST_F(Layers, RowsAreFoundByTheirNames)
{
    struct row_case {
        const char* name;
        INT32 want;
    };
    // The numbers are places counted from 0 in the order listed by EachRowShowsItsMember, so a row
    // inserted there shifts those after it. Decorated rows are asked for by a plain name:
    // "Values->" as Values, "Base..." as Base, "Group More..." as Group_More.
    const row_case cases[] = {{"Layer_A", 33}, {"lua", 4},        {"Values", 5},        {"Traxs", 6},
                              {"FBO", 7},      {"use_camera", 8}, {"Camera", 17},       {"transfo", 9},
                              {"camera_index_view", 18},          {"camera_index_ui", 19},
                              {"timing_layers", 26},              {"Base", 1},          {"Group_More", 10},
                              {"nothing_here", -1}};
    for (const row_case& c : cases)
        EXPECT_EQ(c_layers::find_row(c.name), c.want) << c.name;
}

TEST_F(Layers, ANewGroupStartsInactiveWithItsTableValues)
{
    c_layers* group = list_->module_get_always_from_index(0)->layers_get_always_from_index(2);
    ASSERT_NE(group, nullptr);
    // 33 rows come before Layer_A, and the 26 layer switches follow them: 33 + 26 = 59.
    EXPECT_EQ(group->_params.nb, 59);
    EXPECT_FALSE(group->_active);
    EXPECT_EQ(group->viewport, 1);
    EXPECT_EQ(group->stereo, 1);
    EXPECT_EQ(group->fbo_mode, 1);
    EXPECT_EQ(group->index_end, 0);
    EXPECT_TRUE(group->camera_lock_view_to_ui);
    // The local id counts from 1 while slots count from 0, so slot 2 gives 3, and the label
    // carries the same number.
    EXPECT_EQ(group->layers_id_local, 3);
    EXPECT_STREQ(group->get_label(), "Group_3");
    ASSERT_NE(group->cameras, nullptr);
    EXPECT_EQ(group->cameras->get_nb(), 16);
    EXPECT_STREQ(group->cameras->get_label(), "Local Cameras");
    for (bool on : group->layer_on)
        EXPECT_FALSE(on);
}

// Each row shows the member it is named after (file_name shows the file
// name the group was read from); links and groups show none. The layer
// switches Layer_A .. Layer_Z show layer_on of their slot.
TEST_F(Layers, EachRowShowsItsMember)
{
    c_layers* g = list_->module_get_always_from_index(0)->layers_get_always_from_index(2);
    ASSERT_NE(g, nullptr);
    // The rows are attached to this group's members before the bindings are compared, since the
    // check is on addresses and not on values.
    g->param_attach();
    const row_binding cases[] = {
        {"active", &g->_active},
        {"Base...", nullptr},
        {"viewport", &g->viewport},
        {"stereo", &g->stereo},
        {"lua", &g->lua},
        {"Values->", nullptr},
        {"Traxs", &g->traxs_on},
        {"FBO", &g->fbo_mode},
        {"use_camera", &g->use_camera},
        {"transfo", &g->transfo},
        {"Group More...", nullptr},
        {"name_symbo", &g->_name_symbo},
        {"comment", &g->comment},
        {"multiple_only", &g->multiple_only},
        {"skip_trig", &g->skip_trig},
        {"index_cur", &g->index_cur},
        {"index_end", &g->index_end},
        {"Camera...", nullptr},
        {"camera_index_view", &g->camera_index_view},
        {"camera_index_ui", &g->camera_index_ui},
        {"camera_lock_view_to_ui", &g->camera_lock_view_to_ui},
        {"traxs_channel_offset", &g->traxs_channel_offset},
        {"traxs_control_offset", &g->traxs_control_offset},
        {"off_at_load", &g->off_at_load},
        {"on_at_load", &g->on_at_load},
        {"used_for_picking", &g->used_for_picking},
        {"timing_layers->", nullptr},
        {"time_buffer_use", &g->time_buffer_use},
        {"time_buffer_value", &g->time_buffer_value},
        {"do_gl_finish_at_end", &g->do_gl_finish_at_end},
        {"profile", &g->profile},
        {"file_name", &g->_name},
        {"layers_id_local", &g->layers_id_local},
    };
    expect_rows_bound(g->_params, cases);
    for (INT32 slot = 0; slot < c_layers::LAYER_NB; slot++) {
        // The letter is the slot counted from A: slot 2 gives Layer_C, slot 25 gives Layer_Z.
        const std::string name = std::string("Layer_") + static_cast<char>('A' + slot);
        const c_param* p = g->_params.get_param_by_name(name.c_str());
        ASSERT_NE(p, nullptr) << name;
        EXPECT_EQ(p->value, &g->layer_on[slot]) << name;
    }
}

TEST_F(Layers, StatusTextOfTheExample)
{
    c_layers* group = list_->module_get_always_from_index(0)->layers_get_always_from_index(0);
    group->traxs_on = true;
    group->fbo_mode = 2;
    group->fbo = c_obj_ui::obj_new<c_fbo>(group);
    ASSERT_NE(group->fbo, nullptr);
    group->fbo->_active = 1;
    // The bound texture number is written by hand, so the text can be checked without drawing into
    // the FBO.
    group->fbo->attachments[0].bind_2d_used = 2;
    group->use_camera = 1;
    group->camera_index_ui = 3;
    group->index_end = 1;
    active_layer(group, 0);
    group->layer_get_always_from_index(1);
    // A layer that exists but is switched off in its group is written as a small letter, a
    // switched-on one as a capital: slot 0 on and slot 1 off give "Ab". Slots without a layer add
    // no letter.
    group->layer_on[1] = false;
    EXPECT_STREQ(group->make_status_text(), "TRAX FBO2 Cam_3 Ab");
    // The same words without the layer letters; the trailing space stays, so letters can follow
    // directly.
    EXPECT_STREQ(group->status_base(), "TRAX FBO2 Cam_3 ");

    // The second set of states: multiple_only puts MO in front, mode 3 with a negative texture
    // number gives Fboxx, use_camera 3 replaces the numbered camera by ModuleCam, and transfo adds
    // TRS before the letters.
    group->multiple_only = true;
    group->fbo->attachments[0].bind_2d_used = -1;
    group->fbo_mode = 3;
    group->use_camera = 3;
    group->transfo = true;
    EXPECT_STREQ(group->make_status_text(), "MO TRAX Fboxx ModuleCam TRS Ab");
    // Deleting the layers leaves no letter.
    group->delete_layer(0);
    group->delete_layer(1);
    // An empty group has its bounds crossed, lowest 27 and highest 0, so a walk from lowest to
    // highest visits no slot. Code that uses the two as slot numbers has to expect this.
    EXPECT_EQ(group->lowest, 27);
    EXPECT_EQ(group->highest, 0);
    group->multiple_only = false;
    group->traxs_on = false;
    group->fbo_mode = 1;
    group->use_camera = 0;
    group->transfo = false;
    // The camera word stays even with use_camera at 0, in small letters, while the other words
    // vanish. The FBO object is still attached here, so mode 1 alone is enough to drop its word.
    EXPECT_STREQ(group->make_status_text(), "cam ");
}

TEST_F(Layers, SelectionWraps)
{
    c_layers* group = list_->module_get_always_from_index(0)->layers_get_always_from_index(0);
    c_obj_ui* z = group->layer_get_always_from_index(25);
    struct select_case {
        INT32 n;
        INT32 want;
    };
    // The index wraps over 26 slots in both directions and by more than one turn: 27 - 26 = 1,
    // while -27 + 26 is still -1 and needs another 26 to reach 25. A single correction step would
    // leave -27 outside the slots.
    for (const select_case& c : {select_case{-1, 25}, select_case{26, 0}, select_case{27, 1}, select_case{-27, 25}}) {
        c_layers::layer_ui_set(group, c.n);
        EXPECT_EQ(group->index_cur, c.want) << c.n;
        // The comparison also holds for a slot without a layer, where both sides are null.
        EXPECT_EQ(c_layers::layer_ui, group->layers[c.want]) << c.n;
    }
    c_layers::layer_ui_set(group, -1);
    EXPECT_EQ(c_layers::layer_ui, z);
    EXPECT_EQ(c_layers::ui, group);
    // Selecting an empty slot clears the interface layer; the layer selected before does not
    // linger there. Users of layer_ui therefore have to expect null.
    c_layers::layer_ui_set(group, 3);
    EXPECT_EQ(c_layers::layer_ui, nullptr) << "an empty slot";

    // The interface camera wraps as well, over the 16 local cameras: one before 0 is 15, and one
    // after 15 is 0.
    group->camera_index_ui = 0;
    c_layers::camera_ui_prev(group);
    EXPECT_EQ(group->camera_index_ui, 15);
    c_layers::camera_ui_next(group);
    EXPECT_EQ(group->camera_index_ui, 0);
    // Plain access by index does not wrap as the selection does: 26 and -1 both give null.
    EXPECT_EQ(group->layer_get_from_index(26), nullptr);
    EXPECT_EQ(group->layer_get_from_index(-1), nullptr);
}

TEST_F(Layers, MovesStayInsideTheSlots)
{
    c_layers* group = list_->module_get_always_from_index(0)->layers_get_always_from_index(0);
    // The row of slot n is layer_a + n, and layer_move learns from the row it is given which slot
    // to move.
    const INT32 a = c_layers::row().layer_a;
    c_obj_ui* first = group->layer_get_always_from_index(0);
    // Switched on beforehand so that the checks after the move can see the switch travel with its
    // layer.
    group->layer_on[0] = true;
    // Moves do not wrap as the selection does: a step below slot 0 or past slot 25 returns false.
    EXPECT_FALSE(group->layer_move(group->_params.get_param(a + 0), -1));
    EXPECT_FALSE(group->layer_move(group->_params.get_param(a + 25), 1));
    EXPECT_TRUE(group->layer_move(group->_params.get_param(a + 0), 1));
    EXPECT_EQ(group->layers[1], first);
    EXPECT_EQ(group->layers[0], nullptr);
    EXPECT_TRUE(group->layer_on[1]);
    EXPECT_FALSE(group->layer_on[0]);
    // The bounds follow the move; with the only layer now in slot 1, both are 1.
    EXPECT_EQ(group->lowest, 1);
    EXPECT_EQ(group->highest, 1);
    // A request for an occupied slot returns null and does not replace the layer there.
    EXPECT_EQ(group->new_layer(1), nullptr) << "a taken slot";
}

TEST_F(Layers, DrawHonoursTheEndSlotAndTheLayerFlags)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_layers* group = active_group(0);
    counting_layer* a = active_layer(group, 0);
    // The cast relies on the fixture's layer class, which makes the group create counting_layer
    // objects. A test that sets layer_class_used to something else, as LayerUi does, must not cast
    // this way.
    counting_layer* c = static_cast<counting_layer*>(group->layer_get_always_from_index(2));
    // A layer has two switches, its own active state and the group's layer_on. Both are on for
    // this one, so only index_end can keep it from drawing.
    c->set_active(true);
    group->layer_on[2] = true;
    counting_layer* b = active_layer(group, 1);
    group->layer_on[1] = false;
    // The end slot is inclusive: with 1, slots 0 and 1 are in range and slot 2 is not. Slot 1 is
    // then held back by its layer_on switch alone, so each of the two rules is tested by a
    // different layer.
    group->index_end = 1;
    group->draw();
    EXPECT_EQ(a->draws, 1);
    EXPECT_EQ(b->draws, 0) << "layer_on off";
    EXPECT_EQ(c->draws, 0) << "above index_end";

    // skip_trig skips one frame and clears itself.
    group->skip_trig = true;
    group->draw();
    EXPECT_EQ(a->draws, 1);
    EXPECT_FALSE(group->skip_trig);
    group->draw();
    EXPECT_EQ(a->draws, 2);

    // multiple_only: neither the group's draw nor its module's draw it.
    group->multiple_only = true;
    group->draw();
    list_->slots[0]->draw();
    EXPECT_EQ(a->draws, 2);
    list_->slots[0]->draw_multiple();
    EXPECT_EQ(a->draws, 2) << "a multiple_only group is skipped by the module's draw";
    // Called on the group itself, this path does draw a multiple_only group, taking the count from
    // 2 to 3.
    group->draw_in_multiple();
    EXPECT_EQ(a->draws, 3);
}

// The Local Traxs update with the group's MIDI channel and control offsets,
// and only while the group's Traxs row is on.
TEST_F(Layers, LocalTraxsUpdateWithTheGroupsOffsets)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    // A draw leaves its offsets in these globals, so they are kept here and put back at the end
    // for later tests.
    const INT32 saved_channel = traxs_midi_channel_offset, saved_control = traxs_midi_control_offset;
    c_layers* group = active_group(0);
    active_layer(group, 0);
    c_traxs* traxs = group->get_traxs();
    ASSERT_NE(traxs, nullptr);
    struct offsets_case {
        bool traxs_on;
        INT32 channel, control;
        INT32 want_channel, want_control;
    };
    // The order matters: the last case has the Traxs row off, so its 7 and 9 must not arrive, and
    // both the object and the globals still hold the -128 and 128 of the case before.
    const offsets_case cases[] = {{true, 5, -3, 5, -3}, {true, -128, 128, -128, 128}, {false, 7, 9, -128, 128}};
    for (const offsets_case& c : cases) {
        group->traxs_on = c.traxs_on;
        group->traxs_channel_offset = c.channel;
        group->traxs_control_offset = c.control;
        group->draw();
        EXPECT_EQ(traxs->midi_channel_offset, c.want_channel) << "channel " << c.channel << " on " << c.traxs_on;
        EXPECT_EQ(traxs->midi_control_offset, c.want_control) << "control " << c.control << " on " << c.traxs_on;
        EXPECT_EQ(traxs_midi_channel_offset, c.want_channel) << "channel " << c.channel;
        EXPECT_EQ(traxs_midi_control_offset, c.want_control) << "control " << c.control;
    }
    traxs_midi_channel_offset = saved_channel;
    traxs_midi_control_offset = saved_control;
}

TEST_F(Layers, ScriptDrawsNestSixteenDeep)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_layers* group = active_group(0);
    active_layer(group, 0);
    std::vector<bool> results;
    // Each draw of the layer asks for its own group again, so the calls nest until one is refused.
    // A result is stored only after the call inside it has returned.
    counting_layer::on_draw = [&results, group] {
        if (results.size() < 40)
            results.push_back(group->draw_by_lua());
    };
    // Clears the last error, so the text read further down comes from this run.
    lua_ref_error_set(nullptr);
    // The group counts its own draws: the one asked here is its outermost,
    // and 16 nest inside it.
    EXPECT_TRUE(group->draw_by_lua());
    // Results are recorded as the calls return: the innermost first.
    ASSERT_EQ(results.size(), 17u);
    // The outermost call returns to the test and not to the hook, so the 17 results are those of
    // calls 2 to 18. Entry 0 is call 18, the refused one; entry 1 is call 17 and entry 16 is call
    // 2.
    EXPECT_FALSE(results.front()) << "the 18th call";
    for (size_t i = 1; i < results.size(); i++)
        EXPECT_TRUE(results[i]) << "call " << 18 - i;
    EXPECT_STREQ(lua_ref_error_get(), "layers recursion max allowed is 16");
    // The depth is back at 0 after the refusal too. A count left over would use up part of the
    // allowance of later draws.
    EXPECT_EQ(group->_script_depth, 0u);

    // The module's script draw has the same limit.
    c_module* module = list_->slots[0];
    std::vector<bool> module_results;
    counting_layer::on_draw = [&module_results, module] {
        if (module_results.size() < 40)
            module_results.push_back(module->draw_by_lua());
    };
    EXPECT_TRUE(module->draw_by_lua());
    // For the module the outermost call is one of the 16: the results are those of calls 2 to 17,
    // and the 17th is refused. For the group above, the first refusal is the 18th call.
    ASSERT_EQ(module_results.size(), 16u);
    EXPECT_FALSE(module_results.front());
    EXPECT_TRUE(module_results.back());
    EXPECT_EQ(module->_script_depth, 0u);
}

// A group drawn while another one draws (by a hook of one of the outer
// group's layers) gives the outer group back as the current one when it
// returns; a group drawn at the top level stays current after its draw.
TEST_F(Layers, AGroupDrawnInsideAnotherGivesTheOuterOneBack)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_layers* outer = active_group(0, 0);
    active_layer(outer, 0);
    c_layers* inner = active_group(0, 1);
    active_layer(inner, 0);
    bool nested = false;
    c_layers* during = nullptr;
    c_layers* inside = nullptr;
    c_layers* after = nullptr;
    counting_layer::on_draw = [&] {
        // The hook is shared by all counting layers, so it runs twice: first from the outer
        // group's layer, which draws the inner group, then from the inner group's layer, which
        // only notes the current group. Without the flag the inner layer would ask for its own
        // group again.
        if (nested) {
            inside = c_layers::cur;
            return;
        }
        nested = true;
        during = c_layers::cur;
        EXPECT_TRUE(inner->draw_by_lua());
        after = c_layers::cur;
    };
    EXPECT_TRUE(outer->draw_by_lua());
    EXPECT_EQ(during, outer);
    EXPECT_EQ(inside, inner);
    EXPECT_EQ(after, outer) << "the outer group again once the inner one is drawn";
    EXPECT_EQ(c_layers::cur.get(), outer) << "the top-level group stays current";
    // Removed so that the next draw of the inner group is a plain one at the top level, with
    // nothing nested in it.
    counting_layer::on_draw = nullptr;
    EXPECT_TRUE(inner->draw_by_lua());
    EXPECT_EQ(c_layers::cur.get(), inner);
}

namespace {

// A view camera service of the test: the current camera, the updates and
// the switches back.
struct camera_probe {
    // The state is static because the service's lambdas capture nothing; install() resets it, as
    // it outlives a single test.
    static inline c_obj_ui* current = nullptr;
    static inline std::vector<c_obj_ui*> updated;
    static inline std::vector<c_obj_ui*> switched;
    static inline bool axe_visible = true;
    static void install()
    {
        current = nullptr;
        updated.clear();
        switched.clear();
        axe_visible = true;
        camera_service.current = [] { return current; };
        camera_service.set_current = [](c_obj_ui* c) { current = c; };
        // Updates and switches back are recorded in separate lists, though both change the current
        // camera, so a test can tell a group taking its camera from a group returning the previous
        // one.
        camera_service.update = [](c_obj_ui* c, INT32) {
            updated.push_back(c);
            current = c;
        };
        camera_service.switch_to = [](c_obj_ui* c) {
            switched.push_back(c);
            current = c;
        };
        camera_service.axe_visible = [](c_obj_ui*) { return axe_visible; };
    }
};

// Screens of the test: two cells, the one drawn set by the test.
INT32 screen_index = 0;
// Kept at file level, like the index above, so that the capture-free service lambdas can reach it.
c_obj_ui* screen_object = nullptr;

}  // namespace

// Replaces the camera service with the recording one for the length of each test and puts the
// saved one back before the tree is taken down.
class LayersCameras : public Layers {
protected:
    void SetUp() override
    {
        Layers::SetUp();
        saved_ = camera_service;
        camera_probe::install();
    }
    void TearDown() override
    {
        camera_service = saved_;
        Layers::TearDown();
    }
    camera_services saved_;
};

TEST_F(LayersCameras, OnceRestoresTheCameraAndOwnerKeepsItsOwn)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_layers* group = active_group(0);
    active_layer(group, 0);
    c_obj_ui* before = list_->slots[0]->camera;
    ASSERT_NE(before, nullptr);
    camera_probe::current = before;

    // With the view locked to the interface, camera_index_ui picks the camera. The draw has to
    // update local camera 4 exactly once and then switch back to the one current before, also
    // exactly once.
    group->use_camera = 1;  // Once
    group->camera_index_ui = 4;
    group->draw();
    c_obj_ui* local = group->cameras->find(4);
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(camera_probe::updated, std::vector<c_obj_ui*>{local});
    EXPECT_EQ(camera_probe::switched, std::vector<c_obj_ui*>{before});
    EXPECT_EQ(camera_probe::current, before) << "Once gives the camera back";
    EXPECT_EQ(c_layers::cam_last, group);
    // The group still remembers the camera it used, even though that camera is no longer the
    // current one.
    EXPECT_EQ(group->camera_last, local);

    group->use_camera = 2;  // Owner, the view index when not locked to the interface's
    group->camera_lock_view_to_ui = false;
    // Differs from the interface index, still 4, so the check shows which of the two was used.
    group->camera_index_view = 6;
    group->draw();
    EXPECT_EQ(camera_probe::current, group->cameras->find(6)) << "Owner leaves its camera current";
    const size_t updates = camera_probe::updated.size();
    group->draw();
    EXPECT_EQ(camera_probe::updated.size(), updates) << "already current: no update";

    group->use_camera = 3;  // main: the camera of the module being drawn
    // Set by hand because the group is drawn directly and not through its module. Local camera 6
    // is still current from the Owner draws, so the draw has to change it to the module's.
    c_module::cur = list_->slots[0];
    group->draw();
    EXPECT_EQ(camera_probe::current, before);
}

TEST_F(LayersCameras, TheGridFollowsTheApplicationsAxe)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_layers* group = active_group(0);
    group->use_camera = 2;
    struct axe_case {
        INT32 axe;
        bool cam_ui;
        bool visible;
        bool grid;
    };
    // With axe 0 there is no grid. With axe 1 it shows only while this group is the interface's
    // camera group, and with axe 2 it shows without that condition, but not when the camera
    // reports its axe as hidden.
    const axe_case cases[] = {{0, true, true, false}, {1, false, true, false}, {1, true, true, true},
                              {2, false, true, true}, {2, true, false, false}};
    for (const axe_case& c : cases) {
        // Forgets the camera the previous case left current, so each case starts alike; an Owner
        // group skips the update when its camera is already current.
        camera_probe::current = nullptr;
        camera_probe::axe_visible = c.visible;
        app_->axe = c.axe;
        app_->grid_size = 2;
        c_layers::cam_ui = c.cam_ui ? group : nullptr;
        // Lives for one pass of the loop, so the scalings of an earlier case do not count in this
        // one.
        gl_counting_scope counting;
        group->draw();
        // The grid's own scaling by its size, then its rulers' scalings.
        EXPECT_EQ(qgl::call_count(qgl::entry::glScalef) > 0, c.grid)
            << "axe " << c.axe << " cam_ui " << c.cam_ui << " visible " << c.visible;
    }
}

TEST_F(Layers, ScreenAndStereoPasses)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_layers* group = active_group(0);
    counting_layer* layer = active_layer(group, 0);
    const multi_screen_services saved_screens = multi_screen_service;
    screen_object = list_->slots[0];
    multi_screen_service.current = [] { return screen_object; };
    multi_screen_service.cells = [](c_obj_ui*, INT32& columns, INT32& rows) {
        columns = 2;
        rows = 1;
        return true;
    };
    multi_screen_service.cell_index = [](c_obj_ui*) { return screen_index; };
    struct screen_case {
        INT32 viewport;
        INT32 screen;
        bool drawn;
        // Compared only when the group draws; in the other cases it merely sets the starting value
        // of the flag.
        bool primary;
    };
    // Viewports 2 and 3 are tied to one cell, the viewport less 2: 3 draws in cell 1 and not in
    // cell 0, and 2 draws in cell 0. Viewport 1 draws in cell 0 but not in cell 1. Viewport 0 also
    // draws in cell 1, where the pass is not the primary one.
    const screen_case cases[] = {{3, 0, false, false}, {3, 1, true, true},  {1, 0, true, true},
                                 {1, 1, false, true},  {0, 1, true, false}, {2, 0, true, true}};
    for (const screen_case& c : cases) {
        group->viewport = c.viewport;
        screen_index = c.screen;
        // Starts at the opposite of the expected value, so the check passes only if the draw
        // itself has written the flag.
        draw_primary_pass = !c.primary;
        const INT32 before = layer->draws;
        group->draw();
        EXPECT_EQ(layer->draws - before, c.drawn ? 1 : 0) << "viewport " << c.viewport << " screen " << c.screen;
        if (c.drawn) {
            EXPECT_EQ(draw_primary_pass, c.primary) << "viewport " << c.viewport << " screen " << c.screen;
        }
    }
    multi_screen_service = saved_screens;

    // Stereo: field_not_update draws only outside the update pass.
    static stereo_frame_state stereo;
    const auto saved_stereo = render_service.stereo;
    // The state is a static local, so the lambda can return its address without a capture and the
    // test can change it between draws.
    render_service.stereo = [] { return &stereo; };
    group->stereo = 2;
    stereo.field_for_update = true;
    INT32 before = layer->draws;
    group->draw();
    EXPECT_EQ(layer->draws, before);
    stereo.field_for_update = false;
    group->draw();
    EXPECT_EQ(layer->draws, before + 1);
    // The update pass is still off from the step before, so a group limited to that pass must add
    // no draw.
    group->stereo = 0;
    group->draw();
    EXPECT_EQ(layer->draws, before + 1) << "field_update outside the update pass";
    render_service.stereo = saved_stereo;
}

// A layer the picking pass picked becomes its group's interface layer; an
// object that is not a group's layer is refused.
TEST_F(Layers, PickedLayerBecomesTheInterfaceLayer)
{
    c_layers* group = active_group(0);
    active_layer(group, 0);
    counting_layer* third = active_layer(group, 2);
    // The selection is a replaceable function pointer, so it is checked before the calls below go
    // through it.
    ASSERT_NE(picking_select_layer, nullptr);
    // The pass hands over only the low 20 bits of an object's id, and the layer has to be found
    // from those.
    EXPECT_TRUE(picking_select_layer(third->_id & 0xFFFFF));
    EXPECT_EQ(group->index_cur, 2);
    // The group's own id does name an object, but not a layer: the call returns false and the
    // selection stays at slot 2.
    EXPECT_FALSE(picking_select_layer(group->_id & 0xFFFFF));
    EXPECT_EQ(group->index_cur, 2);
}
