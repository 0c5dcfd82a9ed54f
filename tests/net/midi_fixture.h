#pragma once
// What the MIDI tests share: a fresh MIDI state and object model per test,
// a program clock set to a chosen millisecond, a folder of their own and
// the text printed while a step runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "base/clock.h"
#include "net/midi_files.h"
#include "net/midi_store.h"
#include "net/net_settings.h"
#include "object/object_model_fixture.h"

namespace midi_test {

// The program clock reads ms (plus half a millisecond, so that the
// truncation gives ms while the test runs).
inline void clock_at_ms(INT32 ms)
{
    clock_check_frequency();
    const double counts = (static_cast<double>(ms) + 0.5) * 1e-3 * static_cast<double>(clock_frequency);
    program_start_stamp = clock_counter() - static_cast<INT64>(counts);
}

// The text printed on standard output while f runs.
inline std::string printed(const std::function<void()>& f)
{
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

inline int count_of(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        n++;
    return n;
}

inline std::string read_text(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void write_text(const std::string& path, const std::string& text)
{
    std::ofstream out(path);
    out << text;
}

class fixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        object_model_start();
        midi_store_reset();
        midi_send_to_net = false;
        midi_done_with_neat = false;
        char pattern[] = "/tmp/qvk_midi_XXXXXX";
        if (mkdtemp(pattern))
            folder = pattern;
        midi_take_folder_set(folder.c_str());
    }
    void TearDown() override
    {
        midi_take_folder_set("");
        midi_store_reset();
        object_model_stop();
        std::error_code error;
        if (!folder.empty())
            std::filesystem::remove_all(folder, error);
    }
    std::string folder;
};

}  // namespace midi_test
