#pragma once
// The script tables qvk.dir and qvk.file under test: a Lua state with both
// tables in a fresh folder of the test's own, and the file helpers.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/print_probe.h"
#include "files/dir.h"
#include "files/files_async.h"
#include "files/temp_folder.h"
#include "files/vfile.h"
#include "lua/lua_dir_file.h"
#include "lua/lua_fixture.h"
#include "lua/lua_register.h"

namespace {

namespace fs = std::filesystem;

inline std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_file(const std::string& path, const std::string& text)
{
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Sets the last-write time of a file to whole seconds since 1970.
inline void set_mtime(const std::string& path, time_t seconds)
{
    timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

inline struct timespec mtime_of(const std::string& path)
{
    struct stat record{};
    stat(path.c_str(), &record);
    return record.st_mtim;
}

// A Lua state with qvk.dir and qvk.file, in a fresh folder of the test's own
// which is also the current and default directory.
class LuaDirFileTest : public lua_test {
protected:
    void SetUp() override
    {
        lua_dir_file_plug();
        lua_test::SetUp();
        old_cwd_ = fs::current_path();
        std::string pattern = (fs::temp_directory_path() / "qvk_lua_files_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = fs::canonical(pattern).string();
        ASSERT_EQ(chdir(root_.c_str()), 0);
        files_test::reset_layer_state();
        c_dir::set_def(root_.c_str(), false);
    }
    void TearDown() override
    {
        files_test::reset_layer_state();
        fs::current_path(old_cwd_);
        std::error_code error;
        fs::remove_all(root_, error);
        lua_test::TearDown();
        lua_registrar_set("dir", nullptr);
        lua_registrar_set("file", nullptr);
    }

    std::string at(const std::string& relative) const { return root_ + "/" + relative; }
    // A Lua string literal of a text.
    static std::string quoted(const std::string& text) { return "[==[" + text + "]==]"; }
    // The number of results of a call.
    int results(const std::string& call) { return (int)lua_number(L, "return select('#', " + call + ")"); }

    std::string root_;
    fs::path old_cwd_;
};

}  // namespace
