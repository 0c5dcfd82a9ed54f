#pragma once
// Runs a case in a new process of the test program whose DISPLAY is an X
// server of its own, killed when that process ends: for what holds the whole
// display (a key grabbed on the root window), which the program's runs beside
// the case on a shared server would take too. The case's failures are that
// process's, shown with its output; it also starts with the print layer and
// every other global as the program starts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "common/xvfb_server.h"

inline void run_on_own_x_server(const std::function<void()>& body)
{
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static xvfb_server server({"640x480x24"}, false, true);
            if (server.name().empty()) {
                std::fprintf(stderr, "Xvfb could not be started\n");
                std::exit(2);
            }
            setenv("DISPLAY", server.name().c_str(), 1);
            body();
            std::exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}
