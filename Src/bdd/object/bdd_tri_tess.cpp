// The 3D object module's SVG shape tessellation and mesh filling (the
// tessellation part of bdd_tri.h): the GLU tessellator (odd winding rule),
// CGAL's constrained Delaunay triangulation of the contours as segments,
// no holes given (everything inside the outer contours is filled), with its
// mesher for a largest triangle area, and the copy of every shape into the
// mesh as a sub-object. View thread only.
#include <cmath>
#include <cstdint>
#include <algorithm>
#include <map>
#include <vector>

#include <GL/glu.h>

#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Delaunay_mesh_face_base_2.h>
#include <CGAL/Delaunay_mesh_size_criteria_2.h>
#include <CGAL/Delaunay_mesh_vertex_base_2.h>
#include <CGAL/Delaunay_mesher_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>

#include "base/box.h"
#include "base/print.h"
#include "bdd/object/bdd_tri.h"

namespace {

svg_shape* shape_at(std::list<svg_shape>& shapes, INT32 k)
{
    if (k < 0 || static_cast<size_t>(k) >= shapes.size())
        return nullptr;
    auto it = shapes.begin();
    std::advance(it, k);
    return &*it;
}

// ------------------------------------------------------------ GLU callbacks

#ifndef CALLBACK
#define CALLBACK
#endif

void CALLBACK tess_begin(GLenum kind, void* data)
{
    c_bdd_tri* m = static_cast<c_bdd_tri*>(data);
    m->tess_kind = kind;
    m->tess_count = 0;
    m->tess_fan_center = -1;
    if (kind != GL_TRIANGLES && kind != GL_TRIANGLE_STRIP && kind != GL_TRIANGLE_FAN)
        print_debug("other %d", static_cast<int>(kind));
}

void CALLBACK tess_vertex(void* vertex, void* data)
{
    c_bdd_tri* m = static_cast<c_bdd_tri*>(data);
    svg_shape* s = m->tess_shape;
    if (s == nullptr)
        return;
    const UINT32 v = static_cast<UINT32>(reinterpret_cast<uintptr_t>(vertex));
    std::vector<UINT32>& L = s->indices;
    switch (m->tess_kind) {
    case GL_TRIANGLES:
        L.push_back(v);
        ++m->tess_count;
        break;
    case GL_TRIANGLE_STRIP:
        if (m->tess_count < 3) {
            L.push_back(v);
            ++m->tess_count;
            break;
        }
        if (m->tess_count % 2 == 1) {
            L.push_back(L[L.size() - 1]);
            L.push_back(L[L.size() - 3]);
        } else {
            L.push_back(L[L.size() - 3]);
            L.push_back(L[L.size() - 2]);
        }
        L.push_back(v);
        m->tess_count += 3;
        break;
    case GL_TRIANGLE_FAN:
        if (m->tess_count < 3) {
            if (m->tess_count == 0)
                m->tess_fan_center = static_cast<INT64>(L.size());
            L.push_back(v);
            ++m->tess_count;
            break;
        }
        L.push_back(L[static_cast<size_t>(m->tess_fan_center)]);
        L.push_back(L[L.size() - 2]);
        L.push_back(v);
        m->tess_count += 3;
        break;
    default:
        break;
    }
}

void CALLBACK tess_end(void*) {}

void CALLBACK tess_combine(GLdouble coords[3], void*[4], GLfloat[4], void** out, void* data)
{
    c_bdd_tri* m = static_cast<c_bdd_tri*>(data);
    svg_shape* s = m->tess_shape;
    if (s == nullptr) {
        *out = nullptr;
        return;
    }
    s->vertices.push_back({coords[0], coords[1], coords[2]});
    *out = reinterpret_cast<void*>(static_cast<uintptr_t>(s->vertices.size() - 1));
}

void CALLBACK tess_error(GLenum code, void*)
{
    ::print_error("Tessellation Error : %s", reinterpret_cast<const char*>(gluErrorString(code)));
}

typedef void(CALLBACK* glu_fn)();

// ------------------------------------------------------------ CGAL types

typedef CGAL::Exact_predicates_inexact_constructions_kernel K;
typedef CGAL::Delaunay_mesh_vertex_base_2<K> Vb;
typedef CGAL::Delaunay_mesh_face_base_2<K> Fb;
typedef CGAL::Triangulation_data_structure_2<Vb, Fb> Tds;
typedef CGAL::Constrained_Delaunay_triangulation_2<K, Tds, CGAL::Exact_predicates_tag> CDT;
typedef CGAL::Delaunay_mesh_size_criteria_2<CDT> Size_criteria;

// The refinement's criteria: a triangle is refined only while its area is
// above the largest area asked for (no bound on its angles). The quality
// of a face is its area over that largest area, so that above 1 means too
// large wherever the mesher asks (CGAL's own area criteria keep the raw
// squared area there, and refine on without end).
class Area_criteria : public Size_criteria {
public:
    explicit Area_criteria(double largest) : Size_criteria(0, 0), largest_(largest) {}

    class Is_bad {
    public:
        typedef CDT::Point Point_2;
        explicit Is_bad(double largest) : largest_(largest) {}
        CGAL::Mesh_2::Face_badness operator()(const Quality q) const
        {
            return q.size() > 1 ? CGAL::Mesh_2::IMPERATIVELY_BAD : CGAL::Mesh_2::NOT_BAD;
        }
        CGAL::Mesh_2::Face_badness operator()(const CDT::Face_handle& fh, Quality& q) const
        {
            const K::Triangle_2 t(fh->vertex(0)->point(), fh->vertex(1)->point(), fh->vertex(2)->point());
            q.first = 1;
            q.second = std::fabs(CGAL::to_double(t.area())) / largest_;
            return operator()(q);
        }

    private:
        double largest_;
    };

    Is_bad is_bad_object() const { return Is_bad(largest_); }

private:
    double largest_;
};

// The nesting level of every finite face: 0 outside, +1 across each
// constrained edge; every level above 0 is inside the shape.
void mark_levels(CDT& cdt, std::map<CDT::Face_handle, INT32>& level)
{
    std::list<std::pair<CDT::Face_handle, INT32>> border;
    border.push_back({cdt.infinite_face(), 0});
    while (!border.empty()) {
        auto [start, l] = border.front();
        border.pop_front();
        if (level.count(start))
            continue;
        std::list<CDT::Face_handle> queue{start};
        while (!queue.empty()) {
            CDT::Face_handle f = queue.front();
            queue.pop_front();
            if (level.count(f))
                continue;
            level[f] = l;
            for (int i = 0; i < 3; ++i) {
                CDT::Face_handle n = f->neighbor(i);
                if (level.count(n))
                    continue;
                if (cdt.is_constrained(CDT::Edge(f, i)))
                    border.push_back({n, l + 1});
                else
                    queue.push_back(n);
            }
        }
    }
}

}  // namespace

INT32 c_bdd_tri::svg_tesselate(INT32 k)
{
    svg_shape* s = shape_at(_svg_shapes, k);
    if (s == nullptr)
        return 0;
    GLUtesselator* tess = gluNewTess();
    if (tess == nullptr) {
        ::print_error("%s() : creation of tesselation object failed.", "c_bdd_tri::svg_tesselate");
        return -1;
    }
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<glu_fn>(tess_begin));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<glu_fn>(tess_vertex));
    gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<glu_fn>(tess_end));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<glu_fn>(tess_combine));
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<glu_fn>(tess_error));
    gluTessProperty(tess, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
    gluTessProperty(tess, GLU_TESS_BOUNDARY_ONLY, GL_FALSE);
    tess_shape = s;
    gluTessBeginPolygon(tess, this);
    // Vertex numbers continue after the vertices the shape holds already.
    uintptr_t number = s->vertices.size();
    for (svg_contour& c : s->contours) {
        gluTessBeginContour(tess);
        for (svg_vertex& v : c) {
            s->vertices.push_back(v);
            gluTessVertex(tess, &v.x, reinterpret_cast<void*>(number++));
        }
        gluTessEndContour(tess);
    }
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);
    tess_shape = nullptr;
    return 0;
}

INT32 c_bdd_tri::svg_tessellate_mesh(INT32 k)
{
    svg_shape* s = shape_at(_svg_shapes, k);
    if (s == nullptr)
        return 0;
    try {
        CDT cdt;
        // Every point met before in the shape, by its vertex: a repeated
        // point is dropped, its segments go to the next point kept.
        std::vector<CDT::Point> met;
        for (const svg_contour& c : s->contours) {
            std::vector<CDT::Vertex_handle> kept;
            for (const svg_vertex& v : c) {
                const CDT::Point p(v.x, v.y);
                if (std::find(met.begin(), met.end(), p) != met.end())
                    continue;
                met.push_back(p);
                kept.push_back(cdt.insert(p));
            }
            // Segments from each kept point to the next, the last closing
            // onto the contour's first.
            for (size_t i = 0; kept.size() > 1 && i < kept.size(); ++i) {
                const CDT::Vertex_handle a = kept[i], b = kept[(i + 1) % kept.size()];
                if (a != b && !(kept.size() == 2 && i == 1))
                    cdt.insert_constraint(a, b);
            }
        }
        if (tessellate_tri_size > 0 && cdt.number_of_faces() > 0) {
            // No bound on the angles: only the largest triangle area.
            CGAL::refine_Delaunay_mesh_2(cdt, Area_criteria(tessellate_tri_size));
        }
        std::map<CDT::Face_handle, INT32> level;
        mark_levels(cdt, level);
        std::map<CDT::Vertex_handle, UINT32> number;
        const UINT32 base = static_cast<UINT32>(s->vertices.size());
        for (auto v = cdt.finite_vertices_begin(); v != cdt.finite_vertices_end(); ++v) {
            number[v] = base + static_cast<UINT32>(number.size());
            s->vertices.push_back({v->point().x(), v->point().y(), 0});
        }
        for (auto f = cdt.finite_faces_begin(); f != cdt.finite_faces_end(); ++f) {
            auto found = level.find(f);
            if (found == level.end() || found->second == 0)
                continue;
            for (int i = 0; i < 3; ++i)
                s->indices.push_back(number[f->vertex(i)]);
        }
    } catch (const std::exception& e) {
        ::print_error("%s() : the shape %s can't be triangulated (%s)", "c_bdd_tri::svg_tessellate_mesh", s->name.c_str(),
                    e.what());
        return -1;
    }
    return 0;
}

void c_bdd_tri::svg_fill_mesh()
{
    const INT32 n = static_cast<INT32>(_svg_shapes.size());
    INT64 points = 0, triangles = 0, corners = 0;
    for (const svg_shape& s : _svg_shapes) {
        points += static_cast<INT64>(s.vertices.size());
        triangles += static_cast<INT64>(s.indices.size() / 3);
        corners += static_cast<INT64>(s.indices.size());
    }
    if (points > INT32_MAX || corners > INT32_MAX ||
        !alloc_mesh(n, static_cast<INT32>(points), 0, 0, static_cast<INT32>(triangles)) ||
        model_point_nb != points || model_normal_nb != 0 || model_uv_nb != 0 || model_triangle_nb != triangles) {
        box_error("Can't allocate %d points %d normals %d uv and %d triangles.", static_cast<int>(points), 0, 0,
                  static_cast<int>(triangles));
        return;
    }
    // Every index, also those past the last whole triangle.
    _corner_point.resize(static_cast<size_t>(corners));
    model_object_nb = 0;
    INT32 point_at = 0, tri_at = 0;
    size_t corner_at = 0;
    for (const svg_shape& s : _svg_shapes) {
        tri_object& r = n == 1 ? _objects[0] : _objects[static_cast<size_t>(model_object_nb) + 1];
        r.first_point = point_at;
        r.point_nb = static_cast<INT32>(s.vertices.size());
        r.first_triangle = tri_at;
        r.triangle_nb = static_cast<INT32>(s.indices.size() / 3);
        r.material = -1;
        r.index = model_object_nb;
        r.id = r.index + 1;
        for (INT32 k = 0; k < 3; ++k)
            r.legend_offset[k] = 0;
        r.legend_scale = 1;
        r.name.set(s.name.c_str());
        for (const svg_vertex& v : s.vertices) {
            FLOAT32* p = _read_sets[0].points.data() + 3 * static_cast<size_t>(point_at++);
            p[0] = static_cast<FLOAT32>(v.x);
            p[1] = static_cast<FLOAT32>(v.y);
            p[2] = static_cast<FLOAT32>(v.z);
        }
        for (UINT32 i : s.indices)
            _corner_point[corner_at++] = static_cast<INT32>(i) + r.first_point;
        tri_at += r.triangle_nb;
        ++model_object_nb;
    }
}
