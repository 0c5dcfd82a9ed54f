// The dlib face module: dlib's frontal face detector and 68-point shape
// predictor behind the table the dlib face engine loads (built as
// libqvk_dlib_face.so, not part of the program's link). dlib's exceptions
// stay here: each call gives their text.
#include <dlib/image_processing.h>
#include <dlib/image_processing/frontal_face_detector.h>
#include <dlib/opencv/cv_image.h>

#include <exception>
#include <sstream>
#include <string>
#include <vector>

#include "bdd/image/dlib_face.h"

namespace {

// Holds what one face engine keeps between calls: the detector, the predictor and the results of
// the last run of each. The caller creates a state, has the detector built, may limit its pyramid,
// and loads a predictor; then detect fills the rectangles, find_landmarks turns them into shapes,
// and shape_points copies one shape out. Each step reads what the one before left in the state, so
// the order matters. Results are indexed alike: shape j belongs to detection j.
struct face_state {
    dlib::frontal_face_detector detector;
    // Set by the table's build entry only; until then detect reports no faces.
    bool detector_built = false;
    std::vector<dlib::rectangle> detections;
    dlib::shape_predictor predictor;
    // Kept until the next find_landmarks or the table's clearing entry; detect does not touch
    // them.
    std::vector<dlib::full_object_detection> shapes;
};

// The cast is unchecked: state must be a pointer given by the table's first entry and not yet
// deleted.
face_state& of(void* state)
{
    return *static_cast<face_state*>(state);
}

// Runs fn with the image as dlib sees it: grey for one channel, BGR for
// three; false for another layout.
template <class F>
bool with_dlib_image(const cv::Mat& m, F&& fn)
{
    if (m.depth() != CV_8U)
        return false;
    if (m.channels() == 1) {
        // A view over the matrix's own pixels, without a copy, so it must not be kept beyond fn.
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

// Has to follow the build entry, which assigns a fresh detector and would drop a limit set
// earlier.
void set_pyramid_levels(void* state, int levels)
{
    face_state& s = of(state);
    // The detector's scanner holds the limit: a detector with the new one.
    dlib::frontal_face_detector::image_scanner_type scanner;
    scanner.copy_configuration(s.detector.get_scanner());
    scanner.set_max_pyramid_levels(static_cast<unsigned long>(levels));
    std::vector<dlib::frontal_face_detector::feature_vector_type> weights;
    // One weight vector per sub-detector; leaving any out would lose the faces that sub-detector
    // finds.
    for (unsigned long j = 0; j < s.detector.num_detectors(); j++)
        weights.push_back(s.detector.get_w(j));
    s.detector = dlib::frontal_face_detector(scanner, s.detector.get_overlap_tester(), weights);
}

bool load_predictor_file(void* state, const char* path, std::string* error)
{
    try {
        dlib::deserialize(path) >> of(state).predictor;
        return true;
    } catch (const std::exception& e) {
        // A read that stopped midway leaves no half predictor behind.
        of(state).predictor = dlib::shape_predictor();
        *error = e.what();
        return false;
    }
}

// Same contract as load_predictor_file: error is written only on failure, and the old predictor is
// lost then too.
bool load_predictor_bytes(void* state, const char* data, size_t size, std::string* error)
{
    try {
        // The bytes are copied into the stream, with the size given explicitly so that zero bytes
        // do not end them early.
        std::istringstream in(std::string(data, size));
        dlib::deserialize(of(state).predictor, in);
        return true;
    } catch (const std::exception& e) {
        of(state).predictor = dlib::shape_predictor();
        *error = e.what();
        return false;
    }
}

int detect(void* state, const cv::Mat& image, std::string* error)
{
    face_state& s = of(state);
    // Cleared before any return, so faces of an earlier image never pass for this one's.
    s.detections.clear();
    if (!s.detector_built)
        return 0;
    try {
        // An unsupported layout skips the lambda and ends as 0, just like an image without faces;
        // only an exception gives -1.
        with_dlib_image(image, [&](auto& view) { s.detections = s.detector(view, 0.0); });
    } catch (const std::exception& e) {
        *error = e.what();
        s.detections.clear();
        return -1;
    }
    return static_cast<int>(s.detections.size());
}

int find_landmarks(void* state, const cv::Mat& image, float scale, size_t n, std::string* error)
{
    face_state& s = of(state);
    s.shapes.clear();
    // Asking for more faces than were detected is allowed; the surplus is dropped.
    if (n > s.detections.size())
        n = s.detections.size();
    try {
        const bool ok = with_dlib_image(image, [&](auto& view) {
            for (size_t j = 0; j < n; j++) {
                const dlib::rectangle& d = s.detections[j];
                // Scale maps rectangles to an image of another size than the one searched. Corners
                // are cut toward zero: left 33 at scale 1.5 is 49.5 and becomes 49.
                const dlib::rectangle r(static_cast<long>(static_cast<int>(d.left() * scale)),
                                        static_cast<long>(static_cast<int>(d.top() * scale)),
                                        static_cast<long>(static_cast<int>(d.right() * scale)),
                                        static_cast<long>(static_cast<int>(d.bottom() * scale)));
                s.shapes.push_back(s.predictor(view, r));
            }
        });
        // Unlike detect, an unsupported layout has its own result here, and error stays unwritten.
        if (!ok)
            return -2;
    } catch (const std::exception& e) {
        *error = e.what();
        // Drops the shapes finished before the exception, so callers see all or none; the
        // detections stay.
        s.shapes.clear();
        return -1;
    }
    return static_cast<int>(s.shapes.size());
}

int shape_points(void* state, int slot, long* xy, int max)
{
    const face_state& s = of(state);
    if (slot < 0 || static_cast<size_t>(slot) >= s.shapes.size())
        return 0;
    const dlib::full_object_detection& shape = s.shapes[static_cast<size_t>(slot)];
    const int n = static_cast<int>(shape.num_parts());
    for (int k = 0; k < n && k < max; k++) {
        const dlib::point& p = shape.part(static_cast<unsigned long>(k));
        xy[2 * k] = p.x();
        xy[2 * k + 1] = p.y();
    }
    // The full point count, even when max cut the copy short: 68 points with max 10 write 20
    // numbers and return 68.
    return n;
}

// Entries match dlib_face_calls by position, so a new one goes where the struct declares it.
const dlib_face_calls calls = {
    [] { return static_cast<void*>(new face_state); },
    [](void* state) { delete static_cast<face_state*>(state); },
    [](void* state) {
        face_state& s = of(state);
        // Repeated calls do nothing, which also preserves a pyramid limit set since the first.
        if (!s.detector_built) {
            s.detector = dlib::get_frontal_face_detector();
            s.detector_built = true;
        }
    },
    set_pyramid_levels,
    load_predictor_file,
    load_predictor_bytes,
    detect,
    find_landmarks,
    [](void* state) { of(state).shapes.clear(); },
    shape_points,
};

}  // namespace

extern "C" const void* qvk_dlib_face()
{
    return &calls;
}
