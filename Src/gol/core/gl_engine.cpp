// gl::item and gl::item_range, the context lock and gl::engine: singleton,
// queues and their passes, the context hand-over. Threads: see gl_engine.h.
#include "gol/core/gl_engine.h"

#include <mutex>
#include <new>

#include "base/print.h"
#include "base/spy.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_caps.h"
#include "gol/core/gol_error.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_start.h"
#include "platform/system_context.h"
#include "platform/system_error.h"

namespace gl {

// ------------------------------------------------------------------ gl::item

item::item()
{
    ++GOL::gl_item_nb_current;
    ++GOL::gl_item_nb_generated;
}

item::~item()
{
    if (GOL::gl_item_nb_current <= 0)
        debug_break("%s() we reach a negative count of gl::item", "gl::item::~item");
    else
        --GOL::gl_item_nb_current;
}

void item::set_name(C_PCHAR name)
{
    name_debug.set(type_name());
    name_debug.add_char(' ');
    name_debug.add_uint(obj_id);
    if (name != nullptr) {
        name_debug.add_char(' ');
        name_debug.add(name);
    }
}

void item::generate()
{
    if (obj_id != 0) {
        debug_break("we already have a buffer in this object");
        return;
    }
    // Counts the name, and takes the count back when GL gives none.
    GOL::gen_buffer(&obj_id);
}

void item::delete_buffer()
{
    if (obj_id == 0) {
        debug_break("ask to delete a 0 buffer id");
        return;
    }
    GOL::delete_buffer(&obj_id);
}

// ------------------------------------------------------------ gl::item_range

namespace {
constexpr UINT32 ITEM_RANGE_COLOR = 0xFF00C000;
}

item_range::item_range(C_PCHAR label)
{
    PUSH_RANGE_DIRECT(label, ITEM_RANGE_COLOR);
}

item_range::~item_range()
{
    POP_RANGE_DIRECT();
}

// ---------------------------------------------------------------- context lock

namespace {

// The process-wide context lock, with counts of its takes and releases.
std::mutex context_lock;
std::atomic<INT64> context_lock_take_nb{0};
std::atomic<INT64> context_lock_give_nb{0};

void context_lock_take()
{
    context_lock.lock();
    context_lock_take_nb.fetch_add(1, std::memory_order_acq_rel);
}

void context_lock_give()
{
    context_lock_give_nb.fetch_add(1, std::memory_order_acq_rel);
    context_lock.unlock();
}

}  // namespace

INT64 engine::context_lock_taken()
{
    return context_lock_take_nb.load(std::memory_order_acquire);
}

INT64 engine::context_lock_released()
{
    return context_lock_give_nb.load(std::memory_order_acquire);
}

// ------------------------------------------------------------------ gl::engine

engine* engine::_instance = nullptr;

engine::engine()
{
    for (queue* q : {&_init, &_update, &_delete, &_destroy}) {
        q->consumer = &q->a;
        q->producer = &q->b;
    }
}

engine::~engine() = default;

engine* engine::create_instance()
{
    if (_instance != nullptr) {
        debug_break("%s() already an instance pointer", "gl::engine::create_instance");
        return _instance;
    }
    _instance = new (std::nothrow) engine();
    if (_instance == nullptr)
        debug_break("%s() can't allocate object", "gl::engine::create_instance");
    return _instance;
}

engine* engine::get_instance()
{
    return _instance;
}

void engine::release_instance()
{
    if (_instance == nullptr) {
        debug_break("%s() null instance", "gl::engine::release_instance");
        return;
    }
    engine* e = _instance;
    e->clear_queues();
    e->_node_cur.store(nullptr, std::memory_order_release);
    _instance = nullptr;
    delete e;
}

void engine::clear_queues()
{
    {
        std::lock_guard<qvk::c_mutex> hold(_queue_lock);
        for (queue* q : {&_init, &_update, &_delete, &_destroy}) {
            q->a.clear();
            q->b.clear();
        }
    }
    for (queue* q : {&_init, &_update, &_delete, &_destroy}) {
        q->consumer = nullptr;
        q->producer = nullptr;
    }
}

void engine::append(queue& q, item* it, C_PCHAR caller)
{
    if (it == nullptr) {
        debug_break("%s() item null pointer", caller);
        return;
    }
    std::lock_guard<qvk::c_mutex> hold(_queue_lock);
    q.producer->push_back(it);
}

void engine::add_queue_init(item* it)
{
    append(_init, it, "gl::engine::add_queue_init");
}

void engine::add_queue_update(item* it)
{
    append(_update, it, "gl::engine::add_queue_update");
}

void engine::add_queue_delete(item* it)
{
    append(_delete, it, "gl::engine::add_queue_delete");
}

void engine::add_queue_destroy(item* it)
{
    append(_destroy, it, "gl::engine::add_queue_destroy");
}

INT32 engine::queue_nb(queue& q)
{
    std::lock_guard<qvk::c_mutex> hold(_queue_lock);
    return static_cast<INT32>(q.a.size() + q.b.size());
}

INT32 engine::get_queue_init_nb()
{
    return queue_nb(_init);
}

INT32 engine::get_queue_update_nb()
{
    return queue_nb(_update);
}

INT32 engine::get_queue_delete_nb()
{
    return queue_nb(_delete);
}

INT32 engine::get_queue_destroy_nb()
{
    return queue_nb(_destroy);
}

void engine::process_queues()
{
    {
        // All four queues swap together.
        std::lock_guard<qvk::c_mutex> hold(_queue_lock);
        const bool to_b = _init.consumer == &_init.a;
        for (queue* q : {&_init, &_update, &_delete, &_destroy}) {
            q->consumer = to_b ? &q->b : &q->a;
            q->producer = to_b ? &q->a : &q->b;
        }
    }
    // The consumer sides are no longer touched by producers. Appends made by
    // the items themselves go to the producer sides: next frame.
    std::vector<item*>& init = *_init.consumer;
    for (size_t i = 0; i < init.size(); i++)
        init[i]->define_buffer();
    init.clear();

    std::vector<item*>& update = *_update.consumer;
    for (size_t i = 0; i < update.size(); i++)
        update[i]->update_ogl();
    update.clear();

    std::vector<item*>& del = *_delete.consumer;
    for (size_t i = 0; i < del.size(); i++)
        del[i]->delete_ogl();
    del.clear();
}

void engine::process_destroy_queue()
{
    std::vector<item*>& destroy = *_destroy.consumer;
    for (size_t i = 0; i < destroy.size(); i++)
        delete destroy[i];
    destroy.clear();
}

bool engine::activeContext(gl_window_node* node)
{
    if (node != nullptr && node == _node_cur.load(std::memory_order_acquire))
        return true;
    if (node == nullptr || node->context == nullptr) {
        debug_break("%s() no window node or no context object", "gl::engine::activeContext");
        return false;
    }
    context_lock_take();
    // The context object makes its shared context current when it has one;
    // nothing is sent when that context is already current here.
    system_context* context = node->context;
    if (context->is_current() || context->make_current()) {
        _node_cur.store(node, std::memory_order_release);
        return true;
    }
    debug_break("%s", platform_last_error());
    debug_break("gl::Engine::activeContext() : error is %s", get_last_error_string());
    context_lock_give();
    return false;
}

void engine::releaseContext(gl_window_node* node)
{
    if (node == nullptr || node != _node_cur.load(std::memory_order_acquire))
        return;
    // With one GL context in the process it stays current on this thread.
    if (system_context::created_nb.load(std::memory_order_acquire) != 1) {
        if (node->context == nullptr || !node->context->done_current())
            debug_break("%s() the context could not be released from the thread, its activation ends",
                        "gl::engine::releaseContext");
    }
    // The activation ends together with the lock: a node is never left
    // recorded as current while the lock is free.
    _node_cur.store(nullptr, std::memory_order_release);
    context_lock_give();
}

void engine::plug_view_services()
{
    context_service.loader_start = &GOL::OS::init;
    context_service.get_integer = [](UINT32 name, INT32* value) { GOL::get_integer(name, value); };
    // A frame that is not swapped ends with the GL layer's flush and finish.
    context_service.flush = &GOL::flush;
    context_service.finish = &GOL::finish;
}

}  // namespace gl
