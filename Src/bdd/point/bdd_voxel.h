#pragma once
// c_bdd_voxel: the voxel module ("bdd_voxel", "Voxel", sub menu "Point"). A
// cubic grid of cells with six colour buffers, painted by shapes (segments,
// cubes, balls, cylinder and sphere shells, slabs) and by named buffer
// operations; beside it, points gathered in vertical lines with a colour per
// buffer and two display flags; eight colour slots and eight colour-map
// slots. Scripts drive it; it draws its painted cells and its points.
// View thread only.
#include <vector>

#include "bdd/bdd_multiple.h"

class c_img_2d;

// A named operation on up to three buffers with up to sixteen numbers.
struct voxel_operation {
    C_PCHAR name = "";
    INT32 buffer_nb = 0;  // N, 0 to 3
    INT32 buffers[3] = {0, 0, 0};  // numbered from 1
    INT32 number_nb = 0;  // 0 to 16
    FLOAT32 numbers[16] = {};
    C_PCHAR error = "";  // why the module refused it
};

class c_bdd_voxel : public c_bdd_multiple {
public:
    static constexpr INT32 BUFFER_NB = 6;
    static constexpr INT32 COLOR_NB = 8;
    static constexpr INT32 GRID_SIZE = 32;  // cells along each axis

    explicit c_bdd_voxel(c_factory_base* factory = get_factory());
    ~c_bdd_voxel() override;
    static c_factory_base* get_factory();
    void param_bind() override;

    // One point of a vertical line.
    struct voxel_point {
        INT32 line_count = 0;  // the line's point count, on its first point only
        FLOAT32 x = 0, y = 0, z = 0;
        INT32 value = 0;
        INT32 above = 0;  // points above it in its line
        UINT8 buffer_colour = 0, module_colour = 0;
        FLOAT32 colour[BUFFER_NB][4] = {};
    };
    // One colour-map slot: an image of the 2D bank and four numbers.
    struct colour_map {
        c_img_2d* image = nullptr;
        FLOAT32 abcd[4] = {0, 0, 0, 0};
    };

    // ------------------------------------------------ shapes (module coordinates)
    void render_segment(const FLOAT32* p1, const FLOAT32* p2, FLOAT32 diameter, FLOAT32 hardness);
    void render_cube(const FLOAT32* center, FLOAT32 size, FLOAT32 hardness);
    void render_boule(const FLOAT32* center, FLOAT32 diameter, FLOAT32 hardness);
    void render_cylinder_y(const FLOAT32* center, FLOAT32 diameter, FLOAT32 width, FLOAT32 solid_width);
    void render_sphere(const FLOAT32* center, FLOAT32 diameter, FLOAT32 width, FLOAT32 solid_width);
    void render_plane_axe(INT32 axis, FLOAT32 a, FLOAT32 b);
    // Runs the named operation; false with op.error set when refused.
    bool do_operation(voxel_operation& op);

    // ------------------------------------------------ lines, colours
    void add_point_line_y(const FLOAT32* start, FLOAT32 dy, INT32 n, INT32 value);
    // Sets both flags on every point of line index (from 0); prints "no
    // line y with index %d." for an index outside the lines.
    void set_line_y(INT32 index, bool buffer_colour, bool module_colour);
    // Colour slot 0 to 7; others write nothing and are reported.
    void set_color(INT32 slot, const FLOAT32* rgba) override;
    using c_bdd::set_color_map;
    void set_color_map(INT32 slot, INT32 image, FLOAT32 a, FLOAT32 b, FLOAT32 c, FLOAT32 d);
    // The colour a point is drawn with.
    void point_colour(const voxel_point& p, FLOAT32 out[4]) const;

    void draw_single() override;
    INT32 get_point_nb() override { return (INT32)points.size(); }
    FLOAT32* get_point_pt(INT32 index) override;

    // Cell colour of a buffer (0 .. 5), null outside the grid.
    FLOAT32* cell(INT32 buffer, INT32 i, INT32 j, INT32 k);

    std::vector<voxel_point> points;
    std::vector<INT32> lines;  // first point of each line
    INT32 buffer_cur = 0;      // 0 .. 5
    bool colour_swap = false;  // set while a render paints with exchanged colours
    FLOAT32 colours[COLOR_NB][4] = {{1, 1, 1, 1}, {0, 0, 0, 0}, {1, 0, 0, 1}, {0, 1, 0, 1},
                                    {0, 0, 1, 1}, {1, 1, 0, 1}, {0, 1, 1, 1}, {1, 0, 1, 1}};
    colour_map maps[COLOR_NB];
    bool colour_map_on = false;
    FLOAT32 box_min[3] = {0, 0, 0}, box_max[3] = {0, 0, 0};  // of the points
    // Module coordinates to grid cells: cell = (p - offset) * scale.
    FLOAT32 offset[3] = {-1, -1, -1};
    FLOAT32 scale[3] = {GRID_SIZE / 2.f, GRID_SIZE / 2.f, GRID_SIZE / 2.f};
    std::vector<FLOAT32> buffers[BUFFER_NB];  // RGBA per cell, made on first paint

private:
    bool grid_ready();
    // Paints cell (i, j, k) of the current buffer at a shape's relative
    // distance t (0 centre .. 1 edge) with the solid part up to hardness.
    void paint(INT32 i, INT32 j, INT32 k, FLOAT32 t, FLOAT32 hardness);
    void to_grid(const FLOAT32* p, FLOAT32 out[3]) const;
};
