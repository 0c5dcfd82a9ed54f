// The OSC codec against liblo: five messages encoded and decoded here
// (OutboundPacketStream, osc_parse_message and the accessors) and with liblo
// (lo_message_serialise, lo_message_deserialise), then the ratio of the two
// times for each direction: codec time / liblo time. A program, not a test,
// on one pinned core: interleaved pairs of samples (ours then liblo, then
// liblo then ours, each pair back to back), the median ratio with its
// interquartile range.
// Run: build/osc_bench [pairs, default 15] [sample ms, default 20]
// QVK_BENCH_CPU=N pins it to core N (default: the core it starts on).
#include <benchmark/benchmark.h>
#include <lo/lo.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/bench_pairs.h"
#include "net/osc.h"

namespace {

char scratch[1024];

// The five messages, written by our codec.
UINT32 encode_ours(int which, char* buffer, UINT32 capacity)
{
    OutboundPacketStream s(buffer, capacity);
    switch (which) {
    case 0: s.BeginMessage("/qvk/lua").AddString("print(\"hello from the network\")").EndMessage(); break;
    case 1:
        s.BeginMessage("/tuio/2Dcur").AddString("set").AddInt32(12).AddFloat(0.5f).AddFloat(0.25f).AddFloat(0.0f)
            .AddFloat(0.0f).AddFloat(0.0f).EndMessage();
        break;
    case 2: s.BeginMessage("/qvk/finger").AddInt32(3).AddFloat(0.125f).AddFloat(0.875f).EndMessage(); break;
    case 3: s.BeginMessage("/a").EndMessage(); break;
    default: s.BeginMessage("/mix/level").AddFloat(0.75f).AddInt32(1).AddString("main").AddBool(true).EndMessage();
    }
    return s.Size();
}

C_PCHAR PATHS[5] = {"/qvk/lua", "/tuio/2Dcur", "/qvk/finger", "/a", "/mix/level"};

lo_message make_liblo(int which)
{
    lo_message m = lo_message_new();
    switch (which) {
    case 0: lo_message_add_string(m, "print(\"hello from the network\")"); break;
    case 1:
        lo_message_add_string(m, "set");
        lo_message_add_int32(m, 12);
        lo_message_add_float(m, 0.5f);
        lo_message_add_float(m, 0.25f);
        lo_message_add_float(m, 0.0f);
        lo_message_add_float(m, 0.0f);
        lo_message_add_float(m, 0.0f);
        break;
    case 2:
        lo_message_add_int32(m, 3);
        lo_message_add_float(m, 0.125f);
        lo_message_add_float(m, 0.875f);
        break;
    case 3: break;
    default:
        lo_message_add_float(m, 0.75f);
        lo_message_add_int32(m, 1);
        lo_message_add_string(m, "main");
        lo_message_add_true(m);
    }
    return m;
}

// Sum of the decoded numbers and string lengths, so nothing is optimised out.
double read_ours(const char* data, INT32 size)
{
    osc_message_view m;
    osc_parse_message(m, data, size);
    double sum = 0;
    for (osc_arg_iterator it = osc_arg_begin(m); !osc_arg_at_end(it, m); osc_arg_iterator_next(it)) {
        switch (*it.type_tag) {
        case 'i': sum += osc_arg_as_int32(it); break;
        case 'f': sum += osc_arg_as_float(it); break;
        case 's': sum += (double)strlen(osc_arg_as_string(it)); break;
        case 'T': sum += 1; break;
        default: break;
        }
    }
    return sum;
}

double read_liblo(const char* data, size_t size)
{
    int result = 0;
    lo_message m = lo_message_deserialise((void*)data, size, &result);
    if (!m)
        return -1;
    double sum = 0;
    const char* types = lo_message_get_types(m);
    lo_arg** argv = lo_message_get_argv(m);
    for (int i = 0; types[i]; i++) {
        switch (types[i]) {
        case 'i': sum += argv[i]->i; break;
        case 'f': sum += argv[i]->f; break;
        case 's': sum += (double)strlen(&argv[i]->s); break;
        case 'T': sum += 1; break;
        default: break;
        }
    }
    lo_message_free(m);
    return sum;
}

struct packets {
    std::vector<std::string> bytes;
    packets()
    {
        for (int i = 0; i < 5; i++)
            bytes.emplace_back(scratch, encode_ours(i, scratch, sizeof scratch));
    }
};

const packets& five()
{
    static packets p;
    return p;
}

void encode_codec()
{
    for (int i = 0; i < 5; i++)
        benchmark::DoNotOptimize(encode_ours(i, scratch, sizeof scratch));
}

void encode_liblo()
{
    for (int i = 0; i < 5; i++) {
        lo_message m = make_liblo(i);
        size_t size = sizeof scratch;
        benchmark::DoNotOptimize(lo_message_serialise(m, PATHS[i], scratch, &size));
        lo_message_free(m);
    }
}

void decode_codec()
{
    for (const std::string& b : five().bytes)
        benchmark::DoNotOptimize(read_ours(b.data(), (INT32)b.size()));
}

void decode_liblo()
{
    for (const std::string& b : five().bytes)
        benchmark::DoNotOptimize(read_liblo(b.data(), b.size()));
}

// One side's measurement: a fixed count of rounds of the five messages
// (found once, from a first run of about `sample_seconds`), ns a round of
// the thread's processor time (the time other processes hold the core left
// out).
class sampler {
public:
    sampler(void (*round)(), double sample_seconds) : round_(round)
    {
        for (int i = 0; i < 1000; i++)
            round_();
        const double start = bench_pairs::seconds_now(true);
        long n = 0;
        double spent = 0;
        do {
            for (int i = 0; i < 100; i++)
                round_();
            n += 100;
            spent = bench_pairs::seconds_now(true) - start;
        } while (spent < sample_seconds);
        rounds_ = std::max(1L, static_cast<long>(static_cast<double>(n) * sample_seconds / spent));
    }
    double operator()() const
    {
        const double start = bench_pairs::seconds_now(true);
        for (long i = 0; i < rounds_; i++)
            round_();
        return (bench_pairs::seconds_now(true) - start) * 1e9 / static_cast<double>(rounds_);
    }

private:
    void (*round_)();
    long rounds_ = 1;
};

} // namespace

int main(int argc, char** argv)
{
    const int pair_count = argc > 1 ? std::max(3, std::atoi(argv[1])) : 15;
    const double sample_seconds = argc > 2 ? std::max(0.001, std::atof(argv[2]) / 1000.0) : 0.02;
    const bench_pairs::pinned pin(true);
    // Both codecs write the same bytes for the five messages.
    for (int i = 0; i < 5; i++) {
        lo_message m = make_liblo(i);
        char theirs[1024];
        size_t size = sizeof theirs;
        lo_message_serialise(m, PATHS[i], theirs, &size);
        lo_message_free(m);
        const std::string& ours = five().bytes[(size_t)i];
        if (size != ours.size() || memcmp(theirs, ours.data(), size) != 0) {
            fprintf(stderr, "osc_bench: message %d differs from liblo's\n", i);
            return 1;
        }
    }
    printf("osc_bench: five messages a round, %d interleaved pairs of %.0f ms samples on core %d, load average %s at "
           "the start; ns a round (medians), codec time / liblo time: median (interquartile range)\n\n",
           pair_count, sample_seconds * 1000.0, pin.cpu(), bench_pairs::load_average().c_str());
    printf("| Direction | Codec | liblo | Codec / liblo |\n|---|---:|---:|---:|\n");
    struct direction {
        const char* name;
        void (*ours)();
        void (*theirs)();
    };
    const direction directions[] = {{"encode", encode_codec, encode_liblo}, {"decode", decode_codec, decode_liblo}};
    for (const direction& d : directions) {
        const sampler ours(d.ours, sample_seconds);
        const sampler theirs(d.theirs, sample_seconds);
        const bench_pairs::pairs got = bench_pairs::run_pairs(pair_count, ours, theirs);
        printf("| %s | %.1f | %.1f | %s |\n", d.name, bench_pairs::spread_of(got.ours).median,
               bench_pairs::spread_of(got.peer).median,
               bench_pairs::text(bench_pairs::spread_of(bench_pairs::ratios(got.ours, got.peer)), "%.3f").c_str());
    }
    printf("\nosc_bench: load average %s at the end\n", bench_pairs::load_average().c_str());
    return 0;
}
