// The dlib face engine (face_engine_dlib.h): loading the detector and the
// predictor, detection, the landmark pass and the face records.
// View thread only.
#include "bdd/image/face_engine_dlib.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <dlib/revision.h>
#include <opencv2/core.hpp>

#include "base/print.h"
#include "bdd/image/bdd_img_errors.h"
#include "bdd/image/dlib_face.h"
#include "files/file.h"
#include "files/vfile.h"

namespace {

bool ends_with_nil(const std::string& name)
{
    if (name.size() < 4)
        return false;
    const std::string tail = name.substr(name.size() - 4);
    return tail[0] == '.' && (tail[1] | 0x20) == 'n' && (tail[2] | 0x20) == 'i' && (tail[3] | 0x20) == 'l';
}

}  // namespace

c_face_engine_dlib::c_face_engine_dlib(C_PCHAR predictor)
{
    set_predictor_file(predictor);
}

c_face_engine_dlib::~c_face_engine_dlib()
{
    if (calls != nullptr && state != nullptr)
        calls->destroy(state);
}

void c_face_engine_dlib::set_predictor_file(C_PCHAR name)
{
    predictor_file.set(name && name[0] ? name : PREDICTOR_DEFAULT);
}

std::string c_face_engine_dlib::predictor_path() const
{
    const std::string name = predictor_file.c_str() ? predictor_file.c_str() : "";
    if (name.empty())
        return "";
    // A bundle serves what its table holds, whatever the name ends with;
    // on disk a ".nil" name stands for no file.
    if (vfile_on)
        return c_file::vfile_find(name.c_str()) != &vfile_not_found ? name : "";
    if (ends_with_nil(name))
        return "";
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
    if (calls == nullptr) {
        std::string why;
        calls = dlib_face(&why);
        if (calls == nullptr) {
            // Said at each try; the print layer counts the repeats.
            print_error("No dlib face module: %s", why.c_str());
            face_nb = 0;
            return;
        }
        state = calls->create();
        // The detector is built once, with the module's state.
        calls->build_detector(state);
        pyramid_levels = -1;
    }
    if (!quiet) {
        print_good_news("get_frontal_face_detector() Done");
        print_good_news("shape_predictor is %.256s", predictor_file.c_str());
    }
    const std::string path = predictor_path();
    // A predictor that failed is read again only once its file changes
    // (name, size, date): not at every update that asks for the engine.
    const C_PCHAR stamp_name = path.empty() ? predictor_file.c_str() : path.c_str();
    if (!predictor_failure.should_try(stamp_name)) {
        face_nb = 0;
        return;
    }
    if (path.empty()) {
        predictor_failure.failed(stamp_name);
        if (!quiet)
            print_error("can't deserialize non existing shape_predictor \"%s\"", predictor_file.c_str());
        failed_file.set(predictor_file.c_str());
        face_nb = 0;
        return;
    }
    std::string why;
    bool read = false;
    if (vfile_on) {
        const vfile_entry* entry = c_file::vfile_find(path.c_str());
        read = calls->load_predictor_bytes(state, entry->data, entry->size, &why);
    } else {
        read = calls->load_predictor_file(state, path.c_str(), &why);
    }
    if (!read) {
        // A file that exists but is not a predictor fails like a missing one.
        if (!quiet)
            print_error("%s", why.c_str());
        predictor_failure.failed(stamp_name);
        failed_file.set(predictor_file.c_str());
        face_nb = 0;
        return;
    }
    predictor_failure.reset();
    failed_file.set("");
    print_good_news("shape_predictor deserialized");
    face_nb = n;
}

void c_face_engine_dlib::detect(const cv::UMat& image, const cv::Mat&)
{
    if (calls == nullptr)
        return;
    const INT32 levels = std::max(owner ? owner->detect_pyramid_levels_nb_max : 1, 1);
    if (levels != pyramid_levels) {
        calls->set_pyramid_levels(state, levels);
        pyramid_levels = levels;
    }
    std::string why;
    INT32 found = 0;
    try {
        const cv::Mat m = image.getMat(cv::ACCESS_READ);
        found = calls->detect(state, m, &why);
    } catch (const cv::Exception& e) {
        why = e.what();
        found = -1;
    }
    if (found < 0) {
        bdd_img_error(nullptr, "c_face_engine_dlib::detect", "%s() %s", "c_face_engine_dlib::detect", why.c_str());
        found = 0;
    }
    if (owner)
        owner->face_detected_nb = found;
}

void c_face_engine_dlib::find_landmark(const cv::UMat& image, const cv::Mat&)
{
    if (calls != nullptr)
        calls->clear_shapes(state);
    if (owner == nullptr)
        return;
    owner->actives.clear();
    // Without a predictor read the faces found are still followed, each
    // with no points.
    if (calls == nullptr || owner->detect_width <= 0)
        return;
    const FLOAT32 scale = static_cast<FLOAT32>(image.cols) / static_cast<FLOAT32>(owner->detect_width);
    // One record a face: the first eight detections.
    std::string why;
    INT32 shapes = 0;
    try {
        const cv::Mat m = image.getMat(cv::ACCESS_READ);
        shapes = calls->find_landmarks(state, m, scale, static_cast<size_t>(c_face_tracker::FACE_NB), &why);
    } catch (const cv::Exception& e) {
        why = e.what();
        shapes = -1;
    }
    if (shapes == -1)
        bdd_img_error(nullptr, "c_face_engine_dlib::find_landmark", "%s() %s", "c_face_engine_dlib::find_landmark",
                      why.c_str());
    for (INT32 j = 0; j < shapes; j++) {
        owner->actives.push_back(1);
        owner->faces[j].active = true;
    }
}

void c_face_engine_dlib::get_face_info(c_face_tracker::c_face_info& record, INT32 slot, FLOAT32 width,
                                       FLOAT32 height)
{
    if (calls == nullptr || width <= 0 || height <= 0)
        return;
    const INT32 n = std::max(calls->shape_points(state, slot, nullptr, 0), 0);
    if (!record.set_point_nb(n))
        return;
    // Sized once for the predictor's points: no allocation a frame.
    std::vector<long>& xy = point_buffer;
    xy.resize(static_cast<size_t>(2 * n));
    if (n > 0)
        calls->shape_points(state, slot, xy.data(), n);
    for (INT32 k = 0; k < n; k++) {
        record.history[0][k][0] = 1.0 - static_cast<FLOAT64>(xy[(size_t)(2 * k)]) / width;
        record.history[0][k][1] = 1.0 - static_cast<FLOAT64>(xy[(size_t)(2 * k + 1)]) / height;
        record.point_valid[k] = 1;
    }
    record.certainty = 2.0f;
}
