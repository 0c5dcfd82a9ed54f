// The substrate module: factory, 20-row table and binding, the fetch of the
// layer's image, the grid, the reset, the crack steps and the box it
// draws. View thread only.
#include "bdd/image/bdd_img_substrate.h"

#include <cmath>
#include <iterator>

#include "base/mem.h"
#include "base/print.h"
#include "bdd/bdd_rows.h"
#include "bdd/image/bdd_img_gene.h"
#include "bdd/image/crack.h"
#include "bdd/img_bank.h"
#include "draw/shapes.h"
#include "gol/tex/pixel_format.h"
#include "gol/tex/tex_names.h"
#include "image/bind_img.h"
#include "image/img_2d.h"
#include "image/img_master.h"
#include "math/rand.h"
#include "object/factory.h"

namespace {

using namespace bdd_rows;

// Calling get_factory from a file-scope constant builds the factory during program start, before a
// module is made.
c_factory_base* const factory_at_start = c_bdd_img_substrate::get_factory();

// The list is expanded twice, once into the definitions and once into the member addresses in
// param_attach, so both keep the same order. A new row also needs PARAM_NB raised. The group row
// has no value and carries a null address.
#define SUBSTRATE_ROWS(ROW) \
    BDD_NAME_ROW(ROW) \
    ROW(&size_pixel_x, Int32, "size_pixel_x", 128, 1024, 4, 32768, nullptr, 0) \
    ROW(&size_pixel_y, Int32, "size_pixel_y", 128, 1024, 4, 32768, nullptr, 0) \
    ROW(&texture_size_min, Bool, "texture_size_min", 0, 1, 0, 1, nullptr, 0) \
    ROW(&crack_seed_nb, Int32, "crack_seed_nb", 4, 2, 1, 32768, nullptr, 0) \
    ROW(&restart_trig, Bool, "restart_trig", 1, 0, 0, 1, nullptr, 0) \
    ROW(&image_erase_trig, Bool, "image_erase_trig", 1, 0, 0, 1, nullptr, 0) \
    ROW(&move, Bool, "move", 0, 1, 0, 1, nullptr, 0) \
    ROW(&move_nb, Int32, "move_nb", 4, 8, 1, 1048576, nullptr, 0) \
    ROW(nullptr, Group_closed, "Color...", 10, 0, 0, 0, nullptr, KEPT) \
    ROW(&back[0], Fp32, "color_back_red", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&back[1], Fp32, "color_back_green", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&back[2], Fp32, "color_back_blue", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&back[3], Fp32, "color_back_grey", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&back[4], Fp32, "color_back_alpha", 0, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&ink[0], Fp32, "color_draw_red", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&ink[1], Fp32, "color_draw_green", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&ink[2], Fp32, "color_draw_blue", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&ink[3], Fp32, "color_draw_grey", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&ink[4], Fp32, "color_draw_alpha", 0, 1, -F_MAX, F_MAX, nullptr, 0)

const c_param_def substrate_params[] = {SUBSTRATE_ROWS(BDD_ROW_DEF)};
static_assert(std::size(substrate_params) == c_bdd_img_substrate::PARAM_NB, "one row per parameter");

constexpr C_PCHAR UPDATE = "c_bdd_img_substrate::update";

// Tells whether step can draw on the image: enough bytes for its stride and height, pixels
// present, and an 8-bit format with a first channel. A null image fails without a message.
bool image_usable(c_img_2d* image)
{
    if (image == nullptr)
        return false;
    // Multiplied in 64 bits: 32768 x 32768 at 4 bytes a pixel is 4294967296, one more than a
    // UINT32 can hold.
    const UINT64 need = static_cast<UINT64>(image->stride) * static_cast<UINT64>(image->height);
    // A data_size of 0 passes this test and is caught by the next one, which reports missing
    // pixels instead of a wrong size.
    if (image->data_size != 0 && image->data_size < need) {
        debug_break("%s() Houston we got a problem : image data_size %u smaller than what it is supposed to be %u",
                    UPDATE, image->data_size, static_cast<UINT32>(need));
        print_error("%s() data invalid", UPDATE);
        return false;
    }
    if (image->data == nullptr || image->data_size == 0) {
        print_error("%s() data invalid", UPDATE);
        return false;
    }
    const pixel_format_entry& f = pixel_format_get(image->format);
    if (!f.has_channel_map() || f.channel_map[0] == 0xFF || f.channel_type != PIXEL_TYPE::UINT_8) {
        if (img_unimplemented_verbose()) {
            debug_break_if(img_unimplemented_break(), "%s() not implemented with this format %s", UPDATE, f.name);
            image->print();
        }
        return false;
    }
    // The image's own channel type, which its format names too.
    if (image->channel_type != PIXEL_TYPE::UINT_8) {
        print_error("%s() no data uint8.", UPDATE);
        return false;
    }
    return true;
}

}  // namespace

// One generator serves all substrate modules and is built on first use. What a module draws from
// it therefore depends on how much the others have drawn before.
c_rand_lin& c_bdd_img_substrate::random()
{
    static c_rand_lin generator(8);
    return generator;
}

c_factory_base* c_bdd_img_substrate::get_factory()
{
    static c_factory<c_bdd_img_substrate> factory("bdd_img_substrate", c_bdd::get_factory(), "Image Substrate",
                                                  "image_substrate", "sub_menu=\"Image\";");
    return &factory;
}

c_bdd_img_substrate::c_bdd_img_substrate(c_factory_base* factory) : c_bdd(factory)
{
    (void)factory_at_start;
    param_init_with(substrate_params, PARAM_NB);
    // The cracks are made once and live as long as the module; a restart moves them and doesn't
    // rebuild them. The module owns the pointers and deletes them in its destructor.
    for (INT32 i = 0; i < CRACK_NB; i++)
        cracks.push_back(new c_crack(random()));
}

c_bdd_img_substrate::~c_bdd_img_substrate()
{
    // The grid comes from realloc_aligned in update, so it has to go back through the matching
    // aligned free.
    if (crack_grid)
        mem::free_aligned(crack_grid, "c_bdd_img_substrate::~c_bdd_img_substrate");
    crack_grid = nullptr;
    for (c_crack* c : cracks)
        delete c;
    cracks.clear();
}

void c_bdd_img_substrate::param_attach()
{
    if (_params.data == nullptr)
        return;
    attach_name_param();
    // The same row list as substrate_params, expanded to addresses in this instance, so value i
    // belongs to definition i.
    void* const values[] = {SUBSTRATE_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}

// Expects red, green, blue, grey and alpha. Grey scales the three colours and leaves alpha alone:
// 1, 0.5, 0, 0.5, 1 gives 0.5, 0.25, 0, 1.
void c_bdd_img_substrate::colour(const FLOAT32* c, FLOAT32 out[4]) const
{
    out[0] = c[0] * c[3];
    out[1] = c[1] * c[3];
    out[2] = c[2] * c[3];
    out[3] = c[4];
}

// Fetches the slot's image when the size or slot changed, fits the grid to it, then restarts or
// erases, steps the cracks and hands the slot on for upload. The order matters: a new grid must be
// reset before a crack reads it.
void c_bdd_img_substrate::update()
{
    c_bind_img<c_img_2d>* bank = bdd_img_bank;
    if (bank == nullptr)
        return;
    const INT32 slot = bank->get_index_cur();
    // The image is the slot's for as long as the slot keeps it: one erased
    // or replaced meanwhile (by a script, a load) is taken again.
    const bool in_bank = slot >= 0 && slot < bank->size;
    // The pointer comparison finds an image swapped under an unchanged slot number. The range test
    // comes first so img_at isn't asked for an index outside the bank.
    const bool slot_changed = slot != last_slot || (in_bank && bank->img_at(slot) != image);
    // A size the bank refused is asked again only once the size or the
    // slot changes.
    const bool refused = size_refused[0] == size_pixel_x && size_refused[1] == size_pixel_y && slot_refused == slot;
    // After a refusal size_filled is 0 x 0 and differs from the wanted size on each update;
    // without the refused test the bank would be asked again each time.
    if ((size_filled[0] != size_pixel_x || size_filled[1] != size_pixel_y || slot_changed) && !refused) {
        image = bank->get_img(slot, qvk::RGBA_INT8, size_pixel_x, size_pixel_y, texture_size_min, nullptr, UPDATE);
        if (!image_usable(image)) {
            // Nothing to crack on (refused, or pixels the module can't
            // take): the module idles until a size or slot that gives
            // pixels.
            size_refused[0] = size_pixel_x;
            size_refused[1] = size_pixel_y;
            slot_refused = slot;
            image = nullptr;
            size_filled[0] = size_filled[1] = 0;
        } else {
            // Back to a value that is no bank index, so an old refusal can't block a later
            // request.
            slot_refused = -42;
            size_filled[0] = size_pixel_x;
            size_filled[1] = size_pixel_y;
            // A new slot of the same size keeps the grid, and the cracks go on from where they
            // were, now on the other image.
            if (grid_size[0] != size_filled[0] || grid_size[1] != size_filled[1]) {
                const UINT64 cells = static_cast<UINT64>(size_filled[0]) * static_cast<UINT64>(size_filled[1]);
                // The buffer only grows. Going from 1024 x 1024 to 512 x 512 keeps the 1048576
                // cells and uses the first 262144.
                if (cells > grid_cells) {
                    // The result goes into a local first, so when it is null crack_grid keeps its
                    // old pointer for the destructor to free.
                    void* grown = mem::realloc_aligned(crack_grid, cells * sizeof(INT32), 0, "REALLOC_ALIGNED");
                    if (grown == nullptr) {
                        // The module idles; the grid is asked again only
                        // once the size or the slot changes.
                        print_error("%s() can't grow the crack grid to %d x %d", UPDATE, size_filled[0],
                                    size_filled[1]);
                        size_refused[0] = size_pixel_x;
                        size_refused[1] = size_pixel_y;
                        slot_refused = slot;
                        grid_failed = true;
                        size_filled[0] = size_filled[1] = 0;
                        last_slot = slot;
                        return;
                    }
                    crack_grid = static_cast<INT32*>(grown);
                    grid_cells = cells;
                }
                grid_failed = false;
                grid_size[0] = size_filled[0];
                grid_size[1] = size_filled[1];
                // The cells don't belong to the new width and may hold anything, so the reset
                // below has to fill them before step runs.
                restart_trig = true;
            }
        }
    }
    // grid_failed is tested on its own because after a failed growth both pointers can be non-null
    // while the old grid is too small for the new size.
    const bool ready = image != nullptr && crack_grid != nullptr && !grid_failed && size_filled[0] > 0;
    if (ready) {
        // A restart erases the image too and clears that trigger with it, hence the else. Restart
        // can be cleared afterwards because ready already covers the conditions under which reset
        // would put it off.
        if (restart_trig) {
            reset();
            restart_trig = false;
        } else if (image_erase_trig) {
            erase();
        }
        if (move)
            step();
    }
    // An index the bank doesn't accept ends here, with nothing to mark or upload.
    if (!bank->is_index_valid(slot))
        return;
    // The pixels are now this module's drawing, so the file name goes. The flags are set before
    // the slot is handed to load_data_and_move_to_gpu.
    if (c_img_2d* shown = bank->img_at(slot)) {
        shown->file_name.clear();
        shown->stamp();
        shown->no_data = 0;
        shown->gpu_upload = 1;
    }
    c_tex2d_base::index_cur = -2;
    bank->load_data_and_move_to_gpu(slot);
    last_slot = slot;
}

// Fills the image with the back colour and leaves the grid as it is, so the cracks still stop at
// lines that can no longer be seen. With no image the trigger stays set and the request waits.
void c_bdd_img_substrate::erase()
{
    if (image == nullptr)
        return;
    image->file_name.clear();
    FLOAT32 c[4];
    colour(back, c);
    c_img_2d::fill_rgba(image, c);
    image_erase_trig = false;
}

void c_bdd_img_substrate::reset()
{
    // A restart asked before the grid and the image exist (a module just
    // made, a fetch that failed) waits for them: the update restarts once
    // it has them.
    if (image == nullptr || crack_grid == nullptr || grid_failed || grid_size[0] <= 0 || grid_size[1] <= 0 ||
        static_cast<UINT64>(grid_size[0]) * static_cast<UINT64>(grid_size[1]) > grid_cells) {
        restart_trig = true;
        return;
    }
    erase();
    const INT32 w = grid_size[0], h = grid_size[1];
    const UINT64 cells = static_cast<UINT64>(w) * static_cast<UINT64>(h);
    for (UINT64 i = 0; i < cells; i++)
        crack_grid[i] = c_crack::CELL_EMPTY;
    c_rand_lin& r = random();
    // Seeds a few cells with an angle among the empty ones. Two seeds may fall on one cell, and
    // the later one then replaces the earlier.
    for (INT32 i = 0; i < crack_seed_nb; i++) {
        const FLOAT32 r1 = substrate_fraction(r);
        const FLOAT32 r2 = substrate_fraction(r);
        UINT64 cell = static_cast<UINT64>((static_cast<FLOAT32>(cells) - 0.001f) * r1);
        // The 0.001 taken off above is lost on large grids: as a FLOAT32, 1048576 - 0.001 is
        // 1048576 again, and a fraction of 1 would land one past the last cell.
        cell = cell < cells ? cell : cells - 1;
        // For a fraction between 0 and 1 this gives whole degrees from 0 to 359; 0.5 gives 179.
        crack_grid[cell] = static_cast<INT32>(r2 * 359.999f);
    }
    // Comes after the seeding, since find_start is handed the grid to work with.
    for (c_crack* c : cracks)
        c->find_start(r, crack_grid, w, h);
}

// Needs an image and a grid that fits size_filled, which update makes sure of through ready. Each
// round moves each crack by 0.42 pixel, so 8 rounds cover about 3.4 pixels.
void c_bdd_img_substrate::step()
{
    const INT32 w = size_filled[0], h = size_filled[1];
    FLOAT32 c[4];
    colour(ink, c);
    c_rand_lin& r = random();
    for (INT32 n = 0; n < move_nb; n++)
        for (c_crack* k : cracks) {
            k->x = static_cast<FLOAT32>(k->x + 0.42 * k->cosine);
            k->y = static_cast<FLOAT32>(k->y + 0.42 * k->sine);
            // Truncated toward zero: a crack less than a pixel past the
            // left or bottom edge still stands on column or row 0.
            const INT32 cx = static_cast<INT32>(k->x), cy = static_cast<INT32>(k->y);
            // Must come before the grid access, which has no bounds check of its own. A crack that
            // left the grid gets a new start and draws again from the next round.
            if (cx < 0 || cx >= w || cy < 0 || cy >= h) {
                k->find_start(r, crack_grid, w, h);
                continue;
            }
            // The grid has the size asked for, and the image is tested by its own size, so a
            // smaller one isn't written past its edge. The pixel is set before the collision test,
            // so a crack also marks the cell where it stops.
            if (cx < image->width && cy < image->height)
                image->set_xy_color4r_low(cx, cy, c);
            // Row by row: with a width of 1024, column 5 of row 2 is cell 2053. It is a reference,
            // so the assignment below writes into the grid.
            INT32& m = crack_grid[static_cast<size_t>(cy) * static_cast<size_t>(w) + static_cast<size_t>(cx)];
            const INT32 t = static_cast<INT32>(k->angle);
            // A value above 10000 counts as a free cell. The tolerance lets a crack pass its own
            // trail, as steps shorter than a pixel often land on one cell twice: at 90.7 degrees
            // the cell holds 90, and 0.7 is below 5. A cell holding 0 would stop that crack and
            // send it to a new start.
            if (m > 10000 || std::fabs(static_cast<FLOAT32>(m) - k->angle) < 5)
                m = t;
            else
                k->find_start(r, crack_grid, w, h);
        }
}

// Draws nothing when there is no model service or when it reports false; otherwise it supplies the
// axis and the three sizes.
void c_bdd_img_substrate::draw()
{
    INT32 axis = 2;
    FLOAT32 size[3] = {1, 1, 1};
    if (bdd_layer_service.model == nullptr || !bdd_layer_service.model(&axis, size))
        return;
    FLOAT32 e[3] = {size[0], size[1], size[2]};
    // Turns the sizes round so that the third one lies along the chosen axis. Sizes 4, 3, 1 become
    // 1, 4, 3 for axis 0 and 3, 1, 4 for axis 1, and stay as they are otherwise.
    if (axis == 0) {
        e[0] = size[2];
        e[1] = size[0];
        e[2] = size[1];
    } else if (axis == 1) {
        e[0] = size[1];
        e[1] = size[2];
        e[2] = size[0];
    }
    // Half of each size to either side centres the box on the origin: a size of 4 runs from -2 to
    // 2.
    draw_box(-e[0] / 2, -e[1] / 2, -e[2] / 2, e[0] / 2, e[1] / 2, e[2] / 2);
}
