#pragma once
// Time buffers: timestamped values recorded from any thread (how long each
// module took to draw, for instance), kept for a sliding window of seconds so
// that a display module can draw them as timing curves. 25 numbered buffers,
// each created on first use, all owned by the one time-buffer master, which
// also carries the profiling switches as parameters.
//
// A sample cycles write side -> read side -> history -> expired -> free list
// -> write side. Writers append under the buffer's mutex; once per frame the
// view thread swaps the sides, moves new samples into the history, retires
// samples older than the window and recycles retired ones, so steady
// recording allocates nothing.
#include <cstddef>
#include <vector>

#include "base/mutex.h"
#include "base/o_str.h"
#include "base/types.h"
#include "object/obj.h"
#include "object/obj_ui.h"

constexpr INT32 TBUF_NB = 25;

// One sample. Constructing one adds 1 to the master's nb_elt, destroying one
// subtracts 1.
class c_tdata {
public:
    c_tdata();
    virtual ~c_tdata();
    c_tdata(const c_tdata&) = delete;
    c_tdata& operator=(const c_tdata&) = delete;

    FLOAT64 time = 0.0;  // seconds since program_start_stamp
    FLOAT32 value = 0.0f;
    o_str name;
    void* data = nullptr;  // the writer's object
};

// A first-in first-out queue of samples on a ring that only grows: once it
// has reached its largest size, pushing and popping allocate nothing.
class c_tdata_queue {
public:
    c_tdata_queue() = default;
    c_tdata_queue(const c_tdata_queue&) = delete;
    c_tdata_queue& operator=(const c_tdata_queue&) = delete;

    void push_back(c_tdata* sample);
    // The oldest sample, removed; null when empty.
    c_tdata* pop_front();
    c_tdata* front() const { return _count ? _ring[_head] : nullptr; }
    // The sample at position i from the front (i < size()).
    c_tdata* at(size_t i) const { return _ring[(_head + i) & (_ring.size() - 1)]; }
    size_t size() const { return _count; }
    bool empty() const { return _count == 0; }
    // Forgets every sample (without deleting them).
    void clear()
    {
        _head = 0;
        _count = 0;
    }
    // Deletes every sample and empties the queue.
    void delete_all();
    // Moves every sample to the back of another queue, oldest first.
    void move_all_to(c_tdata_queue& target);

private:
    void grow();
    std::vector<c_tdata*> _ring;  // capacity: 0 or a power of two
    size_t _head = 0;
    size_t _count = 0;
};

// One buffer.
class c_tbuf : public c_obj {
public:
    c_tbuf();
    ~c_tbuf() override;
    c_tbuf(const c_tbuf&) = delete;
    c_tbuf& operator=(const c_tbuf&) = delete;

    // Records a sample stamped with the program clock read under the mutex,
    // so that the write side stays in time order whatever the writers'
    // threads (any thread).
    void add_value(FLOAT32 value, C_PCHAR name, void* data);
    // Exchanges the sides and recycles the expired samples, under the mutex
    // (polled: the view thread never waits on it).
    void swap_data_path();
    // Swap, then history and retirement for the window ending at now.
    void update(FLOAT64 now);

    c_tdata_queue* write_side;  // where writers append
    c_tdata_queue* read_side;   // what the next update consumes
    c_tdata_queue side_a;
    c_tdata_queue side_b;
    c_tdata_queue free_list;  // samples ready for reuse
    c_tdata_queue expired;    // retired by the last update, not reusable yet
    c_tdata_queue history;    // inside the window, oldest first
    FLOAT32 last_value = 0.0f;
    qvk::c_mutex mutex;  // guards the write side, the free list and the swap
};

// Whether the writers record (the "TBuf..." `active` parameter).
extern bool tbuf_active;

// Records a sample in buffer `index` (clamped to 0 .. 24), creating the
// buffer on first use. Any thread.
void tbuf_add_value(INT32 index, FLOAT32 value, C_PCHAR name, void* data);

class c_tbuf_master : public c_obj_ui {
public:
    explicit c_tbuf_master(c_factory_base* factory = get_factory());
    ~c_tbuf_master() override;
    static c_factory_base* get_factory();

    // Stamps and updates every buffer, while the master is active.
    void update() override;
    void param_bind() override;

    // The buffer of the slot the index gives, created when missing (null with
    // the error "time buffer: Can't allocate()" when creation fails).
    c_tbuf* get_or_create(INT32 index);
    // The buffer of the slot the index gives, or null.
    c_tbuf* get(INT32 index) const;
    // Clears the 25 slots (last_stamp -1, buffer 1 created, nb_elt 0).
    void alloc_buffers();
    // Deletes every buffer; the slots become null.
    void free_buffers();

    // Creates the master under the preferences node when none exists.
    static void c_init();
    // Deletes the buffers and the master.
    static void c_free();
    // The slot of an index: 0 .. 24.
    static INT32 slot_of(INT32 index) { return index < 0 ? 0 : (index > TBUF_NB - 1 ? TBUF_NB - 1 : index); }

    FLOAT64 last_stamp = -1.0;  // seconds since program start; -1 before the first update
    FLOAT32 buffer_time_len = 32.0f;
    FLOAT32 draw_time_len = 1.0f;
    c_tbuf** buffers = nullptr;  // TBUF_NB slots
    bool stamped = false;
    FLOAT32 text_size = 1.0f;
    bool text_always = false;
    INT32 nb_elt = 0;       // live samples of all buffers (changed atomically)
    INT32 nb_elt_free = 0;  // samples in the free lists, recounted at each update
};

// The one master (null before c_init and after c_free).
extern c_tbuf_master* g_tbuf_master;

// Plugs the master into the profiler's start and frame marks (base/spy.h
// spy_tbuf_service); the program's start calls it.
void tbuf_plug();
