// The pixel-conversion kit: the table of conversions, their selection by
// formats, flags and the CPU, and the row arithmetic of each (8.8 fixed-point
// matrices). Creation and destruction allocate; conversions only read the
// converter and write the destination.
#include "image/convert/pixfc.h"

#include <cstdlib>
#include <cstring>

#include "image/convert/color.h"

namespace {

// Colour matrix in 8.8 fixed point: y scale and offset, chroma terms.
struct matrix {
    // Factors are scaled so that 256 means 1.0, which makes 359 about 1.402. The offset is in
    // plain luma steps and is taken off before scaling.
    INT32 y_scale, y_offset, v_r, v_g, u_g, u_b;
};
constexpr matrix FULL{256, 0, 359, -183, -88, 454};
constexpr matrix BT601{298, 16, 409, -208, -100, 516};
constexpr matrix BT709{298, 16, 459, -136, -55, 541};

// The values equal the three level flags of the header, because pixfc_create masks the caller's
// flags with them directly; the two sets must change together.
enum level : INT32 { PLAIN = 1, SSE2 = 2, SSSE3 = 4 };

struct entry {
    INT32 source;
    level code;
    const matrix* m;
    // Compared as a whole with both matrix bits of the request, so asking for BT.601 and BT.709
    // together matches no entry.
    INT32 matrix_flag;  // 0 full range, PIXFC_BT601, PIXFC_BT709
    bool nearest;
    C_PCHAR name;
};

// The order is part of the selection: pixfc_create takes the first match, so faster levels stand
// first and, within a level, full range stands before the studio matrices.
#define QVK_ENTRIES(SRC, PREFIX)                                                                           \
    {SRC, SSSE3, &FULL, 0, true, PREFIX "_full_nnb_ssse3"},                                               \
        {SRC, SSSE3, &FULL, 0, false, PREFIX "_full_avg_ssse3"},                                          \
        {SRC, SSSE3, &BT601, PIXFC_BT601, true, PREFIX "_bt601_nnb_ssse3"},                                \
        {SRC, SSSE3, &BT601, PIXFC_BT601, false, PREFIX "_bt601_avg_ssse3"},                               \
        {SRC, SSSE3, &BT709, PIXFC_BT709, true, PREFIX "_bt709_nnb_ssse3"},                                \
        {SRC, SSSE3, &BT709, PIXFC_BT709, false, PREFIX "_bt709_avg_ssse3"},                               \
        {SRC, SSE2, &FULL, 0, true, PREFIX "_full_nnb_sse2"}, {SRC, SSE2, &FULL, 0, false, PREFIX "_full_avg_sse2"}, \
        {SRC, SSE2, &BT601, PIXFC_BT601, true, PREFIX "_bt601_nnb_sse2"},                                  \
        {SRC, SSE2, &BT601, PIXFC_BT601, false, PREFIX "_bt601_avg_sse2"},                                 \
        {SRC, SSE2, &BT709, PIXFC_BT709, true, PREFIX "_bt709_nnb_sse2"},                                  \
        {SRC, SSE2, &BT709, PIXFC_BT709, false, PREFIX "_bt709_avg_sse2"},                                 \
        {SRC, PLAIN, &FULL, 0, true, PREFIX "_full_nnb"}, {SRC, PLAIN, &FULL, 0, false, PREFIX "_full_avg"}, \
        {SRC, PLAIN, &BT601, PIXFC_BT601, true, PREFIX "_bt601_nnb"},                                      \
        {SRC, PLAIN, &BT601, PIXFC_BT601, false, PREFIX "_bt601_avg"},                                     \
        {SRC, PLAIN, &BT709, PIXFC_BT709, true, PREFIX "_bt709_nnb"},                                      \
        {SRC, PLAIN, &BT709, PIXFC_BT709, false, PREFIX "_bt709_avg"}

const entry table[] = {QVK_ENTRIES(PIXFC_YUYV, "yuyv_to_bgra"), QVK_ENTRIES(PIXFC_UYVY, "uyvy_to_bgra"),
                       QVK_ENTRIES(PIXFC_V210, "v210_to_bgra")};
#undef QVK_ENTRIES
constexpr INT32 TABLE_NB = static_cast<INT32>(sizeof table / sizeof table[0]);
// Three source formats, each with 3 levels, 3 matrices and 2 resamplings: 3 * 18 = 54.
static_assert(TABLE_NB == 54);

bool cpu_has(level code)
{
    if (code == SSE2)
        return __builtin_cpu_supports("sse2");
    if (code == SSSE3)
        return __builtin_cpu_supports("ssse3");
    return true;
}

inline UINT8 clamp(INT32 s)
{
    // The shift rounds down, so a negative sum stays negative and ends at 0, while a sum of 65536
    // or more is cut to 255.
    const INT32 v = s >> 8;
    return static_cast<UINT8>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

inline void pixel(UINT8* d, INT32 y, INT32 u, INT32 v, const matrix& m)
{
    // The matrix is recognised by its address, not its values, so a copy of BT601 in a table entry
    // would take the arithmetic path below instead.
    if (&m == &BT601) {
        // Studio-range BT.601 through the program's own YUV tables.
        using namespace qvk::color;
        const INT32 ys = tab_yuv_y[y];
        d[0] = clamp(ys + tab_yuv_u_b[u]);
        d[1] = clamp(ys + tab_yuv_u_g[u] + tab_yuv_v_g[v]);
        d[2] = clamp(ys + tab_yuv_v_r[v]);
        d[3] = 255;
        return;
    }
    // Adding 128, half of 256, makes the shift in clamp round to nearest. With BT.709, luma 235
    // gives 219 * 298 + 128 = 65390, which becomes 255, and luma 16 gives 0.
    const INT32 ys = (y - m.y_offset) * m.y_scale + 128;
    // Chroma 128 is neutral: both differences are 0 and blue, green and red all equal the luma
    // term.
    const INT32 du = u - 128, dv = v - 128;
    d[0] = clamp(ys + m.u_b * du);
    d[1] = clamp(ys + m.u_g * du + m.v_g * dv);
    d[2] = clamp(ys + m.v_r * dv);
    d[3] = 255;
}

// One row of width pixels given as luma and per-pair chroma samples.
void row(const UINT8* ys, const UINT8* us, const UINT8* vs, UINT8* d, UINT32 width, const entry& e)
{
    // Relies on an even width; the granularities pixfc_create enforces (2, 6 and 16) are all even.
    const UINT32 pairs = width / 2;
    for (UINT32 p = 0; p < pairs; p++) {
        const INT32 u = us[p], v = vs[p];
        pixel(d + 8 * p, ys[2 * p], u, v, *e.m);
        INT32 u1 = u, v1 = v;
        // The second pixel of a pair lies between two chroma samples and takes their rounded
        // average: 100 and 103 give 204 >> 1 = 102. The last pair has no right neighbour, so it
        // repeats its own chroma, as nearest sampling does throughout.
        if (!e.nearest && p + 1 < pairs) {
            u1 = (u + us[p + 1] + 1) >> 1;
            v1 = (v + vs[p + 1] + 1) >> 1;
        }
        pixel(d + 8 * p + 4, ys[2 * p + 1], u1, v1, *e.m);
    }
}

void convert_rows(const pixfc_conv* c, const void* source, void* destination)
{
    const entry& e = table[c->entry];
    const UINT32 w = c->width;
    // Per-row sample buffers on the stack for usual widths.
    UINT8 stack[3 * 4096];
    // Holds three planes of w bytes each; the chroma planes fill only half of theirs.
    UINT8* buffer = w <= 4096 ? stack : static_cast<UINT8*>(std::malloc(3 * static_cast<UINT64>(w)));
    if (!buffer)
        return;
    UINT8* ys = buffer;
    UINT8* us = buffer + w;
    UINT8* vs = us + w;
    const UINT8* s = static_cast<const UINT8*>(source);
    UINT8* d = static_cast<UINT8*>(destination);
    // Source rows step by row_bytes, but destination rows are tightly packed at 4 bytes a pixel. A
    // caller with another destination stride has to convert one row per call.
    for (UINT32 r = 0; r < c->height; r++, s += c->row_bytes, d += 4 * static_cast<UINT64>(w)) {
        if (e.source == PIXFC_V210) {
            for (UINT32 g = 0; g < w / 6; g++) {
                UINT8 sample[12];
                for (INT32 k = 0; k < 4; k++) {
                    UINT32 word;
                    std::memcpy(&word, s + 16 * g + 4 * k, 4);
                    // Each 32-bit word holds three 10-bit samples from the low bits up. Dropping
                    // the two lowest bits leaves 8-bit values: 940 becomes 235.
                    for (INT32 j = 0; j < 3; j++)
                        sample[3 * k + j] = static_cast<UINT8>(((word >> (10 * j)) & 0x3FF) >> 2);
                }
                // Samples run U, Y, V, Y, so luma sits at the odd indices and U and V alternate at
                // the even ones.
                for (INT32 k = 0; k < 6; k++)
                    ys[6 * g + k] = sample[2 * k + 1];
                for (INT32 k = 0; k < 3; k++) {
                    us[3 * g + k] = sample[4 * k];
                    vs[3 * g + k] = sample[4 * k + 2];
                }
            }
        } else {
            const bool u_first = e.source == PIXFC_UYVY;
            for (UINT32 p = 0; p < w / 2; p++) {
                const UINT8* q = s + 4 * p;
                ys[2 * p] = u_first ? q[1] : q[0];
                ys[2 * p + 1] = u_first ? q[3] : q[2];
                us[p] = u_first ? q[0] : q[1];
                vs[p] = u_first ? q[2] : q[3];
            }
        }
        row(ys, us, vs, d, w, e);
    }
    if (buffer != stack)
        std::free(buffer);
}

}  // namespace

INT32 pixfc_create(pixfc_conv** out, INT32 source_format, INT32 destination_format, UINT32 width, UINT32 height,
                   UINT32 row_bytes, INT32 flags)
{
    if (!out)
        return PIXFC_NULL_OUT;
    const INT32 level_flags = flags & (PIXFC_NONSSE_ONLY | PIXFC_SSE2_ONLY | PIXFC_SSE2_SSSE3_ONLY);
    const INT32 matrix_flags = flags & (PIXFC_BT601 | PIXFC_BT709);
    const bool nearest = (flags & PIXFC_NNB_RESAMPLING) != 0;
    INT32 found = -1;
    for (INT32 i = 0; i < TABLE_NB && found < 0; i++) {
        const entry& e = table[i];
        if (e.source != source_format || destination_format != PIXFC_BGRA || e.nearest != nearest)
            continue;
        // Without a matrix flag any matrix passes, and the table order then yields full range.
        if (matrix_flags && e.matrix_flag != matrix_flags)
            continue;
        if (level_flags && !(level_flags & e.code))
            continue;
        // The CPU is consulted here only when the caller names no level, so the search falls
        // through to slower entries until one can run.
        if (!level_flags && !cpu_has(e.code))
            continue;
        found = i;
    }
    if (found < 0)
        return PIXFC_NO_CONVERSION;
    const entry& e = table[found];
    // A level the caller asked for is never replaced by a slower one; a CPU without it is
    // reported.
    if (level_flags && !cpu_has(e.code))
        return PIXFC_NO_CPU;
    // The SSE levels demand whole blocks of 16 pixels: a YUYV width of 1922 passes with plain code
    // and is refused with SSE2.
    const UINT32 granularity = e.code == PLAIN ? (e.source == PIXFC_V210 ? 6u : 2u) : 16u;
    if (width == 0 || width % granularity != 0 || (static_cast<UINT64>(width) * height) % granularity != 0)
        return PIXFC_BAD_WIDTH;
    // A v210 row is padded to 128 bytes per started 48 pixels: 1920 pixels need 40 * 128 = 5120
    // bytes. Packed 4:2:2 needs exactly 3840 for that width.
    const UINT32 needed = e.source == PIXFC_V210 ? ((width + 47) / 48) * 128 : 2 * width;
    if (row_bytes != needed)
        return PIXFC_BAD_ROW_SIZE;
    // The caller owns the result and must release it through pixfc_destroy, which pairs this
    // malloc with free.
    pixfc_conv* c = static_cast<pixfc_conv*>(std::malloc(sizeof(pixfc_conv)));
    if (!c)
        return PIXFC_NO_MEMORY;
    *c = pixfc_conv{convert_rows, source_format, destination_format, width, height, row_bytes, flags, found};
    *out = c;
    return PIXFC_OK;
}

void pixfc_destroy(pixfc_conv* converter)
{
    std::free(converter);
}

C_PCHAR pixfc_name(const pixfc_conv* converter)
{
    // The names are string literals, so the pointer outlives the converter and must not be freed.
    return converter ? table[converter->entry].name : "";
}
