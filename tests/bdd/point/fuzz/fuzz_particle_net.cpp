// libFuzzer target: received particle records. The first byte gives the
// receiving pool's size (1 .. 64 slots), the rest is a run of blocks, each a
// 16-bit little-endian length and that many bytes, read in order as the
// reception pass reads the DATA blocks of its channel. Whatever comes, no
// slot holds a value that is not a finite number but its times. Round trip:
// every live slot is written as the sender writes its birth and read back by
// a second pool of the same size: the same values.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/print.h"
#include "bdd/point/point_modules.h"
#include "object/obj_ui.h"
#include "object/root.h"

namespace {

constexpr FLOAT32 END = 10;

bool same_bits(const FLOAT32* a, const FLOAT32* b, size_t n)
{
    return std::memcmp(a, b, n * sizeof(FLOAT32)) == 0;
}

bool finite(const FLOAT32* v, size_t n)
{
    for (size_t i = 0; i < n; i++)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

// The values a state record carries, finite as the reader took them.
void check_finite(const c_particle& p)
{
    if (!finite(p.pos, 3) || !finite(p.speed, 3) || !finite(p.color, 4) || !std::isfinite(p.color_map_coord) ||
        !std::isfinite(p.step_time) || !finite(p.pos_draw, 3))
        std::abort();
}

struct modules {
    c_bdd_particle* sizes[64] = {};
    c_bdd_particle* back[64] = {};
    modules() { c_obj_ui::c_init(); }
    c_bdd_particle* make(INT32 n)
    {
        c_bdd_particle* m = c_obj_ui::obj_new<c_bdd_particle>(c_root::root);
        if (m == nullptr || !m->alloc_pool(n) || m->pool.size != n)
            std::abort();
        return m;
    }
    c_bdd_particle* receiver(INT32 n)
    {
        if (sizes[n - 1] == nullptr)
            sizes[n - 1] = make(n);
        return sizes[n - 1];
    }
    c_bdd_particle* second(INT32 n)
    {
        if (back[n - 1] == nullptr)
            back[n - 1] = make(n);
        return back[n - 1];
    }
};

void clear(c_bdd_particle* m)
{
    for (INT32 i = 0; i < m->pool.size; i++)
        m->pool.array[i] = c_particle{};
}

void round_trip(c_bdd_particle* from, c_bdd_particle* to, INT32 slot)
{
    const c_particle& p = from->pool.array[slot];
    // A lifetime that no float holds is not sent as it was.
    if (!std::isfinite(p.time_death - p.time_birth) || !std::isfinite(p.time_birth))
        return;
    from->net_used = 0;
    from->net_write_state(slot);
    if (from->net_used != c_bdd_particle::NET_STATE_BYTES)
        std::abort();
    to->pool.array[slot] = c_particle{};
    to->net_read_block(from->net_buffer.data(), from->net_used, END);
    const c_particle& q = to->pool.array[slot];
    if (q.id != p.id || q.flags != p.flags || !same_bits(q.pos, p.pos, 3) || !same_bits(q.speed, p.speed, 3) ||
        !same_bits(q.color, p.color, 4) || !same_bits(&q.color_map_coord, &p.color_map_coord, 1) ||
        !same_bits(&q.step_time, &p.step_time, 1) || !same_bits(&q.time_birth, &p.time_birth, 1))
        std::abort();
    const FLOAT32 life = p.time_death - p.time_birth, life_back = q.time_death - q.time_birth;
    if (std::fabs(life - life_back) > 1e-5f * (std::fabs(p.time_death) + std::fabs(p.time_birth) + 1))
        std::abort();
    from->net_used = 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = (print_to_console = false, true);
    (void)quiet;
    static modules m;
    if (size < 1)
        return 0;
    const INT32 n = 1 + data[0] % 64;
    c_bdd_particle* r = m.receiver(n);
    clear(r);
    size_t at = 1;
    while (at + 2 <= size) {
        const size_t length = static_cast<size_t>(data[at]) | static_cast<size_t>(data[at + 1]) << 8;
        at += 2;
        const size_t take = std::min(length, size - at);
        r->net_read_block(data + at, static_cast<INT32>(take), END);
        at += take;
    }
    c_bdd_particle* back = m.second(n);
    for (INT32 i = 0; i < n; i++) {
        const c_particle& p = r->pool.array[i];
        check_finite(p);
        if (p.alive())
            round_trip(r, back, i);
    }
    return 0;
}
