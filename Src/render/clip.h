#pragma once
// c_clip: one user clip plane of a layer (plane 0 to 5, equation in double
// precision): switched on with its equation (Owner), off (none), or GL left
// alone (CURRENT). View thread only.
#include "object/obj_ui.h"

class c_clip : public c_obj_ui {
public:
    explicit c_clip(c_factory_base* factory = get_factory());
    ~c_clip() override;
    // Registry name "clip", label "Clip", extension "clip".
    static c_factory_base* get_factory();
    void param_bind() override;
    // Applies the node to GL and makes it cur.
    void update() override;
    // glDisable(GL_CLIP_PLANE0).
    static void disable_plane0();

    INT32 plane_index = 0;
    INT32 active = 0;  // 0 CURRENT, 1 none, 2 Owner
    double equation[4] = {0, 0, 0, 0};

    // The current clip node is the shared node record (render_node_ptrs of
    // the clip kind).
    static c_clip* cur();
    static void set_cur(c_clip* node);
};
