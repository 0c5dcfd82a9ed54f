/*
 * Turns a plain description of a level into the bytes of a BSP file and writes them to a path. A
 * test fills the level struct, the builder serialises its fields into fifteen lump strings through
 * the little-endian appenders, and then joins version, directory and lumps into one string.
 * Indices and counts are not validated, so they reach the file just as the test gave them.
 */
#pragma once
// Level files for tests: a BSP file (version 29 layout) assembled from
// records, each lump placed after the 124-byte header in lump order, and
// written where the test asks.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

struct bsp_test_face {
    int32_t first_surfedge;
    int16_t edge_nb;
};

struct bsp_test_level {
    std::vector<float> vertices;            // 3 floats each
    std::vector<uint16_t> edges;            // 2 each
    std::vector<int32_t> surfedges;
    std::vector<bsp_test_face> faces;
    int32_t first_face = 0;
    int32_t face_nb = -1;                   // -1: every face
    int32_t texinfo_nb = 1;
    std::string textures = std::string(8, '\0');
};

// Little-endian appenders.
inline void bsp_put32(std::string& out, uint32_t v)
{
    for (int k = 0; k < 4; ++k)
        out.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
}
inline void bsp_put16(std::string& out, uint16_t v)
{
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}
inline void bsp_putf(std::string& out, float f)
{
    // Copies the bit pattern, so the float is stored unconverted and without an aliasing cast.
    uint32_t v;
    std::memcpy(&v, &f, 4);
    bsp_put32(out, v);
}

inline std::string bsp_test_bytes(const bsp_test_level& l)
{
    std::string lumps[15];
    lumps[2] = l.textures;
    for (float f : l.vertices)
        bsp_putf(lumps[3], f);
    for (int i = 0; i < l.texinfo_nb; ++i)
        lumps[6].append(40, '\0');
    for (const bsp_test_face& f : l.faces) {
        // One face record is 2 + 2 + 4 + 2 + 2 + 4 + 4 = 20 bytes, which puts the edge count at
        // byte 8.
        std::string& s = lumps[7];
        bsp_put16(s, 0);  // plane
        bsp_put16(s, 0);  // side
        bsp_put32(s, static_cast<uint32_t>(f.first_surfedge));
        bsp_put16(s, static_cast<uint16_t>(f.edge_nb));
        bsp_put16(s, 0);  // texture info
        bsp_put32(s, 0);  // light styles
        bsp_put32(s, 0);  // light offset
    }
    for (uint16_t e : l.edges)
        bsp_put16(lumps[12], e);
    for (int32_t e : l.surfedges)
        bsp_put32(lumps[13], static_cast<uint32_t>(e));
    std::string& m = lumps[14];
    // Nine floats and five integers fill 36 + 20 = 56 bytes, so the first face lands at byte 56
    // and the face count at byte 60 of a 64-byte record.
    for (int k = 0; k < 9; ++k)
        bsp_putf(m, 0);
    for (int k = 0; k < 5; ++k)
        bsp_put32(m, 0);
    bsp_put32(m, static_cast<uint32_t>(l.first_face));
    bsp_put32(m, static_cast<uint32_t>(l.face_nb < 0 ? static_cast<int32_t>(l.faces.size()) : l.face_nb));
    std::string out;
    bsp_put32(out, 29);
    // The header is the 4-byte version plus 15 directory entries of 8 bytes: 4 + 120 = 124.
    uint32_t offset = 124;
    for (const std::string& s : lumps) {
        bsp_put32(out, offset);
        bsp_put32(out, static_cast<uint32_t>(s.size()));
        offset += static_cast<uint32_t>(s.size());
    }
    for (const std::string& s : lumps)
        out += s;
    return out;
}

inline void bsp_test_write(const std::string& path, const std::string& bytes)
{
    // Binary mode keeps bytes equal to a newline from being translated on Windows. The temporary
    // stream closes at the end of the statement, so the file is complete on return.
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
