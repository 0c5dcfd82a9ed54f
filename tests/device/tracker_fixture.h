/*
 * Gives each test its own folder under /tmp and a base name in it, to which the settings files add
 * their suffixes and extensions. SetUp starts no device: a test sets its preferences first and
 * then calls tracker_init itself.
 */
#pragma once
// The fixture of the device start-up tests: an object model, a clean MIDI
// store and a temporary tracker folder, torn down with the devices.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "device/device_settings.h"
#include "device/tracker.h"
#include "net/midi.h"
#include "net/midi_store.h"
#include "object/object_model_fixture.h"

namespace tracker_fixture {

// A file that cannot be opened reads as an empty text.
inline std::string read_text(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class Tracker : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        midi_store_reset();
        char pattern[] = "/tmp/qvk_tracker_XXXXXX";
        if (mkdtemp(pattern))
            folder = pattern;
        std::filesystem::create_directories(folder + "/tracker");
        base = folder + "/tracker/default";
    }
    void TearDown() override
    {
        testing::internal::CaptureStdout();
        // Runs even if the test has already shut the devices down, and must come before the object
        // model they live in is torn down.
        tracker_deinit();
        testing::internal::GetCapturedStdout();
        midi_nb = 0;
        midi_store_reset();
        object_model_test::TearDown();
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
    std::string folder;
    std::string base;
};

}  // namespace tracker_fixture

using tracker_fixture::read_text;
using tracker_fixture::Tracker;
