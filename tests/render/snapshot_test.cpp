// Snapshot names: the numbering, its wrap, the names already taken in the
// folder, the folder part, and a full folder that is never overwritten.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "base/clock.h"
#include "base/print_probe.h"
#include "image/image_settings.h"
#include "render/snapshot.h"

namespace fs = std::filesystem;

namespace {

// Runs build_snap_filename against a real temporary folder and checks the path it returns, the
// index it leaves behind and the messages it prints. The fixture points the global image settings
// at that folder before each test and puts them back afterwards. Tests set image_save_index
// themselves before a call, because the call moves it on, and create files to mark names as taken.
class SnapName : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes running at the same time out of each other's folder.
        dir = fs::temp_directory_path() / ("qvk_snap_" + std::to_string(::getpid()));
        // A leftover QVKSnap file from an earlier run would count as taken and shift the expected
        // numbers.
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The settings are read here before the lines below overwrite them.
        saved_dir.set(image_save_dir.c_str());
        saved_index = image_save_index;
        saved_date = image_save_filename_with_date;
        image_save_dir.set(dir.string().c_str());
        image_save_filename_with_date = false;
    }
    // Runs even when an ASSERT ends a test early, so changed image settings do not leak into the
    // next test.
    void TearDown() override
    {
        image_save_dir.set(saved_dir.c_str());
        image_save_index = saved_index;
        image_save_filename_with_date = saved_date;
        fs::remove_all(dir);
    }
    // The temporary stream closes at the end of the statement, so the file is on disk before the
    // next call looks for it.
    void touch(const std::string& name) const { std::ofstream(dir / name) << "x"; }

    fs::path dir;
    o_str saved_dir;
    INT32 saved_index = 0;
    bool saved_date = false;
};

}  // namespace

// The number in the name is the index plus one, modulo 1000000, and the index is left on that
// number: 41 gives 000042 and leaves 42, 999999 gives 000000 and leaves 0.
TEST_F(SnapName, NumbersFollowTheIndexAndWrap)
{
    const struct {
        INT32 index;
        const char* name;
    } cases[] = {{0, "QVKSnap_000001"}, {41, "QVKSnap_000042"}, {999998, "QVKSnap_999999"}, {999999, "QVKSnap_000000"}};
    for (const auto& c : cases) {
        image_save_index = c.index;
        o_str name;
        ASSERT_TRUE(build_snap_filename(name));
        EXPECT_EQ(std::string(name.c_str()), dir.string() + "/" + c.name) << c.index;
        EXPECT_EQ(image_save_index, (c.index + 1) % 1000000);
    }
}

// A number is taken whatever the extension: from index 0, the .tga takes 1 and the .png takes 2,
// so the name gets 3 and the index ends on 3, not 1.
TEST_F(SnapName, TakenNumbersAreSkippedWithAMessage)
{
    touch("QVKSnap_000001.tga");
    touch("QVKSnap_000002.png");
    touch("QVKSnap_00000x.png");  // not a number: takes nothing
    image_save_index = 0;
    print_probe probe;
    o_str name;
    ASSERT_TRUE(build_snap_filename(name));
    EXPECT_EQ(std::string(name.c_str()), dir.string() + "/QVKSnap_000003");
    EXPECT_EQ(image_save_index, 3);
    EXPECT_TRUE(probe.has("build_snap_filename() " + dir.string() + "/QVKSnap_000001 name already exist trying another one"));
    EXPECT_TRUE(probe.has("build_snap_filename() " + dir.string() + "/QVKSnap_000002 name already exist trying another one"));
}

// Every name skipped is said, however many there are.
TEST_F(SnapName, EveryTakenNameIsSaid)
{
    for (int k = 1; k <= 12; k++) {
        char file[32];
        std::snprintf(file, sizeof file, "QVKSnap_%06d.tga", k);
        touch(file);
    }
    image_save_index = 0;
    print_probe probe;
    o_str name;
    ASSERT_TRUE(build_snap_filename(name));
    EXPECT_EQ(std::string(name.c_str()), dir.string() + "/QVKSnap_000013");
    for (int k = 1; k <= 12; k++) {
        char taken[32];
        std::snprintf(taken, sizeof taken, "/QVKSnap_%06d", k);
        EXPECT_TRUE(probe.has("build_snap_filename() " + dir.string() + taken + " name already exist trying another one"))
            << k;
    }
    // No summary line may stand in for the individual messages.
    EXPECT_FALSE(probe.has("more names already exist"));
}

// With no folder set, taken names are looked up in the current directory and the result has no
// leading slash. The file touched here has no extension and still takes its number.
TEST_F(SnapName, EmptyFolderGivesANameWithoutFolder)
{
    const fs::path before = fs::current_path();
    fs::current_path(dir);
    image_save_dir.set("");
    touch("QVKSnap_000001");
    image_save_index = 0;
    o_str name;
    ASSERT_TRUE(build_snap_filename(name));
    EXPECT_STREQ(name.c_str(), "QVKSnap_000002");
    // The current directory is shared by the whole process, and TearDown is about to delete this
    // one.
    fs::current_path(before);
}

// The dated form takes the application's calendar; a negative field keeps
// its template digits and says so.
TEST_F(SnapName, DatedNamesTakeTheApplicationCalendar)
{
    struct dated_case {
        INT32 year, month, day, hour, minute;
        const char* want;
        bool negative;
    };
    // In the last row the month of -1 leaves 00 in its place while the other fields are still
    // filled in.
    const dated_case cases[] = {
        {1999, 2, 3, 4, 5, "QVKSnap_1999_02_03_04h05_000001", false},
        {2031, 12, 31, 23, 59, "QVKSnap_2031_12_31_23h59_000001", false},
        {2031, -1, 31, 23, 59, "QVKSnap_2031_00_31_23h59_000001", true},
    };
    // The fixture does not save these calendar globals, so the test does it itself.
    const INT32 saved[5] = {date_year, date_month, date_day, date_hour, date_minute};
    image_save_filename_with_date = true;
    for (const dated_case& c : cases) {
        date_year = c.year;
        date_month = c.month;
        date_day = c.day;
        date_hour = c.hour;
        date_minute = c.minute;
        // Every row expects 000001, whatever index the previous call left.
        image_save_index = 0;
        // A new probe for each row, since the message must also be absent where no field is
        // negative.
        print_probe probe;
        o_str name;
        ASSERT_TRUE(build_snap_filename(name));
        EXPECT_EQ(std::string(name.c_str()), dir.string() + "/" + c.want) << c.want;
        EXPECT_EQ(probe.has("number negative in strnum::make()"), c.negative) << c.want;
    }
    date_year = saved[0];
    date_month = saved[1];
    date_day = saved[2];
    date_hour = saved[3];
    date_minute = saved[4];
}

TEST_F(SnapName, MissingFolderStillGivesTheNextName)
{
    // This subfolder is never created, so no name in it can be taken: index 5 simply gives 000006,
    // and the call still succeeds.
    image_save_dir.set((dir / "none").string().c_str());
    image_save_index = 5;
    o_str name;
    ASSERT_TRUE(build_snap_filename(name));
    EXPECT_EQ(std::string(name.c_str()), (dir / "none").string() + "/QVKSnap_000006");
}
