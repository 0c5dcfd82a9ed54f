// Distance-field fonts (font_sdf.h): the JSON description with its strict
// kinds, the page images into the 2D texture bank, the bank of 64 fonts and
// the line breaker. View thread only.
#include "draw/font_sdf.h"

#include <rapidjson/document.h>
#include <utf8.h>

extern "C" {
#include <linebreak.h>
}

#include <cfloat>
#include <cstdio>
#include <cstring>
#include <memory>

#include "base/print.h"
#include "draw/font_bank.h"
#include "draw/font_settings.h"
#include "files/file.h"

namespace qvk::font {

// Loads distance-field fonts from JSON, measures text with them and breaks UTF-8 text into lines.
// get_sdf_font makes a slot's font on first use and calls load, which parses the description and
// then has load_textures put the page images into consecutive texture slots, counted by
// sdf_font_textures_loaded across all fonts. Measuring and splitting give empty results until
// loaded is set. split_lines hands break_lines two callables, one that tests a width against the
// glyph advances and one that collects the finished lines.
INT32 sdf_font_textures_loaded = 0;
bool (*sdf_page_image_read)(INT32 slot, C_PCHAR path) = nullptr;

namespace {

using json = rapidjson::Value;

// The strict kinds: a float is a number held as a double, an int a number
// that fits a signed 32-bit integer.
FLOAT32 get_float(const json& o, const char* key, FLOAT32 fallback)
{
    const auto it = o.FindMember(key);
    // An integer literal is not held as a double: 12 gives the fallback, 12.0 gives 12.
    if (it == o.MemberEnd() || !it->value.IsDouble())
        return fallback;
    const double v = it->value.GetDouble();
    // The negated range test would turn away NaN as well, and it keeps a value beyond FLT_MAX from
    // the cast, which would be undefined.
    if (!(v >= -FLT_MAX && v <= FLT_MAX))
        return fallback;
    return static_cast<FLOAT32>(v);
}

INT32 get_int(const json& o, const char* key)
{
    // Absent, fractional and out-of-range values all read as 0, so has_int is what tells a real 0
    // from none.
    const auto it = o.FindMember(key);
    return it != o.MemberEnd() && it->value.IsInt() ? it->value.GetInt() : 0;
}

bool has_int(const json& o, const char* key)
{
    const auto it = o.FindMember(key);
    return it != o.MemberEnd() && it->value.IsInt();
}

std::string get_string(const json& o, const char* key)
{
    const auto it = o.FindMember(key);
    return it != o.MemberEnd() && it->value.IsString() ? std::string(it->value.GetString()) : std::string();
}

// A section of the kind asked for, or null (absent or of another kind: a
// message for the latter).
const json* section(const json& doc, const char* key, bool array, C_PCHAR file)
{
    const auto it = doc.FindMember(key);
    if (it == doc.MemberEnd())
        return nullptr;
    // The kind is settled here because the callers go straight on to FindMember or GetArray, which
    // rapidjson asserts on for a value of another type.
    if (array ? !it->value.IsArray() : !it->value.IsObject()) {
        print_error("%s() section \"%s\" of %s is not %s: skipped", "qvk::font::c_sdf_font::load", key, file,
                    array ? "an array" : "an object");
        return nullptr;
    }
    return &it->value;
}

// "json" after the last dot of the last path part, without case.
bool json_name(C_PCHAR name)
{
    if (name == nullptr)
        return false;
    const std::string s = name;
    for (size_t i = s.size(); i-- > 0;) {
        const char c = s[i];
        if (c == '/' || c == '\\')
            return false;
        if (c != '.')
            continue;
        const std::string ext = s.substr(i + 1);
        if (ext.size() != 4)
            return false;
        const char* want = "json";
        // Setting bit 0x20 lowers an ASCII capital: 'J' (0x4A) becomes 'j' (0x6A).
        for (size_t k = 0; k < 4; k++)
            if ((ext[k] | 0x20) != want[k])
                return false;
        return true;
    }
    return false;
}

// The name cut after its last separator ("" without one).
std::string folder_of(C_PCHAR name)
{
    const std::string s = name ? name : "";
    // The separator stays in the result, so a page's file name can be appended directly:
    // fonts/a.json gives fonts/.
    const size_t cut = s.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : s.substr(0, cut + 1);
}

// Each slot owns its font. get_sdf_font hands out plain pointers into this array, which stay good
// because nothing here empties a slot.
std::unique_ptr<c_sdf_font> bank[64];

}  // namespace

bool c_sdf_font::load(const o_str& name)
{
    if (!json_name(name.data)) {
        print_debug("No sdf font, don't try to load");
        return false;
    }
    // A name with no file behind it leaves the font as it was and repeats its earlier result.
    if (!c_file::is_exist(name.c_str()))
        return loaded;
    // Set ahead of the parsing because load_textures takes the folder of the page images from it.
    file_name.set(name.c_str());
    print_debug("fontpath.drop_fname() %s", folder_of(name.c_str()).c_str());
    FILE* f = std::fopen(name.c_str(), "rb");
    if (f == nullptr)
        return false;
    loaded = false;
    std::string text;
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        text.append(chunk, got);
    std::fclose(f);

    rapidjson::Document doc;
    // Read without recursion: a file nested however deep costs no stack.
    doc.Parse<rapidjson::kParseIterativeFlag>(text.c_str(), text.size());
    const bool usable = !doc.HasParseError() && doc.IsObject();
    if (!doc.HasParseError() && !doc.IsObject())
        print_error("%s() %s holds no JSON object", "qvk::font::c_sdf_font::load", name.c_str());
    pages.clear();
    if (usable) {
        if (const json* info = section(doc, "info", false, name.c_str())) {
            face = get_string(*info, "face");
            size = get_float(*info, "size", 0);
            ascender = get_float(*info, "Ascender", 0);
            height = get_float(*info, "Height", 0);
            space_advance = get_float(*info, "SpaceAdvance", 0);
            scaling = get_float(*info, "scaling", 1.0f);
            smooth = get_float(*info, "smooth", 0);
        }
        if (const json* common = section(doc, "common", false, name.c_str())) {
            base = static_cast<FLOAT32>(get_int(*common, "base"));
            scale_w = static_cast<FLOAT32>(get_int(*common, "scaleW"));
            scale_h = static_cast<FLOAT32>(get_int(*common, "scaleH"));
            page_count = get_int(*common, "pages");
        }
        // Pages are read before chars, since the glyph loop sizes its counters and checks page
        // numbers against this list.
        if (const json* list = section(doc, "pages", true, name.c_str()))
            for (const json& p : list->GetArray()) {
                if (!p.IsObject())
                    continue;
                sdf_page page;
                // An entry that is not an object takes no place, so the id equals the index in
                // pages, which is how a glyph's page number is looked up.
                page.id = pages.size();
                page.scale_w = get_int(p, "scaleW");
                page.scale_h = get_int(p, "scaleH");
                page.file_name = get_string(p, "filename");
                if (page.scale_w <= 0 || page.scale_h <= 0)
                    print_error("%s() page %d of %s has no size (scaleW, scaleH): its glyphs are not drawn",
                                "qvk::font::c_sdf_font::load", static_cast<INT32>(page.id), name.c_str());
                pages.push_back(page);
            }
        if (const json* list = section(doc, "chars", true, name.c_str())) {
            std::vector<INT32> per_page(pages.size(), 0);
            bool off_page_reported = false;
            for (const json& c : list->GetArray()) {
                // The id becomes the key in glyphs and is compared with code points when
                // measuring; entries without a positive one are dropped.
                if (!c.IsObject() || !has_int(c, "id") || get_int(c, "id") <= 0)
                    continue;
                sdf_glyph g;
                g.x = get_int(c, "x");
                g.y = get_int(c, "y");
                g.width = get_int(c, "width");
                g.height = get_int(c, "height");
                g.xoffset = get_float(c, "xoffset", 0);
                g.yoffset = get_float(c, "yoffset", 0);
                g.xadvance = get_float(c, "xadvance", 0);
                g.page = get_int(c, "page");
                const auto rot = c.FindMember("rotated");
                g.rotated = rot != c.MemberEnd() && rot->value.IsTrue();
                const INT32 id = get_int(c, "id");
                // Kept for measures; the page is looked up only through
                // get_page_texture, which gives 0 outside the list.
                if (g.page < 0 || g.page >= static_cast<INT32>(pages.size())) {
                    // Reported for the first such glyph only, so a badly numbered file does not
                    // flood the log.
                    if (!off_page_reported)
                        print_error("%s() glyph %d of %s on page %d outside the %d pages: not drawn",
                                    "qvk::font::c_sdf_font::load", id, name.c_str(), g.page,
                                    static_cast<INT32>(pages.size()));
                    off_page_reported = true;
                } else if (++per_page[static_cast<size_t>(g.page)] > SDF_GLYPHS_PER_PAGE_MAX) {
                    // The 16384th glyph of a page is kept and the 16385th is dropped; testing for
                    // exactly that count gives one message per page.
                    if (per_page[static_cast<size_t>(g.page)] == SDF_GLYPHS_PER_PAGE_MAX + 1)
                        print_error("%s() page %d of %s holds over %d glyphs: the rest are skipped",
                                    "qvk::font::c_sdf_font::load", g.page, name.c_str(), SDF_GLYPHS_PER_PAGE_MAX);
                    continue;
                }
                // A repeated id overwrites the earlier glyph, though both count towards the page's
                // limit.
                glyphs[id] = g;
            }
        }
        if (const json* list = section(doc, "kernings", true, name.c_str()))
            for (const json& k : list->GetArray()) {
                if (!k.IsObject())
                    continue;
                kernings.push_back({get_int(k, "first"), get_int(k, "second"),
                                    static_cast<FLOAT32>(get_int(k, "amount"))});
            }
    }
    kerning_count = static_cast<INT32>(kernings.size());
    loaded = load_textures();
    return loaded;
}

bool c_sdf_font::load_textures()
{
    const std::string folder = folder_of(file_name.c_str());
    const INT32 begin = font_sdf_bind_2d_begin;
    const INT32 end = font_sdf_bind_2d_end;
    const INT32 lo = begin <= end ? begin : end;
    const INT32 hi = begin <= end ? end : begin;
    for (sdf_page& page : pages) {
        // With begin at 10 and two pages already loaded by other fonts, the next page goes to slot
        // 12.
        const INT32 slot = begin + sdf_font_textures_loaded;
        if (slot < lo || slot > hi) {
            print_error("%s() Can't load font texture in bind %d, should be [%d,%d] (see Pref)",
                        "qvk::font::c_sdf_font::load_textures", slot, begin, end);
            return false;
        }
        const std::string path = folder + page.file_name;
        if (sdf_page_image_read == nullptr || !sdf_page_image_read(slot, path.c_str())) {
            print_error("Font Texture couldn't be loaded %s", path.c_str());
            return false;
        }
        page.texture = static_cast<UINT32>(slot);
        // Counted only after a successful read, so a page that fails leaves its slot to the next
        // one tried.
        sdf_font_textures_loaded++;
        print_debug("Font Texture loaded %s", path.c_str());
    }
    return true;
}

FLOAT32 c_sdf_font::get_kerning(INT32 first, INT32 second) const
{
    if (!loaded || kerning_count == 0)
        return 0;
    // A linear search in file order: when a pair is listed twice, the first one counts.
    for (const sdf_kerning& k : kernings)
        if (k.first == first && k.second == second)
            return k.amount;
    return 0;
}

c_sdf_font::metrics c_sdf_font::measure(const std::u32string& text) const
{
    metrics m;
    if (!loaded)
        return m;
    for (size_t i = 0; i < text.size(); i++) {
        const auto it = glyphs.find(static_cast<INT32>(text[i]));
        // A code point without a glyph adds nothing, not even the kerning towards the one after
        // it.
        if (it == glyphs.end())
            continue;
        const sdf_glyph& g = it->second;
        // Kerning belongs to the gap before the next code point, so the last one has none.
        if (text.size() > 1 && i + 1 < text.size())
            m.advance += get_kerning(static_cast<INT32>(text[i]), static_cast<INT32>(text[i + 1]));
        m.advance += g.xadvance;
        // Both extents start at 0, descent only falling and ascent only rising. A glyph of height
        // 10 with yoffset 8 gives descent -8 and ascent 2.
        if (-g.yoffset < m.descent)
            m.descent = -g.yoffset;
        if (static_cast<FLOAT32>(g.height) - g.yoffset > m.ascent)
            m.ascent = static_cast<FLOAT32>(g.height) - g.yoffset;
    }
    return m;
}

UINT32 c_sdf_font::get_page_texture(INT32 page) const
{
    // A page outside the list gives 0, which is also the texture value of a page whose image has
    // not been read.
    if (page < 0 || page >= static_cast<INT32>(pages.size()))
        return 0;
    return pages[static_cast<size_t>(page)].texture;
}

std::vector<std::string> c_sdf_font::split_lines(std::string text, FLOAT32 max_width) const
{
    std::vector<std::string> lines;
    if (!loaded)
        return lines;
    // Points at this font's own tables instead of copying them, so it must not outlive the call.
    const sdf::LineMeasure measure{max_width, &glyphs, &kernings};
    const sdf::LineProcessor process{&lines};
    sdf::break_lines(text.c_str(), measure, process);
    return lines;
}

c_sdf_font* get_sdf_font(INT32 slot)
{
    if (slot < 0)
        slot = 0;
    if (slot > 63)
        slot = 63;
    std::unique_ptr<c_sdf_font>& f = bank[slot];
    if (!f) {
        // The object is stored before loading and stays there on failure, so a slot's file is
        // tried once and the caller gets a font object even then.
        f = std::make_unique<c_sdf_font>();
        o_str name;
        name.set(font_bank_file(slot));
        if (!f->load(name))
            print_error("unable to open sdf json file");
    }
    return f.get();
}

// ---------------------------------------------------------------- line breaking

namespace sdf {

namespace {

size_t sequence_length(UINT8 lead)
{
    // 0xC3 starts two bytes, 0xE2 three and 0xF0 four. A byte that cannot start a sequence counts
    // as one, so a walk over malformed text still moves on.
    if (lead >= 0xC2 && lead <= 0xF4)
        return lead < 0xE0 ? 2 : (lead < 0xF0 ? 3 : 4);
    return 1;
}

bool linebreak_ready = false;

}  // namespace

bool LineMeasure::operator()(const char* text, size_t len) const
{
    if (max_width <= 0)
        return true;
    // Decoded first because the glyph table is keyed by code point, not by byte.
    std::u32string cps;
    utf8::utf8to32(text, text + len, std::back_inserter(cps));
    FLOAT32 w = 0;
    if (glyphs != nullptr)
        for (char32_t c : cps) {
            const auto it = glyphs->find(static_cast<INT32>(c));
            if (it != glyphs->end())
                w += it->second.xadvance;
        }
    return w <= max_width;
}

void LineProcessor::operator()(const char* text, size_t len) const
{
    if (lines != nullptr)
        lines->emplace_back(text, len);
}

size_t count_code_points(const char* text, size_t len)
{
    // Zero means up to the terminator, so an empty range inside a longer text cannot be asked for;
    // break_lines asks only for ranges above zero or for an empty text.
    if (len == 0)
        len = std::strlen(text);
    size_t n = 0;
    for (size_t i = 0; i < len;) {
        const size_t k = sequence_length(static_cast<UINT8>(text[i]));
        // A sequence cut off by the end is not counted. code_point_bytes stops at the same place,
        // so counts and byte lengths agree.
        if (i + k > len)
            break;
        i += k;
        n++;
    }
    return n;
}

// Walks like count_code_points but returns the bytes passed. For the bytes 61 C3 A9 two code
// points give 3; with len 2 the second is cut off and the result is 1. Asking for more than there
// are gives the length of the whole ones.
size_t code_point_bytes(const char* text, size_t n, size_t len)
{
    if (len == 0)
        len = std::strlen(text);
    size_t i = 0;
    for (size_t c = 0; c < n && i < len; c++) {
        const size_t k = sequence_length(static_cast<UINT8>(text[i]));
        if (i + k > len)
            break;
        i += k;
    }
    return i;
}

// Works greedily: each round finds how many code points fit, steps back to the last permitted
// break, hands out that line and skips the spaces after it. The lines passed to process point into
// text and are not zero-terminated, so the length must be used. measure must not accept a longer
// candidate after refusing a shorter one, because the count is found by halving.
void break_lines(const char* text, const std::function<bool(const char*, size_t)>& measure,
                 const std::function<void(const char*, size_t)>& process)
{
    if (text == nullptr)
        return;
    // The flag has the library set up its tables once, ahead of the first analysis.
    if (!linebreak_ready) {
        init_linebreak();
        linebreak_ready = true;
    }
    const size_t len = std::strlen(text);
    const size_t total = count_code_points(text, len);
    if (total == 0)
        return;
    // One action per byte, not per code point, so byte offsets index it directly.
    std::vector<char> actions(len);
    set_linebreaks_utf8(reinterpret_cast<const utf8_t*>(text), len, nullptr, actions.data());
    size_t pos = 0;
    size_t consumed = 0;
    while (pos < len) {
        // The action of a code point sits at its last byte.
        const size_t first_len = code_point_bytes(text + pos, 1, len - pos);
        size_t count;
        // A one-byte code point with a forced break after it, such as a newline at the start of a
        // round, forms a line of its own without asking measure.
        if (first_len == 1 && actions[pos] == LINEBREAK_MUSTBREAK)
            count = 1;
        else {
            size_t limit = 0;
            for (size_t i = pos; i < len;) {
                const size_t k = code_point_bytes(text + i, 1, len - i);
                if (k == 0)
                    break;
                limit++;
                i += k;
                // Candidates end right after a forced break, so a line never runs past one however
                // wide the limit is.
                if (actions[i - 1] == LINEBREAK_MUSTBREAK && i < len)
                    break;
            }
            size_t lo = 0, hi = limit;
            while (lo < hi) {
                // Rounding up keeps mid above lo; otherwise lo = mid could repeat forever. With
                // limit 5 and three code points fitting, mid 3 is accepted, mid 4 refused, and lo
                // ends at 3.
                const size_t mid = lo + (hi - lo + 1) / 2;
                if (measure(text + pos, code_point_bytes(text + pos, mid, len - pos)))
                    lo = mid;
                else
                    hi = mid - 1;
            }
            // Not even one code point fits: it goes on the line alone, so
            // that breaking always ends.
            count = lo == 0 ? 1 : lo;
        }
        const size_t g = pos + code_point_bytes(text + pos, count, len - pos);
        size_t e = g;
        // When the rest fits whole there is no stepping back. Otherwise "ab cd" with four code
        // points fitting has g = 4, finds the permitted break after the space at b = 3 and gives
        // "ab "; if no break is found, the word is cut at g.
        if (g < len) {
            e = g;
            for (size_t b = g; b > pos; b--)
                if (actions[b - 1] == LINEBREAK_MUSTBREAK || actions[b - 1] == LINEBREAK_ALLOWBREAK) {
                    e = b;
                    break;
                }
        }
        // Happens when only a cut-off sequence is left: it has no whole code point, so pos could
        // not advance and the loop would not end.
        if (e <= pos)
            break;
        process(text + pos, e - pos);
        consumed += count_code_points(text + pos, e - pos);
        // Spaces behind the break would otherwise open the next line. With two code points
        // fitting, "ab cd" gives "ab" and "cd"; the space is dropped but still counted as
        // consumed.
        while (e < len && text[e] == ' ') {
            e++;
            consumed++;
        }
        // total leaves out a cut-off sequence at the end, so the loop stops here without making a
        // line of those bytes.
        if (consumed >= total)
            break;
        pos = e;
    }
}

}  // namespace sdf

}  // namespace qvk::font
