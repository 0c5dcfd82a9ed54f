// The abstract sound driver: its factory, its device, input, player and
// analysis-object lists, and the sound log prints.
#include "sound/sound.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>

#include "base/print.h"
#include "object/factory.h"
#include "object/param.h"
#include "sound/snd_input.h"
#include "sound/snd_master.h"
#include "sound/sound_input.h"
#include "sound/sound_log.h"
#include "sound/sound_player.h"

// ---------------------------------------------------------------- the log

namespace {

// Capture threads print too: the driver in use is read as one word.
INT32 lib_in_use()
{
    // Prints come from capture threads while the view thread may set or clear the instance, so the
    // pointer is loaded once, atomically, and only the local copy is tested and followed.
    snd::c_snd_master* m =
        std::atomic_ref<snd::c_snd_master*>(snd::c_snd_master::instance).load(std::memory_order_acquire);
    // Relaxed order is enough here: the number only picks a prefix, and no other data is read on
    // the strength of it.
    const INT32 k = m ? std::atomic_ref<INT32>(m->lib_used).load(std::memory_order_relaxed) : 0;
    // The result indexes the two four-entry prefix tables below, so a value outside 0 to 3 falls
    // back to 0, the plain SOUND prefix, instead of reading past them.
    return k >= 0 && k <= 3 ? k : 0;
}

}  // namespace

void sound_print_info(C_PCHAR format, ...)
{
    // Indexed by lib_in_use(): 0 without a master, 1 DirectSound, 2 BASS, 3 BASS ASIO. A new
    // driver number needs an entry here, one in the error table, and a wider range check in
    // lib_in_use().
    static const C_PCHAR prefixes[4] = {"# SOUND ", "# DIRECT SOUND ", "# BASS ", "# BASS ASIO "};
    va_list args;
    va_start(args, format);
    print_prefixed_magenta_v(prefixes[lib_in_use()], format, args);
    va_end(args);
}

void sound_print_error(C_PCHAR format, ...)
{
    // Same order as the table in sound_print_info(), so one driver number gives matching info and
    // error prefixes.
    static const C_PCHAR prefixes[4] = {" SOUND ", " DIRECT SOUND ", " BASS ", " BASS ASIO "};
    va_list args;
    va_start(args, format);
    print_error_v(prefixes[lib_in_use()], format, args);
    va_end(args);
}

// ---------------------------------------------------------------- c_sound

const char* const sound_rate_names[7] = {"11025 Hz", "22050 Hz", "44.1 kHz", "48 kHz", "96 kHz", "192 kHz", "Unknown"};
const char* const sound_bits_names[6] = {"8 bits", "16 bits", "24 bits", "32 bits", "32 bits fp", "Unknown"};

c_factory_base* c_sound::get_factory()
{
    // Built on the first call, which also makes the parent factory exist before this one refers to
    // it, whatever order the program's static objects start in.
    static c_factory_abstract<c_sound> factory("sound", c_obj_ui::get_factory(), "Sound Settings", nullptr,
                                                nullptr);
    return &factory;
}

c_sound::c_sound(c_factory_base* factory) : c_obj_ui(factory) {}

c_sound::~c_sound()
{
    // By now the derived part is gone, so an override of release() can't run from here. A driver
    // with more to let go, such as BASS ASIO, has to do it in its own destructor.
    c_sound::release();
    // The analysis objects stay in the tree; they no longer have a driver.
    for (c_snd_input* s : snd_inputs)
        if (s && s->driver == this)
            s->driver = nullptr;
}

void c_sound::bind_common_rows()
{
    // A table that is missing or too short is left wholly unbound, since the loop below writes 14
    // rows without further checks.
    if (_params.data == nullptr || _params.nb < 14)
        return;
    // The order must follow the parameter table row by row; the two nulls stand at rows 2 and 8,
    // the group headings, which hold no value. Swapping two entries would silently tie a row to
    // the wrong field.
    void* const values[14] = {&_active,        &channel_nb_asked, nullptr,        &in_device,  &in_device_nb,
                              &in_channel_nb,  &in_sample_rate,   &in_bits,       nullptr,     &out_device,
                              &out_device_nb,  &out_channel_nb,   &out_sample_rate, &out_bits};
    for (INT32 i = 0; i < 14; i++)
        _params.get_param(i)->value = values[i];
}

c_sound_player* c_sound::create_player_new()
{
    // A driver without playback, such as BASS ASIO, inherits this, so callers must expect null;
    // release_player() accepts it.
    print_error("%s() unimplemented for class %s", "c_sound::create_player_new", get_class_name());
    return nullptr;
}

void c_sound::refresh()
{
    activate();
}

void c_sound::release()
{
    release_inputs();
    release_players();
}

INT32 c_sound::enumerate_device_out()
{
    debug_break("%s() unimplemented, Should not be called, subclass should define it", "c_sound::enumerate_device_out");
    return 0;
}

INT32 c_sound::enumerate_device_in()
{
    debug_break("%s() unimplemented, Should not be called, subclass should define it", "c_sound::enumerate_device_in");
    return 0;
}

void c_sound::activate()
{
    // Raised on every call, even when the enumerations find the same devices or none.
    activation_count++;
    out_device_nb = enumerate_device_out();
    in_device_nb = enumerate_device_in();
}

bool c_sound::open_control_panel()
{
    debug_break("%s() unimplemented, Should not be there", "c_sound::open_control_panel");
    return false;
}

void c_sound::init_output(INT32) {}

void c_sound::update()
{
    // Runs first, so that the loop below works on a list already rebuilt. The loop goes by index
    // and reads the size again each turn, so it holds no iterator that a change to the list during
    // an update() could invalidate.
    update_snd_inputs();
    for (size_t i = 0; i < snd_inputs.size(); i++)
        if (snd_inputs[i])
            snd_inputs[i]->update();
}

void c_sound::delete_snd_inputs()
{
    // The list is emptied by the swap before anything is closed, so code reached from close() or a
    // destructor sees no object that is about to go. The local links still read null for one
    // deleted along the way.
    std::vector<c_obj_link<c_snd_input>> list;
    list.swap(snd_inputs);
    for (c_snd_input* s : list) {
        if (s == nullptr)
            continue;
        s->close();
        delete s;
    }
}

void c_sound::update_snd_inputs()
{
    // One deleted elsewhere (the tree's teardown, a script) is made again.
    std::erase_if(snd_inputs, [](const c_obj_link<c_snd_input>& s) { return s == nullptr; });
    // The usual case, met on each update. With none or with two or more, all are dropped and one
    // is made: two objects become zero, then one.
    if (snd_inputs.size() == 1)
        return;
    delete_snd_inputs();
    // If the factory gives nothing the list stays empty, and the next update tries again.
    c_obj_ui* made = c_snd_input::get_factory()->create_obj();
    if (made == nullptr)
        return;
    c_snd_input* s = static_cast<c_snd_input*>(made);
    // Under the trackers node, where the sound master is.
    snd::c_snd_master* master = snd::c_snd_master::instance;
    if (master && master->_root)
        s->set_root(master->_root);
    hold(s);
    // Copied when the object is made; while that object lives, this function returns early and
    // doesn't pass on a later change.
    s->channel_nb = channel_nb_asked;
    snd_inputs.push_back(s);
}

c_snd_input* c_sound::get_by_channel(INT32 channel)
{
    if (snd_inputs.empty())
        return nullptr;
    if (channel < 1) {
        debug_break("%s() channel should be at least 1", "c_sound::get_by_channel");
        return snd_inputs.front();
    }
    // Sums channel counts until the wanted number is covered. With objects of 2 and 4 channels,
    // channel 3 passes the first (2 is below 3) and stops at the second (6).
    INT32 sum = 0;
    for (c_snd_input* s : snd_inputs) {
        if (s == nullptr)
            continue;
        sum += s->channels;
        if (sum >= channel)
            return s;
    }
    // The number is beyond the total. If the last link reads null the first is returned, which may
    // be null too.
    return snd_inputs.back() ? snd_inputs.back() : snd_inputs.front();
}

bool c_sound::release_player(c_sound_player* player)
{
    if (player == nullptr)
        return true;
    // Stopped while still listed, then unlisted, then deleted. The pointer isn't looked up first:
    // one that is not in the list is still deleted, so it must be a live player this caller may
    // give up.
    player->stop();
    players.remove(player);
    delete player;
    return true;
}

void c_sound::release_inputs()
{
    // Takes the front entry until none is left. remove() drops every entry equal to it, a null one
    // included, so each turn shortens the list and the loop ends.
    while (!inputs.empty()) {
        c_sound_input* in = inputs.front();
        if (in)
            in->disable();
        inputs.remove(in);
        snd::c_snd_master* master = snd::c_snd_master::instance;
        if (master && master->input == in)
            master->input = nullptr;
        // No analysis object keeps the deleted input.
        for (c_snd_input* s : snd_inputs)
            if (s && s->input == in) {
                // Both fields are cleared together, so that the object doesn't count as opened
                // with no input behind it.
                s->input = nullptr;
                s->opened = 0;
            }
        delete in;
    }
}

void c_sound::release_players()
{
    // Same pattern as release_inputs(): each turn removes at least the front entry, and a null
    // entry is unlisted without a stop.
    while (!players.empty()) {
        c_sound_player* p = players.front();
        if (p)
            p->stop();
        players.remove(p);
        delete p;
    }
}
