// The face tracker (face_tracker.h): its settings, meters and records at
// creation, what its destruction frees, the point-count rule of a face
// record, the choice of the engine, one frame's detection and landmark fit,
// and the smoothing of the points. View thread only.
#include "bdd/image/face_tracker.h"

#include <algorithm>
#include <opencv2/core.hpp>

#include "base/print.h"
#include "base/spy.h"
#include "bdd/image/face_engine_clm.h"
#include "bdd/image/face_engine_dlib.h"
#include "object/speed.h"

// An engine's slot i, actives[i] and faces[i] belong together, and a record is filled and smoothed
// only while its actives entry is non-zero. select_engine picks the engine and sizes actives,
// process runs that engine over a frame, store_landmarks has it write the tracked records, and
// update_points turns their history into centred, scaled points. The calls depend on that order,
// since each works on what the one before it left.
bool c_face_tracker::c_face_info::set_point_nb(INT32 n)
{
    if (n > POINT_NB_MAX) {
        print_error("%s() with %d when maximum is %d.", "c_face_tracker::c_face_info::set_point_nb", n,
                    POINT_NB_MAX);
        return false;
    }
    point_nb = n;
    return true;
}

c_face_tracker::c_face_tracker()
    : meter_detect(new c_speed(false, 0, nullptr, "detect")), meter_landmark(new c_speed(false, 0, nullptr, "landmark"))
{
    faces.resize(FACE_NB);
}

c_face_tracker::~c_face_tracker()
{
    delete meter_detect;
    delete meter_landmark;
    meter_detect = meter_landmark = nullptr;
    faces.clear();
    // engine only borrows a pointer held in engines, so it is cleared here and the loop below
    // deletes each object once.
    engine = nullptr;
    for (c_face_engine*& e : engines) {
        delete e;
        e = nullptr;
    }
}

c_face_engine* c_face_tracker::get_engine(INT32 index)
{
    if (index < 0 || index > 1)
        return nullptr;
    // Later calls return the same object. A new engine has no slots yet; select_engine gives it
    // some through init.
    if (engines[index] == nullptr) {
        if (index == 0)
            engines[index] = new c_face_engine_dlib(dlib_landmark_detector.c_str());
        else
            engines[index] = new c_face_engine_clm();
        // The engine reaches actives and face_detected_nb through this pointer, so it has to be
        // set before the first detection.
        engines[index]->owner = this;
    }
    return engines[index];
}

void c_face_tracker::select_engine()
{
    c_face_engine* e = get_engine(tracker);
    if (e == nullptr) {
        engine = nullptr;
        return;
    }
    // One record a slot: at most eight slots.
    const INT32 wanted = std::clamp(face_nb_max, 0, FACE_NB);
    // A failed init leaves face_nb at 0, so while at least one face is wanted the next call tries
    // again.
    if (e->face_nb != wanted) {
        e->release();
        e->init(wanted, 0, nullptr);
        // The size comes from what init really made, not from wanted: after a failed init the list
        // is empty and no slot counts as tracked.
        actives.assign(static_cast<size_t>(std::max(e->face_nb, 0)), 0);
    }
    engine = e;
}

void c_face_tracker::process(const cv::UMat* detect_image, const cv::UMat& landmark_image, const cv::Mat& depth)
{
    if (engine == nullptr)
        return;
    if (detect_image != nullptr) {
        // The stored size starts at 0 by 0, so the first image also passes here. The marks and the
        // engine are reset together to keep them in agreement.
        if (detect_image->cols != detect_width || detect_image->rows != detect_height) {
            detect_width = detect_image->cols;
            detect_height = detect_image->rows;
            std::fill(actives.begin(), actives.end(), 0);
            engine->reset();
        }
        meter_detect->start();
        PUSH_RANGE_DIRECT("DetectFaces", 0xFFFF0000u);
        engine->detect(*detect_image, depth);
        POP_RANGE_DIRECT();
        meter_detect->stop();
    }
    meter_landmark->start();
    PUSH_RANGE_DIRECT("landmark", 0xFFFFFF00u);
    engine->find_landmark(landmark_image, depth);
    POP_RANGE_DIRECT();
    meter_landmark->stop();
}

void c_face_tracker::store_landmarks(FLOAT32 width, FLOAT32 height)
{
    if (engine == nullptr)
        return;
    // Either list may be the shorter one, so the loop stops where a slot lacks a mark or a record.
    const size_t n = std::min(actives.size(), faces.size());
    for (size_t i = 0; i < n; i++)
        if (actives[i] != 0)
            engine->get_face_info(faces[i], static_cast<INT32>(i), width, height);
}

void c_face_tracker::update_points(const FLOAT32 scale[3])
{
    const bool copy_3d = engine == nullptr || !engine->has_3d_points();
    // The initial average_nb of 0 becomes 1, which means the newest frame alone.
    const INT32 n = std::clamp(average_nb, 1, AVERAGE_MAX);
    const size_t slots = std::min(actives.size(), faces.size());
    for (size_t i = 0; i < slots; i++) {
        if (actives[i] == 0)
            continue;
        c_face_info& r = faces[i];
        for (INT32 p = 0; p < r.point_nb && p < POINT_NB_MAX; p++) {
            FLOAT64 s[2];
            for (INT32 c = 0; c < 2; c++) {
                FLOAT64 m = 0;
                for (INT32 k = 0; k < n; k++)
                    m += r.history[k][p][c];
                m /= n;
                // Every averaged frame moves up by one, the oldest first:
                // the oldest of them lands in frame n, kept for a larger
                // average later (n is at most 16, below the output frame).
                for (INT32 k = n; k >= 1; k--)
                    r.history[k][p][c] = r.history[k - 1][p][c];
                // The mean replaces the raw input in frame 0. With n = 2 and frames 0.6 and 0.4, m
                // is 0.5 and frames 0 to 2 become 0.5, 0.6 and 0.4.
                r.history[0][p][c] = m;
                // A filter of 0 gives the plain mean and 1 holds the last output. With m = 0.5, a
                // last output of 0.3 and a filter of 0.25, s is 0.45.
                s[c] = m + filter_landmark * (r.history[HISTORY_NB - 1][p][c] - m);
                r.history[HISTORY_NB - 1][p][c] = s[c];
            }
            // 0.5 is the centre: 0.45 with a scale of 200 gives -10.
            r.points_2d[p][0] = (s[0] - 0.5) * scale[0];
            r.points_2d[p][1] = (s[1] - 0.5) * scale[1];
            r.points_2d[p][2] = 0;
            if (copy_3d)
                for (INT32 c = 0; c < 3; c++)
                    r.points_3d[p][c] = r.points_2d[p][c];
        }
    }
}

void c_face_tracker::reset_faces()
{
    // The records keep their last points, history and pose; only the tracking marks go.
    std::fill(actives.begin(), actives.end(), 0);
    if (engine)
        engine->reset();
}

INT32 c_face_tracker::get_active_nb() const
{
    return static_cast<INT32>(std::count_if(actives.begin(), actives.end(), [](INT32 a) { return a != 0; }));
}

void c_face_tracker::get_face_pose(INT32 slot, FLOAT64 translation[3], FLOAT32 rotation[3]) const
{
    // actives is not consulted, so a free slot yields the pose last stored in its record.
    if (slot < 0 || slot >= static_cast<INT32>(faces.size())) {
        translation[0] = translation[1] = translation[2] = 0;
        rotation[0] = rotation[1] = rotation[2] = 0;
        return;
    }
    const c_face_info& r = faces[static_cast<size_t>(slot)];
    translation[0] = r.tra_x;
    translation[1] = r.tra_y;
    translation[2] = r.tra_z;
    rotation[0] = r.rot_x;
    rotation[1] = r.rot_y;
    rotation[2] = r.rot_z;
}
