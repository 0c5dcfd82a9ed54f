// The remote scope of parameter changes and the refusal of local-only rows
// (param_origin.h). Any thread; the refusal's repeat counts under a lock.
#include "object/param_origin.h"

#include <cstdio>
#include <mutex>
#include <string>

#include "base/print.h"
#include "base/print_repeat.h"
#include "object/param.h"

namespace {

// Keeps one sender pointer per thread: a scope object saves it, replaces it and puts it back, and
// the refusal check reads it to decide whether a change of a flagged row is turned down. The
// sender's text is not copied, so it must outlive its scope. The repeat counter is shared by the
// threads and is used under the lock.
thread_local C_PCHAR remote_sender = nullptr;

std::mutex refusal_lock;
c_print_repeat& refusals()
{
    static c_print_repeat repeat;
    return repeat;
}

void tell_repeats(C_PCHAR site, C_PCHAR text, INT32 repeats)
{
    ::print_error("%s (repeated %d times)", c_print_repeat::named(site, text), repeats);
}

}  // namespace

param_remote_scope::param_remote_scope(C_PCHAR sender) : previous_(remote_sender)
{
    if (sender && sender[0])
        remote_sender = sender;
}

param_remote_scope::~param_remote_scope()
{
    remote_sender = previous_;
}

C_PCHAR param_remote_scope::current()
{
    return remote_sender;
}

bool param_remote_change_refused(const c_param* p, C_PCHAR function)
{
    if (p == nullptr || p->data == nullptr || !(p->data->type & PARAM_TYPE_LOCAL_ONLY) || remote_sender == nullptr)
        return false;
    // The key holds the row's name but not the sender, so the same row refused from two peers
    // counts as a repeat.
    const std::string site = std::string("a change of ") + p->get_name() + " from a peer";
    std::lock_guard<std::mutex> hold(refusal_lock);
    char line[512];
    std::snprintf(line, sizeof line, "%s() %s refused from %s: %s names a library to load, it is set only on this machine",
                  function, p->get_name(), remote_sender, p->get_name());
    if (refusals().admit(site, &tell_repeats, line))
        ::print_error("%s", line);
    return true;
}
