// The boxes module's drawing of one box, read back through GL feedback: the
// potentiometer's needle, the crosses and fader lines of the selected boxes,
// the solid style without lines, and the shift of the box numbers.
#include <cmath>
#include <utility>
#include <vector>

#include "bdd/point/point_modules.h"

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
