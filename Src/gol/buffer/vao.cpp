// gl::c_vao: one vertex array object with one slot per attribute, each slot
// owning the array buffer that feeds it. View thread only, with the GL
// context current.
#include "gol/buffer/vao.h"

#include <new>

#include "base/mem.h"
#include "base/print.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_error.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_start.h"

namespace gl {

namespace {

// Turns a list of attribute descriptors into slots, each with its own GL buffer, and records their
// layout in one vertex array. A type code selects a table row, set_desc copies that row into the
// slot, and define_buffer uses it for the upload size and the attribute pointer. update_slots
// later refreshes the buffers in place or rebuilds everything when the new list does not fit.
// Slots keep the caller's pointers, so the arrays must stay valid while uploads can happen. Vertex
// array binds share the record in GOL::state_cache, which has to match the real GL state.
constexpr GLbitfield MAP_WRITE_INVALIDATE = GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT;
constexpr INT32 TYPE_UINT4 = 4;
constexpr INT32 TYPE_UNDEFINED = 5;

struct vao_type_rec {
    GLenum gl_type;
    UINT32 components;
    UINT32 bytes;
};
// Indexed by the type code. Bytes are components times four: code 2 is three floats, 12 bytes, so
// 100 elements take 1200 bytes.
constexpr vao_type_rec VAO_TYPES[6] = {
    {GL_FLOAT, 1, 4},
    {GL_FLOAT, 2, 8},
    {GL_FLOAT, 3, 12},
    {GL_FLOAT, 4, 16},
    {GL_UNSIGNED_INT, 4, 16},
    {0, 0, 0},
};

// The row of a code; codes outside the table read as the undefined row.
const vao_type_rec& type_row(INT32 type)
{
    if (type < 0 || type > TYPE_UNDEFINED)
        return VAO_TYPES[TYPE_UNDEFINED];
    return VAO_TYPES[type];
}

}  // namespace

UINT32 vao_type_gl(INT32 type)
{
    return type_row(type).gl_type;
}

UINT32 vao_type_components(INT32 type)
{
    return type_row(type).components;
}

UINT32 vao_type_bytes(INT32 type)
{
    return type_row(type).bytes;
}

// ------------------------------------------------------------- descriptors

void c_vao_slot_desc::set(INT32 type_, const void* data_, UINT32 count_, bool dynamic_)
{
    type = type_;
    data = data_;
    count = count_;
    dynamic = dynamic_;
}

void add_slot_desc(c_vao_slot_desc_list& list, INT32 type, const void* data, UINT32 count, bool dynamic)
{
    c_vao_slot_desc desc;
    desc.set(type, data, count, dynamic);
    // Read before the push_back, so the first descriptor gets index 0 and the third gets 2. The
    // order of the calls therefore decides the attribute locations.
    desc.attrib_index = static_cast<INT32>(list.size());
    list.push_back(desc);
}

// ------------------------------------------------------------------- slot

void c_vao_slot::set_desc(const c_vao_slot_desc& desc)
{
    type = desc.type;
    data = desc.data;
    count = desc.count;
    attrib_index = static_cast<UINT32>(desc.attrib_index);
    // Zero capacity and the dirty flag mean nothing is uploaded yet. define_buffer changes both
    // only when there is data; a slot without data keeps capacity 0, so update_slots rebuilds as
    // soon as a count above 0 arrives.
    count_allocated = 0;
    dirty = true;
    dynamic = desc.dynamic;
    const vao_type_rec& row = type_row(desc.type);
    element_bytes = row.bytes;
    components = row.components;
    gl_type = row.gl_type;
}

// Must run with the target vertex array bound, because the attribute pointer and the enable are
// stored in it. GL_ARRAY_BUFFER is left bound on return; c_vao::define_buffer resets it once after
// the last slot.
void c_vao_slot::define_buffer()
{
    generate();
    qgl::glBindBuffer(GL_ARRAY_BUFFER, obj_id);
    if (data != nullptr) {
        item_range range("vao::define_buffer");
        qgl::glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(static_cast<UINT64>(count) * element_bytes), data,
                          dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
        count_allocated = count;
        dirty = false;
    }
    if (type >= 0 && type < TYPE_UINT4) {
        // GL takes the buffer now bound to GL_ARRAY_BUFFER as the source of this attribute, hence
        // the bind above. Stride 0 means tightly packed elements, and the null pointer is offset
        // 0.
        qgl::glVertexAttribPointer(attrib_index, static_cast<GLint>(components), gl_type, GL_FALSE, 0, nullptr);
    } else if (type == TYPE_UINT4) {
        qgl::glVertexAttribIPointer(attrib_index, static_cast<GLint>(components), gl_type, 0, nullptr);
    } else if (type == TYPE_UNDEFINED) {
        print_gl_error("%s() slot %d of undefined type", "gl::c_vao_slot::init_ogl", static_cast<INT32>(attrib_index));
    } else {
        print_gl_error("%s() slot %d of type %d", "gl::c_vao_slot::init_ogl", static_cast<INT32>(attrib_index), type);
    }
    qgl::glEnableVertexAttribArray(attrib_index);
}

void c_vao_slot::update_ogl()
{
    if (!dirty)
        return;
    const UINT64 bytes = static_cast<UINT64>(element_bytes) * count;
    if (!dynamic) {
        item_range range("vao::update_buffer");
        qgl::glBindBuffer(GL_ARRAY_BUFFER, obj_id);
        qgl::glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), data, GL_STATIC_DRAW);
        qgl::glBindBuffer(GL_ARRAY_BUFFER, 0);
    } else if (GOL::named_buffer_use) {
        item_range range("vao::update_buffer named");
        // Maps only the bytes in use, which must fit the store made by define_buffer. update_slots
        // ensures this by comparing counts first.
        void* target = qgl::glMapNamedBufferRange(obj_id, 0, static_cast<GLsizeiptr>(bytes), MAP_WRITE_INVALIDATE);
        mem::memcpy(target, data, bytes);
        qgl::glUnmapNamedBuffer(obj_id);
    } else {
        item_range range("vao::update_buffer");
        qgl::glBindBuffer(GL_ARRAY_BUFFER, obj_id);
        void* target = qgl::glMapBufferRange(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), MAP_WRITE_INVALIDATE);
        mem::memcpy(target, data, bytes);
        qgl::glUnmapBuffer(GL_ARRAY_BUFFER);
        qgl::glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
    dirty = false;
}

// -------------------------------------------------------------------- vao

c_vao::c_vao()
{
    ++GOL::gl_vao_nb_current;
    ++GOL::gl_vao_nb_generated;
}

c_vao::~c_vao()
{
    // The slot objects go with the vertex array; their GL buffers are only
    // deleted by delete_ogl.
    free_slots(false);
    if (GOL::gl_vao_nb_current <= 0)
        debug_break("%s() we reach a negative count of vao", "gl::c_vao::~c_vao");
    else
        --GOL::gl_vao_nb_current;
}

c_vao* c_vao::create(const c_vao_slot_desc_list& list, C_PCHAR name)
{
    c_vao* it = new (std::nothrow) c_vao();
    if (it == nullptr) {
        debug_break("%s() can't allocate object", "gl::c_vao::create");
        return nullptr;
    }
    it->set_slots(list);
    if (name != nullptr)
        it->set_name(name);
    it->define_buffer();
    return it;
}

void c_vao::destroy(c_vao** pointer)
{
    if (pointer == nullptr || *pointer == nullptr)
        return;
    (*pointer)->delete_ogl();
    delete *pointer;
    *pointer = nullptr;
}

// Leaves slots null and slot_nb 0, so a second call does nothing. That lets delete_ogl run before
// the destructor, and update_slots before set_slots. With delete_gl false only the C++ objects are
// freed.
void c_vao::free_slots(bool delete_gl)
{
    if (slots != nullptr) {
        if (delete_gl)
            for (UINT32 i = 0; i < slot_nb; i++)
                slots[i].delete_ogl();
        delete[] slots;
        slots = nullptr;
    }
    slot_nb = 0;
}

void c_vao::set_slots(const c_vao_slot_desc_list& list)
{
    free_slots(true);
    if (list.empty())
        return;
    slots = new (std::nothrow) c_vao_slot[list.size()];
    if (slots == nullptr) {
        debug_break("%s() can't allocate %d slots", "gl::c_vao::set_slots", static_cast<INT32>(list.size()));
        return;
    }
    for (size_t i = 0; i < list.size(); i++)
        slots[i].set_desc(list[i]);
    // Set last, so after a failed allocation slot_nb is still 0 and the loops over slots do
    // nothing.
    slot_nb = static_cast<UINT32>(list.size());
}

// Code that binds a vertex array with GL directly leaves the record stale, and a needed bind could
// then be skipped here.
void c_vao::bind_name(UINT32 name)
{
    if (GOL::state_cache.vertex_array_bound == name)
        return;
    qgl::glBindVertexArray(name);
    GOL::state_cache.vertex_array_bound = name;
}

void c_vao::bind()
{
    if (GOL::VAO_do)
        bind_name(obj_id);
    else if (GOL::VAO_can)
        bind_name(0);
}

void c_vao::unbind()
{
    if (GOL::state_cache.vertex_array_bound != 0)
        bind_name(0);
}

// The name is generated and bound before the slots are defined, as they write their attribute
// state into the bound vertex array. With VAO_can but not VAO_do, a name is still made, but the
// attributes go into vertex array 0, the one bind() selects in that case.
void c_vao::define_buffer()
{
    if (GOL::VAO_can)
        qgl::glGenVertexArrays(1, &obj_id);
    if (GOL::VAO_do)
        bind_name(obj_id);
    else if (GOL::VAO_can)
        unbind();
    for (UINT32 i = 0; i < slot_nb; i++)
        slots[i].define_buffer();
    qgl::glBindBuffer(GL_ARRAY_BUFFER, 0);
    unbind();
}

void c_vao::update_ogl()
{
    for (UINT32 i = 0; i < slot_nb; i++)
        slots[i].update_ogl();
}

void c_vao::delete_ogl()
{
    free_slots(true);
    if (GOL::VAO_can) {
        // Deleting the bound vertex array makes GL fall back to 0 without touching the record.
        // Binding 0 first keeps both in step; otherwise a new vertex array given the same name
        // would look already bound.
        if (obj_id != 0 && GOL::state_cache.vertex_array_bound == obj_id)
            bind_name(0);
        qgl::glDeleteVertexArrays(1, &obj_id);
        obj_id = 0;
    }
    slot_nb = 0;
}

// With two slots allocated for 100 elements each, counts of 80 and 100 are uploaded in place,
// while 80 and 101 rebuild both slots and the vertex array. Capacities stay at 100 after the
// smaller upload, so a return to 100 fits again.
void c_vao::update_slots(const c_vao_slot_desc_list& list)
{
    const UINT32 n = static_cast<UINT32>(list.size());
    if (n == slot_nb) {
        if (n == 0)
            return;
        bool fits = true;
        for (UINT32 i = 0; i < n; i++)
            if (slots[i].count_allocated < list[i].count)
                fits = false;
        if (fits) {
            // Only data and count are taken from the list. The buffer names stay the same, so the
            // attribute pointers remain valid and the vertex array need not be bound.
            for (UINT32 i = 0; i < n; i++) {
                slots[i].data = list[i].data;
                slots[i].count = list[i].count;
                // update_ogl returns at once for a slot that is not dirty.
                slots[i].dirty = true;
                slots[i].update_ogl();
            }
            return;
        }
    }
    // Rebuild: every slot and the vertex array.
    free_slots(true);
    if (GOL::VAO_can) {
        if (obj_id != 0 && GOL::state_cache.vertex_array_bound == obj_id)
            bind_name(0);
        // Has to come before define_buffer, which overwrites obj_id with a new name and would lose
        // the old one.
        qgl::glDeleteVertexArrays(1, &obj_id);
        obj_id = 0;
    }
    set_slots(list);
    define_buffer();
}

}  // namespace gl
