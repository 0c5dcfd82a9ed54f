// The level data, its load from the open BSP file with the index checks,
// the fitting and normals, and the drawing of the world model
// (bdd_gene_level.h). View thread only.
#include "bdd/geometry/bdd_gene_level.h"

#include <cmath>

#include "base/box.h"
#include "base/mem.h"
#include "bdd/bdd.h"
#include "draw/bsp.h"
#include "draw/draw_context.h"
#include "draw/sin_table.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_texture.h"

level_data g_level;

namespace {

// One lump into a new zeroed array of wanted records of size bytes, its
// count set once the array is made: 0, 1 after the box naming the array, 2
// when the lump can't be read whole.
template <typename T, typename N>
INT32 load_lump(T** array, N* count, N wanted, INT32 size, INT32 lump, INT32 (*reader)(void*, INT32),
                C_PCHAR message)
{
    *array = nullptr;
    *count = 0;
    if (!bsp_lump_in_file(lump))
        return 2;
    if (wanted <= 0)
        return 0;
    *array = static_cast<T*>(mem::calloc(static_cast<UINT64>(wanted), static_cast<UINT64>(size)));
    if (*array == nullptr) {
        print_error_box("%s", message);
        return 1;
    }
    *count = wanted;
    return reader(*array, static_cast<INT32>(wanted)) == 0 ? 0 : 2;
}

template <typename T>
void free_array(T** array)
{
    if (*array) {
        mem::free(*array, "destroyLevelData");
        *array = nullptr;
    }
}

// Every index the drawing and the normals follow lies inside the arrays.
bool level_indices_fit()
{
    const level_data& l = g_level;
    const INT64 first = l.world.first_face, count = l.world.face_nb;
    if (first < 0 || count < 0 || first + count > l.face_nb)
        return false;
    for (INT64 i = first; i < first + count; ++i) {
        const bsp_face_rec& f = l.faces[i];
        if (f.first_surfedge < 0 || f.edge_nb < 0 ||
            static_cast<INT64>(f.first_surfedge) + f.edge_nb > l.surfedge_nb)
            return false;
        for (INT32 j = 0; j < f.edge_nb; ++j)
            if (level_surfedge_vertex(l.surfedges[f.first_surfedge + j]) == nullptr)
                return false;
    }
    return true;
}

// The vertices into a cube of side 10 around the origin, the old z up.
void fit_vertices()
{
    const INT32 n = g_level.vertex_nb;
    if (n == 0 || g_level.vertices == nullptr)
        return;
    FLOAT32 lo[3], hi[3];
    for (int k = 0; k < 3; ++k)
        lo[k] = hi[k] = g_level.vertices[0].xyz[k];
    for (INT32 i = 1; i < n; ++i)
        for (int k = 0; k < 3; ++k) {
            const FLOAT32 v = g_level.vertices[i].xyz[k];
            lo[k] = v < lo[k] ? v : lo[k];
            hi[k] = v > hi[k] ? v : hi[k];
        }
    FLOAT32 extent = hi[0] - lo[0];
    if (hi[1] - lo[1] > extent)
        extent = hi[1] - lo[1];
    if (hi[2] - lo[2] > extent)
        extent = hi[2] - lo[2];
    // A level of one point stays at the origin.
    const FLOAT32 s = extent > 0 ? 10.f / extent : 0.f;
    const FLOAT32 c[3] = {(lo[0] + hi[0]) * 0.5f, (lo[1] + hi[1]) * 0.5f, (lo[2] + hi[2]) * 0.5f};
    for (INT32 i = 0; i < n; ++i) {
        FLOAT32* v = g_level.vertices[i].xyz;
        const FLOAT32 x = (v[0] - c[0]) * s, y = (v[1] - c[1]) * s, z = (v[2] - c[2]) * s;
        v[0] = x;
        v[1] = z;
        v[2] = -y;
    }
}

// A vertex through the layer's deformer when it is active.
const FLOAT32* deformed(const FLOAT32* v, FLOAT32* scratch)
{
    if (bdd_layer_service.deform && bdd_layer_service.deform(scratch, v, 1))
        return scratch;
    return v;
}

}  // namespace

const FLOAT32* level_surfedge_vertex(INT32 surfedge)
{
    const level_data& l = g_level;
    const INT64 e = surfedge;
    const INT64 edge = e > 0 ? e : -e;
    if (l.edges == nullptr || l.vertices == nullptr || edge >= l.edge_nb)
        return nullptr;
    const UINT16 v = l.edges[edge].vertex[e > 0 ? 0 : 1];
    return v < l.vertex_nb ? l.vertices[v].xyz : nullptr;
}

INT32 level_face_draw_nb(FLOAT32 product, INT32 face_nb)
{
    const UINT32 n = static_cast<UINT32>(static_cast<INT64>(product * static_cast<FLOAT32>(face_nb)));
    return n > static_cast<UINT32>(face_nb) ? face_nb : static_cast<INT32>(n);
}

INT32 level_data_load()
{
    level_data& l = g_level;
    if (g_bsp.file == nullptr || !bsp_lump_in_file(BSP_LUMP_MODELS) ||
        g_bsp.header.lumps[BSP_LUMP_MODELS].length < BSP_MODEL_SIZE || bsp_read_world_model(&l.world) != 0)
        return 2;
    // In the file's order; the first lump that fails ends the load.
    INT32 r = load_lump(&l.faces, &l.face_nb, bsp_face_nb(), BSP_FACE_SIZE, BSP_LUMP_FACES, &bsp_read_faces,
                        "Error allocating faces array.");
    if (r == 0)
        r = load_lump(&l.texinfos, &l.texinfo_nb, bsp_texinfo_nb(), BSP_TEXINFO_SIZE, BSP_LUMP_TEXINFO,
                      &bsp_read_texinfo, "Error allocating texinfos array.");
    if (r == 0)
        r = load_lump(&l.textures, &l.texture_bytes, bsp_texture_bytes(), 1, BSP_LUMP_TEXTURES, &bsp_read_textures,
                      "Error allocating miptex lump.");
    if (r == 0)
        r = load_lump(&l.edges, &l.edge_nb, bsp_edge_nb(), BSP_EDGE_SIZE, BSP_LUMP_EDGES, &bsp_read_edges,
                      "Error allocating edges array.");
    if (r == 0)
        r = load_lump(&l.surfedges, &l.surfedge_nb, bsp_surfedge_nb(), BSP_SURFEDGE_SIZE, BSP_LUMP_SURFEDGES,
                      &bsp_read_surfedges, "Error allocating edge indices array.");
    if (r == 0)
        r = load_lump(&l.vertices, &l.vertex_nb, bsp_vertex_nb(), BSP_VERTEX_SIZE, BSP_LUMP_VERTEXES,
                      &bsp_read_vertices, "Error allocating vertices array.");
    return r;
}

void destroyLevelData()
{
    level_data& l = g_level;
    free_array(&l.faces);
    free_array(&l.texinfos);
    free_array(&l.textures);
    free_array(&l.edges);
    free_array(&l.surfedges);
    free_array(&l.vertices);
    l.face_nb = l.texture_bytes = l.edge_nb = l.surfedge_nb = 0;
    l.texinfo_nb = 0;
    l.vertex_nb = 0;
}

INT32 bsp_load_level()
{
    destroyLevelData();
    if (g_level.normals) {
        mem::free(g_level.normals, "bdd_quak_make_normals");
        g_level.normals = nullptr;
    }
    g_level.world = {};
    const INT32 loaded = level_data_load();
    // An array that can't be allocated ends the load with the arrays made
    // before it kept; the vertices come last, so such a level never has
    // all three that the draw needs.
    if (loaded == 1)
        return 1;
    // A lump outside the file or an index outside the arrays: the file is
    // refused whole.
    if (loaded != 0 || !level_indices_fit()) {
        destroyLevelData();
        g_level.world = {};
        return 1;
    }
    fit_vertices();
    bdd_quak_make_normals();
    return 0;
}

INT32 level_load_file(C_PCHAR name)
{
    // A file open elsewhere stays theirs.
    if (g_bsp.file != nullptr) {
        print_error_box("Error opening bsp file.");
        return 1;
    }
    INT32 result = 0;
    if (bsp_open(name) != 0) {
        print_error_box("Error opening bsp file.");
        result = 1;
    } else if (bsp_load_level() != 0) {
        print_error_box("Error loading level.");
        result = 1;
    }
    bsp_close();
    return result;
}

INT32 bdd_quak_make_normals()
{
    level_data& l = g_level;
    if (l.normals) {
        mem::free(l.normals, "bdd_quak_make_normals");
        l.normals = nullptr;
    }
    const INT32 n = l.world.face_nb;
    if (n <= 0 || l.faces == nullptr)
        return 0;
    l.normals = static_cast<FLOAT32*>(mem::calloc(static_cast<UINT64>(n), 12));
    if (l.normals == nullptr) {
        print_error_box("Error allocating face normal array.");
        return 1;
    }
    for (INT32 i = 0; i < n; ++i) {
        const bsp_face_rec& f = l.faces[l.world.first_face + i];
        FLOAT32* out = l.normals + 3 * i;
        const INT32 first = f.first_surfedge;
        if (f.edge_nb < 3)
            continue;
        const FLOAT32* a = level_surfedge_vertex(l.surfedges[first]);
        for (INT32 j = 2; j < f.edge_nb; ++j) {
            const FLOAT32* b = level_surfedge_vertex(l.surfedges[first + j - 1]);
            const FLOAT32* c = level_surfedge_vertex(l.surfedges[first + j]);
            const FLOAT32 u[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
            const FLOAT32 v[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
            const FLOAT32 x[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
            const FLOAT32 len = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
            // A face whose every triangle is shorter than the limit takes its
            // last one's direction; only a zero length leaves it zero.
            if (len >= 0.001f || (j + 1 >= f.edge_nb && len > 0)) {
                for (int k = 0; k < 3; ++k)
                    out[k] = x[k] / len;
                break;
            }
        }
    }
    return 0;
}

void bsp_draw_level()
{
    const level_data& l = g_level;
    if (l.faces == nullptr || l.edges == nullptr || l.vertices == nullptr)
        return;
    const bool random = bdd_layer_service.random_colors && bdd_layer_service.random_colors() &&
                        bdd_layer_service.random_color;
    INT32 counter = 0;
    const bool with_normals =
        bdd_layer_service.wants_normals && bdd_layer_service.wants_normals() && l.normals != nullptr;
    const FLOAT32 product = bdd_layer_service.resolution ? bdd_layer_service.resolution() : 1.f;
    const INT32 count = level_face_draw_nb(product, l.world.face_nb);
    draw_map map;
    FLOAT32 S = 1, T = 1;
    const bool mapped = draw_map_current(&map) && map.tex_implicit && bdd_layer_service.tex_extent &&
                        bdd_layer_service.tex_extent(&S, &T);
    // Colour material goes on before the first face: not between glBegin
    // and glEnd, where GL refuses it.
    if (random && bdd_layer_service.random_colors_begin)
        bdd_layer_service.random_colors_begin();
    FLOAT32 scratch[3];
    for (INT32 i = 0; i < count; ++i) {
        const bsp_face_rec& f = l.faces[l.world.first_face + i];
        const INT32 first = f.first_surfedge, m = f.edge_nb;
        qgl::glBegin(GL_TRIANGLE_FAN);
        if (random)
            bdd_layer_service.random_color(counter++);
        if (with_normals)
            qgl::glNormal3fv(l.normals + 3 * i);
        if (mapped && m == 4) {
            static const FLOAT32 corner[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
            for (INT32 k = 0; k < 4; ++k) {
                const FLOAT32 uv[2] = {corner[k][0] * S, corner[k][1] * T};
                GOL::tex_coord_2fv(uv);
                qgl::glVertex3fv(deformed(level_surfedge_vertex(l.surfedges[first + 3 - k]), scratch));
            }
        } else {
            const FLOAT32 step = 1.f / static_cast<FLOAT32>(m > 0 ? m : 1);
            for (INT32 j = m - 1; j >= 0; --j) {
                if (mapped) {
                    const FLOAT32 a = static_cast<FLOAT32>(j) * step - 0.375f;
                    const FLOAT32 uv[2] = {0.5f - 0.5f * S * cos_turn(a), 0.5f - 0.5f * T * sin_turn(a)};
                    GOL::tex_coord_2fv(uv);
                }
                qgl::glVertex3fv(deformed(level_surfedge_vertex(l.surfedges[first + j]), scratch));
            }
        }
        qgl::glEnd();
    }
    if (random && bdd_layer_service.random_colors_end)
        bdd_layer_service.random_colors_end();
}
