// The OSC codec against liblo: five messages encoded and decoded here
// (OutboundPacketStream, osc_parse_message and the accessors) and with liblo
// (lo_message_serialise, lo_message_deserialise), then the ratio of the two
// times printed for each direction: codec time / liblo time.
#include <benchmark/benchmark.h>
#include <lo/lo.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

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

void encode_codec(benchmark::State& state)
{
    for (auto _ : state)
        for (int i = 0; i < 5; i++)
            benchmark::DoNotOptimize(encode_ours(i, scratch, sizeof scratch));
}

void encode_liblo(benchmark::State& state)
{
    for (auto _ : state)
        for (int i = 0; i < 5; i++) {
            lo_message m = make_liblo(i);
            size_t size = sizeof scratch;
            benchmark::DoNotOptimize(lo_message_serialise(m, PATHS[i], scratch, &size));
            lo_message_free(m);
        }
}

void decode_codec(benchmark::State& state)
{
    const packets& p = five();
    for (auto _ : state)
        for (const std::string& b : p.bytes)
            benchmark::DoNotOptimize(read_ours(b.data(), (INT32)b.size()));
}

void decode_liblo(benchmark::State& state)
{
    const packets& p = five();
    for (auto _ : state)
        for (const std::string& b : p.bytes)
            benchmark::DoNotOptimize(read_liblo(b.data(), b.size()));
}

BENCHMARK(encode_codec);
BENCHMARK(encode_liblo);
BENCHMARK(decode_codec);
BENCHMARK(decode_liblo);

// Keeps each run's time per iteration (ns) besides the usual table.
class ratio_reporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> ns;
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            ns[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv)
{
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
    benchmark::Initialize(&argc, argv);
    ratio_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double encode = reporter.ns["encode_codec"] / reporter.ns["encode_liblo"];
    const double decode = reporter.ns["decode_codec"] / reporter.ns["decode_liblo"];
    printf("five messages: encode %.1f ns here, %.1f ns with liblo: codec time / liblo time = %.3f\n",
           reporter.ns["encode_codec"], reporter.ns["encode_liblo"], encode);
    printf("five messages: decode %.1f ns here, %.1f ns with liblo: codec time / liblo time = %.3f\n",
           reporter.ns["decode_codec"], reporter.ns["decode_liblo"], decode);
    return 0;
}
