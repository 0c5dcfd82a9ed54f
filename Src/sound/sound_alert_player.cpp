// The alert sounds (sound_alert_player.h): one output device on the default
// device, opened on the first alert, and the players of the alerts started.
// View thread only.
#include "sound/sound_alert_player.h"

#include <cstdlib>
#include <vector>

#include "base/o_str.h"
#include "base/print.h"
#include "files/sound_alert.h"
#include "platform/audio_device.h"
#include "sound/sound.h"
#include "sound/sound_player.h"

namespace {

// View thread only.
struct alert_context {
    audio_output* output = nullptr;         // the default device, once opened
    std::vector<c_sound_player_ds*> players;  // the alerts started, oldest first
};
alert_context g_alert;

// Deletes the players that played out.
void drop_finished()
{
    std::vector<c_sound_player_ds*> kept;
    for (c_sound_player_ds* p : g_alert.players) {
        if (p->get_state() == 1 || p->get_state() == 3)
            kept.push_back(p);
        else
            delete p;
    }
    g_alert.players.swap(kept);
}

}  // namespace

void sound_plug()
{
    // No alert thread outlives the program.
    static const bool at_exit = std::atexit(sound_alert_stop) == 0;
    (void)at_exit;
    sound_alert_play_file = &sound_alert_play;
    sound_alert_stop_all = &sound_alert_stop;
}

void sound_alert_play(C_PCHAR path)
{
    drop_finished();
    if (g_alert.output == nullptr) {
        const INT32 r = audio_output_create(nullptr, &g_alert.output);
        if (r != audio_result::ok) {
            g_alert.output = nullptr;
            ds_print_error(r, "play_sound_alert() DirectSoundCreate()");
            ::print_debug("%s() can't play %s", "play_sound_alert", path ? path : "");
            return;
        }
    }
    c_sound_player_ds* p = new c_sound_player_ds();
    p->device = g_alert.output;
    const o_str name(path ? path : "");
    if (p->open(name) < 0) {
        ::print_debug("%s() can't play %s", "play_sound_alert", name.c_str());
        delete p;
        return;
    }
    p->play();
    g_alert.players.push_back(p);
}

void sound_alert_stop()
{
    for (c_sound_player_ds* p : g_alert.players) {
        p->stop();
        delete p;
    }
    g_alert.players.clear();
    audio_output_release(g_alert.output);
    g_alert.output = nullptr;
}

INT32 sound_alert_playing_nb()
{
    INT32 n = 0;
    for (c_sound_player_ds* p : g_alert.players)
        if (p->get_state() == 1 || p->get_state() == 3)
            n++;
    return n;
}
