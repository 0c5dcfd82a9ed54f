#pragma once
// c_bdd_tex2d: the 2D text module ("bdd_tex2d", "Text 2D", sub menu
// "Geometry"): a text string written with the line fonts at an origin facing
// an axis, with one placement per character (its line-font pen position in
// the text plane, mapped into 3D and handed to the layer's deformer node),
// and the text generation of the text modules. View thread only; the
// factory and the table are built before main.
#include "base/o_str.h"
#include "bdd/bdd.h"

class c_bdd_tex2d : public c_bdd {
public:
    static constexpr INT32 PARAM_NB = 18;

    explicit c_bdd_tex2d(c_factory_base* factory = get_factory());
    ~c_bdd_tex2d() override;
    // The class's factory, built once on first use.
    static c_factory_base* get_factory();

    void param_attach() override;
    // The model's scale, the placements (deformed when the layer's deformer
    // node is active) and the text generation.
    void update() override;
    // The text, or with an active deformer node the per-character
    // placements; the crosses on draw_point. Nothing for an empty text.
    void draw() override;
    // Copies a string into the text; null or empty empties it.
    void set_text(const o_str* source);

    // A 2D input in the text plane of an axis (0 X, 1 Y, 2 Z) into 3D: the
    // plane's first component scale[0] x xy[0], its second scale[1] x
    // xy[1], both plus the origin's; the axis component the origin's.
    static void place(INT32 axe, const FLOAT32 origin[3], const FLOAT32 scale[3], const FLOAT32 xy[2],
                      FLOAT32 out[3]);
    // The undeformed placement of entry i (xyz), and the deformed one; null
    // outside 0 .. capacity - 1.
    const FLOAT32* placement(INT32 i) const;
    const FLOAT32* placement_deformed(INT32 i) const;

    // Values of the rows, in table order.
    FLOAT32 origin_x = 0;
    FLOAT32 origin_y = 0;
    FLOAT32 origin_z = 0;
    INT32 axe = 0;
    INT32 type = 0;
    INT32 font = 0;
    FLOAT32 align_horizontal = 0;
    FLOAT32 align_vertical = 0;
    FLOAT32 interline = 0;
    bool draw_point = false;
    bool generate_trig = false;
    INT32 generate_index = 0;
    // generating and generate_done show the process-wide flags
    // (text_generation.h).
    o_str text;

    // The last kind above "WUX_LINE" and its font slot (-1: none yet).
    INT32 applied_type = -1;
    INT32 applied_font = -1;
    // The current model's scale, copied at each update.
    FLOAT32 scale[3] = {1, 1, 1};
    // 6 x capacity floats: the undeformed points, then the 2D inputs (xy
    // pairs) overwritten by the deformed points. Entries: text length + 1.
    FLOAT32* placements = nullptr;
    INT32 capacity = 0;
    // The deformer node deformed the placements at the last update.
    bool deformed = false;

private:
    void placement_begin(const FLOAT32* at);
};
