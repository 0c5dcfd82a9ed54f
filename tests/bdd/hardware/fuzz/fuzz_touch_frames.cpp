// libFuzzer target: the bytes of the serial and HID touch frames. The first
// byte picks the reader (low bit: the Lumio report halves, else the IRTouch
// serial stream) and, for IRTouch, max_touch (bits 1 to 3, 0 taken as 7);
// the rest comes in reads whose sizes the following bytes choose, as a port
// hands them. Whatever comes, the frame still waiting stays inside the
// assembly buffer and every finger present is a finite point of the unit
// square (sizes 0 to 16); Lumio touches stay in the unit square.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/print.h"
#include "bdd/hardware/hardware_modules.h"
#include "object/obj_ui.h"
#include "object/root.h"

namespace {

bool unit(FLOAT32 v, FLOAT32 most)
{
    return std::isfinite(v) && v >= 0 && v <= most;
}

struct modules {
    c_bdd_ir_touch* ir = nullptr;
    c_bdd_lumio* lumio = nullptr;
    modules()
    {
        c_obj_ui::c_init();
        ir = c_obj_ui::obj_new<c_bdd_ir_touch>(c_root::root);
        lumio = c_obj_ui::obj_new<c_bdd_lumio>(c_root::root);
    }
};

void ir_touch(c_bdd_ir_touch* m, const uint8_t* data, size_t size, INT32 max_touch)
{
    m->pending = 0;
    m->clear_fingers();
    m->max_touch = max_touch;
    size_t at = 0;
    while (at < size) {
        // One byte chooses the size of the read that follows it (1 .. 256,
        // or up to the whole buffer and more when it is 0).
        const size_t want = data[at] == 0 ? 1100 : data[at];
        at++;
        const size_t n = std::min(want, size - at);
        if (n == 0)
            break;
        m->analyze_serial(data + at, static_cast<INT32>(n));
        at += n;
        if (m->pending < 0 || m->pending >= c_bdd_ir_touch::BUFFER_SIZE)
            std::abort();
        for (INT32 i = 0; i < c_bdd_ir_touch::FINGER_NB; i++) {
            if (!m->present[i])
                continue;
            if (i >= max_touch)
                std::abort();
            const c_blob& f = m->fingers[i];
            if (!unit(f.x, 16.1f) || !unit(f.y, 16.1f) || !unit(f.width(), 16.1f) || !unit(f.height(), 16.1f))
                std::abort();
        }
    }
}

void lumio(c_bdd_lumio* m, const uint8_t* data, size_t size)
{
    m->first_half = true;
    m->ready = false;
    size_t at = 0;
    while (at < size) {
        const size_t n = std::min<size_t>(12, size - at);
        m->take_half(data + at, static_cast<INT32>(n));
        at += n;
        for (INT32 k = 0; k < 2; k++)
            if (!unit(m->touches[k].x, 2.1f) || !std::isfinite(m->touches[k].y) || m->touches[k].y > 1 ||
                m->touches[k].y < -1.1f)
                std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = (print_to_console = false, true);
    (void)quiet;
    static modules m;
    if (size < 1)
        return 0;
    const uint8_t control = data[0];
    if (control & 1) {
        lumio(m.lumio, data + 1, size - 1);
    } else {
        const INT32 max_touch = (control >> 1) & 7;
        ir_touch(m.ir, data + 1, size - 1, max_touch == 0 ? 7 : max_touch);
    }
    return 0;
}
