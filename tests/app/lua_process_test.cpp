// The script table "process": its functions against real child processes
// and their errors.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "base/print_probe.h"
#include "app/lua_process.h"
#include "lua/lua_register.h"
#include "lua/lua_wrap.h"
#include "lua/lua_fixture.h"
#include "platform/process_list.h"

namespace {

class lua_process_test : public lua_test {
protected:
    void SetUp() override
    {
        lua_process_plug();
        lua_test::SetUp();
    }
    void TearDown() override
    {
        lua_test::TearDown();
        lua_registrar_set("process", nullptr);
    }
};

bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

}  // namespace

TEST_F(lua_process_test, TableAndHelp)
{
    EXPECT_EQ(lua_text(L, "return type(process.get_id_by_name)"), "function");
    EXPECT_EQ(lua_text(L, "return type(process.kill_by_name)"), "function");
    EXPECT_EQ(lua_text(L, "return process.get_id_by_name_help"),
              "return process id, if nil no process find with that name\npid = qvk.process.get_id_by_name( name )\n");
    EXPECT_EQ(lua_text(L, "return process.kill_by_name_help"), "kill process\nqvk.process.kill_by_name( name )\n");
}

namespace {

// A copy of sleep under a name that only this test's child has.
pid_t start_own_sleeper(const std::filesystem::path& folder, const std::string& name)
{
    std::filesystem::copy_file("/bin/sleep", folder / name);
    const pid_t child = fork();
    if (child == 0) {
        execl((folder / name).c_str(), name.c_str(), "30", (char*)nullptr);
        _exit(127);
    }
    for (int i = 0; i < 200; i++) {
        std::string seen;
        if (process_base_name((UINT32)child, seen) && seen == name)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return child;
}

}  // namespace

TEST_F(lua_process_test, FindAndKillOurOwnChild)
{
    const std::filesystem::path folder = lua_test_folder();
    const std::string name = "qvkLuaSleep" + std::to_string(getpid());
    const pid_t child = start_own_sleeper(folder, name);
    EXPECT_EQ(lua_number(L, "return process.get_id_by_name('" + name + "')"), (double)child);
    EXPECT_EQ(lua_text(L, "return process.get_id_by_name('" + name + "_not')"), "<nil>");
    EXPECT_EQ(lua_run(L, "process.kill_by_name('" + name + "')"), "");
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    std::filesystem::remove_all(folder);
}

TEST_F(lua_process_test, Errors)
{
    EXPECT_TRUE(contains(lua_run(L, "process.get_id_by_name()"), "not the right arguments number : 0 instead of 1."));
    EXPECT_TRUE(contains(lua_run(L, "process.kill_by_name('a', 'b')"),
                         "not the right arguments number : 2 instead of 1."));
    EXPECT_TRUE(contains(lua_run(L, "process.get_id_by_name(nil)"), "at position 1 nil where string needed"));

    print_probe probe;
    EXPECT_EQ(lua_text(L, "return process.get_id_by_name({})"), "<nil>");
    EXPECT_TRUE(probe.has("try to find process with name but got a nil as name"));
    EXPECT_EQ(lua_run(L, "process.kill_by_name({})"), "");
    EXPECT_TRUE(probe.has("try to kill process with name but got a nil as name"));

    const std::string missing = "qvk_none_" + std::to_string(getpid());
    print_probe kill;
    EXPECT_EQ(lua_run(L, "process.kill_by_name('" + missing + "')"), "");
    EXPECT_TRUE(kill.has("!!! ERR-> can't find and kill process " + missing));
}

TEST_F(lua_process_test, NetworkScriptsReachTheKillOnlyFromAllowedPeers)
{
    const std::filesystem::path folder = lua_test_folder();
    const std::string name = "qvkNetSleep" + std::to_string(getpid());
    const pid_t child = start_own_sleeper(folder, name);
    const std::string script = "process.kill_by_name('" + name + "')";

    c_lua_wrap* net = new c_lua_wrap();
    net->origin_required = true;
    EXPECT_FALSE(net->set_script_from(script.c_str(), "net", "192.0.2.7"));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    int status = 0;
    EXPECT_EQ(waitpid(child, &status, WNOHANG), 0) << "a refused peer's script ends nothing";

    EXPECT_TRUE(net->set_script_from(script.c_str(), "net", "127.0.0.1"));
    EXPECT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    std::filesystem::remove_all(folder);
}
