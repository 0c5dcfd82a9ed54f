#pragma once
// c_ftdi: an FTDI USB chip in asynchronous bit-bang mode: each of its eight
// data pins is an output or an input by a parameter; every frame the outputs
// are written from eight switches and the inputs read into eight others.
// The D2XX calls come from the process-wide "ftd2xx" binding; while it is not
// linked no call is made: the listing is skipped and the open refused with a
// line. View thread only.
#include "base/dll_linker.h"
#include "base/o_str.h"
#include "base/types.h"
#include "object/obj_ui.h"

// The "ftd2xx" binding over the platform's D2XX adapter: eight entry points
// resolved in order, with the loader's messages.
class c_dll_ftdi : public c_dll_linker {
public:
    // Opens the adapter and resolves on first use, one more user after;
    // true when linked.
    bool load();
    // One user less; the last one forgets the entry points and closes it.
    bool unload();
    bool resolve(bool load) override;
    void* entry(INT32 i) const { return (i >= 0 && i < ENTRY_NB) ? procs[i] : nullptr; }

    static constexpr INT32 ENTRY_NB = 8;
    void* procs[ENTRY_NB] = {};
    INT32 ref_count = 0;
    bool loaded_flag = false;  // the result of the device start-up's load
};
c_dll_ftdi& ftdi_library();
// The device start-up's load (always) and the shut-down's release.
void ftdi_library_load();
void ftdi_library_release();

class c_ftdi : public c_obj_ui {
public:
    explicit c_ftdi(c_factory_base* factory = get_factory());
    ~c_ftdi() override;
    // Registry name "ftdi", label "Ftdi By Corvin", extension "ftdi".
    static c_factory_base* get_factory();
    void param_bind() override;
    // Opens or closes as active says, then the direction mask, the read of
    // the inputs and the write of the outputs.
    void update() override;
    // Prints the devices present.
    void enumerate();
    void open();

    static constexpr INT32 PARAM_NB = 27;
    void* handle = nullptr;
    bool opened = false;  // `open`
    UINT8 mask_in_use = 0;
    o_str serial_id_to_open;
    UINT32 pin[8] = {};  // 0 "Out", 1 "In"
    bool out[8] = {};
    bool in[8] = {};
};
