#pragma once
// The BASS audio library, bound at run time (libbass.so on the library path)
// when the BASS driver is chosen: its 36 entry points in one process-wide
// binder, the records its calls fill, and the names and texts of its error
// codes.
#include "base/dll_linker.h"
#include "base/types.h"

struct BASS_DEVICEINFO {
    C_PCHAR name = nullptr;
    C_PCHAR driver = nullptr;
    UINT32 flags = 0;  // 1 enabled, 2 default, 4 initialised
};

struct BASS_INFO {
    UINT32 flags = 0;
    UINT32 hwsize = 0;
    UINT32 hwfree = 0;
    UINT32 freesam = 0;
    UINT32 free3d = 0;
    UINT32 minrate = 0;
    UINT32 maxrate = 0;
    INT32 eax = 0;
    UINT32 minbuf = 0;  // ms
    UINT32 dsver = 0;
    UINT32 latency = 0;  // ms
    UINT32 initflags = 0;
    UINT32 speakers = 0;
    UINT32 freq = 0;
};

struct BASS_RECORDINFO {
    UINT32 flags = 0;
    UINT32 formats = 0;
    UINT32 inputs = 0;
    INT32 singlein = 0;
    UINT32 freq = 0;
};

struct BASS_CHANNELINFO {
    UINT32 freq = 0;
    UINT32 chans = 0;
    UINT32 flags = 0;
    UINT32 ctype = 0;
    UINT32 origres = 0;
    UINT32 plugin = 0;
    UINT32 sample = 0;
    C_PCHAR filename = nullptr;
};

typedef INT32 (*BASS_RECORDPROC)(UINT32 handle, const void* buffer, UINT32 length, void* user);
typedef UINT32 (*BASS_STREAMPROC)(UINT32 handle, void* buffer, UINT32 length, void* user);

// The entry points in binding order: name, result, arguments.
#define QVK_BASS_ENTRIES(X)                                                                   \
    X(BASS_GetVersion, UINT32, ())                                                            \
    X(BASS_GetDeviceInfo, INT32, (UINT32 device, BASS_DEVICEINFO * info))                     \
    X(BASS_Init, INT32, (INT32 device, UINT32 freq, UINT32 flags, void* win, const void* guid)) \
    X(BASS_GetInfo, INT32, (BASS_INFO * info))                                                \
    X(BASS_SetConfig, INT32, (UINT32 option, UINT32 value))                                   \
    X(BASS_GetDevice, UINT32, ())                                                             \
    X(BASS_Free, INT32, ())                                                                   \
    X(BASS_ErrorGetCode, INT32, ())                                                           \
    X(BASS_RecordGetDeviceInfo, INT32, (UINT32 device, BASS_DEVICEINFO * info))               \
    X(BASS_RecordInit, INT32, (INT32 device))                                                 \
    X(BASS_RecordSetDevice, INT32, (UINT32 device))                                           \
    X(BASS_RecordGetDevice, UINT32, ())                                                       \
    X(BASS_RecordFree, INT32, ())                                                             \
    X(BASS_RecordGetInfo, INT32, (BASS_RECORDINFO * info))                                    \
    X(BASS_RecordGetInputName, C_PCHAR, (INT32 input))                                        \
    X(BASS_RecordSetInput, INT32, (INT32 input, UINT32 flags, FLOAT32 volume))                \
    X(BASS_RecordGetInput, UINT32, (INT32 input, FLOAT32 * volume))                           \
    X(BASS_RecordStart, UINT32, (UINT32 freq, UINT32 chans, UINT32 flags, BASS_RECORDPROC proc, void* user)) \
    X(BASS_StreamFree, INT32, (UINT32 handle))                                                \
    X(BASS_StreamCreateFile, UINT32, (INT32 mem, const void* file, UINT64 offset, UINT64 length, UINT32 flags)) \
    X(BASS_ChannelBytes2Seconds, double, (UINT32 handle, UINT64 position))                    \
    X(BASS_ChannelGetLength, UINT64, (UINT32 handle, UINT32 mode))                            \
    X(BASS_ChannelGetInfo, INT32, (UINT32 handle, BASS_CHANNELINFO * info))                   \
    X(BASS_ChannelGetAttribute, INT32, (UINT32 handle, UINT32 attribute, FLOAT32 * value))    \
    X(BASS_ChannelSetAttribute, INT32, (UINT32 handle, UINT32 attribute, FLOAT32 value))      \
    X(BASS_ChannelSetPosition, INT32, (UINT32 handle, UINT64 position, UINT32 mode))          \
    X(BASS_ChannelIsActive, UINT32, (UINT32 handle))                                          \
    X(BASS_ChannelStop, INT32, (UINT32 handle))                                               \
    X(BASS_ChannelPause, INT32, (UINT32 handle))                                              \
    X(BASS_ChannelPlay, INT32, (UINT32 handle, INT32 restart))                                \
    X(BASS_ChannelFlags, UINT32, (UINT32 handle, UINT32 flags, UINT32 mask))                  \
    X(BASS_ChannelGetData, UINT32, (UINT32 handle, void* buffer, UINT32 length))              \
    X(BASS_ChannelSeconds2Bytes, UINT64, (UINT32 handle, double seconds))                     \
    X(BASS_ChannelGetPosition, UINT64, (UINT32 handle, UINT32 mode))                          \
    X(BASS_GetConfig, UINT32, (UINT32 option))                                                \
    X(BASS_StreamCreate, UINT32, (UINT32 freq, UINT32 chans, UINT32 flags, BASS_STREAMPROC proc, void* user))

class c_dll_bass : public c_dll_loader {
public:
    static constexpr INT32 ENTRY_NB = 36;
    explicit c_dll_bass(C_PCHAR file = "libbass.so") : c_dll_loader(file) {}
    // Fetches (load) or clears the 36 entry points; "bass" in the lines.
    bool resolve(bool load) override;

#define QVK_BASS_MEMBER(fn, result, args) result(*fn) args = nullptr;
    QVK_BASS_ENTRIES(QVK_BASS_MEMBER)
#undef QVK_BASS_MEMBER
};

// The process-wide binder. It lives until the process ends (the list of
// opened libraries that its destructor would leave may be gone by then).
extern c_dll_bass& dll_bass;

// Name and text of a BASS (or BASS ASIO) error code; "UNKNOWN" for codes
// outside the table.
C_PCHAR bass_error_name(INT32 code);
C_PCHAR bass_error_text(INT32 code);
