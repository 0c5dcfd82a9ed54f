// The face-tracker module over an engine of the test: the detection frames,
// the detection image's size, the channel orders of the landmark image, the
// point operations, a refused channel count, the marks; the tables of the
// face-tracker and MediaPipe modules (sizes, groups, start values,
// "Default") and what the MediaPipe module does without the tracking.
#include <gtest/gtest.h>

#include <cstring>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "base/print_probe.h"
#include "bdd/image/bdd_img_face_tracker.h"
#include "bdd/image/bdd_img_mediapipe.h"
#include "bdd/image/face_tracker.h"
#include "image_module_fixture.h"

namespace {

// An engine that tracks one face of 68 points wherever it is asked and
// notes the frames it detected on.
class scripted_engine : public c_face_engine {
public:
    void release() override {}
    // Only the face count is kept; the two other arguments are ignored, so the engine starts
    // without any model.
    void init(INT32 n, INT32, char**) override { face_nb = n; }
    void reset() override {}
    void detect(const cv::UMat& image, const cv::Mat&) override
    {
        // The module's process_index is read at the moment of the call, which turns the list into
        // the exact frames detected on; -1 marks an engine that no module was attached to.
        detected_at.push_back(module_index ? *module_index : -1);
        detect_size = image.size();
    }
    void find_landmark(const cv::UMat&, const cv::Mat&) override
    {
        // assign() replaces the whole list by a single 1, so repeated calls still leave one
        // tracked face. With tracked off or no owner set, the list stays as it was.
        if (owner && tracked)
            owner->actives.assign(1, 1);
    }
    // Fills only history[0], with the same place (0.25, 0.5) for each point, so a test can ask for
    // whichever index it likes and know the answer.
    void get_face_info(c_face_tracker::c_face_info& record, INT32, FLOAT32, FLOAT32) override
    {
        // 68 is the most a record accepts, so the result needs no check here; 69 would be refused
        // and the old count kept.
        record.set_point_nb(68);
        for (INT32 k = 0; k < 68; k++) {
            record.history[0][k][0] = 0.25;
            record.history[0][k][1] = 0.5;
        }
    }
    bool has_3d_points() override { return false; }
    bool imposes_float() override { return true; }
    bool imposed_float() override { return false; }
    bool imposes_mono() override { return false; }
    bool imposed_mono() override { return false; }
    bool further_flag_1() override { return false; }
    bool further_flag_2() override { return false; }
    std::vector<INT32> detected_at;
    cv::Size detect_size;
    // A pointer and not a copy: detect() has to see the index as update() moves it on. The module
    // must therefore still exist whenever detect() runs.
    const INT32* module_index = nullptr;
    bool tracked = true;
};

class FaceTrackerModule : public image_module_test {
protected:
    // Puts a new scripted engine in place 0, the one that goes with the module's start value of
    // tracker, and reads from bank slot 1 into slot 2. Each call overwrites the fixture's engine
    // pointer, so the tests look at the engine before they delete its module.
    c_bdd_img_face_tracker* make()
    {
        auto* m = c_obj_ui::obj_new<c_bdd_img_face_tracker>(c_root::root);
        engine = new scripted_engine;
        engine->module_index = &m->process_index;
        m->face_tracker->engines[0] = engine;
        engine->owner = m->face_tracker.get();
        m->image_src = 1;
        m->image_dst_base = 2;
        m->_active = 1;
        return m;
    }
    // A new source image in slot 1 (a new change id each call).
    void feed(INT32 w, INT32 h, INT32 type, qvk::PIXEL_FORMAT format, const cv::Scalar& value = cv::Scalar(10, 20, 30, 40))
    {
        // cv::Mat takes rows before columns, hence h first: feed(640, 480, ...) makes 480 rows of
        // 640 pixels. An image with fewer than four channels uses only the first values of the
        // scalar, so three channels hold 10, 20, 30.
        put(1, cv::Mat(h, w, type, value), format);
    }
    scripted_engine* engine = nullptr;
};

// Searches the parameter table by exact name and gives null when there is no table or no such row.
// The tests dereference the result at once, so the name passed must be in the table.
c_param* row_of(c_obj_ui* obj, const char* name)
{
    c_param* header = obj->get_param_header();
    // Rows count from 1 and the last one is _params.nb itself, hence the <=; entry 0 is not looked
    // at.
    for (INT32 i = 1; header != nullptr && i <= obj->_params.nb; i++)
        if (std::strcmp(header[i].get_name(), name) == 0)
            return &header[i];
    return nullptr;
}

std::string shown(c_param* p)
{
    // Zeroed so that the text is a terminated, empty string even if nothing gets written into it.
    char text[256] = {};
    c_param::sprint_ui(text, static_cast<INT32>(sizeof text), nullptr, p->data->type, p->value, p->data->options);
    return text;
}

}  // namespace

TEST_F(FaceTrackerModule, DetectsOnOneProcessedFrameOutOfSkipPlusOne)
{
    IMAGE_MODULE_GL_OR_SKIP();
    struct skip_case {
        INT32 skip;
        std::vector<INT32> expected;
    };
    const skip_case cases[] = {{3, {0, 4, 8}}, {0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}}};
    for (const skip_case& c : cases) {
        auto* m = make();
        m->face_tracker->detect_frame_skip = c.skip;
        for (INT32 i = 0; i < 10; i++) {
            // A new image goes in before each update, so that all ten updates count as processed
            // frames: the first has index 0 and the last 9.
            feed(16, 8, CV_8UC3, qvk::RGB_INT8);
            m->update();
        }
        EXPECT_EQ(m->process_index, 9);
        EXPECT_EQ(engine->detected_at, c.expected) << c.skip;
        EXPECT_EQ(m->model_active_nb, 1);
        delete m;
    }
}

TEST_F(FaceTrackerModule, DetectionImageIsResizedUnlessASideGetsBelowFour)
{
    IMAGE_MODULE_GL_OR_SKIP();
    struct resize_case {
        FLOAT32 factor;
        INT32 w, h;
    };
    // 0.5 halves 640 x 480 to 320 x 240. 0.005 would give about 3 x 2 and 0 would give nothing at
    // all, so both fall back to the full size, the same result as a factor of 1.
    const resize_case cases[] = {{0.5f, 320, 240}, {0.005f, 640, 480}, {1.0f, 640, 480}, {0.0f, 640, 480}};
    for (const resize_case& c : cases) {
        auto* m = make();
        m->detect_resize = c.factor;
        feed(640, 480, CV_8UC3, qvk::RGB_INT8);
        m->update();
        EXPECT_EQ(m->detect_size_x, c.w) << c.factor;
        EXPECT_EQ(m->detect_size_y, c.h) << c.factor;
        // Compares the size of the image really handed to the engine with the sizes the module and
        // its tracker report, so that the three cannot drift apart.
        EXPECT_EQ(engine->detect_size, cv::Size(c.w, c.h)) << c.factor;
        EXPECT_EQ(m->face_tracker->detect_width, c.w);
        delete m;
    }
}

TEST_F(FaceTrackerModule, LandmarkImageChannelOrders)
{
    IMAGE_MODULE_GL_OR_SKIP();
    struct order_case {
        INT32 type;
        qvk::PIXEL_FORMAT format;
        bool keep;
        INT32 channels;
        cv::Vec3b first;  // the output's first pixel
    };
    const order_case cases[] = {
        {CV_8UC4, qvk::RGBA_INT8, false, 3, {30, 20, 10}},  // red and blue exchanged, alpha dropped
        {CV_8UC4, qvk::RGBA_INT8, true, 3, {10, 20, 30}},
        {CV_8UC3, qvk::RGB_INT8, false, 3, {30, 20, 10}},
        {CV_8UC3, qvk::RGB_INT8, true, 3, {10, 20, 30}},
    };
    for (const order_case& c : cases) {
        auto* m = make();
        m->landmark_keep_rgb = c.keep;
        feed(8, 4, c.type, c.format);
        m->update();
        c_img_2d* out = bank->img_at(2);
        ASSERT_NE(out, nullptr);
        ASSERT_NE(out->data, nullptr);
        EXPECT_EQ(out->channel_nb, c.channels) << c.keep;
        EXPECT_EQ(out->width, 8);
        // The fed image has one colour throughout, so the three bytes of the first pixel are
        // enough to tell the channel order.
        for (INT32 k = 0; k < 3; k++)
            EXPECT_EQ(out->data[k], c.first[k]) << c.keep << " " << k;
        delete m;
    }
}

TEST_F(FaceTrackerModule, TwoChannelsAreRefusedAndTheRestOfTheUpdateRuns)
{
    IMAGE_MODULE_GL_OR_SKIP();
    auto* m = make();
    // The scripted engine can never yield three faces, so a 3 still there after update() shows
    // that the count was not written for the refused image.
    m->model_active_nb = 3;
    print_probe probe;
    feed(8, 4, CV_8UC2, qvk::RG_INT8);
    m->update();
    EXPECT_EQ(probe.count("2 channel unimplemented here"), 1);
    EXPECT_TRUE(engine->detected_at.empty());
    EXPECT_EQ(m->model_active_nb, 3);
    delete m;
}

TEST_F(FaceTrackerModule, PointDatasetsCountFromOne)
{
    IMAGE_MODULE_GL_OR_SKIP();
    auto* m = make();
    EXPECT_EQ(m->get_point_dataset_nb(), 0);
    // Filled with nines so that a coordinate get_point() leaves untouched would show: the 0
    // expected in p[2] further down has to be written by the call, although the engine gives only
    // x and y.
    FLOAT32 p[3] = {9, 9, 9};
    EXPECT_FALSE(m->get_point(p, 0)) << "nothing before a processed frame";
    feed(16, 8, CV_8UC3, qvk::RGB_INT8);
    m->update();
    ASSERT_EQ(m->model_active_nb, 1);
    EXPECT_EQ(m->get_point_dataset_nb(), 1);
    // Dataset 0 can be chosen but holds no points; the tracked faces are datasets 1 to
    // model_active_nb, here just 1.
    EXPECT_TRUE(m->set_point_dataset(0));
    EXPECT_EQ(m->get_point_nb(), 0);
    EXPECT_FALSE(m->set_point_dataset(2)) << "model_active_nb + 1";
    ASSERT_TRUE(m->set_point_dataset(1));
    EXPECT_EQ(m->get_point_nb(), 68);
    ASSERT_TRUE(m->get_point(p, 67));
    EXPECT_FLOAT_EQ(p[0], 0.25f);
    EXPECT_FLOAT_EQ(p[1], 0.5f);
    EXPECT_EQ(p[2], 0.0f);
    // 67 is the last valid index. Asking for 68 fails and also clears x and y, which still held
    // 0.25 and 0.5 from the call before.
    EXPECT_FALSE(m->get_point(p, 68));
    EXPECT_EQ(p[0], 0.0f);
    EXPECT_EQ(p[1], 0.0f);
    // The points drawn: centred and scaled by the model node (1 here).
    EXPECT_FLOAT_EQ(static_cast<FLOAT32>(m->face_tracker->faces[0].points_2d[5][0]), -0.25f);
    // No expectation follows: the check is that drawing with a tracked face runs through.
    m->draw();
    delete m;
}

TEST_F(FaceTrackerModule, MarksOnlyWithImgOut)
{
    IMAGE_MODULE_GL_OR_SKIP();
    for (bool img_out : {true, false}) {
        auto* m = make();
        m->landmark_keep_rgb = true;
        m->img_out_mark = true;
        m->face_tracker->img_out = img_out;
        // 70 columns leave room for the marks at 32 and 64, and the black fill makes every
        // non-zero byte in the row the work of a mark.
        feed(70, 8, CV_8UC3, qvk::RGB_INT8, cv::Scalar(0, 0, 0));
        m->update();  // process_index 0: marks at columns 0, 32, 64
        c_img_2d* out = bank->img_at(2);
        ASSERT_NE(out, nullptr);
        const UINT8* row0 = out->data;
        // Three bytes per pixel: byte 96 is the first channel of column 32, byte 97 its second,
        // and byte 99 starts column 33. Together they show a mark one pixel wide that lights the
        // first channel and leaves the second dark.
        EXPECT_EQ(row0[32 * 3], img_out ? 255 : 0) << img_out;
        EXPECT_EQ(row0[32 * 3 + 1], 0);
        EXPECT_EQ(row0[33 * 3], 0);
        delete m;
    }
}

TEST_F(FaceTrackerModule, TablesStartValuesAndDefault)
{
    // Built directly and not through make(), with no engine put in, so the values read below are
    // the constructor's own.
    auto m = std::make_unique<c_bdd_img_face_tracker>();
    auto mp = std::make_unique<c_bdd_img_mediapipe>();
    EXPECT_EQ(m->_params.nb, 111);
    EXPECT_EQ(mp->_params.nb, 37);
    // Group titles: position (entry + 1), size, the last entry they cover.
    struct group_row {
        c_obj_ui* obj;
        INT32 position, nb;
        const char* last;
    };
    const group_row groups[] = {
        {m.get(), 5, 40, "rotate_angle"},       {m.get(), 46, 3, "landmark_time"},
        {m.get(), 68, 4, "img_out_draw_box"},   {m.get(), 73, 2, "model_active_nb"},
        {m.get(), 76, 8, "face_1_rot_z"},       {m.get(), 85, 8, "face_2_rot_z"},
        {m.get(), 94, 8, "face_3_rot_z"},       {m.get(), 103, 8, "face_4_rot_z"},
        {mp.get(), 5, 22, "float"},
    };
    // The title sits at position and its members follow it, so the last member is at position +
    // nb: 5 + 40 = 45 is "rotate_angle", and the next title comes at 46. Adding a row to a group
    // shifts the positions of all groups after it.
    for (const group_row& g : groups) {
        c_param* header = g.obj->get_param_header();
        EXPECT_EQ(g.nb, header[g.position].get_group_size()) << header[g.position].get_name();
        EXPECT_STREQ(g.last, header[g.position + g.nb].get_name()) << header[g.position].get_name();
    }
    EXPECT_STREQ(m->get_param_header()[111].get_name(), "face_4_rot_z");
    EXPECT_STREQ(mp->get_param_header()[37].get_name(), "hand_right");
    EXPECT_STREQ(mp->get_param_header()[28].get_name(), "Bdd_ui_pref->");

    // A new module: Dlib, detection every fourth image, 8 levels, 4
    // failures, no averaging, no cube; the drawings of points and outlines.
    const c_face_tracker& t = *m->face_tracker;
    EXPECT_EQ(t.tracker, 0);
    EXPECT_EQ(t.face_nb_max, 1);
    EXPECT_EQ(t.detect_frame_skip, 3);
    EXPECT_EQ(t.detect_pyramid_levels_nb_max, 8);
    EXPECT_EQ(t.failures_max, 4);
    EXPECT_EQ(t.average_nb, 1);
    EXPECT_EQ(t.filter_landmark, 0.0);
    EXPECT_TRUE(t.img_out);
    EXPECT_EQ(m->detect_resize, 1.0f);
    EXPECT_FALSE(m->draw_cube);
    EXPECT_TRUE(m->draw_point && m->draw_face_2d && m->draw_face_3d);
    EXPECT_FALSE(m->draw_face_number);
    EXPECT_FLOAT_EQ(m->draw_face_number_size, 0.1f);
    EXPECT_EQ(shown(row_of(m.get(), "tracker")), "Dlib");
    // The rows show the tracker's own values and its first four records.
    m->face_tracker->faces[3].tra_y = 0.75f;
    // Addresses are compared, not values: the row must point into the tracker's own record, so
    // that an edit in the table and a change by the tracker reach the same variable.
    EXPECT_EQ(row_of(m.get(), "face_4_tra_y")->value, &m->face_tracker->faces[3].tra_y);
    EXPECT_EQ(row_of(m.get(), "face_detected_nb")->value, &m->face_tracker->face_detected_nb);
    EXPECT_TRUE(row_of(m.get(), "model_active_nb")->is_locked());
    // "Default".
    row_of(m.get(), "tracker")->set_to_def();
    // The table's default is a value apart from the constructor's: here face_nb_max goes from 1 to
    // 2, and the tracker row from "Dlib" to "Clm". A change to one of the two does not bring the
    // other along.
    row_of(m.get(), "face_nb_max")->set_to_def();
    EXPECT_EQ(shown(row_of(m.get(), "tracker")), "Clm");
    EXPECT_EQ(t.face_nb_max, 2);

    // MediaPipe: mono on and locked, dst_bind shown by its option name.
    EXPECT_TRUE(mp->mono);
    EXPECT_TRUE(row_of(mp.get(), "mono")->is_locked());
    EXPECT_EQ(mp->dst_bind, -1);
    EXPECT_EQ(shown(row_of(mp.get(), "dst_bind")), "CURRENT");
    // Only -1 is shown by a name in this test; a plain slot number such as 3 is printed as it is.
    row_of(mp.get(), "dst_bind")->set_value_num_from_double(3);
    EXPECT_EQ(shown(row_of(mp.get(), "dst_bind")), "3");
    EXPECT_TRUE(mp->dst_clear);
    EXPECT_FALSE(mp->draw_in_texture);
    EXPECT_TRUE(row_of(mp.get(), "arm_left")->is_locked());
    EXPECT_STREQ(mp->hand_right.c_str(), "");
}

TEST_F(FaceTrackerModule, MediapipeDoesNothingWithoutTheTracking)
{
    auto mp = std::make_unique<c_bdd_img_mediapipe>();
    // The service table is global, so it is saved here and put back at the end for the tests that
    // run later. Keep ASSERT_ macros out of the lines between: they return early and would leave
    // the table empty.
    const bdd_img_mediapipe_services saved = bdd_img_mediapipe_service;
    bdd_img_mediapipe_service = {};
    // Off in a new module; switched on so that update() is also asked for the drawing while no
    // service is set.
    mp->draw_in_texture = true;
    print_probe probe;
    mp->update();
    EXPECT_EQ(mp->frame_detection + mp->frame_detection_no, 0);
    EXPECT_EQ(probe.count("c_bdd_img_mediapipe"), 0) << "no call, no message";
    // Codes to texts; codes without a text empty the string.
    struct code_case {
        INT32 code;
        const char* arm;
        const char* hand;
    };
    // Arms and hands have separate texts: 7 and 9 name a hand but no arm. 0, -1 and 10 test the
    // codes just outside the named range, where the result is an empty string and not null.
    const code_case codes[] = {{1, "UP", "One"}, {2, "DWN", "Two"}, {7, "", "ThumbUp"}, {9, "", "Fist"},
                               {0, "", ""},      {10, "", ""},      {-1, "", ""}};
    for (const code_case& c : codes) {
        EXPECT_STREQ(c_bdd_img_mediapipe::arm_name(c.code), c.arm) << c.code;
        EXPECT_STREQ(c_bdd_img_mediapipe::hand_name(c.code), c.hand) << c.code;
    }
    bdd_img_mediapipe_service = saved;
}

// Dealloc through a pointer: a null one is said by the debug line; a module
// loses its tracker and its update meter.
TEST_F(FaceTrackerModule, DeallocByPointerSaysANullOne)
{
    IMAGE_MODULE_GL_OR_SKIP();
    {
        // The inner block ends the probe before the second half of the test, so it counts only the
        // message of the null call.
        print_probe probe;
        c_bdd_img_face_tracker::dealloc(nullptr);
        EXPECT_EQ(probe.count("### DBG-> c_bdd_img_face_tracker::dealloc() called with a null pointer, returning"), 1);
    }
    auto* m = make();
    ASSERT_NE(m->face_tracker, nullptr);
    // dealloc() empties the module but leaves the object itself in place, which is why its members
    // can still be read in the two checks that follow.
    c_bdd_img_face_tracker::dealloc(m);
    EXPECT_EQ(m->face_tracker, nullptr);
    EXPECT_EQ(m->meter_update, nullptr);
}
