// The MIDI object's device pair on the test back-end of the MIDI device
// layer: labels, opening and closing through the update, the decoder of
// input messages, the time code, the log lines' time column, short and
// system-exclusive output, and a real port over the ALSA sequencer where
// the machine has one.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/midi.h"
#include "net/midi_fixture.h"
#include "net/midi_notes.h"
#include "net/midi_patch.h"
#include "object/root.h"
#include "platform/event.h"
#include "platform/midi_device.h"

using namespace midi_test;

namespace {

// Exercises c_midi against a test device layer with two inputs and two outputs, and in one test
// against real sequencer ports. Sides are opened by direct calls or by update(), which acts on the
// wanted, device and trigger fields. Input words reach on_message either directly or through the
// device callback, and end up in the shared midi_store_live and g_midi, where the tests read them.
// Output is checked from the words and bytes the test layer recorded, and log text is captured
// with printed(). Objects made by a test stay alive until TearDown, so a device one of them holds
// remains taken until it is closed.
class MidiPort : public fixture {
protected:
    void SetUp() override
    {
        fixture::SetUp();
        midi_device::test_backend_on(2, 2);
    }
    void TearDown() override
    {
        // The objects go before the test layer is switched off, because their destructor closes
        // the devices they still hold.
        for (c_midi* m : made)
            delete m;
        made.clear();
        midi_device::test_backend_off();
        fixture::TearDown();
    }
    // The object belongs to this fixture, which deletes it in TearDown, so a test must not delete
    // it. Creating one also resets the shared g_midi.verbose switches, so a test sets those after
    // this call.
    c_midi* make()
    {
        c_midi* midi = c_obj_ui::obj_new<c_midi>(c_root::root);
        EXPECT_NE(midi, nullptr);
        if (midi) {
            midi->_active = 1;
            made.push_back(midi);
        }
        return midi;
    }
    // An object with its input open on test input 0.
    c_midi* make_open_in()
    {
        c_midi* midi = make();
        printed([&] { midi->open_in(0); });
        EXPECT_TRUE(midi->in_open);
        return midi;
    }
    std::vector<c_midi*> made;
};

// Packs a short message with the status in the lowest byte: word(0xB2, 7, 64) is 0x4007B2. Nothing
// is masked, so each argument must fit in a byte.
UINT32 word(UINT32 status, UINT32 data1, UINT32 data2)
{
    return status | data1 << 8 | data2 << 16;
}

}  // namespace

TEST_F(MidiPort, LabelsAndOpeningThroughTheUpdate)
{
    c_midi* a = make();
    c_midi* b = make();
    // Letters follow the order of creation, and the log checks in these tests count on a test's
    // first object being Midi_a.
    EXPECT_STREQ(a->get_label(), "Midi_a");
    EXPECT_STREQ(b->get_label(), "Midi_b");

    // No device wanted: nothing is tried, nothing printed.
    a->in_active = true;
    a->in_device = -1;
    a->in_open_trig = true;
    EXPECT_EQ(printed([&] { a->update(); }), "");
    EXPECT_FALSE(a->in_open);

    // An index equal to the count: the count line, and the side is no
    // longer wanted.
    a->in_device = 2;
    a->in_open_trig = true;
    std::string text = printed([&] { a->update(); });
    EXPECT_EQ(count_of(text, "There is 2 MIDI IN device, and you asked from the 2 index."), 1) << text;
    EXPECT_FALSE(a->in_active);
    EXPECT_EQ(printed([&] { a->update(); }), "") << "not wanted any more";

    // Forced: the line again at every frame, the side stays wanted.
    a->in_active = true;
    a->in_force = true;
    // No open trigger is set again between the three frames; the force flag alone makes each
    // update try.
    text = printed([&] {
        a->update();
        a->update();
        a->update();
    });
    EXPECT_EQ(count_of(text, "There is 2 MIDI IN device"), 3) << text;
    EXPECT_TRUE(a->in_active);

    // Output opened, then a new device while open: closed and the new one
    // opened in the same frame.
    b->out_active = true;
    b->out_device = 0;
    b->out_open_trig = true;
    text = printed([&] { b->update(); });
    EXPECT_TRUE(b->out_open);
    EXPECT_NE(text.find("# Midi_b OUT There is 2 device"), std::string::npos) << text;
    EXPECT_NE(text.find("# Midi_b OUT 1 : Test Out 1 Manufacturer 0 Product 0"), std::string::npos) << text;
    EXPECT_NE(text.find("OUT 0 Opened"), std::string::npos) << text;
    EXPECT_NE(text.find("OUT 0 Ready"), std::string::npos) << text;
    // Changing the number is enough: no trigger is set here, and update notices that the open
    // device is not the wanted one.
    b->out_device = 1;
    text = printed([&] { b->update(); });
    const size_t closed = text.find("OUT Closed");
    const size_t opened = text.find("OUT 1 Opened");
    ASSERT_NE(closed, std::string::npos) << text;
    ASSERT_NE(opened, std::string::npos) << text;
    EXPECT_LT(closed, opened);
    EXPECT_TRUE(b->out_open);
    EXPECT_FALSE(midi_device::test_out_is_open(0));
    EXPECT_TRUE(midi_device::test_out_is_open(1));

    // A second open of a taken device: the error text, the side stays closed.
    a->in_force = false;
    a->in_device = 0;
    // b takes input 0 first, so a's attempt below meets a device already in use.
    printed([&] { b->open_in(0); });
    text = printed([&] { a->open_in(0); });
    EXPECT_NE(text.find("Midi_a : The specified resource is already allocated."), std::string::npos) << text;
    EXPECT_FALSE(a->in_open);
    text = printed([&] { a->open_out(7); });
    EXPECT_NE(text.find("# Midi_a Midi_a : The specified device identifier is out of range."), std::string::npos)
        << text;
    EXPECT_FALSE(a->out_open);

    // Closing through the trigger; the destructor closes what is left.
    b->in_active = true;
    // Input 0 is the device b already has open, so the close trigger, and not a change of device,
    // is what closes it.
    b->in_device = 0;
    b->in_close_trig = true;
    text = printed([&] { b->update(); });
    EXPECT_NE(text.find("IN Stopped"), std::string::npos) << text;
    EXPECT_NE(text.find("IN Closed"), std::string::npos) << text;
    EXPECT_FALSE(midi_device::test_in_is_open(0));
}

TEST_F(MidiPort, AFailedStartOrResetGivesTheDeviceBack)
{
    c_midi* midi = make();
    // The failure comes after the device was opened, so the log has the opened line without the
    // started one, and open_in must close the device again. It hits one start, so the second
    // open_in succeeds.
    midi_device::test_fail_next_start();
    std::string text = printed([&] { midi->open_in(1); });
    EXPECT_NE(text.find("IN 1 Opened"), std::string::npos) << text;
    EXPECT_EQ(text.find("IN 1 Started"), std::string::npos) << text;
    EXPECT_FALSE(midi->in_open);
    EXPECT_FALSE(midi_device::test_in_is_open(1));
    printed([&] { midi->open_in(1); });
    EXPECT_TRUE(midi->in_open) << "the device was given back";

    // The output side has the same rule for the reset that open_out does after opening: on failure
    // the device must be closed, or the retry below would find it taken.
    midi_device::test_fail_next_reset();
    printed([&] { midi->open_out(1); });
    EXPECT_FALSE(midi->out_open);
    EXPECT_FALSE(midi_device::test_out_is_open(1));
    printed([&] { midi->open_out(1); });
    EXPECT_TRUE(midi->out_open);
}

// One decoded message: what the object's switches are, what arrives, what
// the store shows afterwards.
struct decode_case {
    const char* what;
    void (*setup)(c_midi*);
    std::vector<UINT32> words;
    INT32 channel, control;  // the control read after (0: a velocity check)
    FLOAT32 want;
    // A vel_channel of 0 skips the velocity check, so control cases can leave these three out.
    // Notes are stored counting from 1: note 60 is read back as 61.
    INT32 vel_channel = 0, vel_note = 0;
    FLOAT32 vel_want = 0;
};

TEST_F(MidiPort, DecodingInputMessages)
{
    // Channels and controls are stored counting from 1, so word(0xB2, 7, 64) lands on channel 3,
    // control 8, as 64 / 127. An NRPN sequence is controls 99, 98, 6 and 38, and its number is
    // used without adding 1. The fader value is 100 * 128 + 5 = 12805, scaled to about 0.7816, and
    // the top value 16383 gives about 1. For a V-Pot, 0x40 in control 6 makes the step negative:
    // 64 gives -0.5, and with 0 it gives 0.5.
    const decode_case cases[] = {
        {"channel 3 filtered", [](c_midi* m) { m->channel_on[2] = false; }, {word(0xB2, 7, 64)}, 3, 8, 0.0f},
        {"channel 3 with channel_all", [](c_midi* m) {
             // The channel's own switch is off, yet the message passes, because channel_all
             // overrides it.
             m->channel_on[2] = false;
             m->channel_all = true;
         },
         {word(0xB2, 7, 127)}, 3, 8, 1.0f},
        {"control 7 channel 1", [](c_midi*) {}, {word(0xB0, 7, 64)}, 1, 8, 64.0f / 127.0f},
        {"destination channel", [](c_midi* m) { m->channel_dst[0] = 5; }, {word(0xB0, 7, 127)}, 5, 8, 1.0f},
        {"offset and factor", [](c_midi* m) {
             // The offset is added to the stored number, 8 + 10 = 18, and the factor scales the
             // value, 127 / 127 * 0.5.
             m->control_id_offset[0] = 10;
             m->control_factor[0] = 0.5f;
         },
         {word(0xB0, 7, 127)}, 1, 18, 0.5f},
        {"control filter", [](c_midi* m) { m->filter_active = true; }, {word(0xB0, 7, 127)}, 1, 8, 0.0f},
        {"input patch table", [](c_midi* m) {
             // Row 7 is the control byte as sent and column 0 is channel 1, while the targets 4
             // and 40 are stored as they are, counting from 1. The entry outlives this case, but
             // later cases use new objects on which this switch is not set.
             m->patch_control_csv = true;
             midi_patcher_in.table[(7 * c_midi_patcher_in::COLUMNS + 0) * 2] = 4;
             midi_patcher_in.table[(7 * c_midi_patcher_in::COLUMNS + 0) * 2 + 1] = 40;
         },
         {word(0xB0, 7, 127)}, 4, 40, 1.0f},
        {"note on", [](c_midi*) {}, {word(0x91, 60, 127)}, 0, 0, 0, 2, 61, 1.0f},
        {"note on velocity 0 is a note off", [](c_midi*) {}, {word(0x91, 60, 127), word(0x91, 60, 0)}, 0, 0, 0, 2,
         61, 0.0f},
        {"note off", [](c_midi*) {}, {word(0x91, 60, 127), word(0x81, 60, 3)}, 0, 0, 0, 2, 61, 0.0f},
        {"note routed as a control", [](c_midi*) { midi_route_note_as_control_change = true; },
         {word(0x90, 9, 100)}, 1, 10, 100.0f, 1, 10, 0.0f},
        {"NRPN waiting for 98 drops the control", [](c_midi* m) { m->allow_nrpn = true; },
         {word(0xB0, 99, 0), word(0xB0, 7, 127), word(0xB0, 7, 64)}, 1, 8, 64.0f / 127.0f},
        {"NRPN waiting for 6 drops the control", [](c_midi* m) { m->allow_nrpn = true; },
         {word(0xB0, 99, 0), word(0xB0, 98, 1), word(0xB0, 7, 127), word(0xB0, 7, 64)}, 1, 8, 64.0f / 127.0f},
        {"NRPN fader of strip 3", [](c_midi* m) { m->allow_nrpn = true; },
         {word(0xB0, 99, 0), word(0xB0, 98, 3), word(0xB0, 6, 100), word(0xB0, 38, 5)}, 1, 3,
         (100 * 128 + 5) * 6.103888e-05f},
        {"NRPN V-Pot step of strip 2", [](c_midi* m) { m->allow_nrpn = true; },
         {word(0xB1, 99, 0), word(0xB1, 98, 2), word(0xB1, 6, 0x40), word(0xB1, 38, 64)}, 2, 2, -64.0f / 128.0f},
        {"NRPN number 40 writes no flag", [](c_midi* m) { m->allow_nrpn = true; },
         {word(0xB1, 99, 0), word(0xB1, 98, 40), word(0xB1, 6, 0), word(0xB1, 38, 64)}, 2, 40, 0.5f},
        {"program change", [](c_midi*) {}, {word(0xC0, 5, 0)}, 1, 6, 0.0f},
        {"pitch bend", [](c_midi*) {}, {word(0xE0, 5, 9)}, 1, 6, 0.0f},
    };
    for (const decode_case& c : cases) {
        // The cases share one store, so a value left at 1,8 by an earlier case would otherwise
        // pass for the result of this one.
        midi_store_reset();
        // One case's setup turns this global on, and it belongs to no object, so it has to be
        // cleared before the next case.
        midi_route_note_as_control_change = false;
        c_midi* midi = make();
        c.setup(midi);
        printed([&] {
            for (UINT32 w : c.words)
                midi->on_message(w, 100);
            // The interpolation step runs before the values are read through midi_get_control.
            // Direct reads through midi_value_address in other tests do without it.
            midi_apply_interpolation(0.0f);
        });
        if (c.channel > 0) {
            EXPECT_FLOAT_EQ(midi_get_control(c.channel, c.control), c.want) << c.what;
        }
        if (c.vel_channel > 0) {
            EXPECT_FLOAT_EQ(midi_get_velocity(c.vel_channel, c.vel_note), c.vel_want) << c.what;
        }
        // The extra checks here and below pick their case by its text, so a change of wording must
        // be made in the table as well.
        if (std::string(c.what) == "NRPN V-Pot step of strip 2") {
            // Flags count from 0, so number 2 sets entry 1. Number 40, in the next check, has no
            // strip and must leave the flags alone.
            EXPECT_TRUE(midi->mackie.vpot_resend[1]) << c.what;
        }
        if (std::string(c.what) == "NRPN number 40 writes no flag") {
            for (bool flag : midi->mackie.vpot_resend)
                EXPECT_FALSE(flag) << c.what;
        }
        if (std::string(c.what) == "program change") {
            EXPECT_EQ(g_midi.bank_cur, 0) << "a program change selects no bank";
        }
    }
    midi_route_note_as_control_change = false;
}

TEST_F(MidiPort, TimeCodeAndSystemMessages)
{
    c_midi* midi = make();
    // 01:02:03 frame 12 at rate code 1 (25 frames).
    const UINT32 pieces[8] = {0x0C, 0x10, 0x23, 0x30, 0x42, 0x50, 0x61, 0x72};
    for (UINT32 p : pieces)
        midi->on_message(word(0xF1, p, 0), 0);
    g_midi.timecode_offset = 10.0f;
    midi->update();
    // 1 hour, 2 minutes and 3 seconds make 3723, frame 12 of 25 adds 0.48, and the offset adds 10.
    EXPECT_FLOAT_EQ(g_midi.timecode, 3733.48f);

    // Logged under the two switches; MIDI stop only asks the view thread.
    g_midi.verbose.master = true;
    g_midi.verbose.system = true;
    g_midi.verbose.midi_timecode = true;
    std::string text = printed([&] {
        for (UINT32 p : pieces)
            midi->on_message(word(0xF1, p, 0), 0);
    });
    EXPECT_EQ(count_of(text, "-> TIMECODE  1: 2: 3:12"), 1) << text;
    // The object's log line with its date and channel prefixes.
    g_midi.verbose.display_date = true;
    g_midi.verbose.pitchbend = true;
    // The date column shows the second argument of on_message. The data is the packed word in
    // hexadecimal without its leading zero: E0, 5 and 9 make 0905E0.
    text = printed([&] { midi->on_message(word(0xE0, 5, 9), 100); });
    EXPECT_NE(text.find("# Midi_a DATE      100 CH  1 -> PITCH BEND : data    905e0\n"), std::string::npos) << text;
    g_midi.verbose.display_date = false;
    midi->record_on = true;
    text = printed([&] { midi->on_message(0xFC, 50); });
    EXPECT_NE(text.find("-> SYSTEM STOP"), std::string::npos) << text;
    EXPECT_TRUE(midi->record_on) << "the input thread only asks for the stop";
    // The request crosses threads through this flag, and the next update() carries it out.
    EXPECT_TRUE(midi->stop_asked.load());
    text = printed([&] { midi->update(); });
    EXPECT_FALSE(midi->record_on);
    EXPECT_NE(text.find("Keep recording ?"), std::string::npos) << text;
}

// With verbose_display_time, the log lines' first column is the system's
// millisecond tick count (milliseconds since the system started), as the
// object's line and the module's line write it.
TEST_F(MidiPort, TheTimeColumnIsTheSystemTickCount)
{
    // The object is made before the switches are set, because making one resets them.
    c_midi* midi = make();
    g_midi.verbose.master = true;
    g_midi.verbose.display_time = true;
    g_midi.verbose.display_channel = false;
    g_midi.verbose.pitchbend = true;
    g_midi.verbose.control_change = true;
    const struct {
        const char* what;
        UINT32 message;
        const char* prefix;  // what the line begins with, before the time
    } cases[] = {
        {"the object's line (pitch bend)", word(0xE0, 5, 9), "# Midi_a "},
        {"the module's line (control change)", word(0xB0, 7, 64), "# MIDI "},
    };
    for (const auto& c : cases) {
        // Readings taken just before and just after the message bracket the time that the line may
        // show.
        const UINT32 before = static_cast<UINT32>(system_monotonic_ns() / 1000000);
        const std::string text = printed([&] { midi->on_message(c.message, 0); });
        const UINT32 after = static_cast<UINT32>(system_monotonic_ns() / 1000000);
        const size_t at = text.find(c.prefix);
        ASSERT_NE(at, std::string::npos) << c.what << ": " << text;
        // atoll skips the padding after the prefix and stops at the first character that is not a
        // digit. The check below compares unsigned differences, so it holds when the 32-bit count
        // wraps: a before of 0xFFFFFFFF and a shown of 0 differ by 1.
        const UINT32 shown = static_cast<UINT32>(std::atoll(text.c_str() + at + strlen(c.prefix)));
        // Between the two readings, in the count's 32 bits.
        EXPECT_LE(shown - before, after - before)
            << c.what << ": shown " << shown << ", system ticks " << before << ".." << after << ": " << text;
    }
    g_midi.verbose = {};
}

TEST_F(MidiPort, ShortAndSystemExclusiveOutput)
{
    c_midi* midi = make();
    g_midi.verbose.low_out = true;
    std::string text = printed([&] { midi->send_short(0x90, 0x3C, 0x40); });
    EXPECT_NE(text.find("# Midi_a OUT asked but inactive 90 3c 40"), std::string::npos) << text;
    const UINT8 sysex[] = {0xF0, 0x00, 0x00, 0x66, 0x14, 0x12, 0x00, 0xF7};
    // The result is 0 with the output closed too, so it does not prove that anything was sent; the
    // empty lists below show that nothing was.
    EXPECT_EQ(midi->send_sysex(sysex, sizeof sysex), 0);
    EXPECT_TRUE(midi_device::test_sent_words(0).empty());
    EXPECT_TRUE(midi_device::test_sent_long(0).empty());

    printed([&] { midi->open_out(0); });
    ASSERT_TRUE(midi->out_open);
    text = printed([&] {
        midi->send_short(0x90, 0x3C, 0x40);
        // A program change has one data byte, so the log line ends after the 5 and the third
        // argument does not appear.
        midi->send_short(0xC2, 0x05, 0x00);
    });
    EXPECT_NE(text.find("# Midi_a OUT 90 3c 40"), std::string::npos) << text;
    EXPECT_NE(text.find("# Midi_a OUT c2 5\n"), std::string::npos) << text;
    const std::vector<UINT32> want = {0x403C90u, 0x05C2u};
    EXPECT_EQ(midi_device::test_sent_words(0), want);
    EXPECT_EQ(midi->send_sysex(sysex, sizeof sysex), 0);
    ASSERT_EQ(midi_device::test_sent_long(0).size(), 1u);
    EXPECT_EQ(midi_device::test_sent_long(0)[0], std::vector<UINT8>(sysex, sysex + sizeof sysex));

    // The test note: channel 4, note and velocity from the application.
    midi_device::test_sent_clear();
    // The application counts notes from 1, so its 61 goes out as 60. Any other index returns 90,
    // used as the velocity.
    midi_app_test_value = [](INT32 n) { return n == 0 ? 61 : 90; };
    printed([&] { midi->send_test_note(); });
    // The hook is a global, so it is removed before it can reach another test.
    midi_app_test_value = nullptr;
    // out_channel counts from 0: 3 is channel 4 and gives the status byte 0x93.
    EXPECT_EQ(midi->out_channel, 3);
    EXPECT_EQ(midi_device::test_sent_words(0), std::vector<UINT32>{word(0x93, 60, 90)});
}

TEST_F(MidiPort, OutputEventLinesUnderTheirSwitch)
{
    // Each output event says its line only while verbose_out_callback is on,
    // and the open line comes before "OUT 0 Opened".
    const UINT8 sysex[] = {0xF0, 0x00, 0x00, 0x66, 0x14, 0x12, 0x00, 0xF7};
    for (const bool verbose : {false, true}) {
        SCOPED_TRACE(verbose ? "verbose_out_callback on" : "verbose_out_callback off");
        c_midi* midi = make();
        // Set after make(), which resets the switches.
        g_midi.verbose.out_callback = verbose;
        const std::string opened = printed([&] { midi->open_out(0); });
        ASSERT_TRUE(midi->out_open);
        const std::string sent = printed([&] { EXPECT_EQ(midi->send_sysex(sysex, sizeof sysex), 0); });
        const std::string closed = printed([&] { midi->close_out(); });
        EXPECT_FALSE(midi->out_open);
        const struct {
            const std::string& text;
            const char* line;
        } cases[] = {
            {opened, "OUT open Message"},
            {sent, "OUT done Message"},
            {closed, "OUT close Message"},
        };
        for (const auto& c : cases) {
            // The label is asked for and not written out, because the first pass's object is still
            // alive in the second, which therefore gets another letter.
            const size_t at = c.text.find(std::string(midi->get_label()) + " " + c.line);
            EXPECT_EQ(at != std::string::npos, verbose) << c.line << "\n" << c.text;
        }
        if (verbose) {
            EXPECT_LT(opened.find("OUT open Message"), opened.find("OUT 0 Opened")) << opened;
            EXPECT_LT(closed.find("OUT close Message"), closed.find("OUT Closed")) << closed;
        }
        // The callback is called directly with a kind it does not know, which the switch turns
        // into a line of its own.
        std::string unknown = printed([&] { c_midi::out_proc(midi, 970); });
        EXPECT_EQ(unknown.find("OUT mess 970 : unknown callback Message") != std::string::npos, verbose) << unknown;
        // A known kind without an object must be ignored: no line appears even with the switch on.
        unknown = printed([&] { c_midi::out_proc(nullptr, midi_device::OUT_OPEN); });
        EXPECT_EQ(unknown.find("OUT open Message"), std::string::npos) << unknown;
        // A failed long message says no done line.
        printed([&] { midi->open_out(0); });
        const std::string refused = printed([&] { midi->send_sysex(nullptr, 0); });
        EXPECT_EQ(refused.find("OUT done Message"), std::string::npos) << refused;
        // Closing frees output 0 for the next pass, because this object lives on until TearDown.
        printed([&] { midi->close_out(); });
    }
}

TEST_F(MidiPort, InputCallbackDecodesUnderTheInputLock)
{
    c_midi* midi = make_open_in();
    // This takes the whole way from the device layer through the input callback, and the date
    // given here ends up in the object.
    ASSERT_TRUE(midi_device::test_inject_dated(0, word(0xB0, 7, 127), 1234));
    EXPECT_EQ(midi->date, 1234);
    midi_apply_interpolation(0.0f);
    EXPECT_FLOAT_EQ(midi_get_control(1, 8), 1.0f);
    // From another thread, while the view thread updates.
    std::thread input([] {
        for (INT32 i = 0; i < 200; i++)
            midi_device::test_inject(0, word(0xB0, 9, static_cast<UINT32>(i % 128)));
    });
    for (INT32 i = 0; i < 50; i++)
        midi->update();
    // All 200 messages must be in before the last value can be checked.
    input.join();
    std::lock_guard<std::recursive_mutex> lock(midi_data_mutex());
    // The last message has i = 199, and 199 % 128 = 71, so the control ends at 71 / 127, about
    // 0.56.
    EXPECT_FLOAT_EQ(*midi_value_address(&midi_store_live, 1, 10), (199 % 128) / 127.0f);
}

// A real port: a source and a sink of this process on the ALSA sequencer.
TEST_F(MidiPort, RealPortOverTheSequencer)
{
    // SetUp switched the test layer on, so it has to go before real ports can be seen. TearDown
    // switches it off once more, so the call must bear being repeated.
    midi_device::test_backend_off();
    if (!midi_device::sequencer_present())
        GTEST_SKIP() << "no ALSA sequencer: /dev/snd/seq is missing";
    // The directions mirror each other: the program reads from this source as an input and writes
    // to the sink as an output. Both must exist before the device lists are searched.
    midi_device::virtual_port* source = midi_device::virtual_source_open("qvk test source");
    midi_device::virtual_port* sink = midi_device::virtual_sink_open("qvk test sink");
    ASSERT_NE(source, nullptr) << midi_device::last_error();
    ASSERT_NE(sink, nullptr) << midi_device::last_error();
    auto find = [](bool input, const char* what) {
        const INT32 n = input ? midi_device::in_count() : midi_device::out_count();
        char name[256];
        for (INT32 i = 0; i < n; i++) {
            const INT32 e = input ? midi_device::in_name(i, name, sizeof name) : midi_device::out_name(i, name, sizeof name);
            // A part of the name is enough, so text added around the port's name does no harm.
            // When nothing matches the result is -1, which the checks below reject.
            if (e == 0 && std::string(name).find(what) != std::string::npos)
                return i;
        }
        return -1;
    };
    const INT32 in_index = find(true, "qvk test source");
    const INT32 out_index = find(false, "qvk test sink");
    ASSERT_GE(in_index, 0);
    ASSERT_GE(out_index, 0);
    c_midi* midi = make();
    printed([&] {
        midi->open_in(in_index);
        midi->open_out(out_index);
    });
    ASSERT_TRUE(midi->in_open);
    ASSERT_TRUE(midi->out_open);
    const UINT8 control[] = {0xB0, 7, 127};
    ASSERT_TRUE(midi_device::virtual_source_send(source, control, sizeof control));
    FLOAT32 value = 0;
    // The message arrives on another thread, so the value is polled for up to 200 * 10 ms, two
    // seconds. The test value must not be 0, since 0 means that nothing has arrived yet.
    for (INT32 i = 0; i < 200 && value == 0; i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // The lock is taken after the sleep and dropped at the end of each turn, which leaves the
        // input thread time to store the value.
        std::lock_guard<qvk::c_mutex> lock(midi_input_mutex());
        value = *midi_value_address(&midi_store_live, 1, 8);
    }
    EXPECT_FLOAT_EQ(value, 1.0f);
    midi->send_short(0x90, 0x3C, 0x40);
    std::vector<std::vector<UINT8>> got;
    for (INT32 i = 0; i < 200 && got.empty(); i++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        got = midi_device::virtual_sink_received(sink);
    }
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], (std::vector<UINT8>{0x90, 0x3C, 0x40}));
    printed([&] {
        // The object lets go of both ports before they are removed.
        midi->close_in();
        midi->close_out();
    });
    midi_device::virtual_port_close(source);
    midi_device::virtual_port_close(sink);
}

// The input's callback lines: its opening and closing, and each kind of
// message that is not decoded, under verbose_master only.
TEST_F(MidiPort, InputEventLinesUnderTheMasterSwitch)
{
    // The second message lacks its closing F7, and the third begins with a byte below 0x80, which
    // cannot be a status, so both are reported as errors.
    const struct {
        const char* what;
        std::vector<UINT8> bytes;  // empty: the kind is given to the callback
        UINT32 kind;
        const char* line;
    } cases[] = {
        {"a system-exclusive message", {0xF0, 0x00, 0x20, 0x33, 0xF7}, 0, "IN long data Message"},
        {"one cut short", {0xF0, 0x00, 0x20}, 0, "IN long error Message"},
        {"bytes without a status", {0x12, 0x34}, 0, "IN error Message"},
        {"more data", {}, midi_device::IN_MOREDATA, "IN more data Message"},
        {"an unknown kind", {}, 999, "IN mess 999 : unknown callback Message"},
    };
    for (const bool verbose : {false, true}) {
        SCOPED_TRACE(verbose ? "verbose_master on" : "verbose_master off");
        c_midi* midi = make();
        // After the make: a new object sets the shared switches to their start.
        g_midi.verbose.master = verbose;
        const std::string opened = printed([&] { midi->open_in(0); });
        ASSERT_TRUE(midi->in_open);
        // Character 5 of the label is the letter after "Midi_". It differs between the passes, as
        // the first object still exists during the second.
        EXPECT_EQ(count_of(opened, "# Midi_" + std::string(1, midi->get_label()[5]) + " IN open Message"),
                  verbose ? 1 : 0)
            << opened;
        if (verbose) {
            EXPECT_LT(opened.find("IN open Message"), opened.find("IN 0 Opened")) << opened;
        }
        for (const auto& c : cases) {
            const std::string text = printed([&] {
                // A case without bytes has nothing to inject, so its kind goes straight to the
                // callback.
                if (c.bytes.empty())
                    c_midi::in_proc(midi, c.kind, 0, 0);
                else
                    EXPECT_TRUE(midi_device::test_inject_bytes(0, c.bytes));
            });
            EXPECT_EQ(count_of(text, c.line), verbose ? 1 : 0) << c.what << ": " << text;
        }
        // None of them is decoded: no control moved.
        EXPECT_EQ(g_midi.event_channel, 0);
        // This also frees input 0, which the next pass opens with a new object while this one
        // still exists.
        const std::string closed = printed([&] { midi->close_in(); });
        EXPECT_FALSE(midi->in_open);
        EXPECT_EQ(count_of(closed, "IN close Message"), verbose ? 1 : 0) << closed;
        if (verbose) {
            EXPECT_LT(closed.find("IN close Message"), closed.find("IN Closed")) << closed;
        }
    }
    g_midi.verbose.master = false;
}
