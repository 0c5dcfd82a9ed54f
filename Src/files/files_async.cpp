// The asynchronous file reader: the worker thread "files_async" and its queue.
// Callers queue on any thread (under the mutex); the worker reads alone.
#include "files/files_async.h"

#include <chrono>
#include <climits>
#include <mutex>

#include <unistd.h>

#include "base/print.h"
#include "base/thread.h"
#include "base/spy.h"
#include "files/vfile.h"

namespace {
constexpr UINT32 COLOR_ASYNC_READ = 0xff404000;
constexpr UINT32 COLOR_ASYNC_WAIT = 0xff202020;
// A wait also ends this often, so that the process's quitting flag, which
// nobody signals, is seen.
constexpr auto QUIT_LOOK = std::chrono::milliseconds(500);
}

c_thread_files::~c_thread_files()
{
    running = 0;
    join();
}

void c_thread_files::run()
{
    c_files_async* owner = static_cast<c_files_async*>(user);
    if (owner == nullptr)
        return;
    // The running flag was set by the starter, so that a stop that comes
    // before this line is not undone here.
    thread_say_start(name.c_str());
    while (!app_quitting.load() && running.load()) {
        owner->step();
        // Nothing queued: the worker waits for a request or its stop
        // (the wait is the profiled range named by the thread).
        PUSH_RANGE_EVENT(name.c_str(), COLOR_ASYNC_WAIT);
        owner->wait_for_work(running);
        POP_RANGE_EVENT();
    }
    thread_say_stop(name.c_str());
}

c_files_async::~c_files_async()
{
    stop();
    std::lock_guard<qvk::c_mutex> hold(mutex);
    for (file_request* request : requests)
        delete request;
    requests.clear();
}

INT32 c_files_async::add(INT32 value, C_PCHAR file_name)
{
    file_request* request = new file_request;
    request->value = value;
    const char* text = file_name ? file_name : "";
    if (vfile_on) {
        // The reader serves bundle files by their names as given.
        request->name.set(text);
        const vfile_entry* entry = c_file::vfile_find(text);
        if (entry->data) {
            request->in_bundle = true;
            request->bundle_content.assign(entry->data, entry->size);
        }
    } else if (text[0] != 0) {
        char folder[PATH_MAX];
        if (::getcwd(folder, sizeof folder))
            request->name.set_fname_absolute(text, folder);
        else
            request->name.set(text);
    }
    std::lock_guard<qvk::c_mutex> hold(mutex);
    requests.push_back(request);
    if (thread == nullptr)
        start();
    work.notify_one();
    return 0;
}

void c_files_async::wait_for_work(const std::atomic<INT8>& running)
{
    std::unique_lock<qvk::c_mutex> hold(mutex);
    work.wait_for(hold, QUIT_LOOK,
                  [&] { return !requests.empty() || !running.load() || app_quitting.load(); });
}

INT32 c_files_async::pending()
{
    std::lock_guard<qvk::c_mutex> hold(mutex);
    return static_cast<INT32>(requests.size());
}

void c_files_async::step()
{
    o_str file_name;
    INT32 value = 0;
    bool in_bundle = false;
    std::string content;
    {
        std::lock_guard<qvk::c_mutex> hold(mutex);
        if (requests.empty())
            return;
        file_request* request = requests.front();
        requests.pop_front();
        file_name.set_str(request->name);
        value = request->value;
        in_bundle = request->in_bundle;
        content.swap(request->bundle_content);
        delete request;
    }
    PUSH_RANGE_DIRECT("files_async::read", COLOR_ASYNC_READ);
    // A bundle file was copied when queued.
    INT32 status = in_bundle ? reader.read_copy(file_name, content.data(), (INT64)content.size())
                             : reader.read_file(file_name, -1);
    POP_RANGE_DIRECT();
    if (on_read)
        on_read(value, reader, status);
}

void c_files_async::start()
{
    if (thread)
        return;
    thread = new c_thread_files("files_async");
    thread->user = this;
    thread->running = 1;
    thread->start();
}

void c_files_async::stop()
{
    if (thread == nullptr)
        return;
    if (!app_quitting.load() && thread->running.load()) {
        std::lock_guard<qvk::c_mutex> hold(mutex);
        thread->running = 0;
    }
    work.notify_all();
    thread->resume();
    // The join says "Joining thread", then "Successfully joined thread" or
    // "Failed to join thread", once each.
    if (thread->handle && !thread->join())
        return;
    delete thread;
    thread = nullptr;
}
