// The movie file information of the video texture, read with the MediaInfo
// library, bound at run time through its UTF-8 entry points. View thread.
#include <cstring>

#include "base/dll_linker.h"
#include "base/o_str.h"
#include "video/texture/tex_video.h"

C_PCHAR media_info_library = "libmediainfo.so.0";

namespace {

constexpr C_PCHAR UNAVAILABLE = "Unable to load MediaInfo.dll";

// The library's stream kinds, information kinds and search kinds used here.
constexpr int STREAM_GENERAL = 0;
constexpr int STREAM_VIDEO = 1;
constexpr int STREAM_AUDIO = 2;
constexpr int INFO_TEXT = 1;
constexpr int INFO_NAME = 0;

const C_PCHAR media_info_entry_names[] = {"MediaInfoA_New",   "MediaInfoA_Option", "MediaInfoA_Open",
                                          "MediaInfoA_Get",   "MediaInfoA_Close",  "MediaInfoA_Delete"};
constexpr INT32 ENTRY_NB = 6;

class c_dll_media_info : public c_dll_loader {
public:
    explicit c_dll_media_info(C_PCHAR file) : c_dll_loader(file) {}

    bool resolve(bool load) override
    {
        void* entries[ENTRY_NB] = {};
        const bool result = resolve_entries(load, "MediaInfo", media_info_entry_names, entries, ENTRY_NB);
        std::memcpy(&create, &entries[0], sizeof(void*));
        std::memcpy(&option, &entries[1], sizeof(void*));
        std::memcpy(&open, &entries[2], sizeof(void*));
        std::memcpy(&get, &entries[3], sizeof(void*));
        std::memcpy(&close, &entries[4], sizeof(void*));
        std::memcpy(&destroy, &entries[5], sizeof(void*));
        return result;
    }

    void* (*create)() = nullptr;
    const char* (*option)(void* handle, const char* name, const char* value) = nullptr;
    size_t (*open)(void* handle, const char* file) = nullptr;
    const char* (*get)(void* handle, int stream_kind, size_t stream, const char* parameter, int info_kind,
                       int search_kind) = nullptr;
    void (*close)(void* handle) = nullptr;
    void (*destroy)(void* handle) = nullptr;
};

c_dll_media_info* media_info_dll = nullptr;

// The library's text for a parameter, or the text of a missing library.
class media_query {
public:
    media_query(c_dll_media_info* dll, void* handle) : _dll(dll), _handle(handle) {}
    C_PCHAR get(int stream_kind, C_PCHAR parameter) const
    {
        if (_handle == nullptr)
            return UNAVAILABLE;
        C_PCHAR text = _dll->get(_handle, stream_kind, 0, parameter, INFO_TEXT, INFO_NAME);
        return text != nullptr ? text : "";
    }
    // first, separator, second.
    void pair(o_str& out, int stream_kind, C_PCHAR first, C_PCHAR separator, C_PCHAR second) const
    {
        out.set(get(stream_kind, first));
        out.add(separator);
        out.add(get(stream_kind, second));
    }

private:
    c_dll_media_info* _dll;
    void* _handle;
};

}  // namespace

void media_info_release()
{
    delete media_info_dll;
    media_info_dll = nullptr;
}

void c_tex_video::media_info_get(C_PCHAR file_name)
{
    if (media_info_dll == nullptr) {
        media_info_dll = new c_dll_media_info(media_info_library);
        media_info_dll->load();
    }
    c_dll_media_info* dll = media_info_dll;
    void* handle = dll->linked ? dll->create() : nullptr;
    if (handle != nullptr) {
        dll->option(handle, "Internet", "No");
        dll->option(handle, "Info_Version", "0.7.48;MediaInfoTest;0.7.48");
        dll->open(handle, file_name != nullptr ? file_name : "");
        dll->option(handle, "Complete", "");
    }
    const media_query q(dll, handle);
    C_PCHAR profile = q.get(STREAM_GENERAL, "Format_Profile");
    if (handle != nullptr && profile[0] != 0 && std::strcmp(profile, "QuickTime/n") == 0)
        movie_type.set(profile);
    else
        movie_type.set(q.get(STREAM_GENERAL, "Format"));
    q.pair(video_codec, STREAM_VIDEO, "Format", " ", "Format/Info");
    video_bitrate.set(q.get(STREAM_VIDEO, "BitRate/String"));
    q.pair(video_pixel, STREAM_VIDEO, "Width", "x", "Height");
    video_ratio.set(q.get(STREAM_VIDEO, "DisplayAspectRatio"));
    video_fps.set(q.get(STREAM_VIDEO, "FrameRate"));
    video_size.set(q.get(STREAM_VIDEO, "StreamSize/String"));
    q.pair(audio_codec, STREAM_AUDIO, "Format", " ", "Format/Info");
    audio_bitrate.set(q.get(STREAM_AUDIO, "BitRate/String"));
    audio_samplerate.set(q.get(STREAM_AUDIO, "SamplingRate/String"));
    audio_size.set(q.get(STREAM_AUDIO, "StreamSize/String"));
    if (handle != nullptr) {
        dll->close(handle);
        dll->destroy(handle);
    }
}
