// The analyse module: factory, 57-row table and binding, the per-frame
// checks, the coverage, rectangle and maximum measures, and the markers.
// View thread only.
#include "bdd/image/bdd_img_analyse.h"

#include <array>
#include <cmath>
#include <initializer_list>
#include <iterator>

#include "base/print.h"
#include "bdd/bdd_rows.h"
#include "bdd/bdd_ui_pref_link.h"
#include "bdd/image/bdd_img_errors.h"
#include "bdd/image/bdd_img_rows.h"
#include "bdd/img_bank.h"
#include "draw/prim_base.h"
#include "draw/quads.h"
#include "gol/core/gol_stack.h"
#include "gol/tex/pixel_format.h"
#include "image/bind_img.h"
#include "image/img_2d.h"
#include "image/img_master.h"
#include "object/factory.h"

#include <GL/gl.h>

namespace {

using namespace bdd_rows;

// Measures one rectangular area of an 8-bit bank image and draws markers for what it finds. One
// row table supplies both the parameter definitions and their storage pointers. On a frame,
// update() picks the image, turns the area rows into fractions with derive_area(), checks the
// pixel format, then runs either the maximum search or the band measure. Both measures read pixels
// through a component reader and a scan area built at their start. The results stay in the output
// members, and draw() later combines them with the area fractions that update() left behind.
c_factory_base* const factory_at_start = c_bdd_img_analyse::get_factory();

const char* const image_src_labels[] = {"CURRENT", "Owner", nullptr};

// These are positions in the table below, counted from the head rows, which fill 0 to 2. A row
// inserted above "bdd_ui_pref->" shifts them, and the size check on the table does not notice
// that, so they must be changed by hand.
constexpr INT32 ACTIVE_ROW = 3;
constexpr INT32 UI_PREF_ROW = 20;

// Each row: storage, type, name, default, inactive, min, max, labels, flags.
// `active` is the object's own flag and `bdd_ui_pref->` a link, bound apart.
#define ANALYSE_ROWS(ROW) \
    BDD_HEAD_ROWS(ROW) \
    ROW(nullptr, Bool, "active", 1, 0, 0, 1, nullptr, 0) \
    ROW(&image_src, Symbolic_negative, "image_src", 0, -1, -1, I_MAX, image_src_labels, 0) \
    ROW(&bind_out, Int32, "bind_out", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&force_compute, Bool, "force_compute", 1, 0, 0, 1, nullptr, 0) \
    ROW(&process_index, Int32, "process_index", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(nullptr, Group, "Where...", 10, 0, 0, 0, nullptr, KEPT) \
    ROW(&image_component, Symbolic, "image_component", 1, 0, 0, 12, bdd_img_rows::component_names, 0) \
    ROW(&begin_u, Fp32, "begin_u", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&begin_v, Fp32, "begin_v", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&end_u, Fp32, "end_u", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&end_v, Fp32, "end_v", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&by_size, Bool, "by_size", 1, 0, 0, 1, nullptr, 0) \
    ROW(&size_u, Fp32, "size_u", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&size_v, Fp32, "size_v", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&discrete, Bool, "discrete", 1, 0, 0, 1, nullptr, 0) \
    ROW(&discrete_skip_line, Int32, "discrete_skip_line", 0, 3, 0, 32768, nullptr, 0) \
    ROW(nullptr, Group, "Draw...", 6, 0, 0, 0, nullptr, KEPT) \
    ROW(nullptr, None, "bdd_ui_pref->", 0, 0, 0, 0, nullptr, KEPT) \
    ROW(&draw_texture, Bool, "draw_texture", 1, 0, 0, 1, nullptr, 0) \
    ROW(&draw_frame, Bool, "draw_frame", 1, 0, 0, 1, nullptr, 0) \
    ROW(&draw_frame_in, Bool, "draw_frame_in", 0, 1, 0, 1, nullptr, 0) \
    ROW(&draw_corosshair, Bool, "draw_corosshair", 0, 1, 0, 1, nullptr, 0) \
    ROW(&draw_center, Bool, "draw_center", 0, 1, 0, 1, nullptr, 0) \
    ROW(&find_rect, Bool, "find_rect", 1, 0, 0, 1, nullptr, 0) \
    ROW(&threshold, Fp32, "threshold", 1, 0, 0, F_MAX, nullptr, 0) \
    ROW(&threshold_max, Fp32, "threshold_max", 0, 1, 0, F_MAX, nullptr, 0) \
    ROW(&coverage_min, Fp32, "coverage_min", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&coverage_max, Fp32, "coverage_max", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&out_coverage_raw, Fp32, "out_coverage_raw", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&out_coverage, Fp32, "out_coverage", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&out_center_u, Fp32, "out_center_u", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&out_center_v, Fp32, "out_center_v", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(nullptr, Group, "Out...", 6, 0, 0, 0, nullptr, KEPT) \
    ROW(&out_min_u, Fp32, "out_min_u", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&out_min_v, Fp32, "out_min_v", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&out_max_u, Fp32, "out_max_u", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&out_max_v, Fp32, "out_max_v", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&out_size_u, Fp32, "out_size_u", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&out_size_v, Fp32, "out_size_v", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(nullptr, Group, "Out Pixel...", 6, 0, 0, 0, nullptr, KEPT) \
    ROW(&out_min_x, Int32, "out_min_x", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&out_min_y, Int32, "out_min_y", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&out_max_x, Int32, "out_max_x", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&out_max_y, Int32, "out_max_y", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&out_size_x, Int32, "out_size_x", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&out_size_y, Int32, "out_size_y", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(nullptr, Group, "Max Stuff...", 7, 0, 0, 0, nullptr, KEPT) \
    ROW(&find_max, Bool, "find_max", 1, 0, 0, 1, nullptr, 0) \
    ROW(&find_max_skew_y, Fp32, "find_max_skew_y", 0, 0.1f, -1, 1, nullptr, 0) \
    ROW(&find_max_refine_range, Fp32, "find_max_refine_range", 0, 0.1f, 0, 1, nullptr, 0) \
    ROW(&max_u, Fp32, "max_u", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&max_v, Fp32, "max_v", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&max_grey, Fp32, "max_grey", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&max_coverage, Fp32, "max_coverage", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED)

// The same row list is expanded again in param_attach() for the storage pointers, so definition
// and storage stay in step when a row is added, moved or removed.
const c_param_def analyse_params[] = {ANALYSE_ROWS(BDD_ROW_DEF)};
static_assert(std::size(analyse_params) == c_bdd_img_analyse::PARAM_NB, "one row per parameter");

constexpr C_PCHAR UPDATE = "c_bdd_img_analyse::update";
constexpr UINT8 ABSENT = 0xFF;

// v into [0, 1]; below 0 or not a number gives 0.
FLOAT32 unit(FLOAT32 v)
{
    // The test is written as a negated comparison because a NaN fails v > 0 and so lands on 0; v
    // <= 0 would let it through.
    return !(v > 0) ? 0.0f : (v > 1 ? 1.0f : v);
}

// How one pixel's component is read: byte offsets of red, green, blue,
// alpha (ABSENT when missing) and the bytes that count for MAX and MIN.
struct component_reader {
    INT32 component = 0;
    // ABSENT is 255, which value() would use as an ordinary offset and read far from the pixel.
    // Both measures therefore ask ready() first and give up when it says false.
    UINT8 off[4] = {ABSENT, ABSENT, ABSENT, ABSENT};
    INT32 colour_nb = 1;

    // False when the format lacks a channel the component needs.
    bool ready() const
    {
        auto has = [this](INT32 k) { return off[k] != ABSENT; };
        switch (component) {
        case 0: case 1: case 2: case 3: return has(component);
        case 4: return has(0) && has(2);
        // MAX and MIN read the leading bytes directly and use no channel offset, so there is no
        // channel to require.
        case 5: case 6: return true;
        case 7: return has(0) && has(1);
        case 8: return has(0) && has(2);
        case 9: return has(1) && has(0);
        case 10: return has(1) && has(2);
        case 11: return has(2) && has(0);
        case 12: return has(2) && has(1);
        default: return false;
        }
    }
    // The value, signed (differences may be negative).
    INT32 value(const UINT8* p) const
    {
        // Widening to a signed 32-bit value first lets the differences below go negative instead
        // of wrapping.
        auto ch = [&](INT32 k) { return static_cast<INT32>(p[off[k]]); };
        switch (component) {
        case 0: case 1: case 2: case 3: return ch(component);
        // The weights add up to 256, so the shift by 8 brings the sum back to byte range: white
        // gives 255 * 256 >> 8 = 255.
        case 4: return (54 * ch(0) + 183 * static_cast<INT32>(p[1]) + 19 * ch(2)) >> 8;
        // The bytes are compared in storage order, as channel order makes no difference to a
        // maximum or minimum.
        case 5: case 6: {
            INT32 v = p[0];
            for (INT32 i = 1; i < colour_nb; i++)
                v = component == 5 ? (p[i] > v ? p[i] : v) : (p[i] < v ? p[i] : v);
            return v;
        }
        // The differences run from -255 to 255; the last one, component 12, is reached through
        // default because ready() has already refused unknown numbers.
        case 7: return ch(0) - ch(1);
        case 8: return ch(0) - ch(2);
        case 9: return ch(1) - ch(0);
        case 10: return ch(1) - ch(2);
        case 11: return ch(2) - ch(0);
        default: return ch(2) - ch(1);
        }
    }
};

// Looks the format up once per measure, so that the pixel loops work with plain byte offsets.
component_reader reader_of(const c_img_2d* image, INT32 component)
{
    component_reader r;
    r.component = component;
    const pixel_format_entry& f = pixel_format_get(image->format);
    for (INT32 k = 0; k < 4; k++)
        r.off[k] = f.channel_map[k];
    // Kept within 1 to 3: a four-channel pixel leaves its fourth byte out of MAX and MIN, and a
    // single-channel one compares nothing and returns its byte.
    r.colour_nb = f.channel_nb < 3 ? f.channel_nb : 3;
    if (r.colour_nb < 1)
        r.colour_nb = 1;
    return r;
}

// The rows and columns the measures visit.
struct scan_area {
    // rows counts the rows visited, not the image rows spanned: visited row r is image row
    // first_row + step * r. Columns are not skipped.
    INT32 first_row = 0, first_col = 0, cols = 0, rows = 0, step = 1;
    const UINT8* pixel(const c_img_2d* image, INT32 c, INT32 r) const
    {
        // The factors are widened to size_t before multiplying, so the byte offset into a large
        // image does not overflow 32 bits.
        return image->data + static_cast<size_t>(first_row + step * r) * static_cast<size_t>(image->stride) +
               static_cast<size_t>(first_col + c) * static_cast<size_t>(image->bytes_per_pixel);
    }
};

// Turns the fractions from derive_area() into whole pixels, so that call has to come first.
// Fractions of a pixel are cut off: a 640 wide image with area_left 0.25 and area_width 0.5 gives
// first_col 160 and cols 320.
scan_area scan_of(const c_bdd_img_analyse& m, const c_img_2d* image)
{
    scan_area s;
    const FLOAT32 w = static_cast<FLOAT32>(image->width), h = static_cast<FLOAT32>(image->height);
    s.first_row = static_cast<INT32>(h * m.area_top);
    s.first_col = static_cast<INT32>(w * m.area_left);
    s.cols = static_cast<INT32>(w * m.area_width);
    s.rows = static_cast<INT32>(h * m.area_height);
    // Never past the image (an area touching the right or bottom edge).
    if (s.first_col + s.cols > image->width)
        s.cols = image->width - s.first_col;
    if (s.first_row + s.rows > image->height)
        s.rows = image->height - s.first_row;
    // Thins the rows to save time. With discrete_skip_line 3 the step is 4, so an area of 240 rows
    // is measured on 60 of them.
    if (m.discrete) {
        const INT32 step = m.discrete_skip_line + 1;
        // An area with fewer rows than the step would shrink to none, so it is scanned in full
        // instead. The sign test comes first and keeps a step of 0 out of the division.
        if (step > 0 && s.rows / step >= 1) {
            s.rows /= step;
            s.step = step;
        }
    }
    return s;
}

}  // namespace

c_factory_base* c_bdd_img_analyse::get_factory()
{
    // Built on the first call, which the initialiser of factory_at_start makes at program start.
    // The parent's factory is fetched through its own function, so it exists by then whatever the
    // order in which source files are initialised.
    static c_factory<c_bdd_img_analyse> factory("bdd_img_analyse", c_bdd_img_base::get_factory(), "Image analyse",
                                                "image_analyse", "sub_menu=\"Image\";");
    return &factory;
}

c_bdd_img_analyse::c_bdd_img_analyse(c_factory_base* factory) : c_bdd_img_base(factory)
{
    (void)factory_at_start;
    process_index = -1;
    image_src = 0;
    src_change_id = 0;
    param_init_with(analyse_params, PARAM_NB);
}

c_bdd_img_analyse::~c_bdd_img_analyse() = default;

void c_bdd_img_analyse::param_attach()
{
    if (_params.data == nullptr)
        return;
    attach_layer_params();
    void* const values[] = {ANALYSE_ROWS(BDD_ROW_VALUE)};
    // The array has one entry per table row, nullptr for rows without storage, so it can be walked
    // in step with the table.
    bdd_rows::bind(this, values, PARAM_NB);
    // The table holds nullptr for these two rows, so they are filled in after the bind. Testing
    // the higher position covers both.
    if (_params.nb > UI_PREF_ROW) {
        _params.get_param(ACTIVE_ROW)->value = &_active;
        bdd_ui_pref_link(_params.get_param(UI_PREF_ROW));
    }
}

// Keeps the raw rows and the clamped area apart: the rows may lie outside the image or run
// backwards, while the area members stay within 0 to 1.
void c_bdd_img_analyse::derive_area()
{
    // by_size says which pair rules. With begin_u 0.2 and size_u 0.5 it sets end_u to 0.7; with
    // by_size off, the same begin and end give size_u 0.5.
    if (by_size) {
        end_u = begin_u + size_u;
        end_v = begin_v + size_v;
    } else {
        size_u = end_u - begin_u;
        size_v = end_v - begin_v;
    }
    // Both ends are clamped before they are ordered. begin_u 0.75 with end_u 0.25 gives left 0.25
    // and width 0.5; begin_u -0.5 with end_u 0.5 gives left 0 and width 0.5. An area wholly
    // outside the image gets width 0 and is not measured.
    const FLOAT32 bu = unit(begin_u), eu = unit(end_u), bv = unit(begin_v), ev = unit(end_v);
    area_left = bu < eu ? bu : eu;
    area_width = std::fabs(eu - bu);
    area_top = bv < ev ? bv : ev;
    area_height = std::fabs(ev - bv);
}

void c_bdd_img_analyse::update()
{
    if (!_active || bdd_img_bank == nullptr)
        return;
    INT32 index = bdd_img_bank->build_index_from_param(image_src);
    // Published before the fallback below, so the row shows -1 while the module follows the
    // current image.
    bind_out = index;
    if (index == -1)
        index = bdd_img_bank->get_index_cur();
    index = bdd_img_bank->get_index_valid(index);
    c_img_2d* image = bdd_img_bank->img_at_loaded(index);
    if (image == nullptr)
        return;
    if (image->unique_id != last_unique_id) {
        // The id is stored before the checks that follow. With force_compute off, an image they
        // refuse is therefore tried once and not on each frame.
        process_index++;
        last_unique_id = image->unique_id;
    } else if (!force_compute) {
        return;
    }
    // Placed after the unchanged-image return. With force_compute off, edits to the area rows wait
    // for the next new image, and draw() goes on marking the area that was really measured.
    derive_area();
    // The size needed is computed in 64 bits so that a large stride times height cannot wrap and
    // pass the test. A data_size of 0 is left to the next check.
    if (image->data_size != 0 &&
        static_cast<UINT64>(image->data_size) <
            static_cast<UINT64>(image->stride) * static_cast<UINT64>(image->height)) {
        debug_break("%s() Houston we got a problem : image data_size %u smaller than what it is supposed to be %u",
                    UPDATE, image->data_size, static_cast<UINT32>(image->stride * image->height));
        bdd_img_error(this, "c_bdd_img_analyse::update cpu", "%s() image don't have valid data on the cpu side",
                      UPDATE);
        return;
    }
    if (image->data == nullptr || image->data_size == 0) {
        bdd_img_error(this, "c_bdd_img_analyse::update cpu", "%s() image don't have valid data on the cpu side",
                      UPDATE);
        return;
    }
    const pixel_format_entry& format = pixel_format_get(image->format);
    // A "Binary" image has 8-bit channels and red but less than a byte a
    // pixel: refused with the other formats a scan can't read.
    if (!format.has_channel_map() || format.channel_map[0] == ABSENT || format.channel_type != PIXEL_TYPE::UINT_8 ||
        image->bytes_per_pixel < 1) {
        if (img_unimplemented_verbose()) {
            debug_break_if(img_unimplemented_break(), "%s() not implemented with this format %s", UPDATE,
                           format.name);
            image->print();
        }
        return;
    }
    // The image's own channel type, which its format names too.
    if (image->channel_type != PIXEL_TYPE::UINT_8 || image->data == nullptr) {
        ::print_error("%s() no data uint8.", UPDATE);
        return;
    }
    // find_max takes precedence over find_rect, which is looked at inside analyse_area().
    const bool done = find_max ? find_max_in_area(image, image_component) : analyse_area(image, image_component);
    if (!done)
        bdd_img_error(this, "c_bdd_img_analyse::update component", "%s() can do with this image and this component",
                      UPDATE);
}

// Runs one of two measures over the pixels in the threshold band: their bounding rectangle when
// find_rect is set, otherwise their weighted centre and coverage. An area with no pixels still
// returns true, so false is left to mean a missing component.
bool c_bdd_img_analyse::analyse_area(const c_img_2d* image, INT32 component)
{
    const component_reader reader = reader_of(image, component);
    if (!reader.ready())
        return false;
    const scan_area s = scan_of(*this, image);
    // An area without a column or a row measures nothing: the outputs keep
    // their values.
    if (s.cols <= 0 || s.rows <= 0)
        return true;
    // Thresholds are fractions of 256. The band leaves out its lower end and includes its upper
    // one: with 0.5 and 1 the limits are 128 and 256, so 129 to 255 pass and 128 does not. A
    // threshold of 0 still excludes pixels of value 0.
    const UINT32 lo = static_cast<UINT32>(static_cast<INT64>(threshold * 256.0f));
    const UINT32 hi = static_cast<UINT32>(static_cast<INT64>(threshold_max * 256.0f));
    auto in_band = [lo, hi](INT32 v) {
        // A negative difference turns into a huge unsigned number, above the upper limit for
        // thresholds up to 1, so it falls outside the band without a test of its own.
        const UINT32 u = static_cast<UINT32>(v);
        return lo < u && u <= hi;
    };
    if (find_rect) {
        // The minimums start one past the last index and the maximums at 0, so the first matching
        // pixel sets them. min_c still equal to cols after the loops means that nothing matched.
        INT32 min_c = s.cols, max_c = 0, min_r = s.rows, max_r = 0;
        for (INT32 r = 0; r < s.rows; r++)
            for (INT32 c = 0; c < s.cols; c++) {
                if (!in_band(reader.value(s.pixel(image, c, r))))
                    continue;
                min_c = c < min_c ? c : min_c;
                max_c = c > max_c ? c : max_c;
                min_r = r < min_r ? r : min_r;
                max_r = r > max_r ? r : max_r;
            }
        if (min_c == s.cols) {
            out_min_x = out_min_y = out_max_x = out_max_y = out_size_x = out_size_y = 0;
        } else {
            out_min_x = min_c;
            out_max_x = max_c;
            out_size_x = max_c - min_c + 1;
            // Visited rows are mapped back to image rows. With first_row 100 and step 4, visited
            // rows 5 to 10 become 120 to 140, and the size is 5 * 4 + 1 = 21.
            out_min_y = s.first_row + s.step * min_r;
            out_max_y = s.first_row + s.step * max_r;
            out_size_y = (max_r - min_r) * s.step + 1;
        }
        // The last visited column or row counts as 1 here: among 101 columns, column 50 gives 0.5.
        const FLOAT64 ku = 1.0 / (s.cols - 1), kv = 1.0 / (s.rows - 1);
        out_min_u = static_cast<FLOAT32>(min_c * ku);
        out_max_u = static_cast<FLOAT32>(max_c * ku);
        out_min_v = static_cast<FLOAT32>(min_r * kv);
        out_max_v = static_cast<FLOAT32>(max_r * kv);
        out_center_u = (out_max_u + out_min_u) * 0.5f;
        out_center_v = (out_max_v + out_min_v) * 0.5f;
        out_size_u = out_max_u - out_min_u;
        out_size_v = out_max_v - out_min_v;
        return true;
    }
    // Scales a pixel's height above the lower limit to a weight: with thresholds 0 and 1, value
    // 255 weighs 1. Equal thresholds divide by zero here, but the band is then empty and k is not
    // used.
    const FLOAT64 k = (1.0 / 255.0) / static_cast<FLOAT64>(threshold_max - threshold);
    FLOAT64 sum = 0, sum_c = 0, sum_r = 0;
    for (INT32 r = 0; r < s.rows; r++)
        for (INT32 c = 0; c < s.cols; c++) {
            const INT32 v = reader.value(s.pixel(image, c, r));
            if (!in_band(v))
                continue;
            const FLOAT64 w = static_cast<FLOAT64>(static_cast<INT64>(v) - static_cast<INT64>(lo)) * k;
            sum += w;
            sum_c += w * c;
            sum_r += w * r;
        }
    // The weighted mean position. A sum of 0 means no pixel was in the band, and the centre then
    // goes to 0 rather than dividing by zero.
    const FLOAT64 cx = sum != 0 ? sum_c / sum : 0, cy = sum != 0 ? sum_r / sum : 0;
    out_center_u = static_cast<FLOAT32>(cx / s.cols);
    out_center_v = static_cast<FLOAT32>(cy / s.rows);
    // The average weight over all visited pixels, in the band or not: with thresholds 0 and 1,
    // half the pixels at 255 and the rest at 0 give 0.5.
    const FLOAT64 raw = sum / (static_cast<FLOAT64>(s.rows) * s.cols);
    out_coverage_raw = static_cast<FLOAT32>(raw);
    // Tested first so that equal bounds act as a switch and do not divide by zero: with both at
    // 0.25, raw 0.25 gives 0 and 0.26 gives 1. There is no upper clamp, so raw 0.6 with bounds 0
    // and 0.5 gives 1.2.
    if (raw <= coverage_min)
        out_coverage = 0;
    else if (coverage_min == coverage_max)
        out_coverage = 1;
    else
        out_coverage = static_cast<FLOAT32>((raw - coverage_min) / (coverage_max - coverage_min));
    return true;
}

// Finds the highest skewed value and averages the positions that reach it, or that come near it
// when a refine range is set. The refined form needs two passes, since the limit depends on the
// final maximum.
bool c_bdd_img_analyse::find_max_in_area(const c_img_2d* image, INT32 component)
{
    const component_reader reader = reader_of(image, component);
    if (!reader.ready())
        return false;
    const scan_area s = scan_of(*this, image);
    if (s.cols <= 0 || s.rows <= 0 || image->height <= 0)
        return true;
    // A slope in grey levels per row. With find_max_skew_y 0.1 and height 480 it is 25.6 / 480, so
    // row 0, 240 rows above the middle, gets -12.8, cut to -12. This favours lower rows when the
    // skew is positive. The height test above protects the division.
    const FLOAT32 skew = static_cast<FLOAT32>(static_cast<FLOAT64>(256.0f * find_max_skew_y) / image->height);
    auto offset = [&](INT32 r) {
        return static_cast<INT32>(static_cast<FLOAT32>(s.first_row - image->height / 2 + r) * skew);
    };
    const FLOAT32 inv255 = 1.0f / 255.0f;
    INT64 n = 0;
    FLOAT64 sum_c = 0, sum_r = 0, sum_e = 0;
    // One below the lowest raw component, -255. Only a negative skew offset can take a pixel under
    // this start; if that happens to all of them, n stays 0.
    INT32 best = -256;
    const bool refine = find_max_refine_range != 0;
    if (!refine) {
        for (INT32 r = 0; r < s.rows; r++) {
            const INT32 o = offset(r);
            for (INT32 c = 0; c < s.cols; c++) {
                const INT32 e = reader.value(s.pixel(image, c, r)) + o;
                // A new best restarts the count and sums, and ties add to them, so equal maxima at
                // columns 10 and 20 report 15, a place that need not itself be bright.
                if (e > best) {
                    best = e;
                    n = 1;
                    sum_c = c;
                    sum_r = r;
                } else if (e == best) {
                    n++;
                    sum_c += c;
                    sum_r += r;
                }
            }
        }
    } else {
        // The first pixel sets best whatever its value, so this form does not depend on the fixed
        // start.
        bool any = false;
        for (INT32 r = 0; r < s.rows; r++) {
            const INT32 o = offset(r);
            for (INT32 c = 0; c < s.cols; c++) {
                const INT32 e = reader.value(s.pixel(image, c, r)) + o;
                if (!any || e > best)
                    best = e;
                any = true;
            }
        }
        // The range becomes whole grey levels: 0.1 gives 25, so with a best of 200 the values 176
        // to 200 count. A range under 1/256 gives 0; as the test is strict, no pixel passes and
        // the zero results below apply.
        INT32 d = static_cast<INT32>(find_max_refine_range * 256.0f);
        d = d < 0 ? 0 : d;
        for (INT32 r = 0; r < s.rows; r++) {
            const INT32 o = offset(r);
            for (INT32 c = 0; c < s.cols; c++) {
                const INT32 e = reader.value(s.pixel(image, c, r)) + o;
                if (e > best - d) {
                    n++;
                    sum_c += c;
                    sum_r += r;
                    sum_e += e;
                }
            }
        }
    }
    if (n > 0) {
        max_u = static_cast<FLOAT32>(sum_c / n / s.cols);
        max_v = static_cast<FLOAT32>(sum_r / n / s.rows);
        // Refined, this is the mean of the accepted values; otherwise it is the best value. Both
        // include the skew offset, so the result can differ from the pixel's own grey.
        max_grey = refine ? static_cast<FLOAT32>(sum_e / n * inv255) : static_cast<FLOAT32>(best * inv255);
        max_coverage = static_cast<FLOAT32>(static_cast<FLOAT64>(n) / (static_cast<FLOAT64>(s.rows) * s.cols));
    } else {
        // Without refining, max_u and max_v keep the last position found.
        if (refine)
            max_u = max_v = max_grey = 0;
        else
            max_grey = -256 * inv255;
        max_coverage = 0;
    }
    return true;
}

namespace {

// A point of the plane across the model's axis, as a vertex of the shared
// 3D scratch array.
void put(INT32 axis, UINT32 i, FLOAT32 u, FLOAT32 v)
{
    // Callers must have reserved the vertex with room() first, as lines() does. For axis 0, u runs
    // along z and v along y; for axis 1, u runs along z and v along x.
    FLOAT32* p = prim_scratch_3d.at(i);
    if (axis == 0) {
        p[0] = 0, p[1] = v, p[2] = u;
    } else if (axis == 1) {
        p[0] = v, p[1] = 0, p[2] = u;
    } else {
        p[0] = u, p[1] = v, p[2] = 0;
    }
}

// (u, v) points of the plane as one primitive, through the scratch array
// (vertex arrays or single vertices, as the drawing helpers' switch says).
void lines(INT32 axis, UINT32 mode, std::initializer_list<std::array<FLOAT32, 2>> points)
{
    const UINT32 n = static_cast<UINT32>(points.size());
    // Without room for all the points nothing is drawn, rather than part of a figure.
    if (!prim_scratch_3d.room(n))
        return;
    UINT32 i = 0;
    for (const auto& p : points)
        put(axis, i++, p[0], p[1]);
    prim_scratch_3d.draw(mode, n);
}

void rect(INT32 axis, FLOAT32 u0, FLOAT32 v0, FLOAT32 u1, FLOAT32 v1)
{
    // The corners go round the rectangle, since the line loop joins neighbours and closes the last
    // to the first.
    lines(axis, GL_LINE_LOOP, {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}});
}

void cross(INT32 axis, FLOAT32 u, FLOAT32 v, FLOAT32 r)
{
    // r is half the length of each stroke, so 0.5 draws strokes of length 1.
    lines(axis, GL_LINES, {{u, v - r}, {u, v + r}, {u - r, v}, {u + r, v}});
}

// The UI preference entry's colour and line width for what follows.
void ui_colour(INT32 entry)
{
    // The service may not be installed; the marker is then drawn in whatever colour is current.
    if (bdd_ui_pref_service.set_gl_color)
        bdd_ui_pref_service.set_gl_color(entry, 1);
}

}  // namespace

// Each marker in its UI preference colour: the model's frame, the analysed
// area, the crosshair and the centre or maximum.
void c_bdd_img_analyse::draw()
{
    if (!_active)
        return;
    INT32 axis = 2;
    FLOAT32 size[3] = {1, 1, 1};
    if (bdd_layer_service.model == nullptr || !bdd_layer_service.model(&axis, size)) {
        // Set again because a failed call may already have written to either argument.
        axis = 2;
        size[0] = size[1] = size[2] = 1;
    }
    const FLOAT32 su = size[0], sv = size[1];
    if (draw_texture)
        draw_quad_axis(su, sv, axis);
    // Saves the drawing state so that marker colours and line widths do not leak into later
    // drawing. Any return added below must pop first.
    GOL::c_attrib_stack::push();
    if (draw_frame) {
        ui_colour(BDD_UI_FRAME);
        rect(axis, -su / 2, -sv / 2, su / 2, sv / 2);
    }
    // The model is centred on the origin, so half is taken off each fraction before scaling:
    // area_left 0.25 with a width of 2 gives -0.5.
    const FLOAT32 u0 = (area_left - 0.5f) * su, v0 = (area_top - 0.5f) * sv;
    if (draw_frame_in) {
        ui_colour(BDD_UI_FRAME_SUB);
        rect(axis, u0, v0, (area_left + area_width - 0.5f) * su, (area_top + area_height - 0.5f) * sv);
    }
    const FLOAT32 flip = axis == 0 ? -1.0f : 1.0f;
    if (find_max) {
        if (draw_center) {
            ui_colour(BDD_UI_OUTPUT);
            // max_u and max_v are fractions of the area, not of the image. With area_left 0.25,
            // area_width 0.5 and max_u 0.5, the cross lands at 0, the model's centre.
            cross(axis, flip * (area_left + max_u * area_width - 0.5f) * su,
                  (area_top + max_v * area_height - 0.5f) * sv, 0.5f);
        }
    } else if (out_coverage > 0) {
        const FLOAT32 u = (area_left + out_center_u * area_width - 0.5f) * su;
        const FLOAT32 v = (area_top + out_center_v * area_height - 0.5f) * sv;
        if (draw_corosshair) {
            ui_colour(BDD_UI_CONSTRUCTION);
            lines(axis, GL_LINES, {{u0, v}, {u0 + su * area_width, v}, {u, v0}, {u, v0 + sv * area_height}});
        }
        if (draw_center) {
            const FLOAT32 a = su * area_width, b = sv * area_height;
            ui_colour(BDD_UI_OUTPUT);
            // The cross grows with the coverage: an area of 1 by 0.5 at coverage 0.5 gives a half
            // stroke of 0.125.
            cross(axis, flip * u, v, (a < b ? a : b) * out_coverage * 0.5f);
        }
    }
    GOL::c_attrib_stack::pop();
}
