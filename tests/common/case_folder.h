#pragma once
// A folder of the running case's own under the system's temporary folder:
// its name holds the case's suite and name and the process id, so that no
// two cases and no two processes (CTest runs cases side by side, and several
// builds may run at once) share it. Made empty when built, removed with all
// it holds when it goes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace qvk_test {

// The name of the running case's folder, with `tag` to tell several folders
// of one case apart: "qvk_<tag>_<suite>_<case>_<pid>" (without a running
// case: "qvk_<tag>_<pid>").
inline std::filesystem::path case_folder_path(const std::string& tag = "")
{
    std::string name = "qvk_";
    if (!tag.empty())
        name += tag + "_";
    if (const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info())
        name += std::string(info->test_suite_name()) + "_" + info->name() + "_";
    name += std::to_string(::getpid());
    // Parameterised cases hold '/' in their names.
    for (char& c : name)
        if (c == '/' || c == '\\' || c == ' ')
            c = '_';
    return std::filesystem::temp_directory_path() / name;
}

class case_folder {
public:
    explicit case_folder(const std::string& tag = "") : path_(case_folder_path(tag))
    {
        std::error_code error;
        std::filesystem::remove_all(path_, error);
        std::filesystem::create_directories(path_, error);
    }
    ~case_folder()
    {
        std::error_code error;
        std::filesystem::remove_all(path_, error);
    }
    case_folder(const case_folder&) = delete;
    case_folder& operator=(const case_folder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    // An entry of the folder.
    std::string at(const std::string& relative) const { return (path_ / relative).string(); }

private:
    std::filesystem::path path_;
};

}  // namespace qvk_test
