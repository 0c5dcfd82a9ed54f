// The layout of distance-field text blocks with a font made in the test:
// glyph-less spaces, line limits with dots, anchors, alignment, pages and
// rotated glyphs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>

#include "../common/case_folder.h"
#include "base/mem.h"
#include "base/print_probe.h"
#include "draw/font_sdf.h"
#include "draw/sdf_text.h"

using qvk::font::c_sdf_font;

namespace {

// Letters a..z on page 0 and A..Z on page 1, each a 10 x 20 cell advancing
// 10; dots advance 4; space advance 5; size 32.0 (H = 4 / 160 = 0.025).
c_sdf_font make_font()
{
    c_sdf_font f;
    f.loaded = true;
    f.size = 32.0f;
    f.height = 40.0f;
    f.space_advance = 5.0f;
    f.pages.resize(2);
    for (auto& p : f.pages) {
        p.scale_w = 256;
        p.scale_h = 256;
    }
    f.pages[1].id = 1;
    // Cells stand side by side in the top row, so 'c' starts at x = 20. The last two values of a
    // glyph are its page and whether it is stored rotated.
    for (INT32 c = 'a'; c <= 'z'; c++)
        f.glyphs[c] = {(c - 'a') * 10, 0, 10, 20, 0, 0, 10, 0, false};
    for (INT32 c = 'A'; c <= 'Z'; c++)
        f.glyphs[c] = {(c - 'A') * 10, 0, 10, 20, 0, 0, 10, 1, false};
    // The dot's cell begins at y = 30, clear of the letters, which fill rows 0 to 20.
    f.glyphs['.'] = {0, 30, 4, 4, 0, 0, 4, 0, false};
    return f;
}

// Joins a line's words with one blank each, so two words never read as one. The cast to char suits
// only the plain ASCII text used here.
std::string line_text(const sdf_line& l)
{
    std::string out;
    for (size_t i = 0; i < l.words.size(); i++) {
        if (i)
            out += ' ';
        for (char32_t c : l.words[i])
            out += static_cast<char>(c);
    }
    return out;
}

}  // namespace

TEST(SdfText, ASpaceGivesNoGlyphAndZeroBounds)
{
    c_sdf_font f = make_font();
    c_sdf_text t;
    t.font = &f;
    t.text = " ";
    sdf_text_bounds b;
    t.compute_vertices(b);
    EXPECT_EQ(b.min_x, 0.0f);
    EXPECT_EQ(b.max_x, 0.0f);
    EXPECT_EQ(b.min_y, 0.0f);
    EXPECT_EQ(b.max_y, 0.0f);
    // Passes with an empty page list too: what counts is that no glyph was made, not whether a
    // page record exists.
    for (const auto& r : t.pages)
        EXPECT_EQ(r.glyph_count, 0u);
}

// Four lines under a limit of two keep the first two, and the dots join the last kept word:
// "cd..." and not "cd ...". Exactly two lines are within the limit and stay unmarked.
TEST(SdfText, MaxLinesCutsWithDots)
{
    c_sdf_font f = make_font();
    struct row {
        std::string text;
        bool truncated;
        std::string second;
    } rows[] = {
        {"ab\ncd\nef\ngh", true, "cd..."},
        {"ab\ncd", false, "cd"},
    };
    for (const row& r : rows) {
        c_sdf_text t;
        t.font = &f;
        t.max_lines = 2;
        t.text = r.text;
        sdf_text_bounds b;
        t.compute_vertices(b);
        // Must stop the test on failure, because lines()[1] is read below.
        ASSERT_EQ(t.lines().size(), 2u) << r.text;
        EXPECT_EQ(t.truncated, r.truncated) << r.text;
        EXPECT_EQ(line_text(t.lines()[1]), r.second) << r.text;
    }
}

TEST(SdfText, NoFontIsReported)
{
    c_sdf_text t;
    t.text = "abc";
    // The probe has to exist before the call whose message it looks for.
    print_probe probe;
    sdf_text_bounds b;
    t.compute_vertices(b);
    EXPECT_TRUE(probe.has("SDF Text : font not set in c_sdf_text::compute_vertices()"));
    EXPECT_TRUE(t.pages.empty());
}

// With both anchors at 1 the block's left edge lies on x = 0 and its top edge on y = 0, so the
// text runs right and down: max_x is positive and min_y negative.
TEST(SdfText, AnchorsPutTheEdgesOnTheAxes)
{
    c_sdf_font f = make_font();
    c_sdf_text t;
    t.font = &f;
    t.text = "abc def";
    t.h_anchor = 1;
    t.v_anchor = 1;
    sdf_text_bounds b;
    t.compute_vertices(b);
    EXPECT_FLOAT_EQ(b.min_x, 0.0f);
    EXPECT_FLOAT_EQ(b.max_y, 0.0f);
    EXPECT_GT(b.max_x, 0.0f);
    EXPECT_LT(b.min_y, 0.0f);
    ASSERT_EQ(t.pages.size(), 1u);
    // Seven characters, but the space makes no glyph.
    EXPECT_EQ(t.pages[0].glyph_count, 6u);
    // A vertex is three floats, so v * 3 is its x and v * 3 + 1 its y. The 1e-6 absorbs rounding.
    for (UINT32 v = 0; v < t.pages[0].vertex_count; v++) {
        EXPECT_GE(t.pages[0].vertices[v * 3] + 1e-6f, b.min_x);
        EXPECT_LE(t.pages[0].vertices[v * 3 + 1] - 1e-6f, b.max_y);
    }
}

TEST(SdfText, TwoPagesAndAShorterLayout)
{
    c_sdf_font f = make_font();
    c_sdf_text t;
    t.font = &f;
    t.text = "abAB";
    sdf_text_bounds b;
    t.compute_vertices(b);
    ASSERT_EQ(t.pages.size(), 2u);
    EXPECT_EQ(t.pages[0].page, 0);
    EXPECT_EQ(t.pages[1].page, 1);
    // Four vertices a glyph: "ab" gives 8 on page 0 and "AB" gives 8 on page 1.
    EXPECT_EQ(t.pages[0].vertex_count, 8);
    EXPECT_EQ(t.pages[1].vertex_count, 8);
    // The same object is laid out again without capitals. Page 1 keeps its record with a count of
    // 0, so a reader of pages has to go by the counts, not by a record being there.
    t.text = "abc";
    t.compute_vertices(b);
    ASSERT_EQ(t.pages.size(), 2u) << "a page record stays";
    EXPECT_EQ(t.pages[0].vertex_count, 12);
    EXPECT_EQ(t.pages[1].vertex_count, 0);
    // The capacity counts glyphs, not vertices or bytes.
    EXPECT_EQ(t.pages[0].capacity, 3u);
    // A glyph's quad is two triangles that share the edge from vertex 1 to vertex 3. Only the
    // first glyph's six indices are compared.
    const std::vector<UINT16> first = {0, 1, 3, 1, 2, 3};
    EXPECT_TRUE(std::equal(first.begin(), first.end(), t.pages[0].indices.begin()));
}

// The page arrays come from the memory layer, 16-byte aligned, under the
// layout's tag, are kept while the glyphs fit and are freed under the tag of
// the release; the memory log shows each block.
TEST(SdfText, PageArraysComeFromTheMemoryLayer)
{
    // The member initialisers save the two globals before the constructor body changes them. The
    // destructor puts them back even when a failed ASSERT leaves the test early, so later tests
    // see the old settings.
    struct memory_log_on {
        bool verbose = verbose_memory;
        INT32 size_min = verbose_memory_size_min;
        memory_log_on() { verbose_memory = true, verbose_memory_size_min = 0; }
        ~memory_log_on() { verbose_memory = verbose, verbose_memory_size_min = size_min; }
    } log_on;
    c_sdf_font f = make_font();
    c_sdf_text t;
    t.font = &f;
    // The rows run in order on one layout, and each depends on the one before. "ab" makes three
    // arrays (vertices, uvs, indices); "a" fits in them; "abc" needs a third glyph, so three are
    // made and the old three freed; the last row frees those.
    struct row {
        const char* text;  // null: clear_geometry
        int blocks_made;
        int blocks_freed;
    } rows[] = {{"ab", 3, 0}, {"a", 0, 0}, {"abc", 3, 3}, {nullptr, 0, 3}};
    for (const row& r : rows) {
        // A fresh probe for each row, so its counts cover that row alone.
        print_probe probe;
        if (r.text) {
            t.text = r.text;
            sdf_text_bounds b;
            t.compute_vertices(b);
            ASSERT_FALSE(t.pages.empty());
            for (const void* p : {static_cast<const void*>(t.pages[0].vertices.data()),
                                  static_cast<const void*>(t.pages[0].uvs.data()),
                                  static_cast<const void*>(t.pages[0].indices.data())})
                EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << r.text;
        } else {
            t.clear_geometry();
            // Clearing frees the arrays but leaves the page record, which is why pages[0] can
            // still be read.
            EXPECT_EQ(t.pages[0].vertices.data(), nullptr);
        }
        EXPECT_EQ(probe.count("MEM MALLOC ALIGNED"), r.blocks_made) << (r.text ? r.text : "clear");
        EXPECT_EQ(probe.count("c_sdf_text::compute_vertices"), r.blocks_made);
        // In the "abc" row the outgrown arrays are freed under the clear_geometry tag although
        // compute_vertices replaced them. That is why the compute_vertices tag counts 3 there and
        // not 6.
        EXPECT_EQ(probe.count("c_sdf_text::clear_geometry"), r.blocks_freed);
    }
}

// A page whose description gives no size: its glyphs are not drawn, the
// other page's are.
TEST(SdfText, APageWithoutASizeDrawsNothing)
{
    // A zero width alone, then a zero height alone: either one is enough to leave the page out.
    for (const bool width : {true, false}) {
        c_sdf_font f = make_font();
        (width ? f.pages[1].scale_w : f.pages[1].scale_h) = 0;
        c_sdf_text t;
        t.font = &f;
        // Glyphs of the two pages alternate, so a skipped one lies between the two that are drawn.
        t.text = "aAbB";
        sdf_text_bounds b;
        t.compute_vertices(b);
        ASSERT_EQ(t.pages.size(), 1u) << "no record for the page without a size";
        EXPECT_EQ(t.pages[0].page, 0);
        EXPECT_EQ(t.pages[0].vertex_count, 8) << width;
        // Dividing by a zero page size would show up here as an infinity or a NaN.
        for (const FLOAT32 uv : t.pages[0].uvs)
            EXPECT_TRUE(std::isfinite(uv));
    }
}

TEST(SdfText, CentreAlignmentAndRotatedGlyphs)
{
    c_sdf_font f = make_font();
    f.glyphs['r'] = {0, 0, 10, 20, 0, 0, 10, 0, true};
    c_sdf_text t;
    t.font = &f;
    t.alignment = 1;
    t.h_anchor = 1;
    t.v_anchor = -1;
    t.text = "abcd\nab";
    sdf_text_bounds b;
    t.compute_vertices(b);
    const auto& v = t.pages[0].vertices;
    // Line 2's first glyph starts a quarter of the widest line in.
    const float widest = t.widest_line;
    EXPECT_NEAR(v[4 * 3 * 4] - v[0], widest * 0.25f, 1e-5);
    // After init the font, text and anchors are all set again for the second layout.
    t.init();
    t.font = &f;
    t.text = "r";
    t.h_anchor = -1;
    t.v_anchor = -1;
    t.compute_vertices(b);
    const auto& r = t.pages[0];
    // The 10 x 20 cell is drawn lying down: 20 * 0.025 = 0.5 wide between vertices 0 and 1, and
    // 0.25 high between vertices 1 and 2.
    EXPECT_NEAR(r.vertices[3] - r.vertices[0], 20 * 0.025f, 1e-6) << "as wide as the atlas height";
    EXPECT_NEAR(r.vertices[7] - r.vertices[4], 10 * 0.025f, 1e-6);
    EXPECT_FLOAT_EQ(r.uvs[0], 10.0f / 256) << "turned corners start at s1";
    EXPECT_FLOAT_EQ(r.uvs[1], 0.0f);
}

// A font file nested 300,000 levels deep is read without recursion: its
// parse fails there and gives no font data (the program's stack untouched);
// a font beside it still reads.
TEST(SdfText, AFontFileNestedDeepIsReadWithoutRecursion)
{
    qvk_test::case_folder folder;
    const std::string deep = folder.at("deep.json");
    // The brackets are never closed, so the text is not valid JSON. The temporary stream closes
    // the file at the end of the statement, before load opens it.
    std::ofstream(deep) << "{\"info\": " + std::string(300000, '[');
    const std::string good = folder.at("good.json");
    std::ofstream(good) << "{\"info\": {\"face\": \"f\", \"size\": 32}, \"pages\": []}";
    c_sdf_font font;
    o_str name;
    name.set(deep.c_str());
    font.load(name);
    EXPECT_TRUE(font.face.empty());
    EXPECT_TRUE(font.pages.empty());
    // A second font object, so nothing left by the failed load can affect this result.
    c_sdf_font other;
    name.set(good.c_str());
    other.load(name);
    EXPECT_EQ(other.face, "f");
}
