// The volume codec: the DDS byte-stream decoder with its bit reader, the
// re-interleave step, whole-file reading and the PVM header parser. Any
// thread; the bit reader's stream is process-wide, so each decoding holds
// the codec's lock while it reads.
#include "image/format_3d/ddsbase.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "base/mem.h"
#include "base/print.h"
#include "files/file_io.h"

namespace {

// Step by which the output buffer of the decoder and the file buffer of readRAWfiled grow.
constexpr UINT32 MIB = 1048576;
// Block size handed to DDS_deinterleave for "DDS v3e" streams; "DDS v3d" streams pass 0, which
// rearranges the whole buffer as one piece.
constexpr UINT32 DDS_BLOCK_V3E = 16777216;

// The line is a fixed number chosen at each call, not the compiler's own, so moving code does not
// change the messages. Class 2 goes with failed allocations, 1 with bad PVM text or sizes, 3 with
// a DDS length out of range.
void dds_error(INT32 line, INT32 error_class)
{
    print_error("in %s at line %d, error %d", "Src/image/format_3d/ddsbase", line, error_class);
}

// The bit stream.
const UINT8* stream_data = nullptr;
// Always a multiple of 4, since dds_read_bits fetches whole 32-bit words.
UINT32 stream_size = 0;
UINT32 stream_position = 0;
// Holds the unread bits of the last word in its low bit_count bits; the bits above them are kept
// zero, so results need no further masking.
UINT32 bit_buffer = 0;
UINT32 bit_count = 0;
// Held by decode from setting the stream until it returns, because the four variables above are
// shared by all threads.
std::mutex decode_lock;

// Shifting a 32-bit value by 32 is undefined in C++, and the bit reader does reach that count when
// a read ends exactly on a word boundary; these helpers give it a defined result.
UINT32 shift_left(UINT32 v, UINT32 n)
{
    return n >= 32 ? 0 : v << n;
}
UINT32 shift_right(UINT32 v, UINT32 n)
{
    return n >= 32 ? 0 : v >> n;
}
UINT32 low_bits(UINT32 v, UINT32 n)
{
    return n >= 32 ? v : v & ((1u << n) - 1);
}

// The extra zero byte lets string functions run over binary data and stop at its end. The caller
// owns the copy; the line is only the number reported on failure.
UINT8* take_copy(const UINT8* data, UINT64 length, INT32 line)
{
    UINT8* copy = static_cast<UINT8*>(mem::malloc(length + 1, "MALLOC"));
    if (copy == nullptr) {
        dds_error(line, 2);
        return nullptr;
    }
    std::memcpy(copy, data, length);
    copy[length] = 0;
    return copy;
}

// Decodes a raw stream (without magic): the bytes, re-interleaved with the
// block, or null when nothing decodes.
UINT8* decode(const UINT8* raw, UINT32 length, UINT32 block, UINT32* bytes)
{
    // Four spare bytes, zeroed below, so that a last partial word can be read whole: a length of
    // 10 gives a stream of 12 bytes.
    UINT8* padded = static_cast<UINT8*>(mem::malloc(static_cast<UINT64>(length) + 4, "MALLOC"));
    if (padded == nullptr) {
        dds_error(142, 2);
        return nullptr;
    }
    std::memcpy(padded, raw, length);
    std::memset(padded + length, 0, 4);
    const UINT32 size = (length + 3) & ~3u;
    std::lock_guard<std::mutex> hold(decode_lock);
    dds_stream_set(padded, size);
    // The stream opens with the interleave step (1 to 4) and the row distance used for prediction
    // (1 to 65536), each stored less one.
    const UINT32 skip = dds_read_bits(2) + 1;
    const UINT32 strip = dds_read_bits(16) + 1;
    INT32 a = 0;
    UINT64 i = 0;
    UINT64 capacity = 0;
    UINT8* out = nullptr;
    bool failed = false;
    for (;;) {
        // Each run starts with a 7-bit count of values, and a count of 0 ends the stream. Past the
        // end of the data the reader delivers zeros, so a truncated stream ends here too.
        const UINT32 n = dds_read_bits(7);
        if (n == 0)
            break;
        const UINT32 c = dds_read_bits(3);
        // The 3-bit code gives widths 0 and 2 to 8; width 1 does not occur. Values are stored with
        // an offset of half their range: code 2 means 3 bits and half 4, so 0..7 stand for -4..3.
        // Width 0 reads nothing and means a difference of zero.
        const UINT32 b = c == 0 ? 0 : c + 1;
        const INT32 half = b > 0 ? (1 << (b - 1)) : 0;
        for (UINT32 k = 0; k < n; k++) {
            const INT32 v = b > 0 ? static_cast<INT32>(dds_read_bits(b)) : 0;
            // Once a full row and one byte exist, the change between the two neighbours a row back
            // is added to the previous value. With previous 100, neighbours 110 and 104 and a
            // difference of -1, the result is 100 + 110 - 104 - 1 = 105. The test must be i >
            // strip, as i - strip - 1 would otherwise fall before the buffer.
            if (strip != 1 && i > strip)
                a = a + out[i - strip] - out[i - strip - 1] + v - half;
            else
                a = a + v - half;
            // Wraps the value into a byte, so 260 becomes 4. The wrapped value is also what the
            // next prediction starts from.
            while (a < 0)
                a += 256;
            while (a > 255)
                a -= 256;
            if (i == capacity) {
                // Keeps the capacity, and with it i, within the 32 bits in which the size is
                // returned.
                if (capacity + MIB > 0xFFFFFFFFull) {
                    failed = true;
                    break;
                }
                UINT8* grown = static_cast<UINT8*>(out == nullptr ? mem::malloc(MIB, "MALLOC")
                                                                  : mem::realloc(out, capacity + MIB, "REALLOC"));
                if (grown == nullptr) {
                    dds_error(out == nullptr ? 450 : 455, 2);
                    failed = true;
                    break;
                }
                out = grown;
                capacity += MIB;
            }
            out[i++] = static_cast<UINT8>(a);
        }
        // The break above leaves only the current run; this one leaves the stream loop.
        if (failed)
            break;
    }
    // The reader keeps just a pointer, so it is cleared before the padded copy is freed.
    dds_stream_set(nullptr, 0);
    mem::free(padded, "readDDSfile");
    if (failed || i == 0) {
        if (out)
            mem::free(out, "readDDSfile");
        return nullptr;
    }
    UINT8* cut = static_cast<UINT8*>(mem::realloc(out, i, "REALLOC"));
    if (cut == nullptr) {
        dds_error(465, 2);
        mem::free(out, "readDDSfile");
        return nullptr;
    }
    // Has to come last: prediction works on the bytes in their stored order, not in their final
    // one.
    DDS_deinterleave(cut, static_cast<UINT32>(i), skip, block);
    *bytes = static_cast<UINT32>(i);
    return cut;
}

// Reads a decimal integer like the formatted scan does (leading white space,
// optional sign); false when none.
bool scan_ints(const char* text, INT32 count, INT32* out)
{
    // strtol skips leading white space, line ends included, so the numbers may be separated by
    // either. On false, some of out may already be written.
    const char* p = text;
    for (INT32 k = 0; k < count; k++) {
        char* next = nullptr;
        const long v = std::strtol(p, &next, 10);
        // next stays at p when no digits were found. The range test comes before the cast to
        // INT32.
        if (next == p || v < -0x7FFFFFFFL || v > 0x7FFFFFFFL)
            return false;
        out[k] = static_cast<INT32>(v);
        p = next;
    }
    return true;
}

}  // namespace

// Takes up to 32 bits, highest first. If the buffer holds more than n, its top n are cut off;
// otherwise all of it becomes the high part and the next big-endian word supplies the rest. With 3
// bits left and n = 7, the 3 move up by 4, the word gives its top 4, and 28 remain.
UINT32 dds_read_bits(UINT32 n)
{
    const UINT32 c = bit_count;
    const UINT32 b = bit_buffer;
    if (n < c) {
        bit_count = c - n;
        const UINT32 result = b >> bit_count;
        bit_buffer = low_bits(b, bit_count);
        return result;
    }
    const UINT32 high = shift_left(b, n - c);
    UINT32 w = 0;
    // At the end of the stream w stays 0 and the position stands still, so reading on is harmless
    // and yields zeros.
    if (stream_data != nullptr && stream_position < stream_size) {
        const UINT8* p = stream_data + stream_position;
        w = (static_cast<UINT32>(p[0]) << 24) | (static_cast<UINT32>(p[1]) << 16) | (static_cast<UINT32>(p[2]) << 8) |
            p[3];
        stream_position += 4;
    }
    bit_count = c + 32 - n;
    const UINT32 result = high | shift_right(w, bit_count);
    bit_buffer = low_bits(w, bit_count);
    return result;
}

// Stores the pointer without copying: the data must stay alive until the stream is set again. The
// size is rounded down to whole words, which keeps every fetch inside it.
void dds_stream_set(const UINT8* data, UINT32 size)
{
    stream_data = data;
    stream_size = size & ~3u;
    stream_position = 0;
    bit_buffer = 0;
    bit_count = 0;
}

// Turns planes back into interleaved bytes, in place through a temporary buffer. A step of 1 has
// nothing to rearrange.
void DDS_deinterleave(UINT8* data, UINT32 bytes, UINT32 skip, UINT32 block)
{
    if (skip <= 1 || data == nullptr || bytes == 0)
        return;
    // The input holds all bytes of phase 0, then those of phase 1, and so on. With skip 3 and n 7,
    // the first three bytes go to 0, 3, 6, the next two to 1, 4 and the last two to 2, 5. The
    // 64-bit k cannot wrap when n is near the 32-bit limit.
    auto spread = [skip](const UINT8* in, UINT8* out, UINT32 n) {
        const UINT8* p = in;
        for (UINT32 phase = 0; phase < skip; phase++)
            for (UINT64 k = phase; k < n; k += skip)
                out[k] = *p++;
    };
    if (block == 0) {
        UINT8* temp = static_cast<UINT8*>(mem::malloc(bytes, "MALLOC"));
        if (temp == nullptr) {
            dds_error(196, 2);
            return;
        }
        spread(data, temp, bytes);
        std::memcpy(data, temp, bytes);
        mem::free(temp, "DDS_deinterleave");
        return;
    }
    // Each chunk of skip * block bytes was interleaved on its own. With skip 2 and the v3e block a
    // chunk is 33554432 bytes, so 40000000 bytes make one chunk and a tail of 6445568.
    const UINT64 chunk = static_cast<UINT64>(skip) * block;
    const UINT64 room = bytes < chunk ? bytes : chunk;
    UINT8* temp = static_cast<UINT8*>(mem::malloc(room, "MALLOC"));
    if (temp == nullptr) {
        dds_error(209, 2);
        return;
    }
    UINT64 at = 0;
    for (; at + chunk <= bytes; at += chunk) {
        spread(data + at, temp, static_cast<UINT32>(chunk));
        std::memcpy(data + at, temp, chunk);
    }
    // The tail is spread by its own length, so its planes are shorter than those of a full chunk.
    const UINT32 tail = static_cast<UINT32>(bytes - at);
    if (tail > 0) {
        spread(data + at, temp, tail);
        std::memcpy(data + at, temp, tail);
    }
    mem::free(temp, "DDS_deinterleave");
}

// Reads from the file's current position and leaves it open. The result belongs to the caller; an
// empty file gives null.
UINT8* readRAWfiled(FILE* file, UINT32* bytes)
{
    if (file == nullptr)
        return nullptr;
    UINT8* buffer = static_cast<UINT8*>(mem::malloc(MIB, "MALLOC"));
    if (buffer == nullptr) {
        dds_error(500, 2);
        return nullptr;
    }
    UINT64 total = 0;
    for (;;) {
        // The buffer has a full MIB free behind total at every pass, since it grows by that much
        // after each full read. A short read ends the loop.
        const size_t got = std::fread(buffer + total, 1, MIB, file);
        total += got;
        if (got < MIB)
            break;
        if (total + MIB > 0xFFFFFFFFull)
            break;
        UINT8* grown = static_cast<UINT8*>(mem::realloc(buffer, total + MIB, "REALLOC"));
        if (grown == nullptr) {
            dds_error(502, 2);
            mem::free(buffer, "readRAWfiled");
            return nullptr;
        }
        buffer = grown;
    }
    if (total == 0) {
        mem::free(buffer, "readRAWfiled");
        return nullptr;
    }
    UINT8* cut = static_cast<UINT8*>(mem::realloc(buffer, total, "REALLOC"));
    if (cut == nullptr) {
        dds_error(515, 2);
        mem::free(buffer, "readRAWfiled");
        return nullptr;
    }
    *bytes = static_cast<UINT32>(total);
    return cut;
}

// Null without a message when the magic is absent; readPVMmemory relies on this to tell plain PVM
// data from compressed data. *bytes is set only on success.
UINT8* readDDSmemory(const UINT8* content, UINT64 length, UINT32* bytes)
{
    if (content == nullptr || length < 8)
        return nullptr;
    UINT32 block = 0;
    if (std::memcmp(content, "DDS v3d\n", 8) == 0)
        block = 0;
    else if (std::memcmp(content, "DDS v3e\n", 8) == 0)
        block = DDS_BLOCK_V3E;
    else
        return nullptr;
    // The upper bound keeps decode's rounding up, length + 3, from overflowing 32 bits.
    if (length == 8 || length - 8 > 0xFFFFFFFBull) {
        dds_error(604, 3);
        return nullptr;
    }
    return decode(content + 8, static_cast<UINT32>(length - 8), block, bytes);
}

UINT8* readDDSfile(C_PCHAR name, UINT32* bytes)
{
    c_file_io reader;
    if (name == nullptr || reader.read_file(o_str(name)) != 0)
        return nullptr;
    return readDDSmemory(reinterpret_cast<const UINT8*>(reader.data), static_cast<UINT64>(reader.length), bytes);
}

// Accepts PVM data either plain or wrapped in a DDS stream. The returned volume is a new buffer
// owned by the caller, and the four size outputs are written only on success.
UINT8* readPVMmemory(const UINT8* given, UINT64 given_length, UINT32* width, UINT32* height, UINT32* depth,
                     UINT32* components, FLOAT32* scale_x, FLOAT32* scale_y, FLOAT32* scale_z)
{
    UINT32 decoded_length = 0;
    UINT8* decoded = readDDSmemory(given, given_length, &decoded_length);
    const UINT8* source = decoded ? decoded : given;
    const UINT64 length = decoded ? decoded_length : given_length;
    // Five bytes is the length of the longer magics, so text + 5 below is at most the copy's
    // closing zero.
    if (source == nullptr || length < 5) {
        if (decoded)
            mem::free(decoded, "readPVMvolume");
        return nullptr;
    }
    // A zero-terminated copy, so that the text scans stop at its end.
    UINT8* content = take_copy(source, length, 812);
    if (decoded)
        mem::free(decoded, "readPVMvolume");
    if (content == nullptr)
        return nullptr;
    const char* text = reinterpret_cast<const char*>(content);
    // Every refusal after the copy goes through here so that it is freed. A line of 0 stays
    // silent, used for data that is not PVM at all.
    auto fail = [&](INT32 line, INT32 error_class) -> UINT8* {
        if (line > 0)
            dds_error(line, error_class);
        mem::free(content, "readPVMvolume");
        return nullptr;
    };
    INT32 version = 0;
    if (std::strncmp(text, "PVM\n", 4) == 0)
        version = 1;
    else if (std::strncmp(text, "PVM2\n", 5) == 0)
        version = 2;
    else if (std::strncmp(text, "PVM3\n", 5) == 0)
        version = 3;
    else
        return fail(0, 0);
    INT32 dims[3] = {};
    FLOAT32 scales[3] = {1.0f, 1.0f, 1.0f};
    const char* pos = nullptr;
    // Versions 2 and 3 have a line of sizes followed by one of scales; version 1 has sizes only
    // and keeps scales of 1.
    if (version >= 2) {
        if (!scan_ints(text + 5, 3, dims))
            return fail(822, 1);
        const char* line = std::strchr(text + 5, '\n');
        if (line == nullptr)
            return fail(822, 1);
        pos = line + 1;
        char* next = nullptr;
        const char* p = pos;
        for (INT32 k = 0; k < 3; k++) {
            scales[k] = std::strtof(p, &next);
            if (next == p)
                return fail(822, 1);
            p = next;
        }
        // Written as !(x > 0) so that NaN, which strtof accepts, is refused as well.
        if (dims[0] <= 0 || dims[1] <= 0 || dims[2] <= 0 || !(scales[0] > 0) || !(scales[1] > 0) ||
            !(scales[2] > 0))
            return fail(823, 1);
    } else {
        // Version 1 may carry comment lines starting with '#' ahead of the sizes.
        pos = text + 4;
        while (*pos == '#') {
            pos = std::strchr(pos, '\n');
            if (pos == nullptr)
                return fail(832, 1);
            pos++;
        }
        if (!scan_ints(pos, 3, dims))
            return fail(832, 1);
        if (dims[0] <= 0 || dims[1] <= 0 || dims[2] <= 0)
            return fail(833, 1);
    }
    // The scales are optional, but all three pointers are needed to get any. They are written
    // here, before the rest is checked, so a later failure leaves them changed.
    if (scale_x && scale_y && scale_z) {
        *scale_x = scales[0];
        *scale_y = scales[1];
        *scale_z = scales[2];
    }
    // pos is on the scales line, or in version 1 on the sizes line; the component count stands on
    // the next one. "PVM\n2 2 2\n1\n" thus has its voxels at offset 12, and 8 of them make a file
    // of 20 bytes.
    pos = std::strchr(pos, '\n');
    if (pos == nullptr)
        return fail(844, 1);
    pos++;
    INT32 count = 0;
    if (!scan_ints(pos, 1, &count))
        return fail(844, 1);
    if (count <= 0)
        return fail(845, 1);
    pos = std::strchr(pos, '\n');
    if (pos == nullptr)
        return fail(858, 1);
    pos++;
    const UINT8* voxels = reinterpret_cast<const UINT8*>(pos);
    const UINT8* end = content + length;
    const UINT64 total =
        static_cast<UINT64>(dims[0]) * static_cast<UINT64>(dims[1]) * static_cast<UINT64>(dims[2]) * count;
    if (total > 0xFFFFFFFFull || total > static_cast<UINT64>(end - voxels))
        return fail(858, 1);
    UINT64 strings = 0;
    // Version 3 ends with four zero-terminated strings. Each length includes its zero, so four
    // empty strings count as 4 bytes.
    if (version == 3) {
        const UINT8* p = voxels + total;
        for (INT32 k = 0; k < 4; k++) {
            // The copy's own zero at `end` may close the last string: the
            // length check below then refuses it.
            const void* zero = p <= end ? std::memchr(p, 0, static_cast<size_t>(end - p) + 1) : nullptr;
            if (zero == nullptr)
                return fail(858, 1);
            const UINT64 n = static_cast<const UINT8*>(zero) - p + 1;
            strings += n;
            p += n;
        }
    }
    // The data must end exactly here; surplus bytes are refused in every version.
    if (voxels + total + strings != end)
        return fail(858, 1);
    // The strings follow the voxels in the returned buffer, starting at width * height * depth *
    // components.
    UINT8* volume = static_cast<UINT8*>(mem::malloc(total + strings, "MALLOC"));
    if (volume == nullptr)
        return fail(857, 2);
    std::memcpy(volume, voxels, total + strings);
    mem::free(content, "readPVMvolume");
    *width = static_cast<UINT32>(dims[0]);
    *height = static_cast<UINT32>(dims[1]);
    *depth = static_cast<UINT32>(dims[2]);
    *components = static_cast<UINT32>(count);
    return volume;
}

// The reader holds the whole file during parsing; the volume returned is a separate copy and
// outlives it.
UINT8* readPVMvolume(C_PCHAR name, UINT32* width, UINT32* height, UINT32* depth, UINT32* components,
                     FLOAT32* scale_x, FLOAT32* scale_y, FLOAT32* scale_z)
{
    c_file_io reader;
    if (name == nullptr || reader.read_file(o_str(name)) != 0)
        return nullptr;
    return readPVMmemory(reinterpret_cast<const UINT8*>(reader.data), static_cast<UINT64>(reader.length), width,
                         height, depth, components, scale_x, scale_y, scale_z);
}
