#pragma once
// c_bdd_img_cv_mov_writer: records a bank image into a movie file while
// "run" is on. The view thread copies the source, at most fps times a
// second, into one of four frame buffers and queues it; a compression
// thread of the module's own hands the queued frames to cv::VideoWriter,
// opening the file with the first frame after run went on and closing it
// when run goes off and the queue has drained. The file holds fps frames for
// each second of show: the capture times advance by whole periods, a frame
// is written again for each period the show took longer, and a frame of
// another size than the file's is scaled to it. The frame loop never waits
// for the encoder: with every buffer queued, captures are dropped and
// counted. The compression thread sleeps until a frame is queued or run
// changes.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "base/mutex.h"
#include "base/thread.h"
#include "bdd/image/bdd_img.h"
#include "files/file.h"
#include "image/img_hold.h"

class c_img_2d;
class c_bdd_img_cv_mov_writer;

// The compression thread ("compress_thread_loop").
class c_thread_compress : public c_thread {
public:
    explicit c_thread_compress(c_bdd_img_cv_mov_writer* module);
    void run() override;
    c_bdd_img_cv_mov_writer* module = nullptr;
};

class c_bdd_img_cv_mov_writer : public c_bdd_img {
public:
    static constexpr INT32 PARAM_NB = 39;
    static constexpr INT32 BUFFER_NB = 4;
    // One frame stands for at most this many seconds of show: a longer gap
    // (a stall, a dialog) restarts the pacing after it.
    static constexpr FLOAT64 REPEAT_SECONDS_MAX = 10.0;
    enum codec_kind : INT32 {
        CODEC_DIALOG = 0, CODEC_UNCOMPRESSED, CODEC_Y420, CODEC_XVID, CODEC_MJPEG, CODEC_H264, CODEC_HUFFYUV, CODEC_FLV
    };

    explicit c_bdd_img_cv_mov_writer(c_factory_base* factory = get_factory());
    // Stops and joins the compression thread, closes the file, frees the
    // buffers.
    ~c_bdd_img_cv_mov_writer() override;
    static c_factory_base* get_factory();
    static const c_param_def* param_table();

    void update() override;
    void draw() override {}
    void param_bind() override;

    // The capture step (view thread).
    void do_process();
    // The encoding step (compression thread): every queued frame; false
    // when there was none.
    virtual bool update_async();
    // The compression thread after a step: waits until a frame is queued,
    // run changes or the thread is told to end (at most that long).
    void wait_for_work(INT64 milliseconds);
    void wake_encoder();
    // The code and extension of a codec (false for "dialog" and values
    // outside the table).
    static bool codec_code(INT32 codec, INT32* fourcc, C_PCHAR* extension);
    // The file a recording opens for a file name and the codec's extension:
    // the name with "." and the extension after it, unless it ends in them
    // already, in any case ("clip.AVI" stays). Empty when the name's last
    // part has nothing before the extension ("", ".avi", "takes/"): there
    // is no file to name.
    static std::string movie_file_name(const std::string& name, C_PCHAR extension);
    // Closes the file when open (compression thread, or after its join).
    void close_file();

    // Parameters.
    bool run = false;
    bool writer_verbose = false;  // the module's own "verbose"
    o_str filename;
    INT32 codec = CODEC_UNCOMPRESSED;
    FLOAT32 fps = 25.0f;
    FLOAT32 quality = 50.0f;
    bool flip_vertical = false;
    bool flip_bgr = false;
    // Read-outs, published on the view thread from the counters below:
    // frame_count the frames that reached the file, frame_dropped the
    // others (no free buffer, no file, an encoder fault) since it opened.
    INT32 frame_count = 0, frame_dropped = 0, buffer_free_count = 0, buffer_used_count = 0;

    // Shared between the threads.
    std::atomic<bool> running{false};
    std::atomic<INT32> frames_written{0};
    std::atomic<INT32> frames_dropped{0};
    // Holds the encoder back (it takes no frame while set).
    std::atomic<bool> encoder_hold{false};
    // The file actually opened (compression thread).
    o_str file_opened;
    std::atomic<bool> opened{false};
    c_thread_compress* compress_thread = nullptr;
    // The pacing clock, in 100-nanosecond ticks (the monotonic clock; tests
    // give their own). View thread.
    std::function<INT64()> now_ticks;
    FLOAT64 next_capture = 0;  // ticks of the next due capture, once paced
    bool paced = false;        // off until the first capture after run went on

    // Recordings begun (run switched on), counted by the view thread: a
    // failed open is tried again in the next one.
    std::atomic<INT32> recordings{0};

private:
    // What an open depends on: the file's name (extension included), the
    // code, the rate, the frame size, the state of the folder the file goes
    // in and the recording. An open that failed is tried again only once one
    // of them differs.
    struct open_attempt {
        std::string name;
        INT32 codec = 0;
        FLOAT32 fps = 0;
        INT32 width = 0, height = 0;
        c_file::stamp folder;
        INT32 recording = 0;
        bool operator==(const open_attempt&) const = default;
    };
    // Opens the file for a frame: true when it is open. *tried is false when
    // the open was not tried because it failed before on the same attempt
    // (nothing is printed then).
    bool open_file(c_img_2d* frame, bool* tried);
    // The open itself, its failure printed (a codec of no code: `known`
    // false).
    bool open_file_now(c_img_2d* frame, bool known, INT32 code, const std::string& name);
    void shutdown_thread();
    void publish_counts();

    struct writer;  // the cv::VideoWriter and its frame header
    std::unique_ptr<writer> w;
    qvk::c_mutex free_mutex, queue_mutex;
    // A queued frame and the number of times it goes into the file.
    struct queued_frame {
        c_img_2d* frame = nullptr;
        INT32 copies = 1;
    };
    std::deque<c_img_2d*> free_pool;  // under free_mutex
    std::deque<queued_frame> queue;   // under queue_mutex
    INT32 opened_width = 0, opened_height = 0;  // the file's frame size (compression thread)
    open_attempt failed_attempt;  // the last open that failed (compression thread)
    bool open_failed = false;     // failed_attempt holds one
    c_img_2d* buffers[BUFFER_NB] = {};
    c_img_hold<c_img_2d> source;  // the bank's, held from the update
    bool shut = false;
    std::mutex wake_mutex;
    std::condition_variable wake;
    bool wake_pending = false;  // under wake_mutex
};
