// The 3D object module's vertex unification and buffer objects (the
// "vertex unification and buffer objects" part of bdd_tri.h): one drawable
// vertex per distinct (point, uv) corner pair, the unified index array, and
// the buffers, vertex array and generic morph attributes of the buffer
// draw path. View thread only (GL context current for the buffers).
#include <algorithm>
#include <unordered_map>

#include "base/print.h"
#include "base/spy.h"
#include "bdd/object/bdd_tri.h"
#include "gol/buffer/vao.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_client_state.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_shader.h"
#include "gol/core/gol_start.h"
#include "gol/shader/glsl.h"
#include "gol/shader/shading.h"

// Merges the corners of the read mesh into drawable vertices and carries them to the GL buffers.
// build_draw_arrays numbers the distinct corner pairs, fills a draw set for the base and for each
// morph target present, and writes one index per corner. It leaves buffers_filled false, and
// upload_vbo sets it again once the arrays are copied. create_buffers must come before the upload,
// as it makes the names of the base buffers, while morph buffers are made during the upload.
// bind_vbo_arrays then points the GL arrays at those buffers and expects the drawing program to be
// bound already.
void c_bdd_tri::build_draw_arrays()
{
    const size_t corners = _corner_point.size();
    const bool uvs = model_uv_nb >= 1 && _corner_uv.size() == corners;
    const bool normals = model_normal_nb > 0 && _corner_normal.size() == corners;
    // The key: point index in the high 32 bits, uv index in the low ones.
    std::unordered_map<UINT64, INT64> table(8);
    std::vector<UINT64> order;  // keys in the order they came
    // The normal is not part of the key: corners that share point and uv but differ in normal
    // become one vertex, which keeps the normal of the first of them.
    std::vector<INT32> first_normal;
    std::vector<INT64> corner_vertex(corners, 0);
    // The unification pass is timed on its own, the arrays after it apart.
    {
        const spy_range_scope sort("vertex sort", 0xFF40A0FFu);
        for (size_t c = 0; c < corners; ++c) {
            // Point 5 with uv 2 gives 5 in the high half and 2 in the low half. Without uvs the
            // low half stays 0, so the corners merge by point alone.
            const UINT64 key = (static_cast<UINT64>(static_cast<UINT32>(_corner_point[c])) << 32) |
                               (uvs ? static_cast<UINT32>(_corner_uv[c]) : 0u);
            auto found = table.find(key);
            if (found == table.end()) {
                // The new vertex takes the current length of order as its number, so numbers run
                // from 0 without gaps in order of first appearance. Corner points 0 1 2, 0 2 3
                // without uvs give the vertices 0 1 2, 0 2 3 and n = 4.
                found = table.emplace(key, static_cast<INT64>(order.size())).first;
                order.push_back(key);
                first_normal.push_back(normals ? _corner_normal[c] : 0);
            }
            corner_vertex[c] = found->second;
        }
    }
    const INT32 n = static_cast<INT32>(order.size());
    print_good_news("point and uv merge will generated %d unique vertex", n);
    // Each point's drawing vertex for the copies: its first corner's.
    _point_vertex.assign(static_cast<size_t>(std::max(_read_sets[0].point_nb, 0)), -1);
    for (size_t c = 0; c < corners; ++c) {
        const size_t p = static_cast<size_t>(_corner_point[c]);
        // Only the first corner of a point writes here; a point that no corner uses keeps -1.
        if (p < _point_vertex.size() && _point_vertex[p] < 0)
            _point_vertex[p] = static_cast<INT32>(corner_vertex[c]);
    }
    const spy_range_scope rearrange("vertex rearange", 0xFF40FFA0u);

    for (INT32 s = 0; s < SET_NB; ++s) {
        tri_arrays& src = _read_sets[s];
        tri_arrays& dst = _draw_sets[s];
        // Freed before the test for points, so a morph target that the present model lacks leaves
        // no old draw set behind.
        dst.free();
        if (!src.has_points())
            continue;
        // Normals are copied only when this set has as many as the base, because first_normal
        // holds indices into the base's normals.
        const bool set_normals = normals && src.normal_nb == model_normal_nb && !src.normals.empty();
        if (!dst.alloc(n, set_normals, s == 0 && uvs)) {
            ::print_error("%s() can't allocate %d vertices", "c_bdd_tri::build_draw_arrays", n);
            continue;
        }
        const FLOAT32* p = src.cur();
        const FLOAT32* p0 = _read_sets[0].cur();
        // With morph_pre_process the targets are stored as differences from the base: base 2.0 and
        // target 2.5 store 0.5. Set 0 itself always keeps its full positions.
        const bool diff = s > 0 && morph_pre_process;
        for (INT32 v = 0; v < n; ++v) {
            const UINT64 key = order[static_cast<size_t>(v)];
            const size_t pi = static_cast<size_t>(key >> 32);
            const size_t ui = static_cast<size_t>(key & 0xffffffffu);
            const size_t ni = static_cast<size_t>(first_normal[static_cast<size_t>(v)]);
            // A corner index outside the points of this set, a negative one included since it
            // became a large unsigned value, is passed over instead of read.
            if (pi >= static_cast<size_t>(src.point_nb))
                continue;
            for (INT32 k = 0; k < 3; ++k) {
                FLOAT32 value = p[3 * pi + k];
                if (diff)
                    value -= p0[3 * pi + k];
                dst.points[3 * static_cast<size_t>(v) + k] = value;
                if (set_normals && ni < static_cast<size_t>(src.normal_nb)) {
                    FLOAT32 nv = src.normals[3 * ni + k];
                    if (diff)
                        nv -= _read_sets[0].normals[3 * ni + k];
                    dst.normals[3 * static_cast<size_t>(v) + k] = nv;
                }
            }
            if (s == 0 && uvs && ui < static_cast<size_t>(src.uv_nb)) {
                dst.uvs[2 * static_cast<size_t>(v)] = src.uvs[2 * ui];
                dst.uvs[2 * static_cast<size_t>(v) + 1] = src.uvs[2 * ui + 1];
            }
        }
    }
    // The highest index is n - 1, so 65536 vertices end at 65535 and still fit 16 bits; one more
    // needs the 32 bit array.
    _index_16 = n <= 65536;
    // Swapping with an empty vector gives the memory back, which clear would not do; afterwards
    // only the array of the chosen width is filled.
    std::vector<UINT16>().swap(_tri_index16);
    std::vector<UINT32>().swap(_tri_index32);
    if (_index_16) {
        _tri_index16.resize(corners);
        for (size_t c = 0; c < corners; ++c)
            _tri_index16[c] = static_cast<UINT16>(corner_vertex[c]);
    } else {
        _tri_index32.resize(corners);
        for (size_t c = 0; c < corners; ++c)
            _tri_index32[c] = static_cast<UINT32>(corner_vertex[c]);
    }
    rebuild_pending = false;
    buffers_filled = false;
}

// Makes the buffer names only; their storage comes from upload_vbo, which is why buffers_filled is
// cleared. A nonzero vao means the set exists already and ends the call.
void c_bdd_tri::create_buffers()
{
    if (vao != 0)
        return;
    GOL::gen_buffer(&vbo_pos);
    GOL::gen_buffer(&vbo_index);
    GOL::gen_buffer(&vbo_normal);
    GOL::gen_buffer(&vbo_uv);
    buffers_filled = false;
    if (GOL::VAO_can)
        qgl::glGenVertexArrays(1, &vao);
}

void c_bdd_tri::delete_buffers()
{
    for (UINT32& b : vbo_morph)
        GOL::delete_buffer(&b);
    GOL::delete_buffer(&vbo_pos);
    GOL::delete_buffer(&vbo_index);
    GOL::delete_buffer(&vbo_normal);
    GOL::delete_buffer(&vbo_uv);
    if (vao != 0) {
        gl::c_vao::unbind();
        qgl::glDeleteVertexArrays(1, &vao);
        // Back to 0, so that create_buffers gets past its first test again.
        vao = 0;
    }
}

void c_bdd_tri::upload_vbo()
{
    const GLenum usage = vbo_stream ? GL_STREAM_DRAW : GL_STATIC_DRAW;
    const GLsizeiptr n = _draw_vertex_nb;
    // Missing data skips the upload and leaves the buffer as it was, so a mesh without normals or
    // uvs needs no case of its own.
    auto upload = [usage](UINT32 buffer, const void* data, GLsizeiptr bytes) {
        if (buffer == 0 || data == nullptr || bytes <= 0)
            return;
        qgl::glBindBuffer(GL_ARRAY_BUFFER, buffer);
        qgl::glBufferData(GL_ARRAY_BUFFER, bytes, data, usage);
    };
    // Three floats take 12 bytes and two take 8: 100 vertices need 1200 bytes of positions and 800
    // of uvs.
    upload(vbo_pos, _draw_pos, n * 12);
    upload(vbo_normal, _draw_normal, n * 12);
    upload(vbo_uv, _draw_uv, n * 8);
    for (INT32 s = 1; s < SET_NB; ++s) {
        tri_arrays& t = _draw_sets[s];
        if (!t.has_points())
            continue;
        // Each target owns two neighbouring slots, positions then normals: set 3 uses slots 4 and
        // 5. bind_vbo_arrays relies on the same layout.
        UINT32& pos = vbo_morph[2 * (s - 1)];
        UINT32& nor = vbo_morph[2 * (s - 1) + 1];
        if (pos == 0)
            GOL::gen_buffer(&pos);
        upload(pos, t.cur(), GLsizeiptr(t.point_nb) * 12);
        if (!t.normals.empty()) {
            if (nor == 0)
                GOL::gen_buffer(&nor);
            upload(nor, t.normals.data(), GLsizeiptr(t.normal_nb) * 12);
        }
    }
    qgl::glBindBuffer(GL_ARRAY_BUFFER, 0);
    // The size comes from the array that _index_16 selects, so _p_tri_to_draw must point at that
    // same array. 36 corners take 72 bytes in 16 bits and 144 in 32.
    const size_t index_bytes = _index_16 ? _tri_index16.size() * 2 : _tri_index32.size() * 4;
    if (vbo_index != 0 && _p_tri_to_draw != nullptr) {
        qgl::glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, vbo_index);
        qgl::glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(index_bytes), _p_tri_to_draw, usage);
        qgl::glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    buffers_filled = true;
}

void c_bdd_tri::bind_vbo_arrays()
{
    // Through the cached client-state flags unless the vertex array object
    // is bound, whose own arrays the flags do not describe.
    const bool direct = vao != 0 && GOL::VAO_do;
    auto client = [direct](GLenum array, bool on) {
        if (direct) {
            if (on)
                qgl::glEnableClientState(array);
            else
                qgl::glDisableClientState(array);
        } else {
            GOL::client_state(array, on);
        }
    };
    client(GL_VERTEX_ARRAY, true);
    qgl::glBindBuffer(GL_ARRAY_BUFFER, vbo_pos);
    // The pointer call takes hold of the buffer bound to GL_ARRAY_BUFFER at that moment, and the
    // null pointer means offset 0 in it. Each bind therefore has to come just before its pointer
    // call.
    qgl::glVertexPointer(3, GL_FLOAT, 0, nullptr);
    if (normals_in_use && vbo_normal != 0) {
        client(GL_NORMAL_ARRAY, true);
        qgl::glBindBuffer(GL_ARRAY_BUFFER, vbo_normal);
        qgl::glNormalPointer(GL_FLOAT, 0, nullptr);
    } else {
        // Switched off explicitly, as an array left on by an earlier draw would still be read.
        client(GL_NORMAL_ARRAY, false);
    }
    if (_draw_uv && draw_uv && has_uvs && vbo_uv != 0) {
        client(GL_TEXTURE_COORD_ARRAY, true);
        qgl::glBindBuffer(GL_ARRAY_BUFFER, vbo_uv);
        qgl::glTexCoordPointer(2, GL_FLOAT, 0, nullptr);
    } else {
        client(GL_TEXTURE_COORD_ARRAY, false);
    }
    // The morph targets as generic attributes of the bound program, when it
    // is the current shading node's and that node reads generic attributes.
    attrib_nb = 0;
    program_last = GOL::program_bound;
    const c_shading* shading = shading_current;
    const bool generic = GOL::program_bound != 0 && shading != nullptr && shading->valid &&
                         shading->uses_generic_attributes && shading->render_program != nullptr &&
                         shading->render_program->program == GOL::program_bound;
    if (generic) {
        static C_PCHAR const names[8] = {"attrib[0]", "attrib[1]", "attrib[2]", "attrib[3]",
                                         "attrib[4]", "attrib[5]", "attrib[6]", "attrib[7]"};
        for (INT32 a = 0; a < 8; ++a) {
            // Slots map back to sets in pairs: slot 5 belongs to set 3 and, being odd, holds its
            // normals.
            const INT32 set = 1 + a / 2;
            const UINT32 buffer = vbo_morph[a];
            // A buffer can outlast the target it was filled for, so the read set is asked too.
            if (buffer == 0 || !_read_sets[set].has_points())
                continue;
            const GLint loc = qgl::glGetAttribLocation(GOL::program_bound, names[a]);
            // The location is negative when the linked program does not use that attribute.
            if (loc < 0)
                continue;
            qgl::glBindBuffer(GL_ARRAY_BUFFER, buffer);
            qgl::glEnableVertexAttribArray(static_cast<GLuint>(loc));
            qgl::glVertexAttribPointer(static_cast<GLuint>(loc), 3, GL_FLOAT, GL_FALSE, 0, nullptr);
            // Locations are valid for one program only, so the list belongs with program_last.
            attrib_loc[attrib_nb++] = loc;
        }
    }
    qgl::glBindBuffer(GL_ARRAY_BUFFER, 0);
    // The element buffer binding is part of the vertex array object's state, unlike the
    // GL_ARRAY_BUFFER binding. With VAO_do on and VAO_element_bind_include off, it is left alone
    // here.
    if (!(GOL::VAO_do && !GOL::VAO_element_bind_include))
        qgl::glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, vbo_index);
}
