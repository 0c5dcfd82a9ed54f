#pragma once
// The application's image banks: the 2D bank "Texture Binds" and the 3D bank
// "Texture 3d Binds". The slot that -1 stands for is the texture slot of the
// layer being updated or drawn; the slot the user interface works on is that
// of the layer shown in the user interface (0 when there is no such layer).
// View thread.
#include "base/types.h"
#include "image/bind_img.h"

class c_layer;
class c_img_2d;
class c_img_3d;

class c_bind_img_2d : public c_bind_img<c_img_2d> {
public:
    c_bind_img_2d(INT32 bank_nb, INT32 bank_size);
    // The current layer's effective 2D slot ("bind_2d_out"); 0 without one.
    INT32 get_index_cur() override;
    // The UI layer's effective 2D slot; 0 without one.
    INT32 get_index_ui() override;
    // Sizes the bank once and allocates the 2D texture table with its size.
    void refresh() override;
    // There is a current layer.
    bool has_index_cur() override;

    // --- slot textures (view thread, GL context current; binds, uploads,
    // GPU copies and saves are the template's)
    // Bank 6 names ("Fbo Prev Color 0" .. 7, "Fbo Prev Depth", "Fbo Prev
    // Stencil"); null for other banks and columns.
    C_PCHAR special_name(INT32 bank, INT32 column);
    // Sized images of a slot and the current slot's upload are the bank
    // template's (get_img, get_img_ignore_bgr, cur_img_changed).
    // Size of the current slot's image; false (0 x 0) when none.
    bool get_cur_size(INT32& width, INT32& height);
    // The first slot of bank n (bank 6: its first special slot when set).
    INT32 bank_start(INT32 n);
};

class c_bind_img_3d : public c_bind_img<c_img_3d> {
public:
    c_bind_img_3d(INT32 bank_nb, INT32 bank_size);
    INT32 get_index_cur() override;
    INT32 get_index_ui() override;
    void refresh() override;
};

// What the banks read of the layer tree, filled by the module tree: the
// layer shown in the user interface and a layer's effective 2D and 3D
// slots. The layer being updated or drawn is layer_current()
// (tree/layer_current.h). A missing entry reads as no layer.
struct bind_img_layer_access {
    c_layer* (*layer_ui)() = nullptr;
    INT32 (*slot_2d)(const c_layer* layer) = nullptr;
    INT32 (*slot_3d)(const c_layer* layer) = nullptr;
};
extern bind_img_layer_access bind_img_layers;

// Set by the user interface: bind_tex_for_map shows the slot it readies in
// the bank's display.
extern UINT8 ui_bank_mirror;

// Built-in 1D colour table n modulo 12 (a negative n wraps): 32 RGBA texels.
const UINT8* color_table_1d(INT32 n);
// Allocates the 1D texture table, loads table 0, wrap S repeat.
void init_color_tables_1d();
// Uploads table n modulo 12 into the bound 1D texture.
void load_color_table_1d(INT32 n);
// Sets the texture of that mapping dimension of the layer selected in the
// user interface to index (its bind_1d, its 2D bank, slot and bind_2d_out
// through set_bind_2d_from_index, or its bind_3d) and makes it ready (slot 0
// without a selected layer); bind_tex_for_map reads the dimension from the
// current mapping node (nothing without one).
void bind_tex_for_map_dim(INT32 dimension, INT32 index);
void bind_tex_for_map(INT32 index);
// The selected layer's 1D table, 2D slot or 3D slot in effect for the
// current mapping; -1 without selected layer or mapping.
INT32 tex_index_for_map();
// Uploads a range of 2D slots with the progress dots.
void bank_move_to_gpu_range(INT32 first, INT32 count);
void bank_move_to_gpu_all();
void bank_move_to_gpu_bank(INT32 n);
// The bank of the selected layer's bank_2d (bank 0 without one).
void bank_move_to_gpu_ui();
// The 2D bank a layer takes: its bank_2d, or the CURRENT one when it takes
// that; 0 without a layer.
INT32 layer_bank_2d(const c_layer* layer);

// The process-wide banks; null before start-up phase 3 and after the release.
extern c_bind_img_2d* bind_img_2d;
extern c_bind_img_3d* bind_img_3d;

// The colour of the nearest pixel at (u, v), wrapped or clamped, of image
// `index` of the 2D bank (-1 its current image; an index outside the bank
// is reported and reads slot 0), read from the bank's file list when not in
// memory; (0, 0, 0) for an image without usable data. False without the
// bank or the image. The three-component traxs read it (set by the create).
bool bind_img_2d_color_nearest(INT32 index, FLOAT32 u, FLOAT32 v, bool clamp, FLOAT32 out[3]);
// The frame start's step of the 2D and the 3D bank: the images erased or
// replaced during the last frame freed (free_retired), then the background
// stepping (background_step); nothing for a bank that is not made.
void bind_img_banks_step();

// Start-up phase 3: the 2D bank (bank_2d_nb x bank_2d_size) then the 3D bank
// (bank_3d_nb x bank_3d_size), each sized and given its texture table.
// Nothing for a bank that exists already.
void bind_img_banks_create();
// Reads a bank list file into the 2D bank's names from slot first on (the
// images are read when the slots are bound): 0, or -1 when it does not open.
INT32 bank_2d_load_at_bind(INT32 first, C_PCHAR list_file);
// After the environment load: every named slot of the 2D bank is queued for
// the loader threads (names relative to the default folder).
void bind_img_banks_load_named();
// Destroys the 2D bank, then the 3D bank; both pointers null. A second call
// does nothing.
void bind_img_banks_release();
