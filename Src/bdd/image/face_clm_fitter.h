#pragma once
// The constrained-local-model fitter the CLM face engine runs over: its
// tracker settings, one face model with the fields the engine reads and
// writes, and the calls it makes. No fitter exists on this system: the one
// in place reads no model, so the engine reports it and tracks nothing;
// tests put a fitter of their own in its place. View thread (a model's
// track may run on a worker of the engine's parallel fit).
#include <memory>
#include <vector>

#include "base/o_str.h"
#include "base/types.h"

namespace cv {
class Mat;
template <typename T>
class Rect_;
}  // namespace cv

// The tracker settings of one face slot.
struct clm_parameters {
    o_str model_location{"model/main_ccnf_general.txt"};
    o_str face_detector_location{"classifiers/haarcascade_frontalface_alt.xml"};
    bool use_face_template = false;
    INT32 reinit_video_every = 4;
    INT32 curr_face_detector = 1;  // 1 HOG, otherwise the Haar cascade
};

// One face model and its fit state.
class clm_model {
public:
    virtual ~clm_model() = default;
    // An independent copy (one a face slot).
    virtual std::unique_ptr<clm_model> clone() const = 0;
    // Landmarks zero, not tracking, detection certainty 1, global parameters
    // (1, 0, 0, 0, 0, 0), local ones zero, failures -1.
    virtual void reset() = 0;
    // Fits the model on an 8-bit grey image; counts failed fits in a row
    // (-1 after a success).
    virtual bool track(const cv::Mat& grey, const cv::Mat& depth, const clm_parameters& params) = 0;
    // Global parameters that make the zero-rotation shape fill the box.
    virtual void calc_params(const cv::Rect_<double>& box) = 0;
    // Face boxes in the image's pixels (HOG or Haar cascade).
    virtual void detect_faces_hog(const cv::Mat& grey, std::vector<cv::Rect_<double>>& out) = 0;
    virtual void detect_faces_haar(const cv::Mat& grey, std::vector<cv::Rect_<double>>& out) = 0;
    virtual bool load_cascade(C_PCHAR location) = 0;
    // Six values (translation, rotation) for a camera; zeros without landmarks.
    virtual void head_pose(FLOAT64 pose[6], FLOAT64 fx, FLOAT64 fy, FLOAT64 cx, FLOAT64 cy) = 0;
    virtual void draw_box(cv::Mat& image, const FLOAT64 pose[6], FLOAT64 grey, FLOAT32 fx, FLOAT32 fy, FLOAT32 cx,
                          FLOAT32 cy) = 0;
    virtual void draw_landmarks(cv::Mat& image) = 0;
    // The landmarks in camera space (n rows of x, y, z).
    virtual void shape_3d(FLOAT64 (*out)[3], INT32 n, FLOAT64 width, FLOAT64 height) = 0;

    std::vector<FLOAT64> landmarks;              // 2n: the n x, then the n y, in pixels
    FLOAT64 global[6] = {1, 0, 0, 0, 0, 0};      // scale, rotation x y z (radians), translation x y
    std::vector<FLOAT64> local;                  // shape parameters
    FLOAT64 detection_certainty = 1;             // -1 best .. 1 worst
    INT32 failures_in_a_row = -1;
    bool tracking = false;
    o_str cascade_location;
};

// What makes models.
class clm_fitter {
public:
    virtual ~clm_fitter() = default;
    // A model read from its model file; null when none can be read.
    virtual std::unique_ptr<clm_model> model_read(C_PCHAR model_location) = 0;
};

// The fitter in use: the one of this system reads no model. Tests set their
// own and put this one back.
clm_fitter* clm_fitter_cur();
void clm_fitter_set(clm_fitter* fitter);  // null: the system's
