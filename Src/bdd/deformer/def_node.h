#pragma once
// c_def_node: the deformer that keeps an ordered list of deformers (its
// children in the tree, each with its enable entry in the branch) and
// applies the enabled, active, ready ones to point arrays: as a chain (each
// on the result of the one before) or, with src_fixed, as the first one's
// result plus the moves of the others on the unmoved points. Above 255
// points it may split the work into chunks run on worker threads. A layer
// holds one and updates it once a frame, which makes it the current node.
// Construction, destruction, update and the list run on the view thread;
// apply, apply_dst and get_field on the caller's thread (the chunks on
// workers).
#include <vector>

#include "bdd/deformer/deformer.h"
#include "object/param.h"

class c_def_node : public c_deformer {
public:
    explicit c_def_node(c_factory_base* factory = get_factory());
    // Leaves cur, prev and ui; deletes the deformers, the last first (those
    // another owner holds are left to it); the last node alive frees the
    // scratch block.
    ~c_def_node() override;
    // Registry name "def_node", label "Deformer Node", extension "dfl",
    // under the abstract "node_list_ui<deformer>" under "deformer".
    static c_factory_base* get_factory();

    // Not active: ready cleared. Else keeps the children whose enable entry
    // is set and that are active, after their update, when they are ready;
    // ready when it kept any. Then it becomes cur (the old cur prev), also
    // while inactive.
    void update() override;
    // Binds the switches, then one row per deformer (at most CHILD_ROW_NB):
    // its enable entry, shown under its class name, linked to its
    // parameters. The rows in use: 4 + the deformers bound.
    void param_bind() override;
    void param_attach() override;
    // The rows the node adds to those of a list (src_fixed, parallel): how
    // many, their binding from parameter index next on (next moves past
    // them) and their descriptions written from out on (the place after the
    // last is answered).
    virtual INT32 extra_param_count() const;
    virtual void extra_param_bind(INT32& next);
    virtual c_param_def* extra_param_describe(c_param_def* out) const;
    // Saves and loads with the node as the builder of its children's files.
    INT32 save_to_this_file(C_PCHAR fname) override;
    INT32 load_from_existing_file(C_PCHAR fname) override;

    // The kept deformers on count points of src into dst (dst first!).
    // Nothing written while the node is null or not ready, nor when the
    // src_fixed scratch block can't be had. src_fixed needs dst != src.
    static void apply(c_def_node* node, FLOAT32* dst, const FLOAT32* src, INT32 count);
    void apply(FLOAT32* dst, const FLOAT32* src, INT32 count) { apply(this, dst, src, count); }
    // The same in place. Without src_fixed it never splits. The member form
    // is virtual: a class built on the node may apply in place its own way.
    static void apply_dst(c_def_node* node, FLOAT32* points, INT32 count);
    virtual void apply_dst(FLOAT32* points, INT32 count) { apply_dst(this, points, count); }
    // The move the node gives each point of src (moved minus src) into field;
    // field untouched while the node is null or not ready.
    static void get_field(c_def_node* node, FLOAT32* field, const FLOAT32* src, INT32 count);

    // The chunks of a split of count points over logical_nb processors:
    // k = logical_nb / 2 (at least 1) chunks of count / k points, the last
    // taking the remainder. Pairs of (first point, point count).
    struct chunk {
        INT32 first;
        INT32 count;
    };
    static std::vector<chunk> split_plan(INT32 count, INT32 logical_nb);
    // Whether apply of count points splits now: count > 255, parallel set,
    // the process-wide use_parallel on and every kept deformer splittable.
    bool splits(INT32 count) const;

    // The list: deletes deformer i (taken out of the branch, index_cur kept
    // on a deformer); a deformer that another owner holds is only taken out
    // (its parent cleared) and left to that owner. False for an index
    // outside it.
    bool remove_deformer(INT32 i);
    // Inserts a deformer at the position (clamped to 0 .. count) under the
    // node, enabled, and rebinds the rows.
    void insert_deformer(INT32 position, c_obj_ui* deformer);
    // Deletes every deformer, the last first (see remove_deformer).
    void delete_deformers();
    INT32 deformer_count() const { return get_nb_branch(); }
    c_obj_ui* get_deformer(INT32 i) const { return get_branch(i); }
    // Child i's enable entry; null outside the branch.
    UINT32* enable_entry(INT32 i) const;
    // The site of the rows def_00 .. def_15: the enable entry of the child
    // whose object id is the key, found in the node's branch at each use
    // (a child taken out before it closes its hole: the entries move); null
    // once that child is no longer there.
    static const param_site_kind enable_site;
    // The child index i modulo the count; -1 without children.
    void set_index_cur(INT32 i);

    // A deformer that goes leaves the kept list of every node.
    static void forget_deformer(const c_deformer* deformer);

    // Rows: active, name_symbo, src_fixed, parallel, then def_00 .. def_15.
    static constexpr INT32 EXTRA_ROW_NB = 2;
    static constexpr INT32 FIXED_ROW_NB = 2 + EXTRA_ROW_NB;
    static constexpr INT32 CHILD_ROW_NB = 16;
    static constexpr INT32 PARAM_NB = FIXED_ROW_NB + CHILD_ROW_NB;

    INT32 index_cur = -1;     // the deformer chosen in the menus, -1 none
    bool src_fixed = false;   // deformers after the first work on the unmoved points
    bool parallel = true;     // apply may be split over workers
    std::vector<c_deformer*> active_list;  // kept by the last update, in branch order; not owned

    // The process-wide references, written on the view thread.
    static c_def_node* cur;   // the node updated last; null before any
    static c_def_node* prev;  // the one cur replaced
    // The node that was current when the user-interface layer finished its
    // update (written by the layer), or null.
    static c_def_node* ui;
    // Set while the current node deforms what is drawn.
    static bool on;

    // The scratch block shared by every node (src_fixed mode): three regions
    // of scratch_capacity points (the scratch output, the copy of apply_dst,
    // spare). Grows, never shrinks; freed with the last node.
    static FLOAT32* scratch_block;
    static INT32 scratch_capacity;
    static FLOAT32* src_copy;

private:
    // Room for count points in each region; false (capacity 0) after
    // "deformer Can't allocate %d Bytes".
    bool ensure_scratch(INT32 count);
    // The kept deformers over one range.
    void run_chain(FLOAT32* dst, const FLOAT32* src, FLOAT32* scratch, INT32 count);
};

// The process-wide deformation field: a deformer node, present or not (none
// is made until the field deformers exist). The point containers take its
// moved points while it is present and ready.
extern c_def_node* deform_field;
// Plugs the field into the point containers (draw/points.h). Called once at
// program start.
void deform_field_plug();
// Reading a node's file counts its deformers into index_cur (the parameter
// files' child counter): the first deformer read becomes the current one.
// Called once at program start.
void def_node_plug();
// Registers the factory of every deformer kind (the menus list them).
// Called once at program start; again is harmless.
void deformer_factories();
