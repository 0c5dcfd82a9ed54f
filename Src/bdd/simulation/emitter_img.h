#pragma once
// c_emitter_img: the image particle emitter, two compute passes over GL
// storage buffers. The filter pass runs one thread per texel of a width x
// height grid and fills two texel buffers and a counter; the emit pass runs
// one thread per particle to emit. The unit sizes and clears its buffers,
// uploads its parameter block and dispatches; the programs, and so what the
// passes compute, are the owner's, made current before each pass. View
// thread with the GL context current.
#include "base/obj_base.h"
#include "base/types.h"

namespace gl {
class ssbo;
class ubo;
}  // namespace gl

// One point emitter as the shaders read it (80 bytes).
struct emitter_img_point {
    FLOAT32 pos[3];
    INT32 rate;
    FLOAT32 size[3];
    FLOAT32 pad_size;
    FLOAT32 vel[3];
    FLOAT32 pad_vel;
    FLOAT32 jitter_pos[3];
    FLOAT32 pad_jitter_pos;
    FLOAT32 jitter_vel[3];
    FLOAT32 pad_jitter_vel;
};

// The parameter block (224 bytes, uniform binding 1).
struct emitter_img_params {
    INT32 width;
    INT32 height;
    INT32 coverage_enabled;
    FLOAT32 coverage;
    FLOAT32 color_min[3];
    FLOAT32 pad_min;
    FLOAT32 color_max[3];
    FLOAT32 pad_max;
    FLOAT32 color_selector[3];
    FLOAT32 pad_selector;
    emitter_img_point emitter[2];
};
static_assert(sizeof(emitter_img_point) == 80, "the shaders read 80 bytes per emitter");
static_assert(sizeof(emitter_img_params) == 224, "the shaders read a 224-byte block");

class c_emitter_img : public c_obj {
public:
    c_emitter_img();
    // release_texels, then the counter and the uniform buffer.
    ~c_emitter_img() override;
    c_emitter_img(const c_emitter_img&) = delete;
    c_emitter_img& operator=(const c_emitter_img&) = delete;

    // The counter and uniform buffer when missing; the texel buffers (w x h
    // x 16 bytes, zeroed) when the size changes.
    void init_buffers(INT32 w, INT32 h);
    // Counter to 0, storage bindings 0..2, the block at uniform binding 1,
    // ceil(w / 16) x ceil(h / 16) groups. Nothing while not ready.
    void filter();
    // Storage bindings first..first + 2, ceil(n / 32) groups. Nothing while
    // not ready.
    void emit(UINT32 n, UINT32 first);
    // The counter read back from GL; 0 while not ready.
    UINT32 read_counter();
    void release_texels();

    emitter_img_params params{};
    gl::ssbo* texels_a = nullptr;
    gl::ssbo* texels_b = nullptr;
    gl::ssbo* counter = nullptr;
    gl::ubo* ubo = nullptr;
    bool ready = false;
};
