#pragma once
// c_bdd_null: the null marker module ("bdd_null", "Null", sub menu "Helper"):
// its factory, its 9-row parameter table and the members its rows bind; a
// point set of one point drawn as a labelled cross; and draw_marker, shared
// with the line module. View thread only; the factory and the table are
// built before main.
#include "base/o_str.h"
#include "bdd/bdd_multiple.h"

class c_bdd_null : public c_bdd_multiple {
public:
    static constexpr INT32 PARAM_NB = 9;

    explicit c_bdd_null(c_factory_base* factory = get_factory());
    ~c_bdd_null() override;
    // The class's factory, built once on first use.
    static c_factory_base* get_factory();

    void param_attach() override;
    // Copies the current model node's sizes into scale.
    void update() override;
    // One marker at the origin: a cross sized by scale, with its label.
    void draw_single() override;
    // One copy of the multiple node at the origin.
    void draw_multiple() override;
    // One point, the origin, whatever the index.
    INT32 get_point_nb() override { return 1; }
    FLOAT32* get_point_pt(INT32 index) override;

    // Values of the rows, in table order.
    FLOAT32 origin[3] = {0, 0, 0};  // origin_x, origin_y, origin_z
    INT32 dim = 0;
    INT32 draw_text = 0;
    o_str text;

    FLOAT32 scale[3] = {1, 1, 1};  // the model node's sizes at the last update
};

// Label modes of draw_marker.
enum marker_label : INT32 { MARKER_NO = 0, MARKER_X, MARKER_Y, MARKER_Z, MARKER_BILLBOARD };

// A marker at a point of the current matrix: a cross of length 1 scaled by
// size (three axes, or two across the model node's axis), and unless mode
// is MARKER_NO a label (the text, "Null" when empty) one tenth of the size
// per text unit, facing +X, +Y, +Z or the eye. The matrix (GL and shadow)
// is left as found.
void draw_marker(const FLOAT32* point, const FLOAT32* size, bool three_axes, INT32 mode, const o_str& text);
// The label's two turns (in turns) about +Y and +Z for a direction d from
// the eye to the marker.
void marker_billboard_turns(const FLOAT32* d, FLOAT32* yaw, FLOAT32* pitch);
