#pragma once
// Movie file information read by the MediaInfo library in a decoder helper:
// the program sends the library's file name and the movie's path (MediaInfo
// reads the file itself, seeking to the few places it needs, so a movie of
// gigabytes is not copied), the helper opens it and hands back the text of
// each field the video texture shows. Parent side: the view thread. Helper
// side: the helper's handler.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/types.h"

// The fields read, in their order on the wire.
enum media_info_field_index {
    MEDIA_INFO_PROFILE,
    MEDIA_INFO_FORMAT,
    MEDIA_INFO_VIDEO_FORMAT,
    MEDIA_INFO_VIDEO_FORMAT_INFO,
    MEDIA_INFO_VIDEO_BITRATE,
    MEDIA_INFO_VIDEO_WIDTH,
    MEDIA_INFO_VIDEO_HEIGHT,
    MEDIA_INFO_VIDEO_RATIO,
    MEDIA_INFO_VIDEO_FPS,
    MEDIA_INFO_VIDEO_SIZE,
    MEDIA_INFO_AUDIO_FORMAT,
    MEDIA_INFO_AUDIO_FORMAT_INFO,
    MEDIA_INFO_AUDIO_BITRATE,
    MEDIA_INFO_AUDIO_RATE,
    MEDIA_INFO_AUDIO_SIZE,
    MEDIA_INFO_FIELD_NB
};

// A field: the library's stream kind (0 general, 1 video, 2 audio) and
// parameter name.
struct media_info_field {
    int stream_kind;
    C_PCHAR parameter;
};
extern const media_info_field media_info_fields[MEDIA_INFO_FIELD_NB];

// What is asked: the library to bind and the movie to open.
struct media_info_request {
    std::string library;
    std::string path;
};
// What the helper read: available false when the library could not be
// bound (the fields are then empty), else one text a field.
struct media_info_reply {
    bool available = false;
    std::vector<std::string> fields;
};

// The request's bytes, little-endian: the library's size and the path's,
// 4 bytes each, then the library's name and the path.
std::vector<uint8_t> media_info_request_write(const media_info_request& request);
// False with why in `error` when the bytes are not a request.
bool media_info_request_read(const uint8_t* bytes, size_t size, media_info_request& request, std::string& error);

// The reply's bytes, little-endian: available (0 or 1) and the count of
// fields (MEDIA_INFO_FIELD_NB, none when not available), 4 bytes each; then
// each field's size, 4 bytes, and its text.
std::vector<uint8_t> media_info_reply_write(const media_info_reply& reply);
// False with "its decoder broke its reply" in `error` when the bytes are
// not a reply (the texts are taken as the library wrote them).
bool media_info_reply_read(const uint8_t* bytes, size_t size, media_info_reply& reply, std::string& error);

// Helper side: the handler of "media_info" requests.
bool media_info_handler(const std::vector<uint8_t>& request, std::vector<uint8_t>& reply, std::string& error);
