#pragma once
// The run-time binders of the two touch-frame vendor libraries: the PQLabs
// multi-touch client ("PQMTClient") and the TouchCo sensor library
// ("touchco"). Each binder looks its entry points up by name when it is
// loaded and clears them when it is unloaded. The libraries have no build
// for this system; the file is looked up by its shared-library name on the
// system's library path only. One thread at a time (the view thread).
#include "base/dll_linker.h"

class c_dll_pqlabs : public c_dll_loader {
public:
    enum entry_index {
        ConnectServer, SendRequest, SendThreshold, SetRawDataResolution, GetServerResolution, DisconnectServer,
        SetOnReceivePointFrame, SetOnReceiveGesture, SetOnServerBreak, SetOnReceiveError, SetOnGetDeviceInfo,
        GetGestureName, ENTRY_NB
    };
    static const C_PCHAR entry_names[ENTRY_NB];

    // file: the library file opened by load ("libPQMTClient.so" unless a
    // test names another).
    explicit c_dll_pqlabs(C_PCHAR file = "libPQMTClient.so") : c_dll_loader(file) {}
    // Binds (load) or clears the twelve entries; see resolve_entries.
    bool resolve(bool load) override;

    void* entries[ENTRY_NB] = {};
};

class c_dll_touchco : public c_dll_loader {
public:
    enum entry_index {
        TC_GetNumDevices, TC_OpenByIndex, TC_InitForceFrame, TC_InitContactFrame, TC_GetSensorInfo, TC_SetOption,
        TC_Close, TC_GetForceFrame, ENTRY_NB
    };
    static const C_PCHAR entry_names[ENTRY_NB];

    explicit c_dll_touchco(C_PCHAR file = "libtouchco.so") : c_dll_loader(file) {}
    bool resolve(bool load) override;

    void* entries[ENTRY_NB] = {};
};

// The process-wide binders; released at exit.
extern c_dll_pqlabs dll_pqlabs;
extern c_dll_touchco dll_touchco;
