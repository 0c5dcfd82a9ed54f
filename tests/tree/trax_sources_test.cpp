// Traxs reading other parts of the system: free values, data (real names and
// grid cells), multiple nodes, keyboard, screens, noise, break flags, the
// bounded block copy and absent sources, one table per menu group.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "base/print_probe.h"
#include "files/ui_settings.h"
#include "files/env/app_helpers.h"
#include "bdd/object/bdd_tri.h"
#include "bdd/object/tri_mesh.h"
#include "object/bind.h"
#include "math/noise.h"
#include "object/connex.h"
#include "object/obj_value.h"
#include "object/param.h"
#include "object/param_focus.h"
#include "lua/lua_trax.h"
#include "tree/trax_averager.h"
#include "tree/trax_sources.h"
#include "tree/trax_types.h"
#include "tree/layer.h"
#include "tree/traxs.h"
#include "trax_sources_fixture.h"
#include "video/texture/tex_video.h"
#include "tree_fixture.h"

namespace {

// Input switches are indexed by input number, and one left untouched counts as on: 0 and 7 read
// true until in_active[7] is cleared. An object that is not a trax has no switches, so the hook
// answers true for it.
TEST_F(TraxSources, LuaWalkReadsTheTraxInputSwitches)
{
    // The tree plugs the switches that the Lua walk of a trax's connections reads.
    ASSERT_NE(lua_trax_input_on, nullptr);
    trax_->in_active[1] = false;
    EXPECT_TRUE(lua_trax_input_on(trax_, 0));
    EXPECT_FALSE(lua_trax_input_on(trax_, 1));
    EXPECT_TRUE(lua_trax_input_on(trax_, 7));
    trax_->in_active[7] = false;
    EXPECT_FALSE(lua_trax_input_on(trax_, 7));
    EXPECT_TRUE(lua_trax_input_on(group_, 1));  // not a trax: nothing switched off
}

// As in the tests below, run() computes trax_ and returns the Offset of other_, which the fixture
// connected to it. feed() adds the way back, so writing Threshold sets the input and the returned
// Offset is the output.
TEST_F(TraxSources, ValueGroupReadsStoresRanksAndNeedsAGroup)
{
    c_layers* layers = active_group();
    c_module* module = list_->module_get_always_from_index(0);
    ASSERT_NE(layers->values, nullptr);
    ASSERT_NE(module->values, nullptr);
    ASSERT_NE(list_->values, nullptr);
    c_layers::cur = layers;
    c_module::cur = module;
    // The fixture's TearDown clears the current layers group and module but not the current list,
    // so this pointer is kept here and put back at the end of the test.
    c_modules* list_cur = c_modules::cur;
    c_modules::cur = list_;
    FLOAT32* lv = layers->values->values;
    lv[2] = 0.75f;
    lv[1] = 0.1f;
    lv[3] = 0.3f;
    lv[10] = 5;
    lv[11] = 1;
    lv[12] = 3;
    // Slot 127 is the one that Control_id -1 reaches once it is wrapped to 0..127, as 130 reaches
    // slot 2 of the layers group.
    module->values->values[127] = 0.5f;
    list_->values->values[4] = 0.25f;
    feed("Threshold");
    const struct {
        INT32 fn, id, bis;
        double freq;
        FLOAT32 in, want;
    } rows[] = {
        {76, 130, 0, 0, 0, 0.75f},  // value index modulo 128
        {77, -1, 0, 0, 0, 0.5f},
        {78, 4, 0, 0, 0, 0.25f},
        {82, 1, 3, 0, 0.25f, 1},    // values 0.1, 0.75, 0.3: stops at 2
        {82, 1, 3, 0, 0.05f, 0},
        {82, 1, 3, 0, 0.9f, 3},
        {82, 3, 1, 0, 0.9f, 0},     // empty range
        {85, 10, 12, 0, 0, 1},      // smallest of 5, 1, 3
        {86, 10, 12, 0, 0, 0},      // greatest
        {85, 12, 10, 1, 0, 2},      // second smallest, range in either order
        {86, 10, 12, -3, 0, 0},     // a negative rank counts as 0
        {83, 1, 1, 0, 0, 0},        // not implemented
    };
    // Type 82 counts the values from the start of the range up to the first one above the input:
    // with 0.25, 0.1 is counted and 0.75 ends it, giving 1, although 0.3 follows. Types 85 and 86
    // return a position counted from the lower end of the range, not a value: with Freq 1 the
    // second smallest of 5, 1, 3 is the 3 in slot 12, so 2.
    for (const auto& r : rows) {
        trax_->Fn = r.fn;
        trax_->Control_id = r.id;
        trax_->Control_id_bis = r.bis;
        trax_->Freq = r.freq;
        other_->Threshold = r.in;
        EXPECT_NEAR(run(), r.want, 1e-6) << "type " << r.fn << " id " << r.id;
    }
    // SET_VALUE with Control_id 128 writes value 0 after the output stage.
    trax_->Fn = 79;
    trax_->Control_id = 128;
    // With Min 1 and Max 3 an input of 0.5 becomes 1 + 0.5 * 2 = 2. The slot holding 2 and not 0.5
    // shows that the scaled value is stored, not the raw input.
    trax_->Min = 1;
    trax_->Max = 3;
    other_->Threshold = 0.5f;
    EXPECT_EQ(run(), 2);
    EXPECT_EQ(lv[0], 2);
    trax_->Fn = 81;
    trax_->Control_id = 7;
    run();
    // Type 81 stores into the current list of modules. The range and the input are unchanged, so
    // the same 2 arrives there.
    EXPECT_EQ(list_->values->values[7], 2);
    // Without a current layers group or module: 0.
    c_layers::cur = nullptr;
    c_module::cur = nullptr;
    // The range must start at 0 again, because a missing source gives a raw 0, which Min 1 would
    // turn into an output of 1.
    trax_->Min = 0;
    trax_->Max = 1;
    for (INT32 fn : {76, 77, 85, 89}) {
        trax_->Fn = fn;
        trax_->Control_id = 2;
        EXPECT_EQ(run(), 0) << fn;
    }
    // SET_VALUE and SET_VALUE_MODULE without them: the message once a run,
    // and the trax writes 0, not its input.
    const struct {
        INT32 fn;
        const char* message;
    } unset[] = {{79, "no current layers here"}, {80, "no current module here"}};
    for (const auto& u : unset) {
        trax_->Fn = u.fn;
        trax_->Control_id = 2;
        other_->Threshold = 0.5f;
        // A new probe for each row keeps the message counts apart, so each type has to print its
        // own message exactly once.
        print_probe probe;
        EXPECT_EQ(run(), 0) << u.fn;
        EXPECT_EQ(probe.count(u.message), 1) << u.fn;
    }
    // Control_id was 2 in both runs, so a write through a stale group pointer would have landed in
    // this slot.
    EXPECT_EQ(lv[2], 0.75f) << "the group's values are left alone";
    c_modules::cur = list_cur;
}

TEST_F(TraxSources, DataGroupRealNamesAndGridCells)
{
    feed("Threshold");
    // The name is the key: type 65 stores its input under it and type 66 reads it back. Both runs
    // use the same trax, so both use the same key.
    trax_->Name.set("speed of light");
    trax_->Fn = 66;
    EXPECT_EQ(run(), 0);  // not set yet
    trax_->Fn = 65;
    other_->Threshold = 0.625f;
    EXPECT_NEAR(run(), 0.625f, 1e-6);
    trax_->Fn = 66;
    // Clearing the input proves that the next 0.625 comes from the stored value and is not the
    // input passed through.
    other_->Threshold = 0;
    EXPECT_NEAR(run(), 0.625f, 1e-6);

    // A grid of one text cell (row 2, column 3 of grid 1) and numbers elsewhere.
    static double stored = -1;
    // These replacements capture nothing, which is why the stored value is static. TearDown puts
    // the whole service table back, even if an assertion ends the test early.
    trax_source_service.grid_is_number = [](INT32 g, INT32 row, INT32 column) {
        return !(g == 1 && row == 2 && column == 3);
    };
    // Each argument gets its own decimal place, so a result names the cell that was read: 0.111 is
    // grid 1, row 1, column 1. The setter below packs its arguments in the same way, with larger
    // weights.
    trax_source_service.grid_get_number = [](INT32 g, INT32 row, INT32 column) { return g * 0.1 + row * 0.01 + column * 0.001; };
    // The text is the same for all cells, so only grid_is_number decides whether a cell counts as
    // text. That is why the length asked of a cell in grid 0 is 0 and not 5.
    trax_source_service.grid_get_text = [](INT32, INT32, INT32) -> C_PCHAR { return "hello"; };
    trax_source_service.grid_set_number = [](INT32 g, INT32 row, INT32 column, double v) {
        stored = g * 1000 + row * 100 + column * 10 + v;
    };
    // The trax now has two outputs, so one run can be checked as a number in Offset and as a text
    // in Comment.
    c_connex::connect(other_, other_->_params.get_param_by_name("Comment"), trax_, nullptr);
    const struct {
        INT32 fn, channel, row, column;
        double freq;
        FLOAT32 want;
        C_PCHAR text;
    } rows[] = {
        {64, 2, 2, 3, 0, 0, "hello"},            // text cell: text into String, 0 into numbers
        {64, 1, 2, 3, 0, 0.023f, nullptr},        // grid 0 holds numbers
        {117, 10, 1, 1, 0, 0.111f, nullptr},     // channel 10 is grid 1
        {118, 2, 2, 3, 0, 5, nullptr},           // text length
        {118, 1, 2, 3, 0, 0, nullptr},           // a number has no length
        {119, 2, 2, 3, 1, 0, "e"},               // letter at position 1
        {119, 2, 2, 3, -1, 0, "o"},              // from the end
        {119, 2, 2, 3, 9, 0, ""},                // outside the text
    };
    // Types 64, 118 and 119 take Channel as the grid number plus one: channel 1 with row 2 and
    // column 3 reads grid 0 and gives 0.023. Type 119 takes the letter position from Freq, with
    // negative positions counting back from the end.
    for (const auto& r : rows) {
        trax_->Fn = r.fn;
        trax_->Channel = r.channel;
        trax_->Control_id = r.row;
        trax_->Control_id_bis = r.column;
        trax_->Freq = r.freq;
        // A known text before each run keeps the result of the previous row from passing as the
        // result of this one.
        other_->Comment.set("before");
        EXPECT_NEAR(run(), r.want, 1e-6) << r.fn;
        if (r.text) {
            EXPECT_STREQ(other_->Comment.c_str(), r.text) << r.fn;
        }
    }
    // CONTROL_SET stores the written value into grid g after the output stage.
    trax_->Fn = 63;
    trax_->Channel = 3;
    trax_->Control_id = 4;
    trax_->Control_id_bis = 5;
    // The output is 0.25 * 2 = 0.5, and channel 3 means grid 2, so the setter should receive grid
    // 2, row 4, column 5 and 0.5.
    trax_->Max = 2;
    other_->Threshold = 0.25f;
    run();
    EXPECT_DOUBLE_EQ(stored, 2000 + 400 + 50 + 0.5);
    // Absent grids: an empty text, 0, unchanged grids.
    trax_source_service = saved_;
    trax_->Fn = 64;
    other_->Comment.set("before");
    EXPECT_EQ(run(), 0);
    EXPECT_STREQ(other_->Comment.c_str(), "");
    trax_->Fn = 116;
    EXPECT_EQ(run(), 0);
}

TEST_F(TraxSources, MultipleGroupTimesFreqAndAbsentNode)
{
    // The node is static because the callback below captures nothing and returns its address.
    static trax_multiple_node node;
    node.index = 3;
    node.count = 12;
    node.index_u = 1;
    node.index_v = 2;
    node.index_w = 0;
    node.nb_u = 2;
    node.nb_v = 3;
    node.nb_w = 2;
    node.step_u = 0.5f;
    node.step_v = 0.25f;
    node.step_w = 0.125f;
    node.params[4] = 7;
    // The thirteen types are consecutive, so fn - 29 indexes the expected values later. This first
    // pass has to come before the callback is installed, as it checks the result without a node.
    for (INT32 fn = 29; fn <= 41; fn++) {
        trax_->Fn = fn;
        trax_->Freq = 2;
        EXPECT_EQ(run(), 0) << fn;  // no current node
    }
    trax_source_service.multiple_current = []() -> const trax_multiple_node* { return &node; };
    // Expected values before the factor Freq: 0.25 is index 3 of 12. The two 0.5 are an index
    // times its step, 1 * 0.5 for u and 2 * 0.25 for v, not index over count, which would be 2/3
    // for v. The last one, 7, is params[4], as Control_id 5 counts from 1.
    const FLOAT32 want[13] = {3, 0.25f, 12, 1, 0.5f, 2, 2, 0.5f, 3, 0, 0, 2, 7};
    trax_->Control_id = 5;
    for (INT32 fn = 29; fn <= 41; fn++) {
        trax_->Fn = fn;
        trax_->Freq = 2;
        EXPECT_NEAR(run(), want[fn - 29] * 2, 1e-5) << fn;
    }
}

TEST_F(TraxSources, KeyboardGroupLettersCodesAndSlideIndex)
{
    const struct {
        INT32 fn, letter, ascii, id, bis;
        bool restart;
        FLOAT32 want;
    } rows[] = {
        {105, 1, 65, 1, 0, false, 1},   // ALPHABET_ONE: A pressed
        {105, 0, 0, 1, 0, false, 0},    // next frame: nothing pressed
        {103, 3, 67, 1, 5, false, 3},   // ALPHABET within 1 .. 5
        {103, 7, 71, 1, 5, false, 0},
        {104, 4, 68, 1, 5, false, 4},   // ALPHABET_LAST holds the last letter in range
        {104, 9, 73, 1, 5, false, 4},
        {104, 0, 0, 1, 5, false, 4},
        {104, 2, 66, 1, 5, true, 0},    // restart: 0 and cleared
        {106, 0, 97, 0, 0, false, 97},  // ASCII
        {107, 0, 97, 97, 0, false, 1},
        {107, 0, 98, 97, 0, false, 0},
    };
    // The order of the rows matters, since they share one trax and type 104 remembers its letter
    // between runs. Letter 4 is kept when 9 falls outside 1..5 and when nothing is pressed. The
    // restart row gives 0 although its letter 2 is in range.
    for (const auto& r : rows) {
        keyboard_alphabet_out = r.letter;
        keyboard_ascii_out = r.ascii;
        trax_->Fn = r.fn;
        trax_->Control_id = r.id;
        trax_->Control_id_bis = r.bis;
        trax_->Restart_trig = r.restart;
        EXPECT_NEAR(run(), r.want, 1e-4) << r.fn << " letter " << r.letter;
        // Type 104 consumes the restart trigger. Type 102 below also restarts from it, setting
        // slide_index to 0, but leaves the trigger set.
        if (r.fn == 104) {
            EXPECT_FALSE(trax_->Restart_trig);
        }
    }
    slide_index = 6;
    trax_->Fn = 102;
    trax_->Restart_trig = false;
    EXPECT_EQ(run(), 6);
    trax_->Restart_trig = true;
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(slide_index, 0);
    EXPECT_TRUE(trax_->Restart_trig);
    keyboard_alphabet_out = keyboard_ascii_out = 0;
    // Mouse buttons; no view placement gives the position 0.
    const struct {
        INT32 fn;
        bool left, middle, right;
        FLOAT32 want;
    } mouse[] = {{110, true, false, false, 1}, {110, false, true, true, 0}, {111, false, true, false, 1},
                 {112, false, false, true, 1}, {112, true, true, false, 0}};
    // The rows with other buttons held show that each type reads its own button: 110 stays 0 with
    // middle and right down, and 112 stays 0 with left and middle down.
    for (const auto& m : mouse) {
        mouse_button_left = m.left;
        mouse_button_middle = m.middle;
        mouse_button_right = m.right;
        trax_->Fn = m.fn;
        EXPECT_EQ(run(), m.want) << m.fn;
    }
    mouse_button_left = mouse_button_middle = mouse_button_right = false;
    // The placement callback is a global that the fixture does not restore, so the test keeps it
    // and puts it back itself.
    view_placement (*placement)() = view_placement_current;
    view_placement_current = []() {
        view_placement p;
        p.left = 10;
        p.bottom = 0;
        p.width = 200;
        p.height = 100;
        p.window_height = 100;
        return p;
    };
    mouse_x = 60;
    mouse_y = 25;
    trax_->Fn = 108;
    // Across: (60 - 10) / 200 = 0.25. The vertical position is counted from the bottom of the view
    // while mouse_y counts from the top of the window: (100 - 25 - 0) / 100 = 0.75.
    EXPECT_NEAR(run(), 0.25f, 1e-6);
    trax_->Fn = 109;
    EXPECT_NEAR(run(), 0.75f, 1e-6);
    view_placement_current = placement;
    mouse_x = mouse_y = 0;
}

TEST_F(TraxSources, NoiseTypesFollowTheSums)
{
    const struct {
        INT32 fn;
        double phase;
        FLOAT32 octaves;
    } rows[] = {{13, 0.3, 1}, {13, 1.7, 3}, {14, 0.3, 1}, {14, 2.45, 4}, {13, 0.9, 0}};
    // With this range the output is -1 + 2 * v, where v is the noise after gain and bias.
    trax_->Min = -1;
    trax_->Max = 1;
    for (const auto& r : rows) {
        trax_->Fn = r.fn;
        trax_->Freq = 0;
        trax_->Phase = r.phase;
        trax_->Ease_before = r.octaves;
        const FLOAT32 p[3] = {0, static_cast<FLOAT32>(r.phase), 0};
        // Ease_before serves as the number of octaves, cut to a whole number and never below 1, so
        // the last row with 0 octaves is computed with one.
        const INT32 n = r.octaves < 1 ? 1 : static_cast<INT32>(r.octaves);
        // Type 14 stretches the fractal sum by 2 * s - 1 before gain and bias, while type 13 uses
        // the turbulence as it is.
        const FLOAT32 raw = r.fn == 13 ? get_turbulence(p, n) : 2 * get_fractalsum(p, n) - 1;
        const FLOAT32 out = run();
        EXPECT_NEAR(out, -1 + trax_gain_bias(raw, 0.5f, 0.5f) * 2, 1e-5) << r.fn << " at " << r.phase;
        // A raw value of 0 would make the comparison above a weak one, so the sample points must
        // give real noise.
        EXPECT_NE(raw, 0) << r.fn;
    }
    // With an input: its point times Freq.
    feed("Threshold");
    other_->Threshold = 0.35f;
    trax_->Fn = 13;
    trax_->Freq = 2;
    trax_->Ease_before = 2;
    // The input moves the point along x, 0.35 * 2 = 0.7. Phase still holds 0.9 from the last row,
    // yet y is 0 here: with an input connected, Phase takes no part in the point.
    const FLOAT32 p[3] = {0.7f, 0, 0};
    EXPECT_NEAR(run(), -1 + 2 * get_turbulence(p, 2), 1e-5);
}

TEST_F(TraxSources, BreakTypesSetTheGroupsBreakFlag)
{
    c_layers* layers = active_group();
    c_layers::cur = layers;
    feed("Threshold");
    const struct {
        INT32 fn;
        double freq, phase;
        FLOAT32 in, want;
        bool flag;
    } rows[] = {
        {161, 0, 0, 0, 1, true},   {161, 0, 0, 1, 0, false}, {162, 0, 0, 1, 1, true},
        {165, 3, 0, 3, 1, true},   {167, 3, 0, 2, 0, false}, {171, 2, 4, 3, 1, true},
        {172, 2, 4, 3, 0, false},  {159, 0, 0, 5, 0, true},  {160, 0, 0, 5, 0, false},
    };
    // The flag is cleared before each row, otherwise a break from an earlier row would still show
    // in a row expecting none. Types 171 and 172 give opposite answers for input 3 and the range 2
    // to 4 held in Freq and Phase. Type 159 raises the flag while its output stays 0, so the flag
    // and the output are checked separately.
    for (const auto& r : rows) {
        layers->skip_trig = false;
        trax_->Fn = r.fn;
        trax_->Freq = r.freq;
        trax_->Phase = r.phase;
        other_->Threshold = r.in;
        EXPECT_EQ(run(), r.want) << r.fn;
        EXPECT_EQ(layers->skip_trig, r.flag) << r.fn;
    }
    layers->skip_trig = false;
}

TEST_F(TraxSources, ScreensTextsAndAbsentSourcesGiveZero)
{
    const struct {
        INT32 fn;
        FLOAT32 want;
    } rows[] = {
        {173, 0}, {174, 0}, {175, 0}, {176, 1}, {177, 1}, {178, 1},   // one screen
        {67, 0},  {70, 0},  {73, 0},                                  // no curve editor
        {95, 0},  {96, 0},  {97, 0},  {98, 0}, {99, 0}, {101, 0},     // no devices, network or sound
        {129, 0}, {134, 0}, {137, 0}, {142, 0},                       // no image or video
        {148, 0}, {149, 0}, {157, 0},                                 // no network
        {180, 0}, {181, 0}, {183, 0}, {184, 0},                       // no script name, focus, capture, camera
    };
    // Type 181 gives 0 here because no object has the focus; the next test gives it one and reads
    // a real size.
    for (const auto& r : rows) {
        trax_->Fn = r.fn;
        trax_->Freq = 1;
        trax_->Phase = 0.5;
        trax_->Channel = 1;
        trax_->Control_id = 1;
        EXPECT_NEAR(run(), r.want, 1e-6) << r.fn;
    }
}

// "CELL_SIZE" reads the cell size of the object in focus.
TEST_F(TraxSources, CellSizeOfTheObjectInFocus)
{
    param_focus_set(group_, nullptr);
    ASSERT_EQ(param_focus_get_obj(), group_);
    trax_->Fn = 181;
    // Changing the size between runs shows that it is read anew at each run and not kept from the
    // first one.
    for (const FLOAT32 size : {0.375f, 0.8f, 0.f}) {
        group_->_cell.size = size;
        EXPECT_NEAR(run(), size, 1e-6) << size;
    }
}

// "BDD_TRI_NAME" writes the name of the member of the 3D object of the
// channel; another channel gives no name.
TEST_F(TraxSources, MemberNameOfTheThreeDObject)
{
    auto* tri = new c_bdd_tri();
    // The channel number is set before channel_enter, so that the object is found under channel 12
    // and not under its default.
    tri->_params.get_param_by_name("channel_id")->set_value_num_from_double(12);
    tri->channel_enter();
    tri->_objects.resize(1);
    tri->_objects[0].name.set("wing");
    c_connex::connect(other_, other_->_params.get_param_by_name("Comment"), trax_, nullptr);
    trax_->Fn = 147;
    const struct {
        INT32 channel, member;
        C_PCHAR text;
    } rows[] = {{12, 1, "wing"}, {12, 5, "wing"}, {13, 1, nullptr}};  // null: no name (a number)
    // The object has a single member, so asking for member 5 still gives "wing": a number past the
    // end falls back on a member that exists.
    for (const auto& r : rows) {
        // Emptying the text matters for the last row, where a "wing" left by the row before would
        // look like a match on channel 13.
        other_->Comment.set("");
        trax_->Channel = r.channel;
        trax_->Control_id = r.member;
        run();
        if (r.text)
            EXPECT_STREQ(other_->Comment.c_str(), r.text) << "channel " << r.channel << " member " << r.member;
        else
            EXPECT_STRNE(other_->Comment.c_str(), "wing") << "channel " << r.channel;
    }
    delete tri;
}

TEST_F(TraxSources, CopyBlockIsBoundedByTheStorage)
{
    feed("Threshold");
    other_->Threshold = 0.8f;
    other_->Offset = 0.1f;
    // Gain is a neighbouring float parameter of the same trax, watched to see that a count of 5
    // does not spill over the single float of Offset.
    const FLOAT32 gain = other_->Gain;
    trax_->Fn = 179;
    trax_->Freq = 5;  // more floats than a float parameter holds
    // No run here should produce -7, so finding it afterwards would mean that the output stage was
    // skipped.
    trax_->out_0 = -7;
    run();
    EXPECT_EQ(other_->Offset, 0.8f);
    EXPECT_EQ(other_->Gain, gain);
    // The output stage still runs: out_0 takes the trax's value.
    ASSERT_NE(trax_->history, nullptr);
    EXPECT_EQ(trax_->out_0, trax_->history->value(0));
    EXPECT_NE(trax_->out_0, -7);
    trax_->Freq = 0.5;  // n < 1 copies nothing
    // The first run left 0.8, the same as the input, so without this reset a second copy could not
    // be told from no copy.
    other_->Offset = 0.1f;
    run();
    EXPECT_EQ(other_->Offset, 0.1f);
}

TEST_F(TraxSources, NetworkSendingFollowsTheModeAndTheMaster)
{
    static bool running, master;
    static INT32 sent[3];
    static INT32 sends;
    trax_net_running = []() { return running; };
    trax_net_is_master = []() { return master; };
    // The callback records its arguments in the statics above. The value is kept as whole
    // hundredths, so the 0.5 set through Max is checked as 50.
    trax_net_send_value = [](INT32 channel, INT32 id, FLOAT32 value) {
        sent[0] = channel;
        sent[1] = id;
        sent[2] = static_cast<INT32>(value * 100);
        sends++;
    };
    trax_->Fn = 2;
    trax_->Output = 8;  // MAX: 1
    trax_->Max = 0.5f;
    const struct {
        bool running, master;
        INT32 net_out, channel_id;
        INT32 sends, channel, id;
    } rows[] = {
        {true, false, 1, 0, 1, 128, 1},  {true, false, 1, 7, 1, 7, 7},   {true, false, 0, 0, 0, 0, 0},
        {true, false, 2, 0, 0, 0, 0},    {true, false, 3, 0, 0, 0, 0},   {true, true, 3, 0, 1, 128, 1},
        {false, true, 1, 0, 0, 0, 0},
    };
    // A value goes out only while the network runs. With net_out 1 it goes out without being
    // master, with 3 only as master, and with 0 or 2 these rows send nothing. A net_channel_id of
    // 0 sends to channel 128 with id 1, while 7 is used for both channel and id.
    for (const auto& r : rows) {
        running = r.running;
        master = r.master;
        sends = 0;
        sent[0] = sent[1] = sent[2] = 0;
        trax_->net_out = r.net_out;
        trax_->net_channel_id = r.channel_id;
        run();
        EXPECT_EQ(sends, r.sends) << r.net_out << " master " << r.master;
        EXPECT_EQ(sent[0], r.channel);
        EXPECT_EQ(sent[1], r.id);
        if (r.sends) {
            EXPECT_EQ(sent[2], 50);
        }
    }
    // These three hooks are not part of trax_source_service, so TearDown would leave them pointing
    // at this test's functions.
    trax_net_running = nullptr;
    trax_net_is_master = nullptr;
    trax_net_send_value = nullptr;
}

TEST_F(TraxSources, TextGroupReadsTheTextBank)
{
    c_bind* bank = text_bank_create();
    ASSERT_NE(bank, nullptr);
    ASSERT_GE(bank->items.size(), 3u);
    const o_str lines("ab\ncd\nef");
    bank->set_item_name(0, &lines);
    bank->clear_item_name(1);
    const o_str word("word");
    bank->set_item_name(2, &word);
    // Text 3 is never set; text 1 was set once and emptied.
    bank->set_item_name(1, &word);
    bank->clear_item_name(1);
    ASSERT_GE(bank->items.size(), 4u);
    // Type 144 delivers its text through this connection, and its number output is 0.
    c_connex::connect(other_, other_->_params.get_param_by_name("Comment"), trax_, nullptr);
    const struct {
        INT32 fn, id;
        FLOAT32 want;
        C_PCHAR text;
    } rows[] = {
        {144, 0, 0, "ab\ncd\nef"}, {145, 0, 8, nullptr}, {146, 0, 3, nullptr},
        {144, 2, 0, "word"},        {145, 2, 4, nullptr}, {146, 2, 1, nullptr},
        {145, 1, 0, nullptr},       {146, 1, 1, nullptr},  // an empty text is one line
        {146, 3, 0, nullptr},       {145, 3, 0, nullptr},  // a text never set has none
        {144, -5, 0, "ab\ncd\nef"},  // limited to the bank
    };
    // Type 145 counts characters with the line breaks included, 2 + 1 + 2 + 1 + 2 = 8 for text 0,
    // and type 146 counts lines, 3 for the same text. Text 1 and text 3 are both empty to read,
    // but only the one that was set before counts as a line.
    for (const auto& r : rows) {
        trax_->Fn = r.fn;
        trax_->Control_id = r.id;
        EXPECT_NEAR(run(), r.want, 1e-5) << r.fn << " text " << r.id;
        if (r.text) {
            EXPECT_STREQ(other_->Comment.c_str(), r.text);
        }
    }
    // A text changed after it was counted is counted again.
    const o_str two("one\ntwo");
    // The loop has already counted three lines for text 0, so a count kept from then would give 3
    // where 2 is expected.
    bank->set_item_name(0, &two);
    trax_->Fn = 146;
    trax_->Control_id = 0;
    EXPECT_NEAR(run(), 2, 1e-5);
    text_bank_release();
    trax_->Fn = 145;
    // Text 0 had 7 characters just before the release, so this 0 comes from the missing bank and
    // not from an empty text.
    EXPECT_EQ(run(), 0);  // no bank
}

}  // namespace

TEST_F(TraxSources, VideoTextureImageIndexAndNewImage)
{
    // Both pointers are static members that the fixture leaves alone, so they are kept here and
    // put back at the end.
    c_obj_ui* saved = c_layer::tex_video_cur;
    c_obj_ui* saved_ui = c_layer::tex_video_ui;
    c_tex_video* texture = c_obj_ui::obj_new<c_tex_video>(nullptr);
    ASSERT_NE(texture, nullptr);
    texture->image_index = 4;
    texture->flux_new[0] = true;
    const struct {
        INT32 fn;
        bool texture;
        FLOAT32 want;
    } rows[] = {{142, true, 4}, {143, true, 1}, {142, false, 0}, {143, false, 0}};
    // Type 142 gives the image index unscaled, 4 even with Freq 0, and type 143 gives 1 while
    // flux_new[0] is set. Without a current texture both give 0.
    for (const auto& r : rows) {
        c_layer::tex_video_cur = r.texture ? texture : nullptr;
        trax_->Fn = r.fn;
        trax_->Freq = 0;
        EXPECT_NEAR(run(), r.want, 1e-6) << "type " << r.fn << (r.texture ? "" : " without texture");
    }
    texture->flux_new[0] = false;
    c_layer::tex_video_cur = texture;
    trax_->Fn = 143;
    EXPECT_NEAR(run(), 0, 1e-6) << "no new image";
    // A texture that goes is forgotten as the one updated last.
    texture->flux_new[0] = true;
    // Both pointers name the texture when it is deleted, so its destruction has to clear both of
    // them.
    c_layer::tex_video_ui = texture;
    delete texture;
    EXPECT_EQ(c_layer::tex_video_cur, nullptr);
    EXPECT_EQ(c_layer::tex_video_ui, nullptr);
    // The type is still 143 and flux_new[0] was set before the delete. The 0 therefore depends on
    // the cleared pointer; a pointer left behind would make this run read freed memory.
    EXPECT_NEAR(run(), 0, 1e-6);
    c_layer::tex_video_cur = saved;
    c_layer::tex_video_ui = saved_ui;
}
