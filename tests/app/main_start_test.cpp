// Start-up: the watchdog rules, the program-information object, the
// starting preferences as start-up reads them (no file, the default action,
// the folder-pool link), the registrations made before main, and the
// display-mode change.
#include <gtest/gtest.h>

#include <clocale>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "app/pref_plug.h"
#include "app/app.h"
#include "app/main_start.h"
#include "app/program_info.h"
#include "app/registrations.h"
#include "app/start_settings.h"
#include "base/print_probe.h"
#include "files/pref/pref_start.h"
#include "files/env/watchdog.h"
#include "image/bank_settings.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"
#include "object/param.h"
#include "platform/system_context.h"
#include "files/ui_settings.h"

namespace {

// Runs the rules of main on an argument list; gives the matches.
INT32 run_rules(std::vector<std::string> args)
{
    // The list came in by value, so these writable pointers go into this function's own copies,
    // and the caller's table stays as it was. They stay good for the length of the call only.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    // Ends the array with a null pointer, as the argv of a real main does. The count on the next
    // line comes from args, so the null isn't counted as an argument.
    argv.push_back(nullptr);
    return watchdog_rules_main((int)args.size(), argv.data());
}

}  // namespace

TEST(WatchdogRules, NameAndArguments)
{
    // Each case gives the matches expected from the program's name and from its arguments. The
    // name counts by its last part only: the folder in "/opt/watchdog/quorvel" gives 0. An
    // argument matches when "-w" stands anywhere in it, in either case, and counts once: "--W",
    // "-w" and "a-W-w" give 3, while "w-" gives none.
    struct {
        std::vector<std::string> args;
        INT32 name_lines;
        INT32 argument_lines;
    } cases[] = {
        {{"/opt/q/MyWatchDog.exe"}, 1, 0},
        {{"/opt/q/quorvel_watchdog"}, 1, 0},
        {{"/opt/q/quorvel", "x-wy"}, 0, 1},
        {{"quorvel", "--W", "plain", "-w", "a-W-w"}, 0, 3},
        {{"/opt/watchdog/quorvel", "w", "-", "w-"}, 0, 0},
        {{"quorvel"}, 0, 0},
        {{"watchdog", "-w"}, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : ""));
        // The flag is global and shared by the cases. Left on by a matching case, it would fail
        // the next case that expects no match.
        watchdog_mode = false;
        print_probe probe;
        EXPECT_EQ(run_rules(c.args), c.name_lines + c.argument_lines);
        EXPECT_EQ(probe.count("Executable contain \"WatchDog\", switching to watchdog mode."), c.name_lines);
        EXPECT_EQ(probe.count("arguments contain \"-w\", switching to watchdog mode."), c.argument_lines);
        // A match prints two lines, its reason and this one, so this count is the sum of the two
        // reasons. For "watchdog -w" that is 1 + 1 = 2.
        EXPECT_EQ(probe.count("WatchDog mode"), c.name_lines + c.argument_lines);
        EXPECT_EQ(watchdog_mode, c.name_lines + c.argument_lines > 0);
    }
    watchdog_mode = false;
    // With a count of zero, a null argument array is accepted and gives no match.
    EXPECT_EQ(watchdog_rules_main(0, nullptr), 0);
}

TEST(WatchdogRules, MajNames)
{
    // The rows show two forms. A bare name must begin with "maj" ("xmaj2" fails), while a name
    // ending in ".exe" may have something before it ("xmaj.exe" passes). One character may stand
    // between "maj" and ".exe", even a dot, but not two: "majx2.exe" fails. Folders don't count,
    // and letter case doesn't matter in the ".exe" rows.
    struct {
        const char* path;
        bool selects;
    } cases[] = {
        {"C:\\shows\\MAJ.EXE", true}, {"C:/x/maj2.exe", true},    {"/opt/q/majx2.exe", false},
        {"/opt/q/maj2", true},        {"maj2", true},             {"maj", true},
        {"/opt/q/majx2", false},      {"/opt/q/xmaj2", false},    {"maj2.EXE", true},
        {"/opt/q/quorvel", false},    {"", false},                {"ma", false},
        {"/opt/maj2/quorvel", false}, {"xmaj.exe", true},         {"maj..exe", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(watchdog_name_is_maj(c.path), c.selects);
    }
    EXPECT_FALSE(watchdog_name_is_maj(nullptr));
    // A path that is not a maj name changes nothing and prints nothing.
    watchdog_mode = false;
    // Made after the table has run, so that its silence speaks for the one call below.
    print_probe probe;
    EXPECT_FALSE(watchdog_rule_maj("/opt/q/majx2"));
    EXPECT_TRUE(probe.quiet());
    EXPECT_FALSE(watchdog_mode);
}

TEST(StartLabel, PrintedOnlyInVerboseStart)
{
    for (bool verbose : {false, true}) {
        start_verbose = verbose;
        // A new probe for each setting, so the check sees only what was printed under that
        // setting.
        print_probe probe;
        start_label("c_cpu::c_init()");
        EXPECT_EQ(probe.has("c_cpu::c_init()"), verbose);
    }
    start_verbose = false;
}

// ---------------------------------------------------------------- information

TEST(ProgramInfo, TimeAndVersionTexts)
{
    struct tm t = {};
    // struct tm counts years from 1900 and months from 0, so month 3 must come out as 4. The small
    // values also show that the text has no leading zeros: "5m_3s", not "05m_03s".
    t.tm_year = 2026 - 1900;
    t.tm_mon = 3;
    t.tm_mday = 9;
    t.tm_hour = 8;
    t.tm_min = 5;
    t.tm_sec = 3;
    o_str text;
    info_time_text(t, text);
    EXPECT_STREQ(text.c_str(), "2026_4_9_8h_5m_3s");
    t.tm_mon = 11;
    t.tm_mday = 31;
    t.tm_hour = 23;
    t.tm_min = 59;
    t.tm_sec = 0;
    // The same string is used again: the function must replace the text it finds, not add to it.
    info_time_text(t, text);
    EXPECT_STREQ(text.c_str(), "2026_12_31_23h_59m_0s");

    struct {
        const char* release;
        const char* version;
    } cases[] = {
        {"6.1.0-18-amd64\n", "6.1.0.18"}, {"5.15.0-91-generic", "5.15.0.91"}, {"6.8.12", "6.8.12"},
        {"4.19.1.2.3", "4.19.1.2"},       {"linux", ""},                        {"", ""},
        {"6.1", "6.1"},                   {"6-rc1", "6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.release);
        info_version_numbers(c.release, text);
        EXPECT_STREQ(text.c_str(), c.version);
    }
    // The string still holds "6" from the last case, so this also shows that a null release clears
    // it.
    info_version_numbers(nullptr, text);
    EXPECT_STREQ(text.c_str(), "");
}

class ProgramInfoObject : public object_model_test {};

TEST_F(ProgramInfoObject, RowsAreLockedReadOuts)
{
    c_info* info = c_obj_ui::obj_new<c_info>(nullptr);
    ASSERT_NE(info, nullptr);
    // Making the object sets the global pointer, and the delete at the end of the test must set it
    // back to null.
    EXPECT_EQ(g_info, info);
    EXPECT_STREQ(info->get_class_name(), "info");
    EXPECT_STREQ(info->get_file_ext(), "info");
    // An assertion that ends the test, because the loop below uses this count to index both the
    // rows and the names, which stand in row order.
    ASSERT_EQ(info->_params.nb, c_info::PARAM_NB);
    const char* names[] = {"exe_path",        "exe_arguments",       "exe_start_time",       "version",
                           "version_short",   "build",               "compiler",             "toolset",
                           "x64",             "debug",               "windows_sdk_version",  "kernel32_dll_version",
                           "glut_used",       "start_dir",           "kernel_dir",           "net_name",
                           "net_dir",         "user_name",           "user_dir",             "app_dir"};
    for (INT32 i = 0; i < c_info::PARAM_NB; i++) {
        c_param* p = info->_params.get_param(i);
        SCOPED_TRACE(names[i]);
        EXPECT_STREQ(p->get_name(), names[i]);
        EXPECT_TRUE(p->is_locked());
        EXPECT_NE(p->value, nullptr);
    }
    // Writable arrays, since argv takes char pointers without const. The path here is deliberately
    // not that of the test program, so the checks below can tell the two apart.
    char a0[] = "C:\\shows\\quorvel.exe";
    char a1[] = "-w";
    char a2[] = "show one";
    char* argv[] = {a0, a1, a2, nullptr};
    c_info::set_exe(info, 3, argv);
    // The path of the program that runs, not the name it was called by.
    const std::string exe = info->exe_path.c_str();
    ASSERT_FALSE(exe.empty());
    EXPECT_EQ(exe[0], '/') << exe;
    std::error_code same_error;
    // Compares the files themselves and not the spelling of their paths, so a link to the program
    // passes too. With the error code given, a file that can't be read fails the check instead of
    // throwing.
    EXPECT_TRUE(std::filesystem::equivalent(exe, "/proc/self/exe", same_error)) << exe;
    // The arguments are joined with single spaces, without argv[0] and without quotes: "show one"
    // can't be told from two arguments here.
    EXPECT_STREQ(info->exe_arguments.c_str(), "-w show one");
    // The rows refuse edits.
    c_param* path = info->_params.get_param_by_name("exe_path");
    EXPECT_NE(path->set_value_from_str("/elsewhere"), QVK_OK);
    // exe is a copy taken before the refused edit, so a changed row would show.
    EXPECT_EQ(std::string(info->exe_path.c_str()), exe);
    c_param* x64 = info->_params.get_param_by_name("x64");
    EXPECT_EQ(x64->get_value_as_bool(), sizeof(void*) == 8);
    EXPECT_NE(x64->set_value_num_from_bool(false), QVK_OK);
    EXPECT_FALSE(info->glut_used);
    // The start time has the form year_month_day_hourh_minutem_seconds.
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    EXPECT_EQ(std::sscanf(info->exe_start_time.c_str(), "%d_%d_%d_%dh_%dm_%ds", &y, &mo, &d, &h, &mi, &s), 6)
        << info->exe_start_time.c_str();
    // Catches a year written without the 1900 added back, such as 126 for 2026.
    EXPECT_GE(y, 2024);
    delete info;
    EXPECT_EQ(g_info, nullptr);
}

// ---------------------------------------------------------------- starting preferences

TEST(PrefStartLink, NameMatching)
{
    // Letter case is ignored, and a space and an underscore count as the same, but a dash doesn't.
    // After the name may come nothing, "->" or "...", and no other ending: a single dot or "-->"
    // fails.
    struct {
        const char* name;
        bool matches;
    } cases[] = {
        {"Directory Pool->", true},  {"directory_pool", true},     {"DIRECTORY POOL...", true},
        {"Directory_Pool", true},    {"Directory Pool", true},     {"dIRECTORY pOOL", true},
        {"Directory Pool-->", false}, {"Directory Poolx->", false}, {"xDirectory Pool->", false},
        {"Directory Pool.", false},  {"Directory Poo", false},     {"", false},
        {"Directory-Pool->", false}, {"directory pool->", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pref_start_name_is_dir_pool(c.name), c.matches);
    }
    EXPECT_FALSE(pref_start_name_is_dir_pool(nullptr));
    // Row 0 fails on its extra "x", and rows 1 and 2 both match, so the expected 1 shows that the
    // first match wins. With a count of 1 the search ends before reaching it and gives -1.
    const c_param_def rows[] = {
        {param_type::Bool, "directory_poolx", 0, 0, 0, 1},
        {param_type::Bool, "Directory Pool...", 0, 0, 0, 1},
        {param_type::None, "Directory Pool->", 0, 0, 0, 0},
    };
    EXPECT_EQ(pref_start_find_dir_pool_row(rows, 3), 1);
    EXPECT_EQ(pref_start_find_dir_pool_row(rows, 1), -1);
    EXPECT_EQ(pref_start_find_dir_pool_row(nullptr, 3), -1);
}

// Keeps the preferences object for the test and deletes it in TearDown, so it goes even when an
// assertion ends the test early.
class StartingPreferences : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        pref_plug();  // as the program's start does
    }
    void TearDown() override
    {
        // Null when the test ended before making the object. The call needs a live object, so it
        // comes before the delete, and both come before the base class takes the object model
        // down.
        if (pref)
            pref->param_set_to_ina();
        delete pref;
        pref = nullptr;
        object_model_test::TearDown();
    }
    c_pref_start* pref = nullptr;
};

TEST_F(StartingPreferences, WithoutFileAndSetToDefault)
{
    // Values that differ from those expected below, so the checks prove that making the object
    // wrote them: 1 becomes 18 and 3 becomes 24.
    bank_3d_nb = 1;
    camera_format = 3;
    pref = c_obj_ui::obj_new<c_pref_start>(nullptr);
    ASSERT_NE(pref, nullptr);
    // The link row the start-up lookup found.
    ASSERT_GE(pref_start_dir_pool_row, 0);
    EXPECT_STREQ(pref->_params.get_param(pref_start_dir_pool_row)->get_name(), "Directory Pool->");

    // No file: start values; the 3D bank count is held at its minimum.
    EXPECT_EQ(bank_2d_nb, 32);
    EXPECT_EQ(bank_3d_nb, 18);
    EXPECT_EQ(camera_format, 24);
    EXPECT_TRUE(start_with_depth);
    EXPECT_TRUE(start_with_double);
    // The request is global and is filled twice below, so a copy is kept to put back afterwards.
    const system_pixel_format saved = context_request;
    core::fill_context_request();
    EXPECT_EQ(context_request.major_version, 0);
    EXPECT_EQ(context_request.profile, 2);

    // "Set to Default": a 3.1 core context.
    pref->param_set_to_def();
    EXPECT_EQ(start_opengl_major, 3);
    EXPECT_EQ(start_opengl_minor, 1);
    EXPECT_EQ(start_opengl_profile, 1u);
    // The request is built from the start values, so it is filled again after they change.
    core::fill_context_request();
    EXPECT_EQ(context_request.major_version, 3);
    EXPECT_EQ(context_request.minor_version, 1);
    EXPECT_EQ(context_request.profile, 1);
    EXPECT_EQ(bank_3d_nb, 18) << "the default 4 lies below the minimum";
    context_request = saved;
    stereo_asked = false;

    // camera_format takes -1.
    c_param* format = pref->_params.get_param_by_name("camera_format");
    ASSERT_NE(format, nullptr);
    format->set_value_num_from_double(-1);
    EXPECT_EQ(camera_format, -1);
}

// ---------------------------------------------------------------- registrations

TEST(Registrations, MadeBeforeMain)
{
    // Nothing in this test registers a class: all that is checked here must already be in place
    // when it begins.
    EXPECT_TRUE(registrations_done());
    const char* expected[] = {"node_ui",    "root",     "bdd_datagrid", "info",
                              "mediapipe",  "midi",     "gol_ui",       "pref_start",   "dadozidi",
                              "values",     "pref",     "bind_abstract", "bind",        "neat"};
    // Must hold before the loop, which uses the registered count to index the expected names. The
    // names are checked in order, so a new registration needs its entry at the matching place.
    ASSERT_EQ(registration_class_count(), (INT32)(sizeof expected / sizeof expected[0]));
    for (INT32 i = 0; i < registration_class_count(); i++) {
        SCOPED_TRACE(expected[i]);
        EXPECT_STREQ(registration_class_name(i), expected[i]);
        EXPECT_NE(c_factory_base::get_factory_by_name(expected[i]), nullptr);
    }
    EXPECT_NE(c_factory_base::get_factory_by_name("bind"), nullptr);
    EXPECT_EQ(c_factory_base::get_factory_by_name("info")->super, c_obj_ui::get_factory());
    // The Neat's factory sits under the trackers' one.
    EXPECT_STREQ(c_factory_base::get_factory_by_name("neat")->super->class_name.c_str(), "tracker");
    // An index out of range, below or above, gives an empty string and not a null pointer.
    EXPECT_STREQ(registration_class_name(-1), "");
    EXPECT_STREQ(registration_class_name(99), "");
    EXPECT_STREQ(mouse_move_label.c_str(), "Rot");
    EXPECT_EQ(key_modifiers, key_modifiers_previous);
    EXPECT_EQ(overlay_char_width, 6.0f);
    EXPECT_EQ(overlay_char_height, 12.0f);
}

TEST(Registrations, NamedValueStore)
{
    // The store outlives a single test, so it is emptied first for the count below to hold.
    named_value_clear();
    // A marker value: a failed read must leave the caller's variable alone.
    double v = 42;
    EXPECT_FALSE(named_value_get("never_set", v));
    EXPECT_EQ(v, 42);
    named_value_set("speed", 1.5);
    // Names differ by letter case, so this is a second entry. Setting "speed" again later replaces
    // its value, and the count stays at 2.
    named_value_set("Speed", -2);
    EXPECT_TRUE(named_value_get("speed", v));
    EXPECT_EQ(v, 1.5);
    EXPECT_TRUE(named_value_get("Speed", v));
    EXPECT_EQ(v, -2);
    named_value_set("speed", 3);
    EXPECT_TRUE(named_value_get("speed", v));
    EXPECT_EQ(v, 3);
    EXPECT_EQ(named_value_count(), 2);
    named_value_set(nullptr, 1);
    EXPECT_FALSE(named_value_get(nullptr, v));
    named_value_clear();
    EXPECT_EQ(named_value_count(), 0);
}

TEST(Registrations, LocaleSeparators)
{
    const char* numeric_before = std::setlocale(LC_NUMERIC, nullptr);
    // Copied into a string, because a later setlocale call may overwrite the text behind the
    // pointer. A null locale name, as on the line above, only asks and changes nothing.
    const std::string before = numeric_before ? numeric_before : "";
    ASSERT_TRUE(locale_separators_read_from("C"));
    EXPECT_EQ(locale_decimal_separator, L'.');
    EXPECT_EQ(locale_negative_sign, L'-');
    // A locale that does not exist keeps the characters.
    EXPECT_FALSE(locale_separators_read_from("xx_NOWHERE.UTF-8"));
    EXPECT_EQ(locale_decimal_separator, L'.');
    // A comma locale, when installed.
    for (const char* name : {"fr_FR.UTF-8", "de_DE.UTF-8", "fr_FR.utf8", "de_DE.utf8"}) {
        // The first locale that can be read ends the loop. On a machine with none of them, the
        // comma isn't checked and the test still passes.
        if (locale_separators_read_from(name)) {
            EXPECT_EQ(locale_decimal_separator, L',') << name;
            break;
        }
    }
    // The process-wide numeric locale is never changed.
    const char* numeric_after = std::setlocale(LC_NUMERIC, nullptr);
    EXPECT_EQ(before, numeric_after ? numeric_after : "");
    // The separators are global, so those of "C" are put back for the tests that follow.
    locale_separators_read_from("C");
}

// ---------------------------------------------------------------- display mode

namespace {
display_mode_request seen;
int apply_calls = 0;
INT32 apply_result = 0;
INT32 apply_probe(const display_mode_request& request)
{
    seen = request;
    apply_calls++;
    return apply_result;
}
}  // namespace

TEST(DisplayModeChange, AskedFieldsOnly)
{
    // Saved in the order in which the last four lines of the test put them back.
    const bool saved[] = {screen_change_force, screen_size_force, screen_bits_per_pixel_force,
                          screen_frequency_force};
    start_service.display_mode_apply = &apply_probe;
    apply_calls = 0;

    // The size is asked for while the general switch is off: the switch decides, and the display
    // function isn't called.
    screen_change_force = false;
    screen_size_force = true;
    EXPECT_EQ(screen_mode_change(), 0);
    EXPECT_EQ(apply_calls, 0) << "nothing asked";

    // Forced with no field: a change with no fields is still attempted.
    screen_change_force = true;
    screen_size_force = false;
    screen_bits_per_pixel_force = false;
    screen_frequency_force = false;
    {
        // Each step has its own block, so its probe ends with it and a message from one step can't
        // satisfy the check of another.
        print_probe probe;
        apply_result = 0;
        EXPECT_EQ(screen_mode_change(), 0);
        EXPECT_EQ(apply_calls, 1);
        EXPECT_FALSE(seen.size || seen.bits || seen.frequency);
        EXPECT_TRUE(probe.has("screen changes succeeded"));
    }
    // Every field, and a failure.
    screen_size_force = true;
    screen_bits_per_pixel_force = true;
    screen_frequency_force = true;
    {
        print_probe probe;
        // Any result but 0 would do as a failure; the caller gets -1, not this 1.
        apply_result = 1;
        EXPECT_EQ(screen_mode_change(), -1);
        EXPECT_TRUE(seen.size && seen.bits && seen.frequency);
        // The request must carry the current screen settings, which the messages checked below
        // name too.
        EXPECT_EQ(seen.width, screen_width);
        EXPECT_EQ(seen.height, screen_height);
        EXPECT_EQ(seen.bits_per_pixel, screen_bits_per_pixel_nb);
        EXPECT_EQ(seen.hertz, screen_frequency);
        EXPECT_TRUE(probe.has("try to change screen resolution to " + std::to_string(screen_width) + " x " +
                              std::to_string(screen_height)));
        EXPECT_TRUE(probe.has("try to change screen bits per pixel to " + std::to_string(screen_bits_per_pixel_nb)));
        EXPECT_TRUE(probe.has("try to change screen frequency to " + std::to_string(screen_frequency)));
        EXPECT_TRUE(probe.has("Could not change screen"));
    }
    // Nothing plugged: reported as a failure.
    start_service.display_mode_apply = nullptr;
    {
        print_probe probe;
        EXPECT_EQ(screen_mode_change(), -1);
        EXPECT_TRUE(probe.has("Could not change screen"));
    }
    // The checks above are all of the kind that lets the test go on, so a failed one doesn't skip
    // this restoring.
    screen_change_force = saved[0];
    screen_size_force = saved[1];
    screen_bits_per_pixel_force = saved[2];
    screen_frequency_force = saved[3];
}
