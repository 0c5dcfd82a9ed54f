// Small image files read and written without an image library: SGI images
// (verbatim storage), raw PAL YUV 4:2:2 frames and the C-source export.
// Run on the caller's thread (the file reader holds the image's lock); no
// state is shared beyond the file.
#include <cstdio>
#include <cstring>

#include "base/mem.h"
#include "base/print.h"
#include "files/file.h"
#include "image/img_2d.h"

namespace {

// Moves pixels between files and the image's own buffer. The SGI reader checks the header and the
// file's length, allocates, loads the channel planes one after another and has them merged into
// RGBA pixels. The YUV reader and writer both go from the last row to the first, so a frame keeps
// its orientation through a write and a read. The readers take an open file and leave it open,
// while the writers open and close their own. Success is 0 throughout.
UINT16 be16(const UINT8* p)
{
    return static_cast<UINT16>((p[0] << 8) | p[1]);
}

// A raw YUV file has no header to give its size, so the reader assumes this one.
constexpr INT32 YUV_WIDTH = 720;
constexpr INT32 YUV_HEIGHT = 576;
// The largest SGI image taken: its RGBA copy must be addressable with the
// image's 32-bit sizes.
constexpr UINT64 SGI_BYTES_MAX = 0x7FFFFFFFull;

}  // namespace

// Gives 771 when the file cannot be read or its header is wrong, and 772 for a form that is not
// supported. On success the image is RGBA_INT8, whatever the file's channel count was.
INT32 c_img_2d::read_sgi(FILE* file, C_PCHAR name)
{
    static const C_PCHAR fn = "c_img_2d::read_sgi";
    UINT8 head[108];
    if (file == nullptr || std::fread(head, 1, sizeof head, file) != sizeof head) {
        print_error("c_file::FREAD error");
        return 771;
    }
    // Both 0 (verbatim) and 1 (run-length) pass here; 1 is refused further down with 772 instead
    // of 771.
    const UINT8 storage = head[2];
    if (storage > 1) {
        print_error("%s has wrong storage number", name);
        return 771;
    }
    const UINT8 bytes_per_channel = head[3];
    if (bytes_per_channel != 1 && bytes_per_channel != 2) {
        print_error("%s has wrong Bytes per Pixel Channel", name);
        return 771;
    }
    const INT16 dimension = static_cast<INT16>(be16(head + 4));
    if (dimension != 2 && dimension != 3)
        print_error("%s has a dimension not handled by this program", name);
    const INT32 x_size = be16(head + 6);
    const INT32 y_size = be16(head + 8);
    const INT32 z_size = be16(head + 10);
    qvk::PIXEL_FORMAT pixel_format = qvk::UNKNOWN;
    switch (z_size) {
    case 1: pixel_format = qvk::RED_INT8; break;
    case 2: pixel_format = qvk::RG_INT8; break;
    case 3: pixel_format = qvk::RGB_INT8; break;
    case 4: pixel_format = qvk::RGBA_INT8; break;
    default:
        debug_break("%s() channel_nb %d not supported", "qvk::c_pixel_format::make_format_from_channel_type", z_size);
        break;
    }
    // The samples start at byte 512, so the part of the header not read above is skipped.
    if (std::fseek(file, 512, SEEK_SET) != 0) {
        print_error("c_file::FREAD error");
        return 771;
    }
    if (storage == 1) {
        print_error("%s is coded using RLE : not implemented yet.", name);
        return 772;
    }
    // An unknown channel count ends here too, since the switch above only reports it. Two channels
    // have a format but are refused as well.
    if (pixel_format == qvk::UNKNOWN || pixel_format == qvk::RG_INT8) {
        print_error("%s() %s: %d channels not supported", fn, name, z_size);
        return 772;
    }
    // The planes are rows of x_size samples each, without padding: all rows
    // of channel 0, then channel 1, and so on.
    const UINT64 plane = static_cast<UINT64>(x_size) * static_cast<UINT64>(y_size);
    const UINT64 samples = plane * static_cast<UINT64>(z_size);
    // The limit is on the merged RGBA size, not on the file's samples. 30000 x 20000 makes
    // 600000000 samples a plane and 2400000000 bytes merged, which is over 2147483647. With at
    // most four channels, samples then stays within the limit too.
    if (plane == 0 || plane * 4 > SGI_BYTES_MAX) {
        print_error("%s() %s: size %d x %d not supported", fn, name, x_size, y_size);
        return 772;
    }
    // A header claiming more samples than the file holds is refused before
    // the image is allocated for them.
    const long start = std::ftell(file);
    // When the position or the end cannot be found, this check is passed over and the read counts
    // below catch a short file. A 100 x 50 image of three 16-bit channels needs 30000 bytes from
    // here.
    if (start >= 0 && std::fseek(file, 0, SEEK_END) == 0) {
        const long end = std::ftell(file);
        if (end < start || static_cast<UINT64>(end - start) < samples * bytes_per_channel) {
            print_error("c_file::FREAD error");
            print_error("%s() %s: %d x %d x %d samples past the end of the file", fn, name, x_size, y_size, z_size);
            return 771;
        }
        if (std::fseek(file, start, SEEK_SET) != 0) {
            print_error("c_file::FREAD error");
            return 771;
        }
    }
    // The image takes the file's size only once the file is taken: a
    // refused file leaves it as it was.
    set_header(x_size, y_size, pixel_format);
    const UINT64 header_size = static_cast<UINT64>(stride) * static_cast<UINT64>(height);
    // The planes are packed, while the header's stride need not equal x_size * z_size. Taking the
    // larger size gives room for both.
    const UINT64 wanted = samples > header_size ? samples : header_size;
    if (alloc_data(static_cast<UINT32>(wanted), pixel_format, fn) != 0 || data == nullptr) {
        print_error("%s() data invalid", fn);
        return 771;
    }
    if (bytes_per_channel == 1) {
        if (std::fread(data, 1, samples, file) != samples) {
            print_error("c_file::FREAD error");
            return 771;
        }
    } else {
        // 16-bit samples, most significant byte first: their high bytes.
        UINT8* wide = static_cast<UINT8*>(mem::malloc(samples * 2, fn));
        if (wide == nullptr)
            return 771;
        const bool whole = std::fread(wide, 1, samples * 2, file) == samples * 2;
        if (whole)
            for (UINT64 i = 0; i < samples; i++)
                data[i] = wide[2 * i];
        // Freed before the outcome is tested, so a short read does not leak the buffer.
        mem::free(wide, fn);
        if (!whole) {
            print_error("c_file::FREAD error");
            return 771;
        }
    }
    merge_channel_to_rgba(this);
    // The merge is called without taking a result, so the new data size is what shows it was done:
    // 100 x 50 must give 20000 bytes.
    if (data_size != plane * 4) {
        print_error("%s() %s: channels not merged", fn, name);
        return 772;
    }
    // From here on the header describes the merged pixels instead of the file's channels.
    set_header(x_size, y_size, qvk::RGBA_INT8);
    return 0;
}

INT32 c_img_2d::read_yuv(FILE* file)
{
    if (set_format_and_alloc(YUV_WIDTH, YUV_HEIGHT, qvk::YUV_422, "c_img_2d::read_yuv") != 0)
        return -1;
    if (channel_type != PIXEL_TYPE::UINT_8 || data == nullptr || file == nullptr)
        return 0;
    // The file's first row goes to the image's last row, 575, and its last to row 0. On a short
    // file the rows already read stay in the image.
    for (INT32 y = height - 1; y >= 0; y--) {
        if (std::fread(data + static_cast<INT64>(y) * stride, 1, stride, file) != static_cast<size_t>(stride)) {
            print_error("c_file::FREAD error");
            print_error("IMG : Can't read YUV file");
            return 771;
        }
    }
    return 0;
}

// Writes the rows alone, each of stride bytes, with no header. Any failure, from opening the file
// to a short write, gives 773.
INT32 c_img_2d::write_yuv(C_PCHAR path)
{
    FILE* file = c_file::FOPEN(o_str(path), "wb");
    if (file == nullptr)
        return 773;
    // A negative height counts as 0; cast directly to 64 bits unsigned it would become a huge
    // size.
    const UINT64 needed = static_cast<UINT64>(stride) * static_cast<UINT64>(height > 0 ? height : 0);
    if (channel_type != PIXEL_TYPE::UINT_8 || data == nullptr || data_size < needed) {
        c_file::FCLOSE(file);
        return 773;
    }
    for (INT32 y = height - 1; y >= 0; y--) {
        if (std::fwrite(data + static_cast<INT64>(y) * stride, 1, stride, file) != static_cast<size_t>(stride)) {
            print_error("IMG : c_file::FWRITE error");
            c_file::FCLOSE(file);
            return 773;
        }
    }
    c_file::FCLOSE(file);
    return 0;
}

// Exports the rows in memory order, row 0 first. The image is checked before the file is opened,
// so a refusal with 769 creates no file; 771 means it could not be opened.
INT32 c_img_2d::write_cpp(C_PCHAR path)
{
    static const C_PCHAR fn = "c_img_2d::write_cpp";
    const UINT64 expected = img_bytes(stride, height);
    if (data_size != 0 && data_size < expected)
        debug_break("%s() Houston we got a problem : image data_size %u smaller than what it is supposed to be %llu", fn,
                    data_size, static_cast<unsigned long long>(expected));
    if (data == nullptr || data_size == 0 || data_size < expected) {
        print_error("%s() data invalid", fn);
        return 769;
    }
    // The array holds bytes: other channel types are not exported.
    if (channel_type != PIXEL_TYPE::UINT_8) {
        report_type(fn);
        return 769;
    }
    FILE* file = c_file::FOPEN(o_str(path), "wt");
    if (file == nullptr)
        return 771;
    std::fprintf(file, "#define\tIMG_X\t%d\n", width);
    std::fprintf(file, "#define\tIMG_Y\t%d\n", height);
    std::fprintf(file, "#define\tIMG_CHANNEL\t%d\n", channel_nb);
    std::fprintf(file, "INT8 image[IMG_X*IMG_Y*IMG_CHANNEL] =\n");
    std::fprintf(file, "\t{");
    const INT32 n = channel_nb;
    if (n != 1 && n != 3 && n != 4) {
        print_error("%s() not implemented with this channel nb %d", fn, n);
        print();
    }
    for (INT32 y = 0; y < height; y++) {
        std::fprintf(file, "\n\t//line %d", y);
        // Each row starts from its stride, so padding at the end of a row is not exported.
        const UINT8* p = data + static_cast<INT64>(y) * stride;
        for (INT32 x = 0; x < width; x++, p += n) {
            // Breaks the line before pixels 0, 16, 32 and so on. The break at pixel 0 is needed:
            // without it the row's first values would be swallowed by the //line comment.
            if (x % 16 == 0)
                std::fprintf(file, "\n\t");
            if (n == 4)
                std::fprintf(file, "0x%02x,0x%02x,0x%02x,0x%02x,", p[0], p[1], p[2], p[3]);
            else if (n == 3)
                std::fprintf(file, "0x%02x,0x%02x,0x%02x,0xff,", p[0], p[1], p[2]);
            else if (n == 1)
                std::fprintf(file, "0x%02x,0x%02x,0x%02x,0xff,", p[0], p[0], p[0]);
        }
    }
    // The last value keeps its comma, which a C initialiser list allows.
    std::fprintf(file, "\n\t};\n\n");
    c_file::FCLOSE(file);
    return 0;
}
