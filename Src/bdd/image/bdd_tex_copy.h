#pragma once
// c_bdd_tex_copy ("Texture Copy"): copies, during its layer's draw, the
// texture of a colour attachment of the frame buffer being rendered into,
// or of a bank slot, into the texture of another 2D bank slot. Its update
// resolves both slots and the grab size from the viewport. View thread
// only, GL context current.
#include "bdd/bdd.h"

class c_bdd_tex_copy : public c_bdd {
public:
    explicit c_bdd_tex_copy(c_factory_base* factory = get_factory());
    ~c_bdd_tex_copy() override;
    // "bdd_tex_copy" ("Texture Copy", sub menu "Image").
    static c_factory_base* get_factory();

    static constexpr INT32 PARAM_NB = 30;

    void update() override;
    void draw() override;
    void param_attach() override;

    // The grab size from size_x, size_y (-1 the viewport width, -2 its
    // height), the factor and the offsets, raised to powers of two when
    // textures must have them.
    void compute_grab_size(INT32 viewport_width, INT32 viewport_height);
    // Reads the frame buffer (colour attachment color_attachment_index) into
    // the destination slot's CPU image, in the pixel format of the source
    // slot's texture, a grab-sized region centred in the viewport.
    void grab_to_image(INT32 source);
    // Copies a grab-sized region of the frame buffer (colour attachment
    // color_attachment_index, placed in the viewport by pos_x and pos_y)
    // into the destination slot's texture; a destination of another format
    // or size is first redefined like the source.
    void grab_to_tex(INT32 source);
    // GL_COLOR_ATTACHMENT0 + color_attachment_index.
    UINT32 attachment_read_buffer() const;

    bool color_attachment = true;  // the row "c olor_attachment"
    INT32 color_attachment_index = 0;
    INT32 src_bind_2d = -1, src_bind_2d_out = 0;
    INT32 dst_bind_2d = -1, dst_bind_2d_out = 0;
    INT32 size_used_x = 0, size_used_y = 0;
    bool dst_format_force = true;
    bool copy_tex_to_tex = true;
    bool grab_to_gpu = true, grab_to_cpu = false;
    INT32 size_x = -1, size_y = -2;
    INT32 size_offset_x = 0, size_offset_y = 0;
    FLOAT32 size_factor = 1;
    FLOAT32 tex_size_u = 0, tex_size_v = 0;
    FLOAT32 pos_x = 0, pos_y = 0;
    bool verbose = false, check_gl = false, smooth = true, mipmap_generate = false;
};
