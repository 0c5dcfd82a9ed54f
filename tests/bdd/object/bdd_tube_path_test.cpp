// The drawing code's shared scratch arrays, which every Tube grows and
// draws its strips through: they grow to the largest count asked and never
// shrink, keeping what they hold; they exist from program start.
#include <gtest/gtest.h>

#include "base/obj_base.h"
#include "bdd/object/bdd_tube_path.h"
#include "draw/guf.h"

// The shared point set is made during static initialisation with the Tube
// factory, counted as a live object from then on: asking for it makes no
// object (a case run first or alone shows a set made at its first use).
TEST(BddTubePath, SharedPointSetIsMadeAtProgramStart)
{
    const INT32 created = c_obj::nb_created.load();
    const INT32 live = c_obj::nb.load();
    const c_guf& set = c_bdd_tube_path::scratch();
    EXPECT_EQ(c_obj::nb_created.load(), created);
    EXPECT_EQ(c_obj::nb.load(), live);
    EXPECT_TRUE(set.owner);
}

TEST(BddTubePath, SharedPointSetOnlyGrows)
{
    c_guf& set = c_bdd_tube_path::scratch();
    EXPECT_TRUE(set.owner);
    // The arrays are the drawing code's, which others may have grown
    // already: the counts are taken from what they hold now.
    const UINT32 start = set.nb_max;
    ASSERT_TRUE(c_bdd_tube_path::scratch_reserve(static_cast<INT32>(start + 100)));
    EXPECT_GE(set.nb_max, start + 100);
    ASSERT_NE(set.pos, nullptr);
    set.pos[3 * (start + 99) + 2] = 42.f;
    ASSERT_TRUE(c_bdd_tube_path::scratch_reserve(static_cast<INT32>(start + 500)));
    EXPECT_EQ(set.nb_max, start + 500);
    EXPECT_EQ(set.pos[3 * (start + 99) + 2], 42.f) << "growing keeps the points";
    const FLOAT32* positions = set.pos;
    ASSERT_TRUE(c_bdd_tube_path::scratch_reserve(static_cast<INT32>(start + 100)));
    EXPECT_EQ(set.nb_max, start + 500) << "a smaller request leaves the set as it is";
    EXPECT_EQ(set.pos, positions);
    EXPECT_NE(set.normal, nullptr);
    EXPECT_NE(set.uv, nullptr);
}

// ---- strips between rings

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bdd/object/tube_strips.h"

namespace {

// R rings of n points: point k of ring r at (r, k, 0), normal (0, 0, r + 1),
// centre (r, 0, 0); the uv table holds (column, row) for each entry.
struct tube_fixture {
    INT32 R, n;
    std::vector<st_tube_ring> rings;
    std::unique_ptr<c_circle[]> circles;
    std::vector<FLOAT32> uv;
    tube_rings view;
    tube_fixture(INT32 ring_nb, INT32 point_nb, bool loop, bool open)
        : R(ring_nb), n(point_nb), rings(static_cast<size_t>(ring_nb)), circles(new c_circle[static_cast<size_t>(ring_nb)])
    {
        for (INT32 r = 0; r < R; ++r) {
            c_points_3d& o = circles[static_cast<size_t>(r)].outline;
            EXPECT_TRUE(o.alloc(n));
            for (INT32 k = 0; k < n; ++k) {
                const FLOAT32 p[3] = {static_cast<FLOAT32>(r), static_cast<FLOAT32>(k), 0};
                const FLOAT32 d[3] = {0, 0, static_cast<FLOAT32>(r + 1)};
                for (int c = 0; c < 3; ++c) {
                    o.current[3 * k + c] = p[c];
                    o.third[3 * k + c] = d[c];
                }
            }
            circles[static_cast<size_t>(r)].centre[0] = static_cast<FLOAT32>(r);
        }
        for (INT32 k = 0; k <= n; ++k)
            for (INT32 c = 0; c <= R; ++c)
                uv.insert(uv.end(), {static_cast<FLOAT32>(c), static_cast<FLOAT32>(k)});
        view.ring_nb = R;
        view.point_nb = n;
        view.loop = loop;
        view.ring_open = open;
        view.rings = rings.data();
        view.circles = circles.get();
        view.uv_table = uv.data();
    }
};

std::string steps_text(const tube_rings& t, INT32 from, INT32 to)
{
    std::vector<std::pair<INT32, INT32>> s;
    t.steps(from, to, s);
    std::string out;
    for (const auto& [a, b] : s)
        out += (out.empty() ? "" : " ") + std::to_string(a) + "-" + std::to_string(b);
    return out;
}

}  // namespace

TEST(TubeStrips, RingWalksWithAndWithoutLoop)
{
    tube_fixture looped(8, 4, true, true), clamped(8, 4, false, true);
    const struct {
        const tube_fixture* f;
        INT32 from, to;
        const char* want;
    } cases[] = {
        {&looped, 6, 10, "6-7 7-0 0-1 1-2"},
        {&looped, 10, 6, "1-2 0-1 7-0 6-7"},
        {&clamped, 6, 10, "6-7 7-7 7-7 7-7"},
        {&looped, 3, 3, ""},
        {&looped, -1, 1, "7-0 0-1"},
        {&clamped, -3, 1, "0-0 0-0 0-0 0-1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(steps_text(c.f->view, c.from, c.to), c.want) << c.from << " to " << c.to;
    tube_rings none;
    none.loop = true;
    EXPECT_EQ(none.ring_index(5), 0) << "no rings";
}

TEST(TubeStrips, StripVerticesAndTheirTextureCoordinates)
{
    tube_fixture open(8, 4, true, true), closed(8, 4, true, false);
    tube_strip s;
    tube_build_strip(open.view, 1, 2, true, true, true, s);
    EXPECT_EQ(s.vertex_nb, 2 * 4);
    tube_build_strip(closed.view, 1, 2, true, true, true, s);
    ASSERT_EQ(s.vertex_nb, 2 * 4 + 2);
    // Alternating rings, point by point; the closing pair repeats point 0.
    EXPECT_EQ(s.pos[0], 1);  // a point 0
    EXPECT_EQ(s.pos[3], 2);  // b point 0
    EXPECT_EQ(s.pos[3 * 2 + 1], 1);  // a point 1, y
    EXPECT_EQ(s.pos[3 * 8 + 1], 0);  // closing a point 0
    EXPECT_EQ(s.normal[3 * 9 + 2], 3);  // closing b normal

    // The strip 7-0 takes column 8, not 0; the closing pair row n.
    tube_build_strip(closed.view, 7, 0, false, true, true, s);
    EXPECT_EQ(s.uv[0], 7);
    EXPECT_EQ(s.uv[2], 8);
    EXPECT_EQ(s.uv[2 * 9 + 1], 4) << "closing pair on row n";
    EXPECT_TRUE(s.normal.empty());

    // A ring's own uv in the vertex-array path; the uv table otherwise.
    closed.rings[2].set_own_uv(0.25f, 0.75f, 0, 1, 0.5f, 0.5f, 4);
    tube_build_strip(closed.view, 2, 3, false, true, true, s);
    EXPECT_FLOAT_EQ(s.uv[0], 0.25f);
    EXPECT_FLOAT_EQ(s.uv[2 * 2 + 1], 0.25f) << "v start + 1 step";
    EXPECT_FLOAT_EQ(s.uv[2], 0.75f);
    EXPECT_FLOAT_EQ(s.uv[3], 0.5f) << "six values: the next side's own range";
    EXPECT_FLOAT_EQ(s.uv[2 * 8 + 1], 1.0f) << "the closing pair ends at v start + n steps";
    tube_build_strip(closed.view, 2, 3, false, true, false, s);
    EXPECT_EQ(s.uv[0], 2) << "the immediate path takes the uv table";
}

// The uv table holds a row per section point and the closing row: with two
// segments the rings have three points, so four rows of ring_nb + 1 pairs.
TEST(TubeStrips, UvTableHoldsTheClosingRowOfEverySection)
{
    const struct {
        INT32 segments, rows;
    } cases[] = {{2, 4}, {3, 4}, {8, 9}};
    for (const auto& c : cases) {
        c_bdd_tube_path tube;
        tube.ring_nb = 4;
        tube.segment_nb_eff = c.segments;
        tube.alloc();
        EXPECT_EQ(tube.uv_table.size(), static_cast<size_t>(2 * c.rows * 5)) << c.segments << " segments";
        EXPECT_EQ(c_bdd_tube_path::section_points_for(c.segments) + 1, c.rows);
    }
}

TEST(TubeStrips, DisabledRingsStillCallTheirMarkers)
{
    static std::vector<std::string> calls;
    static INT32 binds = 0;
    calls.clear();
    binds = 0;
    c_bdd_tube_path tube;
    tube.ring_records_alloc(4);
    tube.section_point_nb = 2;
    for (INT32 r = 0; r < 4; ++r) {
        tube.rings[static_cast<size_t>(r)].enabled = false;
        tube.circles[static_cast<size_t>(r)].outline.alloc(2);
        tube.circles[static_cast<size_t>(r)].centre[1] = static_cast<FLOAT32>(r);
    }
    tube.uv_table.assign(3 * 5 * 2, 0);
    tube.rings[1].marker.set("on_ring");
    tube.rings[1].marker_id = 9;
    tube.marker_fn_allow = true;
    tube_draw_service.bind_texture = [](INT32) { binds++; };
    tube_draw_service.call_marker = [](c_obj_ui*, C_PCHAR fn, INT32 id, INT32 ring, const FLOAT32* c) {
        calls.push_back(std::string(fn) + " " + std::to_string(id) + " " + std::to_string(ring) + " " +
                        std::to_string(static_cast<int>(c[1])));
    };
    tube.draw_sections(0, 3);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], "on_ring 9 1 1");
    EXPECT_EQ(binds, 0) << "a disabled ring binds nothing";
    tube.marker_fn_allow = false;
    tube.draw_sections(0, 3);
    EXPECT_EQ(calls.size(), 1u);
    tube_draw_service = {};
}

// ---- strips sent to GL

#include "gol/core/gol_client_state.h"
#include "gol/core/gol_texture.h"
// Last: the X headers define short names.
#include "draw/draw_gl_fixture.h"

namespace {

INT32 emitted = 0;
void count_tex_coord(const FLOAT32*)
{
    emitted++;
}

class TubeStripsGl : public DrawGl {
protected:
    // Four closed rings of two points, every ring enabled.
    void make_tube()
    {
        tube.ring_records_alloc(4);
        tube.section_point_nb = 2;
        tube.ring_open_built = false;
        for (INT32 r = 0; r < 4; ++r)
            ASSERT_TRUE(tube.circles[static_cast<size_t>(r)].outline.alloc(2));
        tube.uv_table.assign(3 * 5 * 2, 0.5f);
        // Room for more than a strip's 2n + 2 vertices: the arrays path.
        ASSERT_TRUE(c_bdd_tube_path::scratch_reserve(2 * 2 + 3));
    }
    void TearDown() override
    {
        GOL::tex_coord_2fv = saved_emitter;
        DrawGl::TearDown();
    }
    c_bdd_tube_path tube;
    GOL::tex_coord_2fv_fn saved_emitter = GOL::tex_coord_2fv;
};

}  // namespace

// The vertex-array path switches the normal and texture-coordinate arrays
// through the GL layer, whose shadow then says what GL holds; the immediate
// path sends each vertex's coordinates through the layer's emitter (to every
// texture unit in use).
TEST_F(TubeStripsGl, ArraysAndCoordinatesGoThroughTheGlLayer)
{
    if (!ctx.ok())
        GTEST_FAIL() << "no GL context";
    make_tube();
    const struct {
        const char* name;
        bool arrays;
        bool textured;
        bool normals_before, coords_before;  // the arrays switched on before the drawing
    } cases[] = {
        {"arrays, untextured", true, false, true, true},
        {"arrays, textured", true, true, true, false},
        {"immediate, textured", false, true, false, false},
        {"immediate, untextured", false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GOL::vertex_call_avoid = c.arrays;
        GOL::client_state(GL_NORMAL_ARRAY, c.normals_before);
        GOL::client_state(GL_TEXTURE_COORD_ARRAY, c.coords_before);
        emitted = 0;
        GOL::tex_coord_2fv = &count_tex_coord;
        if (c.textured)
            tube.draw_sections_textured(0, 3);
        else
            tube.draw_sections(0, 3);
        GOL::tex_coord_2fv = saved_emitter;
        EXPECT_EQ(qgl::glIsEnabled(GL_NORMAL_ARRAY) != 0, GOL::state_cache.normal_array);
        EXPECT_EQ(qgl::glIsEnabled(GL_TEXTURE_COORD_ARRAY) != 0, GOL::state_cache.texcoord_array);
        EXPECT_FALSE(GOL::state_cache.normal_array) << "left off after a strip";
        EXPECT_FALSE(GOL::state_cache.texcoord_array) << "left off after a strip";
        // Three strips of 2 x 2 + 2 vertices.
        EXPECT_EQ(emitted, !c.arrays && c.textured ? 3 * 6 : 0);
        EXPECT_EQ(qgl::glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

// The vertex-array path builds each strip in the drawing code's shared
// scratch arrays and points GL at them.
TEST_F(TubeStripsGl, TheArraysPathDrawsFromTheSharedScratchArrays)
{
    if (!ctx.ok())
        GTEST_FAIL() << "no GL context";
    make_tube();
    for (INT32 r = 0; r < 4; ++r) {
        FLOAT32* p = tube.circles[static_cast<size_t>(r)].outline.current;
        ASSERT_NE(p, nullptr);
        for (INT32 c = 0; c < 6; ++c)
            p[c] = static_cast<FLOAT32>(10 * r + c);
    }
    c_guf& shared = guf_scratch();
    EXPECT_EQ(&c_bdd_tube_path::scratch(), &shared);
    GOL::vertex_call_avoid = true;
    // The vertex array switched off through the GL layer before: the strip
    // switches it on through it too, so the shadow and GL agree.
    GOL::client_state(GL_VERTEX_ARRAY, false);
    tube.draw_sections_textured(1, 2);
    EXPECT_TRUE(GOL::state_cache.vertex_array);
    EXPECT_TRUE(qgl::glIsEnabled(GL_VERTEX_ARRAY));
    GLvoid* vertices = nullptr;
    GLvoid* coords = nullptr;
    qgl::glGetPointerv(GL_VERTEX_ARRAY_POINTER, &vertices);
    qgl::glGetPointerv(GL_TEXTURE_COORD_ARRAY_POINTER, &coords);
    EXPECT_EQ(vertices, static_cast<GLvoid*>(shared.pos));
    EXPECT_EQ(coords, static_cast<GLvoid*>(shared.uv));
    // The strip 1-2: ring 1 point 0, ring 2 point 0, ..., the closing pair.
    ASSERT_NE(shared.pos, nullptr);
    EXPECT_EQ(shared.pos[0], 10.f);
    EXPECT_EQ(shared.pos[3], 20.f);
    EXPECT_EQ(shared.pos[6 + 1], 14.f);
    EXPECT_EQ(shared.pos[3 * 4 + 2], 12.f) << "closing pair: ring 1 point 0";
    EXPECT_EQ(shared.uv[0], 0.5f);
    EXPECT_EQ(qgl::glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}
