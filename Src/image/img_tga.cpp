// TGA files: header, the pixel readers (one per file depth and image channel
// count), the plain and run-length writers and c_img_2d::write_tga.
// Any thread for reading; a write touches only its own buffer and file.
#include "image/img_tga.h"

#include <algorithm>
#include <cstring>

#include "base/box.h"
#include "base/print.h"
#include "files/file.h"
#include "files/file_io.h"
#include "image/convert/img_conv_request.h"
#include "image/convert/img_rows.h"
#include "image/img_2d.h"
#include "image/img_master.h"

namespace {

struct tga_header {
    UINT8 id_length = 0;
    UINT8 map_type = 0;
    UINT8 type = 0;
    UINT16 map_first = 0;
    UINT16 map_length = 0;
    UINT8 map_entry_bits = 0;
    UINT16 width = 0;
    UINT16 height = 0;
    UINT8 depth = 0;
    UINT8 descriptor = 0;
};

UINT16 le16(const UINT8* p)
{
    return static_cast<UINT16>(p[0] | (p[1] << 8));
}

// What the pixel readers work on.
struct reader_context {
    const UINT8* cursor;
    const UINT8* end;
    INT32 origin;
    UINT8* data;
    INT32 channels;
    INT32 width;
    INT32 height;
    INT32 stride;
    bool bgr;  // the image keeps the file's blue-green-red order
    c_img_2d* image;
    C_PCHAR name;  // the file's name in messages
};

// One file pixel into R, G, B, A.
template <INT32 DEPTH>
inline void decode(const UINT8* p, UINT8 rgba[4])
{
    if constexpr (DEPTH == 8) {
        rgba[0] = rgba[1] = rgba[2] = p[0];
        rgba[3] = 255;
    } else if constexpr (DEPTH == 16) {
        const UINT32 v = le16(p);
        rgba[0] = static_cast<UINT8>((v >> 10) << 3);
        rgba[1] = static_cast<UINT8>((v >> 5) << 3);
        rgba[2] = static_cast<UINT8>(v << 3);
        rgba[3] = (v & 0x8000) ? 255 : 0;
    } else if constexpr (DEPTH == 24) {
        rgba[0] = p[2];
        rgba[1] = p[1];
        rgba[2] = p[0];
        rgba[3] = 255;
    } else {
        rgba[0] = p[2];
        rgba[1] = p[1];
        rgba[2] = p[0];
        rgba[3] = p[3];
    }
}

template <INT32 CHANNELS>
inline void store(UINT8* out, const UINT8 rgba[4], bool bgr)
{
    if constexpr (CHANNELS == 1) {
        out[0] = rgba[0];
    } else {
        out[0] = bgr ? rgba[2] : rgba[0];
        out[1] = rgba[1];
        out[2] = bgr ? rgba[0] : rgba[2];
        if constexpr (CHANNELS == 4)
            out[3] = rgba[3];
    }
}

constexpr INT32 bytes_of(INT32 depth)
{
    return depth == 8 ? 1 : depth == 16 ? 2 : depth == 24 ? 3 : 4;
}

// Walks the image rows in file order: row 0 upwards, or from the last row
// down for a top-left origin.
struct row_walker {
    reader_context& c;
    INT32 row = 0;
    INT32 x = 0;
    explicit row_walker(reader_context& context) : c(context) {}
    UINT8* row_start(INT32 r) const
    {
        const INT32 image_row = c.origin == 2 ? c.height - 1 - r : r;
        return c.data + static_cast<INT64>(image_row) * c.stride;
    }
};

template <INT32 DEPTH, INT32 CHANNELS>
INT32 readuncompressed(reader_context& c)
{
    img_range range("tga::readuncompressed");
    constexpr INT32 B = bytes_of(DEPTH);
    row_walker w(c);
    for (INT32 r = 0; r < c.height; r++) {
        UINT8* out = w.row_start(r);
        for (INT32 x = 0; x < c.width; x++) {
            if (c.end - c.cursor < B)
                return 1025;
            UINT8 rgba[4];
            decode<DEPTH>(c.cursor, rgba);
            c.cursor += B;
            store<CHANNELS>(out + x * CHANNELS, rgba, c.bgr);
        }
    }
    return 0;
}

template <INT32 DEPTH, INT32 CHANNELS>
INT32 readrle(reader_context& c)
{
    img_range range("tga::readrle");
    constexpr INT32 B = bytes_of(DEPTH);
    row_walker w(c);
    INT32 r = 0;
    INT32 x = 0;
    UINT8* out = c.height > 0 ? w.row_start(0) : nullptr;
    const INT64 total = static_cast<INT64>(c.width) * c.height;
    INT64 done = 0;
    while (done < total) {
        if (c.cursor >= c.end)
            return 1025;
        const UINT8 h = *c.cursor++;
        const INT32 count = (h & 0x7F) + 1;
        const bool run = (h & 0x80) != 0;
        UINT8 rgba[4] = {};
        if (run) {
            if (c.end - c.cursor < B)
                return 1025;
            decode<DEPTH>(c.cursor, rgba);
            c.cursor += B;
        }
        for (INT32 i = 0; i < count; i++) {
            if (x >= c.width) {
                x = 0;
                r++;
                if (r >= c.height) {
                    print_error_box("Error reading Tga file: %s\nThis file is probably corrupt, Quorvel have to stop "
                                    "reading it.",
                                    c.name);
                    return 0;
                }
                out = w.row_start(r);
            }
            if (!run) {
                if (c.end - c.cursor < B)
                    return 1025;
                decode<DEPTH>(c.cursor, rgba);
                c.cursor += B;
            }
            store<CHANNELS>(out + x * CHANNELS, rgba, c.bgr);
            x++;
            done++;
        }
    }
    return 0;
}

typedef INT32 (*pixel_reader)(reader_context&);

template <INT32 CHANNELS>
pixel_reader pick(INT32 depth, bool rle)
{
    switch (depth) {
    case 8:
        return rle ? &readrle<8, CHANNELS> : &readuncompressed<8, CHANNELS>;
    case 15:
    case 16:
        return rle ? &readrle<16, CHANNELS> : &readuncompressed<16, CHANNELS>;
    case 24:
        return rle ? &readrle<24, CHANNELS> : &readuncompressed<24, CHANNELS>;
    default:
        return rle ? &readrle<32, CHANNELS> : &readuncompressed<32, CHANNELS>;
    }
}

// The conversion path of the plain 8-, 24- and 32-bit data.
INT32 read_converted(reader_context& c, INT32 depth)
{
    img_range range("tga::readuncompressed");
    const INT32 B = bytes_of(depth);
    const INT64 row = static_cast<INT64>(c.width) * B;
    const INT64 need = row * c.height;
    const INT64 have = c.end - c.cursor;
    const qvk::PIXEL_FORMAT source = depth == 8 ? qvk::RED_INT8 : depth == 24 ? qvk::BGR_INT8 : qvk::BGRA_INT8;
    st_img_conv request(c.width, c.height, c.origin == 2);
    request.force_alpha = (c.channels == 4 && depth < 32) ? 1 : 0;
    if (have >= need) {
        c.image->copy_from_src(c.cursor, static_cast<INT32>(row), source, request, "tga::readuncompressed");
        c.cursor += need;
        return 0;
    }
    // The file ends inside the pixels (the count before sizing said so):
    // the bytes there are kept, the rest is black; nothing is read past the
    // end.
    std::vector<UINT8> padded(static_cast<size_t>(need), 0);
    if (have > 0)
        std::memcpy(padded.data(), c.cursor, static_cast<size_t>(have));
    c.image->copy_from_src(padded.data(), static_cast<INT32>(row), source, request, "tga::readuncompressed");
    c.cursor = c.end;
    return 1025;
}

void parse_header(const UINT8* p, tga_header& h)
{
    h.id_length = p[0];
    h.map_type = p[1];
    h.type = p[2];
    h.map_first = le16(p + 3);
    h.map_length = le16(p + 5);
    h.map_entry_bits = p[7];
    h.width = le16(p + 12);
    h.height = le16(p + 14);
    h.depth = p[16];
    h.descriptor = p[17];
}

// Moves p past the identification field and the colour map: 0, 1030 when
// either runs past the end, 771 for a bad map entry size.
INT32 skip_id_and_map(const tga_header& h, const UINT8*& p, const UINT8* end)
{
    if (end - p < h.id_length)
        return 1030;
    p += h.id_length;
    if (h.map_length == 0)
        return 0;
    INT32 entry = 0;
    switch (h.map_entry_bits) {
    case 15:
    case 16:
        entry = 2;
        break;
    case 24:
        entry = 3;
        break;
    case 32:
        entry = 4;
        break;
    default:
        print_error("IMG : reading tga bad map entry size %ld", static_cast<long>(h.map_entry_bits));
        return 771;
    }
    const INT64 map_bytes = static_cast<INT64>(h.map_length) * entry;
    if (end - p < map_bytes)
        return 1030;
    p += map_bytes;
    return 0;
}

// Whether the bytes from p hold every pixel the header claims: plain data
// as a whole, run-length data packet by packet. 0; 1030 when the claim is
// more than the bytes can hold even in the smallest form; 1025 when the
// data ends before the last pixel, or, for a library, when a packet runs
// past the last pixel (this program's reader stops at the last pixel
// itself). Types and depths this check does not know are left to the
// reader.
INT32 check_pixels(const tga_header& h, const UINT8* p, const UINT8* end, C_PCHAR name, bool for_library)
{
    const bool plain = h.type == 1 || h.type == 2 || h.type == 3;
    const bool rle = h.type == 9 || h.type == 10 || h.type == 11;
    if ((!plain && !rle) || h.depth == 0 || h.depth > 32)
        return 0;
    const INT64 pixel_bytes = (h.depth + 7) / 8;
    const INT64 pixel_count = static_cast<INT64>(h.width) * h.height;
    const INT64 smallest = std::min(pixel_count * pixel_bytes, (pixel_count + 127) / 128 * (1 + pixel_bytes));
    if (end - p < smallest) {
        print_error("IMG : tga file %s claims %d x %d pixels, more than its %lld bytes can hold", name,
                    static_cast<INT32>(h.width), static_cast<INT32>(h.height),
                    static_cast<long long>(end - p + tga::HEADER_SIZE));
        return 1030;
    }
    // A library reads run-length data through a cache of the data's bytes
    // a row, a pixel at a time: with fewer bytes a row than a pixel it reads
    // what the memory after the cache holds, and counts its packets from it.
    const INT64 cache = h.height > 0 ? (end - p) / h.height : 0;
    INT64 have = 0;
    if (plain) {
        have = std::min<INT64>(pixel_count, (end - p) / pixel_bytes);
    } else {
        while (have < pixel_count && p < end) {
            const UINT8 packet = *p++;
            const INT64 n = (packet & 0x7F) + 1;
            const INT64 bytes = (packet & 0x80) ? pixel_bytes : n * pixel_bytes;
            if (end - p < bytes)
                break;
            // A packet past the last pixel is refused: a library fills
            // every pixel a packet counts, past the end of its picture.
            if (for_library && have + n > pixel_count) {
                print_error("IMG : tga file %s has a packet of %lld pixels past its last pixel (pixel %lld of %lld)",
                            name, static_cast<long long>(n), static_cast<long long>(have),
                            static_cast<long long>(pixel_count));
                return 1030;
            }
            p += bytes;
            have += n;
        }
    }
    if (have < pixel_count) {
        print_error("IMG : tga file %s ends before its last pixel: %lld of %lld pixels are there", name,
                    static_cast<long long>(have), static_cast<long long>(pixel_count));
        return 1025;
    }
    if (for_library && rle && pixel_count > 0 && cache < pixel_bytes) {
        print_error("IMG : tga file %s has %lld bytes of run-length data a row, fewer than its %lld-byte pixel",
                    name, static_cast<long long>(cache), static_cast<long long>(pixel_bytes));
        return 1030;
    }
    return 0;
}

INT32 fail(c_img_2d* image, INT32 code)
{
    if (image->data != nullptr)
        image->dealloc_data();
    image->data = nullptr;
    image->alloc_size = 0;
    image->data_owned = 1;
    image->no_data = 1;
    image->dealloc_data_compressed();
    image->compressed_size = 0;
    image->compressed = 0;
    print_error("Can't read tga file : retcode %d", code);
    return code;
}

// The name the messages give: the file's, else the image's own.
C_PCHAR shown_name(const c_img_2d* image, C_PCHAR file_name)
{
    if (file_name != nullptr && file_name[0] != 0)
        return file_name;
    return image != nullptr ? image->file_name.c_str() : "";
}

// The header at the file's cursor: P then points past it, END at the
// file's end. 768 without an image, 771 (the image emptied) when the bytes
// are fewer than a header; 0 otherwise.
INT32 open_header(c_img_2d* image, const c_file_io& file, tga_header& h, const UINT8*& p, const UINT8*& end,
                  C_PCHAR name)
{
    if (image == nullptr)
        return 768;
    p = reinterpret_cast<const UINT8*>(file.cursor);
    end = reinterpret_cast<const UINT8*>(file.end);
    if (p == nullptr || end - p < tga::HEADER_SIZE) {
        print_error("IMG : tga file %s is shorter than its header", name);
        return fail(image, 771);
    }
    parse_header(p, h);
    p += tga::HEADER_SIZE;
    return 0;
}

}  // namespace

namespace tga {

INT32 read(c_img_2d* image, c_file_io& file, C_PCHAR file_name)
{
    const UINT8* p = nullptr;
    const UINT8* end = nullptr;
    tga_header h;
    const C_PCHAR name = shown_name(image, file_name);
    if (const INT32 code = open_header(image, file, h, p, end, name); code != 0)
        return code;

    const bool bgr_keep = c_img_master::instance && c_img_master::instance->read_bgr_keep;
    const bool add_alpha = c_img_master::instance && c_img_master::instance->read_rgb_add_alpha;
    qvk::PIXEL_FORMAT format = qvk::UNKNOWN;
    switch (h.depth) {
    case 8:
        format = qvk::RED_INT8;
        break;
    case 15:
    case 16:
        format = qvk::RGB_INT8;
        break;
    case 24:
        format = add_alpha ? (bgr_keep ? qvk::BGRA_INT8 : qvk::RGBA_INT8) : (bgr_keep ? qvk::BGR_INT8 : qvk::RGB_INT8);
        break;
    case 32:
        format = bgr_keep ? qvk::BGRA_INT8 : qvk::RGBA_INT8;
        break;
    default:
        print_error("IMG : reading tga bad pixsize %ld", static_cast<long>(h.depth));
        return fail(image, 772);
    }
    const INT32 layout = skip_id_and_map(h, p, end);
    if (layout != 0)
        return fail(image, layout);
    const bool rle = h.type == 10 || h.type == 11;
    if (!(h.type == 2 || h.type == 3 || rle)) {
        print_error("IMG : type is %ld, this targa reader only works on type 2, 3, 10 and 11 images only",
                    static_cast<long>(h.type));
        return fail(image, 772);
    }
    // A claim more pixels than the bytes after the header could hold in
    // any packing is refused before anything is allocated for it. Data that
    // ends early inside the pixels is read as far as it goes: the pixels
    // read stay, the rest of the picture is cleared.
    const INT32 pixels = check_pixels(h, p, end, name, false);
    if (pixels != 0 && pixels != 1025)
        return fail(image, pixels);
    const bool ends_early = pixels == 1025;
    INT32 code = image->set_format_and_alloc(h.width, h.height, format, "tga image");
    if (code != 0)
        return fail(image, code);
    if (image->channel_type != PIXEL_TYPE::UINT_8 || image->data == nullptr)
        return fail(image, 769);
    const INT32 channels = image->channel_nb;
    if (channels != 1 && channels != 3 && channels != 4) {
        print_error("IMG : type is %ld, this targa reader only works on image with 1,3 or 4 channels, %d asked by "
                    "Quorvel",
                    static_cast<long>(h.type), channels);
        return fail(image, 772);
    }
    if (ends_early)
        std::memset(image->data, 0, static_cast<size_t>(image->stride) * static_cast<size_t>(h.height));
    reader_context c{p,     end,          (h.descriptor >> 4) & 3, image->data, channels, h.width, h.height,
                     image->stride, image->format == qvk::BGR_INT8 || image->format == qvk::BGRA_INT8, image,
                     name};
    INT32 result = 0;
    if (!rle && h.depth != 15 && h.depth != 16) {
        result = read_converted(c, h.depth);
    } else {
        pixel_reader reader = channels == 1 ? pick<1>(h.depth, rle)
                              : channels == 3 ? pick<3>(h.depth, rle)
                                              : pick<4>(h.depth, rle);
        result = reader(c);
    }
    file.cursor = const_cast<char*>(reinterpret_cast<const char*>(c.cursor));
    // Whatever the pixel reader reported, the pixels read are the image;
    // only an early end the count above did not see (none should) leaves
    // pixels that were never cleared, and refuses the file.
    if (result != 0 && !ends_early)
        return fail(image, result);
    return 0;
}

INT32 check(c_img_2d* image, const c_file_io& file, C_PCHAR file_name)
{
    const UINT8* p = nullptr;
    const UINT8* end = nullptr;
    tga_header h;
    const C_PCHAR name = shown_name(image, file_name);
    if (const INT32 code = open_header(image, file, h, p, end, name); code != 0)
        return code;
    // Only pictures whose pixels the check can count go to a library: a
    // header of another type or depth claims a size no bytes back up.
    // A colour-mapped picture is one of 8-bit indices into a map of at
    // most 256 entries.
    const bool mapped = h.type == 1 || h.type == 9;
    const bool known_type = mapped || h.type == 2 || h.type == 3 || h.type == 10 || h.type == 11;
    const bool known_depth = mapped ? h.depth == 8 && h.map_first + h.map_length <= 256
                                    : h.depth == 8 || h.depth == 15 || h.depth == 16 || h.depth == 24 || h.depth == 32;
    if (!known_type || !known_depth) {
        print_error("IMG : tga file %s is of type %d with %d-bit pixels, which is not read", name,
                    static_cast<INT32>(h.type), static_cast<INT32>(h.depth));
        return fail(image, 772);
    }
    // A library skips a colour map only when the map type says there is
    // one: a map counted without it would be read as pixels, and the
    // packets counted here would not be the ones it reads.
    if (h.map_type == 0 && h.map_length != 0) {
        print_error("IMG : tga file %s counts %d colour-map entries but has no colour map", name,
                    static_cast<INT32>(h.map_length));
        return fail(image, 1030);
    }
    INT32 code = skip_id_and_map(h, p, end);
    if (code == 0)
        code = check_pixels(h, p, end, name, true);
    return code == 0 ? 0 : fail(image, code);
}

INT32 check_file(c_img_2d* image, const o_str& file_name)
{
    thread_local c_file_io reader;
    if (reader.read_file(file_name) != 0)
        return -1;
    return check(image, reader, file_name.c_str());
}

INT32 read_file(c_img_2d* image, const o_str& file_name)
{
    thread_local c_file_io reader;
    if (reader.read_file(file_name) != 0)
        return -1;
    return read(image, reader, file_name.c_str());
}

void write_header(const c_img_2d* image, UINT8 type, bool grey, std::vector<UINT8>& out)
{
    UINT8 h[HEADER_SIZE] = {};
    h[2] = type;
    h[12] = static_cast<UINT8>(image->width & 0xFF);
    h[13] = static_cast<UINT8>((image->width >> 8) & 0xFF);
    h[14] = static_cast<UINT8>(image->height & 0xFF);
    h[15] = static_cast<UINT8>((image->height >> 8) & 0xFF);
    h[16] = static_cast<UINT8>(grey ? 8 : 8 * image->channel_nb);
    // The descriptor's low four bits count the alpha bits of a pixel: a
    // four-byte pixel carries the image's alpha (origin bottom-left).
    h[17] = static_cast<UINT8>(!grey && image->channel_nb == 4 ? 8 : 0);
    out.insert(out.end(), h, h + HEADER_SIZE);
}

}  // namespace tga

namespace {

// Bytes of one written pixel, or 0 for a layout that cannot be written.
INT32 written_bytes(const c_img_2d* image, bool grey)
{
    const INT32 n = image->channel_nb;
    if (grey)
        return (n == 1 || n == 3 || n == 4) ? 1 : 0;
    return (n == 3 || n == 4) ? n : 0;
}

INT32 check_writable(const c_img_2d* image, bool grey)
{
    if (image->channel_type != PIXEL_TYPE::UINT_8 || image->data == nullptr)
        return 256;
    if (written_bytes(image, grey) == 0)
        return -2;
    return 0;
}

// One pixel in file order. Red and blue are exchanged unless the image
// already keeps blue first.
inline void file_pixel(const c_img_2d* image, const UINT8* in, bool grey, UINT8* out)
{
    if (grey) {
        out[0] = in[0];
        return;
    }
    const bool bgr = image->format == qvk::BGR_INT8 || image->format == qvk::BGRA_INT8;
    out[0] = bgr ? in[0] : in[2];
    out[1] = in[1];
    out[2] = bgr ? in[2] : in[0];
    if (image->channel_nb == 4)
        out[3] = in[3];
}

}  // namespace

namespace tga {

INT32 write_uncompressed(const c_img_2d* image, bool grey, std::vector<UINT8>& out)
{
    const INT32 refused = check_writable(image, grey);
    if (refused != 0)
        return refused;
    const INT32 B = written_bytes(image, grey);
    const INT32 n = image->channel_nb;
    out.reserve(out.size() + static_cast<size_t>(image->width) * image->height * B);
    UINT8 px[4];
    for (INT32 y = 0; y < image->height; y++) {
        const UINT8* row = image->data + static_cast<INT64>(y) * image->stride;
        for (INT32 x = 0; x < image->width; x++) {
            file_pixel(image, row + x * n, grey, px);
            out.insert(out.end(), px, px + B);
        }
    }
    return 0;
}

INT32 write_rle(const c_img_2d* image, bool grey, std::vector<UINT8>& out)
{
    const INT32 refused = check_writable(image, grey);
    if (refused != 0)
        return refused;
    const INT32 B = written_bytes(image, grey);
    const INT32 n = image->channel_nb;
    // The open packet: a run (count > 0, value `run`) or raw pixels.
    INT32 run_count = 0;
    UINT8 run[4] = {};
    std::vector<UINT8> raw;
    INT32 raw_count = 0;
    auto flush_run = [&]() {
        out.push_back(static_cast<UINT8>(0x80 | (run_count - 1)));
        out.insert(out.end(), run, run + B);
        run_count = 0;
    };
    auto flush_raw = [&](INT32 count) {
        out.push_back(static_cast<UINT8>(count - 1));
        out.insert(out.end(), raw.begin(), raw.begin() + count * B);
    };
    UINT8 p[4];
    for (INT32 y = 0; y < image->height; y++) {
        const UINT8* row = image->data + static_cast<INT64>(y) * image->stride;
        for (INT32 x = 0; x < image->width; x++) {
            file_pixel(image, row + x * n, grey, p);
            if (run_count == 0 && raw_count == 0) {
                std::memcpy(run, p, B);
                run_count = 1;
            } else if (run_count > 0) {
                if (std::memcmp(p, run, B) == 0) {
                    if (++run_count == 128)
                        flush_run();
                } else if (run_count == 1) {
                    raw.assign(run, run + B);
                    raw.insert(raw.end(), p, p + B);
                    raw_count = 2;
                    run_count = 0;
                } else {
                    flush_run();
                    std::memcpy(run, p, B);
                    run_count = 1;
                }
            } else {
                if (std::memcmp(p, raw.data() + (raw_count - 1) * B, B) == 0) {
                    flush_raw(raw_count - 1);
                    raw_count = 0;
                    std::memcpy(run, p, B);
                    run_count = 2;
                } else {
                    raw.insert(raw.end(), p, p + B);
                    if (++raw_count == 128) {
                        flush_raw(128);
                        raw_count = 0;
                    }
                }
            }
        }
    }
    if (run_count > 0)
        flush_run();
    else if (raw_count > 0)
        flush_raw(raw_count);
    return 0;
}

}  // namespace tga

INT32 c_img_2d::write_tga(C_PCHAR name, bool rle, bool grey)
{
    o_str path(name ? name : "");
    FILE* file = c_file::FOPEN(path, "wb");
    if (file == nullptr) {
        print_error("IMG : Can't create file : %s", path.c_str());
        return 773;
    }
    std::vector<UINT8> bytes;
    INT32 result = 0;
    if (rle) {
        tga::write_header(this, grey ? 11 : 10, grey, bytes);
        result = tga::write_rle(this, grey, bytes);
        const INT64 plain = static_cast<INT64>(width) * height * (grey ? 1 : channel_nb);
        if (result == 0 && static_cast<INT64>(bytes.size()) - tga::HEADER_SIZE > plain) {
            bytes.clear();
            tga::write_header(this, grey ? 3 : 2, grey, bytes);
            result = tga::write_uncompressed(this, grey, bytes);
        }
    } else {
        tga::write_header(this, grey ? 3 : 2, grey, bytes);
        result = tga::write_uncompressed(this, grey, bytes);
    }
    if (result != 0)
        bytes.resize(tga::HEADER_SIZE);
    INT32 written = c_file::FWRITE(bytes.data(), bytes.size(), file);
    c_file::FCLOSE(file);
    if (result != 0)
        return result;
    return written == 0 ? 0 : 773;
}
