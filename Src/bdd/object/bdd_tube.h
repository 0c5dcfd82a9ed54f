#pragma once
// c_bdd_tube: the old tube module ("bdd_tube", "Old Tube", sub menu "Old"):
// a straight tube along z made of 2D sections (rings or flat profiles) whose
// radius and shape breathe with time and along the tube, optionally carved
// by a height-map image, drawn as strips between consecutive sections with
// an animated texture atlas. View thread only; the factory and the table
// are built before main.
#include <vector>

#include "base/o_str.h"
#include "bdd/bdd.h"

class c_img_2d;

// One section: n points (n + 1 stored, the last closing a closed profile).
struct st_tube_section2d {
    INT32 n = 0;
    INT32 serial = 0;  // from the module's counter, never repeated
    bool closed = false;
    FLOAT32 center[3] = {0, 0, 0};
    FLOAT32* points = nullptr;   // (2n + 3) x 3 floats: n + 1 source points, then the deformed ones
    FLOAT32* drawn = nullptr;    // the source or the deformed points
    FLOAT32* normals = nullptr;  // (n + 1) x 3 floats
};
// One strip: two consecutive sections and the z distance between them.
struct st_tube_strip {
    INT32 first = 0, second = 0;
    FLOAT32 dz = 0;
};

class c_bdd_tube : public c_bdd {
public:
    static constexpr INT32 PARAM_NB = 25;

    explicit c_bdd_tube(c_factory_base* factory = get_factory());
    ~c_bdd_tube() override;
    // The class's factory, built once on first use.
    static c_factory_base* get_factory();

    void param_attach() override;
    // Time, reallocation on a count change, the sections built again,
    // deformed, given normals, and the texture state of the frame.
    void update() override;
    void draw() override;
    // The height map named in Height_map read again.
    INT32 load_do_after(C_PCHAR fname) override;
    // Lego_Nb + 1 sections of Section_Nb points and Lego_Nb strips, when
    // none exist.
    void alloc() override;
    void dealloc() override;
    // Every section generated again along z.
    void build_sections();
    // The normals of section k with its partner (the next section; the last
    // one looks back at the previous).
    void section_normals(INT32 k);

    // Reads the image into the height-map image and keeps its name in
    // Height_map, then the sections are made and built again; false (the
    // image, the name and the sections left as they were) when it can't be
    // read.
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

    // State.
    FLOAT32 time = 0;
    FLOAT32 phase = 0;
    INT32 strip_nb_alloc = 0, point_nb_alloc = 0;
    INT32 section_counter = 0;
    std::vector<st_tube_strip> strips;
    std::vector<st_tube_section2d> sections;
    FLOAT32 t_cur = 0, t_step = 0, t_start = 0;
    FLOAT32 s_cur = 0, s_step = 0, s_start = 0, s_end = 0;
    INT32 cell = 0;  // atlas cell counter
    bool normals_dirty = true;

private:
    void section_generate(st_tube_section2d& section);
    void draw_strip(const st_tube_strip& strip, bool vertex_normals, bool normals, bool uv, UINT32 primitive);
};
