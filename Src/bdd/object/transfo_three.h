#pragma once
// c_transfo_three: the motion-capture transformation. A frame built from
// three points (start, stop, third), each given by its coordinates or by a
// node of a motion-capture channel, multiplies the GL model-view matrix: the
// origin on the segment from start to stop, one axis along the segment or a
// node's own orientation, the other two from a fixed direction, the third
// point or the node. View thread only.
#include "bdd/transfo.h"

class c_transfo_three : public c_transfo {
public:
    static constexpr INT32 PARAM_NB = 23;
    // Kinds of frame (the `type` row).
    enum : INT32 {
        Rotation_at_start,
        Rotation_at_stop,
        Rotation_at_third,
        Segment_normal_x,
        Segment_normal_y,
        Segment_normal_z,
        Segment_normal_third,
        Segment_center_to_third,
    };
    // Scalings (the `scale` row).
    enum : INT32 { Scale_none, Scale_uniform, Scale_axial, Scale_by_axe };

    explicit c_transfo_three(c_factory_base* factory = get_factory());
    ~c_transfo_three() override;
    // Registry name "transfo_three", label "Transformation Mocap", extension
    // "transfo_three", under "transfo".
    static c_factory_base* get_factory();

    void param_bind() override;
    // Builds `matrix` from the three points; always sets to_apply.
    void compute() override;
    // glMultMatrixf with `matrix`, the GL layer's matrix copy multiplied too.
    void apply() override;

    INT32 type = 0;
    INT32 axe = 0;
    INT32 scale = Scale_uniform;
    FLOAT32 inter = 0;
    INT32 start_channel = 0, start_node = 0;
    INT32 stop_channel = 0, stop_node = 0;
    INT32 third_channel = 0, third_node = 0;
    FLOAT32 start[3] = {0, 0, 0};
    FLOAT32 stop[3] = {0, 0, 0};
    FLOAT32 third[3] = {0, 0, 0};
    // Column-major; columns 0 .. 2 the axes, column 3 the origin.
    FLOAT32 matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};
