#pragma once
// c_face_engine_dlib: the face engine on dlib's HOG frontal face detector
// and its 68-point shape predictor; one tracked face per detection (the
// first eight, one per face record), no tracking state between frames.
// dlib itself is in a module loaded at the first engine's start
// (bdd/image/dlib_face.h). View thread only.
#include <string>
#include <vector>

#include "base/o_str.h"
#include "bdd/image/face_tracker.h"
#include "files/file.h"

struct dlib_face_calls;

class c_face_engine_dlib : public c_face_engine {
public:
    // The predictor file; an empty name is "Data/shape_predictor_68_face_landmarks.dat".
    explicit c_face_engine_dlib(C_PCHAR predictor = nullptr);
    ~c_face_engine_dlib() override;
    c_face_engine_dlib(const c_face_engine_dlib&) = delete;
    c_face_engine_dlib& operator=(const c_face_engine_dlib&) = delete;

    static constexpr C_PCHAR PREDICTOR_DEFAULT = "Data/shape_predictor_68_face_landmarks.dat";
    // Where the Debian package keeps the same predictor, tried when the
    // default is missing.
    static constexpr C_PCHAR PREDICTOR_SYSTEM = "/usr/share/dlib/shape_predictor_68_face_landmarks.dat";

    void set_predictor_file(C_PCHAR name);

    void release() override {}
    // The module, the detector, then the predictor read from its file:
    // face_nb n, or 0 with "can't deserialize non existing shape_predictor"
    // (printed once for a name until it loads; "No dlib face module: ..."
    // once when the module cannot be loaded).
    void init(INT32 n, INT32 argc, char** argv) override;
    void reset() override {}
    void detect(const cv::UMat& image, const cv::Mat& depth) override;
    void find_landmark(const cv::UMat& image, const cv::Mat& depth) override;
    void get_face_info(c_face_tracker::c_face_info& record, INT32 slot, FLOAT32 width, FLOAT32 height) override;
    bool has_3d_points() override { return false; }
    bool imposes_float() override { return true; }
    bool imposed_float() override { return false; }
    bool imposes_mono() override { return false; }
    bool imposed_mono() override { return false; }
    bool further_flag_1() override { return true; }
    bool further_flag_2() override { return false; }

    // The file init would read (the system predictor for a missing
    // default); empty when the name is refused.
    std::string predictor_path() const;

    const dlib_face_calls* calls = nullptr;  // the module's, once loaded
    void* state = nullptr;                   // its detector (built with it), detections, predictor, shapes
    INT32 pyramid_levels = -1;               // levels the detector was last set to
    std::vector<long> point_buffer;  // a shape's (x, y) pairs, kept between frames
    o_str predictor_file;
    o_str failed_file;  // the name whose failure was printed last
    c_file::failed_load predictor_failure;  // the predictor file's last failed read
};
