#pragma once
// c_def_node: the deformer node of a layer: it gathers its deformers, is in
// effect while it is active and any of its enabled deformers is active, and
// deforms points in place with them. Its parameters show its switches and
// one row per deformer (the deformer's class, its enable switch, a link to
// its parameters). The deformer kinds come later; a node without deformers
// is never in effect and leaves points as they are. View thread only.
#include <deque>
#include <vector>

#include "object/obj_ui.h"

// The base of the deformer kinds: moves count xyz points in place.
class c_deformer : public c_obj_ui {
public:
    explicit c_deformer(c_factory_base* factory) : c_obj_ui(factory) {}
    virtual void deform(FLOAT32* points, INT32 count) const = 0;
};

class c_def_node : public c_obj_ui {
public:
    explicit c_def_node(c_factory_base* factory = get_factory());
    ~c_def_node() override;
    // Registry name "def_node", label "Deformer Node", extension "dfl".
    static c_factory_base* get_factory();
    // In effect when the node is active and any enabled deformer is active;
    // becomes cur (the previous one becoming prev), also while inactive.
    void update() override;
    // Binds the switches, then one row per deformer (at most CHILD_ROW_NB):
    // its enable switch, shown under its class name, linked to its
    // parameters. The rows in use: 4 + the deformers bound.
    void param_bind() override;
    void param_attach() override;
    // Deletes every deformer, the last first.
    void delete_deformers();
    // Applies the active deformers to count xyz points in place.
    void apply_dst(FLOAT32* points, INT32 count) const;

    // Destroys the deformer at index i and takes it out of the branch;
    // false for an index outside it.
    bool remove_deformer(INT32 i);
    // Inserts a deformer at the position (clamped to 0 .. count) and makes
    // the node its parent.
    void insert_deformer(INT32 position, c_obj_ui* deformer);
    INT32 deformer_count() const { return static_cast<INT32>(deformers.size()); }

    // Rows: active, name_symbo, src_fixed, parallel, then def_00 .. def_15.
    static constexpr INT32 FIXED_ROW_NB = 4;
    static constexpr INT32 CHILD_ROW_NB = 16;
    static constexpr INT32 PARAM_NB = FIXED_ROW_NB + CHILD_ROW_NB;

    std::vector<c_obj_ui*> deformers;  // the branch, in order of application
    std::deque<UINT8> enabled;         // per deformer: 1 applied, 0 skipped (1 when added)
    INT32 index_cur = -1;              // the current deformer, -1 none
    bool in_effect = false;
    bool src_fixed = false;  // deformers after the first work on the unmoved points
    bool parallel = true;    // the application may be split over workers

    // The node's deformation of count points of in, written into out (in
    // left as it is); out takes in unchanged while no deformer moves points.
    static void get_field(const c_def_node* node, FLOAT32* out, const FLOAT32* in, INT32 count);

    static c_def_node* cur;
    static c_def_node* prev;
    // The node that was current when the user-interface layer finished its
    // update (written by the layer), or null.
    static c_def_node* ui;
    // Set while the current node deforms what is drawn.
    static bool on;
};

// The process-wide deformation field: a deformer node, present or not (none
// is made until the field deformers exist). The point containers apply it
// while it is present and active.
extern c_def_node* deform_field;
// Plugs the field into the point containers (draw/points.h). Called once at
// program start.
void deform_field_plug();
