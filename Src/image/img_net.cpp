// Images over the network: building IMAGE block payloads from an image (rows
// cut to the block size, optionally run-length compressed) and writing the
// rows of received payloads into the 2D bank's images. View thread only: the
// payload, compression and decompression buffers are process-wide.
#include "image/img_net.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/mem.h"
#include "base/print.h"
#include "base/print_repeat.h"
#include "base/spy.h"
#include "image/img_2d.h"
#include "image/img_master.h"

// c_img_2d::send cuts an image into blocks, each a 32-bit length word followed by records: an
// image definition in the first block or a selection in later ones, then rows, then an end word. A
// length word of 0 marks plain records; any other value is the expanded size of a run-length
// stream. On the other side img_net_receive passes a block to process_blk, which expands it if
// needed, walks the records and lets receive_rows copy pixels. These hooks join the code to the
// links, the counters and the image bank; each is tested for null before it is called.
img_net_services img_net_hooks;

namespace {

// The uncompressed payload being built, the compressed one (stream_len and
// up to 65347 + 32 bytes), the receiver's expanded stream and run flags.
UINT8 out_payload[IMG_BLK_DATA_MAX];
// Sized for the worst case of blk_img_compress, which writes at most the input length plus its
// 32-byte table, after the length word.
UINT8 out_compressed[4 + IMG_BLK_DATA_MAX + 32];
// Holds one expanded block at a time; process_blk reads its records straight from here, so nothing
// may expand another block during that walk.
UINT8 in_stream[IMG_BLK_DATA_MAX];
UINT8 in_run_flags[256];
// The histogram when the class start-up has not made its own.
INT32 histogram_fallback[256];

// Reads byte by byte, so the address needs no alignment and the host byte order does not matter.
// The casts come before the shifts so that a top byte of 0x80 or more does not shift into the sign
// of an int.
UINT32 le32(const UINT8* p)
{
    return static_cast<UINT32>(p[0]) | (static_cast<UINT32>(p[1]) << 8) | (static_cast<UINT32>(p[2]) << 16) |
           (static_cast<UINT32>(p[3]) << 24);
}
// The result is signed: bytes FF FF give -1, not 65535. The receiving code relies on this when it
// tests sizes and positions for negative values.
INT16 le16(const UINT8* p)
{
    return static_cast<INT16>(static_cast<UINT16>(p[0] | (p[1] << 8)));
}
void put32(UINT8* p, UINT32 v)
{
    p[0] = static_cast<UINT8>(v);
    p[1] = static_cast<UINT8>(v >> 8);
    p[2] = static_cast<UINT8>(v >> 16);
    p[3] = static_cast<UINT8>(v >> 24);
}
// Keeps the low 16 bits only. send refuses more than 32767 columns or rows first, so le16 reads
// back the same number.
void put16(UINT8* p, INT32 v)
{
    p[0] = static_cast<UINT8>(v);
    p[1] = static_cast<UINT8>(v >> 8);
}

bool in_active()
{
    return c_img_master::instance ? c_img_master::instance->net_in_active : true;
}
bool in_continuous()
{
    return c_img_master::instance ? c_img_master::instance->net_in_update_continuous : false;
}
bool out_active()
{
    return c_img_master::instance ? c_img_master::instance->net_out_active : true;
}
// The setting is capped to the size of out_payload, since send fills that buffer up to this limit.
INT32 out_blk_size_max()
{
    INT32 v = c_img_master::instance ? c_img_master::instance->net_out_blk_size_max : 32768;
    return v < IMG_BLK_DATA_MAX ? v : IMG_BLK_DATA_MAX;
}

void count(INT32 link_index, img_net_count what)
{
    if (img_net_hooks.count)
        img_net_hooks.count(link_index, what);
}

// Runs after each rows record when updates are continuous, otherwise once at the end-of-image
// record, so that an image still arriving is not announced as changed.
void mark_changed(c_img_2d* image)
{
    image->stamp();
    image->no_data = 0;
}

void tell_repeats(C_PCHAR site, C_PCHAR text, INT32 repeats)
{
    print_error("%s (repeated %d times)", c_print_repeat::named(site, text), repeats);
}

// The line of a refused block: a peer may send any number of them, so each
// kind (its format) is said in full once, then counted under the repeat
// rule.
c_print_repeat& refusal_rule()
{
    // One rule for the process, shared by refused_line and img_net_refusals_reset.
    static c_print_repeat rule;
    return rule;
}

void refused_line(C_PCHAR format, ...) QVK_PRINTF(1, 2);
void refused_line(C_PCHAR format, ...)
{
    c_print_repeat& rule = refusal_rule();
    char text[256];
    va_list args;
    va_start(args, format);
    // Text longer than 255 characters is cut, and the terminator is still written.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // The key is the format, not the finished text: refusals of length -5 and of length -9 count
    // as repeats of one kind, so varying numbers cannot flood the log.
    if (rule.admit(format, &tell_repeats, text))
        print_error("%s", text);
}

// A refused block: counted, and its result passed on.
INT32 refuse(INT32 link_index, INT32 result)
{
    count(link_index, IMG_NET_REFUSED);
    return result;
}

}  // namespace

// The word is 0x01, opcode, 0x42, variant from the top byte down: opcode 3 with variant 2 gives
// 0x01034202. Written little-endian, the variant is the first byte in the block.
UINT32 img_op_pack(INT32 opcode, INT32 variant)
{
    return 0x01004200u | ((static_cast<UINT32>(opcode) & 0xFF) << 16) | (static_cast<UINT32>(variant) & 0xFF);
}

void img_op_unpack(UINT32 word, INT32& opcode, INT32& variant)
{
    // The two fixed bytes must match; any other word yields opcode 0, which lets the caller detect
    // a walk that has lost its place.
    if ((word & 0xFF00FF00u) != 0x01004200u) {
        opcode = 0;
        variant = 0;
        return;
    }
    opcode = static_cast<INT32>((word >> 16) & 0xFF);
    variant = static_cast<INT32>(word & 0xFF);
}

// Works in two passes. The first finds, for each byte value, whether writing its runs as value
// plus count saves space; the second writes a 32-byte table of those decisions and then the data.
// Values that do not gain are copied as they are, so the result is at most length + 32 bytes. The
// destination must have that room, and the return value is the size written.
INT32 blk_img_compress(const UINT8* source, INT32 length, UINT8* destination)
{
    INT32* histogram =
        c_img_2d::compress_histogram ? reinterpret_cast<INT32*>(c_img_2d::compress_histogram) : histogram_fallback;
    std::memset(histogram, 0, 256 * sizeof(INT32));
    INT32 previous = -1;
    INT32 repeat = 0;
    for (INT32 i = 0; i < length; i++) {
        const INT32 c = source[i];
        if (c == previous) {
            repeat++;
            // The entry ends up as the bytes saved by coding this value: a run costs one value
            // byte, one count byte and one more per full 255 repeats. A run of 256 scores -1 + 254
            // = 253, and indeed 256 bytes become 3 (value, FF, 00).
            histogram[c] += (repeat % 255 == 0) ? 0 : 1;
        } else {
            repeat = 0;
            histogram[c]--;
        }
        previous = c;
    }
    std::memset(destination, 0, 32);
    // One bit per byte value: 65 sets bit 1 of table byte 8. A score of 0 leaves the value
    // uncoded, as coding would gain nothing.
    for (INT32 v = 0; v < 256; v++)
        if (histogram[v] > 0)
            destination[v >> 3] |= static_cast<UINT8>(1u << (v & 7));
    INT32 out = 32;
    for (INT32 i = 0; i < length;) {
        const UINT8 v = source[i];
        INT32 run = 1;
        while (i + run < length && source[i + run] == v)
            run++;
        if (histogram[v] > 0) {
            destination[out++] = v;
            // The count is of repeats after the first byte. A flagged value standing alone is
            // still followed by a count of 0, because the decoder expects one after each flagged
            // value.
            INT32 rest = run - 1;
            while (rest >= 255) {
                destination[out++] = 0xFF;
                rest -= 255;
            }
            // Written even when rest is 0: FF means that the count goes on, so a byte below FF has
            // to close it.
            destination[out++] = static_cast<UINT8>(rest);
        } else {
            std::memset(destination + out, v, run);
            out += run;
        }
        i += run;
    }
    return out;
}

// Expands into in_stream until exactly length bytes are produced. Returns the number of source
// bytes used, which may be less than source_length, or -1 when the arguments are out of range, the
// source runs out or a run would pass length. After -1 the buffer may be partly overwritten.
INT32 blk_img_decompress(const UINT8* source, INT32 source_length, INT32 length)
{
    if (source == nullptr || source_length < 32 || length < 0 || length > IMG_BLK_DATA_MAX)
        return -1;
    for (INT32 v = 0; v < 256; v++)
        in_run_flags[v] = (source[v >> 3] >> (v & 7)) & 1;
    INT32 i = 32;
    INT32 out = 0;
    while (out < length) {
        if (i >= source_length)
            return -1;
        const UINT8 v = source[i++];
        if (!in_run_flags[v]) {
            in_stream[out++] = v;
            continue;
        }
        INT64 run = 0;
        for (;;) {
            // Checked for each count byte, so a long chain of FF bytes stops soon after the run
            // exceeds the wanted length.
            if (i >= source_length || run > length)
                return -1;
            const UINT8 b = source[i++];
            if (b == 0xFF) {
                run += 255;
                continue;
            }
            // The extra 1 is the value byte itself, which the encoder left out of the count.
            run += b + 1;
            break;
        }
        // Tested before the fill, so a run that is too long writes nothing.
        if (out + run > length)
            return -1;
        if (run > 128)
            mem::fill(in_stream + out, v, static_cast<UINT64>(run));
        else
            std::memset(in_stream + out, v, static_cast<size_t>(run));
        out += static_cast<INT32>(run);
    }
    return i;
}

// The bytes stay valid until the next blk_img_decompress call, which reuses the buffer.
const UINT8* blk_img_decompressed()
{
    return in_stream;
}

// Returns 0 when the blocks were handed over or sending is off, -1 for an unusable link or an
// image without data, -4 for a crop, size or format that cannot be sent, and -7 for an image of no
// size.
INT32 c_img_2d::send(st_img_send& options)
{
    // Cleared before the first return, so a caller that adds up the totals sees 0 when nothing
    // went out.
    options.blk_nb = 0;
    options.memory_size = 0;
    if (!out_active())
        return 0;
    // Without a hook the link counts as unusable. Only -2 is reported; other non-zero states
    // return quietly.
    const INT32 state = img_net_hooks.link_state ? img_net_hooks.link_state(options.link_index) : -1;
    if (state == -2) {
        print_error("%s() link_index %d is out of range or net_link is null", "c_img_2d::send", options.link_index);
        return -1;
    }
    if (state != 0)
        return -1;
    if (data == nullptr || data_size == 0 || !is_valid("c_img_base::is_valid")) {
        debug_break("Image have no data allocated yet on CPU to send");
        return -1;
    }
    if (width <= 0 || height <= 0) {
        print_error("Can't send image with a 0 or negative size");
        return -7;
    }
    INT32 first_column = 0;
    INT32 columns = width;
    INT32 first_row = 0;
    INT32 end_row = height;
    // crop_bottom removes the first stored rows and crop_top the last ones: height 100 with bottom
    // 10 and top 20 sends rows 10 .. 79, 70 in all.
    if (options.crop) {
        first_column = options.crop_left;
        columns = width - options.crop_right - options.crop_left;
        first_row = options.crop_bottom;
        end_row = height - options.crop_top;
    }
    // Negative crops would reach outside the image.
    if (columns <= 0 || end_row - first_row <= 0 || first_column < 0 || first_row < 0 || options.crop_right < 0 ||
        options.crop_top < 0) {
        print_error("Image have null or negative size to send");
        return -4;
    }
    const INT32 rows = end_row - first_row;
    // Sizes travel as signed 16-bit fields, hence 32767 and not 65535.
    if (columns > 32767 || rows > 32767) {
        print_error("%s() %d x %d pixels can't be described in a block", "c_img_2d::send", columns, rows);
        return -4;
    }
    const INT32 blk_max = out_blk_size_max();
    // Rows are packed in the block without the padding that stride may add in memory.
    const INT32 row_bytes = columns * bytes_per_pixel;
    // Formats of less than a byte a pixel have no rows of whole pixels.
    if (bytes_per_pixel <= 0) {
        print_error("%s() can't send the pixel format %s", "c_img_2d::send", pixel_format_get(format).name);
        return -4;
    }
    // The building and sending of the blocks is one profiling range.
    struct send_range {
        // Tied to the object's lifetime, so the range is closed on the early return inside the
        // loop too.
        send_range() { PUSH_RANGE_DIRECT("img::send()", 0xFF00C0FFu); }
        ~send_range() { POP_RANGE_DIRECT(); }
        send_range(const send_range&) = delete;
        send_range& operator=(const send_range&) = delete;
    } range;
    const INT32 variant = options.compress ? 2 : 1;
    INT32 current = first_row;
    bool first = true;
    while (current < end_row) {
        put32(out_payload, 0);
        INT32 pos = 4;
        // Offsets of the three operation words, kept so that their variant byte can be set back to
        // 1 if the compressed form turns out too large.
        INT32 word_at[3];
        word_at[0] = pos;
        if (first) {
            put32(out_payload + pos, img_op_pack(IMG_OP_DEFINE, variant));
            put32(out_payload + pos + 4, options.dst_id);
            put16(out_payload + pos + 8, columns);
            put16(out_payload + pos + 10, rows);
            put32(out_payload + pos + 12, static_cast<UINT32>(format));
            pos += 16;
            count(options.link_index, IMG_NET_SENT);
        } else {
            put32(out_payload + pos, img_op_pack(IMG_OP_SELECT, variant));
            put32(out_payload + pos + 4, options.dst_id);
            pos += 8;
        }
        // The 24 bytes cover the rows header (12) and the end word (4) with 8 to spare. With a
        // 32768-byte limit and rows of 4096 bytes, the first block has (32768 - 20 - 24) / 4096 =
        // 7 rows.
        INT32 fit = (blk_max - pos - 24) / row_bytes;
        if (fit > end_row - current)
            fit = end_row - current;
        // Later blocks have a shorter head than the first and the same limit, so this can only
        // happen before a block has been sent.
        if (fit <= 0) {
            print_error("%s() a row of %d bytes does not fit a block of %d bytes", "c_img_2d::send", row_bytes,
                        blk_max);
            return -4;
        }
        word_at[1] = pos;
        put32(out_payload + pos, img_op_pack(IMG_OP_ROWS, variant));
        put16(out_payload + pos + 4, 0);
        // The row position is relative to the crop, as the receiver's image has the cropped size.
        put16(out_payload + pos + 6, current - first_row);
        put16(out_payload + pos + 8, columns);
        put16(out_payload + pos + 10, fit);
        pos += 12;
        for (INT32 r = 0; r < fit; r++) {
            mem::memcpy(out_payload + pos,
                        data + static_cast<INT64>(current + r) * stride + static_cast<INT64>(first_column) * bytes_per_pixel,
                        row_bytes);
            pos += row_bytes;
        }
        current += fit;
        word_at[2] = pos;
        put32(out_payload + pos, img_op_pack(current == end_row ? IMG_OP_END_IMAGE : IMG_OP_END_BLOCK, variant));
        pos += 4;
        const UINT8* block = out_payload;
        INT32 block_len = pos;
        INT32 counted = pos;
        if (options.compress) {
            // The records are compressed along with the pixels; only the length word stays
            // outside, since the receiver must read it first.
            const INT32 packed = blk_img_compress(out_payload + 4, pos - 4, out_compressed + 4);
            if (packed <= 0) {
                options.blk_nb++;
                first = false;
                continue;
            }
            if (4 + packed <= blk_max) {
                // The expanded length, not the packed one: the receiver needs it to know when the
                // stream is complete.
                put32(out_compressed, static_cast<UINT32>(pos - 4));
                block = out_compressed;
                block_len = 4 + packed;
                counted = packed;
            } else {
                // The compressed form would pass the block limit: the block
                // goes uncompressed, its words marked so.
                for (INT32 k = 0; k < 3; k++)
                    out_payload[word_at[k]] = 1;
            }
        }
        if (img_net_hooks.send)
            img_net_hooks.send(options.link_index, options.channel, block, block_len);
        options.blk_nb++;
        options.memory_size += counted;
        first = false;
    }
    return 0;
}

// Copies one rows record into this image. The caller has already checked that the record, up to
// record_end, lies within the block. The cursor moves only on success.
INT32 c_img_2d::receive_rows(const UINT8*& cursor, const UINT8* record_end)
{
    INT32 opcode = 0;
    INT32 variant = 0;
    img_op_unpack(le32(cursor), opcode, variant);
    if (opcode != IMG_OP_ROWS)
        return -4;
    if (data == nullptr || data_size == 0 || !is_valid("c_img_base::is_valid")) {
        debug_break("Image have no CPU data allocated yet on CPU to receive");
        return -1;
    }
    const INT16 x = le16(cursor + 4);
    const INT16 y = le16(cursor + 6);
    const INT16 w = le16(cursor + 8);
    const INT16 n = le16(cursor + 10);
    if (x < 0 || y < 0)
        return -4;
    // The part beyond the image is cut off: with height 100, a record of 20 rows at y 90 writes
    // 10. A position past the edge gives a count of 0 or less and is refused below.
    const INT32 rows = n < height - y ? n : height - y;
    const INT32 columns = w < width - x ? w : width - x;
    if (rows <= 0 || columns <= 0)
        return -4;
    const UINT8* source = cursor + 12;
    // The step is the record's full width even when fewer columns are copied, otherwise the next
    // row would start in the cut-off pixels.
    const INT64 source_row = static_cast<INT64>(w) * bytes_per_pixel;
    for (INT32 r = 0; r < rows; r++) {
        mem::memcpy(data + static_cast<INT64>(y + r) * stride + static_cast<INT64>(x) * bytes_per_pixel, source,
                    static_cast<UINT64>(columns) * bytes_per_pixel);
        source += source_row;
    }
    // Rows past the image's end are skipped with the record.
    cursor = record_end;
    if (in_continuous())
        mark_changed(this);
    return 0;
}

// Handles one block from start to end and returns 0, or a negative code after counting the
// refusal. Records are applied as they are read, so rows before a damaged record remain written.
INT32 c_img_2d::process_blk(const void* payload, INT32 length, INT32 link_index)
{
    const UINT8* bytes = static_cast<const UINT8*>(payload);
    if (bytes == nullptr || length < 4) {
        refused_line("BLK_IMG too short : %d", length);
        return refuse(link_index, -7);
    }
    // Length words from 0x80000000 up turn negative here and are refused next.
    const INT32 stream_len = static_cast<INT32>(le32(bytes));
    if (stream_len < 0) {
        refused_line("BLK_IMG got a negative len : %d", stream_len);
        return refuse(link_index, -7);
    }
    if (stream_len > IMG_BLK_DATA_MAX) {
        refused_line("BLK_IMG with a too big len : %d", stream_len);
        return refuse(link_index, -7);
    }
    const UINT8* s = bytes + 4;
    const UINT8* end = bytes + length;
    if (stream_len > 0) {
        if (blk_img_decompress(bytes + 4, length - 4, stream_len) < 0) {
            refused_line("BLK_IMG compressed stream damaged");
            return refuse(link_index, -7);
        }
        s = in_stream;
        end = in_stream + stream_len;
    }
    c_img_2d* current = nullptr;
    for (;;) {
        // Checked before each operation word; every record below also checks its own length before
        // its fields are read.
        if (end - s < 4) {
            refused_line("BLK_IMG ends without an end record");
            return refuse(link_index, -7);
        }
        INT32 opcode = 0;
        INT32 variant = 0;
        // The variant is not used on this side: the length word alone tells whether the block was
        // compressed.
        img_op_unpack(le32(s), opcode, variant);
        if (opcode == IMG_OP_INVALID) {
            refused_line("opcode IMG_OP_INVALID for BLK_IMG");
            return refuse(link_index, -7);
        }
        // With this test the default case is left to IMG_OP_END_BLOCK. A new opcode numbered below
        // it needs its own case, or it would end the block quietly.
        if (opcode > IMG_OP_END_BLOCK) {
            refused_line("Unknown opcode for BLK_IMG : %d", opcode);
            return refuse(link_index, -7);
        }
        switch (opcode) {
        case IMG_OP_DEFINE: {
            if (end - s < 16) {
                refused_line("BLK_IMG image definition past the end of the block");
                return refuse(link_index, -7);
            }
            const UINT32 id = le32(s + 4);
            const INT32 w = le16(s + 8);
            const INT32 h = le16(s + 10);
            const UINT32 pixel_format = le32(s + 12);
            // The range test comes first because the format number from the block is then used to
            // look up the format table.
            const bool known = pixel_format < static_cast<UINT32>(qvk::PIXEL_FORMAT_NB) &&
                               pixel_format_get(static_cast<INT32>(pixel_format)).preferred_format != qvk::UNKNOWN &&
                               pixel_format_get(static_cast<INT32>(pixel_format)).bytes_per_pixel() > 0;
            // Computed in 64 bits and compared with the limit before allocation, so a few bytes of
            // definition cannot ask for an unbounded image.
            const INT64 size = known && w > 0 && h > 0
                                   ? static_cast<INT64>(row_stride(w, static_cast<INT32>(pixel_format))) * h
                                   : 0;
            if (size <= 0 || size > IMG_NET_BYTES_MAX) {
                refused_line("BLK_IMG image definition refused : %d x %d format %u", w, h, pixel_format);
                return refuse(link_index, -7);
            }
            current = img_net_hooks.bank_image ? img_net_hooks.bank_image(id) : nullptr;
            if (current == nullptr) {
                refused_line("BLK_IMG image id %u refused", id);
                return refuse(link_index, -1);
            }
            current->set_format_and_alloc(w, h, static_cast<qvk::PIXEL_FORMAT>(pixel_format), "c_img_2d::process_blk");
            s += 16;
            break;
        }
        case IMG_OP_SELECT:
            if (end - s < 8) {
                refused_line("BLK_IMG image selection past the end of the block");
                return refuse(link_index, -7);
            }
            // An id without an image is not refused here; current becomes null and a following
            // rows record returns -1.
            current = img_net_hooks.bank_image ? img_net_hooks.bank_image(le32(s + 4)) : nullptr;
            s += 8;
            break;
        case IMG_OP_ROWS: {
            if (current == nullptr)
                return refuse(link_index, -1);
            if (end - s < 12) {
                refused_line("BLK_IMG rows record past the end of the block");
                return refuse(link_index, -7);
            }
            const INT32 w = le16(s + 8);
            const INT32 n = le16(s + 10);
            if (w <= 0 || n <= 0)
                return refuse(link_index, -4);
            // Widened before multiplying, since two 16-bit sizes times the pixel size can pass 32
            // bits. 7 rows of 1024 four-byte pixels give 12 + 28672 = 28684.
            const INT64 record = 12 + static_cast<INT64>(w) * n * current->bytes_per_pixel;
            if (record > end - s) {
                refused_line("BLK_IMG rows record of %d rows of %d pixels does not fit the block", n, w);
                return refuse(link_index, -7);
            }
            // receive_rows takes s by reference and sets it to the end of the record, which is how
            // the walk advances here.
            const INT32 result = current->receive_rows(s, s + record);
            if (result != 0)
                return refuse(link_index, result);
            break;
        }
        case IMG_OP_END_IMAGE:
            if (current) {
                count(link_index, IMG_NET_RECEIVED);
                if (!in_continuous())
                    mark_changed(current);
            }
            return 0;
        default:  // IMG_OP_END_BLOCK
            // The image is still incomplete: the next block selects it again by id, as current
            // does not outlive this call.
            return 0;
        }
    }
}

void img_net_refusals_reset()
{
    refusal_rule().reset();
}

// The received-block entry of the network hub: only while receiving is on.
void img_net_receive(const void* payload, INT32 length, INT32 link_index)
{
    // While receiving is off, blocks are dropped without being counted. The result is not needed,
    // because process_blk has already counted a refusal.
    if (in_active())
        c_img_2d::process_blk(payload, length, link_index);
}
