#pragma once
// c_bumblebee: the settings of one Bumblebee stereo camera of the Censys 3D
// kind (images delivered, exposure, shutter, gain, stereo quality, the
// foreground segmentor), an object of the tree with its own file extension
// "bumblebee". It talks to no device. View thread only.
#include "base/types.h"
#include "object/obj_ui.h"

class c_bumblebee;

// The camera's capture stand-in: nothing calls it or reads it.
class c_capture_bumblebee {
public:
    explicit c_capture_bumblebee(c_bumblebee* o) : owner(o) {}
    virtual ~c_capture_bumblebee() = default;
    virtual INT32 open() { return 0; }
    virtual void close() {}
    c_bumblebee* owner;
    INT32 state = 0;
    INT32 index = -1;
};

class c_bumblebee : public c_obj_ui {
public:
    static constexpr INT32 PARAM_NB = 23;
    explicit c_bumblebee(c_factory_base* factory = get_factory());
    ~c_bumblebee() override;
    // Registry name, label "Bumblebee", extension "bumblebee".
    static c_factory_base* get_factory();
    void param_bind() override;
    void param_attach() override;

    virtual INT32 get_grabber_frame_rate() { return grabber_frame_rate; }
    virtual bool get_camera_property_dialog() { return camera_property_dialog; }
    virtual bool get_camera_gain_auto() { return camera_gain_auto; }
    virtual bool get_camera_shutter_auto() { return camera_shutter_auto; }
    virtual bool get_camera_exposure_auto() { return camera_exposure_auto; }
    virtual INT32 get_camera_gain() { return camera_gain; }
    virtual INT32 get_camera_shutter() { return camera_shutter; }
    virtual INT32 get_camera_exposure() { return camera_exposure; }
    virtual INT32 get_segmentor_edge_mask() { return segmentor_edge_mask; }
    virtual FLOAT32 get_segmentor_delta_disparity() { return segmentor_delta_disparity; }
    virtual INT32 get_segmentor_stereo_mask() { return segmentor_stereo_mask; }
    virtual INT32 get_segmentor_segmentation_value() { return segmentor_segmentation_value; }
    virtual FLOAT32 get_segmentor_texture_validation_threshold() { return segmentor_texture_validation_threshold; }
    virtual FLOAT32 get_segmentor_uniqueness_validation_threshold()
    {
        return segmentor_uniqueness_validation_threshold;
    }
    virtual INT32 get_stereo_quality() { return stereo_quality; }
    virtual bool get_sub_pixel_interpolation() { return sub_pixel_interpolation; }

    c_capture_bumblebee capture{this};
    INT32 image_type = 0, image_2_type = 0, image_2_bind = 0, image_3_type = 0, image_3_bind = 0;
    INT32 serial_number = 0, camera_id = 0, grabber_frame_rate = 0;
    bool camera_property_dialog = false, camera_gain_auto = false, camera_shutter_auto = false,
         camera_exposure_auto = false;
    INT32 camera_gain = 0, camera_shutter = 0, camera_exposure = 0;
    FLOAT32 segmentor_delta_disparity = 0;
    INT32 segmentor_edge_mask = 0, segmentor_stereo_mask = 0, segmentor_segmentation_value = 0;
    FLOAT32 segmentor_texture_validation_threshold = 0, segmentor_uniqueness_validation_threshold = 0;
    INT32 stereo_quality = 0;
    bool sub_pixel_interpolation = false;
};
