// The image particle emitter (emitter_img.h). View thread, GL context
// current.
#include "bdd/simulation/emitter_img.h"

#include "base/print.h"
#include "base/spy.h"
#include "gol/buffer/gl_buffer.h"
#include "gol/core/gl_dispatch.h"

namespace {

// Takes the pointer by reference so that the caller's member ends up null and a second call does
// nothing. The GL object goes first, while its wrapper still exists.
void drop_ssbo(gl::ssbo*& b)
{
    if (b) {
        b->delete_ogl();
        delete b;
    }
    b = nullptr;
}

}  // namespace

c_emitter_img::c_emitter_img() = default;

c_emitter_img::~c_emitter_img()
{
    release_texels();
    drop_ssbo(counter);
    if (ubo) {
        ubo->delete_ogl();
        delete ubo;
    }
    ubo = nullptr;
}

void c_emitter_img::init_buffers(INT32 w, INT32 h)
{
    if (counter == nullptr) {
        const UINT32 zero = 0;
        counter = gl::ssbo::init(4, false, &zero, "emitter_img counter");
    }
    if (ubo == nullptr)
        ubo = gl::ubo::create(sizeof params, true, &params, "emitter_img ubo");
    if (w == params.width && h == params.height)
        return;
    release_texels();
    const UINT64 bytes = static_cast<UINT64>(w < 0 ? 0 : w) * static_cast<UINT64>(h < 0 ? 0 : h) * 16;
    // The buffer size is passed as 32 bits, so larger grids are refused: 512 x 512 needs 4194304
    // bytes and passes, 16384 x 16384 needs 4294967296, one more than fits.
    if (bytes > 0 && bytes <= 0xFFFFFFFFull) {
        texels_a = gl::ssbo::init(static_cast<UINT32>(bytes), false, nullptr, "emitter_img texels_a");
        texels_b = gl::ssbo::init(static_cast<UINT32>(bytes), false, nullptr, "emitter_img texels_b");
    } else if (bytes > 0xFFFFFFFFull) {
        print_error("%s() a grid of %d x %d texels is too large", "c_emitter_img::init_buffers", w, h);
    }
    params.width = w;
    params.height = h;
    // An empty or refused grid leaves both texel pointers null, so ready stays false and the
    // passes return early.
    ready = texels_a && texels_b && counter && ubo;
}

void c_emitter_img::filter()
{
    if (!ready)
        return;
    PUSH_RANGE_DIRECT("emitter_image::filter()", 0xff00ff00u);
    const UINT32 zero = 0;
    counter->write(&zero, 4);
    qgl::glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, counter->obj_id);
    qgl::glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 1, texels_a->obj_id);
    qgl::glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 2, texels_b->obj_id);
    // The block is uploaded at each filter, so edits to params take effect here without another
    // init_buffers.
    ubo->bind_and_write(1, &params, sizeof params);
    // Rounds up so that a partial tile still gets a group: a width of 100 gives 115 / 16 = 7
    // groups.
    qgl::glDispatchCompute(static_cast<GLuint>((params.width + 15) / 16), static_cast<GLuint>((params.height + 15) / 16),
                           1);
    // Has to follow the dispatch: storage writes of a compute shader are not ordered with later
    // reads unless a barrier stands between them.
    qgl::glMemoryBarrier(0x2001);
    qgl::glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 2, 0);
    qgl::glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 1, 0);
    qgl::glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, 0);
    POP_RANGE_DIRECT();
}

void c_emitter_img::emit(UINT32 n, UINT32 first)
{
    if (!ready)
        return;
    PUSH_RANGE_DIRECT("emitter_image::emit()", 0xff00ff00u);
    qgl::glBindBufferBase(GL_SHADER_STORAGE_BUFFER, first, counter->obj_id);
    qgl::glBindBufferBase(GL_SHADER_STORAGE_BUFFER, first + 1, texels_a->obj_id);
    qgl::glBindBufferBase(GL_SHADER_STORAGE_BUFFER, first + 2, texels_b->obj_id);
    // Bound without a write: the pass reads the block as it was last uploaded, so a change to
    // params reaches it only through filter.
    qgl::glBindBufferBase(GL_UNIFORM_BUFFER, 1, ubo->obj_id);
    // 33 particles give 64 / 32 = 2 groups, and 0 particles give none.
    qgl::glDispatchCompute((n + 31) / 32, 1, 1);
    qgl::glMemoryBarrier(0x2001);
    qgl::glBindBufferBase(GL_SHADER_STORAGE_BUFFER, first + 2, 0);
    qgl::glBindBufferBase(GL_SHADER_STORAGE_BUFFER, first + 1, 0);
    qgl::glBindBufferBase(GL_SHADER_STORAGE_BUFFER, first, 0);
    POP_RANGE_DIRECT();
}

UINT32 c_emitter_img::read_counter()
{
    UINT32 v = 0;
    if (ready)
        counter->read(&v);
    return v;
}

void c_emitter_img::release_texels()
{
    drop_ssbo(texels_a);
    drop_ssbo(texels_b);
    ready = false;
}
