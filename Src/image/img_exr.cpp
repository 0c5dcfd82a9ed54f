// EXR image files through the OpenEXR library: reading up to four channels
// picked by name into a half-float or float image, and writing half-float or
// float images as R, G, B, A channels. Both go through a row-flipped buffer
// and the conversion entry. The library is reached through its module
// (exr_calls.h), loaded by the first EXR file. Reading runs in a decoder
// helper (the "exr" handler): a file can drive the library past its
// buffers. Caller's thread; the library runs its own pool.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/mem.h"
#include "base/print.h"
#include "image/convert/img_conv_request.h"
#include "image/exr_calls.h"
#include "image/img_2d.h"
#include "image/img_picture_decode.h"
#include "platform/decoder_host.h"

namespace {

C_PCHAR exr_type_name(INT32 type)
{
    switch (type) {
    case EXR_UINT: return "UINT32";
    case EXR_HALF: return "HALF";
    case EXR_FLOAT: return "FLOAT";
    default: return "UNKNOWN";
    }
}

// The largest reading buffer: the image's sizes are 32-bit.
constexpr INT64 EXR_BYTES_MAX = 0x7FFFFFFFll;

// The helper's reading state: set by the "exr" handler, in the helper
// process only (its main thread).
struct exr_helper_context {
    // Chooses which half of c_img_2d::read_exr runs. The handler sets it before it reads and
    // nothing here clears it, so later reads in that process also decode directly.
    bool here = false;     // this process is the helper: the library is called here
    UINT32 max_side = 0;   // each side's bound, 0 for none
    std::string why;       // why the last read failed
};
// Carries the reason for a failure from read_exr, whose return value is only 771, back to the
// handler, which sends it as the call's error text.
exr_helper_context g_exr_helper;

// The request: this head, then the path. The reply: its head, then stride x
// height bytes of pixels.
struct exr_request_head {
    UINT32 max_side;
    UINT32 reserved;
};
// Copied as raw bytes on both sides, so the field order and sizes must be the same for the helper
// and its caller. The format travels as a plain INT32 and is checked by exr_format_read before it
// is cast back.
struct exr_reply_head {
    INT32 width;
    INT32 height;
    INT32 format;
    INT32 stride;
};

// True for the eight formats in the tables half_formats and float_formats of read_exr. The handler
// tests it before replying and the caller tests it again on the reply, so a format added to those
// tables has to be added here too.
bool exr_format_read(INT32 format)
{
    switch (format) {
    case qvk::RED_FP16: case qvk::RG_FP16: case qvk::RGB_FP16: case qvk::RGBA_FP16:
    case qvk::RED_FP32: case qvk::RG_FP32: case qvk::RGB_FP32: case qvk::RGBA_FP32:
        return true;
    default:
        return false;
    }
}

// Slot names from the names present (R, G, B, A, Y, C) and the first four
// channels in the library's order.
void pick_slot_names(INT32 slots, const bool present[6], const std::string first[4], std::string out[4])
{
    // The order must match the string "RGBAYC" in read_exr, whose index fills present[].
    enum { R, G, B, A, Y, C };
    auto set = [&](C_PCHAR a, C_PCHAR b, C_PCHAR c, C_PCHAR d) {
        out[0] = a;
        out[1] = b;
        if (c)
            out[2] = c;
        if (d)
            out[3] = d;
    };
    // The file's own order is the fallback, so channels with other names are still read. A match
    // below replaces it: four channels listed as A, B, G, R come out as R, G, B, A, which puts red
    // in slot 0.
    for (INT32 k = 0; k < 4; k++)
        out[k] = first[k];
    // More names can be present than there are slots, because read_exr halves the count above
    // four: R, G, B, A and Z give 2 slots and end up as R, G. Among the two-slot cases the first
    // match wins, so Y with A goes before Y with C.
    if (slots == 4 && present[R] && present[G] && present[B] && present[A])
        set("R", "G", "B", "A");
    else if (slots == 3 && present[R] && present[G] && present[B])
        set("R", "G", "B", nullptr);
    else if (slots == 3 && present[Y] && present[C] && present[A])
        set("Y", "C", "A", nullptr);
    else if (slots == 2 && present[Y] && present[A])
        set("Y", "A", nullptr, nullptr);
    else if (slots == 2 && present[Y] && present[C])
        set("Y", "C", nullptr, nullptr);
    else if (slots == 2 && present[R] && present[G])
        set("R", "G", nullptr, nullptr);
    else if (slots == 2 && present[R] && present[A])
        set("R", "A", nullptr, nullptr);
}

}  // namespace

// One method for both processes. In the caller's process it sends the path to the helper and
// copies the returned pixels into this image; in the helper it calls the library itself. Returns
// 0, or 771 for a failure in either half.
INT32 c_img_2d::read_exr(C_PCHAR path)
{
    static const C_PCHAR fn = "c_img_2d::read_exr";
    if (!g_exr_helper.here) {
        // The file goes to a helper, which reads it and hands back its pixels.
        const size_t name_size = path ? std::strlen(path) : 0;
        std::vector<uint8_t> request(sizeof(exr_request_head) + name_size);
        const exr_request_head head = {img_picture_side_max(), 0};
        std::memcpy(request.data(), &head, sizeof head);
        // A null path counts as an empty one, and the test keeps memcpy from being given the null
        // pointer.
        if (name_size > 0)
            std::memcpy(request.data() + sizeof head, path, name_size);
        std::vector<uint8_t> reply;
        std::string why;
        // The text stored on failure is what img_file_read_2d takes afterwards for its single
        // error line, so nothing is printed here.
        if (!decoder_call("exr", request, reply, why, PICTURE_DECODE_SECONDS)) {
            img_read_failure_set((decoder_call_ended_helper() ? "its decoder " + why : why).c_str());
            return 771;
        }
        exr_reply_head answer = {};
        if (reply.size() >= sizeof answer)
            std::memcpy(&answer, reply.data(), sizeof answer);
        // The fields are checked before they size an allocation or a copy. Stride times height
        // must equal the bytes after the 16-byte head: a 4 x 2 RGBA half image with a stride of 32
        // needs exactly 64, so the reply must hold 80. The product is taken in 64 bits so that it
        // can't wrap.
        const bool sound = reply.size() >= sizeof answer && exr_format_read(answer.format) && answer.width > 0 &&
                           answer.height > 0 && static_cast<UINT32>(answer.width) <= head.max_side &&
                           static_cast<UINT32>(answer.height) <= head.max_side && answer.stride > 0 &&
                           static_cast<UINT64>(answer.stride) * static_cast<UINT64>(answer.height) ==
                               reply.size() - sizeof answer;
        if (!sound || set_format_and_alloc(answer.width, answer.height, static_cast<qvk::PIXEL_FORMAT>(answer.format),
                                           "c_img_2d::copy_from_src") != 0 ||
            data == nullptr || stride < row_stride(answer.width, static_cast<qvk::PIXEL_FORMAT>(answer.format))) {
            img_read_failure_set(sound ? "its pixels could not be stored" : "its decoder broke its reply");
            return 771;
        }
        // The two images may pad their rows differently. Copying the smaller stride keeps each row
        // inside both the reply and this image.
        const INT64 row = std::min<INT64>(stride, answer.stride);
        for (INT32 y = 0; y < answer.height; y++)
            mem::memcpy(data + static_cast<INT64>(y) * stride,
                        reply.data() + sizeof answer + static_cast<INT64>(y) * answer.stride,
                        static_cast<UINT64>(row));
        // Needed even when the allocation reused the old block, which gives no new stamp:
        // consumers compare the stamp to see that the pixels changed.
        stamp();
        no_data = 0;
        return 0;
    }
    // The general reason, replaced below only when the size is past the limit. The other failures
    // print their detail in the helper and leave this text for the caller.
    g_exr_helper.why = "the EXR reader can't read it";
    static const qvk::PIXEL_FORMAT half_formats[4] = {qvk::RED_FP16, qvk::RG_FP16, qvk::RGB_FP16, qvk::RGBA_FP16};
    static const qvk::PIXEL_FORMAT float_formats[4] = {qvk::RED_FP32, qvk::RG_FP32, qvk::RGB_FP32, qvk::RGBA_FP32};
    UINT8* buffer = nullptr;
    bool done = false;
    std::string why;
    const exr_calls* library = exr(&why);
    exr_header header;
    void* file = library ? library->open(path, &header, &why) : nullptr;
    if (library == nullptr) {
        print_error("%s() no EXR module: %s", fn, why.c_str());
    } else if (file == nullptr) {
        print_error("Error reading EXR image");
    } else {
        // The data window includes both corners, so min_x -10 and max_x 9 make 20 pixels. The
        // subtraction is done in 64 bits because the span of two 32-bit corners may not fit in 32.
        const INT64 w = static_cast<INT64>(header.max_x) - header.min_x + 1;
        const INT64 h = static_cast<INT64>(header.max_y) - header.min_y + 1;
        bool floats = false;
        bool present[6] = {};
        std::string first[4];
        INT32 n = 0;
        for (const exr_channel& channel : header.channels) {
            const INT32 type = channel.type;
            // One FLOAT or UINT channel makes the whole image 32-bit float, as half floats can't
            // hold the range of either. The slices then ask for every slot in that one type.
            if (type == EXR_FLOAT || type == EXR_UINT)
                floats = true;
            const std::string& name = channel.name;
            static const char letters[] = "RGBAYC";
            // Only names of a single letter count. A layered name such as "diffuse.R" sets no flag
            // but can still be picked through first[].
            if (name.size() == 1)
                for (INT32 k = 0; k < 6; k++)
                    if (name[0] == letters[k])
                        present[k] = true;
            if (n < 4)
                first[n] = name;
            print_good_news("Channel %d %s is %s", n, name.c_str(), exr_type_name(type));
            ++n;
        }
        // Above four channels half of them are read, rounded down: 6 give 3 slots, 8 give 4. From
        // 10 channels on, and for none, the slot count falls outside 1 to 4 and the read fails.
        const INT32 slots = n <= 4 ? n : n / 2;
        if (g_exr_helper.max_side > 0 && (w > g_exr_helper.max_side || h > g_exr_helper.max_side)) {
            char text[160];
            std::snprintf(text, sizeof text, "its size %lld x %lld is past this machine's texture limit of %u a side",
                          static_cast<long long>(w), static_cast<long long>(h), g_exr_helper.max_side);
            g_exr_helper.why = text;
        } else if (slots >= 1 && slots <= 4 && w > 0 && h > 0) {
            const qvk::PIXEL_FORMAT pixel_format = floats ? float_formats[slots - 1] : half_formats[slots - 1];
            std::string names[4];
            pick_slot_names(slots, present, first, names);
            // The width is capped so that the cast can't truncate it. A width that reaches the cap
            // is refused by the next test, since 0x10000000 x 16 bytes is already past
            // EXR_BYTES_MAX with one row.
            const INT64 row = row_stride(static_cast<INT32>(w < 0x10000000 ? w : 0x10000000), pixel_format);
            if (w * h * 16 > EXR_BYTES_MAX || row * h > EXR_BYTES_MAX) {
                print_error("%s() %s: data window %lld x %lld too large", fn, path, static_cast<long long>(w),
                            static_cast<long long>(h));
            } else {
                buffer = static_cast<UINT8*>(mem::malloc_aligned(static_cast<UINT64>(row * h), 0, "MALLOC_ALIGNED"));
                if (buffer == nullptr) {
                    print_error("No data in image in %s()", fn);
                } else {
                    const INT64 slot_size = floats ? 4 : 2;
                    // The slots are interleaved: for four half channels a pixel takes 8 bytes and
                    // slot 2 starts at byte 4.
                    const INT64 x_stride = slots * slot_size;
                    exr_slice slices[4];
                    for (INT32 k = 0; k < slots; k++) {
                        // The data window's first pixel lands at the buffer's start.
                        const intptr_t base = reinterpret_cast<intptr_t>(buffer) + k * slot_size -
                                              header.min_x * x_stride - header.min_y * row;
                        slices[k] = {names[k], floats ? EXR_FLOAT : EXR_HALF, reinterpret_cast<char*>(base),
                                     static_cast<size_t>(x_stride), static_cast<size_t>(row), k == 3 ? 1.0 : 0.0};
                    }
                    if (!library->read(file, slices, slots, header.min_y, header.max_y, &why)) {
                        print_error("Error reading EXR image");
                    } else {
                        if (set_format_and_alloc(static_cast<INT32>(w), static_cast<INT32>(h), pixel_format,
                                                 "c_img_2d::copy_from_src") == 0) {
                            st_img_conv request(static_cast<INT32>(w), static_cast<INT32>(h), true);
                            copy_from_src(buffer, static_cast<INT32>(row), pixel_format, request, fn);
                        }
                        done = true;
                    }
                }
            }
        }
        library->close(file);
    }
    // The one release for every path above, including a failed read; the pointer is still null
    // when the allocation was not reached.
    if (buffer)
        mem::free_aligned(buffer, fn);
    if (!done) {
        print_error("Can't read EXR file");
        return 771;
    }
    return 0;
}

// The helper's side of read_exr: unpacks the request, decodes into a local image and packs head
// and pixels into the reply. On false, error holds the reason and the reply is not filled.
bool img_exr_decode_handler(const std::vector<uint8_t>& request, std::vector<uint8_t>& reply, std::string& error)
{
    exr_request_head head = {};
    if (request.size() < sizeof head) {
        error = "its request is broken";
        return false;
    }
    std::memcpy(&head, request.data(), sizeof head);
    // The path arrives without a terminator and its length is whatever follows the head; the
    // string supplies the terminator that read_exr needs.
    const std::string path(reinterpret_cast<const char*>(request.data()) + sizeof head, request.size() - sizeof head);
    // Must come before read_exr, which would otherwise try to hand the file to a helper again.
    g_exr_helper.here = true;
    g_exr_helper.max_side = head.max_side;
    c_img_2d image;
    if (image.read_exr(path.c_str()) != 0 || image.data == nullptr || !exr_format_read(image.format)) {
        error = g_exr_helper.why;
        return false;
    }
    const exr_reply_head answer = {image.width, image.height, static_cast<INT32>(image.format), image.stride};
    // Whole strides are sent, padding included, because the caller requires exactly stride x
    // height bytes.
    const size_t bytes = static_cast<size_t>(image.stride) * static_cast<size_t>(image.height);
    reply.resize(sizeof answer + bytes);
    std::memcpy(reply.data(), &answer, sizeof answer);
    std::memcpy(reply.data() + sizeof answer, image.data, bytes);
    return true;
}

// Writes from a flipped copy, so this image's pixels stay as they are. No helper is involved.
// Returns 0, -2 for a channel type other than half or float, 769 for no channels and 773 when the
// module or the write fails; c_img_2d::write reports any of these failures as 773.
INT32 c_img_2d::write_exr(C_PCHAR path)
{
    c_img_2d copy;
    if (data != nullptr && data_size != 0 && is_valid("c_img_2d::write_exr") &&
        copy.set_format_and_alloc(width, height, format, "c_img_2d::copy_from_src") == 0) {
        // The rows flipped, bytes unchanged (same format on both sides).
        for (INT32 y = 0; y < height; y++)
            mem::memcpy(copy.data + static_cast<INT64>(height - 1 - y) * copy.stride,
                        data + static_cast<INT64>(y) * stride, static_cast<UINT64>(stride));
        copy.stamp();
        copy.no_data = 0;
    }
    INT32 type = EXR_HALF;
    INT64 size = 2;
    if (copy.channel_type == PIXEL_TYPE::FP_32) {
        type = EXR_FLOAT;
        size = 4;
    } else if (copy.channel_type != PIXEL_TYPE::FP_16 || copy.data == nullptr) {
        print_error("Quorvel don't deal yet with saving EXR for pixel type %s",
                    get_pixel_type_name(data ? channel_type : copy.channel_type));
        print_error("Can't write EXR file");
        return -2;
    }
    const INT32 n = copy.channel_nb < 4 ? copy.channel_nb : 4;
    if (n < 1)
        return 769;
    static const C_PCHAR rgb_names[4] = {"R", "G", "B", "A"};
    static const C_PCHAR bgr_names[4] = {"B", "G", "R", "A"};
    // For a BGR format the names are swapped instead of the bytes: the first value in memory is
    // written as channel B.
    const C_PCHAR* names = pixel_format_get(copy.format).is_bgr() ? bgr_names : rgb_names;
    std::string why;
    const exr_calls* library = exr(&why);
    if (library == nullptr) {
        print_error("%s() no EXR module: %s", "c_img_2d::write_exr", why.c_str());
        print_error("Can't write EXR file");
        return 773;
    }
    exr_slice slices[4];
    for (INT32 k = 0; k < n; k++)
        slices[k] = {names[k], type, reinterpret_cast<char*>(copy.data + k * size), static_cast<size_t>(n * size),
                     static_cast<size_t>(copy.stride), 0.0};
    if (!library->write(path, copy.width, copy.height, slices, n, &why)) {
        print_error("Error writing EXR image");
        print_error("Can't write EXR file");
        return 773;
    }
    return 0;
}
