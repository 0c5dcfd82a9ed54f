#pragma once
// c_bdd_terrain: the terrain module ("bdd_terrain", "Terrain", sub menu
// "Procedural"): a fractal height field on a square grid of (2^order + 1)^2
// vertices by midpoint displacement with successive random additions,
// reproducible from its seed; coloured by height against a sea level, the
// part below it bent into a rippled water surface; drawn as strips between
// neighbouring rows. With show_random it shows instead a 2D histogram of
// the chosen random generator. Each stage of its update runs only when its
// inputs changed. View thread only; the factory and the table are built
// before main.
#include "bdd/bdd.h"
#include "math/rand.h"

// One vertex of the grid (40 bytes).
struct terrain_vertex {
    FLOAT32 position[3];  // x, y as filled; z the displayed height
    FLOAT32 normal[3];
    FLOAT32 color[3];
    FLOAT32 height;       // the generated height
};
static_assert(sizeof(terrain_vertex) == 40, "ten floats a vertex");

class c_bdd_terrain : public c_bdd {
public:
    static constexpr INT32 PARAM_NB = 17;
    // Ripples of the water: centres and wave numbers; the water colour.
    static constexpr FLOAT32 RIPPLE_A_X = 0, RIPPLE_A_Y = -8, RIPPLE_A_K = 35.325f;
    static constexpr FLOAT32 RIPPLE_B_X = -8, RIPPLE_B_Y = -8, RIPPLE_B_K = 19.625f;
    static constexpr FLOAT32 WATER_COLOR[3] = {0, 0.4f, 0.55f};

    explicit c_bdd_terrain(c_factory_base* factory = get_factory());
    ~c_bdd_terrain() override;
    // The class's factory, built once on first use.
    static c_factory_base* get_factory();
    // Whether the overlay's curve switch is on: the draw then adds the plot
    // of the shaping curves. The user interface sets it at start.
    static bool (*curve_overlay)();

    void param_attach() override;
    void update() override;
    void draw() override;
    // A new grid when order differs from the one allocated.
    void alloc() override;
    void dealloc() override {}
    // The side x side vertices as a point set, column by column.
    INT32 get_point_nb() override;
    FLOAT32* get_point_pt(INT32 index) override;

    // Sizes the grid from order (2 to the power order cells a side, the
    // shift taken modulo 32) with (n + 1) x (n + 2) vertex records, one spare
    // row; order 0 does nothing. An order whose vertex count does not fit
    // 32 bits, or whose memory can't be had, is refused with an error line
    // and leaves an empty grid (nothing filled or drawn); the same order is
    // not tried again until another one is asked for.
    void size_grid(INT32 order_wanted);
    // Positions over the model sizes around the centre, flat at the centre.
    void terrain_fill();
    // The fractal generation from the generator as it stands.
    void make_terre();
    // 10 n^2 bumps at positions drawn from the generator.
    void add_random_bumps();
    // Displayed heights and colours from the heights and the sea level.
    void make_color();
    // Normals from the neighbouring positions.
    void make_normal();
    // A new generator of the kind (0 linear, 1 gauss slick, 2 gauss, 3 max,
    // 4 flip, 5 exp), at state 8.
    void set_rand_kind(INT32 kind);
    // The lowest and highest height of the grid.
    void get_min_max(FLOAT32* low, FLOAT32* high) const;
    // The ripple factor of a water height at (x, y).
    static FLOAT32 wave_height(FLOAT32 z, FLOAT32 x, FLOAT32 y);
    // Vertex (row r, column c); rows run along x, columns along y.
    terrain_vertex& at(INT32 r, INT32 c) { return vertices[r * side + c]; }
    bool is_empty() const { return vertices == nullptr || side <= 0; }

    // Values of the rows, in table order.
    FLOAT32 center_x = 0;
    FLOAT32 center_y = 0;
    FLOAT32 center_z = 0;
    INT32 order = 0;
    INT32 rand_kind = 0;
    FLOAT32 fractal_dim_min = 0;
    FLOAT32 fractal_dim_max = 0;
    FLOAT32 fractal_dim_freq = 0;
    FLOAT32 sea_level = 0;
    bool addition = false;
    bool show_random = false;
    INT32 seed = 0;
    FLOAT32 progression = 0;
    bool draw_color = false;

    INT32 grid_size = 0;     // n, cells a side
    INT32 side = 0;          // n + 1, vertices a side
    INT32 alloc_order = 0;   // the order the block was allocated for
    INT32 refused_order = 0; // the last order refused (0: none)
    INT32 edge_nb = 0;       // the coarse draw step: 2n after sizing, the last stage's cell after a generation
    terrain_vertex* vertices = nullptr;  // (n + 1) x (n + 2) records; none until sized
    INT32 record_nb = 0;     // records in the block
    INT32 needs_build = 1;   // regenerate
    bool normals_done = false;
    bool colors_done = false;
    FLOAT32 height_min = 0, height_max = 0;
    INT32 rand_in_use = -1;  // kind of the generator made; -1: none yet
    c_rand* rand = nullptr;  // the current generator, one of the six below

private:
    FLOAT32 size[3] = {1, 1, 1};  // the model node's effective sizes
    // Saved copies that the update compares.
    FLOAT32 saved_center[3] = {0, 0, 0};
    FLOAT32 saved_size[3] = {0, 0, 0};
    bool saved_show_random = false, saved_addition = false;
    INT32 saved_seed = 0;
    FLOAT32 saved_dim_min = 0, saved_dim_max = 0, saved_dim_freq = 0, saved_progression = 0;
    FLOAT32 saved_sea_level = 0;
    // The generators; rand points at the one in use.
    c_rand_lin rand_lin;
    c_rand_gauss_slick rand_slick{8, 0.5f, 0.5f};
    c_rand_gauss rand_gauss;
    c_rand_max rand_max;
    c_rand_flip rand_flip;
    c_rand_exp rand_exp;
    // The generator's next value as a unit float, and centred on 0.
    FLOAT32 draw_unit();
    FLOAT32 draw_centred() { return draw_unit() - 0.5f; }
    void set_rand_state(UINT32 state);
};
