#pragma once
// c_bdd_feedback ("Feedback"): every `strobe` draws copies the rendered view
// (a region placed by pos_x / pos_y) into a bank slot's texture, can read the
// middle of the view into a bank image, and draws a grid of quads textured
// with whatever is bound, so that each frame feeds the next. View thread
// only, inside the layer's draw.
#include "bdd/bdd.h"

class c_img_2d;

// Grabs and draws of the feedback modules within a frame: the pass count is
// reset by each grab step and grows by one at the start of every drawing
// pass over the module list; the quads, and the mapping nodes' feedback
// texture, serve only while it is at most 1. The used flag, cleared at the
// start of every pass, tells that some feedback module or mapping node
// used the texture.
extern INT32 feedback_pass_count;
extern bool feedback_used;
// The image the last grab into an image filled: null when that grab found no
// image, or when the bank has since freed or replaced it (the slot is asked
// again on each call, so no freed image is ever handed out).
c_img_2d* feedback_grab_image();
// What the grab last defined in the bank's current slot, for bind_2d_dst -1.
struct feedback_grab_texture {
    INT32 width = -1, height = -1;
    bool alpha = false;
};
extern feedback_grab_texture feedback_grab_record;

class c_bdd_feedback : public c_bdd {
public:
    explicit c_bdd_feedback(c_factory_base* factory = get_factory());
    ~c_bdd_feedback() override;
    // "bdd_feedback" ("Feedback", extension "feedback", sub menu "Image").
    static c_factory_base* get_factory();

    static constexpr INT32 PARAM_NB = 49;

    void update() override;
    void draw() override;
    void param_attach() override;

    // The grab size from the rows and a viewport (width, height).
    void grab_size(INT32 viewport_width, INT32 viewport_height);
    // The grab region's origin in a viewport (x, y, width, height).
    void grab_origin(const INT32 viewport[4], INT32* x, INT32* y) const;
    void grab();
    void grab_to_image_step();
    // The bound texture's maximum anisotropy, when the GL offers anisotropic
    // filtering and it is switched on.
    void set_anisotropy();
    void draw_quads(const FLOAT32 centre[3], const FLOAT32 rotation[3], FLOAT32 half_x, FLOAT32 half_y);
    // The seed: edges of the grab rectangle and a disc (seed_type 1 to 31, a
    // set of bits), or a bank slot's texture on a square (32 and above).
    void draw_seed();

    // --- rows
    INT32 bind_2d_dst = -1;
    bool verbose_grab = false;
    bool grab_to_tex = false;
    INT32 strobe = 1;
    INT32 size_x_p2 = 8, size_y_p2 = 8, size_x = 0, size_y = 0;
    FLOAT32 tex_size_u = 0, tex_size_v = 0;
    FLOAT32 pos_x = 0, pos_y = 0;
    bool grab_alpha = true, mipmap_generate = false, smooth = true;
    bool grab_to_image = false, grab_to_image_avoid_gpu_transfert = true;
    INT32 grab_to_image_size_x = 1, grab_to_image_size_y = 1;
    bool draw_on = false;  // the row "draw"
    FLOAT32 center_x = 0, center_y = 0, center_z = 0;
    INT32 draw_nb_x = 1, draw_nb_y = 1, draw_nb_z = 1;
    FLOAT32 draw_space = 1;
    FLOAT32 rotation_x = 0, rotation_y = 0, rotation_z = 0;
    FLOAT32 scale_x = 1, scale_y = 1, scale_z = 1, scale_factor = 1;
    INT32 seed_type = 0;
    FLOAT32 seed_depth = 1, seed_width = 0.1f;
    FLOAT32 seed_red = 1, seed_green = 1, seed_blue = 1, seed_grey = 1, seed_alpha = 1;

    // --- state
    INT32 strobe_count = 0;
    FLOAT32 scaled_x = 1, scaled_y = 1, scaled_z = 1;
    INT32 grab_w = 256, grab_h = 256;
    // The last grab: region origin, texture size, and whether it redefined.
    INT32 grab_x = 0, grab_y = 0, tex_w = 0, tex_h = 0;
    INT32 grab_nb = 0;
    bool redefined = false;
    INT32 quads_drawn = 0;
    // The texture corners of the last quads, in strip order.
    FLOAT32 quad_uv[8] = {0, 1, 0, 0, 1, 1, 1, 0};
    // Times the grab set the maximum anisotropy.
    INT32 anisotropy_set_nb = 0;
    // What the last seed drew: edges, disc vertices, textured squares.
    INT32 seed_edges = 0, seed_disc_vertices = 0, seed_squares = 0;
    // The primitive the last textured seed was drawn with.
    UINT32 seed_primitive = 0;
};
