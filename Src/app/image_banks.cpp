// The application's image banks and their GPU side. Sections: the two banks
// (current and shown slots), the process-wide banks, the 1D colour tables,
// 2D slot textures (binds, uploads, shaped images, saves, GPU copies), 3D
// slot textures, mapping binds, list files and start. View thread.
#include "app/image_banks.h"

#include "base/mem.h"
#include "base/print.h"
#include "bdd/image/bdd_img.h"
#include "files/dir.h"
#include "gol/core/fbo.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_texture.h"
#include "gol/tex/tex_bank.h"
#include "gol/tex/tex_names.h"
#include "gol/tex/texture.h"
#include "gol/tex/texturing.h"
#include "image/convert/img_rows.h"
#include "object/bind.h"
#include "render/render_state_helpers.h"
#include "image/bank_settings.h"
#include "image/img_2d.h"
#include "image/img_3d.h"
#include "tree/layer.h"
#include "tree/layer_current.h"
#include "tree/trax_compute3.h"

bind_img_layer_access bind_img_layers;

// Both banks are owned here: bind_img_banks_create makes them and bind_img_banks_release deletes
// them and sets the pointers back to null. Code that can run before or after that span has to test
// for null.
c_bind_img_2d* bind_img_2d = nullptr;
c_bind_img_3d* bind_img_3d = nullptr;

namespace {

// Gives slot 0 both when there is no layer and when no reader is plugged. Slot 0 is also an
// ordinary answer, so a caller that must tell the two apart asks has_index_cur first.
INT32 slot_of(c_layer* layer, INT32 (*reader)(const c_layer*))
{
    if (layer == nullptr || reader == nullptr)
        return 0;
    return reader(layer);
}

c_layer* layer_ui()
{
    return bind_img_layers.layer_ui ? bind_img_layers.layer_ui() : nullptr;
}

// The 2D bank as the GL layer reads it (tex_bank_2d); each entry copes
// with the bank gone.
const tex_bank_2d_service bank_2d_for_gl = {
    []() { return bind_img_2d != nullptr; },
    [](INT32 asked) { return bind_img_2d != nullptr ? bind_img_2d->get_index_valid(asked) : (asked < 0 ? 0 : asked); },
    []() { return bind_img_2d != nullptr ? bind_img_2d->bank_nb : 0; },
    []() { return bind_img_2d != nullptr ? bind_img_2d->bank_size : 0; },
    []() { return bind_img_2d != nullptr ? bind_img_2d->size : 0; },
    [](INT32 slot) { return bind_img_2d != nullptr ? bind_img_2d->img_at(slot) : nullptr; },
    [](INT32 slot) { return bind_img_2d != nullptr ? bind_img_2d->img_at_loaded(slot) : nullptr; },
    [](INT32 slot) { return bind_img_2d != nullptr ? bind_img_2d->get_img(slot) : nullptr; },
    [](INT32 slot, INT32 width, INT32 height, INT32 pixel_format) {
        return bind_img_2d != nullptr ? bind_img_2d->get_with_image_size(slot, width, height, pixel_format)
                                      : nullptr;
    },
    [](INT32 slot) {
        // Clears the name shown for the slot. The name list has its own index, looked up from the
        // slot, and a negative one means there is no name to clear.
        if (bind_img_2d == nullptr || bind_img_2d->bind_ui == nullptr)
            return;
        INT32 name_index = bind_img_2d->file_name_index(slot);
        if (name_index >= 0)
            bind_img_2d->bind_ui->clear_item_name(name_index);
    },
    [](const c_img_2d* image, INT32& width, INT32& height, INT32& pixel_format) {
        // The entries that take an image do not test it: the caller passes one that it got from
        // the bank and found not null.
        width = image->width;
        height = image->height;
        pixel_format = image->format;
    },
    [](const c_img_2d* image) -> C_PCHAR { return image->file_name.c_str(); },
    [](const c_img_2d* image) { return image->is_valid("c_img_base::is_valid"); },
    [](c_img_2d* image, UINT32& data_size) -> void* {
        data_size = image->data_size;
        return image->data;
    },
    [](c_img_2d* image, bool lock) {
        if (lock)
            image->lock();
        else
            image->unlock();
    },
    [](c_img_2d* image) {
        id_unique::positif_32(&image->unique_id);
        image->no_data = 0;
    },
    [](c_img_2d* image) { image->changed = 0; },
    [](c_img_2d* image, INT32 width, INT32 height, INT32 pixel_format) {
        // The flag is cleared after the size is set, so it ends at 0 whatever the sizing call
        // leaves in it.
        image->set_size_without_data(width, height, static_cast<qvk::PIXEL_FORMAT>(pixel_format));
        image->gpu_upload = 0;
    },
};

}  // namespace

// ---------------------------------------------------------------- 2D

c_bind_img_2d::c_bind_img_2d(INT32 nb, INT32 per_bank) : c_bind_img<c_img_2d>(nb, per_bank)
{
    // The GL textures and frame buffers reach the bank through this.
    tex_bank_2d = bank_2d_for_gl;
}

INT32 c_bind_img_2d::get_index_cur()
{
    // Follows the layer being processed, while get_index_ui follows the layer selected in the
    // interface. The two can differ during a frame, so they are not interchangeable.
    return slot_of(layer_current(), bind_img_layers.slot_2d);
}

INT32 c_bind_img_2d::get_index_ui()
{
    return slot_of(layer_ui(), bind_img_layers.slot_2d);
}

bool c_bind_img_2d::has_index_cur()
{
    return layer_current() != nullptr;
}

void c_bind_img_2d::refresh()
{
    // The bank is laid out first and its size read afterwards, so the GL textures are allocated
    // for the slot count that init_bank leaves.
    init_bank();
    c_tex2d_base::alloc(size);
}

// ---------------------------------------------------------------- 3D

c_bind_img_3d::c_bind_img_3d(INT32 nb, INT32 per_bank) : c_bind_img<c_img_3d>(nb, per_bank) {}

INT32 c_bind_img_3d::get_index_cur()
{
    return slot_of(layer_current(), bind_img_layers.slot_3d);
}

INT32 c_bind_img_3d::get_index_ui()
{
    return slot_of(layer_ui(), bind_img_layers.slot_3d);
}

void c_bind_img_3d::refresh()
{
    init_bank();
    c_tex3d_base::alloc(size);
}

// ---------------------------------------------------------------- trax colours

bool bind_img_2d_color_nearest(INT32 index, FLOAT32 u, FLOAT32 v, bool clamp, FLOAT32 out[3])
{
    // On false the output is left untouched, so the caller keeps its own colour. An index outside
    // the bank is not a failure in itself: get_index_valid turns it into a usable slot first.
    if (bind_img_2d == nullptr)
        return false;
    c_img_2d* image = bind_img_2d->img_at_loaded(bind_img_2d->get_index_valid(index));
    if (image == nullptr)
        return false;
    out[0] = out[1] = out[2] = 0;
    c_img_2d::get_color3r_from_uv_nearest(image, out, u, v, clamp);
    return true;
}

void bind_img_banks_step()
{
    // The images erased or replaced during the last frame were borrowed
    // until its end: they go now, before this frame's first borrower.
    if (bind_img_2d != nullptr) {
        // Retired images go before the background step, in each bank. Call this once per frame
        // ahead of any drawing: a pointer borrowed from a bank during the last frame may dangle
        // once this has run.
        bind_img_2d->free_retired();
        bind_img_2d->background_step();
    }
    if (bind_img_3d != nullptr) {
        bind_img_3d->free_retired();
        bind_img_3d->background_step();
    }
}

// ---------------------------------------------------------------- process-wide banks

void bind_img_banks_create()
{
    // What the texture units ask of the banks.
    texturing_service.tex_index_for_map = &tex_index_for_map;
    // The plugged functions look at the global bank pointers when they are called and do nothing
    // while these are null, so they can be plugged before the banks exist.
    texturing_service.bind_colortable_1d = &load_color_table_1d;
    texturing_service.load_and_upload_2d = [](INT32 slot) {
        if (bind_img_2d)
            bind_img_2d->load_data_and_move_to_gpu(slot);
    };
    texturing_service.bind_tex_3d = [](INT32 slot) {
        if (bind_img_3d)
            bind_img_3d->load_data_and_move_to_gpu(slot);
    };
    g_trax_point_sources.image_color = &bind_img_2d_color_nearest;
    // A second call plugs the services again but keeps the banks already made, with their images.
    if (bind_img_2d == nullptr) {
        c_bind_img_2d* bank = new c_bind_img_2d(bank_2d_nb, bank_2d_size);
        // The bank is published only once refresh is done. Until then the GL layer, already
        // plugged by the constructor, still sees a null bank and is told that there is none.
        bank->refresh();
        bind_img_2d = bank;
    }
    bdd_img_bank = bind_img_2d;
    if (bind_img_3d == nullptr) {
        c_bind_img_3d* bank = new c_bind_img_3d(bank_3d_nb, bank_3d_size);
        bank->refresh();
        bind_img_3d = bank;
    }
    // Plain copies of the pointers for other users; ownership stays with the two globals.
    bind_img_global.bank_2d = bind_img_2d;
    bind_img_global.bank_3d = bind_img_3d;
}

void bind_img_banks_release()
{
    // The borrowed copies are emptied before the banks are deleted, so nobody is left with a
    // pointer to a freed bank. Calling this again is harmless, as both globals are null by then.
    g_trax_point_sources.image_color = nullptr;
    bdd_img_bank = nullptr;
    bind_img_global = {};
    if (bind_img_2d != nullptr) {
        delete bind_img_2d;
        bind_img_2d = nullptr;
    }
    if (bind_img_3d != nullptr) {
        delete bind_img_3d;
        bind_img_3d = nullptr;
    }
}

// ---------------------------------------------------------------- 1D colour tables

namespace {

struct texel_run {
    INT32 first, last;
    UINT32 rgba;
};

struct colour_tables {
    // Twelve tables of 32 texels, four bytes each in the order red, green, blue, alpha. One table
    // is therefore 128 contiguous bytes, ready for upload.
    UINT8 texels[12][32][4] = {};
    // Fills texels first to last, both included, so first equal to last writes one texel. Nothing
    // is range-checked: t stays within 0 to 11 and the texels within 0 to 31. Later calls
    // overwrite earlier ones, and the constructor relies on that.
    void put(INT32 t, INT32 first, INT32 last, UINT32 rgba)
    {
        for (INT32 k = first; k <= last; k++) {
            // The colour is written as 0xRRGGBBAA and split by shifts, so the byte order in memory
            // does not depend on the machine. 0xFF4040FF gives 255, 64, 64, 255.
            texels[t][k][0] = static_cast<UINT8>(rgba >> 24);
            texels[t][k][1] = static_cast<UINT8>(rgba >> 16);
            texels[t][k][2] = static_cast<UINT8>(rgba >> 8);
            texels[t][k][3] = static_cast<UINT8>(rgba);
        }
    }
    colour_tables()
    {
        // Tables 0 to 4: an end colour, three marks, the rest plain.
        struct marks {
            UINT32 end, fill, mark;
        };
        // The last byte is the alpha: table 0 has an opaque white fill, while the fill of tables 1
        // to 4 is white with alpha 0, so only their ends and marks show when blended.
        const marks m[5] = {{0xFF4040FF, 0xFFFFFFFF, 0x4040FFFF},
                            {0xFF4040FF, 0xFFFFFF00, 0x4040FFFF},
                            {0x4040FFFF, 0xFFFFFF00, 0xFF4040FF},
                            {0xFFFF00FF, 0xFFFFFF00, 0xFF4040FF},
                            {0xFFFF00FF, 0xFFFFFF00, 0xFF00FFFF}};
        for (INT32 t = 0; t < 5; t++) {
            put(t, 0, 2, m[t].end);
            // The fill runs to the last texel and has to come before the marks and the closing end
            // colour, which are painted over it. The result is end 0-2, fill 3-29 with marks at 8,
            // 16 and 24, and end 30-31.
            put(t, 3, 31, m[t].fill);
            put(t, 8, 8, m[t].mark);
            put(t, 16, 16, m[t].mark);
            put(t, 24, 24, m[t].mark);
            put(t, 30, 31, m[t].end);
        }
        put(5, 0, 31, 0xFFFFFF00);
        put(5, 0, 3, 0xFF4040FF);
        put(5, 8, 11, 0xFFFF00FF);
        put(5, 16, 19, 0x40FF40FF);
        // Tables 6 to 10 share a white bump whose alpha rises and falls in steps of 28: texel 2
        // gets 28 * 1 = 28, texel 9 gets 28 * 8 = 224, then texel 16 gets 224 again and texel 23
        // gets 28. The largest value fits the low byte, so the or leaves the colour bits alone.
        for (INT32 t = 6; t <= 10; t++) {
            put(t, 0, 31, 0xFFFFFF00);
            for (INT32 k = 2; k <= 9; k++)
                put(t, k, k, 0xFFFFFF00 | static_cast<UINT32>(28 * (k - 1)));
            for (INT32 k = 16; k <= 23; k++)
                put(t, k, k, 0xFFFFFF00 | static_cast<UINT32>(28 * (24 - k)));
        }
        // Texels 10 to 15, between the two ramps, are what sets these five tables apart. They are
        // opaque, so the alpha goes from 224 to 255 and back to 224.
        put(6, 10, 15, 0xFFFFFFFF);
        put(7, 10, 15, 0xFFFFFFFF);
        put(8, 10, 15, 0xFF00FFFF);
        put(9, 10, 15, 0xFFFF00FF);
        put(10, 10, 11, 0xFF4040FF);
        put(10, 12, 13, 0xFFFF00FF);
        put(10, 14, 15, 0x40FF40FF);
        put(11, 0, 7, 0xFF4040FF);
        put(11, 8, 15, 0xFFFF00FF);
        put(11, 16, 23, 0x40FF40FF);
        put(11, 24, 31, 0xFFFFFF00);
    }
};

const colour_tables& tables_1d()
{
    // Built at the first call and never changed afterwards, so pointers into it stay good for the
    // rest of the run.
    static const colour_tables tables;
    return tables;
}

INT32 wrap12(INT32 n)
{
    // The remainder takes the sign of n in C++, so a negative one is brought back into range: -1
    // gives 11, -12 gives 0 and 14 gives 2.
    INT32 t = n % 12;
    return t < 0 ? t + 12 : t;
}

}  // namespace

const UINT8* color_table_1d(INT32 n)
{
    return &tables_1d().texels[wrap12(n)][0][0];
}

void load_color_table_1d(INT32 n)
{
    // Four 8-bit components, named by their sized form, which core
    // profiles also accept.
    img_range range("glTexImage1D");
    // Replaces level 0 of whichever 1D texture is bound at the time, so the caller must have the
    // right one bound.
    qgl::glTexImage1D(GL_TEXTURE_1D, 0, GL_RGBA8, 32, 0, GL_RGBA, GL_UNSIGNED_BYTE, color_table_1d(n));
}

void init_color_tables_1d()
{
    // The allocation comes first because the upload and the wrap mode both act on the 1D texture
    // in use.
    GOL::tex_1d_alloc();
    load_color_table_1d(0);
    qgl::glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_WRAP_S, GL_REPEAT);
}

// ---------------------------------------------------------------- 2D slot textures

UINT8 ui_bank_mirror = 0;

C_PCHAR c_bind_img_2d::special_name(INT32 bank, INT32 column)
{
    // Only the frame-buffer bank has names of its own; null tells the caller that the column has
    // no special name.
    if (bank != c_texture_unit::BANK_FBO)
        return nullptr;
    return c_texture_unit::fbo_output_name(column);
}

INT32 c_bind_img_2d::bank_start(INT32 n)
{
    // The frame-buffer bank starts where its output 0 is found, which need not be a multiple of
    // the bank size. A negative lookup falls back to the common rule: with 100 slots per bank,
    // bank 3 starts at 300.
    if (n == c_texture_unit::BANK_FBO) {
        const INT32 slot = GOL::fbo_output_lookup(0);
        if (slot >= 0)
            return slot;
    }
    return n * bank_size;
}

bool c_bind_img_2d::get_cur_size(INT32& width, INT32& height)
{
    // Cleared before the tests, so a false return leaves 0 by 0 and not the caller's old values.
    width = height = 0;
    const INT32 index = get_index_cur();
    if (!is_index_valid(index))
        return false;
    c_img_2d* image = img_at(index);
    if (image == nullptr)
        return false;
    width = image->width;
    height = image->height;
    return true;
}

// ---------------------------------------------------------------- mapping binds

void bind_tex_for_map_dim(INT32 dimension, INT32 index)
{
    // The layer selected in the user interface takes the index as its
    // texture of that dimension (its effective value follows at once: the
    // index set is never the CURRENT value).
    c_layer* layer = layer_ui();
    // Without a selected layer nothing is stored, but table 0 or slot 0 is still loaded. A
    // dimension other than 1, 2 or 3 does nothing, as do 2 and 3 while their bank is missing.
    if (dimension == 1) {
        if (layer) {
            layer->bind_1d = wrap12(index);
            layer->bind_1d_res = layer->bind_1d;
        }
        load_color_table_1d(layer ? layer->bind_1d_res : 0);
    } else if (dimension == 2 && bind_img_2d != nullptr) {
        c_bind_img_2d* bank = bind_img_2d;
        INT32 slot = 0;
        if (layer) {
            // The slot asked for; the layer takes it less its offset (bank
            // and column), and gives it back with the offset added.
            layer->set_bind_2d_from_index(bank->get_index_valid(index));
            // Read back from the layer and not taken from the argument, so that the slot loaded is
            // the one the layer will really use.
            slot = layer->bind_2d_out;
        }
        if (ui_bank_mirror && bank->bind_ui)
            bank->bind_ui->set_cur(slot);
        bank->load_data_and_move_to_gpu(slot);
    } else if (dimension == 3 && bind_img_3d != nullptr) {
        c_bind_img_3d* bank = bind_img_3d;
        INT32 slot = 0;
        if (layer) {
            // A 3D slot has no bank or column offset, so the asked and effective values are the
            // same.
            layer->bind_3d = bank->get_index_valid(index);
            layer->bind_3d_res = layer->bind_3d;
            slot = layer->bind_3d_res;
        }
        if (ui_bank_mirror && bank->bind_ui)
            bank->bind_ui->set_cur(slot);
        bank->load_data_and_move_to_gpu(slot);
    }
}

namespace {

// The dimension that the mapping node of the layer in focus selects (its
// tex_use): the node in effect when the interface layer last updated, not
// the one the frame's drawing left current.
INT32 map_dimension()
{
    // 0 stands for no mapping: no reader plugged, or no mapping node in focus. bind_tex_for_map
    // then leaves the layer and the GPU as they are.
    if (texturing_service.map_mode == nullptr)
        return 0;
    c_obj_ui* map = render_node_ptrs(render_node_kind::map).focused;
    return map ? texturing_service.map_mode(map) : 0;
}

}  // namespace

void bind_tex_for_map(INT32 index)
{
    const INT32 dimension = map_dimension();
    if (dimension != 0)
        bind_tex_for_map_dim(dimension, index);
}

INT32 tex_index_for_map()
{
    // Reads the effective values that bind_tex_for_map_dim sets, so the number matches the texture
    // in use. -1 means no selected layer or no mapped dimension; 0 is a real table or slot.
    const c_layer* layer = layer_ui();
    if (layer == nullptr)
        return -1;
    switch (map_dimension()) {
    case 1:
        return layer->bind_1d_res;
    case 2:
        return layer->bind_2d_out;
    case 3:
        return layer->bind_3d_res;
    default:
        return -1;
    }
}

void bank_move_to_gpu_range(INT32 first, INT32 count)
{
    if (bind_img_2d == nullptr)
        return;
    // A single slot is loaded without the progress lines, which are meant for long loads that hold
    // up the view thread.
    if (count == 1) {
        bind_img_2d->load_data_and_move_to_gpu(first);
        return;
    }
    print_good_news("From bind 2d %d Loading %d textures on GPU :", first, count);
    print_good_news_no_newline("");
    for (INT32 i = first; i < first + count; i++) {
        print_raw(".");
        bind_img_2d->load_data_and_move_to_gpu(i);
    }
    print_raw("\n");
}

void bank_move_to_gpu_all()
{
    if (bind_img_2d == nullptr)
        return;
    print_debug("bank_move_to_gpu_all() Started");
    if (bind_img_2d->size == 1)
        bind_img_2d->load_data_and_move_to_gpu(0);
    else
        bank_move_to_gpu_range(0, bind_img_2d->size);
    print_debug("bank_move_to_gpu_all() Done");
}

void bank_move_to_gpu_bank(INT32 n)
{
    // Goes through bank_start so that the frame-buffer bank begins at its real first slot; the
    // count is one full bank.
    if (bind_img_2d != nullptr)
        bank_move_to_gpu_range(bind_img_2d->bank_start(n), bind_img_2d->bank_size);
}

INT32 layer_bank_2d(const c_layer* layer)
{
    if (layer == nullptr)
        return 0;
    // A negative bank means that the layer has no choice of its own and follows the current bank
    // shared by all layers. Bank 0 is a choice like any other.
    return layer->bank_2d >= 0 ? layer->bank_2d : c_layer::bank_2d_cur;
}

void bank_move_to_gpu_ui()
{
    bank_move_to_gpu_bank(layer_bank_2d(layer_ui()));
}

// ---------------------------------------------------------------- list files and start

INT32 bank_2d_load_at_bind(INT32 first, C_PCHAR list_file)
{
    // -1 when there is no 2D bank; otherwise the result is that of bank_load_list.
    return bind_img_2d ? bind_img_2d->bank_load_list(first, list_file) : -1;
}

void bind_img_banks_load_named()
{
    if (bind_img_2d == nullptr)
        return;
    c_bind_img_2d* bank = bind_img_2d;
    const o_str& def = c_dir::get_def();
    INT32 queued = 0;
    // Queues one load per named slot and does not wait for them, so the images are not yet there
    // on return. Slots with no name, or beyond the end of the name list, are passed over.
    for (INT32 i = 0; i < bank->size; i++) {
        const o_str* name = bank->get_file_name(i);
        if (name == nullptr || name->len == 0 || i >= static_cast<INT32>(bank->bind_ui->items.size()))
            continue;
        // The loader threads do not follow the view thread's folder: the
        // name is given from the default folder.
        o_str path;
        path.set_fname_absolute(name->c_str(), def.c_str());
        bank->load_texture_async(i, path.c_str(), 0, 0, 0, bank->list_asker(i).c_str());
        queued++;
    }
    if (queued > 0)
        print_debug("%s() %d images of the 2D bank queued", "bind_img_banks_load_named", queued);
}
