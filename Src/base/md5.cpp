// MD5 digests (RFC 1321) of byte buffers. No shared state; each digest
// context belongs to its caller.
#include "base/md5.h"

#include "base/mem.h"
#include "base/print.h"

namespace {

inline UINT32 rotate_left(UINT32 x, int n)
{
    // n must stay between 1 and 31, because a shift by 32 is undefined for a 32-bit word; the
    // table S keeps it between 4 and 23.
    return (x << n) | (x >> (32 - n));
}

inline UINT32 F(UINT32 x, UINT32 y, UINT32 z)
{
    // A bitwise choice: where a bit of x is set the result takes the bit of y, elsewhere that of
    // z.
    return (x & y) | (~x & z);
}
inline UINT32 G(UINT32 x, UINT32 y, UINT32 z)
{
    // The same choice with z as the selector: x where z is set, y elsewhere.
    return (x & z) | (y & ~z);
}
inline UINT32 H(UINT32 x, UINT32 y, UINT32 z)
{
    return x ^ y ^ z;
}
inline UINT32 I(UINT32 x, UINT32 y, UINT32 z)
{
    return y ^ (x | ~z);
}

// Shifts of each round.
constexpr int S[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// The sine table: floor(abs(sin(i + 1)) * 2^32).
constexpr UINT32 T[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// Writes 4 * words bytes by shifting, so the result does not depend on the byte order of the
// machine.
void encode(UINT8* output, const UINT32* input, int words)
{
    for (int i = 0; i < words; i++) {
        output[4 * i + 0] = static_cast<UINT8>(input[i]);
        output[4 * i + 1] = static_cast<UINT8>(input[i] >> 8);
        output[4 * i + 2] = static_cast<UINT8>(input[i] >> 16);
        output[4 * i + 3] = static_cast<UINT8>(input[i] >> 24);
    }
}

// One set bit, then zeros. 64 bytes are enough, as md5_final asks for 1 to 64 of them.
const UINT8 padding[64] = {0x80};

}  // namespace

void md5_init(md5_context* context)
{
    if (context == nullptr) {
        print_error("%s() received a NULL context", "md5_init");
        return;
    }
    context->count[0] = 0;
    context->count[1] = 0;
    context->state[0] = 0x67452301;
    context->state[1] = 0xefcdab89;
    context->state[2] = 0x98badcfe;
    context->state[3] = 0x10325476;
}

void md5_transform(md5_context* context, const UINT8 block[64])
{
    if (context == nullptr || block == nullptr) {
        print_error("%s() received a NULL pointer", "md5_transform");
        return;
    }
    UINT32 x[16];
    for (int i = 0; i < 16; i++)
        x[i] = static_cast<UINT32>(block[4 * i]) | (static_cast<UINT32>(block[4 * i + 1]) << 8) |
               (static_cast<UINT32>(block[4 * i + 2]) << 16) | (static_cast<UINT32>(block[4 * i + 3]) << 24);
    UINT32 a = context->state[0], b = context->state[1], c = context->state[2], d = context->state[3];
    for (int i = 0; i < 64; i++) {
        const int round = i / 16;
        UINT32 f;
        int k;
        switch (round) {
        case 0: f = F(b, c, d); k = i; break;
        // The masks keep k within the 16 words, and each round reads every word once in its own
        // order; this one starts 1, 6, 11, 0.
        case 1: f = G(b, c, d); k = (1 + 5 * i) & 15; break;
        case 2: f = H(b, c, d); k = (5 + 3 * i) & 15; break;
        default: f = I(b, c, d); k = (7 * i) & 15; break;
        }
        // Computed before the four words move along, since it needs the old a, b, c and d.
        const UINT32 next = b + rotate_left(a + f + x[k] + T[i], S[round][i & 3]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    context->state[0] += a;
    context->state[1] += b;
    context->state[2] += c;
    context->state[3] += d;
}

void md5_update(md5_context* context, const UINT8* input, UINT64 length)
{
    // A null input passes when the length is zero; nothing changes then.
    if (context == nullptr || (input == nullptr && length > 0)) {
        print_error("%s() received a NULL pointer", "md5_update");
        return;
    }
    if (length == 0)
        return;
    // Bytes already waiting in the buffer, 0 to 63. Taken before the count moves on, or it would
    // include the new input.
    UINT32 index = (context->count[0] >> 3) & 0x3F;
    const UINT32 bits_low = static_cast<UINT32>(length << 3);
    context->count[0] += bits_low;
    // A sum below what was added means the low word wrapped, so one is carried.
    if (context->count[0] < bits_low)
        context->count[1]++;
    // The bits of length * 8 that do not fit the low word: 0x20000000 bytes add 0 to the low word
    // and 1 here.
    context->count[1] += static_cast<UINT32>(length >> 29);

    const UINT64 part = 64 - index;
    UINT64 i = 0;
    // With 60 bytes waiting and 200 given, 4 complete the buffer, three blocks are read straight
    // from the input at 4, 68 and 132, and the last 4 bytes go to the start of the buffer.
    if (length >= part) {
        mem::memcpy(&context->buffer[index], input, part);
        md5_transform(context, context->buffer);
        for (i = part; i + 63 < length; i += 64)
            md5_transform(context, &input[i]);
        index = 0;
    }
    if (length > i)
        mem::memcpy(&context->buffer[index], &input[i], length - i);
}

void md5_final(UINT8 digest[MD5_DIGEST_SIZE], md5_context* context)
{
    if (context == nullptr || digest == nullptr) {
        print_error("%s() received a NULL pointer", "md5_final");
        return;
    }
    UINT8 bits[8];
    // Saved before the padding, which md5_update also counts.
    encode(bits, context->count, 2);
    const UINT32 index = (context->count[0] >> 3) & 0x3F;
    // Fills up to byte 56 of a block, leaving 8 for the bit count: 55 waiting bytes take 1, while
    // 56 take 64 and run into another block.
    const UINT32 pad = index < 56 ? 56 - index : 120 - index;
    md5_update(context, padding, pad);
    // Completes the last block, so the state is final before it is written out.
    md5_update(context, bits, 8);
    encode(digest, context->state, 4);
    mem::zero(context, sizeof *context);
}
