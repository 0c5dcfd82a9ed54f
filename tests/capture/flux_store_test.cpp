// The movie-player stores: a player per texture and bank, the reuse of a
// player bound to no texture, the banks outside the store, the kinds that
// make no player, the release by its owner and by another texture, and the
// bulk deletion.
#include <gtest/gtest.h>

#include <string>

#include "base/print_probe.h"
#include "capture/flux_store.h"
#include "object/object_model_fixture.h"
#include "video/stream/image_flux_buffer.h"
#include "video/stream/movie_ffmpeg.h"
#include "video/stream/movie_img_seq.h"
#include "video/stream/movie_player.h"

namespace {

// Only the addresses of these two matter, as two different texture identities. No c_tex_video
// exists behind them, so a store call used here must not read through the pointer.
int texture_a_stand_in = 0, texture_b_stand_in = 0;
c_tex_video* texture_a()
{
    return reinterpret_cast<c_tex_video*>(&texture_a_stand_in);
}
c_tex_video* texture_b()
{
    return reinterpret_cast<c_tex_video*>(&texture_b_stand_in);
}

class FluxStore : public object_model_test {
protected:
    void TearDown() override
    {
        // Deletes the players a case leaves behind, before the object model they were made under
        // is taken down. After the bulk deletion case it runs a second time, on a store with no
        // banks left.
        store.delete_all();
        object_model_test::TearDown();
    }
    c_flux_store_elt<c_movie_ffmpeg> store{"c_flux_store_elt<class c_movie_ffmpeg>::release"};
};

TEST_F(FluxStore, OnePlayerPerTextureAndBank)
{
    c_movie_player* a = store.get(texture_a(), 3, nullptr);
    c_movie_player* b = store.get(texture_b(), 3, nullptr);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    // Asking again with the same texture and bank finds the existing player. Both textures'
    // players sit in the same bank list, which is why it holds two.
    EXPECT_EQ(store.get(texture_a(), 3, nullptr), a);
    EXPECT_EQ(a->_bank, 3);
    EXPECT_EQ(a->_p_tex_video, texture_a());
    EXPECT_EQ(b->_p_tex_video, texture_b());
    EXPECT_EQ(store.bank(3).size(), 2u);
    // Another bank gives another player.
    c_movie_player* c = store.get(texture_a(), 4, nullptr);
    EXPECT_NE(c, a);
    EXPECT_EQ(store.bank(4).size(), 1u);
}

TEST_F(FluxStore, PlayerBoundToNoTextureIsHandedOutUnbound)
{
    c_movie_player* a = store.get(texture_a(), 7, nullptr);
    a->_p_tex_video = nullptr;
    c_movie_player* again = store.get(texture_b(), 7, nullptr);
    // An unbound player is reused for any texture, but get() does not bind it: its texture is
    // still null, and the caller has to set it.
    EXPECT_EQ(again, a);
    EXPECT_EQ(again->_p_tex_video, nullptr);
    EXPECT_EQ(store.bank(7).size(), 1u);
}

TEST_F(FluxStore, SharedRingIsUsedAndNotOwned)
{
    c_image_flux_buffer ring;
    c_movie_player* a = store.get(texture_a(), 0, &ring);
    EXPECT_EQ(a->_buffer, &ring);
    EXPECT_EQ(ring._owner, nullptr);
    // The ring is a local of this test while the store is a member of the fixture, so the player
    // has to be released here, before the ring it points to is gone.
    EXPECT_TRUE(store.release(texture_a(), a));
    // The ring outlives its player.
    ring.set_image_nb(4, 4, 19, 2);
    EXPECT_EQ(ring.free_nb(), 2);
}

TEST_F(FluxStore, BanksOutsideTheStoreMakeNoPlayer)
{
    // The values just outside both ends of 0 .. 511 and one far beyond; 511 itself still gives a
    // player.
    for (INT32 bank : {-1, 512, 100000}) {
        print_probe probe;
        EXPECT_EQ(store.get(texture_a(), bank, nullptr), nullptr) << bank;
        EXPECT_EQ(probe.count("bank " + std::to_string(bank) + " is outside the store (0 .. 511): no player"), 1)
            << bank;
    }
    EXPECT_NE(store.get(texture_a(), 511, nullptr), nullptr);
}

TEST_F(FluxStore, EachKindGivesItsPlayerAndReadersTheirStores)
{
    // These stores are globals that TearDown does not empty, so each player made here is released
    // in the test itself.
    c_movie_player* ds = movie_store_ds.get(texture_a(), 1, nullptr);
    ASSERT_NE(ds, nullptr);
    EXPECT_EQ(ds->get_video_lib(), c_movie_player::READER_DIRECTSHOW);
    EXPECT_TRUE(ds->_push_frames);
    EXPECT_TRUE(movie_store_ds.release(texture_a(), ds));
    c_movie_player* avi = movie_store_avi.get(texture_a(), 1, nullptr);
    ASSERT_NE(avi, nullptr);
    EXPECT_EQ(avi->get_video_lib(), c_movie_player::READER_AVIFILE);
    EXPECT_TRUE(movie_store_avi.release(texture_a(), avi));
    EXPECT_EQ(movie_store_ds.bank(1).size(), 0u);
    EXPECT_EQ(movie_store_of_reader(0), &movie_store_avi);
    EXPECT_EQ(movie_store_of_reader(1), &movie_store_ds);
    // Readers 2 and 5 have no store, so a caller must be ready for a null pointer.
    EXPECT_EQ(movie_store_of_reader(2), nullptr);
    EXPECT_EQ(movie_store_of_reader(3), &movie_store_ffmpeg);
    EXPECT_EQ(movie_store_of_reader(4), &movie_store_img_seq);
    EXPECT_EQ(movie_store_of_reader(5), nullptr);
}

TEST_F(FluxStore, ReleaseDeletesOnlyTheOwnersPlayers)
{
    c_movie_player* a = store.get(texture_a(), 2, nullptr);
    c_movie_player* b = store.get(texture_b(), 2, nullptr);
    {
        print_probe probe;
        // The player exists but is bound to the other texture: the release is refused, prints its
        // line and leaves both players in the bank.
        EXPECT_FALSE(store.release(texture_a(), b));
        EXPECT_EQ(probe.count("c_flux_store_elt<class c_movie_ffmpeg>::release() movie player already deleted"), 1);
    }
    EXPECT_EQ(store.bank(2).size(), 2u);
    EXPECT_TRUE(store.release(texture_a(), a));
    ASSERT_EQ(store.bank(2).size(), 1u);
    EXPECT_EQ(store.bank(2)[0], b);

    c_movie_player* c = store.get(texture_a(), 5, nullptr);
    c_movie_player* d = store.get(texture_a(), 6, nullptr);
    c_movie_player* current = d;
    // Goes through the banks and deletes this texture's players, here those in 5 and 6. The
    // caller's pointer was one of them, so it is set to null. The other texture's player in bank 2
    // stays.
    store.release_all(texture_a(), current);
    EXPECT_EQ(current, nullptr);
    EXPECT_TRUE(store.bank(5).empty());
    EXPECT_TRUE(store.bank(6).empty());
    EXPECT_EQ(store.bank(2).size(), 1u);
    (void)c;
}

TEST_F(FluxStore, DeleteAllLeavesNoBank)
{
    store.get(texture_a(), 1, nullptr);
    store.get(texture_b(), 1, nullptr);
    // The counter is shared by the stores and may have been moved by earlier cases, so only its
    // growth by one is compared.
    const UINT32 generation = c_flux_store_base::generation;
    store.delete_all();
    EXPECT_EQ(store.bank_nb(), 0);
    EXPECT_EQ(c_flux_store_base::generation, generation + 1);
    // An empty store only drops its lists.
    c_flux_store_elt<c_movie_img_seq> empty("c_flux_store_elt<class c_movie_img_seq>::release");
    EXPECT_EQ(empty.bank_nb(), 512);
    empty.delete_all();
    EXPECT_EQ(empty.bank_nb(), 0);
    print_probe probe;
    // Bank 1 was valid before, but the deletion removed the bank lists too. From then on the store
    // refuses every bank with the usual line and makes no player.
    EXPECT_EQ(store.get(texture_a(), 1, nullptr), nullptr);
    EXPECT_EQ(probe.count("no player"), 1);
}

}  // namespace
