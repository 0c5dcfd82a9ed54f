// The CUPS side of printing: the destinations, a destination's papers and
// resolution, and a one-page PostScript job that draws a 24-bit picture into
// a rectangle of the page. Calling thread; the temporary job file is removed
// once handed over. libcups (and what it brings) is loaded at the first use,
// not at the program's start.
#include "platform/printer.h"

#include <cups/cups.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/library.h"

namespace {

#define CUPS_CALLS(F)            \
    F(cupsFreeDests)             \
    F(cupsGetDest)               \
    F(cupsGetDests2)             \
    F(cupsPrintFile2)            \
    F(cupsCopyDestInfo)          \
    F(cupsFreeDestInfo)          \
    F(cupsGetDestMediaCount)     \
    F(cupsGetDestMediaByIndex)   \
    F(cupsGetDestMediaDefault)   \
    F(cupsLocalizeDestMedia)     \
    F(cupsFindDestDefault)       \
    F(ippGetResolution)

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

// The service's destination list, freed at the end of the scope.
struct cups_dest_list {
    cups_dest_t* dests = nullptr;
    int count = 0;
    cups_dest_list() { count = cups_calls.cupsGetDests2(CUPS_HTTP_DEFAULT, &dests); }
    ~cups_dest_list() { cups_calls.cupsFreeDests(count, dests); }
    cups_dest_list(const cups_dest_list&) = delete;
    cups_dest_list& operator=(const cups_dest_list&) = delete;
};

std::vector<printer_destination> cups_destinations()
{
    std::vector<printer_destination> out;
    if (!cups_bound())
        return out;
    cups_dest_list list;
    for (int i = 0; i < list.count; i++) {
        const cups_dest_t& d = list.dests[i];
        // The instances of a destination (its saved option sets) are not offered.
        if (d.name == nullptr || d.instance != nullptr)
            continue;
        printer_destination dest;
        dest.name = d.name;
        dest.is_default = d.is_default != 0;
        out.push_back(dest);
    }
    return out;
}

printer_paper paper_from(const cups_size_t& size, const char* label)
{
    printer_paper p;
    p.name = size.media;
    p.label = label != nullptr && label[0] != 0 ? label : size.media;
    p.width = size.width;
    p.length = size.length;
    p.left = size.left;
    p.bottom = size.bottom;
    p.right = size.right;
    p.top = size.top;
    return p;
}

bool cups_paper_of(const std::string& name, printer_paper_info& info)
{
    info = {};
    if (!cups_bound())
        return false;
    cups_dest_list list;
    cups_dest_t* dest = cups_calls.cupsGetDest(name.c_str(), nullptr, list.count, list.dests);
    if (dest == nullptr)
        return false;
    cups_dinfo_t* dinfo = cups_calls.cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest);
    if (dinfo == nullptr)
        return false;
    const int count = cups_calls.cupsGetDestMediaCount(CUPS_HTTP_DEFAULT, dest, dinfo, CUPS_MEDIA_FLAGS_DEFAULT);
    for (int i = 0; i < count; i++) {
        cups_size_t size{};
        if (!cups_calls.cupsGetDestMediaByIndex(CUPS_HTTP_DEFAULT, dest, dinfo, i, CUPS_MEDIA_FLAGS_DEFAULT, &size) ||
            size.width <= 0 || size.length <= 0)
            continue;
        const char* label =
            cups_calls.cupsLocalizeDestMedia(CUPS_HTTP_DEFAULT, dest, dinfo, CUPS_MEDIA_FLAGS_DEFAULT, &size);
        info.papers.push_back(paper_from(size, label));
    }
    cups_size_t size{};
    if (cups_calls.cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, dest, dinfo, CUPS_MEDIA_FLAGS_DEFAULT, &size) &&
        size.width > 0 && size.length > 0) {
        for (size_t i = 0; i < info.papers.size() && info.default_paper < 0; i++)
            if (info.papers[i].name == size.media)
                info.default_paper = static_cast<INT32>(i);
        if (info.default_paper < 0) {
            info.papers.push_back(paper_from(size, nullptr));
            info.default_paper = static_cast<INT32>(info.papers.size() - 1);
        }
    }
    ipp_attribute_t* resolution = cups_calls.cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest, dinfo, "printer-resolution");
    if (resolution != nullptr) {
        int y = 0;
        ipp_res_t units = IPP_RES_PER_INCH;
        const int x = cups_calls.ippGetResolution(resolution, 0, &y, &units);
        const int dpi = units == IPP_RES_PER_CM ? static_cast<int>(x * 2.54 + 0.5) : x;
        if (dpi > 0 && dpi <= 10000)
            info.dpi = dpi;
    }
    cups_calls.cupsFreeDestInfo(dinfo);
    return !info.papers.empty() || info.dpi > 0;
}

bool cups_submit(const printer_target& target, const char* path, const char* title)
{
    if (!cups_bound())
        return false;
    std::string copies = std::to_string(target.copies);
    std::string media = target.media;
    char copies_name[] = "copies";
    char media_name[] = "media";
    cups_option_t options[2];
    int n = 0;
    if (target.copies > 1)
        options[n++] = {copies_name, copies.data()};
    if (!media.empty())
        options[n++] = {media_name, media.data()};
    return cups_calls.cupsPrintFile2(CUPS_HTTP_DEFAULT, target.name.c_str(), path, title, n,
                                     n > 0 ? options : nullptr) > 0;
}

double to_points(INT32 pixels, INT32 dpi)
{
    return pixels * 72.0 / dpi;
}

INT32 to_pixels(INT32 hundredths_mm, INT32 dpi)
{
    return static_cast<INT32>(static_cast<INT64>(hundredths_mm) * dpi / 2540);
}

}  // namespace

printer_service printer_service_cups()
{
    return {cups_destinations, cups_paper_of, cups_submit};
}

printer_service g_printer_service = printer_service_cups();

printer_paper printer_paper_a4()
{
    printer_paper p;
    p.label = "A4";
    p.width = 21000;
    p.length = 29700;
    return p;
}

std::vector<printer_paper> printer_papers_common()
{
    printer_paper a4 = printer_paper_a4();
    a4.name = "iso_a4_210x297mm";
    printer_paper letter;
    letter.name = "na_letter_8.5x11in";
    letter.label = "Letter";
    letter.width = 21590;
    letter.length = 27940;
    return {a4, letter};
}

printer_target printer_target_make(const std::string& name, const printer_paper& paper, INT32 dpi, bool landscape,
                                   INT32 copies)
{
    printer_target t;
    t.name = name;
    t.media = paper.name;
    t.landscape = landscape;
    t.copies = copies > 0 ? copies : 1;
    t.dpi = dpi > 0 ? dpi : PRINTER_DPI;
    const bool usable = paper.width > paper.left + paper.right && paper.length > paper.bottom + paper.top;
    const printer_paper& p = usable ? paper : printer_paper_a4();
    if (!usable)
        t.media.clear();
    // Turned a quarter (the top of the page at the sheet's left): the
    // sheet's bottom margin is the page's left, its left margin the page's top.
    const INT32 width = landscape ? p.length : p.width;
    const INT32 height = landscape ? p.width : p.length;
    const INT32 left = landscape ? p.bottom : p.left;
    const INT32 right = landscape ? p.top : p.right;
    const INT32 top = landscape ? p.left : p.top;
    const INT32 bottom = landscape ? p.right : p.bottom;
    t.sheet_width = to_pixels(width, t.dpi);
    t.sheet_height = to_pixels(height, t.dpi);
    t.left = to_pixels(left, t.dpi);
    t.top = to_pixels(top, t.dpi);
    t.page_width = to_pixels(width - left - right, t.dpi);
    t.page_height = to_pixels(height - top - bottom, t.dpi);
    return t;
}

bool printer_default(printer_target& target)
{
    if (g_printer_service.destinations == nullptr)
        return false;
    for (const printer_destination& d : g_printer_service.destinations()) {
        if (!d.is_default || d.name.empty())
            continue;
        printer_paper_info info;
        printer_paper paper = printer_paper_a4();
        if (g_printer_service.paper_of != nullptr && g_printer_service.paper_of(d.name, info) &&
            info.default_paper >= 0 && info.default_paper < static_cast<INT32>(info.papers.size()))
            paper = info.papers[static_cast<size_t>(info.default_paper)];
        target = printer_target_make(d.name, paper, info.dpi, false, 1);
        return true;
    }
    return false;
}

bool printer_send_page(const printer_target& target, C_PCHAR title, const UINT8* bits, INT32 width, INT32 height,
                       INT32 x, INT32 y, INT32 w, INT32 h)
{
    if (bits == nullptr || width <= 0 || height <= 0 || target.sheet_width <= 0 || target.sheet_height <= 0 ||
        target.dpi <= 0 || g_printer_service.submit == nullptr)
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
    const INT32 dpi = target.dpi;
    // The sheet upright in points, as the printer holds it.
    const double sheet_w = to_points(target.landscape ? target.sheet_height : target.sheet_width, dpi);
    const double sheet_h = to_points(target.landscape ? target.sheet_width : target.sheet_height, dpi);
    std::fprintf(out, "%%!PS-Adobe-3.0\n%%%%Title: %s\n%%%%Pages: 1\n%%%%BoundingBox: 0 0 %d %d\n", title,
                 static_cast<int>(sheet_w + 0.5), static_cast<int>(sheet_h + 0.5));
    std::fprintf(out, "%%%%Orientation: %s\n%%%%EndComments\n", target.landscape ? "Landscape" : "Portrait");
    std::fprintf(out, "%%%%Page: 1 1\ngsave\n");
    // A landscape page: its bottom-left corner at the sheet's bottom-right,
    // its x going up the sheet.
    if (target.landscape)
        std::fprintf(out, "%.3f 0 translate\n90 rotate\n", sheet_w);
    // The rectangle's bottom-left corner in points from the page's bottom.
    const double page_h = to_points(target.sheet_height, dpi);
    std::fprintf(out, "%.3f %.3f translate\n%.3f %.3f scale\n", to_points(target.left + x, dpi),
                 page_h - to_points(target.top + y, dpi) - to_points(h, dpi), to_points(w, dpi), to_points(h, dpi));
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
    const bool queued = written && g_printer_service.submit(target, path, title);
    unlink(path);
    return queued;
}
