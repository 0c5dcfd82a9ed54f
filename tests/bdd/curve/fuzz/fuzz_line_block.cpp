// libFuzzer target: a received line block (BDD_LINE_3D data) through the
// block reader to the line module registered on its channel, as the hub
// hands it over. Whatever the block, every line holds finite points, at
// most as many as records were applied, within the 9999 numbered lines.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/print.h"
#include "bdd/curve/bdd_line_3d.h"
#include "draw/line_3d.h"
#include "object/obj_ui.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = (print_to_console = false, true);
    (void)quiet;
    static c_bdd_line_3d* module = [] {
        c_obj_ui::c_init();
        auto* m = new c_bdd_line_3d();
        m->channel_id = 1;
        m->update();
        return m;
    }();
    module->lines.realloc();
    // An exact copy, so that reading one byte past the block is caught.
    std::vector<uint8_t> block(data, data + size);
    c_bdd_line_3d::receive_block(block.data(), (INT32)block.size(), 0);
    if (module->lines.count() > CURVE_ID_MAX + 1)
        std::abort();
    const INT64 records = size > 16 ? (INT64)(size - 16) / 16 : 0;
    for (INT32 slot = 0; slot < module->lines.count(); slot++) {
        const c_line_3d* line = module->lines.find(slot);
        if (line == nullptr)
            continue;
        if (line->count > records)
            std::abort();
        for (INT32 i = 0; i < 3 * line->count; i++)
            if (!std::isfinite(line->points[i]))
                std::abort();
    }
    return 0;
}
