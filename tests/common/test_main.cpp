#include <gtest/gtest.h>
// After gtest: Xlib defines None, Bool and Status as macros.
#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

// The print layer's switch of its repeat rule (base/print.h), declared weak:
// the platform's tests link nothing above the platform, and there it is
// absent (and nothing prints through the print layer).
void print_repeats_hold(bool on) __attribute__((weak));

// A test executable that serves as its own decoder helper (the decoder
// layer's tests, with handlers of their own) defines this: started with the
// helper argument it runs the helper's loop instead of the tests. Every
// other test executable has the program itself decode, as the program does.
int test_decoder_host_main() __attribute__((weak));

namespace {

// One connection to the X server that DISPLAY names, held for the whole test
// process. A server started without -noreset resets whenever its last client
// leaves and refuses connections meanwhile, so cases that open and close a
// connection of their own (every GL case) would find no display at random,
// one case passing and the next not. Held, the server never loses its last
// client while this process runs. A server that is resetting as the process
// starts is waited for, 10 s at most; a DISPLAY that never opens is left to
// the cases, which say so.
Display* keep_server = nullptr;

void keep_the_server()
{
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0')
        return;
    XInitThreads();
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((keep_server = XOpenDisplay(nullptr)) == nullptr && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--decoder") == 0 && test_decoder_host_main != nullptr)
        return test_decoder_host_main();
    // The decoder helpers: this executable when it serves, else the program
    // built beside the tests.
    if (test_decoder_host_main != nullptr)
        setenv("QVK_DECODER_PROGRAM", "/proc/self/exe", 1);
    else
        setenv("QVK_DECODER_PROGRAM", QVK_BINARY_DIR "/quorvel", 1);
    // Message boxes never wait for a user under tests.
    setenv("QVK_BOX", "auto", 1);
    // Each case sees every line the part under test prints: the print
    // layer's own repeat rule is off here (its own tests switch it on; the
    // program started by the end-to-end cases has it on).
    if (print_repeats_hold != nullptr)
        print_repeats_hold(false);
    ::testing::InitGoogleTest(&argc, argv);
    keep_the_server();
    return RUN_ALL_TESTS();
}
