// The image libraries: FreeImage bound through its linker object by the
// image libraries' start-up, read and write through its load and raw-bits
// entry points, the format listing; the GflSDK loader, whose library is
// absent on this system.
// Start-up and shut-down on the view thread; reads and writes on any thread.
#include "image/img_libs.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "base/dll_linker.h"
#include "base/print.h"
#include "files/file_io.h"
#include "files/vfile.h"
#include "image/image_settings.h"
#include "image/img_2d.h"
#include "image/img_master.h"
#include "files/decoder_ended.h"
#include "files/file.h"
#include "image/img_picture_decode.h"
#include "platform/decoder_host.h"
#include "platform/freeimage_calls.h"

namespace {

// FreeImage's entry points, bound from the library when it is first linked.
class c_dll_freeimage : public c_dll_linker {
public:
    bool resolve(bool load) override
    {
        // A library that is not there at all is said by the start-up's one
        // line; a missing entry of a library found is named.
        if (load && !freeimage_load(nullptr) && absent())
            return false;
        const freeimage_call_table& f = freeimage();
        struct entry {
            C_PCHAR name;
            const void* address;
        };
        const entry entries[] = {
            {"FreeImage_GetFormatFromFIF", reinterpret_cast<const void*>(f.FreeImage_GetFormatFromFIF)},
            {"FreeImage_GetVersion", reinterpret_cast<const void*>(f.FreeImage_GetVersion)},
            {"FreeImage_ConvertFromRawBits", reinterpret_cast<const void*>(f.FreeImage_ConvertFromRawBits)},
            {"FreeImage_ConvertFromRawBitsEx", reinterpret_cast<const void*>(f.FreeImage_ConvertFromRawBitsEx)},
            {"FreeImage_ConvertTo24Bits", reinterpret_cast<const void*>(f.FreeImage_ConvertTo24Bits)},
            {"FreeImage_Save", reinterpret_cast<const void*>(f.FreeImage_Save)},
            {"FreeImage_Unload", reinterpret_cast<const void*>(f.FreeImage_Unload)},
            {"FreeImage_GetFIFCount", reinterpret_cast<const void*>(f.FreeImage_GetFIFCount)},
            {"FreeImage_GetFIFExtensionList", reinterpret_cast<const void*>(f.FreeImage_GetFIFExtensionList)},
            {"FreeImage_GetFIFDescription", reinterpret_cast<const void*>(f.FreeImage_GetFIFDescription)},
        };
        INT32 count = 0;
        for (const entry& e : entries) {
            if (e.address != nullptr)
                count++;
            else
                print_error("Could not found method %s", e.name);
        }
        print_good_news(load ? "DLL %.64s Found %d link(s) of %d" : "DLL %.64s Removed %d link(s) of %d", "FreeImage",
                        count, 10);
        return count == 10 && freeimage_load(nullptr);
    }

private:
    // True when no entry at all was bound (the library did not open).
    static bool absent()
    {
        return freeimage().FreeImage_GetVersion == nullptr && freeimage().FreeImage_Unload == nullptr;
    }
};

c_dll_freeimage* freeimage_linker()
{
    static c_dll_freeimage linker;
    return &linker;
}

std::atomic<bool> freeimage_ok{false};
std::atomic<bool> gfl_ok{false};

// The line of a chosen library that gives way has been said: once for the
// process.
std::atomic<bool> fallback_said{false};

// FreeImage's start-up, once for the process: run by the image libraries'
// start-up (img_libs_init); a read, write or listing in a process that ran
// no start-up (a tool, a test) starts it there.
void freeimage_start()
{
    static std::once_flag once;
    std::call_once(once, [] { img_freeimage_init(); });
}

}  // namespace

bool img_freeimage_usable()
{
    freeimage_start();
    return freeimage_ok.load();
}

bool img_gflsdk_usable()
{
    return gfl_ok.load();
}

INT32 img_library_in_use()
{
    const INT32 chosen = img_lib_used;
    const bool usable = chosen == 0 ? gfl_ok.load() : chosen == 1 ? img_freeimage_usable() : true;
    if (usable)
        return chosen;
    const INT32 other = chosen == 0 ? 1 : 0;
    const bool other_usable = other == 0 ? gfl_ok.load() : img_freeimage_usable();
    if (!other_usable)
        return chosen;
    // Said once for the process: what is there does not change while it runs.
    if (!fallback_said.exchange(true))
        print_bad_news("IMG : image library %s is not available here, %s is used instead",
                       chosen == 0 ? "GflSDK" : "FreeImage", other == 0 ? "GflSDK" : "FreeImage");
    return other;
}

void img_library_fallback_forget()
{
    fallback_said = false;
}

INT32 img_freeimage_init()
{
    c_dll_freeimage* linker = freeimage_linker();
    if (!linker->linked)
        linker->link();
    if (!linker->linked) {
        print_error("Could not load FreeImage dll");
        return -1;
    }
    C_PCHAR version = freeimage().FreeImage_GetVersion();
    freeimage_version.set(version ? version : "");
    print_good_news("FreeImage version : %s.", freeimage_version.c_str());
    freeimage_ok = true;
    return 0;
}

INT32 c_img_2d::read_freeimage(C_PCHAR path, bool as_tga)
{
    if (!img_freeimage_usable())
        return -1;
    // A file that ended a helper is tried again once it changed.
    c_file::vfile_push_off();
    const c_file::stamp stamp = c_file::stamp_of(path);
    c_file::vfile_pop();
    std::string why;
    if (decoder_ended_before("picture", stamp, why)) {
        img_read_failure_set((why + " at an earlier read, and the file has not changed since").c_str());
        return -1;
    }
    // The bytes are read once here and decoded in a helper: the bytes that
    // are bounded are the bytes decoded.
    c_file_io file;
    if (file.read_file(o_str(path)) != 0) {
        img_read_failure_set("it could not be read");
        return -1;
    }
    const UINT8* start = reinterpret_cast<const UINT8*>(file.cursor);
    const size_t size = static_cast<size_t>(file.end - file.cursor);
    const picture_taker take = [this](const decoded_picture& picture, std::string& why) {
        return take_freeimage(picture, why);
    };
    if (!img_picture_decode(path, start, size, as_tga, img_picture_side_max(), take, why)) {
        if (decoder_call_ended_helper())
            decoder_ended_note("picture", stamp, why);
        img_read_failure_set(why.c_str());
        return -1;
    }
    return 0;
}

bool c_img_2d::take_freeimage(const decoded_picture& picture, std::string& why)
{
    const INT32 w = static_cast<INT32>(picture.width);
    const INT32 h = static_cast<INT32>(picture.height);
    const INT32 bpp = static_cast<INT32>(picture.bpp);
    const INT32 scan = static_cast<INT32>(picture.pitch);
    const FREE_IMAGE_TYPE pixel_type = static_cast<FREE_IMAGE_TYPE>(picture.pixel_type);
    if (pixel_type != FIT_BITMAP) {
        // 16-bit and float files (HDR, PFM) keep their depth and their
        // channels (red first, as the library holds them): grey in one
        // channel, RGB, RGBA.
        const qvk::PIXEL_FORMAT deep = pixel_type == FIT_UINT16  ? qvk::RED_INT16
                                       : pixel_type == FIT_RGB16 ? qvk::RGB_INT16
                                       : pixel_type == FIT_RGBA16 ? qvk::RGBA_INT16
                                       : pixel_type == FIT_FLOAT  ? qvk::RED_FP32
                                       : pixel_type == FIT_RGBF   ? qvk::RGB_FP32
                                                                  : qvk::RGBA_FP32;
        if (!init_from_buffer(picture.pixels, scan, deep, deep, w, h, false)) {
            why = "its pixels could not be stored";
            return false;
        }
        return true;
    }
    const INT32 B = (bpp > 8 ? bpp : 8) / 8;
    qvk::PIXEL_FORMAT source = qvk::BGRA_INT8;
    qvk::PIXEL_FORMAT destination = qvk::UNKNOWN;
    switch (B) {
    case 1:
        source = bpp == 1 ? qvk::BINARY : qvk::RED_INT8;
        destination = qvk::RED_INT8;
        break;
    case 2:
        source = destination = qvk::RG_INT8;
        break;
    case 3:
        source = qvk::BGR_INT8;
        destination = qvk::RGB_INT8;
        break;
    case 4:
        source = qvk::BGRA_INT8;
        destination = qvk::RGBA_INT8;
        break;
    default:
        break;
    }
    c_img_master* master = c_img_master::instance;
    if (master && master->read_rgb_add_alpha && destination == qvk::RGB_INT8)
        destination = qvk::RGBA_INT8;
    if (master && master->read_bgr_keep)
        destination = pixel_format_get(destination).swapped_format;
    if (destination == qvk::UNKNOWN) {
        debug_break("%s() dst is an unknown format", "convert_from_freeimage");
        why = "its pixel format is not one we read";
        return false;
    }
    if (!init_from_buffer(picture.pixels, scan, source, destination, w, h, false)) {
        why = "its pixels could not be stored";
        return false;
    }
    return true;
}

namespace {

// A copy of a 16-bit or float image of three or four channels with its first
// and third channels exchanged (the converters exchange red and blue of
// 8-bit pixels only); false when it cannot be made.
bool exchanged_copy(const c_img_2d& image, c_img_2d& copy)
{
    if (image.data == nullptr || image.channel_nb < 3 || image.bytes_per_pixel % image.channel_nb != 0 ||
        !image.is_valid("img_freeimage_write"))
        return false;
    if (copy.set_format_and_alloc(image.width, image.height, image.format, "FreeImage BGR") != 0)
        return false;
    const INT32 element = image.bytes_per_pixel / image.channel_nb;
    for (INT32 y = 0; y < image.height; y++) {
        const UINT8* from = image.data + static_cast<INT64>(y) * image.stride;
        UINT8* to = copy.data + static_cast<INT64>(y) * copy.stride;
        std::memcpy(to, from, static_cast<size_t>(image.width) * image.bytes_per_pixel);
        for (INT32 x = 0; x < image.width; x++) {
            UINT8* pixel = to + static_cast<INT64>(x) * image.bytes_per_pixel;
            for (INT32 k = 0; k < element; k++)
                std::swap(pixel[k], pixel[2 * element + k]);
        }
    }
    return true;
}

}  // namespace

bool img_freeimage_save_flags(INT32 type, double c, INT32* format, INT32* flags)
{
    switch (type) {
    case 1:
        *format = 13;
        *flags = c < 0.1 ? 256 : c < 0.3 ? 1 : c < 0.8 ? 6 : 9;
        return true;
    case 2:
        *format = 2;
        *flags = static_cast<INT32>((1.0f - static_cast<FLOAT32>(c)) * 100.0f);
        return true;
    case 3:
        *format = 18;
        *flags = c < 0.1 ? 2048 : c < 0.8 ? 256 : 16384;
        return true;
    case 4:
        *format = 29;
        *flags = 2;
        return true;
    default:
        return false;
    }
}

INT32 img_freeimage_write(c_img_2d* image, C_PCHAR path, INT32 type)
{
    if (!img_freeimage_usable() || image == nullptr)
        return -1;
    const freeimage_call_table& f = freeimage();
    INT32 fif = 0;
    INT32 flags = 0;
    if (!img_freeimage_save_flags(type, static_cast<double>(image_save_compression), &fif, &flags)) {
        print_error("%s() file %s we don't deal with this format with FreeImage yet.", "img_freeimage_write", path);
        return -1;
    }
    FREE_IMAGE_TYPE fit = FIT_UNKNOWN;
    bool exchange = false;
    switch (image->format) {
    case qvk::RED_INT8:
        fit = FIT_BITMAP;
        break;
    case qvk::RGB_INT8:
    case qvk::RGBA_INT8:
        fit = FIT_BITMAP;
        break;
    case qvk::BGR_INT8:
    case qvk::BGRA_INT8:
        fit = FIT_BITMAP;
        exchange = true;
        break;
    case qvk::RED_INT16:
        fit = FIT_UINT16;
        break;
    case qvk::RED_FP32:
    case qvk::DEPTH_32:
        fit = FIT_FLOAT;
        break;
    case qvk::BGR_INT16:
        exchange = true;
        [[fallthrough]];
    case qvk::RGB_INT16:
        fit = FIT_RGB16;
        break;
    case qvk::BGRA_INT16:
        exchange = true;
        [[fallthrough]];
    case qvk::RGBA_INT16:
        fit = FIT_RGBA16;
        break;
    case qvk::BGR_FP32:
        exchange = true;
        [[fallthrough]];
    case qvk::RGB_FP32:
        fit = FIT_RGBF;
        break;
    case qvk::BGRA_FP32:
        exchange = true;
        [[fallthrough]];
    case qvk::RGBA_FP32:
        fit = FIT_RGBAF;
        break;
    default:
        return -1;
    }
    // FreeImage's 24- and 32-bit bitmaps hold blue first on this system:
    // images in red-first order are handed over exchanged.
    if (fit == FIT_BITMAP && image->channel_nb >= 3)
        exchange = !exchange;
    c_img_2d* temporary = nullptr;
    c_img_2d* source = image;
    if (exchange) {
        temporary = new c_img_2d();
        if (fit == FIT_BITMAP) {
            if (temporary->set_format_and_alloc(image->width, image->height, image->format, "FreeImage BGR") == 0 &&
                temporary->copy_from_img(image, false, true))
                source = temporary;
        } else if (exchanged_copy(*image, *temporary)) {
            // The 16-bit and float bitmaps hold red first on every system.
            source = temporary;
        }
    }
    BYTE* bits = source->is_valid("img_freeimage_write") ? source->data : nullptr;
    // Rows go bottom-up in FreeImage: the image's row 0 is its bottom row.
    FIBITMAP* bitmap = bits ? f.FreeImage_ConvertFromRawBitsEx(FALSE, bits, fit, source->width, source->height,
                                                               source->stride, source->bytes_per_pixel * 8, 0, 0,
                                                               0, FALSE)
                            : nullptr;
    if (bitmap == nullptr) {
        print_error("FreeImage can't allocate bitmap for saving.");
        delete temporary;
        return -1;
    }
    BOOL saved = FALSE;
    if (type == 2) {
        FIBITMAP* rgb = f.FreeImage_ConvertTo24Bits(bitmap);
        saved = rgb ? f.FreeImage_Save(FIF_JPEG, rgb, path, flags) : FALSE;
        if (rgb)
            f.FreeImage_Unload(rgb);
    } else {
        saved = f.FreeImage_Save(static_cast<FREE_IMAGE_FORMAT>(fif), bitmap, path, flags);
    }
    f.FreeImage_Unload(bitmap);
    delete temporary;
    if (!saved) {
        print_error("FreeImage can't save image %s.", path);
        return -1;
    }
    return 0;
}

void img_freeimage_list_formats()
{
    if (!img_freeimage_usable())
        return;
    const freeimage_call_table& f = freeimage();
    const int count = f.FreeImage_GetFIFCount();
    for (int i = 0; i < count; i++) {
        const FREE_IMAGE_FORMAT format = static_cast<FREE_IMAGE_FORMAT>(i);
        print_debug("FreeImage supports %s", f.FreeImage_GetFormatFromFIF(format));
        print_debug("    extension list %s", f.FreeImage_GetFIFExtensionList(format));
        print_debug("    description %s", f.FreeImage_GetFIFDescription(format));
    }
}

INT32 img_gflsdk_init()
{
    // The GflSDK has no build for this system, and one found here could not
    // be used (the records it exchanges are not described): it is not
    // looked for. Its absence is the normal case here, so the line that
    // says so is bad news, not an error.
    gfl_ok = false;
    print_bad_news("Could not not GFL dll");
    return -1;
}

void img_freeimage_start()
{
    freeimage_start();
}

INT32 c_img_2d::read_gflsdk(C_PCHAR)
{
    return -1;
}

INT32 img_gflsdk_write(c_img_2d*, C_PCHAR, INT32)
{
    return -1;
}

void img_gflsdk_list_formats()
{
}

INT32 img_gflsdk_exit()
{
    gfl_ok = false;
    return 0;
}
