#pragma once
// The link modules: Art-Net output, a serial port link, mail sending and the
// interactive floor. Here: their classes, factories and parameter tables,
// each row bound to a field of the module. View thread only.
#include <cfloat>
#include <vector>

#include "base/mutex.h"
#include "base/o_str.h"
#include "base/types.h"
#include "bdd/bdd.h"
#include "bdd/bdd_multiple.h"

class c_serial;

// "bdd_artnet" ("ArtNet link", sub menu "Com").
class c_bdd_artnet : public c_bdd {
public:
    explicit c_bdd_artnet(c_factory_base* factory = get_factory());
    // Clears open_state first.
    ~c_bdd_artnet() override;
    static c_factory_base* get_factory();
    void param_bind() override;
    static constexpr INT32 PARAM_NB = 16;

    INT32 net_link = 0;
    bool open_asked = false;
    bool open_state = false;
    bool verbose = false;
    bool test = false;
    INT32 test_universe_begin = 0;
    INT32 test_universe_end = 0;
    INT32 test_led_nb = 0;
    FLOAT32 amplitude = 0;
    FLOAT32 offset = 0;
    FLOAT32 freq_space = 0;
    FLOAT32 freq_time = 0;
    FLOAT32 phase_shift = 0;

    void* link = nullptr;                // the Art-Net link, none yet
    UINT64 packet_nb = 0;                // packets sent
    FLOAT32 last_update_time = FLT_MAX;  // never updated
};

// "bdd_serial" ("Serial link", sub menu "Com").
class c_bdd_serial : public c_bdd {
public:
    explicit c_bdd_serial(c_factory_base* factory = get_factory());
    // Closes the port ("Serial Off" when it was open) and deletes it.
    ~c_bdd_serial() override;
    static c_factory_base* get_factory();
    void param_bind() override;
    static constexpr INT32 PARAM_NB = 38;
    static constexpr INT32 LINE_NB = 8;

    bool network = false;
    INT32 net_link = 0;
    INT32 com_port_baudrate = 0;  // index in the baud rate names
    INT32 com_port_nb = 0;
    bool wait_answer = false;
    INT32 wait_loop_nb_max = 0;
    INT32 sleep_second_micro = 0;     // -1: no sleep
    INT32 sleep_ex_second_milli = 0;  // -1: no sleep
    bool open_asked = false;
    bool open_state = false;
    bool verbose = false;
    bool remove_newline_last = false;
    bool send_newline_at_the_end = false;
    bool send_newline_as_0x0d = false;
    bool send_trig = false;
    o_str send_string;
    o_str received_last;
    o_str received_last_non_empty;
    INT32 received_number_last = 0;
    FLOAT64 received_last_time = 0;
    o_str received;
    bool line_received_split = false;
    INT32 line_received_total = 0;
    INT32 line_received_nb = 0;
    o_str line_received[LINE_NB];
    o_str received_pending;  // what came after the last whole line
    c_serial* port = nullptr;  // owned
};

// One mail of the mail module: its eight texts.
struct mail_record {
    o_str host, username, password, from, to, subject, body, attachment_filename;
};

// "bdd_smtp" ("Smtp", extension "smtp", sub menu "Net"). The password is
// read from a parameter file but never written to one.
class c_bdd_smtp : public c_bdd {
public:
    explicit c_bdd_smtp(c_factory_base* factory = get_factory());
    static c_factory_base* get_factory();
    void param_bind() override;
    static constexpr INT32 PARAM_NB = 18;

    bool send_trig = false;
    bool verbose = false;
    o_str host;
    INT32 port = 0;
    o_str username;
    o_str password;
    INT32 timeout = 0;
    bool explicit_tls = false;
    bool timeout_fix = false;
    o_str from;
    o_str to;
    o_str subject;
    o_str body;
    bool attachment_use = false;
    o_str attachment_filename;

    // Adds a copy of the record to the mails waiting, and the number
    // waiting; both under the list's mutex.
    void mail_push(const mail_record& mail);
    INT32 mail_count();

private:
    qvk::c_mutex mail_mutex;
    std::vector<mail_record> mails;  // guarded by mail_mutex
};

// "bdd_uniview" ("bdd for uniview interactive floor", sub menu "Hardware").
class c_bdd_uniview : public c_bdd_multiple {
public:
    explicit c_bdd_uniview(c_factory_base* factory = get_factory());
    static c_factory_base* get_factory();
    void param_bind() override;
    static constexpr INT32 PARAM_NB = 7;

    bool use_model = false;
    INT32 use_multiple = 0;
    FLOAT32 origin_x = 0;
    FLOAT32 origin_y = 0;
    FLOAT32 origin_z = 0;
    INT32 blk_received = 0;
};

// Makes the four factories, so that the module classes are known from start.
void net_link_modules_plug();
