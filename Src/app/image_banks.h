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

// The process-wide banks; null before start-up phase 3 and after the release.
extern c_bind_img_2d* bind_img_2d;
extern c_bind_img_3d* bind_img_3d;

// The colour of the nearest pixel at (u, v), wrapped or clamped, of image
// `index` of the 2D bank (-1 its current image; an index outside the bank
// is reported and reads slot 0), read from the bank's file list when not in
// memory; (0, 0, 0) for an image without usable data. False without the
// bank or the image. The three-component traxs read it (set by the create).
bool bind_img_2d_color_nearest(INT32 index, FLOAT32 u, FLOAT32 v, bool clamp, FLOAT32 out[3]);

// Start-up phase 3: the 2D bank (bank_2d_nb x bank_2d_size) then the 3D bank
// (bank_3d_nb x bank_3d_size), each sized and given its texture table.
// Nothing for a bank that exists already.
void bind_img_banks_create();
// Destroys the 2D bank, then the 3D bank; both pointers null. A second call
// does nothing.
void bind_img_banks_release();
