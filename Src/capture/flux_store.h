#pragma once
// The movie-player stores: one process-wide store per player kind, each an
// array of video banks (one per item of the video list), each bank a list
// of players of that kind. A texture that comes back to a bank finds its
// player again, and a player bound to no texture is handed out again before
// a new one is made. A player belongs to its store: the store's delete_all
// or the owner's release delete it. View thread only; no lock.
#include <vector>

#include "base/types.h"

class c_image_flux_buffer;
class c_movie_player;
class c_tex_video;
class c_movie_ds;
class c_movie_avi;
class c_movie_ffmpeg;
class c_movie_img_seq;

class c_flux_store_base {
public:
    static constexpr INT32 BANK_NB = 512;

    explicit c_flux_store_base(C_PCHAR release_name);
    virtual ~c_flux_store_base() = default;
    c_flux_store_base(const c_flux_store_base&) = delete;
    c_flux_store_base& operator=(const c_flux_store_base&) = delete;

    // The player of that bank bound to the owner, else one bound to no
    // texture (handed out as it is), else a new one of the kind, made with
    // the shared ring (null: a ring of its own), its bank set, bound to the
    // owner and appended to the bank. Null for a bank outside the store
    // (with a line) or a kind that makes no player here.
    c_movie_player* get(c_tex_video* owner, INT32 bank, c_image_flux_buffer* shared_ring);
    // Deletes every player of every bank; the store keeps no bank after.
    void delete_all();
    // Takes the player out of its bank and deletes it when it serves the
    // owner; a player that serves another texture is left alone (with its
    // debugger line). True when it was deleted.
    bool release(c_tex_video* owner, c_movie_player* player);
    // Deletes every player bound to the owner; `current` is forgotten when
    // it was one of them.
    void release_all(c_tex_video* owner, c_movie_player*& current);
    // The banks (BANK_NB until delete_all, 0 after).
    INT32 bank_nb() const { return static_cast<INT32>(_banks.size()); }
    const std::vector<c_movie_player*>& bank(INT32 i) const { return _banks[static_cast<size_t>(i)]; }

    // Counts every delete_all of any store, so that an owner can tell that
    // the players it holds are gone without touching them.
    static UINT32 generation;

protected:
    // A new player of the kind, null when the kind makes none.
    virtual c_movie_player* make(c_image_flux_buffer* shared_ring) = 0;

private:
    std::vector<std::vector<c_movie_player*>> _banks;
    C_PCHAR _release_name;
};

// One store per kind.
template <class T>
class c_flux_store_elt : public c_flux_store_base {
public:
    explicit c_flux_store_elt(C_PCHAR release_name) : c_flux_store_base(release_name) {}

protected:
    c_movie_player* make(c_image_flux_buffer* shared_ring) override;
};

template <>
c_movie_player* c_flux_store_elt<c_movie_ds>::make(c_image_flux_buffer* shared_ring);
template <>
c_movie_player* c_flux_store_elt<c_movie_avi>::make(c_image_flux_buffer* shared_ring);
template <>
c_movie_player* c_flux_store_elt<c_movie_ffmpeg>::make(c_image_flux_buffer* shared_ring);
template <>
c_movie_player* c_flux_store_elt<c_movie_img_seq>::make(c_image_flux_buffer* shared_ring);

// The four stores.
extern c_flux_store_elt<c_movie_ds> movie_store_ds;
extern c_flux_store_elt<c_movie_avi> movie_store_avi;
extern c_flux_store_elt<c_movie_ffmpeg> movie_store_ffmpeg;
extern c_flux_store_elt<c_movie_img_seq> movie_store_img_seq;

// The store of a reader index (0 AVI, 1 DirectShow, 3 FFMPEG, 4 image
// sequence), null for any other.
c_flux_store_base* movie_store_of_reader(INT32 reader);
// delete_all of the four stores, in the order DirectShow, AVI, FFMPEG,
// image sequence (the environment's teardown, before the video list goes).
void movie_stores_delete_all();
