#pragma once
// What the sound tests share: a fresh object model per case, the stand-in
// BASS libraries the build makes (the binder is pointed at one of them, or
// at a file that does not exist, for the case), and the sound devices of
// the process: an ALSA configuration in a home folder of the process's own
// gives a capture device "qvk_in" that reads a 440 Hz sine from a file and
// an output device "qvk_out" that writes to a file. Neither needs a sound
// card.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "base/dll_linker.h"
#include "object/object_model_fixture.h"
#include "platform/library.h"
#include "sound/dll_bass.h"
#include "sound/snd_master.h"

namespace sound_test {

inline std::string fake_bass(bool partial)
{
    return std::string(QVK_BINARY_DIR) + (partial ? "/fake_bass_partial/libbass.so" : "/fake_bass/libbass.so");
}

// The home folder of the process's sound devices, made once, before any
// device is opened (ALSA reads its configuration once).
inline const std::string& devices_home()
{
    static const std::string home = [] {
        const std::string folder =
            (std::filesystem::temp_directory_path() / ("qvk_sound_home_" + std::to_string(getpid()))).string();
        std::filesystem::create_directories(folder);
        // Five seconds of a 440 Hz sine of amplitude 10000 on both channels.
        std::ofstream raw(folder + "/in.raw", std::ios::binary);
        for (int i = 0; i < 44100 * 5; i++) {
            const int16_t v = static_cast<int16_t>(10000 * std::sin(2 * M_PI * 440 * i / 44100.0));
            raw.write(reinterpret_cast<const char*>(&v), 2);
            raw.write(reinterpret_cast<const char*>(&v), 2);
        }
        raw.close();
        std::ofstream(folder + "/.asoundrc")
            << "pcm.qvk_in { type file slave.pcm \"null\" file \"/dev/null\" infile \"" << folder
            << "/in.raw\" format \"raw\" }\n"
            << "pcm.qvk_out { type file slave.pcm \"null\" file \"" << folder << "/out.raw\" format \"raw\" }\n";
        setenv("HOME", folder.c_str(), 1);
        std::atexit([] {
            std::error_code error;
            std::filesystem::remove_all(
                std::filesystem::temp_directory_path() / ("qvk_sound_home_" + std::to_string(getpid())), error);
        });
        return folder;
    }();
    return home;
}

// The stand-in's controls (the library is open while the binder holds it).
template <class F>
F fake_control(const char* name, bool partial = false)
{
    void* handle = system_library_open(fake_bass(partial).c_str());
    F f = handle ? reinterpret_cast<F>(system_library_symbol(handle, name)) : nullptr;
    if (handle)
        system_library_close(handle);
    return f;
}

// Waits up to `seconds` for the condition.
inline bool wait_for(double seconds, const std::function<bool()>& condition)
{
    const auto t0 = std::chrono::steady_clock::now();
    while (!condition()) {
        if (std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() > seconds)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class sound_case : public object_model_test {
protected:
    void SetUp() override
    {
        object_model_test::SetUp();
        devices_home();
        saved_name_ = dll_bass.name;
        set_library(std::string(QVK_BINARY_DIR) + "/no_such_folder/libbass.so");
    }
    void TearDown() override
    {
        // The binder lets go of the library whatever the case left.
        while (dll_bass.ref_count > 0)
            dll_bass.unload();
        dll_bass.ref_count = 0;
        dll_bass.name = saved_name_;
        object_model_test::TearDown();
    }
    // The file the binder opens for this case.
    void set_library(const std::string& file)
    {
        library_ = file;
        dll_bass.name = library_.c_str();
    }

private:
    std::string library_;
    C_PCHAR saved_name_ = nullptr;
};

}  // namespace sound_test
