// c_dir_parser: an iterator over one folder's entries, with that folder the
// default directory for its lifetime. One thread at a time, like the
// default-directory stack it pushes and pops.
#include "files/folders/dir_parser.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/print.h"
#include "files/dir.h"
#include "files/file.h"

namespace fs = std::filesystem;

// Snapshot of the matching entries, taken in one go; index is the record last copied to find_data.
// Changes in the folder during the walk are not seen.
struct dir_search {
    std::vector<dir_find_record> records;
    size_t index = 0;
};

namespace {

// Bytes outside A to Z pass unchanged, so accented letters must match exactly.
char fold(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// "*" and "?" matching, ASCII case ignored. A star takes the fewest bytes
// that let the rest match; on a later mismatch only the last star takes one
// byte more (earlier stars never need to), so the walk is at most pattern
// length times name length steps whatever the stars.
bool match_from(const char* p, const char* n)
{
    const char* star = nullptr;     // the pattern after the last star met
    const char* star_name = nullptr;  // the name where that star's match ends
    while (*n) {
        if (*p == '*') {
            while (*p == '*')
                p++;
            // A star that ends the pattern matches whatever is left of the name.
            if (*p == 0)
                return true;
            star = p;
            star_name = n;
        } else if (*p != 0 && (*p == '?' || fold(*p) == fold(*n))) {
            p++;
            n++;
        } else if (star) {
            // Retry with the last star one byte longer: for "*ab" on "aab", the try at the first
            // "a" fails on the second byte, and the next try, one byte on, matches.
            p = star;
            n = ++star_name;
        } else {
            return false;
        }
    }
    // The name is used up: stars left over match nothing, so "a*" accepts "a", while any other
    // remaining pattern character refuses the name.
    while (*p == '*')
        p++;
    return *p == 0;
}

// The file clock's epoch is up to the library, so the time is converted to the system clock before
// seconds are counted.
INT64 seconds_since_1970(fs::file_time_type time)
{
    auto system_time = std::chrono::file_clock::to_sys(time);
    return std::chrono::duration_cast<std::chrono::seconds>(system_time.time_since_epoch()).count();
}

}  // namespace

bool dir_pattern_match(C_PCHAR pattern, C_PCHAR name)
{
    if (pattern == nullptr || name == nullptr)
        return false;
    if (match_from(pattern, name))
        return true;
    // A final ".*" may also match no extension at all: "data.*" accepts "data", and "*.*" accepts
    // "Makefile" through "*".
    size_t n = strlen(pattern);
    if (n >= 2 && pattern[n - 2] == '.' && pattern[n - 1] == '*') {
        std::string shorter(pattern, n - 2);
        return match_from(shorter.c_str(), name);
    }
    return false;
}

// Lists the current directory, so the wanted folder must already be the default one. Matches are
// appended; records already in out keep their place.
bool dir_find_list(C_PCHAR pattern, std::vector<dir_find_record>& out)
{
    std::error_code error;
    fs::directory_iterator it(".", fs::directory_options::skip_permission_denied, error);
    if (error)
        return false;
    size_t first = out.size();
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error)
            break;
        std::string entry_name = it->path().filename().string();
        // A name that does not fit the record with its final zero is left out rather than cut, as
        // a cut name would not open.
        if (entry_name.size() >= sizeof(dir_find_record::name))
            continue;
        if (!dir_pattern_match(pattern, entry_name.c_str()))
            continue;
        dir_find_record record = {};
        std::error_code entry_error;
        bool folder = it->is_directory(entry_error);
        record.attributes = folder ? DIR_ATTRIBUTE_FOLDER : 0;
        if (!folder) {
            std::uintmax_t size = it->file_size(entry_error);
            record.size = entry_error ? 0 : static_cast<UINT32>(size);
        }
        entry_error.clear();
        fs::file_time_type time = it->last_write_time(entry_error);
        if (!entry_error)
            record.time_write = seconds_since_1970(time);
        memcpy(record.name, entry_name.c_str(), entry_name.size() + 1);
        out.push_back(record);
    }
    // Directory order is unspecified, so the new records are sorted by byte value for a repeatable
    // walk; upper case comes before lower case.
    std::sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
              [](const dir_find_record& a, const dir_find_record& b) { return strcmp(a.name, b.name) < 0; });
    return true;
}

c_dir_parser::c_dir_parser() = default;

c_dir_parser::c_dir_parser(C_PCHAR folder, C_PCHAR search_pattern)
{
    open(folder, search_pattern);
}

// The default-directory stack is last in, first out, so parsers whose lifetimes overlap must end
// in the reverse order of their opening.
c_dir_parser::~c_dir_parser()
{
    close_search();
    while (_pushed > 0) {
        c_dir::pop_def();
        _pushed--;
    }
}

void c_dir_parser::push(C_PCHAR folder)
{
    bool named = folder && *folder;
    dir.set(named ? folder : "");
    INT32 status = c_dir::push_def(dir.c_str());
    // Counted whatever the status, so that each push_def gets exactly one pop_def in close or the
    // destructor.
    _pushed++;
    ok = named ? status == QVK_OK : 1;
}

// Folders pushed by earlier calls stay on the stack until close or the destructor pops them all.
void c_dir_parser::open(C_PCHAR folder, C_PCHAR search_pattern)
{
    close_search();
    pattern.set(search_pattern ? search_pattern : "");
    push(folder);
}

bool c_dir_parser::set_dir(C_PCHAR folder)
{
    close_search();
    push(folder);
    return ok != 0;
}

void c_dir_parser::set_pattern(C_PCHAR search_pattern)
{
    pattern.set(search_pattern ? search_pattern : "");
    close_search();
}

void c_dir_parser::close_search()
{
    delete handle;
    handle = nullptr;
    // Makes the next step take a new listing, with the pattern and default directory of that
    // moment.
    first = 1;
}

// When nothing matches, first stays 1 and handle null, so a later step lists the folder again.
void c_dir_parser::start()
{
    if (!first || !ok)
        return;
    dir_search* search = new dir_search;
    if (!dir_find_list(pattern.c_str(), search->records) || search->records.empty()) {
        delete search;
        return;
    }
    delete handle;
    handle = search;
    find_data = search->records[0];
    first = 0;
}

bool c_dir_parser::step()
{
    if (!ok)
        return false;
    if (first) {
        start();
        return handle != nullptr;
    }
    // At the end find_data is left alone, so get_name still returns the last record stepped to,
    // even one that a next_ method had filtered out.
    if (handle == nullptr || handle->index + 1 >= handle->records.size())
        return false;
    handle->index++;
    find_data = handle->records[handle->index];
    return true;
}

// The next_ methods share one position: an entry skipped here is not offered later by next_dir or
// next_entry.
bool c_dir_parser::next_file()
{
    while (step())
        if (!(find_data.attributes & DIR_ATTRIBUTE_FOLDER) && !fname::is_ext_nil(find_data.name))
            return true;
    return false;
}

static bool is_dot_entry(C_PCHAR name)
{
    return strcmp(name, ".") == 0 || strcmp(name, "..") == 0;
}

bool c_dir_parser::next_entry()
{
    while (step())
        if (!is_dot_entry(find_data.name) && !fname::is_ext_nil(find_data.name))
            return true;
    return false;
}

bool c_dir_parser::next_dir()
{
    while (step())
        if ((find_data.attributes & DIR_ATTRIBUTE_FOLDER) && !is_dot_entry(find_data.name) &&
            !fname::is_ext_nil(find_data.name))
            return true;
    return false;
}

// The pointer leads into find_data, which the next step overwrites; copy the name to keep it.
C_PCHAR c_dir_parser::get_name() const
{
    return handle ? find_data.name : nullptr;
}

bool c_dir_parser::is_dir() const
{
    return handle && (find_data.attributes & DIR_ATTRIBUTE_FOLDER);
}

void c_dir_parser::close()
{
    close_search();
    while (_pushed > 0) {
        c_dir::pop_def();
        _pushed--;
    }
    // Every step now fails until open or set_dir pushes a folder again.
    ok = 0;
}

void c_dir_parser::print_tree(C_PCHAR folder)
{
    c_dir_parser parser(folder, "*.*");
    while (parser.next_entry()) {
        if (parser.is_dir()) {
            print_raw("DIR %s\n", parser.get_name());
            // The bare name is enough because this parser's folder is the default directory. The
            // inner parser pops its own folder on return, before the outer walk goes on.
            print_tree(parser.get_name());
        } else {
            print_raw("  %s\n", parser.get_name());
        }
    }
}

// Accepts "record_data.3.csv" but not "record_data.csv", since the pattern needs both dots. The
// parser's destructor restores the default directory on return.
bool dir_has_record_data(C_PCHAR folder)
{
    c_dir_parser parser(folder, "record_data.*.csv");
    return parser.next_file();
}
