// The ASIO library without ASIO drivers: nothing opens, every call fails
// with error 3 and the version is 0.
#include "platform/bass_asio.h"

namespace {
constexpr INT32 NO_DRIVER = 3;
// Each thread has its own code, so a failure on one thread is not seen on another, and a thread
// that has made no failing call reads 0.
thread_local INT32 last_error = 0;
// Gives the 0 that the INT32 calls return as their failure, so they can end with "return fail();".
INT32 fail()
{
    last_error = NO_DRIVER;
    return 0;
}
}  // namespace

UINT32 BASS_ASIO_GetVersion() { return 0; }
// Reading the code does not clear it: after a thread's first failure it stays 3 there.
INT32 BASS_ASIO_ErrorGetCode() { return last_error; }
INT32 BASS_ASIO_GetDeviceInfo(UINT32, BASS_ASIO_DEVICEINFO*) { return fail(); }
INT32 BASS_ASIO_Init(INT32, UINT32) { return fail(); }
INT32 BASS_ASIO_Free() { return fail(); }
INT32 BASS_ASIO_GetInfo(BASS_ASIO_INFO*) { return fail(); }
INT32 BASS_ASIO_ControlPanel() { return fail(); }
INT32 BASS_ASIO_Start(UINT32, UINT32) { return fail(); }
INT32 BASS_ASIO_Stop() { return fail(); }
INT32 BASS_ASIO_SetRate(double) { return fail(); }
// The two rate queries give -1 for failure, not the 0 of fail(), so they call it only to record
// the error.
double BASS_ASIO_GetRate()
{
    fail();
    return -1;
}
INT32 BASS_ASIO_GetLatency(INT32) { return fail(); }
INT32 BASS_ASIO_ChannelGetInfo(INT32, UINT32, BASS_ASIO_CHANNELINFO*) { return fail(); }
INT32 BASS_ASIO_ChannelReset(INT32, INT32, UINT32) { return fail(); }
INT32 BASS_ASIO_ChannelEnable(INT32, UINT32, ASIOPROC, void*) { return fail(); }
INT32 BASS_ASIO_ChannelJoin(INT32, UINT32, INT32) { return fail(); }
INT32 BASS_ASIO_ChannelSetFormat(INT32, UINT32, UINT32) { return fail(); }
INT32 BASS_ASIO_ChannelSetRate(INT32, UINT32, double) { return fail(); }
double BASS_ASIO_ChannelGetRate(INT32, UINT32)
{
    fail();
    return -1;
}
