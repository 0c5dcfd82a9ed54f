#pragma once
// c_compute_master: the preference master of the program-wide concurrency
// settings: the parallel switch the row loops read (use_parallel), the name
// of the parallel-for facility, and a limit on heavy tasks in progress. The
// render pass counts each frame as one task; when the count reaches the
// limit the master says so and closes a gate that the task ending at the
// limit opens again. The task pair may be called from any thread; the rest
// runs on the view thread.
#include <condition_variable>
#include <mutex>

#include "base/mutex.h"
#include "base/parallel.h"
#include "object/obj_ui.h"

// The one-token gate of the task limit: any thread may open it, not only the
// one that closed it; opening an open gate leaves it open.
class c_task_gate {
public:
    // Waits while the gate is closed, then closes it.
    void take();
    void open();
    bool is_open();

private:
    std::mutex _lock;
    std::condition_variable _changed;
    bool _open = true;
};

class c_compute_master : public c_obj_ui {
public:
    static constexpr INT32 ROW_NB = 6;

    explicit c_compute_master(c_factory_base* factory = get_factory());
    ~c_compute_master() override;
    // Registry name "compute_master", label "Compute Master", extension "compute_master".
    static c_factory_base* get_factory();

    void param_init_done() override;
    void param_attach() override;

    // The start of a counted task: the count grows by one; when it reaches
    // the limit exactly, "Compute Master max task limit" is printed and the
    // gate is taken (waiting while another task holds it). Any thread.
    void task_limit_check();
    // The end of a counted task: a count at the limit opens the gate, then
    // the count drops by one. Any thread.
    void task_done();
    void set_task_nb(INT32 n);

    // The task limit and the tasks in progress (guarded by count_lock).
    INT32 compute_task_max_nb = 4;
    INT32 compute_task_nb = 0;
    qvk::c_mutex count_lock;
    c_task_gate limit_gate;

    // The one instance: set by the preferences when they create it, null
    // before and once it ends.
    static c_compute_master* instance;
};

// The name of the parallel-for facility ("concurrency"), the facility's
// version (empty) and its default thread count (0): shown values.
extern o_str parallel_library;
extern o_str tbb_version;
extern INT32 tbb_thread_nb_default;

// The render pass's task pair: one task of the compute master per frame
// (nothing without the master). Plugged by tree_plug.
void compute_master_frame_begin();
void compute_master_frame_end();
// With a compute master: the default thread count 0 and the facility name
// "concurrency".
void compute_master_reset();
