// The pictures read through the image library: their format by name and by
// bytes (nothing else of a file is looked at in front of the library).
#include "image/img_picture_check.h"

#include <cstring>

namespace picture_check {

namespace {

// Tells a picture's format in two independent ways, by searching a small extension table and by
// matching leading bytes against fixed signatures. Both give none when nothing matches; for
// content, the decode handler then asks the image library instead.
struct named_extension {
    C_PCHAR text;
    kind format;
};

const named_extension extensions[] = {
    {"png", kind::png}, {"jpg", kind::jpeg}, {"jpeg", kind::jpeg}, {"tif", kind::tiff},
    {"tiff", kind::tiff}, {"bmp", kind::bmp}, {"gif", kind::gif},
};

// Only the given text is folded to lower case, so table entries must be lower case.
bool same_text(C_PCHAR given, C_PCHAR lower)
{
    for (; *given != 0 && *lower != 0; given++, lower++) {
        const char c = (*given >= 'A' && *given <= 'Z') ? static_cast<char>(*given - 'A' + 'a') : *given;
        if (c != *lower)
            return false;
    }
    // Both must end together: "tiff" against "tif" leaves an f over and fails, then matches the
    // next entry.
    return *given == 0 && *lower == 0;
}

}  // namespace

kind of_extension(C_PCHAR extension)
{
    if (extension == nullptr)
        return kind::none;
    // The extension comes without its dot: ".png" fails on the first character.
    for (const named_extension& n : extensions)
        if (same_text(extension, n.text))
            return n.format;
    return kind::none;
}

kind of_content(const UINT8* b, size_t size)
{
    static const UINT8 png[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // Each size test precedes its reads, so short or empty input is never read past its end.
    if (size >= 8 && std::memcmp(b, png, 8) == 0)
        return kind::png;
    if (size >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF)
        return kind::jpeg;
    // The 16-bit value 42 is stored low byte first after II, high byte first after MM.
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

}  // namespace picture_check
