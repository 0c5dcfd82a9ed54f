#pragma once
// The ASIO sound-card library that the BASS ASIO driver is built with. ASIO
// drivers exist only on Windows: here the library is present but finds no
// driver. Its version query answers 0 and every other call fails with the
// error code 3 (no free or valid driver), which the error query reports.
#include "base/types.h"

struct BASS_ASIO_INFO {
    C_PCHAR name = nullptr;
    UINT32 version = 0;
    UINT32 inputs = 0;
    UINT32 outputs = 0;
    UINT32 bufmin = 0;
    UINT32 bufmax = 0;
    UINT32 bufpref = 0;
    INT32 bufgran = 0;
    UINT32 initflags = 0;
};

struct BASS_ASIO_DEVICEINFO {
    C_PCHAR name = nullptr;
    C_PCHAR driver = nullptr;
};

struct BASS_ASIO_CHANNELINFO {
    UINT32 group = 0;
    UINT32 format = 0;
    char name[32] = {0};
};

// The channel callback: (input, channel, buffer, length, user) -> bytes.
typedef UINT32 (*ASIOPROC)(INT32 input, UINT32 channel, void* buffer, UINT32 length, void* user);

UINT32 BASS_ASIO_GetVersion();
INT32 BASS_ASIO_ErrorGetCode();
INT32 BASS_ASIO_GetDeviceInfo(UINT32 device, BASS_ASIO_DEVICEINFO* info);
INT32 BASS_ASIO_Init(INT32 device, UINT32 flags);
INT32 BASS_ASIO_Free();
INT32 BASS_ASIO_GetInfo(BASS_ASIO_INFO* info);
INT32 BASS_ASIO_ControlPanel();
INT32 BASS_ASIO_Start(UINT32 buffer_length, UINT32 threads);
INT32 BASS_ASIO_Stop();
INT32 BASS_ASIO_SetRate(double rate);
double BASS_ASIO_GetRate();
INT32 BASS_ASIO_GetLatency(INT32 input);
INT32 BASS_ASIO_ChannelGetInfo(INT32 input, UINT32 channel, BASS_ASIO_CHANNELINFO* info);
INT32 BASS_ASIO_ChannelReset(INT32 input, INT32 channel, UINT32 flags);
INT32 BASS_ASIO_ChannelEnable(INT32 input, UINT32 channel, ASIOPROC proc, void* user);
INT32 BASS_ASIO_ChannelJoin(INT32 input, UINT32 channel, INT32 channel2);
INT32 BASS_ASIO_ChannelSetFormat(INT32 input, UINT32 channel, UINT32 format);
INT32 BASS_ASIO_ChannelSetRate(INT32 input, UINT32 channel, double rate);
double BASS_ASIO_ChannelGetRate(INT32 input, UINT32 channel);
