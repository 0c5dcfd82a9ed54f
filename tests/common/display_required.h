#pragma once
// What a case does when its display (an X server, a GL context on it, an
// Xvfb of its own) or a program or locale that scripts/deps.sh installs
// cannot be had.
// Under CI (CI=true) and under scripts/test.sh (QVK_TEST_STRICT=1) that is a
// failure: the machine is meant to have it, and a skip would let a broken
// feature through. Elsewhere (a developer's machine without X) the case is
// skipped. Each says what is missing, in one line.
// Only hardware that a machine may lack (a MIDI sequencer device, a serial
// line) is skipped everywhere, with GTEST_SKIP naming the device.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace qvk_test {

// Whether a missing display or tool fails the case (CI, scripts/test.sh).
inline bool strict_run()
{
    const char* ci = std::getenv("CI");
    const char* strict = std::getenv("QVK_TEST_STRICT");
    return (ci != nullptr && std::strcmp(ci, "true") == 0) ||
           (strict != nullptr && *strict != '\0' && std::strcmp(strict, "0") != 0);
}

// The DISPLAY the case saw, for the line.
inline std::string display_named()
{
    const char* name = std::getenv("DISPLAY");
    return name != nullptr ? std::string("DISPLAY=") + name : std::string("DISPLAY unset");
}

}  // namespace qvk_test

// Ends the case (from a TEST body, a SetUp or another void function) because
// WHAT (a text) is missing: a failure under CI and scripts/test.sh, a skip
// elsewhere. The line reads "the display is missing: WHAT (DISPLAY=...)".
#define QVK_DISPLAY_MISSING(what)                                                                    \
    do {                                                                                            \
        if (qvk_test::strict_run())                                                           \
            GTEST_FAIL() << "the display is missing: " << what << " (" << qvk_test::display_named() \
                         << ")";                                                                    \
        else                                                                                        \
            GTEST_SKIP() << "the display is missing: " << what << " (" << qvk_test::display_named() \
                         << ")";                                                                    \
    } while (0)

// The same for a program or a locale that the tests need and scripts/deps.sh
// installs: "a test dependency is missing: WHAT".
#define QVK_TOOL_MISSING(what)                                             \
    do {                                                                  \
        if (qvk_test::strict_run())                                 \
            GTEST_FAIL() << "a test dependency is missing: " << what;              \
        else                                                              \
            GTEST_SKIP() << "a test dependency is missing: " << what;              \
    } while (0)

// The opening of an end-to-end case: the program is built, SERVER is an
// Xvfb of the case's own (made with the arguments that follow, if any) and
// FOLDER a fresh start copy. An Xvfb that does not start ends the case as
// QVK_DISPLAY_MISSING says; a program not built or a copy not made fails it.
// The names it uses are the case's own (binary(), fs, xvfb_server,
// start_copy: tests/common/quorvel_process.h and xvfb_server.h).
#define QVK_E2E_OPEN(SERVER, FOLDER, ...)                      \
    ASSERT_TRUE(fs::exists(binary())) << binary();             \
    xvfb_server SERVER __VA_OPT__((__VA_ARGS__));              \
    if (SERVER.name().empty())                                 \
        QVK_DISPLAY_MISSING("Xvfb could not be started");      \
    start_copy FOLDER;                                         \
    ASSERT_TRUE(FOLDER.ok())
