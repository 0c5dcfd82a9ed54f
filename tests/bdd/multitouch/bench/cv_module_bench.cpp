// The image modules' update on a fixed sequence of 1280x720 frames in the
// bank (each frame put into the source slot with a new change id before
// the update; the putting is not timed) beside the same OpenCV calls made
// directly on cv::Mats holding the frames:
//   background subtraction (MOG2: apply at a rate of 0.05, the background
//     image, the source under the mask; the mask written into the bank),
//   contour (a threshold to zero at half, the outer contours, each one's
//     upright box; the outlines' points not kept),
//   contour then blob tracking (the contour module as above feeding the
//     tracking module, which matches its blobs to the last frame's tracks:
//     no OpenCV call of its own, so the bare side is the contour's calls
//     alone and the ratio shows what the tracking adds),
//   optical flow (the OpenCV module's dense Farneback flow of the grey
//     frames: 3 levels, window 15, 3 iterations, poly_n 5, sigma 1.2; the
//     flow written into the bank, the frame kept for the next),
//   face tracker (the dlib engine on its own frames: the backdrop in grey
//     with four drawn faces moving a few pixels a frame; dlib's HOG frontal
//     face detector on the grey frame, no upsampling, at most 8 pyramid
//     levels, every frame a detection, then the 68-point shape predictor on
//     each face found, up to four; the bare side is the same dlib calls on
//     a dlib::cv_image of the frame). The predictor is the one the engine
//     reads ("Data/shape_predictor_68_face_landmarks.dat", else the system
//     one); it is read once, before the samples, on both sides.
// OpenCV runs on one thread (cv::setNumThreads(1)) and without OpenCL on
// both sides, so that the calling thread's time is the whole work. A
// program, not a test: interleaved pairs of samples on one pinned core
// (thread time), each the whole sequence, medians and interquartile
// ranges, the load at both ends.
// Run: build/cv_module_bench [pairs, default 9] [frames, default 8]
// (from the build folder, or where the predictor can be found)
// QVK_BENCH_CPU=N pins to core N.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlib/image_processing.h>
#include <dlib/image_processing/frontal_face_detector.h>
#include <dlib/opencv/cv_image.h>
#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/core/ocl.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/video.hpp>
#include <string>
#include <vector>

#include "base/mem.h"
#include "base/types.h"
#include "bdd/image/bdd_img_cv_back_segm.h"
#include "bdd/image/bdd_img_face_tracker.h"
#include "bdd/image/bdd_img_opencv.h"
#include "bdd/image/dlib_face.h"
#include "bdd/image/face_engine_dlib.h"
#include "bdd/image/face_tracker.h"
#include "bdd/img_bank.h"
#include "bdd/multitouch/bdd_blob_tracking.h"
#include "bdd/multitouch/bdd_img_contour.h"
#include "common/bench_pairs.h"
#include "image/bind_img.h"
#include "image/img_2d.h"
#include "math/rand.h"
#include "object/obj_ui.h"
#include "object/root.h"

namespace {

constexpr INT32 W = 1280, H = 720;

class bench_bank : public c_bind_img<c_img_2d> {
public:
    bench_bank() : c_bind_img<c_img_2d>(1, 16) {}
    INT32 get_index_cur() override { return 0; }
    INT32 get_index_ui() override { return 0; }
};

constexpr INT32 FACE_DRAWN_NB = 4;

// A cartoon face of about 2r x 2r around `centre`: a light oval, dark
// brows, eyes and mouth, a nose; dlib's frontal detector takes it for one.
void draw_face(cv::Mat& m, cv::Point centre, INT32 r)
{
    const double s = r / 100.0;
    auto at = [&](double x, double y) { return cv::Point(centre.x + (int)(x * s), centre.y + (int)(y * s)); };
    auto size = [&](double x, double y) { return cv::Size((int)(x * s), (int)(y * s)); };
    const int thick = std::max(1, (int)(6 * s));
    cv::ellipse(m, centre, size(80, 105), 0, 0, 360, cv::Scalar(170), cv::FILLED, cv::LINE_AA);
    for (const double side : {-1.0, 1.0}) {
        cv::ellipse(m, at(35 * side, -38), size(26, 8), 0, 180, 360, cv::Scalar(40), thick, cv::LINE_AA);
        cv::ellipse(m, at(33 * side, -20), size(18, 9), 0, 0, 360, cv::Scalar(60), cv::FILLED, cv::LINE_AA);
        cv::circle(m, at(33 * side, -20), thick, cv::Scalar(20), cv::FILLED, cv::LINE_AA);
    }
    cv::line(m, at(0, -15), at(-8, 22), cv::Scalar(120), thick, cv::LINE_AA);
    cv::ellipse(m, at(0, 25), size(14, 6), 0, 0, 180, cv::Scalar(90), thick, cv::LINE_AA);
    cv::ellipse(m, at(0, 52), size(30, 10), 0, 0, 360, cv::Scalar(80), cv::FILLED, cv::LINE_AA);
}

// `count` frames: a noisy backdrop with bright discs that move a few
// pixels a frame, in colour (BGR) and grey; and the grey backdrop with
// four faces of different sizes moving a few pixels a frame.
void make_frames(INT32 count, std::vector<cv::Mat>& colour, std::vector<cv::Mat>& grey,
                 std::vector<cv::Mat>& faces)
{
    cv::Mat backdrop(H, W, CV_8UC3);
    cv::RNG rng(12345);
    rng.fill(backdrop, cv::RNG::UNIFORM, cv::Scalar(20, 30, 40), cv::Scalar(90, 100, 110));
    cv::GaussianBlur(backdrop, backdrop, cv::Size(5, 5), 0);
    for (INT32 f = 0; f < count; ++f) {
        cv::Mat m = backdrop.clone();
        for (INT32 d = 0; d < 24; ++d) {
            const cv::Point centre(80 + (d % 8) * 150 + 4 * f * ((d % 3) - 1), 120 + (d / 8) * 220 + 3 * f);
            cv::circle(m, centre, 30 + (d % 5) * 6, cv::Scalar(220, 230, 240), cv::FILLED);
        }
        colour.push_back(m);
        cv::Mat g;
        cv::cvtColor(m, g, cv::COLOR_BGR2GRAY);
        grey.push_back(g);
        cv::Mat with_faces;
        cv::cvtColor(backdrop, with_faces, cv::COLOR_BGR2GRAY);
        for (INT32 d = 0; d < FACE_DRAWN_NB; ++d)
            draw_face(with_faces, cv::Point(190 + d * 300 + 3 * f * (d % 2 == 0 ? 1 : -1), 330 + 2 * f),
                      70 + d * 15);
        faces.push_back(with_faces);
    }
}

// The frame into the slot, with a new change id.
void put(bench_bank& bank, INT32 slot, const cv::Mat& pixels, qvk::PIXEL_FORMAT format)
{
    c_img_2d* image = bank.get_img(slot);
    if (image->set_format_and_alloc(pixels.cols, pixels.rows, format, "cv_module_bench") != 0)
        return;
    for (INT32 y = 0; y < pixels.rows; y++)
        std::memcpy(image->data + static_cast<size_t>(y) * image->stride, pixels.ptr(y),
                    pixels.elemSize() * static_cast<size_t>(pixels.cols));
    image->no_data = 0;
    id_unique::positif_32(&image->unique_id);
}

// The calling thread's seconds in f.
template <class F>
double timed(F&& f)
{
    const double t0 = bench_pairs::seconds_now(true);
    f();
    return bench_pairs::seconds_now(true) - t0;
}

struct frames {
    std::vector<cv::Mat> colour, grey, faces;
};

// ---------------------------------------------------------------- cases

// The pixels of a bank slot as a matrix (a view).
cv::Mat slot_pixels(bench_bank& bank, INT32 slot, INT32 type)
{
    c_img_2d* image = bank.img_at(slot);
    if (image == nullptr || image->data == nullptr)
        return cv::Mat();
    return cv::Mat(image->height, image->width, type, image->data, static_cast<size_t>(image->stride));
}

// The share of the pixels where two results of the last frame differ.
double differing(const cv::Mat& a, const cv::Mat& b)
{
    if (a.empty() || a.size() != b.size() || a.type() != b.type())
        return 1.0;
    cv::Mat d;
    cv::absdiff(a, b, d);
    return (double)cv::countNonZero(d.reshape(1)) / (double)d.total() / (double)d.channels();
}

struct back_segm_case {
    static constexpr C_PCHAR name = "background subtraction (MOG2)";
    static inline cv::Mat last;  // the bare side's last mask
    static double difference(bench_bank& bank) { return differing(slot_pixels(bank, 2, CV_8UC1), last); }
    static double ours(bench_bank& bank, const frames& fr)
    {
        auto m = std::make_unique<c_bdd_img_cv_back_segm>();
        m->_active = 1;
        m->image_src = 0;
        m->image_dst_base = 2;
        m->algorithm = c_bdd_img_cv_back_segm::MOG2;
        m->mog2_learning_rate = 0.05f;
        double s = 0;
        for (const cv::Mat& f : fr.colour) {
            put(bank, 0, f, qvk::RGB_INT8);
            s += timed([&] { m->update(); });
        }
        return s;
    }
    static double bare(const frames& fr)
    {
        double s = 0;
        s += timed([&] {
            cv::Ptr<cv::BackgroundSubtractorMOG2> mog2 = cv::createBackgroundSubtractorMOG2(10, 1, true);
            cv::Mat mask, background, foreground;
            bool first = true;
            for (const cv::Mat& f : fr.colour) {
                mog2->apply(f, mask, first ? 1.0 : 0.05);
                first = false;
                mog2->getBackgroundImage(background);
                foreground.create(f.size(), f.type());
                foreground.setTo(cv::Scalar::all(0));
                f.copyTo(foreground, mask);
            }
            last = mask;
        });
        return s;
    }
};

// The contour module of the contour rows.
c_bdd_img_contour* contour_module()
{
    c_bdd_img_contour* m = c_obj_ui::obj_new<c_bdd_img_contour>(c_root::root);
    m->_active = 1;
    m->image_src = 0;
    m->image_dst_base = -2;
    m->threshold = 0.5f;
    m->contour_mode = 0;  // outer contours
    m->contour_wanted = false;
    m->bounding_find_angle = false;
    m->bounding_find_y_max = false;
    m->blob_point_nb_filter = false;
    return m;
}

struct contour_case {
    static constexpr C_PCHAR name = "contour";
    static inline INT32 ours_nb = 0, bare_nb = 0;
    // The share by which the counts of contours found in the last frame differ.
    static double difference(bench_bank&)
    {
        return bare_nb == 0 ? 1.0 : std::abs((double)(ours_nb - bare_nb)) / (double)bare_nb;
    }
    static double ours(bench_bank& bank, const frames& fr)
    {
        c_bdd_img_contour* m = contour_module();
        double s = 0;
        for (const cv::Mat& f : fr.grey) {
            put(bank, 0, f, qvk::RED_INT8);
            s += timed([&] { m->update(); });
        }
        ours_nb = m->contour_nb;
        delete m;
        c_bdd_img_contour::current = nullptr;
        return s;
    }
    static double bare(const frames& fr)
    {
        return timed([&] {
            cv::Mat thresholded;
            std::vector<std::vector<cv::Point>> contours;
            std::vector<cv::Rect> boxes;
            for (const cv::Mat& f : fr.grey) {
                cv::threshold(f, thresholded, 0.5 * 256, 255.9999999, cv::THRESH_TOZERO);
                cv::findContours(thresholded, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE, cv::Point(0, 0));
                boxes.clear();
                for (const std::vector<cv::Point>& c : contours)
                    boxes.push_back(cv::boundingRect(c));
            }
            bare_nb = (INT32)boxes.size();
        });
    }
};

struct tracking_case {
    static constexpr C_PCHAR name = "contour then blob tracking";
    static inline INT32 tracked = 0;
    // The share by which the tracks of the last frame differ from the contours.
    static double difference(bench_bank&)
    {
        return contour_case::bare_nb == 0 ? 1.0
                                          : std::abs((double)(tracked - contour_case::bare_nb)) /
                                                (double)contour_case::bare_nb;
    }
    static double ours(bench_bank& bank, const frames& fr)
    {
        c_bdd_img_contour* m = contour_module();
        auto* t = c_obj_ui::obj_new<c_bdd_blob_tracking>(c_root::root);
        t->_active = 1;
        t->read_bdd_img_contour_as_src = true;
        t->read_bdd_blob_as_src = false;
        double s = 0;
        for (const cv::Mat& f : fr.grey) {
            put(bank, 0, f, qvk::RED_INT8);
            s += timed([&] {
                m->update();
                t->update();
            });
        }
        tracked = t->blob_nb;
        delete t;
        delete m;
        c_bdd_img_contour::current = nullptr;
        return s;
    }
    static double bare(const frames& fr) { return contour_case::bare(fr); }
};

struct flow_case {
    static constexpr C_PCHAR name = "optical flow (Farneback)";
    static inline cv::Mat last;
    static double difference(bench_bank& bank) { return differing(slot_pixels(bank, 2, CV_32FC2), last); }
    static double ours(bench_bank& bank, const frames& fr)
    {
        auto m = std::make_unique<c_bdd_img_opencv>();
        m->_active = 1;
        m->image_src = 0;
        m->image_dst_base = -2;
        m->ops[c_bdd_img_opencv::OP_OPTICAL_FLOW].enable = true;
        m->ops[c_bdd_img_opencv::OP_OPTICAL_FLOW].destination = 2;
        m->optical_flow_farneback = true;
        m->optical_flow_pyr_scale = 0.5f;
        m->optical_flow_levels = 3;
        m->optical_flow_winsize = 15;
        m->optical_flow_iters = 3;
        m->optical_flow_poly_n = 0;  // 5
        m->optical_flow_poly_sigma = 1.2f;
        double s = 0;
        for (const cv::Mat& f : fr.grey) {
            put(bank, 0, f, qvk::RED_INT8);
            s += timed([&] { m->update(); });
        }
        return s;
    }
    static double bare(const frames& fr)
    {
        return timed([&] {
            cv::Mat previous, flow;
            for (const cv::Mat& f : fr.grey) {
                if (previous.empty()) {
                    flow.create(f.size(), CV_32FC2);
                    flow.setTo(cv::Scalar::all(0));
                    previous = f;
                }
                cv::calcOpticalFlowFarneback(previous, f, flow, 0.5, 3, 15, 3, 5, (double)1.2f, 0);
                previous = f;
            }
            last = flow.clone();
        });
    }
};

struct face_case {
    static constexpr C_PCHAR name = "face tracker (dlib: detection and 68 points)";
    static constexpr INT32 PYRAMID_LEVELS = 8;
    // The module and the bare side's detector and predictor live for the
    // whole run: reading the predictor (about 100 MB) is the start's cost,
    // not a frame's.
    static inline std::unique_ptr<c_bdd_img_face_tracker> module;
    static inline std::unique_ptr<dlib::frontal_face_detector> detector;
    static inline std::unique_ptr<dlib::shape_predictor> predictor;
    static inline std::vector<dlib::full_object_detection> bare_shapes;
    static inline size_t bare_found_all = 0;  // over the bare side's last sample

    // The share of the last frame's faces (bare side) that ours counts
    // differently or whose 68 points differ.
    static double difference(bench_bank&)
    {
        if (!module || bare_shapes.empty())
            return 1.0;
        const c_face_tracker& t = *module->face_tracker;
        const auto* engine = dynamic_cast<const c_face_engine_dlib*>(t.engine);
        const double n = (double)bare_shapes.size();
        double off = std::abs((double)t.face_detected_nb - n) + std::abs((double)module->model_active_nb - n);
        if (engine == nullptr || engine->calls == nullptr)
            return 1.0;
        for (size_t j = 0; j < bare_shapes.size(); j++) {
            long xy[2 * c_face_tracker::POINT_NB_MAX];
            const int k = engine->calls->shape_points(engine->state, (int)j, xy, c_face_tracker::POINT_NB_MAX);
            bool same = k == (int)bare_shapes[j].num_parts();
            for (int p = 0; same && p < k; p++)
                same = xy[2 * p] == bare_shapes[j].part((unsigned long)p).x() &&
                       xy[2 * p + 1] == bare_shapes[j].part((unsigned long)p).y();
            off += same ? 0 : 1;
        }
        return off / n;
    }
    static double ours(bench_bank& bank, const frames& fr)
    {
        if (!module) {
            module = std::make_unique<c_bdd_img_face_tracker>();
            module->_active = 1;
            module->image_src = 0;
            module->image_dst_base = -2;
            module->detect_resize = 1;
            c_face_tracker& t = *module->face_tracker;
            t.tracker = 0;  // dlib
            t.face_nb_max = FACE_DRAWN_NB;
            t.detect_frame_skip = 0;
            t.detect_pyramid_levels_nb_max = PYRAMID_LEVELS;
            t.average_nb = 1;
            t.filter_landmark = 0;
            t.img_out = false;
        }
        double s = 0;
        for (const cv::Mat& f : fr.faces) {
            put(bank, 0, f, qvk::RED_INT8);
            s += timed([&] { module->update(); });
        }
        return s;
    }
    static bool bare_ready()
    {
        if (detector)
            return true;
        c_face_engine_dlib paths;
        const std::string path = paths.predictor_path();
        if (path.empty())
            return false;
        dlib::frontal_face_detector built = dlib::get_frontal_face_detector();
        dlib::frontal_face_detector::image_scanner_type scanner;
        scanner.copy_configuration(built.get_scanner());
        scanner.set_max_pyramid_levels(PYRAMID_LEVELS);
        std::vector<dlib::frontal_face_detector::feature_vector_type> weights;
        for (unsigned long j = 0; j < built.num_detectors(); j++)
            weights.push_back(built.get_w(j));
        detector = std::make_unique<dlib::frontal_face_detector>(scanner, built.get_overlap_tester(), weights);
        predictor = std::make_unique<dlib::shape_predictor>();
        dlib::deserialize(path) >> *predictor;
        return true;
    }
    static double bare(const frames& fr)
    {
        if (!bare_ready())
            return 0.0;
        return timed([&] {
            std::vector<dlib::rectangle> found;
            std::vector<dlib::full_object_detection> shapes;
            bare_found_all = 0;
            for (const cv::Mat& f : fr.faces) {
                const dlib::cv_image<unsigned char> view(f);
                found = (*detector)(view, 0.0);
                bare_found_all += found.size();
                shapes.clear();
                for (size_t j = 0; j < found.size() && j < (size_t)FACE_DRAWN_NB; j++)
                    shapes.push_back((*predictor)(view, found[j]));
            }
            bare_shapes = shapes;
        });
    }
    static void finish()
    {
        module.reset();
        detector.reset();
        predictor.reset();
    }
};

template <class Case>
void row(bench_bank& bank, const frames& fr, int pair_count)
{
    const double per_frame = 1e3 / (double)fr.grey.size();
    Case::ours(bank, fr);  // warm
    Case::bare(fr);
    const double difference = Case::difference(bank);
    const bench_pairs::pairs p = bench_pairs::run_pairs(
        pair_count, [&] { return Case::ours(bank, fr) * per_frame; }, [&] { return Case::bare(fr) * per_frame; });
    std::printf("| %s | %s | %s | %s | %.3g |\n", Case::name, bench_pairs::text(bench_pairs::spread_of(p.ours)).c_str(),
                bench_pairs::text(bench_pairs::spread_of(p.peer)).c_str(),
                bench_pairs::text(bench_pairs::spread_of(bench_pairs::ratios(p.ours, p.peer))).c_str(), difference);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    const int pair_count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    const INT32 count = argc > 2 ? std::max(2, std::atoi(argv[2])) : 8;
    c_obj_ui::c_init();
    cv::setNumThreads(1);
    cv::ocl::setUseOpenCL(false);
    bench_bank bank;
    bdd_img_bank = &bank;
    frames fr;
    make_frames(count, fr.colour, fr.grey, fr.faces);
    std::printf("cv_module_bench: load average %s at the start; %d pairs of %d frames of %dx%d a sample\n",
                bench_pairs::load_average().c_str(), pair_count, (int)count, (int)W, (int)H);
    bench_pairs::pinned pin(true);
    std::printf("core %d\n", pin.cpu());
    std::printf("| Module | Ours ms a frame | OpenCV (dlib) ms a frame | Ours / OpenCV (dlib) | Results differing |\n|---|---:|---:|---:|---:|\n");
    row<back_segm_case>(bank, fr, pair_count);
    row<contour_case>(bank, fr, pair_count);
    row<tracking_case>(bank, fr, pair_count);
    row<flow_case>(bank, fr, pair_count);
    if (face_case::bare_ready()) {
        row<face_case>(bank, fr, pair_count);
        const c_bdd_img_face_tracker& m = *face_case::module;
        std::printf("cv_module_bench: faces found by dlib over the %d frames: %zu (%d drawn in each); in the last "
                    "frame %zu by dlib, %d detected and %d followed by the module\n",
                    (int)fr.faces.size(), face_case::bare_found_all, (int)FACE_DRAWN_NB, face_case::bare_shapes.size(),
                    (int)m.face_tracker->face_detected_nb, (int)m.model_active_nb);
    } else
        std::printf("cv_module_bench: no shape predictor found, no face tracker row\n");
    face_case::finish();
    std::printf("cv_module_bench: OpenCL %s at the end\n", cv::ocl::useOpenCL() ? "on" : "off");
    std::printf("cv_module_bench: load average %s at the end\n", bench_pairs::load_average().c_str());
    bdd_img_bank = nullptr;
    return 0;
}
