#pragma once
// c_files_async: reads files on a worker thread named "files_async". Callers
// queue file names; the worker, started at the first request, reads each one
// whole into the object's own reader, first in first out, and hands the
// reader to the on_read hook when one is set.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <list>
#include <string>

#include "base/mutex.h"
#include "base/o_str.h"
#include "base/thread.h"
#include "base/types.h"
#include "files/file_io.h"

// One queued read: the caller's channel number and the file's name. The
// image-bank loader threads use the same record.
struct file_request {
    INT32 value = 0;
    INT32 reserved = 0;
    o_str name;
    // A file of the loaded bundle is copied when queued, so the worker never
    // reads the bundle's table, which the caller's thread may replace.
    bool in_bundle = false;
    std::string bundle_content;
};

class c_files_async;

// The worker thread: its user pointer is the owning c_files_async.
class c_thread_files : public c_thread {
public:
    explicit c_thread_files(C_PCHAR thread_name) : c_thread(thread_name) {}
    // Stops the run loop and waits for it.
    ~c_thread_files() override;
    // Serves the requests, waiting while there is none, until the running
    // flag or app_quitting stops it.
    void run() override;
};

class c_files_async {
public:
    // Called on the worker after each read with the request's value, the
    // reader holding the file (or its previous content after a failure) and
    // the read's status (0 or -1). Set it before the first add; it must not
    // call stop.
    using read_hook = std::function<void(INT32 value, c_file_io& reader, INT32 status)>;

    std::list<file_request*> requests;   // first in, first out (guarded by mutex)
    qvk::c_mutex mutex;
    std::condition_variable_any work;    // a request came, or the stop
    c_thread_files* thread = nullptr;    // null until started
    c_file_io reader;                    // used by the worker alone
    read_hook on_read;

    c_files_async() = default;
    // Stops and joins the worker, frees the requests left.
    virtual ~c_files_async();
    c_files_async(const c_files_async&) = delete;
    c_files_async& operator=(const c_files_async&) = delete;

    // Queues a read and starts the worker when there is none. 0. A relative
    // name is made absolute from the current directory now, so a later
    // change of folder does not change the file read.
    virtual INT32 add(INT32 value, C_PCHAR file_name);
    // Serves one request (worker side).
    virtual void step();
    // Worker side: returns once a request waits, the running flag is
    // cleared or the process quits (and at least every half second).
    void wait_for_work(const std::atomic<INT8>& running);
    // Starts the worker thread if there is none.
    virtual void start();
    // Stops the worker and waits for it.
    virtual void stop();

    // Number of requests waiting.
    INT32 pending();
};
