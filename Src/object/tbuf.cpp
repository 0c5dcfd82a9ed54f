// The time buffers (tbuf.h): samples, their queues, the buffers and their
// master. Writers on any thread under a buffer's mutex; update on the view thread.
#include "object/tbuf.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>

#include "base/clock.h"
#include "base/mem.h"
#include "base/print.h"
#include "base/spy.h"
#include "object/factory.h"
#include "object/param.h"
#include "object/root.h"

// Collects timed samples from several threads and keeps a sliding window of them for the view
// thread. Writers queue samples on a buffer's write side under its mutex; the master's update
// swaps the sides, moves the new samples into the history and retires those older than the window.
// Retired samples reach the free list at the next swap, where writers reuse them. Buffers are
// created on first use, and tbuf_plug hands the creation and update steps to the spy service.
bool tbuf_active = false;
// Set by c_init after construction, so it is still null while the master's constructor runs.
c_tbuf_master* g_tbuf_master = nullptr;

namespace {

// Serialises the creation of buffers by writers of different threads.
std::mutex tbuf_create_lock;

// Samples are created on writer threads, hence the atomic addition. Relaxed order is enough
// because the count guards no other data.
void nb_elt_add(INT32 delta)
{
    c_tbuf_master* master = g_tbuf_master;
    if (master)
        std::atomic_ref<INT32>(master->nb_elt).fetch_add(delta, std::memory_order_relaxed);
}

constexpr FLOAT32 FP32_SPAN = 3.4028235e38f;
constexpr FLOAT32 INT32_LOW = -2147483648.0f;
// A 32-bit float cannot hold this value exactly; it rounds to 2147483648.
constexpr FLOAT32 INT32_HIGH = 2147483647.0f;
constexpr INT32 GROUP_NOT_SAVED = param_type::Group | PARAM_TYPE_NOT_SAVED;

// The rows, one per parameter: the storage its value is bound to (null: none),
// then type, name, default, initial value, minimum, maximum and the rest of
// the description.
#define TBUF_MASTER_PARAMS_ROWS(ROW) \
    ROW(nullptr, GROUP_NOT_SAVED, "Spy...", 7, 7, 0, 0) \
    ROW(&nsight_started, param_type::Bool | PARAM_TYPE_LOCKED, "nsight_started", 0, 0, 0, 1) \
    ROW(&nsight_active, param_type::Bool, "nsight_active", 0, 0, 0, 1) \
    ROW(&nsight_active_event, param_type::Bool, "nsight_active_event", 0, 0, 0, 1) \
    ROW(&spy_stack_check, param_type::Int32 | PARAM_TYPE_NOT_SAVED, "spy_stack_check", 0, 0, INT32_LOW, INT32_HIGH) \
    ROW(&spy_stack_check_use_atomic, param_type::Bool, "spy_stack_check_use_atomic", 0, 0, 0, 1) \
    ROW(&spy_print_frame_trig, param_type::Bool, "spy_print_frame_trig", 0, 0, 0, 1) \
    ROW(&spy_print, param_type::Bool, "spy_print", 0, 0, 0, 1) \
    ROW(nullptr, GROUP_NOT_SAVED, "TBuf...", 7, 7, 0, 0) \
    ROW(&tbuf_active, param_type::Bool, "active", 0, 0, 0, 1) \
    ROW(&buffer_time_len, param_type::Fp32, "buffer_time_len", 32, 32, 0, FP32_SPAN) \
    ROW(&draw_time_len, param_type::Fp32, "draw_time_len", 1, 1, 0, FP32_SPAN) \
    ROW(&text_size, param_type::Fp32, "text_size", 1, 1, -FP32_SPAN, FP32_SPAN) \
    ROW(&text_always, param_type::Bool, "text_always", 0, 0, 0, 1) \
    ROW(&nb_elt, param_type::Int32 | PARAM_TYPE_LOCKED, "nb_elt", 0, 0, INT32_LOW, INT32_HIGH) \
    ROW(&nb_elt_free, param_type::Int32 | PARAM_TYPE_LOCKED, "nb_elt_free", 0, 0, INT32_LOW, INT32_HIGH)

// Described once per row and bound in param_bind from the same list, so the positions agree. Group
// rows have a null storage.
const c_param_def tbuf_master_params[] = {
#define TBUF_MASTER_PARAMS_DEF(storage, ...) {__VA_ARGS__},
    TBUF_MASTER_PARAMS_ROWS(TBUF_MASTER_PARAMS_DEF)
#undef TBUF_MASTER_PARAMS_DEF
};
constexpr INT32 TBUF_MASTER_PARAM_NB = static_cast<INT32>(sizeof(tbuf_master_params) / sizeof(tbuf_master_params[0]));

}  // namespace

// ---------------------------------------------------------------------------
// c_tdata

c_tdata::c_tdata()
{
    // Counts samples that exist, including those waiting in a free list: reuse does not construct
    // again.
    nb_elt_add(1);
}

c_tdata::~c_tdata()
{
    nb_elt_add(-1);
}

// ---------------------------------------------------------------------------
// c_tdata_queue

void c_tdata_queue::grow()
{
    // The size goes 16, 32, 64 and so on. It must remain a power of two, because positions wrap
    // with a bit mask instead of a division.
    const size_t capacity = _ring.size();
    std::vector<c_tdata*> ring(capacity ? capacity * 2 : 16, nullptr);
    // Copies in queue order, oldest first, so that the head can restart at 0.
    for (size_t i = 0; i < _count; ++i)
        ring[i] = at(i);
    _ring.swap(ring);
    _head = 0;
}

void c_tdata_queue::push_back(c_tdata* sample)
{
    // Also covers the empty ring, whose size of 0 would give no usable mask.
    if (_count == _ring.size())
        grow();
    // With 16 slots, head 14 and 5 samples queued, the place is 19 & 15 = 3.
    _ring[(_head + _count) & (_ring.size() - 1)] = sample;
    _count++;
}

// The caller takes over the sample; null means the queue is empty.
c_tdata* c_tdata_queue::pop_front()
{
    if (_count == 0)
        return nullptr;
    c_tdata* sample = _ring[_head];
    _head = (_head + 1) & (_ring.size() - 1);
    _count--;
    return sample;
}

void c_tdata_queue::delete_all()
{
    while (!empty())
        delete pop_front();
}

// Keeps the order and appends behind what the target already holds. The target must be another
// queue, since moving a queue into itself would never empty it.
void c_tdata_queue::move_all_to(c_tdata_queue& target)
{
    while (!empty())
        target.push_back(pop_front());
}

// ---------------------------------------------------------------------------
// c_tbuf

c_tbuf::c_tbuf() : write_side(&side_a), read_side(&side_b)
{
}

// Each sample sits in exactly one queue, so it is deleted once. The mutex is not taken, so writers
// must have finished with the buffer.
c_tbuf::~c_tbuf()
{
    side_a.delete_all();
    side_b.delete_all();
    free_list.delete_all();
    expired.delete_all();
    history.delete_all();
}

void c_tbuf::add_value(FLOAT32 sample_value, C_PCHAR sample_name, void* sample_data)
{
    std::lock_guard<qvk::c_mutex> hold(mutex);
    // The time is read under the lock, so samples enter the queue in time order. update relies on
    // this when it stops at the first sample that is recent enough.
    const FLOAT64 now = program_seconds_since_start();
    c_tdata* sample = free_list.pop_front();
    // Memory is requested only when no retired sample is available. If that fails, the new value
    // is dropped and last_value stays unchanged.
    if (sample == nullptr) {
        sample = new (std::nothrow) c_tdata;
        if (sample == nullptr) {
            ::print_error("time buffer: Can't allocate()");
            return;
        }
    }
    last_value = sample_value;
    // A reused sample still carries its old contents, so every field is written again. For data,
    // only the pointer is stored.
    sample->value = sample_value;
    sample->name.set(sample_name ? sample_name : "");
    sample->time = now;
    sample->data = sample_data;
    write_side->push_back(sample);
}

void c_tbuf::swap_data_path()
{
    INT32 tries = 0;
    // Waits as long as a writer holds the buffer, sleeping 1 ms between attempts and printing a
    // message every 32 failures.
    while (!mutex.try_lock()) {
        tries++;
        if (tries % 32 == 0)
            ::print_debug("%s() can't lock for %d times", "c_tbuf::swap_data_path", tries);
        sleep_milliseconds(1, "sleep c_tbuf::swap_data_path()");
    }
    // Writers read write_side under the mutex, so the exchange must happen while it is held. The
    // side they receive was emptied by the previous update.
    c_tdata_queue* side = write_side;
    write_side = read_side;
    read_side = side;
    // Writers take from the free list under this mutex, so it may be refilled only here, not in
    // update after the unlock.
    expired.move_all_to(free_list);
    if (g_tbuf_master)
        g_tbuf_master->nb_elt_free += static_cast<INT32>(free_list.size() + expired.size());
    mutex.unlock();
}

void c_tbuf::update(FLOAT64 now)
{
    swap_data_path();
    // Writers never touch the read side, the history or the expired list.
    read_side->move_all_to(history);
    const FLOAT64 window = g_tbuf_master ? g_tbuf_master->buffer_time_len : 32.0;
    // At time 100 with a window of 32 the threshold is 68: a sample from 67.9 is retired and one
    // from 68.0 stays.
    const FLOAT64 threshold = now - window;
    // The history is in time order, so the loop can stop at the first sample inside the window.
    while (!history.empty() && history.front()->time < threshold)
        expired.push_back(history.pop_front());
}

// ---------------------------------------------------------------------------
// Writers

void tbuf_add_value(INT32 index, FLOAT32 value, C_PCHAR name, void* data)
{
    c_tbuf_master* master = g_tbuf_master;
    if (master == nullptr) {
        ::print_error("%s() no time-buffer master", "tbuf_add_value");
        return;
    }
    c_tbuf* buffer = master->get_or_create(index);
    // get_or_create has already printed the reason.
    if (buffer == nullptr)
        return;
    buffer->add_value(value, name, data);
}

// ---------------------------------------------------------------------------
// c_tbuf_master

c_factory_base* c_tbuf_master::get_factory()
{
    static c_factory<c_tbuf_master> factory("time_buffer_master", c_obj_ui::get_factory(), "Time Buffer Master",
                                            "time_buffer_master", nullptr);
    return &factory;
}

c_tbuf_master::c_tbuf_master(c_factory_base* factory) : c_obj_ui(factory)
{
    alloc_buffers();
    set_name_ui("Time Buffer Master");
    param_init_with(tbuf_master_params, TBUF_MASTER_PARAM_NB);
}

c_tbuf_master::~c_tbuf_master()
{
    // The buffers go while g_tbuf_master may still point here, so that the destructors of their
    // samples can lower nb_elt.
    free_buffers();
    if (buffers)
        mem::free(buffers, "MALLOC");
    buffers = nullptr;
    if (g_tbuf_master == this)
        g_tbuf_master = nullptr;
}

void c_tbuf_master::alloc_buffers()
{
    if (buffers == nullptr)
        buffers = static_cast<c_tbuf**>(mem::malloc(sizeof(c_tbuf*) * TBUF_NB, "MALLOC"));
    if (buffers == nullptr)
        return;
    // The allocated memory is not initialised, and get_or_create takes a non-null slot for a live
    // buffer. Existing buffers must be freed before this call, as the slots are simply
    // overwritten.
    for (INT32 i = 0; i < TBUF_NB; ++i)
        buffers[i] = nullptr;
    last_stamp = -1.0;
    nb_elt = 0;
    get_or_create(1);
}

void c_tbuf_master::free_buffers()
{
    if (buffers == nullptr)
        return;
    for (INT32 i = 0; i < TBUF_NB; ++i) {
        // Clearing the slot allows a second call, which happens when c_free is followed by the
        // destructor. No lock is taken, so writers must have stopped.
        delete buffers[i];
        buffers[i] = nullptr;
    }
}

c_tbuf* c_tbuf_master::get(INT32 index) const
{
    if (buffers == nullptr)
        return nullptr;
    // Pairs with the release store in get_or_create: a thread that sees the pointer also sees the
    // finished buffer.
    return std::atomic_ref<c_tbuf*>(buffers[slot_of(index)]).load(std::memory_order_acquire);
}

c_tbuf* c_tbuf_master::get_or_create(INT32 index)
{
    if (buffers == nullptr) {
        ::print_error("time buffer: Can't allocate()");
        return nullptr;
    }
    const INT32 slot = slot_of(index);
    std::atomic_ref<c_tbuf*> cell(buffers[slot]);
    // The usual case, an existing buffer, is served without the creation lock.
    c_tbuf* buffer = cell.load(std::memory_order_acquire);
    if (buffer)
        return buffer;
    std::lock_guard<std::mutex> hold(tbuf_create_lock);
    // Another writer may have created the buffer while this one waited, so the slot is read again.
    // Without this, two buffers could be made for one slot.
    buffer = cell.load(std::memory_order_acquire);
    if (buffer == nullptr) {
        buffer = new (std::nothrow) c_tbuf;
        if (buffer == nullptr) {
            ::print_error("time buffer: Can't allocate()");
            return nullptr;
        }
        cell.store(buffer, std::memory_order_release);
    }
    return buffer;
}

void c_tbuf_master::update()
{
    if (!_active)
        return;
    // One time for all buffers, so they share the same expiry threshold.
    const FLOAT64 now = program_seconds_since_start();
    // Each buffer adds its own free samples during its swap, so the sum must start at 0.
    nb_elt_free = 0;
    for (INT32 i = 0; i < TBUF_NB; ++i)
        if (c_tbuf* buffer = get(i))
            buffer->update(now);
    last_stamp = now;
    stamped = true;
}

void c_tbuf_master::param_bind()
{
    void* const values[] = {
#define TBUF_MASTER_PARAMS_VALUE(storage, ...) storage,
        TBUF_MASTER_PARAMS_ROWS(TBUF_MASTER_PARAMS_VALUE)
#undef TBUF_MASTER_PARAMS_VALUE
    };
    // Binds no more values than the object has parameters.
    const INT32 n = _params.nb < TBUF_MASTER_PARAM_NB ? _params.nb : TBUF_MASTER_PARAM_NB;
    for (INT32 i = 0; i < n; ++i)
        _params.get_param(i)->value = values[i];
}

void c_tbuf_master::c_init()
{
    ::print_good_news("Will do obj_get( g_tbuf_master )");
    // A master that already exists is kept, so repeated calls create no second one.
    if (g_tbuf_master)
        return;
    g_tbuf_master = c_obj_ui::obj_new<c_tbuf_master>(c_root::pref_node());
}

void c_tbuf_master::c_free()
{
    c_tbuf_master* master = g_tbuf_master;
    if (master == nullptr)
        return;
    // Done before the delete, while the global pointer is still set, so the sample count follows
    // the deletions.
    master->free_buffers();
    delete master;
    g_tbuf_master = nullptr;
}

void tbuf_plug()
{
    spy_tbuf_service.create = &c_tbuf_master::c_init;
    // The master is looked up at each call, so the hook does nothing before c_init or after
    // c_free.
    spy_tbuf_service.update = [] {
        if (g_tbuf_master)
            g_tbuf_master->update();
    };
}
