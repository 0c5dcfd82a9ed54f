#pragma once
// c_movie_img_seq: plays a numbered series of image files (shot_0001.png,
// shot_0002.png, ...) as a movie. The open finds the series from one of its
// files; the view thread advances the position and states the frame it
// wants; a loader thread of its own ("img_seq") reads that frame into one of
// its slot images, hands it to the frame stream and reads the next frames
// ahead in the direction of play.
//
// The view thread writes the wanted frame, the position and the frame rate;
// the loader owns the slots and their images. The series (its name parts
// and numbers) is changed by the open under the series mutex, and the
// loader works on a copy taken under it at each step.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "base/mutex.h"
#include "base/thread.h"
#include "video/stream/movie_player.h"

class c_img_2d;
class c_movie_img_seq;

// The loader thread: update_async in a loop until its run flag is cleared
// or the program quits. Its run flag is set before it starts, so that a
// player destroyed at once still stops it.
class c_thread_img_seq : public c_thread {
public:
    explicit c_thread_img_seq(c_movie_img_seq* player);
    void run() override;

    c_movie_img_seq* player = nullptr;
};

class c_movie_img_seq : public c_movie_player {
public:
    static constexpr INT32 NONE = -12;
    static constexpr INT32 SLOT_NB = 8;

    explicit c_movie_img_seq(c_image_flux_buffer* shared_ring);
    // Stops and joins the loader, deletes the slot images, stops and closes.
    ~c_movie_img_seq() override;

    // Counts the series from _path; always 0 (a series of no file opens).
    INT32 open_specific() override;
    void close() override;
    INT32 get_video_lib() override { return READER_FILE_SEQUENCE; }
    void stop() override { _playing = false; }
    void pause() override { _playing = false; }
    void run() override { _playing = true; }
    // Advances the position while playing and computes the wanted frame.
    void update() override;
    // The frame of the position, counted from the series' first (0 while
    // closed), so that "at frame 0" means the start of the series.
    INT32 get_frame_index() override;
    void set_position(FLOAT32 seconds) override { _position = seconds; }
    FLOAT32 get_position() override { return _position; }
    FLOAT64 set_time_factor(FLOAT64 factor) override
    {
        _time_factor = factor;
        return factor;
    }

    // One step of the loader (its thread): delivers the wanted frame, then
    // fills the free slots ahead. False when the step had nothing to do.
    bool update_async();
    // Reads that frame into the slot image: false when the frame's file is
    // missing or the slot has no image, true otherwise (whatever the read).
    bool load_slot(INT32 frame, INT32 slot);
    // load_slot, and on success the slot is marked loaded with the frame.
    bool load_slot_marked(INT32 frame, INT32 slot);
    // Hands the slot's image to the stream when it holds 8-bit CPU data.
    void deliver_slot(INT32 slot);

    // The series as the open found it (under the series mutex).
    struct series {
        o_str stem;
        o_str extension;
        INT32 first = 0;
        INT32 count = 0;
        INT32 digits = 0;
        UINT32 serial = 0;  // counts the opens: the slots of an earlier series are stale
        // The name of frame n.
        void frame_name(o_str& out, INT32 n) const;
        // The last number of the series (first - 1 when it is empty).
        INT32 upper() const { return first + count - 1; }
        // n wrapped into first .. upper.
        INT32 wrap(INT32 n) const;
    };
    // A copy of the series.
    series series_copy();
    // Tells the loader that there is work (a new wanted frame, a new
    // series, the end of its run).
    void wake_loader();
    // The loader after a step without work: waits until woken, at most
    // that many milliseconds, inside an event range of that name.
    void wait_for_work(INT64 milliseconds, C_PCHAR range_name);

    c_thread_img_seq* _loader = nullptr;
    std::atomic<INT32> _frame_count{0};
    std::atomic<INT32> _frame_first{0};
    std::atomic<INT32> _digits{0};
    std::atomic<INT32> _frame_wanted{NONE};
    // Loader side.
    o_str _file_name;
    INT32 _frame_last = NONE;
    bool _backward = false;
    std::vector<INT32> _slot_frame;
    std::vector<bool> _slot_loaded;
    std::vector<bool> _slot_delivered;
    std::vector<c_img_2d*> _slot_images;

private:
    qvk::c_mutex _series_mutex;
    series _series;                      // under _series_mutex
    std::atomic<bool> _series_open{false};  // the loader's view of _opened
    series _work;                        // the loader's copy for its step
    UINT32 _slots_serial = 0;            // the series the slots hold frames of
    std::mutex _wake_mutex;
    std::condition_variable _wake;
    bool _wake_pending = false;          // under _wake_mutex
};
