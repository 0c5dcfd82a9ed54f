// The font bank and the outline-font cache: one entry per slot, kind,
// resolution and size; unknown kinds and missing files refused each time,
// a missing file tried again only once it changes;
// the bank's slots clamped; a current item set from a menu pick.
#include <gtest/gtest.h>

#include <FTGL/ftgl.h>

#include <filesystem>
#include <string>

#include "base/print_probe.h"
#include "common/case_folder.h"
#include "draw/font_bank.h"
#include "draw/font_ftgl.h"
#include "object/bind.h"
#include "object/object_model_fixture.h"

#include "gol/core/gl_test_context.h"

namespace {

constexpr C_PCHAR SANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class FontCache : public object_model_test {
protected:
    static void SetUpTestSuite()
    {
        static Display* keep = XOpenDisplay(nullptr);
        (void)keep;
    }
    gl_test_context ctx;
    void SetUp() override
    {
        object_model_test::SetUp();
        ASSERT_EQ(font_bind_create(), 0);
    }
    void TearDown() override
    {
        c_ftfont::release_all();
        font_bind_destroy();
        object_model_test::TearDown();
    }
    static void set_file(INT32 slot, C_PCHAR file)
    {
        font_bind_menu_pick(slot);
        font_bind_set_current_file(file);
    }
};

}  // namespace

TEST_F(FontCache, TheBankHasSixtyFourEmptyItemsAndClampsSlots)
{
    ASSERT_NE(font_bank, nullptr);
    EXPECT_EQ(font_bank->items.size(), 64u);
    EXPECT_STREQ(font_bank->_name_symbo.c_str(), "font_bind");
    EXPECT_EQ(font_bind_create(), 0) << "a second call keeps the bank";
    set_file(40, "forty.ttf");
    EXPECT_EQ(font_bank->cur, 40);
    EXPECT_STREQ(font_bank_file(40), "forty.ttf");
    set_file(63, "last.ttf");
    set_file(0, "first.ttf");
    EXPECT_STREQ(font_bank_file(-3), "first.ttf");
    EXPECT_STREQ(font_bank_file(200), "last.ttf");
    EXPECT_STREQ(font_bank_file(5), "");
}

// A bank gone with the object model that held it reads as none: the file
// lookups give "", and a new bank is made in the next model.
TEST_F(FontCache, ABankGoneWithItsModelIsForgotten)
{
    set_file(3, "three.ttf");
    ASSERT_STREQ(font_bank_file(3), "three.ttf");
    object_model_start();  // the table goes, the bank with it
    EXPECT_EQ(static_cast<c_bind*>(font_bank), nullptr);
    EXPECT_STREQ(font_bank_file(3), "");
    ASSERT_EQ(font_bind_create(), 0);
    ASSERT_NE(static_cast<c_bind*>(font_bank), nullptr);
    EXPECT_STREQ(font_bank_file(3), "");
}

TEST_F(FontCache, EqualRequestsShareOneEntry)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    set_file(3, SANS);
    c_ftfont* a = c_ftfont::get_font(2, 3, 72, 24);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(c_ftfont::get_font(2, 3, 72, 24), a);
    EXPECT_EQ(c_ftfont::count(3), 1);
    c_ftfont* b = c_ftfont::get_font(2, 3, 72, 30);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(c_ftfont::count(3), 2);
    EXPECT_NE(c_ftfont::get_font(3, 3, 72, 24), a) << "another kind";
    EXPECT_EQ(a->layout->GetFont(), a->font);
    EXPECT_NEAR(a->inverse_line_height, 1.0f / a->font->LineHeight(), 1e-6);
    EXPECT_NEAR(a->inverse_ascender, 1.0f / a->font->Ascender(), 1e-6);
    EXPECT_NEAR(a->inverse_height, 1.0f / (a->font->Ascender() + a->font->Descender()), 1e-6);
    c_ftfont::release_all();
    EXPECT_EQ(c_ftfont::count(3), 0);
}

TEST_F(FontCache, EveryKindOpensAndUnknownKindsAreRefused)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    set_file(0, SANS);
    for (INT32 kind = 0; kind < FTFONT_KIND_NB; kind++)
        EXPECT_NE(c_ftfont::get_font(kind, 0, 72, 12), nullptr) << kind;
    print_probe probe;
    EXPECT_EQ(c_ftfont::get_font(7, 0, 72, 12), nullptr);
    EXPECT_TRUE(probe.has("c_ftfont::alloc_font() This font type unimplemented : 7"));
    EXPECT_EQ(c_ftfont::count(0), FTFONT_KIND_NB);
}

TEST_F(FontCache, AMissingFileIsRefusedAtEachRequestAndTriedAgainOnlyOnChange)
{
    GL_TEST_CONTEXT_OR_SKIP(ctx);
    qvk_test::case_folder folder;
    const std::string late = (folder.path() / "late.ttf").string();
    set_file(9, late.c_str());
    set_file(11, "/nonexistent/other.ttf");
    print_probe probe;
    EXPECT_EQ(c_ftfont::get_font(2, 9, 72, 12), nullptr);
    EXPECT_EQ(c_ftfont::get_font(2, 9, 72, 12), nullptr);
    EXPECT_EQ(c_ftfont::get_font(2, 11, 72, 12), nullptr);
    EXPECT_EQ(probe.count("FTGL : Failed to open font " + late), 1) << "not tried again";
    EXPECT_EQ(probe.count("FTGL : Failed to open font /nonexistent/other.ttf"), 1) << "another file";
    EXPECT_EQ(probe.count("(repeated"), 0) << "nothing tried, nothing counted";
    EXPECT_EQ(c_ftfont::count(9), 0);
    // Another size is another font: tried once too.
    EXPECT_EQ(c_ftfont::get_font(2, 9, 72, 14), nullptr);
    EXPECT_EQ(probe.count("FTGL : Failed to open font " + late), 2);
    // The file appears: the next request makes the font.
    std::filesystem::copy_file(SANS, late);
    EXPECT_NE(c_ftfont::get_font(2, 9, 72, 12), nullptr);
    EXPECT_EQ(c_ftfont::count(9), 1);
    // The item names another missing file: tried at once.
    set_file(9, "/nonexistent/third.ttf");
    EXPECT_EQ(c_ftfont::get_font(2, 9, 72, 14), nullptr);
    EXPECT_EQ(probe.count("FTGL : Failed to open font /nonexistent/third.ttf"), 1);
    // An empty item: the empty file name fails in the font library too.
    EXPECT_EQ(c_ftfont::get_font(2, 10, 72, 12), nullptr);
}
