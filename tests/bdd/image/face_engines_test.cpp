// The face tracker over engines of the test (engine choice, one frame's
// detection and fit, the smoothing of the points), the dlib engine on a
// portrait photo and on an empty picture, its predictor file rules, and the
// CLM engine over a fitter of the test: overlap of detections, slot starts,
// the pose of a reset model, the drawings, and the missing model; the yes/no
// answers of both engines.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "base/print_probe.h"
#include "bdd/image/bdd_img_errors.h"
#include "bdd/image/dlib_face.h"
#include "bdd/image/face_engine_clm.h"
#include "bdd/image/face_engine_dlib.h"
#include "bdd/image/face_tracker.h"
#include "common/case_folder.h"
#include "files/vfile.h"
#include "image/img_2d.h"
#include "object/object_model_fixture.h"

namespace {

constexpr const char* ASTRONAUT = "/usr/lib/python3/dist-packages/skimage/data/astronaut.png";

// The current folder is the case's own while it lives.
class in_folder {
public:
    explicit in_folder(const std::filesystem::path& dir) : saved_(std::filesystem::current_path())
    {
        std::filesystem::current_path(dir);
    }
    ~in_folder() { std::filesystem::current_path(saved_); }

private:
    std::filesystem::path saved_;
};

// An engine that counts what the tracker asks of it.
class counting_engine : public c_face_engine {
public:
    void release() override { releases++; }
    void init(INT32 n, INT32, char**) override
    {
        inits++;
        face_nb = fail ? 0 : n;
    }
    void reset() override { resets++; }
    void detect(const cv::UMat& image, const cv::Mat&) override
    {
        detects++;
        detect_cols = image.cols;
    }
    void find_landmark(const cv::UMat&, const cv::Mat&) override { landmarks++; }
    void get_face_info(c_face_tracker::c_face_info&, INT32 slot, FLOAT32, FLOAT32) override { infos.push_back(slot); }
    bool has_3d_points() override { return false; }
    bool imposes_float() override { return false; }
    bool imposed_float() override { return false; }
    bool imposes_mono() override { return false; }
    bool imposed_mono() override { return false; }
    bool further_flag_1() override { return false; }
    bool further_flag_2() override { return false; }
    INT32 inits = 0, releases = 0, resets = 0, detects = 0, landmarks = 0, detect_cols = 0;
    bool fail = false;
    std::vector<INT32> infos;
};

class FaceEngines : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        bdd_img_error_reset();
    }
    void TearDown() override
    {
        clm_fitter_set(nullptr);
        object_model_test::TearDown();
    }
    qvk_test::case_folder dir;
};

// The photo as an 8-bit BGR matrix (the order dlib reads), top row first,
// empty when it can't be read (the image keeps its rows bottom first).
cv::Mat astronaut_bgr()
{
    c_img_2d image;
    if (image.read_freeimage(ASTRONAUT) != 0 || image.data == nullptr || image.bytes_per_pixel < 3)
        return cv::Mat();
    cv::Mat out(image.height, image.width, CV_8UC3);
    const bool bgr = image.format == qvk::BGR_INT8 || image.format == qvk::BGRA_INT8;
    for (INT32 y = 0; y < image.height; y++)
        for (INT32 x = 0; x < image.width; x++) {
            const UINT8* p = image.data + static_cast<size_t>(y) * image.stride +
                             static_cast<size_t>(x) * static_cast<size_t>(image.bytes_per_pixel);
            cv::Vec3b& o = out.at<cv::Vec3b>(y, x);
            o[0] = bgr ? p[0] : p[2];
            o[1] = p[1];
            o[2] = bgr ? p[2] : p[0];
        }
    cv::flip(out, out, 0);
    return out;
}

}  // namespace

TEST_F(FaceEngines, EngineChoiceInitialisesOnlyOnANewSlotCount)
{
    c_face_tracker t;
    auto* dlib_like = new counting_engine;
    auto* clm_like = new counting_engine;
    t.engines[0] = dlib_like;
    t.engines[1] = clm_like;
    t.face_nb_max = 1;
    t.select_engine();
    EXPECT_EQ(t.engine, dlib_like);
    EXPECT_EQ(dlib_like->inits, 1);
    EXPECT_EQ(t.actives, std::vector<INT32>({0}));
    t.select_engine();
    EXPECT_EQ(dlib_like->inits, 1) << "same count: nothing loaded again";
    // 1 to 3: initialised again, three free slots.
    t.actives = {1};
    t.face_nb_max = 3;
    t.select_engine();
    EXPECT_EQ(dlib_like->inits, 2);
    EXPECT_EQ(dlib_like->releases, 2);
    EXPECT_EQ(t.actives, std::vector<INT32>({0, 0, 0}));
    // The other engine and back: the first keeps what it loaded.
    t.tracker = 1;
    t.select_engine();
    EXPECT_EQ(t.engine, clm_like);
    EXPECT_EQ(clm_like->inits, 1);
    t.tracker = 0;
    t.select_engine();
    EXPECT_EQ(t.engine, dlib_like);
    EXPECT_EQ(dlib_like->inits, 2);
    // A failed init has no slot and is tried again at the next update.
    clm_like->fail = true;
    t.tracker = 1;
    t.face_nb_max = 2;
    t.select_engine();
    t.select_engine();
    EXPECT_EQ(clm_like->inits, 3);
    EXPECT_TRUE(t.actives.empty());
    // More than eight slots asked: eight, one a record.
    clm_like->fail = false;
    t.face_nb_max = 12;
    t.select_engine();
    EXPECT_EQ(clm_like->face_nb, 8);
    EXPECT_EQ(t.actives.size(), 8u);
}

TEST_F(FaceEngines, FrameDetectsOnlyWithADetectionImageAndForgetsOnANewSize)
{
    c_face_tracker t;
    auto* e = new counting_engine;
    t.engines[0] = e;
    t.select_engine();
    const cv::UMat big(64, 48, CV_8UC1, cv::Scalar(0)), small(32, 24, CV_8UC1, cv::Scalar(0));
    const cv::Mat depth;
    t.actives = {1};
    t.process(&big, big, depth);
    EXPECT_EQ(t.detect_width, 48);
    EXPECT_EQ(t.detect_height, 64);
    EXPECT_EQ(e->resets, 1) << "a first size forgets the faces";
    EXPECT_EQ(t.actives, std::vector<INT32>({0}));
    t.actives = {1};
    t.process(&big, big, depth);
    t.process(nullptr, big, depth);
    EXPECT_EQ(e->resets, 1);
    EXPECT_EQ(t.actives, std::vector<INT32>({1}));
    EXPECT_EQ(e->detects, 2);
    EXPECT_EQ(e->landmarks, 3);
    t.process(&small, big, depth);
    EXPECT_EQ(e->resets, 2);
    EXPECT_EQ(e->detect_cols, 24);
    // Records of tracked slots only.
    t.actives = {0, 1, 1};
    t.store_landmarks(48, 64);
    EXPECT_EQ(e->infos, std::vector<INT32>({1, 2}));
}

TEST_F(FaceEngines, PointsAreAveragedFilteredCentredAndScaled)
{
    struct smooth_case {
        INT32 average_nb;
        FLOAT64 filter;
        FLOAT64 previous_out;  // history frame 17 before
        FLOAT64 expected_x;    // smoothed x (frame 17 after)
    };
    // Frames 0..16 hold x = 0.01 k + 0.1 (frame 0 the newest, 0.1).
    auto mean_of = [](INT32 n) {
        FLOAT64 m = 0;
        for (INT32 k = 0; k < n; k++)
            m += 0.01 * k + 0.1;
        return m / n;
    };
    const smooth_case cases[] = {
        {1, 0, 0.9, 0.1},                                    // the newest position
        {4, 0, 0.9, mean_of(4)},                             // four frames
        {16, 0, 0.9, mean_of(16)},                           //
        {40, 0, 0.9, mean_of(16)},                           // 40 acts as 16
        {1, 0.5, 0.9, 0.1 + 0.5 * (0.9 - 0.1)},              // half the previous output
        {1, 1, 0.9, 0.9},                                    // frozen
    };
    for (const smooth_case& c : cases) {
        c_face_tracker t;
        auto* e = new counting_engine;
        t.engines[0] = e;
        t.select_engine();
        t.actives = {1};
        t.average_nb = c.average_nb;
        t.filter_landmark = c.filter;
        c_face_tracker::c_face_info& r = t.faces[0];
        r.point_nb = 68;
        for (INT32 k = 0; k < 17; k++) {
            r.history[k][67][0] = 0.01 * k + 0.1;
            r.history[k][67][1] = 0.75;
        }
        r.history[17][67][0] = c.previous_out;
        r.history[17][67][1] = 0.75;
        const FLOAT32 scale[3] = {2, 4, 8};
        t.update_points(scale);
        EXPECT_NEAR(r.history[17][67][0], c.expected_x, 1e-12) << c.average_nb << " " << c.filter;
        EXPECT_NEAR(r.points_2d[67][0], (c.expected_x - 0.5) * 2, 1e-12) << c.average_nb;
        EXPECT_NEAR(r.points_2d[67][1], (0.75 - 0.5) * 4, 1e-12);
        EXPECT_EQ(r.points_2d[67][2], 0.0);
        EXPECT_EQ(r.points_3d[67][0], r.points_2d[67][0]) << "an engine without 3D points: a copy";
        // Frame 0 holds the mean, the averaged frames moved up by one.
        const INT32 n = c.average_nb > 16 ? 16 : c.average_nb;
        EXPECT_NEAR(r.history[0][67][0], mean_of(n), 1e-12);
        if (n > 1) {
            EXPECT_NEAR(r.history[1][67][0], 0.1, 1e-12);
        }
        // The oldest averaged frame moved up into frame n.
        EXPECT_NEAR(r.history[n][67][0], 0.01 * (n - 1) + 0.1, 1e-12) << n;
    }
}

TEST_F(FaceEngines, DlibFindsTheAstronautWith68Points)
{
    if (!std::filesystem::exists(ASTRONAUT) ||
        !std::filesystem::exists(c_face_engine_dlib::PREDICTOR_SYSTEM))
        GTEST_SKIP() << "python3-skimage or libdlib-data not installed";
    const cv::Mat photo = astronaut_bgr();
    ASSERT_FALSE(photo.empty());
    in_folder here(dir.path());  // no Data/ here: the system predictor is read
    c_face_tracker t;
    t.detect_pyramid_levels_nb_max = 8;
    t.face_nb_max = 1;
    print_probe probe;
    t.select_engine();
    ASSERT_NE(t.engine, nullptr);
    EXPECT_EQ(t.engine->face_nb, 1);
    EXPECT_EQ(probe.count("DLIB version is 19.24"), 1);
    EXPECT_EQ(probe.count("shape_predictor deserialized"), 1);
    const cv::UMat image = photo.getUMat(cv::ACCESS_READ);
    t.process(&image, image, cv::Mat());
    EXPECT_EQ(t.face_detected_nb, 1);
    ASSERT_EQ(t.actives, std::vector<INT32>({1}));
    t.store_landmarks(static_cast<FLOAT32>(photo.cols), static_cast<FLOAT32>(photo.rows));
    const c_face_tracker::c_face_info& r = t.faces[0];
    EXPECT_TRUE(r.active);
    ASSERT_EQ(r.point_nb, 68);
    EXPECT_EQ(r.certainty, 2.0f);
    EXPECT_EQ(r.tra_x, 0.0f);
    EXPECT_EQ(r.tra_z, 0.0f);
    EXPECT_EQ(r.rot_y, 0.0f);
    // The face of the photo lies in its upper middle; points mirrored and
    // flipped: (1 - x / w, 1 - y / h).
    FLOAT64 min_x = 1, max_x = 0, min_y = 1, max_y = 0;
    for (INT32 k = 0; k < 68; k++) {
        EXPECT_EQ(r.point_valid[k], 1);
        min_x = std::min(min_x, r.history[0][k][0]);
        max_x = std::max(max_x, r.history[0][k][0]);
        min_y = std::min(min_y, r.history[0][k][1]);
        max_y = std::max(max_y, r.history[0][k][1]);
    }
    // The head sits at columns ~170-270 and rows ~80-220 of 512.
    EXPECT_GT(min_x, 1 - 300.0 / 512);
    EXPECT_LT(max_x, 1 - 140.0 / 512);
    EXPECT_GT(min_y, 1 - 260.0 / 512);
    EXPECT_LT(max_y, 1 - 50.0 / 512);
    // The chin (point 8) is below the nose tip (point 30): a larger row, so
    // a smaller flipped value.
    EXPECT_LT(r.history[0][8][1], r.history[0][30][1]);
}

// Without a predictor the detector still runs: the astronaut's face is
// found and followed in its slot, with no points.
TEST_F(FaceEngines, DlibWithoutAPredictorFollowsTheFaceWithNoPoints)
{
    if (!std::filesystem::exists(ASTRONAUT))
        GTEST_SKIP() << "python3-skimage not installed";
    const cv::Mat photo = astronaut_bgr();
    ASSERT_FALSE(photo.empty());
    in_folder here(dir.path());
    c_face_tracker t;
    t.detect_pyramid_levels_nb_max = 8;
    t.dlib_landmark_detector.set("Data/missing.dat");
    print_probe probe;
    t.select_engine();
    ASSERT_NE(t.engine, nullptr);
    ASSERT_EQ(t.engine->face_nb, 0);
    EXPECT_EQ(probe.count("can't deserialize non existing shape_predictor \"Data/missing.dat\""), 1);
    const cv::UMat image = photo.getUMat(cv::ACCESS_READ);
    t.process(&image, image, cv::Mat());
    EXPECT_EQ(t.face_detected_nb, 1);
    ASSERT_EQ(t.actives, std::vector<INT32>({1}));
    EXPECT_EQ(t.get_active_nb(), 1);
    c_face_tracker::c_face_info& r = t.faces[0];
    EXPECT_TRUE(r.active);
    ASSERT_TRUE(r.set_point_nb(5));  // points of an earlier face
    t.store_landmarks(static_cast<FLOAT32>(photo.cols), static_cast<FLOAT32>(photo.rows));
    EXPECT_EQ(r.point_nb, 0);
    EXPECT_EQ(r.point_valid[0], 0);
    EXPECT_EQ(r.certainty, 2.0f);
}

TEST_F(FaceEngines, DlibOnAGreyPictureFindsNoFace)
{
    if (!std::filesystem::exists(c_face_engine_dlib::PREDICTOR_SYSTEM))
        GTEST_SKIP() << "libdlib-data not installed";
    in_folder here(dir.path());
    c_face_tracker t;
    t.detect_pyramid_levels_nb_max = 8;
    t.select_engine();
    ASSERT_EQ(t.engine->face_nb, 1);
    const cv::UMat grey(240, 320, CV_8UC3, cv::Scalar(128, 128, 128));
    t.face_detected_nb = 5;
    t.process(&grey, grey, cv::Mat());
    EXPECT_EQ(t.face_detected_nb, 0);
    EXPECT_TRUE(t.actives.empty());
    EXPECT_EQ(t.get_active_nb(), 0);
}

TEST_F(FaceEngines, DlibPredictorNamesThatFailAndTheSystemFallback)
{
    in_folder here(dir.path());
    std::filesystem::create_directories("Data");
    std::ofstream("Data/other.dat") << "not a predictor";
    std::ofstream("Data/model.NIL") << "x";
    struct name_case {
        const char* name;
        bool found;
    };
    const name_case cases[] = {
        {"Data/model.NIL", false}, {"Data/missing.dat", false}, {"Data/other.dat", true}, {"", true}};
    for (const name_case& c : cases) {
        c_face_engine_dlib e(c.name);
        const bool system = std::filesystem::exists(c_face_engine_dlib::PREDICTOR_SYSTEM);
        EXPECT_EQ(!e.predictor_path().empty(), c.found && (c.name[0] != 0 || system)) << c.name;
    }
    // In a bundle's mode its table alone decides, whatever the name ends
    // with: a ".nil" name it holds is read, a name it lacks is refused even
    // where the file is on disk.
    const std::string bundle = "//QVK::filename Data/bundled.NIL\nx\n";
    c_file::open_vfile_load_text(o_str("show.vfile"), bundle.data(), bundle.size());
    ASSERT_TRUE(vfile_on);
    const name_case bundled[] = {{"Data/bundled.NIL", true}, {"Data/other.dat", false}, {"Data/model.NIL", false}};
    for (const name_case& c : bundled) {
        c_face_engine_dlib e(c.name);
        EXPECT_EQ(e.predictor_path(), c.found ? c.name : "") << c.name;
    }
    c_file::close_vfile();
    ASSERT_FALSE(vfile_on);
    // Refused names fail with the line, printed once over many updates.
    for (const char* name : {"Data/model.NIL", "Data/missing.dat"}) {
        c_face_tracker t;
        t.dlib_landmark_detector.set(name);
        print_probe probe;
        for (INT32 i = 0; i < 3; i++)
            t.select_engine();
        EXPECT_EQ(t.engine->face_nb, 0) << name;
        EXPECT_EQ(probe.count(std::string("can't deserialize non existing shape_predictor \"") + name + "\""), 1)
            << name;
        EXPECT_EQ(probe.count("DLIB version is"), 1) << name;
    }
    // A file that is no predictor fails the same way, without a crash.
    c_face_tracker t;
    t.dlib_landmark_detector.set("Data/other.dat");
    t.select_engine();
    EXPECT_EQ(t.engine->face_nb, 0);
}

namespace {

// A dlib module of the test: it counts the predictor reads and fails them.
INT32 predictor_reads = 0;
bool read_and_fail(void*, const char*, std::string* error)
{
    predictor_reads++;
    if (error)
        *error = "not a predictor";
    return false;
}
void destroy_nothing(void*) {}

}  // namespace

// A predictor that failed is read again only once its file changes, not at
// each update that asks for the engine.
TEST_F(FaceEngines, DlibPredictorThatFailedIsReadAgainOnlyOnceItsFileChanges)
{
    in_folder here(dir.path());
    std::filesystem::create_directories("Data");
    std::ofstream("Data/bad.dat") << "not a predictor";
    dlib_face_calls fake{};
    fake.load_predictor_file = &read_and_fail;
    fake.destroy = &destroy_nothing;
    int token = 0;
    c_face_engine_dlib e("Data/bad.dat");
    e.calls = &fake;
    e.state = &token;
    predictor_reads = 0;
    for (INT32 i = 0; i < 5; i++)
        e.init(1, 0, nullptr);
    EXPECT_EQ(predictor_reads, 1);
    EXPECT_EQ(e.face_nb, 0);
    // Another file under the same name (another size): one more read.
    std::ofstream("Data/bad.dat") << "still not a predictor";
    for (INT32 i = 0; i < 3; i++)
        e.init(1, 0, nullptr);
    EXPECT_EQ(predictor_reads, 2);
    // Another name: read at once.
    std::ofstream("Data/bad2.dat") << "x";
    e.set_predictor_file("Data/bad2.dat");
    e.init(1, 0, nullptr);
    EXPECT_EQ(predictor_reads, 3);
}

// ------------------------------------------------------------------ CLM

namespace {

struct clm_log {
    INT32 tracks = 0, landmark_draws = 0, box_draws = 0, calcs = 0;
    std::vector<cv::Rect_<double>> found;  // what detection finds
    FLOAT64 certainty_after_track = 1;
    FLOAT64 box_grey = -1;
};

// A face model of the test: 68 landmarks on the box it was started on.
class test_model : public clm_model {
public:
    explicit test_model(clm_log* log) : log_(log) { reset(); }
    std::unique_ptr<clm_model> clone() const override { return std::make_unique<test_model>(*this); }
    void reset() override
    {
        landmarks.assign(136, 0.0);
        tracking = false;
        detection_certainty = 1;
        const FLOAT64 g[6] = {1, 0, 0, 0, 0, 0};
        std::copy(g, g + 6, global);
        local.assign(4, 0.0);
        failures_in_a_row = -1;
    }
    bool track(const cv::Mat&, const cv::Mat&, const clm_parameters&) override
    {
        log_->tracks++;
        detection_certainty = log_->certainty_after_track;
        return true;
    }
    void calc_params(const cv::Rect_<double>& r) override
    {
        log_->calcs++;
        for (INT32 k = 0; k < 68; k++) {
            landmarks[static_cast<size_t>(k)] = r.x + r.width * (k % 2);
            landmarks[static_cast<size_t>(68 + k)] = r.y + r.height * (k % 2);
        }
        global[0] = 2;
        global[4] = r.x + r.width / 2;
        global[5] = r.y + r.height / 2;
    }
    void detect_faces_hog(const cv::Mat&, std::vector<cv::Rect_<double>>& out) override { out = log_->found; }
    void detect_faces_haar(const cv::Mat&, std::vector<cv::Rect_<double>>& out) override { out = log_->found; }
    bool load_cascade(C_PCHAR) override { return true; }
    void head_pose(FLOAT64 pose[6], FLOAT64, FLOAT64, FLOAT64, FLOAT64) override { std::fill(pose, pose + 6, 0.0); }
    void draw_box(cv::Mat&, const FLOAT64*, FLOAT64 grey, FLOAT32, FLOAT32, FLOAT32, FLOAT32) override
    {
        log_->box_draws++;
        log_->box_grey = grey;
    }
    void draw_landmarks(cv::Mat&) override { log_->landmark_draws++; }
    void shape_3d(FLOAT64 (*out)[3], INT32 n, FLOAT64, FLOAT64) override
    {
        for (INT32 k = 0; k < n; k++)
            out[k][2] = -1;
    }

private:
    clm_log* log_;
};

class test_fitter : public clm_fitter {
public:
    std::unique_ptr<clm_model> model_read(C_PCHAR location) override
    {
        read_from = location;
        return std::make_unique<test_model>(&log);
    }
    clm_log log;
    std::string read_from;
};

}  // namespace

// The yes/no answers of each engine, in their order: 3D points, imposes
// float, the float imposed, imposes mono, the mono imposed, and the two
// further answers.
TEST_F(FaceEngines, EachEngineGivesItsYesNoAnswers)
{
    c_face_engine_clm clm;
    c_face_engine_dlib dlib;
    const struct {
        c_face_engine* engine;
        const char* name;
        bool want[7];
    } rows[] = {
        {&clm, "clm", {true, false, false, true, true, false, false}},
        {&dlib, "dlib", {false, true, false, false, false, true, false}},
    };
    for (const auto& r : rows) {
        const bool got[7] = {r.engine->has_3d_points(), r.engine->imposes_float(), r.engine->imposed_float(),
                             r.engine->imposes_mono(),  r.engine->imposed_mono(),  r.engine->further_flag_1(),
                             r.engine->further_flag_2()};
        for (INT32 i = 0; i < 7; i++)
            EXPECT_EQ(got[i], r.want[i]) << r.name << " answer " << i;
    }
}

TEST_F(FaceEngines, ClmWithoutAModelTracksNothing)
{
    in_folder here(dir.path());
    // No model file, then a model file that the system's fitter can't read.
    for (bool file : {false, true}) {
        if (file) {
            std::filesystem::create_directories("model");
            std::ofstream("model/main_ccnf_general.txt") << "model";
        }
        bdd_img_error_reset();
        c_face_tracker t;
        t.tracker = 1;
        print_probe probe;
        for (INT32 i = 0; i < 3; i++)
            t.select_engine();  // tried at every update, told once
        ASSERT_NE(t.engine, nullptr);
        EXPECT_EQ(t.engine->face_nb, 0);
        EXPECT_TRUE(t.actives.empty());
        EXPECT_EQ(probe.count("c_face_engine_clm::init() can't read non existing \"model/main_ccnf_general.txt\""), 1)
            << file;
    }
}

TEST_F(FaceEngines, ClmOverlapRatioDropsAboveOneHalf)
{
    using box = c_face_engine_clm::box;
    struct overlap_case {
        box a, b;
        FLOAT64 ratio;
    };
    const overlap_case cases[] = {
        {{0, 0, 10, 10}, {5, 0, 10, 10}, 0.5},    // 50 shared of 100 + 100
        {{0, 0, 10, 10}, {4, 0, 10, 10}, 0.75},   // 60 / 80
        {{0, 0, 10, 10}, {20, 0, 10, 10}, 0.0},   // apart
        {{0, 0, 0, 0}, {0, 0, 10, 10}, 0.0},      // an empty box
    };
    for (const overlap_case& c : cases)
        EXPECT_DOUBLE_EQ(c_face_engine_clm::overlap_ratio(c.a, c.b), c.ratio) << c.b.x;
}

TEST_F(FaceEngines, ClmDetectionStartsFreeSlotsAndDropsTrackedFaces)
{
    in_folder here(dir.path());
    std::filesystem::create_directories("model");
    std::ofstream("model/main_ccnf_general.txt") << "model";
    test_fitter fitter;
    clm_fitter_set(&fitter);
    c_face_tracker t;
    t.tracker = 1;
    t.face_nb_max = 2;
    t.failures_max = 4;
    t.select_engine();
    ASSERT_EQ(t.engine->face_nb, 2);
    EXPECT_EQ(fitter.read_from, "model/main_ccnf_general.txt");
    auto* clm = static_cast<c_face_engine_clm*>(t.engine);
    EXPECT_EQ(clm->params[0].reinit_video_every, -1);
    EXPECT_TRUE(clm->params[1].use_face_template);
    const cv::UMat image(100, 100, CV_8UC1, cv::Scalar(0));
    // Two free slots, one detection: one slot starts (which one is the
    // parallel loop's choice).
    fitter.log.found = {cv::Rect_<double>(10, 10, 10, 10)};
    t.process(&image, image, cv::Mat());
    EXPECT_EQ(t.face_detected_nb, 1);
    ASSERT_EQ(t.get_active_nb(), 1);
    const size_t tracked = t.actives[0] != 0 ? 0 : 1;
    const size_t free_slot = 1 - tracked;
    EXPECT_EQ(fitter.log.calcs, 1);
    // Every slot's record gets a pose; the free one, from a reset model.
    EXPECT_TRUE(t.faces[free_slot].active);
    EXPECT_FLOAT_EQ(t.faces[free_slot].tra_x, -0.5f);
    EXPECT_FLOAT_EQ(t.faces[free_slot].tra_y, -0.5f);
    EXPECT_FLOAT_EQ(t.faces[free_slot].tra_z, 1.0f);
    EXPECT_EQ(t.faces[free_slot].rot_z, 0.0f);
    EXPECT_EQ(t.faces[free_slot].certainty, 0.0f);
    // The started one: centred on its box, scale 2.
    EXPECT_FLOAT_EQ(t.faces[tracked].tra_x, static_cast<FLOAT32>((15.0 / 100 - 0.5) / 2));
    // The tracked slot's landmark box is (10, 10, 10, 10): a detection
    // sharing more than half is dropped, one at exactly half stays.
    fitter.log.found = {cv::Rect_<double>(14, 10, 10, 10), cv::Rect_<double>(15, 10, 10, 10)};
    t.engine->detect(image, cv::Mat());
    ASSERT_EQ(clm->detections.size(), 1u);
    EXPECT_EQ(clm->detections[0].x, 15);
    EXPECT_EQ(t.face_detected_nb, 2);
    // No free slot: detection returns at once, the count kept.
    t.actives = {1, 1};
    fitter.log.found = {};
    t.engine->detect(image, cv::Mat());
    EXPECT_EQ(t.face_detected_nb, 2);
    // Records of the tracked faces with their 3D points.
    t.actives[free_slot] = 0;
    t.store_landmarks(100, 100);
    EXPECT_EQ(t.faces[tracked].point_nb, 68);
    EXPECT_DOUBLE_EQ(t.faces[tracked].history[0][1][0], 1 - 20.0 / 100);
    EXPECT_EQ(t.faces[tracked].points_3d[0][2], -1.0);
    EXPECT_EQ(t.faces[free_slot].point_nb, 0) << "a free slot's record is not refilled";
}

TEST_F(FaceEngines, ClmDrawsOnlyBelowMinusOneTenth)
{
    in_folder here(dir.path());
    std::filesystem::create_directories("model");
    std::ofstream("model/main_ccnf_general.txt") << "model";
    test_fitter fitter;
    clm_fitter_set(&fitter);
    c_face_tracker t;
    t.tracker = 1;
    t.img_out = t.img_out_draw_box = t.img_out_draw_tracker = true;
    t.select_engine();
    ASSERT_EQ(t.engine->face_nb, 1);
    const cv::UMat image(50, 50, CV_8UC1, cv::Scalar(0));
    fitter.log.found = {cv::Rect_<double>(10, 10, 20, 20)};
    t.process(&image, image, cv::Mat());
    ASSERT_EQ(t.actives, std::vector<INT32>({1}));
    struct draw_case {
        FLOAT64 certainty;
        INT32 draws;
    };
    const draw_case cases[] = {{-0.1, 0}, {0.5, 0}, {-1.0, 1}};
    for (const draw_case& c : cases) {
        fitter.log.certainty_after_track = c.certainty;
        fitter.log.landmark_draws = fitter.log.box_draws = 0;
        t.process(nullptr, image, cv::Mat());
        EXPECT_EQ(fitter.log.landmark_draws, c.draws) << c.certainty;
        EXPECT_EQ(fitter.log.box_draws, c.draws) << c.certainty;
    }
    EXPECT_NEAR(fitter.log.box_grey, 127.5, 1e-4);
    EXPECT_NEAR(c_face_engine_clm::box_grey(-0.1), 0.0, 1e-4);
    // With img_out off nothing is drawn.
    t.img_out = false;
    fitter.log.landmark_draws = 0;
    t.process(nullptr, image, cv::Mat());
    EXPECT_EQ(fitter.log.landmark_draws, 0);
}
