#pragma once
// c_movie_player: the base of the movie players. A player is a frame stream
// with a movie file, a transport (run, pause, stop), a position in seconds,
// looping, volume and balance, a speed factor, a duration and a frame rate.
// The video texture takes players from its stores, opens them and drives
// them once per frame on the view thread; kinds with a threaded stream
// deliver their frames from a thread of their own.
#include "base/clock.h"
#include "base/o_str.h"
#include "base/types.h"
#include "video/stream/image_flux.h"

class c_movie_player : public c_image_flux {
public:
    // Reader indices, as the video preferences and the texture name them.
    enum reader : INT32 {
        READER_AVIFILE = 0,
        READER_DIRECTSHOW = 1,
        READER_QUICKTIME = 2,
        READER_FFMPEG = 3,
        READER_FILE_SEQUENCE = 4,
        READER_UNKNOWN = 5,
    };
    static constexpr FLOAT32 UNSET = -42.0f;

    c_movie_player(c_image_flux_buffer* shared_ring, bool threaded);
    // Clears the playing flag; the kind's destructor stops and closes.
    ~c_movie_player() override;

    // Opens _path for this kind: 0, or a negative code.
    virtual INT32 open_specific() = 0;
    // Releases what open_specific took.
    virtual void close() = 0;
    // The kind's reader index (see reader).
    virtual INT32 get_video_lib() = 0;
    virtual void stop() = 0;
    virtual void pause() = 0;
    virtual void run() = 0;
    // The per-frame step (nothing in the base).
    virtual void update() {}
    // Delivers that frame (players that do not push their frames).
    virtual void show_frame(INT32) {}
    // The frame number of the current position (0 in the base).
    virtual INT32 get_frame_index() { return 0; }
    // The base has no position of its own: a debugger report.
    virtual void set_position(FLOAT32 seconds);
    virtual FLOAT32 get_position();
    // Store the value; true (applied).
    virtual bool set_volume(FLOAT32 value);
    virtual bool set_balance(FLOAT32 value);
    // The factor in use.
    virtual FLOAT64 set_time_factor(FLOAT64 factor) = 0;

    // Stops, closes and opens path: true when open_specific gave 0; a
    // missing name, a missing file or an extension "nil" fails with its
    // lines. A failure leaves the player stopped and closed.
    bool open(C_PCHAR path);
    // Opens only when asked (reopen) or not open, and then only for another
    // path or with force; otherwise the player's open state.
    static bool open(c_movie_player* player, C_PCHAR path, bool reopen, bool force);
    // Stop, close, then open _path again.
    bool reopen();
    // Stop, close, and forget the open file.
    void stop_and_close();
    // _name (the part after the last "/" or "\") and _path; opens nothing.
    void set_file_name(C_PCHAR path);
    void clear_playing() { _playing = false; }

    // The reader of an extension (no case): "mp4"/"m4a", "mpg"/"mpeg" and
    // "mov" as the video preferences say, image file types 4, "rm" 3,
    // anything else (or none) 5.
    static INT32 reader_from_extension(C_PCHAR extension);
    // The same for the text after the last "." of a name (none without ".").
    static INT32 reader_from_file_name(C_PCHAR name);
    // A movie or frame file exists: listed by the bundle when the calling
    // thread reads one, otherwise a file on disk whose extension is not
    // "nil" (in any case).
    static bool file_present(C_PCHAR path);
    // The part of a path after its last "/" or "\" (the whole path when
    // there is none).
    static C_PCHAR name_after_folder(C_PCHAR path);
    // A position wrapped into [0, duration) (duration above 0).
    static FLOAT64 wrap_position(FLOAT64 position, FLOAT64 duration);

    o_str _path;          // the name given to the last open, folder included
    o_str _path_opened;   // the open file, empty when none
    bool _playing = false;
    bool _loop = false;
    bool _paused = false;
    bool _sound = false;
    bool _push_frames = false;
    bool _callback_set = false;
    // The open movie stopped while it played because its decoder failed
    // (its line said): the texture takes it as a file that failed to open.
    bool _play_failed = false;
    FLOAT32 _duration = 0.0f;
    FLOAT32 _fps = 25.0f;
    FLOAT32 _position = 0.0f;
    INT32 _slot_nb = 0;
    FLOAT32 _volume = 1.0f;
    FLOAT32 _balance = 0.5f;
    FLOAT64 _time_factor = 1.0;
    FLOAT64 _rate = 0.0;
    FLOAT64 _rate_time = 0.0;
    INT32 _bank = -1;     // the video bank the player serves (set by its store)

protected:
    // Advances the player's clock: the program-clock time elapsed since the
    // last update (after a clock restart, the time since the restart; 0
    // when the clock did not move).
    FLOAT64 clock_step();

    timer_stamp _clock{3.4028234663852886e38, 0.0};  // last time seen, elapsed
};
