// libFuzzer target: a trax's recorded data file (the parameter file's name +
// ".data", one "time value" pair a line) through the trax's own load, then
// the pairs played back at a few clock times.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/print.h"
#include "common/fuzz_scratch_file.h"
#include "tree/traxs.h"

namespace {

FLOAT32 clock_now = 0;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // One trax for the whole run, kept here: without the program's object
    // registry the group cannot find it again by id.
    static c_trax* trax = [] {
        print_to_console = false;
        trax_time_ref = &clock_now;
        return (new c_traxs("Local Traxs", 2))->get(0);
    }();
    const std::string& path = fuzz_scratch::write("trax", ".trax.data", data, size);
    const std::string base = path.substr(0, path.size() - 5);
    if (trax == nullptr || trax->load_data(base.c_str()) != 0)
        return 0;
    trax->_active = 1;
    trax->Fn = 0;
    trax->Output = 5;
    trax->rewind(false);
    for (FLOAT32 t : {-1.f, 0.f, 0.5f, 3.f, 1e6f}) {
        clock_now = t;
        trax->compute_fn_1d();
    }
    volatile FLOAT32 sink = trax->out_0 + trax->out_fn_value;
    (void)sink;
    return 0;
}
