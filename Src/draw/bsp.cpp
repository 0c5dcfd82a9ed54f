// The open level file: opening, closing, the header and the lump readers
// (bsp.h). Nothing is printed here: callers report. View thread only.
#include "draw/bsp.h"

#include "files/file.h"

// Keeps one level file open and copies records out of it for the level-data loader. bsp_open
// stores the handle and size in g_bsp and fills the header, and the counts and lump readers then
// take their offsets and lengths from that header, so a successful open must come first. The
// counts need only the header, while the reads all pass through read_at and share its handle and
// saved position.
bsp_state g_bsp;

namespace {

// Reads count records of size bytes at offset, keeping the position when
// the read is whole.
INT32 read_at(INT32 offset, void* dst, INT32 size, INT32 count)
{
    // Negative values must stop here, because the casts to size_t below would turn them into huge
    // sizes.
    if (g_bsp.file == nullptr || dst == nullptr || count < 0 || offset < 0)
        return 1;
    if (count == 0)
        return 0;
    g_bsp.saved_pos = std::ftell(g_bsp.file);
    if (std::fseek(g_bsp.file, offset, SEEK_SET) != 0)
        return 1;
    // fread counts whole records, so a cut-off last one counts as missing: with 50 bytes left,
    // asking for 5 vertices of 12 bytes gives 4 and the read fails.
    const size_t got = std::fread(dst, static_cast<size_t>(size), static_cast<size_t>(count), g_bsp.file);
    if (got != static_cast<size_t>(count))
        return 1;
    std::fseek(g_bsp.file, g_bsp.saved_pos, SEEK_SET);
    return 0;
}

INT32 lump_read(INT32 lump, void* dst, INT32 size, INT32 count)
{
    return read_at(g_bsp.header.lumps[lump].offset, dst, size, count);
}

INT32 lump_count(INT32 lump, INT32 size)
{
    const INT32 length = g_bsp.header.lumps[lump].length;
    // The division drops a partial record: 100 bytes of 40-byte records count as 2.
    return length > 0 ? length / size : 0;
}

}  // namespace

INT32 bsp_open(C_PCHAR name)
{
    if (g_bsp.file != nullptr || name == nullptr)
        return 1;
    g_bsp.file = c_file::fopen_by_name(name, "rb");
    if (g_bsp.file == nullptr)
        return 1;
    // Cleared before the read, so no offsets or lengths of the previous level remain when the new
    // header falls short.
    g_bsp.header = {};
    g_bsp.file_size = 0;
    const long start = std::ftell(g_bsp.file);
    if (std::fseek(g_bsp.file, 0, SEEK_END) == 0)
        g_bsp.file_size = std::ftell(g_bsp.file);
    std::fseek(g_bsp.file, start < 0 ? 0 : start, SEEK_SET);
    return bsp_read_header();
}

INT32 bsp_close()
{
    if (g_bsp.file == nullptr)
        return 1;
    FILE* file = g_bsp.file;
    g_bsp.file = nullptr;
    return c_file::FCLOSE(file) == 0 ? 0 : 1;
}

INT32 bsp_read_header()
{
    return read_at(0, &g_bsp.header, BSP_HEADER_SIZE, 1);
}

INT32 bsp_read_world_model(void* dst)
{
    return lump_read(BSP_LUMP_MODELS, dst, BSP_MODEL_SIZE, 1);
}

bool bsp_lump_in_file(INT32 lump)
{
    if (lump < 0 || lump >= BSP_LUMP_NB)
        return false;
    const bsp_lump& l = g_bsp.header.lumps[lump];
    // The sum is made in 64 bits because two large 32-bit values, such as 2000000000 each, would
    // overflow before the comparison.
    return l.offset >= 0 && l.length >= 0 && static_cast<INT64>(l.offset) + l.length <= g_bsp.file_size;
}

INT32 bsp_texture_bytes()
{
    return lump_count(BSP_LUMP_TEXTURES, 1);
}

INT16 bsp_texinfo_nb()
{
    return static_cast<INT16>(lump_count(BSP_LUMP_TEXINFO, BSP_TEXINFO_SIZE));
}

UINT16 bsp_vertex_nb()
{
    return static_cast<UINT16>(lump_count(BSP_LUMP_VERTEXES, BSP_VERTEX_SIZE));
}

INT32 bsp_edge_nb()
{
    return lump_count(BSP_LUMP_EDGES, BSP_EDGE_SIZE);
}

INT32 bsp_surfedge_nb()
{
    return lump_count(BSP_LUMP_SURFEDGES, BSP_SURFEDGE_SIZE);
}

INT32 bsp_face_nb()
{
    return lump_count(BSP_LUMP_FACES, BSP_FACE_SIZE);
}

INT32 bsp_read_textures(void* dst, INT32 count)
{
    return lump_read(BSP_LUMP_TEXTURES, dst, 1, count);
}

INT32 bsp_read_texinfo(void* dst, INT32 count)
{
    return lump_read(BSP_LUMP_TEXINFO, dst, BSP_TEXINFO_SIZE, count);
}

INT32 bsp_read_vertices(void* dst, INT32 count)
{
    return lump_read(BSP_LUMP_VERTEXES, dst, BSP_VERTEX_SIZE, count);
}

INT32 bsp_read_edges(void* dst, INT32 count)
{
    return lump_read(BSP_LUMP_EDGES, dst, BSP_EDGE_SIZE, count);
}

INT32 bsp_read_surfedges(void* dst, INT32 count)
{
    return lump_read(BSP_LUMP_SURFEDGES, dst, BSP_SURFEDGE_SIZE, count);
}

INT32 bsp_read_faces(void* dst, INT32 count)
{
    return lump_read(BSP_LUMP_FACES, dst, BSP_FACE_SIZE, count);
}
