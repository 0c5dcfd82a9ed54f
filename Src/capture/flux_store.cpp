// The movie-player stores.
#include "capture/flux_store.h"

#include <algorithm>

#include "base/print.h"
#include "video/stream/movie_avi.h"
#include "video/stream/movie_ds.h"
#include "video/stream/movie_ffmpeg.h"
#include "video/stream/movie_img_seq.h"
#include "video/stream/movie_player.h"

// Each store keeps one list of players per bank and owns them. get() looks for a player to reuse
// before it builds one, and release(), release_all() and delete_all() destroy them, so a pointer
// got from a store is valid only until one of these removes it. The reader number picks which of
// the four stores serves a movie.
UINT32 c_flux_store_base::generation = 0;

c_flux_store_base::c_flux_store_base(C_PCHAR release_name) : _release_name(release_name)
{
    _banks.resize(BANK_NB);
}

c_movie_player* c_flux_store_base::get(c_tex_video* owner, INT32 bank, c_image_flux_buffer* shared_ring)
{
    if (bank < 0 || bank >= bank_nb()) {
        print_error("%s() bank %d is outside the store (0 .. %d): no player", _release_name, bank, bank_nb() - 1);
        return nullptr;
    }
    std::vector<c_movie_player*>& list = _banks[static_cast<size_t>(bank)];
    // The owner's own player is looked for through the whole list before a free one is considered,
    // so an owner with a player in this bank gets that one again. The shared ring matters only
    // when a player is built.
    for (c_movie_player* p : list)
        if (p->_p_tex_video == owner)
            return p;
    for (c_movie_player* p : list)
        if (p->_p_tex_video == nullptr)
            return p;
    c_movie_player* p = make(shared_ring);
    if (p == nullptr)
        return nullptr;
    // release() uses this to go straight to the right list.
    p->_bank = bank;
    p->set_tex_video(owner);
    list.push_back(p);
    return p;
}

void c_flux_store_base::delete_all()
{
    for (std::vector<c_movie_player*>& list : _banks) {
        for (c_movie_player* p : list)
            delete p;
        list.clear();
    }
    _banks.clear();
    _banks.shrink_to_fit();
    // The counter is shared by all stores, so movie_stores_delete_all() raises it by 4: compare
    // for a change, not for a step of one.
    generation++;
}

bool c_flux_store_base::release(c_tex_video* owner, c_movie_player* player)
{
    if (player == nullptr)
        return false;
    const INT32 bank = player->_bank;
    if (bank < 0 || bank >= bank_nb())
        return false;
    std::vector<c_movie_player*>& list = _banks[static_cast<size_t>(bank)];
    auto at = std::find(list.begin(), list.end(), player);
    if (at == list.end())
        return false;
    // A player that now belongs to another texture is left alive and in its list.
    if (player->_p_tex_video != owner) {
        debug_break("%s() movie player already deleted: skypping delete", _release_name);
        return false;
    }
    list.erase(at);
    delete player;
    return true;
}

void c_flux_store_base::release_all(c_tex_video* owner, c_movie_player*& current)
{
    for (std::vector<c_movie_player*>& list : _banks) {
        // No step in the loop header: erase() already returns the next element, and stepping again
        // would skip one.
        for (auto it = list.begin(); it != list.end();) {
            if ((*it)->_p_tex_video != owner) {
                ++it;
                continue;
            }
            // Cleared before the delete so the caller's pointer does not dangle. Other copies of
            // it are not touched.
            if (*it == current)
                current = nullptr;
            delete *it;
            it = list.erase(it);
        }
    }
}

// A new player type needs its own make() like these, a store object below, a case in
// movie_store_of_reader() and a line in movie_stores_delete_all().
template <>
c_movie_player* c_flux_store_elt<c_movie_ds>::make(c_image_flux_buffer* shared_ring)
{
    return new c_movie_ds(shared_ring);
}

template <>
c_movie_player* c_flux_store_elt<c_movie_avi>::make(c_image_flux_buffer* shared_ring)
{
    return new c_movie_avi(shared_ring);
}

template <>
c_movie_player* c_flux_store_elt<c_movie_ffmpeg>::make(c_image_flux_buffer* shared_ring)
{
    return new c_movie_ffmpeg(shared_ring);
}

template <>
c_movie_player* c_flux_store_elt<c_movie_img_seq>::make(c_image_flux_buffer* shared_ring)
{
    return new c_movie_img_seq(shared_ring);
}

// The text is only the prefix of the store's messages.
c_flux_store_elt<c_movie_ds> movie_store_ds("c_flux_store_elt<class c_movie_ds>::release");
c_flux_store_elt<c_movie_avi> movie_store_avi("c_flux_store_elt<class c_movie_avi>::release");
c_flux_store_elt<c_movie_ffmpeg> movie_store_ffmpeg("c_flux_store_elt<class c_movie_ffmpeg>::release");
c_flux_store_elt<c_movie_img_seq> movie_store_img_seq("c_flux_store_elt<class c_movie_img_seq>::release");

// The result points to a global store and must not be deleted; an unknown reader gives null, which
// the caller has to test.
c_flux_store_base* movie_store_of_reader(INT32 reader)
{
    switch (reader) {
    case c_movie_player::READER_AVIFILE: return &movie_store_avi;
    case c_movie_player::READER_DIRECTSHOW: return &movie_store_ds;
    case c_movie_player::READER_FFMPEG: return &movie_store_ffmpeg;
    case c_movie_player::READER_FILE_SEQUENCE: return &movie_store_img_seq;
    default: return nullptr;
    }
}

void movie_stores_delete_all()
{
    movie_store_ds.delete_all();
    movie_store_avi.delete_all();
    movie_store_ffmpeg.delete_all();
    movie_store_img_seq.delete_all();
}
