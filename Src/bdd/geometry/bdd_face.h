#pragma once
// c_bdd_face: the rotated faces module ("bdd_face", "Faces rotated", sub menu
// "Old"): its factory, its 43-row parameter table and the members its rows
// bind; copies of the multiple node's shape laid out in a line, a grid or a
// block, each turning about its place. View thread only; the factory and
// the table are built before main.
#include "bdd/bdd_multiple.h"

class c_bdd_face : public c_bdd_multiple {
public:
    static constexpr INT32 PARAM_NB = 43;

    explicit c_bdd_face(c_factory_base* factory = get_factory());
    ~c_bdd_face() override;
    // The class's factory, built once on first use.
    static c_factory_base* get_factory();

    void param_attach() override;
    // Effective face size, offset, per-face rotation step and the spans
    // along u, v and axe from the model node's sizes and the lock modes.
    void update() override;
    // Nothing: the faces are drawn only through an active multiple node.
    void draw_single() override {}
    // The single face, or the line, grid or block of faces, each a copy of
    // the node's shape turning about its position.
    void draw_multiple() override;
    void alloc() override {}
    void dealloc() override {}

    // Position of face i of n over a span (n = 1: -span / 2, or 0 when
    // centred).
    static FLOAT32 position_at(INT32 i, INT32 n, FLOAT32 span, bool centre_single);

    INT32 u_axis = 2, v_axis = 1;           // the face's two in-plane axes
    FLOAT32 eff_size[3] = {1, 1, 1};        // along u, v, axe
    FLOAT32 offset[3] = {0, 0, 0};          // x, y, z
    FLOAT32 span[3] = {0, 0, 0};            // along u, v, axe
    FLOAT32 rotation_step[3] = {0, 0, 0};   // x, y, z, turns
    FLOAT32 tex_scale[3] = {0, 0, 0};       // along u, v, axe
    FLOAT32 corner_normals[4][3] = {};      // the single face's face normal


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

private:
    // One face at p (line, grid, block) with the current angles.
    void draw_face(FLOAT32* p, const INT32* dirs, bool block, const FLOAT32* angle);
    void draw_single_face();
};
