#pragma once
// c_bdd_img_mediapipe: the image module that hands its 8-bit source image,
// once a frame, to the MediaPipe holistic tracking of the trackers' device,
// counts the frames it accepts and refuses, and shows the gestures of both
// arms and hands. It draws nothing and writes no image. The device is
// reached through bdd_img_mediapipe_service, which the device folder sets
// at start. View thread only.
#include "base/o_str.h"
#include "bdd/image/bdd_img.h"

// Set by the device folder at start; while a member is null the module does
// nothing.
struct bdd_img_mediapipe_services {
    // True while the MediaPipe tracker exists and is active and the holistic
    // model is loaded.
    bool (*ready)() = nullptr;
    // The library's frame detection over pixels as stored: non-zero when the
    // frame was processed; result is a 16-byte block.
    INT32 (*detect_frame)(INT32 width, INT32 height, void* pixels, void* result) = nullptr;
};
extern bdd_img_mediapipe_services bdd_img_mediapipe_service;

class c_bdd_img_mediapipe : public c_bdd_img {
public:
    explicit c_bdd_img_mediapipe(c_factory_base* factory = get_factory());
    ~c_bdd_img_mediapipe() override;
    // "bdd_img_mediapipe" ("Mediapipe Tracking", sub menu "Image").
    static c_factory_base* get_factory();
    static const c_param_def* param_table();
    static constexpr INT32 PARAM_NB = 37;

    void update() override { do_process(); }
    void draw() override {}
    void param_bind() override;
    bool get_class_flag() override { return true; }

    void do_process();
    // The texts of the gesture codes ("" for a code without one).
    static C_PCHAR arm_name(INT32 code);
    static C_PCHAR hand_name(INT32 code);

    INT32 dst_bind = -1;
    bool dst_clear = true;
    bool draw_in_texture = false;
    INT32 frame_detection = 0;
    INT32 frame_detection_no = 0;
    o_str arm_left, arm_right, hand_left, hand_right;
};
