// The field generator's field files (bdd_field_gene.h): the 128-byte
// little-endian header, reading a file into the grid and writing the grid.
// View thread only (inside the module's update).
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/mem.h"
#include "bdd/geometry/bdd_field_gene.h"
#include "files/file.h"

namespace {

// Size of one transfer in bytes. write fills it with whole floats, so it must remain a multiple of
// 4.
constexpr UINT64 CHUNK = 4096;

// Stores the lowest byte first by shifting, so the result does not depend on the machine's byte
// order: 0x01020304 becomes 04 03 02 01.
void put32(unsigned char* at, UINT32 v)
{
    for (INT32 b = 0; b < 4; ++b)
        at[b] = (unsigned char)(v >> (8 * b));
}

UINT32 get32(const unsigned char* at)
{
    UINT32 v = 0;
    // The cast comes before the shift because an unsigned char would be promoted to a signed int,
    // whose sign bit a shift by 24 can reach.
    for (INT32 b = 0; b < 4; ++b)
        v |= (UINT32)at[b] << (8 * b);
    return v;
}

// Copies the bit pattern through memcpy, as reading a float through an integer pointer is
// undefined in C++.
void putf(unsigned char* at, FLOAT32 f)
{
    UINT32 v;
    std::memcpy(&v, &f, 4);
    put32(at, v);
}

FLOAT32 getf(const unsigned char* at)
{
    const UINT32 v = get32(at);
    FLOAT32 f;
    std::memcpy(&f, &v, 4);
    return f;
}

}  // namespace

// Writes the fields at fixed offsets instead of copying the struct, so padding and byte order
// never reach the file. decode must mirror every offset.
void c_bdd_field_gene_file::encode(const header_t& h, unsigned char out[HEADER_SIZE])
{
    // The fields end at byte 116 (52 + 16 * 4); clearing first makes the rest of the header zero
    // instead of leftover stack bytes.
    std::memset(out, 0, HEADER_SIZE);
    put32(out + 0, (UINT32)h.one_a);
    put32(out + 4, (UINT32)h.one_b);
    // The 64-bit size goes as two halves, the low one first, which keeps the whole field
    // little-endian.
    put32(out + 8, (UINT32)((UINT64)h.data_size & 0xFFFFFFFFu));
    put32(out + 12, (UINT32)((UINT64)h.data_size >> 32));
    for (INT32 a = 0; a < 3; ++a) {
        put32(out + 16 + 4 * a, (UINT32)h.n[a]);
        putf(out + 28 + 4 * a, h.origin[a]);
        putf(out + 40 + 4 * a, h.size[a]);
    }
    for (INT32 i = 0; i < 16; ++i)
        putf(out + 52 + 4 * i, h.transform[i]);
}

// Only unpacks; the values are whatever the file held, and read checks the sizes and counts before
// using them.
void c_bdd_field_gene_file::decode(const unsigned char in[HEADER_SIZE], header_t& h)
{
    h.one_a = (INT32)get32(in + 0);
    h.one_b = (INT32)get32(in + 4);
    h.data_size = (INT64)((UINT64)get32(in + 8) | ((UINT64)get32(in + 12) << 32));
    for (INT32 a = 0; a < 3; ++a) {
        h.n[a] = (INT32)get32(in + 16 + 4 * a);
        h.origin[a] = getf(in + 28 + 4 * a);
        h.size[a] = getf(in + 40 + 4 * a);
    }
    for (INT32 i = 0; i < 16; ++i)
        h.transform[i] = getf(in + 52 + 4 * i);
}

c_bdd_field_gene_file::~c_bdd_field_gene_file()
{
    mem::free(data, "c_bdd_field_gene_file::~c_bdd_field_gene_file");
}

// Returns true only when the header passed its checks and all the data arrived. After a failure
// header may already hold the rejected values, so callers must not use it.
bool c_bdd_field_gene_file::read(C_PCHAR fname)
{
    if (!c_file::is_exist(fname))
        return false;
    FILE* f = c_file::FOPEN(o_str(fname), "rb");
    if (f == nullptr)
        return false;
    bool ok = false;
    unsigned char raw[HEADER_SIZE];
    // Stays -1 when the seek fails, which the first size check below refuses.
    INT64 file_size = -1;
    // The size in 64 bits: files past 2 GiB are measured right.
    if (std::fseek(f, 0, SEEK_END) == 0)
        file_size = (INT64)ftello(f);
    // A loop that runs once: each break leaves for the single FCLOSE below, so no failure path
    // keeps the file open.
    do {
        if (file_size < HEADER_SIZE || std::fseek(f, 0, SEEK_SET) != 0)
            break;
        if (std::fread(raw, 1, HEADER_SIZE, f) != (size_t)HEADER_SIZE)
            break;
        decode(raw, header);
        const INT64 ds = header.data_size;
        // The stated size must be positive and present in the file, which also bounds the
        // allocation below by the real file size.
        if (ds <= 0 || file_size - HEADER_SIZE < ds)
            break;
        // The counts must be positive and their cells within the data.
        if (header.n[0] < 1 || header.n[1] < 1 || header.n[2] < 1)
            break;
        const INT64 cells = (INT64)header.n[0] * header.n[1] * header.n[2];
        if (cells > ds / 4)
            break;
        // Releases the buffer of an earlier read on the same object before its pointer is
        // replaced.
        mem::free(data, "c_bdd_field_gene_file::read");
        data = mem::malloc((UINT64)ds, "MALLOC");
        if (data == nullptr)
            break;
        UINT64 done = 0;
        while (done < (UINT64)ds) {
            // The last piece is shorter: 10000 bytes are read as 4096, 4096 and 1808.
            const UINT64 want = std::min<UINT64>(CHUNK, (UINT64)ds - done);
            const size_t got = std::fread((unsigned char*)data + done, 1, want, f);
            // Nothing read means the end or an error; without this exit the loop would never
            // finish.
            if (got == 0)
                break;
            done += got;
        }
        ok = done == (UINT64)ds;
    } while (false);
    c_file::FCLOSE(f);
    return ok;
}

bool c_bdd_field_gene_file::write(C_PCHAR fname, const c_bdd_field_gene* m)
{
    if (m->cells == nullptr || m->capacity <= 0 || m->nx == 0 || m->ny == 0 || m->nz == 0)
        return false;
    FILE* f = c_file::FOPEN(o_str(fname), "wb+");
    if (f == nullptr)
        return false;
    header_t h;
    // In bytes, four per cell; load divides by 4 to get the capacity back.
    h.data_size = m->capacity * 4;
    h.n[0] = m->nx;
    h.n[1] = m->ny;
    h.n[2] = m->nz;
    std::memcpy(h.origin, m->origin, sizeof h.origin);
    std::memcpy(h.size, m->size, sizeof h.size);
    std::memcpy(h.transform, m->transform, sizeof h.transform);
    unsigned char raw[HEADER_SIZE];
    encode(h, raw);
    bool ok = std::fwrite(raw, 1, HEADER_SIZE, f) == (size_t)HEADER_SIZE;
    // The cells as little-endian floats, chunk by chunk.
    unsigned char chunk[CHUNK];
    for (INT64 c = 0; ok && c < m->capacity;) {
        // Counts cells, 1024 at most per chunk: 2500 cells go as 1024, 1024 and 452. The loop
        // condition stops at the first short write.
        const INT64 nb = std::min<INT64>((INT64)(CHUNK / 4), m->capacity - c);
        for (INT64 i = 0; i < nb; ++i)
            putf(chunk + 4 * i, m->cells[c + i]);
        ok = std::fwrite(chunk, 1, (size_t)nb * 4, f) == (size_t)nb * 4;
        c += nb;
    }
    // Buffered bytes may reach the disk only on closing, so a failure here means an incomplete
    // file.
    if (c_file::FCLOSE(f) != 0)
        ok = false;
    return ok;
}

bool c_bdd_field_gene::file_name(o_str& out)
{
    C_PCHAR name = _name_symbo.c_str();
    // The name comes from scripts and the network: it may not leave the folder.
    // Said at each try (the print layer counts the repeats of a load
    // tried every frame).
    if (std::strchr(name, '/') || std::strchr(name, '\\') || std::strstr(name, "..")) {
        print_error("%s() the name \"%s\" can't make a field file name (no '/', '\\' or \"..\").",
                    "c_bdd_field_gene::file_name", name);
        return false;
    }
    out.set(FIELD_FOLDER);
    out.add(name);
    out.add_bin_ext();
    return true;
}

// Replaces the grid with the saved one. The current grid is freed only after the read succeeded,
// so a failed load leaves it as it was.
bool c_bdd_field_gene::load()
{
    o_str fname;
    if (!file_name(fname))
        return false;
    c_bdd_field_gene_file file;
    if (!file.read(fname.c_str())) {
        // A file that does not exist is a normal case and stays silent, as update tries again each
        // time; only one that is there but unreadable is reported.
        if (c_file::is_exist(fname.c_str()))
            print_error("failed to read saved file.");
        return false;
    }
    // The grid keeps this buffer as its cells, so it has to be taken from the reader before that
    // object is destroyed and frees its data.
    FLOAT32* data = (FLOAT32*)file.take_data();
    free_grid("c_bdd_field_gene::update");
    const INT64 cap = file.header.data_size / 4;
    // The file's bytes are little-endian floats.
    const unsigned char* bytes = (const unsigned char*)data;
    // Converts in place: each cell is read from the same four bytes it is then written to, so no
    // unread cell is overwritten.
    for (INT64 c = 0; c < cap; ++c)
        data[c] = getf(bytes + 4 * c);
    cells = data;
    capacity = cap;
    // Three floats per cell, filled by draw_cells, which also tests for a null pointer.
    colours = (FLOAT32*)mem::malloc((UINT64)cap * 3 * sizeof(FLOAT32), "MALLOC");
    nx = file.header.n[0];
    ny = file.header.n[1];
    nz = file.header.n[2];
    nxy = nx * ny;
    prev_n[0] = nx;
    prev_n[1] = ny;
    prev_n[2] = nz;
    std::memcpy(origin, file.header.origin, sizeof origin);
    std::memcpy(size, file.header.size, sizeof size);
    std::memcpy(transform, file.header.transform, sizeof transform);
    // Stops update from reading the file again.
    loaded = true;
    return true;
}

// A refused name has been reported by file_name already, so only a failed write prints here.
bool c_bdd_field_gene::save()
{
    o_str fname;
    if (!file_name(fname))
        return false;
    if (!c_bdd_field_gene_file::write(fname.c_str(), this)) {
        print_error("failed to save file.");
        return false;
    }
    return true;
}
