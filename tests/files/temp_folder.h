#pragma once
// A fresh folder for each test of the folder and file layer: made with
// mkdtemp, entered on set-up, left and deleted on tear-down. The process-wide
// state of the layer is reset around each test.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "files/dir.h"
#include "files/file.h"
#include "files/vfile.h"

namespace files_test {

inline void reset_layer_state()
{
    c_file::close_vfile();
    vfile_on = false;
    vfile_mode_stack.clear();
    use_filesystem = false;
    file_fast = false;
    verbose_directory_default = false;
    c_file::log_close();
    c_dir::def_index = 0;
    c_dir::def_locked = 0;
    for (o_str& entry : c_dir::def_stack)
        entry.clear();
    c_dir::cur_dir.clear();
    c_dir::cur_dir_relative.clear();
}

inline std::string read_bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_bytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), (std::streamsize)bytes.size());
}

// The working folder when built, the working folder again when it goes,
// with the folder layer's record of it (a case that enters a folder of its
// own must not leave the next case in a folder that is gone).
class cwd_keep {
public:
    cwd_keep()
    {
        std::error_code error;
        path_ = std::filesystem::current_path(error);
    }
    ~cwd_keep()
    {
        std::error_code error;
        if (!path_.empty())
            std::filesystem::current_path(path_, error);
        c_dir::getcwd();
    }
    cwd_keep(const cwd_keep&) = delete;
    cwd_keep& operator=(const cwd_keep&) = delete;

private:
    std::filesystem::path path_;
};

class temp_folder_test : public ::testing::Test {
protected:
    void SetUp() override
    {
        old_cwd_ = std::filesystem::current_path();
        std::string pattern = std::filesystem::temp_directory_path().string() + "/qvk_files_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = std::filesystem::canonical(pattern).string();
        ASSERT_EQ(chdir(root_.c_str()), 0);
        reset_layer_state();
    }

    void TearDown() override
    {
        reset_layer_state();
        std::filesystem::current_path(old_cwd_);
        std::error_code error;
        std::filesystem::remove_all(root_, error);
    }

    // Absolute name of an entry of the test folder.
    std::string at(const std::string& relative) const { return root_ + "/" + relative; }

    std::string root_;

private:
    std::filesystem::path old_cwd_;
};

}  // namespace files_test
