#pragma once
// c_dir_parser: an iterator over the entries of one folder, which makes that
// folder the current default directory for its lifetime (one entry of the
// default-directory stack is pushed by the constructor and popped by the
// destructor). Patterns use "*" and "?" with ASCII case ignored; "*.*"
// matches every name, with or without a point, and a pattern ending in ".*"
// also matches the name without that ending. Entries are listed in byte
// order of their names.
#include <vector>

#include "base/o_str.h"
#include "base/types.h"
#include "object/obj.h"

// One folder entry. Times are seconds since 1970-01-01 UTC (only the
// last-write time is kept; the others are 0); size is the low 32 bits.
struct dir_find_record {
    UINT32 attributes;
    INT64 time_create;
    INT64 time_access;
    INT64 time_write;
    UINT32 size;
    char name[260];
};

// Attribute bit of a folder.
constexpr UINT32 DIR_ATTRIBUTE_FOLDER = 0x10;

// True when the name matches the pattern (see above).
bool dir_pattern_match(C_PCHAR pattern, C_PCHAR name);
// The entries of the current directory that match the pattern, in byte
// order of their names ("." and ".." are never listed). False when the
// folder can't be read.
bool dir_find_list(C_PCHAR pattern, std::vector<dir_find_record>& out);

struct dir_search;

class c_dir_parser : public c_obj {
public:
    o_str dir;                         // the folder given
    o_str pattern;                     // the search pattern, such as "*.*"
    INT8 first = 1;                    // the next step starts the search
    INT8 ok = 0;                       // the folder is the default directory (or none was given)
    dir_find_record find_data = {};    // the current entry
    dir_search* handle = nullptr;      // the open search, null when none

    // Empty folder and pattern, nothing pushed, ok false.
    c_dir_parser();
    // Pushes a default-directory entry and, for a non-empty folder, makes it
    // the folder (ok tells whether that worked; ok is true for "").
    c_dir_parser(C_PCHAR folder, C_PCHAR search_pattern);
    // Closes the search and pops the entries this iterator pushed.
    ~c_dir_parser() override;
    c_dir_parser(const c_dir_parser&) = delete;
    c_dir_parser& operator=(const c_dir_parser&) = delete;

    // As the constructor, on an existing iterator.
    void open(C_PCHAR folder, C_PCHAR search_pattern);
    // Pushes and sets the folder as the constructor does; gives ok.
    bool set_dir(C_PCHAR folder);
    void set_pattern(C_PCHAR search_pattern);
    // Starts the search when it is not started and ok is set.
    void start();
    // Advance to the next file (not a folder), the next entry of any kind
    // or the next folder; names with the extension "nil" are never given.
    bool next_file();
    bool next_entry();
    bool next_dir();
    // The current entry's name, null when no search is open.
    C_PCHAR get_name() const;
    bool is_dir() const;
    // Closes the search, pops the default directory, ok false.
    void close();

    // Prints the folder tree with print_raw: "DIR %s\n" for a folder, then
    // its tree; "  %s\n" for any other entry.
    static void print_tree(C_PCHAR folder);

private:
    bool step();
    void close_search();
    void push(C_PCHAR folder);
    INT32 _pushed = 0;   // default-directory entries pushed and not popped
};

// True when the folder holds a file matching "record_data.*.csv".
bool dir_has_record_data(C_PCHAR folder);
