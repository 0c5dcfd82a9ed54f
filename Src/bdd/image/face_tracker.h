#pragma once
// c_face_tracker: what the face-tracker module holds to follow faces: the
// slots of its two face engines (made on first use), the engine in use, two
// frame-time meters ("detect", "landmark"), eight face records of at most 68
// landmark points and the tracking settings the module's rows drive; one
// frame's detection and landmark fit, and the smoothing of the points.
// c_face_engine is the interface both engines implement. View thread only.
#include <vector>

#include "base/o_str.h"
#include "base/types.h"
#include "object/obj.h"

class c_speed;
class c_face_engine;
namespace cv {
class Mat;
class UMat;
}  // namespace cv

class c_face_tracker : public c_obj {
public:
    static constexpr INT32 POINT_NB_MAX = 68;
    static constexpr INT32 HISTORY_NB = 18;  // 0 newest input, 1..16 averaged, 17 last output
    static constexpr INT32 AVERAGE_MAX = 16;
    static constexpr INT32 FACE_NB = 8;

    // One tracked face; all zero when new.
    struct c_face_info {
        // Stores n when it is at most 68; otherwise an error line, the count
        // unchanged and false.
        bool set_point_nb(INT32 n);

        INT32 point_nb = 0;
        FLOAT32 tra_x = 0, tra_y = 0, tra_z = 0;  // head translation
        FLOAT32 rot_x = 0, rot_y = 0, rot_z = 0;  // head rotation in turns
        bool active = false;
        FLOAT32 certainty = 0;
        FLOAT64 history[HISTORY_NB][POINT_NB_MAX][2] = {};
        FLOAT64 points_2d[POINT_NB_MAX][3] = {};
        FLOAT64 points_3d[POINT_NB_MAX][3] = {};
        UINT8 point_valid[POINT_NB_MAX] = {};
    };

    // The settings at their first values, the two meters, eight records.
    c_face_tracker();
    // Deletes the meters, the records and the engines made.
    ~c_face_tracker() override;
    c_face_tracker(const c_face_tracker&) = delete;
    c_face_tracker& operator=(const c_face_tracker&) = delete;

    // The engine of a slot (0 dlib, 1 CLM), made on first use with this
    // tracker as its owner; null for another index.
    c_face_engine* get_engine(INT32 index);
    // The engine `tracker` names becomes the current one; it is initialised
    // again with face_nb_max slots (at most eight) when its count differs,
    // and actives gets one free entry per slot it made.
    void select_engine();
    // One frame: detection on `detect_image` (null: none this frame), then
    // the landmark fit on `landmark_image`. Nothing without an engine.
    void process(const cv::UMat* detect_image, const cv::UMat& landmark_image, const cv::Mat& depth);
    // Each tracked slot's landmarks into its record (at most eight).
    void store_landmarks(FLOAT32 width, FLOAT32 height);
    // Smooths every tracked record and writes its centred, scaled points.
    void update_points(const FLOAT32 scale[3]);
    // Every slot free, the engine reset.
    void reset_faces();
    INT32 get_active_nb() const;
    // The record's translation and rotation; zeros for a slot outside 0..7.
    void get_face_pose(INT32 slot, FLOAT64 translation[3], FLOAT32 rotation[3]) const;

    c_face_engine* engines[2] = {nullptr, nullptr};  // 0 dlib, 1 CLM; made on first use
    c_face_engine* engine = nullptr;                 // the one in use
    c_speed* meter_detect = nullptr;
    c_speed* meter_landmark = nullptr;
    INT32 detect_width = 0, detect_height = 0;  // size of the last detection image
    INT32 face_detected_nb = 0;                 // faces the last detection found
    INT32 detect_frame_skip = 3;
    INT32 failures_max = 0;
    INT32 detect_pyramid_levels_nb_max = 32;
    INT32 tracker = 0;  // 0 dlib, 1 CLM
    INT32 face_nb_max = 1;
    FLOAT64 filter_landmark = 0;
    INT32 average_nb = 0;
    o_str dlib_landmark_detector;
    std::vector<INT32> actives;        // per slot of the engine: non-zero while tracked
    std::vector<c_face_info> faces;    // slot i of the engine writes record i
    bool img_out = false, img_out_draw_tracker = false, img_out_draw_box = false;
};

class c_face_engine : public c_obj {
public:
    ~c_face_engine() override = default;
    // Frees what init built.
    virtual void release() = 0;
    // Loads the models and makes face_nb slots; face_nb stays 0 on failure
    // (the engine prints why).
    virtual void init(INT32 face_nb, INT32 argc, char** argv) = 0;
    // Forgets every tracked face.
    virtual void reset() = 0;
    // Finds faces in the detection image; sets the owner's face_detected_nb.
    virtual void detect(const cv::UMat& image, const cv::Mat& depth) = 0;
    // Fits landmarks in the landmark image; updates the owner's actives.
    virtual void find_landmark(const cv::UMat& image, const cv::Mat& depth) = 0;
    // The slot's landmarks into a record (width, height: the landmark
    // image's); more than 68 points leave the record as it was.
    virtual void get_face_info(c_face_tracker::c_face_info& record, INT32 slot, FLOAT32 width, FLOAT32 height) = 0;
    virtual bool has_3d_points() = 0;
    virtual bool imposes_float() = 0;
    virtual bool imposed_float() = 0;
    virtual bool imposes_mono() = 0;
    virtual bool imposed_mono() = 0;
    // Two further answers of each engine; nothing asks them yet.
    virtual bool further_flag_1() = 0;
    virtual bool further_flag_2() = 0;

    c_face_tracker* owner = nullptr;  // set by the tracker that made it
    INT32 face_nb = 0;                // slots; 0 before a successful init
};
