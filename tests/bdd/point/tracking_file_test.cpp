// Playback of dot tracking files by the points module: blocks played when
// their time stamp comes, the command lines and the lines ignored, the pause,
// the end with and without looping, and the file kinds it takes.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cfloat>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/print_probe.h"
#include "bdd/point/point_modules.h"
#include "object/object_model_fixture.h"
#include "object/param.h"

namespace {

const char* const example =
    "TIME_STAMP 0.0\n"
    "DOT_RESET\n"
    "DOT 1 0.25 0.5 1\n"
    "TIME_STAMP 0.04\n"
    "DOT 1 0.26 0.5 1\n"
    "DOT 2 -0.3 0.1 1\n"
    "TIME_STAMP 2.5\n"
    "DOT_OFF 1\n";

class Tracking : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        char pattern[] = "/tmp/qvk_tracking_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        m = c_obj_ui::obj_new<c_bdd_point>(c_root::root);
        ASSERT_NE(m, nullptr);
    }
    void TearDown() override
    {
        delete m;
        std::error_code error;
        std::filesystem::remove_all(folder, error);
        object_model_test::TearDown();
    }
    // Writes the text as a file of the case's folder and opens it.
    void open(const std::string& text)
    {
        const std::string name = folder + "/track.txt";
        std::ofstream(name) << text;
        ASSERT_EQ(m->load_data_from_filename(name.c_str(), 92), 0);
        ASSERT_NE(m->tracking_file, nullptr);
    }
    // The newest sample of dot id, or false without such a dot.
    bool dot(INT32 id, FLOAT32* xyz, FLOAT32* v)
    {
        auto it = m->dots.find(id);
        if (it == m->dots.end())
            return false;
        it->second->get_last_raw(xyz, v);
        return true;
    }
    std::string folder;
    c_bdd_point* m = nullptr;
};

TEST_F(Tracking, ExamplePlaysInTime)
{
    open(example);
    FLOAT32 p[3], v = 0;
    const FLOAT64 t0 = 100;
    m->playback_turn(t0);
    ASSERT_TRUE(dot(1, p, &v));
    EXPECT_FLOAT_EQ(p[0], 0.25f);
    EXPECT_FLOAT_EQ(p[1], 0.5f);
    EXPECT_FLOAT_EQ(v, 1.f);
    EXPECT_FALSE(dot(2, p, &v));
    m->playback_turn(t0 + 0.05);
    ASSERT_TRUE(dot(1, p, &v));
    EXPECT_FLOAT_EQ(p[0], 0.26f);
    ASSERT_TRUE(dot(2, p, &v));
    EXPECT_FLOAT_EQ(p[0], -0.3f);
    EXPECT_FLOAT_EQ(m->timestamp, 0.04f);
    m->playback_turn(t0 + 2.4);
    EXPECT_TRUE(dot(1, p, &v));
    EXPECT_NEAR(m->play_time, 2.4f, 1e-4f);
    m->playback_turn(t0 + 2.6);
    EXPECT_FALSE(dot(1, p, &v));
    EXPECT_TRUE(dot(2, p, &v));
}

// Command lines: each either changes the dots as stated or changes nothing.
TEST_F(Tracking, CommandLines)
{
    m->offset_x = 1;
    m->sca_x = 2;
    m->tra_y = 0.5f;
    struct line_case {
        const char* line;
        INT32 id;     // the dot to read after it, 0: no dot at all
        FLOAT32 x, y;
    };
    const line_case cases[] = {
        {"DOT 3 0.1 0.2 1", 3, 2.2f, 0.7f},   {"DOT 4 0.1 0.2", 0, 0, 0},  {" DOT 5 0.1 0.2 1", 0, 0, 0},
        {"DOT_ON 3 1 2", 3, 1, 2},            {"DOT_ON 6 1", 0, 0, 0},     {"dot 7 0 0 1", 0, 0, 0},
        {"DOT_OFF x", 0, 0, 0},
        // Numbers that are no finite number, read or once scaled: refused.
        {"DOT 8 nan 0.2 1", 0, 0, 0},        {"DOT_ON 9 1 inf", 0, 0, 0}, {"DOT 10 0.1 0.2 -inf", 0, 0, 0},
        {"DOT 11 3e38 0.2 1", 0, 0, 0},      {"DOT_ON 12 1e39 0", 0, 0, 0},
    };
    for (const line_case& c : cases) {
        m->reset_dots();
        m->do_dot_command(c.line);
        if (c.id == 0) {
            EXPECT_TRUE(m->dots.empty()) << c.line;
            continue;
        }
        FLOAT32 p[3], v = 0;
        ASSERT_TRUE(dot(c.id, p, &v)) << c.line;
        EXPECT_FLOAT_EQ(p[0], c.x) << c.line;
        EXPECT_FLOAT_EQ(p[1], c.y) << c.line;
        EXPECT_EQ(m->dots.size(), 1u) << c.line;
    }
    m->do_dot_command("DOT_OFF 3");
    EXPECT_TRUE(m->dots.empty());
}

// Play off for 10 s, then on: the play time goes on from where it stopped.
TEST_F(Tracking, PauseResumes)
{
    open("TIME_STAMP 0\nDOT 1 0 0 1\nTIME_STAMP 5\nDOT 2 0 0 1\n");
    m->playback_turn(10);
    m->playback_turn(11);
    EXPECT_NEAR(m->play_time, 1.f, 1e-4f);
    m->play = false;
    m->playback_turn(12);
    m->playback_turn(21);
    m->play = true;
    m->playback_turn(22);
    EXPECT_NEAR(m->play_time, 2.f, 1e-4f);
    FLOAT32 p[3], v;
    EXPECT_FALSE(dot(2, p, &v));
}

// The end with loop off: time reads 0 and nothing plays until play_trig;
// with loop on it starts again.
TEST_F(Tracking, EndOfFile)
{
    for (const bool looping : {false, true}) {
        open("TIME_STAMP 0\nDOT 1 0 0 1\n");
        m->loop = looping;
        m->playback_turn(0);
        m->playback_turn(1);
        EXPECT_EQ(m->play_ended, !looping);
        EXPECT_EQ(m->play_time, 0.f);
        EXPECT_EQ(m->timestamp, 0.f);
        m->reset_dots();
        m->playback_turn(2);
        FLOAT32 p[3], v;
        EXPECT_EQ(dot(1, p, &v), looping) << looping;
        if (!looping) {
            m->play_trig = true;
            m->playback_turn(3);
            EXPECT_FALSE(m->play_trig);
            EXPECT_TRUE(dot(1, p, &v));
        }
        m->play_rewind();
        m->reset_dots();
    }
}

// A stamp line without a number takes the stamp read before it in the same
// step, or 0 when the step read none: the block is played at once and shown
// with that stamp.
TEST_F(Tracking, AStampWithoutNumberKeepsOnlyThisStepsStamp)
{
    struct stamp_case {
        const char* text;
        FLOAT32 timestamp;  // after the second step, 1 s in
        const char* said;
    };
    const stamp_case cases[] = {
        {"TIME_STAMP 0.5\nDOT 1 0 0 1\nTIME_STAMP\nDOT 2 0 0 1\nTIME_STAMP 9\n", 0,
         "Time stamp : 0.000000\tTime Current : 1.000000"},
        {"TIME_STAMP 0.2\nTIME_STAMP 0.5\nTIME_STAMP x\nDOT 2 0 0 1\nTIME_STAMP 9\n", 0.5f,
         "Time stamp : 0.500000\tTime Current : 1.000000"},
    };
    m->verbose = true;
    m->verbose_time = true;
    for (const stamp_case& c : cases) {
        m->play_rewind();
        m->reset_dots();
        open(c.text);
        m->playback_turn(100);
        print_probe probe;
        m->playback_turn(101);
        FLOAT32 p[3], v;
        EXPECT_TRUE(dot(2, p, &v)) << c.text;
        EXPECT_FLOAT_EQ(m->timestamp, c.timestamp) << c.text;
        EXPECT_TRUE(probe.has(c.said)) << c.text;
    }
}

// The lines an update plays count in that same update: the dot count it
// shows and its analysis see the dots the file made.
TEST_F(Tracking, LinesPlayedCountInTheirUpdate)
{
    struct update_case {
        const char* text;
        INT32 dots;
    };
    const update_case cases[] = {
        {"TIME_STAMP 0\nDOT 1 0 0 1\nDOT 2 1 1 1\n", 2},
        {"TIME_STAMP 0\nDOT 1 0 0 1\nTIME_STAMP 5\nDOT 2 1 1 1\n", 1},
        {"TIME_STAMP 5\nDOT 1 0 0 1\n", 0},
    };
    m->analyse_active = true;
    for (const update_case& c : cases) {
        m->reset_dots();
        m->play_rewind();
        open(c.text);
        m->update();
        EXPECT_EQ(m->points_nb, c.dots) << c.text;
        EXPECT_EQ(m->speed_min, c.dots > 0 ? 0.f : FLT_MAX) << c.text;
    }
}

// Only kind 92 is a tracking file; a file that can't be opened is kept by
// name with no file open.
TEST_F(Tracking, FileKinds)
{
    const std::string name = folder + "/none.txt";
    EXPECT_EQ(m->load_data_from_filename(name.c_str(), 91), ERR_TYPE_UNUSED);
    EXPECT_STREQ(m->tracking_name.c_str(), "");
    EXPECT_EQ(m->load_data_from_filename(name.c_str(), 92), 0);
    EXPECT_EQ(m->tracking_file, nullptr);
    EXPECT_NE(std::string(m->tracking_name.c_str()).find("none.txt"), std::string::npos);
    m->playback_turn(1);
    EXPECT_TRUE(m->dots.empty());
}

// The module's file names a tracking file that can't be opened: the name
// stays (so that the module's next save writes it again), no file is open
// and nothing plays; once the file is there, the next load plays it.
TEST_F(Tracking, AFileThatCannotBeOpenedKeepsItsName)
{
    const std::string name = folder + "/later.txt";
    m->tracking_name.set(name.c_str());
    {
        print_probe probe;
        EXPECT_EQ(m->load_do_after(nullptr), 0);
        EXPECT_EQ(probe.count("bdd_point, error opening tracking file"), 1);
    }
    EXPECT_EQ(m->tracking_file, nullptr);
    EXPECT_EQ(std::string(m->tracking_name.c_str()), name);
    m->playback_turn(1);
    EXPECT_TRUE(m->dots.empty());
    std::ofstream(name) << example;
    EXPECT_EQ(m->load_do_after(nullptr), 0);
    ASSERT_NE(m->tracking_file, nullptr);
    EXPECT_EQ(std::string(m->tracking_name.c_str()), name);
    m->playback_turn(2);
    FLOAT32 p[3], v = 0;
    EXPECT_TRUE(dot(1, p, &v));
}

}  // namespace

// The "tracking_file" row is a file name of kind 92: its load dialog hands
// the chosen file to the points module as its tracking file (kind 0 would
// send it to the 2D image bank).
TEST_F(Tracking, TheTrackingFileRowIsOfFileKind92)
{
    c_param* p = m->_params.get_param_by_name("tracking_file");
    ASSERT_NE(p, nullptr);
    ASSERT_NE(p->data, nullptr);
    EXPECT_EQ(p->get_type(), param_type::File_name);
    EXPECT_EQ(p->data->def, 92.0f);
}
