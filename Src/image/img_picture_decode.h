#pragma once
// Pictures decoded through FreeImage in a decoder helper: the parent sends
// the file's bytes (read once) with the bounds of this machine, the helper
// reads the header as the library itself reads it, bounds the sides and the
// pixel count, decodes, turns palettes into colours and hands back the
// header and the pixels. Parent side: any thread. Helper side: the helper's
// handler.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/types.h"

// The most pixels a picture may have (16384 x 16384).
constexpr UINT64 PICTURE_PIXELS_MAX = 16384ull * 16384ull;
// The side bound when the GL layer has not said its texture limit.
constexpr UINT32 PICTURE_SIDE_DEFAULT = 16384;
// How long a helper may take for one picture.
constexpr double PICTURE_DECODE_SECONDS = 60.0;

// A decoded picture as the library holds it: rows bottom-up, `pitch` bytes
// each, `bpp` bits a pixel, of the library's image type `pixel_type`.
struct decoded_picture {
    UINT32 width = 0;
    UINT32 height = 0;
    UINT32 bpp = 0;
    UINT32 pitch = 0;
    UINT32 pixel_type = 0;
    const uint8_t* pixels = nullptr;  // pitch x height bytes, valid while the taker runs
};

// Takes a decoded picture (converts its pixels into an image); false with
// why in `error` when it can't.
typedef std::function<bool(const decoded_picture& picture, std::string& error)> picture_taker;

// Parent side: decodes the file's bytes in a helper and hands the picture,
// checked, to `take`. `name` is the file's name (the format its extension
// names when its bytes name none); as_tga reads them as a TGA file. max_side
// is each side's bound. True when the picture was taken; false with why in
// `error` (one clause, without the file's name: "its size 30000 x 30000 is
// past ...", "its decoder crashed (signal 11)", or the taker's why).
bool img_picture_decode(C_PCHAR name, const UINT8* bytes, size_t size, bool as_tga, UINT32 max_side,
                        const picture_taker& take, std::string& error);

// Why the calling thread's read of a picture failed, for the read's one
// line: set by the reader that failed, taken (and cleared) by the line.
void img_read_failure_set(C_PCHAR why);
std::string img_read_failure_take();

// Each side's bound on this machine: the GL layer's texture limit once it
// was queried, else PICTURE_SIDE_DEFAULT.
UINT32 img_picture_side_max();

// Helper side: the handler of "picture" requests.
bool img_picture_decode_handler(const std::vector<uint8_t>& request, std::vector<uint8_t>& reply,
                                std::string& error);

// Helper side: the handler of "exr" requests (image/img_exr.cpp): the file
// read by OpenEXR here, each side bounded, its pixels handed back.
bool img_exr_decode_handler(const std::vector<uint8_t>& request, std::vector<uint8_t>& reply, std::string& error);
