// The movie writer's video I/O module, loaded once for the process.
#include "bdd/image/cv_video_io.h"

#include "bdd/image/cv_modules.h"

const cv_video_io* cv_video_io_get(std::string* error)
{
    static cv_module module(CV_VIDEO_IO_MODULE, "qvk_cv_video_io");
    return static_cast<const cv_video_io*>(module.table(error));
}
