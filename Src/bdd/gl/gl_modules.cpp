// The GL and scene module classes without code of their own yet
// (gl_modules.h): factories, construction and destruction; and the list of
// the folder's classes. View thread only.
#include "bdd/gl/gl_modules.h"

#include "bdd/bdd_ui_pref_link.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "bdd/bdd_catalogue.h"
#include "bdd/gl/bdd_clear_screen.h"
#include "bdd/gl/bdd_fbx.h"
#include "bdd/gl/bdd_opencl_part.h"
#include "base/print.h"
#include "bdd/bdd_rows.h"
#include "draw/text.h"
#include "gol/core/gl_dispatch.h"
#include "object/connex.h"
#include "files/pref/pref.h"
#include "draw/curves.h"
#include "draw/grid.h"
#include "draw/sin_table.h"
#include "draw/spheres.h"
#include "gol/core/gol_matrix_ops.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_shader.h"
#include "gol/core/gol_stack.h"
#include "gol/core/gol_start.h"
#include "gol/core/gol_state.h"
#include "object/factory.h"
#include "object/root.h"


// Defines several GL and scene modules: their factories, parameter tables and drawing, and the
// list of the folder's factories. A module's table comes from rows that fix the order of its
// parameters, and a later attach or bind step points those parameters at the members. The modules
// that prepare state in update() leave drawing to read it, so update() has to run first. The
// cell-drawing and preference modules also publish themselves through shared pointers, which their
// destructors clear. The plug functions connect this code to callers that reach it through
// function pointers.
BDD_CATALOGUE_FACTORY(c_bdd_draw_instance, c_bdd, "bdd_draw_instance", "Draw instanced", "draw_instance",
                      "sub_menu = \"GOL\";")
namespace {
// The row list is expanded twice: by BDD_ROW_DEF for the table and by BDD_ROW_VALUE for the member
// addresses. Adding, removing or moving a row here therefore changes both together. PARAM_NB must
// follow, or the assertion below stops the build.
#define DRAW_INSTANCE_ROWS(ROW) \
    BDD_HEAD_ROWS(ROW) \
    ROW(&o->draw_mesh, Bool, "draw_mesh", 1, 1, 0, 1, nullptr, 0) \
    ROW(&o->vertex_nb, Int32, "vertex_nb", 1, 1, 0, bdd_rows::I_MAX, nullptr, 0) \
    ROW(&o->instance_nb, Int32, "instance_nb", 1, 1, 0, bdd_rows::I_MAX, nullptr, 0)
const c_param_def draw_instance_rows[] = {
#define o static_cast<c_bdd_draw_instance*>(nullptr)
    DRAW_INSTANCE_ROWS(BDD_ROW_DEF)
#undef o
};
static_assert(std::size(draw_instance_rows) == c_bdd_draw_instance::PARAM_NB, "one row per parameter");
}  // namespace
namespace {

// What the arrays of the default array object let one draw read: the
// vertices and instances their buffers hold (-1: no bound), and the client
// arrays switched off for the draw (client memory has no length kept here,
// so the draw never reads it; the program makes those values itself).
struct draw_array_room {
    // Minus one means unbounded and is different from 0, which means that an enabled array can't
    // supply even one element. keep_least and the tests in draw() rely on that difference.
    INT64 vertices = -1;
    INT64 instances = -1;
    std::vector<GLenum> client_off;        // fixed arrays, texture units as GL_TEXTURE0 + i in units_off
    std::vector<GLenum> units_off;         // the texture-coordinate arrays switched off
    std::vector<GLuint> generic_off;       // generic attribute arrays switched off
};

// Bytes of one element of `size` components of `type`; packed types hold
// their element in 4 bytes.
INT64 element_bytes(GLint size, GLint type)
{
    // GL_BGRA can stand in place of a component count and means four components, so it must not be
    // multiplied as a number. Example: size GL_BGRA with GL_UNSIGNED_BYTE gives 4 bytes, and size
    // 3 with GL_SHORT gives 6.
    const INT64 n = size == GL_BGRA ? 4 : size;
    switch (type) {
    case GL_BYTE:
    case GL_UNSIGNED_BYTE: return n;
    case GL_SHORT:
    case GL_UNSIGNED_SHORT:
    case GL_HALF_FLOAT: return 2 * n;
    case GL_DOUBLE: return 8 * n;
    case GL_INT_2_10_10_10_REV:
    case GL_UNSIGNED_INT_2_10_10_10_REV:
    case GL_UNSIGNED_INT_10F_11F_11F_REV: return 4;
    // The remaining types count 4 bytes a component, as GL_FLOAT, GL_INT and GL_UNSIGNED_INT do:
    // three floats take 12 bytes.
    default: return 4 * n;
    }
}

// Elements an array in `buffer` from byte `offset` holds, `stride` bytes
// apart (0: packed).
INT64 buffer_elements(GLuint buffer, INT64 offset, INT64 element, INT64 stride)
{
    // The size is queried through the copy-read target, whose earlier binding is put back
    // afterwards. The array-buffer binding and the array pointers are thus left as they were.
    GLint bound = 0;
    qgl::glGetIntegerv(GL_COPY_READ_BUFFER_BINDING, &bound);
    qgl::glBindBuffer(GL_COPY_READ_BUFFER, buffer);
    GLint size = 0;
    qgl::glGetBufferParameteriv(GL_COPY_READ_BUFFER, GL_BUFFER_SIZE, &size);
    qgl::glBindBuffer(GL_COPY_READ_BUFFER, static_cast<GLuint>(bound));
    // The first element has to fit whole, otherwise the count is 0. This test also keeps the
    // subtraction below from going negative.
    if (offset < 0 || element <= 0 || offset + element > size)
        return 0;
    // The last element needs only its own bytes, not a full stride. Example: size 100, offset 4,
    // element 12 and stride 32 give 1 + 84 / 32 = 3 elements, at bytes 4, 36 and 68; a fourth at
    // 100 would pass the end.
    return 1 + (size - offset - element) / (stride > 0 ? stride : element);
}

// Narrows a bound to the smallest array seen so far. A negative room takes the first count as it
// is: from -1, counts of 24 and then 10 leave 10. Using std::min alone would keep -1 and lose the
// bound.
void keep_least(INT64& room, INT64 elements)
{
    room = room < 0 ? elements : std::min(room, elements);
}

// A fixed-function array: its room from its buffer, or switched off when it
// reads client memory.
void fixed_array(draw_array_room& r, GLenum array, GLenum binding, GLenum pointer, GLint size, GLenum size_name,
                 GLenum type_name, GLenum stride_name)
{
    // A disabled array is not read by the draw, so it neither limits the count nor needs
    // restoring.
    if (!qgl::glIsEnabled(array))
        return;
    GLint buffer = 0, type = GL_FLOAT, stride = 0;
    qgl::glGetIntegerv(binding, &buffer);
    // Buffer 0 means that the pointer is a client address. The array is recorded as it is switched
    // off, so that draw_arrays_restore enables exactly the arrays that were enabled before.
    if (buffer == 0) {
        qgl::glDisableClientState(array);
        r.client_off.push_back(array);
        return;
    }
    // Normals and fog coordinates have no size query in GL. They pass 0 as size_name and keep the
    // size given by the caller, 3 and 1.
    if (size_name != 0)
        qgl::glGetIntegerv(size_name, &size);
    qgl::glGetIntegerv(type_name, &type);
    qgl::glGetIntegerv(stride_name, &stride);
    // With a buffer bound, GL returns the byte offset into that buffer as a pointer value, hence
    // the cast to an integer below.
    GLvoid* offset = nullptr;
    qgl::glGetPointerv(pointer, &offset);
    keep_least(r.vertices, buffer_elements(static_cast<GLuint>(buffer), reinterpret_cast<INT64>(offset),
                                           element_bytes(size, type), stride));
}

// Goes through the fixed arrays, the texture-coordinate arrays of each unit and the generic
// attributes, and gathers the smallest room of each kind. It changes GL state when it meets client
// arrays, so each call must be paired with draw_arrays_restore on its result, also when nothing is
// drawn.
draw_array_room draw_arrays_bound()
{
    draw_array_room r;
    fixed_array(r, GL_VERTEX_ARRAY, GL_VERTEX_ARRAY_BUFFER_BINDING, GL_VERTEX_ARRAY_POINTER, 4, GL_VERTEX_ARRAY_SIZE,
                GL_VERTEX_ARRAY_TYPE, GL_VERTEX_ARRAY_STRIDE);
    fixed_array(r, GL_NORMAL_ARRAY, GL_NORMAL_ARRAY_BUFFER_BINDING, GL_NORMAL_ARRAY_POINTER, 3, 0,
                GL_NORMAL_ARRAY_TYPE, GL_NORMAL_ARRAY_STRIDE);
    fixed_array(r, GL_COLOR_ARRAY, GL_COLOR_ARRAY_BUFFER_BINDING, GL_COLOR_ARRAY_POINTER, 4, GL_COLOR_ARRAY_SIZE,
                GL_COLOR_ARRAY_TYPE, GL_COLOR_ARRAY_STRIDE);
    fixed_array(r, GL_SECONDARY_COLOR_ARRAY, GL_SECONDARY_COLOR_ARRAY_BUFFER_BINDING, GL_SECONDARY_COLOR_ARRAY_POINTER,
                3, GL_SECONDARY_COLOR_ARRAY_SIZE, GL_SECONDARY_COLOR_ARRAY_TYPE, GL_SECONDARY_COLOR_ARRAY_STRIDE);
    fixed_array(r, GL_FOG_COORD_ARRAY, GL_FOG_COORD_ARRAY_BUFFER_BINDING, GL_FOG_COORD_ARRAY_POINTER, 1, 0,
                GL_FOG_COORD_ARRAY_TYPE, GL_FOG_COORD_ARRAY_STRIDE);
    // Texture-coordinate arrays belong to the active client unit. The loop has to select each unit
    // before asking about it, and the unit in force at the start is selected again after the loop.
    GLint units = 0, client_unit = GL_TEXTURE0;
    qgl::glGetIntegerv(GL_MAX_TEXTURE_COORDS, &units);
    qgl::glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE, &client_unit);
    for (GLint u = 0; u < units; u++) {
        qgl::glClientActiveTexture(static_cast<GLenum>(GL_TEXTURE0 + u));
        const size_t off = r.client_off.size();
        fixed_array(r, GL_TEXTURE_COORD_ARRAY, GL_TEXTURE_COORD_ARRAY_BUFFER_BINDING, GL_TEXTURE_COORD_ARRAY_POINTER,
                    4, GL_TEXTURE_COORD_ARRAY_SIZE, GL_TEXTURE_COORD_ARRAY_TYPE, GL_TEXTURE_COORD_ARRAY_STRIDE);
        // fixed_array records a switched-off array without its unit. A longer list shows that this
        // happened, so the entry is moved to units_off under its unit; left in client_off, it
        // would be enabled again on whichever unit is active at restore time.
        if (r.client_off.size() != off) {
            r.client_off.pop_back();
            r.units_off.push_back(static_cast<GLenum>(GL_TEXTURE0 + u));
        }
    }
    qgl::glClientActiveTexture(static_cast<GLenum>(client_unit));
    GLint attribs = 0;
    qgl::glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &attribs);
    for (GLint i = 0; i < attribs; i++) {
        const GLuint a = static_cast<GLuint>(i);
        GLint on = 0;
        qgl::glGetVertexAttribiv(a, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &on);
        if (!on)
            continue;
        // The initial values are those GL starts from, attribute i reading from binding point i.
        // The real binding is asked for below, because several attributes can share one binding
        // point and with it the offset, stride and divisor.
        GLint buffer = 0, size = 4, type = GL_FLOAT, binding = i, relative = 0, offset = 0, stride = 0, divisor = 0;
        qgl::glGetVertexAttribiv(a, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &buffer);
        // As with the fixed arrays, a generic attribute without a buffer is switched off and noted
        // by its index. With its array disabled, the shader reads the attribute's current constant
        // value.
        if (buffer == 0) {
            qgl::glDisableVertexAttribArray(a);
            r.generic_off.push_back(a);
            continue;
        }
        qgl::glGetVertexAttribiv(a, GL_VERTEX_ATTRIB_ARRAY_SIZE, &size);
        qgl::glGetVertexAttribiv(a, GL_VERTEX_ATTRIB_ARRAY_TYPE, &type);
        qgl::glGetVertexAttribiv(a, GL_VERTEX_ATTRIB_BINDING, &binding);
        qgl::glGetVertexAttribiv(a, GL_VERTEX_ATTRIB_RELATIVE_OFFSET, &relative);
        qgl::glGetIntegeri_v(GL_VERTEX_BINDING_OFFSET, static_cast<GLuint>(binding), &offset);
        qgl::glGetIntegeri_v(GL_VERTEX_BINDING_STRIDE, static_cast<GLuint>(binding), &stride);
        qgl::glGetIntegeri_v(GL_VERTEX_BINDING_DIVISOR, static_cast<GLuint>(binding), &divisor);
        // The first byte is the binding's offset plus the attribute's offset within it. Example:
        // an array of 10 elements with divisor 3 covers 30 instances and leaves the vertex bound
        // alone; with divisor 0 it bounds the vertices to 10.
        const INT64 elements = buffer_elements(static_cast<GLuint>(buffer), static_cast<INT64>(offset) + relative,
                                               element_bytes(size, type), stride);
        // An array read by instance holds `divisor` instances an element.
        if (divisor > 0)
            keep_least(r.instances, elements * divisor);
        else
            keep_least(r.vertices, elements);
    }
    return r;
}

// Switches back on what draw_arrays_bound switched off.
void draw_arrays_restore(const draw_array_room& r)
{
    for (GLenum array : r.client_off)
        qgl::glEnableClientState(array);
    // Enabling a texture-coordinate array requires its unit to be the active client unit, so that
    // selection is saved and put back here too.
    if (!r.units_off.empty()) {
        GLint client_unit = GL_TEXTURE0;
        qgl::glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE, &client_unit);
        for (GLenum unit : r.units_off) {
            qgl::glClientActiveTexture(unit);
            qgl::glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        }
        qgl::glClientActiveTexture(static_cast<GLenum>(client_unit));
    }
    for (GLuint a : r.generic_off)
        qgl::glEnableVertexAttribArray(a);
}

}  // namespace

c_bdd_draw_instance::c_bdd_draw_instance(c_factory_base* factory) : c_bdd(factory)
{
    param_init_with(draw_instance_rows, PARAM_NB);
}
c_bdd_draw_instance::~c_bdd_draw_instance() = default;
void c_bdd_draw_instance::param_attach()
{
    // Without a full parameter array there is nothing to bind to, so the members keep their values
    // and the table rows stay unattached.
    if (_params.data == nullptr || _params.nb < PARAM_NB)
        return;
    attach_layer_params();
    c_bdd_draw_instance* o = this;
    // The macro's storage column names the local `o`, which must be declared under that name
    // before this expansion. The addresses come out in table order, so position i belongs to
    // parameter i.
    void* const values[] = {DRAW_INSTANCE_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}
// Draws vertex_nb vertices, once or instance_nb times, from whatever arrays array object 0 holds.
// The counts are checked against the buffers first: a request beyond them prints an error and
// draws nothing, instead of being cut down.
void c_bdd_draw_instance::draw()
{
    if (!draw_mesh || vertex_nb <= 0 || instance_nb <= 0)
        return;
    // No vertex attributes of an earlier array object.
    if (GOL::state_cache.vertex_array_bound != 0) {
        qgl::glBindVertexArray(0);
        // The cached binding has to change together with GL's; otherwise later code that trusts
        // the cache would skip a bind that is needed.
        GOL::state_cache.vertex_array_bound = 0;
    }
    const bool instanced = instance_nb != 1;
    const bool program = GOL::program_cur != nullptr && GOL::program_cur->gl_program != 0;
    // Fixed-function drawing has no instance number, so the copies could not be told apart.
    // Leaving here, before the arrays are examined, means that there is nothing to restore.
    if (instanced && !program)
        return;
    // Each count is bound by the arrays it reads (the vertices by those read
    // by vertex, the instances by those read by instance), never by their
    // product: the program in use makes the rest from the numbers.
    const draw_array_room room = draw_arrays_bound();
    // Stays null while both counts fit. The vertices are tested first, and the instances only for
    // an instanced draw; a room of -1 passes the test. Example: vertex_nb 36 with buffers for 24
    // sets \"vertices\", 36 and 24 for the message.
    const char* over = nullptr;
    INT64 count = 0, bound = 0;
    if (room.vertices >= 0 && vertex_nb > room.vertices)
        over = "vertices", count = vertex_nb, bound = room.vertices;
    else if (instanced && room.instances >= 0 && instance_nb > room.instances)
        over = "instances", count = instance_nb, bound = room.instances;
    // Without a program the vertices are those of the arrays alone: with
    // none left to read there is nothing to draw.
    if (!program && room.vertices < 0) {
        draw_arrays_restore(room);
        return;
    }
    if (over != nullptr) {
        ::print_error("%s() %lld %s are more than the %lld its arrays hold: nothing drawn",
                      "c_bdd_draw_instance::draw", static_cast<long long>(count), over, static_cast<long long>(bound));
    } else {
        // When no service gives the layer's primitive, the vertices are drawn as points.
        const UINT32 mode = bdd_layer_service.primitive ? bdd_layer_service.primitive() : GL_POINTS;
        if (instanced)
            qgl::glDrawArraysInstanced(mode, 0, vertex_nb, instance_nb);
        else
            qgl::glDrawArrays(mode, 0, vertex_nb);
    }
    draw_arrays_restore(room);
}

// A module that shows one mesh of an FBX file. Loading fills `scene` and the counts in `report`;
// update() keeps the chosen index in range, refreshes the report and sets the transform; draw()
// then uses the chosen mesh.
BDD_CATALOGUE_FACTORY(c_bdd_mesh_static, c_bdd, "bdd_mesh_static", "FBX file", "bdd_mesh_static",
                      "sub_menu = \"Test\";")

namespace {

using namespace bdd_rows;

// Each row: storage, type, name, default, initial, min, max, labels, flags.
#define STATIC_ROWS(ROW) \
    BDD_HEAD_ROWS(ROW) \
    ROW(&o->use_geometric_transform, Bool, "use_geometric_transform", 1, 1, 0, 1, nullptr, 0) \
    ROW(&o->validate_at_load, Bool, "validate_at_load", 0, 0, 0, 1, nullptr, 0) \
    ROW(&o->verbose, Bool, "verbose", 0, 0, 0, 1, nullptr, 0) \
    ROW(&o->fbx_loaded, Bool, "fbx_loaded", 0, 0, 0, 1, nullptr, LOCKED) \
    ROW(&o->reload_trig, Bool, "reload_trig", 0, 0, 0, 1, nullptr, KEPT) \
    ROW(&o->filename, File_name, "filename", 102, 0, 0, 0, nullptr, 0) \
    ROW(&o->use_absolute_path, Bool, "use_absolute_path", 0, 0, 0, 1, nullptr, 0) \
    ROW(&o->report.texture_nb, Int32, "texture_nb", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&o->report.texture_index, Int32, "texture_index", 0, 0, 0, I_MAX, nullptr, 0) \
    ROW(&o->report.texture_path, String, "texture_path", 0, 0, 0, 0, nullptr, LOCKED) \
    ROW(nullptr, Group_closed, "Transfo...", 10, 10, 0, 0, nullptr, KEPT) \
    ROW(&o->translate[0], Fp32, "translate_x", 0, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&o->translate[1], Fp32, "translate_y", 0, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&o->translate[2], Fp32, "translate_z", 0, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&o->rotate[0], Fp32, "rotate_x", 0, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&o->rotate[1], Fp32, "rotate_y", 0, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&o->rotate[2], Fp32, "rotate_z", 0, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&o->scale_xyz[0], Fp32, "scale_x", 1, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&o->scale_xyz[1], Fp32, "scale_y", 1, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&o->scale_xyz[2], Fp32, "scale_z", 1, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&o->scale_factor, Fp32, "scale_factor", 1, 1, -F_MAX, F_MAX, nullptr, 0) \
    FBX_MESH_ROWS(ROW, o->report) \
    ROW(&o->draw_mesh, Bool, "draw_mesh", 1, 1, 0, 1, nullptr, 0) \
    FBX_MATERIAL_ROWS(ROW, o->report)

// Drops the storage column, so the table holds no member address and can be a constant shared by
// all instances. The flags are merged into the type word.
#define STATIC_ROW_DEF(storage, type, name, def, ina, min, max, labels, flags) \
    {param_type::type | (flags), name, def, ina, min, max, nullptr, labels},
const c_param_def static_params[] = {
#define o static_cast<c_bdd_mesh_static*>(nullptr)
    STATIC_ROWS(STATIC_ROW_DEF)
#undef o
};
static_assert(std::size(static_params) == c_bdd_mesh_static::PARAM_NB, "the static FBX module has 63 rows");

}  // namespace

c_bdd_mesh_static::c_bdd_mesh_static(c_factory_base* factory) : c_bdd(factory)
{
    param_init_with(static_params, PARAM_NB);
    fbx_report_clear_mesh(report);
}
c_bdd_mesh_static::~c_bdd_mesh_static() = default;

// Binds the rows to this object's members, many of them inside `report`. The members must
// therefore keep their place for as long as the parameters point at them.
void c_bdd_mesh_static::param_attach()
{
    if (_params.data == nullptr)
        return;
    attach_layer_params();
    c_bdd_mesh_static* o = this;
    void* const values[] = {STATIC_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}

// Only asks for a load; the file is read at the next update(), from the filename member held by
// then. The argument is not used.
INT32 c_bdd_mesh_static::load_do_after(C_PCHAR)
{
    reload_trig = true;
    return 0;
}

INT32 c_bdd_mesh_static::load_data_from_filename(C_PCHAR name)
{
    return load_data_from_filename(name, 102);
}

INT32 c_bdd_mesh_static::load_data_from_filename(C_PCHAR name, INT32 kind)
{
    // Only kind 102 is accepted, the same number as the default of the `filename` row. Another
    // kind returns an error before the stored name or the scene is touched.
    if (kind != 102)
        return ERR_TYPE_UNUSED;
    // The name is stored first and the load reads the stored copy, so a later reload_trig loads
    // the same file again.
    fbx_store_name(filename, name);
    return load_data(filename.c_str());
}

void c_bdd_mesh_static::dealloc()
{
    scene.release();
}

// Replaces the scene with the one in the file. The old state is dropped before the new name is
// tested, so a failure returns -1 with zero counts and fbx_loaded false, not with the former mesh
// still shown.
INT32 c_bdd_mesh_static::load_data(C_PCHAR fname)
{
    // The value -1 matches no valid index, so the next update() fills the mesh report again even
    // if the same index stays selected.
    last_mesh = last_texture = -1;
    fbx_report_clear_mesh(report);
    report.mesh_nb = report.texture_nb = 0;
    scene.release();
    fbx_loaded = false;
    if (!fbx_file_usable(fname))
        return -1;
    // The options are copied into the scene before the load call, so that they are in force while
    // the file is read.
    scene.verbose = verbose;
    scene.validate = validate_at_load;
    scene.absolute_texture_names = use_absolute_path;
    scene.geometric_transform = use_geometric_transform;
    scene.use_bone_buffers = false;
    if (!qvk::fbx_load_scene_from_file(scene, fname))
        return -1;
    fbx_loaded = true;
    report.mesh_nb = static_cast<INT32>(scene.mesh_count);
    report.texture_nb = static_cast<INT32>(scene.texture_count);
    // An index kept from a larger file is pulled back to the last entry: index 7 with 3 meshes
    // becomes 2. With no mesh it becomes -1, which selected() answers with null.
    if (report.mesh_index >= report.mesh_nb)
        report.mesh_index = report.mesh_nb - 1;
    if (report.texture_index >= report.texture_nb)
        report.texture_index = report.texture_nb - 1;
    return 0;
}

// The one place that turns the index into a mesh for the point queries. It tests the index against
// the vector itself, not the reported count, and gives null when nothing is loaded or the index is
// outside.
qvk::c_fbx_mesh* c_bdd_mesh_static::selected() const
{
    if (!scene.loaded || report.mesh_index < 0 || static_cast<size_t>(report.mesh_index) >= scene.meshes.size())
        return nullptr;
    return scene.meshes[report.mesh_index];
}

INT32 c_bdd_mesh_static::get_point_dataset_nb()
{
    return report.mesh_nb;
}

// Selects the mesh the point queries use from now on. The report's mesh figures follow at the next
// update(), which sees that the index differs from last_mesh. A refused index leaves the selection
// as it was.
bool c_bdd_mesh_static::set_point_dataset(INT32 index)
{
    if (!scene.loaded || index < 0)
        return false;
    if (index >= report.mesh_nb) {
        print_error("Requested dataset ID is out of bounds, dataset number is %i.", report.mesh_nb);
        return false;
    }
    report.mesh_index = index;
    return true;
}

// Returns -1 when no mesh is selected, which keeps that case apart from a mesh with 0 vertices.
INT32 c_bdd_mesh_static::get_point_nb()
{
    const qvk::c_fbx_mesh* m = selected();
    return m ? static_cast<INT32>(m->data.vertex_count) : -1;
}

// Hands out the mesh's own array with const removed, or null without a mesh. The caller doesn't
// own it and should fetch it again after a load or dealloc(), since both release the scene.
FLOAT32* c_bdd_mesh_static::get_points()
{
    const qvk::c_fbx_mesh* m = selected();
    return m ? const_cast<FLOAT32*>(m->get_points()) : nullptr;
}

FLOAT32* c_bdd_mesh_static::get_normals()
{
    const qvk::c_fbx_mesh* m = selected();
    return m ? const_cast<FLOAT32*>(m->get_normals()) : nullptr;
}

void c_bdd_mesh_static::update()
{
    // The request is cleared before loading, so a file that fails is tried once and not again at
    // every update.
    if (reload_trig) {
        reload_trig = false;
        load_data(filename.c_str());
    }
    if (!scene.loaded)
        return;
    // The upper limit comes first and the lower one second. An empty scene thus goes to -1 and
    // then to 0, and selected() still returns null because 0 is outside the empty vector.
    if (report.mesh_index > report.mesh_nb - 1)
        report.mesh_index = report.mesh_nb - 1;
    if (report.mesh_index < 0)
        report.mesh_index = 0;
    // The mesh report is rebuilt only when the selection changes, not at each update.
    if (report.mesh_index != last_mesh) {
        last_mesh = report.mesh_index;
        if (const qvk::c_fbx_mesh* m = selected())
            fbx_report_mesh(report, *m);
    }
    fbx_report_texture(report, scene, last_texture);
    // Rotations are given in turns and converted to radians: 0.25 becomes about 1.5708. The common
    // factor multiplies each axis scale, so factor 2 with scale_x 0.5 gives 1 along x.
    const FLOAT32 turn = 6.28318548f;
    const FLOAT32 r[3] = {rotate[0] * turn, rotate[1] * turn, rotate[2] * turn};
    const FLOAT32 s[3] = {scale_factor * scale_xyz[0], scale_factor * scale_xyz[1], scale_factor * scale_xyz[2]};
    scene.set_transform(translate, r, s);
}

void c_bdd_mesh_static::draw()
{
    // The index is tested again because it can change after update(), for example through
    // set_point_dataset(). The negative test must come before the cast, which would turn -1 into a
    // huge number.
    if (!draw_mesh || !scene.loaded || report.mesh_index < 0 ||
        static_cast<size_t>(report.mesh_index) >= scene.meshes.size())
        return;
    // The file's faces wind counter-clockwise: the winding in force comes
    // back when the layer's attribute level closes.
    GOL::set_front_face(GL_CCW);
    scene.draw_mesh_static(report.mesh_index);
}

// A small test module that offers one point, its origin, and draws a cross there, sized by the
// layer's model service.
BDD_CATALOGUE_FACTORY(c_bdd_tobrin, c_bdd_multiple, "bdd_tobrin", "bdd de test pour tobrin", "bdd_tobrin",
                      "sub_menu=\"Test\";")
namespace {
#define TOBRIN_ROWS(ROW) \
    BDD_HEAD_ROWS(ROW) \
    ROW(&o->origin[0], Fp32, "origin_x", 0, 0, -bdd_rows::F_MAX, bdd_rows::F_MAX, nullptr, 0) \
    ROW(&o->origin[1], Fp32, "origin_y", 0, 0, -bdd_rows::F_MAX, bdd_rows::F_MAX, nullptr, 0) \
    ROW(&o->origin[2], Fp32, "origin_z", 0, 0, -bdd_rows::F_MAX, bdd_rows::F_MAX, nullptr, 0)
// The rows name `o`, which isn't declared here; this works because BDD_ROW_DEF doesn't use the
// storage column.
const c_param_def tobrin_rows[] = {TOBRIN_ROWS(BDD_ROW_DEF)};
static_assert(std::size(tobrin_rows) == c_bdd_tobrin::PARAM_NB, "one row per parameter");
}  // namespace
c_bdd_tobrin::c_bdd_tobrin(c_factory_base* factory) : c_bdd_multiple(factory)
{
    param_init();
}
void c_bdd_tobrin::param_init()
{
    param_init_with(tobrin_rows, PARAM_NB);
}
void c_bdd_tobrin::param_attach()
{
    if (_params.data == nullptr || _params.nb < PARAM_NB)
        return;
    attach_layer_params();
    c_bdd_tobrin* o = this;
    void* const values[] = {TOBRIN_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}
// Takes the scale from the layer's model at each update. Without a service, or when it returns
// false, the scale goes back to 1, so an earlier model's size is not kept.
void c_bdd_tobrin::update()
{
    INT32 axis = 0;
    FLOAT32 size[3] = {1, 1, 1};
    if (bdd_layer_service.model && bdd_layer_service.model(&axis, size))
        scale[0] = size[0], scale[1] = size[1], scale[2] = size[2];
    else
        scale[0] = scale[1] = scale[2] = 1;
}
// The same origin is returned for every index, and the call can't fail. `xyz` must have room for
// three values.
bool c_bdd_tobrin::get_point(FLOAT32* xyz, INT32)
{
    xyz[0] = origin[0], xyz[1] = origin[1], xyz[2] = origin[2];
    return true;
}
void c_bdd_tobrin::draw_single()
{
    GOL::push_matrix_gl();
    // Translation comes before scaling, so the scale changes the size of the cross but not its
    // position.
    GOL::translatef(origin[0], origin[1], origin[2]);
    GOL::scalef(scale[0], scale[1], scale[2]);
    draw_cross_3d(1);
    GOL::pop_matrix_gl();
}

// Draws an object tree as cells, from a chosen object down to level_nb levels. update() finds the
// top object; draw() places each level's children from their parent's cell just before drawing
// them, then adds the lines and connections.
BDD_CATALOGUE_FACTORY(c_bdd_cell_draw, c_bdd, "bdd_cell_draw", "Cell Draw", "bdd_cell_draw", "sub_menu=\"UI\";")

c_bdd_cell_draw* c_bdd_cell_draw::cur = nullptr;

namespace {

using namespace bdd_rows;

// The parameter's value is the index into these labels, so their order is part of the meaning and
// the row's maximum must be the last index. The null ends the list.
const char* const distribution_labels[] = {"ON CIRCLE", "ON PLANE", nullptr};
const char* const shape_labels[] = {"HEXAGON", "CIRCLE", "DISK", "SPHERE", nullptr};
// A float can't hold 4294967295; the nearest value it can hold is 2^32, which is written here as
// the upper limit of the unsigned rows.
constexpr FLOAT32 U_MAX = 4294967296.f;

// One colour group's five rows.
#define CELL_COLOUR_ROWS(ROW, c, prefix)                                                 \
    ROW(&c.red, Fp32, prefix "_red", 1, 1, -F_MAX, F_MAX, nullptr, 0)                  \
    ROW(&c.green, Fp32, prefix "_green", 1, 1, -F_MAX, F_MAX, nullptr, 0)              \
    ROW(&c.blue, Fp32, prefix "_blue", 1, 1, -F_MAX, F_MAX, nullptr, 0)                \
    ROW(&c.grey, Fp32, prefix "_grey", 1, 1, -F_MAX, F_MAX, nullptr, 0)                \
    ROW(&c.alpha, Fp32, prefix "_alpha", 1, 1, -F_MAX, F_MAX, nullptr, 0)

// Each row: storage, type, name, default, initial, min, max, labels, flags.
#define CELL_ROWS(ROW)                                                                                   \
    ROW(&o->obj_begin_id, UInt32, "obj_begin_id", 1, 1, 0, U_MAX, nullptr, 0)                           \
    ROW(&o->obj_level_up, UInt32, "obj_level_up", 0, 0, 0, U_MAX, nullptr, 0)                           \
    ROW(&o->active_branch_only, Bool, "active_branch_only", 0, 0, 0, 1, nullptr, 0)                     \
    ROW(&o->position[0], Fp32, "position_x", 0, 0, -F_MAX, F_MAX, nullptr, 0)                          \
    ROW(&o->position[1], Fp32, "position_y", 0, 0, -F_MAX, F_MAX, nullptr, 0)                          \
    ROW(&o->position[2], Fp32, "position_z", 0, 0, -F_MAX, F_MAX, nullptr, 0)                          \
    ROW(&o->size, Fp32, "size", 0.5f, 0.5f, -F_MAX, F_MAX, nullptr, 0)                                 \
    ROW(&o->level_translate, Fp32, "level_translate", 1, 1, -F_MAX, F_MAX, nullptr, 0)                 \
    ROW(&o->level_radius, Fp32, "level_radius", 1, 1, -F_MAX, F_MAX, nullptr, 0)                       \
    ROW(&o->level_tra_factopr, Fp32, "level_tra_factopr", 1, 1, -F_MAX, F_MAX, nullptr, 0)             \
    ROW(&o->level_rot_factor, Fp32, "level_rot_factor", 0, 0, -F_MAX, F_MAX, nullptr, 0)               \
    ROW(&o->distribution, Symbolic, "distribution", 0, 0, 0, 1, distribution_labels, 0)                \
    ROW(&o->level_nb, Int32, "level_nb", 5, 5, 1, 32, nullptr, 0)                                      \
    ROW(&o->alpha_begin, Fp32, "alpha_begin", 1, 1, -F_MAX, F_MAX, nullptr, 0)                         \
    ROW(&o->alpha_end, Fp32, "alpha_end", 1, 1, -F_MAX, F_MAX, nullptr, 0)                             \
    ROW(nullptr, Group_closed, "Obj...", 10, 10, 0, 0, nullptr, KEPT)                                  \
    ROW(&o->obj_draw, Bool, "obj_draw", 1, 1, 0, 1, nullptr, 0)                                        \
    ROW(&o->obj_size, Fp32, "obj_size", 1, 1, -F_MAX, F_MAX, nullptr, 0)                               \
    ROW(&o->obj_shape_default, Symbolic, "obj_shape_default", 0, 0, 0, 3, shape_labels, 0)             \
    ROW(&o->obj_nb_u, Int32, "obj_nb_u", 16, 16, 1, 512, nullptr, 0)                                   \
    ROW(&o->obj_nb_v, Int32, "obj_nb_v", 16, 16, 1, 512, nullptr, 0)                                   \
    CELL_COLOUR_ROWS(ROW, o->obj_colour, "obj")                                                        \
    ROW(nullptr, Group_closed, "Text...", 12, 12, 0, 0, nullptr, KEPT)                                 \
    ROW(&o->text_draw, Bool, "text_draw", 1, 1, 0, 1, nullptr, 0)                                      \
    ROW(&o->font, Int32, "font", 1, 1, -1, 63, nullptr, 0)                                             \
    ROW(&o->font_outline, Bool, "font_outline", 1, 1, 0, 1, nullptr, 0)                                \
    ROW(&o->text_offset[0], Fp32, "text_offset_x", 0, 0, -F_MAX, F_MAX, nullptr, 0)                    \
    ROW(&o->text_offset[1], Fp32, "text_offset_y", 0, 0, -F_MAX, F_MAX, nullptr, 0)                    \
    ROW(&o->text_offset[2], Fp32, "text_offset_z", 0, 0, -F_MAX, F_MAX, nullptr, 0)                    \
    ROW(&o->text_size, Fp32, "text_size", 1, 1, -F_MAX, F_MAX, nullptr, 0)                             \
    CELL_COLOUR_ROWS(ROW, o->text_colour, "text")                                                      \
    ROW(nullptr, Group_closed, "Branch...", 14, 14, 0, 0, nullptr, KEPT)                               \
    ROW(&o->angle_begin, Fp32, "angle_begin", 0, 0, -F_MAX, F_MAX, nullptr, 0)                         \
    ROW(&o->angle_end, Fp32, "angle_end", 1, 1, -F_MAX, F_MAX, nullptr, 0)                             \
    ROW(&o->branch_draw, Bool, "branch_draw", 1, 1, 0, 1, nullptr, 0)                                  \
    CELL_COLOUR_ROWS(ROW, o->branch_colour, "branch")                                                  \
    ROW(&o->root_draw, Bool, "root_draw", 0, 0, 0, 1, nullptr, 0)                                      \
    CELL_COLOUR_ROWS(ROW, o->root_colour, "root")                                                      \
    ROW(&o->connexion_draw, Bool, "connexion_draw", 1, 1, 0, 1, nullptr, 0)

const c_param_def cell_params[] = {
#define o static_cast<c_bdd_cell_draw*>(nullptr)
    CELL_ROWS(BDD_ROW_DEF)
#undef o
};
static_assert(std::size(cell_params) == c_bdd_cell_draw::PARAM_NB, "the cell-drawing module has 55 rows");

// A child the layout takes: not null, and active when only active ones count.
bool taken(const c_obj_ui* child, bool active_only)
{
    return child != nullptr && (!active_only || child->_active != 0);
}

// Through the GL layer's colour shadow, so that the modules drawn after this
// one find GL's colour where the shadow says it is.
void colour_set(const c_bdd_cell_draw::colour& c, FLOAT32 fade)
{
    // Grey scales the three colour channels and leaves alpha alone; the depth fade acts on alpha
    // only. Red 0.8 with grey 0.5 gives 0.4.
    GOL::set_color(c.red * c.grey, c.green * c.grey, c.blue * c.grey, c.alpha * fade);
}

// A level of the GL layer's attribute stack for a scope: lighting off, the
// colour (with its shadow) and the widths restored at its end.
class attrib_level {
public:
    attrib_level() { GOL::c_attrib_stack::push(); }
    ~attrib_level() { GOL::c_attrib_stack::pop(); }
    // Copying is forbidden because each copy would pop the attribute stack again for a single
    // push.
    attrib_level(const attrib_level&) = delete;
    attrib_level& operator=(const attrib_level&) = delete;
};

}  // namespace

// Builds \"(index) name\", with the index taken from the masked id. The symbolic name is
// preferred, then the plain name, then the class label, so an unnamed object still shows what it
// is.
std::string c_bdd_cell_draw::cell_label(const c_obj_ui* o)
{
    std::string text = "(" + std::to_string(o->_id & OBJ_INDEX_MASK) + ") ";
    if (o->_name_symbo.c_str()[0] != 0)
        text += o->_name_symbo.c_str();
    else if (o->_name.data != nullptr)
        text += o->_name.c_str();
    else
        text += o->get_class_label();
    return text;
}

c_bdd_cell_draw::c_bdd_cell_draw(c_factory_base* factory) : c_bdd(factory)
{
    param_init_with(cell_params, PARAM_NB);
}

// Clears a shared pointer only if it still refers to this module; another one may have taken it
// over since. Leaving it would let later users reach a destroyed object, or `shape` inside it.
c_bdd_cell_draw::~c_bdd_cell_draw()
{
    if (pref_links.cell_draw == this)
        pref_links.cell_draw = nullptr;
    if (cur == this)
        cur = nullptr;
    if (cell_draw_shape_current == &shape)
        cell_draw_shape_current = nullptr;
}

void c_bdd_cell_draw::param_bind()
{
    c_bdd_cell_draw* o = this;
    void* const values[] = {CELL_ROWS(BDD_ROW_VALUE)};
    // No module head rows: row i is parameter i.
    if (_params.data == nullptr)
        return;
    for (INT32 i = 0; i < PARAM_NB && i < _params.nb; ++i)
        if (values[i])
            _params.get_param(i)->value = values[i];
}

// Makes this module the current one for shapes and links, as update() also does, but without
// looking up the top object or refreshing `shape`.
void c_bdd_cell_draw::record_current()
{
    cell_draw_shape_current = &shape;
    pref_links.cell_draw = this;
    cur = this;
}

void c_bdd_cell_draw::update()
{
    if (font >= 0)
        text_scale = text_size;
    // The top object is looked up by id each time and not kept from the last update, so a deleted
    // object isn't followed through an old pointer. An id above 0xFFFFF is not looked up and
    // leaves nothing to draw.
    root = obj_begin_id <= 0xFFFFFu ? obj_table_get(obj_begin_id) : nullptr;
    // Climbs at most obj_level_up parents and stops at the topmost one: asking for 10 levels from
    // an object with 2 ancestors ends at the second.
    for (UINT32 i = 0; root && i < obj_level_up && root->_root; ++i)
        root = root->_root;
    shape = {obj_shape_default, obj_nb_u, obj_nb_v};
    cell_draw_shape_current = &shape;
    pref_links.cell_draw = this;
    cur = this;
}

namespace {

// Hexagon and circle outlines, the disk filled: circles of that diameter;
// the sphere with its two subdivision counts.
void draw_glyph(const cell_glyph& glyph)
{
    switch (glyph.kind) {
    case cell_glyph::Line_loop: draw_circle_mode(GL_LINE_LOOP, glyph.count, glyph.size); break;
    case cell_glyph::Polygon: draw_circle_mode(GL_POLYGON, glyph.count, glyph.size); break;
    case cell_glyph::Sphere: draw_sphere(glyph.size, glyph.count, glyph.second_count); break;
    case cell_glyph::Group: {
        // A folder's cell: flat along z, a cross of two marks inside its
        // hexagon.
        const FLOAT32 h = glyph.size * 0.5f;
        // Scaling z by 1/8 here and by 8 at the end cancels out, which leaves the caller's matrix
        // as it was without a push. A way out between the two would leave later drawing flattened.
        qgl::glScalef(1, 1, 0.125f);
        qgl::glBegin(GL_LINES);
        qgl::glVertex3f(-h, 0, 0);
        qgl::glVertex3f(h, 0, 0);
        qgl::glEnd();
        qgl::glBegin(GL_LINES);
        qgl::glVertex3f(0, -h, 0);
        qgl::glVertex3f(0, h, 0);
        qgl::glEnd();
        draw_circle_mode(GL_LINE_LOOP, glyph.count, glyph.size);
        qgl::glScalef(1, 1, 8);
        break;
    }
    default: break;
    }
}

}  // namespace

void c_bdd_cell_draw::draw_default_cell(FLOAT32 size)
{
    draw_glyph(cell_glyph_select(cell_draw_shape_current, size));
}

// draw_glyph is local to this file; this pointer is how code elsewhere reaches it. It has to be
// set before a cell is drawn through the pointer.
void cell_draw_plug()
{
    cell_glyph_draw = &draw_glyph;
}

// Interpolates alpha by the levels already descended. With level_nb 5, alpha_begin 1 and alpha_end
// 0, the top cell (depth 5) gets 1 and the last drawn level (depth 1) gets 0.2. The divisor is
// kept at 1 or more.
FLOAT32 c_bdd_cell_draw::fade(INT32 depth) const
{
    const FLOAT32 l = (FLOAT32)(level_nb > 0 ? level_nb : 1);
    return alpha_begin + (alpha_end - alpha_begin) * ((FLOAT32)level_nb - (FLOAT32)depth) / l;
}

void c_bdd_cell_draw::draw()
{
    if (root == nullptr)
        return;
    // One frame number is taken for the whole pass and given to each cell placed in it. The top
    // cell must be placed before the descent, because its children's positions and sizes derive
    // from it.
    frame_now = connex_frame_current ? connex_frame_current() : 0;
    root->set_cell(position, size, frame_now);
    draw_cell_branch(root, level_nb);
    if (connexion_draw) {
        // The connections come after the tree, when the cells have their places for this frame.
        // The scope ends the attribute level, so the red set here doesn't reach later drawing.
        const attrib_level level;
        GOL::set_color(1, 0, 0, 1);
        c_connex::draw_all();
    }
}

// Places the children that count one level below `o` and returns how many there are. The parent's
// cell must already be set for this frame. Nothing is drawn here.
INT32 c_bdd_cell_draw::place_children(c_obj_ui* o, INT32 frame)
{
    const c_cell& cell = o->_cell;
    const INT32 n = o->get_nb_branch();
    INT32 c = 0;
    // The children are counted first, since the spacing and size of each one depend on the total.
    for (INT32 i = 0; i < n; ++i)
        c += taken(o->get_branch(i), active_branch_only) ? 1 : 0;
    if (c == 0)
        return 0;
    const FLOAT32 s_parent = cell.size;
    // An only child sits straight below its parent, on neither a circle nor a grid, so its radius
    // is 0.
    const FLOAT32 r = c == 1 ? 0.f : s_parent * level_radius * 0.5f;
    const FLOAT32 z = cell.pos[2] - level_translate * s_parent;
    // The grid has m columns, the square root rounded up, and as many rows as that needs: 5
    // children give m = 3 and q = (5 + 2) / 3 = 2.
    const INT32 m = (INT32)std::ceil(std::sqrt((FLOAT64)c));
    const INT32 q = (c + m - 1) / m;
    const bool plane = distribution == DIST_PLANE;
    // On the circle the size is the circumference divided by the count: with parent size 1,
    // level_radius 1 and 4 children, r is 0.5 and each child gets about 0.785. On the plane, the
    // parent size is divided by the longer side of the grid.
    const FLOAT32 s = plane ? s_parent / (FLOAT32)std::max(m, q) * level_radius
                            : s_parent * 3.14159274f / (FLOAT32)c * level_radius;
    INT32 k = 0;
    for (INT32 i = 0; i < n; ++i) {
        c_obj_ui* child = o->get_branch(i);
        if (!taken(child, active_branch_only))
            continue;
        FLOAT32 p[3] = {0, 0, z};
        if (plane) {
            const INT32 column = k % m, row = k / m;
            // Cell centres are spread evenly between -r and r: with 2 columns they lie at -r/2 and
            // r/2. Rows go the other way, so the first one has the greatest y.
            p[0] = cell.pos[0] + r * (2 * ((FLOAT32)column + 0.5f) / (FLOAT32)m - 1);
            p[1] = cell.pos[1] - r * (2 * ((FLOAT32)row + 0.5f) / (FLOAT32)q - 1);
        } else {
            // Angles are in turns. From 0 to 1 with 4 children they fall at 0, 0.25, 0.5 and 0.75;
            // the end angle is not used itself, so a full circle doesn't put two children on one
            // spot.
            const FLOAT64 a = angle_begin + (angle_end - angle_begin) * (FLOAT64)k / c;
            p[0] = cell.pos[0] + r * cos_turn(a);
            p[1] = cell.pos[1] + r * sin_turn(a);
        }
        child->set_cell(p, s, frame);
        // `k` counts only the children taken, unlike `i`, so skipped branches leave no gap in the
        // layout.
        ++k;
    }
    return c;
}

// Draws one cell and then everything below it. `depth` is the number of levels left, counting this
// one, and it also ends the recursion if the links form a loop.
void c_bdd_cell_draw::draw_cell_branch(c_obj_ui* o, INT32 depth)
{
    // A copy, so the lines drawn after the recursion still start where this cell was drawn, even
    // if the same object was placed again further down.
    const c_cell cell = o->_cell;
    qgl::glPushMatrix();
    qgl::glTranslatef(cell.pos[0], cell.pos[1], cell.pos[2]);
    if (cell.size != 1)
        qgl::glScalef(cell.size, cell.size, cell.size);
    // The tilt grows with the cell's distance from the axis and is given in turns: factor 0.1 at x
    // = 0.5 gives 18 degrees about y.
    if (level_rot_factor * cell.pos[0] != 0)
        qgl::glRotatef(level_rot_factor * cell.pos[0] * 360, 0, 1, 0);
    if (level_rot_factor * cell.pos[1] != 0)
        qgl::glRotatef(level_rot_factor * cell.pos[1] * -360, 1, 0, 0);
    const FLOAT32 f = fade(depth);
    if (obj_draw) {
        colour_set(obj_colour, f);
        o->draw_cell(obj_size);
    }
    if (text_draw) {
        // This level confines the text's colour to the block. The offset and scale are undone by
        // the matrix pop below.
        const attrib_level level;
        colour_set(text_colour, f);
        qgl::glTranslatef(text_offset[0], text_offset[1], text_offset[2]);
        if (font < 0) {
            qgl::glScalef(text_size * 0.45f, text_size, text_size);
            text_print(cell_label(o).c_str());
        } else {
            qgl::glRotatef(-90, 0, 1, 0);
            qgl::glScalef(text_scale, text_scale, text_scale);
        }
    }
    // Popped before the children are drawn: their positions are absolute, so this cell's
    // translation and scale must not apply to them or to the lines.
    qgl::glPopMatrix();
    const INT32 next = depth - 1;
    if (next <= 0)
        return;
    // The children have to be placed before they are drawn, since draw_cell_branch reads their
    // cells. Zero means that no child counts, so there are no lines either.
    if (place_children(o, frame_now) == 0)
        return;
    const INT32 n = o->get_nb_branch();
    for (INT32 i = 0; i < n; ++i)
        if (c_obj_ui* child = o->get_branch(i); taken(child, active_branch_only))
            draw_cell_branch(child, next);
    // The lines take the fade of the level they lead to, not that of the parent's cell.
    const FLOAT32 f_lines = fade(next);
    const attrib_level level;
    if (branch_draw) {
        colour_set(branch_colour, f_lines);
        qgl::glBegin(GL_LINES);
        for (INT32 i = 0; i < n; ++i)
            if (c_obj_ui* child = o->get_branch(i); taken(child, active_branch_only)) {
                qgl::glVertex3fv(cell.pos);
                qgl::glVertex3fv(child->_cell.pos);
            }
        qgl::glEnd();
    }
    // These lines follow each child's own `_root` link, while the branch lines follow the list of
    // `o`. Where the two disagree, the message is printed and the line still goes to the object
    // the link names.
    if (root_draw) {
        colour_set(root_colour, f_lines);
        qgl::glBegin(GL_LINES);
        for (INT32 i = 0; i < n; ++i) {
            c_obj_ui* child = o->get_branch(i);
            if (child == nullptr) {
                ::print_error("empty branch");
                continue;
            }
            if (child->_root == nullptr)
                continue;
            if (child->_root != o)
                ::print_error("root seems to be wrong here");
            if (!taken(child, active_branch_only))
                continue;
            qgl::glVertex3fv(child->_root->_cell.pos);
            qgl::glVertex3fv(child->_cell.pos);
        }
        qgl::glEnd();
    }
}

// Holds the interface's colours and line sizes, one entry for each kind of element. The static
// functions apply them to GL from the current module, falling back to the global one and then to a
// default entry.
BDD_CATALOGUE_FACTORY(c_bdd_ui_pref, c_bdd, "bdd_ui_pref", "UI Preference for bdd", "bdd_ui_pref",
                      "sub_menu=\"UI\";")

c_bdd_ui_pref* c_bdd_ui_pref::global_pref = nullptr;
// The module in use now, which may be another than global_pref or null. Neither pointer owns the
// module.
c_bdd_ui_pref* c_bdd_ui_pref::cur = nullptr;

namespace {

using namespace bdd_rows;

// One colour group: red, green, blue, grey, alpha, then its line size.
#define UI_PREF_COLOR(group, prefix)                                                                 \
    ROW(nullptr, Fp32, prefix "_color_red", 1, 1, -F_MAX, F_MAX, nullptr, 0)                        \
    ROW(nullptr, Fp32, prefix "_color_green", 1, 1, -F_MAX, F_MAX, nullptr, 0)                      \
    ROW(nullptr, Fp32, prefix "_color_blue", 1, 1, -F_MAX, F_MAX, nullptr, 0)                       \
    ROW(nullptr, Fp32, prefix "_color_grey", 1, 1, -F_MAX, F_MAX, nullptr, 0)                       \
    ROW(nullptr, Fp32, prefix "_color_alpha", 1, 1, -F_MAX, F_MAX, nullptr, 0)
// The minimum lies above zero because GL refuses a line width of zero or less.
#define UI_PREF_SIZE(prefix) ROW(nullptr, Fp32, prefix "_line_size", 1, 1, 0.001f, F_MAX, nullptr, 0)
// The two group macros above use the name ROW in their bodies, so it has to be defined while this
// table is expanded.
#define ROW BDD_ROW_DEF
const c_param_def ui_pref_params[] = {
    BDD_HEAD_ROWS(BDD_ROW_DEF)
    ROW(nullptr, Group, "Background...", 5, 0, 0, 0, nullptr, KEPT)
    UI_PREF_COLOR(0, "background")
    ROW(nullptr, Group, "Construction...", 6, 0, 0, 0, nullptr, KEPT)
    UI_PREF_COLOR(1, "construction") UI_PREF_SIZE("construction")
    ROW(nullptr, Group, "Frame...", 6, 0, 0, 0, nullptr, KEPT)
    UI_PREF_COLOR(2, "frame") UI_PREF_SIZE("frame")
    ROW(nullptr, Group, "Frame_sub...", 6, 0, 0, 0, nullptr, KEPT)
    UI_PREF_COLOR(3, "frame_sub") UI_PREF_SIZE("frame_sub")
    ROW(nullptr, Group, "Output...", 6, 0, 0, 0, nullptr, KEPT)
    UI_PREF_COLOR(4, "output") UI_PREF_SIZE("output")
};
#undef ROW
// The background takes a title and 5 rows, and the other four groups a title and 6 each: 6 + 4 * 7
// = 34, which leaves 3 for the head rows.
static_assert(std::size(ui_pref_params) == c_bdd_ui_pref::PARAM_NB, "37 rows");

}  // namespace

c_bdd_ui_pref::c_bdd_ui_pref(c_factory_base* factory) : c_bdd(factory)
{
    param_init_with(ui_pref_params, PARAM_NB);
}

// With global_pref cleared, the next get_global() creates a new module instead of returning this
// one.
c_bdd_ui_pref::~c_bdd_ui_pref()
{
    if (cur == this)
        cur = nullptr;
    if (global_pref == this)
        global_pref = nullptr;
    if (pref_links.bdd_ui_pref == this)
        pref_links.bdd_ui_pref = nullptr;
}

void c_bdd_ui_pref::param_attach()
{
    if (_params.data == nullptr || _params.nb < PARAM_NB)
        return;
    // The table carries no storage here, so this walk must follow its order exactly. If the head
    // takes rows 0 to 2, the background title is row 3 and its colours are 4 to 8; the
    // construction title is 9, its colours are 10 to 14 and its line size is 15.
    INT32 row = attach_layer_params();
    for (INT32 e = 0; e < UI_ENTRY_NB; e++) {
        row++;  // the group title
        entry& c = entries[e];
        FLOAT32* const values[] = {&c.red, &c.green, &c.blue, &c.grey, &c.alpha};
        for (FLOAT32* v : values)
            _params.get_param(row++)->value = v;
        // The background has no line-size row. Advancing past one here would shift every later
        // binding by a row.
        if (e != UI_BACKGROUND)
            _params.get_param(row++)->value = &line_sizes[e];
    }
}

// Sets GL's colour and line width for one entry. A null module means the global one; if that is
// missing too, the default entry and width 1 are used. An index outside the entries leaves GL
// unchanged.
void c_bdd_ui_pref::send(const c_bdd_ui_pref* pref, INT32 index, FLOAT32 alpha_factor)
{
    if (pref == nullptr)
        pref = global_pref;
    if (index < 0 || index >= UI_ENTRY_NB)
        return;
    static const c_bdd_ui_pref::entry white;
    const entry& c = pref ? pref->entries[index] : white;
    GOL::set_color(c.grey * c.red, c.grey * c.green, c.grey * c.blue, c.alpha * alpha_factor);
    FLOAT32 node = 1;
    bool smooth = false;
    // The width factor counts only if the service reports success; otherwise it is set back to 1,
    // in case the call wrote to it before returning false.
    if (bdd_layer_service.line_style == nullptr || !bdd_layer_service.line_style(&node, &smooth))
        node = 1;
    FLOAT32 w = (pref ? pref->line_sizes[index] : 1.f) * node;
    // GL rejects a width of zero or less and would keep the previous one, so a tiny positive width
    // is sent instead.
    if (w <= 0)
        w = 0.0001f;
    GOL::set_line_width(w);
}

void c_bdd_ui_pref::set_gl_color(INT32 index)
{
    send(cur, index, 1);
}

void c_bdd_ui_pref::set_gl_output_color(FLOAT32 alpha_factor)
{
    send(cur, UI_OUTPUT, alpha_factor);
}

// Gives an entry as integers on a scale of 256, with grey applied to the colour but not to alpha:
// grey 0.5 with red 1 gives 128. An index outside the entries gives four zeros, so `out` is filled
// in either case.
void c_bdd_ui_pref::get_color_256(INT32 index, INT32 out[4])
{
    const c_bdd_ui_pref* pref = cur ? cur : global_pref;
    if (index < 0 || index >= UI_ENTRY_NB) {
        out[0] = out[1] = out[2] = out[3] = 0;
        return;
    }
    static const c_bdd_ui_pref::entry white;
    const entry& c = pref ? pref->entries[index] : white;
    out[0] = static_cast<INT32>(c.grey * c.red * 256);
    out[1] = static_cast<INT32>(c.grey * c.green * 256);
    out[2] = static_cast<INT32>(c.grey * c.blue * 256);
    out[3] = static_cast<INT32>(c.alpha * 256);
}

// Connects the service pointers to this class, so that code using the service needn't know the
// type. Only the output entry takes the alpha factor; the other entries are sent with factor 1.
void ui_pref_plug()
{
    bdd_ui_pref_service.set_gl_color = [](INT32 entry, FLOAT32 alpha_factor) {
        if (entry == c_bdd_ui_pref::UI_OUTPUT)
            c_bdd_ui_pref::set_gl_output_color(alpha_factor);
        else
            c_bdd_ui_pref::set_gl_color(entry);
    };
    bdd_ui_pref_service.color_256 = &c_bdd_ui_pref::get_color_256;
    // A preference module deleted inside a step is gone for links at once.
    bdd_ui_pref_service.current = []() -> c_obj_ui* {
        return c_obj_ui::is_live(c_bdd_ui_pref::cur) ? c_bdd_ui_pref::cur : nullptr;
    };
}

// Creates the global module under the preference node at first use and returns the same one
// afterwards. It also makes it current, so calling this only to read it replaces the module
// selected before.
c_bdd_ui_pref* c_bdd_ui_pref::get_global()
{
    if (global_pref == nullptr) {
        global_pref = c_obj_ui::obj_new<c_bdd_ui_pref>(c_root::pref_node());
        pref_links.bdd_ui_pref = global_pref;
    }
    cur = global_pref;
    return global_pref;
}

// Unlike get_global(), this never creates the module: before the first creation it returns null
// and leaves no module current.
c_bdd_ui_pref* c_bdd_ui_pref::select_global()
{
    cur = global_pref;
    return global_pref;
}

// A class has to be in this list to be found through it. The array is static and built at the
// first call, so the returned pointer stays valid and belongs to this function. `count` may be
// null when the caller doesn't need the number.
c_factory_base* const* gl_module_factories(INT32* count)
{
    static c_factory_base* const list[] = {
        c_bdd_draw_instance::get_factory(), c_bdd_fbx::get_factory(),          c_bdd_mesh_static::get_factory(),
        c_bdd_gl_part::get_factory(),       c_bdd_opencl_part::get_factory(),  c_bdd_clear_screen::get_factory(),
        c_bdd_tobrin::get_factory(),        c_bdd_cell_draw::get_factory(),    c_bdd_ui_pref::get_factory(),
    };
    if (count)
        *count = static_cast<INT32>(std::size(list));
    return list;
}
