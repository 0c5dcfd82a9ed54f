// Drawing of the voronoi module (bdd_voronoi.h): draw_single with its layers
// (polygons, sites, site numbers, Delaunay edges, vertices, segments, final
// links, final vertices, the sweep's edge list), the cell polygons in their
// three colour modes with the mapping node's fan coordinates, and
// draw_multiple (copies on the vertices and along the segments); the colour
// image lookup shared with the preparation.
// View thread only, GL context current.
#include <cmath>
#include <vector>

#include "base/print.h"
#include "base/spy.h"
#include "bdd/geometry/bdd_voronoi.h"
#include "bdd/img_bank.h"
#include "draw/draw_context.h"
#include "draw/guf.h"
#include "draw/lines.h"
#include "draw/text_stroke.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_client_state.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_stack.h"
#include "gol/core/gol_texture.h"
#include "image/bind_img.h"
#include "image/img_2d.h"

c_img_2d* voronoi_color_image(INT32 bind, C_PCHAR caller)
{
    // The bank pointer is tested before any call on it, and the index before the load, so an index
    // the bank rejects never starts one.
    if (bdd_img_bank == nullptr)
        return nullptr;
    if (!bdd_img_bank->is_index_valid(bind))
        return nullptr;
    c_img_2d* image = bdd_img_bank->img_at_loaded(bdd_img_bank->get_index_valid(bind));
    // The pixel pointer and both dimensions are checked here because the drawing samples the
    // returned image without testing them again.
    if (image == nullptr || image->data == nullptr || image->width < 1 || image->height < 1)
        return nullptr;
    if (!image->is_valid(caller))
        return nullptr;
    return image;
}

namespace {

// Only z takes the scale; x and y go out as stored. A site at z 2 with scale 0.5 is emitted at z
// 1. It must be called between glBegin and glEnd.
void vertex_scaled(const voronoi::Site* p, FLOAT32 scale)
{
    qgl::glVertex3f((FLOAT32)p->x, (FLOAT32)p->y, (FLOAT32)(scale * p->z));
}

// The number in the display-list font (font 1), at both sizes as given.
void number_at(INT32 value, FLOAT32 x, FLOAT32 y, FLOAT32 z, FLOAT32 size)
{
    text_draw_int_at(value, x, y, z, size, size);
}

}  // namespace

c_guf& c_bdd_voronoi::scratch()
{
    // The static keeps its storage between calls, so room gained for a large polygon in one frame
    // serves later frames and the other modules.
    static c_guf set;
    return set;
}

// ------------------------------------------------------------ single

void c_bdd_voronoi::draw_single()
{
    const FLOAT32 s = scale_axe;
    // This test and the one further down differ only in voronoi_draw_poly_before, so the polygons
    // are drawn once per call, either under the other layers or over the sites, edges and
    // vertices.
    if (voronoi && voronoi_draw_poly && voronoi_draw_poly_before)
        draw_voronoi_poly();

    if (draw_site) {
        PUSH_RANGE_DIRECT("Voronoi draw site", 0xFFFFFF00u);
        GOL::c_attrib_stack::push();
        GOL::set_color(1, 1, 0, 1);
        // Each site becomes two crossing diagonals of half extent h. With size 4, a site at (10,
        // 10) gets lines from (8, 8) to (12, 12) and from (8, 12) to (12, 8).
        const FLOAT32 h = draw_site_size / 2;
        qgl::glBegin(GL_LINES);
        for (INT32 i = 0; i < gen.nb_sites; ++i) {
            const voronoi::Site& c = gen.sites[i];
            const FLOAT32 x = (FLOAT32)c.x, y = (FLOAT32)c.y, z = (FLOAT32)(s * c.z);
            qgl::glVertex3f(x - h, y - h, z);
            qgl::glVertex3f(x + h, y + h, z);
            qgl::glVertex3f(x - h, y + h, z);
            qgl::glVertex3f(x + h, y - h, z);
        }
        qgl::glEnd();
        GOL::c_attrib_stack::pop();
        POP_RANGE_DIRECT();
    }

    if (draw_site_number) {
        GOL::c_attrib_stack::push();
        GOL::set_color(1, 1, 0, 1);
        for (INT32 i = 0; i < gen.nb_sites; ++i) {
            const voronoi::Site& c = gen.sites[i];
            // The number shown is the site's position in gen.sites, so it can be used directly as
            // an index when inspecting the diagram.
            number_at(i, (FLOAT32)c.x, (FLOAT32)c.y, (FLOAT32)(s * c.z), draw_site_number_size);
        }
        GOL::c_attrib_stack::pop();
    }

    if (delaunay) {
        PUSH_RANGE_DIRECT("Voronoi draw delaunay", 0xFF00FFFFu);
        GOL::c_attrib_stack::push();
        GOL::set_color(delaunay_color[0], delaunay_color[1], delaunay_color[2], delaunay_color[3]);
        // The line width has to be set before glBegin, because OpenGL rejects width changes inside
        // an open primitive.
        GOL::set_line_width(delaunay_draw_line_size);
        qgl::glBegin(GL_LINES);
        for (INT32 i = 0; i < gen.edges.count; ++i) {
            const voronoi::Edge* e = gen.edges.at(i);
            vertex_scaled(e->region[0], s);
            vertex_scaled(e->region[1], s);
            // The edge's own two ends are added as a second line, next to the one joining its
            // sites. Either end may be null, so the pair is emitted only when both exist, which
            // also keeps the GL_LINES vertices paired.
            if (delaunay_draw_edge_orientation && e->ends[0] && e->ends[1]) {
                vertex_scaled(e->ends[0], 1);
                vertex_scaled(e->ends[1], 1);
            }
        }
        qgl::glEnd();
        // Numbers need a second pass after glEnd, since the text would otherwise be drawn inside
        // the open line primitive.
        if (delaunay_draw_edge_number)
            for (INT32 i = 0; i < gen.edges.count; ++i) {
                const voronoi::Edge* e = gen.edges.at(i);
                const voronoi::Site* a = e->region[0];
                const voronoi::Site* b = e->region[1];
                // The label sits halfway between the two sites and shows the edge's own number,
                // not the loop index. Its size is the one used for site numbers.
                number_at((INT32)e->number, (FLOAT32)((a->x + b->x) / 2), (FLOAT32)((a->y + b->y) / 2),
                          (FLOAT32)(s * (a->z + b->z) / 2), draw_site_number_size);
            }
        GOL::c_attrib_stack::pop();
        POP_RANGE_DIRECT();
    }

    // This layer and the segment layer below set no colour, so they take whatever colour is
    // current, and need no attribute level of their own.
    if (voronoi_draw_vertice) {
        PUSH_RANGE_DIRECT("Voronoi draw vertice", 0xFFFF00FFu);
        qgl::glBegin(GL_POINTS);
        for (INT32 i = 0; i < gen.vertices.count; ++i)
            vertex_scaled(gen.vertices.at(i), s);
        qgl::glEnd();
        POP_RANGE_DIRECT();
    }

    if (voronoi_draw_edge) {
        PUSH_RANGE_DIRECT("Voronoi draw edge", 0xFFFF0000u);
        qgl::glBegin(GL_LINES);
        for (INT32 i = 0; i < gen.segments.count; ++i) {
            const voronoi::st_segment_voronoi& g = gen.segments.at(i);
            // One end on the border is enough to hide a segment when draw_boundary is off. The
            // skip comes before either vertex is emitted, so the line pairs stay aligned.
            if (!draw_boundary && (g.p1->on_border || g.p2->on_border))
                continue;
            vertex_scaled(g.p1, s);
            vertex_scaled(g.p2, s);
        }
        qgl::glEnd();
        POP_RANGE_DIRECT();
    }

    if (voronoi && voronoi_draw_poly && !voronoi_draw_poly_before)
        draw_voronoi_poly();

    if (draw_edge_link || draw_vertex) {
        GOL::c_attrib_stack::push();
        if (draw_edge_link && gen.final_links) {
            GOL::set_color(0, 1, 0, 1);
            qgl::glBegin(GL_LINES);
            // The pass uses the links up: they show in the first draw after
            // each generation only.
            gen.final_links_cursor = 0;
            FLOAT32 x1, y1, x2, y2;
            while (gen.get_next_link(&x1, &y1, &x2, &y2)) {
                // Links are two-dimensional and land at z 0, so scale_axe does not move them.
                qgl::glVertex2f(x1, y1);
                qgl::glVertex2f(x2, y2);
            }
            qgl::glEnd();
        }
        if (draw_vertex) {
            GOL::set_color(1, 0, 0, 1);
            qgl::glBegin(GL_POINTS);
            // Coordinates are interleaved, x then y, so nb_node_points counts pairs: point 3 is
            // read from values 6 and 7.
            for (INT32 i = 0; i < gen.nb_node_points; ++i)
                qgl::glVertex2f((FLOAT32)gen.node_points[2 * i], (FLOAT32)gen.node_points[2 * i + 1]);
            qgl::glEnd();
        }
        GOL::c_attrib_stack::pop();
    }

    if (draw_EL && gen.el_left_end) {
        GOL::c_attrib_stack::push();
        GOL::set_color(1, 1, 0, 1);
        qgl::glBegin(GL_LINE_STRIP);
        // The list is walked from its left end through the right pointers until null. Entries
        // without a vertex add nothing to the strip, which then joins their neighbours directly.
        for (const voronoi::HalfEdge* h = gen.el_left_end; h; h = h->right)
            if (h->vertex)
                vertex_scaled(h->vertex, s);
        qgl::glEnd();
        // A second walk is needed because draw_edge_debug opens primitives of its own, which
        // cannot nest in the strip above. The entry's vertex is yellow, its edge cyan, and the
        // edge of the entry linked by pq_next magenta.
        for (const voronoi::HalfEdge* h = gen.el_left_end; h; h = h->right) {
            if (h->vertex) {
                GOL::set_color(1, 1, 0, 1);
                qgl::glBegin(GL_POINTS);
                vertex_scaled(h->vertex, s);
                qgl::glEnd();
            }
            GOL::set_color(0, 1, 1, 1);
            draw_edge_debug(h->edge);
            if (h->pq_next) {
                GOL::set_color(1, 0, 1, 1);
                draw_edge_debug(h->pq_next->edge);
            }
        }
        GOL::c_attrib_stack::pop();
    }
}

// Draws in the current colour, so the caller sets it first, and must have no primitive open. A
// null edge is accepted and draws nothing, which lets the list walk pass h->edge untested.
void c_bdd_voronoi::draw_edge_debug(const voronoi::Edge* e)
{
    if (e == nullptr)
        return;
    const FLOAT32 s = scale_axe;
    auto at = [s](const voronoi::Site* p, FLOAT32 out[3]) {
        out[0] = (FLOAT32)p->x;
        out[1] = (FLOAT32)p->y;
        out[2] = (FLOAT32)(s * p->z);
    };
    FLOAT32 a[3], b[3];
    if (e->region[0] && e->region[1]) {
        at(e->region[0], a);
        at(e->region[1], b);
        draw_line_3d(a[0], a[1], a[2], b[0], b[1], b[2]);
    }
    if (e->ends[0] && e->ends[1]) {
        at(e->ends[0], a);
        at(e->ends[1], b);
        draw_line_3d(a[0], a[1], a[2], b[0], b[1], b[2]);
    }
    qgl::glBegin(GL_POINTS);
    // Each end that exists is marked by itself, so an edge with a single end still shows a point
    // although it gets no line between ends.
    for (const voronoi::Site* p : e->ends)
        if (p)
            vertex_scaled(p, s);
    qgl::glEnd();
}

// ------------------------------------------------------------ polygons

void c_bdd_voronoi::draw_voronoi_poly()
{
    PUSH_RANGE_DIRECT("Voronoi Draw poly", 0xFF0000FFu);
    // The level switches texturing off; with texture coordinates to send,
    // the mapping node's texture is switched on again inside it (the pop
    // restores it anyway).
    const INT32 texture_dimension = GOL::texture_unit_cur ? GOL::texture_unit_cur->enabled : 0;
    GOL::c_attrib_stack::push();
    c_img_2d* image = image_color_use ? voronoi_color_image(image_color_bind, "c_bdd_voronoi::draw_voronoi_poly")
                                      : nullptr;
    // Without an image the mode stays PER_POLY, so the two other branches can use image without a
    // null test. When both flags are set, BY_TRIANGLE wins.
    enum { PER_POLY, BY_TRIANGLE, BY_POINT } mode = PER_POLY;
    if (image && (image_color_by_triangle || image_color_by_point))
        mode = image_color_by_triangle ? BY_TRIANGLE : BY_POINT;
    // Arrays carry positions and perhaps texture coordinates but no colours, so they suit only the
    // mode with a single colour per polygon.
    const bool arrays = GOL::vertex_call_avoid && mode == PER_POLY;
    GOL::set_color(poly_color[0], poly_color[1], poly_color[2], poly_color[3]);
    GOL::set_line_width(voronoi_draw_poly_line_size);
    // Sizes become factors, and a zero size takes a huge factor instead of dividing by zero. With
    // size 4 the factor is 0.25: a point at 2 samples 0.25 * 2 + 0.5 = 1, and the origin samples
    // the middle of the image at 0.5.
    const FLOAT32 iu = image_color_size_u == 0 ? 3.4028234663852886e+38f : 1 / image_color_size_u;
    const FLOAT32 iv = image_color_size_v == 0 ? 3.4028234663852886e+38f : 1 / image_color_size_v;
    const UINT32 primitive = voronoi_draw_poly_as_triangle ? GL_TRIANGLE_FAN : GL_POLYGON;
    const bool fan = primitive == GL_TRIANGLE_FAN;
    // Texture coordinates from the mapping node: the centre pair on the
    // barycentre, the rim pair on the corners.
    FLOAT32 centre_uv[2] = {0, 0}, rim_uv[2] = {0, 0};
    const bool mapped = draw_map_fan_uv(centre_uv, rim_uv);
    if (mapped && texture_dimension >= GOL::TEXTURE_TARGET_1D && texture_dimension <= GOL::TEXTURE_TARGET_3D)
        GOL::texture_target_enable(texture_dimension);
    auto centre_tex = [&] {
        if (mapped)
            GOL::tex_coord_2fv(centre_uv);
    };
    auto rim_tex = [&] {
        if (mapped)
            GOL::tex_coord_2fv(rim_uv);
    };
    c_guf& set = scratch();
    // Only a fan has a separate centre vertex, so only then do the coordinates differ between
    // vertices and need an array.
    const bool uv_array = arrays && mapped && fan;
    // The arrays point into the scratch set; its coordinates are the centre
    // pair first, then the rim pair.
    auto point_arrays = [&] {
        qgl::glVertexPointer(3, GL_FLOAT, 0, set.pos);
        if (!uv_array)
            return;
        // The whole capacity is filled at once, so polygons of any smaller size reuse these
        // coordinates. This must be repeated after each growth, as the new storage does not hold
        // them.
        for (UINT32 k = 0; k < set.nb_max; ++k) {
            const FLOAT32* pair = k == 0 ? centre_uv : rim_uv;
            set.uv[2 * k] = pair[0];
            set.uv[2 * k + 1] = pair[1];
        }
        qgl::glTexCoordPointer(2, GL_FLOAT, 0, set.uv);
    };
    if (arrays) {
        GOL::client_state(GL_VERTEX_ARRAY, true);
        GOL::client_state(GL_NORMAL_ARRAY, false);
        set.normals_on = false;
        GOL::client_state(GL_TEXTURE_COORD_ARRAY, uv_array);
        set.uvs_on = uv_array;
        // With an empty set there is nothing to point at yet. The first visible polygon then finds
        // too little room, allocates, and sets the pointers itself.
        if (set.nb_max > 0)
            point_arrays();
        // A polygon drawn from arrays takes the current coordinate: the rim
        // pair, as when it is drawn vertex by vertex.
        if (!fan)
            rim_tex();
    }
    qgl::glNormal3f(0, 0, 1);
    const FLOAT32 f = voronoi_draw_poly_size;
    for (INT32 i = 0; i < gen.nb_sites; ++i) {
        const voronoi::Site& cell = gen.sites[i];
        const INT32 n = cell.cell.count;
        // Skipping empty cells also protects the k % n below from a zero divisor.
        if (!cell.visible || n < 1)
            continue;
        const FLOAT32* b = cell.barycenter;
        // Moves corner k towards the barycentre: f 1 keeps the corner, f 0 collapses it. With a
        // barycentre x of 10, a corner x of 14 and f 0.5 the result is 12. The modulo lets callers
        // pass k equal to n to get the first corner again, and the barycentre's z keeps the
        // polygon flat.
        auto shrunk = [&](INT32 k, FLOAT32 out[3]) {
            const voronoi::Site* v = cell.cell.data[k % n].vertex;
            out[0] = b[0] + f * ((FLOAT32)v->x - b[0]);
            out[1] = b[1] + f * ((FLOAT32)v->y - b[1]);
            out[2] = b[2];
        };
        if (mode == PER_POLY) {
            // Without an image the colour set before the loop, poly_color, stays in force for all
            // cells.
            if (image)
                GOL::set_color(cell.color[0], cell.color[1], cell.color[2], cell.color[3]);
            if (arrays) {
                // A fan needs the centre, the n corners and the first corner again to close. A
                // four-cornered cell therefore takes 6 vertices as a fan and 4 as a polygon.
                const INT32 q = fan ? n + 2 : n;
                if (set.nb_max < (UINT32)q) {
                    // A failed allocation leaves the loop instead of returning, so the client
                    // arrays, the attribute level and the range are still closed below.
                    if (!set.alloc_point((UINT32)q, "c_bdd_voronoi::draw_voronoi_poly"))
                        break;
                    point_arrays();
                }
                FLOAT32* p = set.pos;
                if (fan) {
                    p[0] = b[0], p[1] = b[1], p[2] = b[2];
                    p += 3;
                }
                const INT32 rim = fan ? n + 1 : n;
                for (INT32 k = 0; k < rim; ++k, p += 3)
                    shrunk(k, p);
                qgl::glDrawArrays(primitive, 0, q);
            } else {
                // The same vertices in the same order as the array path, so both give the same
                // shape.
                qgl::glBegin(primitive);
                if (fan) {
                    centre_tex();
                    qgl::glVertex3fv(b);
                }
                rim_tex();
                const INT32 rim = fan ? n + 1 : n;
                for (INT32 k = 0; k < rim; ++k) {
                    FLOAT32 p[3];
                    shrunk(k, p);
                    qgl::glVertex3fv(p);
                }
                qgl::glEnd();
            }
        } else if (mode == BY_TRIANGLE) {
            qgl::glBegin(GL_TRIANGLES);
            for (INT32 k = 0; k < n; ++k) {
                FLOAT32 c0[3] = {b[0], b[1], b[2]}, c1[3], c2[3];
                // With voronoi_draw_triangle the full corners are taken and each triangle is
                // shrunk about its own centre below, which opens gaps between triangles. Otherwise
                // the corners shrink towards the barycentre and gaps open between cells only.
                if (voronoi_draw_triangle) {
                    const voronoi::Site* v1 = cell.cell.data[k].vertex;
                    const voronoi::Site* v2 = cell.cell.data[(k + 1) % n].vertex;
                    c1[0] = (FLOAT32)v1->x, c1[1] = (FLOAT32)v1->y, c1[2] = b[2];
                    c2[0] = (FLOAT32)v2->x, c2[1] = (FLOAT32)v2->y, c2[2] = b[2];
                } else {
                    shrunk(k, c1);
                    shrunk(k + 1, c2);
                }
                FLOAT32 c[3];
                // The triangle's centre serves twice: as the fixed point of the shrink and as the
                // place where the image is sampled.
                for (INT32 a = 0; a < 3; ++a)
                    c[a] = 0.33333334f * c0[a] + 0.33333334f * c1[a] + 0.33333334f * c2[a];
                if (voronoi_draw_triangle)
                    for (FLOAT32* q : {c0, c1, c2})
                        for (INT32 a = 0; a < 3; ++a)
                            q[a] = c[a] + f * (q[a] - c[a]);
                FLOAT32 colour[4];
                image->get_valid_color4r_from_uv_nearest(colour, iu * c[0] + 0.5f, iv * c[1] + 0.5f,
                                                         image_color_clamped);
                // The threshold is compared with the image's alpha before poly_color scales it.
                // The skip happens before any vertex goes out, so GL_TRIANGLES still receives
                // whole triples.
                if (colour[3] < image_color_alpha_thereshold)
                    continue;
                GOL::set_color(colour[0] * poly_color[0], colour[1] * poly_color[1], colour[2] * poly_color[2],
                               colour[3] * poly_color[3]);
                // The centre pair is sent again for every triangle because the previous one left
                // the rim pair current.
                centre_tex();
                qgl::glVertex3fv(c0);
                rim_tex();
                qgl::glVertex3fv(c1);
                qgl::glVertex3fv(c2);
            }
            qgl::glEnd();
        } else {
            qgl::glBegin(primitive);
            centre_tex();
            // OpenGL attaches the current colour to a vertex when it is emitted, so each sample
            // must come before its glVertex3fv. One colour per vertex gives a gradient across the
            // cell.
            image->mul_valid_and_set_color4v_from_uv(poly_color, iu * b[0] + 0.5f, iv * b[1] + 0.5f,
                                                     image_color_clamped);
            qgl::glVertex3fv(b);
            rim_tex();
            // The loop includes n so that the first corner is repeated and the fan closes.
            for (INT32 k = 0; k <= n; ++k) {
                FLOAT32 p[3];
                shrunk(k, p);
                image->mul_valid_and_set_color4v_from_uv(poly_color, iu * p[0] + 0.5f, iv * p[1] + 0.5f,
                                                         image_color_clamped);
                qgl::glVertex3fv(p);
            }
            qgl::glEnd();
        }
    }
    if (arrays) {
        // The set is shared, so its flags are cleared together with the client states; a later
        // user would otherwise find them out of step.
        if (set.normals_on)
            GOL::client_state(GL_NORMAL_ARRAY, false);
        if (set.uvs_on)
            GOL::client_state(GL_TEXTURE_COORD_ARRAY, false);
        set.normals_on = set.uvs_on = false;
        GOL::client_state(GL_VERTEX_ARRAY, false);
    }
    GOL::c_attrib_stack::pop();
    POP_RANGE_DIRECT();
}

// ------------------------------------------------------------ copies

void c_bdd_voronoi::draw_multiple()
{
    const bdd_multiple_services& m = bdd_multiple_service;
    // The services are function pointers that may be null, hence the test before each use; without
    // a node there is nothing to copy.
    void* node = m.node ? m.node() : nullptr;
    if (node == nullptr)
        return;
    if (voronoi_draw_vertice && gen.vertices.count > 0) {
        const INT32 n = gen.vertices.count;
        // draw_copies takes packed xyz triples, so the vertices are gathered into one array first,
        // all at z 0.
        std::vector<FLOAT32> points((size_t)n * 3);
        for (INT32 i = 0; i < n; ++i) {
            const voronoi::Site* v = gen.vertices.at(i);
            points[3 * (size_t)i] = (FLOAT32)v->x;
            points[3 * (size_t)i + 1] = (FLOAT32)v->y;
            points[3 * (size_t)i + 2] = 0;
        }
        draw_copies(points.data(), n);
    }
    if (voronoi_draw_edge && m.draw_aligned) {
        // Unit sizes and axis 2 stand when the service that would overwrite them is absent.
        FLOAT32 sizes[3] = {1, 1, 1};
        INT32 axis = 2;
        if (m.sizes)
            m.sizes(node, sizes, &axis);
        for (INT32 i = 0; i < gen.segments.count; ++i) {
            const voronoi::st_segment_voronoi& g = gen.segments.at(i);
            const FLOAT32 a[3] = {(FLOAT32)g.p1->x, (FLOAT32)g.p1->y, (FLOAT32)g.p1->z};
            const FLOAT32 b[3] = {(FLOAT32)g.p2->x, (FLOAT32)g.p2->y, (FLOAT32)g.p2->z};
            const FLOAT32 mid[3] = {(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2};
            // The direction runs from p2 to p1 and keeps the segment's length; it is not
            // normalised. The frame across it is built from this vector and the axis, and the copy
            // is placed at the middle.
            const FLOAT32 d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
            FLOAT32 va[3], vb[3];
            bdd_multiple_frame_across(d, axis, va, vb);
            m.draw_aligned(node, mid, sizes, va, vb, d);
            if (m.next)
                m.next(node, false);
        }
    }
}
