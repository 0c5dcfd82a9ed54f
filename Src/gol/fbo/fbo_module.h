#pragma once
// c_fbo: the frame-buffer-object module. A layers group that renders into
// its own frame buffer object instead of the window calls fbo::update and,
// when the module is drawable, c_fbo::draw (which binds the frame buffer)
// and the clear-screen child's update and draw; its layers then draw into
// it. The module owns one GL frame buffer with up to eight colour
// attachments, each a slot of the 2D texture table (so every output is also
// an image of the 2D bank "Texture Binds"), an optional depth attachment (a
// bank texture or a render buffer) and an optional stencil render buffer.
// Rendering into it ends with fbo::leave (gol/fbo/fbo_readback.h), run by the
// next binder. View thread only, with the GL context current.
#include "base/o_str.h"
#include "base/types.h"
#include "gol/core/fbo.h"
#include "object/obj_ui.h"

class c_frame_buffer_object;
class c_render_buffer;

// One colour attachment: its parameters, then what the last attach used.
struct fbo_attachment {
    // Parameters.
    bool active = false;
    INT32 bind_2d_asked = 0;  // bank slot; -1 the bank's current slot
    INT32 bind_2d_used = 0;   // output
    bool define_format = false;
    INT32 channel_nb = 3;
    INT32 channel_type = 0;   // 0 "int8", 1 "int16", 2 "fp16", 3 "fp32"
    bool mipmap_generate = false;
    INT32 minification = 0;   // 0 "Def", 1 .. 6 the GL filters
    INT32 magnification = 0;  // 0 "Def", 1 "Nearest", 2 "Linear"
    bool on_cpu = false;
    bool on_cpu_use_pbo = false;

    // State.
    INT32 slot = -1;  // the bank slot attached
    bool active_prev = false;
    bool mipmap_prev = false;
    INT32 channel_nb_used = 0;        // none
    INT32 channel_type_used = 8;      // PIXEL_TYPE::UNKNOWN
    INT32 pixel_format_used = 50;     // qvk::UNKNOWN
    double memory_mb = 0;
    INT32 pbo[2] = {-1, -1};          // pool slots of the read-back pair
    INT32 pbo_last = 0;               // the one filled last
    bool pbo_filled[2] = {false, false};  // a read has been started into it
};

// The render viewport record that c_fbo::draw writes.
struct fbo_viewport_rec {
    INT32 x = 0;
    INT32 y = 0;
    INT32 width = 0;
    INT32 height = 0;
    bool usable = false;
};

class c_fbo : public c_obj_ui {
public:
    explicit c_fbo(c_factory_base* factory = get_factory());
    ~c_fbo() override;
    // Registry name "fbo", label "Frame buffer Object", extension "fbo".
    static c_factory_base* get_factory();

    static constexpr INT32 ATTACHMENT_NB = GOL::FBO_COLOR_ATTACHMENT_LIMIT;
    static constexpr INT32 PARAM_NB = 132;
    // Rows per colour attachment and the row of attachment 1's group title.
    static constexpr INT32 ATTACHMENT_ROWS = 13;
    static constexpr INT32 ATTACHMENT_FIRST_ROW = 27;

    void update() override;
    void draw() override;
    void param_bind() override;
    void param_attach() override;
    INT32 save_do_after(C_PCHAR fname) override;
    INT32 load_do_after(C_PCHAR fname) override;
    // Kept while it saves its clear-screen file, which is read back only
    // beside it.
    bool save_when_empty() override;

    // Appends "WxH " then "k-Cxtype " for each active attached index.
    void describe(o_str& text) const;
    // The description into the "TEK..." comment and each attachment
    // group's comment ("4xint8" while active, empty otherwise).
    void refresh_comments();
    // The clear-screen child's update then draw, when the module is active.
    void clear();
    // Detaches every colour point up to the maximum, depth and stencil;
    // deletes the render buffers (their memory shares taken out).
    void release_attachments();
    // True when the attachments must be built again; computes the size.
    bool change_test();
    // What the frame buffer holds as last attached: its colour attachments,
    // a depth buffer, a stencil buffer (its own, or the depth formats 3 and
    // 4 that carry stencil bits). None while it is not valid.
    INT32 color_attachment_nb() const { return valid ? attached_nb : 0; }
    bool has_depth_buffer() const { return valid && depth_use_prev; }
    bool has_stencil_buffer() const { return valid && (stencil_use_prev || (depth_use_prev && depth_format_prev >= 3)); }

    // Parameters.
    INT32 id = 0;
    bool valid = false;
    bool define_size_format = true;
    bool size_from_previous = false;
    INT32 size_asked_x = 256;
    INT32 size_asked_y = 256;
    INT32 channel_nb = 3;
    INT32 channel_type = 0;
    bool bgr = false;
    bool depth_use = false;
    bool depth_as_texture = false;
    INT32 depth_bind_2d_asked = 0;
    INT32 depth_bind_2d_used = 0;
    INT32 depth_format = 1;
    bool depth_on_cpu = false;
    bool depth_on_cpu_use_pbo = false;
    INT32 size_x = 0;  // size in use
    INT32 size_y = 0;
    bool attach = false;
    bool verbose = true;
    bool stencil_use = false;
    INT32 stencil_format = 2;
    fbo_attachment attachments[ATTACHMENT_NB];

    // State.
    bool drawable = false;
    INT32 size_computed_x = 0;
    INT32 size_computed_y = 0;
    bool bgr_prev = false;
    bool depth_use_prev = false;
    bool depth_as_texture_prev = false;
    INT32 depth_format_prev = -1;
    bool stencil_use_prev = false;
    INT32 stencil_format_prev = -1;
    bool define_size_format_prev = false;
    INT32 depth_slot_used = -1;
    UINT32 depth_point = 0;
    c_frame_buffer_object* frame_buffer = nullptr;
    c_render_buffer* depth_buffer = nullptr;
    c_render_buffer* stencil_buffer = nullptr;
    double depth_mb = 0;
    double stencil_mb = 0;
    INT32 depth_pbo[2] = {-1, -1};
    INT32 depth_pbo_last = 0;
    bool depth_pbo_filled[2] = {false, false};
    INT32 attached[ATTACHMENT_NB] = {};
    INT32 attached_nb = 0;
    INT32 last_attached = -1;
    UINT32 first_point = 0;
    c_obj_ui* clear_screen = nullptr;

    // The process-wide current module (its frame buffer is bound for
    // drawing) and the last one left; cleared when that module goes.
    static c_fbo* current;
    static c_fbo* previous;

    // The clear-screen module class, given by the GL modules; while it is
    // null a module has no clear-screen child.
    static c_factory_base* (*clear_screen_factory)();
    // The render viewport record, and what makes it the current viewport
    // (set by the viewport owner; null: only the record is written).
    static fbo_viewport_rec viewport;
    static void (*viewport_make_current)(const fbo_viewport_rec& record);

    // The depth table by depth_format (0 .. 4): pixel format, component
    // type of the texture definition, attachment point.
    static INT32 depth_pixel_format(INT32 format);
    static INT32 depth_component_type(INT32 format);
    static UINT32 depth_attachment_point(INT32 format);
    // GL_STENCIL_INDEX1/4/8/16 and the bits of stencil_format (0 .. 3).
    static UINT32 stencil_internal_format(INT32 format);
    static INT32 stencil_bits(INT32 format);
    // The GL filter of a minification choice (1 .. 6) or magnification
    // choice (1, 2); 0 for "Def" or a choice outside the list.
    static UINT32 filter_of_choice(INT32 choice);
    // The smallest power of two not below the value (1 for 0 or less).
    static INT32 power_of_two_above(INT32 value);

    // The attachment index of a colour parameter row, for tests and tools.
    static INT32 attachment_row(INT32 attachment, INT32 row_in_block);
};

namespace fbo {

// Prepares the module's frame buffer; sets its drawable flag.
void update(c_fbo* module);
// Builds the attachments (only while frame buffers can be used).
void attach(c_fbo* module);
// True while frame buffers can be used (fbo_can AND fbo_allow).
bool usable();

}  // namespace fbo
