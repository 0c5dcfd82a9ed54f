// The fractal scenes of the generic primitive module (bdd_gene_fractal.h):
// the random table, the material and tree-part lists, the mountain, tree and
// island builders, the draw and the context menu. View thread only, GL
// context current (the mountain's triangle generator needs no GL).
#include "bdd/geometry/bdd_gene_fractal.h"

#include <cmath>

#include <GL/glu.h>

#include "base/clock.h"
#include "base/crt_rand.h"
#include "base/print.h"
#include "bdd/bdd_class_branch.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_matrix_ops.h"
#include "gol/core/gol_stack.h"

// Builds a randomly displaced mountain, a branching tree and an island into display lists, then
// replays the one the menu picked. The menu handlers only change the shared state below and set
// its rebuild flag, so compiling waits for the next fractal_draw. fractal_init has to run first,
// since it reserves the lists and fills the random table; until then the builders and the draw
// return at once. Scene lists call the material and part lists by number. The builders reseed the
// C generator at fixed points, so the same table, tree start value and level give the same shape
// again.
fractal_state_rec fractal_state;

namespace {

// Finite on purpose: two vertical slopes subtract to 0 and compare equal in midpoint, where two
// infinities would give NaN and fail the test.
constexpr FLOAT32 SLOPE_VERTICAL = 3.4028234663852886e+38f;

FLOAT32 rand_float()
{
    return static_cast<FLOAT32>(crt_rand());
}

// The seed of a float product: its integer part as an unsigned 32-bit value.
UINT32 seed_of(FLOAT32 value)
{
    // The step through INT64 keeps negative products defined: -1.5 becomes -1, then wraps to
    // 4294967295. A direct cast of a negative float to unsigned would be undefined.
    return static_cast<UINT32>(static_cast<INT64>(value));
}

// Slope in the ground plane, z over x; height plays no part, so displaced points still compare
// with the flat base triangle.
FLOAT32 slope(const FLOAT32* p, const FLOAT32* q)
{
    return p[0] == q[0] ? SLOPE_VERTICAL : (p[2] - q[2]) / (p[0] - q[0]);
}

FLOAT32 length_xz(const FLOAT32* p, const FLOAT32* q)
{
    return std::sqrt((p[2] - q[2]) * (p[2] - q[2]) + (p[0] - q[0]) * (p[0] - q[0]));
}

const FLOAT32 base_triangle[3][3] = {{0, 0, -1}, {-1, 0, 1}, {1, 0, 1}};

// The triangle being subdivided: corners, edge slopes, border flags and the
// per-level displacement.
struct mountain_build {
    // The undisplaced base corners. Side e starts at v[e], and slopes and border use the same
    // numbering.
    FLOAT32 v[3][3];
    FLOAT32 slopes[3];
    bool border[3];
    FLOAT32 scale[FRACTAL_LEVEL_MAX];
    FLOAT32 bias[FRACTAL_LEVEL_MAX];
    INT32 level;
    fractal_triangle_fn emit;
    void* user;

    // Writes the middle of p and q to m, with e the side number within the current triangle and d
    // the depth. Only the height is ever displaced; x and z stay exact averages.
    void midpoint(const FLOAT32* p, const FLOAT32* q, INT32 e, INT32 d, FLOAT32* m) const
    {
        for (int k = 0; k < 3; ++k)
            m[k] = (p[k] + q[k]) * 0.5f;
        // A point still on side e of the base triangle keeps the plain average, so the outline
        // stays at height 0. As (x, z), side 1 runs along z = 1 with slope 0: (0, 1) matches,
        // while the inner point (0, 0) gives (1 - 0) / (-1 - 0) = -1 and is displaced.
        if (border[e]) {
            const FLOAT32 s = m[0] == v[e][0] ? SLOPE_VERTICAL : (v[e][2] - m[2]) / (v[e][0] - m[0]);
            if (std::fabs(s - slopes[e]) <= 1e-5f)
                return;
        }
        // The seeds depend only on the sums of the end points' x and z, which are the same in
        // either order. Two triangles sharing an edge therefore get the same height for its
        // middle; an ordinary running random sequence would open cracks between them.
        crt_srand(seed_of((p[0] + q[0]) * 23344.f));
        const FLOAT32 r1 = static_cast<FLOAT32>(crt_rand());
        crt_srand(seed_of((p[2] + q[2]) * 43433.f));
        const FLOAT32 r2 = static_cast<FLOAT32>(crt_rand());
        const FLOAT32 u = static_cast<FLOAT32>(static_cast<UINT32>(r1 * 223.83295f));
        // Mixes both draws into a table index. With r1 = 100 and r2 = 10, u is 22383, the sum
        // 22576.59 truncates to 22576, and the remainder by 191 is 38.
        const UINT32 k = static_cast<UINT32>(r2 * 19.359234f + u) % FRACTAL_TABLE_NB;
        m[1] += (fractal_state.table[k] + bias[d]) * scale[d];
    }

    // Splits into four until d reaches the level, so level 5 emits 4^5 = 1024 triangles and level
    // 8 emits 65536. d stays below the level whenever midpoint runs, which keeps its scale and
    // bias lookups in range.
    void subdivide(const FLOAT32* a, const FLOAT32* b, const FLOAT32* c, INT32 d) const
    {
        if (d >= level) {
            const FLOAT32 u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
            const FLOAT32 w[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
            // The winding makes the flat base triangle face up: its cross product is (0, 4, 0),
            // normalised to (0, 1, 0).
            FLOAT32 n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
            const FLOAT32 len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            for (FLOAT32& x : n)
                x = len > 0 ? x / len : 0.f;
            emit(user, n, a, b, c);
            return;
        }
        FLOAT32 m0[3], m1[3], m2[3];
        midpoint(a, b, 0, d, m0);
        midpoint(b, c, 1, d, m1);
        midpoint(c, a, 2, d, m2);
        // The corner order matters: in the three outer children, an edge lying on the parent's
        // side 0, 1 or 2 keeps that number, which the border test relies on. The middle child has
        // inner edges only.
        subdivide(a, m0, m2, d + 1);
        subdivide(m0, b, m1, d + 1);
        subdivide(m2, m1, c, d + 1);
        subdivide(m0, m1, m2, d + 1);
    }
};

void emit_gl(void*, const FLOAT32 n[3], const FLOAT32 a[3], const FLOAT32 b[3], const FLOAT32 c[3])
{
    qgl::glNormal3fv(n);
    qgl::glVertex3fv(a);
    qgl::glVertex3fv(b);
    qgl::glVertex3fv(c);
}

UINT32 list(INT32 offset)
{
    return fractal_state.list_base + static_cast<UINT32>(offset);
}

void material(GLenum face, const FLOAT32* ambient_diffuse, const FLOAT32* specular, FLOAT32 shininess)
{
    qgl::glMaterialfv(face, GL_AMBIENT_AND_DIFFUSE, ambient_diffuse);
    qgl::glMaterialfv(face, GL_SPECULAR, specular);
    qgl::glMaterialfv(face, GL_SHININESS, &shininess);
}

void push()
{
    GOL::push_matrix_gl();
}

void pop()
{
    GOL::pop_matrix_gl();
}

void make_mountain()
{
    qgl::glNewList(list(FRACTAL_LIST_MOUNTAIN), GL_COMPILE);
    qgl::glCallList(list(FRACTAL_LIST_MOUNTAIN_MATERIAL));
    qgl::glBegin(GL_TRIANGLES);
    fractal_mountain_triangles(fractal_state.level, &emit_gl, nullptr);
    qgl::glEnd();
    qgl::glEndList();
}

// Draws a stem and three smaller subtrees on its tip, or a leafy stem at the last depth. Level 5
// ends in 3^5 = 243 leafy stems.
void branch(INT32 d)
{
    if (d >= fractal_state.level) {
        push();
        // For draws of 0 .. 32767 the factor gives a twist of 0 .. 180 degrees. The factors below
        // give 0 .. 40 and 0 .. 20 in the same way.
        GOL::rotatef(rand_float() * 0.0054933317f, 0, 1, 0);
        qgl::glCallList(list(FRACTAL_LIST_STEM_LEAVES));
        pop();
        return;
    }
    qgl::glCallList(list(FRACTAL_LIST_STEM));
    push();
    GOL::rotatef(rand_float() * 0.0054933317f, 0, 1, 0);
    // Moves to the tip of the unit-long stem before shrinking. The next stem's foot radius, 0.1 x
    // 0.7 = 0.07, then fits within this one's tip radius of 0.08.
    GOL::translatef(0, 1, 0);
    GOL::scalef(0.7f, 0.7f, 0.7f);
    const FLOAT32 e = rand_float();
    const FLOAT32 turns[3] = {110, -130, -20};
    FLOAT32 h = 0;
    for (int k = 0; k < 3; ++k) {
        push();
        const FLOAT32 about_y = turns[k] + rand_float() * 0.0012207404f;
        GOL::rotatef(about_y, 0, 1, 0);
        const FLOAT32 about_z = 30 + rand_float() * 0.0006103702f;
        GOL::rotatef(about_z, 0, 0, 1);
        branch(d + 1);
        pop();
        if (k == 0) {
            // Reseeding from a value drawn before the recursion makes the next subtree independent
            // of how many numbers the previous one used. Changing the level thus keeps the angles
            // of the branches already there.
            crt_srand(seed_of(e * 131076.f));
            h = rand_float();
        } else if (k == 1) {
            crt_srand(seed_of(h * 131076.f));
        }
    }
    pop();
}

void make_tree()
{
    // Seeding here lets a rebuild, for instance after a level change, grow the same tree until the
    // table is refilled.
    crt_srand(static_cast<UINT32>(fractal_state.tree_start));
    qgl::glNewList(list(FRACTAL_LIST_TREE), GL_COMPILE);
    push();
    qgl::glCallList(list(FRACTAL_LIST_TREE_MATERIAL));
    GOL::translatef(0, -1, 0);
    branch(0);
    pop();
    qgl::glEndList();
}

void make_island()
{
    struct copy {
        FLOAT32 turn;
        FLOAT32 at[3];
    };
    // Each copy is turned first and then moved along its turned axes, so the offsets aren't final
    // positions: the second copy's (0.2, -0.4) in x and z, turned by 135 degrees, lands near
    // (-0.42, 0.14). The negative heights sink the flat bases under the water at 0.01.
    static const copy copies[5] = {{0, {0, -0.1f, 0}},
                                   {135, {0.2f, -0.15f, -0.4f}},
                                   {-60, {0.7f, -0.07f, 0.5f}},
                                   {-175, {-0.7f, -0.05f, -0.5f}},
                                   {165, {-0.9f, -0.12f, 0}}};
    qgl::glNewList(list(FRACTAL_LIST_ISLAND), GL_COMPILE);
    GOL::set_matrix_mode_modelview();
    push();
    qgl::glCallList(list(FRACTAL_LIST_WATER_MATERIAL));
    qgl::glBegin(GL_QUADS);
    // The corners run counterclockwise seen from above, matching the upward normal and the
    // front-face water material.
    qgl::glNormal3f(0, 1, 0);
    qgl::glVertex3f(1000, 0.01f, 1000);
    qgl::glVertex3f(1000, 0.01f, -1000);
    qgl::glVertex3f(-1000, 0.01f, -1000);
    qgl::glVertex3f(-1000, 0.01f, 1000);
    qgl::glEnd();
    for (const copy& c : copies) {
        push();
        GOL::rotatef(c.turn, 0, 1, 0);
        GOL::translatef(c.at[0], c.at[1], c.at[2]);
        qgl::glCallList(list(FRACTAL_LIST_MOUNTAIN));
        pop();
    }
    pop();
    qgl::glEndList();
}

}  // namespace

FLOAT32 fractal_mountain_len()
{
    const FLOAT32(*v)[3] = base_triangle;
    // Gives 2 + 2.236068 + 2.236068 / 3; only the last side is divided. Every displacement scales
    // with this sum, so regrouping it would change all mountain heights.
    return length_xz(v[1], v[2]) + length_xz(v[0], v[1]) + length_xz(v[2], v[0]) / 3.f;
}

void fractal_mountain_triangles(INT32 level, fractal_triangle_fn emit, void* user)
{
    static const FLOAT32 factors[FRACTAL_LEVEL_MAX] = {0.3f, 0.3f, 0.4f, 0.2f, 0.3f, 0.2f, 0.4f, 0.4f};
    mountain_build b{};
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < 3; ++k)
            b.v[i][k] = base_triangle[i][k];
        b.border[i] = true;
    }
    b.slopes[0] = slope(b.v[0], b.v[1]);
    b.slopes[1] = slope(b.v[1], b.v[2]);
    b.slopes[2] = slope(b.v[2], b.v[0]);
    // The clamp protects the scale and bias arrays, which have one entry per depth, and bounds the
    // recursion.
    b.level = level < 0 ? 0 : (level > FRACTAL_LEVEL_MAX ? FRACTAL_LEVEL_MAX : level);
    const FLOAT32 len = fractal_mountain_len();
    FLOAT32 half = 1;
    for (INT32 i = 0; i < b.level; ++i) {
        // Displacement shrinks with the edges: scale[0] is 4.981424 x 0.3 = 1.494, and scale[1],
        // with half at 0.5, is 0.747.
        b.scale[i] = len * half * factors[i];
        // Shifts table values from -0.5 .. 0.5 to -0.4 .. 0.6, so points tend to rise.
        b.bias[i] = 0.1f;
        half *= 0.5f;
    }
    b.emit = emit;
    b.user = user;
    b.subdivide(b.v[0], b.v[1], b.v[2], 0);
}

void fractal_table_fill()
{
    for (FLOAT32& t : fractal_state.table)
        t = static_cast<FLOAT32>(crt_rand()) / 32767.f - 0.5f;
}

void fractal_table_refill_now()
{
    const INT64 now = time64_now();
    crt_srand(static_cast<UINT32>(now));
    fractal_table_fill();
    // Stored together with the new table, so "New Fractal" changes the tree as well as the
    // mountain.
    fractal_state.tree_start = now;
}

void fractal_init()
{
    if (fractal_state.list_base == 0) {
        fractal_state.list_base = qgl::glGenLists(FRACTAL_LIST_NB);
        if (fractal_state.list_base == 0) {
            debug_break("glGenLists() didn't generate list");
            return;
        }
    }
    fractal_table_refill_now();
    fractal_make_material_lists();
    fractal_make_tree_lists();
    // The scene's lists hold the old table: built again at the next draw.
    fractal_state.rebuild = 1;
}

void fractal_make_material_lists()
{
    if (fractal_state.list_base == 0)
        return;
    struct row {
        INT32 list;
        GLenum face;
        FLOAT32 ambient_diffuse[4];
        FLOAT32 specular[4];
        FLOAT32 shininess;
    };
    // The leaves are single sheets visible from either side, hence the material on both faces; the
    // others set the front only.
    static const row rows[4] = {
        {FRACTAL_LIST_MOUNTAIN_MATERIAL, GL_FRONT, {0.426f, 0.256f, 0.108f, 1}, {0.394f, 0.272f, 0.167f, 1}, 10},
        {FRACTAL_LIST_WATER_MATERIAL, GL_FRONT, {0, 0.1f, 0.5f, 1}, {0, 0.1f, 0.5f, 1}, 10},
        {FRACTAL_LIST_TREE_MATERIAL, GL_FRONT, {0.4f, 0.25f, 0.1f, 1}, {0, 0, 0, 1}, 0},
        {FRACTAL_LIST_LEAF_MATERIAL, GL_FRONT_AND_BACK, {0, 0.8f, 0, 1}, {0, 0.8f, 0, 1}, 10},
    };
    for (const row& r : rows) {
        qgl::glNewList(list(r.list), GL_COMPILE);
        material(r.face, r.ambient_diffuse, r.specular, r.shininess);
        qgl::glEndList();
    }
}

void fractal_make_tree_lists()
{
    if (fractal_state.list_base == 0)
        return;
    qgl::glNewList(list(FRACTAL_LIST_STEM), GL_COMPILE);
    push();
    // gluCylinder builds along +z; this turn stands the stem on +y, the direction branch grows in.
    GOL::rotatef(-90, 1, 0, 0);
    if (GLUquadric* q = gluNewQuadric()) {
        gluCylinder(q, 0.1, 0.08, 1, 6, 1);
        gluDeleteQuadric(q);
    }
    pop();
    qgl::glEndList();

    qgl::glNewList(list(FRACTAL_LIST_LEAF), GL_COMPILE);
    qgl::glBegin(GL_TRIANGLES);
    // Both leaf normals follow the cross products of their triangles' sides, so moving a corner
    // means working out its normal again.
    qgl::glNormal3f(-0.1f, 0, 0.25f);
    qgl::glVertex3f(0, 0, 0);
    qgl::glVertex3f(0.25f, 0.25f, 0.1f);
    qgl::glVertex3f(0, 0.5f, 0);
    qgl::glNormal3f(0.1f, 0, 0.25f);
    qgl::glVertex3f(0, 0, 0);
    qgl::glVertex3f(0, 0.5f, 0);
    qgl::glVertex3f(-0.25f, 0.25f, 0.1f);
    qgl::glEnd();
    qgl::glEndList();

    qgl::glNewList(list(FRACTAL_LIST_STEM_LEAVES), GL_COMPILE);
    push();
    qgl::glCallList(list(FRACTAL_LIST_STEM));
    qgl::glCallList(list(FRACTAL_LIST_LEAF_MATERIAL));
    for (int k = 0; k < 3; ++k) {
        // The move and the quarter turn lie outside the inner pushes and add up, placing leaf
        // pairs at heights 0.333, 0.666 and 0.999.
        GOL::translatef(0, 0.333f, 0);
        GOL::rotatef(90, 0, 1, 0);
        push();
        GOL::rotatef(50, 1, 0, 0);
        qgl::glCallList(list(FRACTAL_LIST_LEAF));
        pop();
        push();
        GOL::rotatef(180, 0, 1, 0);
        GOL::rotatef(60, 1, 0, 0);
        qgl::glCallList(list(FRACTAL_LIST_LEAF));
        pop();
    }
    pop();
    qgl::glEndList();
}

void fractal_rebuild()
{
    if (fractal_state.list_base == 0)
        return;
    switch (fractal_state.scene) {
    case FRACTAL_MOUNTAIN: make_mountain(); break;
    case FRACTAL_TREE: make_tree(); break;
    case FRACTAL_ISLAND:
        // The island list calls the mountain list, so that one must be rebuilt for the current
        // level too. It can't be compiled inside make_island's list, because GL doesn't allow
        // nested glNewList.
        make_mountain();
        make_island();
        break;
    default: break;
    }
}

void fractal_draw()
{
    if (fractal_state.list_base == 0)
        return;
    if (fractal_state.rebuild) {
        fractal_rebuild();
        fractal_state.rebuild = 0;
    }
    static const INT32 scene_list[3] = {FRACTAL_LIST_MOUNTAIN, FRACTAL_LIST_TREE, FRACTAL_LIST_ISLAND};
    // The scene menu stores its id unchecked; this test keeps an unknown value from indexing past
    // the array.
    if (fractal_state.scene >= 0 && fractal_state.scene < 3)
        qgl::glCallList(list(scene_list[fractal_state.scene]));
}

void fractal_menu_level(int id)
{
    // Item ids are 100 plus the level, as fractal_menu_build assigns them: 105 gives level 5.
    fractal_state.level = id - 100;
    if (fractal_state.level < 0)
        fractal_state.level = 0;
    if (fractal_state.level > FRACTAL_LEVEL_MAX)
        fractal_state.level = FRACTAL_LEVEL_MAX;
    fractal_state.rebuild = 1;
}

void fractal_menu_scene(int id)
{
    fractal_state.scene = id;
    fractal_state.rebuild = 1;
}

void fractal_menu_top(int id)
{
    if (id != 200)
        return;
    fractal_table_refill_now();
    fractal_state.rebuild = 1;
}

int fractal_menu_build()
{
    const bdd_menu_services& m = bdd_menu_service;
    if (m.create == nullptr || m.add_item == nullptr || m.add_sub_menu == nullptr)
        return 0;
    const int level = m.create(&fractal_menu_level);
    if (level == 0)
        return 0;
    char label[4];
    for (int n = 0; n <= FRACTAL_LEVEL_MAX; ++n) {
        // A single digit is enough while the highest level stays below 10.
        label[0] = static_cast<char>('0' + n);
        label[1] = 0;
        m.add_item(label, 100 + n);
    }
    const int scene = m.create(&fractal_menu_scene);
    m.add_item("Mountain", FRACTAL_MOUNTAIN);
    m.add_item("Tree", FRACTAL_TREE);
    m.add_item("Island", FRACTAL_ISLAND);
    // add_item isn't told which menu it fills, so each group of items follows its own create call.
    // The top menu comes last because it needs the ids of both sub menus.
    const int top = m.create(&fractal_menu_top);
    m.add_sub_menu("Level", level);
    m.add_sub_menu("Fractal", scene);
    m.add_item("New Fractal", 200);
    return top;
}
