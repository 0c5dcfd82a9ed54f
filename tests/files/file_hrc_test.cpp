// HRC motion file sets: the members found from any one of them, the key
// count after "nbkeys" in any case, the whole-word key search and the
// out-of-order failure, against files written by hand.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "base/print_probe.h"
#include "common/case_folder.h"
#include "files/file_hrc.h"

namespace {

using qvk_test::case_folder;

void write(const std::filesystem::path& p, const std::string& text)
{
    std::ofstream(p) << text;
}

// A take of `keys` keys; key k of file number n at (n, k, -k).
std::string take(INT32 number, INT32 keys, const char* nbkeys = "nbkeys")
{
    std::string t = "HRC exported\n" + std::string(nbkeys) + " " + std::to_string(keys) + "\n";
    for (INT32 k = 0; k < keys; k++)
        t += "[" + std::to_string(k) + "] position " + std::to_string(number) + " " + std::to_string(k) + " " +
             std::to_string(-k) + "\n";
    return t;
}

TEST(FileHrc, MembersOfASetAreCounted)
{
    case_folder dir;
    const auto& d = dir.path();
    struct counted {
        std::vector<std::string> present;
        std::string named;
        INT32 files;
    };
    const counted cases[] = {
        {{"walk1.hrc", "walk2.hrc", "walk3.hrc"}, "walk1.hrc", 3},
        {{"walk1.hrc", "walk2.hrc", "walk3.hrc"}, "walk2.hrc", 3},
        {{"walk01.hrc", "walk02.hrc"}, "walk01.hrc", 2},
        {{"walk1.hrc", "walk01.hrc", "walk02.hrc"}, "walk1.hrc", 1},
        {{"walk1.hrc", "walk2.hrc", "walk4.hrc"}, "walk1.hrc", 2},
        {{"walk0.hrc", "walk1.hrc"}, "walk0.hrc", 1},
        {{"walk1", "walk2"}, "walk1", 1},
    };
    for (const counted& c : cases) {
        std::filesystem::remove_all(d);
        std::filesystem::create_directories(d);
        for (const std::string& name : c.present)
            write(d / name, take(1, 2));
        INT32 files = 0, keys = 0;
        hrc_read_info((d / c.named).c_str(), &files, &keys);
        EXPECT_EQ(files, c.files) << c.named;
        EXPECT_EQ(keys, 2) << c.named;
    }
    char name[256];
    hrc::member_name(name, sizeof name, "a/walk007.hrc", 12);
    EXPECT_STREQ(name, "a/walk012.hrc");
}

TEST(FileHrc, KeysAreReadByWholeWordAndInOrder)
{
    case_folder dir;
    const auto& d = dir.path();
    // 31 keys with NBKEYS in capitals: key 3 and key 30 are told apart.
    write(d / "run1.hrc", take(1, 31, "NBKEYS"));
    write(d / "run2.hrc", take(2, 31, "NbKeys"));
    INT32 files = 0, keys = 0;
    hrc_read_info((d / "run1.hrc").c_str(), &files, &keys);
    ASSERT_EQ(files, 2);
    ASSERT_EQ(keys, 31);
    const INT32 stride = 4;
    std::vector<FLOAT32> store(static_cast<size_t>(keys * files * stride), 7.f);
    EXPECT_EQ(hrc_read_points((d / "run2.hrc").c_str(), files, keys, stride, store.data()), 0);
    auto record = [&](INT32 k, INT32 n) { return store.data() + (k * files + n) * stride; };
    EXPECT_EQ(record(3, 0)[1], 3.f);
    EXPECT_EQ(record(30, 1)[0], 2.f);
    EXPECT_EQ(record(30, 1)[1], 30.f);
    EXPECT_EQ(record(30, 1)[2], -30.f);
    EXPECT_EQ(record(30, 1)[3], 7.f) << "the record's other floats stay";

    // Keys out of order: the box line, -1, the other file still read.
    write(d / "run1.hrc", "nbkeys 3\n[1] position 1 1 1\n[0] position 0 0 0\n[2] position 2 2 2\n");
    std::fill(store.begin(), store.end(), 7.f);
    print_probe probe;
    EXPECT_EQ(hrc_read_points((d / "run1.hrc").c_str(), 2, 3, stride, store.data()), -1);
    EXPECT_TRUE(probe.has("pb reading hrc file"));
    EXPECT_EQ(record(0, 0)[0], 0.f) << "key 0 is found after key 1";
    EXPECT_EQ(record(1, 0)[0], 7.f) << "key 1 lies before key 0: not found";
    EXPECT_EQ(store[(2 * 2 + 1) * stride + 1], 2.f) << "file 2 key 2";

    // A missing named file: the counts stay and the line names it.
    files = keys = -5;
    hrc_read_info((d / "none.hrc").c_str(), &files, &keys);
    EXPECT_EQ(files, -5);
    EXPECT_EQ(keys, -5);
    EXPECT_TRUE(probe.has("Can't Open hrc file"));
}

}  // namespace
