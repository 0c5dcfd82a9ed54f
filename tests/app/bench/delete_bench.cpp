// Deleting objects at 10,000, 40,000 and 160,000 of them: the processor time
// of a delete, per object, each count against 10,000 in interleaved pairs of
// rounds (a delete whose cost grows with the count gives ratios of 4 and 16;
// one that does not, about 1). Each object is listed in the class lists of
// its class and the two above it and is a child of the root's current node,
// as a script's objects are; the deletes go in the making order, the last
// made first, and shuffled. A program, not a test, on one pinned core.
// Run: build/delete_bench [pairs, default 7]
// QVK_BENCH_CPU=N pins it to core N (default: the core it starts on).
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "common/bench_pairs.h"
#include "common/delete_rounds.h"
#include "object/obj_ui.h"

int main(int argc, char** argv)
{
    const int pair_count = argc > 1 ? std::max(3, std::atoi(argv[1])) : 7;
    const bench_pairs::pinned pin(true);
    c_obj_ui::c_init();
    constexpr INT32 BASE = 10000;
    std::printf("delete_bench: %d interleaved pairs of rounds on core %d, load average %s at the start; ns a "
                "delete (medians), the ratio to %d objects' median (interquartile range)\n\n",
                pair_count, pin.cpu(), bench_pairs::load_average().c_str(), BASE);
    std::printf("| Order | Objects | ns a delete | At %d | Ratio |\n|---|---:|---:|---:|---:|\n", BASE);
    for (const delete_rounds::order o :
         {delete_rounds::order::made, delete_rounds::order::reverse, delete_rounds::order::shuffled}) {
        for (const INT32 count : {BASE, 40000, 160000}) {
            unsigned seed = 1;
            const bench_pairs::pairs got = bench_pairs::run_pairs(
                pair_count, [&] { return delete_rounds::ns_per_delete(count, o, seed++); },
                [&] { return delete_rounds::ns_per_delete(BASE, o, seed++); });
            std::printf("| %s | %d | %.0f | %.0f | %s |\n", delete_rounds::order_name(o), count,
                        bench_pairs::spread_of(got.ours).median, bench_pairs::spread_of(got.peer).median,
                        bench_pairs::text(bench_pairs::spread_of(bench_pairs::ratios(got.ours, got.peer))).c_str());
            std::fflush(stdout);
        }
    }
    std::printf("\ndelete_bench: load average %s at the end\n", bench_pairs::load_average().c_str());
    return 0;
}
