// The virtual-file bundle: writing many files into one text file, and
// serving them from memory after one whole-file read.
#include "files/vfile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/fname_stack.h"
#include "base/o_str.h"
#include "base/print.h"
#include "base/spy.h"
#include "files/file.h"

thread_local constinit bool vfile_on = false;
bool vfile_relative = false;
o_str vfile_dir;
FILE* vfile_stream = nullptr;
const vfile_entry vfile_not_found = {nullptr, 0};
thread_local constinit std::vector<INT32> vfile_mode_stack;

namespace {

constexpr UINT32 VFILE_RANGE_COLOR = 0xff404000;
constexpr size_t MARKER_LENGTH = 7;  // "//QVK::"

// Names hash as h = h * 131 + c over their bytes read as signed 8-bit
// values, bit 31 cleared.
struct vfile_hash {
    size_t operator()(std::string_view name) const
    {
        UINT32 h = 0;
        for (char c : name)
            h = h * 131u + (UINT32)(INT32)(signed char)c;
        return (size_t)(h & 0x7FFFFFFFu);
    }
};

// The loaded bundle: its text (with a terminating zero) and the table of
// its files, whose names and contents point into the text.
std::vector<char> vfile_text;
std::unordered_map<std::string_view, vfile_entry, vfile_hash> vfile_table(8);
char vfile_empty_content[1] = {0};
// The bundle being written, as open_vfile_save was given it.
std::string vfile_save_name;

// The marker search of the bundle: on a mismatch after a partial match the
// search goes on after the mismatching byte, so "///QVK::" is no marker.
char* find_marker(char* cursor, char* end)
{
    size_t matched = 0;
    while (cursor < end) {
        if (*cursor == VFILE_MARKER[matched]) {
            matched++;
            cursor++;
            if (matched == MARKER_LENGTH)
                return cursor - MARKER_LENGTH;
        } else {
            matched = 0;
            cursor++;
        }
    }
    return nullptr;
}

inline bool is_blank_or_control(char c)
{
    return (unsigned char)c >= 1 && (unsigned char)c <= 32;
}

// Files of the bundle being written whose streams are still open, in the
// order they were opened.
struct pending_entry {
    FILE* stream;
    char* buffer;
    size_t size;
    std::string name;
};
// A list: the memory streams write their buffer and size into the entries,
// which must not move.
std::list<pending_entry> vfile_pending;

// Why the content would not read back as one whole file, or null: a marker
// inside it would split it, a "/" at its end would hide the marker line that
// follows (the search takes "///QVK::" for no marker).
C_PCHAR content_fault(char* content, size_t size)
{
    if (size > 0 && find_marker(content, content + size) != nullptr)
        return "holds the bundle marker \"//QVK::\"";
    if (size > 0 && content[size - 1] == '/')
        return "ends with \"/\", which would hide the next marker";
    return nullptr;
}

// Closes a pending file and adds it to the bundle; false when refused.
bool entry_finish(pending_entry& entry)
{
    const bool closed = ::fclose(entry.stream) == 0;
    bool ok = closed && vfile_stream != nullptr;
    if (ok) {
        if (C_PCHAR fault = content_fault(entry.buffer, entry.size)) {
            print_error("%s() %s %s, not written to the bundle", "c_file::FCLOSE", entry.name.c_str(), fault);
            ok = false;
        }
    }
    if (ok) {
        fprintf(vfile_stream, "%s%s\n", VFILE_MARKER_FILENAME, entry.name.c_str());
        ok = ::fwrite(entry.buffer, 1, entry.size, vfile_stream) == entry.size;
    }
    ::free(entry.buffer);
    entry.buffer = nullptr;
    if (!ok) {
        std::string whole = vfile_dir.c_str();
        if (!whole.empty())
            whole += "/";
        whole += entry.name;
        c_file::write_failure_note(whole.c_str());
    }
    return ok;
}

// Closes a bundle that is still being written.
void finish_save()
{
    // Files left open go in as they are.
    for (pending_entry& entry : vfile_pending)
        entry_finish(entry);
    vfile_pending.clear();
    if (!vfile_stream)
        return;
    if (::fclose(vfile_stream) != 0) {
        print_error("%s() error while closing the virtual file : %s", "c_file::close_vfile",
                    c_file::strerror(errno));
        c_file::write_failure_note(vfile_save_name.c_str());
    }
    vfile_stream = nullptr;
}

bool newer(const struct ::stat& a, const struct ::stat& b)
{
    return a.st_mtim.tv_sec != b.st_mtim.tv_sec ? a.st_mtim.tv_sec > b.st_mtim.tv_sec
                                                : a.st_mtim.tv_nsec > b.st_mtim.tv_nsec;
}

// A separate file that the loaded bundle shadows and that was written after
// the bundle (edited by hand): one line names both; the bundle's copy is
// the one read.
void report_shadowed(const o_str& bundle)
{
    struct ::stat bundle_record {};
    if (c_file::stat(bundle.c_str(), &bundle_record) != 0)
        return;
    for (const auto& [key, entry] : vfile_table) {
        (void)entry;
        std::string separate;
        if (vfile_relative && vfile_dir.len > 0) {
            separate = vfile_dir.c_str();
            separate += "/";
        }
        separate.append(key.data(), key.size());
        struct ::stat record {};
        if (c_file::stat(separate.c_str(), &record) != 0 || !S_ISREG(record.st_mode) || !newer(record, bundle_record))
            continue;
        print_error("%s() %s is newer than the bundle %s that holds it: the bundle's copy is loaded (remove the "
                    "bundle to load the separate files)",
                    "c_file::open_vfile_load", separate.c_str(), bundle.c_str());
    }
}

// Reads the whole bundle into vfile_text; false when it cannot be read.
bool read_bundle(const o_str& name)
{
    vfile_text.clear();
    FILE* stream = c_file::FOPEN(name, "rb");
    if (!stream)
        return false;
    struct ::stat record;
    bool ok = c_file::fstat(stream, &record) == 0 && record.st_size >= 0;
    if (ok) {
        size_t size = (size_t)record.st_size;
        vfile_text.resize(size + 1);
        ok = ::fread(vfile_text.data(), 1, size, stream) == size;
        vfile_text[size] = 0;
    }
    ::fclose(stream);
    if (!ok)
        vfile_text.clear();
    return ok;
}

// Builds the table from vfile_text, in place; `name` names the bundle in
// messages.
void parse_bundle(const o_str& bundle)
{
    char* end = vfile_text.data() + vfile_text.size() - 1;
    char* marker = find_marker(vfile_text.data(), end);
    while (marker) {
        // The keyword, after blanks and control bytes.
        char* q = marker + MARKER_LENGTH;
        while (q < end && is_blank_or_control(*q))
            q++;
        char* keyword = q;
        while (q < end && (unsigned char)*q > 32)
            q++;
        *q = 0;  // at the end of the text it is the terminating zero already
        char* after = q < end ? q + 1 : end;

        if (strcmp(keyword, "set_filename_relative") == 0) {
            vfile_relative = true;
            marker = find_marker(after, end);
            continue;
        }
        if (strcmp(keyword, "filename") != 0) {
            print_error("%s() found unknown keyword %s ", "c_file::open_vfile_load", keyword);
            marker = find_marker(after, end);
            continue;
        }

        // The name runs to the end of its line (a blank belongs to it).
        char* name = after;
        char* r = name;
        while (r < end && (unsigned char)*r >= 32)
            r++;
        if (r >= end || *r == 0) {
            // The line does not end: no file.
            print_error("%s() the marker line of \"%.512s\" runs to the end of the bundle %s: no such file in it",
                        "c_file::open_vfile_load", name, bundle.c_str());
            marker = find_marker(r, end);
            continue;
        }
        char terminator = *r;
        *r = 0;
        for (char* c = name; c < r; c++)
            if (*c == '\\')
                *c = '/';
        // The content starts right after the marker line.
        char* content = r + 1;
        if (terminator == '\r' && content < end && *content == '\n')
            content++;

        std::string_view key(name, (size_t)(r - name));
        if (vfile_table.find(key) != vfile_table.end()) {
            debug_break("duplicate \"%.512s\" in vfile dir \"%.512s\" this should not happen: skipping this one", name,
                        vfile_dir.c_str());
            marker = find_marker(content, end);
            continue;
        }
        // The content runs to the next marker, or to the end of the text.
        char* next = find_marker(content, end);
        char* content_end = next ? next : end;
        vfile_entry entry;
        if (content_end > content) {
            entry.data = content;
            entry.size = (UINT32)(content_end - content);
        } else {
            entry.data = vfile_empty_content;
            entry.size = 0;
        }
        vfile_table.emplace(key, entry);
        // The next marker's first byte ends this content; the scan goes on
        // from its keyword.
        if (next)
            *next = 0;
        marker = next;
    }
}

}  // namespace

namespace c_file {

void open_vfile_load(const o_str& name)
{
    PUSH_RANGE_DIRECT("vfile load :", VFILE_RANGE_COLOR);
    PUSH_RANGE_DIRECT(name.c_str(), VFILE_RANGE_COLOR);
    finish_save();
    vfile_table.clear();
    vfile_relative = false;
    // The bundle itself is a real file.
    vfile_on = false;
    if (!read_bundle(name)) {
        print_error("no virtual file %s, using separate file instead.", name.c_str());
        vfile_on = false;
        vfile_stream = nullptr;
        POP_RANGE_DIRECT();
        POP_RANGE_DIRECT();
        return;
    }
    vfile_dir.set_dir_of(name);
    parse_bundle(name);
    report_shadowed(name);
    vfile_on = true;
    vfile_stream = nullptr;
    POP_RANGE_DIRECT();
    POP_RANGE_DIRECT();
}

void open_vfile_load_text(const o_str& name, const char* bytes, size_t size)
{
    finish_save();
    vfile_table.clear();
    vfile_relative = false;
    vfile_text.assign(bytes, bytes + size);
    vfile_text.push_back(0);
    vfile_dir.set_dir_of(name);
    parse_bundle(name);
    vfile_on = true;
    vfile_stream = nullptr;
}

void open_vfile_save(const o_str& name)
{
    PUSH_RANGE_DIRECT("vfile load :", VFILE_RANGE_COLOR);
    PUSH_RANGE_DIRECT(name.c_str(), VFILE_RANGE_COLOR);
    finish_save();
    vfile_on = false;
    vfile_stream = FOPEN(name, "wt");
    vfile_save_name = name.c_str();
    if (vfile_stream) {
        vfile_on = true;
        vfile_dir.set_dir_of(name);
        fputs(VFILE_MARKER_RELATIVE, vfile_stream);
    } else {
        print_error("can't open virtual file %s to save, using separate file instead.", name.c_str());
        vfile_on = false;
    }
    POP_RANGE_DIRECT();
    POP_RANGE_DIRECT();
}

void close_vfile()
{
    if (!vfile_on)
        return;
    finish_save();
    vfile_on = false;
}

FILE* vfile_entry_open(const o_str& relative_name)
{
    if (!vfile_stream)
        return nullptr;
    pending_entry& entry = vfile_pending.emplace_back(pending_entry{nullptr, nullptr, 0, relative_name.c_str()});
    entry.stream = ::open_memstream(&entry.buffer, &entry.size);
    if (!entry.stream) {
        print_error("%s() can't hold %s : %s", "c_file::vfile_entry_open", relative_name.c_str(),
                    c_file::strerror(errno));
        vfile_pending.pop_back();
        return nullptr;
    }
    return entry.stream;
}

bool vfile_entry_close(FILE* stream, INT32& result)
{
    for (auto it = vfile_pending.begin(); it != vfile_pending.end(); ++it) {
        if (it->stream != stream)
            continue;
        result = entry_finish(*it) ? QVK_OK : ERR_ANY;
        vfile_pending.erase(it);
        return true;
    }
    return false;
}

const vfile_entry* vfile_find(C_PCHAR path)
{
    if (!path)
        return &vfile_not_found;
    o_str* name = fname_stack_push_empty();
    if (vfile_relative)
        name->set_fname_relative(path, vfile_dir);
    else
        name->set(path);
    name->backslash_to_slash();
    auto found = vfile_table.find(std::string_view(name->c_str(), (size_t)name->len));
    fname_stack_pop();
    return found == vfile_table.end() ? &vfile_not_found : &found->second;
}

INT32 vfile_count()
{
    return (INT32)vfile_table.size();
}

void vfile_push_off()
{
    vfile_mode_stack.push_back(vfile_on ? 1 : 0);
    vfile_on = false;
}

void vfile_pop()
{
    if (vfile_mode_stack.empty()) {
        debug_break("%s() vfile mode stack is empty", "c_file::vfile_pop");
        return;
    }
    vfile_on = vfile_mode_stack.back() != 0;
    vfile_mode_stack.pop_back();
}

}  // namespace c_file
