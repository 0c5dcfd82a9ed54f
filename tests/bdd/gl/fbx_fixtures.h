#pragma once
// FBX files for the tests, made at test time: small text scenes (Valve SMD
// skeletons with skinned triangles, Wavefront OBJ meshes) written into the
// case's folder and turned into ASCII FBX by the `assimp export` command.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fbx_fixtures {

inline void write_file(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// `assimp export source out.fbx -ffbxa`; true when the FBX was written.
inline bool export_fbx(const std::string& source, const std::string& out)
{
    const std::string command = "assimp export '" + source + "' '" + out + "' -ffbxa > /dev/null 2>&1";
    return std::system(command.c_str()) == 0 && std::filesystem::exists(out);
}

// Two bones: "root" and "arm" (at y 1) which turns 1.5 rad about z from
// frame 0 to frame 1 (the exported stack runs one second). A quad from (-1, 0) to (1, 2): its lower corners on
// the root, its upper ones on the arm.
inline std::string skinned_smd()
{
    return "version 1\nnodes\n0 \"root\" -1\n1 \"arm\" 0\nend\n"
           "skeleton\ntime 0\n0 0 0 0 0 0 0\n1 0 1 0 0 0 0\ntime 1\n0 0 0 0 0 0 0\n1 0 1 0 0 0 1.5\nend\n"
           "triangles\nmat.bmp\n"
           "0 -1 0 0 0 0 1 0 0 1 0 1\n0 1 0 0 0 0 1 1 0 1 0 1\n1 1 2 0 0 0 1 1 1 1 1 1\n"
           "mat.bmp\n"
           "0 -1 0 0 0 0 1 0 0 1 0 1\n1 1 2 0 0 0 1 1 1 1 1 1\n1 -1 2 0 0 0 1 0 1 1 1 1\nend\n";
}

// A chain of `bones` bones over one triangle; the FBX has bones + 2 nodes.
inline std::string chain_smd(int bones)
{
    std::string s = "version 1\nnodes\n";
    for (int i = 0; i < bones; i++)
        s += std::to_string(i) + " \"b" + std::to_string(i) + "\" " + std::to_string(i - 1) + "\n";
    s += "end\nskeleton\ntime 0\n";
    for (int i = 0; i < bones; i++)
        s += std::to_string(i) + " 0 " + (i ? "1" : "0") + " 0 0 0 0\n";
    s += "end\ntriangles\nmat.bmp\n0 -1 0 0 0 0 1 0 0\n0 1 0 0 0 0 1 1 0\n0 1 2 0 0 0 1 1 1\nend\n";
    return s;
}

// `meshes` quads, each its own object and material, with texture
// coordinates (or without).
inline std::string quads_obj(int meshes, bool uvs)
{
    std::string s;
    if (uvs)
        s += "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n";
    s += "vn 0 0 1\n";
    for (int m = 0; m < meshes; m++) {
        const std::string x = std::to_string(2 * m);
        const std::string x1 = std::to_string(2 * m + 1);
        s += "o q" + std::to_string(m) + "\nusemtl m" + std::to_string(m) + "\n";
        s += "v " + x + " 0 0\nv " + x1 + " 0 0\nv " + x1 + " 1 0\nv " + x + " 1 0\n";
        const int b = 4 * m;
        auto corner = [&](int k, int t) {
            return std::to_string(b + k) + (uvs ? "/" + std::to_string(t) : std::string("/")) + "/1";
        };
        s += "f " + corner(1, 1) + " " + corner(2, 2) + " " + corner(3, 3) + " " + corner(4, 4) + "\n";
    }
    return s;
}

// Writes `text` as `name` in the folder and exports it to `fbx_name`;
// the FBX's path, empty when the export failed.
inline std::string make(const std::string& folder, const std::string& name, const std::string& text,
                        const std::string& fbx_name)
{
    write_file(folder + "/" + name, text);
    const std::string out = folder + "/" + fbx_name;
    return export_fbx(folder + "/" + name, out) ? out : std::string();
}

// Skinning from the FBX buffers: each vertex's influences (storage 0 to 3)
// through the bone's node matrix (uniform 0), the bind pose (1) and the
// bone's node (2), then the scene matrix (14); drawn in clip space, the
// file's centimetres (metres after the import) back to units of the window.
inline const char* const SKIN_VERTEX =
    "#version 430 compatibility\n"
    "layout(location = 0) in vec3 position;\n"
    "layout(std140, binding = 0) uniform hierarchy_matrices { mat4 node_matrix[4]; };\n"
    "layout(std140, binding = 1) uniform pose { mat4 bone_matrix[2]; };\n"
    "layout(std140, binding = 2) uniform node_indices { ivec4 bone_node[1]; };\n"
    "layout(std140, binding = 14) uniform fbx_scene_matrix { mat4 scene_matrix; };\n"
    "layout(std430, binding = 0) buffer bone_location_b { int bone_location[]; };\n"
    "layout(std430, binding = 1) buffer bone_count_b { int bone_count[]; };\n"
    "layout(std430, binding = 2) buffer bone_indices_b { int bone_indices[]; };\n"
    "layout(std430, binding = 3) buffer bone_weight_b { float bone_weight[]; };\n"
    "void main() {\n"
    "  int at = bone_location[gl_VertexID];\n"
    "  int n = bone_count[gl_VertexID];\n"
    "  vec4 p = vec4(0.0);\n"
    "  for (int k = 0; k < n; k++) {\n"
    "    int b = bone_indices[at + k];\n"
    "    int node = bone_node[b / 4][b % 4];\n"
    "    p += bone_weight[at + k] * (node_matrix[node] * bone_matrix[b] * vec4(position, 1.0));\n"
    "  }\n"
    "  if (n == 0) p = vec4(position, 1.0);\n"
    "  vec4 q = scene_matrix * p;\n"
    "  gl_Position = vec4(q.x * 40.0, q.y * 40.0 - 0.4, 0.0, 1.0);\n"
    "}\n";
inline const char* const SKIN_FRAGMENT =
    "#version 430 compatibility\n"
    "void main() { gl_FragColor = vec4(1.0, 1.0, 1.0, 1.0); }\n";

}  // namespace fbx_fixtures
