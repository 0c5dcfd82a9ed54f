// Whole text files read into o_str and written out of it.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "base/o_str.h"
#include "base/print_probe.h"
#include "files/dir.h"
#include "files/file.h"
#include "files/vfile.h"
#include "temp_folder.h"
#include "files/o_str_file.h"

namespace fs = std::filesystem;
using files_test::read_bytes;
using files_test::temp_folder_test;
using files_test::write_bytes;

namespace {

// Tests of the two directions kept apart: text written by file_write_text is compared as raw
// bytes, and files for file_read_text are mostly laid down as raw bytes, so an error made alike in
// both can't cancel out. With a bundle open the same two calls go to the bundle instead of the
// disk. Target strings often start as "junk" to prove that an empty or failed read clears them.
class OStrFileTest : public temp_folder_test {};

}  // namespace

TEST_F(OStrFileTest, WriteThenReadBack)
{
    o_str text("first line\n  second\nno final newline");
    EXPECT_EQ(file_write_text(text, "out/text.txt"), QVK_OK);
    EXPECT_EQ(read_bytes("out/text.txt"), "first line\n  second\nno final newline");
    o_str back("junk");
    EXPECT_EQ(file_read_text(back, "out/text.txt"), QVK_OK);
    EXPECT_STREQ(back.c_str(), text.c_str());
    EXPECT_EQ(back.len, text.len);
    // Reading leaves the line count at -1, not yet counted; get_line_count() then works it out.
    // Two newlines and a last line without one give 3.
    EXPECT_EQ(back.line_count, -1);
    EXPECT_EQ(back.get_line_count(), 3);
    // Backslashes separate folders when reading too.
    EXPECT_EQ(file_read_text(back, "out\\text.txt"), QVK_OK);
    EXPECT_EQ(back.len, text.len);
}

TEST_F(OStrFileTest, EmptyString)
{
    o_str empty;
    print_probe probe;
    EXPECT_EQ(file_write_text(empty, "empty.txt"), QVK_OK);
    EXPECT_TRUE(fs::exists("empty.txt"));
    // An empty string still creates its file, and reading that file back is a success with length
    // 0, not an error.
    EXPECT_EQ(fs::file_size("empty.txt"), 0u);
    o_str back("junk");
    EXPECT_EQ(file_read_text(back, "empty.txt"), QVK_OK);
    EXPECT_EQ(back.len, 0);
    EXPECT_STREQ(back.c_str(), "");
    EXPECT_TRUE(probe.quiet());
}

TEST_F(OStrFileTest, MissingAndNilFiles)
{
    // Comes before the reads because their failure message quotes the current folder, compared
    // with root_ below.
    c_dir::getcwd();
    write_bytes("f.nil", "x");
    write_bytes("f.NIL", "x");
    write_bytes("f.Nil", "x");
    fs::create_directory("folder");
    // The three nil files and the folder do exist, yet they must fail like the missing file: the
    // .nil ending is refused in each of these spellings, and a folder is no text file.
    for (const char* name : {"missing.txt", "f.nil", "f.NIL", "f.Nil", "folder"}) {
        o_str text("junk");
        print_probe probe;
        EXPECT_EQ(file_read_text(text, name), ERR_RMDIR) << name;
        EXPECT_EQ(text.len, 0) << name;
        EXPECT_TRUE(probe.has("in o_str::read_file()")) << name;
        EXPECT_TRUE(probe.has(root_ + " is the cur dir")) << name;
        EXPECT_TRUE(probe.has("\"" + std::string(name) + "\" : don't exist")) << name;
    }
    o_str text("junk");
    // A null name takes the same path as a missing file and still empties the string.
    EXPECT_EQ(file_read_text(text, nullptr), ERR_RMDIR);
    EXPECT_EQ(text.len, 0);
}

TEST_F(OStrFileTest, ExistingFileThatCannotBeOpened)
{
    // A socket exists (for std::filesystem) but cannot be opened as a file.
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    struct sockaddr_un address;
    memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    // A relative name keeps the path well within the small fixed array of sun_path.
    strcpy(address.sun_path, "sock");
    ASSERT_EQ(bind(fd, (struct sockaddr*)&address, sizeof(address)), 0);
    use_filesystem = true;
    o_str text("junk");
    print_probe probe;
    // The file is found but can't be opened, so the result is ERR_ANY; ERR_RMDIR is what a missing
    // file gives.
    EXPECT_EQ(file_read_text(text, "sock"), ERR_ANY);
    EXPECT_TRUE(probe.has("o_str::read_file() \"sock\" exist but can't open."));
    EXPECT_EQ(text.len, 0);
    close(fd);
}

TEST_F(OStrFileTest, ByteOrderMarks)
{
    // The UTF-16 rows pass their length of 16 because the bytes hold zeros that would end a plain
    // literal. Both byte orders give the same 9 bytes of UTF-8: 3 for "hi" and the newline, 2 for
    // U+00E9 and 4 for the surrogate pair D83D DE00.
    struct {
        const char* name;
        std::string bytes;
        std::string text;
    } cases[] = {
        {"utf8.txt", "\xEF\xBB\xBFhello\n", "hello\n"},
        {"utf8_crlf.txt", "\xEF\xBB\xBF" "a\r\nb", "a\nb"},
        // h i \r \n U+00E9 U+1F600 (a surrogate pair)
        {"utf16le.txt", std::string("\xFF\xFEh\0i\0\r\0\n\0\xE9\0\x3D\xD8\x00\xDE", 16),
         "hi\n\xC3\xA9\xF0\x9F\x98\x80"},
        {"utf16be.txt", std::string("\xFE\xFF\0h\0i\0\r\0\n\0\xE9\xD8\x3D\xDE\x00", 16),
         "hi\n\xC3\xA9\xF0\x9F\x98\x80"},
        {"bom_only.txt", "\xFF\xFE", ""},
        {"plain.txt", "no mark", "no mark"},
    };
    for (auto& one : cases) {
        write_bytes(one.name, one.bytes);
        o_str text("junk");
        EXPECT_EQ(file_read_text(text, one.name), QVK_OK) << one.name;
        // Built from len rather than up to the first zero, so a wrong length or a stray zero in
        // the text shows.
        EXPECT_EQ(std::string(text.c_str(), (size_t)text.len), one.text) << one.name;
    }
}

TEST_F(OStrFileTest, CarriageReturnsAreDropped)
{
    struct {
        const char* name;
        const char* bytes;
        const char* text;
        // Whether the "read less" message is expected. In these rows it stays away when there are
        // no carriage returns or as many as line feeds (crlf.txt has 2 and 2), and comes when the
        // counts differ: mixed.txt has 2 against 3, lone_cr.txt 1 against 0.
        bool read_less;
    } cases[] = {
        {"crlf.txt", "a\r\nb\r\nc", "a\nb\nc", false},
        {"lf.txt", "a\nb\n", "a\nb\n", false},
        {"mixed.txt", "a\r\nb\nc\r\n", "a\nb\nc\n", true},
        {"lone_cr.txt", "a\rb", "ab", true},
    };
    for (auto& one : cases) {
        write_bytes(one.name, one.bytes);
        o_str text;
        print_probe probe;
        EXPECT_EQ(file_read_text(text, one.name), QVK_OK) << one.name;
        EXPECT_STREQ(text.c_str(), one.text) << one.name;
        EXPECT_EQ(probe.has("o_str::read_file() read less in \"" + std::string(one.name) + "\" linefeed."),
                  one.read_less)
            << one.name;
    }
}

TEST_F(OStrFileTest, ReadingFromTheBundle)
{
    // A file's content starts right after its filename line and runs to the next such line or the
    // end of the bundle. That is why b.txt keeps its leading empty line, while the carriage return
    // in a.txt is dropped as in a file on disk.
    write_bytes("set.vfile",
                "//QVK::set_filename_relative\n"
                "//QVK::filename a.txt\n"
                "x = 1\r\n"
                "y\n"
                "//QVK::filename b.txt\n"
                "\n  kept as is");
    write_bytes("outside.txt", "not in the bundle");
    c_file::open_vfile_load(o_str("set.vfile"));
    ASSERT_TRUE(vfile_on);
    o_str text;
    EXPECT_EQ(file_read_text(text, "a.txt"), QVK_OK);
    EXPECT_STREQ(text.c_str(), "x = 1\ny\n");
    EXPECT_EQ(file_read_text(text, "b.txt"), QVK_OK);
    EXPECT_STREQ(text.c_str(), "\n  kept as is");
    print_probe probe;
    // The file exists on disk, but an open bundle is the only place searched.
    EXPECT_EQ(file_read_text(text, "outside.txt"), ERR_RMDIR);
    EXPECT_EQ(text.len, 0);
    EXPECT_TRUE(probe.has("\"outside.txt\" : don't exist"));
}

TEST_F(OStrFileTest, WritingIntoTheBundle)
{
    c_file::open_vfile_save(o_str("w.vfile"));
    ASSERT_TRUE(vfile_on);
    EXPECT_EQ(file_write_text(o_str("one\n"), "one.txt"), QVK_OK);
    EXPECT_EQ(file_write_text(o_str(), "empty.txt"), QVK_OK);
    EXPECT_EQ(file_write_text(o_str("three"), "three.txt"), QVK_OK);
    c_file::close_vfile();
    EXPECT_FALSE(fs::exists("one.txt"));
    // Contents follow their name lines unchanged: the empty file leaves nothing but its name line,
    // and no newline is added after "three".
    EXPECT_EQ(read_bytes("w.vfile"),
              "//QVK::set_filename_relative\n"
              "//QVK::filename one.txt\none\n"
              "//QVK::filename empty.txt\n"
              "//QVK::filename three.txt\nthree");
    // And back, file by file.
    c_file::open_vfile_load(o_str("w.vfile"));
    o_str text("junk");
    EXPECT_EQ(file_read_text(text, "one.txt"), QVK_OK);
    EXPECT_STREQ(text.c_str(), "one\n");
    EXPECT_EQ(file_read_text(text, "empty.txt"), QVK_OK);
    EXPECT_EQ(text.len, 0);
    EXPECT_EQ(file_read_text(text, "three.txt"), QVK_OK);
    EXPECT_STREQ(text.c_str(), "three");
}

TEST_F(OStrFileTest, WriteFailures)
{
    // This Linux device opens normally and then fails each write for lack of space, so the error
    // arises after the opening and the message must report 0 of the 5 characters.
    fs::create_symlink("/dev/full", "full.txt");
    {
        print_probe probe;
        EXPECT_EQ(file_write_text(o_str("hello"), "full.txt"), ERR_ANY);
        EXPECT_TRUE(probe.has("o_str::write_file() \"full.txt\" wrote only 0 character instead of 5."));
    }
    // A plain file standing where a folder is needed makes the opening fail for any user, which a
    // permission bit would not do for root.
    write_bytes("plain", "x");
    {
        print_probe probe;
        EXPECT_EQ(file_write_text(o_str("hello"), "plain/x.txt"), ERR_ANY);
        EXPECT_TRUE(probe.has("o_str::write_file() \"plain/x.txt\" can't open."));
    }
}
