#pragma once
// c_control_key: a control key set of a curve editor, an object of the tree
// ("control_key", "Control Key"). A one-dimensional keyframe curve: keys in
// ascending order of phase, each with three values (u, v, axe) and the kind
// of the segment that starts at it (constant, linear, sine ease or
// Catmull-Rom). An outside phase goes through the phase mapping, an optional
// loop over a phase range, then the segment's interpolation and the output
// mapping. The keys live in a text file beside the set's parameter file.
// View thread only.
#include <memory>
#include <string>
#include <vector>

#include "base/o_str.h"
#include "base/types.h"
#include "object/obj_ui.h"
#include "object/param.h"

// The kind of the segment that starts at a key.
enum key_type : INT32 {
    KEY_CONTROL = 0,  // the set's control_type applies
    KEY_CONST = 1,
    KEY_LINEAR = 2,
    KEY_SINUS = 3,
    KEY_CATMULL = 4,
    KEY_CATMULL_TEST = 5,  // evaluated and drawn as Catmull
};

class c_key {
public:
    virtual ~c_key() = default;
    FLOAT32 phase = 0;
    FLOAT32 pos_u = 0, pos_v = 0, pos_axe = 0;
    INT32 after = KEY_CONTROL;
    bool include = true;
    FLOAT32 value(INT32 column) const { return column <= 0 ? pos_u : column == 1 ? pos_v : pos_axe; }
};

class c_control_key : public c_obj_ui {
public:
    static constexpr INT32 PARAM_NB = 27;
    // The key file's status codes.
    static constexpr INT32 ERR_KEY_OPEN = 1029, ERR_KEY_READ = 1031;

    explicit c_control_key(c_factory_base* factory = get_factory());
    ~c_control_key() override;
    // Registry name "control_key", label "Control Key", extension
    // "control_key", under "obj_ui".
    static c_factory_base* get_factory();
    // Draw colour, sort, key count and current key.
    void update() override;
    void param_attach() override;
    // The key file beside the parameter file (key_file_name).
    INT32 load_do_after(C_PCHAR fname) override;
    INT32 save_do_after(C_PCHAR fname) override;
    // A set's parameter file is written even when every row holds its
    // default, so that each set beside a curve editor has its file.
    bool save_when_empty() override { return true; }
    // The key file of a parameter file: its extension becomes
    // "control_key_data" (a leading "." or ".." does not count); "" when
    // the name does not fit 271 characters.
    static std::string key_file_name(C_PCHAR fname);

    // ------------------------------------------------------------ values
    // The value at an outside phase (column clamped to 0 .. 2): before the
    // first key, past the last and with fewer than two keys, the first
    // key's stored value; else offset + factor x the curve's value.
    FLOAT32 get_value(FLOAT32 x, INT32 column);
    // (pos_u, pos_v) at an outside phase, without range test or output mapping.
    void get_value_2d(FLOAT32 x, FLOAT32* u, FLOAT32* v);
    // At a position already mapped.
    FLOAT32 eval(FLOAT32 x, INT32 column);
    void eval_2d(FLOAT32 x, FLOAT32* u, FLOAT32* v);
    // One segment's kind at t (Const, Linear, Sinus; Catmull needs eval):
    // its value of one column, or the pair (pos_u, pos_v) between two keys.
    // Another kind gives 0, (0, 0).
    static FLOAT32 eval_segment(INT32 kind, FLOAT32 a, FLOAT32 b, FLOAT32 t);
    static void eval_segment_2d(INT32 kind, const c_key& left, const c_key& right, FLOAT32 t, FLOAT32* u, FLOAT32* v);
    // 1-based segment of x (at least two keys), with or without the
    // remembered segment.
    INT32 find_segment(FLOAT32 x);
    INT32 find_segment_no_hint(FLOAT32 x);
    // The kind of the segment starting at key index left (0-based).
    INT32 get_key_type(INT32 left);
    FLOAT32 wrap_phase(FLOAT32 x) const;
    bool is_in_range(FLOAT32 x) const;
    // Advances a phase at variable speed: pos_u of a segment's end key is
    // the time it takes. True when it stopped on a key or found no segment.
    bool step_variable(FLOAT32& phase, FLOAT32 step) const;
    FLOAT32 key_phase_before(FLOAT32 x);
    FLOAT32 key_phase_after(FLOAT32 x);

    // ------------------------------------------------------------ keys
    c_key* insert_key(FLOAT32 x);
    c_key* insert_key_at_cursor() { return insert_key(cursor); }
    c_key* push_key();
    void delete_current_key();
    void clear_keys();
    void sort_keys();
    void next_key();
    void previous_key();
    void set_current_index(INT32 i);
    void set_current_key(c_key* k);
    void update_current_index() { set_current_key(current); }
    INT32 index_of_key(const c_key* k) const;
    c_key* key_at(INT32 i) const;
    FLOAT32 key_phase_at(INT32 i) const;
    FLOAT32 get_current_value(INT32 column) const;
    void set_current_value(FLOAT32 value, INT32 column);
    FLOAT32 get_current_phase() const { return current ? current->phase : 0.f; }
    void set_current_phase(FLOAT32 x);
    void get_current_uv(FLOAT32* u, FLOAT32* v) const;
    // Delete, Left, Right, Insert without modifier; true when consumed.
    bool do_key(INT32 key, bool special, INT32 flags);
    // Clears the loop and the mappings and gives every row its default.
    void reset_mapping();

    std::vector<std::unique_ptr<c_key>> keys;
    INT32 hint = 0;
    INT32 key_id = 1;
    c_key* current = nullptr;
    bool dirty = false;
    bool loop = false;
    FLOAT32 phase_start = 0, phase_stop = 0;
    FLOAT32 phase_factor = 0, phase_offset = 0;
    FLOAT32 cursor = 0;
    FLOAT32 offset = 0, factor = 0;
    INT32 control_type = KEY_LINEAR;
    INT32 key_nb = 1;
    FLOAT32 color_red = 1, color_green = 1, color_blue = 1, color_grey = 1;
    FLOAT32 draw_color[4] = {1, 1, 1, 1};  // the fourth is color_alpha
    o_str name;
    FLOAT32 default_value_x = 0, default_value_y = 0, default_value_z = 0;

private:
    c_key* new_default_key() const;
    void wrap_current();
    void rebind_key_rows();
    // The site of the key rows: field k (phase, pos_u, pos_v, pos_axe,
    // after, include) of the current key, found at each use (keys are
    // freed when cleared or loaded again); no value without a current key.
    static const param_site_kind key_site;
};
