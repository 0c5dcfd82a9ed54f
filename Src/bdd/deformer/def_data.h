#pragma once
// c_def_data ("def_data"): displaces points by a frame of values from a live
// sound input. Once a frame update reads the spectrum bands or the wave
// samples of a channel, scales, thresholds and filters them, keeps them in a
// ring of the last 128 frames, combines them with older frames (average,
// maximum, decaying maximum, interpolation between key frames) and reshapes
// them with gain and bias. apply lays the frame along axe_src and adds the
// sample under each point to its axe_dst coordinate; with lissajou two
// streams move the two other axes. The ring and result frames hold
// sample_nb values, zero-filled, made again when it changes (the second
// stream's only while lissajou reads it). update on the
// view thread; apply on any thread over disjoint ranges.
#include <vector>

#include "bdd/deformer/deformer.h"
#include "object/obj_link.h"

class c_snd_input;

class c_def_data : public c_deformer {
public:
    static constexpr INT32 PARAM_NB = 30;
    static constexpr INT32 RING_NB = 128;
    explicit c_def_data(c_factory_base* factory = get_factory());
    static c_factory_base* get_factory();
    // The frame of the first stream (and of the second in lissajou mode
    // without the fake), the counter advanced, ready.
    void update() override;
    void param_attach() override;
    void apply(const FLOAT32* src, FLOAT32* dst, INT32 count) override;

    // The frames sized to sample_nb (zero-filled when it changed); those of
    // the second stream only while lissajou reads it (no fake). Frames that
    // can not be had leave frame_nb 0 (a line): the points are copied.
    void size_frames();
    // The ring slot of this frame for a stream.
    FLOAT32* frame_slot(INT32 stream);
    // One stream's frame: read from the input of the channel, then
    // processed; nothing when there is no driver or no such input.
    void acquire_frame(INT32 stream, INT32 channel);
    // Scale, threshold, filter, combine and shape of the slot of this frame
    // into the stream's result.
    void process_frame(INT32 stream);
    // The rows data_src and lissajou_channel linked to the inputs that carry
    // the two channels now (again when an input changed: the driver remakes
    // its analysis objects).
    void follow_inputs(bool always);

    INT32 data_src = 3, channel = 1, sample_nb = 512, axe_src = 0, axe_dst = 1;
    FLOAT32 scale = 1, strenght = 0, offset = 1;
    INT32 abs_clamp = 0;
    FLOAT32 abs_clamp_value = 0;
    INT32 data_filter = 0;
    FLOAT32 data_filter_value = 0;
    INT32 sound_process = 0, interval = 1, strobe = 0;
    FLOAT32 shape_gain = 0.5f, shape_bias = 0.5f;
    bool force_zero = false, abs = false, lissajou = false;
    INT32 lissajou_channel = 2;
    bool lissajou_fake = false;
    FLOAT32 lissajou_src_factor = 0;
    INT32 lissajou_fake_interval = 128;
    FLOAT32 origin[3] = {0, 0, 0};

    // Frames of frame_nb values: ring[s] holds RING_NB of them.
    INT32 frame_nb = 0;
    std::vector<FLOAT32> ring[2];
    std::vector<FLOAT32> result[2];
    INT32 counter = 0;
    INT32 key_prev = 0, key_last = 0;
    c_obj_link<c_snd_input> linked[2];  // the inputs the two rows name (null once gone)
};
