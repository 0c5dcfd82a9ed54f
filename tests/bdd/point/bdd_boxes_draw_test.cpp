// The boxes module's drawing of one box, read back through GL feedback: the
// potentiometer's needle, the crosses and fader lines of the selected boxes,
// the solid style without lines; the flat faces by the GL layer's vertex
// array switch; the box numbers and names placed by the module's drawing;
// and the copies of the layer's content, one per active box.
#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "bdd/point/point_modules.h"
#include "draw/text.h"
#include "gol/core/gl_capture.h"
#include "gol/core/gl_counting.h"
#include "object/object_model_fixture.h"

#include "draw/draw_gl_fixture.h"

namespace {

class BoxesDraw : public DrawGl {
protected:
    void TearDown() override
    {
        boxes_draw_selected_with_line = saved_line;
        DrawGl::TearDown();
    }
    // A unit box of a kind at the origin, enabled.
    static c_bdd_boxes::st_box unit_box(INT32 type, bool selected)
    {
        c_bdd_boxes::st_box b;
        b.active = b.enabled = true;
        b.type = type;
        b.selected = selected;
        b.world_size[0] = b.world_size[1] = b.world_size[2] = 1;
        return b;
    }
    static std::vector<fb_prim> lines_of(const c_bdd_boxes::st_box& b, INT32 dimension)
    {
        const FLOAT32 origin[3] = {0, 0, 0}, scale[3] = {2, 3, 1};
        std::vector<fb_prim> lines;
        for (const fb_prim& p : feedback_capture([&] { c_bdd_boxes::draw_one_box(b, origin, scale, dimension); }))
            if (p.token == GL_LINE_TOKEN)
                lines.push_back(p);
        return lines;
    }
    bool saved_line = boxes_draw_selected_with_line;
};

}  // namespace

TEST_F(BoxesDraw, NeedleFollowsTheOutAngle)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    struct needle_case {
        FLOAT32 u;
        FLOAT32 x, y;  // the needle's end
    };
    const needle_case cases[] = {{0.25f, 0, 1.2f}, {0, 1.2f, 0}, {0.5f, -1.2f, 0}};
    for (const needle_case& c : cases) {
        SCOPED_TRACE(c.u);
        c_bdd_boxes::st_box b = unit_box(c_bdd_boxes::POTENTIOMETER, false);
        b.out[0] = c.u;
        const std::vector<fb_prim> lines = lines_of(b, 2);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_VERTEX(lines[0].v[0], 0, 0, 0);
        EXPECT_VERTEX(lines[0].v[1], c.x, c.y, 0);
    }
}

TEST_F(BoxesDraw, LinesOfTheSelectedBoxes)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    struct line_case {
        INT32 type;
        bool selected;
        bool flag;
        size_t lines;
        FLOAT32 half_x, half_y;  // of the first line, from the centre
    };
    const line_case cases[] = {
        {c_bdd_boxes::FREE, true, true, 2, 0, 3},   {c_bdd_boxes::FREE, true, false, 0, 0, 0},
        {c_bdd_boxes::FINGER, false, true, 0, 0, 0}, {c_bdd_boxes::VERTICAL, true, true, 1, 0, 3},
        {c_bdd_boxes::VERTICAL, false, true, 1, 0, 0.5f}, {c_bdd_boxes::HORIZONTAL_FRAMED, true, true, 1, 2, 0},
        {c_bdd_boxes::FIXE, true, true, 0, 0, 0},
    };
    for (const line_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.selected << " " << c.flag);
        boxes_draw_selected_with_line = c.flag;
        const std::vector<fb_prim> lines = lines_of(unit_box(c.type, c.selected), 2);
        ASSERT_EQ(lines.size(), c.lines);
        if (c.lines == 0)
            continue;
        const fb_vertex& a = lines[0].v[0];
        const fb_vertex& e = lines[0].v[1];
        EXPECT_NEAR(std::fabs(e.x - a.x) / 2, c.half_x, 2e-4);
        EXPECT_NEAR(std::fabs(e.y - a.y) / 2, c.half_y, 2e-4);
    }
}

// The solid style draws faces only, whatever the kind; other styles draw
// nothing.
TEST_F(BoxesDraw, SolidStyleHasNoLines)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    boxes_draw_selected_with_line = true;
    const FLOAT32 origin[3] = {0, 0, 0}, scale[3] = {1, 1, 1};
    for (INT32 type : {c_bdd_boxes::POTENTIOMETER, c_bdd_boxes::FREE, c_bdd_boxes::VERTICAL_FRAMED}) {
        SCOPED_TRACE(type);
        const c_bdd_boxes::st_box b = unit_box(type, true);
        EXPECT_TRUE(lines_of(b, 3).empty());
        const std::vector<fb_prim> solid = feedback_capture([&] { c_bdd_boxes::draw_one_box(b, origin, scale, 3); });
        EXPECT_FALSE(solid.empty());
        EXPECT_TRUE(feedback_capture([&] { c_bdd_boxes::draw_one_box(b, origin, scale, 1); }).empty());
    }
}

TEST(BoxesNumber, ShiftByDigits)
{
    const std::pair<INT32, FLOAT32> cases[] = {{1, -0.5f}, {9, -0.5f}, {10, -1.1f}, {99, -1.1f}, {100, -1.7f},
                                               {1024, -1.7f}};
    for (const auto& [id, shift] : cases)
        EXPECT_FLOAT_EQ(c_bdd_boxes::number_shift(id), shift) << id;
}

// A face is one strip of four vertices, a potentiometer one polygon of 24 for
// its frame and one of 12 for its face: a vertex array each with the GL
// layer's switch on, immediate mode with it off.
TEST_F(BoxesDraw, FlatShapesFollowTheVertexArraySwitch)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    const FLOAT32 origin[3] = {0, 0, 0}, scale[3] = {1, 1, 1};
    struct shape_case {
        INT32 type;
        UINT64 shapes;  // faces and frames
    };
    const shape_case cases[] = {{c_bdd_boxes::FIXE, 1}, {c_bdd_boxes::POTENTIOMETER, 2}};
    for (const shape_case& c : cases) {
        for (bool arrays : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.type << " " << arrays);
            GOL::vertex_call_avoid = arrays;
            const c_bdd_boxes::st_box b = unit_box(c.type, false);
            gl_counting_scope counts;
            c_bdd_boxes::draw_one_box(b, origin, scale, 2);
            // The needle is a line of its own, by the same switch.
            const UINT64 lines = c.type == c_bdd_boxes::POTENTIOMETER ? 1 : 0;
            EXPECT_EQ(counts(qgl::entry::glDrawArrays), arrays ? c.shapes + lines : 0u);
            EXPECT_EQ(counts(qgl::entry::glBegin), arrays ? 0u : c.shapes + lines);
        }
    }
    // The k-th vertex of each polygon at k/n of a turn on the circle of
    // half the box's width.
    GOL::vertex_call_avoid = false;
    gl_capture cap;
    c_bdd_boxes::draw_one_box(unit_box(c_bdd_boxes::POTENTIOMETER, false), origin, scale, 2);
    std::vector<size_t> polygons;
    for (const cap_prim& p : cap.prims) {
        if (p.mode != GL_POLYGON)
            continue;
        polygons.push_back(p.v.size());
        const size_t quarter = p.v.size() / 4;
        EXPECT_NEAR(p.v[0].x, 0.5f, 1e-5f);
        EXPECT_NEAR(p.v[quarter].x, 0, 1e-5f);
        EXPECT_NEAR(p.v[quarter].y, 0.5f, 1e-5f);
    }
    EXPECT_EQ(polygons, (std::vector<size_t>{24, 12}));
}

namespace {

// Where each text output starts (the model-view translation at its begin)
// and what it prints.
class text_at_sink : public text_record_sink {
public:
    std::vector<std::array<FLOAT32, 2>> at;
    std::vector<std::string> texts;
    void begin() override
    {
        at.push_back({GOL::matrix_modelview[12], GOL::matrix_modelview[13]});
        texts.emplace_back();
        text_record_sink::begin();
    }
    void print(C_PCHAR text, INT32 len) override
    {
        if (!texts.empty())
            texts.back().append(text, static_cast<size_t>(len));
        text_record_sink::print(text, len);
    }
};

class BoxesModuleDraw : public BoxesDraw {
protected:
    void SetUp() override
    {
        BoxesDraw::SetUp();
        object_model_start();
        m = c_obj_ui::obj_new<c_bdd_boxes>(c_root::root);
    }
    void TearDown() override
    {
        delete m;
        object_model_stop();
        BoxesDraw::TearDown();
    }
    c_bdd_boxes* m = nullptr;
};

}  // namespace

// Each active box gets its number at its lower left corner, moved left by
// the number's digits, and its name (when it has one) at its upper left
// corner; "No" draws neither.
TEST_F(BoxesModuleDraw, NumbersAndNamesAtTheBoxes)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    ASSERT_NE(m, nullptr);
    const INT32 ids[] = {9, 10, 100};
    for (INT32 i = 0; i < 3; i++) {
        c_bdd_boxes::st_box& b = m->boxes[i];
        b.active = b.enabled = true;
        b.control_id = ids[i];
        b.position[0] = static_cast<FLOAT32>(i);
    }
    m->boxes[1].name = "gain";
    m->stop = 3;
    m->number_draw = 3;  // "Z": no turn
    m->update();
    GOL::set_matrix_mode_modelview();
    GOL::load_identity();
    text_at_sink sink;
    text_sink* before = text_set_sink(&sink);
    m->draw_single();
    m->number_draw = 0;
    const INT32 begins = sink.begin_count;
    m->draw_single();
    text_set_sink(before);
    EXPECT_EQ(sink.begin_count, begins) << "no labels with \"No\"";
    ASSERT_EQ(sink.at.size(), 4u) << "three numbers and one name";
    // Box i at x = i, of side 1: its lower left corner at (i - 0.5, -0.5).
    const FLOAT32 number_x[] = {-0.5f - 0.5f, 0.5f - 1.1f, 1.5f - 1.7f};
    EXPECT_NEAR(sink.at[0][0], number_x[0], 1e-5f);
    EXPECT_NEAR(sink.at[0][1], -1, 1e-5f);
    EXPECT_NEAR(sink.at[1][0], number_x[1], 1e-5f);
    EXPECT_NEAR(sink.at[2][0], 0.5f, 1e-5f) << "the name of box 2 at its upper left corner";
    EXPECT_NEAR(sink.at[2][1], 0.5f, 1e-5f);
    EXPECT_NEAR(sink.at[3][0], number_x[2], 1e-5f);
    EXPECT_EQ(sink.texts, (std::vector<std::string>{"9", "10", "gain", "100"}));
    EXPECT_EQ(m->draw_single_base_calls, 0);
}

// One copy of the layer's content per active box from start to stop, at
// its place plus the origin and at its size, the node's instance chosen by
// the box's control id, in a row of stop - start + 1.
TEST_F(BoxesModuleDraw, CopiesAtTheActiveBoxes)
{
    ASSERT_NE(m, nullptr);
    static std::vector<std::vector<FLOAT32>> drawn;
    static std::vector<INT32> chosen;
    static bdd_multiple_grid grid;
    drawn.clear();
    chosen.clear();
    static int node_mark = 0;
    const bdd_multiple_services saved = bdd_multiple_service;
    bdd_multiple_service = {};
    bdd_multiple_service.node = []() -> void* { return &node_mark; };
    bdd_multiple_service.set_grid = [](void*, const bdd_multiple_grid& g) { grid = g; };
    bdd_multiple_service.select_instance = [](void*, INT32 id) { chosen.push_back(id); };
    bdd_multiple_service.draw_instance_sized = [](void*, const FLOAT32* p, const FLOAT32* s) {
        drawn.push_back({p[0], p[1], p[2], s[0], s[1], s[2]});
    };
    for (INT32 i : {1, 3}) {
        c_bdd_boxes::st_box& b = m->boxes[i];
        b.active = true;  // enabled or not
        b.control_id = 20 + i;
        b.position[0] = static_cast<FLOAT32>(i);
        b.size[1] = 2;
    }
    m->boxes[0].active = m->boxes[2].active = false;
    m->start = 1;
    m->stop = 4;
    m->origin[1] = 0.5f;
    m->update();
    m->draw_multiple();
    const bdd_multiple_grid four = grid;
    m->start = m->stop = 2;
    m->draw_multiple();
    bdd_multiple_service = saved;
    EXPECT_EQ(four.nb_u, 4);
    EXPECT_FLOAT_EQ(four.step_u, 1.f / 3);
    EXPECT_EQ(four.nb, 3);
    EXPECT_EQ(grid.nb_u, 1) << "start = stop: one instance";
    EXPECT_FLOAT_EQ(grid.step_u, 1);
    EXPECT_EQ(grid.nb, 1);
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(chosen, (std::vector<INT32>{21, 23, 21}));
    EXPECT_EQ(drawn[0], (std::vector<FLOAT32>{1, 0.5f, 0, 1, 2, 1}));
    EXPECT_EQ(drawn[1], (std::vector<FLOAT32>{3, 0.5f, 0, 1, 2, 1}));
}
