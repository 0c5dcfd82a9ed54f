// The file-dialog lock: tried, never waited for. While it is held every
// file dialog says so and answers -6 at once, showing nothing; released, it
// can be taken again.
#include <gtest/gtest.h>

#include <string>

#include "base/print_probe.h"
#include "files/env/file_dialogs.h"

namespace {

const std::string busy_line = "there is already a file dialog running, can't open two at the same time";

}  // namespace

TEST(FileDialogLock, TriedNeverWaitedFor)
{
    ASSERT_EQ(file_dialog_try_lock(), 1);
    {
        print_probe probe;
        EXPECT_EQ(file_dialog_try_lock(), 0);
        EXPECT_EQ(probe.count(busy_line), 1);
    }
    o_str name;
    const struct {
        const char* dialog;
        INT32 (*open)(o_str&);
    } dialogs[] = {
        {"open", [](o_str& n) { return dialog_file_open(n, "t", nullptr, nullptr, false); }},
        {"save", [](o_str& n) { return dialog_file_save(n, "t", nullptr, nullptr); }},
        {"folder", [](o_str& n) { return dialog_folder(n, "t", nullptr); }},
    };
    for (const auto& d : dialogs) {
        print_probe probe;
        EXPECT_EQ(d.open(name), ERR_LOCKED) << d.dialog;
        EXPECT_EQ(probe.count(busy_line), 1) << d.dialog;
        EXPECT_EQ(name.len, 0) << d.dialog;
    }
    file_dialog_unlock();
    EXPECT_EQ(file_dialog_try_lock(), 1) << "free again";
    file_dialog_unlock();
}
