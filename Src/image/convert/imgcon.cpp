// Whole-image converters to 8-bit destinations.
#include "image/convert/imgcon.h"

#include <immintrin.h>

#include <cstring>

#include "base/mem.h"
#include "base/print.h"
#include "image/convert/bitcon.h"
#include "image/convert/conv_rows.h"
#include "image/convert/img_rows.h"

namespace {

// The product is widened to 64 bits first: row 40000 at a stride of 61440 lies 2457600000 bytes
// in, past the range of INT32. With a negative stride the rows go towards lower addresses, and
// base is the row highest in memory.
inline const UINT8* row_of(const UINT8* base, INT32 stride, INT32 r)
{
    return base + static_cast<INT64>(r) * stride;
}

inline UINT8* row_of(UINT8* base, INT32 stride, INT32 r)
{
    return base + static_cast<INT64>(r) * stride;
}

// memcpy lets p have any alignment. On little-endian x86 the lowest byte of v lands at p[0], so
// the pixel constants below read from right to left: 0x7F0000FF is stored as FF 00 00 7F.
inline void put32(UINT8* p, UINT32 v)
{
    std::memcpy(p, &v, 4);
}

inline UINT32 get32(const UINT8* p)
{
    UINT32 v;
    std::memcpy(&v, p, 4);
    return v;
}

// Runs one row body over the request's rows.
template <class F>
void each_row(const UINT8* source, INT32 source_stride, UINT8* destination, INT32 destination_stride, INT32 rows,
              const F& body)
{
    // The bodies may run on several threads at once and in no fixed order, so what a body captures
    // must only be read, and a row may write nothing but its own destination row. A row count
    // below 1 runs nothing.
    conv_rows_for(rows, conv_row_bytes(source_stride, destination_stride), [&](INT32 r) {
        body(row_of(source, source_stride, r), row_of(destination, destination_stride, r));
    });
}

// RGB to RGBA, one pixel at a time (the bytes of every path).
void rgb_row_plain(const UINT8* s, UINT8* d, INT32 width, bool swap, UINT8 alpha)
{
    // The vector variants finish their rows here, so both calls must give the bytes that the
    // shuffles give; otherwise the last pixels of a row would differ from the rest.
    if (swap)
        bitcon::bgr8_to_rgba8_alpha(s, d, width, alpha);
    else
        bitcon::rgb8_to_rgba8_alpha(s, d, width, alpha);
}

// Exchanges bytes 0 and 2 of the pixels first to width - 1. Both pointers stay at the start of the
// row: first is an index and width is the end, not a count, so a caller can resume where another
// loop stopped. The three source bytes are read before the first write, so s and d may be the same
// row.
void bgr_row_bytes(const UINT8* s, UINT8* d, INT32 first, INT32 width)
{
    for (INT32 i = first; i < width; i++) {
        const UINT8 b0 = s[3 * i];
        const UINT8 b1 = s[3 * i + 1];
        const UINT8 b2 = s[3 * i + 2];
        d[3 * i] = b2;
        d[3 * i + 1] = b1;
        d[3 * i + 2] = b0;
    }
}

// Shared by r8_to_rgb8 and r8_to_rgb8_sse3, which therefore give the same bytes.
void r8_to_rgb8_rows(const UINT8* source, INT32 source_stride, UINT8* destination, INT32 destination_stride,
                     const st_img_conv& request)
{
    const UINT8* lut = request.lut;
    const INT32 width = request.width;
    each_row(source, source_stride, destination, destination_stride, request.height, [&](const UINT8* s, UINT8* d) {
        for (INT32 i = 0; i < width; i++) {
            // Here the table's value replaces the grey value in the three colour bytes; a null
            // table leaves the value as it is.
            const UINT8 t = lut ? lut[s[i]] : s[i];
            d[3 * i] = d[3 * i + 1] = d[3 * i + 2] = t;
        }
    });
}

}  // namespace

namespace imgcon {

// Copies by strides, not by a pixel width, so padding bytes up to the shorter stride travel along.
void memcpy_image(const UINT8* source, INT32 source_stride, UINT8* destination, INT32 destination_stride,
                  INT32 rows)
{
    if (rows <= 0)
        return;
    // Rows laid out alike go as one block, the padding of the last row included: both buffers must
    // hold destination_stride * rows bytes. The factors are widened first so that the product of a
    // large image does not overflow 32 bits.
    if (destination_stride > 0 && destination_stride == source_stride) {
        mem::memcpy(destination, source, static_cast<UINT64>(destination_stride) * static_cast<UINT64>(rows));
        return;
    }
    img_range range("imgcon::memcpy_image");
    const INT32 dst_abs = destination_stride < 0 ? -destination_stride : destination_stride;
    // The shorter row limits the copy: a source stride of 1920 into a destination stride of -2048
    // moves 1920 bytes a row, and the last 128 bytes of each destination row keep what they held.
    const INT32 length = source_stride < dst_abs ? source_stride : dst_abs;
    if (length <= 0)
        return;
    each_row(source, source_stride, destination, destination_stride, rows,
             [&](const UINT8* s, UINT8* d) { mem::memcpy(d, s, static_cast<UINT64>(length)); });
}

// Chooses one path for the whole image and returns true from each of them. The table is tested
// first because the SSE3 variants do not look at request.lut; tested after them, it would be
// ignored wherever the SSE3 switch is on.
bool rgb8_to_rgba8(const UINT8* source, INT32 source_stride, UINT8* destination, INT32 destination_stride,
                   st_img_conv& request)
{
    img_range range("imgcon::rgb8_to_rgba8");
    const INT32 width = request.width;
    const bool swap = request.swap_rb != 0;
    const UINT8 alpha = request.alpha;
    // With a table, request.alpha is not used: the row converters get the table in its place.
    if (request.lut) {
        const UINT8* lut = request.lut;
        each_row(source, source_stride, destination, destination_stride, request.height,
                 [&](const UINT8* s, UINT8* d) {
                     if (swap)
                         bitcon::bgr8_to_rgba8_luma_alpha(s, d, width, lut);
                     else
                         bitcon::rgb8_to_rgba8_luma_alpha(s, d, width, lut);
                 });
    } else if (img_conv_switch::sse3()) {
        // Both variants write the same bytes. The fast one can also use the AVX2 and 64-byte
        // kernels and joins rows that have no gap between them.
        if (img_conv_switch::fast())
            rgb8_to_rgba8_ssse3_fast(source, source_stride, destination, destination_stride, request);
        else
            rgb8_to_rgba8_sse3(source, source_stride, destination, destination_stride, request);
    } else if (swap) {
        each_row(source, source_stride, destination, destination_stride, request.height,
                 [&](const UINT8* s, UINT8* d) { bitcon::bgr8_to_rgba8_alpha(s, d, width, alpha); });
    } else if (img_conv_switch::fast()) {
        each_row(source, source_stride, destination, destination_stride, request.height,
                 [&](const UINT8* s, UINT8* d) { bitcon::rgba8_set_alpha(s, d, width, alpha); });
    } else {
        each_row(source, source_stride, destination, destination_stride, request.height,
                 [&](const UINT8* s, UINT8* d) { bitcon::rgb8_to_rgba8_alpha(s, d, width, alpha); });
    }
    return true;
}

// The block variants work on 16 (8 with AVX2) pixels a step and finish the
// row one pixel at a time, or run the whole row with 64-byte vectors; the
// bytes are those of the plain path.
}  // namespace imgcon

namespace {

// 16 RGB pixels (48 bytes) to 16 four-byte pixels by byte shuffles.
__attribute__((target("ssse3"))) void rgb_blocks_ssse3(const UINT8* s, UINT8* d, INT32 blocks, bool swap,
                                                      UINT8 alpha)
{
    // A shuffle index with its top bit set writes 0, which clears the fourth byte of each pixel
    // for the OR with alpha.
    const char z = static_cast<char>(0x80);
    const __m128i a = _mm_set1_epi32(static_cast<INT32>(static_cast<UINT32>(alpha) << 24));
    // The indices stop at 11: a mask makes four pixels from the low 12 bytes of its register and
    // ignores the upper 4.
    const __m128i m = swap ? _mm_setr_epi8(2, 1, 0, z, 5, 4, 3, z, 8, 7, 6, z, 11, 10, 9, z)
                           : _mm_setr_epi8(0, 1, 2, z, 3, 4, 5, z, 6, 7, 8, z, 9, 10, 11, z);
    for (INT32 b = 0; b < blocks; b++, s += 48, d += 64) {
        const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16));
        const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 32));
        const __m128i p0 = v0;
        // Brings the next groups of four pixels down to byte 0 of a register: p1 starts at source
        // byte 12, p2 at 16 + 8 = 24 and p3 at 32 + 4 = 36. The three loads cover exactly the 48
        // bytes of the block, so nothing past it is read.
        const __m128i p1 = _mm_alignr_epi8(v1, v0, 12);
        const __m128i p2 = _mm_alignr_epi8(v2, v1, 8);
        const __m128i p3 = _mm_srli_si128(v2, 4);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_or_si128(_mm_shuffle_epi8(p0, m), a));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16), _mm_or_si128(_mm_shuffle_epi8(p1, m), a));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 32), _mm_or_si128(_mm_shuffle_epi8(p2, m), a));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 48), _mm_or_si128(_mm_shuffle_epi8(p3, m), a));
    }
}

// 8 RGB pixels (24 bytes, 28 read) to 8 four-byte pixels a step (AVX2):
// the low lane loads bytes 0-15, the high lane bytes 12-27, each shuffled
// into four pixels (one byte shuffle a step: the loads place the lanes), two
// steps a turn with the prefetch of the streams. Stops while 8 bytes past
// the block remain in the row; gives the pixels done.
__attribute__((target("avx2"))) inline void rgb_step_avx2(const UINT8* s, UINT8* d, __m256i mask, __m256i a)
{
    // The first argument fills the high lane. The byte shuffle cannot move bytes from one lane to
    // the other, so pixels 4 to 7 must already start at byte 0 of their own lane.
    const __m256i v =
        _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(s + 12), reinterpret_cast<const __m128i*>(s));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), _mm256_or_si256(_mm256_shuffle_epi8(v, mask), a));
}

__attribute__((target("avx2"))) INT32 rgb_blocks_avx2(const UINT8* s, UINT8* d, INT32 width, bool swap,
                                                      UINT8 alpha)
{
    const char z = static_cast<char>(0x80);
    const __m256i a = _mm256_set1_epi32(static_cast<INT32>(static_cast<UINT32>(alpha) << 24));
    const __m128i m = swap ? _mm_setr_epi8(2, 1, 0, z, 5, 4, 3, z, 8, 7, 6, z, 11, 10, 9, z)
                           : _mm_setr_epi8(0, 1, 2, z, 3, 4, 5, z, 6, 7, 8, z, 9, 10, 11, z);
    const __m256i mask = _mm256_broadcastsi128_si256(m);
    INT32 i = 0;
    // The second step of a turn reads 4 bytes past its last pixel; the 8 in the test keeps that
    // read inside the row. Width 100 leaves this loop at i = 96. Width 16 does not enter it, since
    // 56 > 48, and the next loop converts 8 of the 16 pixels.
    for (; 3 * (i + 16) + 8 <= 3 * width; i += 16) {
        // A turn reads 48 bytes and writes 64, the size of a cache line, so one prefetch a stream
        // keeps pace with it.
        conv_ahead_read(s + 3 * i);
        conv_ahead_write(d + 4 * i);
        rgb_step_avx2(s + 3 * i, d + 4 * i, mask, a);
        rgb_step_avx2(s + 3 * i + 24, d + 4 * i + 32, mask, a);
    }
    for (; 3 * (i + 8) + 8 <= 3 * width; i += 8)
        rgb_step_avx2(s + 3 * i, d + 4 * i, mask, a);
    // The caller has to write the pixels from here to width, up to 10 of them.
    return i;
}

// Byte picks of the 64-byte kernel below, made at compile time: pick[k]
// takes output vector k of a 64-pixel step (pixels 16k to 16k + 15) from
// the 128 bytes of the source vector pair it reads; alpha bytes pick 0 and
// are masked off.
struct rgb_wide_picks {
    // The first index is the red/blue exchange, the second the output vector. The aligned loads in
    // rgb_row_avx512 depend on the 64-byte alignment and would fault without it.
    alignas(64) UINT8 pick[2][4][64];
};
constexpr rgb_wide_picks make_rgb_wide_picks()
{
    rgb_wide_picks t{};
    // Source byte at which the vector pair of output k begins: v0 with v1 for k = 0 and 1, v1 with
    // v2 for k = 2, v2 with itself for k = 3. These numbers must match the operands of the four
    // permutations in rgb_row_avx512.
    constexpr INT32 pair_base[4] = {0, 0, 64, 128};
    for (INT32 swap = 0; swap < 2; swap++)
        for (INT32 k = 0; k < 4; k++)
            for (INT32 j = 0; j < 64; j++) {
                const INT32 c = j % 4;
                // For k = 2, j = 5 this is pixel 33, colour byte 1, so source byte 100; less the
                // base of 64 the pick is 36, which is byte 36 of v1. With the exchange, j = 4
                // takes source byte 101 in place of 99.
                const INT32 byte = 3 * (16 * k + j / 4) + (swap ? 2 - c : c);
                t.pick[swap][k][j] = c == 3 ? 0 : static_cast<UINT8>(byte - pair_base[k]);
            }
    return t;
}
constexpr rgb_wide_picks rgb_wide = make_rgb_wide_picks();

// The whole row with 64-byte vectors (AVX-512 BW and VBMI): 64 pixels a step
// from three 64-byte loads, one two-source byte permutation per 64 output
// bytes, the three source and four destination lines of a step prefetched
// ahead; the last pixels (fewer than 64) 16 at a time with masked loads and
// stores, which touch no byte outside the row.
template <bool SWAP>
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void rgb_row_avx512(const UINT8* s, UINT8* d, INT32 width,
                                                                           UINT8 alpha)
{
    const __m512i p0 = _mm512_load_si512(rgb_wide.pick[SWAP][0]);
    const __m512i p1 = _mm512_load_si512(rgb_wide.pick[SWAP][1]);
    const __m512i p2 = _mm512_load_si512(rgb_wide.pick[SWAP][2]);
    const __m512i p3 = _mm512_load_si512(rgb_wide.pick[SWAP][3]);
    const __m512i a = _mm512_set1_epi32(static_cast<INT32>(static_cast<UINT32>(alpha) << 24));
    // Keeps three bytes in four (0x7 is binary 0111), so the alpha byte comes out as 0 whatever
    // its pick selects, ready for the OR.
    const __mmask64 colour = 0x7777777777777777ull;
    INT32 i = 0;
    // Width 100 takes one step here and leaves 36 pixels to the loop below, which does them as 16,
    // 16 and 4.
    for (; i + 64 <= width; i += 64, s += 192, d += 256) {
        conv_ahead_read(s);
        conv_ahead_read(s + 64);
        conv_ahead_read(s + 128);
        conv_ahead_write(d);
        conv_ahead_write(d + 64);
        conv_ahead_write(d + 128);
        conv_ahead_write(d + 192);
        const __m512i v0 = _mm512_loadu_si512(s);
        const __m512i v1 = _mm512_loadu_si512(s + 64);
        const __m512i v2 = _mm512_loadu_si512(s + 128);
        _mm512_storeu_si512(d, _mm512_or_si512(_mm512_maskz_permutex2var_epi8(colour, v0, p0, v1), a));
        _mm512_storeu_si512(d + 64, _mm512_or_si512(_mm512_maskz_permutex2var_epi8(colour, v0, p1, v1), a));
        _mm512_storeu_si512(d + 128, _mm512_or_si512(_mm512_maskz_permutex2var_epi8(colour, v1, p2, v2), a));
        // The picks of p3 lie between 16 and 63, inside the first operand, so v2 can stand in both
        // places and no load past source byte 191 is needed.
        _mm512_storeu_si512(d + 192, _mm512_or_si512(_mm512_maskz_permutex2var_epi8(colour, v2, p3, v2), a));
    }
    for (; i < width; i += 16, s += 48, d += 64) {
        const INT32 n = width - i < 16 ? width - i : 16;
        // n is 1 to 16, so both shift counts stay between 0 and 61; a shift by 64 would be
        // undefined. Five pixels give 15 source bits and 20 destination bits.
        const __mmask64 in = ~0ull >> (64 - 3 * n);
        const __mmask64 out = ~0ull >> (64 - 4 * n);
        const __m512i v = _mm512_maskz_loadu_epi8(in, s);
        // p0 fits here as well: its picks cover bytes 0 to 47, the 16 pixels of one load. Pixels
        // past the row come out wrong in the register, but the out mask keeps them from being
        // stored.
        _mm512_mask_storeu_epi8(d, out, _mm512_or_si512(_mm512_maskz_permutexvar_epi8(colour, p0, v), a));
    }
}

}  // namespace

namespace imgcon {

void rgb8_to_rgba8_sse3(const UINT8* source, INT32 source_stride, UINT8* destination, INT32 destination_stride,
                        const st_img_conv& request)
{
    img_range range("imgcon::rgb8_to_rgba8_sse3");
    const INT32 width = request.width;
    const bool swap = request.swap_rb != 0;
    const UINT8 alpha = request.alpha;
    // The SSE3 switch that leads here says nothing about SSSE3, which the byte shuffle needs, so
    // simd() is asked too. At scalar the count is 0 and the plain loop does the whole row;
    // otherwise a width of 100 gives 6 blocks, which are 96 pixels.
    const INT32 blocks = img_conv_switch::simd() == img_conv_switch::simd_width::scalar ? 0 : (3 * width) / 48;
    each_row(source, source_stride, destination, destination_stride, request.height, [&](const UINT8* s, UINT8* d) {
        rgb_blocks_ssse3(s, d, blocks, swap, alpha);
        // Takes up the row after the blocks, 48 source bytes and 64 destination bytes further on
        // for each of them.
        rgb_row_plain(s + 48 * blocks, d + 64 * blocks, width - 16 * blocks, swap, alpha);
    });
}

void rgb8_to_rgba8_ssse3_fast(const UINT8* source, INT32 source_stride, UINT8* destination,
                              INT32 destination_stride, const st_img_conv& request)
{
    img_range range("imgcon::rgb8_to_rgba8_ssse3_fast");
    const INT32 width = request.width;
    const bool swap = request.swap_rb != 0;
    const UINT8 alpha = request.alpha;
    // The switches are read without a lock, so both are taken once, before the rows start: a
    // change during the call cannot send rows of one image down different paths.
    const img_conv_switch::simd_width simd = img_conv_switch::simd();
    const bool wide = img_conv_switch::avx512_bytes();
    // The tight row sizes, 3 and 4 bytes a pixel, let rows be joined: at width 640 with strides
    // 1920 and 2560 a call of the body gets several rows as one, and n is a multiple of 640. The
    // body must therefore count with n, not with width. Joining is allowed because a pixel depends
    // on its own three bytes alone.
    conv_runs_for(source, source_stride, 3 * static_cast<INT64>(width), destination, destination_stride,
                  4 * static_cast<INT64>(width), request.height, width, [&](const UINT8* s, UINT8* d, INT32 n) {
        // Tested before AVX2, because avx512_bytes() is true only while simd() gives avx2; in the
        // other order this branch would not be reached.
        if (wide) {
            swap ? rgb_row_avx512<true>(s, d, n, alpha) : rgb_row_avx512<false>(s, d, n, alpha);
            return;
        }
        if (simd == img_conv_switch::simd_width::avx2) {
            const INT32 done = rgb_blocks_avx2(s, d, n, swap, alpha);
            rgb_row_plain(s + 3 * done, d + 4 * done, n - done, swap, alpha);
            return;
        }
        // Counts in units of 32 pixels, two blocks of 16 each: n = 50 gives 1, so 32 pixels go
        // through the shuffles and 18 through the plain loop.
        const INT32 blocks = simd == img_conv_switch::simd_width::scalar ? 0 : (3 * n) / 96;
        rgb_blocks_ssse3(s, d, 2 * blocks, swap, alpha);
        rgb_row_plain(s + 96 * blocks, d + 128 * blocks, n - 32 * blocks, swap, alpha);
    });
}

// The exchange is unconditional: the request supplies width and height, and its swap_rb is not
// looked at. Since exchanging twice restores the bytes, the routine serves RGB to BGR just as
// well.
void bgr8_to_rgb8(const UINT8* source, INT32 source_stride, UINT8* destination, INT32 destination_stride,
                  const st_img_conv& request)
{
    img_range range("imgcon::bgr8_to_rgb8");
    const INT32 width = request.width;
    each_row(source, source_stride, destination, destination_stride, request.height,
             [&](const UINT8* s, UINT8* d) { bgr_row_bytes(s, d, 0, width); });
}

void bgr8_to_rgb8_fast(const UINT8* source, INT32 source_stride, UINT8* destination, INT32 destination_stride,
                       const st_img_conv& request)
{
    img_range range("imgcon::bgr8_to_rgb8_fast");
    const INT32 width = request.width;
    each_row(source, source_stride, destination, destination_stride, request.height, [&](const UINT8* s, UINT8* d) {
        // A negative width would become a huge unsigned byte count in the next step.
        if (width <= 0)
            return;
        const UINT32 bytes = 3u * static_cast<UINT32>(width);
        INT32 done = 0;
        // A row of one pixel has 3 bytes, too few for a word, and goes wholly to the byte loop.
        if (bytes >= 4) {
            // Each word move writes one byte of the next pixel, which the
            // next move writes again; the last pixel goes byte by byte, so no
            // word passes the end of the row.
            const INT32 n = static_cast<INT32>((bytes - 4) / 3 + 1);
            // n works out to width - 1: width 4 has 12 bytes, and 8 / 3 + 1 is 3.
            for (INT32 i = 0; i < n; i++) {
                const UINT32 w = get32(s + 3 * i);
                // Exchanges bytes 0 and 2 and keeps bytes 1 and 3: 0x44332211 becomes 0x44112233.
                // The mask after the left shift removes byte 1, which would otherwise be mixed
                // into byte 3.
                put32(d + 3 * i, ((w << 16) & 0xFFFFFF) | ((w >> 16) & 0xFF) | (w & 0xFF00FF00u));
            }
            done = n;
        }
        bgr_row_bytes(s, d, done, width);
    });
}

void bgr8_to_rgb8_sse3(const UINT8* source, INT32 source_stride, UINT8* destination, INT32 destination_stride,
                       const st_img_conv& request)
{
    img_range range("imgcon::bgr8_to_rgb8_sse3");
    const INT32 width = request.width;
    const INT32 blocks = width / 16;
    each_row(source, source_stride, destination, destination_stride, request.height, [&](const UINT8* s, UINT8* d) {
        // Both calls run the same byte loop and meet at the last multiple of 16, so the result is
        // that of bgr8_to_rgb8: width 37 does pixels 0 to 31, then 32 to 36.
        bgr_row_bytes(s, d, 0, 16 * blocks);
        bgr_row_bytes(s, d, 16 * blocks, width);
    });
}

bool r16_to_rgba8(const UINT8* source, INT32 source_stride, UINT8* destination, INT32 destination_stride,
                  const st_img_conv& request)
{
    img_range range("imgcon::r16_to_rgba8");
    const INT32 width = request.width;
    const FLOAT32 low = request.grey_low;
    const FLOAT32 high = request.grey_high;
    const UINT8 alpha = request.alpha;
    if (img_conv_switch::fast()) {
        each_row(source, source_stride, destination, destination_stride, request.height,
                 [&](const UINT8* s, UINT8* d) { bitcon::r16_to_rgba8_fast(s, d, width, low, high, alpha); });
        return true;
    }
    each_row(source, source_stride, destination, destination_stride, request.height, [&](const UINT8* s, UINT8* d) {
        // Scales the window from 0..1 to 0..65279. That is 0xFEFF, the last value below the range
        // that gives pixel 0 further down.
        const UINT32 low_t = static_cast<UINT32>(static_cast<INT64>(low * 65279.0f));
        const UINT32 high_t = static_cast<UINT32>(static_cast<INT64>(high * 65279.0f));
        const FLOAT32 diff = high - low;
        // An empty window has no slope, and diff != diff is true for NaN alone; both take 0 rather
        // than convert an infinity or a NaN to an integer, which is undefined. For the full window
        // the scale is 65536, and the largest product, below 65279 * 65536, still fits 32 bits.
        const UINT32 scale = (low == high || diff != diff)
                                 ? 0
                                 : static_cast<UINT32>(static_cast<INT64>(65536.0 / static_cast<double>(diff)));
        const UINT32 a = static_cast<UINT32>(alpha) << 24;
        for (INT32 i = 0; i < width; i++) {
            UINT16 v;
            std::memcpy(&v, s + 2 * i, 2);
            UINT32 pixel;
            // This test comes first, or these values would pass v >= high_t and take its colour.
            // Values at or below low_t become the bytes FF 00 00 7F, those at or above high_t 00
            // FF 00 7F; request.alpha applies strictly between the limits. With the full window,
            // 32768 gives 32768 * 65536 >> 24 = 128, which the factor 0x010101 repeats in the
            // three colour bytes.
            if (v >= 0xFF00)
                pixel = 0;
            else if (v <= low_t)
                pixel = 0x7F0000FFu;
            else if (v >= high_t)
                pixel = 0x7F00FF00u;
            else
                pixel = a | ((((static_cast<UINT32>(v) - low_t) * scale) >> 24) * 0x010101u);
            put32(d + 4 * i, pixel);
        }
    });
    return true;
}

bool disp16_to_rgba8(const UINT8* source, INT32 source_stride, UINT8* destination, INT32 destination_stride,
                     const st_img_conv& request)
{
    img_range range("imgcon::disp16_to_rgba8");
    const INT32 width = request.width;
    each_row(source, source_stride, destination, destination_stride, request.height, [&](const UINT8* s, UINT8* d) {
        bitcon::r16_to_r8_range(s, d, width, request.disp_low, request.disp_high, request.alpha);
    });
    return true;
}

bool r8_to_rgba8(const UINT8* source, INT32 source_stride, UINT8* destination, INT32 destination_stride,
                 const st_img_conv& request)
{
    img_range range("imgcon::r8_to_rgba8");
    const INT32 width = request.width;
    const UINT8 alpha = request.alpha;
    // The table has precedence over the fast switch, and request.alpha is handed on only where
    // there is no table. The choice is made once an image, outside the row loops.
    if (request.lut) {
        const UINT8* lut = request.lut;
        each_row(source, source_stride, destination, destination_stride, request.height,
                 [&](const UINT8* s, UINT8* d) { bitcon::r8_to_rgba8_lut(s, d, width, lut); });
    } else if (img_conv_switch::fast()) {
        each_row(source, source_stride, destination, destination_stride, request.height,
                 [&](const UINT8* s, UINT8* d) { bitcon::r8_to_rgba8_fast(s, d, width, alpha); });
    } else {
        each_row(source, source_stride, destination, destination_stride, request.height,
                 [&](const UINT8* s, UINT8* d) { bitcon::r8_to_rgba8_slow(s, d, width, alpha); });
    }
    return true;
}

void r8_to_rgb8(const UINT8* source, INT32 source_stride, UINT8* destination, INT32 destination_stride,
                const st_img_conv& request)
{
    img_range range("imgcon::r8_to_rgb8");
    r8_to_rgb8_rows(source, source_stride, destination, destination_stride, request);
}

void r8_to_rgb8_sse3(const UINT8* source, INT32 source_stride, UINT8* destination, INT32 destination_stride,
                     const st_img_conv& request)
{
    img_range range("imgcon::r8_to_rgb8_sse3");
    r8_to_rgb8_rows(source, source_stride, destination, destination_stride, request);
}

void binary_to_r8(const UINT8* source, INT32 source_stride, UINT8* destination, INT32 destination_stride,
                  const st_img_conv& request)
{
    img_range range("imgcon::binary_to_r8");
    const INT32 width = request.width;
    const INT32 full = width / 8;
    const INT32 rest = width % 8;
    each_row(source, source_stride, destination, destination_stride, request.height, [&](const UINT8* s, UINT8* d) {
        // The highest bit is the leftmost pixel: 0xA0 gives FF 00 FF 00 00 00 00 00.
        for (INT32 b = 0; b < full; b++)
            for (INT32 k = 0; k < 8; k++)
                d[8 * b + k] = (s[b] & (0x80 >> k)) ? 0xFF : 0x00;
        // Width 11 takes the top 3 bits of the second byte. When width is a multiple of 8, rest is
        // 0 and s[full], which may lie past the end of the row, is not read.
        for (INT32 k = 0; k < rest; k++)
            d[8 * full + k] = (s[full] & (0x80 >> k)) ? 0xFF : 0x00;
    });
}

// The result tells paths apart and is no sign of failure: false comes from the straight copy, the
// SSE2 exchange and the plain exchange, where neither a table nor a forced alpha is in play; the
// table, SSE3 and forced-alpha paths give true.
bool bgra8_to_rgba8(const UINT8* source, INT32 source_stride, UINT8* destination, INT32 destination_stride,
                    st_img_conv& request)
{
    img_range range("imgcon::bgra8_to_rgba8");
    const INT32 width = request.width;
    const bool swap = request.swap_rb != 0;
    if (request.lut) {
        const UINT8* lut = request.lut;
        each_row(source, source_stride, destination, destination_stride, request.height,
                 [&](const UINT8* s, UINT8* d) {
                     for (INT32 i = 0; i < width; i++) {
                         const UINT8* p = s + 4 * i;
                         UINT8* q = d + 4 * i;
                         // Read into locals before the first store, so the exchange also holds
                         // when source and destination are the same row.
                         const UINT8 p0 = p[0], p1 = p[1], p2 = p[2];
                         q[0] = swap ? p2 : p0;
                         q[1] = p1;
                         q[2] = swap ? p0 : p2;
                         // Alpha is looked up by the middle colour byte, which the exchange leaves
                         // in place, so swap_rb does not alter it. force_alpha and alpha have no
                         // effect when a table is given.
                         q[3] = lut[p1];
                     }
                 });
        return true;
    }
    // With no byte to change, rows are copied by their strides; request.width is not consulted,
    // and the source's alpha stays.
    if (!swap && !request.force_alpha) {
        memcpy_image(source, source_stride, destination, destination_stride, request.height);
        return false;
    }
    if (img_conv_switch::sse3()) {
        if (img_conv_switch::fast())
            rgba8_to_rgba8_sse3_fast(source, source_stride, destination, destination_stride, request);
        else
            rgba8_to_rgba8_sse3(source, source_stride, destination, destination_stride, request);
        return true;
    }
    // Reached with the SSE3 switch off. A forced alpha is kept out of this branch and handled by
    // the loop below.
    if (swap && !request.force_alpha && img_conv_switch::sse2()) {
        bgra8_to_rgba8_sse2(source, source_stride, destination, destination_stride, request);
        return false;
    }
    if (request.force_alpha) {
        // Without the shuffle variant the pixels are still copied (never a
        // stale frame), exchanged as asked, with the request's alpha.
        // Exchange as asked and the request's alpha in every pixel.
        const UINT32 a = static_cast<UINT32>(request.alpha) << 24;
        each_row(source, source_stride, destination, destination_stride, request.height,
                 [&](const UINT8* s, UINT8* d) {
                     for (INT32 i = 0; i < width; i++) {
                         UINT32 p = get32(s + 4 * i);
                         // Both forms leave the top byte 0 for the OR with a. With an alpha of
                         // 255, 0x44332211 becomes 0xFF112233 with the exchange and 0xFF332211
                         // without it.
                         if (swap)
                             p = (p & 0x0000FF00u) | ((p >> 16) & 0xFF) | ((p & 0xFF) << 16);
                         else
                             p &= 0x00FFFFFFu;
                         put32(d + 4 * i, p | a);
                     }
                 });
        return true;
    }
    // The plain exchange has a range of its own inside the routine's.
    img_range exchange_range("imgcon::bgra8_to_rgba8");
    // By now swap is set and no alpha is forced, as the other combinations have returned above;
    // that is why the exchange is made without testing swap again.
    each_row(source, source_stride, destination, destination_stride, request.height,
             [&](const UINT8* s, UINT8* d) { bitcon::rgba8_swap_rb(s, d, width); });
    return false;
}

// Tries the SSE3, SSE2 and fast switches in that order and falls back to the loop here. The
// profiling range opens after these tests, so the range of rgba8_to_r8_fast is not nested in a
// second one.
void rgba8_to_r8(const UINT8* source, INT32 source_stride, UINT8* destination, INT32 destination_stride,
                 const st_img_conv& request)
{
    if (img_conv_switch::sse3()) {
        if (img_conv_switch::fast())
            rgba8_to_r8_sse3_fast(source, source_stride, destination, destination_stride, request);
        else
            rgba8_to_r8_sse3(source, source_stride, destination, destination_stride, request);
        return;
    }
    if (img_conv_switch::sse2()) {
        rgba8_to_r8_sse2(source, source_stride, destination, destination_stride, request);
        return;
    }
    if (img_conv_switch::fast()) {
        rgba8_to_r8_fast(source, source_stride, destination, destination_stride, 4, request);
        return;
    }
    img_range range("imgcon::rgba8_to_r8");
    const INT32 width = request.width;
    // The red/blue exchange is made by trading the outer weights, not by moving bytes. The weights
    // sum to 256, so white gives 255 * 256 >> 8 = 255 and the result needs no clamp.
    const UINT32 w0 = request.swap_rb ? 19 : 54;
    const UINT32 w2 = request.swap_rb ? 54 : 19;
    each_row(source, source_stride, destination, destination_stride, request.height, [&](const UINT8* s, UINT8* d) {
        for (INT32 i = 0; i < width; i++)
            d[i] = static_cast<UINT8>((w0 * s[4 * i] + 183 * s[4 * i + 1] + w2 * s[4 * i + 2]) >> 8);
    });
}

// Reads the first three bytes at each step of bytes_per_pixel, so it serves 3-byte pixels as well
// as 4-byte ones. Its weights are not those of the plain loop in rgba8_to_r8: a pixel with 255 in
// byte 0 and 0 in the others gives 76 here and 53 there, so the fast switch changes the grey
// values, not just the speed.
void rgba8_to_r8_fast(const UINT8* source, INT32 source_stride, UINT8* destination, INT32 destination_stride,
                      UINT32 bytes_per_pixel, const st_img_conv& request)
{
    img_range range("imgcon::rgba8_to_r8_fast");
    const INT32 width = request.width;
    const UINT32 w0 = request.swap_rb ? 3735 : 9797;
    const UINT32 w2 = request.swap_rb ? 9797 : 3735;
    const UINT32 step = bytes_per_pixel;
    each_row(source, source_stride, destination, destination_stride, request.height, [&](const UINT8* s, UINT8* d) {
        for (INT32 i = 0; i < width; i++) {
            const UINT8* p = s + step * static_cast<UINT32>(i);
            // Fixed point with 15 fraction bits; adding 16384, one half, rounds to nearest where
            // the plain loop truncates. The weights sum to 32766, and white still reaches 255:
            // 8371714 >> 15.
            const UINT32 g = (w0 * p[0] + 19234 * p[1] + w2 * p[2] + 16384) >> 15;
            d[i] = static_cast<UINT8>(g > 255 ? 255 : g);
        }
    });
}

void rgba8_to_rgb8(const UINT8* source, INT32 source_stride, UINT8* destination, INT32 destination_stride,
                   const st_img_conv& request)
{
    img_range range("imgcon::rgba8_to_rgb8");
    const INT32 width = request.width;
    const bool swap = request.swap_rb != 0;
    each_row(source, source_stride, destination, destination_stride, request.height, [&](const UINT8* s, UINT8* d) {
        for (INT32 i = 0; i < width; i++) {
            // With swap set, source byte 0 is read last, after d[3 * i] has been written. Source
            // and destination must therefore not share memory, unlike in bgr_row_bytes, which
            // loads the pixel first. The source's alpha byte is dropped.
            d[3 * i] = swap ? s[4 * i + 2] : s[4 * i];
            d[3 * i + 1] = s[4 * i + 1];
            d[3 * i + 2] = swap ? s[4 * i] : s[4 * i + 2];
        }
    });
}

}  // namespace imgcon
