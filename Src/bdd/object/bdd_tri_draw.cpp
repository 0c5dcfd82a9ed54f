// The 3D object module's drawing (the "drawing" part of bdd_tri.h): the
// choice of sub-objects (whole mesh, range by index or id, name selector),
// frustum culling by object or by cluster, the clip distance with its fade,
// the four draw paths, the contours, normals and boxes, and the cluster
// grid's upkeep. View thread only, GL context current.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/print.h"
#include "bdd/object/bdd_tri.h"
#include "bdd/img_bank.h"
#include "bdd/object/tri_draw.h"
#include "gol/buffer/vao.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_client_state.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_record.h"
#include "gol/core/gol_shader.h"
#include "gol/core/gol_stack.h"
#include "gol/tex/texturing.h"
#include "image/bind_img.h"
#include "image/img_2d.h"

namespace {

// Values of clipping_type as walk_draw reads them: 0 leaves the clusters unused, 1 tests cluster
// spheres only, and other values test the cluster and then each record inside it.
constexpr INT32 CLIP_BY_OBJECT = 0;
constexpr INT32 CLIP_BY_CLUSTER_ONLY = 1;
// Values of tex_change: 1 makes draw_object load the bank texture of the record's material, 2
// makes walk_draw bind an animation frame per record.
constexpr INT32 TEX_FROM_MTL = 1;
constexpr INT32 TEX_FROM_TEX_ANIM = 2;

// FROM_TEX_ANIM with the current texture animation running per copy.
bool tex_anim_running(INT32 tex_change)
{
    // While this holds, walk_draw picks the frame for each record and draw_instances must not
    // advance the animation per copy, or the frame chosen for the record would be lost.
    return tex_change == TEX_FROM_TEX_ANIM && bdd_tex_anim_step::active();
}

// The animation's frame for the record's index: its phase plus the index
// times the per-element step, its bank image read and uploaded when needed;
// the mapping node's settings applied again.
void tex_anim_bind(const tri_object& r)
{
    // Call only while tex_anim_running is true, as walk_draw does, because c_tex_anim::current is
    // dereferenced here. With a step of 0.5, the record of index 6 passes 3.
    bdd_tex_anim_step::load_and_bind_at(static_cast<FLOAT32>(r.index) * c_tex_anim::current->step_per_element);
    if (bdd_layer_service.apply_tex_params_2d)
        bdd_layer_service.apply_tex_params_2d();
}

}  // namespace

bool c_bdd_tri::sphere_visible(const FLOAT32 c[3], FLOAT32 radius) const
{
    // Without a test to run the sphere counts as visible: the cost is extra drawing, whereas the
    // opposite answer would make the mesh vanish.
    if (no_frustum_test || bdd_layer_service.sphere_visible == nullptr)
        return true;
    return bdd_layer_service.sphere_visible(c, radius);
}

// Returns -1 when the record is to be skipped, otherwise the alpha to draw it with. Example:
// clip_dist 100, radius 10 and an eye 105 away give b = -5; with clip_dist_alpha 0.1 the alpha is
// 5 / (0.1 * 100) = 0.5.
FLOAT32 c_bdd_tri::clip_alpha(const tri_object& r, const FLOAT32 eye[3]) const
{
    const FLOAT64 d = clip_dist;
    if (d == 0)
        return 1;
    FLOAT64 dist2 = 0;
    for (INT32 k = 0; k < 3; ++k) {
        const FLOAT64 e = FLOAT64(eye[k]) - r.center[k];
        dist2 += e * e;
    }
    // Distance from the eye to the nearest point of the sphere, less the clip distance. A record
    // is therefore kept until its whole sphere lies beyond the limit.
    const FLOAT64 b = std::sqrt(dist2) - d - r.radius;
    if (b >= 0)
        return -1;
    if (clip_dist_alpha == 0)
        return 1;
    // The fade band is a fraction of the clip distance, measured inward from the limit. Anything
    // deeper than the band clamps to 1, fully opaque.
    const FLOAT64 a = -b / (FLOAT64(clip_dist_alpha) * d);
    return static_cast<FLOAT32>(std::clamp(a, 0.0, 1.0));
}

// Builds object-linear planes whose s direction is perpendicular to the line from eye to record,
// so the texture turns with the viewer. The vectors du, dv and the perpendicular pu, pv lie in the
// plane of the first two axes from the table.
void c_bdd_tri::object_tex_planes(const tri_object& r, const FLOAT32 eye[3], INT32 axis, const FLOAT32 scale[2],
                                  const FLOAT32 offset[2], FLOAT32 s_plane[4], FLOAT32 t_plane[4]) const
{
    // The two axes of the s plane and the axis t runs along.
    static const INT32 plane_axes[3][3] = {{0, 2, 1}, {1, 2, 0}, {2, 0, 1}};
    const INT32* a = plane_axes[std::clamp(axis, 0, 2)];
    const FLOAT64 du = FLOAT64(r.center[a[0]]) - eye[a[0]], dv = FLOAT64(r.center[a[1]]) - eye[a[1]];
    const FLOAT64 dist = std::sqrt(du * du + dv * dv);
    // Dividing by the distance makes s change more slowly over the record as the eye moves away:
    // scale 1 at distance 10 gives 0.1 per unit. An eye straight above the centre in this plane
    // gives 0, so s is constant.
    FLOAT64 k = dist > 0 ? scale[0] / dist : 0;
    if (tex_object_stick_bbox && r.radius > 0)
        k *= 0.5 / r.radius;
    // Across the view direction in that plane.
    const FLOAT64 pu = dist > 0 ? -dv / dist : 1, pv = dist > 0 ? du / dist : 0;
    for (INT32 c = 0; c < 4; ++c)
        s_plane[c] = t_plane[c] = 0;
    s_plane[a[0]] = static_cast<FLOAT32>(k * pu);
    s_plane[a[1]] = static_cast<FLOAT32>(k * pv);
    // The constant term cancels the centre's own contribution, so s at the record's centre is
    // exactly offset[0] - 0.5 whatever the view direction.
    s_plane[3] = static_cast<FLOAT32>(offset[0] - 0.5 - (k * pu * r.center[a[0]] + k * pv * r.center[a[1]]));
    // A record with no height gets a zero slope instead of a division by zero.
    const FLOAT64 kt = r.half[1] != 0 ? 0.5 * scale[1] / r.half[1] : 0;
    t_plane[a[2]] = static_cast<FLOAT32>(kt);
    t_plane[3] = static_cast<FLOAT32>(offset[1] - 0.5 - r.center[1] * kt);
}

// Tells whether a record passes the current choice. The name test applies only when draw_by_id is
// off; it is a case-sensitive substring match, and an empty selector lets every name through.
bool c_bdd_tri::selected(const tri_object& r) const
{
    INT64 number = r.index;
    if (draw_by_id) {
        // The range is relative to the offset: id 105 with object_offset_id 100 is number 5. The
        // 64-bit subtraction cannot overflow.
        number = INT64(r.id) - object_offset_id;
    } else if (draw_by_name && name_selector.len > 0 && std::strstr(r.name.c_str(), name_selector.c_str()) == nullptr) {
        return false;
    }
    // Both ends are included, and a start above the stop selects nothing.
    return object_start <= number && number <= object_stop;
}

void c_bdd_tri::draw_one(tri_object& r, bool box)
{
    // Boxes bypass draw_object, so they share the walk's culling but ignore the clip distance, the
    // fade and the record's colour and texture.
    if (box) {
        bdd_bounding_box b;
        for (INT32 k = 0; k < 3; ++k) {
            b.center[k] = r.center[k];
            b.half[k] = r.half[k];
        }
        b.radius = r.radius;
        b.draw();
        return;
    }
    draw_object(r);
}

// Shared by triangles, copies and boxes, so all three visit records by the same rules. Record 0
// stands for the whole mesh and the later ones are its sub-objects.
void c_bdd_tri::walk_draw(bool boxes)
{
    if (_objects.empty())
        return;
    tri_object& all = _objects[0];
    // One failed test on the whole mesh rejects every sub-object without looking at them.
    if (!sphere_visible(all.center, all.radius))
        return;
    // With no sub-objects, the whole mesh is drawn directly and the index, id and name choices do
    // not apply.
    if (_objects.size() == 1) {
        draw_one(all, boxes);
        return;
    }
    const INT32 n = std::min<INT32>(model_object_nb, static_cast<INT32>(_objects_by_index.size()));
    if (clipping_type != CLIP_BY_OBJECT) {
        for (size_t c = 0; c < _clusters_used.size(); ++c) {
            if (cluster_debug == 0 && c > 0)
                break;
            tri_cluster& cell = *_clusters_used[c];
            // The cell's sphere is built around the boxes of all its records, so when it is out of
            // view the whole cell can be passed over.
            if (!sphere_visible(cell.center, cell.radius))
                continue;
            for (tri_object* r : cell.objects) {
                if (clipping_type != CLIP_BY_CLUSTER_ONLY && !sphere_visible(r->center, r->radius))
                    continue;
                // A cell gathers records by position, not by number, so the choice must be checked
                // for each one here.
                if (!selected(*r))
                    continue;
                if (tex_anim_running(tex_change))
                    tex_anim_bind(*r);
                draw_one(*r, boxes);
            }
        }
    } else if ((draw_by_object || tex_anim_running(tex_change)) && n > 0) {
        std::vector<tri_object*>& list = draw_by_id ? _objects_by_id : _objects_by_index;
        const INT64 offset = draw_by_id ? object_offset_id : 0;
        // The offset is added to the range ends here, where selected() subtracts it from the id.
        // Clamping keeps the list index valid: with n = 10, a range of 3 to 99 visits 3 to 9.
        const INT64 from = std::clamp<INT64>(INT64(object_start) + offset, 0, n - 1);
        const INT64 to = std::clamp<INT64>(INT64(object_stop) + offset, 0, n - 1);
        for (INT64 i = from; i <= to; ++i) {
            tri_object& r = *list[static_cast<size_t>(i)];
            if (!sphere_visible(r.center, r.radius))
                continue;
            if (tex_anim_running(tex_change))
                tex_anim_bind(r);
            draw_one(r, boxes);
        }
    } else {
        // The cheapest route: record 0 goes out in one piece, with no culling or choice per
        // sub-object.
        draw_one(all, boxes);
    }
}

void c_bdd_tri::draw_single()
{
    // Reset before the loaded test, so an unloaded mesh reports 0 and not the count of an earlier
    // draw.
    prim_drawn = 0;
    if (!loaded)
        return;
    // The eye is fetched once for the whole walk. If no clip distance is set or no eye can be had,
    // the flag stays false and draw_object skips the distance test.
    clip_eye_known = clip_dist != 0 && bdd_layer_service.eye && bdd_layer_service.eye(clip_eye);
    // Colour by id: the render node's colour function, fetched at the start
    // of every draw (the first sub-object drawn may have any index).
    if (color_by_id && bdd_layer_service.random_colors_begin)
        bdd_layer_service.random_colors_begin();
    walk_draw(false);
    if (color_by_id && bdd_layer_service.random_colors_end)
        bdd_layer_service.random_colors_end();
}

void c_bdd_tri::draw_multiple()
{
    // Copies add no triangle: prim_drawn keeps what draw_single drew (the
    // node's "Both"), or the update's 0.
    const tri_arrays& set = _read_sets[0];
    const bdd_multiple_services& m = bdd_multiple_service;
    void* node = m.node ? m.node() : nullptr;
    if (!loaded || set.cur() == nullptr || set.point_nb <= 0 || node == nullptr)
        return;
    // The copies of the whole mesh in a row, as the node counts them.
    const INT64 step = INT64(skip) + 1;
    if (m.set_grid)
        m.set_grid(node, bdd_multiple_grid_row(static_cast<INT32>((set.point_nb + step - 1) / step)));
    // The same walk as the triangles: selection, culling and clip distance,
    // with each record drawn as copies.
    clip_eye_known = clip_dist != 0 && bdd_layer_service.eye && bdd_layer_service.eye(clip_eye);
    // Without a colour per sub-object, each copy takes the render node's
    // next random colour, as the copies of other modules do.
    const bdd_layer_services& l = bdd_layer_service;
    copy_random = !color_by_id && l.random_colors && l.random_colors() && l.random_color;
    // Numbering restarts with each draw and then runs on across records, so copies keep their
    // numbers from one draw to the next while the same records are visible.
    copy_random_nb = 0;
    if ((color_by_id || copy_random) && l.random_colors_begin)
        l.random_colors_begin();
    // Redirects draw_object from triangles to draw_instances. It must be cleared after the walk,
    // or the next draw_single would draw copies; the early return above comes before it is set.
    instance_pass = true;
    walk_draw(false);
    instance_pass = false;
    if ((color_by_id || copy_random) && l.random_colors_end)
        l.random_colors_end();
    copy_random = false;
}

// Draws one copy per kept point of the record, at the drawn vertex if the point has one and
// otherwise at the point in the read set.
void c_bdd_tri::draw_instances(const tri_object& r)
{
    const tri_arrays& set = _read_sets[0];
    const FLOAT32* points = set.cur();
    const bdd_multiple_services& m = bdd_multiple_service;
    void* node = m.node ? m.node() : nullptr;
    if (points == nullptr || node == nullptr)
        return;
    FLOAT32 sizes[3] = {1, 1, 1};
    INT32 axis = 2;
    // Copies follow the normals only if normals exist, the node asks for it and an aligned draw
    // function is present. Otherwise the plain draw is used, and the default sizes and axis go
    // unused.
    const bool turned = _draw_normal != nullptr && m.orients && m.orients(node) && m.draw_aligned;
    if (turned && m.sizes)
        m.sizes(node, sizes, &axis);
    const INT64 step = INT64(skip) + 1;
    // The record's point range is cut to the points the set really holds. Stepping starts afresh
    // in each record: with skip 2, records of 4 points each give points 0, 3, then 4, 7.
    const INT64 first = std::max(r.first_point, 0);
    const INT64 end = std::min(INT64(r.first_point) + r.point_nb, INT64(set.point_nb));
    for (INT64 p = first; p < end; p += step) {
        // A point without an entry, or with a vertex outside the drawn range, falls back to the
        // raw position; it then has no normal and is drawn unturned.
        const INT32 v = size_t(p) < _point_vertex.size() ? _point_vertex[size_t(p)] : -1;
        const bool drawn = v >= 0 && v < _draw_vertex_nb && _draw_pos != nullptr;
        const FLOAT32* at = drawn ? _draw_pos + 3 * size_t(v) : points + 3 * p;
        if (m.select_instance)
            m.select_instance(node, static_cast<INT32>(p));
        // The texture animation steps per copy unless it steps per sub-object.
        if (!tex_anim_running(tex_change) && bdd_tex_anim_step::active())
            bdd_tex_anim_step::advance_and_bind();
        if (copy_random)
            bdd_layer_service.random_color(copy_random_nb++);
        if (turned && drawn) {
            const FLOAT32* n = _draw_normal + 3 * size_t(v);
            const FLOAT32 l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            FLOAT32 d[3];
            // A zero-length normal yields a zero direction and avoids dividing by zero.
            for (INT32 k = 0; k < 3; ++k)
                d[k] = l > 0 ? n[k] / l : 0.f;
            FLOAT32 a1[3], a2[3];
            bdd_multiple_frame_across(d, axis, a1, a2);
            m.draw_aligned(node, at, sizes, a1, a2, d);
        } else if (m.draw_instance) {
            m.draw_instance(node, at);
        }
    }
}

void c_bdd_tri::draw_bounding_box()
{
    if (!loaded)
        return;
    walk_draw(true);
}

// Sets the record's state (fade, texture, colour, planes), draws it by the first path that fits,
// then adds its contours. The client-array paths at the end rely on draw_before having set the
// pointers.
void c_bdd_tri::draw_object(tri_object& r)
{
    if (clip_dist != 0 && clip_eye_known) {
        const FLOAT32 alpha = clip_alpha(r, clip_eye);
        // Leaving here is possible without cleanup because no GL state has been changed yet for
        // this record.
        if (alpha < 0)
            return;
        // The fade's alpha (1 without a fade) on the colour node's colour.
        FLOAT32 rgba[4] = {GOL::color_shadow[0], GOL::color_shadow[1], GOL::color_shadow[2], 1};
        if (bdd_layer_service.color)
            bdd_layer_service.color(rgba);
        rgba[3] = alpha;
        // With lighting on, alpha comes from the diffuse material; with it off, from the current
        // colour. Both are set so the fade works either way.
        qgl::glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, rgba);
        GOL::set_color(rgba[0], rgba[1], rgba[2], alpha);
    }
    // FROM_MTL: the bank texture of the record's material.
    if (tex_change == TEX_FROM_MTL && r.material >= 0 && bdd_img_bank) {
        // The parameters are applied after the load because GL keeps them with the bound texture,
        // not globally.
        bdd_img_bank->load_data_and_move_to_gpu(r.material + draw_mtl_offset);
        if (bdd_layer_service.apply_tex_params_2d)
            bdd_layer_service.apply_tex_params_2d();
    }
    // Using the record's index, not a running count, keeps its colour the same when culling hides
    // its neighbours.
    if (color_by_id && bdd_layer_service.random_color)
        bdd_layer_service.random_color(r.index);
    // Texture-coordinate planes of the record's own, while it is drawn.
    INT32 map_axis = 0;
    FLOAT32 map_scale[2], map_offset[2], eye[3];
    // The order of the tests matters: the axis, scale, offset and eye are filled by these calls
    // and are read only if all of them succeed.
    const bool planes = tex_object_rotation && bdd_layer_service.map_planes &&
                        bdd_layer_service.map_planes(&map_axis, map_scale, map_offset) && bdd_layer_service.eye &&
                        bdd_layer_service.eye(eye);
    if (planes) {
        FLOAT32 s_plane[4], t_plane[4];
        object_tex_planes(r, eye, map_axis, map_scale, map_offset, s_plane, t_plane);
        // Object-linear generation takes the dot product of the plane with the untransformed
        // vertex, so the planes are expressed in the mesh's own coordinates.
        qgl::glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
        qgl::glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR);
        qgl::glTexGenfv(GL_S, GL_OBJECT_PLANE, s_plane);
        qgl::glTexGenfv(GL_T, GL_OBJECT_PLANE, t_plane);
        qgl::glEnable(GL_TEXTURE_GEN_S);
        qgl::glEnable(GL_TEXTURE_GEN_T);
    }

    const FLOAT32 fraction = bdd_layer_service.resolution ? bdd_layer_service.resolution() : 1.f;
    const INT32 m = tri_draw_count(r.triangle_nb, fraction, 1.f);
    if (instance_pass) {
        draw_instances(r);
    } else if (vbo_in_use && vbo_index != 0 && vbo_pos != 0 && GOL::vertex_call_avoid &&
               !GOL::test_using_array_element) {
        // Buffer objects: every triangle of the record is drawn; the count
        // takes the fractions' m, as on the other paths.
        const bool use_vao = GOL::VAO_do && vao != 0;
        // Without a vertex array object the array setup is undone after each record, so it must be
        // redone each time. With one, it is redone only when the bound program differs from the
        // last, as attribute locations may differ.
        bool rebind = !use_vao;
        if (use_vao) {
            gl::c_vao::bind_name(vao);
            if (!vao_used_last)
                buffers_filled = false;
            rebind = GOL::program_bound != program_last;
        } else if (vao_used_last) {
            // Switching between the two modes in either direction forces a fresh upload and array
            // setup, since the setup kept for one mode does not serve the other.
            buffers_filled = false;
        }
        vao_used_last = use_vao;
        if (!buffers_filled) {
            upload_vbo();
            bind_vbo_arrays();
        } else if (rebind) {
            bind_vbo_arrays();
        }
        if (use_vao && !GOL::VAO_element_bind_include)
            qgl::glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, vbo_index);
        const size_t size = _index_16 ? 2 : 4;
        // With an element buffer bound, the last argument is a byte offset: first_triangle 100
        // with 16-bit indices gives 100 * 3 * 2 = 600.
        qgl::glDrawElements(GL_TRIANGLES, 3 * r.triangle_nb, _index_16 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                            reinterpret_cast<const void*>(static_cast<uintptr_t>(r.first_triangle) * 3 * size));
        prim_drawn += m;
        if (use_vao) {
            gl::c_vao::unbind();
        } else {
            // While an array buffer stays bound, GL reads pointers as offsets into it. Unbinding
            // lets later client-memory arrays work, and the attributes enabled for this record are
            // switched off too.
            qgl::glBindBuffer(GL_ARRAY_BUFFER, 0);
            GOL::client_state(GL_NORMAL_ARRAY, false);
            for (INT32 a = 0; a < attrib_nb; ++a)
                qgl::glDisableVertexAttribArray(static_cast<GLuint>(attrib_loc[a]));
            attrib_nb = 0;
            qgl::glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        }
    } else if (!GOL::vertex_call_avoid) {
        tri_model_arrays arrays;
        arrays.pos = _draw_pos;
        arrays.normal = normals_in_use ? _draw_normal : nullptr;
        arrays.uv = _draw_uv;
        arrays.index = _p_tri_to_draw;
        tri_face_group g;
        g.first = r.first_triangle;
        g.count = m;
        tri_draw_settings s;
        s.draw_uv = draw_uv && has_uvs;
        s.gouraud = bdd_layer_service.gouraud ? bdd_layer_service.gouraud() : true;
        s.force_normal = force_normal;
        prim_drawn += _index_16 ? tri_draw_faces_u16(arrays, g, s) : tri_draw_faces_u32(arrays, g, s);
    } else if (_p_tri_to_draw == nullptr) {
        print_error("_p_tri_to_draw is null, can't draw_elements");
    } else if (GOL::test_using_array_element) {
        // A random colour per triangle when the render node asks for it
        // and sub-objects are not coloured each.
        const bool per_triangle = !color_by_id && bdd_layer_service.random_colors &&
                                  bdd_layer_service.random_colors() && bdd_layer_service.random_color;
        // The colour function is fetched first (colour material on), which
        // may not happen between glBegin and glEnd; the triangles drawn then
        // take the counters 0, 1, 2 ...
        INT32 counter = 0;
        if (per_triangle && bdd_layer_service.random_colors_begin)
            bdd_layer_service.random_colors_begin();
        qgl::glBegin(GL_TRIANGLES);
        // Takes one triangle out of skip + 1: with m = 10 and skip 2, triangles 0, 3, 6 and 9.
        for (INT32 t = 0; t < m; t += skip + 1) {
            const size_t base = 3 * static_cast<size_t>(r.first_triangle + t);
            if (per_triangle)
                bdd_layer_service.random_color(counter++);
            for (INT32 c = 0; c < 3; ++c)
                qgl::glArrayElement(_index_16 ? GLint(_tri_index16[base + c]) : GLint(_tri_index32[base + c]));
        }
        qgl::glEnd();
        prim_drawn += m;
        if (per_triangle && bdd_layer_service.random_colors_end)
            bdd_layer_service.random_colors_end();
    } else {
        const size_t size = _index_16 ? 2 : 4;
        // No element buffer is meant to be bound here, so the argument is a real address: the
        // start of the indices plus the record's byte offset.
        qgl::glDrawElements(GL_TRIANGLES, 3 * m, _index_16 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                            static_cast<const char*>(_p_tri_to_draw) + static_cast<size_t>(r.first_triangle) * 3 * size);
        prim_drawn += m;
    }

    // Generation is switched off again so the next geometry does not inherit this record's planes.
    if (planes) {
        qgl::glDisable(GL_TEXTURE_GEN_S);
        qgl::glDisable(GL_TEXTURE_GEN_T);
    }

    if (draw_contour && !r.contours.empty()) {
        // Every change is recorded by the attribute level and undone by its
        // pop (program, colour, line width, smoothing).
        GOL::c_attrib_stack::push();
        GOL::use_program(0);
        GOL::set_color(draw_contour_color_red, draw_contour_color_green, draw_contour_color_blue,
                       draw_contour_color_alpha);
        FLOAT32 width = 1;
        bool smooth = false;
        if (bdd_layer_service.line_style && bdd_layer_service.line_style(&width, &smooth)) {
            GOL::set_line_width(width);
            if (smooth)
                GOL::record_line_smooth(true);
        }
        for (const svg_contour& c : r.contours) {
            qgl::glBegin(GL_LINE_LOOP);
            // GL_LINE_LOOP joins the last vertex to the first, so a contour need not repeat its
            // starting point.
            for (const svg_vertex& v : c)
                qgl::glVertex3f(static_cast<FLOAT32>(v.x), static_cast<FLOAT32>(v.y), static_cast<FLOAT32>(v.z));
            qgl::glEnd();
        }
        GOL::c_attrib_stack::pop();
    }
}

// Points the client arrays at the mesh in memory before a walk. It does nothing where draw_object
// sets up its own arrays from buffers, or where vertices are sent without arrays.
void c_bdd_tri::draw_before()
{
    if (!loaded || !GOL::vertex_call_avoid || _draw_pos == nullptr)
        return;
    if (vbo_in_use && vbo_index != 0 && !GOL::test_using_array_element)
        return;
    // Must come before the pointer calls, which would otherwise be taken as offsets into a bound
    // buffer.
    qgl::glBindBuffer(GL_ARRAY_BUFFER, 0);
    qgl::glEnableClientState(GL_VERTEX_ARRAY);
    qgl::glVertexPointer(3, GL_FLOAT, 0, _draw_pos);
    if (normals_in_use) {
        GOL::client_state(GL_NORMAL_ARRAY, true);
        qgl::glNormalPointer(GL_FLOAT, 0, _draw_normal);
    } else {
        GOL::client_state(GL_NORMAL_ARRAY, false);
        // With the normal array off, GL uses the current normal, so this gives every vertex the
        // same upward one.
        if (force_normal)
            qgl::glNormal3f(0, 1, 0);
    }
    if (draw_uv && has_uvs && _draw_uv) {
        GOL::client_state(GL_TEXTURE_COORD_ARRAY, true);
        qgl::glTexCoordPointer(2, GL_FLOAT, 0, _draw_uv);
    } else {
        GOL::client_state(GL_TEXTURE_COORD_ARRAY, false);
    }
}

// Draws one line per triangle corner, so a vertex shared by six triangles gets six identical
// lines. The line is exactly length units long only for unit normals.
void c_bdd_tri::draw_normal_point(FLOAT32 length)
{
    if (!loaded || _draw_normal == nullptr || _draw_pos == nullptr || _p_tri_to_draw == nullptr)
        return;
    qgl::glBegin(GL_LINES);
    const size_t corners = _index_16 ? _tri_index16.size() : _tri_index32.size();
    for (size_t c = 0; c < corners; ++c) {
        const size_t v = _index_16 ? _tri_index16[c] : _tri_index32[c];
        // An index past the drawn vertices is skipped, so neither array is read out of bounds.
        if (v >= static_cast<size_t>(_draw_vertex_nb))
            continue;
        const FLOAT32* p = _draw_pos + 3 * v;
        const FLOAT32* n = _draw_normal + 3 * v;
        qgl::glVertex3fv(p);
        qgl::glVertex3f(p[0] + length * n[0], p[1] + length * n[1], p[2] + length * n[2]);
    }
    qgl::glEnd();
}

// Sorts the sub-objects into a grid over x and z and gives each occupied cell a bounding sphere
// for walk_draw. The cells hold pointers into _objects, so they are valid only while that vector
// is not reallocated.
void c_bdd_tri::clusters_update()
{
    if (clipping_type == CLIP_BY_OBJECT || _objects.size() < 2)
        return;
    const INT32 want[3] = {std::max(1, cluster_nb_x), std::max(1, cluster_nb_y), std::max(1, cluster_nb_z)};
    // Only a change in the requested grid triggers a rebuild; moved records alone do not. Counts
    // below 1 are treated as 1.
    if (std::memcmp(want, cluster_size, sizeof(want)) == 0)
        return;
    // The grid holds x * y * z cells; only those of the first y layer (x
    // and z) are addressed.
    const INT64 cells = INT64(want[0]) * want[1] * want[2];
    // The limit is 16,777,216 cells, which a 256 x 256 x 256 grid just meets.
    if (cells <= 0 || cells > (INT64(1) << 24)) {
        ::print_error("%s() cluster grid %d x %d x %d too large", "c_bdd_tri::clusters_update", want[0], want[1], want[2]);
        // Remembering the refused size stops the message from being printed again on every call.
        // The previous grid is left as it was.
        std::memcpy(cluster_size, want, sizeof(want));
        return;
    }
    // Swapping with an empty vector releases the old memory, which clear() would not do. The
    // pointers in _clusters_used are stale from here until they are cleared below.
    std::vector<tri_cluster>().swap(_clusters);
    _clusters.resize(static_cast<size_t>(cells));
    std::memcpy(cluster_size, want, sizeof(want));
    _clusters_used.clear();
    const tri_object& all = _objects[0];
    const FLOAT32 lo_x = all.center[0] - all.half[0], hi_x = all.center[0] + all.half[0];
    const FLOAT32 lo_z = all.center[2] - all.half[2], hi_z = all.center[2] + all.half[2];
    auto cell_of = [](FLOAT32 v, FLOAT32 lo, FLOAT32 hi, INT32 n) {
        // From 0 to 100 in 4 cells, 30 gives 1.2 and so cell 1, while 100 gives 4 and is clamped
        // to cell 3. A flat extent puts everything in cell 0.
        const FLOAT64 f = hi > lo ? (FLOAT64(v) - lo) * n / (FLOAT64(hi) - lo) : 0;
        return static_cast<INT32>(std::clamp(f, 0.0, FLOAT64(n - 1)));
    };
    for (size_t i = 1; i < _objects.size(); ++i) {
        tri_object& r = _objects[i];
        const INT32 ix = cell_of(r.center[0], lo_x, hi_x, want[0]);
        const INT32 iz = cell_of(r.center[2], lo_z, hi_z, want[2]);
        // Cells run along x first: with 4 cells in x, ix = 1 and iz = 2 give 1 + 2 * 4 = 9.
        _clusters[static_cast<size_t>(ix) + static_cast<size_t>(iz) * static_cast<size_t>(want[0])].objects.push_back(&r);
    }
    for (tri_cluster& cell : _clusters) {
        if (cell.objects.empty())
            continue;
        FLOAT32 lo[3], hi[3];
        for (INT32 k = 0; k < 3; ++k) {
            // Bounds come from the records' boxes, not their centres, so a cell's box may reach
            // past its grid square and overlap its neighbours.
            lo[k] = cell.objects[0]->center[k] - cell.objects[0]->half[k];
            hi[k] = cell.objects[0]->center[k] + cell.objects[0]->half[k];
        }
        for (const tri_object* r : cell.objects)
            for (INT32 k = 0; k < 3; ++k) {
                lo[k] = std::min(lo[k], r->center[k] - r->half[k]);
                hi[k] = std::max(hi[k], r->center[k] + r->half[k]);
            }
        FLOAT64 r2 = 0;
        for (INT32 k = 0; k < 3; ++k) {
            cell.center[k] = (lo[k] + hi[k]) / 2;
            cell.half[k] = (hi[k] - lo[k]) / 2;
            r2 += FLOAT64(cell.half[k]) * cell.half[k];
        }
        // The radius is half the box's diagonal, so the sphere contains the box: halves of 3, 4
        // and 0 give 5.
        cell.radius = static_cast<FLOAT32>(std::sqrt(r2));
        // Records sharing a material are drawn one after another; the stable sort keeps their
        // index order within a material.
        std::stable_sort(cell.objects.begin(), cell.objects.end(),
                         [](const tri_object* a, const tri_object* b) { return a->material < b->material; });
        // This address stays valid because _clusters is not resized again after the fill.
        _clusters_used.push_back(&cell);
    }
    cluster_nb_out = static_cast<INT32>(_clusters_used.size());
}
