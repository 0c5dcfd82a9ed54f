#pragma once
// c_bdd_multiple: the base of the modules drawn either once (draw_single)
// or as copies of the layer's multiple node placed on their points
// (draw_multiple), chosen by the node's "render" mode; the display-list ring
// into which a module compiles the node's instance shape. The operations of
// the multiple node itself are reached through bdd_multiple_service, set at
// start by the module tree. View thread only.
#include "bdd/bdd.h"

// The grid state a module gives the multiple node before drawing copies.
struct bdd_multiple_grid {
    INT32 nb_u = 1, nb_v = 1, nb_w = 1;
    FLOAT32 step_u = 1, step_v = 1, step_w = 1;
    INT32 nb = 1;
};
// n copies in a row: nb_u n, step 1/(n-1) (1 below 2), nb n-1 (1 below 3).
bdd_multiple_grid bdd_multiple_grid_row(INT32 n);
// A u x v x w grid: steps 1/(count-1) (1 below 2), nb u*v*w-1 (1 below 3).
bdd_multiple_grid bdd_multiple_grid_uvw(INT32 u, INT32 v, INT32 w);
// The two unit vectors across a direction d that an oriented copy takes,
// made against the node's up axis (Y when its axis is 1, else Z):
// b = d x up, a = b x d, each normalised. A d with no part off the up axis
// takes the fixed pair (0, 0, 1), (1, 0, 0) for Y, (1, 0, 0), (0, 1, 0) for Z.
void bdd_multiple_frame_across(const FLOAT32 d[3], INT32 axis, FLOAT32 a[3], FLOAT32 b[3]);

// The most copies one draw of a module's copy loops makes: as many as the
// points a grid may hold (c_bdd_uv::POINT_NB_MAX), so that copies drawn
// through a layer's multiple node are bounded as the grids' points are.
constexpr INT64 BDD_COPIES_MAX = INT32_MAX / 12;
// True when `copies` (counted in floating point: a product of counts of up
// to 2^31 each fits no integer) is at most BDD_COPIES_MAX; otherwise the
// line "<caller>() N <what> are more than the 178956970 points a grid may
// hold: nothing drawn" and false.
bool bdd_copies_fit(FLOAT64 copies, C_PCHAR caller, C_PCHAR what);

// "render" of the multiple node.
constexpr INT32 BDD_MULTIPLE_REGULAR = 0;
constexpr INT32 BDD_MULTIPLE_MULTIPLE = 1;
constexpr INT32 BDD_MULTIPLE_BOTH = 2;

// The multiple node of the layer being drawn, as the module bases use it.
// Null entries: no node.
// The "alignment" of a multiple node that turns each copy toward the eye.
constexpr INT32 MULTIPLE_ALIGN_BILLBOARD = 4;

struct bdd_multiple_services {
    // The current multiple node; null when none.
    void* (*node)() = nullptr;
    INT32 (*render)(void* node) = nullptr;
    // Prepares the per-instance functions; true when copies can be drawn.
    bool (*prepare)(void* node) = nullptr;
    // Restores the render context saved by prepare.
    void (*restore)(void* node) = nullptr;
    // Sets nb_u, nb_v, nb_w, the steps and nb.
    void (*set_grid)(void* node, const bdd_multiple_grid& grid) = nullptr;
    // One copy at the point: the point and sizes become the current
    // instance, the colour comes from the node's image when it colours so,
    // then the per-instance draw (at the origin when "Translation" is "No").
    void (*draw_instance)(void* node, const FLOAT32* point) = nullptr;
    // The same copy with the given sizes in place of the node's own.
    void (*draw_instance_sized)(void* node, const FLOAT32* point, const FLOAT32* sizes) = nullptr;
    // One oriented copy at the point with the sizes and the three vectors.
    void (*draw_aligned)(void* node, const FLOAT32* point, const FLOAT32* sizes, const FLOAT32* a1,
                         const FLOAT32* a2, const FLOAT32* a3) = nullptr;
    // The node's sizes and axis ("axe"); whether it orients copies.
    void (*sizes)(void* node, FLOAT32* sizes, INT32* axis) = nullptr;
    // Has the node derive its axes, effective sizes and images from its
    // rows, as its update does when it draws copies.
    void (*prepare_node)(void* node) = nullptr;
    bool (*orients)(void* node) = nullptr;
    // The node's "alignment" (0 "World", 1 "Normal", 2 "Normal_using_z",
    // 3 "Normal_with_offset", MULTIPLE_ALIGN_BILLBOARD "Billboard", ...).
    INT32 (*alignment)(void* node) = nullptr;
    // After a copy: the instance index advances (wrapping between the
    // node's first and last), `index` grows; index_v too when asked.
    void (*next)(void* node, bool along_v) = nullptr;
    // After a row of copies: index_u grows, index_v back to 0; index_w set.
    void (*next_row)(void* node) = nullptr;
    // Along a polyline's points (a line, a curve's control points): after a
    // copy the instance number advances (wrapping between the node's first
    // and last), `index` and index_u grow; after each polyline of the
    // range index_v grows and index_u is back to 0.
    void (*next_point)(void* node) = nullptr;
    void (*next_polyline)(void* node) = nullptr;
    void (*set_index_w)(void* node, INT32 w) = nullptr;
    // The node's current row: index_u = row, index_v back to 0, and the
    // copy index at the row's start (row x row_length).
    void (*set_row)(void* node, INT32 row, INT32 row_length) = nullptr;
    // Picks the instance of an id: its number first + (id - first) modulo
    // the node's cycle (first .. last), made non-negative, and its index the id.
    void (*select_instance)(void* node, INT32 id) = nullptr;
    // Draws the node's instance shape at a point and index (compiled into a
    // display list).
    void (*instance_at)(void* node, const FLOAT32* point, INT32 index) = nullptr;
    // Draws the node's instance shape at the origin with the given sizes
    // and axis (compiled into a display list).
    void (*instance_sized)(void* node, const FLOAT32* sizes, INT32 axis) = nullptr;
    // The current material table's selection (two ints, -1 none), kept
    // around a compilation and reset after random colours.
    void (*material_selection)(INT32* front, INT32* back) = nullptr;
    void (*material_select)(INT32 front, INT32 back) = nullptr;
    // The preference multiple_draw_allow (copies may be drawn).
    bool (*draw_allow)() = nullptr;
    // The instance shape may go into a display list: the GL preference
    // list_in_multiple_allow and a mode of a fixed shape (FACE_CROSS ..
    // AXE). Without it a module draws each instance itself.
    bool (*list_drawable)() = nullptr;
};
extern bdd_multiple_services bdd_multiple_service;

// The texture-animation step of copies and rows: when the current
// animation node runs per copy, its phase advances by its step and the
// frame of the phase plus the frame offset is bound. View thread.
struct bdd_tex_anim_step {
    // The frame offset added by texture-animated drawing (draw_frame).
    static INT32 frame_offset;
    // Whether the current animation node runs per copy.
    static bool active();
    // Binds the frame of the node's phase + value (no advance).
    static void bind_at(FLOAT32 value);
    // The frame of the node's phase + value (no advance) made the bound 2D
    // texture, its bank image read and uploaded first when it is not on
    // the texture as it is; nothing without a node.
    static void load_and_bind_at(FLOAT32 value);
    // A frame's bank image read when listed but not read yet, uploaded when
    // changed, and its texture bound (only bound while the program has no
    // bank).
    static void load_and_bind(INT32 frame);
    // Advances the phase by the node's step, then binds its frame.
    static void advance_and_bind();
    // Advances the phase by the node's step: the frame of the new phase
    // plus the frame offset (-1, nothing advanced, without a node).
    static INT32 advance();
};

class c_bdd_multiple : public c_bdd {
public:
    explicit c_bdd_multiple(c_factory_base* factory);
    ~c_bdd_multiple() override;
    // The abstract category factory "bdd_multiple" ("Bdd Multiple", under
    // "bdd"), built on first use.
    static c_factory_base* get_factory();

    // Compiles the node's instance shape for the point and index into the
    // next ring list and records it in the module; nothing while the ring
    // is not reserved.
    static void make_display_list(c_bdd_multiple* module, const FLOAT32* point, INT32 index);
    // The same for one copy of the given sizes and axis at the origin.
    static void make_display_list_sized(c_bdd_multiple* module, const FLOAT32* sizes, INT32 axis);

    // Regular: draw_single; Multiple: the copies; Both: the module once,
    // then the copies.
    void draw() override;
    // One copy of the node's instance per module point.
    virtual void draw_multiple();
    virtual void draw_single();
    // draw with a texture-animation frame offset (the caller prepares the
    // node around all frames).
    virtual void draw_frame(INT32 offset);

    // Hands every waiting OSC packet of the hub whose address begins with
    // the text (ASCII case ignored; a bundle by its first message) to
    // osc_process_message, a bundle message by message, and gives each back;
    // the number of packets taken.
    INT32 osc_pull(C_PCHAR address) { return osc_receive_all(this, address); }

    UINT32 display_list = 0;  // the ring list compiled last for this module
    // Calls of the base draw_single (a module that does not draw itself yet):
    // the first one is reported, the later ones only counted.
    INT32 draw_single_base_calls = 0;

protected:
    // The copies of draw_multiple at count points (xyz each).
    void draw_copies(const FLOAT32* points, INT32 count);
};
