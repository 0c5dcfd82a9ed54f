// The parameter-file reader's alert sound (sound_alert.h). View thread only.
#include "files/sound_alert.h"

#include "base/o_str.h"
#include "base/print.h"
#include "files/dir.h"

bool sound_alert = false;
void (*sound_alert_play_file)(C_PCHAR path) = nullptr;
void (*sound_alert_stop_all)() = nullptr;

void play_sound_alert()
{
    if (!sound_alert)
        return;
    o_str name(dir_start);
    if (name.len > 0 && name.c_str()[name.len - 1] != '/')
        name.add_slash();
    name.add("SoundAlert");
    name.add_slash();
    name.add("ParamDontIdentified");
    name.add_ext("wav");
    o_str path;
    path.set_fname_absolute(name.c_str(), c_dir::getcwd());
    if (sound_alert_play_file == nullptr) {
        ::print_debug("%s() no sound output on this system: %s is not played", "play_sound_alert", path.c_str());
        return;
    }
    sound_alert_play_file(path.c_str());
}

void stop_played_sounds()
{
    if (sound_alert_stop_all == nullptr) {
        ::print_debug("%s() no sound output on this system: no sound to stop", "stop_played_sounds");
        return;
    }
    sound_alert_stop_all();
}
