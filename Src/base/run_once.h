#pragma once
// Operations that must not start again from inside themselves: a quit asked
// by the quit's own script hook, a save asked by the save's hook, a load by
// the load's. The operation holds a c_run_once for its whole run; an ask
// made while it runs (from any thread) does not enter, prints one line that
// says so, and is taken as the run already going.
#include <atomic>

#include "base/print.h"
#include "base/types.h"

class c_run_once {
public:
    // `running` is the operation's own flag, `function_name` the asking
    // function's name, `what` the run in words ("the quit", "the save").
    c_run_once(std::atomic<bool>& running, C_PCHAR function_name, C_PCHAR what)
        : running_(running), entered_(!running.exchange(true))
    {
        if (!entered_)
            print_error("%s() asked again while %s runs: it is that one, not another", function_name, what);
    }
    ~c_run_once()
    {
        if (entered_)
            running_.store(false);
    }
    c_run_once(const c_run_once&) = delete;
    c_run_once& operator=(const c_run_once&) = delete;

    // True for the run that goes on; false for an ask made inside it.
    bool entered() const { return entered_; }

private:
    std::atomic<bool>& running_;
    bool entered_;
};
