#pragma once
// Vertex arrays: gl::c_vao holds one vertex array object and one attribute
// slot per descriptor; each slot (gl::c_vao_slot) owns the array buffer that
// feeds one vertex attribute from the caller's array (kept, not copied).
// View thread only, with the GL context current.
//
// Attribute type codes: 0 float, 1 two floats, 2 three floats, 3 four
// floats, 4 four unsigned integers (integer attribute), 5 undefined.
//
// Vertex array binds go through the GL state layer's record of the bound
// vertex array (GOL::state_cache.vertex_array_bound): a bind of the name
// already recorded is skipped.
#include <vector>

#include "base/types.h"
#include "gol/core/gl_engine.h"

namespace gl {

// One attribute as the caller describes it.
struct c_vao_slot_desc {
    INT32 type = 5;
    const void* data = nullptr;  // the caller's element array, not copied
    UINT32 count = 0;            // elements
    bool dynamic = false;
    INT32 attrib_index = 0;      // vertex attribute location

    // Fills type, data, count and dynamic.
    void set(INT32 type_, const void* data_, UINT32 count_, bool dynamic_);
};

typedef std::vector<c_vao_slot_desc> c_vao_slot_desc_list;

// Appends a descriptor whose attribute index is its position in the list.
void add_slot_desc(c_vao_slot_desc_list& list, INT32 type, const void* data, UINT32 count, bool dynamic);

// The type table: GL component type, components and bytes per element of a
// code (zeros for 5 and for codes outside the table).
UINT32 vao_type_gl(INT32 type);
UINT32 vao_type_components(INT32 type);
UINT32 vao_type_bytes(INT32 type);

class c_vao_slot : public item {
public:
    C_PCHAR type_name() const override { return "vao_slot"; }
    // Buffer name, content (when there is data), attribute pointer and
    // enable of the attribute.
    void define_buffer() override;
    // Uploads the content when dirty.
    void update_ogl() override;
    void delete_ogl() override { delete_buffer(); }

    // Takes a descriptor: dirty, nothing allocated yet.
    void set_desc(const c_vao_slot_desc& desc);

    INT32 type = 5;
    UINT32 attrib_index = 0;
    const void* data = nullptr;
    UINT32 count = 0;
    UINT32 count_allocated = 0;
    bool dynamic = false;
    bool dirty = false;
    UINT32 element_bytes = 0;
    UINT32 components = 0;
    UINT32 gl_type = 0;
};

class c_vao : public item {
public:
    c_vao();
    // Frees the slot objects; GL names are deleted by delete_ogl only.
    ~c_vao() override;

    // A new vertex array with one slot per descriptor, named when a name is
    // given, defined at once.
    static c_vao* create(const c_vao_slot_desc_list& list, C_PCHAR name);
    // delete_ogl, delete, pointer cleared; nothing for a null pointer.
    static void destroy(c_vao** pointer);

    C_PCHAR type_name() const override { return "vao"; }
    void define_buffer() override;
    // The slots' update_ogl, in order.
    void update_ogl() override;
    void delete_ogl() override;

    // One slot per descriptor (slots already there are deleted first).
    void set_slots(const c_vao_slot_desc_list& list);
    // In place while the number of descriptors is the same and every count
    // fits its slot's allocation; else the slots and the vertex array are
    // made again.
    void update_slots(const c_vao_slot_desc_list& list);

    // With VAO_do, binds this vertex array; else with VAO_can, binds 0.
    void bind();
    // Binds 0 when a vertex array is bound.
    static void unbind();
    // Binds a vertex array name through the state record (skipped when it
    // is the recorded one).
    static void bind_name(UINT32 name);

    c_vao_slot* get_slot(UINT32 index) const { return index < slot_nb ? &slots[index] : nullptr; }

    c_vao_slot* slots = nullptr;
    UINT32 slot_nb = 0;

private:
    // Deletes each slot's buffer and frees the slots.
    void free_slots(bool delete_gl);
};

}  // namespace gl
