// Tablet strokes: the stroke text file (bytes written by hand, the writer's
// bytes, round trip, the reading rules for malformed fields), relative
// times, the list's editing operations, and the single draw-arrays call.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/o_str.h"
#include "base/print_probe.h"
#include "draw/stroke.h"
#include "files/scratch_folder.h"
#include "gol/core/gl_counting.h"

#include "draw/draw_gl_fixture.h"

namespace {

// Builds a sample in the field order of the stroke file: time first, cursor last. This lets a
// table row be compared with its line of text from left to right.
st_tablet_point point(INT32 time, FLOAT32 x, FLOAT32 y, FLOAT32 z, FLOAT32 pressure, FLOAT32 tilt,
                      FLOAT32 azimuth, INT32 cursor)
{
    st_tablet_point p;
    p.x = x, p.y = y, p.z = z;
    p.pressure = pressure, p.tilt = tilt, p.azimuth = azimuth;
    p.time = time, p.cursor = cursor;
    return p;
}

// Saves the points through a new stroke and returns the file's text. Each call writes the same
// file name, so the result must be taken before the next call.
std::string save_text(const scratch_folder& folder, const std::vector<st_tablet_point>& points)
{
    c_stroke_tablet s;
    for (const st_tablet_point& p : points)
        s.add_point(p);
    s.save_to_file(o_str(folder.path("s.txt").c_str()));
    return folder.read("s.txt");
}

struct write_case {
    st_tablet_point p;
    const char* line;
};

// Time and cursor are written as integers, and a time of 0 still prints. A float that is zero,
// minus zero or NaN leaves its field empty but keeps its comma, so the later fields stay in place.
// Other floats get six significant digits: 123456789 becomes 1.23457e+08.
TEST(StrokeFile, WritesEightFieldsEachWithAComma)
{
    scratch_folder folder;
    ASSERT_TRUE(folder.ok());
    const write_case cases[] = {
        {point(0, 0, 0, 0, 0, 0, 0, 1), "0,,,,,,,1,\n"},
        {point(1250, 0.5f, 0.25f, 0, 0.8f, 12.5f, -3, 1), "1250,0.5,0.25,,0.8,12.5,-3,1,\n"},
        {point(-7, -0.0f, NAN, 1e-7f, 123456789.0f, 1, 2, 3), "-7,,,1e-07,1.23457e+08,1,2,3,\n"},
    };
    for (const write_case& c : cases)
        EXPECT_EQ(save_text(folder, {c.p}), c.line) << c.line;
}

// The path given is that of a folder, which cannot be opened as a file for writing. The message
// must end with that path.
TEST(StrokeFile, UnwritableFileIsReported)
{
    scratch_folder folder;
    ASSERT_TRUE(folder.ok());
    folder.make_folder("dir");
    c_stroke s;
    print_probe probe;
    s.save_to_file(o_str(folder.path("dir").c_str()));
    EXPECT_TRUE(probe.has("c_stroke::save_to_file : error opening file " + folder.path("dir")));
}

// A stroke read from bytes written by hand.
c_stroke_tablet load_text(const scratch_folder& folder, const std::string& bytes, INT32* result = nullptr)
{
    // Each call overwrites in.txt and loads it into a new stroke, so no points carry over between
    // cases.
    folder.write("in.txt", bytes);
    c_stroke_tablet s;
    const INT32 r = s.load_from_file(o_str(folder.path("in.txt").c_str()));
    if (result)
        *result = r;
    return s;
}

TEST(StrokeFile, ReadsTheTwoLineExample)
{
    scratch_folder folder;
    ASSERT_TRUE(folder.ok());
    for (const char* eol : {"\n", "\r\n"}) {
        INT32 result = -1;
        // The second line stops after z with no further commas. The fields the data no longer
        // reaches keep the previous point's values: pressure 0.5 and cursor 1.
        c_stroke_tablet s = load_text(folder, std::string("10,1,2,3,0.5,,,1,") + eol + "20,4,5,6", &result);
        EXPECT_EQ(result, 0);
        // The second character of "\n" is the terminating zero, and that of "\r\n" is the line
        // feed.
        ASSERT_EQ(s.points.size(), 2u) << "line end " << (eol[1] ? "CR LF" : "LF");
        const st_tablet_point& a = s.points[0];
        EXPECT_EQ(a.time, 10);
        EXPECT_EQ(a.x, 1);
        EXPECT_EQ(a.z, 3);
        EXPECT_EQ(a.pressure, 0.5f);
        EXPECT_EQ(a.cursor, 1);
        const st_tablet_point& b = s.points[1];
        EXPECT_EQ(b.time, 20);
        EXPECT_EQ(b.x, 4);
        EXPECT_EQ(b.y, 5);
        EXPECT_EQ(b.z, 6);
        EXPECT_EQ(b.pressure, 0.5f);
        EXPECT_EQ(b.tilt, 0);
        EXPECT_EQ(b.azimuth, 0);
        EXPECT_EQ(b.cursor, 1);
        EXPECT_TRUE(s.pen_down);
        EXPECT_TRUE(s.changed);
        EXPECT_EQ(s.max_pressure, 0.5f);
    }
}

// One input and what the last point read from it must hold; earlier points are checked only
// through the count.
struct read_case {
    const char* name;
    const char* bytes;
    size_t points;
    INT32 time;   // of the last point
    FLOAT32 x;    // of the last point
    FLOAT32 pressure;
};

// Numbers are read as far as they make sense, and a field with no usable number keeps the previous
// point's value. An empty time ends the read, so the line with 7 is never reached. In the last row
// the line end is skipped as a blank: z is 3 and the pressure 0.5, all in one point.
const read_case read_cases[] = {
    {"time 12abc reads 12", "5,1,,,,,,1,\n12abc,2,,,,,,1,\n", 2, 12, 2, 0},
    {"time abc keeps the previous", "5,1,,,,,,1,\nabc,2,,,,,,1,\n", 2, 5, 2, 0},
    {"a time past 32 bits keeps the previous", "5,1,,,,,,1,\n99999999999,2,,,,,,1,\n", 2, 5, 2, 0},
    {"a plus sign is no number", "5,1,,,,,,1,\n+6,2,,,,,,1,\n", 2, 5, 2, 0},
    {"float 1.5e3x reads 1500", "5,1.5e3x,,,,,,1,\n", 1, 5, 1500, 0},
    {"a float that is no number keeps the previous", "5,1,,,,,,1,\n6,zz,,,,,,1,\n", 2, 6, 1, 0},
    {"a float out of range keeps the previous", "5,1,,,,,,1,\n6,1e50,,,,,,1,\n", 2, 6, 1, 0},
    {"inf and nan words", "5,-INF,,,nan,,,1,\n", 1, 5, -INFINITY, NAN},
    {"an empty time after a line end ends the read", "5,1,,,,,,1,\n,2,,,,,,1,\n7,3,,,,,,1,\n", 1, 5, 1, 0},
    {"first point: missing fields read 0", "5\n", 1, 5, 0, 0},
    {"leading blanks skipped", " \t\r\n 8,2,,,0.25,,,1,", 1, 8, 2, 0.25f},
    {"empty file: no point", "", 0, 0, 0, 0},
    {"line ends are whitespace", "5,1,2,\n3,0.5,0,0,1,", 1, 5, 1, 0.5f},
};

TEST(StrokeFile, ReadingRules)
{
    scratch_folder folder;
    ASSERT_TRUE(folder.ok());
    for (const read_case& c : read_cases) {
        INT32 result = -1;
        c_stroke_tablet s = load_text(folder, c.bytes, &result);
        EXPECT_EQ(result, 0) << c.name;
        ASSERT_EQ(s.points.size(), c.points) << c.name;
        // With no points, back() below would be undefined.
        if (c.points == 0)
            continue;
        const st_tablet_point& p = s.points.back();
        EXPECT_EQ(p.time, c.time) << c.name;
        EXPECT_EQ(p.x, c.x) << c.name;
        // NaN is unequal to itself, so this row needs isnan instead of a comparison.
        if (std::isnan(c.pressure)) {
            EXPECT_TRUE(std::isnan(p.pressure)) << c.name;
        } else {
            EXPECT_EQ(p.pressure, c.pressure) << c.name;
        }
    }
}

// A failed load returns a nonzero result and keeps the points already there. The pen stays up even
// though the point has pressure: add_point does not set pen_down, whereas a successful load does.
TEST(StrokeFile, UnreadableFileLeavesTheStroke)
{
    scratch_folder folder;
    ASSERT_TRUE(folder.ok());
    c_stroke_tablet s;
    s.add_point(point(1, 1, 1, 1, 0.5f, 0, 0, 1));
    EXPECT_EQ(s.load_from_file(o_str(folder.path("missing.txt").c_str())), 1024);
    EXPECT_EQ(s.points.size(), 1u);
    EXPECT_FALSE(s.pen_down);
}

// Rounding to six significant digits changes a value by at most 5e-6 of itself, which is the
// tolerance below. For a zero field the tolerance is 0, so it has to come back exactly.
TEST(StrokeFile, RoundTripKeepsSixDigits)
{
    scratch_folder folder;
    ASSERT_TRUE(folder.ok());
    c_stroke_tablet s;
    s.add_point(point(0, 0.123456789f, -98765.4321f, 0, 0.3f, 45.5f, -0.001234567f, 1));
    // The zero pressure after 0.3 matters. It is written as an empty field between commas and must
    // read as 0, unlike a field missing at the end of the data, which keeps the previous value.
    s.add_point(point(16, 1, 2, 3, 0, 0, 0, 3));
    const o_str name(folder.path("rt.txt").c_str());
    s.save_to_file(name);
    c_stroke_tablet r;
    r.add_point(point(-1, 0, 0, 0, 0, 0, 0, 0));  // loading appends
    ASSERT_EQ(r.load_from_file(name), 0);
    ASSERT_EQ(r.points.size(), 3u);
    for (size_t i = 0; i < 2; i++) {
        const st_tablet_point& a = s.points[i];
        // Offset by one for the point that was in the stroke before loading.
        const st_tablet_point& b = r.points[i + 1];
        EXPECT_EQ(a.time, b.time);
        EXPECT_EQ(a.cursor, b.cursor);
        const FLOAT32 va[6] = {a.x, a.y, a.z, a.pressure, a.tilt, a.azimuth};
        const FLOAT32 vb[6] = {b.x, b.y, b.z, b.pressure, b.tilt, b.azimuth};
        for (int k = 0; k < 6; k++)
            EXPECT_NEAR(vb[k], va[k], std::fabs(va[k]) * 5e-6) << i << " field " << k;
    }
    EXPECT_TRUE(r.pen_down);
}

// The first time is subtracted from all: 100, 90, 130 become 0, -10, 30, and the negative one is
// reported and set to 0. The return value is the given start plus the duration, so the next stroke
// can start there. An empty stroke returns its start unchanged.
TEST(Stroke, RelativeTimes)
{
    c_stroke_tablet s;
    for (INT32 t : {100, 90, 130})
        s.add_point(point(t, 0, 0, 0, 0, 0, 0, 1));
    print_probe probe;
    EXPECT_EQ(s.times_to_relative(0), 30);
    EXPECT_EQ(probe.count("neg time"), 1);
    EXPECT_EQ(s.points[0].time, 0);
    EXPECT_EQ(s.points[1].time, 0);
    EXPECT_EQ(s.points[2].time, 30);
    EXPECT_EQ(s.duration, 30);
    // The times already begin at 0, so a second call alters only the start: 5 + 30 = 35.
    EXPECT_EQ(s.times_to_relative(5), 35);  // again: unchanged times
    EXPECT_EQ(s.start_time, 5);
    c_stroke empty;
    EXPECT_EQ(empty.times_to_relative(7), 7);
    EXPECT_EQ(empty.duration, 0);
}

// The origin is subtracted from the position alone: (5, 5, 5) becomes (4, 3, 2), and tilt stays 9.
// The later shift by 1 takes y from 3 to 4.
TEST(Stroke, AddPointWithOriginAndTranslate)
{
    c_stroke_tablet s;
    const FLOAT32 origin[3] = {1, 2, 3};
    s.add_point(point(4, 5, 5, 5, 0.7f, 9, 8, 3), origin);
    EXPECT_EQ(s.points[0].x, 4);
    EXPECT_EQ(s.points[0].z, 2);
    EXPECT_EQ(s.points[0].tilt, 9);
    EXPECT_EQ(s.max_pressure, 0.7f);
    const FLOAT32 off[3] = {1, 1, 1};
    s.translate(off);
    EXPECT_EQ(s.points[0].y, 4);
    s.reset();
    EXPECT_TRUE(s.points.empty());
    EXPECT_FALSE(s.changed);
    EXPECT_EQ(s.max_pressure, 0);
}

// A list of strokes, each with `sizes` points, pen down where asked.
void make_list(c_strokes_tablet& l, std::initializer_list<std::pair<int, bool>> strokes)
{
    // The strokes go straight into the list, so the point count is kept up by hand. Times step by
    // 10 from 1000, which gives n points a duration of 10 * (n - 1). A second call on the same
    // list appends.
    for (auto [n, down] : strokes) {
        auto* s = new c_stroke_tablet();
        for (int i = 0; i < n; i++)
            s->add_point(point(1000 + 10 * i, 0, 0, 0, down ? 0.5f : 0, 0, 0, 1));
        s->pen_down = down;
        l.strokes.push_back(s);
        l.point_count += n;
    }
}

TEST(StrokeList, RemoveRange)
{
    struct row { INT32 first, last; size_t left; INT32 points; INT32 first_size; };
    // Strokes hold 1 to 5 points, 15 in all, and both ends of the range are removed. -3..1 is cut
    // to 0..1, leaving 3 + 4 + 5 = 12; 4..2 is reversed and removes nothing; 3..100 is cut to
    // 3..4, leaving 6. Removing everything leaves a list with no strokes.
    const row rows[] = {{-3, 1, 3, 12, 3}, {4, 2, 5, 15, 1}, {3, 100, 3, 6, 1}, {0, 4, 0, 0, 0}};
    for (const row& r : rows) {
        c_strokes_tablet l;
        make_list(l, {{1, true}, {2, true}, {3, true}, {4, true}, {5, true}});
        l.remove_range(r.first, r.last);
        ASSERT_EQ(l.strokes.size(), r.left) << r.first << ".." << r.last;
        EXPECT_EQ(l.point_count, r.points) << r.first << ".." << r.last;
        if (r.left) {
            EXPECT_EQ(static_cast<INT32>(l.strokes[0]->points.size()), r.first_size);
        }
    }
}

TEST(StrokeList, RemoveLastDrawnLastAndPenUp)
{
    c_strokes_tablet a;
    make_list(a, {{2, true}, {3, false}, {4, false}});
    // Removes the last drawn stroke together with the pen-up strokes after it.
    a.remove_last_drawn();
    EXPECT_TRUE(a.strokes.empty());
    EXPECT_EQ(a.point_count, 0);

    c_strokes_tablet b;
    make_list(b, {{3, false}});
    // With no drawn stroke to find, the list ends up with a single empty stroke that has the pen
    // up.
    b.remove_last_drawn();
    ASSERT_EQ(b.strokes.size(), 1u);
    EXPECT_TRUE(b.strokes[0]->points.empty());
    EXPECT_FALSE(b.strokes[0]->pen_down);

    c_strokes_tablet c;
    make_list(c, {{2, false}, {3, true}, {4, false}});
    // Only the pen-up stroke before the drawn one remains, with its 2 points.
    c.remove_last_drawn();
    ASSERT_EQ(c.strokes.size(), 1u);
    EXPECT_EQ(c.point_count, 2);

    c_strokes_tablet d;
    make_list(d, {{5, true}});
    d.total_duration = 77;
    // Removing the only stroke leaves an empty one in its place. The total duration is not
    // recomputed.
    d.remove_last();
    ASSERT_EQ(d.strokes.size(), 1u);
    EXPECT_TRUE(d.strokes[0]->points.empty());
    EXPECT_EQ(d.point_count, 0);
    EXPECT_EQ(d.total_duration, 77);
    make_list(d, {{2, true}});
    d.point_count = 2;
    d.remove_last();
    EXPECT_EQ(d.strokes.size(), 1u);
    EXPECT_EQ(d.point_count, 0);

    c_strokes_tablet e;
    make_list(e, {{1, false}, {2, true}, {3, false}, {4, true}});
    // Drawn strokes keep their order, and the count falls to 2 + 4 = 6.
    e.remove_pen_up();
    ASSERT_EQ(e.strokes.size(), 2u);
    EXPECT_EQ(e.strokes[0]->points.size(), 2u);
    EXPECT_EQ(e.strokes[1]->points.size(), 4u);
    EXPECT_EQ(e.point_count, 6);
}

TEST(StrokeList, RecordSplitsWhereTheTipTouchesOrLifts)
{
    c_strokes_tablet list;
    list.strokes.clear();
    // Hovering, touching twice, hovering, touching: a move, a drawn stroke,
    // a move, a drawn stroke; the first move starts the empty list.
    const FLOAT32 heights[] = {1.0f, 0.0f, 0.0f, 0.5f, 0.0f};
    st_tablet_point samples[5];
    for (int i = 0; i < 5; i++) {
        samples[i].x = 0.1f * i;
        samples[i].z = heights[i];
        // Height 0 and pressure always come together in these samples, so the test does not tell
        // which of them marks a touch.
        samples[i].pressure = heights[i] == 0 ? 0.5f : 0.0f;
    }
    const FLOAT32 origin[3] = {0.1f, 0.0f, 0.0f};
    bool pen_down = false;
    list.record(samples, 3, origin, pen_down);
    EXPECT_TRUE(pen_down);
    // pen_down is passed by reference and carries the state between calls. It is still true from
    // sample 2, so sample 3 counts as a lift and starts a new stroke.
    list.record(samples + 3, 2, origin, pen_down);
    EXPECT_TRUE(pen_down);
    ASSERT_EQ(list.strokes.size(), 4u);
    const size_t sizes[] = {1, 2, 1, 1};
    const bool drawn[] = {false, true, false, true};
    for (size_t i = 0; i < 4; i++) {
        EXPECT_EQ(list.strokes[i]->points.size(), sizes[i]) << i;
        EXPECT_EQ(list.strokes[i]->pen_down, drawn[i]) << i;
    }
    EXPECT_EQ(list.point_count, 5);
    // This is sample 2: 0.2 less the origin's 0.1.
    EXPECT_FLOAT_EQ(list.strokes[1]->points[1].x, 0.1f) << "minus the origin";
    EXPECT_FLOAT_EQ(list.strokes[1]->max_pressure, 0.5f);
    // A null sample pointer adds nothing, whatever the count says.
    list.record(nullptr, 3, origin, pen_down);
    EXPECT_EQ(list.point_count, 5);
}

// Drawn strokes are laid end to end: the first lasts 20, so the third starts at 20 and ends at 50.
// The pen-up stroke between them keeps its times and adds no duration, yet translate moves it like
// the others.
TEST(StrokeList, RelativeTimesSkipPenUp)
{
    c_strokes_tablet l;
    make_list(l, {{3, true}, {2, false}, {4, true}});
    l.times_to_relative();
    EXPECT_EQ(l.strokes[0]->start_time, 0);
    EXPECT_EQ(l.strokes[0]->duration, 20);
    EXPECT_EQ(l.strokes[1]->points[0].time, 1000);  // pen up: untouched
    EXPECT_EQ(l.strokes[2]->start_time, 20);
    EXPECT_EQ(l.strokes[2]->duration, 30);
    EXPECT_EQ(l.total_duration, 50);
    const FLOAT32 off[3] = {0, 0, 2};
    l.translate(off);
    EXPECT_EQ(l.strokes[1]->points[1].z, 2);
}

TEST_F(DrawGl, StrokeDrawsWithOneDrawArraysCall)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_stroke_tablet s;
    s.add_point(point(0, -1, -1, 0, 0.2f, 1, 2, 1));
    s.add_point(point(1, 1, -1, 0, 0.4f, 3, 4, 1));
    s.add_point(point(2, 1, 1, 0, 0.6f, 5, 6, 1));
    std::vector<fb_prim> prims;
    {
        // The inner block ends this count before the state queries and before the second count
        // below.
        gl_counting_scope counts;
        prims = feedback_capture([&] { s.draw(GL_LINE_STRIP); });
        EXPECT_EQ(counts(qgl::entry::glDrawArrays), 1u);
        EXPECT_EQ(counts(qgl::entry::glVertexAttribPointer), 1u);
        EXPECT_EQ(counts(qgl::entry::glEnableVertexAttribArray), 1u);
        EXPECT_EQ(counts(qgl::entry::glDisableVertexAttribArray), 1u);
    }
    // A strip of three points comes back as two segments, so the last point is the second
    // segment's end.
    ASSERT_EQ(prims.size(), 2u);
    EXPECT_VERTEX(prims[0].v[0], -1, -1, 0);
    EXPECT_VERTEX(prims[1].v[1], 1, 1, 0);
    GLint stride = 0, size = 0;
    // Pointer settings outlast the disabling of the array, so they can be read after the draw. A
    // stride of 32 bytes is eight 4-byte fields, one whole point.
    qgl::glGetVertexAttribiv(1, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &stride);
    qgl::glGetVertexAttribiv(1, GL_VERTEX_ATTRIB_ARRAY_SIZE, &size);
    EXPECT_EQ(stride, 32);
    EXPECT_EQ(size, 3);
    // Starts at 1 so that a query that wrote nothing would not pass for a disabled array.
    GLint enabled = 1;
    qgl::glGetVertexAttribiv(1, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(enabled, 0);
    c_stroke empty;
    gl_counting_scope counts;
    // A stroke without points must not issue a draw call at all.
    empty.draw(GL_POINTS);
    EXPECT_EQ(counts(qgl::entry::glDrawArrays), 0u);
}

}  // namespace
