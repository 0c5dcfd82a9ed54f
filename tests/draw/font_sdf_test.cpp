// Distance-field font descriptions and the line breaker: names, strict JSON
// kinds, skipped glyphs and sections, kerning, measures, the texture range,
// and breaking with a font whose advances are all 10.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/print_probe.h"
#include "draw/font_sdf.h"
#include "draw/font_settings.h"

namespace fs = std::filesystem;
using qvk::font::c_sdf_font;

namespace {

class SdfFont : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("qvk_sdf_" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string write(const std::string& name, const std::string& text)
    {
        const fs::path p = dir / name;
        fs::create_directories(p.parent_path());
        std::ofstream(p) << text;
        return p.string();
    }
    static o_str name_of(const std::string& s)
    {
        o_str n;
        n.set(s.c_str());
        return n;
    }
};

// A font of the ten letters a..z and space, each advancing 10.
c_sdf_font tens()
{
    c_sdf_font f;
    f.loaded = true;
    for (INT32 c = 'a'; c <= 'z'; c++)
        f.glyphs[c].xadvance = 10;
    f.glyphs[' '].xadvance = 10;
    return f;
}

}  // namespace

TEST_F(SdfFont, OnlyJsonNamesAreLoaded)
{
    const std::string body = R"({"info":{"face":"T","size":32.0}})";
    struct row {
        std::string file;
        bool loads;
    } rows[] = {
        {"a.JSON", true}, {"b.json", true}, {"c.json.bak", false}, {"noext", false}, {"d.json/e", false}, {"f.", false},
    };
    for (const row& r : rows) {
        const std::string path = write(r.file, body);
        c_sdf_font f;
        print_probe probe;
        EXPECT_EQ(f.load(name_of(path)), r.loads) << r.file;
        EXPECT_EQ(probe.has("No sdf font, don't try to load"), !r.loads) << r.file;
        if (r.loads) {
            EXPECT_EQ(f.face, "T");
            EXPECT_EQ(f.size, 32.0f);
        }
    }
    c_sdf_font missing;
    EXPECT_FALSE(missing.load(name_of((dir / "none.json").string())));
}

TEST_F(SdfFont, KindsAreStrict)
{
    const std::string path = write("k.json", R"({
      "info": {"size": 32, "Height": 40.0, "scaling": 2, "SpaceAdvance": 2.2e1},
      "common": {"base": 30, "scaleW": 256.0, "pages": 0},
      "chars": [
        {"id": 65, "xadvance": 22, "x": 3, "width": 4.0},
        {"id": 66, "xadvance": 22.0, "rotated": 1},
        {"id": 67, "rotated": true},
        {"id": 0, "xadvance": 1.0}, {"id": -5, "xadvance": 1.0}, {"id": 68.0, "xadvance": 1.0}, {"xadvance": 1.0}
      ],
      "kernings": [{"first": 65, "second": 66, "amount": -3}, {"first": 65, "second": 66, "amount": 5}]
    })");
    c_sdf_font f;
    ASSERT_TRUE(f.load(name_of(path)));
    EXPECT_EQ(f.size, 0.0f) << "an integer is no float";
    EXPECT_EQ(f.height, 40.0f);
    EXPECT_EQ(f.scaling, 1.0f) << "the default";
    EXPECT_EQ(f.space_advance, 22.0f);
    EXPECT_EQ(f.base, 30.0f);
    EXPECT_EQ(f.scale_w, 0.0f) << "a fraction is no int";
    ASSERT_EQ(f.glyphs.size(), 3u);
    EXPECT_EQ(f.glyphs[65].xadvance, 0.0f);
    EXPECT_EQ(f.glyphs[65].x, 3);
    EXPECT_EQ(f.glyphs[65].width, 0);
    EXPECT_EQ(f.glyphs[66].xadvance, 22.0f);
    EXPECT_FALSE(f.glyphs[66].rotated);
    EXPECT_TRUE(f.glyphs[67].rotated);
    EXPECT_EQ(f.kerning_count, 2);
    EXPECT_EQ(f.get_kerning(65, 66), -3.0f) << "the first pair counts";
    EXPECT_EQ(f.get_kerning(66, 65), 0.0f);
    f.loaded = false;
    EXPECT_EQ(f.get_kerning(65, 66), 0.0f);
}

TEST_F(SdfFont, WrongSectionsAndBadPagesAreSkippedWithAMessage)
{
    const std::string path = write("w.json", R"({
      "info": [1, 2], "pages": {"a": 1},
      "chars": [{"id": 65, "page": 3, "xadvance": 1.0}]
    })");
    c_sdf_font f;
    print_probe probe;
    EXPECT_TRUE(f.load(name_of(path)));
    EXPECT_TRUE(probe.has("section \"info\""));
    EXPECT_TRUE(probe.has("section \"pages\""));
    EXPECT_TRUE(probe.has("glyph 65"));
    EXPECT_EQ(f.glyphs.count(65), 1u) << "kept for measures";
    EXPECT_EQ(f.get_page_texture(0), 0u);
}

// Descriptions written by hand: a page with scaleW or scaleH 0 is said to
// draw nothing; a page listed with more than 16,384 glyphs keeps the first
// 16,384; a glyph on a page outside the list is kept for measures only.
TEST_F(SdfFont, PagesWithoutASizeAndOverfullPagesAreReported)
{
    std::string chars;
    const INT32 many = qvk::font::SDF_GLYPHS_PER_PAGE_MAX + 3;
    for (INT32 id = 1; id <= many; id++)
        chars += (id > 1 ? "," : "") + std::string("{\"id\": ") + std::to_string(id) + ", \"page\": 1, \"xadvance\": 2.0}";
    const std::string path = write("many.json", "{\"pages\": [{\"filename\": \"a.png\", \"scaleW\": 0, \"scaleH\": 64}, "
                                                "{\"filename\": \"b.png\", \"scaleW\": 64, \"scaleH\": 64}], "
                                                "\"chars\": [" + chars + ", {\"id\": 70000, \"page\": 2}, "
                                                "{\"id\": 70001, \"page\": -1}]}");
    c_sdf_font f;
    print_probe probe;
    f.load(name_of(path));
    EXPECT_EQ(probe.count("page 0 of " + path + " has no size (scaleW, scaleH): its glyphs are not drawn"), 1);
    EXPECT_EQ(probe.count("page 1 of " + path + " holds over 16384 glyphs: the rest are skipped"), 1);
    EXPECT_EQ(probe.count("glyph 70000 of " + path + " on page 2 outside the 2 pages: not drawn"), 1);
    EXPECT_EQ(probe.count("outside the 2 pages"), 1) << "said once for the file";
    EXPECT_EQ(f.glyphs.count(qvk::font::SDF_GLYPHS_PER_PAGE_MAX), 1u);
    EXPECT_EQ(f.glyphs.count(qvk::font::SDF_GLYPHS_PER_PAGE_MAX + 1), 0u);
    EXPECT_EQ(f.glyphs.size(), static_cast<size_t>(qvk::font::SDF_GLYPHS_PER_PAGE_MAX) + 2);
    EXPECT_EQ(f.get_page_texture(2), 0u);
    EXPECT_EQ(f.get_page_texture(-1), 0u);
}

TEST_F(SdfFont, TheNinthPageIsOutsideTheTextureRange)
{
    const std::string path = write("p.json", R"({"pages": [{"filename": "p0.png", "scaleW": 64, "scaleH": 64}]})");
    const INT32 saved = qvk::font::sdf_font_textures_loaded;
    qvk::font::sdf_font_textures_loaded = font_sdf_bind_2d_end - font_sdf_bind_2d_begin + 1;
    c_sdf_font f;
    print_probe probe;
    EXPECT_FALSE(f.load(name_of(path)));
    EXPECT_TRUE(probe.has("qvk::font::c_sdf_font::load_textures() Can't load font texture in bind 224, should be "
                          "[216,223] (see Pref)"));
    qvk::font::sdf_font_textures_loaded = saved;
}

TEST_F(SdfFont, MeasureSumsAdvancesAndKerning)
{
    c_sdf_font f = tens();
    f.glyphs['a'].height = 12;
    f.glyphs['a'].yoffset = 3;
    f.kernings.push_back({'a', 'b', -2});
    f.kerning_count = 1;
    const auto m = f.measure(U"ab\u2603");
    EXPECT_EQ(m.advance, 18.0f);
    EXPECT_EQ(m.descent, -3.0f);
    EXPECT_EQ(m.ascent, 9.0f);
    f.loaded = false;
    EXPECT_EQ(f.measure(U"ab").advance, 0.0f);
}

TEST(SdfBreak, LinesOfAFontOfTens)
{
    const c_sdf_font f = tens();
    struct row {
        std::string text;
        float width;
        std::vector<std::string> lines;
    } rows[] = {
        {"hello world foo", 65, {"hello ", "world ", "foo"}},
        {"hello world foo", 55, {"hello", "world", "foo"}},
        {"abcdefgh ij", 35, {"abc", "def", "gh ", "ij"}},
        {"abcd efgh", 90, {"abcd efgh"}},
        {"abcd efgh", 89, {"abcd ", "efgh"}},
        {"one two\rthree", 0, {"one two\r", "three"}},
        {"  lead", 0, {"  lead"}},
        {"", 50, {}},
        {"abc", 5, {"a", "b", "c"}},
    };
    for (const row& r : rows)
        EXPECT_EQ(f.split_lines(r.text, r.width), r.lines) << r.text << " at " << r.width;
    c_sdf_font none;
    EXPECT_TRUE(none.split_lines("abc", 0).empty());
}

// The breaker's two function objects: the measure sums the advances of the
// code points with a glyph (kerning pairs beside it count for nothing), the
// processor appends each line.
TEST(SdfBreak, MeasureAndProcessorObjects)
{
    const c_sdf_font f = tens();
    std::vector<qvk::font::sdf_kerning> pairs = {{'a', 'a', -100}};
    struct row {
        const char* text;
        float width;
        bool fits;
    } rows[] = {
        {"aaa", 30, true}, {"aaa", 29, false}, {"a\xe2\x98\x83", 10, true}, {"aaaa", 0, true}, {"aaaa", -1, true},
    };
    for (const row& r : rows) {
        const qvk::font::sdf::LineMeasure measure{r.width, &f.glyphs, &pairs};
        EXPECT_EQ(measure(r.text, std::strlen(r.text)), r.fits) << r.text << " at " << r.width;
    }
    std::vector<std::string> lines;
    const qvk::font::sdf::LineProcessor process{&lines};
    process("hello world", 6);
    process("x", 1);
    EXPECT_EQ(lines, (std::vector<std::string>{"hello ", "x"}));
}

TEST(SdfBreak, CodePointHelpers)
{
    const char* s = "a\xc3\xa9\xe2\x98\x83\xf0\x9f\x98\x80";
    EXPECT_EQ(qvk::font::sdf::count_code_points(s, 0), 4u);
    EXPECT_EQ(qvk::font::sdf::code_point_bytes(s, 2, 0), 3u);
    EXPECT_EQ(qvk::font::sdf::code_point_bytes(s, 9, 0), 10u);
    EXPECT_EQ(qvk::font::sdf::count_code_points(s, 5), 2u) << "a cut sequence ends the walk";
}
