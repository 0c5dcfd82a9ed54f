// The movie side of the video texture: the player of the video list item,
// its transport and read-outs, the film-start announcement and the release
// of players. View thread only.
#include <cmath>
#include <cstring>

#include "base/print.h"
#include "capture/flux_store.h"
#include "gol/core/frame_counter.h"
#include "object/bind.h"
#include "video/stream/image_flux_buffer.h"
#include "video/stream/movie_ds.h"
#include "video/stream/movie_player.h"
#include "video/tex_video_master.h"
#include "video/texture/tex_video.h"

// update_movie_player is the main pass: it takes the list item's name, picks a store by reader
// kind, gets a player from it, opens it when due, applies sound and speed, runs
// movie_player_controls and then publishes the read-outs. The stores own the players; movie_player
// and flux[0] merely point at one. Such a pointer goes stale when a store is emptied, so it is
// fetched through current_movie_player, which compares generations before anyone touches it.
// free_movie_player lets go of a player, and movie_release hands it back to its store.
tex_video_movie_services tex_video_movie_service;
film_start_notice_rec film_start;

namespace {

// Null both when no service is installed and when the service has no list, so callers have one
// case to test.
c_bind* video_list()
{
    return tex_video_movie_service.video_list != nullptr ? tex_video_movie_service.video_list() : nullptr;
}

// The stores in their release order.
c_flux_store_base* const stores_in_order[] = {&movie_store_ds, &movie_store_avi, &movie_store_ffmpeg,
                                              &movie_store_img_seq};

}  // namespace

// Out of range numbers are clamped: with 3 items, -1 gives item 0 and 7 gives item 2. The text
// belongs to the list, so it holds only as long as that item is unchanged.
C_PCHAR video_list_get_name(INT32 n)
{
    c_bind* list = video_list();
    if (list == nullptr || list->items.empty())
        return "";
    const INT32 last = static_cast<INT32>(list->items.size()) - 1;
    if (n < 0)
        n = 0;
    if (n > last)
        n = last;
    return list->items[static_cast<size_t>(n)].c_str();
}

// Compares the old pointer but never follows it, since its object may be gone. Slot 0 is cleared
// along with it, or the next move would read a dead stream.
c_movie_player* c_tex_video::current_movie_player()
{
    if (movie_player != nullptr && movie_player_generation != c_flux_store_base::generation) {
        // Its store was emptied: the player is gone, and not touched.
        if (flux[0] == movie_player)
            flux[0] = nullptr;
        movie_player = nullptr;
    }
    return movie_player;
}

void c_tex_video::update_movie_player()
{
    if (video_list() == nullptr)
        return;
    C_PCHAR item = video_list_get_name(video_src);
    // Compared before video_name takes the new text; the result is needed again below, where an
    // open player is kept only if the name stayed the same.
    const bool name_changed = std::strcmp(item, video_name.c_str()) != 0;
    if (name_changed) {
        video_name.set(item);
        short_name.set(c_movie_player::name_after_folder(video_name.c_str()));
    }
    if (media_info_trig) {
        media_info_get(video_name.c_str());
        media_info_trig = false;
    }
    if (image_flux_unique && own_ring == nullptr) {
        own_ring = new c_image_flux_buffer();
        own_ring->_owner = this;
    }
    // The reader found from the file name wins; video_lib is the fallback for names it doesn't
    // know.
    INT32 kind = c_movie_player::reader_from_file_name(video_name.c_str());
    if (kind == c_movie_player::READER_UNKNOWN)
        kind = video_lib;
    c_movie_player* player = nullptr;
    if (c_flux_store_base* store = movie_store_of_reader(kind))
        player = store->get(this, video_src, image_flux_unique ? own_ring : nullptr);
    else
        print_error("Unknown video type %d in %s", kind, "c_tex_video::update_movie_player");
    if (player == nullptr) {
        free_movie_player(false);
        return;
    }
    bool format_changed = false;
    // Only noted here; the reopen comes later, together with a change of sound, so that both cost
    // one reopen.
    if (player->_opened && player->_desired_format != video_desired_format) {
        player->_desired_format = video_desired_format;
        format_changed = true;
    }
    // Going through current_movie_player matters: a new player could sit at the address of a
    // deleted one, and the generation test still makes it count as another.
    if (player != current_movie_player()) {
        free_movie_player(false);
        // Another player (another kind or item) opens the name afresh.
        movie_open_failure.reset();
        movie_player = player;
        movie_player_generation = c_flux_store_base::generation;
    }
    flux[0] = player;
    bind_flux(player, video_desired_format);
    image_flux_nb = 1;
    if (auto* ds = dynamic_cast<c_movie_ds*>(player)) {
        const c_tex_video_master* master = c_tex_video_master::instance;
        ds->set_graph_options(direct_show_lav, direct_show_ffdshow, direct_show_renderfile,
                              sound_active && (master == nullptr || master->audio_allow));
    }

    if (!name_changed && player->_opened)
        video_usable = true;
    else if (std::strcmp(player->_path_opened.c_str(), video_name.c_str()) != 0 || retry_open) {
        const FLOAT64 now = program_seconds_since_start();
        // A name that failed is held back by movie_open_failure, while retry_open forces a try
        // once a second: after one at 10.0, a call at 10.4 waits and one at 11.0 opens. A clock
        // that went backwards counts as due, or the wait could last very long.
        const bool due = movie_open_failure.should_try(video_name.c_str()) ||
                         (retry_open && (now - movie_open_tried_at >= 1.0 || now < movie_open_tried_at));
        if (due) {
            movie_open_tried_at = now;
            video_usable = player->open(video_name.c_str()) || player->_opened;
            if (video_usable)
                movie_open_failure.reset();
            else
                movie_open_failure.failed(video_name.c_str());
        } else {
            video_usable = player->_opened;
        }
    } else
        video_usable = player->_opened;
    video_lib_used = player->get_video_lib();
    if (!video_usable) {
        duration = 0.0f;
        return;
    }

    duration = player->_duration;
    const c_tex_video_master* master = c_tex_video_master::instance;
    const bool sound_wanted = sound_active && (master == nullptr || master->audio_allow);
    // Sound and pixel format are applied by reopening the player, so it is done only when one of
    // them changed.
    if (sound_wanted != player->_sound || format_changed) {
        player->_sound = sound_wanted;
        player->reopen();
    }

    const tex_video_movie_services& s = tex_video_movie_service;
    const FLOAT32 v = volume * (s.sound_volume != nullptr ? s.sound_volume() : 1.0f);
    // last_volume moves only when the player accepted the value, so a refused volume is offered
    // again at the next pass.
    if (std::fabs(v - last_volume) > 0.00001f && player->set_volume(v))
        last_volume = v;
    FLOAT32 p = pan + (s.sound_pan != nullptr ? s.sound_pan() : 0.0f);
    // Held to -1..1 after the sum: a pan of 0.8 with a global 0.5 gives 1.
    p = p < -1.0f ? -1.0f : (p > 1.0f ? 1.0f : p);
    if (player->set_balance(p))
        last_pan = p;
    time_factor_used = player->set_time_factor(time_factor_asked);
    source_format = player->_format_src.load();

    movie_player_controls(player);
    if (player->_play_failed) {
        // Its decoder failed while it played: not opened again until the
        // file changes (or another name, or "retry_open").
        player->_play_failed = false;
        movie_open_failure.failed(video_name.c_str());
        video_usable = false;
        duration = 0.0f;
        playing = false;
        return;
    }

    playing = player->_playing;
    // Must follow movie_player_controls, which compares with the previous item to know that a
    // frame has to be shown again.
    last_video_src = video_src;
    fps = player->_fps;
    const INT32 index = player->_buffer != nullptr ? player->_buffer->image_index() : -1;
    if (index != image_index) {
        // Raised when the index differs from the last one seen, and not lowered here. A player
        // without a buffer has index -1.
        flux_new[0] = true;
        image_index = index;
    }
}

// Order counts: seeks come first, then run or pause, then update, and only then are the position
// and frame index read, so they reflect this pass.
void c_tex_video::movie_player_controls(c_movie_player* player)
{
    player->_fps = file_flux_fps;
    player->_loop = loop;
    if (!player->_push_frames && time_reset)
        player->set_position(0.0f);

    // An asked time wins over a restart that arrives with it, and the restart is dropped. Each
    // request acts once.
    if (time_asked_trig || restart_trig) {
        restart_trig = false;
        if (!time_asked_trig) {
            player->set_position(0.0f);
        } else {
            time_asked_trig = false;
            const FLOAT32 d = player->_duration;
            FLOAT32 t = time_asked;
            if (d <= 0.0f) {
                t = 0.0f;
            } else {
                if (t < 0.0f) {
                    // With loop and a duration of 10, -3 adds one turn and gives 7, while without
                    // loop it becomes 0.
                    if (loop)
                        t += d * std::ceil(-t / d);
                    else
                        t = 0.0f;
                }
                if (t > d) {
                    // With the same duration, 23 takes off ceil(13 / 10) = 2 turns and gives 3.
                    // Exactly 10 is left alone, as the test is strict.
                    if (loop)
                        t -= d * std::ceil((t - d) / d);
                    else
                        t = d;
                }
            }
            time_asked = t;
            player->set_position(t);
        }
    }

    if (play)
        player->run();
    else
        player->pause();
    player->update();
    time_movie = player->get_position();
    const INT32 n = player->get_frame_index();

    // A start is announced when this texture was not updated in the previous frame, or while it
    // plays at frame 0, which covers a loop coming round.
    if (net_send_start && (previous_update_frame != frame_render_index - 1 || (play && n == 0))) {
        film_start.name.set(player->_name.c_str());
        film_start.time = time_movie;
    }
    // A player that does not push its frames is asked for one only when the index or the item
    // changed, which avoids decoding the same picture again.
    if (!player->_push_frames && (n != last_frame_asked || video_src != last_video_src)) {
        player->show_frame(n);
        last_frame_asked = n;
    }
}

// Without force the player is paused, and closed or released only as the direct_show options say;
// with force it is stopped, closed and released. One that isn't open is just forgotten.
void c_tex_video::free_movie_player(bool force)
{
    c_movie_player* p = current_movie_player();
    if (p == nullptr)
        return;
    bool close = false;
    if (p->_opened) {
        // A player that belongs to another texture is neither stopped nor closed here, only
        // forgotten.
        if (p->_p_tex_video != this) {
            debug_break("_movie_player probaly erased already: skipping free_movie_player()");
        } else if (force) {
            p->stop();
            close = true;
        } else {
            if (direct_show_restart_unused)
                p->set_position(0.0f);
            p->pause();
            close = direct_show_close_unused;
        }
    }
    // Forgotten in every case; slot 0 shows it no longer.
    movie_player = nullptr;
    if (flux[0] == p)
        flux[0] = nullptr;
    if (close) {
        p->stop_and_close();
        if (force || (direct_show_free_unused && last_video_src >= 0))
            movie_release(p);
    }
}

void c_tex_video::movie_release(c_movie_player* player)
{
    if (player == nullptr)
        return;
    const INT32 kind = player->get_video_lib();
    c_flux_store_base* store = movie_store_of_reader(kind);
    if (store == nullptr) {
        ::print_error("Unknown video type %d in %s", kind, "movie_release");
        return;
    }
    // Both are worked out before the release, after which the player may no longer exist. The
    // pointers are cleared only if the store did release it.
    const bool was_current = player == movie_player;
    const bool in_slot = player == flux[0];
    if (store->release(this, player)) {
        if (was_current)
            movie_player = nullptr;
        if (in_slot)
            flux[0] = nullptr;
    }
}

void c_tex_video::movie_release_all()
{
    // Called for its effect: a stale pointer is dropped before the stores are given it.
    current_movie_player();
    for (c_flux_store_base* store : stores_in_order) {
        c_movie_player* before = movie_player;
        store->release_all(this, movie_player);
        // The store clears movie_player when it released that player; slot 0 is then cleared to
        // match.
        if (before != nullptr && movie_player == nullptr && flux[0] == before)
            flux[0] = nullptr;
    }
}
