// The image-from-functions module (bdd_img_proc.h): factory and 30-row
// table, its two functions, the combination rules, the palette, the image
// fill, the functions' files and the value at a point. View thread only.
#include "bdd/image/bdd_img_proc.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>

#include "base/fname_stack.h"
#include "base/o_str.h"
#include "base/print.h"
#include "bdd/bdd_rows.h"
#include "bdd/geometry/fn_3d.h"
#include "bdd/img_bank.h"
#include "draw/sin_table.h"
#include "files/env/app_helpers.h"
#include "gol/tex/pixel_format.h"
#include "image/bind_img.h"
#include "image/img_2d.h"
#include "object/factory.h"
#include "object/param_file.h"

// Paints an image from a scalar field made of two 3D functions joined by one of ten rules, and
// answers for the value of that field at a single point. update comes first: it sets the scaled
// sizes, the order of the two functions and the 256-entry palette that fill reads. draw then asks
// the bank for an image and fill evaluates combine for the pixels. get_value_at goes through the
// same combine, but for the module recorded in this pointer, which is the one that last ran update
// or record_current while active. Loading and saving carry the two functions along in files of
// their own beside the module's.
c_bdd_img_proc* bdd_img_proc_cur = nullptr;
// Static, so all modules draw from one sequence and a randomize in one of them moves it on for the
// others.
c_rand_lin c_bdd_img_proc::proc_rand(8);

// The position of a name is the case number in combine, so both must be reordered together. The
// "type" row's maximum of 9 has to follow the last name.
const char* const c_bdd_img_proc::type_names[TYPE_NB + 1] = {
    "Raw fn1", "Raw fn2", "Interpolate", "Mult", "Min", "Max", "Cumul", "Modulate", "Kitchen1", "Kitchen2", nullptr};

namespace {

using namespace bdd_rows;

// Runs get_factory during static initialisation, so the factory exists without waiting for a first
// module to be created.
c_factory_base* const factory_at_start = c_bdd_img_proc::get_factory();

const char* const palette_bind_labels[] = {"CURRENT", nullptr};

// Each row: storage, type, name, default, inactive, min, max, labels, flags.
// `active` is the object's own flag, bound apart.
#define PROC_ROWS(ROW) \
    BDD_NAME_ROW(ROW) \
    ROW(nullptr, Bool, "active", 1, 0, 0, 1, nullptr, 0) \
    ROW(&do_rand, Bool, "do_rand", 1, 0, 0, 1, nullptr, 0) \
    ROW(&type, Symbolic, "type", 1, 0, 0, 9, c_bdd_img_proc::type_names, 0) \
    ROW(&flip_fn, Bool, "flip_fn", 0, 1, 0, 1, nullptr, 0) \
    ROW(nullptr, None, "fn1->", 0, 0, 0, 0, nullptr, KEPT) \
    ROW(nullptr, None, "fn2->", 0, 0, 0, 0, nullptr, KEPT) \
    ROW(&rx, Fp32, "rx", 1, 0.1f, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&ry, Fp32, "ry", 1, 0.1f, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&ra, Fp32, "ra", 1, 0.1f, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&factor, Fp32, "factor", 1, 0.1f, -F_MAX, F_MAX, nullptr, 0) \
    ROW(nullptr, Group, "Image...", 16, 0, 0, 0, nullptr, KEPT) \
    ROW(&alpha, Bool, "alpha", 0, 1, 0, 1, nullptr, 0) \
    ROW(&size_pixel_x, Int32, "size_pixel_x", 256, 64, 1, 4096, nullptr, 0) \
    ROW(&size_pixel_y, Int32, "size_pixel_y", 256, 64, 1, 4096, nullptr, 0) \
    ROW(&size_x, Fp32, "size_x", 10, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&size_y, Fp32, "size_y", 10, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&size_z, Fp32, "size_z", 10, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&size_factor, Fp32, "size_factor", 10, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&cx, Fp32, "cx", 0.5f, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&cy, Fp32, "cy", 0.5f, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&sax, Fp32, "sax", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&sfx, Fp32, "sfx", 1, 0.1f, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&say, Fp32, "say", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&sfy, Fp32, "sfy", 1, 0.1f, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&move_green, Fp32, "move_green", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&move_blue, Fp32, "move_blue", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&move_alpha, Fp32, "move_alpha", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&palette_use, Bool, "palette_use", 1, 0, 0, 1, nullptr, 0) \
    ROW(&palette_bind, Symbolic_negative, "palette_bind", 0, -1, -1, I_MAX, palette_bind_labels, 0)

// The same row list is expanded here into definitions and in param_attach into storage addresses,
// which keeps row i of both arrays the same parameter.
const c_param_def proc_params[] = {PROC_ROWS(BDD_ROW_DEF)};
static_assert(std::size(proc_params) == c_bdd_img_proc::PARAM_NB, "one row per parameter");

// Zero-based positions in PROC_ROWS, with the name row at 0. A row inserted above one of them
// shifts it, and the row count assertion alone doesn't detect a stale index.
constexpr INT32 ACTIVE_ROW = 1;
constexpr INT32 FN1_ROW = 5;
constexpr INT32 FN2_ROW = 6;

// The shared sine table at a fraction of a turn.
FLOAT32 sine(FLOAT64 t)
{
    return sin_turn(t);
}

// The low 8 bits of trunc(v x 256); 0 for a value that is not a number or
// beyond the 64-bit range.
UINT8 byte_of(FLOAT32 v)
{
    // Values wrap instead of saturating: 0.5 gives 128, 1.0 gives 256 and so byte 0, and 1.25
    // gives 320 and so byte 64.
    const FLOAT64 t = std::trunc(static_cast<FLOAT64>(v) * 256.0);
    // Written as a negated comparison because NaN fails every ordering test and so leaves here
    // too. The cast to INT64 below is undefined for such values.
    if (!(std::fabs(t) < 9.0e18))
        return 0;
    // Going through UINT64 makes negative values wrap modulo 256: -0.25 gives -64, whose low byte
    // is 192.
    return static_cast<UINT8>(static_cast<UINT64>(static_cast<INT64>(t)) & 0xFFu);
}

FLOAT32 value_of_fn(const c_fn_3d* fn, FLOAT32 x, FLOAT32 y, FLOAT32 z)
{
    const FLOAT32 p[3] = {x, y, z};
    return fn->compute_at(p);
}

}  // namespace

c_factory_base* c_bdd_img_proc::get_factory()
{
    static c_factory<c_bdd_img_proc> factory("bdd_img_proc", c_bdd::get_factory(), "Image from fns", "image_proc",
                                             "sub_menu=\"Image\"; sel0=\"Image_Proc\";");
    return &factory;
}

c_bdd_img_proc::c_bdd_img_proc(c_factory_base* factory) : c_bdd(factory)
{
    (void)factory_at_start;
    // Both functions exist before the table is set up, since param_attach hands their pointers to
    // rows 5 and 6.
    fn1 = std::make_unique<c_fn_3d>();
    fn2 = std::make_unique<c_fn_3d>();
    fn1->set_name_ui("Fn1");
    fn2->set_name_ui("Fn2");
    fn1->set_root(this);
    fn2->set_root(this);
    hold(fn1.get());
    hold(fn2.get());
    param_init_with(proc_params, PARAM_NB);
}

c_bdd_img_proc::~c_bdd_img_proc()
{
    // Another module may be the recorded one; only a pointer to this object would dangle.
    if (bdd_img_proc_cur == this)
        bdd_img_proc_cur = nullptr;
    // These two are plain aliases of fn1 and fn2, which own the functions, so they are cleared
    // before the owners free them.
    first_fn = second_fn = nullptr;
    fn2.reset();
    fn1.reset();
}

void c_bdd_img_proc::param_attach()
{
    if (_params.data == nullptr)
        return;
    attach_name_param();
    void* const values[] = {PROC_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
    // These three rows have no storage in the table and are bound by hand. Testing the highest
    // index covers the other two.
    if (_params.nb > FN2_ROW) {
        _params.get_param(ACTIVE_ROW)->value = &_active;
        _params.get_param(FN1_ROW)->attach_obj(fn1.get());
        _params.get_param(FN2_ROW)->attach_obj(fn2.get());
    }
}

// ---------------------------------------------------------------- combination

FLOAT32 c_bdd_img_proc::combine(FLOAT32 x, FLOAT32 y, FLOAT32 z) const
{
    // The aliases are null until an active update has run; until then the unflipped order is used.
    const c_fn_3d* a = first_fn ? first_fn : fn1.get();
    const c_fn_3d* b = second_fn ? second_fn : fn2.get();
    const FLOAT32 p[3] = {x, y, z};
    const FLOAT32 ff = b->freq_factor;
    switch (type) {
    // Cases 0, 1, 4 and 5 name fn1 and fn2 directly, so flip_fn doesn't affect them.
    case 0: return fn1->compute_at(p);
    case 1: return fn2->compute_at(p);
    // Linear blend from a to b. With a = 2, b = 6 and factor = 0.25 the result is 3; factor isn't
    // clamped, so values outside 0 to 1 extrapolate.
    case 2: {
        const FLOAT32 va = a->compute_at(p);
        return va + (b->compute_at(p) - va) * factor;
    }
    case 3: return b->compute_at(p) * a->compute_at(p);
    case 4: return std::min(fn1->compute_at(p), fn2->compute_at(p));
    case 5: return std::max(fn1->compute_at(p), fn2->compute_at(p));
    // Displaces the point before sampling a. The x and y offsets come from two different z slices
    // of b, so that they are not simply the same number.
    case 6: {
        const FLOAT32 va = b->compute_at(p);
        const FLOAT32 vb = value_of_fn(b, x, y, 452.356f);
        return value_of_fn(a, x + va, y + vb, 0);
    }
    // The value of b becomes the z coordinate at which a is sampled, so b chooses the slice of a
    // at each point.
    case 7: return value_of_fn(a, x, y, b->compute_at(p));
    case 8: return value_of_fn(a, x, y, factor / ff);
    // Feeds a into b: the scaled value of a becomes x, while y is shifted by a sine wave running
    // along (rx, ry). With factor = 2, ff = 4, ra = 1 and va = 0.5, x is 0.25 and y moves by at
    // most 0.25.
    case 9: {
        const FLOAT32 zz = factor / ff;
        const FLOAT32 va = value_of_fn(a, x, y, zz);
        const FLOAT32 s = sine(static_cast<FLOAT64>(x * rx + y * ry));
        return value_of_fn(b, va * factor * (1.0f / ff), y + (1.0f / ff) * (s * ra), zz);
    }
    default: return 0;
    }
}

FLOAT32 c_bdd_img_proc::get_value_at(const FLOAT32* point)
{
    c_bdd_img_proc* cur = bdd_img_proc_cur;
    // Without an active recorded module the field reads as 0, the same answer as for a null point.
    if (cur == nullptr || !cur->_active || point == nullptr)
        return 0;
    // Functions not picked yet: the module's update picks them, on the view
    // thread only and never inside its own update (counted as its other
    // updates are). A point of a worker, or of the module's own update,
    // reads the functions as they stand.
    if (cur->first_fn == nullptr && c_obj_ui::on_tree_thread()) {
        const c_obj_script_depth depth(cur);
        if (depth.entered())
            cur->update();
    }
    return cur->combine(point[0], point[1], point[2]);
}

// ---------------------------------------------------------------- update

void c_bdd_img_proc::randomize()
{
    // Scales a draw so that 0 gives 0 and 4294967295 gives exactly 1. The order of the calls below
    // decides which draw reaches which setting, so swapping lines changes the results.
    auto r = [] { return static_cast<FLOAT32>(static_cast<FLOAT64>(proc_rand.next()) / 4294967295.0); };
    factor = r() * 5;
    sfx = r();
    sax = r();
    sfy = r();
    say = r();
    rx = r();
    ry = r();
    ra = r() * 0.1f;
    fn1->freq_factor = r() * 5;
    fn2->freq_factor = r();
}

void c_bdd_img_proc::record_current()
{
    // An inactive module leaves the previously recorded one in place.
    if (_active)
        bdd_img_proc_cur = this;
}

void c_bdd_img_proc::update()
{
    if (!_active)
        return;
    bdd_img_proc_cur = this;
    // Comes before the functions' own updates so that they run with the new freq_factor values.
    // The switch isn't cleared here, so new settings are drawn at each active update while it is
    // on.
    if (do_rand)
        randomize();
    fn1->update();
    fn2->update();
    // With the default size 10 and factor 10, the image spans 100 units of function space.
    size_scaled_x = size_factor * size_x;
    size_scaled_y = size_factor * size_y;
    size_scaled_z = size_factor * size_z;
    // Set before the palette work, whose early returns would otherwise leave combine with an old
    // order.
    first_fn = flip_fn ? fn2.get() : fn1.get();
    second_fn = flip_fn ? fn1.get() : fn2.get();
    // Only the palette remains. Each early return from here on keeps the entries of the last
    // successful read.
    if (!palette_use || bdd_img_bank == nullptr)
        return;
    C_PCHAR self = "c_bdd_img_proc::update";
    c_img_2d* image = bdd_img_bank->img_at_loaded(bdd_img_bank->get_index_valid(palette_bind));
    if (image == nullptr)
        return;
    if (!image->is_valid(self)) {
        ::print_error("%s() data invalid", self);
        return;
    }
    if (image->data == nullptr) {
        ::print_error("%s() data invalid", self);
        return;
    }
    const pixel_format_entry& entry = pixel_format_get(image->format);
    // The copy below takes raw bytes as 8-bit channels, so a format laid out differently is
    // reported and not read.
    if (!entry.has_channel_map() || entry.channel_map[0] == 0xFF || entry.channel_type != PIXEL_TYPE::UINT_8) {
        image->report_format(self);
        return;
    }
    if (image->channel_type != PIXEL_TYPE::UINT_8 || image->data == nullptr) {
        ::print_error("%s() no data uint8.", self);
        return;
    }
    // A palette entry holds four bytes, hence the cap.
    const INT32 bytes = std::min(entry.bytes_per_pixel(), 4);
    const INT32 w = image->width;
    // Read from the processor side: the pixels stay after an upload.
    image->cpu_keep = 1;
    // Samples the image's first row at 256 even steps. Entry 128 reads pixel 512 of a 1024-wide
    // image; in a 64-wide one it reads pixel 32, and four entries in a row share each pixel.
    for (INT32 i = 0; i < 256; i++) {
        const FLOAT32 u = static_cast<FLOAT32>(i) / 256.0f;
        INT32 x = w > 0 ? static_cast<INT32>(static_cast<FLOAT32>(w) * u) % w : 0;
        if (u == 1.0f && w > 0)
            x = w - 1;
        // Only the pixel's own bytes are read; a missing alpha is opaque.
        UINT8 entry_bytes[4] = {0, 0, 0, 255};
        if (w > 0)
            std::memcpy(entry_bytes, image->data + static_cast<size_t>(x) * static_cast<size_t>(bytes), bytes);
        std::memcpy(palette[i], entry_bytes, 4);
    }
}

// ---------------------------------------------------------------- draw

void c_bdd_img_proc::fill(c_img_2d* image)
{
    if (image == nullptr || image->channel_type != PIXEL_TYPE::UINT_8 || image->data == nullptr)
        return;
    image->file_name.clear();
    const INT32 w = image->width, h = image->height;
    // Both the step between pixels and the number of bytes written, so it can't exceed the four
    // bytes of px.
    const INT32 bytes = std::max(1, std::min(pixel_format_get(image->format).bytes_per_pixel(), 4));
    // Function units per pixel: 100 units over 256 pixels make 0.390625.
    const FLOAT32 dx = size_scaled_x / static_cast<FLOAT32>(w);
    const FLOAT32 dy = size_scaled_y / static_cast<FLOAT32>(h);
    for (INT32 i = 0; i < h; i++) {
        // Rows are stepped by stride, which may be larger than the width times the pixel size.
        UINT8* row = image->data + static_cast<size_t>(i) * static_cast<size_t>(image->stride);
        // cy is the fraction of the height where y is 0. With 100 units and cy = 0.5, row 0 lies
        // at -50 and row 128 of 256 at 0.
        const FLOAT32 y = -(size_scaled_y * cy) + static_cast<FLOAT32>(i) * dy;
        // Bends the coordinate by a sine of itself, with say as amplitude and sfy as waves per
        // unit. It doesn't depend on the column, so it is computed once a row.
        const FLOAT32 big_y = y + say * sine(static_cast<FLOAT64>(y * sfy));
        for (INT32 j = 0; j < w; j++) {
            const FLOAT32 x = -(size_scaled_x * cx) + static_cast<FLOAT32>(j) * dx;
            // Not const, because the green and blue shifts below add to it.
            FLOAT32 big_x = x + sax * sine(static_cast<FLOAT64>(x * sfx));
            const FLOAT32 v = combine(big_x, big_y, 0);
            UINT8 px[4];
            if (palette_use) {
                std::memcpy(px, palette[byte_of(v)], 4);
            } else {
                px[0] = byte_of(v);
                px[1] = px[0];
                // With no shift green copies red, which saves a second evaluation and gives grey.
                // The shift is scaled by sax, so a zero sax cancels it.
                if (move_green != 0) {
                    big_x += move_green * sax;
                    px[1] = byte_of(combine(big_x, big_y, 0));
                }
                // Blue starts from green, not red, so a green shift alone changes blue as well.
                px[2] = px[1];
                if (move_blue != 0) {
                    // Adds to the green shift: with sax = 1, move_green = 1 and move_blue = 2,
                    // blue is sampled 3 units from red.
                    big_x += move_blue * sax;
                    px[2] = byte_of(combine(big_x, big_y, 0));
                }
                // When alpha is on it follows the same scheme, either shifted on from blue's
                // position or copied from blue.
                if (!alpha)
                    px[3] = 255;
                else if (move_alpha != 0)
                    px[3] = byte_of(combine(big_x + move_alpha * sax, big_y, 0));
                else
                    px[3] = px[2];
            }
            std::memcpy(row + static_cast<size_t>(j) * static_cast<size_t>(bytes), px, static_cast<size_t>(bytes));
        }
    }
}

void c_bdd_img_proc::draw()
{
    // An inactive module must not touch the bank's current image.
    if (!_active || bdd_img_bank == nullptr)
        return;
    static const FLOAT32 black[4] = {0, 0, 0, 1};
    c_img_2d* image = bdd_img_bank->get_img(bdd_img_bank->get_index_cur(), qvk::RGBA_INT8, size_pixel_x, size_pixel_y,
                                            true, black, "c_bdd_img_proc::draw");
    if (image == nullptr)
        return;
    fill(image);
    bdd_img_bank->cur_img_changed(false);
}

// ---------------------------------------------------------------- files

namespace {

// The module's file name without its extension (the last "." after the
// last "/" or "\"); a name without one stays whole.
std::string without_ext(const o_str* name)
{
    const std::string text = name->c_str();
    // Scans from the end: "dir/pic.v2.png" gives "dir/pic.v2", while "a.b/pic" stays whole because
    // the slash is met first. Counting i from size down to 1 keeps the unsigned index from
    // wrapping.
    for (size_t i = text.size(); i > 0; i--) {
        const char c = text[i - 1];
        if (c == '/' || c == '\\')
            break;
        if (c == '.')
            return text.substr(0, i - 1);
    }
    return text;
}

}  // namespace

// Derives the functions' files from the module's: "dir/pic.ext" leads to "dir/pic1" for fn1 and
// "dir/pic2" for fn2. The digits must match those in save_do_after.
INT32 c_bdd_img_proc::load_do_after(C_PCHAR fname)
{
    if (fname == nullptr || *fname == 0)
        return 0;
    o_str* name = fname_stack_push(fname);
    const std::string base = without_ext(name);
    // Each function takes its file's own name (no folder, no extension)
    // before it reads the file.
    for (const auto& [fn, digit] : {std::pair{fn1.get(), "1"}, std::pair{fn2.get(), "2"}}) {
        const o_str path((base + digit).c_str());
        obj_set_file_path(fn, &path);
        c_obj_ui::load_from_file(fn, path.c_str());
    }
    fname_stack_pop();
    return 0;
}

// True as soon as either function has a file to write, since those files are written by
// save_do_after as part of the module's save.
bool c_bdd_img_proc::save_when_empty()
{
    return param_list_save_writes_file(fn1.get()) || param_list_save_writes_file(fn2.get());
}

INT32 c_bdd_img_proc::save_do_after(C_PCHAR fname)
{
    // Returns before the push, so the pop at the end stays paired with it.
    if (fname == nullptr || *fname == 0)
        return 0;
    o_str* name = fname_stack_push(fname);
    const std::string base = without_ext(name);
    // The base name goes in without an extension, which is passed separately from the function
    // itself.
    c_obj_ui::save_to_file(fn1.get(), (base + "1").c_str(), fn1->get_file_ext());
    c_obj_ui::save_to_file(fn2.get(), (base + "2").c_str(), fn2->get_file_ext());
    fname_stack_pop();
    return 0;
}
