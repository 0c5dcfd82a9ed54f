#pragma once
// What the benchmark programs share: pairs of measurements taken back to
// back with the order alternating (ours then the peer, then the peer then
// ours), their median and interquartile range, the calling thread pinned to
// one core for the single-thread rows, and the machine's load average for
// the heading. Header only; the benchmark programs are programs, not tests.
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace bench_pairs {

// The median and the first and third quartiles (linear between the order
// statistics).
struct spread {
    double median = 0;
    double q1 = 0;
    double q3 = 0;
};

inline double quantile(const std::vector<double>& sorted, double q)
{
    if (sorted.empty())
        return 0.0;
    const double at = q * static_cast<double>(sorted.size() - 1);
    const size_t low = static_cast<size_t>(at);
    const size_t high = std::min(low + 1, sorted.size() - 1);
    const double part = at - static_cast<double>(low);
    return sorted[low] + (sorted[high] - sorted[low]) * part;
}

inline spread spread_of(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    spread s;
    s.median = quantile(values, 0.5);
    s.q1 = quantile(values, 0.25);
    s.q3 = quantile(values, 0.75);
    return s;
}

// "1.05 (0.98-1.12)": the median, then the interquartile range.
inline std::string text(const spread& s, const char* format = "%.2f")
{
    char m[32], a[32], b[32];
    std::snprintf(m, sizeof m, format, s.median);
    std::snprintf(a, sizeof a, format, s.q1);
    std::snprintf(b, sizeof b, format, s.q3);
    return std::string(m) + " (" + a + "-" + b + ")";
}

// The values of both sides, pair by pair.
struct pairs {
    std::vector<double> ours;
    std::vector<double> peer;
};

// `count` pairs of measure_ours() and measure_peer() (each returns one
// measurement: a time or a rate), each pair back to back, the even pairs
// ours first, the odd ones the peer first.
template <class Ours, class Peer>
pairs run_pairs(int count, Ours&& measure_ours, Peer&& measure_peer)
{
    pairs p;
    for (int i = 0; i < count; i++) {
        double a, b;
        if (i % 2 == 0) {
            a = measure_ours();
            b = measure_peer();
        } else {
            b = measure_peer();
            a = measure_ours();
        }
        p.ours.push_back(a);
        p.peer.push_back(b);
    }
    return p;
}

// Pair by pair, top[i] / bottom[i].
inline std::vector<double> ratios(const std::vector<double>& top, const std::vector<double>& bottom)
{
    std::vector<double> r;
    for (size_t i = 0; i < top.size() && i < bottom.size(); i++)
        r.push_back(bottom[i] > 0.0 ? top[i] / bottom[i] : 0.0);
    return r;
}

// The core the single-thread rows run on: the one QVK_BENCH_CPU names, else
// the one the program was on when first asked (the same for every row).
inline int chosen_cpu()
{
    static const int cpu = [] {
        if (const char* chosen = std::getenv("QVK_BENCH_CPU"))
            return std::atoi(chosen);
        return sched_getcpu();
    }();
    return cpu;
}

// Keeps the calling thread on the chosen core while it lives, then gives
// back its mask.
// Threads made meanwhile inherit the one core, so the single-thread rows
// start no pool while pinned.
class pinned {
public:
    explicit pinned(bool on)
    {
        if (!on || sched_getaffinity(0, sizeof before_, &before_) != 0)
            return;
        const int cpu = chosen_cpu();
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        if (cpu >= 0 && sched_setaffinity(0, sizeof one, &one) == 0) {
            active_ = true;
            cpu_ = cpu;
        } else {
            std::fprintf(stderr, "bench: could not pin to core %d, running unpinned\n", cpu);
        }
    }
    ~pinned()
    {
        if (active_)
            sched_setaffinity(0, sizeof before_, &before_);
    }
    pinned(const pinned&) = delete;
    pinned& operator=(const pinned&) = delete;
    // The core, or -1 when not pinned.
    int cpu() const { return active_ ? cpu_ : -1; }

private:
    cpu_set_t before_{};
    bool active_ = false;
    int cpu_ = -1;
};

// Seconds on a clock: the calling thread's processor time (for work done
// on the calling thread alone: the time other processes hold its core is
// left out, which on a loaded machine is most of the noise), or the
// monotonic wall clock (for work spread over threads).
inline double seconds_now(bool thread_time)
{
    timespec t{};
    clock_gettime(thread_time ? CLOCK_THREAD_CPUTIME_ID : CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The first three fields of /proc/loadavg ("44.02 39.23 40.42").
inline std::string load_average()
{
    std::ifstream file("/proc/loadavg");
    std::string a, b, c;
    file >> a >> b >> c;
    return a + " " + b + " " + c;
}

}  // namespace bench_pairs
