// The lenticular interlacer (lenti.h): its five parameter rows and the build
// of the interlaced image. View thread only.
#include "render/lenti.h"

#include <cstring>

#include "base/print.h"
#include "files/env/data_types.h"
#include "image/bind_img.h"
#include "image/img_2d.h"
#include "image/img_file.h"
#include "object/param_focus.h"
#include "gol/tex/pixel_format.h"
#include "object/factory.h"
#include "object/root.h"
#include "render/node_rows.h"

// Builds one image from several equally sized ones by interleaving strips of their pixels, so that
// every lens covers a strip from each source. A save request reaches the single registered
// instance, which loads the sources from the 2D image bank, checks them, interlaces them into a
// temporary image and writes that to disk. The bank hook must be set and the instance created
// before a save can succeed. Failures come back as nonzero codes, and no file is written unless
// the build succeeds.
c_bind_img<c_img_2d>* (*c_lenti::bank)() = nullptr;
c_lenti* c_lenti::instance = nullptr;

namespace {

// Each row ties a parameter's definition to the member that holds it; the constructor and
// param_bind both walk this table, so they can't disagree on order. The assertion below stops the
// build if a row is added without changing PARAM_NB.
const node_row<c_lenti> lenti_rows[] = {
    {param_type::Int32, "image_start", 1, 0, 0, 100, nullptr, NODE_AT(image_start)},
    {param_type::Int32, "image_nb", 4, 3, 1, 100, nullptr, NODE_AT(image_nb)},
    {param_type::Bool, "image_increasing", 0, 1, 0, 1, nullptr, NODE_AT(image_increasing)},
    {param_type::Bool, "lens_vertical", 0, 1, 0, 1, nullptr, NODE_AT(lens_vertical)},
    {param_type::Int32, "pixel_by_image_by_lens", 2, 1, 1, 100, nullptr, NODE_AT(pixel_by_image_by_lens)},
};
static_assert(std::size(lenti_rows) == c_lenti::PARAM_NB);

constexpr INT32 PROGRESS_STEP = 64;

}  // namespace

c_factory_base* c_lenti::get_factory()
{
    // The static is made on the first call and shared afterwards, so every object of the class
    // gets the same factory.
    static c_factory<c_lenti> factory("lenti", c_obj_ui::get_factory(), "Lenticular", "lent", nullptr);
    return &factory;
}

c_lenti::c_lenti(c_factory_base* factory) : c_obj_ui(factory)
{
    param_init_with(node_defs(lenti_rows), PARAM_NB);
}

c_lenti::~c_lenti()
{
    // Only the registered object clears the pointer; destroying another c_lenti leaves the current
    // one reachable.
    if (instance == this)
        instance = nullptr;
}

void c_lenti::param_bind()
{
    node_bind(*this, lenti_rows);
}

// The first image sets the size through w and h, and later ones must match it exactly, so the
// caller must pass the same two variables for the whole series. Each refusal shows its own
// message.
bool c_lenti::source_fits(const c_img_2d* s, const std::string& name, bool first, INT32* w, INT32* h)
{
    const INT32 px = pixel_by_image_by_lens;
    if (s == nullptr || s->data == nullptr) {
        box_error("Can't load image %s", name.c_str());
        return false;
    }
    if (first) {
        *w = s->width;
        *h = s->height;
        // Only the axis cut into strips must divide evenly: with vertical lenses and 2 pixels per
        // image, a width of 640 passes and 641 is refused. Later images need no such test because
        // their size must equal the first.
        if (lens_vertical ? (*w % px) != 0 : (*h % px) != 0) {
            box_error(lens_vertical ? "image %s should have a width multiple of %d"
                                    : "image %s should have a height multiple of %d",
                      name.c_str(), px);
            return false;
        }
    } else if (s->width != *w || s->height != *h) {
        box_error("image %s should have %dx%d size", name.c_str(), *w, *h);
        return false;
    }
    // Each output pixel takes three bytes of its source pixel: an 8-bit
    // image needs a byte a channel and at least three channels.
    if (s->channel_type == PIXEL_TYPE::UINT_8 && (s->channel_nb < 3 || s->bytes_per_pixel != s->channel_nb)) {
        box_error("image %s should have 3 or 4 channels of 8 bits", name.c_str());
        return false;
    }
    return true;
}

INT32 c_lenti::interlace(const std::vector<c_img_2d*>& sources, const std::vector<std::string>& names,
                         c_img_2d& out)
{
    const INT32 n = static_cast<INT32>(sources.size());
    const INT32 px = pixel_by_image_by_lens;
    // The pixel count is tested before source_fits, which takes a remainder by it. The names must
    // run parallel to the sources, since both are read with the same index.
    if (n < 1 || px < 1 || names.size() != sources.size())
        return -1;
    INT32 w = 0, h = 0;
    for (INT32 i = 0; i < n; i++)
        if (!source_fits(sources[static_cast<size_t>(i)], names[static_cast<size_t>(i)], i == 0, &w, &h))
            return -1;
    print_good_news_no_newline("Building lenticular image");
    // Only the axis across the lenses grows: three 640x480 sources give 1920x480 with vertical
    // lenses and 640x1440 with horizontal ones.
    const INT32 out_w = lens_vertical ? n * w : w;
    const INT32 out_h = lens_vertical ? h : n * h;
    if (out.set_format_and_alloc(out_w, out_h, qvk::RGB_INT8, "c_lenti::save_image") != 0) {
        print_raw("\n");
        return -1;
    }
    // Every source 8-bit with its data, and the output's data: else nothing
    // is built (no message).
    bool readable = out.data != nullptr;
    for (const c_img_2d* s : sources)
        readable = readable && s->channel_type == PIXEL_TYPE::UINT_8 && s->data != nullptr;
    if (!readable) {
        print_raw("\n");
        return -1;
    }
    // The image under position j of every lens.
    std::vector<const c_img_2d*> order(static_cast<size_t>(n));
    // The direction is reversed for horizontal lenses. With three sources and image_increasing on,
    // vertical lenses take them in the order 0, 1, 2 and horizontal lenses in the order 2, 1, 0.
    const bool forward = lens_vertical ? image_increasing : !image_increasing;
    for (INT32 j = 0; j < n; j++)
        order[static_cast<size_t>(j)] = sources[static_cast<size_t>(forward ? j : n - 1 - j)];
    // Row after row of the sources, each image in rank order giving its
    // columns (vertical lenses) or its rows (horizontal lenses) of every
    // lens; a dot every 64 source rows.
    if (lens_vertical) {
        for (INT32 y = 0; y < h; y++) {
            // Rows are found through the stride rather than width times pixel size, so padding at
            // the end of a row does no harm.
            UINT8* dst = out.data + static_cast<size_t>(y) * out.stride;
            for (INT32 m = 0; m < n; m++) {
                const c_img_2d* s = order[static_cast<size_t>(m)];
                const size_t bpp = static_cast<size_t>(s->bytes_per_pixel);
                const UINT8* src = s->data + static_cast<size_t>(y) * s->stride;
                for (INT32 lens = 0; lens < w / px; lens++)
                    for (INT32 p = 0; p < px; p++) {
                        const size_t sx = static_cast<size_t>(lens * px + p);
                        // Each lens spans n * px output pixels, and image m has px of them. With n
                        // = 3 and px = 2, lens 1, image 2, p = 1 reads source column 3 and writes
                        // column 6 + 4 + 1 = 11.
                        const size_t dx = static_cast<size_t>(lens * n * px + m * px + p);
                        // The output has three bytes a pixel while the source step is its own
                        // pixel size, so a fourth channel is dropped.
                        std::memcpy(dst + dx * 3, src + sx * bpp, 3);
                    }
            }
            if (y % PROGRESS_STEP == 0)
                print_raw(".");
        }
    } else {
        for (INT32 lens = 0; lens < h / px; lens++)
            for (INT32 r = 0; r < px; r++) {
                const INT32 y = lens * px + r;
                for (INT32 m = 0; m < n; m++) {
                    const c_img_2d* s = order[static_cast<size_t>(m)];
                    const size_t bpp = static_cast<size_t>(s->bytes_per_pixel);
                    const UINT8* src = s->data + static_cast<size_t>(y) * s->stride;
                    // The same placement as for columns, applied to rows: with n = 3 and px = 2,
                    // row 1 of lens 1 in image 2 goes to output row 11. Whole rows are copied, so
                    // x is the same on both sides.
                    UINT8* dst = out.data + static_cast<size_t>(lens * n * px + m * px + r) * out.stride;
                    for (INT32 x = 0; x < w; x++)
                        std::memcpy(dst + static_cast<size_t>(x) * 3, src + static_cast<size_t>(x) * bpp, 3);
                }
                if (y % PROGRESS_STEP == 0)
                    print_raw(".");
            }
    }
    print_raw("\n");
    out.stamp();
    return 0;
}

INT32 c_lenti::build(c_img_2d& out)
{
    c_bind_img<c_img_2d>* b = bank ? bank() : nullptr;
    if (b == nullptr) {
        print_error("%s() no 2D image bank", "c_lenti::build");
        return -1;
    }
    // Each image is fetched and checked before the next one is asked for.
    std::vector<c_img_2d*> sources;
    // Kept beside the images so that the checks can name the file at fault; an image without a
    // file name still gets an entry, keeping the two lists aligned.
    std::vector<std::string> names;
    INT32 w = 0, h = 0;
    for (INT32 i = 0; i < image_nb; i++) {
        const INT32 index = image_start + i;
        const o_str* file = b->get_file_name(index);
        names.emplace_back(file ? file->c_str() : "");
        c_img_2d* img = b->img_at_loaded(index);
        // This check stops the loading at the first bad image. interlace repeats it, because it
        // can also be called directly with other sources.
        if (!source_fits(img, names.back(), i == 0, &w, &h))
            return -1;
        sources.push_back(img);
    }
    return interlace(sources, names, out);
}

INT32 c_lenti::save_image(C_PCHAR name)
{
    c_img_2d image;
    if (build(image) != 0)
        return -1;
    // The extension names the format; the writer adds it back.
    std::string base = name ? name : "";
    INT32 type = 10;
    const size_t dot = base.rfind('.');
    const size_t slash = base.find_last_of("/\\");
    // A dot counts as an extension only after the last slash of either kind: "out/pic.png" gives
    // base "out/pic" and the type of "png", while "a.b/pic" keeps its whole name and the default
    // type.
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) {
        type = img_get_file_type(base.c_str() + dot + 1);
        base.resize(dot);
    }
    return image.write(o_str(base.c_str()), type);
}

INT32 c_lenti::save_image_cur(C_PCHAR name)
{
    // Lets the save hook be called at any time: without an instance it gets an error code instead
    // of a crash.
    if (instance == nullptr)
        return ERR_OBJ_NULL;
    return instance->save_image(name);
}

void lenti_create(c_obj_ui* parent)
{
    // Repeated calls keep the first object, so there is at most one registered instance.
    if (c_lenti::instance != nullptr)
        return;
    // Without a given parent the object goes under the root's current object, or gets a null
    // parent when there is no root either.
    c_obj_ui* under = parent ? parent : (c_root::root ? c_root::root->_current : nullptr);
    c_lenti::instance = c_obj_ui::obj_new<c_lenti>(under);
    if (c_lenti::instance)
        param_focus_set(c_lenti::instance, nullptr);
}

void lenti_plug()
{
    constexpr INT32 DATA_TYPE_LENTICULAR = 28;
    // The handler looks up the instance when a save is asked for, so plugging may come before
    // lenti_create. The save's result code isn't passed on.
    data_type_set_save(DATA_TYPE_LENTICULAR, [](INT32, const o_str& name, c_obj_ui*, void*) {
        c_lenti::save_image_cur(name.c_str());
    });
}
