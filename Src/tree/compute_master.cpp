// The compute master (compute_master.h): its table, whose rows name their
// storage, the task count and the limit gate. The task pair runs on any
// thread; the parameters are set on the view thread.
#include "tree/compute_master.h"

#include <iterator>
#include <vector>

#include "base/print.h"
#include "object/factory.h"
#include "object/param.h"

c_compute_master* c_compute_master::instance = nullptr;
o_str parallel_library;
o_str tbb_version;
INT32 tbb_thread_nb_default = 0;

namespace {

// The largest single-precision value below 2^31.
constexpr FLOAT32 INT32_HIGH = 2147483520.0f;
// Minus 2^31 is a power of two, so single precision holds it exactly. The upper end cannot be
// 2147483647, which would round up to 2147483648 and no longer fit an INT32.
constexpr FLOAT32 INT32_LOW = -2147483648.0f;

// One row: its description and the storage it shows.
struct compute_row {
    c_param_def def;
    // Gives the address a row shows. It is a function because some rows show members of the master
    // and others show globals, for which the argument is ignored.
    void* (*storage)(c_compute_master* master);
};

const compute_row compute_rows[] = {
    {{param_type::Int32, "compute_task_max_nb", 2, 4, 1, INT32_HIGH},
     [](c_compute_master* m) -> void* { return &m->compute_task_max_nb; }},
    {{param_type::Int32 | PARAM_TYPE_LOCKED, "compute_task_nb", 0, 0, INT32_LOW, INT32_HIGH},
     [](c_compute_master* m) -> void* { return &m->compute_task_nb; }},
    {{param_type::Bool, "use_parallel", 1, 0, 0, 1}, [](c_compute_master*) -> void* { return &use_parallel; }},
    {{param_type::String | PARAM_TYPE_LOCKED, "parallel_library", 0, 0, 0, 0},
     [](c_compute_master*) -> void* { return &parallel_library; }},
    {{param_type::String | PARAM_TYPE_LOCKED, "tbb_version", 0, 0, 0, 0},
     [](c_compute_master*) -> void* { return &tbb_version; }},
    {{param_type::Int32 | PARAM_TYPE_LOCKED, "tbb_thread_nb_default", 0, 0, INT32_LOW, INT32_HIGH},
     [](c_compute_master*) -> void* { return &tbb_thread_nb_default; }},
};
// param_attach pairs row i of the parameters with entry i of this table and runs to ROW_NB, so a
// row added or removed here needs the constant changed too.
static_assert(std::size(compute_rows) == c_compute_master::ROW_NB);

const c_param_def* compute_defs()
{
    // Built once, on the first call, and const afterwards, so the pointer handed out stays valid
    // for later masters.
    static const std::vector<c_param_def> defs = [] {
        std::vector<c_param_def> list;
        for (const compute_row& row : compute_rows)
            list.push_back(row.def);
        return list;
    }();
    return defs.data();
}

}  // namespace

// ---------------------------------------------------------------- gate

void c_task_gate::take()
{
    std::unique_lock<std::mutex> hold(_lock);
    // An open gate lets the caller through at once. Waiting and closing happen under one hold of
    // the lock, so one opening lets exactly one waiter pass.
    _changed.wait(hold, [this] { return _open; });
    _open = false;
}

void c_task_gate::open()
{
    {
        std::lock_guard<std::mutex> hold(_lock);
        _open = true;
    }
    // Waking one thread is enough, since the one that passes closes the gate again. The lock is
    // already released here, so the woken thread need not wait for it.
    _changed.notify_one();
}

bool c_task_gate::is_open()
{
    std::lock_guard<std::mutex> hold(_lock);
    return _open;
}

// ---------------------------------------------------------------- master

c_factory_base* c_compute_master::get_factory()
{
    static c_factory<c_compute_master> factory("compute_master", c_obj_ui::get_factory(), "Compute Master",
                                               "compute_master", nullptr);
    return &factory;
}

c_compute_master::c_compute_master(c_factory_base* factory) : c_obj_ui(factory)
{
    // These two are globals, not members, so constructing a master resets them for the whole
    // program.
    tbb_thread_nb_default = 0;
    parallel_library.set("concurrency");
    param_init_with(compute_defs(), ROW_NB);
}

c_compute_master::~c_compute_master()
{
    if (instance == this)
        instance = nullptr;
}

void c_compute_master::param_init_done()
{
    compute_task_nb = 0;
}

void c_compute_master::param_attach()
{
    // A parameter list shorter than the table is left unattached, because the loop below indexes
    // rows 0 to ROW_NB - 1.
    if (_params.nb < ROW_NB)
        return;
    for (INT32 i = 0; i < ROW_NB; i++)
        _params.get_param(i)->value = compute_rows[i].storage(this);
}

void c_compute_master::task_limit_check()
{
    count_lock.lock();
    compute_task_nb++;
    const bool at_limit = compute_task_nb == compute_task_max_nb;
    // The lock is released before the gate is taken: task_done needs count_lock to open the gate,
    // so waiting with it held would block both sides. With the limit at 4, the first three starts
    // only count, and the start that makes the count 4 takes the gate.
    count_lock.unlock();
    if (!at_limit)
        return;
    print_debug("Compute Master max task limit");
    limit_gate.take();
}

void c_compute_master::task_done()
{
    count_lock.lock();
    // Tested before the decrement, while the ending task is still counted, so the value compared
    // is the one at which task_limit_check took the gate.
    if (compute_task_nb == compute_task_max_nb)
        limit_gate.open();
    compute_task_nb--;
    count_lock.unlock();
}

void c_compute_master::set_task_nb(INT32 n)
{
    // Changes the count alone; the gate keeps its state.
    count_lock.lock();
    compute_task_nb = n;
    count_lock.unlock();
}

void compute_master_frame_begin()
{
    if (c_compute_master::instance)
        c_compute_master::instance->task_limit_check();
}

void compute_master_frame_end()
{
    if (c_compute_master::instance)
        c_compute_master::instance->task_done();
}

void compute_master_reset()
{
    if (c_compute_master::instance) {
        tbb_thread_nb_default = 0;
        parallel_library.set("concurrency");
    }
}
