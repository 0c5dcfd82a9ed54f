// The touch-library binders (touch_libs.h): their entry-name tables, resolve
// and the process-wide instances. One thread at a time.
#include "bdd/hardware/touch_libs.h"

// Supplies both binders with their entry names and hands each table to resolve_entries, which
// fills or clears the matching entries array. A name's position is its slot, so the order must
// follow entry_index in the header: GetGestureName is 11 in both.
const C_PCHAR c_dll_pqlabs::entry_names[ENTRY_NB] = {
    "ConnectServer",          "SendRequest",         "SendThreshold",    "SetRawDataResolution",
    "GetServerResolution",    "DisconnectServer",    "SetOnReceivePointFrame", "SetOnReceiveGesture",
    "SetOnServerBreak",       "SetOnReceiveError",   "SetOnGetDeviceInfo",     "GetGestureName",
};

// Same rule with its own enum: TC_GetForceFrame is slot 7 in both.
const C_PCHAR c_dll_touchco::entry_names[ENTRY_NB] = {
    "TC_GetNumDevices", "TC_OpenByIndex", "TC_InitForceFrame", "TC_InitContactFrame",
    "TC_GetSensorInfo", "TC_SetOption",   "TC_Close",          "TC_GetForceFrame",
};

bool c_dll_pqlabs::resolve(bool load)
{
    return resolve_entries(load, "PQMTClient", entry_names, entries, ENTRY_NB);
}

bool c_dll_touchco::resolve(bool load)
{
    return resolve_entries(load, "touchco", entry_names, entries, ENTRY_NB);
}

c_dll_pqlabs dll_pqlabs;
c_dll_touchco dll_touchco;
