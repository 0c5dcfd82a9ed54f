/*
 * Checks the settings of the Lua master, what its update() does from one frame to the next, and
 * how it starts a text editor. Most tests write the fields of the fixture's master directly, call
 * update() or param_update_flags(), and read the fields back, since a changed field has no effect
 * before such a call. The editor tests first compare the argument vectors alone and then start a
 * real script, whose output file is polled. Where messages matter, a print_probe is created before
 * the calls it listens to.
 */
#include <gtest/gtest.h>
#include <lua.hpp>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/print_probe.h"
#include "lua/lua_fixture.h"
#include "lua/lua_master.h"
#include "object/param.h"

namespace {

using LuaMaster = lua_test;

// True if the parameter exists and is marked unavailable; an unknown name gives false, just like
// an available parameter.
bool param_inactive(c_lua_master* master, const char* name)
{
    c_param* param = master->_params.get_param_by_name(name);
    return param && (param->flags & PARAM_UNAVAILABLE) != 0;
}

// Waits for a file that another process writes: up to 500 rounds of 10 ms, about five seconds,
// then an empty string.
std::string read_when_there(const std::filesystem::path& path)
{
    for (int i = 0; i < 500; i++) {
        // The existence test comes first because file_size() throws for a missing path.
        if (std::filesystem::exists(path) && std::filesystem::file_size(path) > 0) {
            // A short extra wait between seeing the file and reading it, for a writer that is not
            // yet done.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            std::ifstream in(path);
            std::stringstream text;
            text << in.rdbuf();
            return text.str();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "";
}

}  // namespace

TEST_F(LuaMaster, DefaultsOfANewMaster)
{
    EXPECT_EQ(master->_params.nb, LUA_MASTER_PARAM_NB);
    EXPECT_TRUE(master->do_lock);
    EXPECT_TRUE(master->traceback);
    EXPECT_TRUE(master->gc_do);
    EXPECT_TRUE(lua_memory_report);
    EXPECT_TRUE(master->verbose_debug);
    EXPECT_TRUE(master->file_check_active);
    EXPECT_FALSE(master->save);
    EXPECT_FALSE(master->error_trig_dialog);
    EXPECT_FALSE(master->hook_event);
    EXPECT_EQ(master->editor, lua_editor::Notepad_pp);
    EXPECT_EQ(master->gc_step, 25);
    EXPECT_EQ(master->gc_step_multiplier, 200);
    EXPECT_EQ(master->gc_pause, 100);
    EXPECT_EQ(master->gc_time_buffer_value, 2.0f);
    // With -1 no collector value counts as applied yet; the first update() replaces it.
    EXPECT_EQ(master->gc_pause_applied, -1);
    EXPECT_EQ(master->gc_step_multiplier_applied, -1);
    // The order matters, as the loop compares by index. The array has the size of the constant:
    // too many names do not compile, and too few leave null pointers that fail the comparison.
    const char* names[LUA_MASTER_PARAM_NB] = {
        "save", "file_check_active", "reload_all_trig", "run_always_force", "do_lock", "hook_event",
        "verbose_debug", "verbose_return", "verbose_qvk", "dump_stack", "dump_stack_trig", "traceback",
        "error_trig_dialog", "error_memory_skip_dialog", "print_trig_dialog", "error_trig_editor", "editor",
        "editor_path", "garbage Collector...", "gc_do", "gc_step", "gc_step_multiplier", "gc_pause",
        "gc_time_buffer_value", "memory_report", "memory_used", "Call...", "call_debug", "call_store",
        "call_print", "print_compile", "print_pcall", "ref_obj_nb", "ref_param_nb", "error", "error_total"};
    for (INT32 i = 0; i < LUA_MASTER_PARAM_NB; i++)
        EXPECT_STREQ(master->_params.get_param(i)->get_name(), names[i]) << i;
    // Restoring the defaults ("def") turns the switches the other way.
    master->param_set_to_def();
    // The start values and the described defaults differ on purpose of this check: save goes from
    // false to true, do_lock from true to false, gc_step from 25 to 1.
    EXPECT_TRUE(master->save);
    EXPECT_FALSE(master->do_lock);
    EXPECT_EQ(master->editor, lua_editor::Sublime_2);
    EXPECT_EQ(master->gc_step, 1);
}

TEST_F(LuaMaster, OnlyTheFirstMasterCarriesParameters)
{
    // Made while the first master is alive: it gets no parameters, and its do_lock stays false
    // where the first one starts with true.
    c_lua_master* second = new c_lua_master();
    EXPECT_EQ(second->_params.nb, 0);
    EXPECT_EQ(g_lua_master, master);
    EXPECT_FALSE(second->do_lock);
    delete second;
    // Deleting the second must leave the global pointer on the first, which is still in use.
    EXPECT_EQ(g_lua_master, master);
}

TEST_F(LuaMaster, CollectorSettingsApplyAtTheNextUpdate)
{
    master->update();
    EXPECT_EQ(master->gc_pause_applied, 100);
    EXPECT_EQ(master->gc_step_multiplier_applied, 200);
    EXPECT_GT(lua_memory_used, 0);
    master->gc_pause = 150;
    // Writing the field alone changes nothing; the applied value follows at the next update().
    EXPECT_EQ(master->gc_pause_applied, 100);
    master->update();
    EXPECT_EQ(master->gc_pause_applied, 150);
    // The collector holds the value: setting it again gives the previous one.
    EXPECT_EQ(lua_gc(L, LUA_GCSETPAUSE, 150), 150);
    // The field now differs from the applied 150, so the update passes 100 on, and the collector
    // returns that as its previous value.
    master->gc_pause = 100;
    master->update();
    EXPECT_EQ(lua_gc(L, LUA_GCSETPAUSE, 100), 100);
}

TEST_F(LuaMaster, ErrorCountsAndForceRecheck)
{
    lua_master_count_error();
    lua_master_count_error();
    // Two reports raise both counters to 2. The first update() clears error but not error_total,
    // and the recheck flag falls only at the second, which had no new error before it.
    EXPECT_EQ(master->error, 2);
    EXPECT_EQ(master->error_total, 2);
    EXPECT_TRUE(master->force_recheck);
    master->update();  // a reported error keeps the flag through this update
    EXPECT_EQ(master->error, 0);
    EXPECT_TRUE(master->force_recheck);
    master->update();
    EXPECT_FALSE(master->force_recheck);
    EXPECT_EQ(master->error_total, 2);
}

TEST_F(LuaMaster, DumpStackTriggerLastsOneFrame)
{
    // The trigger is set once: the first update() turns dump_stack on and clears the trigger, the
    // second turns it off again.
    master->dump_stack_trig = true;
    std::vector<bool> frames;
    for (int i = 0; i < 4; i++) {
        master->update();
        frames.push_back(master->dump_stack);
    }
    EXPECT_EQ(frames, (std::vector<bool>{true, false, false, false}));
    EXPECT_FALSE(master->dump_stack_trig);
}

TEST_F(LuaMaster, InactiveMarksFollowTheDialogSwitches)
{
    // error_trig_editor is inactive without the dialog switch; the editor and its path need both
    // switches. With dialog on and editor switch off, the first is active and the other two are
    // not.
    const struct {
        bool dialog, editor_switch;
        bool editor_trig_inactive, editor_inactive;
    } cases[] = {
        {false, false, true, true},
        {false, true, true, true},
        {true, false, false, true},
        {true, true, false, false},
    };
    for (const auto& c : cases) {
        master->error_trig_dialog = c.dialog;
        master->error_trig_editor = c.editor_switch;
        // The marks are worked out only here, so the call must follow the two assignments.
        master->param_update_flags();
        EXPECT_EQ(param_inactive(master, "error_trig_editor"), c.editor_trig_inactive) << c.dialog << c.editor_switch;
        EXPECT_EQ(param_inactive(master, "editor"), c.editor_inactive) << c.dialog << c.editor_switch;
        EXPECT_EQ(param_inactive(master, "editor_path"), c.editor_inactive) << c.dialog << c.editor_switch;
    }
}

TEST_F(LuaMaster, EditorPathFromItsDialog)
{
    EXPECT_EQ(master->load_data_from_filename("/usr/bin/editor", 97), 0);
    EXPECT_STREQ(master->editor_path.c_str(), "/usr/bin/editor");
    // Another number than 97 is turned down with -10 and leaves the path as it was.
    EXPECT_EQ(master->load_data_from_filename("/other", 96), -10);
    EXPECT_STREQ(master->editor_path.c_str(), "/usr/bin/editor");
    // An empty name is accepted and empties the path.
    EXPECT_EQ(master->load_data_from_filename("", 97), 0);
    EXPECT_EQ(master->editor_path.len, 0);
}

TEST_F(LuaMaster, EditorArgumentVectors)
{
    // A line of 0 or below leaves out the line argument. The blank in the file name must not split
    // it: it stays one element of the vector.
    const struct {
        INT32 editor;
        INT32 line;
        std::vector<std::string> argv;
    } cases[] = {
        {lua_editor::VS_code, 0, {"ed", "/s/a b.lua"}},
        {lua_editor::VS_code, 12, {"ed", "--reuse-window", "--goto", "/s/a b.lua:12"}},
        {lua_editor::Sublime_2, 7, {"ed", "/s/a b.lua:7"}},
        {lua_editor::Sublime_3, 7, {"ed", "/s/a b.lua:7"}},
        {lua_editor::Notepad_pp, 3, {"ed", "-n3", "/s/a b.lua"}},
        {lua_editor::Custom, 3, {"ed", "-n3", "/s/a b.lua"}},
        {lua_editor::Custom, -1, {"ed", "/s/a b.lua"}},
    };
    for (const auto& c : cases) {
        master->editor = c.editor;
        // A new vector for each case, so no arguments of the previous one are left in it.
        std::vector<std::string> argv;
        master->make_edit_argv("ed", "/s/a b.lua", c.line, argv);
        EXPECT_EQ(argv, c.argv) << c.editor << " " << c.line;
    }
}

TEST_F(LuaMaster, EditorIsStartedWithAnArgumentVector)
{
    const std::filesystem::path folder = lua_test_folder();
    const std::filesystem::path out = folder / "args.txt";
    const std::filesystem::path editor = folder / "editor.sh";
    {
        // The stream lives in its own block, so the script is written and closed before it is
        // started.
        std::ofstream script(editor);
        // The script prints one argument per line into a temporary file and then renames it, so
        // the reader never meets a half-written args.txt.
        script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" << out.string() << ".tmp\"\n"
               << "mv \"" << out.string() << ".tmp\" \"" << out.string() << "\"\n";
    }
    // Gives the owner the right to execute, without which the script could not be started.
    std::filesystem::permissions(editor, std::filesystem::perms::owner_all);
    master->editor = lua_editor::Custom;
    master->editor_path.set(editor.string().c_str());
    // Quotes, blanks and shell characters reach the editor untouched.
    const std::string path = (folder / "odd \"name\"; $(touch pwned) 'x'.lua").string();
    ASSERT_TRUE(master->trig_edit_file(path.c_str(), 12));
    EXPECT_EQ(read_when_there(out), "-n12\n" + path + "\n");
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / "pwned"));
    EXPECT_FALSE(std::filesystem::exists(folder / "pwned"));
    // Only after the output has been read, as the script writes into this folder.
    std::filesystem::remove_all(folder);
}

TEST_F(LuaMaster, EditorRefusals)
{
    master->editor = lua_editor::Custom;
    master->editor_path.clear();
    print_probe probe;
    EXPECT_FALSE(master->trig_edit_file("/tmp/x.lua", 1));
    EXPECT_TRUE(probe.has("No text editor name to launch, please define"));

    master->editor_path.set("/bin/true");
    // One slash and 450 letters make 451 characters, which is refused; the 450 of the longest name
    // below are accepted.
    const std::string too_long = "/" + std::string(450, 'a');
    EXPECT_FALSE(master->trig_edit_file(too_long.c_str(), 1));
    EXPECT_TRUE(probe.has("c_lua_master::trig_edit_file() filename is too long : " + too_long));
    const std::string longest = "/" + std::string(449, 'a');
    EXPECT_TRUE(master->trig_edit_file(longest.c_str(), 0));
    // Still the one message from the refused name; the accepted one added none.
    EXPECT_EQ(probe.count("filename is too long"), 1);
    // A missing program fails without its own message.
    master->editor_path.set("/nonexistent/editor");
    EXPECT_FALSE(master->trig_edit_file("/tmp/x.lua", 1));
}

TEST_F(LuaMaster, EditorSearchFindsNothingForUnknownNumbers)
{
    o_str path;
    // Neither number leads to an editor, and the failed searches leave the path empty.
    EXPECT_FALSE(master->find_editor(0, path));
    EXPECT_FALSE(master->find_editor(5, path));
    EXPECT_EQ(path.len, 0);
}
