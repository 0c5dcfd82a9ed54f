/*
 * Each PrintTest case starts from the same console flags, overrides and default color, and hands
 * them back afterwards. In between, a test prints through the variadic wrappers, reads the result
 * with line, and checks colors with same, using describe to make a mismatch readable.
 */
#pragma once
// The fixture and helpers of the print tests, shared by the tests of the
// folders above that go with them.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdarg>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/print.h"
#include "platform/console.h"

using testing::internal::CaptureStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStderr;
using testing::internal::GetCapturedStdout;

namespace {

const std::string NOTICE = "string too long : printed to stdout only";

struct rgb {
    float r, g, b;
    bool inverse;
};
const rgb DEFAULT = {0, 1, 0, false};
const rgb RED = {1, 0, 0, false};
const rgb CYAN = {0, 1, 1, false};
const rgb YELLOW = {1, 1, 0, false};
const rgb MAGENTA = {1, 0, 1, false};
const rgb WHITE = {1, 1, 1, false};
const rgb GREEN_BG = {0, 1, 0, true};
const rgb YELLOW_BG = {1, 1, 0, true};
const rgb WHITE_BG = {1, 1, 1, true};

// Exact float comparison works here because the expected components are all 0 or 1, which floats
// hold exactly.
[[maybe_unused]] bool same(const console_color_rec& c, const rgb& e)
{
    return c.red == e.r && c.green == e.g && c.blue == e.b && c.inverse == e.inverse;
}

// The inverse flag streams as 0 or 1, so plain red reads "(1,0,0,0)".
[[maybe_unused]] std::string describe(const console_color_rec& c)
{
    std::ostringstream s;
    s << "(" << c.red << "," << c.green << "," << c.blue << "," << c.inverse << ")";
    return s.str();
}

// Counts back from the newest line, which is 1. The returned string is a copy, so later prints
// don't alter it.
std::string line(int n)
{
    return print_history_text(n);
}

// Declared apart from its definition because GCC rejects a trailing format attribute on a
// definition.
void gl_print(const char* format, ...) QVK_PRINTF(1, 2);
[[maybe_unused]] void gl_print(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    print_gl_v(7, format, args);
    va_end(args);
}

int format_into(char* buffer, int size, const char* format, ...) QVK_PRINTF(3, 4);
[[maybe_unused]] int format_into(char* buffer, int size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The result is kept in n because va_end must run before returning.
    int n = print_format_into_v(buffer, size, format, args);
    va_end(args);
    return n;
}

// A format the compiler can't see through, to pass a null format.
const char* volatile null_format = nullptr;

class PrintTest : public testing::Test {
protected:
    // Pinning both overrides to 0 keeps results the same whether the tests run in a terminal,
    // through a pipe or under a debugger.
    void SetUp() override
    {
        print_to_console = true;
        print_send_to_net = false;
        platform_console_set_terminal_override(0);
        platform_debugger_set_override(0);
        console_color_default();
    }
    void TearDown() override
    {
        print_to_console = true;
        platform_console_set_terminal_override(-1);
        platform_debugger_set_override(-1);
        console_color_default();
    }
};

} // namespace
