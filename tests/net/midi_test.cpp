// The MIDI object: its factory and 395 rows, the reset before a file load,
// the bank operations, the update's triggers, the surface's crossfade and
// the recorder driven through the update on the test clock.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "net/midi.h"
#include "net/midi_fixture.h"
#include "object/factory.h"
#include "object/param.h"
#include "object/root.h"

using namespace midi_test;

namespace {

// The tests share these helpers, which sit on top of the fixture's test clock and output capture.
// A typical test makes an object, sets fields of g_midi or a store by hand, calls update() and
// reads the stores back. Much of what is checked lives in process-wide variables (g_midi,
// midi_banks, midi_store_live, midi_store_out), so two objects made here see each other's changes.
class Midi : public fixture {
protected:
    // The object is switched on here because the "active" row starts at 0 and update() does
    // nothing for an inactive object. On failure the test is marked and null is returned, so a
    // caller that must not go on needs its own ASSERT_NE.
    c_midi* make()
    {
        c_midi* midi = c_obj_ui::obj_new<c_midi>(c_root::root);
        EXPECT_NE(midi, nullptr);
        if (midi)
            midi->_active = 1;
        return midi;
    }
    // EXPECT is used because an ASSERT cannot stand in a function that returns a value. A missing
    // name therefore returns null after marking the test failed, and callers that dereference the
    // result in a loop check it again.
    static c_param* param(c_obj_ui* obj, const char* name)
    {
        c_param* p = obj->_params.get_param_by_name(name);
        EXPECT_NE(p, nullptr) << name;
        return p;
    }
    // A MIDI object on bank 2 with its take recorded from 1000 ms: 0.5 at
    // 100 ms and 0.6 at 200 ms on channel 1 control 5, the stop's end marker
    // at 300 ms, then 0.9 at 400 ms.
    c_midi* make_with_take()
    {
        c_midi* midi = make();
        midi->set_bank(2);
        clock_at_ms(0);
        // The take's times count from this stamp: a control stamped 1100 lies at 100 ms of the
        // take. The test clock's own value, 0 here, does not enter into it.
        midi->ask_record(1000);
        midi->update();
        midi_set_control(1, 5, 0.5f, 1100, true, true);
        midi_set_control(1, 5, 0.6f, 1200, true, true);
        // The stop writes its end marker at once, but recording goes on until the update below.
        // That is why the control stamped 1400 still enters the take, behind the marker, and the
        // take counts four records.
        midi->ask_stop(1300);
        midi_set_control(1, 5, 0.9f, 1400, true, true);
        midi->update();
        return midi;
    }
    // Channels and controls are numbered from 1, so the loops run 1 to 16 and 1 to 512 inclusive,
    // 8192 values in all. Tests fill a whole store so that a copy limited to a range shows where
    // it stopped.
    static void fill(c_midi_data& record, FLOAT32 value)
    {
        for (INT32 channel = 1; channel <= 16; channel++)
            for (INT32 control = 1; control <= 512; control++)
                *midi_value_address(&record, channel, control) = value;
    }
};

// The number of rows a group title covers, counted from the table itself.
INT32 rows_under(const c_param_def* table, INT32 title)
{
    // For a group title the def column holds the number of rows under it, not a value: 20 for
    // "Bank...", 18 for each Out group.
    const INT32 count = static_cast<INT32>(table[title].def);
    INT32 i = title + 1;
    for (INT32 k = 0; k < count; k++)
        i++;
    return i - title - 1;
}

bool is_group(const c_param_def& def)
{
    // The type also carries flag bits such as PARAM_TYPE_NOT_SAVED, which the titles listed below
    // have set. Without the mask, Group_closed | PARAM_TYPE_NOT_SAVED would equal neither group
    // type.
    const INT32 t = def.type & PARAM_TYPE_MASK;
    return t == param_type::Group || t == param_type::Group_closed;
}

}  // namespace

TEST_F(Midi, FactoryAndTable)
{
    c_midi* midi = make();
    ASSERT_NE(midi, nullptr);
    EXPECT_STREQ(midi->get_class_name(), "midi");
    EXPECT_STREQ(midi->get_class_label(), "Midi");
    EXPECT_STREQ(midi->get_file_ext(), "midipref");
    // The super link ties the MIDI factory to the base object's one; the two pointers must be the
    // same factory, not merely equal in content.
    EXPECT_EQ(c_midi::get_factory()->super, c_obj_ui::get_factory());
    EXPECT_EQ(midi->_params.nb, 395);

    // The table is reached through the class and is common to its objects, so rows are checked
    // here by index without reading a value from the object.
    const c_param_def* t = c_midi::param_table();
    // The ina column is the value a new object starts with: bank_direct_stop has def 64 and ina
    // 128, and the next test finds 128. The def column is a different number, and for a group
    // title it is a row count.
    struct row_case {
        INT32 index;
        const char* name;
        INT32 type;
        FLOAT32 def, ina, min, max;
    };
    // Limits are stored as FLOAT32, which explains the odd upper bound of the integer rows. The
    // largest INT32, 2147483647, has no exact float and would round up to 2147483648, out of
    // range; 2147483520 is the largest float below that. The lower bound, -2147483648, is exact.
    const row_case rows[] = {
        {0, "active", param_type::Bool, 1, 0, 0, 1},
        {4, "in_device", param_type::Symbolic_negative, 0, -1, -1, 2147483520.0f},
        {7, "in_open", param_type::Bool | PARAM_TYPE_LOCKED, 0, 0, 0, 1},
        {17, "close_do_unprepare", param_type::Bool, 0, 1, 0, 1},
        {18, "Bank...", param_type::Group_closed | PARAM_TYPE_NOT_SAVED, 20, 0, 0, 0},
        {19, "bank_cur", param_type::Int32, 1, 0, 0, 999},
        {20, "bank_name", param_type::String | PARAM_TYPE_NOT_SAVED, 0, 0, 0, 0},
        {22, "bank_direct_start", param_type::Int32, 2, 1, 1, 512},
        {23, "bank_direct_stop", param_type::Int32, 64, 128, 1, 512},
        {29, "recording...", param_type::Group_closed | PARAM_TYPE_NOT_SAVED, 9, 0, 0, 0},
        {32, "status", param_type::Symbolic | PARAM_TYPE_LOCKED, 1, 0, 0, 1},
        {39, "Midi_controller", param_type::Symbolic, 0, 1, 0, 3},
        {42, "mackie_bank_interpolate_allow", param_type::Bool, 0, 1, 0, 1},
        {54, "fader_change_interval", param_type::Double, 1, 0.2f, 0, 1},
        {63, "fader_contact_9", param_type::Bool, 1, 0, 0, 1},
        {64, "Slices...", param_type::Group_closed | PARAM_TYPE_NOT_SAVED, 65, 0, 0, 0},
        {65, "slice_index", param_type::Int32 | PARAM_TYPE_LOCKED, 0, 0, -2147483648.0f, 2147483520.0f},
        {66, "Slice_1->", param_type::None | PARAM_TYPE_NOT_SAVED, 0, 0, 0, 0},
        {129, "Slice_64->", param_type::None | PARAM_TYPE_NOT_SAVED, 0, 0, 0, 0},
        {146, "allow_Non_Registered_Parameter_Number", param_type::Bool, 1, 0, 0, 1},
        {149, "channel_01", param_type::Bool, 0, 1, 0, 1},
        {165, "patch_control_csv", param_type::Bool, 1, 0, 0, 1},
        {167, "channel_01_channel_dst", param_type::Symbolic_zero, 1, 0, 0, 16},
        {213, "channel_16_control_id_offset", param_type::Int32, 1, 0, -2147483648.0f, 2147483520.0f},
        {214, "channel_16_control_factor", param_type::Fp32, 0, 1, -3.4028235e38f, 3.4028235e38f},
        {219, "control_change_last_control", param_type::Int32 | PARAM_TYPE_LOCKED, 0, 0, -2147483648.0f,
         2147483520.0f},
        {220, "Out_1...", param_type::Group_closed | PARAM_TYPE_NOT_SAVED, 18, 0, 0, 0},
        {222, "o1_control_ui", param_type::Int32, 2, 1, 1, 496},
        {371, "o8_value_16", param_type::Fp32 | PARAM_TYPE_NOT_SAVED, 1, 0, -3.4028235e38f, 3.4028235e38f},
        {372, "Verbose_stuff...", param_type::Group_closed | PARAM_TYPE_NOT_SAVED, 22, 0, 0, 0},
        {379, "verbose_display_channel", param_type::Bool, 0, 1, 0, 1},
        {394, "verbose_event", param_type::Bool, 1, 0, 0, 1},
    };
    for (const row_case& r : rows) {
        // The row's name goes into each failure message, since the expectations below are the same
        // source lines for the whole list.
        SCOPED_TRACE(r.name);
        EXPECT_STREQ(t[r.index].name.c_str(), r.name);
        EXPECT_EQ(t[r.index].type, r.type);
        EXPECT_EQ(t[r.index].def, r.def);
        EXPECT_EQ(t[r.index].ina, r.ina);
        EXPECT_EQ(t[r.index].min, r.min);
        EXPECT_EQ(t[r.index].max, r.max);
    }
    // The Out groups title 18 rows each, Bank 20 with the nested 9.
    for (INT32 g = 0; g < 8; g++) {
        // A title and its 18 rows take 19 places. The eighth group (g = 7) has its title at 220 +
        // 7 * 19 = 353 and its last row at 371, o8_value_16, so "Verbose_stuff..." follows at 372.
        // Inserting a row before or inside these groups moves the indices used here and in the
        // list above.
        const INT32 title = 220 + g * 19;
        EXPECT_EQ(std::string(t[title].name.c_str()), "Out_" + std::to_string(g + 1) + "...");
        EXPECT_EQ(t[title].def, 18.0f);
        EXPECT_FALSE(is_group(t[title + 18])) << "the last member";
        EXPECT_TRUE(title + 19 == 372 || is_group(t[title + 19]));
    }
    EXPECT_EQ(rows_under(t, 18), 20);
    // Row 29 is the "recording..." title nested in the Bank group. The Bank count includes the
    // nested part: rows 19 to 28 are 10, the nested title is 1 and its own rows are 9, which makes
    // 20 and ends at row 38.
    EXPECT_TRUE(is_group(t[18 + 11]));
    EXPECT_EQ(18 + 20 + 1, 39) << "Midi_controller follows the Bank group";
    // Every name is distinct but the two "Active..." titles.
    INT32 same = 0;
    // Pairs are counted, not names: a name used twice adds 1, one used three times would add 3.
    // Lookups by name depend on distinct names, so a new duplicate row makes this count rise.
    for (INT32 i = 0; i < 395; i++)
        for (INT32 j = i + 1; j < 395; j++)
            if (std::strcmp(t[i].name.c_str(), t[j].name.c_str()) == 0)
                same++;
    EXPECT_EQ(same, 1);
    // Symbolic names.
    const char* const* names = static_cast<const char* const*>(t[39].options);
    // For this Symbolic row the options are an array of C strings indexed by the value, so the
    // start value 1 reads "Regular" and 2 is the MCU.
    EXPECT_STREQ(names[1], "Regular");
    EXPECT_STREQ(names[2], "MCU_By_Mackie");
    names = static_cast<const char* const*>(t[32].options);
    EXPECT_STREQ(names[5], "Playing and recording");
    EXPECT_STREQ(static_cast<const char* const*>(t[4].options)[0], "No");
    EXPECT_STREQ(static_cast<const char* const*>(t[167].options)[0], "Nominal");
}

TEST_F(Midi, StartValuesAndTheResetBeforeALoad)
{
    c_midi* midi = make();
    EXPECT_EQ(g_midi.bank_direct_start, 1);
    EXPECT_EQ(g_midi.bank_direct_stop, 128);
    EXPECT_EQ(midi->mackie.controller, 1u);
    EXPECT_EQ(midi->in_device, -1);
    EXPECT_FLOAT_EQ(static_cast<FLOAT32>(midi->mackie.fader_change_interval), 0.2f);
    EXPECT_TRUE(midi->mackie.bank_interpolate_allow);
    EXPECT_TRUE(midi->channel_on[15]);
    EXPECT_EQ(midi->control_factor[0], 1.0f);
    EXPECT_TRUE(g_midi.verbose.display_channel);
    // Making an object writes nothing into the live store.
    EXPECT_EQ(*midi_value_address(&midi_store_live, 1, 1), 0.0f);

    // Each of these values is moved away from its start value, while the file written below names
    // only bank_cur. Whatever comes back to its start value after the load can therefore only come
    // from the reset, not from the file.
    g_midi.bank_direct_stop = 300;
    midi->mackie.controller = 3;
    midi->in_device = 5;
    midi->out_device = 2;
    midi->mackie.fader_change_interval = 0.9;
    const std::string base = folder + "/m";
    // The file gets the extension that get_file_ext() returns, while load_from_file() is given the
    // base path without it.
    write_text(base + ".midipref", "midi ( Version 0 )\n\t{\n\tbank_cur = 7 ;\n\t}\n");
    // The parameters are read; the load reports ERR_ANY because there is no
    // raw recording (".data" file) beside them.
    ASSERT_EQ(c_obj_ui::load_from_file(midi, base.c_str()), ERR_ANY);
    EXPECT_EQ(g_midi.bank_cur, 7);
    // bank_direct_stop is a field of g_midi and not of the object, so the reset before a load
    // reaches the shared values as well as the object's own.
    EXPECT_EQ(g_midi.bank_direct_stop, 128);
    EXPECT_EQ(midi->mackie.controller, 1u);
    char text[256];
    c_param* controller = param(midi, "Midi_controller");
    // The reset value is also checked as the interface prints it, through the row's type and
    // options, so a number that came back to 1 must read as its symbolic name.
    c_param::sprint_ui(text, sizeof text, "Midi_controller", controller->data->type, controller->value,
                       controller->data->options);
    EXPECT_NE(std::string(text).find("Regular"), std::string::npos) << text;
    EXPECT_EQ(midi->in_device, -1);
    EXPECT_EQ(midi->out_device, -1);
    EXPECT_FLOAT_EQ(static_cast<FLOAT32>(midi->mackie.fader_change_interval), 0.2f);

    // Saving writes what differs from the start values.
    g_midi.bank_direct = true;
    // The extension is a separate argument here, and 0 is the success result.
    ASSERT_EQ(c_obj_ui::save_to_file(midi, (folder + "/saved").c_str(), "midipref"), 0);
    const std::string saved = read_text(folder + "/saved.midipref");
    EXPECT_NE(saved.find("bank_cur = 7 ;"), std::string::npos) << saved;
    // A Bool is written as ON in the file, not as 1.
    EXPECT_NE(saved.find("bank_direct = ON ;"), std::string::npos) << saved;
    // The Out values are views of the live store and their rows carry PARAM_TYPE_NOT_SAVED, so
    // they must stay out of the file whatever they hold.
    EXPECT_EQ(saved.find("o1_value"), std::string::npos) << saved;
}

TEST_F(Midi, BankSelection)
{
    c_midi* midi = make();
    // The whole bank is filled, up to control 512, so the check at control 129 shows the copy
    // stopping at bank_direct_stop and not at the end of the data.
    fill(midi_banks[5], 0.5f);
    // With bank_direct on, set_bank() copies the bank into the live store itself, without waiting
    // for an update.
    g_midi.bank_direct = true;
    std::string text = printed([&] { midi->set_bank(5); });
    EXPECT_EQ(g_midi.bank_current, 5);
    EXPECT_EQ(count_of(text, "bank   5 loaded"), 1) << text;
    EXPECT_EQ(*midi_value_address(&midi_store_live, 3, 128), 0.5f);
    EXPECT_EQ(*midi_value_address(&midi_store_live, 3, 129), 0.0f) << "the range is 1..128";

    // The current bank again: no load, recording kept.
    *midi_value_address(&midi_store_live, 3, 1) = 0.1f;
    g_midi.recording = true;
    // The live value was changed to 0.1 beforehand, and bank 5 holds 0.5 there. A reload would
    // overwrite a performer's changes with 0.5, so selecting the current bank has to return before
    // it loads, prints or touches recording.
    text = printed([&] { midi->set_bank(5); });
    EXPECT_EQ(text, "");
    EXPECT_EQ(*midi_value_address(&midi_store_live, 3, 1), 0.1f);
    EXPECT_TRUE(g_midi.recording);

    struct select_case {
        INT32 asked, selected;
    };
    // Bank numbers wrap into 0 to 999 in both directions. C++ keeps the sign in %, so -1001 % 1000
    // is -1 and needs 1000 added to give 999; 2005 gives 5 directly.
    const select_case cases[] = {{1000, 0}, {-1, 999}, {2005, 5}, {-1001, 999}, {42, 42}};
    g_midi.bank_direct = false;
    for (const select_case& c : cases) {
        midi->set_bank(c.asked);
        // bank_current is the bank in use and bank_cur the row a user edits. set_bank() must write
        // the wrapped number to both, or the next update would see a difference and select again.
        EXPECT_EQ(g_midi.bank_current, c.selected) << c.asked;
        EXPECT_EQ(g_midi.bank_cur, c.selected) << c.asked;
    }
    EXPECT_FALSE(g_midi.recording) << "selecting another bank ends recording";

    // Only the row is changed, so bank_current still holds 42 from the last case. The step back is
    // thus shown to start from bank_cur: 0 gives 999, and the step forward returns to 0.
    g_midi.bank_cur = 0;
    midi->ask_bank_prev();
    EXPECT_EQ(g_midi.bank_cur, 999);
    midi->ask_bank_next();
    EXPECT_EQ(g_midi.bank_cur, 0);

    // With the MCU the surface shows the bank's name.
    midi->mackie.controller = c_mackie::MCU_By_Mackie;
    // The name is set before the bank is selected, since the selection is what puts it on the
    // surface's right-hand text.
    midi_banks[77].name.set("seventy-seven");
    midi->set_bank(77);
    EXPECT_STREQ(midi->mackie.right_text.c_str(), "seventy-seven");
}

TEST_F(Midi, StoresSavesAndAnEmptyRange)
{
    c_midi* midi = make();
    midi->set_bank(3);
    // The stores are taken from the output store, so this is the one filled. A value of 0.25 found
    // elsewhere later in the test has travelled from here.
    fill(midi_store_out, 0.25f);
    // A start above the stop is an empty range and is not turned round. Control 7, read below,
    // lies between 5 and 10, so a swapped range would have written 0.25 there.
    g_midi.bank_direct_start = 10;
    g_midi.bank_direct_stop = 5;
    printed([&] {
        midi->store_a();
        midi->store_b();
        midi->save_a_to_bank();
        midi->freeze_interpolation();
    });
    EXPECT_EQ(*midi_value_address(&midi_store_a, 1, 7), 0.0f);
    EXPECT_EQ(*midi_value_address(&midi_store_live, 1, 7), 0.0f);

    g_midi.bank_direct_start = 1;
    g_midi.bank_direct_stop = 4;
    // The value passes through four places: store_a() copies the output store to A,
    // save_a_to_bank() copies A to the current bank 3, and that save then loads the bank into the
    // live store.
    std::string text = printed([&] {
        midi->store_a();
        midi->save_a_to_bank();
    });
    EXPECT_EQ(count_of(text, "stored in A"), 1);
    // The bank number is padded to three places, hence the three spaces before a single digit.
    EXPECT_EQ(count_of(text, "store A saved in bank   3"), 1) << text;
    EXPECT_EQ(count_of(text, "bank   3 loaded"), 1) << text;
    EXPECT_EQ(*midi_value_address(&midi_banks[3], 16, 4), 0.25f);
    // Control 4 is the last in the range 1 to 4 and is copied; control 5 keeps the bank's 0.
    EXPECT_EQ(*midi_value_address(&midi_banks[3], 16, 5), 0.0f);
    EXPECT_EQ(*midi_value_address(&midi_store_live, 2, 4), 0.25f) << "saving loads the bank";
    EXPECT_TRUE(midi->mackie.loaded);
    text = printed([&] { midi->freeze_interpolation(); });
    EXPECT_EQ(count_of(text, "Freeze Interpolation"), 1);
}

TEST_F(Midi, UpdateSelectsRunsTriggersAndCrossfades)
{
    c_midi* midi = make();
    fill(midi_banks[8], 1.0f);
    // Writing the row alone selects nothing. update() compares it with the bank in use, so the
    // change takes effect on the next call.
    g_midi.bank_cur = 8;
    g_midi.bank_load_trig = true;
    g_midi.event_channel = 4;
    printed([&] { midi->update(); });
    EXPECT_EQ(g_midi.bank_current, 8);
    // The load trigger is a one-shot: update() serves it and clears it, otherwise the bank would
    // be loaded over the live store on each later update. The event channel goes back to 0 in the
    // same call.
    EXPECT_FALSE(g_midi.bank_load_trig);
    EXPECT_EQ(g_midi.event_channel, 0);
    EXPECT_EQ(*midi_value_address(&midi_store_live, 1, 1), 1.0f);
    EXPECT_EQ(*midi_value_address(&midi_store_out, 1, 1), 1.0f) << "factor 0: the output is the live store";

    // The MCU's crossfade controller (channel 16, 63) drives the factor.
    fill(midi_store_live, 0.0f);
    midi->mackie.controller = c_mackie::MCU_By_Mackie;
    struct fade_case {
        FLOAT32 v, want;
    };
    // The live store is all 0, so the output at channel 2, control 2 equals the factor itself: 0.5
    // gives 0.5 and 1 gives 1. The last case shows a dead zone at the low end, where a fader
    // resting at 0.04 counts as 0 and leaves the output on the live store.
    const fade_case cases[] = {{0.0f, 0.0f}, {0.5f, 0.5f}, {1.0f, 1.0f}, {0.04f, 0.0f}};
    for (const fade_case& c : cases) {
        *midi_value_address(&midi_store_live, 16, 63) = c.v;
        midi->update();
        EXPECT_FLOAT_EQ(*midi_value_address(&midi_store_out, 2, 2), c.want) << c.v;
    }
    midi->mackie.bank_interpolate_allow = false;
    midi->update();
    EXPECT_EQ(*midi_value_address(&midi_store_out, 2, 2), 0.0f);

    // The Out groups show the live store from their window.
    midi->out_channel_ui[0] = 4;
    // The window of the first Out group starts at control 100, so its fourth value is control 100
    // + 3 = 103 and its fifth is 104.
    midi->out_control_ui[0] = 100;
    *midi_value_address(&midi_store_live, 4, 103) = 0.75f;
    midi->update();
    EXPECT_EQ(*static_cast<FLOAT32*>(param(midi, "o1_value_04")->storage()), 0.75f);
    *static_cast<FLOAT32*>(param(midi, "o1_value_05")->storage()) = 0.5f;
    // No update runs between the write and this read: storage() leads to the live store's own cell
    // for the window, so the row is a view and not a copy that is synchronised later.
    EXPECT_EQ(*midi_value_address(&midi_store_live, 4, 104), 0.5f) << "changing it writes the live store";
    midi_banks[8].name.set("eight");
    // The name was set after the last update, so the row reaches the current bank's own name. It
    // follows bank 8 because that is the bank in use.
    EXPECT_STREQ(static_cast<o_str*>(param(midi, "bank_name")->storage())->c_str(), "eight");

    // Inactive: nothing.
    midi->_active = 0;
    // With the object off, the changed row is left waiting: bank_cur says 9 while bank 8 stays in
    // use.
    g_midi.bank_cur = 9;
    midi->update();
    EXPECT_EQ(g_midi.bank_current, 8);
}

TEST_F(Midi, RecorderThroughTheUpdate)
{
    c_midi* midi = make();
    midi->set_bank(2);
    clock_at_ms(0);
    midi->ask_record(1000);
    midi->update();
    EXPECT_TRUE(g_midi.recording);
    // The status row holds an index into its symbolic names. The values met in this test are 0
    // when stopped, 1 playing, 2 paused, 3 playing in a loop and 4 recording.
    EXPECT_EQ(g_midi.recording_rows.status, 4u);
    midi_set_control(1, 5, 0.5f, 1100, true, true);
    midi_set_control(1, 5, 0.6f, 1200, true, true);
    midi->ask_stop(1300);  // while recording: the end marker at 1300
    midi_set_control(1, 5, 0.9f, 1400, true, true);
    midi->update();
    EXPECT_FALSE(g_midi.recording);
    // The four are 0.5, 0.6, the end marker and 0.9; the marker counts as a record.
    EXPECT_EQ(g_midi.recording_rows.number, 4);
    EXPECT_EQ(g_midi.recording_rows.status, 0u);

    // Play: the bank is loaded, then the records come in time; the end
    // marker stops playback before the record after it.
    *midi_value_address(&midi_banks[2], 1, 5) = 0.1f;
    g_midi.recording_rows.play_trigger = true;
    // The clock at the update that serves the trigger becomes the origin of playback. At 10150 the
    // take is 150 ms in, so the record at 100 ms is due and the one at 200 ms is not.
    clock_at_ms(10000);
    midi->update();
    EXPECT_EQ(g_midi.recording_rows.status, 1u);
    // The bank's 0.1 shows that it was loaded before the first record came due.
    EXPECT_EQ(*midi_value_address(&midi_store_live, 1, 5), 0.1f);
    clock_at_ms(10150);
    midi->update();
    EXPECT_EQ(*midi_value_address(&midi_store_live, 1, 5), 0.5f);
    clock_at_ms(10250);
    midi->update();
    EXPECT_EQ(*midi_value_address(&midi_store_live, 1, 5), 0.6f);
    // This jump makes the marker at 300 ms and the record at 400 ms due in one pass. The marker
    // ends playback, but the pass still goes through what is due at 500 ms, so 0.9 is written.
    clock_at_ms(10500);
    midi->update();
    EXPECT_FALSE(g_midi.playing) << "the end marker stops playback";
    EXPECT_EQ(*midi_value_address(&midi_store_live, 1, 5), 0.9f) << "a record due in the same pass is written";
    // Playback writes to the live store as a control change does, so the bank's record count must
    // still be the four recorded before.
    EXPECT_EQ(midi_banks[2].record_nb, 4u) << "playback records nothing";

    // Stop while playing pauses; play resumes.
    g_midi.recording_rows.play_trigger = true;
    clock_at_ms(20000);
    midi->update();
    g_midi.recording_rows.stop_trigger = true;
    midi->update();
    EXPECT_TRUE(g_midi.paused);
    EXPECT_EQ(g_midi.recording_rows.status, 2u);
    g_midi.recording_rows.play_trigger = true;
    midi->update();
    EXPECT_FALSE(g_midi.paused);
    // Looping is changed during playback, and the next update alone moves the status from 1 to 3.
    g_midi.looping = true;
    midi->update();
    EXPECT_EQ(g_midi.recording_rows.status, 3u);
}

// A stop while paused ends playback but keeps the pause: the play after it
// resumes the take where it was paused, instead of starting it over.
TEST_F(Midi, StopWhilePausedKeepsThePauseForThePlayAfter)
{
    c_midi* midi = make_with_take();

    g_midi.recording_rows.play_trigger = true;
    clock_at_ms(10000);
    midi->update();
    clock_at_ms(10150);
    midi->update();
    ASSERT_EQ(*midi_value_address(&midi_store_live, 1, 5), 0.5f) << "one record played";
    // The two stops do different things: the first pauses the playing take, the second ends
    // playback while leaving the pause set.
    for (int stop = 0; stop < 2; stop++) {
        g_midi.recording_rows.stop_trigger = true;
        midi->update();
    }
    EXPECT_FALSE(g_midi.playing);
    EXPECT_TRUE(g_midi.paused);
    *midi_value_address(&midi_banks[2], 1, 5) = 0.1f;
    // The bank's value was changed to 0.1 just before. A take started afresh would copy it into
    // the live store, so the 0.5 read below proves a resume.
    g_midi.recording_rows.play_trigger = true;
    clock_at_ms(20000);
    midi->update();
    EXPECT_TRUE(g_midi.playing);
    EXPECT_FALSE(g_midi.paused);
    EXPECT_EQ(*midi_value_address(&midi_store_live, 1, 5), 0.5f) << "the bank is not copied again";
    // 60 ms after the resume the take stands 210 ms in: its second record.
    clock_at_ms(20060);
    midi->update();
    EXPECT_EQ(*midi_value_address(&midi_store_live, 1, 5), 0.6f);
}

// A rewind asked while a take plays starts it over from its first record:
// every record plays again and the end marker still ends playback (a
// played count kept over the rewind ended the take early, before its
// marker, and it started over without end).
TEST_F(Midi, RewindWhilePlayingPlaysTheWholeTakeAgain)
{
    c_midi* midi = make_with_take();
    ASSERT_EQ(g_midi.recording_rows.number, 4);

    g_midi.recording_rows.play_trigger = true;
    clock_at_ms(10000);
    midi->update();
    clock_at_ms(10250);
    midi->update();
    ASSERT_EQ(*midi_value_address(&midi_store_live, 1, 5), 0.6f) << "two records played";
    *midi_value_address(&midi_banks[2], 1, 5) = 0.1f;
    // The rewind is only a request; update() carries it out, and the clock at that update, 20000,
    // becomes the new origin.
    g_midi.request_rewind = true;
    clock_at_ms(20000);
    midi->update();
    EXPECT_TRUE(g_midi.playing);
    EXPECT_EQ(*midi_value_address(&midi_store_live, 1, 5), 0.1f) << "the bank's controls are loaded again";
    // The times are offsets from 20000. At 50 ms nothing is due, at 150 the first record, at 250
    // the second. At 350 the marker is due but the 0.9 at 400 ms is not, so playback ends before
    // it and 0.9 never appears, unlike a pass that jumps over both.
    const struct {
        INT32 at_ms;
        FLOAT32 value;
        bool playing;
    } steps[] = {{20050, 0.1f, true}, {20150, 0.5f, true}, {20250, 0.6f, true}, {20350, 0.6f, false},
                 {20450, 0.6f, false}, {30000, 0.6f, false}};
    for (const auto& step : steps) {
        clock_at_ms(step.at_ms);
        midi->update();
        EXPECT_EQ(*midi_value_address(&midi_store_live, 1, 5), step.value) << "at " << step.at_ms;
        EXPECT_EQ(g_midi.playing, step.playing) << "at " << step.at_ms;
    }
}

// The frame step: the objects of the table are updated; while none is
// active the output store follows the live one.
TEST_F(Midi, FrameStepOfTheMidiObjects)
{
    c_midi* midi = make();
    // midi_frame_update() works from this table, so the object has to be entered in it; earlier
    // tests call update() directly instead.
    midi_objects[0] = midi;
    midi->_active = 0;
    *midi_value_address(&midi_store_live, 3, 3) = 0.5f;
    midi_frame_update();
    // midi_get_control() reads the output store. With no active object to compute it, the frame
    // step must copy the live store there, or readers would keep old values.
    EXPECT_EQ(midi_get_control(3, 3), 0.5f);
    midi->_active = 1;
    g_midi.bank_cur = 11;
    midi_frame_update();
    EXPECT_EQ(g_midi.bank_current, 11);
    // The destructor has to clear the object's slot, since the next frame step would otherwise
    // call update() on freed memory.
    delete midi;
    EXPECT_EQ(midi_objects[0], nullptr) << "a deleted object leaves the table";
}

// The eight Out groups of a new object watch channels 1 to 8, each from
// control 1.
TEST_F(Midi, TheOutGroupsWatchChannelsOneToEight)
{
    c_midi* midi = make();
    for (INT32 n = 1; n <= 8; n++) {
        const std::string channel = "o" + std::to_string(n) + "_channel_ui";
        const std::string control = "o" + std::to_string(n) + "_control_ui";
        c_param* row = param(midi, channel.c_str());
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(*static_cast<INT32*>(row->value), n) << channel;
        EXPECT_EQ(*static_cast<INT32*>(param(midi, control.c_str())->value), 1) << control;
    }
    // Their values follow the channel watched: o3_value_01 is control 1 of
    // channel 3.
    *midi_value_address(&midi_store_live, 3, 1) = 0.25f;
    // The value is read without an update in between, as the group's window leads straight to the
    // live store.
    EXPECT_FLOAT_EQ(*static_cast<FLOAT32*>(param(midi, "o3_value_01")->storage()), 0.25f);
    delete midi;
}

// The time code and the log switches are the process's: every MIDI object
// shows and sets the same values.
TEST_F(Midi, TimeCodeAndLogRowsAreSharedByEveryObject)
{
    const struct {
        const char* row;
        void* value;
    } rows[] = {
        {"timecode_offset", &g_midi.timecode_offset},
        {"timecode", &g_midi.timecode},
        {"verbose_low_in", &g_midi.verbose.low_in},
        {"verbose_low_out", &g_midi.verbose.low_out},
        {"verbose_aftertouch_poly", &g_midi.verbose.aftertouch_poly},
        {"verbose_aftertouch_channel", &g_midi.verbose.aftertouch_channel},
        {"verbose_pitchbend", &g_midi.verbose.pitchbend},
        {"verbose_system", &g_midi.verbose.system},
        {"verbose_midi_timecode", &g_midi.verbose.midi_timecode},
        {"verbose_midi_clock", &g_midi.verbose.midi_clock},
        {"verbose_out_callback", &g_midi.verbose.out_callback},
    };
    c_midi* a = make();
    c_midi* b = make();
    for (const auto& r : rows) {
        c_param* in_a = param(a, r.row);
        c_param* in_b = param(b, r.row);
        ASSERT_NE(in_a, nullptr);
        ASSERT_NE(in_b, nullptr);
        // Addresses are compared and not contents: equal values could also come from two separate
        // copies, while one address proves that both objects' rows are the same variable.
        EXPECT_EQ(in_a->value, r.value) << r.row;
        EXPECT_EQ(in_b->value, r.value) << r.row;
    }
    // The offset set on one object moves the time code both show.
    g_midi.timecode_offset = 0;
    *static_cast<FLOAT32*>(param(a, "timecode_offset")->value) = 5.0f;
    b->update();
    EXPECT_FLOAT_EQ(*static_cast<FLOAT32*>(param(a, "timecode")->value), 5.0f + midi_timecode_received.load());
    delete b;
    delete a;
}

// The surface's global button rows are every port's: set through one MIDI
// object, the others show it, and each surface lights by it.
TEST_F(Midi, GlobalButtonRowsAreSharedByEveryPort)
{
    c_midi* a = make();
    c_midi* b = make();
    const char* const names[4] = {"but_global_a", "but_global_b", "but_global_c", "but_global_d"};
    for (INT32 k = 0; k < 4; k++) {
        c_param* in_a = param(a, names[k]);
        c_param* in_b = param(b, names[k]);
        ASSERT_NE(in_a, nullptr);
        ASSERT_NE(in_b, nullptr);
        // The rows of both objects must point at the same element of but_global; a write through
        // one is then seen through the other without an update of either.
        EXPECT_EQ(in_a->value, &g_midi.but_global[k]) << names[k];
        EXPECT_EQ(in_b->value, &g_midi.but_global[k]) << names[k];
        *static_cast<bool*>(in_a->value) = true;
        EXPECT_TRUE(*static_cast<bool*>(in_b->value)) << names[k];
    }
    delete b;
    delete a;
}

// The "recording..." rows are the process's: every MIDI object shows and
// sets the same values, and a play asked on one is served by another's
// update.
TEST_F(Midi, RecordingRowsAreSharedByEveryObject)
{
    midi_recording_rows& shared = g_midi.recording_rows;
    const struct {
        const char* row;
        void* value;
    } rows[] = {
        {"number", &shared.number},
        {"duration", &shared.duration},
        {"status", &shared.status},
        {"time", &shared.time},
        {"rec_trigger", &shared.rec_trigger},
        {"play_trigger", &shared.play_trigger},
        {"stop_trigger", &shared.stop_trigger},
        {"clear_trigger", &shared.clear_trigger},
        {"loop", &shared.loop},
    };
    c_midi* a = make();
    c_midi* b = make();
    for (const auto& r : rows) {
        c_param* in_a = param(a, r.row);
        c_param* in_b = param(b, r.row);
        ASSERT_NE(in_a, nullptr) << r.row;
        ASSERT_NE(in_b, nullptr) << r.row;
        EXPECT_EQ(in_a->value, r.value) << r.row;
        EXPECT_EQ(in_b->value, r.value) << r.row;
    }
    // A take of one record on bank 2, then a play asked through a's row.
    b->set_bank(2);
    clock_at_ms(0);
    b->ask_record(1000);
    b->update();
    midi_set_control(1, 5, 0.5f, 1100, true, true);
    b->ask_stop(1200);
    b->update();
    *static_cast<bool*>(param(a, "play_trigger")->value) = true;
    clock_at_ms(10000);
    b->update();
    EXPECT_TRUE(g_midi.playing);
    // The trigger was set through a's row and cleared by b's update, so a play asked once is
    // served once, whichever object is updated first.
    EXPECT_FALSE(*static_cast<bool*>(param(a, "play_trigger")->value)) << "served";
    EXPECT_EQ(*static_cast<UINT32*>(param(a, "status")->value), 1u) << "Playing, as b's update wrote it";
    EXPECT_EQ(*static_cast<INT32*>(param(a, "number")->value), 2) << "the record and the end marker";
    delete b;
    delete a;
}
