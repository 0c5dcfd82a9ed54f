// External text generation (text_generate.h): the generator names, the
// output filter, the capture and the "generate_str" thread. The thread
// writes its caller's buffer and the two flags; the view thread starts it
// and reads them.
#include "ui/text_generate.h"

#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include "base/print.h"
#include "base/thread.h"
#include "files/dir.h"
#include "platform/process_spawn.h"

// Runs one outside generator at a time on its own thread and leaves its filtered output in the
// caller's buffer. generate_str_start records the index and buffer, raises busy and starts the
// thread, which writes the program name into that buffer and lets popen_read_output replace it
// with the output. The index, buffer pointer and size are plain variables: they are written only
// after the previous thread has been joined and before the next one is created.
std::atomic<bool> generate_busy{false};
std::atomic<bool> generate_done{false};
INT32 generate_index = 0;

namespace {

char* generate_output = nullptr;
INT32 generate_output_size = 0;
// The run in progress; at process end a run still going is left to end
// with the process rather than waited for.
struct generate_thread_holder {
    std::thread thread;
    ~generate_thread_holder()
    {
        // Destroying a std::thread that is still joinable would terminate the program.
        if (thread.joinable())
            thread.detach();
    }
};
generate_thread_holder generate_runner;

std::string folder()
{
    if (generate_folder.c_str()[0])
        return generate_folder.c_str();
    return std::string(dir_user.c_str()) + "/generate";
}

void generate_str_thread()
{
    const std::string name = generate_command_name(generate_index);
    if (!name.empty() && generate_output && generate_output_size > 0) {
        std::snprintf(generate_output, static_cast<size_t>(generate_output_size), "%s", name.c_str());
        popen_read_output(generate_output, generate_output_size);
    }
    // Busy falls before done rises, so a reader that sees done can start the next run at once.
    generate_busy.store(false, std::memory_order_release);
    generate_done.store(true, std::memory_order_release);
}

}  // namespace

std::string generate_command_name(INT32 index)
{
    if (index == 0)
        return "generate";
    if (index < 1 || index > 99)
        return std::string();
    char b[8];
    std::snprintf(b, sizeof b, "gen%02d", index);
    return b;
}

void generate_filter_output(const std::string& output, char* buffer, INT32 size)
{
    if (buffer == nullptr || size <= 0)
        return;
    INT32 at = 0;
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        end = end == std::string::npos ? output.size() : end + 1;
        const size_t len = end - start;
        if (len > 1) {
            // One byte is held back for the final zero, so at never exceeds size - 1. With size 8,
            // "abc\n\nde" keeps "abc\n", drops the empty line, adds "de" and ends with the zero at
            // index 6.
            const INT32 room = size - 1 - at;
            const INT32 n = static_cast<INT32>(len) < room ? static_cast<INT32>(len) : room;
            std::memcpy(buffer + at, output.data() + start, static_cast<size_t>(n));
            at += n;
        }
        start = end;
    }
    buffer[at] = 0;
}

INT32 popen_read_output(char* buffer, INT32 size)
{
    if (buffer == nullptr || size <= 0)
        return -1;
    // The buffer names a generator: a bare name, never a command line.
    const std::string name(buffer, strnlen(buffer, static_cast<size_t>(size)));
    if (name.empty() || name.find_first_of("/\\ \t\r\n") != std::string::npos || name == "." || name == "..") {
        print_error("%s() \"%s\" is not a generator name", "popen_read_output", name.c_str());
        return -1;
    }
    const std::string program = folder() + "/" + name;
    const char* argv[] = {program.c_str(), nullptr};
    std::string output;
    int code = 0;
    const int error = system_process_run_capture(argv, output, &code);
    if (error != 0) {
        print_error("%s() can't run %s : %s", "popen_read_output", program.c_str(), std::strerror(error));
        return -1;
    }
    // The exit code is not looked at: a generator that ran and reported failure still gives its
    // output and 0.
    generate_filter_output(output, buffer, size);
    return 0;
}

bool generate_str_start(INT32 index, char* buffer)
{
    if (generate_busy.load(std::memory_order_acquire))
        return false;
    // A finished thread stays joinable, and assigning over it would terminate the program. The
    // join also lets the old run store its done flag before it is cleared below.
    generate_str_join();
    generate_index = index;
    generate_output = buffer;
    generate_output_size = GENERATE_OUTPUT_SIZE;
    // Raised before the thread exists; set afterwards, it could overwrite the clearing done by a
    // very short run and stay busy.
    generate_busy.store(true, std::memory_order_release);
    generate_done.store(false, std::memory_order_release);
    thread_say_begin("generate_str");
    try {
        generate_runner.thread = std::thread(generate_str_thread);
    } catch (const std::exception& error) {
        thread_say_failed("generate_str", error.what());
        // Nothing runs: a later trigger may start again.
        generate_busy.store(false, std::memory_order_release);
        return false;
    }
    thread_say_started("generate_str");
    return true;
}

char* generate_str_buffer()
{
    return generate_output;
}

void generate_str_join()
{
    // Before any run, or after an earlier join, nothing is joinable and join() would throw.
    if (generate_runner.thread.joinable())
        generate_runner.thread.join();
}
