// FFmpeg's libraries opened by the names of the versions the players are
// built against, each call looked up in them.
#include "video/stream/ffmpeg_calls.h"

#include <iterator>
#include <mutex>

namespace {

#define FFMPEG_SONAME(lib, major) "lib" lib ".so." AV_STRINGIFY(major)
const C_PCHAR libraries[] = {
    FFMPEG_SONAME("avutil", LIBAVUTIL_VERSION_MAJOR),   FFMPEG_SONAME("swresample", LIBSWRESAMPLE_VERSION_MAJOR),
    FFMPEG_SONAME("swscale", LIBSWSCALE_VERSION_MAJOR), FFMPEG_SONAME("avcodec", LIBAVCODEC_VERSION_MAJOR),
    FFMPEG_SONAME("avformat", LIBAVFORMAT_VERSION_MAJOR),
};
#undef FFMPEG_SONAME

struct load_state {
    ffmpeg_call_table calls;
    bool bound = false;
    std::string error;
};

load_state& state()
{
    static load_state s;
    return s;
}

}  // namespace

bool ffmpeg_load(std::string* error)
{
    static std::once_flag once;
    load_state& s = state();
    std::call_once(once, [&] {
#define FFMPEG_CALL_ROW(name) LIBRARY_CALL_ROW(s.calls, name)
        const library_call rows[] = {FFMPEG_CALLS(FFMPEG_CALL_ROW)};
#undef FFMPEG_CALL_ROW
        s.bound = system_library_bind(libraries, std::size(libraries), rows, std::size(rows), &s.error);
        if (!s.bound)
            s.error = "FFmpeg: " + s.error;
    });
    if (!s.bound && error != nullptr)
        *error = s.error;
    return s.bound;
}

const ffmpeg_call_table& ffmpeg()
{
    return state().calls;
}
