#pragma once
// Movies demuxed and decoded through FFmpeg in a decoder helper of their
// own: a hostile movie drives FFmpeg's demuxers and decoders in that helper,
// never in the program. An open movie holds state (its format context, its
// decoders, its position), so each open movie has a session of the decoder
// helpers (a helper not shared with any other caller, started with the same
// limits and time-outs as the pool's, not started again when it dies). The
// helper opens the file, decodes the next frame on each request, converted
// to the format the player declared, and hands it back through the helper's
// memory file; the sound's packets come back as 16-bit samples. FFmpeg's
// own lines come back with each reply and are said under the movie's scope.
// Parent side: one thread at a time per session (the player's). Helper
// side: the handlers of the "movie.*" requests.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/types.h"

struct decoder_session;
class library_log_scope;

// How long the helper may take to open a movie, and to give its next frame
// or seek.
constexpr double MOVIE_OPEN_SECONDS = 30.0;
constexpr double MOVIE_STEP_SECONDS = 10.0;

// What the helper's open found.
struct movie_info {
    INT32 code = 0;            // FFmpeg's result: 0, or its error code (the open failed)
    std::string why;           // FFmpeg's text of the code, or why the libraries are missing
    bool libraries = true;     // false: FFmpeg's libraries could not be loaded (why says so)
    bool video = false;        // a video stream with its decoder open
    INT32 audio = -1;          // the sound stream, -1 for none
    INT32 width = 0, height = 0;
    FLOAT64 fps = 25.0, duration = 0.0;
    std::string format_name;   // the container reader's name
    std::string video_codec;   // the video decoder's name
    bool sound_open = false;   // the sound decoder and converter opened (when asked)
    INT32 sound_rate = 0, sound_channels = 0;
    std::string sound_codec;   // its decoder's name
};

// What the helper's open of a movie for the "AVIFile" kind found, stage by
// stage.
struct avi_info {
    bool libraries = true;    // false: FFmpeg's libraries could not be loaded (why says so)
    std::string why;
    INT32 code = 0;           // the file's open: 0, or FFmpeg's error code
    bool stream = false;      // a video stream was found
    bool decoder = false;     // its decoder opened
    FLOAT64 fps = 25.0;
    INT32 frame_count = 0;
    INT32 width = 0, height = 0;
    bool alpha = false;
};
// Takes frame n's packed bitmap (a 40-byte header, then rows top first,
// 24-bit BGR or 32-bit BGRA; null when it could not be decoded) where it
// lies, with the frames decoded for it.
typedef std::function<void(const UINT8* bitmap, size_t bytes, INT64 decoded)> avi_frame_taker;

// The format a frame is converted to: an AVPixelFormat, the size, the
// stride of the declared rows and that of the converter's first plane.
struct movie_frame_format {
    INT32 pixel_format = 0;
    INT32 width = 0, height = 0;
    INT32 stride = 0, plane_stride = 0;
    // The form a ring image of the stream takes the frame in, when the
    // stream asked for it (a qvk pixel format, RGBA or BGRA 8-bit; 0 for
    // none): the frame then comes written in it (rows of direct_stride,
    // the last first when bottom_first, alpha 255 when opaque) where the
    // helper can, so that the program copies it into the ring image as it
    // is.
    INT32 direct_format = 0;
    INT32 direct_stride = 0;
    bool direct_bottom_first = false;
    bool direct_opaque = false;
};

// One item the helper decoded next.
struct movie_item {
    enum kind_type : INT32 { FRAME = 0, PACKET = 1, END = 2 };
    INT32 kind = END;
    // The frame's time (FRAME), or the sound packet's (PACKET) when
    // has_time; seconds from the stream's start.
    FLOAT64 time = 0.0;
    bool has_time = false;
    const UINT8* pixels = nullptr;  // FRAME: the converted frame (valid while the taker runs)
    size_t pixel_bytes = 0;
    bool direct = false;            // the pixels are in the direct form asked, not the declared format
    const UINT8* samples = nullptr;  // 16-bit interleaved sound samples decoded with it
    size_t sample_bytes = 0;
};
typedef std::function<void(const movie_item& item)> movie_item_taker;

// The parent side of one open movie.
class movie_session {
public:
    movie_session() = default;
    ~movie_session();
    movie_session(const movie_session&) = delete;
    movie_session& operator=(const movie_session&) = delete;

    // Starts a helper and opens the file there (with its sound decoder
    // when `sound`); FFmpeg's lines go under `scope` (which outlives the
    // session). True when the helper answered, `info` telling FFmpeg's
    // result; false when the helper failed (crashed, timed out, refused),
    // with why in `error` ("its decoder crashed (signal 11)").
    bool open(const std::string& path, bool sound, library_log_scope* scope, movie_info& info, std::string& error);
    // The next item, handed to `take` where it lies; the sound decoded only
    // with `sound`, the frames before the last seek's time skipped. False
    // when the helper failed, with why in `error`.
    bool next(const movie_frame_format& format, bool sound, const movie_item_taker& take, std::string& error);
    // The position moved to that time (the decoders flushed). False when
    // the helper failed.
    bool seek(FLOAT64 seconds, std::string& error);
    // The same for the "AVIFile" kind: its first video stream and its
    // decoder, and frame n on each call (seeking the key frame before it
    // and decoding forward; the next frame costs one decode).
    bool open_avi(const std::string& path, library_log_scope* scope, avi_info& info, std::string& error);
    bool avi_frame(INT32 n, const avi_frame_taker& take, std::string& error);
    // Ends the helper.
    void close();
    // The helper's process id, -1 when none runs.
    INT32 helper_pid() const;

private:
    bool call(const char* kind, const std::vector<uint8_t>& request, const std::function<bool(const uint8_t*, size_t, std::string&)>& view,
              std::string& error, double seconds);
    decoder_session* _session = nullptr;
    library_log_scope* _scope = nullptr;
};

// Helper side: the handlers of "movie.open", "movie.next", "movie.seek",
// "movie.avi_open" and "movie.avi_frame" (one movie per helper: a new open
// closes the last).
bool movie_open_handler(const std::vector<uint8_t>& request, std::vector<uint8_t>& reply, std::string& error);
bool movie_next_handler(const std::vector<uint8_t>& request, std::vector<uint8_t>& reply, std::string& error);
bool movie_seek_handler(const std::vector<uint8_t>& request, std::vector<uint8_t>& reply, std::string& error);
bool movie_avi_open_handler(const std::vector<uint8_t>& request, std::vector<uint8_t>& reply, std::string& error);
bool movie_avi_frame_handler(const std::vector<uint8_t>& request, std::vector<uint8_t>& reply, std::string& error);
