#pragma once
// c_bdd_tube: the old tube module ("bdd_tube", "Old Tube", sub menu "Old"):
// its factory, its 25-row parameter table and the members its rows bind. Its
// update and draw come with the module's own code. View thread only; the
// factory and the table are built before main.
#include "base/o_str.h"
#include "bdd/bdd.h"

class c_img_2d;

class c_bdd_tube : public c_bdd {
public:
    static constexpr INT32 PARAM_NB = 25;

    explicit c_bdd_tube(c_factory_base* factory = get_factory());
    ~c_bdd_tube() override;
    // The class's factory, built once on first use.
    static c_factory_base* get_factory();

    void param_attach() override;
    // Until the module's own code lands it computes nothing.
    void update() override {}

    // Reads the image into the height-map image and keeps its name in
    // Height_map; false (the image and the name left as they were) when it
    // can't be read.
    bool height_map_load(C_PCHAR name);
    // The height-map image, none until one is loaded; the module owns it.
    c_img_2d* height_map_image = nullptr;

    // Values of the rows, in table order.
    FLOAT32 Time_Factor = 0;
    FLOAT32 Phase_increment = 0;
    bool Tube_flat = false;
    FLOAT32 Rayon_angle = 0;
    bool Rayon_Height = false;
    FLOAT32 Rayon = 0;
    FLOAT32 Rayon_variation = 0;
    FLOAT32 Rayon_Time_Freq = 0;
    FLOAT32 Rayon_Space_Freq = 0;
    FLOAT32 Rayon_Shape = 0;
    FLOAT32 Rayon_Shape_Time_influence = 0;
    bool Rayon_small_perturbation = false;
    FLOAT32 Length = 0;
    INT32 Lego_Nb = 0;
    INT32 Section_Modulo = 0;
    INT32 Section_Nb = 0;
    FLOAT32 Section_Rot = 0;
    FLOAT32 Map_U_Nb = 0;
    FLOAT32 Map_V_Nb = 0;
    FLOAT32 Map_U_speed = 0;
    FLOAT32 Map_V_speed = 0;
    bool Map_Animate_Texture = false;
    INT32 Map_U_Sub = 0;
    INT32 Map_V_Sub = 0;
    o_str Height_map;
};
