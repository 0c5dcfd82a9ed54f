// libFuzzer target: a dot tracking file through the points module's player,
// opened as loading a show opens it, then played at three times (its start,
// 0.05 s and a long while later, its loop off) so that every block up to
// ten million seconds runs. Whatever comes, every dot keeps at most
// sample_nb_max samples, each a finite position and value.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/print.h"
#include "bdd/point/point_modules.h"
#include "common/fuzz_scratch_file.h"
#include "object/obj_ui.h"
#include "object/root.h"

namespace {

struct module {
    c_bdd_point* m = nullptr;
    module()
    {
        c_obj_ui::c_init();
        m = c_obj_ui::obj_new<c_bdd_point>(c_root::root);
        if (m == nullptr)
            std::abort();
        // A scale that turns a large number into one no float holds.
        m->offset_x = 1;
        m->sca_x = 1e30f;
        m->tra_y = 0.5f;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = (print_to_console = false, true);
    (void)quiet;
    static module one;
    c_bdd_point* m = one.m;
    const std::string& path = fuzz_scratch::write("dot_tracking", ".txt", data, size);
    m->reset_dots();
    m->loop = false;
    m->play = true;
    m->play_rewind();
    if (m->load_data_from_filename(path.c_str(), 92) != 0 || m->tracking_file == nullptr)
        std::abort();
    for (const FLOAT64 now : {100.0, 100.05, 1e7})
        m->playback_turn(now);
    for (const auto& entry : m->dots) {
        const c_dot* d = entry.second;
        if (static_cast<INT64>(d->samples.size()) > m->sample_nb_max)
            std::abort();
        for (const st_dot_sample& s : d->samples)
            if (!std::isfinite(s.raw[0]) || !std::isfinite(s.raw[1]) || !std::isfinite(s.raw[2]) ||
                !std::isfinite(s.value))
                std::abort();
    }
    m->tracking_close();
    return 0;
}
