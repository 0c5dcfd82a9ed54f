#pragma once
// c_bdd_text: the 3D text module ("bdd_text", "Text 3D", sub menu
// "Geometry"): one text string written in a layer's scene with a line font,
// an outline font through FTGL or a distance-field font, laid out, placed at
// an origin facing an axis, its laid-out size reported, its text replaceable
// by a text generation. View thread only; the factory and the table are
// built before main.
#include <map>

#include "base/o_str.h"
#include "bdd/bdd.h"

class c_ftfont;
class c_sdf_text;
class FTSimpleLayout;

class c_bdd_text : public c_bdd {
public:
    static constexpr INT32 PARAM_NB = 37;

    explicit c_bdd_text(c_factory_base* factory = get_factory());
    ~c_bdd_text() override;
    // The class's factory, built once on first use.
    static c_factory_base* get_factory();

    void param_attach() override;
    // Font set-up, layout, the reported size and the text generation.
    void update() override;
    // The text at the origin, facing the axis (nothing for an empty text).
    void draw() override;
    // Frees the wide text and every distance-field text object.
    void dealloc() override;
    // The font set-up for a kind: 9 the distance-field text object of
    // buffer_id and its font, 2 .. 8 the outline-font cache entry of the
    // kind (kept when the cache gives none).
    void set_font(INT32 kind);

    // The line length and spacing handed to an outline font's layout for
    // the applied values: face_size x line_lenght x face_dpi / 256, and
    // interline x ascender / line height.
    static FLOAT32 layout_line_length(INT32 size, INT32 dpi, FLOAT32 length);
    // Lines of the text: line feeds plus one, 0 for an empty text (cached
    // in the text's line count until the text changes).
    INT32 text_lines();

    // Values of the rows, in table order.
    FLOAT32 origin_x = 0;
    FLOAT32 origin_y = 0;
    FLOAT32 origin_z = 0;
    INT32 axe = 0;
    INT32 type = 0;
    INT32 font = 0;
    o_str font_name;
    INT32 font_char_count = 0;
    INT32 buffer_id = 0;
    INT32 alignment = 0;
    INT32 alignment_vertical = 0;
    INT32 text_justification = 0;
    FLOAT32 interline = 0;
    FLOAT32 line_lenght = 0;
    FLOAT32 depth = 0;
    FLOAT32 outset = 0;
    bool render_front = false;
    bool render_side = false;
    bool render_back = false;
    bool use_display_list = false;
    INT32 face_size = 0;
    INT32 face_dpi = 0;
    FLOAT32 displacement_x = 0;
    FLOAT32 displacement_y = 0;
    FLOAT32 displacement_z = 0;
    bool draw_bbox = false;
    FLOAT32 width = 0;
    FLOAT32 height = 0;
    bool generate_trig = false;
    INT32 generate_index = 0;
    // generating and generate_done show the process-wide flags
    // (text_generation.h).
    o_str text;

    // What the font set-up and the layout last used (-42: not yet).
    INT32 applied_type = -42;
    INT32 applied_font = -42;
    INT32 applied_face_size = -42;
    INT32 applied_face_dpi = -42;
    INT32 applied_buffer_id = -42;
    INT32 applied_alignment = -42;
    FLOAT32 applied_line_length = -42.0f;
    FLOAT32 applied_interline = -42.0f;
    FLOAT32 applied_depth = -42.0f;
    FLOAT32 applied_outset = -1211651456.0f;
    // The outline-font entry changed: the layout settings go again.
    bool refresh = false;
    // Parts of extruded text: bit 1 front, 2 back, 4 side.
    INT32 render_mask = 0;
    // The outline-font cache entry in use (owned by the cache) and its layout.
    c_ftfont* font_entry = nullptr;
    FTSimpleLayout* layout = nullptr;
    // The text in FTGL's wide characters, grown, never shrunk.
    wchar_t* wide = nullptr;
    INT32 wide_capacity = 0;
    // The laid-out outline text's box and the pen position it was laid at.
    double bbox_lower[3] = {0, 0, 0};
    double bbox_upper[3] = {0, 0, 0};
    double displacement[3] = {0, 0, 0};
    // The update's scale factor times the current model's scale.
    FLOAT32 draw_scale[3] = {1, 1, 1};
    // Distance-field text objects by buffer id (owned), and the current one.
    std::map<INT32, c_sdf_text*> sdf_texts;
    c_sdf_text* sdf_cur = nullptr;

private:
    void update_sdf();
    void update_ftgl();
    void draw_ftgl();
    void draw_bbox_lines(FLOAT32 v);
    bool wide_from_text();
    void sdf_texts_free();
};
