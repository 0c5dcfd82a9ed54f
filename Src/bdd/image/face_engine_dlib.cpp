// The dlib face engine (face_engine_dlib.h): loading the detector and the
// predictor, detection, the landmark pass and the face records.
// View thread only.
#include "bdd/image/face_engine_dlib.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <sstream>
#include <string>
#include <vector>

#include <dlib/image_processing.h>
#include <dlib/image_processing/frontal_face_detector.h>
#include <dlib/opencv/cv_image.h>
#include <dlib/revision.h>
#include <opencv2/core.hpp>

#include "base/print.h"
#include "bdd/image/bdd_img_errors.h"
#include "files/file.h"
#include "files/vfile.h"

struct c_face_engine_dlib::dlib_state {
    dlib::frontal_face_detector detector;
    bool detector_built = false;
    INT32 pyramid_levels = -1;  // levels the detector was last set to
    std::vector<dlib::rectangle> detections;
    dlib::shape_predictor predictor;
    std::vector<dlib::full_object_detection> shapes;
};

namespace {

bool ends_with_nil(const std::string& name)
{
    if (name.size() < 4)
        return false;
    const std::string tail = name.substr(name.size() - 4);
    return tail[0] == '.' && (tail[1] | 0x20) == 'n' && (tail[2] | 0x20) == 'i' && (tail[3] | 0x20) == 'l';
}

// Runs fn with the image as dlib sees it: grey for one channel, BGR for
// three; false for another layout.
template <class F>
bool with_dlib_image(const cv::Mat& m, F&& fn)
{
    if (m.depth() != CV_8U)
        return false;
    if (m.channels() == 1) {
        dlib::cv_image<unsigned char> view(m);
        fn(view);
        return true;
    }
    if (m.channels() == 3) {
        dlib::cv_image<dlib::bgr_pixel> view(m);
        fn(view);
        return true;
    }
    return false;
}

}  // namespace

c_face_engine_dlib::c_face_engine_dlib(C_PCHAR predictor) : state(std::make_unique<dlib_state>())
{
    set_predictor_file(predictor);
}

c_face_engine_dlib::~c_face_engine_dlib() = default;

void c_face_engine_dlib::set_predictor_file(C_PCHAR name)
{
    predictor_file.set(name && name[0] ? name : PREDICTOR_DEFAULT);
}

std::string c_face_engine_dlib::predictor_path() const
{
    const std::string name = predictor_file.c_str() ? predictor_file.c_str() : "";
    if (name.empty() || ends_with_nil(name))
        return "";
    if (vfile_on)
        return c_file::vfile_find(name.c_str()) != &vfile_not_found ? name : "";
    if (c_file::is_exist_low(name.c_str()))
        return name;
    if (name == PREDICTOR_DEFAULT && c_file::is_exist_low(PREDICTOR_SYSTEM))
        return PREDICTOR_SYSTEM;
    return "";
}

void c_face_engine_dlib::init(INT32 n, INT32, char**)
{
    // A failure that repeats every update is printed once for its name.
    const bool quiet = failed_file.c_str() && predictor_file.c_str() &&
                       std::strcmp(failed_file.c_str(), predictor_file.c_str()) == 0;
    if (!quiet)
        print_good_news("DLIB version is %d.%d", DLIB_MAJOR_VERSION, DLIB_MINOR_VERSION);
    if (!state->detector_built) {
        state->detector = dlib::get_frontal_face_detector();
        state->detector_built = true;
        state->pyramid_levels = -1;
    }
    if (!quiet) {
        print_good_news("get_frontal_face_detector() Done");
        print_good_news("shape_predictor is %.256s", predictor_file.c_str());
    }
    const std::string path = predictor_path();
    if (path.empty()) {
        if (!quiet)
            print_error("can't deserialize non existing shape_predictor \"%s\"", predictor_file.c_str());
        failed_file.set(predictor_file.c_str());
        face_nb = 0;
        return;
    }
    try {
        if (vfile_on) {
            const vfile_entry* entry = c_file::vfile_find(path.c_str());
            std::string bytes(entry->data, entry->size);
            std::istringstream in(bytes);
            dlib::deserialize(state->predictor, in);
        } else {
            dlib::deserialize(path) >> state->predictor;
        }
    } catch (const std::exception& e) {
        // A file that exists but is not a predictor fails like a missing one.
        if (!quiet)
            print_error("%s", e.what());
        failed_file.set(predictor_file.c_str());
        face_nb = 0;
        return;
    }
    predictor_loaded = true;
    failed_file.set("");
    print_good_news("shape_predictor deserialized");
    face_nb = n;
}

void c_face_engine_dlib::detect(const cv::UMat& image, const cv::Mat&)
{
    dlib_state& s = *state;
    s.detections.clear();
    if (!s.detector_built)
        return;
    const INT32 levels = std::max(owner ? owner->detect_pyramid_levels_nb_max : 1, 1);
    if (levels != s.pyramid_levels) {
        // The detector's scanner holds the limit: a detector with the new one.
        dlib::frontal_face_detector::image_scanner_type scanner;
        scanner.copy_configuration(s.detector.get_scanner());
        scanner.set_max_pyramid_levels(static_cast<unsigned long>(levels));
        std::vector<dlib::frontal_face_detector::feature_vector_type> weights;
        for (unsigned long j = 0; j < s.detector.num_detectors(); j++)
            weights.push_back(s.detector.get_w(j));
        s.detector = dlib::frontal_face_detector(scanner, s.detector.get_overlap_tester(), weights);
        s.pyramid_levels = levels;
    }
    try {
        const cv::Mat m = image.getMat(cv::ACCESS_READ);
        with_dlib_image(m, [&](auto& view) { s.detections = s.detector(view, 0.0); });
    } catch (const std::exception& e) {
        bdd_img_error(nullptr, "c_face_engine_dlib::detect", "%s() %s", "c_face_engine_dlib::detect", e.what());
        s.detections.clear();
    }
    if (owner)
        owner->face_detected_nb = static_cast<INT32>(s.detections.size());
}

void c_face_engine_dlib::find_landmark(const cv::UMat& image, const cv::Mat&)
{
    dlib_state& s = *state;
    s.shapes.clear();
    if (owner == nullptr)
        return;
    owner->actives.clear();
    if (!predictor_loaded || owner->detect_width <= 0)
        return;
    const FLOAT32 scale = static_cast<FLOAT32>(image.cols) / static_cast<FLOAT32>(owner->detect_width);
    // One record a face: the first eight detections.
    const size_t n = std::min(s.detections.size(), static_cast<size_t>(c_face_tracker::FACE_NB));
    try {
        const cv::Mat m = image.getMat(cv::ACCESS_READ);
        const bool ok = with_dlib_image(m, [&](auto& view) {
            for (size_t j = 0; j < n; j++) {
                const dlib::rectangle& d = s.detections[j];
                const dlib::rectangle r(static_cast<long>(static_cast<INT32>(d.left() * scale)),
                                        static_cast<long>(static_cast<INT32>(d.top() * scale)),
                                        static_cast<long>(static_cast<INT32>(d.right() * scale)),
                                        static_cast<long>(static_cast<INT32>(d.bottom() * scale)));
                s.shapes.push_back(s.predictor(view, r));
            }
        });
        if (!ok)
            return;
    } catch (const std::exception& e) {
        bdd_img_error(nullptr, "c_face_engine_dlib::find_landmark", "%s() %s", "c_face_engine_dlib::find_landmark", e.what());
        s.shapes.clear();
        return;
    }
    for (size_t j = 0; j < s.shapes.size(); j++) {
        owner->actives.push_back(1);
        owner->faces[j].active = true;
    }
}

void c_face_engine_dlib::get_face_info(c_face_tracker::c_face_info& record, INT32 slot, FLOAT32 width,
                                       FLOAT32 height)
{
    if (slot < 0 || static_cast<size_t>(slot) >= state->shapes.size() || width <= 0 || height <= 0)
        return;
    const dlib::full_object_detection& shape = state->shapes[static_cast<size_t>(slot)];
    const INT32 n = static_cast<INT32>(shape.num_parts());
    if (!record.set_point_nb(n))
        return;
    for (INT32 k = 0; k < n; k++) {
        const dlib::point& p = shape.part(static_cast<unsigned long>(k));
        record.history[0][k][0] = 1.0 - static_cast<FLOAT64>(p.x()) / width;
        record.history[0][k][1] = 1.0 - static_cast<FLOAT64>(p.y()) / height;
        record.point_valid[k] = 1;
    }
    record.certainty = 2.0f;
}
