// The decoder helpers: this test executable serves as its own helper with
// handlers of its own (echo, refuse, crash, loop, the helper's pid), so the
// pool's start, time-out, restart and concurrency are seen from the
// caller's side.
#include "platform/decoder_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <thread>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace {

// Reversing the bytes makes the reply differ from the request, so a request handed back untouched
// would not pass: "abc" must return as "cba".
bool echo(const std::vector<uint8_t>& request, std::vector<uint8_t>& reply, std::string&)
{
    reply = request;
    std::reverse(reply.begin(), reply.end());
    return true;
}

// The newline at the end reaches the caller as a space: the request "x" gives "not this one: x ".
bool refuse(const std::vector<uint8_t>& request, std::vector<uint8_t>&, std::string& error)
{
    error = "not this one: " + std::string(request.begin(), request.end()) + "\n";
    return false;
}

bool crash(const std::vector<uint8_t>&, std::vector<uint8_t>&, std::string&)
{
    // The default action, not a sanitizer's report of the signal (which
    // ends the helper with a status of its own).
    std::signal(SIGSEGV, SIG_DFL);
    // The signal ends the helper here, so no reply is sent and the caller learns of it from the
    // way the process ended.
    std::raise(SIGSEGV);
    return true;
}

bool spin(const std::vector<uint8_t>&, std::vector<uint8_t>&, std::string&)
{
    // Volatile accesses count as progress, so the compiler may not drop the endless loop; only the
    // caller's time-out ends this call.
    volatile unsigned long long n = 0;
    for (;;)
        n = n + 1;
    return true;
}

// The pid as decimal text lets a test tell helpers apart, and a helper from the test process.
bool whoami(const std::vector<uint8_t>&, std::vector<uint8_t>& reply, std::string&)
{
    const std::string pid = std::to_string(getpid());
    reply.assign(pid.begin(), pid.end());
    return true;
}

// A reply of as many bytes as the request says, each its offset's low byte.
bool large(const std::vector<uint8_t>& request, std::vector<uint8_t>& reply, std::string&)
{
    // The request is a raw size_t, which works because both sides are the same executable on one
    // machine. Starting at 0 and copying no more than sizeof size keeps a short request within
    // bounds; an empty one asks for 0 bytes.
    size_t size = 0;
    std::memcpy(&size, request.data(), std::min(request.size(), sizeof size));
    reply.resize(size);
    for (size_t i = 0; i < size; i++)
        reply[i] = static_cast<uint8_t>(i);
    return true;
}

// The calls this helper answered so far: state a session keeps.
int helper_calls = 0;
// Only calls of this kind raise the number. Each helper process has its own counter, so a newly
// started one answers 1 again.
bool count(const std::vector<uint8_t>&, std::vector<uint8_t>& reply, std::string&)
{
    const std::string n = std::to_string(++helper_calls);
    reply.assign(n.begin(), n.end());
    return true;
}

// As "large", written by the handler straight into the memory file.
bool large_in_place(const std::vector<uint8_t>& request, std::vector<uint8_t>&, std::string& error)
{
    size_t size = 0;
    std::memcpy(&size, request.data(), std::min(request.size(), sizeof size));
    // A null result is turned into a refusal with an error text, before any byte is written.
    uint8_t* room = decoder_reply_room(size);
    if (room == nullptr) {
        error = "no room";
        return false;
    }
    // The factor 7 gives another pattern than "large" has: offset 37 holds 259 - 256 = 3.
    for (size_t i = 0; i < size; i++)
        room[i] = static_cast<uint8_t>(i * 7);
    // Tells how many bytes of the room are the reply; the reply vector stays unused in this
    // handler.
    decoder_reply_written(size);
    return true;
}

// The kinds a call can name. "nothing" must stay out of this table, since a failure case relies on
// its being unknown.
const decoder_handler_rec handlers[] = {
    {"echo", echo},   {"refuse", refuse}, {"crash", crash}, {"spin", spin},
    {"whoami", whoami}, {"large", large},   {"count", count}, {"large_in_place", large_in_place},
};

std::vector<uint8_t> bytes_of(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::string text_of(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// The pool belongs to the whole process. Ending it before and after each test keeps a helper
// started by one test from serving another.
class DecoderHost : public ::testing::Test {
protected:
    void SetUp() override { decoder_pool_end(); }
    void TearDown() override { decoder_pool_end(); }
};

// An echo call that must work: the helper answers after any failure before.
void expect_echo_works(const char* after)
{
    std::vector<uint8_t> reply;
    std::string error;
    EXPECT_TRUE(decoder_call("echo", bytes_of("abc"), reply, error, 30)) << "after " << after << ": " << error;
    EXPECT_EQ(text_of(reply), "cba") << "after " << after;
}

// The time-out is in seconds, and the expected text is compared whole, so a change of wording in
// the pool shows up here.
struct failure_case {
    const char* kind;
    double timeout;
    const char* want;  // the error's text
};
// One row for each way to fail: the handler's own refusal, a death by signal, a call cut off after
// half a second, and a kind without a handler.
const failure_case failure_cases[] = {
    {"refuse", 30, "not this one: x "},
    {"crash", 30, "crashed (signal 11)"},
    {"spin", 0.5, "timed out after 0.5 s"},
    {"nothing", 30, "no decoder for \"nothing\" here"},
};

TEST_F(DecoderHost, EachFailureSaysWhyAndTheNextCallWorks)
{
    for (const failure_case& c : failure_cases) {
        // Filled beforehand, so that a failure which leaves old bytes in the reply is noticed.
        std::vector<uint8_t> reply = bytes_of("stale");
        std::string error;
        EXPECT_FALSE(decoder_call(c.kind, bytes_of("x"), reply, error, c.timeout)) << c.kind;
        EXPECT_EQ(error, c.want) << c.kind;
        EXPECT_TRUE(reply.empty()) << c.kind;
        expect_echo_works(c.kind);
    }
}

TEST_F(DecoderHost, AHelperIsKeptAcrossCallsAndStartedAgainAfterItsDeath)
{
    std::vector<uint8_t> reply;
    std::string error;
    ASSERT_TRUE(decoder_call("whoami", {}, reply, error, 30)) << error;
    const std::string first = text_of(reply);
    EXPECT_NE(first, std::to_string(getpid()));
    ASSERT_TRUE(decoder_call("whoami", {}, reply, error, 30)) << error;
    EXPECT_EQ(text_of(reply), first) << "one helper serves the calls one after the other";
    // Killed while idle: the next call is not failed for it.
    const pid_t helper = std::stoi(first);
    // A pidfd becomes readable when its process ends. It is opened before the kill, while the pid
    // still surely names this helper.
    const int ended = static_cast<int>(syscall(SYS_pidfd_open, helper, 0));
    ASSERT_GE(ended, 0);
    kill(helper, SIGKILL);
    pollfd gone = {ended, POLLIN, 0};
    // A kill only sends the signal; without this wait the next call might still find the helper
    // alive, and the test would prove nothing. It gives up after 10 s.
    ASSERT_EQ(poll(&gone, 1, 10000), 1) << "the helper did not end";
    close(ended);
    ASSERT_TRUE(decoder_call("whoami", {}, reply, error, 30)) << error;
    // Another pid shows that a new helper was started within the call, unseen by the caller.
    EXPECT_NE(text_of(reply), first);
}

TEST_F(DecoderHost, AProgramThatIsNotThereCannotStart)
{
    const char* was = std::getenv(DECODER_PROGRAM_VARIABLE);
    // Copied because setenv may invalidate the pointer getenv gave; afterwards the pointer serves
    // only to tell an unset variable from a set one.
    const std::string kept = was ? was : "";
    setenv(DECODER_PROGRAM_VARIABLE, "/nonexistent/decoder", 1);
    std::vector<uint8_t> reply;
    std::string error;
    EXPECT_FALSE(decoder_call("echo", bytes_of("abc"), reply, error, 30));
    // Searching backwards from position 0 matches only at the start, so more text may follow the
    // path.
    EXPECT_EQ(error.rfind("could not start: /nonexistent/decoder", 0), 0u) << error;
    if (was)
        setenv(DECODER_PROGRAM_VARIABLE, kept.c_str(), 1);
    else
        unsetenv(DECODER_PROGRAM_VARIABLE);
    expect_echo_works("a program that is not there");
}

TEST_F(DecoderHost, ALargeReplyComesWhole)
{
    const size_t size = 48u << 20;
    std::vector<uint8_t> request(sizeof size);
    std::memcpy(request.data(), &size, sizeof size);
    std::vector<uint8_t> reply;
    std::string error;
    ASSERT_TRUE(decoder_call("large", request, reply, error, 60)) << error;
    ASSERT_EQ(reply.size(), size);
    // Differences are counted and checked once, instead of an expectation for each of the 50331648
    // bytes.
    size_t wrong = 0;
    for (size_t i = 0; i < size; i++)
        wrong += reply[i] != static_cast<uint8_t>(i);
    EXPECT_EQ(wrong, 0u);
}

TEST_F(DecoderHost, ConcurrentCallsEachGetTheirOwnReply)
{
    const int threads = 12;
    const int calls = 20;
    std::atomic<int> wrong{0};
    std::atomic<int> crashes_said{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; t++) {
        // The thread's number is captured by value because the loop goes on changing it; the
        // counters are captured by reference and outlive the threads, which are joined below.
        pool.emplace_back([t, &wrong, &crashes_said] {
            for (int i = 0; i < calls; i++) {
                std::vector<uint8_t> reply;
                std::string error;
                // Some calls crash their helper among the others.
                if (t % 4 == 0 && i % 5 == 0) {
                    if (!decoder_call("crash", {}, reply, error, 30) && error == "crashed (signal 11)")
                        crashes_said++;
                    continue;
                }
                // Each text is unique, so a reply that went to the wrong caller is noticed: "11:4"
                // must come back as "4:11".
                const std::string text = std::to_string(t) + ":" + std::to_string(i);
                if (!decoder_call("echo", bytes_of(text), reply, error, 30) ||
                    text_of(reply) != std::string(text.rbegin(), text.rend())) {
                    wrong++;
                }
            }
        });
    }
    for (std::thread& thread : pool)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
    // Threads 0, 4 and 8 each crash a helper at i = 0, 5, 10 and 15: 3 * 4 = 12, and every one
    // must be reported as a crash.
    EXPECT_EQ(crashes_said.load(), 3 * (calls / 5));
    // Twelve threads call at once, yet the pool may hold no more than eight helpers.
    EXPECT_LE(decoder_pool_size(), 8u);
}

// A session call whose reply is taken as text.
bool session_text(decoder_session* session, const char* kind, const std::vector<uint8_t>& request, std::string& text,
                  std::string& error, double timeout = 30)
{
    // The reply arrives as a pointer and a size inside the callback. It is copied there, so the
    // text does not depend on that buffer after the call.
    return decoder_session_call_view(
        session, kind, request,
        [&](const uint8_t* reply, size_t size, std::string&) {
            text.assign(reinterpret_cast<const char*>(reply), size);
            return true;
        },
        error, timeout);
}

TEST_F(DecoderHost, ASessionKeepsItsHelperAndItsStateBetweenCalls)
{
    decoder_session* session = decoder_session_open();
    std::string text, error;
    ASSERT_TRUE(session_text(session, "whoami", {}, text, error)) << error;
    const std::string helper = text;
    EXPECT_EQ(std::to_string(decoder_session_pid(session)), helper);
    // The pool calls in between must neither reach the session's helper nor disturb its count,
    // which runs 1, 2, 3.
    for (int n = 1; n <= 3; n++) {
        ASSERT_TRUE(session_text(session, "count", {}, text, error)) << error;
        EXPECT_EQ(text, std::to_string(n)) << "the helper's state is kept from one call to the next";
        // The pool's calls go to helpers of their own.
        std::vector<uint8_t> reply;
        ASSERT_TRUE(decoder_call("whoami", {}, reply, error, 30)) << error;
        EXPECT_NE(text_of(reply), helper);
    }
    ASSERT_TRUE(session_text(session, "whoami", {}, text, error)) << error;
    EXPECT_EQ(text, helper);
    decoder_session_close(session);
    // Signal 0 sends nothing and only asks whether the pid exists. An ended child that nobody has
    // waited for would still count, so closing must reap the helper too.
    EXPECT_NE(kill(std::stoi(helper), 0), 0) << "the closed session's helper is gone";
}

// When killed is set, kind is not used: the helper dies between calls and an ordinary "count" call
// finds out.
struct session_end_case {
    const char* name;
    bool killed;        // killed while idle, else the call that ends it
    const char* kind;   // the call that ends it
    double timeout;
    const char* why;
};
const session_end_case session_ends[] = {
    {"killed while idle", true, "", 30, "crashed (signal 9)"},
    {"a crash in a call", false, "crash", 30, "crashed (signal 11)"},
    {"a time-out", false, "spin", 0.5, "timed out after 0.5 s"},
};

TEST_F(DecoderHost, ASessionWhoseHelperEndedFailsEveryLaterCallWithoutAStart)
{
    for (const session_end_case& c : session_ends) {
        SCOPED_TRACE(c.name);
        decoder_session* session = decoder_session_open();
        std::string text, error;
        ASSERT_TRUE(session_text(session, "count", {}, text, error)) << error;
        // Taken while the helper lives, since the session gives -1 once it has ended.
        const pid_t helper = decoder_session_pid(session);
        ASSERT_GT(helper, 0);
        if (c.killed) {
            const int ended = static_cast<int>(syscall(SYS_pidfd_open, helper, 0));
            ASSERT_GE(ended, 0);
            kill(helper, SIGKILL);
            pollfd gone = {ended, POLLIN, 0};
            ASSERT_EQ(poll(&gone, 1, 10000), 1) << "the helper did not end";
            close(ended);
            // A pool call would get a new helper here. The session must fail instead, because a
            // new helper would have lost the count kept so far.
            EXPECT_FALSE(session_text(session, "count", {}, text, error));
        } else {
            EXPECT_FALSE(session_text(session, c.kind, {}, text, error, c.timeout));
        }
        EXPECT_EQ(error, c.why);
        EXPECT_TRUE(decoder_call_ended_helper());
        // Read after the failure and before two more calls, which must repeat the first reason and
        // leave the number of started helpers unchanged.
        const uint64_t started = decoder_helpers_started();
        for (int i = 0; i < 2; i++) {
            EXPECT_FALSE(session_text(session, "count", {}, text, error));
            EXPECT_EQ(error, c.why);
        }
        EXPECT_EQ(decoder_helpers_started(), started) << "no helper is started again for the session";
        EXPECT_EQ(decoder_session_pid(session), -1);
        decoder_session_close(session);
        // The end of a session's helper leaves the pool usable.
        expect_echo_works(c.name);
    }
}

TEST_F(DecoderHost, AReplyAHandlerWritesInTheMemoryFileComesWhole)
{
    decoder_session* session = decoder_session_open();
    const size_t size = 12u << 20;
    std::vector<uint8_t> request(sizeof size);
    std::memcpy(request.data(), &size, sizeof size);
    size_t got = 0, wrong = 0;
    std::string error;
    // The second round shows that the same session can take another reply of 12582912 bytes after
    // the first.
    for (int round = 0; round < 2; round++) {
        ASSERT_TRUE(decoder_session_call_view(
            session, "large_in_place", request,
            [&](const uint8_t* reply, size_t n, std::string&) {
                got = n;
                for (size_t i = 0; i < n; i++)
                    wrong += reply[i] != static_cast<uint8_t>(i * 7);
                return true;
            },
            error, 60))
            << error;
        EXPECT_EQ(got, size);
        EXPECT_EQ(wrong, 0u);
    }
    decoder_session_close(session);
}

}  // namespace

// Entry of the executable when it runs as a helper. The handlers must be set before the serving
// loop starts, or the kinds used above would be unknown to it; its result is passed on to the
// caller.
int test_decoder_host_main()
{
    decoder_handlers_set(handlers, std::size(handlers));
    return decoder_host_main();
}
