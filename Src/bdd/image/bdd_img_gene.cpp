// The blank image generator: factory, 9-row table and binding, the 2D and
// 3D fills and the box it draws. View thread only.
#include "bdd/image/bdd_img_gene.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "base/print.h"
#include "bdd/bdd_rows.h"
#include "bdd/img_bank.h"
#include "draw/shapes.h"
#include "gol/tex/pixel_format.h"
#include "gol/tex/tex_names.h"
#include "image/bind_img.h"
#include "image/img_2d.h"
#include "image/img_3d.h"
#include "image/img_master.h"
#include "object/factory.h"

namespace {

using namespace bdd_rows;

// Fills the bank slot of the current layer with generated pixels when the asked size or the slot
// differs from the last fill, and draws a box sized by the layer's model. update takes the 2D or
// the 3D path by tex_3d; both follow the same steps: read the slot, compare, get an image from the
// bank, check it with image_writable, fill it, then remember size and slot. The two paths share
// last_size, but each remembers its own last slot. Pixels are written before the bank is told of
// the change.
c_factory_base* const factory_at_start = c_bdd_img_gene::get_factory();

// One list expanded twice, into gene_params and into the pointers of param_attach, so a row and
// its storage keep the same index. A new row also needs PARAM_NB raised, or the static_assert
// below stops the build.
#define GENE_ROWS(ROW) \
    BDD_NAME_ROW(ROW) \
    ROW(&tex_3d, Bool, "tex_3d", 0, 1, 0, 1, nullptr, 0) \
    ROW(&sphere, Bool, "sphere", 0, 1, 0, 1, nullptr, 0) \
    ROW(&size_asked_x, Int32, "size_asked_x", 5, 32, 4, 65536, nullptr, 0) \
    ROW(&size_asked_y, Int32, "size_asked_y", 5, 32, 4, 65536, nullptr, 0) \
    ROW(&size_asked_z, Int32, "size_asked_z", 5, 32, 4, 65536, nullptr, 0) \
    ROW(&min, Fp32, "min", 0.1f, 0, 0, 1, nullptr, 0) \
    ROW(&max, Fp32, "max", 0.9f, 1, 0, 1, nullptr, 0) \
    ROW(&texture_size_min, Bool, "texture_size_min", 0, 1, 0, 1, nullptr, 0)

const c_param_def gene_params[] = {GENE_ROWS(BDD_ROW_DEF)};
static_assert(std::size(gene_params) == c_bdd_img_gene::PARAM_NB, "one row per parameter");

constexpr C_PCHAR UPDATE = "c_bdd_img_gene::update";

// The checks every fill runs before writing: false with its lines.
bool image_writable(c_img_base* image, C_PCHAR caller, UINT64 rows)
{
    // The product is taken in 64 bits so that a large volume can't wrap round. A 32 x 32 x 32
    // volume with a stride of 32 passes 1024 rows and needs 32768 bytes. A data_size of zero is
    // left to the next test.
    if (image->data_size != 0 && static_cast<UINT64>(image->data_size) < static_cast<UINT64>(image->stride) * rows) {
        debug_break("%s() Houston we got a problem : image data_size %u smaller than what it is supposed to be %u",
                    caller, image->data_size, static_cast<UINT32>(static_cast<UINT64>(image->stride) * rows));
        print_error("%s() data invalid", caller);
        return false;
    }
    if (image->data == nullptr || image->data_size == 0) {
        print_error("%s() data invalid", caller);
        return false;
    }
    const pixel_format_entry& f = pixel_format_get(image->format);
    // The format must have a channel map with a used first entry and 8-bit channels. Such a
    // refusal prints only when the verbose setting is on, but false is returned either way.
    if (!f.has_channel_map() || f.channel_map[0] == 0xFF || f.channel_type != PIXEL_TYPE::UINT_8) {
        if (img_unimplemented_verbose()) {
            debug_break_if(img_unimplemented_break(), "%s() not implemented with this format %s", caller, f.name);
            image->print();
        }
        return false;
    }
    return true;
}

}  // namespace

c_factory_base* c_bdd_img_gene::get_factory()
{
    // Built on the first call, so the factory exists however early another static initializer asks
    // for it.
    static c_factory<c_bdd_img_gene> factory("bdd_img_gene", c_bdd::get_factory(), "Image generator blank",
                                             "image_generator", "sub_menu=\"Image\";");
    return &factory;
}

c_bdd_img_gene::c_bdd_img_gene(c_factory_base* factory) : c_bdd(factory)
{
    (void)factory_at_start;
    param_init_with(gene_params, PARAM_NB);
}

c_bdd_img_gene::~c_bdd_img_gene() = default;

void c_bdd_img_gene::param_attach()
{
    if (_params.data == nullptr)
        return;
    attach_name_param();
    // The members' addresses, in the order of gene_params; bind gets them with PARAM_NB as the
    // count.
    void* const values[] = {GENE_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}

void c_bdd_img_gene::update()
{
    if (tex_3d)
        update_3d();
    else
        update_2d();
}

void c_bdd_img_gene::update_2d()
{
    c_bind_img<c_img_2d>* bank = bdd_img_bank;
    if (bank == nullptr)
        return;
    const INT32 slot = bank->get_index_cur();
    if (last_size[0] == size_asked_x && last_size[1] == size_asked_y && slot == last_bind_2d)
        return;
    // The bank may hand back an image of another size than asked, so the check and the fill go by
    // the image's own width and height.
    c_img_2d* image = bank->get_img(slot, qvk::RGBA_INT8, size_asked_x, size_asked_y, texture_size_min, nullptr,
                                    UPDATE);
    const bool filled = image != nullptr && image_writable(image, UPDATE, static_cast<UINT64>(image->height)) &&
                        compute_2d(image);
    // The asked size is stored, not the image's, so a larger image doesn't cause a refill at each
    // update. A failed fill leaves last_size alone.
    if (filled) {
        last_size[0] = size_asked_x;
        last_size[1] = size_asked_y;
    }
    // A slot that is new but couldn't be filled is also announced, once, since last_bind_2d then
    // equals it.
    if (filled || slot != last_bind_2d) {
        bank->cur_img_changed(false);
        last_bind_2d = slot;
    }
}

bool c_bdd_img_gene::compute_2d(c_img_2d* image)
{
    image->file_name.clear();
    const UINT8 pixel[4] = {0x00, 0xFF, 0xFF, 0xFF};
    // Rows are found by the stride, not by width times 4, so padding at the row ends is left
    // untouched.
    for (INT32 x = 0; x < image->width; x++)
        for (INT32 y = 0; y < image->height; y++)
            std::memcpy(image->data + static_cast<size_t>(y) * static_cast<size_t>(image->stride) +
                            static_cast<size_t>(x) * 4,
                        pixel, 4);
    return true;
}

void c_bdd_img_gene::update_3d()
{
    c_bind_img<c_img_3d>* bank = bind_img_global.bank_3d;
    if (bank == nullptr)
        return;
    INT32 slot = bank->get_index_cur();
    if (last_size[0] == size_asked_x && last_size[1] == size_asked_y && last_size[2] == size_asked_z &&
        slot == last_bind_3d)
        return;
    if (!bank->is_index_valid(slot))
        return;
    if (slot == -1)
        slot = bank->get_index_valid(-1);
    // The volume is made at the asked size; with texture_size_min off a
    // larger one already there is kept.
    c_img_3d* image = bank->get_img(slot, size_asked_x, size_asked_y, size_asked_z, texture_size_min, UPDATE);
    // Slices lie one after the other, so the row count is height times depth; a negative depth
    // counts as zero.
    const UINT64 rows = image ? static_cast<UINT64>(image->height) * static_cast<UINT64>(std::max(image->depth, 0))
                              : 0;
    const bool filled = image != nullptr && image_writable(image, UPDATE, rows) && compute_3d(image);
    if (filled) {
        last_size[0] = size_asked_x;
        last_size[1] = size_asked_y;
        last_size[2] = size_asked_z;
    }
    if (filled || slot != last_bind_3d) {
        c_img_3d* shown = bank->img_at(slot);
        if (shown != nullptr) {
            shown->file_name.clear();
            shown->stamp();
            shown->no_data = 0;
            shown->gpu_upload = 1;
        }
        c_tex3d_base::index_cur = -2;
        bank->load_data_and_move_to_gpu(slot);
        last_bind_3d = slot;
    }
}

bool c_bdd_img_gene::compute_3d(c_img_3d* image)
{
    static constexpr C_PCHAR COMPUTE = "c_bdd_img_gene::compute_3d";
    if (image == nullptr) {
        print_error("%s() img NULL pointer passed,", COMPUTE);
        return false;
    }
    const INT32 w = image->width, h = image->height, d = image->depth;
    if (!image_writable(image, COMPUTE, static_cast<UINT64>(h) * static_cast<UINT64>(d > 0 ? d : 0)))
        return false;
    // The loop writes one byte per voxel, so a wider pixel would be filled only in part.
    if (image->bytes_per_pixel != 1) {
        print_error("%s() no data uint8.", COMPUTE);
        return false;
    }
    image->file_name.clear();
    FLOAT32 lo = min, hi = max;
    // Squared limits let the loop compare squared distances without a root: 0.5 and 0.9 become
    // 0.25 and 0.81.
    if (sphere) {
        lo *= lo;
        hi *= hi;
    }
    for (INT32 k = 0; k < d; k++) {
        // Distance from the middle, scaled to 0..1: with d = 32, slice 0 gives 1, slice 16 gives 0
        // and slice 31 gives 0.9375.
        const FLOAT32 dz = std::fabs(static_cast<FLOAT32>(k) / static_cast<FLOAT32>(d) - 0.5f) * 2;
        for (INT32 j = 0; j < h; j++) {
            const FLOAT32 dy = std::fabs(static_cast<FLOAT32>(j) / static_cast<FLOAT32>(h) - 0.5f) * 2;
            UINT8* row = image->data + (static_cast<size_t>(k) * static_cast<size_t>(h) + static_cast<size_t>(j)) *
                                           static_cast<size_t>(image->stride);
            for (INT32 i = 0; i < w; i++) {
                const FLOAT32 dx = std::fabs(static_cast<FLOAT32>(i) / static_cast<FLOAT32>(w) - 0.5f) * 2;
                bool inside;
                if (sphere) {
                    const FLOAT32 s = dx * dx + dy * dy + dz * dz;
                    // Limits given the wrong way round are swapped and both ends count as inside.
                    // With limits 0.25 and 0.81, distances 0.5, 0.5, 0 sum to 0.5, which is
                    // inside.
                    inside = lo < hi ? (s >= lo && s <= hi) : (s >= hi && s <= lo);
                } else {
                    // The largest of the three distances gives nested cubes. The limits are strict
                    // here and aren't swapped, so min at or above max leaves the volume all zero.
                    FLOAT32 c = dx > dy ? dx : dy;
                    c = dz > c ? dz : c;
                    inside = lo < c && c < hi;
                }
                row[i] = inside ? 255 : 0;
            }
        }
    }
    return true;
}

void c_bdd_img_gene::draw()
{
    INT32 axis = 2;
    FLOAT32 size[3] = {1, 1, 1};
    if (bdd_layer_service.model == nullptr || !bdd_layer_service.model(&axis, size))
        return;
    const FLOAT32 u = size[0], v = size[1], w = size[2];
    // The extents are turned to follow the axis: a size of 1, 2, 3 stays so for axis 2, becomes 3,
    // 1, 2 for axis 0 and 2, 3, 1 for axis 1.
    FLOAT32 e[3] = {u, v, w};
    if (axis == 0) {
        e[0] = w;
        e[1] = u;
        e[2] = v;
    } else if (axis == 1) {
        e[0] = v;
        e[1] = w;
        e[2] = u;
    }
    draw_box(-e[0] / 2, -e[1] / 2, -e[2] / 2, e[0] / 2, e[1] / 2, e[2] / 2);
}
