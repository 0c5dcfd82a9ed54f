// The virtual-file bundle: writing, the exact bytes, loading and lookups.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/o_str.h"
#include "base/print_probe.h"
#include "files/dir.h"
#include "files/file.h"
#include "files/vfile.h"
#include "temp_folder.h"

namespace fs = std::filesystem;
using files_test::read_bytes;
using files_test::temp_folder_test;
using files_test::write_bytes;

namespace {

// Cases write bundles through the file layer, compare their exact bytes, load bundles back and
// look names up in the loaded table. Each runs in a temporary folder of its own, so a bare name
// such as "bundle.vfile" is a file of that folder. A save goes open_vfile_save, then
// fopen_by_name, FWRITE and FCLOSE for each file, then close_vfile; a load fills the table that
// vfile_find and is_exist read. Both directions share vfile_on, vfile_stream and vfile_relative,
// which the fixture resets or a new load sets again.
class VfileTest : public temp_folder_test {};

// Writes one file through the file layer, as any saver does.
void save_file(const std::string& name, const std::string& content, const char* mode = "wb")
{
    // While a bundle is being saved this is a stream of the file's own and not vfile_stream. With
    // the mode off, the same call opens a real file on disk.
    FILE* stream = c_file::fopen_by_name(name.c_str(), mode);
    ASSERT_NE(stream, nullptr) << name;
    // An empty content skips the write. Opening and closing are enough for the file to get its
    // marker line, so it loads back as an entry of size 0.
    if (!content.empty()) {
        ASSERT_EQ(c_file::FWRITE(content.data(), content.size(), stream), QVK_OK);
    }
    // The close is the step that puts the file into the bundle, or refuses it, so its result
    // matters as much as that of the write.
    EXPECT_EQ(c_file::FCLOSE(stream), QVK_OK);
}

// The content of a file held in the loaded bundle, or "<absent>".
std::string held(const std::string& name)
{
    // A name that is not held gives an entry whose data is null, not a null pointer, so the test
    // is on data. An empty file has non-null data and size 0 and gives "" here.
    const vfile_entry* entry = c_file::vfile_find(name.c_str());
    if (!entry->data)
        return "<absent>";
    // The loader keeps a zero byte just past the text, outside the size, so an entry can also be
    // read as a C string.
    EXPECT_EQ(entry->data[entry->size], 0) << name;
    return std::string(entry->data, entry->size);
}

void load(const std::string& bundle_name, const std::string& bytes)
{
    // The bytes go to disk unchanged, with no header added, so a case decides itself whether the
    // bundle starts with the set_filename_relative line.
    write_bytes(bundle_name, bytes);
    c_file::open_vfile_load(o_str(bundle_name.c_str()));
}

}  // namespace

TEST_F(VfileTest, BundleOfTwoFilesHasExactBytes)
{
    c_file::open_vfile_save(o_str("bundle.vfile"));
    ASSERT_TRUE(vfile_on);
    ASSERT_NE(vfile_stream, nullptr);
    save_file("a", "alpha line\nsecond\n", "wt");
    save_file("b", "bravo, no final newline", "wb");
    c_file::close_vfile();
    EXPECT_FALSE(vfile_on);
    EXPECT_EQ(vfile_stream, nullptr);
    // One header line, then a marker line and the untouched bytes for each file. Nothing separates
    // the entries: a marker starts at the line's beginning here because the content of "a" ends
    // with a newline.
    EXPECT_EQ(read_bytes("bundle.vfile"),
              "//QVK::set_filename_relative\n"
              "//QVK::filename a\n"
              "alpha line\nsecond\n"
              "//QVK::filename b\n"
              "bravo, no final newline");
    // In bundle mode the files exist inside the bundle alone; nothing with their names appears on
    // disk.
    EXPECT_FALSE(fs::exists("a"));
    EXPECT_FALSE(fs::exists("b"));
}

TEST_F(VfileTest, NamesAreWrittenRelativeToTheBundleFolder)
{
    // The fresh test folder has no "pack" yet, so the save has to make the folder before the
    // bundle can be opened in it.
    c_file::open_vfile_save(o_str("pack/set.vfile"));
    ASSERT_TRUE(vfile_on);
    EXPECT_STREQ(vfile_dir.c_str(), "pack");
    // The four names cover the shortening rule. Below the bundle folder, "pack/sub/c.txt" becomes
    // "sub/c.txt"; a name elsewhere stays whole; an absolute name stays whole even when it points
    // into pack; backslashes become slashes before the folder is taken off, so the last one is
    // stored as "win/f.txt".
    save_file("pack/sub/c.txt", "c");
    save_file("elsewhere/d.txt", "d");
    save_file(at("pack/e.txt"), "e");
    save_file("pack\\win\\f.txt", "f");
    c_file::close_vfile();
    std::string relative_e = at("pack/e.txt");
    EXPECT_EQ(read_bytes("pack/set.vfile"),
              "//QVK::set_filename_relative\n"
              "//QVK::filename sub/c.txt\nc"
              "//QVK::filename elsewhere/d.txt\nd"
              "//QVK::filename " + relative_e + "\ne"
              "//QVK::filename win/f.txt\nf");
}

TEST_F(VfileTest, WholeSetOfFilesRoundTripsByteForByte)
{
    std::string binary;
    // Holds the byte values 1 to 255, line ends and slashes among them, so a text conversion on
    // either the way in or the way out would change the content.
    for (int c = 1; c < 256; c++)
        binary.push_back((char)c);
    // Contents picked for the places where the parser could lose bytes: blank lines just after the
    // marker line, no final newline, no content, CR LF, and a marker with a third slash in front,
    // which is plain text. "ends with a slash/\n" is accepted because the newline keeps its slash
    // away from the next marker.
    const std::vector<std::pair<std::string, std::string>> files = {
        {"plain.txt", "line1\nline2\n"},
        {"no_newline.txt", "last byte"},
        {"leading_blank.txt", "\n\n  indented\n\tTabbed"},
        {"empty.txt", ""},
        {"crlf.txt", "a\r\nb\r\n"},
        {"name with spaces.txt", "x"},
        {"sub/deeper/file.param", "{\n}\n"},
        {"slash_end.txt", "ends with a slash/\n"},
        {"binary.bin", binary},
        {"commented.txt", "///QVK::filename x\nstill me\n"},
        {"blank_only.txt", " \n \n"},
        {"last.txt", "final\n\n"},
    };
    c_file::open_vfile_save(o_str("pack/all.vfile"));
    ASSERT_TRUE(vfile_on);
    std::string expected = "//QVK::set_filename_relative\n";
    for (auto& [name, content] : files) {
        save_file("pack/" + name, content);
        expected += "//QVK::filename " + name + "\n" + content;
    }
    c_file::close_vfile();
    EXPECT_EQ(read_bytes("pack/all.vfile"), expected);

    c_file::open_vfile_load(o_str("pack/all.vfile"));
    ASSERT_TRUE(vfile_on);
    EXPECT_TRUE(vfile_relative);
    // Loading leaves no stream open: the content is served from the table, and vfile_stream is for
    // saving.
    EXPECT_EQ(vfile_stream, nullptr);
    EXPECT_EQ(c_file::vfile_count(), (INT32)files.size());
    for (auto& [name, content] : files) {
        EXPECT_EQ(held("pack/" + name), content) << name;
        // The files were never written to disk, so a true answer here can come from the bundle's
        // table alone.
        EXPECT_TRUE(c_file::is_exist(("pack/" + name).c_str())) << name;
    }
    EXPECT_EQ(held("pack/x"), "<absent>");
    EXPECT_FALSE(c_file::is_exist("pack/x"));
}

TEST_F(VfileTest, FileThatWouldNotReadBackWholeIsRefused)
{
    // Near misses that are not markers: a single colon, a single slash, and three slashes. A file
    // is not refused merely for containing "QVK::filename".
    const std::vector<std::pair<std::string, std::string>> kept = {
        {"first.txt", "one\n"},
        {"partial.txt", "//QVK: is cut here, /QVK::filename\n"},
        {"slashes.txt", "a ///QVK::filename b\n"},
        {"last.txt", "end"},
    };
    // The first two hold a line that a load would take for a marker. The third ends in a slash:
    // followed by the next "//QVK::filename" it would give "path///QVK::filename", which reads as
    // text, so the next file would be swallowed by this one.
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"inside.txt", "text\n//QVK::filename evil.txt\nmore\n"},
        {"keyword.txt", "//QVK::set_filename_relative\n"},
        {"slash_end.txt", "path/"},
    };
    c_file::open_vfile_save(o_str("pack/set.vfile"));
    ASSERT_TRUE(vfile_on);
    std::string expected = "//QVK::set_filename_relative\n";
    for (size_t i = 0; i < kept.size(); i++) {
        save_file("pack/" + kept[i].first, kept[i].second);
        expected += "//QVK::filename " + kept[i].first + "\n" + kept[i].second;
        // A refused file goes between accepted ones, after kept entries 0, 1 and 2. The expected
        // bytes gain nothing for it, so a refusal must leave neither a marker line nor part of the
        // content behind.
        if (i < refused.size()) {
            const auto& [name, content] = refused[i];
            FILE* stream = c_file::fopen_by_name(("pack/" + name).c_str(), "wb");
            ASSERT_NE(stream, nullptr);
            // The write succeeds even for content that will be refused, since a marker can only be
            // judged on the whole text; the error comes from the close.
            ASSERT_EQ(c_file::FWRITE(content.data(), content.size(), stream), QVK_OK);
            print_probe probe;
            EXPECT_EQ(c_file::FCLOSE(stream), ERR_ANY) << name;
            EXPECT_TRUE(probe.has("c_file::FCLOSE() " + name)) << name;
            EXPECT_TRUE(probe.has("not written to the bundle")) << name;
        }
    }
    c_file::close_vfile();
    EXPECT_EQ(read_bytes("pack/set.vfile"), expected);

    c_file::open_vfile_load(o_str("pack/set.vfile"));
    ASSERT_TRUE(vfile_on);
    EXPECT_EQ(c_file::vfile_count(), (INT32)kept.size());
    for (auto& [name, content] : kept)
        EXPECT_EQ(held("pack/" + name), content) << name;
    for (auto& [name, content] : refused)
        EXPECT_EQ(held("pack/" + name), "<absent>") << name;
    c_file::close_vfile();
}

TEST_F(VfileTest, FileLeftOpenGoesInWhenTheBundleEnds)
{
    c_file::open_vfile_save(o_str("open.vfile"));
    FILE* stream = c_file::fopen_by_name("a", "wt");
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(c_file::FWRITE("A", 1, stream), QVK_OK);
    save_file("b", "B");
    c_file::close_vfile();
    // The order in the bundle is that of closing, not of opening: "b" was closed while "a" was
    // still open, and close_vfile then finishes "a" and puts it last.
    EXPECT_EQ(read_bytes("open.vfile"), "//QVK::set_filename_relative\n//QVK::filename b\nB//QVK::filename a\nA");
}

TEST_F(VfileTest, HandWrittenBundle)
{
    // A name runs to the end of its line, so "b c.txt" keeps its space. A marker need not start a
    // line: the one after "inline " ends the text of "b c.txt" there and opens d.txt, while the
    // one with three slashes stays in the text.
    load("hand.vfile",
         "//QVK::set_filename_relative\n"
         "//QVK::filename a.txt\n"
         "hello\n"
         "//QVK::filename b c.txt\n"
         "  indented\n"
         "///QVK::filename x\n"
         "more\n"
         "inline //QVK::filename d.txt\n"
         "dee");
    ASSERT_TRUE(vfile_on);
    EXPECT_EQ(c_file::vfile_count(), 3);
    EXPECT_EQ(held("a.txt"), "hello\n");
    EXPECT_EQ(held("b c.txt"), "  indented\n///QVK::filename x\nmore\ninline ");
    EXPECT_EQ(held("d.txt"), "dee");
    EXPECT_EQ(held("x"), "<absent>");
}

TEST_F(VfileTest, BundleWrittenOnWindows)
{
    // The CR is dropped from the marker lines, or the name would be "a.txt\r", but kept in the
    // contents. The stored name dir\b.txt is found with either kind of slash.
    load("win.vfile",
         "//QVK::set_filename_relative\r\n"
         "//QVK::filename a.txt\r\n"
         "x = 1\r\n"
         "//QVK::filename dir\\b.txt\r\n"
         "y\r\n");
    EXPECT_EQ(held("a.txt"), "x = 1\r\n");
    EXPECT_EQ(held("dir/b.txt"), "y\r\n");
    EXPECT_EQ(held("dir\\b.txt"), "y\r\n");
}

TEST_F(VfileTest, DuplicateKeepsTheFirst)
{
    print_probe probe;
    load("dup.vfile",
         "//QVK::filename a\nfirst\n"
         "//QVK::filename a\nsecond\n"
         "//QVK::filename b\nbee\n");
    EXPECT_TRUE(probe.has("duplicate \"a\" in vfile dir \"\" this should not happen: skipping this one"));
    EXPECT_EQ(c_file::vfile_count(), 2);
    // The second "a" is skipped together with its text, so "second" is neither served nor joined
    // to the first entry, and "b" after it is still found.
    EXPECT_EQ(held("a"), "first\n");
    EXPECT_EQ(held("b"), "bee\n");
}

TEST_F(VfileTest, OnlyTheRelativeLine)
{
    load("empty.vfile", "//QVK::set_filename_relative");
    EXPECT_TRUE(vfile_on);
    EXPECT_TRUE(vfile_relative);
    EXPECT_EQ(c_file::vfile_count(), 0);
    // An empty bundle still turns the mode on, with no entries. It also clears vfile_relative,
    // which the load just before had set.
    load("empty.vfile", "");
    EXPECT_TRUE(vfile_on);
    EXPECT_FALSE(vfile_relative);
    EXPECT_EQ(c_file::vfile_count(), 0);
}

TEST_F(VfileTest, UnknownKeywordIsReportedAndSkipped)
{
    print_probe probe;
    load("kw.vfile", "//QVK::filename a\nA\n//QVK::frobnicate x\n//QVK::filename b\nB");
    EXPECT_TRUE(probe.has("c_file::open_vfile_load() found unknown keyword frobnicate"));
    // The unknown marker ends the text of "a" like a known one would, so its line does not turn up
    // in the content, and parsing goes on at the next marker.
    EXPECT_EQ(held("a"), "A\n");
    EXPECT_EQ(held("b"), "B");
}

TEST_F(VfileTest, TruncatedMarkersStayInsideTheText)
{
    struct {
        const char* bytes;
        INT32 count;
    } cases[] = {
        {"//QVK::", 0},
        {"//QVK::filename", 0},
        {"//QVK::filename ", 0},
        {"//QVK::filename no-line-end", 0},
        {"//QVK::filename a\nA//QVK::", 1},
        {"//QVK::filename a\n", 1},
        {"//QVK::filename a\n//QVK::filename b\nB", 2},
        {"//QVK:", 0},
        {"//QVK::   \n\n", 0},
    };
    for (auto& one : cases) {
        load("cut.vfile", one.bytes);
        EXPECT_TRUE(vfile_on) << one.bytes;
        EXPECT_EQ(c_file::vfile_count(), one.count) << one.bytes;
    }
    load("cut.vfile", "//QVK::filename a\nA//QVK::");
    EXPECT_EQ(held("a"), "A");
    load("cut.vfile", "//QVK::filename a\n//QVK::filename b\nB");
    EXPECT_EQ(held("a"), "");
    EXPECT_EQ(held("b"), "B");
}

// A marker line that the bundle's end cuts names no file: refused with its
// line, the files before it served as they are.
TEST_F(VfileTest, MarkerCutByTheEndOfTheBundleIsRefused)
{
    struct {
        const char* bytes;
        const char* line;
        INT32 count;
    } cases[] = {
        {"//QVK::filename a\nA\n//QVK::filename b.txt", "marker line of \"b.txt\" runs to the end of the bundle cut.vfile", 1},
        {"//QVK::filename a\nA\n//QVK::filename ", "marker line of \"\" runs to the end of the bundle cut.vfile", 1},
        {"//QVK::filename a\nA\n//QVK::filename", "marker line of \"\" runs to the end", 1},
        {"//QVK::filename only", "marker line of \"only\" runs to the end", 0},
    };
    for (auto& one : cases) {
        print_probe probe;
        load("cut.vfile", one.bytes);
        EXPECT_TRUE(vfile_on) << one.bytes;
        EXPECT_TRUE(probe.has(std::string("c_file::open_vfile_load() the ") + one.line)) << one.bytes;
        EXPECT_EQ(c_file::vfile_count(), one.count) << one.bytes;
        if (one.count == 1) {
            EXPECT_EQ(held("a"), "A\n") << one.bytes;
        }
    }
    // The same bytes from memory.
    print_probe probe;
    const std::string bytes = "//QVK::filename a\nA\n//QVK::filename b.txt";
    // No file mem.vfile exists: the bytes come from the given memory and the name shows up in the
    // message.
    c_file::open_vfile_load_text(o_str("mem.vfile"), bytes.data(), bytes.size());
    EXPECT_TRUE(probe.has("marker line of \"b.txt\" runs to the end of the bundle mem.vfile"));
    EXPECT_EQ(held("a"), "A\n");
    EXPECT_EQ(held("b.txt"), "<absent>");
}

TEST_F(VfileTest, RelativeLookups)
{
    fs::create_directory("D");
    // With the relative header, the bundle folder is taken off the asked name, without regard to
    // case or kind of slash, so D/a.txt, d/a.txt and D\a.txt all reach a.txt. Another folder, as
    // in E/a.txt, is not taken off.
    load("D/rel.vfile", "//QVK::set_filename_relative\n//QVK::filename a.txt\nA");
    EXPECT_STREQ(vfile_dir.c_str(), "D");
    EXPECT_EQ(held("D/a.txt"), "A");
    EXPECT_EQ(held("d/a.txt"), "A");
    EXPECT_EQ(held("D\\a.txt"), "A");
    EXPECT_EQ(held("a.txt"), "A");
    EXPECT_EQ(held("E/a.txt"), "<absent>");

    // Without the header the asked name must equal the stored one: the folder is not removed and
    // A.TXT does not match a.txt.
    load("D/exact.vfile", "//QVK::filename a.txt\nA");
    EXPECT_FALSE(vfile_relative);
    EXPECT_EQ(held("D/a.txt"), "<absent>");
    EXPECT_EQ(held("a.txt"), "A");
    EXPECT_EQ(held("A.TXT"), "<absent>");
    EXPECT_EQ(c_file::vfile_find(nullptr), &vfile_not_found);
}

TEST_F(VfileTest, ALoadReplacesThePreviousTable)
{
    load("one.vfile", "//QVK::filename a\nA");
    load("two.vfile", "//QVK::filename b\nB");
    EXPECT_EQ(held("a"), "<absent>");
    EXPECT_EQ(held("b"), "B");
}

TEST_F(VfileTest, MissingBundleLeavesTheModeOff)
{
    print_probe probe;
    c_file::open_vfile_load(o_str("missing.vfile"));
    EXPECT_FALSE(vfile_on);
    EXPECT_EQ(vfile_stream, nullptr);
    EXPECT_TRUE(probe.has("no virtual file missing.vfile, using separate file instead."));
    c_file::open_vfile_load(o_str("set.nil"));
    EXPECT_FALSE(vfile_on);
}

TEST_F(VfileTest, BundleThatCannotBeCreatedWritesSeparateFiles)
{
    // A plain file stands where the bundle's folder would have to be, so the folder can't be made
    // and the bundle can't be opened.
    write_bytes("plain", "x");
    print_probe probe;
    c_file::open_vfile_save(o_str("plain/set.vfile"));
    EXPECT_FALSE(vfile_on);
    EXPECT_TRUE(probe.has("can't open virtual file plain/set.vfile to save, using separate file instead."));
    save_file("separate.txt", "alone");
    c_file::close_vfile();
    EXPECT_EQ(read_bytes("separate.txt"), "alone");
}

TEST_F(VfileTest, ReadsAndClosesWhileSaving)
{
    write_bytes("real.txt", "real");
    // Opened before the save begins, so this is a stream on the disk file. FCLOSE later has to
    // tell it from the streams that belong to the bundle.
    FILE* real = c_file::fopen_by_name("real.txt", "rb");
    ASSERT_NE(real, nullptr);
    c_file::open_vfile_save(o_str("s.vfile"));
    ASSERT_TRUE(vfile_on);
    {
        print_probe probe;
        EXPECT_EQ(c_file::fopen_by_name("real.txt", "rt"), vfile_stream);
        EXPECT_TRUE(probe.has("try to read directly non existing real.txt in group mode"));
    }
    // The bundle stays open across its files' closes; a file of it is a
    // stream of its own until it is closed.
    FILE* stream = c_file::fopen_by_name("a", "wt");
    ASSERT_NE(stream, nullptr);
    EXPECT_NE(stream, vfile_stream);
    EXPECT_EQ(c_file::FCLOSE(stream), QVK_OK);
    EXPECT_NE(vfile_stream, nullptr);
    save_file("b", "B");
    // A stream of a real file is closed.
    EXPECT_EQ(c_file::FCLOSE(real), QVK_OK);
    c_file::close_vfile();
    EXPECT_EQ(read_bytes("s.vfile"), "//QVK::set_filename_relative\n//QVK::filename a\n//QVK::filename b\nB");
}

TEST_F(VfileTest, WritingAfterALoadHasNoBundle)
{
    load("l.vfile", "//QVK::filename a\nA");
    print_probe probe;
    EXPECT_EQ(c_file::fopen_by_name("new.txt", "wt"), nullptr);
    EXPECT_TRUE(probe.has("c_file::FOPEN() no virtual file is being written, can't write new.txt"));
    // Reading through a stream gives null even for a name the bundle holds; loaded content is
    // reached by vfile_find.
    EXPECT_EQ(c_file::fopen_by_name("a", "rt"), nullptr);
    EXPECT_FALSE(fs::exists("new.txt"));
}

TEST_F(VfileTest, ANewSaveFinishesTheBundleBeingWritten)
{
    c_file::open_vfile_save(o_str("first.vfile"));
    save_file("a", "A");
    c_file::open_vfile_save(o_str("second.vfile"));
    save_file("b", "B");
    c_file::close_vfile();
    EXPECT_EQ(read_bytes("first.vfile"), "//QVK::set_filename_relative\n//QVK::filename a\nA");
    EXPECT_EQ(read_bytes("second.vfile"), "//QVK::set_filename_relative\n//QVK::filename b\nB");
}

TEST_F(VfileTest, ModeStack)
{
    // Set by hand, with no bundle behind it, to exercise the stack alone. The pushes save true and
    // then false, so the first pop gives false and the second true. A pop too many reports and
    // leaves the mode as it is.
    vfile_on = true;
    c_file::vfile_push_off();
    EXPECT_FALSE(vfile_on);
    c_file::vfile_push_off();
    EXPECT_FALSE(vfile_on);
    c_file::vfile_pop();
    EXPECT_FALSE(vfile_on);
    c_file::vfile_pop();
    EXPECT_TRUE(vfile_on);
    print_probe probe;
    c_file::vfile_pop();
    EXPECT_TRUE(vfile_on);
    EXPECT_TRUE(probe.has("c_file::vfile_pop() vfile mode stack is empty"));
    vfile_on = false;
}

TEST_F(VfileTest, RealFilesWhileTheModeIsPushedOff)
{
    c_file::open_vfile_save(o_str("s.vfile"));
    // Pushing the mode off suspends the bundle without closing it: side.csv goes to disk, and
    // after the pop the next file goes into the same bundle.
    c_file::vfile_push_off();
    save_file("side.csv", "1,2\n");
    c_file::vfile_pop();
    save_file("in", "I");
    c_file::close_vfile();
    EXPECT_EQ(read_bytes("side.csv"), "1,2\n");
    EXPECT_EQ(read_bytes("s.vfile"), "//QVK::set_filename_relative\n//QVK::filename in\nI");
}

// Image loader threads push the mode off and read real files while the
// thread that opened a bundle goes on reading from it: neither sees the
// other's mode.
TEST_F(VfileTest, OtherThreadsKeepToRealFilesWhileABundleIsRead)
{
    write_bytes("real.txt", "on disk");
    load("b.vfile", "//QVK::filename inside\nfrom the bundle");
    ASSERT_TRUE(vfile_on);
    // Failures in the loaders are tallied in an atomic and checked once, after the joins, on the
    // test's own thread.
    std::atomic<int> wrong{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> loaders;
    for (int t = 0; t < 4; t++)
        loaders.emplace_back([&] {
            for (int i = 0; i < 2000 && !stop.load(); i++) {
                // The mode belongs to a thread: a new one starts with it off although the thread
                // that loaded the bundle has it on.
                if (vfile_on)
                    wrong++;
                c_file::vfile_push_off();
                if (vfile_on || c_file::get_mdate("real.txt") == 0)
                    wrong++;
                c_file::vfile_pop();
                if (vfile_on || !vfile_mode_stack.empty())
                    wrong++;
            }
        });
    for (int i = 0; i < 2000; i++) {
        // real.txt is on disk but not in the bundle, so is_exist must say no here while the
        // loaders find the same file.
        if (!vfile_on || held("inside") != "from the bundle" || c_file::is_exist("real.txt"))
            wrong++;
    }
    stop = true;
    for (std::thread& loader : loaders)
        loader.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_TRUE(vfile_on);
    EXPECT_TRUE(vfile_mode_stack.empty());
    c_file::close_vfile();
}

TEST_F(VfileTest, CloseWithoutTheModeDoesNothing)
{
    write_bytes("x", "x");
    c_file::close_vfile();
    EXPECT_FALSE(vfile_on);
    EXPECT_EQ(read_bytes("x"), "x");
}

// A separate file that a loaded bundle shadows is named with the bundle
// when it was written after the bundle (a hand edit); an older one, or one
// the bundle does not hold, is not. The bundle's copy is still served.
TEST_F(VfileTest, ANewerSeparateFileThatTheBundleShadowsIsSaid)
{
    fs::create_directories("pack");
    write_bytes("pack/set.vfile", "//QVK::set_filename_relative\n"
                                  "//QVK::filename edited.txt\nbundle\n"
                                  "//QVK::filename old.txt\nbundle\n");
    write_bytes("pack/edited.txt", "by hand\n");
    write_bytes("pack/old.txt", "old\n");
    write_bytes("pack/other.txt", "not in the bundle\n");
    // The times are set 30 seconds to each side of the bundle's own time, so the result does not
    // depend on how fast the files were written or how finely the disk keeps times.
    const auto bundle_time = fs::last_write_time("pack/set.vfile");
    fs::last_write_time("pack/edited.txt", bundle_time + std::chrono::seconds(30));
    fs::last_write_time("pack/old.txt", bundle_time - std::chrono::seconds(30));
    fs::last_write_time("pack/other.txt", bundle_time + std::chrono::seconds(30));
    print_probe probe;
    c_file::open_vfile_load(o_str("pack/set.vfile"));
    ASSERT_TRUE(vfile_on);
    EXPECT_EQ(probe.count("is newer than the bundle"), 1);
    EXPECT_TRUE(probe.has("c_file::open_vfile_load() pack/edited.txt is newer than the bundle pack/set.vfile that holds "
                          "it: the bundle's copy is loaded"));
    EXPECT_EQ(held("pack/edited.txt"), "bundle\n");
    c_file::close_vfile();
}

// A file refused by the bundle and a bundle that can not be made are noted
// as not written.
TEST_F(VfileTest, FilesTheBundleCanNotTakeAreNotedAsNotWritten)
{
    // The fixture's reset does not touch the failure record, so the case clears it before counting
    // and again at its end.
    c_file::write_failures_reset();
    c_file::open_vfile_save(o_str("pack/set.vfile"));
    ASSERT_TRUE(vfile_on);
    FILE* stream = c_file::fopen_by_name("pack/inside.txt", "wb");
    ASSERT_NE(stream, nullptr);
    const std::string content = "text\n//QVK::filename evil.txt\n";
    ASSERT_EQ(c_file::FWRITE(content.data(), content.size(), stream), QVK_OK);
    EXPECT_EQ(c_file::FCLOSE(stream), ERR_ANY);
    c_file::close_vfile();
    EXPECT_EQ(c_file::write_failures_count(), 1);
    EXPECT_EQ(c_file::write_failures_first(), root_ + "/pack/inside.txt");
    write_bytes("plain", "x");
    c_file::open_vfile_save(o_str("plain/set.vfile"));
    EXPECT_FALSE(vfile_on);
    EXPECT_EQ(c_file::write_failures_count(), 2);
    c_file::write_failures_reset();
}
