// libFuzzer target: received DATA blocks of the blob and boid lists. The
// input is a run of blocks, each one control byte (low bit: the boid
// receiver, else the blob one), a 16-bit little-endian length and that many
// bytes, fed in order to the receivers as the modules' receive turns do.
// Whatever comes, a list holds at most NET_DATA_ITEMS_MAX items, each with
// finite values.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/print.h"
#include "net/net_data.h"

namespace {

bool finite_blob(const c_blob& b)
{
    return std::isfinite(b.x) && std::isfinite(b.y) && std::isfinite(b.x_min) && std::isfinite(b.x_max) &&
           std::isfinite(b.y_min) && std::isfinite(b.y_max) && std::isfinite(b.extra_a);
}

bool finite_boid(const c_boid& b)
{
    for (int a = 0; a < 3; a++)
        if (!std::isfinite(b.pos[a]) || !std::isfinite(b.speed[a]))
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = (print_to_console = false, true);
    (void)quiet;
    c_net_blob_receiver blobs;
    c_net_boid_receiver boids;
    size_t at = 0;
    while (at + 3 <= size) {
        const uint8_t control = data[at];
        const size_t length = std::min<size_t>(data[at + 1] | (size_t)data[at + 2] << 8, size - at - 3);
        at += 3;
        // An exact copy, so that reading one byte past the block is caught.
        std::vector<char> block(data + at, data + at + length);
        at += length;
        if (control & 1)
            boids.do_receive(block.data(), (INT32)block.size());
        else
            blobs.do_receive(block.data(), (INT32)block.size());
    }
    for (const std::vector<c_blob>* list : {blobs.front, blobs.back}) {
        if (list->size() > (size_t)NET_DATA_ITEMS_MAX)
            std::abort();
        for (const c_blob& b : *list)
            if (!finite_blob(b))
                std::abort();
    }
    for (const std::list<c_boid>* list : {boids.front, boids.back}) {
        if (list->size() > (size_t)NET_DATA_ITEMS_MAX)
            std::abort();
        for (const c_boid& b : *list)
            if (!finite_boid(b))
                std::abort();
    }
    return 0;
}
