// The movie writer's video I/O module: cv::VideoWriter behind the call table
// the writer loads (built as libqvk_cv_videoio.so, not part of the program's
// link).
#include <opencv2/core.hpp>
#include <opencv2/videoio.hpp>

#include "bdd/image/cv_video_io.h"

namespace {

cv::VideoWriter* video(void* writer)
{
    return static_cast<cv::VideoWriter*>(writer);
}

const cv_video_io calls = {
    [] { return static_cast<void*>(new cv::VideoWriter()); },
    [](void* writer) { delete video(writer); },
    [](void* writer, const char* name, int fourcc, double fps, int width, int height) {
        // FFmpeg's back-end by name: the others tried first when any is
        // asked (GStreamer, then the image-sequence reader) each write their
        // own lines to the terminal for a name they refuse.
        return video(writer)->open(name, cv::CAP_FFMPEG, fourcc, fps, cv::Size(width, height), true);
    },
    [](void* writer) { return video(writer)->isOpened(); },
    [](void* writer, const cv::Mat& frame) { video(writer)->write(frame); },
    [](void* writer, double quality) { return video(writer)->set(cv::VIDEOWRITER_PROP_QUALITY, quality); },
    [](void* writer) { video(writer)->release(); },
};

}  // namespace

extern "C" const void* qvk_cv_video_io()
{
    return &calls;
}
