// A row read and write loop on rows bound to their own object's fields: the
// nanoseconds of one get and one set, median of 15 rounds of 10,000,000, on
// one pinned core. A program, not a test.
// Run: build/row_bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "common/bench_pairs.h"
#include "object/factory.h"
#include "object/obj_ui.h"
#include "object/param.h"

namespace {

// A row's place here is the index that param_bind and main give to get_param: 0 for speed, 1 for
// count. The constructor passes the length, 2, by hand, so a new row changes it too.
const c_param_def bench_defs[] = {
    {param_type::Fp32, "speed", 1, 0.5f, 0, 10},
    {param_type::Int32, "count", 0, 1, 0, 100},
};

class bench_obj : public c_obj_ui {
public:
    bench_obj() : c_obj_ui(get_factory()) { param_init_with(bench_defs, 2); }
    static c_factory_base* get_factory()
    {
        static c_factory<bench_obj> factory("row_bench_obj", c_obj_ui::get_factory(), "Row bench", "rbench", nullptr);
        return &factory;
    }
    // Each row's value points at a member of this same object, so a get or set through the row
    // works on speed or count; a new row needs its pointer set here.
    void param_bind() override
    {
        _params.get_param(0)->value = &speed;
        _params.get_param(1)->value = &count;
    }
    FLOAT32 speed = 0;
    INT32 count = 0;
};

}  // namespace

int main()
{
    const bench_pairs::pinned pin(true);
    c_obj_ui::c_init();
    bench_obj obj;
    c_param* f = obj._params.get_param(0);
    c_param* n = obj._params.get_param(1);
    constexpr int N = 10000000;
    std::vector<double> get_ns, set_ns;
    // Takes in every value read and is tested in the final printf, so the compiler can't drop the
    // read loop as unused.
    double sink = 0;
    for (int round = 0; round < 15; round++) {
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < N; i++) {
            sink += f->get_value_as_real();
            sink += n->get_value_as_double();
        }
        auto t1 = std::chrono::steady_clock::now();
        for (int i = 0; i < N; i++) {
            // The masks change the value at each turn and keep it at 0 to 7 and 0 to 63, inside
            // the 0 to 10 and 0 to 100 that end the two rows of bench_defs.
            f->set_value_num_from_double(i & 7);
            n->set_value_num_from_double(i & 63);
        }
        auto t2 = std::chrono::steady_clock::now();
        // Each turn makes two calls, hence 2N: a loop of 40 ms is 40,000,000 ns over 20,000,000
        // calls, 2 ns each.
        get_ns.push_back(std::chrono::duration<double, std::nano>(t1 - t0).count() / (2.0 * N));
        set_ns.push_back(std::chrono::duration<double, std::nano>(t2 - t1).count() / (2.0 * N));
    }
    // Sorted so that index 7 of the 15 is the median; the printed index follows the number of
    // rounds.
    std::sort(get_ns.begin(), get_ns.end());
    std::sort(set_ns.begin(), set_ns.end());
    std::printf("row_bench on core %d: get %.3f ns, set %.3f ns (medians of 15 rounds of %d; %g)\n", pin.cpu(),
                get_ns[7], set_ns[7], N, sink > 0 ? 1.0 : 0.0);
    return 0;
}
