// The tree module (bdd_tree.h): its factory and table, the build from the
// parameters, the point access and the two drawings. View thread only.
#include "bdd/curve/bdd_tree.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "base/mem.h"
#include "base/print.h"
#include "base/print_repeat.h"
#include "bdd/bdd_rows.h"
#include "draw/prim_base.h"
#include "math/rand.h"
#include "object/factory.h"

// Generates a random tree of nodes from the parameters and draws it. update turns the branch
// parameters into x, y, z vectors, compares the build inputs with those of the last build and
// calls build when they differ or a rebuild is asked for. build runs grow twice from the same
// random state, first to count the nodes and then to make them. The drawings and copy_points walk
// the finished nodes down from root. The trees share one random generator, so its state has to be
// set before a build draws from it.
c_factory_base* c_bdd_tree::get_factory()
{
    static c_factory<c_bdd_tree> factory("bdd_tree", c_bdd_multiple::get_factory(), "Tree", "bdd_tree",
                                         "sub_menu=\"qvkTest\";");
    return &factory;
}

namespace {

using namespace bdd_rows;

// Each row: storage, type, name, default, inactive, min, max, labels, flags.
#define TREE_FP(ROW, field, name, def) ROW(&o->field, Fp32, name, def, def, -F_MAX, F_MAX, nullptr, 0)
#define TREE_BOOL(ROW, field) ROW(&o->field, Bool, #field, 0, 0, 0, 1, nullptr, 0)
// The list is expanded twice, into the definitions of tree_rows and into the storage addresses of
// param_attach, so a row added or moved here changes both in step. node_free_count points at a
// static of c_node and so shows the same number in each tree.
#define TREE_ROWS(ROW) \
    BDD_HEAD_ROWS(ROW) \
    TREE_FP(ROW, origin[0], "origin_x", 0) TREE_FP(ROW, origin[1], "origin_y", 0) TREE_FP(ROW, origin[2], "origin_z", 0) \
    ROW(&o->node_nb, Int32, "node_nb", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(&c_node::pool_nb, Int32, "node_free_count", 0, 0, I_MIN, I_MAX, nullptr, LOCKED) \
    ROW(nullptr, Group_closed, "tree...", 19, 0, 0, 0, nullptr, KEPT) \
    TREE_BOOL(ROW, tree_force_generate) TREE_BOOL(ROW, tree_generate_trig) TREE_BOOL(ROW, tree_trunk) \
    TREE_FP(ROW, tree_trunk_move[0], "tree_trunk_move_x", 0) \
    TREE_FP(ROW, tree_trunk_move[1], "tree_trunk_move_y", 0) \
    TREE_FP(ROW, tree_trunk_move[2], "tree_trunk_move_z", 0) \
    ROW(&o->tree_level, Int32, "tree_level", 2, 2, 0, 4096, nullptr, 0) \
    ROW(&o->tree_seed, Int32, "tree_seed", 42, 42, 0, I_MAX, nullptr, 0) \
    ROW(&o->tree_branch_nb, Int32, "tree_branch_nb", 2, 2, 0, I_MAX, nullptr, 0) \
    ROW(&o->tree_branch_nb_extra, Fp32, "tree_branch_nb_extra", 0, 0, 0, F_MAX, nullptr, 0) \
    ROW(&o->tree_level_factor, Fp32, "tree_level_factor", 0.5f, 0.5f, 0, F_MAX, nullptr, 0) \
    TREE_FP(ROW, tree_branch_move[0], "tree_branch_move_u", 0) \
    TREE_FP(ROW, tree_branch_move[1], "tree_branch_move_v", 0) \
    TREE_FP(ROW, tree_branch_move[2], "tree_branch_move_axe", 0) \
    TREE_FP(ROW, tree_branch_move_factor, "tree_branch_move_factor", 0) \
    TREE_FP(ROW, tree_branch_size[0], "tree_branch_size_u", 1) \
    TREE_FP(ROW, tree_branch_size[1], "tree_branch_size_v", 1) \
    TREE_FP(ROW, tree_branch_size[2], "tree_branch_size_axe", 1) \
    TREE_FP(ROW, tree_branch_size_factor, "tree_branch_size_factor", 1) \
    ROW(&o->draw_level_begin_skip, Int32, "draw_level_begin_skip", 0, 0, 0, 4096, nullptr, 0) \
    ROW(&o->draw_level_end_skip, Int32, "draw_level_end_skip", 0, 0, 0, 4096, nullptr, 0)

// The factory first, then the table: at exit the table goes first.
c_factory_base* const tree_factory = c_bdd_tree::get_factory();
const c_param_def tree_rows[] = {TREE_ROWS(BDD_ROW_DEF)};
static_assert(std::size(tree_rows) == c_bdd_tree::PARAM_NB, "one row per parameter");

// The generator of every tree; each build sets its state before it draws.
c_rand_lin tree_rand;

FLOAT32 rnd()
{
    // The divisor rounds to 2^32 in single precision, and so does a 32-bit draw close to the top
    // of its range, so the result can be 1 itself and not just come near it.
    return static_cast<FLOAT32>(tree_rand.next()) / 4294967295.f;
}

// A refused build, told once, then counted.
void report_refused(INT64 count)
{
    // Static, so the repeats are counted over all trees together and not per tree.
    static c_print_repeat rule;
    if (rule.admit("c_bdd_tree::build", [](C_PCHAR where, C_PCHAR, INT32 repeats) {
            ::print_error("%s() a tree of more nodes than allowed is refused (repeated %d times)", where, repeats);
        }))
        ::print_error("%s() a tree of more than %d nodes (%lld and more) is refused, the tree stays",
                      "c_bdd_tree::build", c_bdd_tree::NODE_NB_MAX, static_cast<long long>(count));
}

void normalise(FLOAT32* v)
{
    const FLOAT32 length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A zero vector is left as it is, since dividing by its length would give NaN.
    if (length > 0)
        v[0] /= length, v[1] /= length, v[2] /= length;
}

}  // namespace

c_bdd_tree::c_bdd_tree(c_factory_base* factory) : c_bdd_multiple(factory)
{
    root.pos[0] = root.pos[1] = root.pos[2] = 0;
    param_init_with(tree_rows, PARAM_NB);
}

c_bdd_tree::~c_bdd_tree()
{
    // The block comes from draw_multiple; a tree never drawn that way has none to give back.
    if (level_scale)
        mem::free(level_scale, "c_bdd_tree::dealloc_by_level");
    level_scale = nullptr;
    level_scale_nb = 0;
    // The root's destructor gives every node below it back to the pool.
}

void c_bdd_tree::param_attach()
{
    if (_params.data == nullptr || _params.nb < PARAM_NB)
        return;
    attach_layer_params();
    c_bdd_tree* o = this;
    // The rows name their storage through o, and they expand in table order, so values[i] belongs
    // to parameter i.
    void* const values[] = {TREE_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}

INT32 c_bdd_tree::load_do_after(C_PCHAR fname)
{
    // Forces the next update to rebuild even when the loaded parameters equal the inputs of the
    // last build.
    tree_generate_trig = true;
    return c_bdd_multiple::load_do_after(fname);
}

bool c_bdd_tree::inputs::operator==(const inputs& o) const
{
    // The comparisons are exact, so the smallest change counts. A NaN differs even from itself and
    // would make each update rebuild the tree.
    for (int k = 0; k < 3; k++)
        if (origin[k] != o.origin[k] || trunk_move[k] != o.trunk_move[k] || move[k] != o.move[k] ||
            size[k] != o.size[k])
            return false;
    return trunk == o.trunk && seed == o.seed && branch_nb == o.branch_nb && extra == o.extra &&
           level == o.level && level_factor == o.level_factor;
}

c_bdd_tree::inputs c_bdd_tree::current_inputs() const
{
    // move and size are taken as computed vectors rather than as rows, so a change of the model's
    // axis counts as a changed input too. The draw level skips are left out because they affect
    // the drawing alone.
    inputs in{};
    for (int k = 0; k < 3; k++) {
        in.origin[k] = origin[k];
        in.trunk_move[k] = tree_trunk_move[k];
        in.move[k] = move[k];
        in.size[k] = size[k];
    }
    in.trunk = tree_trunk;
    in.seed = tree_seed;
    in.branch_nb = tree_branch_nb;
    in.extra = tree_branch_nb_extra;
    in.level = tree_level;
    in.level_factor = tree_level_factor;
    return in;
}

void c_bdd_tree::compute_vectors()
{
    INT32 axis = 2;
    FLOAT32 model_size[3] = {1, 1, 1};
    // The call may have written axis before it returned false, so the default is set again.
    if (!(bdd_layer_service.model && bdd_layer_service.model(&axis, model_size)))
        axis = 2;
    // Keeps axis, and the u and v derived from it, valid indices into the three-element vectors.
    axis = std::clamp(axis, 0, 2);
    // X: u = Y, v = Z; Y: u = Z, v = X; Z: u = X, v = Y.
    const INT32 u = (axis + 1) % 3, v = (axis + 2) % 3;
    // With axis 0, tree_branch_move (1, 2, 3) and a factor of 2, u is 1 and v is 2, so move
    // becomes (6, 2, 4) in x, y, z.
    move[u] = tree_branch_move_factor * tree_branch_move[0];
    move[v] = tree_branch_move_factor * tree_branch_move[1];
    move[axis] = tree_branch_move_factor * tree_branch_move[2];
    size[u] = tree_branch_size_factor * tree_branch_size[0];
    size[v] = tree_branch_size_factor * tree_branch_size[1];
    size[axis] = tree_branch_size_factor * tree_branch_size[2];
}

void c_bdd_tree::update()
{
    // Has to come first: current_inputs reads the move and size computed here.
    compute_vectors();
    const inputs now = current_inputs();
    if (!has_built || !(now == built))
        tree_generate_trig = true;
    if (tree_force_generate || tree_generate_trig) {
        tree_generate_trig = false;
        build();
        // Recorded even when build refuses the tree, so an oversized one isn't counted again at
        // each update. It is tried again once an input changes, the trigger is set or the force
        // switch is on.
        built = now;
        has_built = true;
    }
}

// Makes one level of branches around at and calls itself for the levels below. With p null it
// makes no nodes but takes the same random draws, which is what lets the counting pass predict the
// building pass; a draw made in just one of the two modes would break that. It returns false only
// when the count passes the limit. Having no branches, or getting no node from the pool, ends this
// part of the tree and returns true.
bool c_bdd_tree::grow(c_node* p, const FLOAT32* at, INT32 depth, UINT32 start, const FLOAT32* m, const FLOAT32* s,
                      INT64* count)
{
    INT32 n = tree_branch_nb;
    if (tree_branch_nb_extra != 0) {
        const FLOAT32 r = rnd();
        // One draw r is scaled by 1 + extra, then truncated. With 2 branches, an extra of 3 and r
        // = 0.5, c is 2 + 0.5 + 1.5 = 4 branches; the range runs from 2 to 6.
        const FLOAT32 c = static_cast<FLOAT32>(tree_branch_nb) + r + r * tree_branch_nb_extra;
        // Capped before the cast, because converting a float beyond the integer range is
        // undefined.
        n = c >= I_MAX ? static_cast<INT32>(I_MAX) : static_cast<INT32>(c);
    }
    if (n < 1)
        return true;
    const bool deeper = depth + 1 < tree_level;
    FLOAT32 next_m[3] = {0, 0, 0}, next_s[3] = {0, 0, 0};
    if (deeper)
        for (int k = 0; k < 3; k++)
            next_m[k] = m[k] * tree_level_factor, next_s[k] = s[k] * tree_level_factor;
    for (INT32 i = 0; i < n; i++) {
        c_node* child = nullptr;
        if (p) {
            child = p->add_node();
            if (child == nullptr)
                return true;  // told by the node pool; the tree stops growing here
        }
        // Raised before the test, so a tree of exactly NODE_NB_MAX nodes passes and one more is
        // refused. The caller has already counted the root and the trunk.
        if (++*count > NODE_NB_MAX)
            return false;
        const UINT32 index = static_cast<UINT32>(i);
        // Each branch sets its own state, so its position doesn't depend on how many draws the
        // subtrees of earlier siblings took. With start 42 and index 1 the state is 2730 + 64 =
        // 2794. The arithmetic is unsigned, so overflow wraps by definition.
        tree_rand.state = start * 65u + index * 64u;
        FLOAT32 pos[3];
        // The centre is the parent's point plus the move, and s is the full width of the scatter
        // around it: a draw of 0.75 with s = 4 adds 1.
        for (int k = 0; k < 3; k++)
            pos[k] = (m[k] + at[k]) + (rnd() - 0.5f) * s[k];
        if (child)
            child->pos[0] = pos[0], child->pos[1] = pos[1], child->pos[2] = pos[2];
        if (deeper) {
            // Depth and index both enter the start value, to set the levels and siblings apart.
            // From depth 1, with index 1 and start 42, it is (2 * 452 + 1) * 64 + 2730 = 60650.
            const UINT32 next_start = (static_cast<UINT32>(depth + 1) * 452u + index) * 64u + start * 65u;
            if (!grow(child, pos, depth + 1, next_start, next_m, next_s, count))
                return false;
        }
    }
    return true;
}

bool c_bdd_tree::build()
{
    const UINT32 seed = static_cast<UINT32>(tree_seed);
    FLOAT32 start[3] = {origin[0], origin[1], origin[2]};
    if (tree_trunk)
        for (int k = 0; k < 3; k++)
            start[k] += tree_trunk_move[k];
    // Counted first, nothing made, so a refused tree leaves the tree as it was.
    INT64 count = tree_trunk ? 2 : 1;
    tree_rand.state = seed;
    if (!grow(nullptr, start, 1, seed, move, size, &count)) {
        report_refused(count);
        return false;
    }

    // The old nodes go only now that the count has passed, and before new ones are taken from the
    // pool.
    root.destroy_children();
    root.pos[0] = origin[0], root.pos[1] = origin[1], root.pos[2] = origin[2];
    count = 1;
    c_node* from = &root;
    if (tree_trunk) {
        // If no trunk node can be had, the branches hang on the root but still scatter around the
        // trunk's position in start.
        if (c_node* trunk = root.add_node()) {
            trunk->pos[0] = start[0], trunk->pos[1] = start[1], trunk->pos[2] = start[2];
            count++;
            from = trunk;
        }
    }
    // Back to the same state, so the building pass repeats the draws of the counting pass. The
    // limit can't be hit this time, which is why the result of grow isn't looked at.
    tree_rand.state = seed;
    grow(from, start, 1, seed, move, size, &count);
    // Taken from the second pass, so it is the number of nodes really made if the pool ran out.
    node_nb = static_cast<INT32>(count);
    return true;
}

namespace {

void copy_from(const c_node* p, FLOAT32* xyz, INT32 count, INT32* written)
{
    if (*written >= count)
        return;
    // Widened before the multiplication is used as an offset, so a large count can't overflow 32
    // bits. With count 2, the root fills the first three floats and its first child the next
    // three.
    FLOAT32* out = xyz + 3 * static_cast<INT64>(*written);
    out[0] = p->pos[0], out[1] = p->pos[1], out[2] = p->pos[2];
    ++*written;
    for (INT32 i = 0; i < p->get_nb_child() && *written < count; i++)
        copy_from(p->get_child(i), xyz, count, written);
}

}  // namespace

bool c_bdd_tree::copy_points(FLOAT32* xyz, INT32 count)
{
    // node_nb is 0 until a tree is built, so the bare root isn't handed out as a point before
    // then.
    if (xyz == nullptr || count <= 0 || node_nb <= 0)
        return true;
    INT32 written = 0;
    copy_from(&root, xyz, count, &written);
    return true;
}

void c_bdd_tree::draw_branches_single(const c_node* p, INT32 level)
{
    for (INT32 i = 0; i < p->get_nb_child(); i++) {
        const c_node* c = p->get_child(i);
        // Skipped first levels are still walked below, since deeper levels may have to be drawn.
        if (level >= draw_level_begin_skip && prim_scratch_3d.room(2)) {
            FLOAT32* v = prim_scratch_3d.at(0);
            v[0] = p->pos[0], v[1] = p->pos[1], v[2] = p->pos[2];
            v[3] = c->pos[0], v[4] = c->pos[1], v[5] = c->pos[2];
            prim_scratch_3d.draw(GL_LINES, 2);
        }
        // level_end is itself drawn: at 1, levels 0 and 1 are. Level 0 holds the segments that
        // leave the root.
        if (level < level_end)
            draw_branches_single(c, level + 1);
    }
}

void c_bdd_tree::draw_single()
{
    level_end = std::max(tree_level - draw_level_end_skip, 0);
    if (node_nb > 0)
        draw_branches_single(&root, 0);
}

void c_bdd_tree::draw_branches_multiple(void* node, const c_node* p, INT32 level, bool orients)
{
    const bdd_multiple_services& m = bdd_multiple_service;
    for (INT32 i = 0; i < p->get_nb_child(); i++) {
        const c_node* c = p->get_child(i);
        if (level >= draw_level_begin_skip) {
            const FLOAT32* scale = level_scale + 4 * std::min(level, level_scale_nb - 1);
            if (orients) {
                FLOAT32 d[3] = {c->pos[0] - p->pos[0], c->pos[1] - p->pos[1], c->pos[2] - p->pos[2]};
                // Used for a branch straight along Y or of no length, where d x Y is zero and
                // gives no direction. Otherwise, d = (1, 0, 0) gives side (0, 0, 1) and normal (0,
                // 1, 0).
                FLOAT32 side[3] = {1, 0, 0}, normal[3] = {0, 0, 1};
                if (d[0] != 0 || d[2] != 0) {
                    // The frame of d with Y up: side = d x Y, normal = side x d.
                    side[0] = -d[2], side[1] = 0, side[2] = d[0];
                    normalise(side);
                    normal[0] = side[1] * d[2] - side[2] * d[1];
                    normal[1] = side[2] * d[0] - side[0] * d[2];
                    normal[2] = side[0] * d[1] - side[1] * d[0];
                    normalise(normal);
                }
                if (m.draw_aligned)
                    m.draw_aligned(node, p->pos, scale, normal, side, d);
            } else if (m.draw_instance_sized) {
                m.draw_instance_sized(node, p->pos, scale);
            }
        }
        // Drawn or left out, every branch advances the node's counters.
        if (m.next)
            m.next(node, false);
        if (m.next_row)
            m.next_row(node);
        if (level < level_end)
            draw_branches_multiple(node, c, level + 1, orients);
    }
}

void c_bdd_tree::draw_multiple()
{
    const bdd_multiple_services& m = bdd_multiple_service;
    void* node = m.node ? m.node() : nullptr;
    if (node == nullptr)
        return;
    // Set before the walk, which reads it to know where to stop.
    level_end = std::max(tree_level - draw_level_end_skip, 0);
    const INT32 entries = tree_level + 2;
    if (level_scale_nb < entries) {
        auto* grown = static_cast<FLOAT32*>(
            mem::realloc(level_scale, static_cast<UINT64>(entries) * 4 * sizeof(FLOAT32), "REALLOC"));
        // The result is held apart until it is known, so a failed allocation leaves level_scale
        // and its size as they were and just skips this drawing.
        if (grown == nullptr)
            return;
        level_scale = grown;
        level_scale_nb = entries;
    }
    FLOAT32 sizes[3] = {1, 1, 1};
    INT32 axis = 2;
    if (m.sizes)
        m.sizes(node, sizes, &axis);
    axis = std::clamp(axis, 0, 2);
    level_scale[0] = sizes[0], level_scale[1] = sizes[1], level_scale[2] = sizes[2], level_scale[3] = 0;
    // Each level shrinks across the branch but keeps its scale along the axis. Sizes (1, 1, 1)
    // with axis 2 and a factor of 0.5 give (0.5, 0.5, 1), then (0.25, 0.25, 1).
    for (INT32 k = 0; k < tree_level && k + 1 < level_scale_nb; k++) {
        const FLOAT32* from = level_scale + 4 * k;
        FLOAT32* to = level_scale + 4 * (k + 1);
        for (int c = 0; c < 3; c++)
            to[c] = c == axis ? from[c] : from[c] * tree_level_factor;
        to[3] = 0;
    }
    if (m.set_grid)
        m.set_grid(node, bdd_multiple_grid_row(node_nb));
    if (m.set_index_w)
        m.set_index_w(node, 0);
    const bool orients = m.orients && m.orients(node);
    if (node_nb > 0)
        draw_branches_multiple(node, &root, 0, orients);
}
