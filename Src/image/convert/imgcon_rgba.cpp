// Whole-image converters of four-byte 8-bit sources (grey, copies with
// exchange or forced alpha, RGB packing) and of the v210, I420 and packed
// 4:2:2 YUV sources. Rows run through the image row loops; the request and
// the switches are only read; each row body writes its own destination row.
#include <immintrin.h>

#include <cstring>

#include "base/print.h"
#include "image/convert/bitcon.h"
#include "image/convert/imgcon.h"
#include "image/convert/conv_rows.h"
#include "image/convert/img_rows.h"
#include "object/cpu.h"

namespace {

// Turns a row index into the two row start pointers and hands them to body. The index is widened
// to 64 bits before the multiplication, so a tall image with a long stride does not overflow 32
// bits. The bodies passed in below only read what they capture, so none of them depends on the
// order of the rows.
template <class F>
void each_row(const UINT8* source, INT32 source_stride, UINT8* destination, INT32 destination_stride, INT32 rows,
              const F& body)
{
    conv_rows_for(rows, conv_row_bytes(source_stride, destination_stride), [&](INT32 r) {
        body(source + static_cast<INT64>(r) * source_stride, destination + static_cast<INT64>(r) * destination_stride);
    });
}

// Tests the low four address bits: an address ending in 0x8 leaves 8 and fails. The aligned loads
// and the streaming stores below fault on such an address, so this has to be asked before they are
// chosen.
inline bool aligned16(const void* p)
{
    return (reinterpret_cast<UINT64>(p) & 15) == 0;
}

// The fast grey of one pixel (15-bit weights, rounding).
inline UINT8 grey15(const UINT8* p, UINT32 w0, UINT32 w2)
{
    // The three weights sum to 32766, just under 1 << 15, and 16384 is half a unit for rounding.
    // White gives 255 * 32766 + 16384 = 8371714, shifted down to 255; a pixel of 255, 0, 0 with w0
    // = 9797 gives 76.
    const UINT32 g = (w0 * p[0] + 19234 * p[1] + w2 * p[2] + 16384) >> 15;
    return static_cast<UINT8>(g > 255 ? 255 : g);
}

inline UINT8 grey7(const UINT8* p, UINT32 w0, UINT32 w2)
{
    // The weights sum to 127, not 128, so white gives 255 * 127 + 64 = 32449 and comes out as 253,
    // where grey15 gives 255. The same bound keeps the vector versions inside signed 16-bit lanes.
    const UINT32 g = (w0 * p[0] + 75 * p[1] + w2 * p[2] + 64) >> 7;
    return static_cast<UINT8>(g > 255 ? 255 : g);
}

// Four pixels to four grey bytes with 15-bit weights (SSE2).
void grey15_row(const UINT8* s, UINT8* d, INT32 width, bool swap)
{
    // The swap moves the larger outer weight from byte 0 to byte 2; the pixel bytes themselves are
    // never reordered.
    const UINT32 w0 = swap ? 3735 : 9797;
    const UINT32 w2 = swap ? 9797 : 3735;
    // Laid out for the pairwise multiply-add on 16-bit lanes: bytes 0 and 1 form one 32-bit sum,
    // bytes 2 and 3 the other. The zero weight drops the fourth byte, and 19234 still fits a
    // signed 16-bit lane.
    const __m128i weights = _mm_set_epi16(0, static_cast<short>(w2), 19234, static_cast<short>(w0), 0,
                                          static_cast<short>(w2), 19234, static_cast<short>(w0));
    const __m128i zero = _mm_setzero_si128();
    const __m128i round = _mm_set1_epi32(16384);
    // Whole blocks of four pixels. A width of 10 gives 2 steps and leaves pixels 8 and 9 to the
    // loop at the end.
    const INT32 steps = (width * 4) / 16;
    // Only selects the aligned load. Testing the row start is enough, since each step advances by
    // exactly 16 bytes; the destination needs no alignment.
    const bool stream = aligned16(s);
    for (INT32 k = 0; k < steps; k++) {
        const __m128i* src = reinterpret_cast<const __m128i*>(s + 16 * k);
        const __m128i v = stream ? _mm_load_si128(src) : _mm_loadu_si128(src);
        const __m128i lo = _mm_madd_epi16(_mm_unpacklo_epi8(v, zero), weights);
        const __m128i hi = _mm_madd_epi16(_mm_unpackhi_epi8(v, zero), weights);
        // lo and hi hold two partial sums for each pixel, side by side. The two shuffles gather
        // the first halves of pixels 0-3 and the second halves, so one addition finishes all four.
        // The float casts only reinterpret the bits.
        const __m128 even = _mm_shuffle_ps(_mm_castsi128_ps(lo), _mm_castsi128_ps(hi), _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 odd = _mm_shuffle_ps(_mm_castsi128_ps(lo), _mm_castsi128_ps(hi), _MM_SHUFFLE(3, 1, 3, 1));
        __m128i sum = _mm_add_epi32(_mm_castps_si128(even), _mm_castps_si128(odd));
        sum = _mm_srli_epi32(_mm_add_epi32(sum, round), 15);
        // Narrows 32 to 16 to 8 bits with saturation, which leaves the four greys in the lowest 32
        // bits. Copying just those 4 bytes works at any destination alignment and never writes
        // past the row.
        const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(sum, zero), zero);
        const INT32 four = _mm_cvtsi128_si32(packed);
        std::memcpy(d + 4 * k, &four, 4);
    }
    // Zero to three pixels remain, computed with the same weights and rounding as the blocks, so a
    // pixel's grey does not depend on its position in the row.
    for (INT32 i = 4 * steps; i < width; i++)
        d[i] = grey15(s + 4 * i, w0, w2);
}

// 32 pixels to 32 grey bytes a step with the 7-bit weights (AVX2); gives
// the pixels done.
__attribute__((target("avx2"))) INT32 grey7_blocks_avx2(const UINT8* s, UINT8* d, INT32 width, __m128i weights)
{
    const __m256i w = _mm256_broadcastsi128_si256(weights);
    const __m256i round = _mm256_set1_epi16(64);
    // The horizontal add and the pack work inside each 128-bit lane, so after packing the groups
    // of four pixels start at 0, 8, 16, 24 and then 4, 12, 20, 28. Taking the 32-bit groups in the
    // order 0, 4, 1, 5, 2, 6, 3, 7 restores the pixel order.
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    INT32 i = 0;
    for (; i + 32 <= width; i += 32) {
        // A step consumes 128 source bytes but writes only 32, hence two read-ahead calls, 64
        // bytes apart, for one on the destination.
        conv_ahead_read(s + 4 * i);
        conv_ahead_read(s + 4 * i + 64);
        conv_ahead_write(d + i);
        const __m256i* src = reinterpret_cast<const __m256i*>(s + 4 * i);
        const __m256i m0 = _mm256_maddubs_epi16(_mm256_loadu_si256(src), w);
        const __m256i m1 = _mm256_maddubs_epi16(_mm256_loadu_si256(src + 1), w);
        const __m256i m2 = _mm256_maddubs_epi16(_mm256_loadu_si256(src + 2), w);
        const __m256i m3 = _mm256_maddubs_epi16(_mm256_loadu_si256(src + 3), w);
        // Per lane: pixels 0-3 of m0, of m1 (then of m2, of m3).
        const __m256i s01 = _mm256_srli_epi16(_mm256_add_epi16(_mm256_hadd_epi16(m0, m1), round), 7);
        const __m256i s23 = _mm256_srli_epi16(_mm256_add_epi16(_mm256_hadd_epi16(m2, m3), round), 7);
        const __m256i packed = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(s01, s23), order);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), packed);
    }
    // A multiple of 32, or 0 for a short row. The caller divides it by 4 to go on in four-pixel
    // steps, so it must stay a multiple of 4.
    return i;
}

// 4 pixels a step (SSSE3) from the first pixel on; the widest blocks first
// by the vector width, the rest one pixel at a time.
__attribute__((target("ssse3"))) void grey7_row(const UINT8* s, UINT8* d, INT32 width, bool swap,
                                                img_conv_switch::simd_width simd)
{
    const UINT32 w0 = swap ? 14 : 38;
    const UINT32 w2 = swap ? 38 : 14;
    // One weight byte for each pixel byte, lowest first: 38, 75, 14, 0 make 0x000E4B26. The
    // multiply-add takes these as signed bytes, so no weight may exceed 127.
    const __m128i weights = _mm_set1_epi32(static_cast<INT32>(w0 | (75u << 8) | (w2 << 16)));
    const __m128i round = _mm_set1_epi16(64);
    const __m128i zero = _mm_setzero_si128();
    INT32 first = 0;
    // The AVX2 helper is entered only for this width, because its instructions fault on a
    // processor without them. For the other widths first stays 0.
    if (simd == img_conv_switch::simd_width::avx2)
        first = grey7_blocks_avx2(s, d, width, weights);
    // With scalar, first is 0, so steps is 0 and the last loop does the whole row. With AVX2 and a
    // width of 70, the helper does 64 pixels, step 16 does pixels 64-67, and the last loop does 68
    // and 69.
    const INT32 steps = simd == img_conv_switch::simd_width::scalar ? first / 4 : width / 4;
    for (INT32 k = first / 4; k < steps; k++) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16 * k));
        // The multiply-add leaves two 16-bit sums per pixel and the horizontal add joins them. The
        // total is at most 32385, and 32449 with the rounding, so nothing saturates or turns
        // negative.
        __m128i sum = _mm_hadd_epi16(_mm_maddubs_epi16(v, weights), zero);
        sum = _mm_srli_epi16(_mm_add_epi16(sum, round), 7);
        const INT32 four = _mm_cvtsi128_si32(_mm_packus_epi16(sum, zero));
        std::memcpy(d + 4 * k, &four, 4);
    }
    for (INT32 i = 4 * steps; i < width; i++)
        d[i] = grey7(s + 4 * i, w0, w2);
}

// One pixel of the four-byte copies.
inline void copy_pixel(const UINT8* p, UINT8* q, bool swap, bool force, UINT8 alpha)
{
    // All four bytes are read before the first write, so the exchange also holds when p and q are
    // the same pixel.
    const UINT8 p0 = p[0], p1 = p[1], p2 = p[2], p3 = p[3];
    q[0] = swap ? p2 : p0;
    q[1] = p1;
    q[2] = swap ? p0 : p2;
    q[3] = force ? alpha : p3;
}

// The same byte shuffle over whole 32-byte blocks, two a step; gives the
// bytes done. FORCE: the alpha bytes are or-ed in.
template <bool FORCE>
__attribute__((target("avx2"))) INT32 shuffle_blocks_avx2(const UINT8* s, UINT8* d, INT32 bytes, __m128i mask,
                                                          __m128i alpha_bytes)
{
    // The AVX2 shuffle indexes within each 16-byte lane, so repeating the 16-byte mask in both
    // lanes is enough and no permutation across lanes follows.
    const __m256i m = _mm256_broadcastsi128_si256(mask);
    const __m256i a = _mm256_broadcastsi128_si256(alpha_bytes);
    INT32 k = 0;
    for (; k + 64 <= bytes; k += 64) {
        conv_ahead_read(s + k);
        conv_ahead_write(d + k);
        __m256i v0 = _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + k)), m);
        __m256i v1 = _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + k + 32)), m);
        // FORCE is a template constant, so the loop carries no test of it at run time. The or
        // works only because the forcing masks have already zeroed the alpha bytes.
        if (FORCE) {
            v0 = _mm256_or_si256(v0, a);
            v1 = _mm256_or_si256(v1, a);
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + k), v0);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + k + 32), v1);
    }
    // At most one 32-byte block is left after the paired loop. The count returned is a multiple of
    // 32, so a last 16-byte block can remain for the caller.
    for (; k + 32 <= bytes; k += 32) {
        __m256i v = _mm256_shuffle_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + k)), m);
        if (FORCE)
            v = _mm256_or_si256(v, a);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + k), v);
    }
    return k;
}

// Byte shuffle of whole 16-byte blocks (32-byte blocks first with AVX2 when
// not streaming), then the rest one pixel at a time.
__attribute__((target("ssse3"))) void shuffle_row(const UINT8* s, UINT8* d, INT32 width, bool swap, bool force,
                                                  UINT8 alpha, INT32 unroll, bool stream_both,
                                                  img_conv_switch::simd_width simd)
{
    // An index byte with its high bit set makes the shuffle write zero, which leaves a clear place
    // for the alpha byte to be or-ed in.
    const char z = static_cast<char>(0x80);
    const __m128i mask = swap ? (force ? _mm_setr_epi8(2, 1, 0, z, 6, 5, 4, z, 10, 9, 8, z, 14, 13, 12, z)
                                       : _mm_setr_epi8(2, 1, 0, 3, 6, 5, 4, 7, 10, 9, 8, 11, 14, 13, 12, 15))
                              : _mm_setr_epi8(0, 1, 2, z, 4, 5, 6, z, 8, 9, 10, z, 12, 13, 14, z);
    // Puts alpha in the highest byte of each little-endian 32-bit pixel, which is byte 3 in
    // memory: 0x80 becomes 0x80000000. The shift is done unsigned, so it does not run into the
    // sign bit.
    const __m128i alpha_bytes = force ? _mm_set1_epi32(static_cast<INT32>(static_cast<UINT32>(alpha) << 24))
                                      : _mm_setzero_si128();
    const bool avx2 = simd == img_conv_switch::simd_width::avx2;
    // Zero blocks for scalar, which sends the whole row through copy_pixel in the last loop.
    const INT32 blocks = simd == img_conv_switch::simd_width::scalar ? 0 : (width * 4) / 16;
    // Both pointers must be aligned, since the aligned load and the streaming store each need it.
    // When this holds, the AVX2 helper is skipped and the 16-byte loop does all the blocks.
    const bool stream = stream_both && aligned16(s) && aligned16(d);
    // unroll only groups the blocks; each block is the same shuffle.
    const INT32 first = !avx2 || stream ? 0
                        : force     ? shuffle_blocks_avx2<true>(s, d, 16 * blocks, mask, alpha_bytes) / 16
                                    : shuffle_blocks_avx2<false>(s, d, 16 * blocks, mask, alpha_bytes) / 16;
    // Continues where the AVX2 helper stopped. A width of 28 makes 7 blocks; the helper does 96
    // bytes, so first is 6 and one block is left here.
    for (INT32 k = first; k < blocks; k++) {
        const __m128i* src = reinterpret_cast<const __m128i*>(s + 16 * k);
        __m128i* dst = reinterpret_cast<__m128i*>(d + 16 * k);
        const __m128i v = _mm_or_si128(_mm_shuffle_epi8(stream ? _mm_load_si128(src) : _mm_loadu_si128(src), mask),
                                       alpha_bytes);
        if (stream)
            _mm_stream_si128(dst, v);
        else
            _mm_storeu_si128(dst, v);
    }
    (void)unroll;
    // Streaming stores are weakly ordered. The fence makes them visible ahead of any later store,
    // such as one that tells another thread the row is finished.
    if (stream)
        _mm_sfence();
    for (INT32 i = 4 * blocks; i < width; i++)
        copy_pixel(s + 4 * i, d + 4 * i, swap, force, alpha);
}

// Exchanges bytes 0 and 2 with masks and shifts alone, as SSE2 has no byte shuffle. The pixel
// 0x44332211 splits into 0x00000033, 0x00110000 and 0x44002200, which join to 0x44112233. Bytes 1
// and 3 keep their values.
void swap_row_sse2(const UINT8* s, UINT8* d, INT32 width)
{
    const __m128i m0 = _mm_set1_epi32(0x000000FF);
    const __m128i m2 = _mm_set1_epi32(0x00FF0000);
    const __m128i m13 = _mm_set1_epi32(static_cast<INT32>(0xFF00FF00u));
    const INT32 blocks = (width * 4) / 16;
    for (INT32 k = 0; k < blocks; k++) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16 * k));
        const __m128i r = _mm_or_si128(_mm_or_si128(_mm_srli_epi32(_mm_and_si128(v, m2), 16),
                                                    _mm_slli_epi32(_mm_and_si128(v, m0), 16)),
                                       _mm_and_si128(v, m13));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16 * k), r);
    }
    // The zero to three pixels after the last whole block; the offsets are in bytes, the count in
    // pixels.
    bitcon::rgba8_swap_rb(s + 16 * blocks, d + 16 * blocks, width - 4 * blocks);
}

// 16 four-byte pixels to 48 RGB bytes by byte shuffles.
__attribute__((target("ssse3"))) void pack_rgb_blocks(const UINT8* s, UINT8* d, INT32 blocks, bool swap)
{
    const char z = static_cast<char>(0x80);
    // Moves the colour bytes of four pixels into the low 12 bytes and zeroes the top four. Those
    // zeros are what lets neighbouring registers be shifted and or-ed together without disturbing
    // each other.
    const __m128i m = swap ? _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, z, z, z, z)
                           : _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, z, z, z, z);
    // Each step reads exactly 64 bytes and writes exactly 48, so the last block does not touch
    // bytes beyond its own pixels. The pointers advanced here are local copies; the caller still
    // holds the row starts.
    for (INT32 b = 0; b < blocks; b++, s += 64, d += 48) {
        const __m128i q0 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)), m);
        const __m128i q1 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16)), m);
        const __m128i q2 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 32)), m);
        const __m128i q3 = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 48)), m);
        // 12 useful bytes each: q0 | q1 << 12, q1 >> 4 | q2 << 8, q2 >> 8 | q3 << 4.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_or_si128(q0, _mm_slli_si128(q1, 12)));
        // The last 8 useful bytes of q1 followed by the first 8 of q2.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16), _mm_or_si128(_mm_srli_si128(q1, 4), _mm_slli_si128(q2, 8)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 32), _mm_or_si128(_mm_srli_si128(q2, 8), _mm_slli_si128(q3, 4)));
    }
}

}  // namespace

namespace imgcon {

void rgba8_to_r8_sse2(const UINT8* source, INT32 source_stride, UINT8* destination, INT32 destination_stride,
                      const st_img_conv& request)
{
    img_range range("imgcon::rgba8_to_r8_sse2");
    const INT32 width = request.width;
    const bool swap = request.swap_rb != 0;
    each_row(source, source_stride, destination, destination_stride, request.height,
             [&](const UINT8* s, UINT8* d) { grey15_row(s, d, width, swap); });
}

// Uses the same row body as rgba8_to_r8_sse2, so the two give identical greys; a change to
// grey15_row changes both.
void rgba8_to_r8_sse3(const UINT8* source, INT32 source_stride, UINT8* destination, INT32 destination_stride,
                      const st_img_conv& request)
{
    img_range range("imgcon::rgba8_to_r8_sse3");
    const INT32 width = request.width;
    const bool swap = request.swap_rb != 0;
    each_row(source, source_stride, destination, destination_stride, request.height,
             [&](const UINT8* s, UINT8* d) { grey15_row(s, d, width, swap); });
}

// Works with the 7-bit weights, so its greys can differ from those of the two converters above:
// white becomes 253 here and 255 there.
void rgba8_to_r8_sse3_fast(const UINT8* source, INT32 source_stride, UINT8* destination,
                           INT32 destination_stride, const st_img_conv& request)
{
    img_range range("imgcon::rgba8_to_r8_sse3_fast");
    const INT32 width = request.width;
    const bool swap = request.swap_rb != 0;
    // Read once before the rows start, so the whole image is converted with one vector width.
    const img_conv_switch::simd_width simd = img_conv_switch::simd();
    // Gets the packed length of a row on both sides, four bytes a pixel in and one out. The body
    // must go by n and not by width, because a run can hold several joined rows.
    conv_runs_for(source, source_stride, 4 * static_cast<INT64>(width), destination, destination_stride, width,
                  request.height, width, [&](const UINT8* s, UINT8* d, INT32 n) { grey7_row(s, d, n, swap, simd); });
}

// Allows streaming stores, which shuffle_row then uses row by row, wherever both row starts are
// 16-byte aligned.
void rgba8_to_rgba8_sse3(const UINT8* source, INT32 source_stride, UINT8* destination, INT32 destination_stride,
                         const st_img_conv& request)
{
    img_range range("imgcon::rgba8_to_rgba8_sse3");
    const INT32 width = request.width;
    const bool swap = request.swap_rb != 0;
    const bool force = request.force_alpha != 0;
    const UINT8 alpha = request.alpha;
    const img_conv_switch::simd_width simd = img_conv_switch::simd();
    each_row(source, source_stride, destination, destination_stride, request.height,
             [&](const UINT8* s, UINT8* d) { shuffle_row(s, d, width, swap, force, alpha, 1, true, simd); });
}

void rgba8_to_rgba8_sse3_fast(const UINT8* source, INT32 source_stride, UINT8* destination,
                              INT32 destination_stride, const st_img_conv& request)
{
    img_range range("imgcon::rgba8_to_rgba8_sse3_fast");
    const INT32 width = request.width;
    const bool swap = request.swap_rb != 0;
    const bool force = request.force_alpha != 0;
    const UINT8 alpha = request.alpha;
    const img_conv_switch::simd_width simd = img_conv_switch::simd();
    // Streaming is off here, so aligned rows can take the AVX2 blocks too. Source and destination
    // rows have the same packed length, and n counts pixels, not bytes.
    conv_runs_for(source, source_stride, 4 * static_cast<INT64>(width), destination, destination_stride,
                  4 * static_cast<INT64>(width), request.height, width, [&](const UINT8* s, UINT8* d, INT32 n) {
                      shuffle_row(s, d, n, swap, force, alpha, force ? 6 : 7, false, simd);
                  });
}

// Exchanges bytes 0 and 2 unconditionally and keeps the source alpha; swap_rb, force_alpha and
// alpha of the request are not read.
void bgra8_to_rgba8_sse2(const UINT8* source, INT32 source_stride, UINT8* destination, INT32 destination_stride,
                         const st_img_conv& request)
{
    img_range range("imgcon::bgra8_to_rgba8_sse2");
    const INT32 width = request.width;
    each_row(source, source_stride, destination, destination_stride, request.height,
             [&](const UINT8* s, UINT8* d) { swap_row_sse2(s, d, width); });
}

void rgba8_to_rgb8_sse3(const UINT8* source, INT32 source_stride, UINT8* destination, INT32 destination_stride,
                        const st_img_conv& request)
{
    img_range range("imgcon::rgba8_to_rgb8_sse3");
    const INT32 width = request.width;
    const bool swap = request.swap_rb != 0;
    const INT32 blocks = width / 16;
    each_row(source, source_stride, destination, destination_stride, request.height, [&](const UINT8* s, UINT8* d) {
        pack_rgb_blocks(s, d, blocks, swap);
        // Finishes the pixels after the last whole block of 16, indexing from the row start: a
        // width of 35 gives 2 blocks and leaves pixels 32-34. The fourth source byte is dropped.
        for (INT32 i = 16 * blocks; i < width; i++) {
            const UINT8 p0 = s[4 * i], p1 = s[4 * i + 1], p2 = s[4 * i + 2];
            d[3 * i] = swap ? p2 : p0;
            d[3 * i + 1] = p1;
            d[3 * i + 2] = swap ? p0 : p2;
        }
    });
}

// Always uses the one slow row kernel, whatever the fast switch says, and reads only the size and
// alpha from the request. The result is true in every case.
bool v210_to_bgra8(const UINT8* source, INT32 source_stride, UINT8* destination, INT32 destination_stride,
                   const st_img_conv& request)
{
    img_range range("imgcon::v210_to_bgra8");
    const INT32 width = request.width;
    const UINT8 alpha = request.alpha;
    each_row(source, source_stride, destination, destination_stride, request.height,
             [&](const UINT8* s, UINT8* d) { bitcon::v210_to_bgra8_slow(s, d, width, alpha); });
    return true;
}

bool I420_to_bgra8(const UINT8* source, UINT8* destination, INT32 destination_stride, const st_img_conv& request)
{
    const INT32 width = request.width;
    const INT32 height = request.height;
    // Odd sizes round the chroma planes up: the last column (row) of
    // samples serves the last pixel (row) alone.
    const INT32 chroma_width = I420_chroma_size(width);
    // The source has no stride: the planes lie packed one after another. For 5 x 3 pixels the luma
    // takes 15 bytes and each chroma plane 3 x 2, so cb starts at 15, cr at 21, and the data ends
    // at 27.
    const UINT8* cb = source + static_cast<INT64>(width) * height;
    const UINT8* cr = cb + static_cast<INT64>(chroma_width) * I420_chroma_size(height);
    const bool fast = img_conv_switch::fast();
    // Row by row in order on the calling thread.
    for (INT32 r = 0; r < height; r++) {
        const UINT8* y = source + static_cast<INT64>(r) * width;
        // Two luma rows share one chroma row. With a height of 3, row 2 uses chroma row 1, which
        // exists because the plane height is rounded up.
        const UINT8* u = cb + static_cast<INT64>(r / 2) * chroma_width;
        const UINT8* v = cr + static_cast<INT64>(r / 2) * chroma_width;
        UINT8* d = destination + static_cast<INT64>(r) * destination_stride;
        // The threshold takes effect only together with the fast switch; the slow kernel is called
        // without it.
        if (fast && request.threshold)
            bitcon::I420_to_bgra8_fast_threshold(y, u, v, d, width, *request.threshold, request.alpha);
        else if (fast)
            bitcon::I420_to_bgra8_fast(y, u, v, d, width, request.alpha);
        else
            bitcon::I420_to_bgra8_slow(y, u, v, d, width, request.alpha);
    }
    return true;
}

bool yuv422_to_rgba8(const UINT8* source, INT32 source_stride, UINT8* destination, INT32 destination_stride,
                     const st_img_conv& request, yuv422_order order, bool bgra)
{
    // Orders other than uyvy and yvyu fall through to the yuyv kernels in the selections below.
    const bool u_first = order == yuv422_order::uyvy;
    const bool v_first = order == yuv422_order::yvyu;
    // The kernels of each kind share one signature, so order, channel layout and speed are settled
    // once by picking a function pointer and not again for every row.
    typedef void (*plain_fn)(const UINT8*, UINT8*, INT32, UINT8);
    typedef void (*keyed_fn)(const UINT8*, UINT8*, INT32, const st_img_threshold&, UINT8);
    const bool fast = img_conv_switch::fast();
    const INT32 width = request.width;
    const UINT8 alpha = request.alpha;
    if (fast && request.threshold) {
        const keyed_fn keyed =
            u_first   ? (bgra ? bitcon::uyvy_to_bgra8_fast_threshold : bitcon::uyvy_to_rgba8_fast_threshold)
            : v_first ? (bgra ? bitcon::yvyu_to_bgra8_fast_threshold : bitcon::yvyu_to_rgba8_fast_threshold)
                      : (bgra ? bitcon::yuyv_to_bgra8_fast_threshold : bitcon::yuyv_to_rgba8_fast_threshold);
        // A local copy, so the row bodies read this value and do not go back through the request's
        // pointer.
        const st_img_threshold t = *request.threshold;
        each_row(source, source_stride, destination, destination_stride, request.height,
                 [&](const UINT8* s, UINT8* d) { keyed(s, d, width, t, alpha); });
        return true;
    }
    plain_fn plain;
    if (fast)
        plain = u_first   ? (bgra ? bitcon::uyvy_to_bgra8_fast : bitcon::uyvy_to_rgba8_fast)
                : v_first ? (bgra ? bitcon::yvyu_to_bgra8_fast : bitcon::yvyu_to_rgba8_fast)
                          : (bgra ? bitcon::yuyv_to_bgra8_fast : bitcon::yuyv_to_rgba8_fast);
    else
        plain = u_first   ? (bgra ? bitcon::uyvy_to_bgra8_slow : bitcon::uyvy_to_rgba8_slow)
                : v_first ? (bgra ? bitcon::yvyu_to_bgra8_slow : bitcon::yvyu_to_rgba8_slow)
                          : (bgra ? bitcon::yuyv_to_bgra8_slow : bitcon::yuyv_to_rgba8_slow);
    // Rows of whole groups join; an odd width keeps its rows apart, each
    // with its notice.
    const INT64 joined_bytes = width % 2 == 0 ? 2 * static_cast<INT64>(width) : -1;
    conv_runs_for(source, source_stride, joined_bytes, destination, destination_stride, 2 * joined_bytes,
                  request.height, width, [&](const UINT8* s, UINT8* d, INT32 n) { plain(s, d, n, alpha); });
    return true;
}

}  // namespace imgcon
