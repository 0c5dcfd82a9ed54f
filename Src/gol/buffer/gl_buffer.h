#pragma once
// GL buffer items: index buffers (gl::ibo), shader storage buffers
// (gl::ssbo) and uniform buffers (gl::ubo). Each creation function defines
// its GL buffer at once: call them, and every operation here, on the view
// thread with the GL context current (or queue the item to the GL engine).
//
// Counters (GL preferences): gl_item_nb_*, gl_ibo_nb_*, gl_ssbo_nb_*,
// gl_ubo_nb_* follow the objects, buffer_nb_* the GL buffer names.
#include "base/types.h"
#include "gol/core/gl_engine.h"

namespace gl {

// What creates and refreshes an index buffer. Index type codes: 0 unsigned
// byte, 1 unsigned short, 2 unsigned int, 3 none (0 bytes per index).
struct ibo_desc {
    const void* data = nullptr;  // the caller's index array, not copied
    INT32 type = 0;
    UINT32 count = 0;
    bool dynamic = false;

    // 16-bit indices, dynamic.
    void short_dynamic(UINT32 count_, const UINT16* data_);
};

class ibo : public item {
public:
    ibo();
    ~ibo() override;

    // A new index buffer from the descriptor, named when a name is given,
    // defined at once.
    static ibo* create(const ibo_desc& desc, C_PCHAR name);
    // delete_ogl, delete, pointer cleared; nothing for a null pointer.
    static void destroy(ibo** pointer);

    C_PCHAR type_name() const override { return "ibo"; }
    void define_buffer() override;
    void update_ogl() override;
    void delete_ogl() override { delete_buffer(); }

    // In place when the count fits what was allocated and the type is the
    // same (the GL name stays); else the buffer is made again.
    void set_indices(const ibo_desc& desc);
    // glDrawElements of GL_TRIANGLES with every index.
    void draw_triangles();

    // Bytes per index of a type code (0 for code 3 and unknown codes) and
    // its GL type (0 for none).
    static UINT32 index_size(INT32 type);
    static UINT32 index_gl_type(INT32 type);

    UINT32 gl_type = 0;
    const void* data = nullptr;
    UINT32 count = 0;
    UINT32 count_allocated = 0;
    bool dynamic = false;
    INT32 type = 0;

private:
    void set_type(INT32 type_code);
    UINT64 byte_nb() const { return static_cast<UINT64>(count) * index_size(type); }
};

class ssbo : public item {
public:
    ssbo();
    // Frees the CPU copy.
    ~ssbo() override;

    // A new shader storage buffer with a CPU copy of size bytes (32-byte
    // aligned), copied from source or zeroed, named when a name is given,
    // defined at once. A copy that can't be allocated leaves an item
    // without a GL buffer.
    static ssbo* init(UINT32 size, bool dynamic, const void* source, C_PCHAR name);

    C_PCHAR type_name() const override { return "ssbo"; }
    void define_buffer() override;
    void update_ogl() override;
    void delete_ogl() override { delete_buffer(); }

    // Copies length bytes into the CPU copy, then update_ogl. A length
    // larger than the buffer is refused.
    void write(const void* source, UINT32 length);
    // Maps the whole buffer for writing; null on failure.
    void* map_write();
    void unmap();
    // Reads the buffer's first 32-bit value into destination (4 bytes).
    void read(void* destination);

    void* data = nullptr;
    UINT32 size = 0;
    bool dynamic = false;
};

class ubo : public item {
public:
    ubo();
    // Frees the CPU copy.
    ~ubo() override;

    // A new uniform buffer of size bytes: with a source, a CPU copy of it;
    // without, no copy (the GL buffer has storage and no content). Named,
    // defined at once.
    static ubo* create(UINT32 size, bool dynamic, const void* source, C_PCHAR name);

    C_PCHAR type_name() const override { return "ubo"; }
    void define_buffer() override;
    void update_ogl() override;
    void delete_ogl() override { delete_buffer(); }

    // Copies length bytes (refused when larger than the buffer) or the whole
    // size into the CPU copy, then update_ogl.
    void write(const void* source, UINT32 length);
    void write_all(const void* source);
    // Maps the whole buffer for writing (previous content invalidated); null
    // on failure.
    void* map_write();
    void unmap();
    // Binds the buffer to the uniform binding index and uploads length bytes
    // from source; the CPU copy is not touched.
    void bind_and_write(UINT32 binding_index, const void* source, UINT32 length);

    void* data = nullptr;
    UINT32 size = 0;
    bool dynamic = false;
};

}  // namespace gl
