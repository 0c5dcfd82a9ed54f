// GL buffer items: index (gl::ibo), shader storage (gl::ssbo) and uniform
// (gl::ubo) buffers. View thread only, with the GL context current (or the
// item queued to the GL engine).
#include "gol/buffer/gl_buffer.h"

#include <new>

#include "base/mem.h"
#include "base/print.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_settings.h"

namespace gl {

namespace {

// Each item pairs CPU memory with one GL buffer object. The creation functions fill the fields and
// then call define_buffer, which makes the GL name and its store; update_ogl later uploads again,
// respecifying the store for static items and mapping it for dynamic ones. An ibo keeps the
// caller's pointer, so that array must stay valid for later uploads, while ssbo and ubo own an
// aligned copy that their destructors free. GOL::named_buffer_use chooses between access by name
// and access through a bound target, and must not change between a map and its unmap.
constexpr UINT64 CPU_COPY_ALIGNMENT = 32;
// Invalidating lets the driver hand out new storage instead of waiting for draws that still read
// the old one. In return the whole previous content becomes undefined, so all bytes the GPU will
// read must be written after the map.
constexpr GLbitfield MAP_WRITE_INVALIDATE = GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT;

GLenum usage_of(bool dynamic)
{
    return dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
}

// Decrements a current count, or reports when it is already 0.
void count_down(INT32& current, C_PCHAR message, C_PCHAR where)
{
    if (current <= 0)
        debug_break(message, where);
    else
        --current;
}

struct index_type_rec {
    GLenum gl_type;
    UINT32 size;
};
// Indexed by the type code, so the row order must not change. With code 1, 300 indices take 300 *
// 2 = 600 bytes; the zero row of code 3 gives a byte size of 0 and a GL type that draw_triangles
// refuses.
constexpr index_type_rec INDEX_TYPES[4] = {
    {GL_UNSIGNED_BYTE, 1},
    {GL_UNSIGNED_SHORT, 2},
    {GL_UNSIGNED_INT, 4},
    {0, 0},
};

}  // namespace

// ------------------------------------------------------------------- ibo_desc

void ibo_desc::short_dynamic(UINT32 count_, const UINT16* data_)
{
    data = data_;
    // Code 1 is the two-byte row of INDEX_TYPES and has to match the UINT16 elements of data_.
    type = 1;
    count = count_;
    dynamic = true;
}

// ------------------------------------------------------------------------ ibo

ibo::ibo()
{
    ++GOL::gl_ibo_nb_current;
    ++GOL::gl_ibo_nb_generated;
}

// Only the count is handled in this body; destroy calls delete_ogl before the delete so that the
// GL buffer goes too.
ibo::~ibo()
{
    count_down(GOL::gl_ibo_nb_current, "%s() we reach a negative count of ibo", "gl::ibo::~ibo");
}

UINT32 ibo::index_size(INT32 type_code)
{
    if (type_code < 0 || type_code > 3)
        return 0;
    return INDEX_TYPES[type_code].size;
}

UINT32 ibo::index_gl_type(INT32 type_code)
{
    if (type_code < 0 || type_code > 3)
        return 0;
    return INDEX_TYPES[type_code].gl_type;
}

void ibo::set_type(INT32 type_code)
{
    // Codes outside the table have no index type, as code 3.
    if (type_code < 0 || type_code > 3)
        debug_break("%s() index type %d unknown", "gl::ibo::set_type", type_code);
    // An unknown code is stored as it is after the report. index_size and index_gl_type both
    // answer 0 for it, so byte_nb is 0 and nothing can be drawn.
    type = type_code;
    gl_type = index_gl_type(type_code);
}

// The type is set before define_buffer because byte_nb derives the upload size from it. The
// descriptor itself can go after the call, but not the index array it points to.
ibo* ibo::create(const ibo_desc& desc, C_PCHAR name)
{
    ibo* it = new (std::nothrow) ibo();
    if (it == nullptr) {
        debug_break("%s() can't allocate object", "gl::ibo::create");
        return nullptr;
    }
    it->data = desc.data;
    it->count = desc.count;
    it->dynamic = desc.dynamic;
    it->set_type(desc.type);
    if (name != nullptr)
        it->set_name(name);
    it->define_buffer();
    return it;
}

void ibo::destroy(ibo** pointer)
{
    if (pointer == nullptr || *pointer == nullptr)
        return;
    (*pointer)->delete_ogl();
    delete *pointer;
    *pointer = nullptr;
}

void ibo::define_buffer()
{
    item_range range("ibo::define_buffer");
    generate();
    // The element array binding is part of the vertex array bound at this moment, so this bind and
    // the reset to 0 below change that vertex array as well.
    qgl::glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, obj_id);
    qgl::glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(byte_nb()), data, usage_of(dynamic));
    qgl::glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    // Records the capacity in indices, not bytes, which is why set_indices compares it only when
    // the type is unchanged.
    count_allocated = count;
}

void ibo::update_ogl()
{
    item_range range("ibo::update_ogl");
    // The product is made in 64 bits: 0x40000000 indices of 4 bytes are 4 GiB, which would wrap to
    // 0 in 32 bits.
    const UINT64 bytes = byte_nb();
    // A static item gets a whole new store under the same GL name. A dynamic one keeps its store
    // and is written from offset 0, so the bytes must fit what define_buffer allocated;
    // set_indices checks this before it calls here.
    if (!dynamic) {
        qgl::glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, obj_id);
        qgl::glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), data, GL_STATIC_DRAW);
        qgl::glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    } else if (GOL::named_buffer_use) {
        void* target = qgl::glMapNamedBufferRange(obj_id, 0, static_cast<GLsizeiptr>(bytes), MAP_WRITE_INVALIDATE);
        mem::memcpy(target, data, bytes);
        qgl::glUnmapNamedBuffer(obj_id);
    } else {
        qgl::glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, obj_id);
        void* target =
            qgl::glMapBufferRange(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), MAP_WRITE_INVALIDATE);
        mem::memcpy(target, data, bytes);
        qgl::glUnmapBuffer(GL_ELEMENT_ARRAY_BUFFER);
        qgl::glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
}

// With 300 indices allocated, a list of 120 of the same type is uploaded in place and draws 120.
// count_allocated stays 300, so a following list of 300 still goes in place, while 301 or another
// type rebuilds the buffer. The in-place path keeps the item's own dynamic flag; only a rebuild
// takes it from the descriptor.
void ibo::set_indices(const ibo_desc& desc)
{
    if (desc.count <= count_allocated && desc.type == type) {
        data = desc.data;
        count = desc.count;
        update_ogl();
        return;
    }
    // The old GL buffer goes first, since define_buffer generates a name again. Type and count
    // must both be set by then, as they give the new size.
    delete_buffer();
    data = desc.data;
    set_type(desc.type);
    count = desc.count;
    dynamic = desc.dynamic;
    define_buffer();
}

// Vertex attributes come from whatever vertex array the caller has bound; this method binds only
// the indices.
void ibo::draw_triangles()
{
    if (gl_type == 0) {
        debug_break("%s() %s has no index type", "gl::ibo::draw_triangles", get_name());
        return;
    }
    qgl::glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, obj_id);
    // With an element buffer bound, the last argument is a byte offset into it, so nullptr means
    // the first index.
    qgl::glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(count), gl_type, nullptr);
    qgl::glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// ----------------------------------------------------------------------- ssbo

ssbo::ssbo()
{
    ++GOL::gl_ssbo_nb_current;
    ++GOL::gl_ssbo_nb_generated;
}

ssbo::~ssbo()
{
    mem::free_aligned(data, "gl::ssbo::~ssbo");
    data = nullptr;
    count_down(GOL::gl_ssbo_nb_current, "%s() we reach a negative count of ssbo", "gl::ssbo::~ssbo");
}

// A failed allocation of the copy still returns an item, with null data and size 0. define_buffer
// then reports and stops before generate(), so callers that need a working buffer should test data
// as well as the returned pointer.
ssbo* ssbo::init(UINT32 size, bool dynamic, const void* source, C_PCHAR name)
{
    ssbo* it = new (std::nothrow) ssbo();
    if (it == nullptr) {
        debug_break("%s() can't allocate object", "gl::ssbo::init");
        return nullptr;
    }
    it->dynamic = dynamic;
    it->data = mem::malloc_aligned(size, CPU_COPY_ALIGNMENT, "gl::ssbo::init");
    if (it->data == nullptr) {
        debug_break("%s() can't alloc memory of size %d ", "gl::ssbo::init", static_cast<INT32>(size));
        it->size = 0;
    } else {
        it->size = size;
        if (source != nullptr)
            mem::memcpy(it->data, source, size);
        else
            mem::zero(it->data, size);
    }
    if (name != nullptr)
        it->set_name(name);
    it->define_buffer();
    return it;
}

void ssbo::define_buffer()
{
    if (data == nullptr) {
        debug_break("%s() can't generate3 and init buffer for null data", "gl::ssbo::init_ogl");
        return;
    }
    item_range range("ssbo::define_buffer");
    item_range named(get_name());
    generate();
    qgl::glBindBuffer(GL_SHADER_STORAGE_BUFFER, obj_id);
    qgl::glBufferData(GL_SHADER_STORAGE_BUFFER, size, data, usage_of(dynamic));
    qgl::glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
}

// Sends all size bytes of the CPU copy, whatever part changed. Anything a shader wrote into the
// buffer is replaced.
void ssbo::update_ogl()
{
    if (data == nullptr) {
        debug_break("%s() can't transfer null data to buffer", "gl::ssbo::update_ogl");
        return;
    }
    if (dynamic) {
        item_range range("ssbo::update_ogl dynamic");
        item_range named(get_name());
        void* target = map_write();
        mem::memcpy(target, data, size);
        unmap();
    } else {
        item_range range("ssbo::update_ogl static");
        item_range named(get_name());
        qgl::glBindBuffer(GL_SHADER_STORAGE_BUFFER, obj_id);
        qgl::glBufferData(GL_SHADER_STORAGE_BUFFER, size, data, GL_STATIC_DRAW);
        qgl::glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
    }
}

// A short write keeps the tail of the copy: 16 bytes into a 64-byte buffer change bytes 0 to 15,
// then all 64 are uploaded. A length equal to size is accepted.
void ssbo::write(const void* source, UINT32 length)
{
    if (data == nullptr) {
        debug_break("%s() can't write to non existing data", "gl::ssbo::write");
        return;
    }
    if (length > size) {
        debug_break("%s() length %u is larger than the buffer size %u", "gl::ssbo::write", length, size);
        return;
    }
    mem::memcpy(data, source, length);
    update_ogl();
}

// Without named access the buffer stays bound to GL_SHADER_STORAGE_BUFFER until unmap, which acts
// on that target. Binding another buffer there in between would make unmap hit the wrong one. The
// map does not invalidate, so bytes left unwritten keep their content.
void* ssbo::map_write()
{
    if (obj_id == 0) {
        debug_break("%s() can't map non existing buffer", "gl::ssbo::map_write");
        return nullptr;
    }
    if (GOL::named_buffer_use) {
        item_range range("ssbo::map_unmap named");
        item_range named(get_name());
        return qgl::glMapNamedBuffer(obj_id, GL_WRITE_ONLY);
    }
    item_range range("ssbo::map_unmap");
    item_range named(get_name());
    qgl::glBindBuffer(GL_SHADER_STORAGE_BUFFER, obj_id);
    return qgl::glMapBuffer(GL_SHADER_STORAGE_BUFFER, GL_WRITE_ONLY);
}

void ssbo::unmap()
{
    if (obj_id == 0) {
        debug_break("%s() can't unmap non existing buffer", "gl::ssbo::unmap");
        return;
    }
    if (GOL::named_buffer_use) {
        item_range range("ssbo::map_unmap named");
        item_range named(get_name());
        qgl::glUnmapNamedBuffer(obj_id);
        return;
    }
    item_range range("ssbo::map_unmap");
    item_range named(get_name());
    qgl::glUnmapBuffer(GL_SHADER_STORAGE_BUFFER);
    qgl::glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
}

// Takes the value from the GL buffer and not from the CPU copy, so it can see what shaders wrote;
// such writes need a glMemoryBarrier with the buffer update bit beforehand. The copy in data is
// left as it was.
void ssbo::read(void* destination)
{
    if (obj_id == 0) {
        debug_break("%s() can't read non existing buffer", "gl::ssbo::read");
        return;
    }
    if (destination == nullptr) {
        debug_break("%s() null destination", "gl::ssbo::read");
        return;
    }
    item_range range("ssbo::read");
    item_range named(get_name());
    qgl::glBindBuffer(GL_SHADER_STORAGE_BUFFER, obj_id);
    qgl::glGetBufferSubData(GL_SHADER_STORAGE_BUFFER, 0, 4, destination);
    qgl::glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
}

// ------------------------------------------------------------------------ ubo

ubo::ubo()
{
    ++GOL::gl_ubo_nb_current;
    ++GOL::gl_ubo_nb_generated;
}

ubo::~ubo()
{
    mem::free_aligned(data, "gl::ubo::~ubo");
    data = nullptr;
    count_down(GOL::gl_ubo_nb_current, "%s() we reach a negative count of ubo", "gl::ubo::~ubo");
}

// The copy is made before the object, so a failed object allocation has to free it here; once
// stored in data it belongs to the ubo. If the copy itself can't be allocated, the error is
// printed and the ubo is still made, as if no source had been given.
ubo* ubo::create(UINT32 size, bool dynamic, const void* source, C_PCHAR name)
{
    void* copy = nullptr;
    if (source != nullptr) {
        copy = mem::malloc_aligned(size, CPU_COPY_ALIGNMENT, "gl::ubo::create");
        if (copy == nullptr)
            print_error("Asked a ubo with memory can't allocate it in the ubo object");
        else
            mem::memcpy(copy, source, size);
    }
    ubo* it = new (std::nothrow) ubo();
    if (it == nullptr) {
        debug_break("%s() can't allocate object", "gl::ubo::create");
        mem::free_aligned(copy, "gl::ubo::create");
        return nullptr;
    }
    it->data = copy;
    it->size = size;
    it->dynamic = dynamic;
    it->set_name(name);
    it->define_buffer();
    return it;
}

void ubo::define_buffer()
{
    item_range range("ubo::define_buffer");
    generate();
    qgl::glBindBuffer(GL_UNIFORM_BUFFER, obj_id);
    // Null data is valid here: GL then allocates size bytes with undefined content. Such a ubo is
    // filled through map_write or bind_and_write, because write, write_all and update_ogl refuse
    // to work without a CPU copy.
    qgl::glBufferData(GL_UNIFORM_BUFFER, size, data, usage_of(dynamic));
    qgl::glBindBuffer(GL_UNIFORM_BUFFER, 0);
}

void ubo::update_ogl()
{
    if (data == nullptr) {
        debug_break("%s() can't transfer null data to buffer", "gl::ubo::update_ogl");
        return;
    }
    item_range range("ubo::update_ogl");
    if (dynamic) {
        void* target = map_write();
        mem::memcpy(target, data, size);
        unmap();
    } else {
        qgl::glBindBuffer(GL_UNIFORM_BUFFER, obj_id);
        qgl::glBufferData(GL_UNIFORM_BUFFER, size, data, GL_STATIC_DRAW);
        qgl::glBindBuffer(GL_UNIFORM_BUFFER, 0);
    }
}

// The part of the copy beyond length is kept and uploaded again with the rest. That matters for
// dynamic items, whose map discards the old GL content.
void ubo::write(const void* source, UINT32 length)
{
    if (data == nullptr) {
        debug_break("%s() can't write to non existing data", "gl::ubo::write");
        return;
    }
    if (length > size) {
        debug_break("%s() length %u is larger than the buffer size %u", "gl::ubo::write", length, size);
        return;
    }
    mem::memcpy(data, source, length);
    update_ogl();
}

// There is no length to check, so source must hold at least size bytes.
void ubo::write_all(const void* source)
{
    if (data == nullptr) {
        debug_break("%s() can't write to non existing data", "gl::ubo::write_all");
        return;
    }
    mem::memcpy(data, source, size);
    update_ogl();
}

// The caller must write everything shaders will read, as the map drops the old content. Without
// named access the buffer stays bound to GL_UNIFORM_BUFFER until unmap.
void* ubo::map_write()
{
    if (obj_id == 0) {
        debug_break("%s() can't map non existing buffer", "gl::ubo::map_write");
        return nullptr;
    }
    item_range range("ubo::map_unmap");
    if (GOL::named_buffer_use)
        return qgl::glMapNamedBufferRange(obj_id, 0, size, MAP_WRITE_INVALIDATE);
    qgl::glBindBuffer(GL_UNIFORM_BUFFER, obj_id);
    return qgl::glMapBufferRange(GL_UNIFORM_BUFFER, 0, size, MAP_WRITE_INVALIDATE);
}

void ubo::unmap()
{
    if (obj_id == 0) {
        debug_break("%s() can't unmap non existing buffer", "gl::ubo::unmap");
        return;
    }
    item_range range("ubo::map_unmap");
    if (GOL::named_buffer_use) {
        qgl::glUnmapNamedBuffer(obj_id);
        return;
    }
    qgl::glUnmapBuffer(GL_UNIFORM_BUFFER);
    qgl::glBindBuffer(GL_UNIFORM_BUFFER, 0);
}

// Lets one ubo be refilled per draw without a CPU copy. When there is a copy it goes out of step
// with the GL buffer, and a later update_ogl puts the copy's content back. For a dynamic ubo,
// length must lie within the allocated store, since only a range of it is mapped.
void ubo::bind_and_write(UINT32 binding_index, const void* source, UINT32 length)
{
    if (obj_id == 0) {
        print_error("%s() can't because obj_id is 0, no Ubo", "gl::ubo::bind_and_write");
        return;
    }
    if (source == nullptr) {
        print_error("%s() can't because no data passed", "gl::ubo::bind_and_write");
        return;
    }
    item_range range("ubo::bind_and_write");
    // Sets the indexed binding and the general GL_UNIFORM_BUFFER binding together. The resets to 0
    // below clear only the general one, so the buffer stays attached to binding_index for the
    // draw.
    qgl::glBindBufferBase(GL_UNIFORM_BUFFER, binding_index, obj_id);
    if (dynamic) {
        if (GOL::named_buffer_use) {
            void* target = qgl::glMapNamedBufferRange(obj_id, 0, length, MAP_WRITE_INVALIDATE);
            mem::memcpy(target, source, length);
            qgl::glUnmapNamedBuffer(obj_id);
        } else {
            qgl::glBindBuffer(GL_UNIFORM_BUFFER, obj_id);
            void* target = qgl::glMapBufferRange(GL_UNIFORM_BUFFER, 0, length, MAP_WRITE_INVALIDATE);
            mem::memcpy(target, source, length);
            qgl::glUnmapBuffer(GL_UNIFORM_BUFFER);
            qgl::glBindBuffer(GL_UNIFORM_BUFFER, 0);
        }
    } else if (GOL::named_buffer_use) {
        // Respecifies the store, so from here on the GL buffer is exactly length bytes long.
        qgl::glNamedBufferData(obj_id, length, source, GL_STATIC_DRAW);
    } else {
        qgl::glBindBuffer(GL_UNIFORM_BUFFER, obj_id);
        qgl::glBufferData(GL_UNIFORM_BUFFER, length, source, GL_STATIC_DRAW);
        qgl::glBindBuffer(GL_UNIFORM_BUFFER, 0);
    }
}

}  // namespace gl
