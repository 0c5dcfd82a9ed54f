#pragma once
// gl::engine: the process-wide arbiter of the GL context and the work queues
// of the GL items.
//
// The context lock (one process-wide mutex, not the queue lock) is held from
// a successful activeContext until releaseContext of the same window node;
// the node's context is current on the calling thread in between. The four
// queues (init, update, delete, destroy) are double-buffered: producers on
// any thread append to one side under the queue lock, the view thread swaps
// the sides once per frame and runs the other side outside the lock, so an
// item appended during a pass runs in the next frame.
//
// Lock order: the context lock before the queue lock. No item operation runs
// while the queue lock is held.
#include <atomic>
#include <vector>

#include "base/mutex.h"
#include "base/o_str.h"
#include "base/types.h"
#include "object/obj.h"

class system_context;

// What the GL engine knows of a window node: the GL context object made on
// its window (null until made). The application's window nodes derive from
// it.
class gl_window_node {
public:
    system_context* context = nullptr;
};

namespace gl {

// A GL buffer item: owns one GL object name and knows how to create,
// refresh and delete it. Every operation with GL calls runs on the view
// thread with the context current; the engine's queues carry requests from
// other threads. The destructor never deletes the GL object: delete_ogl
// first.
class item : public c_obj {
public:
    item();
    ~item() override;
    item(const item&) = delete;
    item& operator=(const item&) = delete;

    // The class's short name ("ibo", "ssbo", "ubo", "vao", "vao_slot").
    virtual C_PCHAR type_name() const = 0;
    // Generates the GL object and gives it storage and content.
    virtual void define_buffer() = 0;
    // Refreshes the GL object's content.
    virtual void update_ogl() = 0;
    // Deletes the GL object.
    virtual void delete_ogl() = 0;

    // Debug name: type name, a blank, the GL name in decimal, and with a
    // name a blank and the name.
    void set_name(C_PCHAR name);
    C_PCHAR get_name() const { return name_debug.c_str(); }

    UINT32 obj_id = 0;  // GL buffer (or vertex array) name; 0 when none
    o_str name_debug;

protected:
    // The buffer-name step of define_buffer: keeps a name already there
    // (with its line), else generates one, counted in the buffer counters.
    void generate();
    // delete_ogl of the buffer items: glDeleteBuffers of the name, or the
    // line "ask to delete a 0 buffer id" when there is none.
    void delete_buffer();
};

// A profiling range around an item's GL work, open for the life of the
// object (nothing happens while ranges are off).
class item_range {
public:
    explicit item_range(C_PCHAR label);
    ~item_range();
    item_range(const item_range&) = delete;
    item_range& operator=(const item_range&) = delete;
};

class engine : public c_obj {
public:
    // The singleton: created once (a second call reports "already an
    // instance pointer" and gives the existing one), read, released.
    static engine* create_instance();
    static engine* get_instance();
    // Empties the queues (queued items are forgotten, not deleted), forgets
    // the current node and deletes the engine; the pointer is null after.
    static void release_instance();

    // Plugs what a new GL context asks of the GL layer into the platform's
    // context services: loading the dispatch table, the checked query.
    static void plug_view_services();

    // Appends to a queue's producer side; any thread. A null item is
    // reported and not queued.
    void add_queue_init(item* it);
    void add_queue_update(item* it);
    // The delete and destroy queues: the item's delete_ogl runs in the next
    // queue pass; a destroyed item is deleted by the next destroy pass.
    void add_queue_delete(item* it);
    void add_queue_destroy(item* it);

    // View thread, context current: swaps every queue, then runs the init
    // pass (define_buffer), the update pass (update_ogl) and the delete pass
    // (delete_ogl) in order of appending.
    void process_queues();
    // View thread, context current: deletes the items of the destroy queue's
    // consumer side.
    void process_destroy_queue();

    // Makes the node's context current on the calling thread under the
    // context lock; true when it is current. A repeated call for the current
    // node answers true without locking. On failure the lock is given back.
    bool activeContext(gl_window_node* node);
    // Ends the activation of the current node: the context is released from
    // the thread (kept current when the process has one GL context only),
    // the node forgotten and the context lock given back. Nothing for a node
    // that is not the current one.
    void releaseContext(gl_window_node* node);

    // The node whose context is current under the context lock, or null.
    gl_window_node* get_current_node() const { return _node_cur.load(std::memory_order_acquire); }

    // Counts of the context lock taken and given back since the start of the
    // process (the two are equal while nobody holds it).
    static INT64 context_lock_taken();
    static INT64 context_lock_released();

    // Queue sizes (producer side + consumer side) for reports and tests.
    INT32 get_queue_init_nb();
    INT32 get_queue_update_nb();
    INT32 get_queue_delete_nb();
    INT32 get_queue_destroy_nb();

private:
    struct queue {
        std::vector<item*> a;
        std::vector<item*> b;
        std::vector<item*>* consumer = nullptr;
        std::vector<item*>* producer = nullptr;
    };

    engine();
    ~engine() override;
    engine(const engine&) = delete;
    engine& operator=(const engine&) = delete;

    void append(queue& q, item* it, C_PCHAR caller);
    INT32 queue_nb(queue& q);
    // Empties all eight vectors under the queue lock and forgets the sides.
    void clear_queues();

    queue _init;
    queue _update;
    queue _delete;
    queue _destroy;
    qvk::c_mutex _queue_lock;
    std::atomic<gl_window_node*> _node_cur{nullptr};

    static engine* _instance;
};

}  // namespace gl
