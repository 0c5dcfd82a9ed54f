// Files opened under the system's rules and the file services around them.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "base/o_str.h"
#include "base/print_probe.h"
#include "files/dir.h"
#include "files/file.h"
#include "files/vfile.h"
#include "platform/file_block.h"
#include "temp_folder.h"

namespace fs = std::filesystem;
using files_test::read_bytes;
using files_test::temp_folder_test;
using files_test::write_bytes;

namespace {

// Exercises opening, sizes, dates, names, whole-file replacement and remembered failures against
// real files in a temporary folder. The tests use relative names, so they depend on that folder
// being current, with root_ as its absolute path. Messages are caught by a print_probe placed
// around the calls it watches, often in a block of its own so that one case can't satisfy the
// next. Modes such as use_filesystem, vfile_on, the log of open files and the record of write
// failures are shared by the whole process, so tests set or reset them around their checks. Pure
// name handling needs no folder and uses plain TEST.
class FileTest : public temp_folder_test {};

// Index of the first printed line holding the text, or -1.
int line_index(const print_probe& probe, const std::string& text)
{
    // The index lets a test compare the order of two messages, which has() can't show. With
    // several matches, the first one counts.
    std::vector<std::string> lines = probe.lines();
    for (size_t i = 0; i < lines.size(); i++)
        if (lines[i].find(text) != std::string::npos)
            return (int)i;
    return -1;
}

// Gives a file a fixed date so that tests don't depend on the clock. Access and modification time
// are both set, with zero nanoseconds, so the date is a whole number of seconds. A failing
// ASSERT_EQ leaves this helper but not the calling test, which goes on with the date unset.
void set_mtime(const char* name, time_t seconds)
{
    struct timespec times[2];
    times[0].tv_sec = seconds;
    times[0].tv_nsec = 0;
    times[1] = times[0];
    ASSERT_EQ(utimensat(AT_FDCWD, name, times, 0), 0);
}

}  // namespace

// ---------------------------------------------------------------------------
// Opening

TEST_F(FileTest, NilNamesNeverOpenAndSayNothing)
{
    // These files exist, so the nullptr below comes from the .nil ending and not from a missing
    // file.
    write_bytes("scene.nil", "x");
    write_bytes("scene.NIL", "x");
    for (const char* name : {"scene.nil", "scene.NIL", "dir/take.Nil", "missing.nIL"}) {
        for (const char* mode : {"rt", "rb", "wt", "wb"}) {
            print_probe probe;
            EXPECT_EQ(c_file::fopen_by_name(name, mode), nullptr) << name << " " << mode;
            EXPECT_TRUE(probe.quiet()) << name << " " << mode;
        }
    }
    // Opening for writing creates missing folders, so the absence of dir shows that the .nil check
    // comes before that step.
    EXPECT_FALSE(fs::exists("dir"));
    // A three-character name is an ordinary file.
    write_bytes("nil", "x");
    FILE* stream = c_file::fopen_by_name("nil", "rb");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(c_file::FCLOSE(stream), QVK_OK);
}

TEST_F(FileTest, OddModesAreReportedAndStillUsed)
{
    write_bytes("log.txt", "one");
    {
        print_probe probe;
        // The message is a warning and not a refusal: the mode still reaches the system as an
        // append, which the final text onetwo proves. A mode of one letter does not draw the
        // message about b or t.
        FILE* stream = c_file::fopen_by_name("log.txt", "a");
        ASSERT_NE(stream, nullptr);
        EXPECT_TRUE(probe.has("c_file::FOPEN() Quorvel file mode only start by r or w"));
        EXPECT_FALSE(probe.has("Quorvel file are only b or t"));
        fputs("two", stream);
        c_file::FCLOSE(stream);
        EXPECT_EQ(read_bytes("log.txt"), "onetwo");
    }
    {
        print_probe probe;
        // The first letter passes here, and the second, a plus sign, draws the other message.
        FILE* stream = c_file::fopen_by_name("log.txt", "r+");
        ASSERT_NE(stream, nullptr);
        EXPECT_TRUE(probe.has("c_file::FOPEN() Quorvel file are only b or t"));
        c_file::FCLOSE(stream);
    }
    {
        print_probe probe;
        FILE* stream = c_file::fopen_by_name("log.txt", "rt");
        ASSERT_NE(stream, nullptr);
        EXPECT_TRUE(probe.quiet());
        c_file::FCLOSE(stream);
    }
}

TEST_F(FileTest, WritingCreatesTheMissingFolders)
{
    // Neither out nor out/sub exists yet, so the open has to create the whole chain of folders and
    // not just the last one.
    FILE* stream = c_file::FOPEN(o_str("out/sub/file.txt"), "wt");
    ASSERT_NE(stream, nullptr);
    fputs("content", stream);
    EXPECT_EQ(c_file::FCLOSE(stream), QVK_OK);
    EXPECT_TRUE(fs::is_directory("out/sub"));
    EXPECT_EQ(read_bytes("out/sub/file.txt"), "content");
    // Backslashes separate folders too.
    stream = c_file::fopen_by_name("win\\dir\\f.bin", "wb");
    ASSERT_NE(stream, nullptr);
    c_file::FCLOSE(stream);
    // Looking the file up with forward slashes shows that the backslashes became separators and
    // were not kept as characters of one long name.
    EXPECT_TRUE(fs::exists("win/dir/f.bin"));
}

TEST_F(FileTest, ReadingAMissingFileReportsTheFolderAndTheError)
{
    // The report prints the default folder, so it is set to a known path first.
    ASSERT_EQ(c_dir::set_def(root_.c_str(), false), QVK_OK);
    print_probe probe;
    EXPECT_EQ(c_file::fopen_by_name("missing.txt", "rt"), nullptr);
    int folder = line_index(probe, "Default directory is " + root_);
    int error = line_index(probe, "can't fopen( \"missing.txt\", \"rt\" ) : No such file or directory");
    // Both indexes are checked before they are compared, because a missing folder line would give
    // -1 and still count as less than the error's index.
    ASSERT_GE(folder, 0);
    ASSERT_GE(error, 0);
    EXPECT_LT(folder, error);
    EXPECT_FALSE(fs::exists("missing.txt"));
}

// A folder is no file: it never opens for reading (its "size" on some file
// systems is a stream position of 2^63), by either way of opening.
TEST_F(FileTest, AFolderNeverOpensForReading)
{
    ASSERT_EQ(c_dir::set_def(root_.c_str(), false), QVK_OK);
    fs::create_directories("a_folder");
    for (const char* mode : {"rb", "rt"}) {
        print_probe probe;
        // On Linux, fopen() in a read mode succeeds on a folder and only the later reads fail, so
        // FOPEN has to detect the folder itself to return nullptr with this text.
        EXPECT_EQ(c_file::fopen_by_name("a_folder", mode), nullptr) << mode;
        EXPECT_TRUE(probe.has(std::string("can't fopen( \"a_folder\", \"") + mode + "\" ) : Is a directory")) << mode;
    }
    // Cleared so that the EISDIR checked below comes from this call and is not left over from the
    // loop above.
    errno = 0;
    EXPECT_EQ(system_file_open_sequential("a_folder"), -1);
    EXPECT_EQ(errno, EISDIR);
}

TEST_F(FileTest, WritingUnderAFileFails)
{
    // A file named plain blocks a folder of that name. Both the failed folder step and the failed
    // open are reported.
    write_bytes("plain", "x");
    print_probe probe;
    EXPECT_EQ(c_file::fopen_by_name("plain/inside.txt", "wt"), nullptr);
    EXPECT_TRUE(probe.has("c_file::FOPEN() can't create dir plain"));
    EXPECT_TRUE(probe.has("can't fopen( \"plain/inside.txt\", \"wt\" )"));
}

// A file without a folder in its name that can't be written (a folder holds
// its name here; a read-only current folder does the same): no folder is
// made up, and no line names an empty one.
TEST_F(FileTest, WritingABareNameThatFailsNamesNoEmptyFolder)
{
    fs::create_directory("taken");
    print_probe probe;
    EXPECT_EQ(c_file::fopen_by_name("taken", "wt"), nullptr);
    EXPECT_TRUE(probe.has("can't fopen( \"taken\", \"wt\" )"));
    for (const std::string& line : probe.lines()) {
        EXPECT_EQ(line.find("empty directory name"), std::string::npos) << line;
        const size_t at = line.find("can't create dir");
        if (at != std::string::npos) {
            // The text "can't create dir" is 16 characters long, so the search starts right behind
            // it. Finding nothing but spaces and a line end there would mean that the line names
            // an empty folder.
            EXPECT_NE(line.find_first_not_of(" \n", at + 16), std::string::npos) << line;
        }
    }
}

TEST_F(FileTest, OpenFilesLogHoldsAbsoluteNames)
{
    ASSERT_EQ(c_dir::set_def(root_.c_str(), false), QVK_OK);
    // The log opens while root_ is current and therefore lands there. The current folder is sub by
    // the time it is read back, which is why the read goes through at().
    c_file::log_open();
    ASSERT_NE(log_file_open, nullptr);
    // The log writes names with backslashes, so the expected text is built from a converted copy
    // of root_.
    std::string windows_root = root_;
    for (char& c : windows_root)
        if (c == '/')
            c = '\\';

    FILE* stream = c_file::fopen_by_name("x.txt", "wt");
    ASSERT_NE(stream, nullptr);
    c_file::FCLOSE(stream);
    fs::create_directory("sub");
    ASSERT_EQ(c_dir::change(at("sub").c_str(), false), QVK_OK);
    // The relative name now belongs to sub, so the log has to use the folder current at the time
    // of this open and not the one current when the log was started.
    stream = c_file::fopen_by_name("y.txt", "wt");
    ASSERT_NE(stream, nullptr);
    c_file::FCLOSE(stream);
    // A name with a drive letter counts as absolute: its slashes are converted, but no folder is
    // put in front of it.
    stream = c_file::fopen_by_name("C:/data/x.txt", "wt");
    ASSERT_NE(stream, nullptr);
    c_file::FCLOSE(stream);
    stream = c_file::fopen_by_name(at("abs.txt").c_str(), "wt");
    ASSERT_NE(stream, nullptr);
    c_file::FCLOSE(stream);
    // A file that does not open is not logged.
    EXPECT_EQ(c_file::fopen_by_name("nothing.txt", "rt"), nullptr);
    // The log is closed before it is read, so that its lines are complete on disk. Closing also
    // sets log_file_open back to nullptr.
    c_file::log_close();
    EXPECT_EQ(log_file_open, nullptr);

    std::string expected = windows_root + "\\x.txt\n" + windows_root + "\\sub\\y.txt\n" + "C:\\data\\x.txt\n" +
                           windows_root + "\\abs.txt\n";
    EXPECT_EQ(read_bytes(at(LOG_FILE_OPEN_NAME)), expected);
}

TEST_F(FileTest, LogThatCannotOpenIsReported)
{
    // A folder under the log's name makes the open fail, and log_file_open must then stay nullptr.
    fs::create_directory(LOG_FILE_OPEN_NAME);
    print_probe probe;
    c_file::log_open();
    EXPECT_EQ(log_file_open, nullptr);
    EXPECT_TRUE(probe.has("Can't open file : log_file_open.txt"));
}

// ---------------------------------------------------------------------------
// Blocks, sizes and dates

TEST_F(FileTest, BlockReadsAndWrites)
{
    FILE* stream = c_file::fopen_by_name("block.bin", "wb");
    ASSERT_NE(stream, nullptr);
    const char data[] = "0123456789";
    EXPECT_EQ(c_file::FWRITE(data, 10, stream), QVK_OK);
    // Zero bytes to write is a success, not a short write.
    EXPECT_EQ(c_file::FWRITE(data, 0, stream), QVK_OK);
    c_file::FCLOSE(stream);

    stream = c_file::fopen_by_name("block.bin", "rb");
    ASSERT_NE(stream, nullptr);
    char buffer[16] = {};
    EXPECT_EQ(c_file::FREAD(buffer, 4, stream), QVK_OK);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    {
        print_probe probe;
        // Four of the ten bytes are already read, so six are left. Asking for ten is an error even
        // though part of the block could be delivered.
        EXPECT_EQ(c_file::FREAD(buffer, 10, stream), ERR_FREAD);
        EXPECT_TRUE(probe.has("c_file::FREAD error"));
    }
    {
        print_probe probe;
        // A null buffer gives the same code and message as a short read.
        EXPECT_EQ(c_file::FREAD(nullptr, 1, stream), ERR_FREAD);
        EXPECT_TRUE(probe.has("c_file::FREAD error"));
    }
    {
        print_probe probe;
        // The stream was opened with rb, so nothing can be written to it.
        EXPECT_EQ(c_file::FWRITE(data, 4, stream), ERR_FWRITE);
        EXPECT_TRUE(probe.has("IMG : c_file::FWRITE error"));
    }
    c_file::FCLOSE(stream);
    // A null stream is accepted and answered with ERR_ANY.
    EXPECT_EQ(c_file::FCLOSE(nullptr), ERR_ANY);
}

TEST_F(FileTest, SizesAndDates)
{
    write_bytes("sized.bin", std::string(1234, 'z'));
    set_mtime("sized.bin", 1600000000);
    // use_filesystem switches between two ways of asking for the same facts. Both must agree on
    // the size and the date, and both give 0 as the date of a missing file.
    for (bool filesystem : {false, true}) {
        use_filesystem = filesystem;
        EXPECT_EQ(c_file::get_size("sized.bin"), 1234) << filesystem;
        EXPECT_EQ(c_file::get_mdate("sized.bin"), 1600000000) << filesystem;
        EXPECT_EQ(c_file::get_mdate("missing.bin"), 0) << filesystem;
        FILE* stream = c_file::fopen_by_name("sized.bin", "rb");
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(c_file::get_size(stream), 1234);
        EXPECT_EQ(c_file::get_mdate(stream), 1600000000);
        c_file::FCLOSE(stream);
    }
    // A missing file has the size -1, because 0 is the size of an empty one. The two modes return
    // the same value but word their messages differently, so each is checked by itself.
    use_filesystem = false;
    {
        print_probe probe;
        EXPECT_EQ(c_file::get_size("missing.bin"), -1);
        EXPECT_TRUE(probe.has("c_file::get_size() can stat this file : missing.bin"));
    }
    use_filesystem = true;
    {
        print_probe probe;
        EXPECT_EQ(c_file::get_size("missing.bin"), -1);
        EXPECT_TRUE(probe.has("c_file::get_size() on file missing.bin failed with error"));
    }
    {
        print_probe probe;
        // The cast selects the overload that takes a stream.
        EXPECT_EQ(c_file::get_size((FILE*)nullptr), -1);
        EXPECT_TRUE(probe.has("Bad file handle for c_file::get_size()"));
    }
}

TEST_F(FileTest, SizesAndDatesInVirtualFileMode)
{
    write_bytes("sized.bin", "abc");
    // The stream is opened before vfile_on is set, so that just the size and date calls run in
    // virtual file mode.
    FILE* stream = c_file::fopen_by_name("sized.bin", "rb");
    ASSERT_NE(stream, nullptr);
    vfile_on = true;
    print_probe probe;
    // The file holds three bytes, yet neither call reports them: the stream form gives 0 and the
    // name form -1. Each prints its own line, hence the count of 2.
    EXPECT_EQ(c_file::get_size(stream), 0);
    EXPECT_EQ(c_file::get_size("sized.bin"), -1);
    EXPECT_EQ(probe.count("c_file::get_size() when in vfile mode"), 2);
    EXPECT_EQ(c_file::get_mdate(stream), 0);
    EXPECT_EQ(c_file::get_mdate("sized.bin"), 0);
    EXPECT_EQ(probe.count("c_file::get_mdate() when in vfile mode"), 2);
    // Between setting the switch and clearing it there are EXPECT checks but no ASSERT, so a
    // failed check can't leave the test with the mode still on.
    vfile_on = false;
    c_file::FCLOSE(stream);
}

TEST_F(FileTest, TimeChangeDetection)
{
    using clock = std::chrono::steady_clock;
    write_bytes("watched.txt", "x");
    set_mtime("watched.txt", 1600000000);
    o_str name("watched.txt");
    // The caller keeps the last date seen and is_time_changed() updates it. Starting from 0, the
    // file's date of 1600000000 differs, so the first call reports a change.
    INT64 stored = 0;

    auto start = clock::now();
    EXPECT_TRUE(c_file::is_time_changed(name, stored));
    // This change must take at least 100 ms to report. The return from the missing state further
    // down must take less, so the two paths are told apart by time.
    EXPECT_GE(clock::now() - start, std::chrono::milliseconds(100));
    EXPECT_EQ(stored, 1600000000);
    // The first call stored the date, so asking again without touching the file finds no
    // difference.
    EXPECT_FALSE(c_file::is_time_changed(name, stored));

    set_mtime("watched.txt", 1600000100);
    EXPECT_TRUE(c_file::is_time_changed(name, stored));
    EXPECT_EQ(stored, 1600000100);

    fs::remove("watched.txt");
    // The value -42 marks a file that is missing. The second pass starts with -42 already stored
    // and still gets true and the message, so a missing file counts as changed on each call until
    // it is back.
    for (int i = 0; i < 2; i++) {
        print_probe probe;
        EXPECT_TRUE(c_file::is_time_changed(name, stored));
        EXPECT_EQ(stored, -42);
        EXPECT_TRUE(probe.has("c_file::is_time_changed() can't find file watched.txt"));
    }
    // Back again after being missing: a change, without the wait.
    write_bytes("watched.txt", "y");
    set_mtime("watched.txt", 1600000200);
    // Taken again after the file is written and dated, so that the limit below measures the call
    // alone.
    start = clock::now();
    EXPECT_TRUE(c_file::is_time_changed(name, stored));
    EXPECT_LT(clock::now() - start, std::chrono::milliseconds(100));
    EXPECT_EQ(stored, 1600000200);
}

// ---------------------------------------------------------------------------
// Existence and names

TEST_F(FileTest, Existence)
{
    fs::create_directory("folder");
    write_bytes("file.txt", "x");
    write_bytes("take.nil", "x");
    // Each row holds the is_exist_low() answer for both settings of use_filesystem, then the
    // answers of is_exist() and is_dir(). The folder is seen by the low check just when
    // use_filesystem is on. The file take.nil passes the low check in both modes, but is_exist()
    // denies it because of its ending.
    struct {
        const char* name;
        bool low_runtime;
        bool low_filesystem;
        bool exist;
        bool dir;
    } cases[] = {
        {"folder", false, true, false, true},
        {"file.txt", true, true, true, false},
        {"take.nil", true, true, false, false},
        {"missing", false, false, false, false},
    };
    for (auto& one : cases) {
        use_filesystem = false;
        EXPECT_EQ(c_file::is_exist_low(one.name), one.low_runtime) << one.name;
        EXPECT_EQ(c_file::is_exist(one.name), one.exist && one.low_runtime) << one.name;
        EXPECT_EQ(c_file::is_dir(one.name), one.dir) << one.name;
        use_filesystem = true;
        EXPECT_EQ(c_file::is_exist_low(one.name), one.low_filesystem) << one.name;
    }
    EXPECT_FALSE(c_file::is_exist(nullptr));
    EXPECT_FALSE(c_file::is_exist_low(nullptr));
    // The name alone decides: no file a/b.NiL was created. Without a dot, nil is no extension.
    EXPECT_TRUE(c_file::is_nil(o_str("a/b.NiL")));
    EXPECT_FALSE(c_file::is_nil(o_str("nil")));
}

TEST_F(FileTest, ExistWithPrefix)
{
    fs::create_directory("sub");
    write_bytes("img_001.png", "x");
    write_bytes("sub/shot_9.tga", "x");
    // The prefix is compared inside the folder given with it: sub/shot finds sub/shot_9.tga, while
    // sub/img finds nothing although img_001.png lies one level up. A full name is a prefix of
    // itself, and a missing folder gives false.
    struct {
        const char* name;
        bool found;
    } cases[] = {
        {"img_", true}, {"img_001.png", true}, {"img_002", false}, {"sub/shot", true},
        {"sub/img", false}, {"zzz", false}, {"nofolder/a", false},
    };
    for (auto& one : cases)
        EXPECT_EQ(c_file::exist_with_prefix(o_str(one.name)), one.found) << one.name;
}

TEST_F(FileTest, NotFoundLines)
{
    // Called before the probe exists, so that nothing it may print can count among the three lines
    // expected below.
    c_dir::getcwd();
    print_probe probe;
    c_file::print_not_found("some::reader", "lost.txt");
    std::vector<std::string> lines = probe.lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("in some::reader()"), std::string::npos);
    EXPECT_NE(lines[1].find(root_ + " is the cur dir"), std::string::npos);
    EXPECT_NE(lines[2].find("\"lost.txt\" : don't exist"), std::string::npos);
}

TEST_F(FileTest, ByteOrderMarks)
{
    // The two-byte marks give 2 and 3, the three-byte mark gives 1, and everything else here gives
    // 0. A mark cut short, such as the first two bytes of the three-byte one, counts as none, and
    // so does an empty file.
    struct {
        std::string bytes;
        INT32 kind;
    } cases[] = {
        {"\xFF\xFE", 2},         {"\xFF\xFEz", 2},  {"\xFE\xFF", 3}, {"\xEF\xBB\xBF", 1},
        {"\xEF\xBB\xBFtext", 1}, {"\xEF\xBB", 0},   {"abc", 0},      {"", 0},
        {"\xFF", 0},
    };
    for (auto& one : cases) {
        write_bytes("bom.txt", one.bytes);
        FILE* stream = c_file::fopen_by_name("bom.txt", "rb");
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(c_file::detect_bom(stream), one.kind);
        // The position is back at 0 even when a mark was found, so a caller that reads on meets
        // the mark's bytes and has to skip them itself.
        EXPECT_EQ(ftell(stream), 0);
        c_file::FCLOSE(stream);
    }
    EXPECT_EQ(c_file::detect_bom(nullptr), 0);
}

TEST_F(FileTest, StrerrorGivesTheSystemText)
{
    EXPECT_STREQ(c_file::strerror(ENOENT), "No such file or directory");
}

// ---------------------------------------------------------------------------
// Window placement

TEST_F(FileTest, WindowPlacementRoundTrip)
{
    unsigned char record[WIN_POS_RECORD_SIZE];
    // The bytes run 1, 8, 15 and so on. As neighbours differ, a record saved or loaded with its
    // bytes shifted would not compare equal.
    for (int i = 0; i < WIN_POS_RECORD_SIZE; i++)
        record[i] = (unsigned char)(i * 7 + 1);
    EXPECT_EQ(c_file::save_win_pos(record), QVK_OK);
    // The file holds the raw record with nothing before or after it.
    EXPECT_EQ(read_bytes(WIN_POS_FILE_NAME), std::string((const char*)record, WIN_POS_RECORD_SIZE));
    unsigned char loaded[WIN_POS_RECORD_SIZE] = {};
    EXPECT_EQ(c_file::load_win_pos(loaded), QVK_OK);
    EXPECT_EQ(memcmp(loaded, record, WIN_POS_RECORD_SIZE), 0);
}

TEST_F(FileTest, WindowPlacementFailures)
{
    unsigned char record[WIN_POS_RECORD_SIZE] = {};
    EXPECT_EQ(c_file::load_win_pos(record), ERR_FOPEN);
    // These 43 bytes are fewer than a whole record, so the open succeeds and the read fails.
    write_bytes(WIN_POS_FILE_NAME, std::string(43, 'x'));
    EXPECT_EQ(c_file::load_win_pos(record), ERR_FREAD);
    // A device that takes nothing: the short write is seen.
    fs::remove(WIN_POS_FILE_NAME);
    // On Linux, /dev/full can be opened but refuses the data with a full disk error. A buffered
    // stream may show this no earlier than its flush or close, so checking the count from the
    // write alone would not be enough.
    fs::create_symlink("/dev/full", WIN_POS_FILE_NAME);
    EXPECT_EQ(c_file::save_win_pos(record), ERR_FWRITE);
    fs::remove(WIN_POS_FILE_NAME);
    // With a folder in its place, the save fails one step earlier, at the open.
    fs::create_directory(WIN_POS_FILE_NAME);
    EXPECT_EQ(c_file::save_win_pos(record), ERR_FOPEN);
}

// ---------------------------------------------------------------------------
// File names in zero-terminated texts

TEST(FileNameTest, ReplaceExtension)
{
    // The last dot of the whole text decides, even when a slash follows it: a.b/c becomes a.png.
    // The dots at the start of ../a/b and .hidden are not taken for an extension, so both names
    // get .png added at the end.
    struct {
        const char* source;
        const char* extension;
        const char* result;
    } cases[] = {
        {"../a/b", "png", "../a/b.png"}, {"a.b/c", "png", "a.png"},     {"img.tga", "png", "img.png"},
        {".hidden", "png", ".hidden.png"}, {"./x.y.z", "png", "./x.y.png"}, {"noext", "txt", "noext.txt"},
        {"..", "png", "...png"},
    };
    for (auto& one : cases) {
        char buffer[64];
        EXPECT_EQ(fname::cpy_and_replace_ext(buffer, one.source, one.extension), 0);
        EXPECT_STREQ(buffer, one.result) << one.source;
        // In place.
        strcpy(buffer, one.source);
        // Source and destination may be the same buffer, so the function must not need source
        // characters that it has already overwritten.
        fname::cpy_and_replace_ext(buffer, buffer, one.extension);
        EXPECT_STREQ(buffer, one.result) << one.source;
    }
    print_probe probe;
    char buffer[8];
    EXPECT_EQ(fname::cpy_and_replace_ext(buffer, nullptr, "x"), -1);
    EXPECT_TRUE(probe.has("fname::cpy_and_replace_ext() received a NULL pointer"));
}

TEST(FileNameTest, HaveExtension)
{
    // Here a dot counts only in the last part of the path, after a slash of either kind, so a.b/c
    // has no extension, unlike in cpy_and_replace_ext(). A dot that opens that part is no
    // extension either (.hidden), but one that ends it is (file.).
    struct {
        const char* name;
        bool result;
    } cases[] = {
        {"a/b.c", true}, {"a.b/c", false}, {"./x", false},  {"../x.y", true},   {"", false},
        {".hidden", false}, {"a\\b.c", true}, {"a.b\\c", false}, {"file.", true},
    };
    for (auto& one : cases)
        EXPECT_EQ(fname::have_ext(one.name), one.result) << one.name;
    print_probe probe;
    EXPECT_FALSE(fname::have_ext(nullptr));
    EXPECT_TRUE(probe.has("fname::have_ext() received a NULL pointer"));
}

TEST(FileNameTest, AddMotionCaptureExtension)
{
    char buffer[64];
    EXPECT_EQ(fname::add_ext(buffer, "take"), 0);
    EXPECT_STREQ(buffer, "take.mocap.wux");
    strcpy(buffer, "dir/take");
    // The name grows in place by the ten characters of .mocap.wux, so the caller's buffer must
    // have room for them and the closing zero.
    EXPECT_EQ(fname::add_ext(buffer, buffer), 0);
    EXPECT_STREQ(buffer, "dir/take.mocap.wux");
    print_probe probe;
    EXPECT_EQ(fname::add_ext(nullptr, "x"), -1);
    EXPECT_TRUE(probe.has("fname::add_ext() received a NULL pointer"));
}

TEST(FileNameTest, RelativeNames)
{
    // The base is matched without regard to letter case and with either slash. Dx/a starts with D,
    // but the match ends inside a folder name, so the name is kept whole and a message is printed.
    // E/a does not match at all and is kept silently, as is any name here when the base is empty
    // or null.
    struct {
        const char* name;
        const char* base;
        const char* result;
        bool message;
    } cases[] = {
        {"D/sub/a.txt", "D", "sub/a.txt", false}, {"d/SUB/a.txt", "D/sub", "a.txt", false},
        {"D\\a.txt", "D", "a.txt", false},        {"D", "D", "", false},
        {"Dx/a", "D", "Dx/a", true},              {"E/a", "D", "E/a", false},
        {"D/a", "", "D/a", false},                {"D/a", nullptr, "D/a", false},
    };
    for (auto& one : cases) {
        char buffer[64];
        print_probe probe;
        EXPECT_EQ(fname::cpy_fname_relative(buffer, one.name, one.base), 0);
        EXPECT_STREQ(buffer, one.result) << one.name;
        // The copying form and the form that returns a pointer must agree on each row.
        EXPECT_STREQ(get_relative_common(one.name, one.base), one.result) << one.name;
        EXPECT_EQ(probe.has("get_relative_common() name compare but not a dir at the end in D"), one.message)
            << one.name;
    }
    // The junk shows that a null name empties the buffer and still counts as success, while a null
    // destination gives -3.
    char buffer[8] = "junk";
    EXPECT_EQ(fname::cpy_fname_relative(buffer, nullptr, "D"), 0);
    EXPECT_STREQ(buffer, "");
    print_probe probe;
    EXPECT_EQ(fname::cpy_fname_relative(nullptr, "a", "D"), -3);
    EXPECT_TRUE(probe.has("fname::cpy_fname_relative() received a destination NULL pointer"));
}

TEST(FileNameTest, FolderNameAndExtensionParts)
{
    struct {
        const char* name;
        const char* dir;
        const char* ext;
        const char* file;
        const char* pure_start;
        // Length from the start of the last part to the last dot, or to the end when there is no
        // dot. The dot is looked for in the whole path: in dir.x/file the last part starts at 6
        // and the dot is at 3, so the length is 3 - 6 = -3. A caller must be ready for a negative
        // value.
        INT32 pure_length;
    } cases[] = {
        {"a/b/c.txt", "a/b", "txt", "c.txt", "c.txt", 1},
        {"c.txt", "", "txt", "c.txt", "c.txt", 1},
        {"a\\b", "a", nullptr, "b", "b", 1},
        {"dir.x/file", "dir.x", "x/file", "file", "file", -3},
        {"a.b/c", "a.b", "b/c", "c", "c", -3},
        {"plain", "", nullptr, "plain", "plain", 5},
    };
    for (auto& one : cases) {
        char buffer[64];
        EXPECT_EQ(fname::cpy_dir(buffer, one.name), 0);
        EXPECT_STREQ(buffer, one.dir) << one.name;
        // This too goes by the last dot of the whole path, so dir.x/file gives x/file. Without a
        // dot the result is nullptr and not an empty text.
        C_PCHAR ext = fname::get_ext(one.name);
        if (one.ext)
            EXPECT_STREQ(ext, one.ext) << one.name;
        else
            EXPECT_EQ(ext, nullptr) << one.name;
        EXPECT_STREQ(fname::get_name(one.name), one.file) << one.name;
        C_PCHAR start = nullptr;
        INT32 length = 0;
        EXPECT_EQ(fname::get_name_pure(one.name, start, length), 0);
        EXPECT_STREQ(start, one.pure_start) << one.name;
        EXPECT_EQ(length, one.pure_length) << one.name;
    }
    // The junk shows that cpy_dir() empties the destination even when it fails on a null name.
    char buffer[8] = "junk";
    {
        print_probe probe;
        EXPECT_EQ(fname::cpy_dir(buffer, nullptr), -1);
        EXPECT_STREQ(buffer, "");
        EXPECT_TRUE(probe.has("fname::cpy_dir() received a NULL fname pointer"));
    }
    {
        print_probe probe;
        EXPECT_EQ(fname::cpy_dir(nullptr, "a/b"), -1);
        EXPECT_TRUE(probe.has("fname::cpy_dir() received a NULL dst pointer"));
    }
    EXPECT_EQ(fname::get_ext(nullptr), nullptr);
    EXPECT_EQ(fname::get_name(nullptr), nullptr);
}

TEST(FileNameTest, NilExtension)
{
    // Just the last extension counts, in any letter case, so a.nil.txt is not nil. A name that is
    // nothing but .nil counts as nil, although have_ext() sees no extension in a name like
    // .hidden.
    struct {
        const char* name;
        bool nil;
    } cases[] = {
        {"a.nil", true}, {"a.NIL", true}, {"a.NiL", true}, {"a.nil.txt", false},
        {"nil", false},  {"a.nil2", false}, {".nil", true},
    };
    for (auto& one : cases)
        EXPECT_EQ(fname::is_ext_nil(one.name), one.nil) << one.name;
    EXPECT_FALSE(fname::is_ext_nil(nullptr));
}

TEST(FileNameTest, NumberedNames)
{
    // The number is the run of digits right before the extension. The width is the length of that
    // run when it starts with a zero, and otherwise 0: img_0042 gives 42 with width 4, img42 gives
    // 42 with width 0. With no digits at all, both are 0. Digits inside a folder name stay in the
    // stem.
    struct {
        const char* name;
        const char* stem;
        INT32 number;
        INT32 width;
        const char* extension;
    } cases[] = {
        {"img_0042.tga", "img_", 42, 4, "tga"}, {"img42.tga", "img", 42, 0, "tga"},
        {"img.tga", "img", 0, 0, "tga"},        {"dir/shot_007", "dir/shot_", 7, 3, ""},
        {"0000.png", "", 0, 4, "png"},          {"a/b.c/frame10.exr", "a/b.c/frame", 10, 0, "exr"},
    };
    for (auto& one : cases) {
        // The results start as junk and -5, so a value the function forgets to write is noticed,
        // above all where an empty text or a 0 is expected.
        o_str stem("junk"), extension("junk");
        INT32 number = -5, width = -5;
        fname_split_numbered(one.name, stem, number, width, extension);
        EXPECT_STREQ(stem.c_str(), one.stem) << one.name;
        EXPECT_EQ(stem.line_count, 0) << one.name;
        EXPECT_EQ(number, one.number) << one.name;
        EXPECT_EQ(width, one.width) << one.name;
        EXPECT_STREQ(extension.c_str(), one.extension) << one.name;
        // A name with its number and extension is put back together whole.
        if (one.extension[0] && (one.width > 0 || one.number > 0)) {
            // Rows without digits or without an extension are left out, as they have no number or
            // no ending to put back. For the others the width is what restores the zeros: 42 alone
            // could not tell img_0042 from img_42.
            o_str rebuilt;
            rebuilt.set_fname_numbered(stem, (UINT32)number, width, extension.c_str());
            EXPECT_STREQ(rebuilt.c_str(), one.name);
        }
    }
    // A run of digits longer than the digit buffer stays inside it.
    std::string long_name = "x" + std::string(80, '1') + ".dat";
    o_str stem, extension;
    INT32 number = 0, width = 0;
    fname_split_numbered(long_name.c_str(), stem, number, width, extension);
    // Of the 80 digits, the last 63 are taken as the number and the first 17 stay in the stem
    // behind the x, which makes 18 characters. The number itself is not checked, since that many
    // digits don't fit an INT32.
    EXPECT_EQ(stem.len, 1 + 80 - 63);
    EXPECT_STREQ(extension.c_str(), "dat");
}

TEST(FileNameTest, PutNumberedNamesTogether)
{
    // The width is a minimum and not a limit: 7 with width 3 gives 007, while 42 with width 1
    // stays 42. The extension may come with or without its dot and gets a single one either way.
    // The number 4000000000 fits a UINT32 but not an INT32, so passing it through a signed type
    // would spoil the name.
    struct {
        const char* stem;
        UINT32 number;
        INT32 width;
        const char* extension;
        const char* result;
    } cases[] = {
        {"img_", 42, 4, "tga", "img_0042.tga"}, {"img_", 42, 0, "tga", "img_42.tga"},
        {"img_", 42, 1, ".png", "img_42.png"},  {"", 7, 3, "exr", "007.exr"},
        {"f", 4000000000u, 0, "x", "f4000000000.x"},
    };
    for (auto& one : cases) {
        o_str name;
        name.set_fname_numbered(o_str(one.stem), one.number, one.width, one.extension);
        EXPECT_STREQ(name.c_str(), one.result);
    }
    o_str self("shot_");
    // The stem is the very string being written, so its text must not be lost before it has been
    // used.
    self.set_fname_numbered(self, 9, 2, "jpg");
    EXPECT_STREQ(self.c_str(), "shot_09.jpg");
}

// ---------------------------------------------------------------------------
// Files written whole or not at all

namespace {

// The folder's entries other than the given ones (temporary files left behind).
std::vector<std::string> entries_besides(const std::string& folder, const std::vector<std::string>& known)
{
    std::vector<std::string> left;
    // Entries are compared by bare name and subfolders are not entered, so a folder that a test
    // made must itself be listed in known.
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (std::find(known.begin(), known.end(), name) == known.end())
            left.push_back(name);
    }
    return left;
}

}  // namespace

// A complete write replaces the file (its permissions kept, a link staying a
// link to the new content); a failed one leaves the old content; neither
// leaves a temporary file; a missing folder is made.
TEST_F(FileTest, AReplacementTakesThePlaceOnlyWhenComplete)
{
    // The flag ok goes to replace_close() as the caller's verdict: true puts the new text in
    // place, false drops it. The dropped row writes its text all the same, so finding old
    // afterwards shows that data already written is discarded.
    struct replace_case {
        const char* name;
        bool ok;
        const char* expected;
    };
    const replace_case cases[] = {
        {"kept.txt", false, "old"},
        {"replaced.txt", true, "new"},
        {"link.txt", true, "new"},
        {"sub/made.txt", true, "new"},
    };
    write_bytes("kept.txt", "old");
    write_bytes("replaced.txt", "old");
    // A newly created file would hardly get the mode 0604 by itself, so finding it at the end
    // shows that the permissions were carried over from the old file.
    ASSERT_EQ(::chmod("replaced.txt", 0604), 0);
    write_bytes("target.txt", "old");
    fs::create_symlink("target.txt", "link.txt");
    for (const replace_case& c : cases) {
        SCOPED_TRACE(c.name);
        c_file::replacement r;
        FILE* stream = c_file::replace_open(c.name, "wt", r);
        ASSERT_NE(stream, nullptr);
        std::fputs("new", stream);
        // Without this flush, the check below could find old merely because the new text was still
        // waiting in the stream's buffer.
        std::fflush(stream);
        // Until the close, the file holds what it held.
        if (std::string(c.name) != "sub/made.txt") {
            EXPECT_EQ(read_bytes(c.name), "old");
        }
        // Dropping the new text on request also returns ERR_ANY, so QVK_OK tells the caller that
        // the file really was replaced.
        EXPECT_EQ(c_file::replace_close(r, c.ok), c.ok ? QVK_OK : ERR_ANY);
        EXPECT_EQ(read_bytes(c.name), c.expected);
    }
    // The word struct is needed because stat names both a type and a function.
    struct ::stat record {};
    ASSERT_EQ(::stat("replaced.txt", &record), 0);
    EXPECT_EQ(record.st_mode & 0777, 0604u);
    EXPECT_TRUE(fs::is_symlink("link.txt"));
    // The new text must reach the file behind the link. Putting a new file in the place of the
    // link would leave old here.
    EXPECT_EQ(read_bytes("target.txt"), "new");
    EXPECT_TRUE(entries_besides(root_, {"kept.txt", "replaced.txt", "target.txt", "link.txt", "sub"}).empty());
    EXPECT_TRUE(entries_besides(root_ + "/sub", {"made.txt"}).empty());
}

// A file that can't be replaced (a folder stands in its place) stays, with
// a line naming it; the temporary file goes.
TEST_F(FileTest, AReplacementThatCanNotTakeThePlaceIsRemoved)
{
    fs::create_directory("folder.txt");
    c_file::replacement r;
    // The open succeeds although a folder holds the name, because the text first goes to a
    // temporary file. The conflict shows up at the close.
    FILE* stream = c_file::replace_open("folder.txt", "wt", r);
    ASSERT_NE(stream, nullptr);
    std::fputs("new", stream);
    print_probe probe;
    EXPECT_EQ(c_file::replace_close(r, true), ERR_ANY);
    // Named whole, whatever the folder current later.
    EXPECT_TRUE(probe.has("c_file::replace_close() can't replace " + root_ + "/folder.txt : "));
    EXPECT_TRUE(fs::is_directory("folder.txt"));
    EXPECT_TRUE(entries_besides(root_, {"folder.txt"}).empty());
}

// Every file that could not be written is noted once, under the name the
// caller gave (not the temporary copy's), in the order met: an open under a
// file, a replacement a folder stands in the way of, a name holding a
// control character, a file noted twice. A reset empties the record.
TEST_F(FileTest, WriteFailuresAreNotedOnceEachInOrder)
{
    write_bytes("plain", "x");
    fs::create_directory("folder.txt");
    // The record is shared with earlier failed writes in the same process, so it is emptied here
    // for the count to start from 0.
    c_file::write_failures_reset();
    print_probe probe;
    EXPECT_EQ(c_file::fopen_by_name("plain/inside.txt", "wt"), nullptr);
    c_file::replacement r;
    FILE* stream = c_file::replace_open("folder.txt", "wt", r);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(c_file::replace_close(r, true), ERR_ANY);
    // A name with a control character is refused at the open already, so there is no stream and no
    // replace_close() to call.
    EXPECT_EQ(c_file::replace_open("bad\n}.txt", "wt", r), nullptr);
    // The same name fails a second time and must not raise the count. The three entries are
    // plain/inside.txt, folder.txt and the name with the line feed.
    EXPECT_EQ(c_file::fopen_by_name("plain/inside.txt", "wt"), nullptr);
    // A read that fails is no write failure.
    EXPECT_EQ(c_file::fopen_by_name("missing.txt", "rt"), nullptr);
    EXPECT_EQ(c_file::write_failures_count(), 3);
    // Kept whole: the folder the test runs in, then the name.
    EXPECT_EQ(c_file::write_failures_first(), root_ + "/plain/inside.txt");
    EXPECT_TRUE(probe.has("c_file::FOPEN() \"bad?}.txt.~"));
    EXPECT_TRUE(probe.has("is not written: the name holds a control character"));
    // The count stays at 3 because replace_open() has already noted this name as the caller gave
    // it. Had it noted the temporary name, this call would add a fourth entry.
    c_file::write_failure_note("bad\n}.txt");
    EXPECT_EQ(c_file::write_failures_count(), 3);
    c_file::write_failures_reset();
    EXPECT_EQ(c_file::write_failures_count(), 0);
    EXPECT_EQ(c_file::write_failures_first(), "");
    EXPECT_TRUE(entries_besides(root_, {"plain", "folder.txt"}).empty());
}

// A name holding a control character (a text cut out of a damaged file)
// never becomes a file or a folder; the same name without it does.
TEST_F(FileTest, NamesWithControlCharactersAreNeverMade)
{
    struct name_case {
        const char* name;
        bool made;
    };
    // The second name is written as two literals because a hex escape takes in all hex digits that
    // follow it, and b is one of them.
    const name_case cases[] = {
        {"show\n\t}", false}, {"a\x7f" "b", false}, {"tab\there", false}, {"ok name", true}, {"ok}", true},
    };
    for (const name_case& c : cases) {
        // The printable form keeps control characters out of the test's own output.
        SCOPED_TRACE(c_file::name_printable(c.name));
        EXPECT_EQ(c_file::name_has_control(c.name), !c.made);
        print_probe probe;
        // The ending _dir keeps the folder and the file of one row apart, so the folder can't
        // block the file opened after it.
        const std::string folder = std::string(c.name) + "_dir";
        EXPECT_EQ(c_dir::make(o_str(folder.c_str())), c.made ? QVK_OK : ERR_MKDIR);
        EXPECT_EQ(fs::exists(folder), c.made);
        FILE* stream = c_file::fopen_by_name(c.name, "wt");
        EXPECT_EQ(stream != nullptr, c.made);
        if (stream)
            c_file::FCLOSE(stream);
        EXPECT_EQ(fs::exists(c.name), c.made);
        if (!c.made) {
            // The two messages come from different calls: the first from c_dir::make(), the second
            // from the open for writing.
            EXPECT_TRUE(probe.has("is not made: the name holds a control character"));
            EXPECT_TRUE(probe.has("is not written: the name holds a control character"));
        }
    }
    EXPECT_EQ(c_file::name_printable("a\nb\x7f"), "a?b?");
    // The refused names above were noted as write failures, so the record is emptied for the tests
    // that follow.
    c_file::write_failures_reset();
}

// ---------------------------------------------------------------------------
// Failed loads remembered against the file's stamp

TEST_F(FileTest, StampTellsNameSizeAndDateAndSaysNothing)
{
    // Set up before the first stamp, so that the check at the end covers them all. Even the
    // missing file must cause no message, unlike with get_size().
    print_probe probe;
    const c_file::stamp missing = c_file::stamp_of("stamp_missing.bin");
    EXPECT_FALSE(missing.exists);
    // The value -1 keeps a missing file apart from an empty one, whose size is 0.
    EXPECT_EQ(missing.size, -1);
    EXPECT_EQ(missing.date_ns, -1);
    EXPECT_EQ(missing.name, "stamp_missing.bin");
    EXPECT_TRUE(c_file::stamp_of(nullptr).name.empty());
    write_bytes("stamp.bin", "abc");
    set_mtime("stamp.bin", 1000000000);
    const c_file::stamp first = c_file::stamp_of("stamp.bin");
    EXPECT_TRUE(first.exists);
    EXPECT_EQ(first.size, 3);
    // The date is kept in nanoseconds: 1000000000 seconds become 10^18, which needs the INT64
    // factor because the product does not fit 32 bits.
    EXPECT_EQ(first.date_ns, INT64{1000000000} * 1000000000);
    EXPECT_TRUE(first == c_file::stamp_of("stamp.bin"));
    // Name and size stay the same and the date moves by one second, which alone must make the
    // stamps differ.
    set_mtime("stamp.bin", 1000000001);
    EXPECT_FALSE(first == c_file::stamp_of("stamp.bin"));
    EXPECT_TRUE(probe.lines().empty()) << "a stamp is read without a word";
}

TEST_F(FileTest, FailedLoadIsTriedAgainOnlyOnceItsFileChanges)
{
    // One change to the file, made by act, and whether a load should then be tried again. The
    // steps build on each other: each is judged against the failure last recorded, so their order
    // matters.
    struct step {
        const char* what;
        void (*act)();
        bool tried;
    };
    // The step "new size" sets the same date as the one before it, so just the size differs, 12
    // bytes against 3. Removing the file is a change as well, but once that failure is recorded, a
    // file that is still missing gives no reason to try again.
    const step steps[] = {
        {"unchanged", [] {}, false},
        {"new date", [] { set_mtime("load.bin", 2000000000); }, true},
        {"new size", [] { write_bytes("load.bin", "longer bytes"); set_mtime("load.bin", 2000000000); }, true},
        {"removed", [] { std::remove("load.bin"); }, true},
        {"still missing", [] {}, false},
        {"back", [] { write_bytes("load.bin", "x"); }, true},
    };
    write_bytes("load.bin", "bad");
    set_mtime("load.bin", 1500000000);
    c_file::failed_load failure;
    EXPECT_FALSE(failure.holds());
    EXPECT_TRUE(failure.should_try("load.bin")) << "nothing failed yet";
    failure.failed("load.bin");
    EXPECT_TRUE(failure.holds());
    for (const step& s : steps) {
        s.act();
        EXPECT_EQ(failure.should_try("load.bin"), s.tried) << s.what;
        // Recording the failure again stores the file's present state. Without this, the step
        // "still missing" would be compared with the file as it was before its removal and would
        // be tried.
        if (s.tried)
            failure.failed("load.bin");
    }
    // A recorded failure holds for its own name, so another file may be tried, even one that does
    // not exist.
    EXPECT_TRUE(failure.should_try("other.bin")) << "another name";
    failure.reset();
    EXPECT_FALSE(failure.holds());
    // The file has not changed since its last failure, so the true answer here comes from the
    // reset alone.
    EXPECT_TRUE(failure.should_try("load.bin")) << "a trigger forgets the failure";
}
