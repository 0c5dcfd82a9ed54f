// The face tracker's life (face_tracker.h): its settings, meters and records
// at creation, what its destruction frees, and the point-count rule of a
// face record. View thread only.
#include "bdd/image/face_tracker.h"

#include "base/print.h"
#include "object/speed.h"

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
    engine = nullptr;
    for (c_face_engine*& e : engines) {
        delete e;
        e = nullptr;
    }
}
