#pragma once
// c_bdd_mocap: the motion-capture modules and their 128 channels: entry
// k - 1 of the channel table is the module registered on channel k, or null.
// The module's frame data comes later; a module starts unloaded with no node.
// View thread only.
#include "bdd/bdd_multiple.h"

class c_bdd_mocap : public c_bdd_multiple {
public:
    static constexpr INT32 CHANNEL_NB = 128;

    explicit c_bdd_mocap(c_factory_base* factory = get_factory());
    ~c_bdd_mocap() override;
    // Registry name "bdd_mocap", label "Motion Capture", extension "mocap",
    // sub menu "Point", under "bdd_multiple".
    static c_factory_base* get_factory();

    // Registers the module on channel 1 .. 128 (false outside); a channel
    // holds one module, the last registered.
    bool set_channel(INT32 channel);
    // The module on channel 1 .. 128; null outside or when none is.
    static c_bdd_mocap* get_channel(INT32 channel);
    // The position of element n (1-based) into xyz; false when the module
    // holds no such element.
    bool get_point_cur(INT32 n, FLOAT32* xyz) const;
    // The three orientation vectors of element n (1-based); all zero when
    // the module holds no data, no orientation data or no such element.
    void get_point_axes(FLOAT32* x, FLOAT32* y, FLOAT32* z, INT32 n) const;

    // Along the take, s wrapping into 0 .. 1 (element n 1-based, outside 1 ..
    // node_nb the first): its point, its point with the unit tangent, and
    // (s, y, z) moved across the tangent. False (nothing written) without
    // data.
    bool get_point_s(FLOAT32* out, INT32 n, FLOAT32 s) const;
    bool get_point_tangent_s(FLOAT32* point, FLOAT32* tangent, INT32 n, FLOAT32 s) const;
    bool coor_to_world(FLOAT32* out, INT32 n, const FLOAT32* s_y_z) const;
    // The path length element n (clamped into 1 .. node_nb) has covered up
    // to the current frame; 0 without data.
    FLOAT32 get_covered_len(INT32 n) const;

    bool loaded = false;
    INT32 node_nb = 0;
    INT32 channel = 0;

    static c_bdd_mocap* channels[CHANNEL_NB];
    static c_bdd_mocap* cur;
    // The one that was current when the user-interface layer was updated.
    static c_bdd_mocap* ui;
};
