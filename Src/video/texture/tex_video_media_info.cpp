// The movie file information of the video texture, read with the MediaInfo
// library in a decoder helper (video/texture/tex_video_media_info.h): the
// request and reply bytes, the helper's handler, which binds the library at
// run time through its UTF-8 entry points, and c_tex_video::media_info_get.
// Parent side: the view thread. Helper side: the helper's main thread.
#include "video/texture/tex_video_media_info.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <map>

#include "base/o_str.h"
#include "base/print.h"
#include "files/decoder_ended.h"
#include "files/file.h"
#include "files/vfile.h"
#include "platform/decoder_host.h"
#include "platform/library.h"
#include "video/texture/tex_video.h"

// A read is one round trip: media_info_get packs the library name and path, decoder_call carries
// the bytes to media_info_handler, and its packed answer comes back through media_info_reply_read
// before a field is shown. Both sides index by media_info_fields, so the texts travel without
// names and their order is the contract. The two parsers reset their output and set the error text
// first, then clear the error after the last check, so an early return needs no clean-up. A
// library that can't be bound is a good reply with available false, while a broken reply or a
// failed call is an error.
C_PCHAR media_info_library = "libmediainfo.so.0";

// A row's position is its media_info_field_index: row 5, {1, "Width"}, is MEDIA_INFO_VIDEO_WIDTH.
// A row added or moved here without the same change in the enum puts texts under the wrong labels.
const media_info_field media_info_fields[MEDIA_INFO_FIELD_NB] = {
    {0, "Format_Profile"},      {0, "Format"},       {1, "Format"},        {1, "Format/Info"},
    {1, "BitRate/String"},      {1, "Width"},        {1, "Height"},        {1, "DisplayAspectRatio"},
    {1, "FrameRate"},           {1, "StreamSize/String"}, {2, "Format"},   {2, "Format/Info"},
    {2, "BitRate/String"},      {2, "SamplingRate/String"}, {2, "StreamSize/String"},
};

namespace {

// Shown in place of the texts when the helper answered but had no library; a failed read leaves
// the fields empty instead.
constexpr C_PCHAR UNAVAILABLE = "Unable to load MediaInfo.dll";
// The longest text a field or a name may have on the wire.
constexpr UINT32 TEXT_MAX = 1u << 16;
// How long a helper may take for one movie.
constexpr double MEDIA_INFO_SECONDS = 60.0;

// The library's information kinds and search kinds used here.
constexpr int INFO_TEXT = 1;
constexpr int INFO_NAME = 0;

void put32(std::vector<uint8_t>& out, UINT32 v)
{
    // Low byte first whatever the machine's own order: 0x00010203 goes out as 03 02 01 00.
    for (int i = 0; i < 4; i++)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Reads 4 bytes at `at`, moving it on; false past the end.
bool get32(const uint8_t* bytes, size_t size, size_t& at, UINT32& v)
{
    // The first test guards the second: size - at is unsigned and would wrap to a huge value if at
    // were past the end. On false, neither v nor at has changed.
    if (at > size || size - at < 4)
        return false;
    v = 0;
    for (int i = 0; i < 4; i++)
        v |= static_cast<UINT32>(bytes[at + i]) << (8 * i);
    at += 4;
    return true;
}

// Cuts at TEXT_MAX bytes. The size written ahead of the text is cut by the same min, and the two
// must stay equal or the reader loses its place.
void put_text(std::vector<uint8_t>& out, const std::string& text)
{
    const size_t n = std::min<size_t>(text.size(), TEXT_MAX);
    out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
}

// The library's entry points, bound by the helper.
struct media_info_calls {
    // The bind fills these through their addresses, with no type check, so each signature has to
    // match the library's export exactly.
    void* (*create)() = nullptr;
    const char* (*option)(void* handle, const char* name, const char* value) = nullptr;
    size_t (*open)(void* handle, const char* file) = nullptr;
    const char* (*get)(void* handle, int stream_kind, size_t stream, const char* parameter, int info_kind,
                       int search_kind) = nullptr;
    void (*close)(void* handle) = nullptr;
    void (*destroy)(void* handle) = nullptr;
};

// The library of that name bound in the helper, once it bound (a library
// that would not bind is tried again at the next request). Null when it
// can't be bound. Helper's main thread.
const media_info_calls* media_info_bound(const std::string& library)
{
    // Map nodes don't move when others are added, so a pointer returned earlier stays good after a
    // second library is bound. There is no lock, hence the single thread.
    static std::map<std::string, media_info_calls> bound;
    const auto found = bound.find(library);
    if (found != bound.end())
        return &found->second;
    media_info_calls calls;
    // The rows point into the local calls, which is copied into the map only after the bind
    // succeeded; a failed bind leaves no entry behind, and that is what allows the next try.
    const library_call rows[] = {
        {"MediaInfoA_New", &calls.create},     {"MediaInfoA_Option", &calls.option},
        {"MediaInfoA_Open", &calls.open},      {"MediaInfoA_Get", &calls.get},
        {"MediaInfoA_Close", &calls.close},    {"MediaInfoA_Delete", &calls.destroy},
    };
    const C_PCHAR files[] = {library.c_str()};
    std::string why;
    if (!system_library_bind(files, 1, rows, std::size(rows), &why))
        return nullptr;
    return &bound.emplace(library, calls).first->second;
}

}  // namespace

// Both sizes come before both texts: "libmediainfo.so.0" (17 bytes) with "/a.avi" (6) makes 4 + 4
// + 17 + 6 = 31 bytes.
std::vector<uint8_t> media_info_request_write(const media_info_request& request)
{
    std::vector<uint8_t> out;
    put32(out, static_cast<UINT32>(std::min<size_t>(request.library.size(), TEXT_MAX)));
    put32(out, static_cast<UINT32>(std::min<size_t>(request.path.size(), TEXT_MAX)));
    put_text(out, request.library);
    put_text(out, request.path);
    return out;
}

bool media_info_request_read(const uint8_t* bytes, size_t size, media_info_request& request, std::string& error)
{
    request = media_info_request{};
    error = "its request is broken";
    size_t at = 0;
    UINT32 library_size = 0, path_size = 0;
    // The two sizes must account for exactly the bytes left, so a short request and one with extra
    // bytes are both refused. In the 31 byte example at is 8 here, and 17 + 6 equals 31 - 8.
    if (bytes == nullptr || !get32(bytes, size, at, library_size) || !get32(bytes, size, at, path_size) ||
        library_size > TEXT_MAX || path_size > TEXT_MAX ||
        static_cast<UINT64>(library_size) + path_size != size - at)
        return false;
    request.library.assign(reinterpret_cast<const char*>(bytes) + at, library_size);
    request.path.assign(reinterpret_cast<const char*>(bytes) + at + library_size, path_size);
    error.clear();
    return true;
}

// The count comes from the list itself, so the caller must have filled one text per table row when
// available is set; media_info_reply_read refuses another count.
std::vector<uint8_t> media_info_reply_write(const media_info_reply& reply)
{
    std::vector<uint8_t> out;
    put32(out, reply.available ? 1 : 0);
    put32(out, static_cast<UINT32>(reply.fields.size()));
    for (const std::string& field : reply.fields) {
        put32(out, static_cast<UINT32>(std::min<size_t>(field.size(), TEXT_MAX)));
        put_text(out, field);
    }
    return out;
}

bool media_info_reply_read(const uint8_t* bytes, size_t size, media_info_reply& reply, std::string& error)
{
    reply = media_info_reply{};
    error = "its decoder broke its reply";
    size_t at = 0;
    UINT32 available = 0, count = 0;
    // Holding the count to MEDIA_INFO_FIELD_NB, or 0 without a library, is what lets
    // media_info_get index the fields without a range check.
    if (bytes == nullptr || !get32(bytes, size, at, available) || !get32(bytes, size, at, count) || available > 1 ||
        count != (available == 1 ? MEDIA_INFO_FIELD_NB : 0))
        return false;
    for (UINT32 i = 0; i < count; i++) {
        UINT32 n = 0;
        // get32 has left at no further than size, so size - at can't wrap here.
        if (!get32(bytes, size, at, n) || n > TEXT_MAX || n > size - at)
            return false;
        reply.fields.emplace_back(reinterpret_cast<const char*>(bytes) + at, n);
        at += n;
    }
    if (at != size)
        return false;
    // Set after the last check: a reply refused halfway may hold some texts but still says it is
    // not available.
    reply.available = available == 1;
    error.clear();
    return true;
}

// False is returned for an unreadable request alone. Without a library or a handle the answer is
// still true, with a reply that holds no field.
bool media_info_handler(const std::vector<uint8_t>& request_bytes, std::vector<uint8_t>& reply_bytes,
                        std::string& error)
{
    media_info_request request;
    if (!media_info_request_read(request_bytes.data(), request_bytes.size(), request, error))
        return false;
    media_info_reply reply;
    const media_info_calls* dll = media_info_bound(request.library);
    void* handle = dll != nullptr ? dll->create() : nullptr;
    if (handle != nullptr) {
        dll->option(handle, "Internet", "No");
        dll->option(handle, "Info_Version", "0.7.48;MediaInfoTest;0.7.48");
        dll->open(handle, request.path.c_str());
        dll->option(handle, "Complete", "");
        reply.available = true;
        for (const media_info_field& field : media_info_fields) {
            C_PCHAR text = dll->get(handle, field.stream_kind, 0, field.parameter, INFO_TEXT, INFO_NAME);
            // A null text becomes an empty one, so the count stays that of the table. The copy is
            // made before close and destroy, as the text belongs to the library's handle.
            reply.fields.emplace_back(text != nullptr ? text : "");
        }
        dll->close(handle);
        dll->destroy(handle);
    }
    reply_bytes = media_info_reply_write(reply);
    return true;
}

// Ends in one of three ways: the library's texts, UNAVAILABLE in the fields, or empty fields after
// a printed error. The call waits for the helper, up to MEDIA_INFO_SECONDS.
void c_tex_video::media_info_get(C_PCHAR file_name)
{
    // The 15 wire fields fill 11 strings, as the type picks one of two and the codecs and the
    // pixel size join two each. This list serves to empty them after a failed read.
    o_str* const shown[] = {&movie_type,  &video_codec,   &video_bitrate, &video_pixel,
                            &video_ratio, &video_fps,     &video_size,    &audio_codec,
                            &audio_bitrate, &audio_samplerate, &audio_size};
    C_PCHAR name = file_name != nullptr ? file_name : "";
    // A file that ended a helper is tried again once it changed; a failed
    // read shows no field.
    c_file::vfile_push_off();
    const c_file::stamp stamp = c_file::stamp_of(name);
    c_file::vfile_pop();
    std::string why;
    media_info_reply reply;
    bool read = false;
    if (decoder_ended_before("media_info", stamp, why)) {
        why += " at an earlier read, and the file has not changed since";
    } else {
        media_info_request request;
        request.library = media_info_library != nullptr ? media_info_library : "";
        request.path = name;
        std::vector<uint8_t> answer;
        if (!decoder_call("media_info", media_info_request_write(request), answer, why, MEDIA_INFO_SECONDS)) {
            // Only a failure that ended the helper is noted against the file's stamp; after
            // another failure the next call asks again.
            if (decoder_call_ended_helper()) {
                why = "its decoder " + why;
                decoder_ended_note("media_info", stamp, why);
            }
        } else {
            read = media_info_reply_read(answer.data(), answer.size(), reply, why);
        }
    }
    if (!read) {
        ::print_error("%s() can't read %s: %s", "c_tex_video::media_info_get", name, why.c_str());
        for (o_str* field : shown)
            field->set("");
        return;
    }
    // The library's text for a field, or the text of a missing library.
    const auto get = [&reply](media_info_field_index i) -> C_PCHAR {
        return reply.available ? reply.fields[i].c_str() : UNAVAILABLE;
    };
    // first, separator, second.
    const auto pair = [&get](o_str& out, media_info_field_index first, C_PCHAR separator,
                             media_info_field_index second) {
        // Width "1920" and height "1080" joined with "x" give "1920x1080". The separator is added
        // even when both texts are empty.
        out.set(get(first));
        out.add(separator);
        out.add(get(second));
    };
    C_PCHAR profile = get(MEDIA_INFO_PROFILE);
    if (reply.available && profile[0] != 0 && std::strcmp(profile, "QuickTime/n") == 0)
        movie_type.set(profile);
    else
        movie_type.set(get(MEDIA_INFO_FORMAT));
    pair(video_codec, MEDIA_INFO_VIDEO_FORMAT, " ", MEDIA_INFO_VIDEO_FORMAT_INFO);
    video_bitrate.set(get(MEDIA_INFO_VIDEO_BITRATE));
    pair(video_pixel, MEDIA_INFO_VIDEO_WIDTH, "x", MEDIA_INFO_VIDEO_HEIGHT);
    video_ratio.set(get(MEDIA_INFO_VIDEO_RATIO));
    video_fps.set(get(MEDIA_INFO_VIDEO_FPS));
    video_size.set(get(MEDIA_INFO_VIDEO_SIZE));
    pair(audio_codec, MEDIA_INFO_AUDIO_FORMAT, " ", MEDIA_INFO_AUDIO_FORMAT_INFO);
    audio_bitrate.set(get(MEDIA_INFO_AUDIO_BITRATE));
    audio_samplerate.set(get(MEDIA_INFO_AUDIO_RATE));
    audio_size.set(get(MEDIA_INFO_AUDIO_SIZE));
}
