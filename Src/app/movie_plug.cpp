// The movie players' hooks, set at start.
#include "app/movie_plug.h"

#include "app/main_start.h"
#include "capture/capture_display.h"
#include "capture/flux_store.h"
#include "files/env/env.h"
#include "net/net.h"
#include "render/frame_pass.h"
#include "sound/snd_master.h"
#include "video/texture/tex_video.h"

namespace {

// The frame end: the pending announcement, if any, as one OSC text on
// destination 0, sent at once.
void film_start_notice()
{
    if (film_start.name.len == 0)
        return;
    if (c_net* net = c_net::instance) {
        net->osc_send_film_on(film_start.name.c_str(), film_start.time);
        net->osc_flush(0);
    }
    film_start.name.clear();
}

// Frames started before a grab of the display shows the window's picture:
// the first is drawn and swapped while the second starts, and the server
// has it by the third.
constexpr INT32 FIRST_FRAME_GRABBED = 3;

}  // namespace

void movie_players_plug()
{
    capture_display_window_shown = [] {
        return __atomic_load_n(&frame_render_index, __ATOMIC_RELAXED) >= FIRST_FRAME_GRABBED;
    };
    tex_video_movie_service.video_list = []() -> c_bind* { return g_video_bind; };
    tex_video_movie_service.sound_volume = [] {
        return snd::c_snd_master::instance != nullptr ? snd::c_snd_master::instance->volume : 1.0f;
    };
    tex_video_movie_service.sound_pan = [] {
        return snd::c_snd_master::instance != nullptr ? snd::c_snd_master::instance->pan : 0.0f;
    };
    render_service.film_start_notice = &film_start_notice;
    qvk_env::env_services.movie_stores_empty = &movie_stores_delete_all;
}
