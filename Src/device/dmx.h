#pragma once
// c_dmx: a DMX interface on a serial port speaking short ASCII commands.
// Channel values (floats 0..1) go out as "s<digit>v<3 digits>" commands,
// only when changed (channels 1-2 and 3-4 as coarse and fine byte pairs);
// the channel records the interface reports ("N<slot>:<value>*") go into the
// MIDI control table. View thread only.
#include "base/types.h"
#include "object/obj_ui.h"

class c_serial;

class c_dmx : public c_obj_ui {
public:
    explicit c_dmx(c_factory_base* factory = get_factory());
    ~c_dmx() override;
    // Registry name "dmx", label "DMX", extension "dmx".
    static c_factory_base* get_factory();
    void param_bind() override;
    void param_attach() override;
    // Once a frame: opens, triggers, sends and receives as the switches say.
    void update() override;

    // The send pass: the changed channels (all with send_always) of the
    // range control_begin..control_end, clamped to 1..512.
    virtual void send();
    // The receive pass: at most 512 waiting bytes decoded into the MIDI
    // control table; slots outside 1..512 are skipped with a line.
    virtual void receive();
    // Opens com_port and writes the set-up lines; clears `open` when the
    // port stays closed. 0.
    virtual INT32 open();
    virtual void close();

    // One 6-byte command "s" + (slot mod 10) + "v" + 3 digits of value.
    void add_slot_command(INT32 slot, INT32 value);
    // Writes the buffer to the port (nothing when empty) and empties it.
    void flush();

    static constexpr INT32 PARAM_NB = 81;
    static constexpr INT32 CHANNEL_NB = 512;
    static constexpr INT32 BLOCK_NB = 16;

    bool open_wanted = false;  // `open`
    bool port_open = false;
    UINT32 com_port = 0;
    bool receive_on = false, send_on = false, trig_loop = false, trig_sync_ext = false;
    bool send_always = false, verbose_in_low = false, verbose_in = false, verbose_out = false;
    INT32 control_begin = 1;
    INT32 control_end = 0;
    FLOAT32 current[CHANNEL_NB] = {};
    FLOAT32 last_sent[CHANNEL_NB] = {};
    INT32 dst_channel[BLOCK_NB] = {};
    INT32 dst_control[BLOCK_NB] = {};
    char* send_buffer = nullptr;  // 512 bytes
    INT32 send_pos = 0;
    c_serial* serial = nullptr;
};

// "# DMX " + the formatted line in magenta.
void dmx_print(C_PCHAR format, ...) QVK_PRINTF(1, 2);
