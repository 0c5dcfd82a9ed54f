// The sound-device layer without devices: its events and their waits, the
// checks of its capture and output-buffer calls, and the ASIO library that
// finds no driver.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/audio_device.h"
#include "platform/bass_asio.h"

namespace {

// These tests need no sound hardware, since they work with plain events or pass null where a
// device or buffer belongs. The event tests create their events, hand them as an array to
// audio_wait_any() and close them afterwards; the result is the index of an event,
// AUDIO_WAIT_TIMEOUT or AUDIO_WAIT_FAILED. The capture and output tests expect invalid_param for a
// missing object, and the last test expects each ASIO call to report failure through its return
// value.
TEST(AudioEvents, AWaitTakesTheFirstSignalledEventAndClearsIt)
{
    audio_event* events[3] = {audio_event_create(), audio_event_create(), audio_event_create()};
    EXPECT_EQ(audio_wait_any(events, 3, 0), AUDIO_WAIT_TIMEOUT);
    // Event 2 is set before event 1, yet the first wait returns 1: the lowest index wins, not the
    // earliest signal. That wait clears only the event it returns, so 2 is still there for the
    // next one.
    audio_event_set(events[2]);
    audio_event_set(events[1]);
    EXPECT_EQ(audio_wait_any(events, 3, 0), 1);
    EXPECT_EQ(audio_wait_any(events, 3, 0), 2);
    EXPECT_EQ(audio_wait_any(events, 3, 0), AUDIO_WAIT_TIMEOUT) << "each wait cleared its event";
    for (audio_event* e : events)
        audio_event_close(e);
}

TEST(AudioEvents, AWaitEndsWhenAnotherThreadSignalsOrAtItsTimeout)
{
    audio_event* events[2] = {audio_event_create(), audio_event_create()};
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        audio_event_set(events[1]);
    });
    // The 10 s limit is far above the 20 ms delay, so the index can only come from the signal. A
    // signal sent before the wait begins is not lost, because an event stays set until a wait
    // takes it.
    EXPECT_EQ(audio_wait_any(events, 2, 10000), 1);
    setter.join();
    const auto t0 = std::chrono::steady_clock::now();
    // The wait above cleared event 1; otherwise this one would return 1 at once.
    EXPECT_EQ(audio_wait_any(events, 2, 50), AUDIO_WAIT_TIMEOUT);
    // Five milliseconds less than the timeout, as tolerance for a wait that ends slightly early.
    EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(45));
    for (audio_event* e : events)
        audio_event_close(e);
}

TEST(AudioEvents, AWaitOnNothingFails)
{
    audio_event* none[1] = {nullptr};
    // A null array, a null entry and a count of zero each give AUDIO_WAIT_FAILED, not a timeout,
    // although the time limit is 0.
    EXPECT_EQ(audio_wait_any(nullptr, 1, 0), AUDIO_WAIT_FAILED);
    EXPECT_EQ(audio_wait_any(none, 1, 0), AUDIO_WAIT_FAILED);
    audio_event* one[1] = {audio_event_create()};
    // The event in the array is a real one, so the count alone causes the failure.
    EXPECT_EQ(audio_wait_any(one, 0, 0), AUDIO_WAIT_FAILED);
    audio_event_close(one[0]);
}

TEST(AudioCapture, CallsWithoutTheirObjectsAreRefused)
{
    audio_capture_buffer* buffer = nullptr;
    audio_wave_format format;
    // The format is filled in with ordinary values, which leaves the null object as the reason for
    // the refusal.
    format.channels = 2;
    format.rate = 44100;
    format.bits = 16;
    EXPECT_EQ(audio_capture_buffer_create(nullptr, format, 4096, &buffer), audio_result::invalid_param);
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(audio_capture_buffer_start(nullptr), audio_result::invalid_param);
    EXPECT_EQ(audio_capture_buffer_stop(nullptr), audio_result::invalid_param);
    void* p1 = nullptr;
    UINT32 n1 = 0;
    EXPECT_EQ(audio_capture_buffer_lock(nullptr, 0, 16, &p1, &n1, nullptr, nullptr), audio_result::invalid_param);
    EXPECT_EQ(audio_capture_get_caps(nullptr, nullptr, nullptr), audio_result::invalid_param);
    EXPECT_EQ(audio_capture_create(nullptr, nullptr), audio_result::invalid_param);
    EXPECT_EQ(audio_output_create(nullptr, nullptr), audio_result::invalid_param);
    EXPECT_EQ(audio_output_set_cooperative_level(nullptr, nullptr, 2), audio_result::invalid_param);
    EXPECT_EQ(audio_enumerate_outputs(nullptr, nullptr), audio_result::invalid_param);
    // Releasing nothing is harmless.
    audio_capture_buffer_release(nullptr);
    audio_capture_release(nullptr);
    audio_output_release(nullptr);
}

TEST(AudioOutputBuffer, CallsWithoutTheirObjectsAreRefused)
{
    // A made-up address that is never followed: starting from a value other than null shows that
    // the refused call itself sets the result to null.
    audio_output_buffer* buffer = reinterpret_cast<audio_output_buffer*>(1);
    audio_wave_format format;
    format.channels = 1;
    format.rate = 22050;
    format.bits = 8;
    EXPECT_EQ(audio_output_buffer_create(nullptr, format, 100, &buffer), audio_result::invalid_param);
    EXPECT_EQ(buffer, nullptr);
    // The place for the result may be null too, so the call has to check it before clearing it.
    EXPECT_EQ(audio_output_buffer_create(nullptr, format, 100, nullptr), audio_result::invalid_param);
    // Set again because the first call has already cleared it; the stream variant must do the
    // same.
    buffer = reinterpret_cast<audio_output_buffer*>(1);
    EXPECT_EQ(audio_output_stream_create(nullptr, format, 100, &buffer), audio_result::invalid_param);
    EXPECT_EQ(buffer, nullptr);
    const UINT8 bytes[4] = {};
    EXPECT_EQ(audio_output_buffer_write(nullptr, 0, bytes, 4), audio_result::invalid_param);
    void* data = nullptr;
    UINT32 value = 0;
    INT32 level = 0;
    EXPECT_EQ(audio_output_buffer_lock(nullptr, &data, &value), audio_result::invalid_param);
    EXPECT_EQ(audio_output_buffer_unlock(nullptr), audio_result::invalid_param);
    EXPECT_EQ(audio_output_buffer_play(nullptr, false), audio_result::invalid_param);
    EXPECT_EQ(audio_output_buffer_stop(nullptr), audio_result::invalid_param);
    EXPECT_EQ(audio_output_buffer_get_status(nullptr, &value), audio_result::invalid_param);
    EXPECT_EQ(audio_output_buffer_get_position(nullptr, &value), audio_result::invalid_param);
    EXPECT_EQ(audio_output_buffer_set_position(nullptr, 0), audio_result::invalid_param);
    EXPECT_EQ(audio_output_buffer_set_volume(nullptr, 0), audio_result::invalid_param);
    EXPECT_EQ(audio_output_buffer_get_volume(nullptr, &level), audio_result::invalid_param);
    EXPECT_EQ(audio_output_buffer_set_pan(nullptr, 0), audio_result::invalid_param);
    EXPECT_EQ(audio_output_buffer_get_pan(nullptr, &level), audio_result::invalid_param);
    EXPECT_EQ(audio_output_buffer_set_frequency(nullptr, 44100), audio_result::invalid_param);
    EXPECT_EQ(audio_output_buffer_get_frequency(nullptr, &value), audio_result::invalid_param);
    audio_output_buffer_release(nullptr);
}

TEST(AsioLibrary, FindsNoDriverAndSaysSo)
{
    EXPECT_EQ(BASS_ASIO_GetVersion(), 0u);
    BASS_ASIO_INFO info;
    EXPECT_EQ(BASS_ASIO_Init(0, 1), 0);
    // Read directly after the failed init. The same code is expected again at the end, after
    // several more failed calls.
    EXPECT_EQ(BASS_ASIO_ErrorGetCode(), 3);
    EXPECT_EQ(BASS_ASIO_GetInfo(&info), 0);
    BASS_ASIO_DEVICEINFO device;
    EXPECT_EQ(BASS_ASIO_GetDeviceInfo(0, &device), 0);
    EXPECT_EQ(BASS_ASIO_Start(0, 0), 0);
    // The two rate calls report failure as -1.0, unlike the calls above, which return 0.
    EXPECT_EQ(BASS_ASIO_GetRate(), -1.0);
    EXPECT_EQ(BASS_ASIO_ChannelGetRate(1, 0), -1.0);
    EXPECT_EQ(BASS_ASIO_ErrorGetCode(), 3);
}

}  // namespace
