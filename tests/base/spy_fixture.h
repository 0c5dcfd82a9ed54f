#pragma once
// The fixture and helpers of the profiler tests, shared by the tests of the
// folders above that go with them.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/spy.h"
#include "platform/event.h"
#include "platform/library.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Stand-ins for the tools library: they record what the unit hands them.
struct fake_call {
    char kind;  // 'P' push, 'p' pop, 'M' mark
    std::string message;
    UINT32 color;
    nvtx_event_attributes record;
};
std::vector<fake_call> fake_calls;

int fake_push_ex(const nvtx_event_attributes* record)
{
    fake_calls.push_back({'P', record->message ? record->message : "", record->color, *record});
    return 0;
}
int fake_push(const char* message)
{
    fake_calls.push_back({'A', message ? message : "", 0, {}});
    return 0;
}
int fake_pop()
{
    fake_calls.push_back({'p', "", 0, {}});
    return 0;
}
void fake_mark(const char* message)
{
    fake_calls.push_back({'M', message ? message : "", 0, {}});
}

std::string capture(const std::function<void()>& work)
{
    testing::internal::CaptureStdout();
    work();
    return testing::internal::GetCapturedStdout();
}

// The printed lines, without colour sequences.
[[maybe_unused]] std::vector<std::string> lines_of(const std::string& out)
{
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < out.size(); ++i) {
        if (out[i] == '\x1b') {
            while (i < out.size() && out[i] != 'm')
                ++i;
        } else if (out[i] == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += out[i];
        }
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}

class Spy : public ::testing::Test {
protected:
    void SetUp() override
    {
        fake_calls.clear();
        nsight_active = false;
        nsight_active_event = false;
        spy_stack_check_use_atomic = false;
        spy_print_frame_trig = false;
        spy_print = false;
        spy_stack_check = 0;
        spy_stack_atomic = 0;
    }
    void TearDown() override
    {
        nsight_active = false;
        nsight_active_event = false;
        spy_print = false;
        spy_print_frame_trig = false;
        nsight::bind_entry_points(nullptr, nullptr, nullptr, nullptr);
        spy::update_switches();
        spy_stack_check = 0;
        spy_stack_atomic = 0;
    }
    // The fake tools library, with both kinds of ranges switched on.
    static void start_fakes(bool ordinary = true, bool events = true)
    {
        capture([] { nsight::bind_entry_points(fake_push_ex, fake_push, fake_pop, fake_mark); });
        nsight_active = ordinary;
        nsight_active_event = events;
        spy::update_switches();
    }
};

}  // namespace
