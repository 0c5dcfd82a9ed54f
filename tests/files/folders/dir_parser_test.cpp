// Folder iteration, the folder-tree printer and the duplicate-file finder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/print_probe.h"
#include "files/dir.h"
#include "files/folders/dir_parser.h"
#include "files/folders/find_dup.h"
#include "files/scratch_folder.h"

namespace {

// Asks the process itself, not c_dir, so the tests compare against the real current directory.
std::string cwd()
{
    return std::filesystem::current_path().string();
}

// Each test starts and ends in the same folder, with the default-directory
// stack where it was.
class DirParserTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.ok());
        start_folder = cwd();
        start_index = c_dir::def_index;
        // This entry makes start_index + 1 the normal level inside a test; the index checks below
        // count from it.
        c_dir::push_def(start_folder.c_str());
    }
    void TearDown() override
    {
        c_dir::pop_def();
        // Finds an iterator that left an entry on the stack or popped one too many. Objects local
        // to the test body are destroyed before this runs, so their destructors are covered as
        // well.
        EXPECT_EQ(c_dir::def_index, start_index);
        std::filesystem::current_path(start_folder);
        c_dir::getcwd();
    }

    // Names given by one of the iterator's steps, until it says no more.
    template <typename Step>
    std::vector<std::string> collect(c_dir_parser& parser, Step step)
    {
        std::vector<std::string> names;
        // The step is a pointer to a member function, so the same loop serves next_file() and
        // next_dir().
        while ((parser.*step)()) {
            names.push_back(parser.get_name());
            // An iterator that never ends is cut off after 101 names, and the comparison with the
            // expected list then fails instead of the test hanging.
            if (names.size() > 100)
                break;
        }
        return names;
    }

    // Holds one case for each rule of the iterator: a name without extension, an upper-case name,
    // a file in a subfolder that must not show up in its parent, an empty folder, and a file and a
    // folder ending in .nil, which are left out.
    void make_sample()
    {
        folder.write("b", "no extension");
        folder.write("a.txt", "a");
        folder.write("C.TXT", "c");
        folder.write("skip.nil", "never given");
        folder.write("sub/inner.txt", "i");
        folder.make_folder("empty_dir");
        folder.make_folder("dir.nil");
    }

    scratch_folder folder;
    std::string start_folder;
    INT32 start_index = 0;
};

TEST(DirPattern, WindowsStyleMatching)
{
    struct row {
        const char* pattern;
        const char* name;
        bool match;
    };
    // The pattern must cover the whole name, without regard to case. A final ".*" also accepts a
    // name with no dot, but the dots in "record_data.*.csv" are both required. In "axbxbyc.d" the
    // first b fails, as the second character after it is b and not c; the matcher has to go back
    // and try the b at index 4, followed by y and c.
    const row rows[] = {
        {"*.*", "a.txt", true},   {"*.*", "noext", true},    {"*", "noext", true},
        {"*.txt", "A.TXT", true}, {"*.txt", "a.txt.bak", false}, {"a?c", "abc", true},
        {"a?c", "ac", false},     {"record_data.*.csv", "record_data.12.csv", true},
        {"record_data.*.csv", "record_data.csv", false}, {"x.*", "x", true},
        {"*b*", "abc", true},     {"*b*", "ac", false},     {"", "a", false},
        {"a*b?c*", "axxbyc", true}, {"a*b?c*", "axbxbyc.d", true}, {"*?", "", false},
        {"**", "", true},         {"*a", "ba", true},       {"*ab", "aab", true},
    };
    for (const row& r : rows)
        EXPECT_EQ(dir_pattern_match(r.pattern, r.name), r.match) << r.pattern << " / " << r.name;

    // Many stars against a long name that almost matches: answered at once
    // (trying every split of the name among the stars would not end).
    std::string stars;
    // Builds "*a" 24 times. Against 200 letters a, the first pattern matches, with its last star
    // taking what remains. The other two ask for a b that the name does not have, so they fail
    // only after the stars have been tried.
    for (int n = 0; n < 24; n++)
        stars += "*a";
    const std::string as(200, 'a');
    EXPECT_TRUE(dir_pattern_match((stars + "*").c_str(), as.c_str()));
    EXPECT_FALSE(dir_pattern_match((stars + "*b").c_str(), as.c_str()));
    EXPECT_FALSE(dir_pattern_match((stars + "b*").c_str(), (as + "c").c_str()));
}

TEST_F(DirParserTest, FilesEntriesAndFolders)
{
    make_sample();
    {
        // Each iterator has its own block because it holds the current directory until it is
        // destroyed; the check after the block shows the return.
        c_dir_parser parser(folder.path().c_str(), "*.*");
        EXPECT_TRUE(parser.ok);
        // The folder is the current directory while the iterator lives.
        EXPECT_EQ(std::filesystem::canonical(cwd()), std::filesystem::canonical(folder.path()));
        // Names come in byte order, so the capital C (67) stands before the small a (97). The
        // "*.*" pattern gives "b" too, though it has no dot.
        EXPECT_EQ(collect(parser, &c_dir_parser::next_file), (std::vector<std::string>{"C.TXT", "a.txt", "b"}));
    }
    EXPECT_EQ(cwd(), start_folder);
    {
        c_dir_parser parser(folder.path().c_str(), "*.*");
        EXPECT_EQ(collect(parser, &c_dir_parser::next_dir), (std::vector<std::string>{"empty_dir", "sub"}));
    }
    {
        c_dir_parser parser(folder.path().c_str(), "*.*");
        std::vector<std::string> names;
        std::vector<bool> folders;
        while (parser.next_entry()) {
            names.push_back(parser.get_name());
            folders.push_back(parser.is_dir());
        }
        // In this sample plain name order and files before folders give the same list, so the test
        // does not tell the two apart.
        EXPECT_EQ(names, (std::vector<std::string>{"C.TXT", "a.txt", "b", "empty_dir", "sub"}));
        EXPECT_EQ(folders, (std::vector<bool>{false, false, false, true, true}));
    }
    {
        c_dir_parser parser(folder.path().c_str(), "*.txt");
        EXPECT_EQ(collect(parser, &c_dir_parser::next_file), (std::vector<std::string>{"C.TXT", "a.txt"}));
        // A finished search stays finished: asking again gives false and does not start over.
        EXPECT_FALSE(parser.next_file());
    }
}

TEST_F(DirParserTest, NoMatchAndUnstartedSearch)
{
    make_sample();
    c_dir_parser parser(folder.path().c_str(), "*.none");
    EXPECT_EQ(parser.get_name(), nullptr);
    EXPECT_FALSE(parser.is_dir());
    EXPECT_FALSE(parser.next_file());
    // A search that found nothing leaves the iterator as if unstarted, with no handle and first
    // still true. That lets set_pattern() begin a new search in the same folder, without a new
    // open().
    EXPECT_EQ(parser.handle, nullptr);
    EXPECT_TRUE(parser.first);
    parser.set_pattern("b");
    EXPECT_TRUE(parser.next_entry());
    EXPECT_STREQ(parser.get_name(), "b");
    EXPECT_FALSE(parser.next_entry());
}

TEST_F(DirParserTest, FolderThatCannotBeEnteredPopsItsEntry)
{
    {
        c_dir_parser parser(folder.path("missing").c_str(), "*.*");
        EXPECT_FALSE(parser.ok);
        EXPECT_FALSE(parser.next_file());
        EXPECT_FALSE(parser.next_entry());
        EXPECT_FALSE(parser.next_dir());
    }
    // Checked after the block, so constructor and destructor are judged together: the entry for
    // the missing folder must be popped exactly once between them.
    EXPECT_EQ(c_dir::def_index, start_index + 1);
    EXPECT_EQ(cwd(), start_folder);
}

TEST_F(DirParserTest, EmptyFolderNameListsTheCurrentDirectory)
{
    make_sample();
    // Changes the current directory without pushing an entry. The empty name below must then list
    // "sub"; the sample's top folder would give three other files.
    ASSERT_EQ(c_dir::change(folder.path("sub").c_str(), false), QVK_OK);
    {
        c_dir_parser parser("", "*.*");
        EXPECT_TRUE(parser.ok);
        EXPECT_EQ(collect(parser, &c_dir_parser::next_file), (std::vector<std::string>{"inner.txt"}));
    }
    EXPECT_EQ(c_dir::def_index, start_index + 1);
}

TEST_F(DirParserTest, CloseOpenAndDefaultConstruction)
{
    make_sample();
    {
        c_dir_parser idle;
        EXPECT_FALSE(idle.ok);
        EXPECT_FALSE(idle.next_entry());
    }
    // An idle iterator pushed nothing and pops nothing.
    EXPECT_EQ(c_dir::def_index, start_index + 1);

    c_dir_parser parser;
    parser.open(folder.path("sub").c_str(), "*");
    // One entry comes from SetUp and one from open(). The close() below takes back the second and
    // returns to the former folder.
    EXPECT_EQ(c_dir::def_index, start_index + 2);
    EXPECT_TRUE(parser.next_file());
    EXPECT_STREQ(parser.get_name(), "inner.txt");
    // The destructor still runs at the end of the test and must not pop again after this;
    // TearDown's index check would show it.
    parser.close();
    EXPECT_FALSE(parser.ok);
    EXPECT_EQ(parser.get_name(), nullptr);
    EXPECT_EQ(c_dir::def_index, start_index + 1);
    EXPECT_EQ(cwd(), start_folder);
}

TEST_F(DirParserTest, RecordData)
{
    folder.write("take/record_data.1.csv", "1");
    folder.write("none/record_data.csv", "1");
    // Something has to stand between the two dots, such as the 1 in record_data.1.csv; a plain
    // record_data.csv does not count.
    EXPECT_TRUE(dir_has_record_data(folder.path("take").c_str()));
    EXPECT_FALSE(dir_has_record_data(folder.path("none").c_str()));
    EXPECT_EQ(cwd(), start_folder);
}

TEST_F(DirParserTest, PrintTree)
{
    folder.write("a.txt", "a");
    folder.write("sub/b.txt", "b");
    folder.write("sub/deep/c.txt", "c");
    testing::internal::CaptureStdout();
    c_dir_parser::print_tree(folder.path().c_str());
    fflush(stdout);
    std::string out = testing::internal::GetCapturedStdout();
    // A folder's files are printed before its subfolders. The DIR line gives the folder's own
    // name, "deep" and not "sub/deep", and files are indented by two spaces at every depth.
    EXPECT_NE(out.find("  a.txt\nDIR sub\n  b.txt\nDIR deep\n  c.txt\n"), std::string::npos) << out;
    EXPECT_EQ(cwd(), start_folder);
    EXPECT_EQ(c_dir::def_index, start_index + 1);
}

// ------------------------------------------------------------ duplicates

TEST_F(DirParserTest, FindDupDiveCollectsFullPaths)
{
    folder.write("a.bin", std::string(100, 'x'));
    folder.write("sub/b.bin", std::string(100, 'x'));
    folder.write("sub/c.bin", std::string(50, 'y'));
    // This file, Thumbs.db and the .nil file must be missing from the result. A leading dot
    // excludes a folder with all it holds, but not a file: .dotfile is kept.
    folder.write(".hidden/d.bin", std::string(100, 'x'));
    folder.write("Thumbs.db", std::string(100, 'x'));
    folder.write("e.nil", std::string(100, 'x'));
    folder.write(".dotfile", "z");
    // The dive adds to a list that outlives the call, so records of an earlier search have to be
    // cleared first.
    find_dup_reset();
    find_dup_dive(folder.path().c_str());
    std::vector<std::string> paths;
    for (const dir_find_record& record : find_dup_files())
        paths.push_back(record.name);
    const std::string base = folder.path() + "/";
    // The files of a folder come in name order before those of its subfolders, and the dot (46)
    // sorts before the a. So index 1 is a.bin with 100 bytes and index 3 is sub/c.bin with 50.
    EXPECT_EQ(paths, (std::vector<std::string>{base + ".dotfile", base + "a.bin", base + "sub/b.bin",
                                               base + "sub/c.bin"}));
    ASSERT_EQ(find_dup_files().size(), 4u);
    EXPECT_EQ(find_dup_files()[1].size, 100u);
    EXPECT_EQ(find_dup_files()[3].size, 50u);
    EXPECT_EQ(cwd(), start_folder);
}

TEST_F(DirParserTest, FindDuplicatesReportsSimilarPairs)
{
    std::string big(10000, 0);
    // The i / 13 term keeps the bytes from simply repeating every 256 positions, so blocks taken
    // from different places differ.
    for (size_t i = 0; i < big.size(); i++)
        big[i] = static_cast<char>(i * 7 + i / 13);
    folder.write("one.bin", big);
    folder.write("sub/two.bin", big);
    folder.write("three.bin", std::string(10000, 'q'));
    folder.write("x/small1", "abc");
    folder.write("x/small2", "abc");
    folder.write("x/empty1", "");
    folder.write("x/empty2", "");
    print_probe probe;
    testing::internal::CaptureStdout();
    INT32 pairs = find_duplicates(folder.path().c_str());
    std::string out = testing::internal::GetCapturedStdout();
    // The pairs are one.bin with sub/two.bin and small1 with small2. three.bin has the size of the
    // first two but other content, and the two empty files are counted among the seven yet form no
    // pair.
    EXPECT_EQ(pairs, 2);
    EXPECT_TRUE(probe.has("find 7 files to compare"));
    EXPECT_TRUE(probe.has("find 2 similar pairs"));
    // Empty files are read as failures and never reported.
    EXPECT_TRUE(probe.has("Pb reading in"));
    EXPECT_NE(out.find("100.0% ("), std::string::npos) << out;
    EXPECT_NE(out.find(folder.path() + "/one.bin\n" + folder.path() + "/sub/two.bin\n"), std::string::npos) << out;
    EXPECT_EQ(cwd(), start_folder);
}

TEST_F(DirParserTest, FileCompare)
{
    std::string a100(100, 'a');
    std::string b100 = a100;
    b100[10] = 'b';  // inside the one block compared
    std::string c100 = a100;
    // The file compares as fully similar although this byte differs: 1.0 means that no difference
    // was found in the bytes looked at, not that the files are equal.
    c100[90] = 'c';  // after it
    folder.write("a100", a100);
    folder.write("b100", b100);
    folder.write("c100", c100);
    folder.write("s1", "short");
    folder.write("s2", "shorT");
    folder.write("e1", "");
    folder.write("e2", "");
    struct row {
        const char* a;
        const char* b;
        // The size is given by the caller, as the duplicate finder knows it from its records. With
        // 5 bytes the whole file is compared, so a difference in the last letter counts; with 0
        // the result is 0, even for two equal files.
        UINT32 size;
        float expected;
    };
    const row rows[] = {
        {"a100", "a100", 100, 1.0f}, {"a100", "b100", 100, 0.0f}, {"a100", "c100", 100, 1.0f},
        {"s1", "s1", 5, 1.0f},       {"s1", "s2", 5, 0.0f},       {"e1", "e2", 0, 0.0f},
    };
    for (const row& r : rows)
        EXPECT_FLOAT_EQ(file_compare(folder.path(r.a).c_str(), folder.path(r.b).c_str(), r.size), r.expected)
            << r.a << " " << r.b;

    print_probe probe;
    // A file that can't be opened gives 0, the same value as a complete difference; only the
    // message tells the two apart.
    EXPECT_EQ(file_compare(folder.path("a100").c_str(), folder.path("nothing").c_str(), 100), 0.0f);
    EXPECT_TRUE(probe.has("Pb opening " + folder.path("nothing")));
}

TEST_F(DirParserTest, FileCompareSamplesLargeFiles)
{
    // 10,000 bytes: 100 samples of 64 bytes, each after a gap of 34 bytes.
    std::string base(10000, 'z');
    std::string changed = base;
    // 9936 / 101 is 98 in whole numbers, and less the 64 bytes of a sample this leaves 34. The
    // first sample thus covers bytes 34 to 97, the second 132 to 195.
    const int gap = (10000 - 64) / 101 - 64;
    changed[gap + 5] = '!';                     // inside the first sample
    // This is byte 195; one further on would fall into the next gap and go unseen. With byte 39
    // changed as well, 2 of the 100 samples differ, which gives the 0.98 below.
    changed[gap + 64 + gap + 64 - 1] = '!';     // last byte of the second sample
    folder.write("base", base);
    folder.write("changed", changed);
    EXPECT_FLOAT_EQ(file_compare(folder.path("base").c_str(), folder.path("changed").c_str(), 10000), 0.98f);

    // A hopeless pair stops after the twelfth differing block.
    folder.write("other", std::string(10000, 'y'));
    // The early stop gives exactly 0; the blocks that were not compared do not count as equal.
    EXPECT_FLOAT_EQ(file_compare(folder.path("base").c_str(), folder.path("other").c_str(), 10000), 0.0f);

    // A file shorter than its announced size ends the sampling with a message.
    folder.write("short", std::string(3000, 'z'));
    print_probe probe;
    // The samples repeat every 98 bytes, so thirty of them end by byte 2939 and agree. The next
    // covers 2974 to 3037 and runs past the 3000 bytes there are. The result therefore lies
    // between 0 and 1, and the test fixes no exact value.
    float similarity = file_compare(folder.path("base").c_str(), folder.path("short").c_str(), 10000);
    EXPECT_TRUE(probe.has("Pb reading in " + folder.path("short")));
    EXPECT_GT(similarity, 0.0f);
    EXPECT_LT(similarity, 1.0f);
}

}  // namespace
