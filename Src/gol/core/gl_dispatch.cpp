// The GL dispatch table: names, loading by qgl::load() and the per-entry
// call counters, and the refusal of calls from marked threads. GL is used on
// one thread at a time; the table and the counters are not locked.
#include "gol/core/gl_dispatch.h"

#include <cstring>

#include "base/print.h"
#include "platform/gl_proc.h"

namespace qgl {

// The inline forwarders in the header test this flag on each call; set_counting() only flips it,
// so earlier counts stay until reset_counts().
bool counting = false;
std::uint64_t counts[entry_count] = {};
std::atomic<int> marked_threads{0};
thread_local bool thread_marked = false;

namespace {

// Built from the same list as the enum, so an entry's integer value is its index here and in
// counts, loaded and missing_reported.
const char* const names[entry_count] = {
#define QVK_GL_NAME(ret, name, params, args) #name,
    QVK_GL_ENTRIES(QVK_GL_NAME)
#undef QVK_GL_NAME
};

bool loaded[entry_count] = {};
bool missing_reported[entry_count] = {};

void report_missing(entry e)
{
    int i = static_cast<int>(e);
    if (missing_reported[i]) return;
    missing_reported[i] = true;
    print_error("qgl::%s() GL entry point not loaded", names[i]);
}

template <class T>
T zero()
{
    return T();
}

// The stand-ins: same signature as the entry, report once, return zero.
#define QVK_GL_STUB(ret, name, params, args)  \
    ret APIENTRY stub_##name params           \
    {                                         \
        report_missing(entry::name);          \
        return zero<ret>();                   \
    }
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
QVK_GL_ENTRIES(QVK_GL_STUB)
#pragma GCC diagnostic pop
#undef QVK_GL_STUB

dispatch_table stub_table()
{
    // The struct's members come from the same list, so no pointer is left unset.
    dispatch_table t;
#define QVK_GL_SET_STUB(ret, name, params, args) t.name = &stub_##name;
    QVK_GL_ENTRIES(QVK_GL_SET_STUB)
#undef QVK_GL_SET_STUB
    return t;
}

// Rejects entry::count too, since its value equals entry_count, one past the last index.
bool valid(entry e)
{
    int i = static_cast<int>(e);
    return i >= 0 && i < entry_count;
}

} // namespace

dispatch_table table = stub_table();

void mark_thread(bool on)
{
    // Marks don't nest: two mark_thread(true) calls add 1 in total, and a single
    // mark_thread(false) takes it back. This keeps marked_threads equal to the number of marked
    // threads.
    if (thread_marked == on)
        return;
    thread_marked = on;
    // A marked thread's own increment stays in the count until it unmarks, so its relaxed read in
    // a forwarder can't give 0.
    marked_threads.fetch_add(on ? 1 : -1);
}

void refuse_marked(entry e)
{
    // The print layer counts the repeats of a line.
    print_error("qgl::%s() called off the view thread (a script hook run by a worker thread, where no GL context "
                "is current): refused",
                valid(e) ? names[static_cast<int>(e)] : "");
}

int load()
{
    // Each name's address from the platform, then the same table fill.
    void* addresses[entry_count] = {};
// Storing by enum value gives load_from() the order it expects; a name the platform doesn't find
// stays null.
#define QVK_GL_ADDRESS(ret, name, params, args) addresses[static_cast<int>(entry::name)] = system_gl_proc(#name);
    QVK_GL_ENTRIES(QVK_GL_ADDRESS)
#undef QVK_GL_ADDRESS
    return load_from(addresses);
}

int load_from(void* const* addresses)
{
    int nb = 0;
#define QVK_GL_LOAD_FROM(ret, name, params, args)                                    \
    {                                                                                \
        int i = static_cast<int>(entry::name);                                       \
        void* p = addresses[i];                                                      \
        if (p != nullptr) {                                                          \
            table.name = reinterpret_cast<ret(APIENTRY*) params>(p);                 \
            loaded[i] = true;                                                        \
            ++nb;                                                                    \
        } else {                                                                     \
            table.name = &stub_##name;                                               \
            loaded[i] = false;                                                       \
        }                                                                            \
    }
    QVK_GL_ENTRIES(QVK_GL_LOAD_FROM)
#undef QVK_GL_LOAD_FROM
    return nb;
}

bool is_loaded(entry e)
{
    return valid(e) && loaded[static_cast<int>(e)];
}

void unload()
{
    table = stub_table();
    std::memset(loaded, 0, sizeof(loaded));
    std::memset(missing_reported, 0, sizeof(missing_reported));
}

const char* entry_name(entry e)
{
    return valid(e) ? names[static_cast<int>(e)] : "";
}

entry find_entry(const char* name)
{
    if (name == nullptr) return entry::count;
    // The match is exact and case-sensitive, and the index found converts straight back to the
    // enumerator.
    for (int i = 0; i < entry_count; i++)
        if (std::strcmp(names[i], name) == 0) return static_cast<entry>(i);
    return entry::count;
}

void set_counting(bool on)
{
    counting = on;
}

bool is_counting()
{
    return counting;
}

void reset_counts()
{
    std::memset(counts, 0, sizeof(counts));
}

std::uint64_t call_count(entry e)
{
    // 0 means either no counted call or an entry out of range.
    return valid(e) ? counts[static_cast<int>(e)] : 0;
}

std::uint64_t total_calls()
{
    std::uint64_t sum = 0;
    for (int i = 0; i < entry_count; i++) sum += counts[i];
    return sum;
}

} // namespace qgl
