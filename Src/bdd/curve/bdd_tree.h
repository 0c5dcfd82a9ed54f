#pragma once
// c_bdd_tree: a procedural tree of 3D points. A root at the origin, an
// optional trunk node, then levels of branches whose ends scatter at random
// (from tree_seed, so the same parameters always give the same tree) around
// a displaced centre, move and spread shrinking by tree_level_factor per
// level. The tree is rebuilt only when a build input changed, on the
// one-shot trigger or while the force switch is on. Drawn as line segments
// (parent to child) or, through the multiple node, as one instance per
// branch placed at its start point; its nodes are its points for the
// modules that take points from another module. Nodes come from and go back
// to the process-wide node pool (object/obj.h). View thread only.
#include "bdd/bdd_multiple.h"
#include "object/obj.h"

class c_bdd_tree : public c_bdd_multiple {
public:
    static constexpr INT32 PARAM_NB = 30;
    // A build that would make more nodes is refused; the tree stays.
    static constexpr INT32 NODE_NB_MAX = 1000000;

    explicit c_bdd_tree(c_factory_base* factory = get_factory());
    ~c_bdd_tree() override;
    c_bdd_tree(const c_bdd_tree&) = delete;
    c_bdd_tree& operator=(const c_bdd_tree&) = delete;
    // Registry name "bdd_tree", label "Tree", extension "bdd_tree", sub menu
    // "qvkTest", under "bdd_multiple"; built at start and on first use.
    static c_factory_base* get_factory();

    void update() override;
    void param_attach() override;
    // A loaded tree is rebuilt at the next update.
    INT32 load_do_after(C_PCHAR fname) override;
    INT32 get_point_nb() override { return node_nb; }
    // The positions of at most count nodes, depth first, each node before
    // its children; true also when fewer are written.
    bool copy_points(FLOAT32* xyz, INT32 count) override;
    void draw_multiple() override;
    void draw_single() override;

    // Builds the tree from the parameters and the branch vectors (after the
    // update's own checks); false, the tree kept, when it
    // would pass NODE_NB_MAX nodes.
    bool build();

    // ---- state
    c_node root;
    INT32 node_nb = 0;
    // Rows (tree_branch_move_* and tree_branch_size_* are u, v, axis).
    FLOAT32 origin[3] = {0, 0, 0};
    bool tree_force_generate = false, tree_generate_trig = false, tree_trunk = false;
    FLOAT32 tree_trunk_move[3] = {0, 0, 0};
    INT32 tree_level = 2, tree_seed = 42, tree_branch_nb = 2;
    FLOAT32 tree_branch_nb_extra = 0, tree_level_factor = 0.5f;
    FLOAT32 tree_branch_move[3] = {0, 0, 0};
    FLOAT32 tree_branch_move_factor = 0;
    FLOAT32 tree_branch_size[3] = {1, 1, 1};
    FLOAT32 tree_branch_size_factor = 1;
    INT32 draw_level_begin_skip = 0, draw_level_end_skip = 0;
    // The branch move and size vectors in x, y, z, from the model's axis.
    FLOAT32 move[3] = {0, 0, 0};
    FLOAT32 size[3] = {0, 0, 0};
    // max(tree_level - draw_level_end_skip, 0).
    INT32 level_end = 0;
    // The per-level instance scales of the multiple drawing (4 floats an
    // entry) and the entries they hold room for.
    FLOAT32* level_scale = nullptr;
    INT32 level_scale_nb = 0;

private:
    // The build inputs at the last build; none after construction.
    struct inputs {
        FLOAT32 origin[3];
        bool trunk;
        FLOAT32 trunk_move[3];
        INT32 seed, branch_nb;
        FLOAT32 extra;
        INT32 level;
        FLOAT32 level_factor;
        FLOAT32 move[3], size[3];
        bool operator==(const inputs& o) const;
    };
    inputs current_inputs() const;
    inputs built{};
    bool has_built = false;

    // Grows the branches below p (counting only, when p is null); false when
    // the count passes the limit.
    bool grow(c_node* p, const FLOAT32* at, INT32 depth, UINT32 start, const FLOAT32* m, const FLOAT32* s,
              INT64* count);
    void compute_vectors();
    void draw_branches_single(const c_node* p, INT32 level);
    void draw_branches_multiple(void* node, const c_node* p, INT32 level, bool orients);
};
