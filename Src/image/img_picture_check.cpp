// The pictures read through the image library: their format by name and by
// bytes, and the checks of their headers before the library sees them.
#include "image/img_picture_check.h"

#include <cstring>

#include "base/print.h"

namespace picture_check {

namespace {

struct named_extension {
    C_PCHAR text;
    kind format;
};

const named_extension extensions[] = {
    {"png", kind::png}, {"jpg", kind::jpeg}, {"jpeg", kind::jpeg}, {"tif", kind::tiff},
    {"tiff", kind::tiff}, {"bmp", kind::bmp}, {"gif", kind::gif},
};

bool same_text(C_PCHAR given, C_PCHAR lower)
{
    for (; *given != 0 && *lower != 0; given++, lower++) {
        const char c = (*given >= 'A' && *given <= 'Z') ? static_cast<char>(*given - 'A' + 'a') : *given;
        if (c != *lower)
            return false;
    }
    return *given == 0 && *lower == 0;
}

UINT32 le16(const UINT8* p)
{
    return static_cast<UINT32>(p[0]) | (static_cast<UINT32>(p[1]) << 8);
}

UINT32 le32(const UINT8* p)
{
    return le16(p) | (le16(p + 2) << 16);
}

UINT32 be16(const UINT8* p)
{
    return (static_cast<UINT32>(p[0]) << 8) | static_cast<UINT32>(p[1]);
}

UINT32 be32(const UINT8* p)
{
    return (be16(p) << 16) | be16(p + 2);
}

// The width and height of a picture's header; false when it holds none.
struct extent {
    UINT64 width = 0;
    UINT64 height = 0;
};

bool png_extent(const UINT8* b, size_t size, extent* e)
{
    if (size < 24 || std::memcmp(b + 12, "IHDR", 4) != 0)
        return false;
    e->width = be32(b + 16);
    e->height = be32(b + 20);
    return true;
}

bool gif_extent(const UINT8* b, size_t size, extent* e)
{
    if (size < 10)
        return false;
    e->width = le16(b + 6);
    e->height = le16(b + 8);
    // The reader makes the first frame at the frame's own size: past the
    // screen and its colour table, over the extensions' blocks, to the
    // first image descriptor; the larger of the two sizes is the one to
    // bound. Bytes that end first leave the screen's size.
    if (size < 13)
        return true;
    size_t at = 13;
    if (b[10] & 0x80)
        at += 3u << ((b[10] & 7) + 1);
    while (at < size) {
        if (b[at] == 0x2C) {
            if (at + 9 > size)
                break;
            const UINT64 w = le16(b + at + 5);
            const UINT64 h = le16(b + at + 7);
            if (w * h > e->width * e->height) {
                e->width = w;
                e->height = h;
            }
            break;
        }
        if (b[at] != 0x21 || at + 2 > size)
            break;
        // An extension: its label, then sub-blocks each led by its length,
        // up to a length of 0.
        at += 2;
        while (at < size && b[at] != 0)
            at += 1u + b[at];
        at++;
    }
    return true;
}

// The first frame header's size, walking the markers from the start.
bool jpeg_extent(const UINT8* b, size_t size, extent* e)
{
    size_t at = 2;
    while (at + 4 <= size) {
        if (b[at] != 0xFF)
            return false;
        const UINT8 marker = b[at + 1];
        if (marker == 0xFF) {
            at++;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            at += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA)
            return false;
        const size_t length = be16(b + at + 2);
        if (length < 2)
            return false;
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            if (length < 8 || at + 2 + 8 > size)
                return false;
            e->height = be16(b + at + 5);
            e->width = be16(b + at + 7);
            return true;
        }
        at += 2 + length;
    }
    return false;
}

// The first directory's width and length tags.
bool tiff_extent(const UINT8* b, size_t size, extent* e)
{
    if (size < 8)
        return false;
    const bool little = b[0] == 'I';
    auto u16 = [&](size_t at) { return little ? le16(b + at) : be16(b + at); };
    auto u32 = [&](size_t at) { return little ? le32(b + at) : be32(b + at); };
    const size_t directory = u32(4);
    if (directory < 8 || directory > size - 2)
        return false;
    const size_t count = u16(directory);
    if (count > (size - directory - 2) / 12)
        return false;
    bool width = false;
    bool height = false;
    for (size_t i = 0; i < count; i++) {
        const size_t entry = directory + 2 + 12 * i;
        const UINT32 tag = u16(entry);
        if (tag != 256 && tag != 257)
            continue;
        const UINT32 type = u16(entry + 2);
        const UINT64 value = type == 3 ? u16(entry + 8) : type == 4 ? u32(entry + 8) : 0;
        if (tag == 256) {
            e->width = value;
            width = true;
        } else {
            e->height = value;
            height = true;
        }
    }
    return width && height;
}

}  // namespace

kind of_extension(C_PCHAR extension)
{
    if (extension == nullptr)
        return kind::none;
    for (const named_extension& n : extensions)
        if (same_text(extension, n.text))
            return n.format;
    return kind::none;
}

kind of_content(const UINT8* b, size_t size)
{
    static const UINT8 png[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (size >= 8 && std::memcmp(b, png, 8) == 0)
        return kind::png;
    if (size >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF)
        return kind::jpeg;
    if (size >= 4 && ((b[0] == 'I' && b[1] == 'I' && b[2] == 42 && b[3] == 0) ||
                      (b[0] == 'M' && b[1] == 'M' && b[2] == 0 && b[3] == 42)))
        return kind::tiff;
    if (size >= 2 && b[0] == 'B' && b[1] == 'M')
        return kind::bmp;
    if (size >= 6 && (std::memcmp(b, "GIF87a", 6) == 0 || std::memcmp(b, "GIF89a", 6) == 0))
        return kind::gif;
    return kind::none;
}

C_PCHAR name_of(kind format)
{
    switch (format) {
    case kind::png:
        return "PNG";
    case kind::jpeg:
        return "JPEG";
    case kind::tiff:
        return "TIFF";
    case kind::bmp:
        return "BMP";
    case kind::gif:
        return "GIF";
    case kind::none:
        break;
    }
    return "unknown";
}

INT32 check_header(kind format, const UINT8* b, size_t size, C_PCHAR* why)
{
    extent e;
    bool found = false;
    // An uncompressed BMP's rows: the bytes they take from the pixels' start.
    UINT64 rows_need = 0;
    switch (format) {
    case kind::png:
        found = png_extent(b, size, &e);
        break;
    case kind::jpeg:
        found = jpeg_extent(b, size, &e);
        break;
    case kind::tiff:
        found = tiff_extent(b, size, &e);
        break;
    case kind::gif:
        found = gif_extent(b, size, &e);
        break;
    case kind::bmp: {
        if (size < 26)
            break;
        const UINT32 info = le32(b + 14);
        const UINT32 start = le32(b + 10);
        UINT32 bits = 0;
        UINT32 compression = 0;
        if (info == 12) {
            e.width = le16(b + 18);
            e.height = le16(b + 20);
            bits = le16(b + 24);
        } else if (info >= 40 && size >= 34) {
            const INT32 w = static_cast<INT32>(le32(b + 18));
            const INT32 h = static_cast<INT32>(le32(b + 22));
            if (w <= 0 || h == INT32_MIN)
                break;
            e.width = static_cast<UINT64>(w);
            e.height = static_cast<UINT64>(h < 0 ? -static_cast<INT64>(h) : h);
            bits = le16(b + 28);
            compression = le32(b + 30);
        } else {
            break;
        }
        if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) {
            *why = "its bits a pixel are none a BMP holds";
            return 1;
        }
        found = true;
        // Plain rows and rows under bit masks are stored as they are:
        // the file holds every one of them after the pixels' start.
        if (compression == 0 || compression == 3 || compression == 6) {
            const UINT64 row = (e.width * bits + 31) / 32 * 4;
            const UINT64 header_end = 14ull + info;
            rows_need = (start >= header_end ? start : header_end) + row * e.height;
        }
        break;
    }
    case kind::none:
        break;
    }
    if (!found) {
        *why = "its header gives no size";
        return 1;
    }
    if (e.width == 0 || e.height == 0) {
        *why = "its header gives a size of 0";
        return 1;
    }
    if (e.width > MAX_PIXELS || e.height > MAX_PIXELS || e.width * e.height > MAX_PIXELS) {
        *why = "its header claims more pixels than a picture read here may have";
        return 1;
    }
    if (rows_need > size) {
        *why = "its header claims more pixels than the file holds";
        return 1;
    }
    return 0;
}

INT32 check_file(kind format, const UINT8* bytes, size_t size, C_PCHAR path)
{
    if (format == kind::none)
        return 0;
    C_PCHAR why = "";
    if (check_header(format, bytes, size, &why) != 0) {
        print_error("IMG : %s is a %s file that is not read: %s", path, name_of(format), why);
        return 1;
    }
    return 0;
}

}  // namespace picture_check
