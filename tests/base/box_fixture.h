/*
 * Replaces the real box back-end with a scripted one, so that box calls can be checked without a
 * window. SetUp installs script_hook, which records each box in shown and replies from answers, or
 * with the default once that queue is empty. TearDown removes the hook and checks that no box is
 * left open. The unnamed namespace gives each source that includes this its own copy of the state.
 */
#pragma once
// The fixture and helpers of the box tests, shared by the tests of the
// folders above that go with them.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/box.h"
#include "base/print.h"
#include "platform/box.h"
#include "platform/console.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// What the scripted back-end was asked to show.
struct shown_box {
    std::string title;
    std::string text;
    int default_answer;
    bool in_use;
};

std::mutex shown_mutex;
std::vector<shown_box> shown;
std::vector<int> answers;   // next answers, front first; empty: default
std::atomic<int> open_now{0};
std::atomic<int> open_max{0};
std::atomic<int> hold_ms{0};

int script_hook(const char* title, const char* text, int default_answer)
{
    // Counts this box as open until the hook returns, so overlapping calls show up in open_max.
    int now = ++open_now;
    int seen = open_max.load();
    // A failed exchange reloads seen, so the loop ends once the peak is at least now.
    while (now > seen && !open_max.compare_exchange_weak(seen, now)) {
    }
    // Sleeps before taking the lock, so an overlapping call could still enter and be counted.
    if (hold_ms.load() > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(hold_ms.load()));
    int answer = default_answer;
    {
        std::lock_guard<std::mutex> lock(shown_mutex);
        shown.push_back({title, text, default_answer, dialog_in_use.load()});
        if (!answers.empty()) {
            answer = answers.front();
            answers.erase(answers.begin());
        }
    }
    --open_now;
    return answer;
}

[[maybe_unused]] std::string line(int n)
{
    return print_history_text(n);
}

class BoxTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_STREQ(getenv("QVK_BOX"), "auto");
        platform_console_set_terminal_override(0);
        platform_debugger_set_override(0);
        std::lock_guard<std::mutex> lock(shown_mutex);
        shown.clear();
        answers.clear();
        open_max = 0;
        hold_ms = 0;
        system_box_set_script_hook(script_hook);
    }
    void TearDown() override
    {
        system_box_set_script_hook(nullptr);
        platform_console_set_terminal_override(-1);
        platform_debugger_set_override(-1);
        EXPECT_EQ(dialog_open_count.load(), 0);
        EXPECT_FALSE(dialog_in_use.load());
    }
    void answer_next(int a)
    {
        std::lock_guard<std::mutex> lock(shown_mutex);
        answers.push_back(a);
    }
};

} // namespace
