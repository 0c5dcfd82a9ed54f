#pragma once
// c_bdd_tuio: the TUIO input module. It keeps the cursors of the TUIO
// clients ("/tuio/2Dcur" from the network hub), draws the layer's
// instances at them and can paint them into an image of the 2D image bank
// ("TUIO Image") for other modules. View thread only.
#include <vector>

#include "base/types.h"
#include "bdd/bdd_multiple.h"
#include "bdd/multitouch/touch_osc.h"
#include "image/img_hold.h"

class c_img_2d;

// One TUIO 2D cursor: its id, its position after the input transform, and
// the velocity and motion acceleration of its last "set" message.
struct st_tuio_cursor {
    INT32 id = 0;
    FLOAT32 x = 0, y = 0;
    FLOAT32 xspeed = 0, yspeed = 0;
    FLOAT32 accel = 0;
};

class c_bdd_tuio : public c_bdd_multiple {
public:
    explicit c_bdd_tuio(c_factory_base* factory = get_factory());
    ~c_bdd_tuio() override;
    // Registry name "bdd_tuio", label "TUIO", sub menu "Multitouch", under
    // "bdd_multiple".
    static c_factory_base* get_factory();
    static constexpr INT32 PARAM_NB = 30;
    void param_attach() override;

    // Bank image, clear each frame, input, silent-frame drop, point_nb.
    void update() override;
    void osc_process_message(const osc_message_view* message) override;
    void osc_dispatch(const touch_osc_message& message);
    void osc_receive_tuio_2Dcur(const touch_osc_message& message);
    // One copy of the layer's multiple node at each cursor.
    void draw_multiple() override;
    // update_image when image_update is on.
    void draw_single() override;
    // (Re)makes the image at the asked size and format and paints the
    // cursors into channel 0.
    void update_image();
    // The 2D texture slot image_bind_out bound and given storage of the
    // image's size, channel count and type (a pixel format), without data;
    // nothing before the texture tables exist.
    void texture_storage(INT32 format);
    // Sets that channel of the pixel under (x, y) (0..1) to 1; nothing
    // outside the image.
    void plot_cursor(FLOAT32 x, FLOAT32 y, INT32 channel);
    INT32 get_point_nb() override { return (INT32)cursors.size(); }

    std::vector<st_tuio_cursor> cursors;  // arrival order, one per id
    c_img_hold<c_img_2d> image;          // the bank's, held from the update
    INT32 image_width = 0, image_height = 0;
    UINT32 silent_frame_nb = 0;
    bool image_cleared = false;

    // --- parameters
    bool verbose = false;
    bool image_update = true;
    bool image_clear = true;
    INT32 image_bind_dst = -1;
    INT32 image_bind_out = -1;
    INT32 image_size_x = 512, image_size_y = 512;
    INT32 image_channel_nb = 2;
    INT32 image_channel_type = 0;
    FLOAT32 center_x = 0, center_y = 0, center_z = 0;
    INT32 point_nb = 0;
    bool tuio_in = true;
    INT32 tuio_in_verbose = 0;
    bool tuio_in_skip_alive = false;
    bool tuio_in_clear_each_frame = false;
    INT32 tuio_in_silent_frame_max_nb = 32;
    bool tuio_in_flip_x = false, tuio_in_flip_y = false;
    FLOAT32 tuio_in_scale_x = 1, tuio_in_scale_y = 1, tuio_in_offset_x = 0, tuio_in_offset_y = 0;
    INT32 tuio_in_blk_received_nb = 0;
};
