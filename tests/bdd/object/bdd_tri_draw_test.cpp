// The 3D object's drawing under a Mesa context: which sub-objects a frame
// draws (the range walk by index or by id, the clusters with the selection
// rule), the triangles it counts, and the four draw paths sending the same
// triangles.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "../../common/case_folder.h"
#include "bdd/bdd.h"
#include "bdd/object/bdd_tri.h"
#include "files/object_links.h"
#include "object/object_model_fixture.h"
// Last: the X headers define short names.
#include "draw/draw_gl_fixture.h"

namespace {

class BddTriDraw : public DrawGl {
protected:
    bdd_layer_services saved = bdd_layer_service;
    bool saved_vbo = GOL::VBO_allow, saved_element = GOL::test_using_array_element;
    qvk_test::case_folder folder;
    void SetUp() override
    {
        object_model_start();
        DrawGl::SetUp();
        files_links_plug();  // the files' services, as the program's start plugs them
    }
    void TearDown() override
    {
        qgl::set_counting(false);
        c_bdd::release_base();
        object_model_stop();
        bdd_layer_service = saved;
        GOL::VBO_allow = saved_vbo;
        GOL::test_using_array_element = saved_element;
        DrawGl::TearDown();
    }
    // Four objects of 1, 2, 3 and 4 triangles along x, ids 40, 30, 20, 10.
    void load(c_bdd_tri& tri)
    {
        std::string s;
        for (int i = 0; i < 4; ++i) {
            const int x = 10 * i;
            s += "v " + std::to_string(x) + " 0 0\nv " + std::to_string(x + 1) + " 0 0\nv " + std::to_string(x) +
                 " 1 0\nv " + std::to_string(x + 1) + " 1 0\ng part_" + std::to_string(40 - 10 * i) + "\n";
            for (int t = 0; t <= i; ++t)
                s += "f -4 -3 -2\n";
        }
        const std::string path = (folder.path() / "four.obj").string();
        std::ofstream(path) << s;
        tri.model_filename.set(path.c_str());
        testing::internal::CaptureStdout();
        tri.update();
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(tri.loaded);
        ASSERT_EQ(tri.model_object_nb, 4);
    }
    static INT32 drawn(c_bdd_tri& tri)
    {
        tri.update();
        tri.draw_before();
        tri.draw_single();
        return tri.prim_drawn;
    }
};

}  // namespace

TEST_F(BddTriDraw, RangeWalkByIndexAndById)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_bdd_tri tri;
    load(tri);
    EXPECT_EQ(drawn(tri), 10) << "the whole mesh at once";
    struct range_case {
        bool by_id;
        INT32 start, stop, offset;
        INT32 triangles;
    };
    const range_case cases[] = {
        {false, 0, 2147483520, 0, 10},  // the stop's start value reaches the last
        {false, 1, 2, 0, 5},
        {false, 3, 1, 0, 0},   // start after stop
        {false, 7, 9, 0, 4},   // both beyond the last: the last
        {true, 0, 0, 0, 4},    // by id: position 0 of the id order is id 10
        {true, 0, 1, 2, 3},    // positions 2 and 3: ids 30 and 40
    };
    tri.draw_by_object = true;
    for (const range_case& c : cases) {
        tri.draw_by_id = c.by_id;
        tri.object_start = c.start;
        tri.object_stop = c.stop;
        tri.object_offset_id = c.offset;
        EXPECT_EQ(drawn(tri), c.triangles) << c.by_id << " " << c.start << ".." << c.stop;
    }
}

TEST_F(BddTriDraw, ClustersApplyTheSelectionRule)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_bdd_tri tri;
    load(tri);
    tri.clipping_type = 2;
    tri.cluster_nb_x = 2;
    struct select_case {
        bool by_id, by_name;
        const char* selector;
        INT32 start, stop, offset;
        INT32 debug;
        INT32 triangles;
    };
    const select_case cases[] = {
        {false, false, "", 0, 2147483520, 0, -1, 10},
        {false, false, "", 1, 2, 0, -1, 5},
        {false, false, "", 2, 1, 0, -1, 0},
        {false, true, "_3", 0, 2147483520, 0, -1, 2},   // part_30
        {false, true, "Part", 0, 2147483520, 0, -1, 0}, // case counts
        {true, false, "", 20, 30, 0, -1, 5},            // ids 20 and 30
        {true, false, "", 10, 20, 10, -1, 5},           // ids less 10: 20 and 30
        {false, false, "", 0, 2147483520, 0, 0, 3},     // the first cluster alone: objects 0 and 1
    };
    for (const select_case& c : cases) {
        tri.draw_by_id = c.by_id;
        tri.draw_by_name = c.by_name;
        tri.name_selector.set(c.selector);
        tri.object_start = c.start;
        tri.object_stop = c.stop;
        tri.object_offset_id = c.offset;
        tri.cluster_debug = c.debug;
        EXPECT_EQ(drawn(tri), c.triangles) << c.by_id << c.by_name << " '" << c.selector << "' " << c.start << ".."
                                           << c.stop;
    }
    EXPECT_EQ(tri.cluster_nb_out, 2);
}

TEST_F(BddTriDraw, EveryPathSendsTheTrianglesAndCountsTheFractionsShare)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    // The calls for the whole mesh's 10 triangles, with the fractions at 1
    // and at one half (5 triangles counted; the buffers still take all 10).
    struct path_case {
        bool avoid, element, vbo;
        qgl::entry call;
        UINT64 calls_whole, calls_half;
    };
    const path_case cases[] = {
        {false, false, false, qgl::entry::glVertex3fv, 30, 15},
        {true, true, false, qgl::entry::glArrayElement, 30, 15},
        {true, false, false, qgl::entry::glDrawElements, 1, 1},
        {true, false, true, qgl::entry::glDrawElements, 1, 1},
    };
    struct fraction_case {
        FLOAT32 (*resolution)();
        bool half;
        INT32 counted;
    };
    const fraction_case fractions[] = {{[] { return 1.f; }, false, 10}, {[] { return 0.5f; }, true, 5}};
    for (const fraction_case& f : fractions) {
        SCOPED_TRACE(f.half ? "fractions at one half" : "fractions at 1");
        bdd_layer_service.resolution = f.resolution;
        c_bdd_tri tri;
        load(tri);
        for (const path_case& c : cases) {
            GOL::vertex_call_avoid = c.avoid;
            GOL::test_using_array_element = c.element;
            GOL::VBO_allow = true;
            tri.vbo_use = c.vbo;
            tri.update();
            qgl::reset_counts();
            qgl::set_counting(true);
            tri.draw_before();
            tri.draw_single();
            qgl::set_counting(false);
            EXPECT_EQ(tri.prim_drawn, f.counted) << c.avoid << c.element << c.vbo;
            EXPECT_EQ(qgl::call_count(c.call), f.half ? c.calls_half : c.calls_whole)
                << c.avoid << c.element << c.vbo;
            EXPECT_EQ(qgl::call_count(qgl::entry::glBufferData) > 0, c.vbo) << "one upload with buffers";
            EXPECT_EQ(qgl::glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << c.avoid << c.element << c.vbo;
        }
        // A second frame with buffers uploads nothing again.
        qgl::reset_counts();
        qgl::set_counting(true);
        tri.update();
        tri.draw_before();
        tri.draw_single();
        qgl::set_counting(false);
        EXPECT_EQ(qgl::call_count(qgl::entry::glBufferData), 0u);
        EXPECT_EQ(tri.prim_drawn, f.counted);
    }
}

TEST_F(BddTriDraw, AClipDistanceWithoutFadeDrawsEachObjectAtFullAlpha)
{
    // Within the clip distance and with no fade asked, each object drawn
    // sets the colour node's colour with alpha 1, whatever alpha the colour
    // had: a colour-node alpha below 1 does not stay.
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_bdd_tri tri;
    load(tri);
    bdd_layer_service.eye = [](FLOAT32* eye) {
        eye[0] = eye[1] = eye[2] = 0;
        return true;
    };
    bdd_layer_service.color = nullptr;
    tri.clip_dist = 1000;
    tri.clip_dist_alpha = 0;
    GOL::set_color(1, 1, 1, 0.25f);
    qgl::reset_counts();
    qgl::set_counting(true);
    EXPECT_EQ(drawn(tri), 10);
    qgl::set_counting(false);
    // The same colour for every object: the GL layer sends it once.
    EXPECT_EQ(qgl::call_count(qgl::entry::glMaterialfv), 1u);
    EXPECT_EQ(GOL::color_shadow[3], 1.f);
}

TEST_F(BddTriDraw, ContoursAsLineLoopsInsideOneAttributeLevel)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_bdd_tri tri;
    const std::string path = (folder.path() / "o.svg").string();
    std::ofstream(path) << "<svg><g id=\"O\"><path d=\"M0,0 L10,0 L10,10 L0,10 Z\"/>"
                           "<path d=\"M3,3 L7,3 L7,7 L3,7 Z\"/></g></svg>\n";
    tri.model_filename.set(path.c_str());
    tri.draw_contour = true;
    tri.draw_contour_color_green = 0.25f;
    testing::internal::CaptureStdout();
    tri.update();
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(tri.loaded);
    bdd_layer_service.line_style = [](FLOAT32* width, bool* smooth) {
        *width = 3;
        *smooth = false;
        return true;
    };
    const INT32 level = GOL::c_attrib_stack::get_level_index();
    const FLOAT32 colour[4] = {GOL::color_shadow[0], GOL::color_shadow[1], GOL::color_shadow[2], GOL::color_shadow[3]};
    GOL::vertex_call_avoid = true;
    qgl::reset_counts();
    qgl::set_counting(true);
    tri.draw_before();
    tri.draw_single();
    qgl::set_counting(false);
    EXPECT_EQ(tri.prim_drawn, 10) << "the ring's triangles and the inner square's (no holes are given)";
    EXPECT_EQ(qgl::call_count(qgl::entry::glBegin), 2u) << "one line loop a contour";
    EXPECT_EQ(qgl::call_count(qgl::entry::glVertex3f), 8u);
    EXPECT_EQ(qgl::call_count(qgl::entry::glLineWidth), 2u) << "set, then restored";
    EXPECT_EQ(GOL::c_attrib_stack::get_level_index(), level);
    for (INT32 k = 0; k < 4; ++k)
        EXPECT_EQ(GOL::color_shadow[k], colour[k]) << "the colour comes back";
    EXPECT_EQ(qgl::glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

namespace {

// What the render node's colour services heard, in order: "begin",
// "colour N", "end".
std::vector<std::string> colour_calls;

void colour_services_record()
{
    colour_calls.clear();
    bdd_layer_service.random_colors = [] { return true; };
    bdd_layer_service.random_colors_begin = [] { colour_calls.push_back("begin"); };
    bdd_layer_service.random_color = [](INT32 counter) { colour_calls.push_back("colour " + std::to_string(counter)); };
    bdd_layer_service.random_colors_end = [] { colour_calls.push_back("end"); };
}

std::string joined(const std::vector<std::string>& v)
{
    std::string s;
    for (const std::string& e : v)
        s += (s.empty() ? "" : ", ") + e;
    return s;
}

}  // namespace

// A colour per sub-object: the render node's colour function is fetched at
// the start of every draw, whatever index the first sub-object drawn has
// (object_start 1 draws sub-objects 1 .. 3 only); a colour per triangle on
// the array-element path: fetched before the triangles, triangle k taking
// counter k.
TEST_F(BddTriDraw, RandomColoursAreFetchedAtTheStartOfEveryDraw)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_bdd_tri tri;
    load(tri);
    colour_services_record();
    tri.random_color_by_id = true;
    tri.draw_by_object = true;
    tri.object_start = 1;
    for (INT32 frame = 0; frame < 2; frame++) {
        colour_calls.clear();
        EXPECT_EQ(drawn(tri), 9);
        EXPECT_EQ(joined(colour_calls), "begin, colour 1, colour 2, colour 3, end") << "frame " << frame;
    }

    // Per triangle, the whole mesh on the array-element path.
    tri.random_color_by_id = false;
    tri.draw_by_object = false;
    tri.object_start = 0;
    const bool saved_avoid = GOL::vertex_call_avoid;
    GOL::vertex_call_avoid = true;
    GOL::test_using_array_element = true;
    tri.vbo_use = false;
    colour_calls.clear();
    EXPECT_EQ(drawn(tri), 10);
    std::string want = "begin";
    for (INT32 k = 0; k < 10; k++)
        want += ", colour " + std::to_string(k);
    want += ", end";
    EXPECT_EQ(joined(colour_calls), want);
    EXPECT_EQ(qgl::glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    GOL::vertex_call_avoid = saved_avoid;
}

// Last: the X headers define short names.
#include "bdd/anim_frame_bank.h"

namespace {

std::vector<std::vector<int>> pictures_bound;

}  // namespace

// Textures from the texture animation: every sub-object shows the picture
// of its frame (its index a quarter cycle past the phase), none uploaded
// before.
TEST_F(BddTriDraw, EachObjectShowsThePictureOfItsAnimationFrame)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_bdd_tri tri;
    load(tri);
    frames_in_use in_use;
    const UINT8 colours[4][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}};
    for (INT32 f = 0; f < 4; ++f)
        ASSERT_TRUE(in_use.picture(f, colours[f])) << f;
    c_tex_anim* anim = frames_in_use::run_per_element(3, 0.25f, 0.25f);
    ASSERT_NE(anim, nullptr);
    tri.tex_change = 2;  // FROM_TEX_ANIM
    pictures_bound.clear();
    bdd_layer_service.apply_tex_params_2d = [] { pictures_bound.push_back(bound_pixel()); };
    drawn(tri);
    c_tex_anim::current = in_use.saved_current;
    ASSERT_EQ(pictures_bound.size(), 4u);
    for (INT32 i = 0; i < 4; ++i)
        EXPECT_EQ(pictures_bound[(size_t)i], (std::vector<int>(colours[(i + 1) % 4], colours[(i + 1) % 4] + 4)))
            << "object " << i;
    delete anim;
}
