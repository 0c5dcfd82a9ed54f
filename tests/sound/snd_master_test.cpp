// The sound master: its class and rows, the choice of the driver with and
// without the BASS library, the files of its analysis object and drivers,
// and what its destruction leaves.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/case_folder.h"
#include "files/pref/pref.h"
#include "object/factory.h"
#include "object/obj_file.h"
#include "sound/snd_input.h"
#include "sound/sound.h"
#include "sound/sound_input.h"
#include "sound_fixture.h"

namespace {

using sound_test::sound_case;

// Checks how the sound master chooses, keeps, switches, saves and destroys its drivers, using
// object state and printed text as evidence. A case sets lib_asked and calls get_sound() or
// update(): the master makes the driver or takes up the one it kept, and a choice that fails
// leaves the previous one in use. update() on an active master also gives the driver its analysis
// object, which the saving, loading and destruction cases then follow. The instance pointer,
// pref_links.sound and the reference count of dll_bass live outside any one master, so the
// lifetime of each master matters. Counting a text in the captured output tells whether a step ran
// once, twice or not at all.
size_t count_of(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        n++;
    return n;
}

class SoundMaster : public sound_case {};

TEST_F(SoundMaster, ANewMasterDoesNothingAndHasNoDriver)
{
    snd::c_snd_master master;
    EXPECT_STREQ(master.get_class_name(), "snd_master");
    EXPECT_STREQ(master.get_class_label(), "Sound Master");
    EXPECT_STREQ(master.get_file_ext(), "snd_master");
    // A new master is inactive and asks for no library, so neither update() nor get_sound() has
    // anything to start.
    EXPECT_EQ(master._active, 0);
    EXPECT_EQ(master.lib_asked, 0);
    EXPECT_FLOAT_EQ(master.volume, 1.0f);
    EXPECT_EQ(snd::c_snd_master::instance, &master);
    EXPECT_EQ(pref_links.sound, &master);
    testing::internal::CaptureStdout();
    master.update();
    EXPECT_EQ(master.get_sound(), nullptr);
    const std::string out = testing::internal::GetCapturedStdout();
    // Creating a driver lists its devices, so the absence of this word shows that none was made,
    // not even for a moment.
    EXPECT_EQ(out.find("Enumerate"), std::string::npos) << out;
    EXPECT_EQ(master.sound_ds, nullptr);
    // "No" chooses nothing either, even when active.
    master._active = 1;
    master.update();
    EXPECT_EQ(master.sound, nullptr);
}

// The inner scope ends the master's life before the checks. Both globals must be cleared by its
// destructor, or later code would reach a destroyed object through them.
TEST_F(SoundMaster, TheInstanceAndThePreferenceLinkEndWithIt)
{
    {
        snd::c_snd_master master;
        EXPECT_EQ(pref_links.sound, &master);
    }
    EXPECT_EQ(pref_links.sound, nullptr);
    EXPECT_EQ(snd::c_snd_master::instance, nullptr);
}

TEST_F(SoundMaster, DirectSoundThenBassThenDirectSoundMakesTwoDriversAndListsTheFirstOneAgain)
{
    // Puts the fake BASS library in place before it is asked for. With false it is complete; with
    // true it lacks BASS_StreamCreate.
    set_library(sound_test::fake_bass(false));
    snd::c_snd_master master;
    master.lib_asked = snd::lib_directsound;
    // One capture spans all three choices, so the counts below are totals over the whole sequence.
    testing::internal::CaptureStdout();
    c_sound* ds = master.get_sound();
    master.lib_asked = snd::lib_bass;
    c_sound* bass = master.get_sound();
    master.lib_asked = snd::lib_directsound;
    c_sound* again = master.get_sound();
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_NE(ds, nullptr);
    ASSERT_NE(bass, nullptr);
    EXPECT_EQ(ds, master.sound_ds);
    EXPECT_EQ(bass, master.sound_bass);
    EXPECT_EQ(again, ds) << "the first driver is used again";
    // Never asked for, so never made: a driver is created only when its library is first chosen.
    EXPECT_EQ(master.sound_bass_asio, nullptr);
    EXPECT_EQ(master.lib_used, snd::lib_directsound);
    // DirectSound is chosen twice and lists its devices each time, although the second choice
    // creates no new driver. BASS is chosen once and lists them once.
    EXPECT_EQ(count_of(out, "# DIRECT SOUND DirectSound --- Enumerate :"), 2) << out;
    EXPECT_EQ(count_of(out, "DirectSound --- Enumerate Input :"), 2) << out;
    // Printed before the switch, with the prefix of the driver in use then.
    EXPECT_EQ(count_of(out, "# DIRECT SOUND version 2.4.15.0 loaded"), 1) << out;
    EXPECT_EQ(count_of(out, "Bass --- Enumerate :"), 1) << out;
    EXPECT_NE(out.find("Out Device 1 : Enabled"), std::string::npos) << out;
    EXPECT_NE(out.find("Out Device(s) detected: 2"), std::string::npos) << out;
    EXPECT_NE(out.find("Record Device 1 : Enabled"), std::string::npos) << out;
    EXPECT_EQ(bass->out_device_nb, 1) << "device 0 is the no-sound device";
    EXPECT_EQ(bass->in_device_nb, 1);
    // The class name and the file extension are separate things. They agree for BASS, while the
    // DirectSound driver saves under sound_ds.
    EXPECT_STREQ(c_sound_bass::get_factory()->class_name.c_str(), "sound_bass");
    EXPECT_STREQ(bass->get_file_ext(), "sound_bass");
    EXPECT_STREQ(ds->get_file_ext(), "sound_ds");
}

// A library with a missing function counts as not loaded at all. The master must then go on with
// the driver it had, and lib_used must name that driver and not the failed choice.
TEST_F(SoundMaster, ALibraryWithoutStreamCreateIsNotLoadedAndThePreviousDriverStays)
{
    set_library(sound_test::fake_bass(true));
    snd::c_snd_master master;
    master.lib_asked = snd::lib_directsound;
    testing::internal::CaptureStdout();
    c_sound* ds = master.get_sound();
    master.lib_asked = snd::lib_bass;
    c_sound* after = master.get_sound();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(after, ds);
    EXPECT_EQ(master.lib_used, snd::lib_directsound);
    EXPECT_EQ(master.sound_bass, nullptr);
    EXPECT_NE(out.find("Could not find method BASS_StreamCreate"), std::string::npos) << out;
    // Only the one function is missing, and that is enough to refuse the library.
    EXPECT_NE(out.find("DLL bass Found 35 link(s) of 36"), std::string::npos) << out;
    const size_t found = out.find("DLL bass Found 35 link(s) of 36");
    // The error carries the DIRECT SOUND prefix because that driver is still the one in use when
    // the load fails.
    const size_t failed = out.find("!!! ERR->  DIRECT SOUND dll not loaded");
    ASSERT_NE(failed, std::string::npos) << out;
    // Both lines must be there and in this order: first the result of the linking, then the
    // failure it leads to.
    EXPECT_LT(found, failed);
    EXPECT_FALSE(dll_bass.linked);
}

TEST_F(SoundMaster, WithoutTheLibraryEachChoiceOfBassReportsItOnce)
{
    snd::c_snd_master master;
    // The second round shows that a failure is not remembered for good: once another choice has
    // been made, asking for BASS tries the library again and reports again.
    for (int round = 0; round < 2; round++) {
        master.lib_asked = snd::lib_bass;
        testing::internal::CaptureStdout();
        // No driver was in use before, so there is none to fall back on and the result is null.
        EXPECT_EQ(master.get_sound(), nullptr);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("Trying to load library"), std::string::npos) << out;
        EXPECT_NE(out.find("LoadLibrary error : "), std::string::npos) << out;
        // The prefix is the plain SOUND here, as there is no driver whose name could be printed.
        EXPECT_NE(out.find("!!! ERR->  SOUND dll not loaded"), std::string::npos) << out;
        // Not again at every frame while the choice stays.
        testing::internal::CaptureStdout();
        // Same choice, second call: still null, but without another attempt or message. A master
        // that is updated at each frame would otherwise fill the log.
        EXPECT_EQ(master.get_sound(), nullptr);
        out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.find("dll not loaded"), std::string::npos) << out;
        // Chosen anew after another choice: tried again.
        master.lib_asked = snd::lib_none;
        EXPECT_EQ(master.get_sound(), nullptr);
    }
    EXPECT_EQ(master.lib_used, snd::lib_none);
}

TEST_F(SoundMaster, AFailedSwitchKeepsThePreviousDriverRunningAndIsTriedAgainOnRequest)
{
    snd::c_snd_master master;
    master._active = 1;
    master.lib_asked = snd::lib_directsound;
    testing::internal::CaptureStdout();
    master.update();
    master.lib_asked = snd::lib_bass;
    // Two updates with the failed choice standing, yet one report: the count below would be 2 if
    // each update tried again.
    master.update();
    master.update();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(count_of(out, "dll not loaded"), 1u) << out;
    // The pointer in use did not move, so sound goes on with DirectSound while lib_asked still
    // names BASS.
    ASSERT_EQ(master.sound, master.sound_ds);
    EXPECT_EQ(master.lib_used, snd::lib_directsound);
    EXPECT_EQ(master.sound->snd_inputs.size(), 1u) << "the previous driver keeps its analysis object";
    // A request to enumerate also renews the attempt at a choice that failed before. The capture
    // starts afresh, so one message here is a new one.
    master.enum_trig = 1;
    testing::internal::CaptureStdout();
    master.update();
    out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(count_of(out, "dll not loaded"), 1u) << out;
}

// Choosing "No" (or a number it doesn't know) after DirectSound lets the
// driver's input, players and analysis object go at once, and only once;
// DirectSound chosen again is the same kept driver.
TEST_F(SoundMaster, NoReleasesTheDriverInUseOnceAndKeepsIt)
{
    // The named value and two numbers that stand for no library, one above and one below the valid
    // range, must all behave alike. Each gets a master of its own.
    for (const INT32 none : {static_cast<INT32>(snd::lib_none), 7, -1}) {
        snd::c_snd_master master;
        master._active = 1;
        master.lib_asked = snd::lib_directsound;
        master.update();
        // The input and the player are created on purpose, so that each of the driver's three
        // lists holds something to release.
        ASSERT_NE(master.get_input(), nullptr) << none;
        ASSERT_NE(master.create_player(0), nullptr) << none;
        c_sound* const ds = master.sound_ds;
        ASSERT_EQ(ds->snd_inputs.size(), 1u) << none;
        // The factory counts the live objects of the class. Comparing this count later shows that
        // the analysis object was really destroyed and not just taken off the list.
        const INT32 analysis_objects = c_snd_input::get_factory()->nb_obj;
        master.lib_asked = none;
        master.update();
        EXPECT_EQ(master.sound, nullptr) << none;
        // lib_used takes the number as it was given, even an unknown one.
        EXPECT_EQ(master.lib_used, none);
        EXPECT_EQ(master.input, nullptr) << none;
        EXPECT_TRUE(ds->inputs.empty()) << none;
        EXPECT_TRUE(ds->players.empty()) << none;
        EXPECT_TRUE(ds->snd_inputs.empty()) << none;
        EXPECT_EQ(c_snd_input::get_factory()->nb_obj, analysis_objects - 1) << none;
        // The next frames find nothing to release and make nothing.
        master.update();
        // Without a driver in use, asking for an input or a player gives null and creates nothing.
        EXPECT_EQ(master.get_input(), nullptr) << none;
        EXPECT_EQ(master.create_player(0), nullptr) << none;
        // Only what the driver held was released. The driver itself stays in its slot, ready for
        // the next choice.
        EXPECT_EQ(master.sound_ds, ds) << none;
        master.lib_asked = snd::lib_directsound;
        testing::internal::CaptureStdout();
        master.update();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(master.sound, ds) << none;
        EXPECT_EQ(master.lib_used, snd::lib_directsound);
        // The old analysis object was destroyed, so this one is new, made by the update for the
        // driver taken up again.
        EXPECT_EQ(ds->snd_inputs.size(), 1u) << none;
        EXPECT_EQ(count_of(out, "DirectSound --- Enumerate :"), 1u) << none << "\n" << out;
    }
}

// Each switch to BASS loads the library again and adds a reference, even when its driver already
// exists. BASS, DirectSound, BASS gives 2; the destructor gives back 1, so 2 - 1 = 1 remains and
// the library stays linked.
TEST_F(SoundMaster, TwoSwitchesToBassHoldTwoReferencesOfWhichTheMasterDropsOne)
{
    set_library(sound_test::fake_bass(false));
    {
        snd::c_snd_master master;
        testing::internal::CaptureStdout();
        master.lib_asked = snd::lib_bass;
        master.get_sound();
        master.lib_asked = snd::lib_directsound;
        master.get_sound();
        master.lib_asked = snd::lib_bass;
        master.get_sound();
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(dll_bass.ref_count, 2);
        // Started inside the scope, so that what the destructor prints is captured; the capture is
        // read after the closing brace.
        testing::internal::CaptureStdout();
    }
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(dll_bass.ref_count, 1);
    EXPECT_TRUE(dll_bass.linked) << "still loaded";
    // The ASIO library is linked in statically and was not used, which is reported when the master
    // ends.
    EXPECT_NE(out.find("Unused STATIC LINKED lib : BASSASIO"), std::string::npos) << out;
}

TEST_F(SoundMaster, AWrongBassVersionIsReportedAndTheDriverIsNotMade)
{
    set_library(sound_test::fake_bass(false));
    snd::c_snd_master master;
    testing::internal::CaptureStdout();
    // Loaded by hand first: the function that sets the version belongs to the fake library, so it
    // can be looked up only once that library is loaded.
    ASSERT_TRUE(dll_bass.load());
    auto set_version = sound_test::fake_control<void (*)(uint32_t)>("qvk_fake_bass_set_version");
    ASSERT_NE(set_version, nullptr);
    // The version is changed before the master asks for the library, since it is checked while the
    // driver is being made.
    set_version(0x02030000);
    master.lib_asked = snd::lib_bass;
    EXPECT_EQ(master.get_sound(), nullptr);
    // Put back at once, as the version lives in the fake library and not in the master, and a
    // later case may find it still loaded.
    set_version(0x02040F00);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("version 2.4 was not loaded"), std::string::npos) << out;
    // The library itself loads here; the version alone keeps the driver from being made.
    EXPECT_EQ(master.sound_bass, nullptr);
}

TEST_F(SoundMaster, UpdateEnumeratesAgainOnRequestAndKeepsOneAnalysisObject)
{
    snd::c_snd_master master;
    master._active = 1;
    master.lib_asked = snd::lib_directsound;
    testing::internal::CaptureStdout();
    master.update();
    // A one-time request: the next update lists the devices again and sets the field back to 0.
    master.enum_trig = 1;
    master.update();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(master.enum_trig, 0);
    // One list from the first choice and one from the request.
    EXPECT_EQ(count_of(out, "DirectSound --- Enumerate :"), 2) << out;
    ASSERT_NE(master.sound, nullptr);
    ASSERT_EQ(master.sound->snd_inputs.size(), 1u);
    c_snd_input* s = master.sound->snd_inputs[0];
    // A new analysis object takes its number of channels from what its driver asks for, 2 with
    // DirectSound.
    EXPECT_EQ(s->channel_nb, master.sound->channel_nb_asked);
    EXPECT_EQ(s->channel_nb, 2);
    // A driver that holds two replaces both by one at its next update.
    master.sound->snd_inputs.push_back(static_cast<c_snd_input*>(c_snd_input::get_factory()->create_obj()));
    // The count covers both objects, the one the driver made and the one just added. After the
    // next update it must be 1, so neither of the old ones may be left alive outside the list.
    const INT32 live = c_snd_input::get_factory()->nb_obj;
    EXPECT_EQ(live, 2);
    master.update();
    ASSERT_EQ(master.sound->snd_inputs.size(), 1u);
    EXPECT_EQ(c_snd_input::get_factory()->nb_obj, 1);
}

TEST_F(SoundMaster, TheBassOutputIsPreparedOnce)
{
    set_library(sound_test::fake_bass(false));
    snd::c_snd_master master;
    master.lib_asked = snd::lib_bass;
    testing::internal::CaptureStdout();
    c_sound* bass = master.get_sound();
    ASSERT_NE(bass, nullptr);
    bass->init_output(0);
    // The second call must find output_ready[0] set and do nothing, so the message about enabling
    // the output appears once.
    bass->init_output(0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(bass->output_ready[0]);
    EXPECT_EQ(count_of(out, "enabling sound output on default device"), 1u) << out;
    // The description of the device is printed during that preparation. The fake library supplies
    // its name and figures, so the exact lines can be expected.
    for (const char* line : {"# BASS speakers : 2\n", "# BASS Device 1 :\n", "# BASS \t\tFake output\n",
                             "\t\tlatency : 20ms\n", "\t\tminbuf  : 10ms\n", "\t\tbuffer  : 510ms\n",
                             "\t\tupdate period : 50ms\n", "\t\tds version : 9 (effects enabled)\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line << out;
}

// One lookup by channel number: the object that must answer, and whether the call must complain
// about the number.
struct channel_row {
    INT32 channel;
    INT32 expected;  // index of the object
    bool reported;
};

TEST_F(SoundMaster, ChannelsRunAcrossTheAnalysisObjects)
{
    // Works on a driver without any master, which is enough for the lookup.
    c_sound_directsound driver;
    EXPECT_EQ(driver.get_by_channel(1), nullptr) << "none";
    c_snd_input a, b;
    a.channels = 2;
    b.channels = 2;
    driver.snd_inputs = {&a, &b};
    c_snd_input* const objects[2] = {&a, &b};
    // The first object covers channels 1 and 2, the second 3 and 4. Channel 5 is beyond the total
    // and falls to the last object; channel 0 is reported and falls to the first.
    const channel_row rows[] = {{1, 0, false}, {2, 0, false}, {3, 1, false}, {5, 1, false}, {0, 0, true}};
    for (const channel_row& row : rows) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(driver.get_by_channel(row.channel), objects[row.expected]) << row.channel;
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.find("c_sound::get_by_channel() channel should be at least 1") != std::string::npos,
                  row.reported)
            << out;
    }
    // The two objects were declared after the driver and so are destroyed before it. Emptying the
    // list keeps the driver from holding entries for objects on the stack.
    driver.snd_inputs.clear();
}

TEST_F(SoundMaster, ADriverOrAnalysisObjectDeletedWithoutTheMasterReadsAsGone)
{
    // The case depends on there being no master, so this is checked first: a master would do part
    // of the clean-up that is tested here.
    ASSERT_EQ(snd::c_snd_master::instance, nullptr);
    c_sound_directsound driver;
    c_sound* opened_on = new c_sound_directsound();
    c_snd_input* s = static_cast<c_snd_input*>(c_snd_input::get_factory()->create_obj());
    ASSERT_NE(s, nullptr);
    s->channels = 2;
    // The object is listed by one driver and opened on another, so each of the two links can be
    // broken by itself.
    s->driver = opened_on;
    driver.snd_inputs = {s};
    // The driver it opened on does not list it.
    delete opened_on;
    // Deleting the driver must reach the object even though it is not in that driver's list;
    // otherwise the object would keep a pointer to freed memory.
    EXPECT_EQ(s->driver, nullptr);
    // No master to take it out of the list of the driver that keeps it.
    delete s;
    // The entry is still in the list but reads as null, so the lookup answers null instead of a
    // destroyed object.
    EXPECT_EQ(driver.get_by_channel(1), nullptr);
    // The next update makes the driver's analysis object again.
    driver.update_snd_inputs();
    // The size alone would not do, as a dead entry counts too. The next check makes sure that the
    // entry is a live object.
    ASSERT_EQ(driver.snd_inputs.size(), 1u);
    ASSERT_NE(driver.snd_inputs[0], nullptr);
    EXPECT_EQ(driver.get_by_channel(1), driver.snd_inputs[0]);
    // Nobody else does it here: the case deletes the object itself, using get() to take the plain
    // pointer out of the list entry.
    delete driver.snd_inputs[0].get();
}

TEST_F(SoundMaster, SavingWritesTheMasterItsAnalysisObjectThenTheKeptDriversInOrder)
{
    qvk_test::case_folder folder;
    set_library(sound_test::fake_bass(false));
    snd::c_snd_master master;
    master._active = 1;
    testing::internal::CaptureStdout();
    master.lib_asked = snd::lib_bass;
    // BASS is chosen first only so that its driver exists and is kept. DirectSound is then the one
    // in use, with the analysis object.
    master.get_sound();
    master.lib_asked = snd::lib_directsound;
    master.update();
    ASSERT_EQ(master.sound->snd_inputs.size(), 1u);
    // Differs from the 2 channels the object starts with, so the value is told apart from the
    // default when it is read back.
    master.sound->snd_inputs[0]->channel_nb = 3;
    // Values that differ from the initial ones, so that each file has rows.
    master.sound_ds->out_channel_nb = 1;
    master.sound_bass->in_channel_nb = 1;
    const std::string f = (folder.path() / "F").string();
    // verbose_save makes each file announce itself as it is written. It is a global, so the former
    // value is put back right after the save.
    const bool was = verbose_save;
    verbose_save = true;
    const INT32 r = c_obj_ui::save_to_file(&master, f.c_str(), master.get_file_ext());
    verbose_save = was;
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(r, 0);
    const std::string name = f + ".snd_master";
    const std::string order[] = {name, name + "_a.snd_input", name + ".sound_ds", name + ".sound_bass"};
    size_t at = 0;
    for (const std::string& file : order) {
        // The search goes on from where the previous file was found, so a file that is written too
        // early is not found and the case fails.
        const size_t where = out.find("saving " + file + "\n", at);
        ASSERT_NE(where, std::string::npos) << file << "\n" << out;
        at = where;
        EXPECT_TRUE(std::filesystem::exists(file)) << file;
    }
    // The ASIO driver was never made, so no file is written for it.
    EXPECT_FALSE(std::filesystem::exists(name + ".sound_bass_asio"));

    // Loading applies the choice and reads the analysis object back.
    {
        // All three values are changed between saving and loading. Whatever equals the saved value
        // afterwards can only have come from the files.
        master.sound->snd_inputs[0]->channel_nb = 1;
        master.sound_ds->out_channel_nb = 2;
        master.sound_bass->in_channel_nb = 2;
        // The name is given without an extension; the master's class supplies it.
        const INT32 lr = c_obj_ui::load_from_file(&master, f.c_str());
        EXPECT_EQ(lr, 0);
        EXPECT_EQ(master.sound->snd_inputs[0]->channel_nb, 3);
        EXPECT_EQ(master.sound_ds->out_channel_nb, 1);
        EXPECT_EQ(master.sound_bass->in_channel_nb, 1);
    }
}

// At program start there is no driver yet. Loading must apply lib_asked at once, so that the
// driver and its analysis object exist by the time their own files are read.
TEST_F(SoundMaster, LoadingAtStartReadsTheAnalysisObjectThatTheDriverMakesForIt)
{
    qvk_test::case_folder folder;
    const std::string f = (folder.path() / "F").string();
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // before it is loaded.
    std::ofstream(f + ".snd_master")
        << "snd_master ( Version 0 )\n\t{\n\tactive = ON ;\n\tlib_asked = \"DirectSound\" ;\n\t}\n";
    std::ofstream(f + ".snd_master_a.snd_input") << "snd_input ( Version 0 )\n\t{\n\tchannel_nb = 3 ;\n\t}\n";
    std::ofstream(f + ".snd_master.sound_ds") << "sound_directsound ( Version 0 )\n\t{\n\tin_device = 2 ;\n\t}\n";
    snd::c_snd_master master;
    testing::internal::CaptureStdout();
    EXPECT_EQ(c_obj_ui::load_from_file(&master, f.c_str()), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(master._active, 1);
    // The driver is in use although neither update() nor get_sound() has been called.
    EXPECT_EQ(master.lib_used, snd::lib_directsound);
    ASSERT_NE(master.sound_ds, nullptr);
    EXPECT_EQ(master.sound_ds->in_device, 2);
    ASSERT_EQ(master.sound->snd_inputs.size(), 1u);
    // 3 comes from the file; an object made afresh would have 2.
    EXPECT_EQ(master.sound->snd_inputs[0]->channel_nb, 3);
    // The first update keeps that object.
    c_snd_input* kept = master.sound->snd_inputs[0];
    testing::internal::CaptureStdout();
    master.update();
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(master.sound->snd_inputs.size(), 1u);
    // Compared by pointer: an object made again by update() would have lost the values just
    // loaded.
    EXPECT_EQ(master.sound->snd_inputs[0], kept);
}

TEST_F(SoundMaster, DestructionClosesTheAnalysisObjectsFirst)
{
    snd::c_snd_master* master = new snd::c_snd_master();
    master->_active = 1;
    master->lib_asked = snd::lib_directsound;
    testing::internal::CaptureStdout();
    master->update();
    ASSERT_NE(master->sound, nullptr);
    c_snd_input* s = master->sound->snd_inputs.at(0);
    // The number is taken while the object is certainly alive. After the master is gone it allows
    // a lookup that does not go through the pointer s.
    const UINT32 id = s->_id;
    c_sound_input* in = master->get_input();
    ASSERT_NE(in, nullptr);
    // Set by hand as if the object had been opened, so that there are links for the destruction to
    // clear.
    s->input = in;
    s->driver = master->sound;
    delete master;
    testing::internal::GetCapturedStdout();
    // The table is asked first, by the index part of the number. Only when it still lists the
    // object may its fields be read.
    ASSERT_EQ(obj_table_get(id & OBJ_INDEX_MASK), s) << "the analysis object stays in the tree";
    // Input and driver are gone with the master, so the object must hold neither any longer.
    EXPECT_EQ(s->input, nullptr);
    EXPECT_EQ(s->driver, nullptr);
    EXPECT_EQ(s->opened, 0);
    // Its next update finds no master: it stays closed.
    s->enable = 1;
    s->update();
    EXPECT_EQ(s->opened, 0);
    // The master did not delete it, so the case does.
    delete s;
}

TEST_F(SoundMaster, AnAnalysisObjectOrDriverDeletedFirstIsNotTouchedAgain)
{
    snd::c_snd_master* master = new snd::c_snd_master();
    master->_active = 1;
    master->lib_asked = snd::lib_directsound;
    testing::internal::CaptureStdout();
    master->update();
    ASSERT_NE(master->sound, nullptr);
    ASSERT_EQ(master->sound->snd_inputs.size(), 1u);
    // The teardown may destroy the objects of the tree in any order.
    delete master->sound->snd_inputs[0];
    // With a master alive the deleted object is taken out of the list at once, so no empty entry
    // stays behind.
    EXPECT_TRUE(master->sound->snd_inputs.empty());
    master->lib_asked = snd::lib_bass_asio;
    // Makes the ASIO driver the one in use, so the DirectSound driver deleted next is merely a
    // kept one.
    master->get_sound();
    delete master->sound_ds;
    // The deleted driver's slot reads as null while the slot of the other one is unchanged. The
    // destructor below therefore finds nothing to delete twice.
    EXPECT_EQ(master->kept_driver(0), nullptr);
    EXPECT_EQ(master->kept_driver(2), master->sound_bass_asio);
    delete master;
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(snd::c_snd_master::instance, nullptr);
}

TEST_F(SoundMaster, BassAsioWithoutDriversIsReportedAndItsInputFails)
{
    snd::c_snd_master master;
    // No library has to be supplied for this choice, because BASSASIO is linked into the program.
    master.lib_asked = snd::lib_bass_asio;
    testing::internal::CaptureStdout();
    c_sound* asio = master.get_sound();
    const std::string out = testing::internal::GetCapturedStdout();
    // The driver is made even though the version check complains and no device is found. This
    // differs from BASS, where a wrong version prevents it.
    ASSERT_NE(asio, nullptr);
    EXPECT_EQ(asio, master.sound_bass_asio);
    EXPECT_NE(out.find("Use STATIC LINKED lib : BASSASIO"), std::string::npos) << out;
    EXPECT_NE(out.find("version 259 was not loaded"), std::string::npos) << out;
    EXPECT_NE(out.find("# BASS ASIO Device(s) detected: 0"), std::string::npos) << out;
    EXPECT_NE(out.find("c_sound::enumerate_device_in() unimplemented"), std::string::npos) << out;
    EXPECT_EQ(master.sound_bass_asio->channel_nb_asked, 18);

    c_sound_input* in = master.get_input();
    ASSERT_NE(in, nullptr);
    testing::internal::CaptureStdout();
    // Starting fails without a device. The calls below show how far it gets: the failed
    // initialisation is reported and the information is still asked for, and only that second
    // failure ends the attempt.
    EXPECT_FALSE(in->enable(0, 0, 0, 2, 44100, 16, 2048));
    const std::string start = testing::internal::GetCapturedStdout();
    const size_t init = start.find("BASS_ASIO_Init() error BASS_ERROR_DRIVER : can't find a free/valid driver.");
    const size_t info = start.find("BASS_ASIO_GetInfo() error BASS_ERROR_DRIVER : can't find a free/valid driver.");
    ASSERT_NE(init, std::string::npos) << start;
    ASSERT_NE(info, std::string::npos) << start;
    EXPECT_LT(init, info);
    EXPECT_EQ(start.find("BASS_ASIO_Start"), std::string::npos) << "it stops at the info";
    EXPECT_FALSE(in->enabled);
    // No device was opened, so no rate has been read and it stays at 0.
    EXPECT_EQ(master.sound_bass_asio->rate, 0.0f);
    EXPECT_FALSE(master.sound->open_control_panel());
}

TEST(SoundErrors, CodesHaveTheirNamesAndTexts)
{
    struct row {
        INT32 code;
        const char* name;
        const char* text;
    };
    // Code 10 lies among the known numbers but has no entry, so both functions answer UNKNOWN; -1
    // is a real entry of its own. The text for 38 begins with a space, which is part of the
    // expected string.
    const row rows[] = {
        {14, "BASS_ERROR_ALREADY", "already initialized/paused/whatever"},
        {10, "UNKNOWN", "UNKNOWN"},
        {-1, "BASS_ERROR_UNKNOWN", "some other mystery problem"},
        {38, "BASS_ERROR_DECODE", " the channel is a \"decoding channel\""},
        {3, "BASS_ERROR_DRIVER", "can't find a free/valid driver"},
    };
    for (const row& r : rows) {
        EXPECT_STREQ(bass_error_name(r.code), r.name) << r.code;
        EXPECT_STREQ(bass_error_text(r.code), r.text) << r.code;
    }
    // A code that is in no entry gives the general line and never a null pointer.
    EXPECT_STREQ(ds_error_text(12345), "Direct Sound error unknown by Quorvel");
    EXPECT_STREQ(ds_error_text(audio_result::no_driver), "DSERR_NODRIVER : No sound driver is available for use");
}

// Every result of the sound device layer has its own line, and a code outside
// them the unknown line.
TEST(SoundErrors, DirectSoundResultsHaveTheirLines)
{
    struct row {
        INT32 result;
        const char* line;
    };
    // Each row ties one result to its full text, so two lines swapped in the table would show up
    // as two failures. The expected strings are compared exactly, with their double spaces.
    const row rows[] = {
        {audio_result::no_virtualization, "DS_NO_VIRTUALIZATION : Ok but we had to substitute the 3D algorithm"},
        {audio_result::unsupported, "DSERR_UNSUPPORTED : The function called is not supported at this time"},
        {audio_result::no_interface, "DSERR_NOINTERFACE : The requested COM interface is not available"},
        {audio_result::generic, "DSERR_GENERIC : An undetermined error occurred inside the DirectSound subsystem"},
        {audio_result::no_aggregation, "DSERR_NOAGGREGATION : This object does not support aggregation"},
        {audio_result::access_denied, "DSERR_ACCESSDENIED : Access is denied"},
        {audio_result::out_of_memory,
         "DSERR_OUTOFMEMORY : Not enough free memory is available to complete the operation"},
        {audio_result::invalid_param, "DSERR_INVALIDPARAM : An invalid parameter was passed"},
        {audio_result::allocated,
         "DSERR_ALLOCATED : resources (such as a priority level) were already being used by another caller"},
        {audio_result::control_unavailable,
         "DSERR_CONTROLUNAVAIL : The control (vol, pan, etc.) requested by the caller is not available"},
        {audio_result::invalid_call, "DSERR_INVALIDCALL : call is not valid for the current state of this object"},
        {audio_result::prio_level_needed, "DSERR_PRIOLEVELNEEDED : The caller does not have the priority level "
                                          "required for the function to succeed"},
        {audio_result::bad_format, "DSERR_BADFORMAT : The specified WAVE format is not supported"},
        {audio_result::no_driver, "DSERR_NODRIVER : No sound driver is available for use"},
        {audio_result::already_initialized, "DSERR_ALREADYINITIALIZED : This object is already initialized"},
        {audio_result::buffer_lost, "DSERR_BUFFERLOST : The buffer memory has been lost, and must be restored"},
        {audio_result::other_app_has_prio, "DSERR_OTHERAPPHASPRIO : Another app has a higher priority level, "
                                           "preventing this call from succeeding"},
        {audio_result::uninitialized, "DSERR_UNINITIALIZED : This object has not been initialized"},
        {audio_result::buffer_too_small, "DSERR_BUFFERTOOSMALL : Tried to create a DSBCAPS_CTRLFX buffer shorter "
                                         "than DSBSIZE_FX_MIN milliseconds"},
        {audio_result::ds8_required,
         "DSERR_DS8_REQUIRED : Attempt to use DirectSound 8 functionality on an older DirectSound object"},
        {audio_result::send_loop, "DSERR_SENDLOOP : A circular loop of send effects was detected"},
        {audio_result::bad_send_buffer_guid, "DSERR_BADSENDBUFFERGUID : The GUID specified in an audio path file "
                                             "does not match a valid MIXIN buffer"},
        {audio_result::fx_unavailable,
         "DSERR_FXUNAVAILABLE :  The effects requested could not be found on the system, or they were found but "
         "in the wrong order, or in the wrong hardware/software locations"},
        {audio_result::object_not_found,
         "DSERR_OBJECTNOTFOUND : The object requested was not found (numerically equal to DMUS_E_NOT_FOUND)"},
    };
    for (const row& r : rows)
        EXPECT_STREQ(ds_error_text(r.result), r.line) << "result " << r.result;
    // A negative code, one above those listed and the largest INT32 must all give the general
    // line. Here -1 is unknown, although the BASS table has an entry for it: the two sets of codes
    // are separate.
    for (const INT32 outside : {-1, 25, 0x7FFFFFFF})
        EXPECT_STREQ(ds_error_text(outside), "Direct Sound error unknown by Quorvel") << "result " << outside;
}

}  // namespace
