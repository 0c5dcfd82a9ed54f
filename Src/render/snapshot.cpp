// Snapshots (snapshot.h): the read-back image, the saves and prints, the
// numbered snapshot names. View thread only, with the GL context current.
#include "render/snapshot.h"

#include <cctype>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "base/clock.h"
#include "base/print.h"
#include "base/strnum.h"
#include "image/image_settings.h"
#include "image/img_2d.h"
#include "image/img_print.h"
#include "gol/tex/pixel_format.h"
#include "render/frame_pass.h"

// Reads a rectangle of a GL buffer into one reused image, then writes that image to a file or
// hands it to the printer function. Apart from a save out of the 2D bank, saves and prints go
// through img_snapshot, which keeps the image in g_snapshot; a pointer it returned shows the
// latest read-back and dies with snapshot_image_release(). A save without a name first asks
// build_snap_filename for a free number. The snapshot request only sets a flag, which
// snapshot_frame_end later turns into a save.
c_img_2d* (*snapshot_bank_image)(INT32 slot) = nullptr;
bool (*snapshot_print_place_get)(snapshot_print_place* out) = nullptr;
INT32 (*snapshot_printer)(c_img_2d*, INT32, FLOAT32, FLOAT32, FLOAT32, FLOAT32) = img_print;

namespace {

// Numbers run from 0 to 999999, just what six_digits() can show in six places; the table of taken
// numbers and the wrap-around use the same bound.
constexpr INT32 SNAP_NUMBER_NB = 1000000;
constexpr const char* SNAP_TAG = "`anonymous-namespace'::img_snapshot";

// View thread only.
struct snapshot_state {
    c_img_2d* image = nullptr;  // the read-back image, made on first use
    bool save_pending = false;  // the snapshot key asked for a save
};
snapshot_state g_snapshot;

// Pads with zeros, so 42 gives "000042". build_snap_filename reads back exactly six digits, so
// both widths must change together.
std::string six_digits(INT32 n)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%06d", n);
    return buf;
}

// The name's part before the number: "QVKSnap_", or with the date
// "QVKSnap_YYYY_MM_DD_HHhMM_" from the application's calendar. Each field
// is written over its template digits, which a negative value leaves.
std::string snap_prefix()
{
    if (!image_save_filename_with_date)
        return "QVKSnap_";
    // The offsets below count into this template: the year fills characters 8 to 11, the month 13
    // and 14, the minute 22 and 23. The separators between them stay as written here, so editing
    // the text means moving the offsets.
    char text[] = "QVKSnap_0000_00_00_00h00_";
    strnum::make(text + 8, 4, date_year);
    strnum::make(text + 13, 2, date_month);
    strnum::make(text + 16, 2, date_day);
    strnum::make(text + 19, 2, date_hour);
    strnum::make(text + 22, 2, date_minute);
    return text;
}

bool write_image(c_img_2d* image, C_PCHAR name, bool verbose)
{
    o_str file(name && name[0] ? name : "snapshot.tga");
    const INT32 r = image->write(file, 10);
    if (r != 0) {
        print_error("Can't save image of window as %s (error %d)", file.c_str(), r);
        return false;
    }
    if (verbose)
        print_good_news("Saved image of window as %s", file.c_str());
    return true;
}

}  // namespace

bool build_snap_filename(o_str& out)
{
    out.set("");
    const std::string folder = image_save_dir.c_str();
    const std::string prefix = snap_prefix();
    // One listing of the folder marks every number whose name begins some
    // file name.
    std::vector<bool> taken(SNAP_NUMBER_NB, false);
    // With an error_code a missing folder doesn't throw: ec is set, the loop is skipped and every
    // number counts as free.
    std::error_code ec;
    const std::filesystem::path dir = folder.empty() ? std::filesystem::path(".") : std::filesystem::path(folder);
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string file = it->path().filename().string();
        // The extension plays no part: QVKSnap_000007.tga and QVKSnap_000007.png both take number
        // 7.
        if (file.size() < prefix.size() + 6 || file.compare(0, prefix.size(), prefix) != 0)
            continue;
        INT32 n = 0;
        bool digits = true;
        for (size_t k = prefix.size(); k < prefix.size() + 6; k++) {
            // With the plain prefix, a dated name stops here at the underscore after its year, so
            // it takes no plain number. The cast keeps a negative char out of isdigit, where it
            // would be undefined.
            if (!std::isdigit(static_cast<unsigned char>(file[k]))) {
                digits = false;
                break;
            }
            n = n * 10 + (file[k] - '0');
        }
        if (digits)
            taken[static_cast<size_t>(n)] = true;
    }
    const std::string head = folder.empty() ? std::string() : folder + "/";
    INT32 n = image_save_index;
    if (n < 0 || n >= SNAP_NUMBER_NB)
        n = 0;
    for (INT32 tries = 0; tries < SNAP_NUMBER_NB; tries++) {
        // The search starts just after the last number used: index 12 tries 13 first, and 999999
        // wraps to 0. After a full round the old index itself is tried last.
        n = n + 1 >= SNAP_NUMBER_NB ? 0 : n + 1;
        const std::string name = head + prefix + six_digits(n);
        if (!taken[static_cast<size_t>(n)]) {
            // The index moves before anything is written, so a save that fails later has still
            // used up its number.
            image_save_index = n;
            out.set(name.c_str());
            return true;
        }
        print_error("%s() %s name already exist trying another one ", "build_snap_filename", name.c_str());
    }
    print_error("%s() we tried all possible number for the file name, nothing saved", "build_snap_filename");
    return false;
}

c_img_2d* img_snapshot(INT32 x, INT32 y, INT32 width, INT32 height, UINT32 read_buffer)
{
    if (g_snapshot.image == nullptr)
        g_snapshot.image = new c_img_2d;
    // A failed allocation drops the image, and the next call starts again with a new one. Callers
    // must test for null and must not delete what they get.
    if (g_snapshot.image->set_format_and_alloc(width, height, qvk::RGBA_INT8, SNAP_TAG) != 0) {
        snapshot_image_release();
        return nullptr;
    }
    // The window's picture: opaque where the frame buffer keeps no alpha.
    g_snapshot.image->read_pixels(x, y, width, height, read_buffer, c_img_2d::missing_alpha::opaque);
    return g_snapshot.image;
}

c_img_2d* img_snapshot(INT32, INT32 x, INT32 y, INT32 width, INT32 height, UINT32 read_buffer)
{
    return img_snapshot(x, y, width, height, read_buffer);
}

c_img_2d* img_snapshot_render_area(UINT32 read_buffer)
{
    const render_area_geometry& g = render_geometry;
    return img_snapshot(static_cast<INT32>(g.x), static_cast<INT32>(g.y), static_cast<INT32>(g.w),
                        static_cast<INT32>(g.h), read_buffer);
}

void snapshot_image_release()
{
    delete g_snapshot.image;
    g_snapshot.image = nullptr;
}

bool snapshot_save(C_PCHAR name, UINT32 read_buffer, bool verbose)
{
    // Declared outside the if because name may point into its text until the file is written.
    o_str built;
    if (name == nullptr) {
        if (!build_snap_filename(built))
            return false;
        name = built.c_str();
    }
    // The bank image is written without reading the frame. The writer's result is returned
    // directly, so verbose has no effect in this branch.
    if (image_save_from_texture) {
        c_img_2d* image = snapshot_bank_image ? snapshot_bank_image(image_save_from_texture_bind) : nullptr;
        if (image == nullptr) {
            print_error("%s() no image in 2D bank slot %d to save", "snapshot_save", image_save_from_texture_bind);
            return false;
        }
        o_str file(name);
        return image->write(file, 10) == 0;
    }
    c_img_2d* image = img_snapshot_render_area(read_buffer);
    return image != nullptr && write_image(image, name, verbose);
}

bool snapshot_save_rect(C_PCHAR name, INT32 x, INT32 y, INT32 width, INT32 height, UINT32 read_buffer,
                        bool verbose)
{
    c_img_2d* image = img_snapshot(x, y, width, height, read_buffer);
    return image != nullptr && write_image(image, name, verbose);
}

namespace {

// The read-back printed with the print master's settings of this moment.
bool print_snapshot(c_img_2d* image)
{
    if (image == nullptr)
        return false;
    snapshot_print_place place;
    // The place is reset after a refusal because the getter may have filled part of it before
    // returning false.
    if (snapshot_print_place_get == nullptr || !snapshot_print_place_get(&place))
        place = snapshot_print_place();
    if (snapshot_printer == nullptr ||
        snapshot_printer(image, place.mode, place.scale_x, place.scale_y, place.justify_x, place.justify_y) != 0)
        return false;
    print_good_news("Image Sent to Printer");
    return true;
}

}  // namespace

bool snapshot_print_render_area(UINT32 read_buffer)
{
    return print_snapshot(img_snapshot_render_area(read_buffer));
}

bool snapshot_print_rect(INT32 x, INT32 y, INT32 width, INT32 height, UINT32 read_buffer)
{
    return print_snapshot(img_snapshot(x, y, width, height, read_buffer));
}

void snapshot_request_save()
{
    g_snapshot.save_pending = true;
}

bool snapshot_save_pending()
{
    return g_snapshot.save_pending;
}

void snapshot_request_clear()
{
    g_snapshot.save_pending = false;
}

void snapshot_frame_end(UINT32 draw_buffer)
{
    if (!g_snapshot.save_pending)
        return;
    // Cleared before the save, so a save that fails is not repeated at every following frame.
    // Several requests within one frame give a single file.
    g_snapshot.save_pending = false;
    snapshot_save(nullptr, draw_buffer, true);
}
