// The check that keeps file names given by network scripts inside the user
// folders: relative and absolute names, "..", "\" separators and a symbolic
// link that leads out.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "files/dir.h"
#include "files/folders/folders.h"
#include "files/folders/user_path.h"

namespace {

namespace fs = std::filesystem;

TEST(UserPath, NamesStayInsideTheUserFolders)
{
    // The process number keeps test programs running at the same time out of each other's folders.
    const fs::path root = fs::temp_directory_path() / ("qvk_user_path_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "user" / "pics");
    fs::create_directories(root / "net");
    fs::create_directories(root / "elsewhere");
    // "out/x.png" looks like a name inside the user folder, so the check has to follow the link to
    // refuse it.
    fs::create_symlink(root / "elsewhere", root / "user" / "out");
    const o_str saved_user(dir_user), saved_net(dir_net), saved_app(dir_app);
    dir_user.set((root / "user").string().c_str());
    dir_net.set((root / "net").string().c_str());
    // An empty folder must allow nothing, rather than match every name.
    dir_app.clear();
    const fs::path saved_cwd = fs::current_path();
    // Relative names in the table are taken from here.
    fs::current_path(root / "user");

    const std::string r = root.string();
    struct path_case {
        std::string name;
        bool inside;
    };
    // Files need not exist: "pics/new" is not made. "userland" begins with the same letters as
    // "user", so a match must end at a whole folder name.
    const path_case cases[] = {
        {"x.png", true},
        {"pics/new/x.png", true},
        {r + "/user/pics/x.png", true},
        {r + "/net/x.png", true},
        {r + "/user", true},
        {"../elsewhere/x.png", false},
        {"pics/../../elsewhere/x.png", false},
        {"pics\\..\\..\\elsewhere\\x.png", false},
        {r + "/elsewhere/x.png", false},
        {r + "/userland/x.png", false},
        {"out/x.png", false},
        {"/etc/passwd", false},
        {"", false},
    };
    for (const path_case& c : cases)
        EXPECT_EQ(path_inside_user_folders(c.name.c_str()), c.inside) << c.name;
    EXPECT_FALSE(path_inside_user_folders(nullptr));

    // Leaves the test folder before it is removed.
    fs::current_path(saved_cwd);
    dir_user.set_str(saved_user);
    dir_net.set_str(saved_net);
    dir_app.set_str(saved_app);
    fs::remove_all(root);
}

}  // namespace
