#pragma once
// Files opened under the system's rules, block reads and writes with status
// codes, sizes, dates and existence tests, the open-files log, the window
// placement file and file-name operations on zero-terminated texts.
//
// Rules of c_file::FOPEN: the mode starts with "r" or "w" and has "b" or "t"
// second; a name ending in ".nil" (any case) never opens; a folder never
// opens for reading; opening for writing creates the missing folders; in virtual-file mode writes go into
// the bundle (files/vfile.h). Status codes are those of files/dir.h.
#include <cstdio>

#include <string>
#include <vector>

#include "base/types.h"
#include "files/dir.h"

class o_str;
struct stat;

// Settings of the file master (process-wide, off at start).
// use_filesystem: existence, sizes, dates and folders through std::filesystem.
// file_fast: whole-file reads use the block read instead of stdio.
extern bool use_filesystem;
extern bool file_fast;

// The open-files log, null when off.
extern FILE* log_file_open;
constexpr C_PCHAR LOG_FILE_OPEN_NAME = "log_file_open.txt";

// The window-placement file: one raw 44-byte record.
constexpr C_PCHAR WIN_POS_FILE_NAME = "Quorvel.WinPos";
constexpr INT32 WIN_POS_RECORD_SIZE = 44;

namespace c_file {

// Opening and closing. Streams belong to the caller, closed with FCLOSE.
FILE* FOPEN(const o_str& name, C_PCHAR mode);
FILE* fopen_by_name(C_PCHAR name, C_PCHAR mode);
// 0, or -1 when the close fails; in virtual-file mode nothing is closed.
INT32 FCLOSE(FILE* stream);

// A file written whole or not at all: the text goes to a temporary file
// beside it (the folder is made when missing), which takes the file's place
// (a symbolic link's target) with its permissions only once complete; until
// then, and after any failure, the file stays as it was. In bundle mode the
// bundle's stream is used as it is. Open: the stream, or null after
// "can't fopen" names the file. Close: QVK_OK once the file is replaced;
// otherwise (a write that failed, ok false) the temporary file is removed
// and ERR_ANY given.
struct replacement {
    FILE* stream = nullptr;
    std::string target;  // the file replaced, as the system names it
    std::string temp;    // the temporary file; empty in bundle mode
};
FILE* replace_open(C_PCHAR name, C_PCHAR mode, replacement& r);
INT32 replace_close(replacement& r, bool ok);

// The files that could not be written since the last write_failures_reset,
// each name once, in the order met: an open for writing that failed, a
// replacement that did not take the file's place, a bundle whose close
// failed, and what the callers note themselves. Names are kept whole
// (a relative one joined to the current folder). Any thread (a lock).
void write_failures_reset();
void write_failure_note(C_PCHAR name);
INT32 write_failures_count();
// The first name noted; empty when none.
std::string write_failures_first();
// Every name noted, in the order met.
std::vector<std::string> write_failures_names();

// True when the name holds a byte below 32 or 127: such a name (a text cut
// out of a damaged file) is never made into a file or a folder.
bool name_has_control(C_PCHAR name);
// The name as it may be printed: those bytes shown as "?".
std::string name_printable(C_PCHAR name);

// One block of `size` bytes: 0, or ERR_FREAD / ERR_FWRITE after a message.
INT32 FREAD(void* buffer, UINT64 size, FILE* stream);
INT32 FWRITE(const void* data, UINT64 size, FILE* stream);

// Sizes (-1 when unknown) and last-write dates (seconds since 1970 UTC, 0
// when unknown).
INT64 get_size(FILE* stream);
INT64 get_size(C_PCHAR name);
INT64 get_mdate(FILE* stream);
INT64 get_mdate(C_PCHAR name);
// True when the file's date differs from `stored` (the caller's memory of
// it, -42 meaning that the file was missing at the last call), which is
// updated.
bool is_time_changed(const o_str& name, INT64& stored);
// What a load from a file depends on: its name, size and last write (to the
// nanosecond). A load that failed is tried again only once the stamp of its
// file differs from the one it failed on: a missing file, an unreadable one,
// one that does not parse is said once, not at every frame.
struct stamp {
    std::string name;
    INT64 size = -1;
    INT64 date_ns = -1;
    bool exists = false;
    bool operator==(const stamp&) const = default;
};
// The stamp of a file now (exists false and size, date -1 when there is
// none); prints nothing.
stamp stamp_of(C_PCHAR name);
// A failure remembered against the stamp of the file it came from.
class failed_load {
public:
    // True when a load of the file is to be tried: none failed on it, or
    // the file changed (name, size, date) since the failure.
    bool should_try(C_PCHAR name) const;
    // The load just tried failed: no new try until the file changes.
    void failed(C_PCHAR name);
    // Forgets the failure (a load asked for again, a trigger): the next
    // should_try says true.
    void reset();
    bool holds() const { return _held; }

private:
    stamp _stamp;
    bool _held = false;
};
// The run time's stat of a name or of a stream's descriptor (0 success).
int stat(C_PCHAR path, struct ::stat* record);
int fstat(FILE* stream, struct ::stat* record);

// Existence and names.
bool is_exist_low(C_PCHAR path);
bool is_exist(C_PCHAR path);
bool is_dir(C_PCHAR path);
bool is_nil(const o_str& name);
// Some folder entry begins with the name (the name followed by "*").
bool exist_with_prefix(const o_str& name);
void print_not_found(C_PCHAR function_name, C_PCHAR file_name);
// 2 for FF FE, 3 for FE FF, 1 for EF BB BF, else 0; the stream is rewound.
INT32 detect_bom(FILE* stream);
C_PCHAR strerror(int error_number);

// Window placement: 0, ERR_FOPEN, ERR_FWRITE or ERR_FREAD.
INT32 save_win_pos(const void* record);
INT32 load_win_pos(void* record);

// The open-files log.
void log_open();
void log_close();

}  // namespace c_file

// Plugs the placement file "Quorvel.WinPos" into the platform's window
// (platform/system_window.h window_placement_file). Main thread at start.
void file_placement_plug();

// File-name operations on zero-terminated texts; they never allocate (the
// caller's destination has room for the result).
namespace fname {

// The source with the text after its last "." replaced by the extension (or
// "." and the extension appended). A leading "." or ".." is not an
// extension point; a point inside a folder part counts. 0, or -1 for null.
INT32 cpy_and_replace_ext(PCHAR destination, C_PCHAR source, C_PCHAR extension);
// A point follows the last "/" or "\" (a leading "." or ".." skipped).
bool have_ext(C_PCHAR name);
// destination = source + ".mocap.wux" (the source may be the destination).
INT32 add_ext(PCHAR destination, C_PCHAR source);
// The name relative to the base: 0, or -3 for a null destination.
INT32 cpy_fname_relative(PCHAR destination, C_PCHAR name, C_PCHAR base);
// The text before the last "/" or "\": 0, or -1 for a null argument.
INT32 cpy_dir(PCHAR destination, C_PCHAR name);
// After the last ".", or null.
C_PCHAR get_ext(C_PCHAR name);
// After the last "/" or "\", or the name itself.
C_PCHAR get_name(C_PCHAR name);
// start = after the last slash; length = up to the last point (negative when
// that point comes before the slash), or to the end. 0, or -1 for null.
INT32 get_name_pure(C_PCHAR name, C_PCHAR& start, INT32& length);
// The text after the last "." is "nil" in any case.
bool is_ext_nil(C_PCHAR name);

}  // namespace fname

// Pointer into the name after the base folder and its separator, or the
// name itself when it does not lie in the base.
C_PCHAR get_relative_common(C_PCHAR name, C_PCHAR base);

// img_0042.tga gives the stem "img_", the number 42, the width 4 and the
// extension "tga"; the width is 0 unless the digits start with "0".
void fname_split_numbered(C_PCHAR name, o_str& stem, INT32& number, INT32& width, o_str& extension);
