// The movie writer's video I/O module, loaded once for the process.
#include "bdd/image/cv_video_io.h"

#include <mutex>

#include "bdd/image/cv_modules.h"

const cv_video_io* cv_video_io_get(std::string* error)
{
    static std::once_flag once;
    static const cv_video_io* table = nullptr;
    static std::string why;
    std::call_once(once, [] {
        table = static_cast<const cv_video_io*>(cv_module_open(CV_VIDEO_IO_MODULE, "qvk_cv_video_io", &why));
    });
    if (table == nullptr && error != nullptr)
        *error = why;
    return table;
}
