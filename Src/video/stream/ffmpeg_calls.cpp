// FFmpeg's libraries opened by the names of the versions the players are
// built against, each call looked up in them.
#include "video/stream/ffmpeg_calls.h"

#include <mutex>

#include "platform/library.h"

namespace {

#define FFMPEG_SONAME(lib, major) "lib" lib ".so." AV_STRINGIFY(major)
const char* const libraries[] = {
    FFMPEG_SONAME("avutil", LIBAVUTIL_VERSION_MAJOR),         FFMPEG_SONAME("swresample", LIBSWRESAMPLE_VERSION_MAJOR),
    FFMPEG_SONAME("swscale", LIBSWSCALE_VERSION_MAJOR),       FFMPEG_SONAME("avcodec", LIBAVCODEC_VERSION_MAJOR),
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

// Each library stays open to the end of the process: the players' threads
// and the codecs' own may still be in it at exit.
void load_libraries(load_state& s)
{
    void* handles[std::size(libraries)] = {};
    for (size_t i = 0; i < std::size(libraries); i++) {
        handles[i] = system_library_open(libraries[i]);
        if (handles[i] == nullptr) {
            s.error = std::string("FFmpeg library ") + libraries[i] + " not loaded: " + system_library_error();
            return;
        }
    }
    auto find = [&](C_PCHAR name) -> void* {
        for (void* h : handles)
            if (void* address = system_library_symbol(h, name))
                return address;
        return nullptr;
    };
#define FFMPEG_CALL_BIND(name)                                                                  \
    s.calls.name = reinterpret_cast<decltype(s.calls.name)>(find(#name));                       \
    if (s.calls.name == nullptr) {                                                              \
        s.error = "FFmpeg call " #name " not found in its libraries";                           \
        return;                                                                                 \
    }
    FFMPEG_CALLS(FFMPEG_CALL_BIND)
#undef FFMPEG_CALL_BIND
    s.bound = true;
}

}  // namespace

bool ffmpeg_load(std::string* error)
{
    static std::once_flag once;
    load_state& s = state();
    std::call_once(once, [&] { load_libraries(s); });
    if (!s.bound && error != nullptr)
        *error = s.error;
    return s.bound;
}

const ffmpeg_call_table& ffmpeg()
{
    return state().calls;
}
