// Row converters of YUV sources (packed 4:2:2, I420, v210) and the alpha and
// grey helpers of 8-bit rows. Pure functions of their arguments and the
// read-only colour tables: any thread, disjoint destination rows.
#include <immintrin.h>

#include <algorithm>
#include <cstring>

#include "base/print.h"
#include "image/convert/color.h"
#include "image/convert/bitcon.h"
#include "image/convert/conv_rows.h"
#include "image/convert/img_conv.h"
#include "object/cpu.h"

namespace {

using namespace qvk::color;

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

inline UINT32 clamp8(INT32 s)
{
    const INT32 v = s >> 8;
    return v <= 0 ? 0u : (v >= 255 ? 255u : static_cast<UINT32>(v));
}


// Byte offsets of U, Y0, V, Y1 in a group.
struct order {
    INT32 u, y0, v, y1;
};
constexpr order UYVY{0, 1, 2, 3};
constexpr order YUYV{1, 0, 3, 2};
constexpr order YVYU{3, 0, 1, 2};

template <bool BGRA>
void slow_rows(const UINT8* s, UINT8* d, INT32 groups, order o, UINT8 alpha)
{
    for (INT32 g = 0; g < groups; g++, s += 4, d += 8) {
        const INT32 cb = tab_yuv_u_b[s[o.u]];
        const INT32 cg = tab_yuv_u_g[s[o.u]] + tab_yuv_v_g[s[o.v]];
        const INT32 cr = tab_yuv_v_r[s[o.v]];
        const INT32 ys[2] = {tab_yuv_y[s[o.y0]], tab_yuv_y[s[o.y1]]};
        for (INT32 k = 0; k < 2; k++) {
            UINT8* p = d + 4 * k;
            const UINT8 b = static_cast<UINT8>(clamp8(ys[k] + cb));
            const UINT8 gg = static_cast<UINT8>(clamp8(ys[k] + cg));
            const UINT8 r = static_cast<UINT8>(clamp8(ys[k] + cr));
            p[0] = BGRA ? b : r;
            p[1] = gg;
            p[2] = BGRA ? r : b;
            p[3] = alpha;
        }
    }
}

template <bool BGRA>
inline void pair_pixel(UINT8* d, INT32 y, INT32 cb, INT32 cg, INT32 cr, UINT8 alpha)
{
    const UINT32 b = clamp8(y + cb);
    const UINT32 g = clamp8(y + cg);
    const UINT32 r = clamp8(y + cr);
    const UINT32 a = static_cast<UINT32>(alpha) << 24;
    put32(d, BGRA ? (a | (r << 16) | (g << 8) | b) : (a | (b << 16) | (g << 8) | r));
}

// The table terms by arithmetic, in 16-bit lanes. Every entry of the five
// YUV tables, shifted right by 8, is h(x) + c, where h(x) is the rounded
// high product (x M + 2^14) >> 15 (pmulhrsw) of x = 4 v - 512 for the four
// chroma tables and x = 2 v - 32 for luma, and c = 1 on the side where the
// table's truncation toward zero rounds up, else 0: v < 128 (x < 0) for
// U-to-blue and V-to-red, v > 129 (x > 4) for U-to-green, v > 128 (x > 0)
// for V-to-green, v < 16 (x < 0) for luma. Checked for all 256 values of
// every table (the test of every colour compares with the tables).
constexpr INT16 FIT_U_B_M = 16531, FIT_U_G_M = -3203;
constexpr INT16 FIT_V_R_M = 13075, FIT_V_G_M = -6660;
constexpr INT16 FIT_Y_M = 19071;
constexpr INT16 FIT_C_E = -512, FIT_Y_E = -32;

// One 16-byte lane of a packed row (4 groups, 8 pixels): the picks of the
// chroma samples as 16-bit U0 V0 U1 V1 ..., of the lumas as 16-bit values in
// pixel order, and the copies of a group's term to its two pixels.
struct lane_masks {
    char chroma[16];
    char luma[16];
};

inline lane_masks masks_of(order o)
{
    const char z = static_cast<char>(0x80);
    lane_masks m{};
    for (INT32 g = 0; g < 4; g++) {
        m.chroma[4 * g] = static_cast<char>(4 * g + o.u);
        m.chroma[4 * g + 1] = z;
        m.chroma[4 * g + 2] = static_cast<char>(4 * g + o.v);
        m.chroma[4 * g + 3] = z;
        m.luma[4 * g] = static_cast<char>(4 * g + o.y0);
        m.luma[4 * g + 1] = z;
        m.luma[4 * g + 2] = static_cast<char>(4 * g + o.y1);
        m.luma[4 * g + 3] = z;
    }
    return m;
}

// The same steps on 16-byte and 32-byte vectors (each 16-byte lane on its
// own); V is the vector type, OPS its operations.
#define QVK_PACKED_BODY(OPS)                                                                           \
    const auto c = OPS##shuffle_epi8(v, pick_c);                                                        \
    const auto x = OPS##add_epi16(OPS##slli_epi16(c, 2), c_e);                                          \
    /* blue and red terms (U, V words), then the green terms summed a group */                          \
    const auto br = OPS##sub_epi16(OPS##mulhrs_epi16(x, m_br), OPS##srai_epi16(x, 15));                 \
    const auto gg = OPS##sub_epi16(OPS##mulhrs_epi16(x, m_g), OPS##cmpgt_epi16(x, above_g));            \
    const auto g_sum = OPS##madd_epi16(gg, ones);                                                       \
    const auto yi = OPS##shuffle_epi8(v, pick_y);                                                       \
    const auto xy = OPS##add_epi16(OPS##add_epi16(yi, yi), y_e);                                        \
    const auto yy = OPS##sub_epi16(OPS##mulhrs_epi16(xy, y_m), OPS##srai_epi16(xy, 15));                \
    const auto b = OPS##add_epi16(yy, OPS##shuffle_epi8(br, twice_even));                               \
    const auto r = OPS##add_epi16(yy, OPS##shuffle_epi8(br, twice_odd));                                \
    const auto gr = OPS##add_epi16(yy, OPS##shuffle_epi8(g_sum, twice_even));                           \
    const auto first_g = OPS##packus_epi16(BGRA ? b : r, gr);                                           \
    const auto third_a = OPS##packus_epi16(BGRA ? r : b, a);                                            \
    const auto ft = OPS##unpacklo_epi8(first_g, third_a);                                               \
    const auto ga = OPS##unpackhi_epi8(first_g, third_a);

constexpr char twice_even_bytes[16] = {0, 1, 0, 1, 4, 5, 4, 5, 8, 9, 8, 9, 12, 13, 12, 13};
constexpr char twice_odd_bytes[16] = {2, 3, 2, 3, 6, 7, 6, 7, 10, 11, 10, 11, 14, 15, 14, 15};

inline __m128i load16(const char* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// 8 pixels (4 groups, 16 source bytes) a step with 16-byte vectors; the
// bytes of the table form. Gives the number of groups done.
template <bool BGRA>
__attribute__((target("ssse3,sse4.1"))) INT32 packed_blocks_sse4(const UINT8* s, UINT8* d, INT32 groups, order o,
                                                                UINT8 alpha)
{
    const lane_masks lm = masks_of(o);
    const __m128i pick_c = load16(lm.chroma), pick_y = load16(lm.luma);
    const __m128i twice_even = load16(twice_even_bytes), twice_odd = load16(twice_odd_bytes);
    const __m128i c_e = _mm_set1_epi16(FIT_C_E), y_e = _mm_set1_epi16(FIT_Y_E), y_m = _mm_set1_epi16(FIT_Y_M);
    const __m128i m_br = _mm_set1_epi32(static_cast<INT32>((static_cast<UINT32>(FIT_V_R_M) << 16) |
                                                           static_cast<UINT16>(FIT_U_B_M)));
    const __m128i m_g = _mm_set1_epi32(static_cast<INT32>((static_cast<UINT32>(static_cast<UINT16>(FIT_V_G_M)) << 16) |
                                                          static_cast<UINT16>(FIT_U_G_M)));
    const __m128i above_g = _mm_set1_epi32(4);
    const __m128i ones = _mm_set1_epi16(1);
    const __m128i a = _mm_set1_epi16(alpha);
    INT32 g = 0;
    for (; g + 4 <= groups; g += 4, s += 16, d += 32) {
        conv_ahead_read(s);
        conv_ahead_write(d);
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        QVK_PACKED_BODY(_mm_)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_unpacklo_epi8(ft, ga));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16), _mm_unpackhi_epi8(ft, ga));
    }
    return g;
}

// The same, 16 pixels (8 groups, 32 source bytes) a step. The samples are
// taken out of their 16-bit words by byte multiply-adds instead of byte
// picks, and the corrections' signs come from compares instead of shifts,
// which leaves the shuffle and shift units (the busiest here) to the pixel
// interleaving. U_FIRST: the UYVY order, else YUYV.
template <bool BGRA, bool U_FIRST>
__attribute__((target("avx2"))) INT32 packed_blocks_avx2(const UINT8* s, UINT8* d, INT32 groups, UINT8 alpha)
{
    const __m256i twice_even = _mm256_broadcastsi128_si256(load16(twice_even_bytes));
    const __m256i twice_odd = _mm256_broadcastsi128_si256(load16(twice_odd_bytes));
    // Each 16-bit word holds a chroma byte and a luma byte: one unsigned
    // by signed byte multiply-add takes 4 c out of it, another 2 y.
    const __m256i chroma_4 = _mm256_set1_epi16(U_FIRST ? 0x0004 : 0x0400);
    const __m256i luma_2 = _mm256_set1_epi16(U_FIRST ? 0x0200 : 0x0002);
    const __m256i c_e = _mm256_set1_epi16(FIT_C_E), y_e = _mm256_set1_epi16(FIT_Y_E);
    const __m256i y_m = _mm256_set1_epi16(FIT_Y_M);
    const __m256i m_br = _mm256_set1_epi32(static_cast<INT32>((static_cast<UINT32>(FIT_V_R_M) << 16) |
                                                              static_cast<UINT16>(FIT_U_B_M)));
    const __m256i m_g = _mm256_set1_epi32(static_cast<INT32>(
        (static_cast<UINT32>(static_cast<UINT16>(FIT_V_G_M)) << 16) | static_cast<UINT16>(FIT_U_G_M)));
    const __m256i above_g = _mm256_set1_epi32(4);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i ones = _mm256_set1_epi16(1);
    const __m256i a = _mm256_set1_epi16(alpha);
    INT32 g = 0;
    for (; g + 8 <= groups; g += 8, s += 32, d += 64) {
        // Groups 0-3 in the low lane and 4-7 in the high one: the lanes'
        // interleaved pixels are stored 16 bytes at a time in their places
        // (the store of a high lane takes no shuffle, where a lane
        // permutation here would take the busiest unit).
        conv_ahead_read(s);
        conv_ahead_write(d);
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
        // x = 4 c - 512 for the chroma words U0 V0 U1 V1 ..., xy = 2 y - 32
        // for the luma words in pixel order.
        const __m256i x = _mm256_add_epi16(_mm256_maddubs_epi16(v, chroma_4), c_e);
        const __m256i xy = _mm256_add_epi16(_mm256_maddubs_epi16(v, luma_2), y_e);
        const __m256i br = _mm256_sub_epi16(_mm256_mulhrs_epi16(x, m_br), _mm256_cmpgt_epi16(zero, x));
        const __m256i gg = _mm256_sub_epi16(_mm256_mulhrs_epi16(x, m_g), _mm256_cmpgt_epi16(x, above_g));
        const __m256i g_sum = _mm256_madd_epi16(gg, ones);
        const __m256i yy = _mm256_sub_epi16(_mm256_mulhrs_epi16(xy, y_m), _mm256_cmpgt_epi16(zero, xy));
        const __m256i b = _mm256_add_epi16(yy, _mm256_shuffle_epi8(br, twice_even));
        const __m256i r = _mm256_add_epi16(yy, _mm256_shuffle_epi8(br, twice_odd));
        const __m256i gr = _mm256_add_epi16(yy, _mm256_shuffle_epi8(g_sum, twice_even));
        const __m256i first_g = _mm256_packus_epi16(BGRA ? b : r, gr);
        const __m256i third_a = _mm256_packus_epi16(BGRA ? r : b, a);
        const __m256i ft = _mm256_unpacklo_epi8(first_g, third_a);
        const __m256i ga = _mm256_unpackhi_epi8(first_g, third_a);
        const __m256i p0 = _mm256_unpacklo_epi8(ft, ga), p1 = _mm256_unpackhi_epi8(ft, ga);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm256_castsi256_si128(p0));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16), _mm256_castsi256_si128(p1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 32), _mm256_extracti128_si256(p0, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 48), _mm256_extracti128_si256(p1, 1));
    }
    return g;
}
#undef QVK_PACKED_BODY

// The byte picks of the 64-byte kernel, made once: the copies of a group's
// term to its two pixels in every 16-byte lane, and the output order. Output
// byte 4 q + k of pixel p = 16 half + q = 8 L + i (16-byte lane L of the two
// packed vectors, pixel i of it) takes the first term, green, the third term
// and alpha from bytes 16 L + i and 16 L + 8 + i of each.
struct wide_picks {
    alignas(64) char twice[2][64];
    alignas(64) UINT8 order[2][64];
};
constexpr wide_picks make_wide_picks()
{
    wide_picks t{};
    for (INT32 k = 0; k < 64; k++) {
        t.twice[0][k] = twice_even_bytes[k % 16];
        t.twice[1][k] = twice_odd_bytes[k % 16];
    }
    for (INT32 half = 0; half < 2; half++)
        for (INT32 q = 0; q < 16; q++) {
            const INT32 p = 16 * half + q, lane = p / 8, i = p % 8;
            UINT8* o = t.order[half] + 4 * q;
            o[0] = static_cast<UINT8>(16 * lane + i);
            o[1] = static_cast<UINT8>(16 * lane + 8 + i);
            o[2] = static_cast<UINT8>(64 + 16 * lane + i);
            o[3] = static_cast<UINT8>(64 + 16 * lane + 8 + i);
        }
    return t;
}
constexpr wide_picks wide_tables = make_wide_picks();

// The same sums, 32 pixels (16 groups, 64 source bytes) a step with 64-byte
// vectors, for processors with byte-wide AVX-512 (BW and VBMI). No lane
// reordering on the way in: two byte permutations over both packed halves
// put the pixels in order on the way out.
template <bool BGRA, bool U_FIRST>
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) INT32 packed_blocks_avx512(const UINT8* s, UINT8* d,
                                                                                  INT32 groups, UINT8 alpha)
{
    const __m512i order_lo = _mm512_load_si512(wide_tables.order[0]);
    const __m512i order_hi = _mm512_load_si512(wide_tables.order[1]);
    const __m512i twice_even = _mm512_load_si512(wide_tables.twice[0]);
    const __m512i twice_odd = _mm512_load_si512(wide_tables.twice[1]);
    const __m512i chroma_4 = _mm512_set1_epi16(U_FIRST ? 0x0004 : 0x0400);
    const __m512i luma_2 = _mm512_set1_epi16(U_FIRST ? 0x0200 : 0x0002);
    const __m512i c_e = _mm512_set1_epi16(FIT_C_E), y_e = _mm512_set1_epi16(FIT_Y_E);
    const __m512i y_m = _mm512_set1_epi16(FIT_Y_M);
    const __m512i m_br = _mm512_set1_epi32(static_cast<INT32>((static_cast<UINT32>(FIT_V_R_M) << 16) |
                                                              static_cast<UINT16>(FIT_U_B_M)));
    const __m512i m_g = _mm512_set1_epi32(static_cast<INT32>(
        (static_cast<UINT32>(static_cast<UINT16>(FIT_V_G_M)) << 16) | static_cast<UINT16>(FIT_U_G_M)));
    const __m512i above_g = _mm512_set1_epi32(4);
    const __m512i ones = _mm512_set1_epi16(1);
    const __m512i a = _mm512_set1_epi16(alpha);
    INT32 g = 0;
    for (; g + 16 <= groups; g += 16, s += 64, d += 128) {
        conv_ahead_read(s);
        conv_ahead_write(d);
        conv_ahead_write(d + 64);
        const __m512i v = _mm512_loadu_si512(s);
        const __m512i x = _mm512_add_epi16(_mm512_maddubs_epi16(v, chroma_4), c_e);
        const __m512i xy = _mm512_add_epi16(_mm512_maddubs_epi16(v, luma_2), y_e);
        const __m512i br = _mm512_sub_epi16(_mm512_mulhrs_epi16(x, m_br), _mm512_srai_epi16(x, 15));
        const __m512i gh = _mm512_mulhrs_epi16(x, m_g);
        const __m512i gg = _mm512_mask_add_epi16(gh, _mm512_cmpgt_epi16_mask(x, above_g), gh, ones);
        const __m512i g_sum = _mm512_madd_epi16(gg, ones);
        const __m512i yy = _mm512_sub_epi16(_mm512_mulhrs_epi16(xy, y_m), _mm512_srai_epi16(xy, 15));
        const __m512i b = _mm512_add_epi16(yy, _mm512_shuffle_epi8(br, twice_even));
        const __m512i r = _mm512_add_epi16(yy, _mm512_shuffle_epi8(br, twice_odd));
        const __m512i gr = _mm512_add_epi16(yy, _mm512_shuffle_epi8(g_sum, twice_even));
        const __m512i first_g = _mm512_packus_epi16(BGRA ? b : r, gr);
        const __m512i third_a = _mm512_packus_epi16(BGRA ? r : b, a);
        _mm512_storeu_si512(d, _mm512_permutex2var_epi8(first_g, order_lo, third_a));
        _mm512_storeu_si512(d + 64, _mm512_permutex2var_epi8(first_g, order_hi, third_a));
    }
    return g;
}

// The same sums, 32 pixels a step with 64-byte vectors, for processors with
// AVX-512 BW but no byte permutation across lanes: the groups are put in
// the lanes on the way in (lane k takes source quadwords k and k + 4) so
// that the in-lane interleaving gives the pixels in order (storing the
// lanes in their places, as the 32-byte kernel does, takes eight 16-byte
// stores a step: slower, 0.59 against 0.48 ns a pixel in the first-level
// cache on a Xeon of that kind).
template <bool BGRA, bool U_FIRST>
__attribute__((target("avx512f,avx512bw"))) INT32 packed_blocks_avx512_words(const UINT8* s, UINT8* d,
                                                                             INT32 groups, UINT8 alpha)
{
    const __m512i spread = _mm512_setr_epi64(0, 4, 1, 5, 2, 6, 3, 7);
    const __m512i twice_even = _mm512_load_si512(wide_tables.twice[0]);
    const __m512i twice_odd = _mm512_load_si512(wide_tables.twice[1]);
    const __m512i chroma_4 = _mm512_set1_epi16(U_FIRST ? 0x0004 : 0x0400);
    const __m512i luma_2 = _mm512_set1_epi16(U_FIRST ? 0x0200 : 0x0002);
    const __m512i c_e = _mm512_set1_epi16(FIT_C_E), y_e = _mm512_set1_epi16(FIT_Y_E);
    const __m512i y_m = _mm512_set1_epi16(FIT_Y_M);
    const __m512i m_br = _mm512_set1_epi32(static_cast<INT32>((static_cast<UINT32>(FIT_V_R_M) << 16) |
                                                              static_cast<UINT16>(FIT_U_B_M)));
    const __m512i m_g = _mm512_set1_epi32(static_cast<INT32>(
        (static_cast<UINT32>(static_cast<UINT16>(FIT_V_G_M)) << 16) | static_cast<UINT16>(FIT_U_G_M)));
    const __m512i above_g = _mm512_set1_epi32(4);
    const __m512i ones = _mm512_set1_epi16(1);
    const __m512i a = _mm512_set1_epi16(alpha);
    INT32 g = 0;
    for (; g + 16 <= groups; g += 16, s += 64, d += 128) {
        conv_ahead_read(s);
        conv_ahead_write(d);
        conv_ahead_write(d + 64);
        // The masked form: the plain one trips a false warning of GCC 12.
        const __m512i v = _mm512_maskz_permutexvar_epi64(0xFF, spread, _mm512_loadu_si512(s));
        const __m512i x = _mm512_add_epi16(_mm512_maddubs_epi16(v, chroma_4), c_e);
        const __m512i xy = _mm512_add_epi16(_mm512_maddubs_epi16(v, luma_2), y_e);
        const __m512i br = _mm512_sub_epi16(_mm512_mulhrs_epi16(x, m_br), _mm512_srai_epi16(x, 15));
        const __m512i gh = _mm512_mulhrs_epi16(x, m_g);
        const __m512i gg = _mm512_mask_add_epi16(gh, _mm512_cmpgt_epi16_mask(x, above_g), gh, ones);
        const __m512i g_sum = _mm512_madd_epi16(gg, ones);
        const __m512i yy = _mm512_sub_epi16(_mm512_mulhrs_epi16(xy, y_m), _mm512_srai_epi16(xy, 15));
        const __m512i b = _mm512_add_epi16(yy, _mm512_shuffle_epi8(br, twice_even));
        const __m512i r = _mm512_add_epi16(yy, _mm512_shuffle_epi8(br, twice_odd));
        const __m512i gr = _mm512_add_epi16(yy, _mm512_shuffle_epi8(g_sum, twice_even));
        const __m512i first_g = _mm512_packus_epi16(BGRA ? b : r, gr);
        const __m512i third_a = _mm512_packus_epi16(BGRA ? r : b, a);
        const __m512i ft = _mm512_unpacklo_epi8(first_g, third_a);
        const __m512i ga = _mm512_unpackhi_epi8(first_g, third_a);
        _mm512_storeu_si512(d, _mm512_unpacklo_epi8(ft, ga));
        _mm512_storeu_si512(d + 64, _mm512_unpackhi_epi8(ft, ga));
    }
    return g;
}

template <bool BGRA>
void fast_rows(const UINT8* s, UINT8* d, INT32 groups, order o, UINT8 alpha)
{
    INT32 done = 0;
    // The wider kernels know the UYVY and YUYV orders only; the 16-byte one
    // takes any order.
    const bool two_orders = (o.u == UYVY.u && o.v == UYVY.v) || (o.u == YUYV.u && o.v == YUYV.v);
    switch (two_orders ? img_conv_switch::simd() : img_conv_switch::simd_width::sse4) {
    case img_conv_switch::simd_width::avx2:
        if (img_conv_switch::avx512_bytes())
            done = o.u == 0 ? packed_blocks_avx512<BGRA, true>(s, d, groups, alpha)
                            : packed_blocks_avx512<BGRA, false>(s, d, groups, alpha);
        else if (img_conv_switch::avx512_words())
            done = o.u == 0 ? packed_blocks_avx512_words<BGRA, true>(s, d, groups, alpha)
                            : packed_blocks_avx512_words<BGRA, false>(s, d, groups, alpha);
        done += o.u == 0 ? packed_blocks_avx2<BGRA, true>(s + 4 * done, d + 8 * done, groups - done, alpha)
                         : packed_blocks_avx2<BGRA, false>(s + 4 * done, d + 8 * done, groups - done, alpha);
        break;
    case img_conv_switch::simd_width::sse4:
        if (img_conv_switch::simd() != img_conv_switch::simd_width::scalar)
            done = packed_blocks_sse4<BGRA>(s, d, groups, o, alpha);
        break;
    case img_conv_switch::simd_width::scalar: break;
    }
    s += 4 * done;
    d += 8 * done;
    groups -= done;
    for (INT32 g = 0; g < groups; g++, s += 4, d += 8) {
        const INT32 cb = tab_yuv_u_b[s[o.u]];
        const INT32 cg = tab_yuv_u_g[s[o.u]] + tab_yuv_v_g[s[o.v]];
        const INT32 cr = tab_yuv_v_r[s[o.v]];
        pair_pixel<BGRA>(d, tab_yuv_y[s[o.y0]], cb, cg, cr, alpha);
        pair_pixel<BGRA>(d + 4, tab_yuv_y[s[o.y1]], cb, cg, cr, alpha);
    }
}

template <bool BGRA>
void keyed_rows(const UINT8* s, UINT8* d, INT32 groups, order o, const st_img_threshold& t, UINT8 alpha)
{
    const INT32 level = static_cast<INT32>(t.level * 65025.0f);
    const INT32 gain = static_cast<INT32>(t.gain * 298.0f);
    const INT32 offset = static_cast<INT32>(255.0f * t.offset) - 16;
    for (INT32 g = 0; g < groups; g++, s += 4, d += 8) {
        const INT32 cb = tab_yuv_u_b[s[o.u]];
        const INT32 cg = tab_yuv_u_g[s[o.u]] + tab_yuv_v_g[s[o.v]];
        const INT32 cr = tab_yuv_v_r[s[o.v]];
        const UINT8 lumas[2] = {s[o.y0], s[o.y1]};
        for (INT32 k = 0; k < 2; k++) {
            const INT32 l = static_cast<INT32>(static_cast<UINT32>(lumas[k] + offset) * static_cast<UINT32>(gain));
            if (l > level)
                pair_pixel<BGRA>(d + 4 * k, l, cb, cg, cr, alpha);
            else
                put32(d + 4 * k, 0);
        }
    }
}

// One I420 pixel through the YUV tables, as the packed converters make it.
inline void i420_pixel(UINT8* d, INT32 y, INT32 u, INT32 v, UINT8 alpha)
{
    pair_pixel<true>(d, tab_yuv_y[y], tab_yuv_u_b[u], tab_yuv_u_g[u] + tab_yuv_v_g[v], tab_yuv_v_r[v], alpha);
}

// I420 pixels (n even) as the packed 4:2:2 converters make them: runs of
// the row's samples are laid out as YUYV groups on the stack and converted
// by the packed form of that speed, whose vector kernels they use.
template <bool FAST>
void i420_as_packed(const UINT8* luma, const UINT8* u, const UINT8* v, UINT8* d, INT32 n, UINT8 alpha)
{
    constexpr INT32 RUN = 256;  // groups (pixel pairs) a run
    UINT8 packed[4 * RUN];
    for (INT32 done = 0; done < n;) {
        const INT32 pairs = std::min(RUN, (n - done) / 2);
        if (pairs <= 0)
            break;
        INT32 g = 0;
        // 16 pixels a step: U and V interleaved, then with the lumas.
        for (; g + 8 <= pairs; g += 8) {
            UINT64 u8, v8;
            std::memcpy(&u8, u + done / 2 + g, 8);
            std::memcpy(&v8, v + done / 2 + g, 8);
            const __m128i y16 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(luma + done + 2 * g));
            const __m128i uv = _mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<long long>(u8)),
                                                 _mm_cvtsi64_si128(static_cast<long long>(v8)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(packed + 4 * g), _mm_unpacklo_epi8(y16, uv));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(packed + 4 * g + 16), _mm_unpackhi_epi8(y16, uv));
        }
        for (; g < pairs; g++) {
            packed[4 * g] = luma[done + 2 * g];
            packed[4 * g + 1] = u[done / 2 + g];
            packed[4 * g + 2] = luma[done + 2 * g + 1];
            packed[4 * g + 3] = v[done / 2 + g];
        }
        if (FAST)
            fast_rows<true>(packed, d + 4 * static_cast<INT64>(done), pairs, YUYV, alpha);
        else
            slow_rows<true>(packed, d + 4 * static_cast<INT64>(done), pairs, YUYV, alpha);
        done += 2 * pairs;
    }
}

// Pixels from..len of an I420 row one by one (the columns past the last
// group of a form), each with the chroma samples of its pair.
void i420_tail(const UINT8* luma, const UINT8* u, const UINT8* v, UINT8* d, INT32 from, INT32 len, UINT8 alpha)
{
    for (INT32 i = from; i < len; i++)
        i420_pixel(d + 4 * static_cast<INT64>(i), luma[i], u[i >> 1], v[i >> 1], alpha);
}

}  // namespace

namespace bitcon {

#define QVK_PACKED(NAME, BODY, ORDER, BGRA)                                                  \
    void NAME(const UINT8* source, UINT8* destination, INT32 len, UINT8 alpha)             \
    {                                                                                       \
        BODY<BGRA>(source, destination, check_len("bitcon::" #NAME, len, 1), ORDER, alpha); \
    }
QVK_PACKED(uyvy_to_bgra8_slow, slow_rows, UYVY, true)
QVK_PACKED(uyvy_to_rgba8_slow, slow_rows, UYVY, false)
QVK_PACKED(yuyv_to_bgra8_slow, slow_rows, YUYV, true)
QVK_PACKED(yuyv_to_rgba8_slow, slow_rows, YUYV, false)
QVK_PACKED(uyvy_to_bgra8_fast, fast_rows, UYVY, true)
QVK_PACKED(uyvy_to_rgba8_fast, fast_rows, UYVY, false)
QVK_PACKED(yuyv_to_bgra8_fast, fast_rows, YUYV, true)
QVK_PACKED(yuyv_to_rgba8_fast, fast_rows, YUYV, false)
QVK_PACKED(yvyu_to_bgra8_slow, slow_rows, YVYU, true)
QVK_PACKED(yvyu_to_rgba8_slow, slow_rows, YVYU, false)
QVK_PACKED(yvyu_to_bgra8_fast, fast_rows, YVYU, true)
QVK_PACKED(yvyu_to_rgba8_fast, fast_rows, YVYU, false)
#undef QVK_PACKED

#define QVK_KEYED(NAME, ORDER, BGRA)                                                                          \
    void NAME(const UINT8* source, UINT8* destination, INT32 len, const st_img_threshold& threshold,          \
              UINT8 alpha)                                                                                    \
    {                                                                                                         \
        keyed_rows<BGRA>(source, destination, check_len("bitcon::" #NAME, len, 1), ORDER, threshold, alpha); \
    }
QVK_KEYED(uyvy_to_bgra8_fast_threshold, UYVY, true)
QVK_KEYED(uyvy_to_rgba8_fast_threshold, UYVY, false)
QVK_KEYED(yuyv_to_bgra8_fast_threshold, YUYV, true)
QVK_KEYED(yuyv_to_rgba8_fast_threshold, YUYV, false)
QVK_KEYED(yvyu_to_bgra8_fast_threshold, YVYU, true)
QVK_KEYED(yvyu_to_rgba8_fast_threshold, YVYU, false)
#undef QVK_KEYED

void yuv_pair_to_bgra8(UINT8* destination, INT32 y, INT32 cb, INT32 cg, INT32 cr, UINT8 alpha)
{
    pair_pixel<true>(destination, y, cb, cg, cr, alpha);
}

void yuv_pair_to_rgba8(UINT8* destination, INT32 y, INT32 cb, INT32 cg, INT32 cr, UINT8 alpha)
{
    pair_pixel<false>(destination, y, cb, cg, cr, alpha);
}

void I420_to_bgra8_fast(const UINT8* luma, const UINT8* u, const UINT8* v, UINT8* destination, INT32 len,
                        UINT8 alpha)
{
    const INT32 n = len > 0 ? len / 8 * 8 : 0;
    i420_as_packed<true>(luma, u, v, destination, n, alpha);
    i420_tail(luma, u, v, destination, n, len, alpha);
}

void I420_to_bgra8_fast_threshold(const UINT8* luma, const UINT8* u, const UINT8* v, UINT8* destination,
                                  INT32 len, const st_img_threshold& threshold, UINT8 alpha)
{
    const INT32 c = static_cast<INT32>(threshold.level * 255.0f);
    for (INT32 i = 0; i < len; i++) {
        if (luma[i] > c)
            i420_pixel(destination + 4 * i, luma[i], u[i >> 1], v[i >> 1], alpha);
        else
            put32(destination + 4 * i, 0u);
    }
}

void I420_to_bgra8_slow(const UINT8* luma, const UINT8* u, const UINT8* v, UINT8* destination, INT32 len,
                        UINT8 alpha)
{
    const INT32 n = len > 0 ? len / 2 * 2 : 0;
    i420_as_packed<false>(luma, u, v, destination, n, alpha);
    i420_tail(luma, u, v, destination, n, len, alpha);
}

void v210_to_bgra8_slow(const UINT8* source, UINT8* destination, INT32 len, UINT8 alpha)
{
    if (len % 6 != 0) {
        print_error("in %s() the len %d should be a multiple of 6,", "bitcon::v210_to_bgra8_slow", len);
        print_error("\tskipping last pixels.");
    }
    const INT32 groups = len / 6;
    for (INT32 g = 0; g < groups; g++, source += 16, destination += 24) {
        UINT8 sample[12];
        for (INT32 w = 0; w < 4; w++) {
            const UINT32 word = get32(source + 4 * w);
            for (INT32 k = 0; k < 3; k++)
                sample[3 * w + k] = static_cast<UINT8>(((word >> (10 * k)) & 0x3FF) >> 2);
        }
        // Samples: U0 Y0 V0 Y1 U2 Y2 V2 Y3 U4 Y4 V4 Y5.
        const UINT8 ys[6] = {sample[1], sample[3], sample[5], sample[7], sample[9], sample[11]};
        for (INT32 p = 0; p < 6; p++) {
            const INT32 pair = p / 2;
            const UINT8 u = sample[4 * pair];
            const UINT8 v = sample[4 * pair + 2];
            pair_pixel<true>(destination + 4 * p, tab_yuv_y[ys[p]], tab_yuv_u_b[u], tab_yuv_u_g[u] + tab_yuv_v_g[v],
                             tab_yuv_v_r[v], alpha);
        }
    }
}

void r16_to_rgba8_window(const UINT8* source, UINT8* destination, INT32 len, FLOAT32 low, FLOAT32 high,
                         UINT8 alpha)
{
    const UINT32 lo = static_cast<UINT32>(static_cast<INT64>(low * 65279.0f));
    const UINT32 hi = static_cast<UINT32>(static_cast<INT64>(high * 65279.0f));
    const FLOAT32 diff = high - low;
    const UINT32 k =
        (low == high || diff != diff) ? 0 : static_cast<UINT32>(static_cast<INT64>(65536.0 / static_cast<double>(diff)));
    const UINT32 a = static_cast<UINT32>(alpha) << 24;
    for (INT32 i = 0; i < len; i++) {
        UINT16 v;
        std::memcpy(&v, source + 2 * i, 2);
        UINT32 pixel;
        if (v >= 65280)
            pixel = 0;
        else if (v <= lo)
            pixel = 0x7F0000FFu;
        else if (v >= hi)
            pixel = 0x7F00FF00u;
        else
            pixel = a | ((((static_cast<UINT32>(v) - lo) * k) >> 24) * 0x010101u);
        put32(destination + 4 * i, pixel);
    }
}

void rgba8_alpha_from_green(const UINT8* source, UINT8* destination, INT32 len, const UINT8* lut)
{
    for (INT32 i = 0; i < len; i++) {
        const UINT8* s = source + 4 * i;
        UINT8* d = destination + 4 * i;
        const UINT8 b0 = s[0], b1 = s[1], b2 = s[2];
        d[0] = b0;
        d[1] = b1;
        d[2] = b2;
        d[3] = lut[b1];
    }
}

void rgba8_swap_rb_alpha_from_green(const UINT8* source, UINT8* destination, INT32 len, const UINT8* lut)
{
    for (INT32 i = 0; i < len; i++) {
        const UINT8* s = source + 4 * i;
        UINT8* d = destination + 4 * i;
        const UINT8 b0 = s[0], b1 = s[1], b2 = s[2];
        d[0] = b2;
        d[1] = b1;
        d[2] = b0;
        d[3] = lut[b1];
    }
}

void rgba8_luma_alpha_in_place(UINT8* pixels, INT32 len, const UINT8* lut)
{
    for (INT32 i = 0; i < len; i++) {
        UINT8* p = pixels + 4 * i;
        p[3] = lut[(54 * p[0] + 183 * p[1] + 19 * p[2]) >> 8];
    }
}

void bgra8_luma_alpha_in_place(UINT8* pixels, INT32 len, const UINT8* lut)
{
    for (INT32 i = 0; i < len; i++) {
        UINT8* p = pixels + 4 * i;
        p[3] = lut[(19 * p[0] + 183 * p[1] + 54 * p[2]) >> 8];
    }
}

UINT32 rgba8_pixel_luma_alpha(UINT32 pixel, const UINT8* lut)
{
    const UINT32 b0 = pixel & 0xFF, b1 = (pixel >> 8) & 0xFF, b2 = (pixel >> 16) & 0xFF;
    return pixel | (static_cast<UINT32>(lut[(54 * b0 + 183 * b1 + 19 * b2) >> 8]) << 24);
}

UINT32 bgra8_pixel_from_rgb_luma_alpha(INT32 r, INT32 g, INT32 b, const UINT8* lut)
{
    const INT32 s = 54 * r + 183 * g + 19 * b;
    const UINT32 a = s < 65281 ? lut[s >> 8] : lut[255];
    return (a << 24) | (static_cast<UINT32>(r & 0xFF) << 16) | (static_cast<UINT32>(g & 0xFF) << 8) |
           static_cast<UINT32>(b & 0xFF);
}

void rgb8_to_r8_row(const UINT8* source, UINT8* destination, INT32 len)
{
    for (INT32 i = 0; i < len; i++) {
        const UINT8* p = source + 3 * i;
        destination[i] = static_cast<UINT8>((tab_grey8_r[p[0]] + tab_grey8_g[p[1]] + tab_grey8_b[p[2]]) >> 8);
    }
}

void rgba8_to_r8_row(const UINT8* source, UINT8* destination, INT32 len)
{
    for (INT32 i = 0; i < len; i++) {
        const UINT8* p = source + 4 * i;
        destination[i] = static_cast<UINT8>((tab_grey8_r[p[0]] + tab_grey8_g[p[1]] + tab_grey8_b[p[2]]) >> 8);
    }
}

void r8_from_even_bytes(const UINT8* source, UINT8* destination, INT32 len)
{
    for (INT32 i = 0; i < len; i++)
        destination[i] = source[2 * i];
}

}  // namespace bitcon
