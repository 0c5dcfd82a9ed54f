#pragma once
// The movie writer's video I/O: OpenCV's cv::VideoWriter, in a module of its
// own (libqvk_cv_videoio.so beside the program) that is loaded the first
// time a movie file is opened. OpenCV's video I/O library brings about 240
// shared libraries (GStreamer, GDAL through the image codecs, ...): linked
// into the program they would be loaded and bound at every start.
#include <string>

namespace cv {
class Mat;
}

// The writer's calls, each that of cv::VideoWriter; open and write may throw
// cv::Exception as cv::VideoWriter does.
struct cv_video_io {
    void* (*create)();                 // a new cv::VideoWriter
    void (*destroy)(void* writer);     // releases and deletes it
    // open(name, FFmpeg's back end, fourcc, fps, Size(width, height), colour)
    bool (*open)(void* writer, const char* name, int fourcc, double fps, int width, int height);
    bool (*is_opened)(void* writer);
    void (*write)(void* writer, const cv::Mat& frame);
    // set(VIDEOWRITER_PROP_QUALITY, quality)
    bool (*set_quality)(void* writer, double quality);
    void (*release)(void* writer);
};

// The module's entry point: its call table.
extern "C" const void* qvk_cv_video_io();

// The name of the module's file.
inline constexpr const char* CV_VIDEO_IO_MODULE = "libqvk_cv_videoio.so";

// The call table, the module loaded on the first call (any thread; one load
// for the process, kept to its end). Null when the module cannot be loaded:
// *error then says why (the same text at every call).
const cv_video_io* cv_video_io_get(std::string* error);

// The fourcc code of four characters, as cv::VideoWriter::fourcc makes it.
constexpr int cv_video_fourcc(char c1, char c2, char c3, char c4)
{
    return (c1 & 255) + ((c2 & 255) << 8) + ((c3 & 255) << 16) + ((c4 & 255) << 24);
}
