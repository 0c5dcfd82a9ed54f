#pragma once
// Movie test files made with the ffmpeg command line: numbered PNG series
// and a small MJPEG AVI.
#include <cstdlib>
#include <filesystem>
#include <string>

namespace movie_test {

inline bool run_ffmpeg(const std::string& arguments)
{
    const std::string command = "ffmpeg -hide_banner -loglevel error -nostdin -y " + arguments + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// `count` frames of width x height from ffmpeg's test pattern, numbered
// from `first` by `pattern` (a printf pattern such as "shot_%04d.png").
inline bool make_series(const std::filesystem::path& folder, const std::string& pattern, int first, int count,
                        int width = 16, int height = 8)
{
    return run_ffmpeg("-f lavfi -i testsrc=size=" + std::to_string(width) + "x" + std::to_string(height) +
                      ":rate=25 -frames:v " + std::to_string(count) + " -start_number " + std::to_string(first) +
                      " \"" + (folder / pattern).string() + "\"");
}

// `count` frames of one colour (ffmpeg's colour syntax, "0x2040c0").
inline bool make_color_series(const std::filesystem::path& folder, const std::string& pattern, int first, int count,
                              int width, int height, const std::string& colour)
{
    return run_ffmpeg("-f lavfi -i color=c=" + colour + ":size=" + std::to_string(width) + "x" +
                      std::to_string(height) + ":rate=25 -frames:v " + std::to_string(count) + " -start_number " +
                      std::to_string(first) + " \"" + (folder / pattern).string() + "\"");
}

// One PNG image.
inline bool make_image(const std::filesystem::path& file, int width = 16, int height = 8)
{
    return run_ffmpeg("-f lavfi -i color=c=red:size=" + std::to_string(width) + "x" + std::to_string(height) +
                      " -frames:v 1 -update 1 \"" + file.string() + "\"");
}

// A one-second MJPEG AVI without sound.
inline bool make_mjpeg_avi(const std::filesystem::path& file, int width, int height)
{
    return run_ffmpeg("-f lavfi -i testsrc=size=" + std::to_string(width) + "x" + std::to_string(height) +
                      ":rate=25 -t 1 -c:v mjpeg \"" + file.string() + "\"");
}

}  // namespace movie_test
