// c_dir_pool: the pool of twelve named folders and the "%symbol%" compaction
// and expansion of names. Changed on the view thread only; read without a
// lock by whoever loads parameter files.
#include "files/folders/dir_pool.h"

#include <cstring>
#include <string>

#include "base/print.h"
#include "files/dir.h"
#include "files/folders/folders.h"
#include "files/folders/user_folders.h"
#include "object/factory.h"
#include "object/param.h"
#include "object/param_file.h"
#include "object/root.h"

// Shortens file names by writing a known folder as "%symbol%" and turns such names back into
// paths, through one shared pool. start_up creates the pool, loads its saved entries and then sets
// the environment's folders. Each successful set_entry ends in update, which rebuilds in_use and
// the absolute paths. Expansion, compaction, length and writing all find their entry through
// in_use, so a folder newly given to an entry counts only after update has run. The parameter
// layer reaches expansion and compaction through two hooks that the constructor sets.
c_dir_pool* c_dir_pool::instance = nullptr;

namespace {

// Any change of a symbol or a path updates the pool that owns it.
void on_pool_change(c_param* param)
{
    c_obj_ui* owner = param ? param->get_obj() : nullptr;
    if (owner)
        owner->update();
}

constexpr INT32 REF = param_type::Reference;
constexpr INT32 STR_LOCKED = param_type::String | PARAM_TYPE_LOCKED;

// Three rows per entry, in the order param_bind counts on. The third has no change callback
// because update derives it from the path.
#define DIR_POOL_ENTRY(letter)                                             \
    {REF, "dir_" letter "_symbol", 0, 0, 0, 0, on_pool_change},           \
    {REF, "dir_" letter "_path", 0, 0, 0, 0, on_pool_change},             \
    {STR_LOCKED, "dir_" letter "_path_absolute", 0, 0, 0, 0}

const c_param_def dir_pool_params[] = {
    DIR_POOL_ENTRY("a"), DIR_POOL_ENTRY("b"), DIR_POOL_ENTRY("c"), DIR_POOL_ENTRY("d"),
    DIR_POOL_ENTRY("e"), DIR_POOL_ENTRY("f"), DIR_POOL_ENTRY("g"), DIR_POOL_ENTRY("h"),
    DIR_POOL_ENTRY("i"), DIR_POOL_ENTRY("j"), DIR_POOL_ENTRY("k"), DIR_POOL_ENTRY("l"),
};
#undef DIR_POOL_ENTRY
constexpr INT32 DIR_POOL_PARAM_NB = static_cast<INT32>(sizeof dir_pool_params / sizeof dir_pool_params[0]);
static_assert(DIR_POOL_PARAM_NB == 3 * c_dir_pool::ENTRY_NB);

// The n characters after the "%" of the name equal the symbol: an upper-case
// letter of the name also matches the same letter in lower case in the
// symbol. The name ends no earlier than the symbol.
bool symbol_matches(C_PCHAR after_percent, const o_str& symbol)
{
    const char* s = symbol.c_str();
    for (INT32 i = 0; i < symbol.len; i++) {
        const char c = after_percent[i];
        if (c == 0)
            return false;
        if (c == s[i])
            continue;
        if (c >= 'A' && c <= 'Z' && static_cast<char>(c - 'A' + 'a') == s[i])
            continue;
        return false;
    }
    // The loop met no zero among the symbol's characters, so this index is at most the name's
    // terminating zero. With the symbol "app", "%APP%/x" matches and "%apple%/x" doesn't.
    return after_percent[symbol.len] == '%';
}

// An empty prefix matches nothing; otherwise an entry without an absolute path would match every
// name.
bool starts_with(const o_str& name, const o_str& prefix)
{
    return prefix.len > 0 && name.len >= prefix.len && std::memcmp(name.c_str(), prefix.c_str(), prefix.len) == 0;
}

}  // namespace

void dir_pool_hook_params()
{
    // Both lambdas go through static methods that look up the pool at call time, so the hooks hold
    // no pointer to a particular pool.
    param_fname_expand = [](o_str* out, C_PCHAR name) {
        if (out)
            c_dir_pool::expand_filename(*out, name);
    };
    param_fname_compact = [](o_str* out, const o_str& name) {
        if (out)
            c_dir_pool::compact_filename(*out, name);
    };
}

c_factory_base* c_dir_pool::get_factory()
{
    static c_factory<c_dir_pool> factory("dir_pool", c_obj_ui::get_factory(), "Directory pool", "dir_pool", nullptr);
    return &factory;
}

c_dir_pool::c_dir_pool() : c_obj_ui(get_factory())
{
    in_use.assign(ENTRY_NB, 0);
    param_init_with(dir_pool_params, DIR_POOL_PARAM_NB);
    // The first pool built becomes the shared one; a later one leaves it in place, and its
    // destructor does too.
    if (instance == nullptr)
        instance = this;
    dir_pool_hook_params();
}

c_dir_pool::~c_dir_pool()
{
    if (instance == this)
        instance = nullptr;
    in_use.clear();
    for (INT32 i = 0; i < ENTRY_NB; i++) {
        paths[i].clear();
        paths_absolute[i].clear();
        symbols[i].clear();
    }
    count = 0;
}

void c_dir_pool::param_bind()
{
    // The table's first row is bound at data[1], so entry j has slots 3j+1 to 3j+3: entry 2 has 7,
    // 8 and 9. The bound leaves out a triple that the parameter list doesn't hold in full.
    for (INT32 j = 0; j < ENTRY_NB && 3 * j + 3 <= _params.nb; j++) {
        _params.data[3 * j + 1].value = &symbols[j];
        _params.data[3 * j + 2].value = &paths[j];
        _params.data[3 * j + 3].value = &paths_absolute[j];
    }
}

void c_dir_pool::update()
{
    // Rebuilt in index order, which the lookups depend on: expansion takes the first match,
    // match_prefix the last.
    in_use.clear();
    for (INT32 i = 0; i < count && i < ENTRY_NB; i++) {
        if (paths[i].len == 0) {
            paths_absolute[i].clear();
            continue;
        }
        // The entry's own copy: entering the folder may print it.
        const o_str path(paths[i]);
        if (c_dir::push_def(path, false) == QVK_OK)
            paths_absolute[i].set_str(c_dir::cur_dir);
        // Popped on both outcomes to balance the push. The entry counts as in use even when its
        // folder can't be entered, so its path as set still serves expansion.
        c_dir::pop_def();
        in_use.push_back(i);
    }
}

INT32 c_dir_pool::find_entry(C_PCHAR symbol) const
{
    const char* text = symbol ? symbol : "";
    const size_t n = std::strlen(text);
    // Every entry is searched: limiting the search to as many entries as
    // are in use would leave a fresh pool (one entry in use after "start")
    // unable to take "kernel", "net", "user" and "app".
    INT32 empty = -1;
    for (INT32 j = 0; j < count && j < ENTRY_NB; j++) {
        const o_str& s = symbols[j];
        // An exact match wins even after an empty entry was noted, so a symbol that has an entry
        // doesn't get a second one. A null or empty symbol picks the first entry without a symbol.
        if (static_cast<size_t>(s.len) == n && std::memcmp(s.c_str(), text, n) == 0)
            return j;
        if (empty < 0 && s.len == 0)
            empty = j;
    }
    return empty;
}

void c_dir_pool::set_entry(C_PCHAR symbol, const o_str* path, INT32 index)
{
    if (index < 0)
        index = find_entry(symbol);
    if (index < 0)
        return;
    if (index >= ENTRY_NB) {
        ::print_error("%s() index %d out of range 0..%d", "c_dir_pool::set_entry", index, ENTRY_NB - 1);
        return;
    }
    symbols[index].set(symbol);
    if (path == nullptr || path->len == 0)
        paths[index].clear();
    else
        paths[index].set_str(*path);
    update();
}

void c_dir_pool::expand_filename(o_str& dst, C_PCHAR name)
{
    // The name may lie in the destination.
    const std::string text = name ? name : "";
    c_dir_pool* pool = instance;
    if (pool == nullptr) {
        ::print_error("%s() NULL dir_pool when processing %s", "c_dir_pool::expand_filename", text.c_str());
    } else if (!text.empty() && text[0] == '%') {
        for (INT32 k : pool->in_use) {
            if (k < 0 || k >= ENTRY_NB)
                continue;
            const o_str& symbol = pool->symbols[k];
            if (!symbol_matches(text.c_str() + 1, symbol))
                continue;
            if (pool->paths[k].len > 0)
                dst.set_str(pool->paths[k]);
            else
                dst.clear();
            // Skips the symbol and its two percent signs: in "%app%/x" the symbol has length 3, so
            // copying resumes at offset 5 and adds "/x" to the path.
            dst.add(text.c_str() + symbol.len + 2);
            return;
        }
        ::print_error("%s() Can't find dir_name to substitute in %s", "c_dir_pool::expand_filename", text.c_str());
    }
    // Reached by a name without a leading "%" and, after their message, by the two reported cases.
    dst.set(text.c_str());
}

INT32 c_dir_pool::match_prefix(const o_str& name, INT32& prefix_length) const
{
    // Runs from the last entry back, so a subfolder in a later entry wins over its parent in an
    // earlier one: with "/w" in entry 0 and "/w/k" in entry 1, "/w/k/a" gives entry 1. Within an
    // entry the absolute path is tried before the path as set.
    for (auto it = in_use.rbegin(); it != in_use.rend(); ++it) {
        const INT32 k = *it;
        if (k < 0 || k >= ENTRY_NB)
            continue;
        if (starts_with(name, paths_absolute[k])) {
            prefix_length = paths_absolute[k].len;
            return k;
        }
        if (starts_with(name, paths[k])) {
            prefix_length = paths[k].len;
            return k;
        }
    }
    prefix_length = 0;
    return -1;
}

void c_dir_pool::compact_filename(o_str& dst, const o_str& name)
{
    // Setting dst below would overwrite the name before its tail is read, so one string for both
    // is refused and left unchanged.
    if (&dst == &name) {
        ::debug_break("%s() with same src and dst : skipping", "c_dir_pool::compact_filename");
        return;
    }
    INT32 prefix = 0;
    const INT32 k = instance ? instance->match_prefix(name, prefix) : -1;
    if (k < 0) {
        // Only this branch keeps what dst held; a caller that wants just the name passes an empty
        // dst.
        dst.add_str(name);
        return;
    }
    dst.set("%");
    dst.add_str(instance->symbols[k]);
    dst.add("%");
    dst.add(name.c_str() + prefix);
}

INT32 c_dir_pool::compact_length(const o_str& name)
{
    INT32 prefix = 0;
    const INT32 k = instance ? instance->match_prefix(name, prefix) : -1;
    // Must count exactly as write_compact writes. With the symbol "app" for "/w/app", the name
    // /w/app/a"b gives 3 + 2 for the symbol and 5 for the rest, its quote counting twice: 10.
    INT32 n = k >= 0 ? instance->symbols[k].len + 2 : 0;
    for (const char* c = name.c_str() + prefix; *c; c++)
        n += *c == '"' ? 2 : 1;
    return n;
}

bool c_dir_pool::write_compact(char** cursor, char* end, const o_str& name)
{
    if (cursor == nullptr || *cursor == nullptr || end == nullptr) {
        print_null_pointer("c_dir_pool::write_compact");
        return false;
    }
    char* out = *cursor;
    bool whole = true;
    // Drops the byte and notes the loss once the buffer is full, so the loops need no room test
    // and the cursor never passes end.
    auto put = [&](char c) {
        if (out < end)
            *out++ = c;
        else
            whole = false;
    };
    INT32 prefix = 0;
    const INT32 k = instance ? instance->match_prefix(name, prefix) : -1;
    if (k >= 0) {
        put('%');
        for (const char* c = instance->symbols[k].c_str(); *c; c++)
            put(*c);
        put('%');
    }
    for (const char* c = name.c_str() + prefix; *c; c++) {
        if (*c == '"') {
            // A quote is written with its backslash or not at all.
            if (end - out < 2) {
                whole = false;
                // Stops instead of skipping the quote, so the output remains a prefix of the full
                // text; the cursor may then rest one byte short of end.
                break;
            }
            put('\\');
        }
        put(*c);
    }
    *cursor = out;
    if (!whole)
        ::print_error("%s() no room to write %s", "c_dir_pool::write_compact", name.c_str());
    return whole;
}

c_dir_pool* c_dir_pool::start_up()
{
    if (instance == nullptr) {
        c_dir_pool* pool = obj_new<c_dir_pool>(c_root::pref_node());
        if (pool) {
            instance = pool;
            // The file name is built from dir_user, so the user folder must be set before this
            // call.
            load_from_file(pool, pref_default_filename());
        }
    }
    c_dir_pool* pool = instance;
    if (pool == nullptr)
        return nullptr;
    // Done after the load, so the current folders replace the saved ones under these symbols.
    // "start" is fixed in entry 0, which compaction tries last; the others reuse the entry holding
    // their symbol or take the first empty one.
    pool->set_entry("start", &dir_start, 0);
    pool->set_entry("kernel", &dir_kernel, -1);
    pool->set_entry("net", &dir_net, -1);
    pool->set_entry("user", &dir_user, -1);
    pool->set_entry("app", &dir_app, -1);
    return pool;
}
