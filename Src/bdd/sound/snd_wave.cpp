// The sound wave module (snd_wave.h): its factory and table, the player it
// makes and releases, and its per-frame step. View thread only; the factory
// and the table are built before main.
#include "bdd/sound/snd_wave.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "base/print.h"
#include "base/print_repeat.h"
#include "bdd/bdd_rows.h"
#include "object/factory.h"
#include "sound/snd_master.h"
#include "sound/sound.h"
#include "sound/sound_player.h"

namespace {

using namespace bdd_rows;

// Plays one sound file through a player obtained from the sound driver of the master. Each update
// makes the player if needed, opens the file when wave_filename differs from loaded_name, sends
// changed settings, then carries out play, jump and the triggers, and reads the state back into
// the parameters. Changing the file through load_do_after or set_wave_file only drops the player;
// the next update does the rest. The driver keeps the player in its list, while the player's
// holder points back at this module's player field so that either side can go first.
const char* const status_names[] = {"Stopped", "Playing", "Paused", "Playing and looping", "Error", "Unknown",
                                    nullptr};
// Must stay the index of "Error" in status_names; update also stores the player's own state
// numbers in status, so that order is fixed too.
constexpr INT32 STATUS_ERROR = 4;  // "Error" above

// Each row: storage, type, name, default, inactive, min, max, labels, flags.
#define WAVE_ROWS(ROW) \
    ROW(&device_index, Int32, "device_index", 1, 0, 0, I_MAX, nullptr, 0) \
    ROW(&status, Symbolic, "status", 1, 0, 0, 5, status_names, LOCKED) \
    ROW(&play, Bool, "play", 1, 0, 0, 1, nullptr, 0) \
    ROW(&trig_start, Bool, "trig_start", 1, 0, 0, 1, nullptr, 0) \
    ROW(&trig_restart, Bool, "trig_restart", 1, 0, 0, 1, nullptr, 0) \
    ROW(&trig_stop, Bool, "trig_stop", 1, 0, 0, 1, nullptr, 0) \
    ROW(&loop, Bool, "loop", 1, 0, 0, 1, nullptr, 0) \
    ROW(&volume, Fp32, "volume", 0, 1, 0, 1, nullptr, 0) \
    ROW(&pan, Fp32, "pan", 1, 0.5f, 0, 1, nullptr, 0) \
    ROW(&freq, Fp32, "freq", 0.8f, 1, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&position, Int32, "position", 1, 0, 0, 32, nullptr, 0) \
    ROW(&duration, Fp32, "duration", 0, 0, -F_MAX, F_MAX, nullptr, LOCKED) \
    ROW(&time, Fp32, "time", 1, 0.8f, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&jump_to, Fp32, "jump_to", 1, 0, -F_MAX, F_MAX, nullptr, 0) \
    ROW(&wave_filename, File_name, "wave_filename", 43, 0, 0, 0, nullptr, 0) \
    ROW(nullptr, Group_closed, "Info...", 3, 0, 0, 0, nullptr, KEPT) \
    ROW(&sample_rate, Symbolic, "sample_rate", 1, 0, 0, 6, sound_rate_names, LOCKED) \
    ROW(&sample_bits, Symbolic, "sample_bits", 1, 0, 0, 5, sound_bits_names, LOCKED) \
    ROW(&channel_nb, Int32, "channel_nb", 0, 0, I_MIN, I_MAX, nullptr, LOCKED)

// Leaves out the storage, which param_attach takes from the same list, so definitions and pointers
// share one order.
#define WAVE_ROW_DEF(storage, type, name, def, ina, min, max, labels, flags) \
    {param_type::type | (flags), name, def, ina, min, max, nullptr, labels},
const c_param_def params[] = {WAVE_ROWS(WAVE_ROW_DEF)};
static_assert(std::size(params) == c_bdd_snd_wave::PARAM_NB, "one row per parameter");

c_factory_base* const factory_at_start = c_bdd_snd_wave::get_factory();

// A string without text counts as empty, so strcmp never receives null.
bool same_text(const o_str& a, const o_str& b)
{
    return std::strcmp(a.c_str() ? a.c_str() : "", b.c_str() ? b.c_str() : "") == 0;
}

// The name relative to the default folder; without a default folder a name
// from the root stays whole.
o_str relative_name(C_PCHAR name)
{
    if (name == nullptr || name[0] == 0)
        return o_str("");
    o_str relative;
    relative.set_fname_relative_to_default(name);
    // Detects a name that only lost its leading slash: "/a.wav" that came back as "a.wav" is
    // returned whole, since update would otherwise look for it in the default folder.
    if (name[0] == '/' && std::strcmp(relative.c_str() ? relative.c_str() : "", name + 1) == 0)
        return o_str(name);
    return relative;
}

void tell_repeats(C_PCHAR site, C_PCHAR text, INT32 repeats)
{
    ::print_error("%s (repeated %d times)", c_print_repeat::named(site, text), repeats);
}

}  // namespace

c_print_repeat& snd_wave_error_repeat()
{
    static c_print_repeat rule;
    return rule;
}

c_factory_base* c_bdd_snd_wave::get_factory()
{
    static c_factory<c_bdd_snd_wave> factory("bdd_snd_wave", c_bdd::get_factory(), "Sound Wave", "bdd_snd_wave",
                                             "sub_menu=\"Sound\";");
    return &factory;
}

c_bdd_snd_wave::c_bdd_snd_wave(c_factory_base* factory) : c_bdd(factory)
{
    (void)factory_at_start;
    param_init_with(params, PARAM_NB);
}

c_bdd_snd_wave::~c_bdd_snd_wave()
{
    // Also clears the player's holder, which would otherwise point into a destroyed module.
    dealloc();
}

void c_bdd_snd_wave::param_attach()
{
    if (_params.data == nullptr)
        return;
    void* const values[] = {WAVE_ROWS(BDD_ROW_VALUE)};
    bdd_rows::bind(this, values, PARAM_NB);
}

void c_bdd_snd_wave::param_init_done()
{
    // 5 is "Unknown" in status_names, shown until update has a state or an error to report.
    status = 5;
    duration = 0;
    sample_rate = sample_bits = channel_nb = 0;
    player = nullptr;
    info_valid = false;
}

void c_bdd_snd_wave::dealloc()
{
    // player_driver is used only while player is set: a driver that is gone has cleared player,
    // but player_driver may still hold its old address.
    if (player) {
        // The driver that made it still holds it (a driver that goes
        // deletes its players, which clears player).
        c_sound_player* p = player;
        // Both links are cut before the release, so nothing done there can reach this module
        // through holder.
        player = nullptr;
        p->holder = nullptr;
        if (player_driver)
            player_driver->release_player(p);
    }
    player = nullptr;
    player_driver = nullptr;
    info_valid = false;
}

INT32 c_bdd_snd_wave::load_do_after(C_PCHAR)
{
    dealloc();
    const o_str name(wave_filename.c_str());
    wave_filename.set(relative_name(name.c_str()).c_str());
    return 0;
}

// A null name becomes an empty one, and update then makes no player. play is left as it was, so a
// wanted playback starts again with the new file.
void c_bdd_snd_wave::set_wave_file(C_PCHAR name)
{
    dealloc();
    wave_filename.set(relative_name(name).c_str());
}

INT32 c_bdd_snd_wave::load_data(C_PCHAR fname)
{
    set_wave_file(fname);
    return 0;
}

bool c_bdd_snd_wave::make_player()
{
    snd::c_snd_master* master = snd::c_snd_master::instance;
    c_sound* driver = master ? master->sound : nullptr;
    c_sound_player* p = driver ? driver->create_player_new() : nullptr;
    // update calls this again each frame while there is no player, hence the repeat rule around
    // the message.
    if (p == nullptr) {
        if (snd_wave_error_repeat().admit("c_bdd_snd_wave::update|no player", tell_repeats))
            ::print_error("c_bdd_snd_wave, could not get sound player");
        return false;
    }
    // device_index is read only here, so a new value takes effect with the next player made.
    p->set_device(device_index);
    driver->players.push_back(p);
    player = p;
    player_driver = driver;
    // A new player has no file open yet: the file opens on it, and a wanted
    // playback goes on there (the old player's end is no end of it).
    loaded_name.set("");
    started = false;
    // Gives the driver the address of the field to clear when it deletes the player.
    p->holder = &player;
    return true;
}

void c_bdd_snd_wave::update()
{
    snd::c_snd_master* master = snd::c_snd_master::instance;
    // These conditions guard making the player and opening the file. A player whose info is
    // already valid is still stepped below.
    if (master && master->_active && wave_filename.len > 0) {
        if (player == nullptr) {
            info_valid = false;
            if (!make_player())
                return;
        }
        if (!same_text(loaded_name, wave_filename)) {
            player->stop();
            // Recorded before the open, so a file that fails is not tried again every frame.
            loaded_name.set(wave_filename.c_str());
            // A relative name is taken from the default folder.
            o_str path;
            if (loaded_name.is_absolute() || o_str_default_folder == nullptr || o_str_default_folder() == nullptr)
                path.set(loaded_name.c_str());
            else
                path.set_fname_absolute(loaded_name.c_str(), o_str_default_folder()->c_str());
            // A file that does not open leaves the module in error until
            // its name changes (the player said which file and why).
            if (player->open(path) < 0) {
                info_valid = false;
                status = STATUS_ERROR;
            }
        }
        if (player->opened) {
            duration = player->length;
            sample_rate = player->rate_index;
            channel_nb = player->channels;
            sample_bits = player->bits_index;
            info_valid = true;
        }
    }
    // Until a file is open nothing is sent to the player, so the triggers and jump_to stay set,
    // and an error status is not overwritten.
    if (!info_valid || player == nullptr)
        return;
    const FLOAT32 master_volume = master ? master->volume : 1.0f;
    const FLOAT32 master_pan = master ? master->pan : 0.0f;
    const FLOAT32 v = master_volume * volume;
    if (v != player->volume)
        player->set_volume(v);
    // The sum can leave the range: 0.6 from the master and 0.7 here make 1.3, sent as 1.
    const FLOAT32 p = std::clamp(master_pan + pan, -1.0f, 1.0f);
    if (p != player->pan)
        player->set_pan(p);
    if (loop != player->loop)
        player->set_loop(loop);
    // speed_set forces the first send even when freq already equals the player's stored speed.
    if (!player->speed_set || freq != player->speed)
        player->set_speed(freq);
    INT32 state = player->get_state();
    status = state;
    // A playback begun here has ended, so play is cleared; otherwise the file would start again
    // below. started is what tells this from a play just switched on, where the state is still 0.
    if (started && state == 0) {
        play = false;
        started = false;
    }
    // 0 means no jump is wanted, and resetting it makes the jump happen once.
    if (jump_to != 0) {
        player->set_position(jump_to);
        jump_to = 0;
    }
    // States 1 and 3 are the playing ones, so a paused player is started again here.
    if (play && state != 1 && state != 3) {
        player->play();
        started = true;
    } else if (!play && (state == 1 || state == 3)) {
        player->stop();
    }
    // Comes after play and before trig_start: it overrides play in the same frame, but a start
    // trigger set together with it wins.
    if (trig_stop) {
        player->stop();
        trig_stop = false;
        play = false;
    }
    if (trig_start) {
        trig_start = false;
        player->play();
        play = true;
        started = true;
    }
    if (trig_restart) {
        trig_restart = false;
        // Stops and rewinds before playing, so the file is heard from its beginning whatever the
        // state was.
        player->stop();
        player->set_position(0);
        player->play();
        started = true;
    }
    // Read again because the commands above may have changed the state since the first read.
    state = player->get_state();
    status = state;
    time = player->get_position();
}
