#pragma once
// c_face_engine_clm: the face engine over the constrained-local-model
// fitter (face_clm_fitter.h): one model and one settings record per face
// slot, detection only while a slot is free (a detection on a tracked face
// is dropped), slots fitted in parallel, head pose and certainty into the
// records, and optional drawings into the landmark image. View thread; the
// slot fits run on the parallel loop's workers and end before it returns.
#include <memory>
#include <vector>

#include "bdd/image/face_clm_fitter.h"
#include "bdd/image/face_tracker.h"

class c_face_engine_clm : public c_face_engine {
public:
    c_face_engine_clm();
    ~c_face_engine_clm() override;

    struct box {
        FLOAT64 x, y, width, height;
    };

    void release() override;
    // face_nb n, or 0 with "%s() can't read non existing \"%s\"" when the
    // model file is missing, named ".nil", or can't be read.
    void init(INT32 n, INT32 argc, char** argv) override;
    void reset() override;
    void detect(const cv::UMat& image, const cv::Mat& depth) override;
    void find_landmark(const cv::UMat& image, const cv::Mat& depth) override;
    void get_face_info(c_face_tracker::c_face_info& record, INT32 slot, FLOAT32 width, FLOAT32 height) override;
    bool has_3d_points() override { return true; }
    bool imposes_float() override { return false; }
    bool imposed_float() override { return false; }
    bool imposes_mono() override { return true; }
    bool imposed_mono() override { return true; }
    bool further_flag_1() override { return false; }
    bool further_flag_2() override { return false; }

    // The overlap of a model's landmark box and a detection: the shared
    // area over the rest of the two (0 when they do not meet).
    static FLOAT64 overlap_ratio(const box& a, const box& b);
    // The grey of the head box at a detection certainty.
    static FLOAT32 box_grey(FLOAT64 certainty);

    std::vector<box> detections;
    std::vector<std::unique_ptr<clm_model>> models;
    std::vector<clm_parameters> params;
};
