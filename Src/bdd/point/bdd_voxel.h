#pragma once
// c_bdd_voxel: the voxel module ("bdd_voxel", "Voxel", sub menu "Point"), a
// volumetric light display. Vertical lines of points (the LEDs), each point
// carrying six colour buffers; shapes, noise fields and a projected image
// are painted into the target buffer, named operations combine buffers.
// Every frame each point is drawn as a small cube or sphere in its display
// colour; on request the points are written into an RGB image of the 2D bank,
// one column per line and one pixel per point. Eight colours and eight
// colour maps feed the painting. View thread only.
#include "base/o_str.h"
#include "bdd/bdd_multiple.h"
#include "image/img_hold.h"
#include "object/obj.h"

class c_img_2d;

// One point of the display, in its line's order.
struct st_voxel_point {
    INT32 line_nb;        // on a line's first point its point count; 0 on the others
    FLOAT32 x, y, z;      // module coordinates
    INT32 image_x;        // the line's value: the point's image column
    INT32 image_y;        // points of the line - 1 - index in the line (last point: row 0)
    UINT8 on;             // 1 when added; 0 shows black
    UINT8 forced;         // 0 when added; 1 shows the force colour
    FLOAT32 buffers[6][4];  // colour buffers 0 .. 5, red, green, blue, alpha
};

// A named operation on up to three buffers, filled by the caller.
struct st_voxel_operation {
    o_str name;
    INT32 buffer_nb = 0;           // buffers given, 0 to 3
    INT32 buffers[3] = {0, 0, 0};  // counted from 1
    INT32 number_nb = 0;           // numbers given
    FLOAT32 numbers[16] = {};      // those not given are 0
    C_PCHAR message = "";          // why it failed
};

// One colour map: an image of the 2D bank (not owned) read along u.
class c_color_map : public c_obj {
public:
    c_color_map() = default;
    ~c_color_map() override = default;
    // No image, offsets 0, scales 1.
    void reset();
    void set_image(c_img_2d* img);
    void set(FLOAT32 uo, FLOAT32 vo, FLOAT32 us, FLOAT32 vs);

    c_img_hold<c_img_2d> image;  // held until the next set_image
    FLOAT32 u_offset = 0, v_offset = 0, u_scale = 1, v_scale = 1;
};

class c_bdd_voxel : public c_bdd_multiple {
public:
    static constexpr INT32 BUFFER_NB = 6;
    static constexpr INT32 COLOR_NB = 8;
    static constexpr INT32 PARAM_NB = 59;
    // The largest side of the output image ("image_size_x", "image_size_y").
    static constexpr INT32 IMAGE_SIZE_MAX = 1048576;

    explicit c_bdd_voxel(c_factory_base* factory = get_factory());
    ~c_bdd_voxel() override;
    static c_factory_base* get_factory();
    void param_attach() override;

    // ------------------------------------------------ frame
    // Output image, save trigger, derived colours, scale and box region.
    void update() override;
    void dealloc() override;
    void draw_single() override;
    void draw_multiple() override;

    // ------------------------------------------------ points and lines
    // Appends one vertical line of count points from p, y growing by step;
    // nothing for a count of 0 or less, above IMAGE_SIZE_MAX (printed) or
    // when a buffer can't grow.
    void add_point_line_y(const FLOAT32* p, FLOAT32 step, INT32 count, INT32 value);
    // Both flags on every point of one line (from 0); a bad index prints
    // "no line y with index %d." and changes nothing.
    void set_line_y(INT32 line, bool on, bool forced);
    // One point with cleared buffers, on, of no line and outside every
    // image; the caller ensures the capacity (false, nothing added, when it
    // is full).
    bool add_point(const FLOAT32* p);
    // Counts and bounds to 0; memory and capacities kept.
    void erase_points() override;
    INT32 get_point_nb() override { return point_nb; }
    FLOAT32* get_point_pt(INT32 index) override;

    // ------------------------------------------------ output image
    // The image of the bank slot of the layer being updated, sized and
    // formatted; null when the bank can't give one.
    c_img_2d* get_img();
    // The output image when it is valid, else null.
    c_img_2d* get_valid_img();
    // The points' colours into the output image (nothing without a valid one).
    void compute_image();
    // The colour a point shows (box region, force, buffer, black).
    void point_color(const st_voxel_point& p, FLOAT32 out[4]) const;

    // ------------------------------------------------ painting (painting coordinates)
    void render_boule(const FLOAT32* center, FLOAT32 diameter, FLOAT32 hardness);
    void render_cube(const FLOAT32* center, FLOAT32 size, FLOAT32 hardness);
    void render_segment(const FLOAT32* p1, const FLOAT32* p2, FLOAT32 diameter, FLOAT32 hardness);
    void render_cylinder_y(const FLOAT32* center, FLOAT32 diameter, FLOAT32 width, FLOAT32 core_width);
    void render_sphere(const FLOAT32* center, FLOAT32 diameter, FLOAT32 width, FLOAT32 core_width);
    // A slab across axis 0 .. 2 graded from colour 0 at a to colour 1 at b;
    // another axis prints a line and paints nothing.
    void render_plane_axe(INT32 axis, FLOAT32 a, FLOAT32 b);
    void noise_2d(const FLOAT32* offset3, const FLOAT32* scale3, FLOAT32 base, FLOAT32 amplitude,
                  FLOAT32 thickness, bool band);
    void noise_3d(const FLOAT32* offset3, const FLOAT32* scale3);
    void render_texture(INT32 map_number, FLOAT32 curvature, FLOAT32 distance, FLOAT32 thickness,
                        FLOAT32 hardness);
    // Target buffer 0, colours not swapped.
    void begin_render();
    void end_render() {}

    // ------------------------------------------------ buffer operations
    // Runs the named operation; false with op.message set when it fails.
    bool do_operation(st_voxel_operation& op);
    static void clamp_buffer_index(INT32* a, INT32* b = nullptr, INT32* c = nullptr);

    // ------------------------------------------------ colours and colour maps
    // Colour at index (clamped to 0 .. 7).
    void set_color(INT32 index, const FLOAT32* rgba) override;
    // Used colour i = colour indices[i] (clamped to 0 .. 7) for the first
    // count entries (1 when count <= 0, at most 8).
    void use_color(const INT32* indices, INT32 count) override;
    void set_color_map(INT32 slot, INT32 image, FLOAT32 u_offset, FLOAT32 v_offset, FLOAT32 u_scale,
                       FLOAT32 v_scale) override;
    void use_color_map(const INT32* indices, INT32 count) override;

    // ------------------------------------------------ state
    st_voxel_point* points = nullptr;  // owned, point_capacity records
    INT32* line_starts = nullptr;      // owned, line_capacity entries
    INT32 buffer_target = 0;           // 0 .. 5: painted and shown
    bool box_active = false;           // box_force or box_disable (update)
    bool box_force = false, box_disable = false;
    FLOAT32 box_min[3] = {0, 0, 0}, box_max[3] = {0, 0, 0};  // the region (update)
    FLOAT32 box_center[3] = {0, 0, 0}, box_range[3] = {1, 1, 1};
    bool box_inverse = false;
    FLOAT32 scale[3] = {1, 1, 1};  // scale params x scale_factor (update)
    FLOAT32 scale_param[3] = {1, 1, 1}, scale_factor = 1, offset[3] = {0, 0, 0};
    bool image_save_trig = false, image_compute_use_alpha = true, image_compute = false;
    FLOAT32 display_color[4] = {0, 0, 0, 1};  // of the point being drawn
    c_img_hold<c_img_2d> image_out;           // the bank's, held from the update
    bool color_map_on = false;
    bool colors_swapped = false;  // used colours 0 and 1 exchanged (render_plane_axe)
    c_color_map color_maps[COLOR_NB];
    c_color_map* color_maps_used[COLOR_NB] = {};
    FLOAT32 render_color_factor[4] = {1, 1, 1, 1};  // (update)
    FLOAT32 factor_param[5] = {1, 1, 1, 1, 1};      // red, green, blue, alpha, grey
    FLOAT32 render_color_offset[4] = {0, 0, 0, 1};  // (update)
    FLOAT32 offset_param[5] = {0, 0, 0, 1, 0};      // red, green, blue, alpha, grey
    FLOAT32 force_color[3] = {1, 1, 1};             // (update)
    FLOAT32 force_param[4] = {1, 1, 1, 1};          // red, green, blue, grey
    FLOAT32 colors[COLOR_NB][4] = {};
    FLOAT32* colors_used[COLOR_NB] = {};
    FLOAT32 image_color_clear[4] = {0, 0, 0, 1};  // opaque black until "image_color_clear"
    INT32 point_capacity = 0, point_nb = 0, line_nb = 0, line_capacity = 0;
    FLOAT32 led_size = 1;
    bool led_as_sphere = false;
    INT32 led_arc_segment_nb = 3, blend_mode = 3;
    INT32 image_size[2] = {4, 4};
    FLOAT32 color_base_param[5] = {0, 0, 0, 1, 0};  // red, green, blue, alpha, grey
    FLOAT32 color_base[4] = {0, 0, 0, 0};           // (update)
    FLOAT32 color_base_complement[4] = {0, 0, 0, 0};
    FLOAT32 bounds[6] = {0, 0, 0, 0, 0, 0};  // min x, y, z, max x, y, z
    INT32 image_cached_frame = -42;          // the frame the image was last made for; none yet

private:
    void reset_state();
    // Grows a buffer to hold `need` records; false (old block, counts and
    // capacity kept) when it can't.
    bool grow_points(INT32 need);
    bool grow_lines(INT32 need);
    void extend_bounds(const FLOAT32* p);
    // Painting: a point of a line, the colour at weight w, the blend.
    void to_module(const FLOAT32* p, FLOAT32 out[3]) const;
    void weight_color(FLOAT32 w, FLOAT32 out[4]) const;
    void paint(st_voxel_point& p, FLOAT32 w);
    void paint_color(st_voxel_point& p, const FLOAT32* colour);
    // The display colour of a point (base, complement, colour modifier).
    void make_display_color(const st_voxel_point& p);
    bool line_range(INT32 line, INT32* first, INT32* count) const;
};
