// The 3D object module's model loading (the "model loading" part of
// bdd_tri.h): the mesh arrays, the dispatch by extension, the two OBJ
// passes, the steps after a read and the morph targets beside an OBJ file.
// View thread only.
#include <algorithm>
#include <cstring>
#include <new>
#include <optional>

#include "base/print.h"
#include "base/spy.h"
#include "bdd/object/bdd_tri.h"
#include "bdd/object/obj3d_file_reader.h"
#include "files/file.h"
#include "object/file_io.h"

namespace {

// Gives up the old storage before asking for the new, so the two are not held at once. The new
// elements are value-initialised. A size that can't be had returns false and leaves the vector
// empty; size 0 succeeds.
template <class T>
bool realloc_vector(std::vector<T>& v, size_t n)
{
    std::vector<T>().swap(v);
    try {
        v.assign(n, T());
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    return true;
}

// Reads a whole file into the reader; false after its message.
bool read_whole(c_file_io& io, C_PCHAR name)
{
    o_str n;
    n.set(name);
    return io.read_file(n) == 0;
}

}  // namespace

// Sizes the base set, the corner arrays and the records for the counts of the first pass. Each
// step runs only if the ones before succeeded, and a failure frees the whole mesh and the records,
// so no half-sized mesh remains. Morph sets are not allocated here.
bool c_bdd_tri::alloc_mesh(INT32 objects, INT32 points, INT32 normals, INT32 uvs, INT32 triangles)
{
    tri_arrays& s = _read_sets[0];
    bool ok = s.alloc_points(points) && s.alloc_normals(normals) && s.alloc_uv(uvs);
    model_point_nb = s.point_nb;
    model_normal_nb = s.normal_nb;
    model_uv_nb = s.uv_nb;
    // Three corners per triangle: 12 triangles give 36 entries. The uv and normal corner arrays
    // stay empty when the model has none, and build_draw_arrays detects that by comparing sizes.
    const size_t corners = 3 * static_cast<size_t>(std::max(0, triangles));
    ok = ok && realloc_vector(_corner_point, corners) && realloc_vector(_corner_normal, normals > 0 ? corners : 0) &&
         realloc_vector(_corner_uv, uvs > 0 ? corners : 0);
    if (ok)
        model_triangle_nb = triangles;
    // One object uses record 0 alone. Otherwise record 0 stands for the whole model and the
    // objects start at 1, so 3 objects need 4 records.
    const size_t records = objects == 1 ? 1 : static_cast<size_t>(std::max(0, objects)) + 1;
    // Both tables hold pointers into _objects, which the reallocation below makes invalid.
    _objects_by_index.clear();
    _objects_by_id.clear();
    ok = ok && realloc_vector(_objects, records);
    buffers_filled = false;
    if (!ok) {
        free_mesh();
        std::vector<tri_object>().swap(_objects);
    }
    return ok;
}

// Releases the arrays of all sets, base and morph, with indices, clusters and counts. The records
// in _objects, the loaded flag and the GL buffers are left to the caller.
void c_bdd_tri::free_mesh()
{
    for (tri_arrays& s : _read_sets)
        s.free();
    for (tri_arrays& s : _draw_sets)
        s.free();
    std::vector<INT32>().swap(_corner_point);
    std::vector<INT32>().swap(_corner_normal);
    std::vector<INT32>().swap(_corner_uv);
    std::vector<UINT16>().swap(_tri_index16);
    std::vector<UINT32>().swap(_tri_index32);
    std::vector<tri_cluster>().swap(_clusters);
    _clusters_used.clear();
    cluster_size[0] = cluster_size[1] = cluster_size[2] = 0;
    cluster_nb_out = 0;
    model_point_nb = model_normal_nb = model_uv_nb = model_triangle_nb = 0;
    _draw_vertex_nb = 0;
    // With these null, upload_vbo skips the base uploads instead of reading released memory.
    _draw_pos = _draw_normal = _draw_uv = nullptr;
    _p_tri_to_draw = nullptr;
    buffers_filled = false;
}

// Builds two pointer tables over the records from 1 on, one ordered by index and one by id. Record
// 0 stays out, and a single-object model leaves both empty. Any later resize of _objects would
// invalidate the pointers, so the tables must then be rebuilt.
void c_bdd_tri::obj_do_sorts()
{
    _objects_by_index.clear();
    _objects_by_id.clear();
    if (_objects.size() < 2)
        return;
    for (INT32 i = 1; i <= model_object_nb && static_cast<size_t>(i) < _objects.size(); ++i)
        _objects_by_index.push_back(&_objects[static_cast<size_t>(i)]);
    _objects_by_id = _objects_by_index;
    // Stable sorts keep records with equal keys in the order they have in _objects.
    std::stable_sort(_objects_by_index.begin(), _objects_by_index.end(),
                     [](const tri_object* a, const tri_object* b) { return a->index < b->index; });
    std::stable_sort(_objects_by_id.begin(), _objects_by_id.end(),
                     [](const tri_object* a, const tri_object* b) { return a->id < b->id; });
}

// The steps shared by the SVG path, the OBJ path and each morph target that loads. model_object_nb
// must be set beforehand, because it bounds the sort tables and the legend rows.
void c_bdd_tri::load_done(C_PCHAR name, INT32 points, INT32 normals, INT32 uvs, INT32 triangles)
{
    if (model_object_nb != 1 && !_objects.empty()) {
        tri_object& all = _objects[0];
        all.first_point = 0;
        all.point_nb = points;
        all.first_triangle = 0;
        all.triangle_nb = triangles;
        all.spare[0] = all.spare[1] = all.spare[2] = 0;
    }
    // This compares addresses, not text: only a caller that passes model_filename's own buffer
    // skips the rewrite.
    if (name != model_filename.c_str()) {
        o_str relative;
        // If /data/car.obj comes back as data/car.obj, it has lost nothing but its first slash, so
        // the full name is kept. Any other result is taken as the relative name.
        relative.set_fname_relative_to_default(name);
        // Without a default folder a name from the root stays whole.
        model_filename.set(std::strcmp(relative.c_str(), name + (name[0] == '/' ? 1 : 0)) == 0 ? name
                                                                                              : relative.c_str());
    }
    // Must come before load_obj_info, which returns at once while loaded is false.
    loaded = true;
    obj_do_sorts();
    load_obj_info();
    print_good_news("loaded %d obj : %d pt, %d nor, %d uv, %d tri.", model_object_nb, points, normals, uvs,
                    triangles);
    print_newline();
    // Asks for build_draw_arrays, which clears the flag when the draw sets are rebuilt.
    rebuild_pending = true;
}

// An SVG file is read into shapes, tessellated, turned into a mesh and returned from early. An OBJ
// file is read in two passes over the same text: the first counts, the arrays are sized from the
// counts, the second fills them. In the OBJ part each stage runs only while result is 0, so the
// first failure reaches the common exit, which frees the mesh and clears loaded. Morph targets and
// the unit centring come last, since both need the finished base mesh.
INT32 c_bdd_tri::load_data_from_file(C_PCHAR name_in)
{
    // Cleared ahead of the name test, so an empty name doesn't leave the load pending.
    load_pending = false;
    transform_pending = true;
    if (name_in == nullptr || name_in[0] == 0)
        return LOAD_FAILED;
    // The name may be model_filename itself, which a load rewrites.
    o_str name;
    name.set(name_in);
    INT32 result = LOAD_FAILED;
    const INT32 kind = c_obj3d_file_reader::kind_of_name(name.c_str());
    if (kind == c_obj3d_file_reader::KIND_SVG) {
        print_good_news("3D : Reading SVG file %s", name.c_str());
        free_mesh();
        has_normals = has_uvs = false;
        // Zeroed so that a positive count after svg_fill_mesh can only come from the shapes of
        // this read.
        model_object_nb = 0;
        result = svg_read(name.c_str());
        if (result == 0 && !_svg_shapes.empty()) {
            for (INT32 k = 0; k < static_cast<INT32>(_svg_shapes.size()); ++k) {
                if (tessellate_mesh)
                    svg_tessellate_mesh(k);
                else
                    svg_tesselate(k);
            }
            svg_fill_mesh();
            if (model_object_nb > 0) {
                load_done(name.c_str(), model_point_nb, 0, 0, model_triangle_nb);
                return result;
            }
        }
        loaded = false;
        return result;
    }
    _svg_shapes.clear();
    // The OBJ read, from its message to its last step, is timed as one range.
    std::optional<spy_range_scope> timing;
    if (kind == c_obj3d_file_reader::KIND_OBJ) {
        result = 0;
        print_good_news("3D: Reading Alias Wavefront obj file %s", name.c_str());
        timing.emplace("load_data_from_file", 0xFF40C0C0u);
    } else if (kind == 1) {
        ::print_error("3D: Quorvel don't read anymore NICHIMEN file %s", name.c_str());
    } else {
        box_error("File %s unknown type.", name.c_str());
    }

    c_file_io io;
    c_obj3d_file_reader reader;
    obj3d_counts counted;
    if (result == 0) {
        reader.kind = c_obj3d_file_reader::KIND_OBJ;
        reader.path.set(name.c_str());
        reader.owner = this;
        reader.flip_x = read_flip_x;
        reader.flip_yz = read_flip_yz;
        reader.read_faces = true;
        if (!read_whole(io, name.c_str())) {
            box_error("Can't read %s file.", name.c_str());
            result = LOAD_FAILED;
        }
    }
    if (result == 0) {
        reader.set_text(io.data, io.end);
        has_normals = has_uvs = false;
        result = reader.count_elt(counted);
    }
    if (result == 0) {
        has_normals = counted.normals > 0;
        has_uvs = counted.uvs > 0;
        print_good_news("\tFound %d Obj  %d pt  %d nor  %d uv  %d tri  %d face.", counted.objects, counted.points,
                        counted.normals, counted.uvs, counted.triangles, counted.faces);
        // alloc_mesh replaces only the base set, so this is what drops the morph and draw sets of
        // the model before. It also frees the old mesh before the new one is allocated.
        free_mesh();
        if (!alloc_mesh(counted.objects, counted.points, counted.normals, counted.uvs, counted.triangles)) {
            box_error("Can't allocate %d points %d normals %d uv %d triangles.", counted.points, counted.normals,
                      counted.uvs, counted.triangles);
            result = LOAD_NO_MEMORY;
        }
    }
    if (result == 0) {
        tri_arrays& s = _read_sets[0];
        reader.set_outputs(s.points.empty() ? nullptr : s.points.data(),
                           has_uvs ? s.uvs.data() : nullptr, has_normals ? s.normals.data() : nullptr);
        // The capacities tell the second pass how much room each output array has.
        reader.cap_points = s.point_nb;
        reader.cap_uvs = s.uv_nb;
        reader.cap_normals = s.normal_nb;
        reader.out_corner_point = _corner_point.empty() ? nullptr : _corner_point.data();
        reader.out_corner_uv = _corner_uv.empty() ? nullptr : _corner_uv.data();
        reader.out_corner_normal = _corner_normal.empty() ? nullptr : _corner_normal.data();
        reader.cap_triangles = counted.triangles;
        reader.mesh_has_uvs = has_uvs;
        reader.mesh_has_normals = has_normals;
        // Follows the record layout of alloc_mesh. For 3 objects, 4 records exist, writing starts
        // at record 1 and the cap is 3; for one object, it starts at record 0 with a cap of 1.
        tri_object* first = _objects.size() == 1 ? &_objects[0] : &_objects[1];
        reader.record_cap = _objects.size() == 1 ? 1 : static_cast<INT64>(_objects.size()) - 1;
        result = reader.load_data(counted.objects, first);
        faces_read = reader.faces_read;
        // A pass that ends without error but yields no object counts as a failed load.
        if (result == 0 && reader.object_nb == 0)
            result = LOAD_FAILED;
    }
    if (result != 0) {
        free_mesh();
        loaded = false;
        box_error("Could not read 3D model %s.", name.c_str());
        return result;
    }
    // Set from the second pass, and before load_done, which uses it as its bound.
    model_object_nb = reader.object_nb;
    load_done(name.c_str(), reader.total_point_nb, reader.total_normal_nb, reader.total_uv_nb,
              reader.total_triangle_nb);
    // The two passes can disagree, and each difference is reported: 10 triangles counted and 9
    // read print a loss of 1. This does not fail the load.
    const INT32 lost[5] = {counted.objects - reader.object_nb, counted.points - reader.total_point_nb,
                           counted.normals - reader.total_normal_nb, counted.uvs - reader.total_uv_nb,
                           counted.triangles - reader.total_triangle_nb};
    C_PCHAR const lost_text[5] = {"\tlost %d objects", "\tlost %d points", "\tlost %d normal", "\tlost %d uv coords",
                                  "\tlost %d triangles"};
    for (INT32 k = 0; k < 5; ++k)
        if (lost[k] != 0)
            ::print_error(lost_text[k], lost[k]);
    model_triangle_nb = std::min(counted.triangles, reader.total_triangle_nb);

    // Morph targets: <base>_morph_a.obj .. <base>_morph_d.obj.
    C_PCHAR dot = std::strrchr(name.c_str(), '.');
    // A last dot that is followed by a slash belongs to a folder: in v1.2/car it is no extension,
    // and the whole name is the base.
    const bool ext = dot && std::strpbrk(dot, "/\\") == nullptr;
    const std::string base = ext ? std::string(name.c_str(), static_cast<size_t>(dot - name.c_str()))
                                 : std::string(name.c_str());
    for (INT32 k = 1; k < SET_NB; ++k) {
        // The letter fixes the set: car.obj looks for car_morph_a.obj for set 1 and
        // car_morph_b.obj for set 2. A missing a does not move b to another set.
        const std::string candidate = base + "_morph_" + static_cast<char>('a' + k - 1) + ".obj";
        if (!c_file::is_exist(candidate.c_str()))
            continue;
        print_good_news("find morph target %s", candidate.c_str());
        c_file_io morph_io;
        if (!read_whole(morph_io, candidate.c_str())) {
            ::print_error("can't open it, so %s skip %s", get_class_name(), candidate.c_str());
            continue;
        }
        c_obj3d_file_reader m;
        m.kind = c_obj3d_file_reader::KIND_OBJ;
        m.path.set(candidate.c_str());
        m.owner = this;
        m.flip_x = read_flip_x;
        m.flip_yz = read_flip_yz;
        m.set_text(morph_io.data, morph_io.end);
        obj3d_counts mc;
        if (m.count_elt(mc) != 0)
            break;
        // The counts must match because a target brings no faces of its own: build_draw_arrays
        // reads every set with the point and normal indices of the base corners.
        bool same = true;
        if (mc.points != model_point_nb) {
            ::print_error("try to read %s as morph target, but %d points here", candidate.c_str(), model_point_nb);
            same = false;
        }
        if (mc.normals != model_normal_nb) {
            ::print_error("try to read %s as morph target, but %d normals here", candidate.c_str(), model_normal_nb);
            same = false;
        }
        if (mc.uvs != model_uv_nb) {
            ::print_error("try to read %s as morph target, but %d uvs here", candidate.c_str(), model_uv_nb);
            same = false;
        }
        if (!same || mc.objects <= 0)
            continue;
        print_good_news("will read %s as morph target", candidate.c_str());
        tri_arrays& t = _read_sets[k];
        t.free();
        if (!t.alloc_points(model_point_nb) || (has_normals && !t.alloc_normals(model_normal_nb))) {
            t.free();
            continue;
        }
        // Only points and, if the base has them, normals are taken from the target; faces, uvs and
        // object records stay those of the base.
        m.read_faces = false;
        m.set_outputs(t.points.data(), nullptr, has_normals ? t.normals.data() : nullptr);
        m.cap_points = t.point_nb;
        m.cap_normals = t.normal_nb;
        if (m.load_data(mc.objects, nullptr) != 0) {
            // A target that failed part way is emptied again, so has_points is false and the later
            // steps pass over its set.
            t.free();
            continue;
        }
        load_done(name.c_str(), m.total_point_nb, m.total_normal_nb, model_uv_nb, model_triangle_nb);
    }

    if (unit_center_at_read) {
        FLOAT32 lo[3], hi[3];
        const tri_arrays& s = _read_sets[0];
        if (s.has_points()) {
            for (INT32 c = 0; c < 3; ++c)
                lo[c] = hi[c] = s.points[static_cast<size_t>(c)];
            for (INT32 i = 1; i < s.point_nb; ++i)
                for (INT32 c = 0; c < 3; ++c) {
                    lo[c] = std::min(lo[c], s.points[3 * static_cast<size_t>(i) + c]);
                    hi[c] = std::max(hi[c], s.points[3 * static_cast<size_t>(i) + c]);
                }
            // The scale comes first: the translation is added to scaled
            // points, so it loses the centre as scaled.
            scale_to_unit();
            // For a box from 2 to 6 the centre is 4; with scale_factor 0.5 and scale_x 1, the
            // translation loses 2.
            translation_x -= (lo[0] + hi[0]) / 2 * scale_factor * scale_x;
            translation_y -= (lo[1] + hi[1]) / 2 * scale_factor * scale_y;
            translation_z -= (lo[2] + hi[2]) / 2 * scale_factor * scale_z;
        }
        center_trig = false;
        scale_to_unit_trig = false;
    }
    return 0;
}
