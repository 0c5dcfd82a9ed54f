#pragma once
// The print layer's repeat rule switched on for a scope, on a clock of the
// scope's own (the test programs run with it off): a case drives a line
// again and again, moves the clock on, and reads the lines in full and the
// count lines. Everything the rule kept is forgotten at both ends.
#include <string>
#include <vector>

#include "base/print.h"
#include "base/types.h"

class repeat_rule_on {
public:
    static constexpr INT64 SECOND = 1000000000LL;

    repeat_rule_on()
    {
        // From the system's clock on: what the rules kept from before stays
        // in the past, and what a case leaves is at most its passes ahead.
        now_ns() = print_repeats_now();
        print_repeats_clock(&clock);
        print_repeats_reset();
        print_repeats_hold(true);
    }
    ~repeat_rule_on()
    {
        print_repeats_hold(false);
        print_repeats_reset();
        print_repeats_clock(nullptr);
    }
    repeat_rule_on(const repeat_rule_on&) = delete;
    repeat_rule_on& operator=(const repeat_rule_on&) = delete;

    // The clock moves on; the counts then due are told (as the frame does).
    void pass(double seconds)
    {
        now_ns() += static_cast<INT64>(seconds * SECOND);
        print_repeats_flush_due();
    }

    // Of `lines`, those holding `what` that are not a count line, and the
    // count lines of `what` ("<what...> (repeated N times)").
    static int in_full(const std::vector<std::string>& lines, const std::string& what)
    {
        int n = 0;
        for (const std::string& line : lines)
            n += line.find(what) != std::string::npos && line.find(" (repeated ") == std::string::npos;
        return n;
    }
    static int counts(const std::vector<std::string>& lines, const std::string& what)
    {
        int n = 0;
        for (const std::string& line : lines)
            n += line.find(what) != std::string::npos && line.find(" (repeated ") != std::string::npos;
        return n;
    }

private:
    static INT64& now_ns()
    {
        static INT64 now = 0;
        return now;
    }
    static INT64 clock() { return now_ns(); }
};
