// The texture tables: names made at allocation (one GL call, distinct names,
// the spare slot), replacement and release, the users map and its reports,
// user notification, the filter state from the preferences and the texture
// memory total.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "base/print_probe.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_settings.h"
#include "gol/tex/tex_names.h"
#include "object/factory.h"
#include "object/object_model_fixture.h"
#include "gol/tex/tex_fixture.h"
// X headers last: they define names such as None.
#include "gol/core/gl_test_context.h"

namespace {

// A texture user that counts the notifications it receives.
class c_tex_user_probe : public c_obj_ui {
public:
    explicit c_tex_user_probe(c_factory_base* factory = get_factory()) : c_obj_ui(factory) {}
    ~c_tex_user_probe() override = default;
    // The factory is a function-local static, built on the first call and shared by later ones.
    // Asking for the parent class's factory inside its initialiser makes sure the parent is built
    // first.
    static c_factory_base* get_factory()
    {
        static c_factory<c_tex_user_probe> factory("tex_user_probe", c_obj_ui::get_factory(), "Texture user probe",
                                                   "tex_user_probe", nullptr);
        return &factory;
    }
    // The probe records the call and leaves the texture's user counts alone, so a test sees
    // exactly what was passed.
    void release_texture(c_obj_ui* requester, INT32 bind_number) override
    {
        calls++;
        last_requester = requester;
        last_bind = bind_number;
    }
    int calls = 0;
    // The starting values are ones that a notification in these tests does not pass. A null
    // requester can then be told apart from no call at all. The pointer is compared and must not
    // be dereferenced.
    c_obj_ui* last_requester = reinterpret_cast<c_obj_ui*>(1);
    INT32 last_bind = -100;
};

class TexNamesTest : public ::testing::Test {
protected:
    void SetUp() override { tex_settings_plain(); }
    void TearDown() override
    {
        // The tables go first, while the plain settings still apply, and the saved switches are
        // written back after that.
        tex_tables_reset();
        saved.restore();
    }
    // As a member this is built before SetUp() runs, so it holds the switches as they were before
    // tex_settings_plain().
    tex_settings_saved saved;
};

// These tests create real interface objects as texture users, so they build on the object model's
// fixture instead of the texture settings.
class TexUsersTest : public object_model_test {};

}  // namespace

TEST_F(TexNamesTest, AllocGivesDistinctNamesWithOneCallAndSpareSlot)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    // Each size replaces the table of the one before. Even size 0 makes a table, holding just the
    // spare record.
    for (INT32 n : {0, 1, 5, 64}) {
        gl_counting count;
        c_tex2d_base::alloc(n);
        // One call fetches all the names, whatever the size.
        EXPECT_EQ(count(qgl::entry::glGenTextures), 1u) << n;
        ASSERT_NE(c_tex2d_base::table, nullptr);
        EXPECT_EQ(c_tex2d_base::count, n);
        // The value -3 marks that no slot has been bound yet.
        EXPECT_EQ(c_tex2d_base::index_cur, -3);
        std::set<UINT32> names;
        // The loop runs up to and including n, because the table has n + 1 records and the last
        // one is the spare.
        for (INT32 i = 0; i <= n; i++) {
            EXPECT_NE(c_tex2d_base::table[i].name, 0u);
            names.insert(c_tex2d_base::table[i].name);
            EXPECT_EQ(c_tex2d_base::table[i].channel_nb, 4);
            EXPECT_EQ(c_tex2d_base::table[i].internal_format, 0u);
            EXPECT_EQ(c_tex2d_base::table[i].internal_type, c_tex_info::TYPE_NONE);
            EXPECT_EQ(c_tex2d_base::table[i].byte_size, 0);
        }
        // A set drops duplicates, so size 5 must leave 6 different names.
        EXPECT_EQ(names.size(), static_cast<size_t>(n + 1)) << n;
        // Before any bind, uploads and queries land on the spare last slot.
        EXPECT_EQ(c_tex2d_base::get_cur_index(), n);
        EXPECT_EQ(c_tex2d_base::get_cur(), &c_tex2d_base::table[n]);
    }
}

TEST_F(TexNamesTest, CurrentSlotRule)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_tex3d_base::alloc(4);
    // With four slots, indices 0 to 3 stand for themselves. Anything else, negative or 4 and
    // above, gives the spare record 4. An index out of range therefore still reaches a valid
    // record.
    const struct {
        INT32 index_cur;
        INT32 slot;
    } cases[] = {{-3, 4}, {-1, 4}, {0, 0}, {3, 3}, {4, 4}, {5, 4}, {1000, 4}};
    for (const auto& c : cases) {
        c_tex3d_base::index_cur = c.index_cur;
        EXPECT_EQ(c_tex3d_base::get_cur_index(), c.slot) << c.index_cur;
        // get() follows the same rule for an index passed to it as get_cur_index() does for the
        // current one.
        EXPECT_EQ(c_tex3d_base::get(c.index_cur), &c_tex3d_base::table[c.slot]) << c.index_cur;
    }
}

TEST_F(TexNamesTest, OneDimensionTableHasThirteenRecords)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    GOL::tex_1d_alloc();
    // The count leaves out the spare, so 12 slots mean 13 records and 13 names.
    EXPECT_EQ(c_tex1d_base::count, 12);
    std::set<UINT32> names;
    for (INT32 i = 0; i <= 12; i++)
        names.insert(c_tex1d_base::table[i].name);
    EXPECT_EQ(names.size(), 13u);
    EXPECT_EQ(names.count(0u), 0u);
}

TEST_F(TexNamesTest, ReplacedAndReleasedTablesDeleteTheirNamesAndLeaveTheTotal)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_tex2d_base::alloc(3);
    // Two recorded uploads count in the memory total.
    c_tex2d_base::table[1].set_format(16, 16, GL_RGBA8, 0, 1024);
    c_tex2d_base::table[3].set_format(8, 8, GL_RGBA8, 0, 256);
    // Recording a format does not touch the memory total, so the uploads are added by hand: 1024 +
    // 256 = 1280 bytes. Replacing the table has to take off the same 1280 to reach 0.
    GOL::texture_memory_move(0, 1024);
    GOL::texture_memory_move(0, 256);
    GLuint old_name = c_tex2d_base::table[1].name;
    // A name of the table is a texture once bound.
    qgl::glBindTexture(GL_TEXTURE_2D, old_name);
    qgl::glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_TRUE(qgl::glIsTexture(old_name));
    {
        gl_counting count;
        c_tex2d_base::alloc(2);
        // The old table had three slots and a spare, and its names are deleted one by one, which
        // makes four calls.
        EXPECT_EQ(count(qgl::entry::glDeleteTextures), 4u);
    }
    EXPECT_FALSE(qgl::glIsTexture(old_name));
    EXPECT_EQ(GOL::texture_memory_total, 0);
    EXPECT_EQ(c_tex2d_base::count, 2);
    c_tex3d_base::alloc(1);
    GOL::tex_1d_alloc();
    {
        gl_counting count;
        GOL::tex_tables_release();
        // The terms are slots plus spare: 2 + 1 for 2D, 1 + 1 for 3D and 12 + 1 for 1D, 18
        // deletions in all.
        EXPECT_EQ(count(qgl::entry::glDeleteTextures), 3u + 2u + 13u);
    }
    // The pointers must be null and the counts 0 after the release, since that is how a second
    // release finds nothing to delete.
    EXPECT_EQ(c_tex1d_base::table, nullptr);
    EXPECT_EQ(c_tex2d_base::table, nullptr);
    EXPECT_EQ(c_tex3d_base::table, nullptr);
    EXPECT_EQ(c_tex1d_base::count, 0);
    EXPECT_EQ(c_tex2d_base::count, 0);
    EXPECT_EQ(c_tex3d_base::count, 0);
    // A second release has nothing to do.
    gl_counting count;
    GOL::tex_tables_release();
    EXPECT_EQ(qgl::total_calls(), 0u);
}

TEST_F(TexNamesTest, NameSetOnceAndDeletedOnce)
{
    gl_test_context ctx;
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    c_tex_info info;
    // The 7 is an arbitrary number and was not generated by GL. glDeleteTextures ignores names it
    // does not know, so deleting it below causes no error.
    EXPECT_TRUE(info.set_name_gl(7));
    {
        print_probe probe;
        // A record that has a name refuses another one, prints a message and keeps the first.
        // Overwriting it would lose the only copy of the old name, which could then no longer be
        // deleted.
        EXPECT_FALSE(info.set_name_gl(9));
        EXPECT_TRUE(probe.has("c_tex_info::set_name_gl() but name already defined"));
    }
    EXPECT_EQ(info.name, 7u);
    gl_counting count;
    // The first call deletes the name and sets it to 0. The second finds 0 and makes no GL call.
    info.delete_name_gl();
    info.delete_name_gl();
    EXPECT_EQ(count(qgl::entry::glDeleteTextures), 1u);
    EXPECT_EQ(info.name, 0u);
}

TEST_F(TexNamesTest, FormatsRecordSizesAndChannels)
{
    // Recording a format makes no GL call, so this test needs no context.
    c_tex_info_3d info;
    // The byte size is supplied by the caller: 4 * 5 * 6 texels of 3 bytes give 360.
    info.set_format(4, 5, 6, GL_RGB8, 0, 360);
    EXPECT_EQ(info.width, 4);
    EXPECT_EQ(info.height, 5);
    EXPECT_EQ(info.depth, 6);
    EXPECT_EQ(info.internal_format, static_cast<UINT32>(GL_RGB8));
    EXPECT_EQ(info.channel_nb, 3);
    EXPECT_EQ(info.internal_type, 0);
    EXPECT_EQ(info.byte_size, 360);
    // The channel count is derived from the internal format. Depth with stencil counts as 2, and a
    // compressed format has the channels it decodes to.
    const struct {
        UINT32 format;
        INT32 channels;
    } cases[] = {{GL_DEPTH24_STENCIL8, 2},
                 {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 3},
                 {GL_R8, 1},
                 {GL_RGBA16F, 4}};
    for (const auto& c : cases) {
        c_tex_info_2d record;
        record.set_format(2, 2, c.format, 7, 16);
        EXPECT_EQ(record.channel_nb, c.channels) << c.format;
        EXPECT_EQ(record.internal_format, c.format);
    }
    c_tex_info_1d line;
    line.set_format(32, GL_RGBA8, 0, 128);
    EXPECT_EQ(line.width, 32);
    EXPECT_EQ(line.channel_nb, 4);
    c_tex_info base;
    // The base record takes a format alone and has no size to store, so its byte size stays at 0.
    base.set_format(GL_RG8);
    EXPECT_EQ(base.channel_nb, 2);
    EXPECT_EQ(base.byte_size, 0);
}

TEST_F(TexNamesTest, FilterStateFollowsThePreferences)
{
    // The result is -1 for no override, 0 for nearest and 1 for linear. When both are asked for,
    // linear wins.
    const struct {
        bool nearest, linear;
        INT32 expected;
    } overrides[] = {{false, false, -1}, {true, false, 0}, {false, true, 1}, {true, true, 1}};
    for (const auto& c : overrides) {
        GOL::texture_2d_force_nearest = c.nearest;
        GOL::texture_2d_force_linear = c.linear;
        GOL::tex_filter_state_refresh();
        EXPECT_EQ(c_tex2d_base::filter_force, c.expected) << c.nearest << c.linear;
        // The other dimensions keep their own preferences.
        EXPECT_EQ(c_tex3d_base::filter_force, -1);
    }
    // The request, the framebuffer support and the general permission must all hold. The three
    // failing rows switch off one of them at a time.
    const struct {
        bool asked, can, allow, expected;
    } mipmaps[] = {{true, true, true, true},
                   {false, true, true, false},
                   {true, false, true, false},
                   {true, true, false, false}};
    for (const auto& c : mipmaps) {
        GOL::texture_3d_mipmap_generate = c.asked;
        GOL::fbo_can = c.can;
        GOL::texture_mipmap_generate_allow = c.allow;
        GOL::tex_filter_state_refresh();
        EXPECT_EQ(c_tex3d_base::mipmap_generate, c.expected);
    }
    // The table state reads the preference variables themselves.
    GOL::texture_2d_minification = 5;
    EXPECT_EQ(c_tex2d_base::minification, 5u);
    EXPECT_EQ(&c_tex1d_base::force_linear, &GOL::texture_1d_force_linear);
}

TEST_F(TexNamesTest, MemoryTotalShownInWholeMebibytes)
{
    // The first argument is the size given up and the second the size taken. One byte short of 3
    // MiB shows as 2.0, because the display rounds down, and the next byte brings it to 3.0.
    GOL::texture_memory_move(0, (3ll << 20) - 1);
    EXPECT_EQ(GOL::memory_used_texture_MiB, 2.0);
    GOL::texture_memory_move(0, 1);
    EXPECT_EQ(GOL::memory_used_texture_MiB, 3.0);
    // Replacing 3 MiB by 1 MiB moves the total by the difference, which leaves 1 MiB.
    GOL::texture_memory_move(3ll << 20, 1ll << 20);
    EXPECT_EQ(GOL::texture_memory_total, 1ll << 20);
    EXPECT_EQ(GOL::memory_used_texture_MiB, 1.0);
}

TEST_F(TexNamesTest, FilterTableAndIndexLookup)
{
    const UINT32 expected[6] = {GL_NEAREST, GL_LINEAR, GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST,
                                GL_NEAREST_MIPMAP_LINEAR, GL_LINEAR_MIPMAP_LINEAR};
    for (INT32 i = 0; i < 6; i++)
        EXPECT_EQ(GOL::filter_from_index(i), expected[i]);
    // An index outside 0 to 5 gives GL_LINEAR instead of the nearest end of the table: 6 does not
    // become GL_LINEAR_MIPMAP_LINEAR, nor -1 GL_NEAREST.
    EXPECT_EQ(GOL::filter_from_index(6), static_cast<UINT32>(GL_LINEAR));
    EXPECT_EQ(GOL::filter_from_index(-1), static_cast<UINT32>(GL_LINEAR));
}

TEST_F(TexUsersTest, UsersMapCountsAndReports)
{
    c_tex_user_probe* user = c_obj_ui::obj_new<c_tex_user_probe>(nullptr);
    c_tex_user_probe* other = c_obj_ui::obj_new<c_tex_user_probe>(nullptr);
    ASSERT_NE(user, nullptr);
    c_tex_info info;
    {
        print_probe probe;
        // Removing a user that was not added prints a message and must not create an entry as a
        // side effect, so the map is still empty afterwards.
        info.remove_user(user);
        EXPECT_TRUE(probe.has("c_tex_info::remove_user() can't find object, this should not happen"));
    }
    EXPECT_EQ(info.users.size(), 0u);
    info.add_user(user);
    EXPECT_EQ(info.get_user_count(user), 1);
    info.remove_user(user);
    EXPECT_EQ(info.get_user_count(user), 0);
    {
        print_probe probe;
        // The entry exists now but stands at 0. Another removal is refused with a different
        // message, and the count does not go below 0.
        info.remove_user(user);
        EXPECT_TRUE(probe.has("c_tex_info::remove_user() counter asked to be negative, this should not happen"));
    }
    // The entry stays at 0 until erased.
    EXPECT_EQ(info.users.size(), 1u);
    EXPECT_EQ(info.get_user_count(user), 0);
    info.erase_user(user);
    EXPECT_EQ(info.users.size(), 0u);
    // Erasing a user without an entry changes nothing.
    info.erase_user(other);
    EXPECT_EQ(info.users.size(), 0u);
    // Uses are counted per user, so adding the same one twice gives 2 and leaves the other at 1.
    info.add_user(user);
    info.add_user(user);
    info.add_user(other);
    EXPECT_EQ(info.get_user_count(user), 2);
    EXPECT_EQ(info.get_user_count(other), 1);
    // Erasing drops both uses at once, where remove_user() would take off one. A user without an
    // entry then reads as 0.
    info.erase_user(user);
    EXPECT_EQ(info.get_user_count(user), 0);
    EXPECT_EQ(info.get_user_count(other), 1);
}

TEST_F(TexUsersTest, OnlyUsersAboveZeroAreToldOnce)
{
    c_tex_user_probe* at_zero = c_obj_ui::obj_new<c_tex_user_probe>(nullptr);
    c_tex_user_probe* at_two = c_obj_ui::obj_new<c_tex_user_probe>(nullptr);
    c_tex_info info;
    // Adding and then removing leaves an entry at 0, so this user is still in the map when the
    // notification goes through it.
    info.add_user(at_zero);
    info.remove_user(at_zero);
    info.add_user(at_two);
    info.add_user(at_two);
    // The result is the number of users told and not the number of uses: the count of 2 still
    // gives one call and a result of 1.
    EXPECT_EQ(info.notify_users(7), 1);
    EXPECT_EQ(at_zero->calls, 0);
    EXPECT_EQ(at_two->calls, 1);
    // The notification comes from the texture record and not from an object, so the requester is
    // null. The slot number 7 is handed on unchanged.
    EXPECT_EQ(at_two->last_requester, nullptr);
    EXPECT_EQ(at_two->last_bind, 7);
}
