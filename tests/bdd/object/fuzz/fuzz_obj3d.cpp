// libFuzzer target: an OBJ text through the reader as the 3D object module
// runs it: the counting pass, arrays sized from its counts, then the reading
// pass of every object into them (points, normals, uvs, per-corner indices
// and records), the corner indices checked against the values read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/print.h"
#include "bdd/object/obj3d_file_reader.h"
#include "bdd/object/tri_mesh.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = (print_to_console = false, true);
    (void)quiet;
    // The whole-file reader puts a zero after the bytes: so does this copy.
    const std::string text(reinterpret_cast<const char*>(data), size);
    c_obj3d_file_reader reader;
    reader.kind = c_obj3d_file_reader::KIND_OBJ;
    reader.path.set("fuzz.obj");
    reader.flip_yz = size % 2 == 1;
    reader.set_text(text.c_str(), text.c_str() + text.size());
    obj3d_counts counts;
    if (reader.count_elt(counts) != 0)
        return 0;
    // Counts a fuzzed file can reach stay far below this.
    if (counts.points > (1 << 22) || counts.triangles > (1 << 22))
        return 0;
    std::vector<FLOAT32> points(3 * static_cast<size_t>(counts.points)), normals(3 * static_cast<size_t>(counts.normals)),
        uvs(2 * static_cast<size_t>(counts.uvs));
    const size_t corners = 3 * static_cast<size_t>(counts.triangles);
    std::vector<INT32> corner_point(corners, 0), corner_uv(corners, 0), corner_normal(corners, 0);
    std::vector<tri_object> records(static_cast<size_t>(counts.objects > 0 ? counts.objects : 1));
    reader.set_outputs(points.data(), uvs.data(), normals.data());
    reader.cap_points = counts.points;
    reader.cap_normals = counts.normals;
    reader.cap_uvs = counts.uvs;
    reader.out_corner_point = corner_point.data();
    reader.out_corner_uv = corner_uv.data();
    reader.out_corner_normal = corner_normal.data();
    reader.cap_triangles = counts.triangles;
    reader.mesh_has_uvs = counts.uvs > 0;
    reader.mesh_has_normals = counts.normals > 0;
    reader.record_cap = static_cast<INT64>(records.size());
    if (reader.load_data(counts.objects, records.data()) == 0) {
        const INT64 written = 3 * static_cast<INT64>(reader.total_triangle_nb);
        for (INT64 c = 0; c < written; ++c) {
            if (corner_point[static_cast<size_t>(c)] < 0 || corner_point[static_cast<size_t>(c)] >= counts.points)
                std::abort();
            if (reader.mesh_has_normals &&
                (corner_normal[static_cast<size_t>(c)] < 0 || corner_normal[static_cast<size_t>(c)] >= counts.normals))
                std::abort();
            if (reader.mesh_has_uvs && (corner_uv[static_cast<size_t>(c)] < 0 || corner_uv[static_cast<size_t>(c)] >= counts.uvs))
                std::abort();
        }
    }
    return 0;
}
