// FFmpeg's libraries opened by the names of the versions the players are
// built against, each call looked up in them.
#include "video/stream/ffmpeg_calls.h"

#include <iterator>

namespace {

#define FFMPEG_SONAME(lib, major) "lib" lib ".so." AV_STRINGIFY(major)
const C_PCHAR libraries[] = {
    FFMPEG_SONAME("avutil", LIBAVUTIL_VERSION_MAJOR),   FFMPEG_SONAME("swresample", LIBSWRESAMPLE_VERSION_MAJOR),
    FFMPEG_SONAME("swscale", LIBSWSCALE_VERSION_MAJOR), FFMPEG_SONAME("avcodec", LIBAVCODEC_VERSION_MAJOR),
    FFMPEG_SONAME("avformat", LIBAVFORMAT_VERSION_MAJOR),
};
#undef FFMPEG_SONAME

ffmpeg_call_table calls;

}  // namespace

bool ffmpeg_load(std::string* error)
{
    static library_binding binding;
#define FFMPEG_CALL_ROW(name) LIBRARY_CALL_ROW(calls, name)
    const library_call rows[] = {FFMPEG_CALLS(FFMPEG_CALL_ROW)};
#undef FFMPEG_CALL_ROW
    std::string why;
    const bool bound = binding.bind(libraries, std::size(libraries), rows, std::size(rows), &why);
    if (!bound && error != nullptr)
        *error = "FFmpeg: " + why;
    return bound;
}

const ffmpeg_call_table& ffmpeg()
{
    return calls;
}
