// Pictures decoded through FreeImage in a decoder helper: the request and
// reply layouts, the helper's handler (header read as the library reads it,
// bounds, decode, palettes into colours) and the parent's call with its
// checks of what comes back.
// Parent side: any thread. Helper side: the helper's main thread.
#include "image/img_picture_decode.h"

#include <cstdio>
#include <cstring>

#include "gol/core/gol_settings.h"
#include "image/img_picture_check.h"
#include "platform/decoder_host.h"
#include "platform/freeimage_calls.h"

namespace {

// The request: this head, the file's name, then its bytes.
struct picture_request_head {
    UINT32 max_side;   // each side's bound
    UINT32 as_tga;     // 1: read as a TGA file
    UINT64 max_pixels; // the pixel count's bound
    UINT32 name_size;  // bytes of the name that follow
    UINT32 reserved;
};
// The reply: this head, then pitch x height bytes of pixels.
struct picture_reply_head {
    UINT32 width;
    UINT32 height;
    UINT32 bpp;
    UINT32 pitch;
    UINT32 pixel_type;
    UINT32 reserved;
};

// The library's reader of the format the first bytes name.
FREE_IMAGE_FORMAT library_format(picture_check::kind format)
{
    switch (format) {
    case picture_check::kind::png:
        return FIF_PNG;
    case picture_check::kind::jpeg:
        return FIF_JPEG;
    case picture_check::kind::tiff:
        return FIF_TIFF;
    case picture_check::kind::bmp:
        return FIF_BMP;
    case picture_check::kind::gif:
        return FIF_GIF;
    case picture_check::kind::none:
        break;
    }
    return FIF_UNKNOWN;
}

// The sides and pixel count against the bounds; false with why.
bool size_fits(UINT64 width, UINT64 height, UINT32 max_side, UINT64 max_pixels, std::string& error)
{
    char text[200];
    if (width == 0 || height == 0) {
        std::snprintf(text, sizeof text, "its size %llu x %llu holds no pixels", (unsigned long long)width,
                      (unsigned long long)height);
        error = text;
        return false;
    }
    if (width > max_side || height > max_side) {
        std::snprintf(text, sizeof text, "its size %llu x %llu is past this machine's texture limit of %u a side",
                      (unsigned long long)width, (unsigned long long)height, max_side);
        error = text;
        return false;
    }
    if (width * height > max_pixels) {
        std::snprintf(text, sizeof text, "its size %llu x %llu is past the bound of %llu pixels",
                      (unsigned long long)width, (unsigned long long)height, (unsigned long long)max_pixels);
        error = text;
        return false;
    }
    return true;
}

// The bitmap's pixel layout is one the image code reads.
bool layout_read(UINT32 pixel_type, UINT32 bpp)
{
    if (pixel_type == FIT_BITMAP)
        return bpp == 1 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
    if (pixel_type == FIT_UINT16)
        return bpp == 16;
    if (pixel_type == FIT_RGB16)
        return bpp == 48;
    if (pixel_type == FIT_RGBA16)
        return bpp == 64;
    if (pixel_type == FIT_FLOAT)
        return bpp == 32;
    if (pixel_type == FIT_RGBF)
        return bpp == 96;
    if (pixel_type == FIT_RGBAF)
        return bpp == 128;
    return false;
}

// A FreeImage bitmap and memory stream, released on every path.
struct library_picture {
    FIBITMAP* bitmap = nullptr;
    FIMEMORY* memory = nullptr;
    ~library_picture()
    {
        if (bitmap != nullptr)
            freeimage().FreeImage_Unload(bitmap);
        if (memory != nullptr)
            freeimage().FreeImage_CloseMemory(memory);
    }
    // A picture of 8 bits or fewer a pixel whose values are indices into
    // its palette becomes the colours they stand for: 32 bits when it
    // carries transparency, else 24; a grey picture of another depth than
    // 8 and 1, or with white at 0, becomes 8-bit grey. Plain 8-bit and
    // 1-bit grey stay as they are. False when the conversion fails.
    bool expand_indices()
    {
        const freeimage_call_table& f = freeimage();
        if (f.FreeImage_GetImageType(bitmap) != FIT_BITMAP || f.FreeImage_GetBPP(bitmap) > 8)
            return true;
        const unsigned bpp = f.FreeImage_GetBPP(bitmap);
        const FREE_IMAGE_COLOR_TYPE colours = f.FreeImage_GetColorType(bitmap);
        FIBITMAP* made = nullptr;
        if (f.FreeImage_IsTransparent(bitmap))
            made = f.FreeImage_ConvertTo32Bits(bitmap);
        else if (colours == FIC_PALETTE)
            made = f.FreeImage_ConvertTo24Bits(bitmap);
        else if (colours == FIC_MINISWHITE || (bpp != 8 && bpp != 1))
            made = f.FreeImage_ConvertToGreyscale(bitmap);
        else
            return true;
        if (made == nullptr)
            return false;
        f.FreeImage_Unload(bitmap);
        bitmap = made;
        return true;
    }
};

}  // namespace

namespace {
// The calling thread's last failed read's why.
thread_local std::string t_read_failure;
}  // namespace

void img_read_failure_set(C_PCHAR why)
{
    t_read_failure = why ? why : "";
}

std::string img_read_failure_take()
{
    std::string why;
    why.swap(t_read_failure);
    return why;
}

UINT32 img_picture_side_max()
{
    const INT32 limit = GOL::texture_size_max;
    return limit > 0 ? static_cast<UINT32>(limit) : PICTURE_SIDE_DEFAULT;
}

bool img_picture_decode_handler(const std::vector<uint8_t>& request, std::vector<uint8_t>& reply,
                                std::string& error)
{
    picture_request_head head = {};
    if (request.size() < sizeof head) {
        error = "its request is broken";
        return false;
    }
    std::memcpy(&head, request.data(), sizeof head);
    if (head.name_size > request.size() - sizeof head) {
        error = "its request is broken";
        return false;
    }
    const std::string name(reinterpret_cast<const char*>(request.data()) + sizeof head, head.name_size);
    const UINT8* bytes = request.data() + sizeof head + head.name_size;
    const size_t size = request.size() - sizeof head - head.name_size;
    if (size > 0xffffffffu) {
        error = "it is larger than the library reads (4 GiB)";
        return false;
    }

    std::string why;
    if (!freeimage_load(&why)) {
        error = "the image library can't be used (" + why + ")";
        return false;
    }
    const freeimage_call_table& f = freeimage();
    library_picture picture;
    picture.memory = f.FreeImage_OpenMemory(const_cast<BYTE*>(bytes), static_cast<DWORD>(size));
    if (picture.memory == nullptr) {
        error = "the image library can't take its bytes";
        return false;
    }
    FREE_IMAGE_FORMAT format = FIF_TARGA;
    if (head.as_tga == 0) {
        format = library_format(picture_check::of_content(bytes, size));
        if (format == FIF_UNKNOWN)
            format = f.FreeImage_GetFileTypeFromMemory(picture.memory, 0);
        if (format == FIF_UNKNOWN)
            format = f.FreeImage_GetFIFFromFilename(name.c_str());
    }
    if (format == FIF_UNKNOWN || !f.FreeImage_FIFSupportsReading(format)) {
        error = "the image library knows no format of it";
        return false;
    }
    // The header as the library's own reader reads it, where the reader
    // can read it alone; for the others the bitmap built is measured below
    // (the helper's address space bounds what they build).
    if (f.FreeImage_FIFSupportsNoPixels(format)) {
        FIBITMAP* header = f.FreeImage_LoadFromMemory(format, picture.memory, FIF_LOAD_NOPIXELS);
        if (header == nullptr) {
            error = "the image library can't read its header";
            return false;
        }
        const UINT64 width = f.FreeImage_GetWidth(header);
        const UINT64 height = f.FreeImage_GetHeight(header);
        f.FreeImage_Unload(header);
        if (!size_fits(width, height, head.max_side, head.max_pixels, error))
            return false;
        // The pixels are read from the start again.
        f.FreeImage_CloseMemory(picture.memory);
        picture.memory = f.FreeImage_OpenMemory(const_cast<BYTE*>(bytes), static_cast<DWORD>(size));
        if (picture.memory == nullptr) {
            error = "the image library can't take its bytes";
            return false;
        }
    }
    picture.bitmap = f.FreeImage_LoadFromMemory(format, picture.memory, 0);
    if (picture.bitmap == nullptr || !f.FreeImage_HasPixels(picture.bitmap)) {
        error = "the image library can't read it";
        return false;
    }
    if (!picture.expand_indices()) {
        error = "its palette could not be applied";
        return false;
    }
    picture_reply_head answer = {};
    answer.width = f.FreeImage_GetWidth(picture.bitmap);
    answer.height = f.FreeImage_GetHeight(picture.bitmap);
    answer.bpp = f.FreeImage_GetBPP(picture.bitmap);
    answer.pitch = f.FreeImage_GetPitch(picture.bitmap);
    answer.pixel_type = static_cast<UINT32>(f.FreeImage_GetImageType(picture.bitmap));
    if (!size_fits(answer.width, answer.height, head.max_side, head.max_pixels, error))
        return false;
    if (!layout_read(answer.pixel_type, answer.bpp)) {
        char text[96];
        std::snprintf(text, sizeof text, "its pixel type %u of %u bits is not one we read", answer.pixel_type,
                      answer.bpp);
        error = text;
        return false;
    }
    const BYTE* pixels = f.FreeImage_GetBits(picture.bitmap);
    if (pixels == nullptr) {
        error = "the image library gave no pixels";
        return false;
    }
    const size_t pixel_bytes = static_cast<size_t>(answer.pitch) * answer.height;
    reply.reserve(sizeof answer + pixel_bytes);
    const UINT8* head_bytes = reinterpret_cast<const UINT8*>(&answer);
    reply.assign(head_bytes, head_bytes + sizeof answer);
    reply.insert(reply.end(), pixels, pixels + pixel_bytes);
    return true;
}

bool img_picture_decode(C_PCHAR name, const UINT8* bytes, size_t size, bool as_tga, UINT32 max_side,
                        const picture_taker& take, std::string& error)
{
    const size_t name_size = name ? std::strlen(name) : 0;
    picture_request_head head = {};
    head.max_side = max_side;
    head.as_tga = as_tga ? 1 : 0;
    head.max_pixels = PICTURE_PIXELS_MAX;
    head.name_size = static_cast<UINT32>(name_size);
    std::vector<uint8_t> request(sizeof head + name_size + size);
    std::memcpy(request.data(), &head, sizeof head);
    if (name_size > 0)
        std::memcpy(request.data() + sizeof head, name, name_size);
    if (size > 0)
        std::memcpy(request.data() + sizeof head + name_size, bytes, size);
    // What the helper hands back is checked as any outside bytes are: its
    // head copied out first (the pixels lie in memory the helper shares).
    const decoder_reply_view view = [&](const uint8_t* reply, size_t reply_size, std::string& why) {
        picture_reply_head answer = {};
        if (reply_size < sizeof answer) {
            why = "its decoder broke its reply";
            return false;
        }
        std::memcpy(&answer, reply, sizeof answer);
        const UINT64 row_least = (static_cast<UINT64>(answer.width) * answer.bpp + 7) / 8;
        if (!size_fits(answer.width, answer.height, max_side, PICTURE_PIXELS_MAX, why))
            return false;
        if (!layout_read(answer.pixel_type, answer.bpp) || answer.pitch < row_least ||
            static_cast<UINT64>(answer.pitch) * answer.height != reply_size - sizeof answer) {
            why = "its decoder broke its reply";
            return false;
        }
        decoded_picture picture;
        picture.width = answer.width;
        picture.height = answer.height;
        picture.bpp = answer.bpp;
        picture.pitch = answer.pitch;
        picture.pixel_type = answer.pixel_type;
        picture.pixels = reply + sizeof answer;
        return take(picture, why);
    };
    std::string why;
    if (!decoder_call_view("picture", request, view, why, PICTURE_DECODE_SECONDS)) {
        error = decoder_call_ended_helper() ? "its decoder " + why : why;
        return false;
    }
    return true;
}
