// Whole-image converters of half-float and float channels: 8-bit, half and
// float into half and float, and 16-bit, half and float into 8-bit. Rows run
// through the image row loops; the request is only read; any thread.
#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "image/convert/half.h"
#include "image/convert/img_conv.h"
#include "image/convert/imgcon.h"
#include "image/convert/conv_rows.h"
#include "image/convert/img_rows.h"
#include "image/convert/img_tables.h"
#include "object/cpu.h"

namespace {

// Turns a per-row body into a whole-image pass: it works out the first source and destination
// element of row r and hands both to body. Rows may run in parallel blocks, so a body may only
// read what it captures and must write nothing but its own row.
template <class S, class D, class F>
void rows_of(const S* source, INT32 source_stride, D* destination, INT32 destination_stride, INT32 rows,
             const F& body)
{
    // Strides count bytes, not elements, so the row arithmetic is done on byte pointers and cast
    // back to S and D for each row.
    const UINT8* s0 = reinterpret_cast<const UINT8*>(source);
    UINT8* d0 = reinterpret_cast<UINT8*>(destination);
    // The row offset is a 64-bit product: row 70000 at a stride of 40000 bytes lies 2.8e9 bytes
    // in, past the INT32 range. A negative stride simply walks upwards from the last row.
    conv_rows_for(rows, conv_row_bytes(source_stride, destination_stride), [&](INT32 r) {
        body(reinterpret_cast<const S*>(s0 + static_cast<INT64>(r) * source_stride),
             reinterpret_cast<D*>(d0 + static_cast<INT64>(r) * destination_stride));
    });
}

// The argument type alone picks the rule: a UINT8 is looked up as a channel value, while a UINT16
// is taken as the bits of a half, not as an integer.
inline FLOAT32 f_of(UINT8 v) { return u8_to_unit[v]; }
inline FLOAT32 f_of(UINT16 h) { return half_conv::half_to_float(h); }
inline FLOAT32 f_of(FLOAT32 x) { return x; }
// There is no overload for a UINT16 source. Such a call would be ambiguous between these two, so
// an attempt at half to half stops at compile time.
inline UINT16 h_of(UINT8 v) { return u8_to_half[v]; }
inline UINT16 h_of(FLOAT32 x) { return half_conv::float_to_half(x); }

// Selects the conversion by destination type, so four, three and flat can be written once. The
// general template has no body; a destination other than FLOAT32 or UINT16 does not compile.
template <class D>
struct to_dest;
template <>
struct to_dest<FLOAT32> {
    template <class S>
    static FLOAT32 of(S v) { return f_of(v); }
    // The forced alpha is already a float and is stored as it is, with no scaling or clamping.
    static FLOAT32 alpha(FLOAT32 a) { return a; }
};
template <>
struct to_dest<UINT16> {
    template <class S>
    static UINT16 of(S v) { return h_of(v); }
    // The forced alpha must become half bits before it is stored; a plain cast to UINT16 would
    // turn 1.0 into the integer 1 instead of 0x3C00.
    static UINT16 alpha(FLOAT32 a) { return half_conv::float_to_half(a); }
};

// Half to float, 8 values a step. The instruction quiets signalling NaNs, so
// a block holding one (or an infinity) goes through the exact table instead.
__attribute__((target("f16c,avx"))) inline void halves_step_f16c(const UINT16* s, FLOAT32* d)
{
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    // 0x7E00 keeps the exponent and the top mantissa bit. The result equals 0x7C00 only with a
    // full exponent and that bit clear: infinity 0x7C00 and signalling NaN 0x7D00 match, while 1.0
    // (0x3C00) and quiet NaN 0x7E00 do not. The sign bit is masked off, so negatives match too.
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(0x7E00)), _mm_set1_epi16(0x7C00)))) {
        // One matching value sends all eight through the table, which keeps the step free of
        // per-lane blending.
        for (INT64 k = 0; k < 8; k++)
            d[k] = half_conv::half_to_float(s[k]);
        return;
    }
    _mm256_storeu_ps(d, _mm256_cvtph_ps(v));
}

// Two steps a turn, with the prefetch of the streams.
__attribute__((target("f16c,avx"))) INT64 halves_f16c(const UINT16* s, FLOAT32* d, INT64 count)
{
    // Gives the number of values done, a multiple of 8; the caller must finish the rest. With
    // count 30, one turn of 16 and one step of 8 give 24, leaving 6.
    INT64 i = 0;
    for (; i + 16 <= count; i += 16) {
        conv_ahead_read(s + i);
        conv_ahead_write(d + i);
        halves_step_f16c(s + i, d + i);
        halves_step_f16c(s + i + 8, d + i + 8);
    }
    for (; i + 8 <= count; i += 8)
        halves_step_f16c(s + i, d + i);
    return i;
}

// The same, 16 values a step with 64-byte vectors (AVX-512) and the
// prefetch, the floats written past the caches (non-temporal) when `stream`
// is set: the first values one at a time up to a 64-byte boundary of the
// destination, then aligned streaming stores. Gives the values done.
__attribute__((target("avx512f,avx512bw,avx512vl,f16c"))) INT64 halves_avx512(const UINT16* s, FLOAT32* d,
                                                                             INT64 count, bool stream)
{
    const __m256i exponent_and_quiet = _mm256_set1_epi16(0x7E00);
    const __m256i all_ones_exponent = _mm256_set1_epi16(0x7C00);
    INT64 i = 0;
    // Streaming stores fault on an address that is not a multiple of 64. A destination 48 bytes
    // past a boundary needs 4 single floats first; the loop also ends at count, so a short row may
    // be finished here.
    if (stream)
        for (; i < count && (reinterpret_cast<std::uintptr_t>(d + i) & 63) != 0; i++)
            d[i] = half_conv::half_to_float(s[i]);
    for (; i + 16 <= count; i += 16) {
        // The source ahead, and the destination where it goes through the
        // caches: the hardware's own prefetch alone falls behind on the two
        // streams.
        conv_ahead_read(s + i);
        if (!stream)
            conv_ahead_write(d + i);
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        // The same test as in halves_step_f16c, now giving one mask bit per value; any set bit
        // sends the 16 values through the table.
        if (_mm256_cmpeq_epi16_mask(_mm256_and_si256(v, exponent_and_quiet), all_ones_exponent)) {
            // These go out as ordinary stores even when streaming. The index still advances by 16
            // floats, or 64 bytes, so the next streaming store stays aligned.
            for (INT64 k = i; k < i + 16; k++)
                d[k] = half_conv::half_to_float(s[k]);
            continue;
        }
        const __m512 f = _mm512_maskz_cvtph_ps(0xFFFF, v);  // every lane on (see fp32_block_avx512)
        if (stream)
            _mm512_stream_ps(d + i, f);
        else
            _mm512_storeu_ps(d + i, f);
    }
    // Non-temporal stores are weakly ordered. The fence makes them visible before any later store,
    // such as one telling another thread that the rows are done.
    if (stream)
        _mm_sfence();
    return i;
}

// Both flags are needed because halves_step_f16c and halves_f16c are compiled for f16c and avx
// together; running them without either could hit an illegal instruction.
const bool has_f16c = __builtin_cpu_supports("f16c") && __builtin_cpu_supports("avx");

// Half to float over `count` values of one row: the widest kernel the use
// flags allow, the rest through the exact table.
void halves_row(const UINT16* s, FLOAT32* d, INT64 count, bool wide, bool stream)
{
    // With wide unset the CPU must have F16C, which the callers check through has_f16c. The stream
    // flag matters only to the AVX-512 kernel. At most 15 values remain after that kernel and at
    // most 7 after the other.
    INT64 i = wide ? halves_avx512(s, d, count, stream) : halves_f16c(s, d, count);
    for (; i < count; i++)
        d[i] = half_conv::half_to_float(s[i]);
}

// Whether a conversion of rows x |stride| destination bytes writes past the
// caches (see conv_stream_min_bytes).
inline bool streamed(INT32 rows, INT32 stride)
{
    // The stride is widened before it is negated, since negating the lowest INT32 would overflow.
    // 1080 rows at a stride of -30720 count as 33177600 bytes, row padding included.
    return static_cast<INT64>(rows) * (stride < 0 ? -static_cast<INT64>(stride) : stride) >= conv_stream_min_bytes;
}

// The general four-channel loop, one pixel at a time, with the element rules taken from to_dest.
// It honours both swap_rb and force_alpha, so it also serves as the fallback for the kernels that
// can do neither.
template <class S, class D>
bool four(C_PCHAR name, const S* source, INT32 source_stride, D* destination, INT32 destination_stride,
          const st_img_conv& request)
{
    img_range range(name);
    const INT32 width = request.width;
    const bool swap = request.swap_rb != 0;
    const bool force = request.force_alpha != 0;
    // Converted once, ahead of the rows, as it is the same for every pixel. Float and half
    // destinations use alpha_value; the 8-bit ones use the separate byte alpha.
    const D alpha = to_dest<D>::alpha(request.alpha_value);
    rows_of(source, source_stride, destination, destination_stride, request.height, [&](const S* s, D* d) {
        for (INT32 i = 0; i < width; i++, s += 4, d += 4) {
            const D c0 = to_dest<D>::of(s[0]);
            const D c2 = to_dest<D>::of(s[2]);
            d[0] = swap ? c2 : c0;
            d[1] = to_dest<D>::of(s[1]);
            d[2] = swap ? c0 : c2;
            d[3] = force ? alpha : to_dest<D>::of(s[3]);
        }
    });
    // True in every case, because each pixel gets either the forced alpha or the converted fourth
    // channel.
    return true;
}

// The three-channel loop reverses the order unconditionally and never looks at swap_rb, so setting
// that flag changes nothing here.
template <class S, class D>
void three(C_PCHAR name, const S* source, INT32 source_stride, D* destination, INT32 destination_stride,
           const st_img_conv& request)
{
    img_range range(name);
    const INT32 width = request.width;
    rows_of(source, source_stride, destination, destination_stride, request.height, [&](const S* s, D* d) {
        for (INT32 i = 0; i < width; i++, s += 3, d += 3) {
            d[0] = to_dest<D>::of(s[2]);
            d[1] = to_dest<D>::of(s[1]);
            d[2] = to_dest<D>::of(s[0]);
        }
    });
}

// Treats a row as n x width independent values, so channel order and alpha settings play no part.
// An n or a width of 0 converts nothing.
template <class S, class D>
void flat(C_PCHAR name, const S* source, INT32 source_stride, D* destination, INT32 destination_stride, UINT32 n,
          const st_img_conv& request)
{
    img_range range(name);
    const INT64 count = static_cast<INT64>(n) * request.width;
    rows_of(source, source_stride, destination, destination_stride, request.height, [&](const S* s, D* d) {
        for (INT64 i = 0; i < count; i++)
            d[i] = to_dest<D>::of(s[i]);
    });
}

// Element readers of the 8-bit destinations.
struct rd_u8 {
    typedef UINT8 type;
    static UINT8 q(UINT8 v) { return v; }
};
// Shares its element type with rd_h, so the reader, not the type, decides whether 16 bits are an
// integer or a half. Swapping the two compiles but gives wrong pixels.
struct rd_u16 {
    typedef UINT16 type;
    static UINT8 q(UINT16 v) { return imgcon::q16(v); }
};
struct rd_h {
    typedef UINT16 type;
    static UINT8 q(UINT16 v) { return imgcon::qh(v); }
};
struct rd_f {
    typedef FLOAT32 type;
    static UINT8 q(FLOAT32 v) { return imgcon::qf(v); }
};

// Source of channels per pixel into RGB 8-bit (grey: lut; RG: blue 0).
template <class R, INT32 CH>
bool to_rgb8(C_PCHAR name, const UINT8* source, INT32 source_stride, UINT8* destination, INT32 destination_stride,
             const st_img_conv& request)
{
    img_range range(name);
    typedef typename R::type T;
    const INT32 width = request.width;
    const bool swap = request.swap_rb != 0;
    // The table is indexed by the already quantized byte, so it needs 256 entries whatever the
    // source depth. It is used for one-channel sources only; the others ignore it.
    const UINT8* lut = request.lut;
    rows_of(reinterpret_cast<const T*>(source), source_stride, destination, destination_stride, request.height,
            [&](const T* s, UINT8* d) {
                for (INT32 i = 0; i < width; i++, s += CH, d += 3) {
                    if (CH == 1) {
                        const UINT8 t = lut ? lut[R::q(s[0])] : R::q(s[0]);
                        d[0] = d[1] = d[2] = t;
                    } else if (CH == 2) {
                        // Green stays in the middle and the absent channel becomes 0: the pair 10,
                        // 20 gives 10, 20, 0, or 0, 20, 10 with swap_rb.
                        const UINT8 c0 = R::q(s[0]);
                        d[0] = swap ? 0 : c0;
                        d[1] = R::q(s[1]);
                        d[2] = swap ? c0 : 0;
                    } else {
                        const UINT8 c0 = R::q(s[0]), c1 = R::q(s[1]), c2 = R::q(s[2]);
                        d[0] = swap ? c2 : c0;
                        d[1] = c1;
                        d[2] = swap ? c0 : c2;
                    }
                }
            });
    return true;
}

// The four-channel counterpart of to_rgb8: a reader quantizes each channel, alpha included unless
// it is forced, and no lookup table is applied.
template <class R>
bool to_rgba8(C_PCHAR name, const UINT8* source, INT32 source_stride, UINT8* destination, INT32 destination_stride,
              const st_img_conv& request)
{
    img_range range(name);
    typedef typename R::type T;
    const INT32 width = request.width;
    const bool swap = request.swap_rb != 0;
    const bool force = request.force_alpha != 0;
    const UINT8 alpha = request.alpha;
    rows_of(reinterpret_cast<const T*>(source), source_stride, destination, destination_stride, request.height,
            [&](const T* s, UINT8* d) {
                for (INT32 i = 0; i < width; i++, s += 4, d += 4) {
                    const UINT8 c0 = R::q(s[0]), c2 = R::q(s[2]);
                    d[0] = swap ? c2 : c0;
                    d[1] = R::q(s[1]);
                    d[2] = swap ? c0 : c2;
                    d[3] = force ? alpha : R::q(s[3]);
                }
            });
    return true;
}

// 32 floats to bytes: x 255, nearest even, saturated (NaN gives 0). Only the
// top takes a bound: the conversion gives INT_MIN for a NaN and for anything
// under -2^31, and the saturating packs take every negative to 0; min(top, v)
// keeps a NaN (minps gives its second operand), so a NaN too ends at 0.
__attribute__((target("avx2"))) void fp32_block_avx2(const FLOAT32* s, UINT8* d, INT64 blocks)
{
    const __m256 scale = _mm256_set1_ps(255.0f);
    // Without this bound a large value such as 1e10 would overflow the integer conversion to
    // INT_MIN and end as 0 instead of 255.
    const __m256 top = _mm256_set1_ps(255.0f);
    // The packs work inside each 128-bit half, leaving floats 0-3, 8-11, 16-19, 24-27 and then
    // 4-7, 12-15, 20-23, 28-31. This order puts dword 4 (floats 4-7) in second place and so
    // restores the sequence.
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    // Written out: the compiler keeps a loop over an array of vectors as a
    // loop through memory.
#define quantized(p) _mm256_cvtps_epi32(_mm256_min_ps(top, _mm256_mul_ps(_mm256_loadu_ps(p), scale)))
    for (INT64 b = 0; b < blocks; b++, s += 32, d += 32) {
        // A block reads 128 bytes, two cache lines, but writes only 32, hence two read prefetches
        // and one for writing.
        conv_ahead_read(s);
        conv_ahead_read(s + 16);
        conv_ahead_write(d);
        const __m256i w01 = _mm256_packs_epi32(quantized(s), quantized(s + 8));
        const __m256i w23 = _mm256_packs_epi32(quantized(s + 16), quantized(s + 24));
        __m256i bytes = _mm256_packus_epi16(w01, w23);
        bytes = _mm256_permutevar8x32_epi32(bytes, order);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), bytes);
    }
#undef quantized
}

// The same bytes, 64 floats a step with 64-byte vectors (AVX-512 BW), with
// the prefetch of both streams.
__attribute__((target("avx512f,avx512bw"))) void fp32_block_avx512(const FLOAT32* s, UINT8* d, INT64 blocks)
{
    const __m512 scale = _mm512_set1_ps(255.0f);
    const __m512 top = _mm512_set1_ps(255.0f);
    // After the packs, dword 4 L + k holds 16-byte lane L of vector k.
    const __m512i order = _mm512_setr_epi32(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    // The zero-masked forms with every lane on (the compiler's unmasked
    // forms start from an undefined vector, which it warns about).
    const __mmask16 all = 0xFFFF;
// The bound must stay the first operand of the minimum: with the operands exchanged, a NaN would
// come out as 255 rather than 0.
#define quantized(p) \
    _mm512_maskz_cvtps_epi32(all, _mm512_maskz_min_ps(all, top, _mm512_mul_ps(_mm512_loadu_ps(p), scale)))
    for (INT64 b = 0; b < blocks; b++, s += 64, d += 64) {
        // 64 floats span four cache lines of source, while their 64 bytes of output fill the size
        // of one.
        conv_ahead_read(s);
        conv_ahead_read(s + 16);
        conv_ahead_read(s + 32);
        conv_ahead_read(s + 48);
        conv_ahead_write(d);
        const __m512i bytes = _mm512_packus_epi16(_mm512_packs_epi32(quantized(s), quantized(s + 16)),
                                                  _mm512_packs_epi32(quantized(s + 32), quantized(s + 48)));
        _mm512_storeu_si512(d, _mm512_maskz_permutexvar_epi32(all, order, bytes));
    }
#undef quantized
}

}  // namespace

namespace imgcon {

// A plain lookup with no range check, so the table must hold an entry for each of the 65536 codes.
UINT8 q16(UINT16 v)
{
    return u16_to_u8[v];
}

UINT8 qf(FLOAT32 x)
{
    // Scaling by 256 gives each byte value an equally wide slice of 0 to 1: 0.5 gives 128 and
    // 0.999 gives 255. The value 1.0 reaches 256 and is held at 255.
    const FLOAT32 y = 256.0f * x;
    // A NaN fails this comparison and falls through to 0. The bound is applied before the cast,
    // since converting a float outside the range of UINT8 is undefined; positive infinity thus
    // gives 255.
    if (y > 0.0f)
        return static_cast<UINT8>(y < 255.0f ? y : 255.0f);
    return 0;
}

// Goes through the float value, so halves and floats of equal value give the same byte: 0x3800 is
// 0.5 and gives 128.
UINT8 qh(UINT16 h)
{
    return qf(half_conv::half_to_float(h));
}

bool rgba8_to_rgba32fp(const UINT8* s, INT32 ss, FLOAT32* d, INT32 ds, const st_img_conv& r)
{
    return four("imgcon::rgba8_to_rgba32fp", s, ss, d, ds, r);
}
bool rgba16fp_to_rgba32fp(const UINT16* s, INT32 ss, FLOAT32* d, INT32 ds, const st_img_conv& r)
{
    // The kernels convert values in storage order and know nothing of channels, so any exchange or
    // forced alpha must take the general loop.
    if (!has_f16c || r.swap_rb || r.force_alpha)
        return four("imgcon::rgba16fp_to_rgba32fp", s, ss, d, ds, r);
    img_range range("imgcon::rgba16fp_to_rgba32fp");
    const bool wide = img_conv_switch::avx512_bytes();
    // Only the AVX-512 kernel can stream, so the size test counts only when it is chosen.
    const bool stream = wide && streamed(r.height, ds);
    // A pixel is 4 halves (8 bytes) in and 4 floats (16 bytes) out. A width of 1920 gives rows of
    // 15360 and 30720 bytes holding 7680 values; each call converts the n values it is handed.
    conv_runs_for(s, ss, 8 * static_cast<INT64>(r.width), d, ds, 16 * static_cast<INT64>(r.width), r.height,
                  4 * r.width, [&](const UINT16* p, FLOAT32* q, INT32 n) { halves_row(p, q, n, wide, stream); });
    return true;
}
bool rgba32fp_to_rgba16fp(const FLOAT32* s, INT32 ss, UINT16* d, INT32 ds, const st_img_conv& r)
{
    return four("imgcon::rgba32fp_to_rgba16fp", s, ss, d, ds, r);
}
bool rgba8_to_rgba16fp(const UINT8* s, INT32 ss, UINT16* d, INT32 ds, const st_img_conv& r)
{
    return four("imgcon::rgba8_to_rgba16fp", s, ss, d, ds, r);
}
void bgr8_to_rgb32fp(const UINT8* s, INT32 ss, FLOAT32* d, INT32 ds, const st_img_conv& r)
{
    three("imgcon::bgr8_to_rgb32fp", s, ss, d, ds, r);
}
void bgr16fp_to_rgb32fp(const UINT16* s, INT32 ss, FLOAT32* d, INT32 ds, const st_img_conv& r)
{
    three("imgcon::bgr16fp_to_rgb32fp", s, ss, d, ds, r);
}
void bgr32fp_to_rgb16fp(const FLOAT32* s, INT32 ss, UINT16* d, INT32 ds, const st_img_conv& r)
{
    three("imgcon::bgr32fp_to_rgb16fp", s, ss, d, ds, r);
}
void bgr8_to_rgb16fp(const UINT8* s, INT32 ss, UINT16* d, INT32 ds, const st_img_conv& r)
{
    three("imgcon::bgr8_to_rgb16fp", s, ss, d, ds, r);
}
void uint8_to_fp32(const UINT8* s, INT32 ss, FLOAT32* d, INT32 ds, UINT32 n, const st_img_conv& r)
{
    flat("imgcon::uint8_to_fp32", s, ss, d, ds, n, r);
}
void uint8_to_fp16(const UINT8* s, INT32 ss, UINT16* d, INT32 ds, UINT32 n, const st_img_conv& r)
{
    flat("imgcon::uint8_to_fp16", s, ss, d, ds, n, r);
}
void fp16_to_fp32(const UINT16* s, INT32 ss, FLOAT32* d, INT32 ds, UINT32 n, const st_img_conv& r)
{
    // Without F16C every value takes the exact table. Results match the kernels' for finite values
    // and infinities; only the speed differs.
    if (!has_f16c) {
        flat("imgcon::fp16_to_fp32", s, ss, d, ds, n, r);
        return;
    }
    img_range range("imgcon::fp16_to_fp32");
    const INT64 count = static_cast<INT64>(n) * r.width;
    const bool wide = img_conv_switch::avx512_bytes();
    const bool stream = wide && streamed(r.height, ds);
    // Each row is aligned and finished on its own inside halves_row, so neither the stride nor the
    // row length has to be a multiple of the vector size.
    rows_of(s, ss, d, ds, r.height, [&](const UINT16* p, FLOAT32* q) { halves_row(p, q, count, wide, stream); });
}
void fp32_to_fp16(const FLOAT32* s, INT32 ss, UINT16* d, INT32 ds, UINT32 n, const st_img_conv& r)
{
    flat("imgcon::fp32_to_fp16", s, ss, d, ds, n, r);
}

// Defines one public converter from a reader and a channel count, and builds the range name from
// the same NAME so the two cannot drift apart. The byte pointer is cast to the reader's element
// type in to_rgb8.
#define QVK_TO_RGB8(NAME, READER, CH)                                                                          \
    bool NAME(const UINT8* s, INT32 ss, UINT8* d, INT32 ds, const st_img_conv& r)                              \
    {                                                                                                          \
        return to_rgb8<READER, CH>("imgcon::" #NAME, s, ss, d, ds, r);                                        \
    }
QVK_TO_RGB8(r16_to_rgb8, rd_u16, 1)
QVK_TO_RGB8(rfp16_to_rgb8, rd_h, 1)
QVK_TO_RGB8(rfp32_to_rgb8, rd_f, 1)
QVK_TO_RGB8(rg8_to_rgb8, rd_u8, 2)
QVK_TO_RGB8(rg16_to_rgb8, rd_u16, 2)
QVK_TO_RGB8(rg16fp_to_rgb8, rd_h, 2)
QVK_TO_RGB8(rg32fp_to_rgb8, rd_f, 2)
QVK_TO_RGB8(rgb16_to_rgb8, rd_u16, 3)
QVK_TO_RGB8(rgb16fp_to_rgb8, rd_h, 3)
QVK_TO_RGB8(rgb32fp_to_rgb8, rd_f, 3)
#undef QVK_TO_RGB8

bool rgba16_to_rgb8(const UINT8* s, INT32 ss, UINT8* d, INT32 ds, const st_img_conv& r)
{
    img_range range("imgcon::rgba16_to_rgb8");
    const INT32 width = r.width;
    const bool swap = r.swap_rb != 0;
    rows_of(reinterpret_cast<const UINT16*>(s), ss, d, ds, r.height, [&](const UINT16* p, UINT8* q) {
        for (INT32 i = 0; i < width; i++, p += 4, q += 3) {
            // The exchange is done by choosing which source channel to read, so each output byte
            // is quantized once. The fourth channel is stepped over and never read.
            q[0] = q16(swap ? p[2] : p[0]);
            q[1] = q16(p[1]);
            q[2] = q16(swap ? p[0] : p[2]);
        }
    });
    return true;
}

// The same loop as rgba16_to_rgb8 with the quantizing rule left to the reader; used for half and
// float sources.
template <class R>
bool rgba_any_to_rgb8(C_PCHAR name, const UINT8* s, INT32 ss, UINT8* d, INT32 ds, const st_img_conv& r)
{
    img_range range(name);
    typedef typename R::type T;
    const INT32 width = r.width;
    const bool swap = r.swap_rb != 0;
    rows_of(reinterpret_cast<const T*>(s), ss, d, ds, r.height, [&](const T* p, UINT8* q) {
        for (INT32 i = 0; i < width; i++, p += 4, q += 3) {
            q[0] = R::q(swap ? p[2] : p[0]);
            q[1] = R::q(p[1]);
            q[2] = R::q(swap ? p[0] : p[2]);
        }
    });
    return true;
}

bool rgba16fp_to_rgb8(const UINT8* s, INT32 ss, UINT8* d, INT32 ds, const st_img_conv& r)
{
    return rgba_any_to_rgb8<rd_h>("imgcon::rgba16fp_to_rgb8", s, ss, d, ds, r);
}
bool rgba32fp_to_rgb8(const UINT8* s, INT32 ss, UINT8* d, INT32 ds, const st_img_conv& r)
{
    return rgba_any_to_rgb8<rd_f>("imgcon::rgba32fp_to_rgb8", s, ss, d, ds, r);
}
bool rgba16fp_to_rgba8(const UINT8* s, INT32 ss, UINT8* d, INT32 ds, const st_img_conv& r)
{
    return to_rgba8<rd_h>("imgcon::rgba16fp_to_rgba8", s, ss, d, ds, r);
}
bool rgba32fp_to_rgba8(const UINT8* s, INT32 ss, UINT8* d, INT32 ds, const st_img_conv& r)
{
    return to_rgba8<rd_f>("imgcon::rgba32fp_to_rgba8", s, ss, d, ds, r);
}

void fp16_to_uint8(const UINT8* source, INT32 source_stride, UINT8* destination, INT32 destination_stride,
                   UINT32 n, const st_img_conv& request)
{
    img_range range("imgcon::fp16_to_uint8");
    const INT64 count = static_cast<INT64>(n) * request.width;
    rows_of(reinterpret_cast<const UINT16*>(source), source_stride, destination, destination_stride,
            request.height, [&](const UINT16* s, UINT8* d) {
                // Every value follows qh, scaled by 256 and truncated, on any CPU; unlike
                // fp32_to_uint8 there is no block path with its own rounding.
                for (INT64 i = 0; i < count; i++)
                    d[i] = qh(s[i]);
            });
}

void fp32_to_uint8(const UINT8* source, INT32 source_stride, UINT8* destination, INT32 destination_stride,
                   UINT32 n, const st_img_conv& request)
{
    img_range range("imgcon::fp32_to_uint8");
    const INT64 count = static_cast<INT64>(n) * request.width;
    // With no CPU record the answer is false and the whole row goes through the scalar loop.
    const bool avx2 = g_cpu && g_cpu->AVX2_use;
    // Tied to avx2 so that the 32-value blocks can always take over what the 64-value ones leave.
    const bool avx512 = avx2 && img_conv_switch::avx512_bytes();
    rows_of(reinterpret_cast<const FLOAT32*>(source), source_stride, destination, destination_stride,
            request.height, [&](const FLOAT32* s, UINT8* d) {
                INT64 i = 0;
                // The three stages share i and hand on in order. For 1000 values, 15 blocks of 64
                // reach 960, one block of 32 reaches 992, and the last 8 are done singly.
                if (avx512) {
                    fp32_block_avx512(s, d, count / 64);
                    i = (count / 64) * 64;
                }
                if (avx2) {
                    fp32_block_avx2(s + i, d + i, (count - i) / 32);
                    i += ((count - i) / 32) * 32;
                }
                // The remainder follows qf, scaled by 256 and truncated, rather than the blocks'
                // 255 with rounding: 0.99 gives 253 here and 252 in a block.
                for (; i < count; i++)
                    d[i] = qf(s[i]);
            });
}

}  // namespace imgcon
