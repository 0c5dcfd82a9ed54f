// Files opened under the system's rules, and the small file services around
// them.
#include "files/file.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <unordered_set>
#include <vector>

#include "base/fname_stack.h"
#include "base/o_str.h"
#include "base/print.h"
#include "base/spy.h"
#include "base/text_helpers.h"
#include "files/vfile.h"
#include "platform/system_window.h"

// Opens files by name, on disk or, while vfile_on is set, in the current virtual bundle, and
// answers questions about names, sizes and dates. FOPEN creates a missing folder for a write and
// notes each failed one in a locked record that lasts until write_failures_reset. A file that must
// never be seen half written goes through replace_open, then replace_close, which renames a
// finished temporary copy over it. The name helpers at the end work on plain texts and touch no
// disk. This first switch makes the size, date and existence queries by name use std::filesystem
// in place of stat.
bool use_filesystem = false;
bool file_fast = false;
// Null while the log is closed. FOPEN adds a line for each disk file it opens while this is set,
// and replace_open clears it for a moment to keep its temporary name out.
FILE* log_file_open = nullptr;

namespace {

// Name handed to the operating system: "\" is a folder separator.
std::string sys_path(C_PCHAR path)
{
    // A null path becomes an empty text, which the system calls then refuse like a missing file.
    std::string p = path ? path : "";
    for (char& c : p)
        if (c == '\\')
            c = '/';
    return p;
}

inline bool is_sep(char c)
{
    return c == '/' || c == '\\';
}

// Appends the opened file's absolute name to the open-files log.
void log_opened(const o_str& name)
{
    C_PCHAR text = name.c_str();
    std::string line;
    // A drive letter ("C:") or a leading "/" marks a whole name. Another name is put behind the
    // default folder and, when there is one, the current relative folder.
    if ((text[0] && text[1] == ':') || text[0] == '/') {
        line = text;
    } else {
        line = c_dir::get_def().c_str();
        line += '\\';
        if (c_dir::cur_dir_relative.len > 0) {
            line += c_dir::cur_dir_relative.c_str();
            line += '\\';
        }
        line += text;
    }
    // The log uses "\" throughout, so the "/" of names and folders are turned last, once the line
    // is complete.
    for (char& c : line)
        if (c == '/')
            c = '\\';
    fprintf(log_file_open, "%s\n", line.c_str());
    // Flushed after each line, so that the lines already written survive if the process dies
    // later.
    fflush(log_file_open);
}

INT64 to_unix_seconds(std::filesystem::file_time_type time)
{
    // The file clock may count from another epoch than the system clock, so its raw count can't be
    // used as Unix seconds without this conversion.
    auto system = std::chrono::file_clock::to_sys(time);
    return (INT64)std::chrono::duration_cast<std::chrono::seconds>(system.time_since_epoch()).count();
}

void print_received_null(C_PCHAR function_name)
{
    debug_break("%s() received a NULL pointer", function_name);
}

// The files not written since the last reset (write_failures_reset).
struct write_failures_record {
    std::mutex lock;
    std::vector<std::string> names;          // in the order met
    std::unordered_set<std::string> known;   // the same names, for the test
};
write_failures_record& write_failures()
{
    // Allocated once and never freed: a write that fails while static objects are being destroyed
    // at exit still finds a live record and mutex.
    static write_failures_record& record = *new write_failures_record;
    return record;
}

// The name joined to the current folder when relative (what it means now),
// as the system names it.
std::string whole_name(C_PCHAR name)
{
    std::string text = sys_path(name);
    std::error_code error;
    const std::filesystem::path whole = std::filesystem::absolute(std::filesystem::path(text), error);
    // When the current folder can't be read, the name stays as given rather than being lost.
    if (!error)
        text = whole.lexically_normal().string();
    return text;
}

// While replace_open opens its temporary file, a failure is noted under the
// file it stands for. This thread only.
thread_local C_PCHAR replaced_name = nullptr;

}  // namespace

namespace c_file {

// ---------------------------------------------------------------------------
// Opening and closing

FILE* FOPEN(const o_str& name, C_PCHAR mode)
{
    // A name ending in "nil" means no file: it is refused without an error line or a noted
    // failure.
    if (is_nil(name))
        return nullptr;
    if (!mode) {
        print_received_null("c_file::FOPEN");
        return nullptr;
    }
    // These checks only report: no return follows, and the mode goes on to fopen as given. The
    // second byte is looked at only once the first is known to be "r" or "w", so an empty mode is
    // not read past its end.
    if (mode[0] != 'r' && mode[0] != 'w')
        debug_break("%s() Quorvel file mode only start by r or w", "c_file::FOPEN");
    else if (mode[1] != 'b' && mode[1] != 't')
        debug_break("%s() Quorvel file are only b or t", "c_file::FOPEN");

    // Only writes are refused, so that no such file gets created; an existing file with such a
    // name can still be read. The error line prints the name with "?" in place of those
    // characters.
    if (mode[0] == 'w' && name_has_control(name.c_str())) {
        print_error("%s() \"%s\" is not written: the name holds a control character", "c_file::FOPEN",
                    name_printable(name.c_str()).c_str());
        write_failure_note(replaced_name ? replaced_name : name.c_str());
        return nullptr;
    }
    // In bundle mode nothing below is reached: no folder is created, nothing is logged, and a read
    // gets the bundle's own stream, which may be null.
    if (vfile_on) {
        if (mode[0] == 'r') {
            print_debug("try to read directly non existing %s in group mode", name.c_str());
            return vfile_stream;
        }
        if (!vfile_stream) {
            // A loaded bundle has no stream to write into.
            print_error("%s() no virtual file is being written, can't write %s", "c_file::FOPEN", name.c_str());
            write_failure_note(replaced_name ? replaced_name : name.c_str());
            return nullptr;
        }
        // The entry is named relative to the bundle's folder with "/" separators. The name lives
        // on the shared name stack, so the pop has to wait until vfile_entry_open is done with it.
        o_str* relative = fname_stack_push_empty();
        relative->set_fname_relative(name.c_str(), vfile_dir);
        relative->backslash_to_slash();
        FILE* stream = vfile_entry_open(*relative);
        fname_stack_pop();
        return stream;
    }

    std::string sys = sys_path(name.c_str());
    FILE* stream = ::fopen(sys.c_str(), mode);
    // Kept at once, since the calls that follow may overwrite errno before it is printed.
    int error = errno;
    // A folder opens for reading here, where the system refuses it: its
    // size and its bytes are no file's (a stream position of 2^63 on some
    // file systems), so it is refused as a file that does not open.
    struct ::stat opened;
    // The test is made on the opened stream, not on the name, so it judges the very object that
    // would be read.
    if (stream && mode[0] == 'r' && ::fstat(fileno(stream), &opened) == 0 && S_ISDIR(opened.st_mode)) {
        ::fclose(stream);
        stream = nullptr;
        error = EISDIR;
    }
    // Any failed write gets here, not only one for want of a folder. The folder is made and the
    // open tried once more; the error printed below is then the second attempt's, or the first
    // one's if the folder could not be made.
    if (!stream && mode[0] == 'w') {
        o_str* folder = fname_stack_push_empty();
        folder->set_dir_of(name);
        // A name without a folder is in the current one: that one is named.
        if (folder->len < 1)
            folder->set(c_dir::getcwd());
        if (c_dir::make(*folder) != QVK_OK) {
            debug_break("%s() can't create dir %s", "c_file::FOPEN", folder->c_str());
        } else {
            stream = ::fopen(sys.c_str(), mode);
            error = errno;
        }
        fname_stack_pop();
    }
    if (!stream) {
        print_good_news("Default directory is %s", c_dir::get_def().c_str());
        print_error("can't fopen( \"%s\", \"%s\" ) : %s", name.c_str(), mode, c_file::strerror(error));
        // Inside replace_open the name here is the temporary one, so the failure is noted under
        // the file the user knows.
        if (mode[0] == 'w')
            write_failure_note(replaced_name ? replaced_name : name.c_str());
        return nullptr;
    }
    if (log_file_open)
        log_opened(name);
    return stream;
}

FILE* fopen_by_name(C_PCHAR name, C_PCHAR mode)
{
    // FOPEN takes an o_str, so the text borrows a slot of the name stack for the length of the
    // call.
    o_str* temp = fname_stack_push(name);
    FILE* stream = FOPEN(*temp, mode);
    fname_stack_pop();
    return stream;
}

INT32 FCLOSE(FILE* stream)
{
    // In bundle mode a read may have handed out a null stream, so closing null counts as success
    // there and as an error elsewhere.
    if (!stream)
        return vfile_on ? QVK_OK : ERR_ANY;
    // The bundle stays open until close_vfile; a file of it goes into it now.
    if (vfile_on && stream == vfile_stream)
        return QVK_OK;
    INT32 result = QVK_OK;
    // True means the stream was a bundle entry and has been dealt with, its outcome in result;
    // passing it to fclose as well would close it twice.
    if (vfile_entry_close(stream, result))
        return result;
    return ::fclose(stream) == 0 ? QVK_OK : ERR_ANY;
}

// Starts a write that replaces a file whole: the caller writes to the stream given back, then
// calls replace_close with whether its writes went well. The mode has to be a "w" one, as the
// temporary file doesn't exist yet.
FILE* replace_open(C_PCHAR name, C_PCHAR mode, replacement& r)
{
    r = replacement{};
    // A bundle entry or an empty name is opened directly. The temp name left empty is what tells
    // replace_close that there is nothing to rename.
    if (vfile_on || name == nullptr || name[0] == 0) {
        r.stream = fopen_by_name(name, mode);
        return r.stream;
    }
    r.target = sys_path(name);
    // A symbolic link stays a link: its target is what gets replaced.
    std::error_code error;
    const std::filesystem::path link(r.target);
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(link, error))) {
        // The weak form accepts a link whose target doesn't exist yet. Without this step the
        // rename would put a plain file in the link's place.
        const std::filesystem::path resolved = std::filesystem::weakly_canonical(link, error);
        if (!error)
            r.target = resolved.string();
    }
    static std::atomic<UINT32> serial{0};
    // The copy sits beside its target because rename can't cross file systems. Process number and
    // serial keep names apart between programs and calls: process 1234 writing "a/b.txt" first
    // uses "a/b.txt.~1234_0.tmp".
    r.temp = r.target + ".~" + std::to_string(::getpid()) + "_" + std::to_string(serial.fetch_add(1)) + ".tmp";
    o_str* temp = fname_stack_push(r.temp.c_str());
    FILE* saved_log = log_file_open;
    log_file_open = nullptr;  // the log names the file, not its temporary copy
    replaced_name = name;
    r.stream = FOPEN(*temp, mode);
    // Cleared right after the open; left set, it would point at the caller's text and give later
    // failures of this thread the wrong name.
    replaced_name = nullptr;
    log_file_open = saved_log;
    fname_stack_pop();
    if (r.stream == nullptr) {
        // FOPEN has already noted the failure. With the stream null, replace_close returns an
        // error and does nothing more.
        r.temp.clear();
        return nullptr;
    }
    if (log_file_open) {
        o_str* logged = fname_stack_push(name);
        log_opened(*logged);
        fname_stack_pop();
    }
    return r.stream;
}

// Finishes what replace_open began. The target keeps its old content until the rename, so whatever
// fails before that costs only the temporary copy. The stream is closed and cleared on each path,
// and a second call gives ERR_ANY.
INT32 replace_close(replacement& r, bool ok)
{
    if (r.stream == nullptr)
        return ERR_ANY;
    if (r.temp.empty()) {
        const INT32 closed = FCLOSE(r.stream);
        r.stream = nullptr;
        return ok && closed == QVK_OK ? QVK_OK : ERR_ANY;
    }
    // fwrite may succeed while its bytes still sit in the buffer; a full disk can show up only at
    // this flush.
    ok = ok && ::fflush(r.stream) == 0 && ::ferror(r.stream) == 0;
    // The file's permissions carry over to its new content.
    struct ::stat old_record {};
    // Done while the stream is still open, so the new file has the old permissions before it
    // appears under the target's name. A target that doesn't exist yet leaves the defaults of a
    // new file.
    if (ok && ::stat(r.target.c_str(), &old_record) == 0 && S_ISREG(old_record.st_mode))
        ::fchmod(fileno(r.stream), old_record.st_mode & 07777);
    // The content has to reach the disk before the rename does; otherwise a power cut could leave
    // the target's name on an empty or partial file.
    ok = ok && ::fsync(fileno(r.stream)) == 0;
    // fclose stands first in the condition so that it runs even after an earlier failure; the
    // other way round, a failed write would leak the stream.
    ok = (::fclose(r.stream) == 0) && ok;
    r.stream = nullptr;
    if (ok && ::rename(r.temp.c_str(), r.target.c_str()) != 0) {
        print_error("%s() can't replace %s : %s", "c_file::replace_close", whole_name(r.target.c_str()).c_str(),
                    c_file::strerror(errno));
        ok = false;
    }
    if (!ok) {
        ::unlink(r.temp.c_str());
        write_failure_note(r.target.c_str());
    }
    r.temp.clear();
    return ok ? QVK_OK : ERR_ANY;
}

void write_failures_reset()
{
    write_failures_record& record = write_failures();
    std::lock_guard<std::mutex> hold(record.lock);
    record.names.clear();
    record.known.clear();
}

void write_failure_note(C_PCHAR name)
{
    write_failures_record& record = write_failures();
    std::lock_guard<std::mutex> hold(record.lock);
    // Made whole at the time of the failure, because a relative name would mean another file once
    // the current folder changes.
    const std::string text = whole_name(name);
    // insert tells whether the name is new, so a file that fails three times is listed and counted
    // once.
    if (record.known.insert(text).second)
        record.names.push_back(text);
}

INT32 write_failures_count()
{
    write_failures_record& record = write_failures();
    std::lock_guard<std::mutex> hold(record.lock);
    return static_cast<INT32>(record.names.size());
}

std::string write_failures_first()
{
    write_failures_record& record = write_failures();
    std::lock_guard<std::mutex> hold(record.lock);
    // Returned as a copy: a reference into the list would be used after the lock is gone.
    return record.names.empty() ? std::string() : record.names.front();
}

std::vector<std::string> write_failures_names()
{
    write_failures_record& record = write_failures();
    std::lock_guard<std::mutex> hold(record.lock);
    return record.names;
}

bool name_has_control(C_PCHAR name)
{
    // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would read as -61, fall
    // below 32 and get an accented name refused. A null name has no control character.
    for (const char* c = name; c && *c; c++)
        if (static_cast<unsigned char>(*c) < 32 || *c == 127)
            return true;
    return false;
}

std::string name_printable(C_PCHAR name)
{
    std::string text = name ? name : "";
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 32 || c == 127)
            c = '?';
    return text;
}

// ---------------------------------------------------------------------------
// Block input and output

INT32 FREAD(void* buffer, UINT64 size, FILE* stream)
{
    if (!buffer || !stream) {
        print_error("c_file::FREAD error");
        return ERR_FREAD;
    }
    // fread gives 0 items for a size of 0, which the test below would take for a failure.
    if (size == 0)
        return QVK_OK;
    // The block is read as one item, so a file that ends early fails as a whole; part of the
    // buffer may have been overwritten by then.
    if (::fread(buffer, (size_t)size, 1, stream) != 1) {
        print_error("c_file::FREAD error");
        return ERR_FREAD;
    }
    return QVK_OK;
}

INT32 FWRITE(const void* data, UINT64 size, FILE* stream)
{
    if (!data || !stream) {
        print_error("IMG : c_file::FWRITE error");
        return ERR_FWRITE;
    }
    if (size == 0)
        return QVK_OK;
    // Success means that the stream took the bytes, perhaps only into its buffer; a later flush or
    // close can still fail.
    if (::fwrite(data, (size_t)size, 1, stream) != 1) {
        print_error("IMG : c_file::FWRITE error");
        return ERR_FWRITE;
    }
    return QVK_OK;
}

// ---------------------------------------------------------------------------
// Sizes and dates

INT64 get_size(FILE* stream)
{
    if (vfile_on) {
        debug_break("%s() when in vfile mode", "c_file::get_size");
        return 0;
    }
    struct ::stat record;
    // This is the size the system knows: bytes still in the stream's write buffer are not counted.
    if (fstat(stream, &record) != 0) {
        print_error("Bad file handle for c_file::get_size()");
        return -1;
    }
    return (INT64)record.st_size;
}

INT64 get_size(C_PCHAR name)
{
    if (vfile_on) {
        debug_break("%s() when in vfile mode", "c_file::get_size");
        return -1;
    }
    if (!name)
        name = "";
    // Both branches give -1 on failure, since 0 is the true size of an empty file.
    if (use_filesystem) {
        std::error_code error;
        auto size = std::filesystem::file_size(std::filesystem::path(sys_path(name)), error);
        if (error) {
            print_error("%s() on file %s failed with error %s.", "c_file::get_size", name, error.message().c_str());
            return -1;
        }
        return (INT64)size;
    }
    struct ::stat record;
    if (c_file::stat(name, &record) != 0) {
        print_error("%s() can stat this file : %s", "c_file::get_size", name);
        return -1;
    }
    return (INT64)record.st_size;
}

INT64 get_mdate(FILE* stream)
{
    if (vfile_on) {
        debug_break("%s() when in vfile mode", "c_file::get_mdate");
        return 0;
    }
    struct ::stat record;
    if (fstat(stream, &record) != 0) {
        print_error("Bad file handle");
        return 0;
    }
    return (INT64)record.st_mtime;
}

// Gives the last change in Unix seconds, or 0 when there is none to give. A missing file is 0
// without an error line, so callers can poll for a file that may not be there yet.
INT64 get_mdate(C_PCHAR name)
{
    if (vfile_on) {
        debug_break("%s() when in vfile mode", "c_file::get_mdate");
        return 0;
    }
    if (!name)
        return 0;
    if (use_filesystem) {
        std::filesystem::path path(sys_path(name));
        std::error_code error;
        auto time = std::filesystem::last_write_time(path, error);
        if (error) {
            // Only an error on a file that does exist is worth a line; a missing one is an
            // ordinary answer.
            std::error_code exist_error;
            if (!std::filesystem::exists(path, exist_error))
                return 0;
            print_error("%s() on file %s failed with error %s.", "c_file::get_mdate", name, error.message().c_str());
            return 0;
        }
        return to_unix_seconds(time);
    }
    struct ::stat record;
    if (c_file::stat(name, &record) != 0)
        return 0;
    return (INT64)record.st_mtime;
}

// Compares the file's date with the one kept in stored and updates it. With 500 stored, a file
// still dated 500 gives false, and one dated 510 waits 100 ms, stores 510 and gives true. An older
// date counts as a change too.
bool is_time_changed(const o_str& name, INT64& stored)
{
    INT64 time = get_mdate(name.c_str());
    if (time != 0 && time == stored)
        return false;
    if (time != 0) {
        // -42 marks a file that was missing at the last call; when it comes back there is no wait.
        // The date kept is the one read before the sleep, so a later date written meanwhile shows
        // as a change at the next call.
        if (stored != -42)
            sleep_milliseconds(100, "sleep c_file::is_time_changed(");
        stored = time;
        return true;
    }
    // A missing file answers true at each call, with its error line, until it is found again.
    stored = -42;
    print_error("%s() can't find file %s", "c_file::is_time_changed", name.c_str());
    return true;
}

stamp stamp_of(C_PCHAR name)
{
    stamp s;
    s.name = name ? name : "";
    struct ::stat record;
    // When the file can't be examined, or in bundle mode, only the name is filled in.
    if (!s.name.empty() && !vfile_on && c_file::stat(s.name.c_str(), &record) == 0) {
        s.exists = true;
        s.size = (INT64)record.st_size;
        // Nanoseconds tell apart two writes within one second, which get_mdate can't. Current
        // dates, about 1.7e18, fit in 64 bits, whose limit is about 9.2e18.
        s.date_ns = (INT64)record.st_mtim.tv_sec * 1000000000 + (INT64)record.st_mtim.tv_nsec;
    }
    return s;
}

bool failed_load::should_try(C_PCHAR name) const
{
    // Nothing held means no failure yet, so the load is tried. After one, it is tried again only
    // when the name's stamp differs, for instance because the file appeared or was saved anew;
    // this keeps a broken file from being loaded over and over.
    return !_held || !(stamp_of(name) == _stamp);
}

void failed_load::failed(C_PCHAR name)
{
    _stamp = stamp_of(name);
    _held = true;
}

void failed_load::reset()
{
    _held = false;
    _stamp = stamp();
}

int stat(C_PCHAR path, struct ::stat* record)
{
    if (!path || !record)
        return -1;
    // System names need "/" separators, so calling ::stat directly with a caller's path would miss
    // names written with "\".
    return ::stat(sys_path(path).c_str(), record);
}

int fstat(FILE* stream, struct ::stat* record)
{
    if (!stream || !record)
        return -1;
    return ::fstat(fileno(stream), record);
}

// ---------------------------------------------------------------------------
// Existence and names

bool is_exist_low(C_PCHAR path)
{
    if (!path)
        return false;
    if (use_filesystem) {
        try {
            // This form of exists throws, for instance when a folder on the way can't be searched;
            // the catch turns that into a line and false.
            return std::filesystem::exists(std::filesystem::path(sys_path(path)));
        } catch (const std::exception& exception) {
            print_error("%s() on filename %s failed with error %s.", "c_file::is_exist_low", path, exception.what());
            return false;
        }
    }
    struct ::stat record;
    if (c_file::stat(path, &record) != 0)
        return false;
    // Something that exists but is not a regular file, such as a folder, gives false here.
    return S_ISREG(record.st_mode);
}

bool is_exist(C_PCHAR path)
{
    if (!path)
        return false;
    // In a bundle the disk is not asked: a name exists when its entry carries data.
    if (vfile_on)
        return vfile_find(path)->data != nullptr;
    // Names ending in "nil" count as absent even if such a file is on disk, in step with FOPEN,
    // which refuses them.
    return is_exist_low(path) && !c_dir::ends_with_nil(path);
}

bool is_dir(C_PCHAR path)
{
    struct ::stat record;
    if (c_file::stat(path, &record) != 0)
        return false;
    return S_ISDIR(record.st_mode);
}

bool is_nil(const o_str& name)
{
    return c_dir::ends_with_nil(name.c_str());
}

bool exist_with_prefix(const o_str& name)
{
    std::string sys = sys_path(name.c_str());
    size_t sep = sys.rfind('/');
    // "shots/frame_" is split into the folder "shots/" and the prefix "frame_"; a name without a
    // folder is searched in the current one. The comparison heeds case, and an empty prefix
    // matches the first entry met.
    std::string folder = sep == std::string::npos ? std::string(".") : sys.substr(0, sep + 1);
    std::string prefix = sep == std::string::npos ? sys : sys.substr(sep + 1);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return false;
    bool found = false;
    while (struct dirent* entry = ::readdir(dir)) {
        if (strncmp(entry->d_name, prefix.c_str(), prefix.size()) == 0) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

void print_not_found(C_PCHAR function_name, C_PCHAR file_name)
{
    print_error("in %s()", function_name ? function_name : "");
    print_error("%s is the cur dir", c_dir::cur_dir.c_str());
    print_error("\"%s\" : %s", file_name ? file_name : "", "don't exist");
}

INT32 detect_bom(FILE* stream)
{
    if (!stream)
        return 0;
    unsigned char bytes[3] = {0, 0, 0};
    // Gives 1 for the UTF-8 mark, 2 for UTF-16 little-endian, 3 for UTF-16 big-endian and 0 for
    // none. The stream is put back at its start even when a mark is found, so the caller skips the
    // mark itself; it has to be seekable.
    size_t n = ::fread(bytes, 1, 3, stream);
    ::fseek(stream, 0, SEEK_SET);
    if (n >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE)
        return 2;
    if (n >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF)
        return 3;
    if (n == 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        return 1;
    return 0;
}

C_PCHAR strerror(int error_number)
{
    return ::strerror(error_number);
}

// ---------------------------------------------------------------------------
// Window placement

INT32 save_win_pos(const void* record)
{
    if (!record) {
        print_received_null("c_file::save_win_pos");
        return ERR_FWRITE;
    }
    FILE* stream = fopen_by_name(WIN_POS_FILE_NAME, "wb");
    if (!stream)
        return ERR_FOPEN;
    // In bundle mode the stream belongs to the bundle, so its buffering is left alone and it isn't
    // closed here. setvbuf has to come before the first write to have a defined effect.
    bool own = !vfile_on;
    // Unbuffered, so that the count tells what reached the file.
    if (own)
        ::setvbuf(stream, nullptr, _IONBF, 0);
    size_t n = ::fwrite(record, WIN_POS_RECORD_SIZE, 1, stream);
    if (own)
        ::fclose(stream);
    return n == 1 ? QVK_OK : ERR_FWRITE;
}

INT32 load_win_pos(void* record)
{
    if (!record) {
        print_received_null("c_file::load_win_pos");
        return ERR_FREAD;
    }
    FILE* stream = fopen_by_name(WIN_POS_FILE_NAME, "rb");
    if (!stream)
        return ERR_FOPEN;
    // The record has to have room for WIN_POS_RECORD_SIZE bytes; a shorter file is an error.
    size_t n = ::fread(record, WIN_POS_RECORD_SIZE, 1, stream);
    if (!vfile_on)
        ::fclose(stream);
    return n == 1 ? QVK_OK : ERR_FREAD;
}

// ---------------------------------------------------------------------------
// The open-files log

void log_open()
{
    if (log_file_open)
        return;
    // "w" empties the file, so each opening starts a new log. Plain fopen is used, so the log
    // never lists itself.
    log_file_open = ::fopen(LOG_FILE_OPEN_NAME, "wt");
    if (!log_file_open)
        print_error("Can't open file : %s", LOG_FILE_OPEN_NAME);
}

void log_close()
{
    if (!log_file_open)
        return;
    ::fclose(log_file_open);
    // Without this, the next FOPEN would write its line into a closed stream.
    log_file_open = nullptr;
}

}  // namespace c_file

// ---------------------------------------------------------------------------
// File-name operations on zero-terminated texts

namespace {

// Length of a leading "." or ".." that is never an extension point.
size_t leading_dots(C_PCHAR name)
{
    if (name[0] != '.')
        return 0;
    return name[1] == '.' ? 2 : 1;
}

C_PCHAR last_sep(C_PCHAR name)
{
    return last_path_separator(name);
}

}  // namespace

namespace fname {

INT32 cpy_and_replace_ext(PCHAR destination, C_PCHAR source, C_PCHAR extension)
{
    if (!destination || !source || !extension) {
        print_received_null("fname::cpy_and_replace_ext");
        return -1;
    }
    // The leading dots are skipped so that the dot search doesn't take them for an extension: ".."
    // with "txt" becomes "...txt", not "..txt".
    size_t skip = leading_dots(source);
    C_PCHAR dot = strrchr(source + skip, '.');
    size_t keep = dot ? (size_t)(dot - source) : strlen(source);
    size_t extension_length = strlen(extension);
    // The extension may follow in the destination's room: place it first.
    memmove(destination + keep + 1, extension, extension_length + 1);
    // The result is built in place without a spare buffer: for "shot.png" and "jpg", keep is 4,
    // "jpg" with its zero goes to offset 5, "shot" to 0 and the dot to 4. The destination needs
    // keep plus the extension's length plus 2 bytes.
    memmove(destination, source, keep);
    destination[keep] = '.';
    return 0;
}

bool have_ext(C_PCHAR name)
{
    if (!name) {
        print_received_null("fname::have_ext");
        return false;
    }
    if (!name[0])
        return false;
    C_PCHAR rest = name + leading_dots(name);
    C_PCHAR sep = last_sep(rest);
    C_PCHAR from = sep ? sep + 1 : rest;
    return strchr(from, '.') != nullptr;
}

INT32 add_ext(PCHAR destination, C_PCHAR source)
{
    if (!destination || !source) {
        print_error("%s() received a NULL pointer", "fname::add_ext");
        return -1;
    }
    size_t n = strlen(source);
    memmove(destination, source, n);
    // sizeof takes in the ending zero, so the destination needs the source's length plus 11 bytes.
    // The suffix is added whatever extension the source has.
    memcpy(destination + n, ".mocap.wux", sizeof(".mocap.wux"));
    return 0;
}

INT32 cpy_fname_relative(PCHAR destination, C_PCHAR name, C_PCHAR base)
{
    if (!destination) {
        print_error("%s() received a destination NULL pointer", "fname::cpy_fname_relative");
        return -3;
    }
    if (!name) {
        destination[0] = 0;
        return 0;
    }
    C_PCHAR relative = get_relative_common(name, base);
    // The relative part points into name itself, so memmove lets destination and name be the same
    // buffer.
    memmove(destination, relative, strlen(relative) + 1);
    return 0;
}

INT32 cpy_dir(PCHAR destination, C_PCHAR name)
{
    if (!destination) {
        debug_break("%s() received a NULL dst pointer", "fname::cpy_dir");
        return -1;
    }
    if (!name) {
        destination[0] = 0;
        print_error("%s() received a NULL fname pointer", "fname::cpy_dir");
        return -1;
    }
    C_PCHAR sep = last_sep(name);
    // "a/b/c.txt" gives "a/b", without the separator; a name with no folder gives an empty text.
    size_t n = sep ? (size_t)(sep - name) : 0;
    memmove(destination, name, n);
    destination[n] = 0;
    return 0;
}

C_PCHAR get_ext(C_PCHAR name)
{
    if (!name)
        return nullptr;
    C_PCHAR dot = strrchr(name, '.');
    // Points into the caller's text and lives as long as it does. No dot gives null, while a name
    // ending in a dot gives an empty text.
    return dot ? dot + 1 : nullptr;
}

C_PCHAR get_name(C_PCHAR name)
{
    if (!name)
        return nullptr;
    C_PCHAR sep = last_sep(name);
    return sep ? sep + 1 : name;
}

INT32 get_name_pure(C_PCHAR name, C_PCHAR& start, INT32& length)
{
    if (!name) {
        start = nullptr;
        length = 0;
        print_received_null("fname::get_name_pure");
        return -1;
    }
    C_PCHAR sep = last_sep(name);
    start = sep ? sep + 1 : name;
    C_PCHAR dot = strrchr(name, '.');
    // start points into name and is not zero-terminated at the end of the stem, so it has to be
    // used with length: "a/shot.png" gives "shot.png" and 4.
    length = dot ? (INT32)(dot - start) : (INT32)strlen(start);
    return 0;
}

bool is_ext_nil(C_PCHAR name)
{
    if (!name)
        return false;
    C_PCHAR dot = strrchr(name, '.');
    return dot && strcasecmp(dot + 1, "nil") == 0;
}

}  // namespace fname

// Gives the part of name below base as a pointer into name, or name itself when it isn't under
// base. Case is ignored, and base comes without a separator at its end: "/Show/a.png" with "/show"
// gives "a.png", and "/show" alone gives an empty text.
C_PCHAR get_relative_common(C_PCHAR name, C_PCHAR base)
{
    if (!name || !base || !base[0])
        return name;
    size_t n = strlen(base);
    if (strncasecmp(name, base, n) != 0)
        return name;
    char next = name[n];
    if (next == 0)
        return name + n;
    // A common beginning is not enough: "/show2/a.png" also starts with "/show" but lies in
    // another folder, so name comes back whole.
    if (is_sep(next))
        return name + n + 1;
    debug_break("%s() name compare but not a dir at the end in %s", "get_relative_common", base);
    return name;
}

// Takes a numbered name apart: "img0042.png" gives the stem "img", number 42, width 4 and
// extension "png".
void fname_split_numbered(C_PCHAR name, o_str& stem, INT32& number, INT32& width, o_str& extension)
{
    stem.clear();
    extension.clear();
    number = 0;
    width = 0;
    if (!name) {
        print_received_null("fname_split_numbered");
        return;
    }
    C_PCHAR dot = strrchr(name, '.');
    size_t end = dot ? (size_t)(dot - name) : strlen(name);
    if (dot)
        extension.set(dot + 1);
    size_t first = end;
    while (first > 0 && isdigit((unsigned char)name[first - 1]))
        first--;
    // At most 63 digits are taken; longer runs leave their head in the stem.
    constexpr size_t DIGITS_MAX = 63;
    if (end - first > DIGITS_MAX)
        first = end - DIGITS_MAX;
    char digits[DIGITS_MAX + 1];
    size_t count = end - first;
    memcpy(digits, name + first, count);
    digits[count] = 0;
    if (count > 0) {
        number = (INT32)strtol(digits, nullptr, 10);
        // Only a leading zero shows that the number is padded: "img42" gives width 0, "img042"
        // gives 3. Without digits, number and width both stay 0.
        if (digits[0] == '0')
            width = (INT32)count;
    }
    stem.set_n(name, (INT32)first, 0);
    stem.line_count = 0;
}

namespace {

bool placement_exists()
{
    return c_file::is_exist(WIN_POS_FILE_NAME);
}

INT32 placement_load(window_placement_t* record)
{
    return c_file::load_win_pos(record);
}

INT32 placement_save(const window_placement_t* record)
{
    return c_file::save_win_pos(record);
}

}  // namespace

// Connects the window code to this file's placement functions. Until it has run,
// window_placement_file doesn't lead here.
void file_placement_plug()
{
    window_placement_file.exists = &placement_exists;
    window_placement_file.load = &placement_load;
    window_placement_file.save = &placement_save;
}
