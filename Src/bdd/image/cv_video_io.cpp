// The movie writer's video I/O module, loaded once for the process.
#include "bdd/image/cv_video_io.h"

#include "platform/program_module.h"

const cv_video_io* cv_video_io_get(std::string* error)
{
    static program_module module(CV_VIDEO_IO_MODULE, "qvk_cv_video_io");
    return static_cast<const cv_video_io*>(module.table(error));
}
