// Per-thread stack of temporary file-name strings.
#include "base/fname_stack.h"

#include <vector>

#include "base/o_str.h"
#include "base/print.h"

namespace {

struct fname_stack_rec {
    INT32 depth = 0;
    std::vector<o_str*> pool;  // entry k serves depth k + 1; never shrinks

    void reset()
    {
        for (o_str* entry : pool)
            delete entry;
        pool.clear();
        depth = 0;
    }
    // The strings of a thread are given back when the thread ends.
    ~fname_stack_rec() { reset(); }
};

thread_local fname_stack_rec stack;

o_str* push_entry()
{
    stack.depth++;
    if ((size_t)stack.depth > stack.pool.size())
        stack.pool.push_back(new o_str());
    return stack.pool[(size_t)stack.depth - 1];
}

}  // namespace

o_str* fname_stack_push(C_PCHAR text)
{
    o_str* entry = push_entry();
    entry->set(text);
    return entry;
}

o_str* fname_stack_push_copy(const o_str* source)
{
    o_str* entry = push_entry();
    entry->set_str(source);
    return entry;
}

o_str* fname_stack_push_empty()
{
    o_str* entry = push_entry();
    entry->clear();
    return entry;
}

o_str* fname_stack_push_raw()
{
    return push_entry();
}

void fname_stack_pop()
{
    if (stack.depth < 1) {
        debug_break("stack of filename underflowed");
        stack.depth = 0;
        return;
    }
    stack.depth--;
}

INT32 fname_stack_depth()
{
    return stack.depth;
}

void fname_stack_reset()
{
    stack.reset();
}
