/*
 * Checks how c_lua_wrap keeps a Lua chunk under its own key in the table __qvk_fn and when it runs
 * it, with text that comes from set_script, a script file or a network peer. Most scripts change
 * the Lua global runs, set to 0 at the start, so the number of runs can be read back. The file
 * tests write a script with a time in the past, point a wrapper at it and call update by hand.
 * Each update reads, compiles and runs as far as the wrapper's flags and those of the shared
 * master allow.
 */
#include <gtest/gtest.h>
#include <lua.hpp>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/print_probe.h"
#include "files/vfile.h"
#include "lua/lua_fixture.h"
#include "lua/lua_wrap.h"
#include "object/param.h"

namespace {

// Each test gets a folder for its script files, which is removed again after the Lua side is taken
// down.
class LuaWrap : public lua_test {
protected:
    void SetUp() override
    {
        lua_test::SetUp();
        folder = lua_test_folder();
        ASSERT_EQ(lua_run(L, "runs = 0"), "");
    }

    // Writes a script file with a modification time of its own (the file
    // layer compares times in seconds).
    void write_script(const std::filesystem::path& path, const std::string& text, int age_seconds)
    {
        {
            std::ofstream out(path);
            out << text;
        }
        // Set after the inner block has closed the stream, since the final write would move the
        // time to now. A rewritten script gets a smaller age than the one before, for example 100
        // and then 50, so the file layer sees times 50 seconds apart.
        std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() -
                                                   std::chrono::seconds(age_seconds));
    }

    // Rebuilds the key from the low 20 bits of the id in decimal: an id of 0x100005 gives "_5qvk".
    std::string key_of(c_lua_wrap* wrapper) const { return "_" + std::to_string(wrapper->_id & 0xFFFFF) + "qvk"; }

    // Returns a switched-on wrapper that knows its path but has read nothing; the file need not
    // exist yet and is opened by the first update. EXPECT is used because ASSERT returns without a
    // value and only works in a void function.
    c_lua_wrap* file_wrapper(const std::filesystem::path& path)
    {
        c_lua_wrap* wrapper = new c_lua_wrap();
        wrapper->doit = true;
        EXPECT_EQ(wrapper->load_data_from_filename(path.string().c_str(), LUA_WRAP_DATA_ID_SCRIPT), 0);
        EXPECT_STREQ(wrapper->script_path.c_str(), path.string().c_str());
        return wrapper;
    }

    void TearDown() override
    {
        lua_test::TearDown();
        std::filesystem::remove_all(folder);
    }

    double runs() { return lua_number(L, "return runs"); }

    std::filesystem::path folder;
};

}  // namespace

TEST_F(LuaWrap, NewWrapperParameters)
{
    c_lua_wrap* wrapper = new c_lua_wrap();
    EXPECT_EQ(wrapper->_params.nb, LUA_WRAP_PARAM_NB);
    EXPECT_FALSE(wrapper->doit);
    EXPECT_TRUE(wrapper->file_check);
    EXPECT_FALSE(wrapper->compiled);
    EXPECT_EQ(wrapper->file_time, LUA_WRAP_FILE_UNREAD);
    // The wrapper holds the address of the global pointer and not a copy of the pointer.
    EXPECT_EQ(wrapper->state, &lua_state);
    EXPECT_STREQ(wrapper->get_class_name(), "lua_wrap");
    const char* names[] = {"doit", "doit_trig", "run_only_when_compiled", "file_check", "file_check_always",
                           "file_reload_trig", "skip_rest", "filename", "text", "edit_trig", "compiled",
                           "lua master->"};
    // The names are compared by position, so two parameters that change places fail just like a
    // renamed one.
    for (INT32 i = 0; i < LUA_WRAP_PARAM_NB; i++)
        EXPECT_STREQ(wrapper->_params.get_param(i)->get_name(), names[i]) << i;
    // The link opens the master's parameters.
    c_param* link = wrapper->_params.get_param(LUA_WRAP_PARAM_NB - 1);
    ASSERT_NE(link->more, nullptr);
    EXPECT_EQ(link->more->link, master->get_param_header());
}

TEST_F(LuaWrap, SetScriptStoresTheChunkUnderItsKeyAndRuns)
{
    c_lua_wrap* wrapper = new c_lua_wrap();
    ASSERT_TRUE(wrapper->set_script("runs = runs + 1", "first"));
    EXPECT_TRUE(wrapper->compiled);
    EXPECT_TRUE(wrapper->text_born);
    EXPECT_EQ(wrapper->fn_key.c_str(), key_of(wrapper));
    EXPECT_EQ(runs(), 1);
    EXPECT_EQ(lua_text(L, "return type(__qvk_fn['" + key_of(wrapper) + "'])"), "function");
    // The name given to set_script becomes the chunk's source, which Lua uses in its error
    // messages.
    EXPECT_EQ(lua_text(L, "local f = __qvk_fn['" + key_of(wrapper) + "'] return debug.getinfo(f, 'S').source"),
              "first");

    // The same name again: the chunk is replaced.
    ASSERT_TRUE(wrapper->set_script("runs = runs + 10", "first"));
    EXPECT_EQ(runs(), 11);
    // Calling the stored function straight from Lua adds 10 to 11, which proves that the table
    // holds the second chunk and not the first.
    EXPECT_EQ(lua_number(L, "__qvk_fn['" + key_of(wrapper) + "']() return runs"), 21);

    // An empty text runs nothing; the earlier chunk stays.
    ASSERT_TRUE(wrapper->set_script("", "empty"));
    EXPECT_EQ(runs(), 21);
    EXPECT_EQ(lua_text(L, "return type(__qvk_fn['" + key_of(wrapper) + "'])"), "function");

    // Destruction removes the chunk.
    const std::string key = key_of(wrapper);
    // The key was copied beforehand because key_of reads the id from the wrapper, which is gone
    // after this line.
    delete wrapper;
    EXPECT_EQ(lua_text(L, "return type(__qvk_fn['" + key + "'])"), "nil");
    // Nothing may be left on the Lua stack, or repeated script changes would slowly fill it.
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaWrap, DestroyingAWrapperThatNeverCompiledLeavesTheTableAlone)
{
    // A foreign entry stands in the table, so a destructor that cleared more than its own key
    // would be noticed.
    ASSERT_EQ(lua_run(L, "__qvk_fn.other = print"), "");
    c_lua_wrap* wrapper = new c_lua_wrap();
    delete wrapper;
    EXPECT_EQ(lua_text(L, "return type(__qvk_fn.other)"), "function");
}

TEST_F(LuaWrap, ScriptErrorsAreReported)
{
    c_lua_wrap* wrapper = new c_lua_wrap();
    print_probe probe;
    // True means the text was accepted, not that it compiled or ran; the result of the script
    // shows in compiled, the printed line and the master's error count.
    EXPECT_TRUE(wrapper->set_script("local = 1", "net"));
    EXPECT_TRUE(probe.has("ERROR COMPILE TEXT : net "));
    EXPECT_FALSE(wrapper->compiled);
    EXPECT_EQ(master->error_total, 1);
    // With a file name set, the runtime error is reported under that name, while the quoted chunk
    // name still appears with the line number.
    wrapper->filename.set("kind.lua");
    EXPECT_TRUE(wrapper->set_script("error('at run')", "net"));
    EXPECT_TRUE(probe.has("ERROR kind.lua : runtime error "));
    EXPECT_TRUE(probe.has("\"net\":1: at run"));
    EXPECT_EQ(master->error_total, 2);
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaWrap, ScriptsReplacingTheChunkTableDoNotBreakTheWrappers)
{
    c_lua_wrap* wrapper = new c_lua_wrap();
    // The chunk replaces the table with a number while it runs. The next set_script must still
    // find a place to store its chunk, and runs reaches 2 only if both scripts ran.
    EXPECT_TRUE(wrapper->set_script("__qvk_fn = 5 runs = runs + 1", "vandal"));
    EXPECT_TRUE(wrapper->set_script("runs = runs + 1", "after"));
    EXPECT_EQ(runs(), 2);
}

TEST_F(LuaWrap, FileWrapperReadsCompilesRunsAndReloadsOnChange)
{
    const std::filesystem::path path = folder / "script.lua";
    write_script(path, "runs = runs + 1", 100);
    c_lua_wrap* wrapper = file_wrapper(path);
    // The file is still marked as unread, so this one call reads, compiles and runs it.
    wrapper->update();
    EXPECT_EQ(runs(), 1);
    EXPECT_TRUE(wrapper->compiled);
    EXPECT_FALSE(wrapper->text_born);
    EXPECT_STREQ(wrapper->text.c_str(), "runs = runs + 1");
    EXPECT_EQ(c_lua_wrap::last_updated, wrapper);
    // The file has not changed, so the chunk already compiled runs again.
    wrapper->update();
    EXPECT_EQ(runs(), 2);

    // A new version of the file is read at the next check.
    wrapper->file_check_always = true;
    write_script(path, "runs = runs + 100", 50);
    // With file_check_always set the change is seen at once, without waiting for the periodic
    // check, and the new text runs in the same update: 2 + 100 is 102.
    wrapper->update();
    EXPECT_EQ(runs(), 102);
    EXPECT_STREQ(wrapper->text.c_str(), "runs = runs + 100");
}

TEST_F(LuaWrap, RunOnlyWhenCompiled)
{
    const std::filesystem::path path = folder / "once.lua";
    write_script(path, "runs = runs + 1", 100);
    c_lua_wrap* wrapper = file_wrapper(path);
    wrapper->run_only_when_compiled = true;
    wrapper->file_check_always = true;
    // Five updates check the file each time but compile it once, so it runs once.
    for (int i = 0; i < 5; i++)
        wrapper->update();
    EXPECT_EQ(runs(), 1);
    write_script(path, "runs = runs + 1 -- changed", 50);
    // The changed text is compiled once and adds a single run, which makes 2.
    for (int i = 0; i < 5; i++)
        wrapper->update();
    EXPECT_EQ(runs(), 2);
    master->run_always_force = true;
    // The master's switch overrides the wrapper's setting, so each of the three updates runs the
    // chunk: 2 + 3 is 5.
    for (int i = 0; i < 3; i++)
        wrapper->update();
    EXPECT_EQ(runs(), 5);
}

TEST_F(LuaWrap, EverySixteenthUpdateChecksTheFile)
{
    const std::filesystem::path path = folder / "every16.lua";
    write_script(path, "runs = 1", 100);
    c_lua_wrap* wrapper = file_wrapper(path);
    wrapper->update();  // first read (file not read yet)
    ASSERT_EQ(runs(), 1);
    write_script(path, "runs = 2", 50);
    // Taking the slot from the id spreads the file checks of many wrappers over 16 updates.
    const INT32 slot = static_cast<INT32>(wrapper->_id & 15);
    const INT32 start = wrapper->check_counter;
    // The update whose incremented counter equals the id's low 4 bits reads.
    INT32 updates = 0;
    // The limit of 40 is more than two full rounds of 16, so a check that never comes ends in a
    // failure and not in an endless loop.
    while (runs() == 1 && updates < 40) {
        wrapper->update();
        updates++;
    }
    EXPECT_EQ(runs(), 2);
    EXPECT_EQ(wrapper->check_counter, slot);
    // With slot 3 and start 14 the counter goes 15, 0, 1, 2, 3, which is 5 steps: -11 % 16 is -11
    // in C++, and adding 16 makes it 5. When both are equal the result is 0 and a whole round of
    // 16 is needed.
    const INT32 expected = ((slot - start) % 16 + 16) % 16;
    EXPECT_EQ(updates, expected == 0 ? 16 : expected);
    // The master's switch stops the periodic checks.
    master->file_check_active = false;
    write_script(path, "runs = 3", 10);
    // Twenty updates are more than one round, so a periodic check would surely have fallen among
    // them.
    for (int i = 0; i < 20; i++)
        wrapper->update();
    EXPECT_EQ(runs(), 2);
    // Its force-recheck flag makes every wrapper look.
    master->force_recheck = true;
    wrapper->update();
    EXPECT_EQ(runs(), 3);
}

TEST_F(LuaWrap, MissingScriptFileIsReportedAtEveryUpdate)
{
    c_lua_wrap* wrapper = file_wrapper(folder / "missing.lua");
    print_probe probe;
    wrapper->update();
    wrapper->update();
    const std::string expected = "c_lua_wrap::update() no script file " + (folder / "missing.lua").string();
    EXPECT_EQ(probe.count(expected), 2);
    // Each update asks for the file's time twice, so two updates leave four lines.
    EXPECT_EQ(probe.count("c_file::is_time_changed() can't find file"), 4);
    // The file stays marked as unread, so a later update tries again. A missing file is also not
    // counted as a script error.
    EXPECT_EQ(wrapper->file_time, LUA_WRAP_FILE_UNREAD);
    EXPECT_EQ(master->error_total, 0);
}

TEST_F(LuaWrap, NoScriptNameStopsTheUpdate)
{
    c_lua_wrap* wrapper = new c_lua_wrap();
    wrapper->doit_trig = true;
    print_probe probe;
    wrapper->update();
    EXPECT_TRUE(probe.has("c_lua_wrap::update() no script name"));
    // The trigger is not used up by an update that stopped early, so the request is still pending.
    EXPECT_TRUE(wrapper->doit_trig);
    EXPECT_NE(c_lua_wrap::last_updated, wrapper);
}

TEST_F(LuaWrap, SwitchedOffWrapperDoesNothing)
{
    const std::filesystem::path path = folder / "off.lua";
    write_script(path, "runs = runs + 1", 100);
    c_lua_wrap* wrapper = file_wrapper(path);
    wrapper->doit = false;
    // Loading the name had set this trigger; it is cleared so that nothing but the switched-off
    // state is tested.
    wrapper->file_reload_trig = false;
    print_probe probe;
    wrapper->update();
    EXPECT_EQ(runs(), 0);
    EXPECT_EQ(wrapper->text.len, 0);
    // doit_trig runs once.
    wrapper->doit_trig = true;
    // The first update uses up the trigger and the second finds nothing to do, so runs stops at 1.
    wrapper->update();
    wrapper->update();
    EXPECT_EQ(runs(), 1);
    EXPECT_FALSE(wrapper->doit_trig);
    // The master's reload trigger reads the file and runs once.
    master->reload_all_trig = true;
    wrapper->update();
    EXPECT_EQ(runs(), 2);
}

TEST_F(LuaWrap, SavingWritesTheScriptOnlyWhenTheMasterSaves)
{
    const std::filesystem::path path = folder / "saved.lua";
    c_lua_wrap* wrapper = new c_lua_wrap();
    wrapper->load_data_from_filename(path.string().c_str(), LUA_WRAP_DATA_ID_SCRIPT);
    wrapper->text.set("runs = 7");
    master->save = false;
    // The result is 0 whether or not a file was written, so the test looks at the disk to tell the
    // two cases apart.
    EXPECT_EQ(wrapper->save_do_after(""), 0);
    EXPECT_FALSE(std::filesystem::exists(path));
    master->save = true;
    EXPECT_EQ(wrapper->save_do_after(""), 0);
    ASSERT_TRUE(std::filesystem::exists(path));
    std::ifstream in(path);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "runs = 7");
    // Saving must leave this global switch off, since other file work in the process would see it
    // too.
    EXPECT_FALSE(vfile_on);
}

TEST_F(LuaWrap, DataIdsOfTheLoadDialog)
{
    c_lua_wrap* wrapper = new c_lua_wrap();
    // An id that is not accepted gives -10 and leaves the file name as it was.
    EXPECT_EQ(wrapper->load_data_from_filename("/x/y.lua", 97), -10);
    EXPECT_EQ(wrapper->filename.len, 0);
    // The name is taken without looking for the file; the reload trigger leaves the reading to the
    // next update.
    EXPECT_EQ(wrapper->load_data_from_filename("/x/y.lua", 96), 0);
    EXPECT_STREQ(wrapper->filename.c_str(), "/x/y.lua");
    EXPECT_TRUE(wrapper->file_reload_trig);
}

TEST_F(LuaWrap, NetworkTextsRunOnlyFromAllowedPeers)
{
    c_lua_wrap* net = new c_lua_wrap();
    net->origin_required = true;
    print_probe probe;
    // Plain set_script carries no origin, so a wrapper that requires one refuses the text before
    // running it.
    EXPECT_FALSE(net->set_script("runs = runs + 1", "net"));
    EXPECT_TRUE(probe.has("without origin refused"));
    EXPECT_FALSE(net->set_script_from("runs = runs + 1", "net", "192.0.2.7"));
    // A null origin is treated as a refusal and not as a local call.
    EXPECT_FALSE(net->set_script_from("runs = runs + 1", "net", nullptr));
    EXPECT_EQ(runs(), 0);
    EXPECT_TRUE(net->set_script_from("runs = runs + 1", "net", "127.0.0.1"));
    EXPECT_TRUE(net->set_script_from("runs = runs + 1", "osc", "local"));
    EXPECT_EQ(runs(), 2);
    // An accepted text does not lift the requirement; the next one has to bring its origin again.
    EXPECT_TRUE(net->origin_required);
}
