// The "AVIFile" player kind: the movie file is read through FFmpeg in a
// decoder helper of its own, asked on the view thread for one frame per
// frame change of the position.
#include "video/stream/movie_avi.h"

#include <cmath>
#include <cstring>

#include "base/box.h"
#include "base/print.h"
#include "gol/tex/pixel_format.h"
#include "platform/library_logs.h"
#include "video/stream/ffmpeg_calls.h"
#include "video/stream/movie_decode.h"

// The open file in its decoder helper, and the last frame it handed back.
// The helper keeps the decoder positioned after the last frame taken, so
// the next one costs one decode; the same frame asked again is the one held
// here.
class avi_file {
public:
    // The scope of this open's FFmpeg lines (said by the helper with its
    // replies): a decoding error of a damaged movie is said once for the
    // open, not at every pass of its loop. Declared first: it outlives the
    // session that says them.
    library_log_scope log_scope;
    movie_session session;
    avi_info info;
    INT32 held_frame = -1;  // the frame in the bitmap
    std::vector<UINT8> bitmap;
};
namespace {

// The open error code of an FFmpeg error.
UINT32 open_error_code(int r)
{
    if (r == AVERROR(ENOENT) || r == AVERROR(EACCES) || r == AVERROR(EISDIR) || r == AVERROR(ENOTDIR))
        return c_movie_avi::AVIERR_FILEOPEN;
    if (r == AVERROR(EIO))
        return c_movie_avi::AVIERR_FILEREAD;
    if (r == AVERROR_INVALIDDATA)
        return c_movie_avi::AVIERR_BADFORMAT;
    if (r == AVERROR_DEMUXER_NOT_FOUND || r == AVERROR_PROTOCOL_NOT_FOUND)
        return c_movie_avi::REGDB_E_CLASSNOTREG;
    if (r == AVERROR(ENOMEM))
        return c_movie_avi::AVIERR_MEMORY;
    return 0x80004005u;
}

UINT16 header_bit_count(const UINT8* frame)
{
    UINT16 c = 0;
    std::memcpy(&c, frame + 14, 2);
    return c;
}

INT32 header_int(const UINT8* frame, int at)
{
    INT32 v = 0;
    std::memcpy(&v, frame + at, 4);
    return v;
}

}  // namespace

std::atomic<INT32> c_movie_avi::library_users{0};
std::atomic<INT32> c_movie_avi::library_inits{0};
std::atomic<INT32> c_movie_avi::library_exits{0};

void c_movie_avi::library_acquire()
{
    // FFmpeg needs no global start: the count is what the library keeps.
    if (library_users.fetch_add(1) == 0)
        library_inits++;
}

void c_movie_avi::library_release()
{
    if (library_users.fetch_sub(1) == 1)
        library_exits++;
}

c_movie_avi::c_movie_avi(c_image_flux_buffer* shared_ring) : c_movie_player(shared_ring, false)
{
    _push_frames = false;
    // Decoded rows come top first.
    _src_flip_vertical = true;
    library_acquire();
}

c_movie_avi::~c_movie_avi()
{
    stop();
    close();
    _opened = false;
    _path_opened.clear();
    library_release();
}

C_PCHAR c_movie_avi::error_text(UINT32 code)
{
    switch (code) {
    case REGDB_E_CLASSNOTREG:
        return "REGDB_E_CLASSNOTREG : According to the registry, the type of file specified in AVIFileOpen does not "
               "have a handler to process it.";
    case AVIERR_BADFORMAT: return "AVIERR_BADFORMAT : The file couldn't be read, corrupt file or unrecognized format.";
    case AVIERR_MEMORY: return "AVIERR_MEMORY : The file could not be opened because of insufficient memory.";
    case AVIERR_FILEREAD: return "AVIERR_FILEREAD : A disk error reading the file.";
    case AVIERR_FILEOPEN: return "AVIERR_FILEOPEN : A disk error opening the file.";
    default: return "Quorvel don't know about this AVI error yet.";
    }
}

void c_movie_avi::print_error_text(UINT32 code)
{
    print_error("%s", error_text(code));
}

INT32 c_movie_avi::open_specific()
{
    _frame_shown = -1;
    _frame = nullptr;
    _avi = std::make_unique<avi_file>();
    std::string why;
    if (!_avi->session.open_avi(_path.c_str(), &_avi->log_scope, _avi->info, why)) {
        // The helper crashed, timed out or refused: one line.
        print_error("AVI: Can't open file %s: %s", _path.c_str(), why.c_str());
        _avi.reset();
        return -1;
    }
    const avi_info& info = _avi->info;
    if (!info.libraries) {
        print_error("AVI: Can't open file %s: %s", _path.c_str(), info.why.c_str());
        _avi.reset();
        return -1;
    }
    if (info.code < 0) {
        print_error("AVI: Can't open file %s", _path.c_str());
        print_error_text(open_error_code(info.code));
        _avi.reset();
        return -1;
    }
    if (!info.stream) {
        print_error("AVI: Can't open stream");
        _avi.reset();
        return -1;
    }
    // Provisional until the first frame.
    set_frame_format(info.width, info.height, info.alpha ? qvk::RGBA_INT8 : qvk::RGB_INT8);
    if (!info.decoder) {
        print_error("AVI: Can't find decompressor for %s", _path.c_str());
        _avi.reset();
        return -1;
    }
    _sample_first = 0;
    _sample_end = info.frame_count;
    _fps = static_cast<FLOAT32>(info.fps);
    const INT64 ms = static_cast<INT64>(std::llround(_sample_end * 1000.0 / info.fps));
    _duration = static_cast<FLOAT32>(static_cast<FLOAT64>(ms) * 0.001);
    return 0;
}

INT32 c_movie_avi::decoder_pid() const
{
    return _avi ? _avi->session.helper_pid() : -1;
}

void c_movie_avi::close()
{
    _avi.reset();
    _frame = nullptr;
}

INT32 c_movie_avi::sample_at(FLOAT64 seconds)
{
    if (!_avi)
        return 0;
    // Whole milliseconds, to the nearest: a float position of 2.04 s is
    // 2040 ms, not 2039.
    const FLOAT64 ms = std::round(seconds * 1000.0);
    return static_cast<INT32>(std::floor(ms * _avi->info.fps / 1000.0 + 1e-9));
}

INT32 c_movie_avi::get_frame_index()
{
    return sample_at(_position);
}

void c_movie_avi::set_position(FLOAT32 seconds)
{
    if (seconds != _position) {
        _position = seconds;
        _advance = false;
    }
}

void c_movie_avi::update()
{
    const FLOAT64 elapsed = clock_step();
    if (!_avi)
        return;
    const INT32 frame = sample_at(_position);
    if (_advance)
        _position = static_cast<FLOAT32>(_position + elapsed * _time_factor);
    _advance = true;
    if (_loop && _duration > 0.0f)
        _position = static_cast<FLOAT32>(wrap_position(_position, _duration));
    if (frame != _frame_shown) {
        show_frame(frame);
        _frame_shown = frame;
    }
}

void c_movie_avi::show_frame(INT32 n)
{
    if (!_avi)
        return;
    if (n < _sample_first)
        n = _sample_first;
    else if (n > _sample_end - 1)
        n = _sample_end - 1;
    if (n == _avi->held_frame) {
        _frame = _avi->bitmap.data();
    } else {
        // The frame is kept here: the player's last frame stays readable
        // after the call.
        _frame = nullptr;
        std::string why;
        const bool answered = _avi->session.avi_frame(
            n,
            [&](const UINT8* bitmap, size_t bytes, INT64 decoded) {
                _decoded_count += decoded;
                if (bitmap == nullptr)
                    return;
                _avi->bitmap.assign(bitmap, bitmap + bytes);
                _avi->held_frame = n;
                _frame = _avi->bitmap.data();
            },
            why);
        if (!answered) {
            // Its helper failed while it played: one line, and the movie
            // stops as a file that does not open; the texture opens it
            // again only once the file changes.
            print_error("AVI: Can't open file %s: %s", _path.c_str(), why.c_str());
            stop();
            close();
            _opened = false;
            _path_opened.clear();
            _play_failed = true;
            return;
        }
    }
    if (_frame == nullptr) {
        print_error("Can't AVIStreamGetFrame");
        return;
    }
    const UINT16 bits = header_bit_count(_frame);
    INT32 format = 0;
    if (bits == 24)
        format = qvk::BGR_INT8;
    else if (bits == 32)
        format = qvk::BGRA_INT8;
    else
        return;
    // Declared with the decoded frame's own size and format, whatever the
    // open announced.
    set_frame_format(header_int(_frame, 4), header_int(_frame, 8), format);
    got_frame(_frame + HEADER_BYTES, "WinAvi Flux", 0, false);
}
