#pragma once
// The scene wire: the flat byte form in which the scene decoder hands back
// what Assimp built from a file, and the request that asks for it. The
// decoder side writes it (measuring the scene with an iterative walk, its
// depth and counts bounded); this side reads it, every count checked
// against the bytes there, and rebuilds a scene of its own without
// recursion. Any thread (no state).
//
// Little-endian throughout. A string is its length (u32) and bytes; an
// array is its count (u32) then its records.
//   request: "QSRQ" u32 version, u32 steps, u32 post_steps,
//            u32 property count {string name, i32 value}, string path,
//            u32 byte count, the file's bytes
//   reply:   "QSWR" u32 version, u32 log lines {string},
//            u8 read (0: string why; the end),
//            scene: u32 flags, string name, metadata,
//            nodes in pre-order {i32 parent (-1 for the first only, else
//              below the node's own index), string name, 16 f32 transform,
//              u32 meshes {u32}, metadata},
//            meshes {u32 primitive types, string name, u32 material,
//              u32 morph method, u8 had normals, u8 had tangents,
//              u32 vertices, vertex arrays, u32 faces {u32 n, n u32},
//              u32 bones {string name, 16 f32 offset, u32 weights
//              {u32 vertex, f32 weight}}, u32 anim meshes {string name,
//              f32 weight, u32 vertices, vertex arrays}},
//            materials {u32 properties {string key, u32 semantic, u32
//              index, u32 type, u32 byte count, bytes}},
//            animations {string name, f64 duration, f64 ticks, u32 node
//              channels {string node, u32 pre, u32 post, u32 position keys
//              {f64 time, 3 f32}, u32 rotation keys {f64 time, 4 f32 w x y
//              z}, u32 scaling keys {f64, 3 f32}}, u32 mesh channels
//              {string name, u32 keys {f64 time, u32 value}}, u32 morph
//              channels {string name, u32 keys {f64 time, u32 n, n u32
//              values, n f64 weights}}},
//            textures {u32 width, u32 height, string hint (0-8 bytes),
//              string file name, u32 byte count, bytes}
//   vertex arrays: u32 present (bit 0 positions, 1 normals, 2 tangents and
//     bitangents, 8-15 colour sets, 16-23 uv sets), then each present array
//     in that order (3 f32 per vertex, colours 4 f32, uvs 3 f32), and for a
//     mesh the 8 uv component counts (u32).
//   metadata: u32 entries {string key, u32 type, value: u8 bool, i32, u64,
//     f32, f64, string, 3 f32}; nested metadata is not carried.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "bdd/object/assimp_calls.h"

// The most a scene taken from a file may hold. Its depth bounds the walks
// that go down one call per level (the importer's own and the consumers');
// the counts bound what the program takes into memory.
struct scene_bounds {
    uint32_t depth = ASSIMP_NESTING_MAX;
    uint32_t nodes = 1u << 20;
    uint32_t meshes = 1u << 16;
    uint64_t vertices = 1u << 25;  // over all meshes and their anim meshes
    uint64_t faces = 1u << 25;     // over all meshes
    uint64_t bones = 1u << 20;     // over all meshes
    uint64_t weights = 1u << 26;   // over all bones
    uint64_t keys = 1u << 25;      // over all channels of all animations
    uint32_t materials = 1u << 16;
    uint32_t textures = 1u << 12;
    uint64_t texture_bytes = 1u << 30;
};

// What is asked of the decoder.
struct scene_request {
    std::string path;             // the file's name: its extension and its folder's side files
    std::vector<uint8_t> bytes;   // the file as read once here
    unsigned int steps = 0;       // Assimp's steps of the read
    unsigned int post_steps = 0;  // applied after had_* are taken (0: none)
    std::vector<std::pair<std::string, int>> properties;  // integer import properties
};

std::vector<uint8_t> scene_request_write(const scene_request& request);
// False, with why, when the bytes are not a whole request.
bool scene_request_read(const std::vector<uint8_t>& bytes, scene_request& request, std::string* why);

// The decoder's side: the reply for a scene Assimp built (with the per-mesh
// flags taken before the post-processing, one per mesh or none) and the
// log lines of its read. False, with why (the refusal's words), when the
// scene passes a bound; `reply` is then unspecified.
bool scene_wire_write(const aiScene* scene, const std::vector<bool>& had_normals,
                      const std::vector<bool>& had_tangents, const std::vector<std::string>& log_lines,
                      const scene_bounds& bounds, std::vector<uint8_t>& reply, std::string* why);
// The reply for a file the decoder could not read, with its log lines.
std::vector<uint8_t> scene_wire_write_failure(const std::string& why, const std::vector<std::string>& log_lines);

// What the reply holds, read back.
struct scene_wire_result {
    assimp_scene scene;  // null when the read failed or the reply is refused
    std::vector<bool> had_normals;
    std::vector<bool> had_tangents;
    std::vector<std::string> log_lines;
    bool malformed = false;  // the reply itself is refused (else the decoder's own failure)
};
// Reads a reply: the scene rebuilt (owned by the result) when the decoder
// read the file; otherwise null with why (the decoder's words, or what is
// wrong in the reply, `malformed` then set). Needs assimp_load to have
// succeeded (the scene's records are made through the library's own
// constructors).
scene_wire_result scene_wire_read(const uint8_t* data, size_t size, const scene_bounds& bounds, std::string* why);
