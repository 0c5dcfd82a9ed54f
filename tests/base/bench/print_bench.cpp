// The cost of the print layer's repeat rule. A program, not a test, on one
// pinned core, its console output going to /dev/null: for each row it takes
// interleaved pairs of rounds (the rule on, then off, then off then on, each
// pair back to back) and prints the median time a call, the rule on beside
// off, with the interquartile ranges.
// - "frame, nothing printed": the frame's call that tells the counts due,
//   with nothing counted, beside a frame without it (an empty call).
// - "flood of one line": the same error line every call: held back and
//   counted beside printed every time.
// - "every line new": an error line with a new number every call (a
//   frame counter): each a new line for the rule's table, kept at its bound.
// Run: build/print_bench [calls a round, default 200000] [pairs, default 15]
// QVK_BENCH_CPU=N pins it to core N (default: the core it starts on).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "base/print.h"
#include "common/bench_pairs.h"

namespace {

// A frame with nothing to do, kept out of line as the frame's call is.
__attribute__((noinline)) void empty_frame_call()
{
    benchmark::ClobberMemory();
}

// Seconds of `calls` calls of `step` on the thread's clock, the rule on or
// off, its table emptied first.
double round_of(bool rule_on, INT64 calls, const std::function<void(INT64)>& step)
{
    print_repeats_reset();
    print_repeats_hold(rule_on);
    const double t0 = bench_pairs::seconds_now(true);
    for (INT64 i = 0; i < calls; i++)
        step(i);
    const double seconds = bench_pairs::seconds_now(true) - t0;
    print_repeats_flush();
    return seconds;
}

struct row_rec {
    const char* name;
    const char* on_label;
    const char* off_label;
    std::function<void(INT64)> on;
    std::function<void(INT64)> off;
};

}  // namespace

int main(int argc, char** argv)
{
    const INT64 calls = argc > 1 ? std::atoll(argv[1]) : 200000;
    const int pairs = argc > 2 ? std::atoi(argv[2]) : 15;
    // The console is /dev/null: what is timed is the layer, not a terminal.
    const int null_fd = open("/dev/null", O_WRONLY);
    const int out_fd = dup(STDOUT_FILENO);
    if (null_fd < 0 || out_fd < 0)
        return 1;
    FILE* report = fdopen(out_fd, "w");
    dup2(null_fd, STDOUT_FILENO);
    const std::string load_before = bench_pairs::load_average();
    bench_pairs::pinned pin(true);

    const row_rec rows[] = {
        {"frame, nothing printed", "the frame's flush", "an empty call",
         [](INT64) { print_repeats_flush_due(); }, [](INT64) { empty_frame_call(); }},
        {"flood of one line", "held and counted", "printed",
         [](INT64) { print_error("%s() no image source at bind %d", "c_bdd_img::update_part_low", 3); },
         [](INT64) { print_error("%s() no image source at bind %d", "c_bdd_img::update_part_low", 3); }},
        {"every line new", "rule on", "rule off",
         [](INT64 i) { print_error("%s() frame %lld", "bench", static_cast<long long>(i)); },
         [](INT64 i) { print_error("%s() frame %lld", "bench", static_cast<long long>(i)); }},
    };
    std::fprintf(report, "print_bench: %lld calls a round, %d pairs, core %d, load average %s\n",
                 static_cast<long long>(calls), pairs, pin.cpu(), load_before.c_str());
    for (const row_rec& row : rows) {
        const bench_pairs::pairs p = bench_pairs::run_pairs(
            pairs, [&] { return round_of(true, calls, row.on) / static_cast<double>(calls) * 1e9; },
            [&] { return round_of(false, calls, row.off) / static_cast<double>(calls) * 1e9; });
        std::fprintf(report, "%-24s %-18s %s ns, %-14s %s ns, ratio %s\n", row.name, row.on_label,
                     bench_pairs::text(bench_pairs::spread_of(p.ours)).c_str(), row.off_label,
                     bench_pairs::text(bench_pairs::spread_of(p.peer)).c_str(),
                     bench_pairs::text(bench_pairs::spread_of(bench_pairs::ratios(p.ours, p.peer)), "%.3f").c_str());
        std::fflush(report);
    }
    std::fprintf(report, "load average at the end %s\n", bench_pairs::load_average().c_str());
    print_repeats_hold(true);
    std::fclose(report);
    return 0;
}
