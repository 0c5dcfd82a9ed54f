#pragma once
// c_bdd_face: the rotated faces module ("bdd_face", "Faces rotated", sub menu
// "Old"): its factory, its 43-row parameter table and the members its rows
// bind. Its update and draw come with the module's own code. View thread
// only; the factory and the table are built before main.
#include "bdd/bdd_multiple.h"

class c_bdd_face : public c_bdd_multiple {
public:
    static constexpr INT32 PARAM_NB = 43;

    explicit c_bdd_face(c_factory_base* factory = get_factory());
    ~c_bdd_face() override;
    // The class's factory, built once on first use.
    static c_factory_base* get_factory();

    void param_attach() override;
    // Until the module's own code lands it computes nothing and draws
    // nothing.
    void update() override {}
    void draw_single() override {}

    // Values of the rows, in table order.
    FLOAT32 center_x = 0;
    FLOAT32 center_y = 0;
    FLOAT32 center_z = 0;
    INT32 bdd_dimension = 0;
    INT32 bdd_nb_u = 0;
    INT32 bdd_nb_v = 0;
    INT32 bdd_nb_axe = 0;
    INT32 lock_u = 0;
    INT32 lock_v = 0;
    INT32 lock_axe = 0;
    FLOAT32 space_u = 0;
    FLOAT32 space_v = 0;
    FLOAT32 space_axe = 0;
    INT32 face_axe = 0;
    bool face_image_ratio = false;
    FLOAT32 face_size_u = 0;
    FLOAT32 face_size_v = 0;
    FLOAT32 face_size_axe = 0;
    FLOAT32 face_size_factor = 0;
    FLOAT32 face_offset_u = 0;
    FLOAT32 face_offset_v = 0;
    FLOAT32 face_offset_axe = 0;
    FLOAT32 face_offset_factor = 0;
    FLOAT32 rotation_speed_x = 0;
    FLOAT32 rotation_speed_y = 0;
    FLOAT32 rotation_speed_z = 0;
    FLOAT32 rotation_speed_factor = 0;
    FLOAT32 rotation_origin_x = 0;
    FLOAT32 rotation_origin_y = 0;
    FLOAT32 rotation_origin_z = 0;
    FLOAT32 rotation_offset_x = 0;
    FLOAT32 rotation_offset_y = 0;
    FLOAT32 rotation_offset_z = 0;
    FLOAT32 tex_offset_u = 0;
    FLOAT32 tex_offset_v = 0;
    FLOAT32 tex_offset_axe = 0;
    FLOAT32 tex_offset_factor = 0;
};
