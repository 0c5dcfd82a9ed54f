#pragma once
// A capture input whose blocks a sound test writes itself, and the bytes of
// one sample of each width.
#include <cmath>
#include <cstdint>
#include <vector>

#include "sound/sound_input.h"

namespace sound_test {

// An input that starts at once; the case puts the blocks into its stream.
class written_input : public c_sound_input {
public:
    written_input() { init(); }
    ~written_input() override { stop_for_destruction(); }
    bool enable_low() override { return true; }
    bool disable_low() override { return true; }
    void update() override {}
};

// Little-endian bytes of one sample of `bits` bits for a value in -1..1.
inline void put_sample(std::vector<uint8_t>& out, double v, int bits)
{
    if (bits == 8) {
        out.push_back(static_cast<uint8_t>(128 + std::lround(v * 128)));
        return;
    }
    const int64_t i = std::llround(v * std::ldexp(1.0, bits - 1));
    for (int b = 0; b < bits / 8; b++)
        out.push_back(static_cast<uint8_t>((static_cast<uint64_t>(i) >> (8 * b)) & 0xFF));
}

}  // namespace sound_test
