// The CUPS side of printing: the default destination, and a one-page
// PostScript job that draws a 24-bit picture into a rectangle of the page.
// Calling thread; the temporary job file is removed once handed over. libcups
// (and what it brings) is loaded at the first use, not at the program's start.
#include "platform/printer.h"

#include <cups/cups.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/library.h"

namespace {

#define CUPS_CALLS(F) \
    F(cupsFreeDests)  \
    F(cupsGetDest)    \
    F(cupsGetDests2)  \
    F(cupsPrintFile2)

struct cups_call_table {
    CUPS_CALLS(LIBRARY_CALL_MEMBER)
};

cups_call_table cups_calls;

// False when the library cannot be loaded: no printer then.
bool cups_bound()
{
    static library_binding binding;
    const C_PCHAR files[] = {"libcups.so.2"};
#define CUPS_CALL_ROW(name) LIBRARY_CALL_ROW(cups_calls, name)
    const library_call rows[] = {CUPS_CALLS(CUPS_CALL_ROW)};
#undef CUPS_CALL_ROW
    return binding.bind(files, 1, rows, sizeof rows / sizeof rows[0], nullptr);
}

// A4, printable whole, at PRINTER_DPI.
constexpr double PAGE_WIDTH_POINTS = 595.0;
constexpr double PAGE_HEIGHT_POINTS = 842.0;

double to_points(INT32 pixels)
{
    return pixels * 72.0 / PRINTER_DPI;
}

}  // namespace

bool printer_default(std::string& name, INT32& page_width, INT32& page_height)
{
    page_width = static_cast<INT32>(PAGE_WIDTH_POINTS * PRINTER_DPI / 72.0);
    page_height = static_cast<INT32>(PAGE_HEIGHT_POINTS * PRINTER_DPI / 72.0);
    if (!cups_bound())
        return false;
    cups_dest_t* dests = nullptr;
    const int count = cups_calls.cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
    cups_dest_t* found = cups_calls.cupsGetDest(nullptr, nullptr, count, dests);
    const bool ok = found != nullptr && found->name != nullptr;
    if (ok)
        name = found->name;
    cups_calls.cupsFreeDests(count, dests);
    return ok;
}

bool printer_send_page(const std::string& name, C_PCHAR title, const UINT8* bits, INT32 width, INT32 height,
                       INT32 page_width, INT32 page_height, INT32 x, INT32 y, INT32 w, INT32 h)
{
    if (bits == nullptr || width <= 0 || height <= 0 || page_width <= 0 || page_height <= 0 || !cups_bound())
        return false;
    char path[] = "/tmp/quorvel_page_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0)
        return false;
    FILE* out = fdopen(fd, "w");
    if (out == nullptr) {
        close(fd);
        unlink(path);
        return false;
    }
    const double page_h = to_points(page_height);
    std::fprintf(out, "%%!PS-Adobe-3.0\n%%%%Title: %s\n%%%%Pages: 1\n%%%%BoundingBox: 0 0 %d %d\n%%%%EndComments\n",
                 title, static_cast<int>(to_points(page_width) + 0.5), static_cast<int>(page_h + 0.5));
    std::fprintf(out, "%%%%Page: 1 1\ngsave\n");
    // The rectangle's bottom-left corner in points from the page's bottom.
    std::fprintf(out, "%.3f %.3f translate\n%.3f %.3f scale\n", to_points(x), page_h - to_points(y) - to_points(h),
                 to_points(w), to_points(h));
    std::fprintf(out, "/row %d string def\n", width * 3);
    // The rows go bottom first, as the bitmap holds them.
    std::fprintf(out, "%d %d 8 [%d 0 0 %d 0 0] {currentfile row readhexstring pop} false 3 colorimage\n", width,
                 height, width, height);
    const INT32 row_bytes = (width * 3 + 3) & ~3;
    for (INT32 r = 0; r < height; r++) {
        const UINT8* p = bits + static_cast<INT64>(r) * row_bytes;
        for (INT32 i = 0; i < width; i++, p += 3) {
            std::fprintf(out, "%02x%02x%02x", p[2], p[1], p[0]);
            if (i % 16 == 15)
                std::fputc('\n', out);
        }
        std::fputc('\n', out);
    }
    std::fprintf(out, "grestore\nshowpage\n%%%%EOF\n");
    const bool written = std::fclose(out) == 0;
    bool queued = false;
    if (written)
        queued = cups_calls.cupsPrintFile2(CUPS_HTTP_DEFAULT, name.c_str(), path, title, 0, nullptr) > 0;
    unlink(path);
    return queued;
}
