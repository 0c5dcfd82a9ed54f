// Threads started under a name with their log lines, thread and process
// priorities, and the system's processes by name. Any thread; nothing
// shared here.
#include "app/thread/named_threads.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <future>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "base/print.h"
#include "base/thread.h"
#include "platform/process_list.h"
#include "platform/thread_id.h"
#include "platform/thread_native.h"

namespace {

C_PCHAR UNKNOWN_NAME = "<unknown>";

C_PCHAR safe_name(C_PCHAR name)
{
    return name ? name : "";
}

// Nice values of the priority indices, as the native threads map their
// levels: normal 0, idle 19, highest -10, time critical -20.
constexpr INT32 priority_nice[4] = {0, 19, -10, -20};

}  // namespace

bool report_thread_start(C_PCHAR name, bool failed)
{
    if (failed)
        thread_say_failed(safe_name(name), std::strerror(errno));
    else
        thread_say_started(safe_name(name));
    return failed;
}

std::thread* begin_thread_ex(C_PCHAR name, thread_start_fn fn, void* argument, UINT32* thread_id)
{
    thread_say_begin(safe_name(name));
    if (!fn) {
        thread_say_failed(safe_name(name), std::strerror(EINVAL));
        return nullptr;
    }
    // The promise lives as long as the thread that fulfils it.
    auto id_promise = std::make_shared<std::promise<UINT32>>();
    std::future<UINT32> id_future = id_promise->get_future();
    std::thread* thread = nullptr;
    try {
        thread = new std::thread([fn, argument, id_promise] {
            id_promise->set_value(system_thread_id());
            fn(argument);
        });
    } catch (const std::system_error& error) {
        thread_say_failed(safe_name(name), error.code().message().c_str());
        return nullptr;
    } catch (const std::exception& error) {
        thread_say_failed(safe_name(name), error.what());
        return nullptr;
    }
    const UINT32 id = id_future.get();
    if (thread_id)
        *thread_id = id;
    thread_say_started(safe_name(name));
    return thread;
}

UINT64 begin_thread(C_PCHAR name, thread_plain_fn fn, void* argument)
{
    thread_say_begin(safe_name(name));
    if (!fn) {
        thread_say_failed(safe_name(name), std::strerror(EINVAL));
        return 0;
    }
    UINT64 handle = 0;
    try {
        std::thread thread(fn, argument);
        handle = (UINT64)thread.native_handle();
        thread.detach();
    } catch (const std::system_error& error) {
        thread_say_failed(safe_name(name), error.code().message().c_str());
        return 0;
    } catch (const std::exception& error) {
        thread_say_failed(safe_name(name), error.what());
        return 0;
    }
    thread_say_started(safe_name(name));
    return handle != 0 ? handle : 1;
}

bool thread_set_priority(INT32 index)
{
    if (index < 0 || index > 3) {
        print_error("%s() priority index %d is not 0 to 3", "thread_set_priority", index);
        return false;
    }
    if (!system_thread_nice_set(system_thread_id(), priority_nice[index])) {
        print_error("Can't set Thread Priority");
        return false;
    }
    return true;
}

bool process_set_realtime_priority()
{
    if (!process_realtime_set()) {
        print_error("Can't set Priority Class");
        return false;
    }
    return true;
}

void process_get_name(UINT32 pid, o_str& name)
{
    std::string text;
    if (process_base_name(pid, text))
        name.set(text.c_str());
    else
        name.set(UNKNOWN_NAME);
}

void process_print(UINT32 pid)
{
    o_str name;
    process_get_name(pid, name);
    print_debug("%s  (PID: %u)", name.c_str(), pid);
}

INT32 process_list_print()
{
    std::vector<UINT32> ids;
    if (!process_list_ids(ids))
        return 0;
    for (UINT32 pid : ids)
        if (pid != 0)
            process_print(pid);
    return 1;
}

UINT32 process_get_id_by_name(C_PCHAR name)
{
    if (!name)
        return 0;
    std::vector<UINT32> ids;
    if (!process_list_ids(ids))
        return 0;
    for (UINT32 pid : ids) {
        std::string text;
        if (!process_base_name(pid, text))
            text = UNKNOWN_NAME;
        if (text == name)
            return pid;
    }
    return 0;
}

INT32 process_kill_by_name(C_PCHAR name)
{
    // Every process whose name can't be read is "<unknown>": the name picks
    // none of them in particular, so none is killed by it.
    if (name && std::strcmp(name, UNKNOWN_NAME) == 0) {
        print_error("%s() refused for %s: it names no process", "process_kill_by_name", UNKNOWN_NAME);
        return -1;
    }
    const UINT32 pid = process_get_id_by_name(name);
    if (pid == 0) {
        print_error("can't find and kill process %s", safe_name(name));
        return -1;
    }
    kill_process_by_id(pid);
    return 0;
}

void kill_process_by_id(UINT32 pid)
{
    const INT32 outcome = process_terminate(pid);
    if (outcome == PROCESS_TERMINATED)
        return;
    if (outcome == PROCESS_ACCESS_DENIED) {
        print_debug("Terminate access to process denied. Now try to change access right.");
        if (up_thread_privilege())
            process_terminate(pid);
        return;
    }
    print_error("%s() could not open process %d with termination rights.", "kill_process_by_id", (INT32)pid);
}

bool up_thread_privilege()
{
    switch (process_kill_privilege_raise()) {
    case PROCESS_PRIVILEGE_RAISED:
        print_debug("%s() Privileges adjusted", "up_thread_privilege");
        return true;
    case PROCESS_PRIVILEGE_MISSING:
        print_error("%s() can't Adjust Privileges when non existing in the token", "up_thread_privilege");
        return false;
    default:
        print_error("%s() can't Adjust Privileges", "up_thread_privilege");
        return false;
    }
}
