// The CLM face engine (face_engine_clm.h) and the fitter in place on this
// system, which reads no model. View thread; the slot steps of
// find_landmark run on the parallel loop's workers.
#include "bdd/image/face_engine_clm.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cmath>
#include <numbers>
#include <opencv2/core.hpp>
#include <tbb/parallel_for.h>

#include "base/print.h"
#include "bdd/image/bdd_img_errors.h"
#include "base/spy.h"
#include "files/file.h"
#include "files/vfile.h"

namespace {

// No fitter on this system: no model file can be read.
class clm_fitter_absent : public clm_fitter {
public:
    std::unique_ptr<clm_model> model_read(C_PCHAR) override { return nullptr; }
};

// The pointer below starts at this object and clm_fitter_set turns null back into it, so it is
// never null and init can call model_read unchecked.
clm_fitter_absent fitter_absent;
clm_fitter* fitter_in_use = &fitter_absent;

// Only the last dot counts, and only when it lies after the last slash: "model/x.NIL" matches,
// "x.nil.txt" and "a.nil/model" do not. The length test comes first, so the three letters read are
// inside the string; or-ing 0x20 folds their case.
bool extension_is_nil(C_PCHAR name)
{
    const char* dot = name ? std::strrchr(name, '.') : nullptr;
    if (dot == nullptr)
        return false;
    const char* slash = std::strrchr(name, '/');
    if (slash && slash > dot)
        return false;
    return std::strlen(dot) == 4 && (dot[1] | 0x20) == 'n' && (dot[2] | 0x20) == 'i' && (dot[3] | 0x20) == 'l';
}

// The x values fill the first half and the y values the second, so {10, 30, 5, 25} gives n = 2 and
// the box {10, 5, 20, 20}. A model without landmarks gives an empty box, which overlaps nothing.
c_face_engine_clm::box landmark_box(const clm_model& m)
{
    const size_t n = m.landmarks.size() / 2;
    if (n == 0)
        return {0, 0, 0, 0};
    const auto xs = m.landmarks.begin();
    const auto [x0, x1] = std::minmax_element(xs, xs + static_cast<std::ptrdiff_t>(n));
    const auto [y0, y1] = std::minmax_element(xs + static_cast<std::ptrdiff_t>(n), m.landmarks.end());
    return {*x0, *y0, *x1 - *x0, *y1 - *y0};
}

}  // namespace

clm_fitter* clm_fitter_cur()
{
    return fitter_in_use;
}

// Only the address is kept: the caller still owns the fitter and must keep it alive while it is in
// use.
void clm_fitter_set(clm_fitter* fitter)
{
    fitter_in_use = fitter ? fitter : &fitter_absent;
}

c_face_engine_clm::c_face_engine_clm() = default;

c_face_engine_clm::~c_face_engine_clm()
{
    params.clear();
    models.clear();
    detections.clear();
}

void c_face_engine_clm::release()
{
    for (auto& m : models)
        if (m)
            m->reset();
    models.clear();
    params.clear();
    face_nb = 0;
}

// Reads one model and clones it for each slot, so the file is read once however many faces are
// asked for; the model read is dropped at the end.
void c_face_engine_clm::init(INT32 n, INT32, char**)
{
    clm_parameters p;
    p.use_face_template = true;
    p.reinit_video_every = -1;
    p.curr_face_detector = 1;
    C_PCHAR location = p.model_location.c_str();
    bool ok = false;
    // With a bundle only its table decides; the ".nil" rule applies to names on disk.
    if (vfile_on)
        ok = c_file::vfile_find(location) != &vfile_not_found;
    else
        ok = c_file::is_exist_low(location) && !extension_is_nil(location);
    std::unique_ptr<clm_model> model = ok ? clm_fitter_cur()->model_read(location) : nullptr;
    if (model == nullptr) {
        // Tried again at every update: printed once, then counted.
        bdd_img_error(nullptr, "c_face_engine_clm::init", "%s() can't read non existing \"%s\"", "c_face_engine_clm::init",
                      location);
        face_nb = 0;
        return;
    }
    // The cascade is set up before the cloning, because the slots are copied from this model.
    model->load_cascade(p.face_detector_location.c_str());
    model->cascade_location.set(p.face_detector_location.c_str());
    models.clear();
    params.clear();
    // A negative n cast to size_t would become a huge reservation and throw, hence the floor of 0.
    models.reserve(static_cast<size_t>(std::max(n, 0)));
    params.reserve(static_cast<size_t>(std::max(n, 0)));
    for (INT32 i = 0; i < n; i++) {
        models.push_back(model->clone());
        params.push_back(p);
    }
    face_nb = n;
}

void c_face_engine_clm::reset()
{
    for (size_t i = 0; i < models.size(); i++) {
        models[i]->reset();
        if (owner && i < owner->actives.size())
            owner->actives[i] = 0;
    }
}

FLOAT64 c_face_engine_clm::overlap_ratio(const box& a, const box& b)
{
    const FLOAT64 area_a = a.width * a.height, area_b = b.width * b.height;
    FLOAT64 x = 0;
    if (area_a > 0 && area_b > 0) {
        const FLOAT64 w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
        const FLOAT64 h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
        if (w > 0 && h > 0)
            x = w * h;
    }
    // The area outside the overlap, not the union. Two 10 x 10 boxes shifted by 5 share 50 and
    // leave 100, a ratio of 0.5, where shared over union would be 1/3.
    const FLOAT64 rest = area_a + area_b - 2 * x;
    if (rest <= 0)
        return x > 0 ? 1e300 : 0;  // two equal boxes
    return x / rest;
}

FLOAT32 c_face_engine_clm::box_grey(FLOAT64 certainty)
{
    const FLOAT64 c = std::clamp(certainty, -1.0, 1.0);
    // A straight line through 127.5 at certainty -1 and 0 at -0.1, the limit under which
    // find_landmark draws the box.
    return static_cast<FLOAT32>(-14.166666666666673 - 141.66666666666669 * c);
}

void c_face_engine_clm::detect(const cv::UMat& image, const cv::Mat&)
{
    // Emptied before the early returns, so that find_landmark cannot claim a face of an earlier
    // frame.
    detections.clear();
    if (owner == nullptr || models.empty())
        return;
    // Also true for an empty list, so nothing is detected then.
    if (std::all_of(owner->actives.begin(), owner->actives.end(), [](INT32 a) { return a != 0; }))
        return;
    const cv::Mat grey = image.getMat(cv::ACCESS_READ);
    if (grey.type() != CV_8UC1) {
        bdd_img_error(nullptr, "c_face_engine_clm::detect", "%s() wants a 8-bit grey image", "c_face_engine_clm::detect");
        return;
    }
    std::vector<cv::Rect_<double>> found;
    if (params[0].curr_face_detector == 1)
        models[0]->detect_faces_hog(grey, found);
    else
        models[0]->detect_faces_haar(grey, found);
    for (const auto& r : found)
        detections.push_back({r.x, r.y, r.width, r.height});
    // Counted before the faces already tracked are dropped.
    owner->face_detected_nb = static_cast<INT32>(detections.size());
    if (detections.empty())
        return;
    for (const auto& m : models) {
        const box b = landmark_box(*m);
        // Runs backwards, so an erase moves only entries already checked.
        for (size_t k = detections.size(); k-- > 0;)
            if (overlap_ratio(b, detections[k]) > 0.5)
                detections.erase(detections.begin() + static_cast<std::ptrdiff_t>(k));
    }
}

// Uses the detections left by detect, which must run first on a frame. The slots are fitted in
// parallel, then one thread fills the records and draws.
void c_face_engine_clm::find_landmark(const cv::UMat& image, const cv::Mat& depth)
{
    if (owner == nullptr || models.empty())
        return;
    cv::Mat view = image.getMat(cv::ACCESS_READ);
    if (view.type() != CV_8UC1) {
        bdd_img_error(nullptr, "c_face_engine_clm::find_landmark", "%s() wants a 8-bit grey image", "c_face_engine_clm::find_landmark");
        return;
    }
    // Detections are in pixels of the detection image: with widths 1280 and 320 the scale is 4,
    // and x 50 becomes 200.
    const FLOAT32 scale =
        owner->detect_width > 0 ? static_cast<FLOAT32>(image.cols) / static_cast<FLOAT32>(owner->detect_width) : 1.0f;
    std::vector<std::atomic<bool>> claimed(detections.size());
    for (auto& c : claimed)
        c.store(false);
    const INT32 slots = static_cast<INT32>(std::min(models.size(), owner->actives.size()));
    // Each step changes only its own slot's model and active flag; the claims are the one thing
    // the workers compete for, so no lock is needed.
    auto step = [&](INT32 i) {
        clm_model& m = *models[static_cast<size_t>(i)];
        INT32& active = owner->actives[static_cast<size_t>(i)];
        // A slot given up here goes on below and may claim a new detection in the same pass.
        if (m.failures_in_a_row > owner->failures_max) {
            active = 0;
            m.reset();
        }
        if (active != 0) {
            PUSH_RANGE_DIRECT("LandMark Only", 0xFFFFFF00u);
            m.track(view, depth, params[static_cast<size_t>(i)]);
            POP_RANGE_DIRECT();
            return;
        }
        size_t k = 0;
        for (; k < claimed.size(); k++) {
            // Set anew each time, as a failed exchange overwrites it. Exactly one slot wins a
            // detection; the others try the next.
            bool expected = false;
            if (claimed[k].compare_exchange_strong(expected, true))
                break;
        }
        if (k >= claimed.size())
            return;
        PUSH_RANGE_DIRECT("Detect & LandMark", 0xFFFF0000u);
        m.reset();
        const box& d = detections[k];
        const cv::Rect_<double> r(d.x * scale, d.y * scale, d.width * scale, d.height * scale);
        if (r.width > 0) {
            std::fill(m.local.begin(), m.local.end(), 0.0);
            m.calc_params(r);
            m.tracking = true;
        }
        m.track(view, depth, params[static_cast<size_t>(i)]);
        POP_RANGE_DIRECT();
        // Set even if the fit failed: the model's failure count frees the slot later.
        active = 1;
    };
    // The parallel loop returns only when its steps have ended, so drawing below cannot change
    // pixels still being fitted.
    if (slots >= 2)
        tbb::parallel_for(static_cast<INT32>(0), slots, static_cast<INT32>(1), step);
    else if (slots == 1)
        step(0);

    const FLOAT64 w = image.cols, h = image.rows;
    constexpr FLOAT64 TURN = 2 * std::numbers::pi;
    for (size_t j = 0; j < models.size() && j < owner->faces.size(); j++) {
        clm_model& m = *models[j];
        c_face_tracker::c_face_info& r = owner->faces[j];
        r.active = true;
        // Turns -1 (best) .. 1 (worst) into 2 .. 0; a model just reset gives 0.
        r.certainty = static_cast<FLOAT32>(1.0 - m.detection_certainty);
        const FLOAT64 s = m.global[0];
        if (s != 0 && w > 0 && h > 0) {
            // Offset from the image centre in image widths, divided by the scale: 480 of 640 at
            // scale 2 gives 0.125. With scale 0 the record keeps its earlier translation.
            r.tra_x = static_cast<FLOAT32>((m.global[4] / w - 0.5) / s);
            r.tra_y = static_cast<FLOAT32>((m.global[5] / h - 0.5) / s);
            r.tra_z = static_cast<FLOAT32>(1.0 / s);
        }
        // Radians become turns: a quarter turn is 0.25.
        r.rot_x = static_cast<FLOAT32>(m.global[1] / TURN);
        r.rot_y = static_cast<FLOAT32>(m.global[2] / TURN);
        r.rot_z = static_cast<FLOAT32>(m.global[3] / TURN);
        const FLOAT64 c = m.detection_certainty;
        if (c < -0.1 && owner->img_out) {
            if (owner->img_out_draw_tracker)
                m.draw_landmarks(view);
            if (owner->img_out_draw_box) {
                FLOAT64 pose[6];
                m.head_pose(pose, w, h, w / 2, h / 2);
                m.draw_box(view, pose, box_grey(c), static_cast<FLOAT32>(w), static_cast<FLOAT32>(h),
                           static_cast<FLOAT32>(w / 2), static_cast<FLOAT32>(h / 2));
            }
        }
    }
}

void c_face_engine_clm::get_face_info(c_face_tracker::c_face_info& record, INT32 slot, FLOAT32 width, FLOAT32 height)
{
    if (slot < 0 || static_cast<size_t>(slot) >= models.size() || width <= 0 || height <= 0)
        return;
    clm_model& m = *models[static_cast<size_t>(slot)];
    const INT32 n = static_cast<INT32>(m.landmarks.size() / 2);
    if (!record.set_point_nb(n))
        return;
    for (INT32 k = 0; k < n; k++) {
        // Both axes are flipped and normalised: x 160 of 640 is stored as 0.75.
        record.history[0][k][0] = 1.0 - m.landmarks[static_cast<size_t>(k)] / width;
        record.history[0][k][1] = 1.0 - m.landmarks[static_cast<size_t>(n + k)] / height;
        record.point_valid[k] = 1;
    }
    m.shape_3d(record.points_3d, n, width, height);
}
