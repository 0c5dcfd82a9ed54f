// The image-sequence player and its loader thread.
#include "video/stream/movie_img_seq.h"

#include <chrono>
#include <cmath>
#include <mutex>

#include "base/print.h"
#include "base/thread.h"
#include "base/spy.h"
#include "files/file.h"
#include "image/img_2d.h"

namespace {

// A loader step without work waits to be woken, at most this long (a file
// of the series that appears later is then still found).
constexpr INT64 IDLE_MS = 50;

// The loader's waits as the profiler shows them: without an open series,
// and between the steps of an open one.
constexpr C_PCHAR WAIT_CLOSED = "sleep c_movie_img_seq::update_async() invalid";
constexpr C_PCHAR WAIT_OPEN = "sleep c_movie_img_seq::update_async() valid";
constexpr UINT32 RANGE_COLOR_WAIT = 0xFF00C0C0u;

}  // namespace

// ------------------------------------------------------------ loader thread

c_thread_img_seq::c_thread_img_seq(c_movie_img_seq* owner) : c_thread("img_seq"), player(owner)
{
    running.store(1);
}

void c_thread_img_seq::run()
{
    if (player == nullptr)
        return;
    thread_say_start(name.c_str());
    while (running.load() != 0 && !app_quitting.load()) {
        // A step that did work is followed at once by the next; only an idle step sleeps. The run
        // flag is read between steps, so a step under way finishes before the thread ends.
        if (!player->update_async())
            player->wait_for_work(IDLE_MS, WAIT_OPEN);
    }
    thread_say_stop(name.c_str());
}

// ------------------------------------------------------------------ series

void c_movie_img_seq::series::frame_name(o_str& out, INT32 n) const
{
    // A negative number is taken as 0, since the cast to unsigned would turn it into a huge one.
    out.set_fname_numbered(stem, static_cast<UINT32>(n < 0 ? 0 : n), digits, extension.c_str());
}

INT32 c_movie_img_seq::series::wrap(INT32 n) const
{
    // An empty series has last = first - 1, so n comes back unchanged and the modulo below never
    // divides by a span of 0.
    const INT32 last = upper();
    if (last < first || (n >= first && n <= last))
        return n;
    const INT32 span = last - first + 1;
    // C++ keeps the sign of the dividend, hence the correction. For a series 5 .. 8 (span 4), n =
    // 9 gives r = 0 and frame 5; n = 4 gives r = -1, then 3, and frame 8.
    INT32 r = (n - first) % span;
    if (r < 0)
        r += span;
    return first + r;
}

void c_movie_img_seq::wake_loader()
{
    std::lock_guard<std::mutex> hold(_wake_mutex);
    // The flag stays set until a wait consumes it, so a wake sent while the loader is busy is not
    // lost. Several wakes before one wait count as one.
    _wake_pending = true;
    _wake.notify_one();
}

void c_movie_img_seq::wait_for_work(INT64 milliseconds, C_PCHAR range_name)
{
    PUSH_RANGE_EVENT(range_name, RANGE_COLOR_WAIT);
    {
        std::unique_lock<std::mutex> hold(_wake_mutex);
        // The predicate ends the wait at once when a wake is already pending, and sends a spurious
        // wakeup back to sleep.
        _wake.wait_for(hold, std::chrono::milliseconds(milliseconds), [this] { return _wake_pending; });
        _wake_pending = false;
    }
    POP_RANGE_EVENT();
}

c_movie_img_seq::series c_movie_img_seq::series_copy()
{
    std::lock_guard<qvk::c_mutex> hold(_series_mutex);
    return _series;
}

// ------------------------------------------------------------------ player

c_movie_img_seq::c_movie_img_seq(c_image_flux_buffer* shared_ring) : c_movie_player(shared_ring, true)
{
    _fps = 25.0f;
    _slot_nb = SLOT_NB;
    _slot_frame.assign(SLOT_NB, NONE);
    _slot_loaded.assign(SLOT_NB, false);
    _slot_delivered.assign(SLOT_NB, false);
    // The frames are the player's for its life: a file gone between the
    // look and the read leaves its frame to it.
    for (INT32 i = 0; i < SLOT_NB; i++) {
        _slot_images.push_back(new c_img_2d());
        _slot_images.back()->owner_keeps = 1;
    }
    _loader = new c_thread_img_seq(this);
    // Started last: the loader uses the slot vectors and images without a lock, so they must be
    // complete before it runs.
    _loader->begin(this);
}

c_movie_img_seq::~c_movie_img_seq()
{
    if (_loader != nullptr) {
        // The flag is cleared before the wake, so that the woken loader sees it and leaves its
        // loop. The images may be deleted only after the join, because the loader reads files into
        // them.
        _loader->running.store(0);
        wake_loader();
        _loader->resume();
        _loader->join();
        delete _loader;
        _loader = nullptr;
    }
    for (c_img_2d*& image : _slot_images) {
        delete image;
        image = nullptr;
    }
    stop();
    close();
    _opened = false;
    _path_opened.clear();
}

INT32 c_movie_img_seq::open_specific()
{
    series s;
    fname_split_numbered(_path.c_str(), s.stem, s.first, s.digits, s.extension);
    o_str name;
    INT32 n = s.first;
    // The first missing number ends the series: with files 1, 2, 3 and 5 present and first = 1, n
    // stops at 4 and the count is 3.
    for (;; n++) {
        s.frame_name(name, n);
        if (!file_present(name.c_str()))
            break;
    }
    s.count = n - s.first;
    {
        std::lock_guard<qvk::c_mutex> hold(_series_mutex);
        // The files were counted before the lock was taken, so the loader is not held up by the
        // disk. The new serial tells it that its slots are stale, even when the same path is
        // opened again.
        s.serial = _series.serial + 1;
        _series = s;
    }
    _frame_first.store(s.first);
    _frame_count.store(s.count);
    _digits.store(s.digits);
    _duration = _fps > 0.0f ? static_cast<FLOAT32>(s.count) / _fps : 0.0f;

    s.frame_name(name, s.first);
    if (s.count > 0) {
        c_img_2d* probe = img_read_2d(nullptr, name.c_str());
        if (probe != nullptr) {
            const INT32 f = probe->format;
            const bool kept = f == qvk::RED_INT8 || f == qvk::RED_INT16 || f == qvk::RGB_INT8 || f == qvk::RGBA_INT8;
            // The probe only gives the stream its size and format; the loader reads the file again
            // for display. A first file that can't be read still opens, with a 64 x 64 placeholder
            // format.
            set_frame_format(probe->width, probe->height, kept ? f : qvk::UNKNOWN);
            delete probe;
        } else {
            set_frame_format(64, 64, qvk::RGBA_INT8);
        }
    } else {
        set_frame_format(32, 32, qvk::RED_INT8);
    }
    // Set only once the series and the frame format are in place, as the loader starts working on
    // them when it sees this flag.
    _series_open.store(true);
    if (_loader != nullptr)
        _loader->resume();
    wake_loader();
    return 0;
}

void c_movie_img_seq::close()
{
    // The loader is neither stopped nor waited for: it sees the flag at the start of its next
    // step. Slots and images stay allocated for a later open.
    _series_open.store(false);
}

void c_movie_img_seq::update()
{
    // Called even while closed, so that the clock stamp keeps up and the time spent closed is not
    // added to the position after an open.
    const FLOAT64 elapsed = clock_step();
    if (!_opened)
        return;
    FLOAT64 position = _position;
    if (_playing)
        position += elapsed * _time_factor;
    const INT32 count = _frame_count.load();
    _duration = _fps > 0.0f ? static_cast<FLOAT32>(count) / _fps : 0.0f;
    if (_loop && _duration > 0.0f)
        position = wrap_position(position, _duration);
    _position = static_cast<FLOAT32>(position);
    // At 25 fps, position 0.5 and first = 10, trunc(12.5) = 12 gives frame 22. Without looping the
    // number may pass the end of the series; the loader clamps it.
    const INT32 wanted = static_cast<INT32>(std::trunc(static_cast<FLOAT64>(_fps) * _position)) + _frame_first.load();
    // The loader is woken only when the number changes, not at each update that falls within the
    // same frame.
    if (_frame_wanted.exchange(wanted) != wanted)
        wake_loader();
}

INT32 c_movie_img_seq::get_frame_index()
{
    if (!_opened || _position <= 0.0f)
        return 0;
    return static_cast<INT32>(std::trunc(static_cast<FLOAT64>(_fps) * _position));
}

bool c_movie_img_seq::load_slot(INT32 frame, INT32 slot)
{
    _work.frame_name(_file_name, frame);
    if (!file_present(_file_name.c_str()))
        return false;
    if (slot < 0 || slot >= static_cast<INT32>(_slot_images.size()) || _slot_images[slot] == nullptr)
        return false;
    return img_read_2d(_slot_images[slot], _file_name.c_str()) != nullptr;
}

bool c_movie_img_seq::load_slot_marked(INT32 frame, INT32 slot)
{
    if (!load_slot(frame, slot))
        return false;
    // Reached only after a successful load: on failure the slot keeps its earlier marks and
    // number.
    _slot_loaded[slot] = true;
    _slot_frame[slot] = frame;
    return true;
}

void c_movie_img_seq::deliver_slot(INT32 slot)
{
    c_img_2d* image = _slot_images[slot];
    if (image == nullptr || image->channel_type != PIXEL_TYPE::UINT_8 || image->data == nullptr || image->no_data)
        return;
    got_frame(image->data, "image sequence", 0, false);
    _slot_delivered[slot] = true;
}

bool c_movie_img_seq::update_async()
{
    if (!_series_open.load()) {
        wait_for_work(100, WAIT_CLOSED);
        // This branch has already waited, so true keeps run() from waiting a second time.
        return true;
    }
    // The whole step uses this one copy, so an open in the middle of it can't mix two series.
    _work = series_copy();
    if (_work.serial != _slots_serial) {
        // Another series: what the slots hold belongs to the earlier one.
        _slots_serial = _work.serial;
        for (INT32 i = 0; i < _slot_nb; i++) {
            _slot_frame[i] = NONE;
            _slot_loaded[i] = _slot_delivered[i] = false;
        }
        _frame_last = NONE;
    }
    if (_work.count <= 0)
        return false;
    const INT32 first = _work.first;
    const INT32 upper = _work.upper();
    bool worked = false;

    INT32 d = _frame_wanted.load();
    // NONE, the value before any update, also lands here and gives the first frame.
    if (d <= first)
        d = first;
    else if (d > upper)
        d = upper;
    if (d != _frame_last) {
        // Direction with loops taken into account. In a series 0 .. 99, going from 50 to 49 is
        // backward, 99 to 0 is a forward loop, and 0 to 99 is a backward loop.
        _backward = (d < _frame_last && _frame_last != upper) || (d > _frame_last && _frame_last == first && d == upper);
        _frame_last = d;
    }

    INT32 slot = -1;
    for (INT32 i = 0; i < _slot_nb && slot < 0; i++)
        if (_slot_frame[i] == d)
            slot = i;
    if (slot >= 0) {
        // Freeing a slot clears its marks but not its frame number, so a slot found by number may
        // still need loading.
        if (!_slot_loaded[slot]) {
            worked |= load_slot_marked(d, slot);
            deliver_slot(slot);
            worked = true;
        } else if (!_slot_delivered[slot]) {
            deliver_slot(slot);
            worked = true;
        }
    } else {
        for (INT32 i = 0; i < _slot_nb && slot < 0; i++)
            if (!_slot_loaded[i])
                slot = i;
        // No slot is free, as after a jump: slot 0 takes the wanted frame and the others are
        // released for the read-ahead.
        if (slot < 0) {
            slot = 0;
            for (INT32 i = 1; i < _slot_nb; i++)
                _slot_loaded[i] = _slot_delivered[i] = false;
        }
        load_slot_marked(d, slot);
        deliver_slot(slot);
        worked = true;
    }

    // Read-ahead: the free slots take the next frames in the direction of
    // play that no slot holds yet.
    const INT32 step = _backward ? -1 : 1;
    INT32 l = _work.wrap(d + step);
    for (INT32 i = 0; i < _slot_nb; i++) {
        const INT32 f = _slot_frame[i];
        // Forward with d = 10 and l = 11, frames 11 to 17 stay and 9 or 18 are freed; backward
        // with l = 9, frames 3 to 9 stay. The slot showing d is kept in either case.
        const bool outside = _backward ? (f > l || f <= d - _slot_nb) : (f < l || f >= d + _slot_nb);
        if (f != d && outside)
            _slot_loaded[i] = _slot_delivered[i] = false;
    }
    for (INT32 i = 0; i < _slot_nb; i++) {
        if (_slot_loaded[i])
            continue;
        // Skip the frames a slot already holds (a series shorter than the
        // slots holds every frame and loads nothing more).
        INT32 tries = 0;
        auto held = [&](INT32 frame) {
            for (INT32 k = 0; k < _slot_nb; k++)
                if (_slot_loaded[k] && _slot_frame[k] == frame)
                    return true;
            return false;
        };
        // The bound ends the search when the slots hold the entire series; l is then still held
        // and the loop below stops.
        while (held(l) && tries++ < _slot_nb)
            l = _work.wrap(l + step);
        if (held(l))
            break;
        if (load_slot_marked(l, i))
            worked = true;
        // Read ahead, not shown yet: a later step delivers it from memory once it becomes the
        // wanted frame.
        _slot_delivered[i] = false;
        // Moves on even after a failed load, so the next free slot tries another frame rather than
        // the same missing file.
        l = _work.wrap(l + step);
    }
    return worked;
}
