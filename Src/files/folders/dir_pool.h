#pragma once
// c_dir_pool: the pool of named folders. Twelve entries (a to l), each a
// symbol ("start", "kernel", "user", ...), a folder as set and the absolute
// folder found for it. Parameter files store file and folder names with a
// pool folder written as "%symbol%" (compaction); reading turns the prefix
// back into the folder (expansion). One pool per process, an object of the
// tree with its own parameter file. Changed on the view thread only; read
// without a lock by whoever loads parameter files.
#include <vector>

#include "base/o_str.h"
#include "base/types.h"
#include "object/obj_ui.h"

class c_dir_pool : public c_obj_ui {
public:
    static constexpr INT32 ENTRY_NB = 12;

    c_dir_pool();
    ~c_dir_pool() override;
    static c_factory_base* get_factory();

    // Recomputes `in_use` and `paths_absolute`: every entry with a path is
    // entered once through the default-directory stack; the current folder
    // is left where it was. The number of entries scanned is `count`.
    void update() override;
    // Points each parameter at its entry's field.
    void param_bind() override;

    // Sets one entry's symbol and path, then updates. A negative index picks
    // the first entry whose symbol equals the symbol (case matters), else
    // the first entry with an empty symbol, else changes nothing.
    void set_entry(C_PCHAR symbol, const o_str* path, INT32 index);
    // The index that set_entry would pick for a negative index; -1 for none.
    INT32 find_entry(C_PCHAR symbol) const;

    // dst = name with a leading "%symbol%" replaced by that entry's path.
    // Without a pool, or with an unknown symbol, reports it and copies the
    // name unchanged.
    static void expand_filename(o_str& dst, C_PCHAR name);
    // dst = name with a known folder prefix replaced by "%symbol%" (the last
    // entry in use first). Without a match the name is appended to dst.
    static void compact_filename(o_str& dst, const o_str& name);
    // Writes the compacted name at *cursor, each double quote preceded by a
    // backslash, and advances the cursor; no terminating zero. end is one
    // past the last byte the buffer may take: a name that does not fit is
    // cut there (the cursor stops at end) and false is given.
    static bool write_compact(char** cursor, char* end, const o_str& name);
    // The number of bytes that write_compact would write for the name.
    static INT32 compact_length(const o_str& name);

    // Makes the pool at start: when none exists, creates it under the
    // preferences node and loads default.dir_pool from the user folder;
    // then sets "start" in entry 0 and "kernel", "net", "user", "app" by
    // name, from the process-wide folders. Gives the pool.
    static c_dir_pool* start_up();

    INT32 count = ENTRY_NB;
    std::vector<INT32> in_use;
    o_str paths[ENTRY_NB];
    o_str paths_absolute[ENTRY_NB];
    o_str symbols[ENTRY_NB];

    // The one pool of the process; null until start-up creates it.
    static c_dir_pool* instance;

private:
    // Index of the entry whose folder prefixes the name and the length of
    // that prefix; -1 when none.
    INT32 match_prefix(const o_str& name, INT32& prefix_length) const;
};

// Sets the parameter layer's hook so that file and folder names read from
// text are expanded through the pool (done by the pool's constructor).
void dir_pool_hook_params();
