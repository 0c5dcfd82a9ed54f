#pragma once
// The GL layer's own dispatch table: every GL call of the system goes through
// qgl::glXxx, an inline forwarder to a function pointer loaded by qgl::load().
// Each entry has a call counter, counted only while qgl::set_counting(true)
// is on (one test of a flag per call when off), so that tests can check
// which GL calls a piece of code sends.
//
// Adding an entry: one QVK_GL_ENTRY line (return type, GL name, parameter
// list, argument list) in QVK_GL_ENTRIES (gl_entries.h), kept in
// alphabetical order.
#include <atomic>
#include <cstdint>

#include <GL/gl.h>
#include <GL/glext.h>

#include "gol/core/gl_entries.h"

namespace qgl {

// One enumerator per entry, named after the GL function.
enum class entry : int {
#define QVK_GL_ENUM(ret, name, params, args) name,
    QVK_GL_ENTRIES(QVK_GL_ENUM)
#undef QVK_GL_ENUM
    count
};
constexpr int entry_count = static_cast<int>(entry::count);

// The function pointers. Before qgl::load(), and for names the
// implementation does not give, each points to a stand-in that prints one
// error line per entry and returns a zero value.
struct dispatch_table {
#define QVK_GL_MEMBER(ret, name, params, args) ret(APIENTRY* name) params;
    QVK_GL_ENTRIES(QVK_GL_MEMBER)
#undef QVK_GL_MEMBER
};

extern dispatch_table table;
// Call counters, indexed by entry. GL is used on one thread at a time.
extern bool counting;
extern std::uint64_t counts[entry_count];

// Loads every entry through the platform's GL entry-point lookup; call with
// a current context. Returns the number of entries that got an address.
int load();
// True after load() gave `e` an address from the GL implementation.
bool is_loaded(entry e);
// Loads every entry from the addresses another lookup found, in entry
// order (qgl::entry_count of them; a null address keeps the stand-in).
// Returns the number of entries that got an address.
int load_from(void* const* addresses);
// Restores the stand-ins (the table as before load()).
void unload();

// The GL name of an entry ("glClear"); "" for an index out of range.
const char* entry_name(entry e);
// The entry of a GL name, or entry::count when it is not in the table.
entry find_entry(const char* name);

// Counting switch and counters.
void set_counting(bool on);
bool is_counting();
void reset_counts();
std::uint64_t call_count(entry e);
// Sum of all counters.
std::uint64_t total_calls();

// Threads that run code which may reach GL and have no context (a script
// hook that a worker thread runs): marked while they do. While any is, each
// call looks at its own thread, and a marked thread's call is refused with
// one line ("qgl::glXxx() called off the view thread ...") and gives a zero
// value; otherwise a call costs one more test of a number.
extern std::atomic<int> marked_threads;
extern thread_local bool thread_marked;
// Marks (true) or unmarks the calling thread; nothing when it is so already.
void mark_thread(bool on);
// The refusal's line, for the forwarders.
void refuse_marked(entry e);
template <class T>
inline T zero_of()
{
    return T();
}

// The forwarders, qgl::glClear(mask) and so on.
#define QVK_GL_FORWARD(ret, name, params, args)                                                 \
    inline ret name params                                                                      \
    {                                                                                           \
        if (counting) ++counts[static_cast<int>(entry::name)];                                  \
        if (marked_threads.load(std::memory_order_relaxed) != 0 && thread_marked) [[unlikely]] { \
            refuse_marked(entry::name);                                                         \
            return zero_of<ret>();                                                              \
        }                                                                                       \
        return table.name args;                                                                 \
    }
QVK_GL_ENTRIES(QVK_GL_FORWARD)
#undef QVK_GL_FORWARD

} // namespace qgl
