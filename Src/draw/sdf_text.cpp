// The layout of a distance-field text block (sdf_text.h): lines, wrapping,
// ellipsis, glyph quads per atlas page, scaling and anchoring.
// View thread only.
#include "draw/sdf_text.h"

#include <utf8.h>

#include <algorithm>
#include <iterator>

#include "base/mem.h"
#include "base/print.h"
#include "draw/font_sdf.h"
#include "gol/buffer/gl_buffer.h"
#include "gol/buffer/vao.h"
#include "gol/core/gl_dispatch.h"

using qvk::font::c_sdf_font;
using qvk::font::sdf_glyph;

// Turns one block of text into textured quads, one set of arrays per atlas page, and draws them
// through GL. update() runs compute_vertices when dirty is set, hands each page's arrays to
// build_vao and clears the flag; draw() then uses what update() left and does no layout itself.
// Inside the layout, measure_line gives the lines and their widths, a counting pass sizes each
// page's arrays, a placing pass fills them, and a last step scales and anchors vertices and bounds
// together. The page records persist between layouts, so arrays and GL objects are reused while
// they are large enough. A caller sets font after init() or clear_geometry(), since both reset it
// to null, and sets dirty after changing the text or a setting.
void (*sdf_page_texture_bind)(UINT32 slot) = nullptr;

template <class T>
bool sdf_block<T>::allocate(size_t n)
{
    // Releasing first means a refused request leaves the block empty, with size 0, and not holding
    // the old array. A request for 0 items counts as success with a null pointer.
    release();
    if (n == 0)
        return true;
    const UINT64 bytes = sizeof(T) * static_cast<UINT64>(n);
    items = static_cast<T*>(mem::malloc_aligned(bytes, 16, "c_sdf_text::compute_vertices"));
    if (items == nullptr)
        return false;
    mem::zero(items, bytes);
    nb = n;
    return true;
}

// May be called repeatedly: the pointer is nulled after the free, so the destructor finds nothing
// left to free after an explicit release.
template <class T>
void sdf_block<T>::release()
{
    if (items != nullptr)
        mem::free_aligned(items, "c_sdf_text::clear_geometry");
    items = nullptr;
    nb = 0;
}

// The member definitions live in this source file, so other files can link only against the
// element types instantiated here; a new element type needs its own line.
template class sdf_block<FLOAT32>;
template class sdf_block<UINT16>;

c_sdf_text::~c_sdf_text()
{
    clear_geometry();
}

// The constructor goes through here as well. clear_geometry has to run before pages.clear(): a
// page record holds its vao and ibo as plain pointers and has no destructor to destroy them, so
// dropping the records first would lose the GL objects.
void c_sdf_text::init()
{
    clear_geometry();
    font = nullptr;
    h_anchor = v_anchor = alignment = max_lines = 0;
    size_divisor = 5.0f;
    tracking = 0;
    line_spacing = 1.0f;
    max_width = 0;
    scale = aspect = 1.0f;
    dirty = ellipsis = true;
    single_line = false;
    text.clear();
    widest_line = top = bottom = 0;
    truncated = false;
    pages.clear();
    bounds = sdf_text_bounds();
    lines_.clear();
}

// Splits a line at spaces and measures each word on its own. The width is the sum of the word
// widths plus one gap between neighbours: words of 3 and 4 with a gap of 1 give 8. The line must
// be valid UTF-8, because utf8::utf8to32 throws on a bad sequence; compute_vertices cleans the
// text before it gets here.
sdf_line c_sdf_text::measure_line(const std::string& line, FLOAT32 scale_, FLOAT32 gap)
{
    sdf_line out;
    FLOAT32 ascent = 0, descent = 0;
    size_t i = 0;
    while (i < line.size()) {
        const size_t next = line.find(' ', i);
        const size_t end = next == std::string::npos ? line.size() : next;
        // Runs of spaces and leading spaces give an empty range and add neither a word nor a gap,
        // so "a  b" measures like "a b".
        if (end > i) {
            std::u32string word;
            utf8::utf8to32(line.begin() + static_cast<std::ptrdiff_t>(i),
                           line.begin() + static_cast<std::ptrdiff_t>(end), std::back_inserter(word));
            const auto m = font->measure(word);
            const FLOAT32 w = m.advance * scale_;
            if (!out.words.empty())
                out.width += gap;
            out.width += w;
            out.words.push_back(std::move(word));
            out.word_widths.push_back(w);
            ascent = std::max(ascent, m.ascent * scale_);
            descent = std::min(descent, m.descent * scale_);
        }
        i = end + 1;
    }
    // Justified by default; compute_vertices clears this on the lines that must keep their natural
    // spacing.
    out.justify = true;
    widest_line = std::max(widest_line, out.width);
    top = std::max(top, ascent);
    bottom = std::min(bottom, descent);
    return out;
}

// Lays out the whole block and returns the same bounds it writes to out. Without a font, with a
// zero divisor or with a text cut inside a character, it reports the error and returns the zeroed
// bounds before any line is built.
sdf_text_bounds c_sdf_text::compute_vertices(sdf_text_bounds& out)
{
    out = sdf_text_bounds();
    if (font == nullptr) {
        print_error("SDF Text : font not set in %s()", "c_sdf_text::compute_vertices");
        return out;
    }
    const FLOAT32 divisor = font->size * size_divisor * font->scaling;
    if (!(divisor != 0)) {
        print_error("%s() the font has no size or scaling: nothing is laid out", "c_sdf_text::compute_vertices");
        return out;
    }
    // H converts font units to layout units, and S is the width of a space after that conversion.
    // With a font size of 32, a size_divisor of 5 and a scaling of 1, the divisor is 160 and H is
    // 0.025.
    const FLOAT32 H = 4.0f / divisor;
    const FLOAT32 S = H * font->space_advance;
    truncated = false;

    // A text ending inside a sequence is refused; other invalid bytes become
    // U+FFFD.
    {
        // Steps back over the trailing continuation bytes to the lead byte and compares how many
        // followed it with how many it announces. A text ending in E2 82 has back = 1 while E2
        // needs 2, so it is refused; ending in E2 82 AC it passes.
        size_t k = text.size();
        size_t back = 0;
        while (k > 0 && back < 4 && (static_cast<UINT8>(text[k - 1]) & 0xC0) == 0x80) {
            k--;
            back++;
        }
        if (k > 0) {
            const UINT8 lead = static_cast<UINT8>(text[k - 1]);
            const size_t need = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
            if (lead >= 0xC0 && back < need) {
                print_error("%s() string is not properly encoded", "c_sdf_text::compute_vertices");
                return out;
            }
        }
    }
    std::string clean;
    utf8::replace_invalid(text.begin(), text.end(), std::back_inserter(clean));

    lines_.clear();
    const bool limited = max_lines >= 1;
    // No wrapping and no split at line feeds: the whole text is one line, never stretched.
    if (single_line) {
        lines_.push_back(measure_line(clean, H, S));
        lines_.back().justify = false;
    } else {
        std::vector<std::string> paragraphs;
        size_t i = 0;
        // A line feed ends a paragraph and does not open a new one at the end of the text: "a\n"
        // gives one paragraph, while "a\n\nb" gives "a", an empty one and "b".
        while (i < clean.size()) {
            const size_t nl = clean.find('\n', i);
            const size_t end = nl == std::string::npos ? clean.size() : nl;
            paragraphs.push_back(clean.substr(i, end - i));
            i = end + 1;
        }
        // Reaching max_lines is not yet a truncation; it becomes one when more text follows. With
        // max_lines at 2, "a\nb" is complete, and "a\nb\nc" is marked truncated when the third
        // paragraph comes up.
        bool full = false;
        for (size_t p = 0; p < paragraphs.size() && !truncated; p++) {
            if (full) {
                truncated = true;
                break;
            }
            // The width limit is divided by H because the font splits in its own units. 0 is
            // passed when max_width sets no limit.
            const std::vector<std::string> wrapped =
                font->split_lines(paragraphs[p], max_width > 0 ? max_width / H : 0.0f);
            // A blank paragraph still takes a line, so the lines after it move down. No limit
            // check is needed here: the full flag has already stopped the loop when no line was
            // left.
            if (wrapped.empty()) {
                sdf_line empty;
                empty.justify = false;
                lines_.push_back(empty);
            }
            for (size_t w = 0; w < wrapped.size(); w++) {
                if (limited && static_cast<INT32>(lines_.size()) >= max_lines) {
                    truncated = true;
                    break;
                }
                lines_.push_back(measure_line(wrapped[w], H, S));
                // The last line of a paragraph keeps its natural spacing, as is usual in justified
                // text.
                if (w + 1 == wrapped.size())
                    lines_.back().justify = false;
            }
            if (limited && static_cast<INT32>(lines_.size()) >= max_lines)
                full = true;
        }
    }

    // Ellipsis on the last line kept.
    if (truncated && ellipsis && !lines_.empty()) {
        const std::u32string dots = U"...";
        const FLOAT32 E = H * font->measure(dots).advance;
        sdf_line& L = lines_.back();
        // When the dots fit, they join the last word's string and its width, so that the word
        // widths and the line width still agree when alignment uses them.
        if (max_width <= 0 || L.width + E <= max_width) {
            if (!L.words.empty()) {
                L.words.back() += dots;
                L.word_widths.back() += E;
                L.width += E;
            }
        } else {
            // Drops words from the end until the dots fit behind the word before them; W is the
            // width of what remains. With words 4, 3 and 3, S = 1, E = 1.5 and max_width = 12, the
            // line is 12 wide; dropping the last word gives 12 - 3 - 1 + 1.5 = 9.5, so the second
            // word takes the dots.
            FLOAT32 W = L.width;
            bool placed = false;
            for (size_t k = L.words.size(); k-- > 1;) {
                if (W - L.word_widths[k] - S + E < max_width) {
                    L.width = W - L.word_widths[k] - S + E;
                    L.words.resize(k);
                    L.word_widths.resize(k);
                    L.words.back() += dots;
                    L.word_widths.back() += E;
                    placed = true;
                    break;
                }
                W -= L.word_widths[k] + S;
            }
            // Not even the first word fits together with the dots: the line stays in the list,
            // holding its vertical place, but has nothing to draw.
            if (!placed) {
                L.words.clear();
                L.word_widths.clear();
            }
        }
    }

    // Glyphs per page; glyphs on a page outside the font's list are left out.
    for (sdf_page_geometry& r : pages) {
        r.vertex_count = 0;
        r.glyph_count = 0;
    }
    const INT32 page_nb = static_cast<INT32>(font->pages.size());
    // Finds the record of an atlas page or appends one. Appending can move the whole vector, so a
    // returned reference must not be kept across another call. The counting pass creates the
    // records, and the placing pass, which filters glyphs the same way, only finds existing ones.
    auto record_of = [&](INT32 page) -> sdf_page_geometry& {
        for (sdf_page_geometry& r : pages)
            if (r.page == page)
                return r;
        pages.push_back(sdf_page_geometry());
        pages.back().page = page;
        return pages.back();
    };
    auto glyph_of = [&](char32_t c) -> const sdf_glyph* {
        const auto it = font->glyphs.find(static_cast<INT32>(c));
        if (it == font->glyphs.end() || it->second.page < 0 || it->second.page >= page_nb)
            return nullptr;
        // A page without a size (scaleW or scaleH not above 0) has no
        // texture coordinates to give: its glyphs are not drawn.
        const qvk::font::sdf_page& page = font->pages[static_cast<size_t>(it->second.page)];
        if (page.scale_w <= 0 || page.scale_h <= 0)
            return nullptr;
        return &it->second;
    };
    // Shared by all pages, so one layout reports the limit once at most.
    bool over_reported = false;
    for (const sdf_line& L : lines_)
        for (const std::u32string& w : L.words)
            for (char32_t c : w)
                if (const sdf_glyph* g = glyph_of(c)) {
                    sdf_page_geometry& r = record_of(g->page);
                    if (r.glyph_count < SDF_TEXT_PAGE_GLYPHS_MAX)
                        r.glyph_count++;
                    else if (!over_reported) {
                        print_error("%s() over %u glyphs on page %d: the rest are not drawn",
                                    "c_sdf_text::compute_vertices", SDF_TEXT_PAGE_GLYPHS_MAX, g->page);
                        over_reported = true;
                    }
                }
    // Grows the arrays to the exact glyph count: 10 glyphs take 120 position floats, 80 texture
    // floats and 60 indices. Old contents may be lost because the placing pass rewrites the quads
    // from the start.
    for (sdf_page_geometry& r : pages)
        if (r.capacity < r.glyph_count) {
            const size_t n = r.glyph_count;
            if (!r.vertices.allocate(n * 12) || !r.uvs.allocate(n * 8) || !r.indices.allocate(n * 6)) {
                // Refused by the memory layer (which reports it): the page
                // gets no glyph this time.
                r.vertices.release();
                r.uvs.release();
                r.indices.release();
                r.capacity = 0;
                // With a count of 0 the placing pass writes no quad for this page, so the empty
                // arrays are not touched.
                r.glyph_count = 0;
                continue;
            }
            r.capacity = r.glyph_count;
        }

    // Placing.
    const FLOAT32 A = top, D = bottom;
    // The bounds start at 0 and so always hold the origin.
    auto take = [&](FLOAT32 x, FLOAT32 y) {
        out.min_x = std::min(out.min_x, x);
        out.max_x = std::max(out.max_x, x);
        out.min_y = std::min(out.min_y, y);
        out.max_y = std::max(out.max_y, y);
    };
    for (size_t i = 0; i < lines_.size(); i++) {
        if (limited && static_cast<INT32>(i) >= max_lines)
            break;
        const sdf_line& L = lines_[i];
        FLOAT32 x_off = 0;
        // Alignment 1 centres and 3 sets the line to the right, both within the widest line: for a
        // line of 6 in a widest line of 10 the offsets are 2 and 4.
        if (alignment == 1)
            x_off = (widest_line - L.width) * 0.5f;
        else if (alignment == 3)
            x_off = widest_line - L.width;
        FLOAT32 G = S;
        // Alignment 2 spreads the spare width over the gaps, up to the widest line and not to
        // max_width. Words of 3, 2 and 2 in a widest line of 10 get gaps of (10 - 7) / 2 = 1.5. At
        // least two words are required, or the divisor would be 0.
        if (alignment == 2 && L.justify && L.words.size() >= 2) {
            FLOAT32 sum = 0;
            for (FLOAT32 w : L.word_widths)
                sum += w;
            G = (widest_line - sum) / static_cast<FLOAT32>(L.words.size() - 1);
            x_off = 0;
        }
        // y points up, so each further line lies lower.
        const FLOAT32 y = -static_cast<FLOAT32>(i) * font->height * H * line_spacing;
        FLOAT32 pen = x_off;
        bool first_glyph = true;
        for (const std::u32string& word : L.words) {
            for (size_t j = 0; j < word.size(); j++) {
                const sdf_glyph* g = glyph_of(word[j]);
                if (g == nullptr)
                    continue;
                // The offsets are subtracted, so a positive xoffset moves the quad left and a
                // positive yoffset moves it down.
                const FLOAT32 x0 = pen - H * g->xoffset;
                const FLOAT32 y0 = y - A - H * g->yoffset;
                // A rotated glyph lies on its side in the atlas, so the quad swaps the sides: a
                // rectangle 10 wide and 20 high in the atlas is drawn 20 wide and 10 high.
                const INT32 w = g->rotated ? g->height : g->width;
                const INT32 h = g->rotated ? g->width : g->height;
                const FLOAT32 x1 = x0 + H * static_cast<FLOAT32>(w);
                const FLOAT32 y1 = y0 + H * static_cast<FLOAT32>(h);
                // The bounds take the full depth of the line, not the glyph's own lower edge: with
                // A = 3 and D = -1, the first line reaches down to -4 whatever its letters. The
                // first glyph of a line also counts the pen position, so an inset glyph does not
                // pull the left edge inwards.
                take(first_glyph ? std::min(x0, pen) : x0, y - (A - D));
                take(x1, std::max(y, y1));
                first_glyph = false;
                sdf_page_geometry& R = record_of(g->page);
                const UINT32 b = R.vertex_count;
                // False for glyphs over the page limit and for a page whose arrays were refused.
                // The quad is skipped, but the pen and the bounds still advance, so the rest of
                // the line keeps its place.
                if (b / 4 < R.glyph_count) {
                    const qvk::font::sdf_page& p = font->pages[static_cast<size_t>(g->page)];
                    const FLOAT32 sw = p.scale_w > 0 ? static_cast<FLOAT32>(p.scale_w) : 1.0f;
                    const FLOAT32 sh = p.scale_h > 0 ? static_cast<FLOAT32>(p.scale_h) : 1.0f;
                    const FLOAT32 s0 = static_cast<FLOAT32>(g->x) / sw;
                    const FLOAT32 t0 = static_cast<FLOAT32>(g->y) / sh;
                    const FLOAT32 s1 = static_cast<FLOAT32>(g->x + g->width) / sw;
                    const FLOAT32 t1 = static_cast<FLOAT32>(g->y + g->height) / sh;
                    const FLOAT32 v[12] = {x0, y0, 0, x1, y0, 0, x1, y1, 0, x0, y1, 0};
                    std::copy(v, v + 12, R.vertices.begin() + static_cast<std::ptrdiff_t>(b) * 3);
                    const FLOAT32 plain[8] = {s0, t0, s1, t0, s1, t1, s0, t1};
                    // The corner list moved on by one, which undoes the quarter turn: walking
                    // along the quad's lower edge walks along t in the atlas instead of s.
                    const FLOAT32 turned[8] = {s1, t0, s1, t1, s0, t1, s0, t0};
                    const FLOAT32* uv = g->rotated ? turned : plain;
                    std::copy(uv, uv + 8, R.uvs.begin() + static_cast<std::ptrdiff_t>(b) * 2);
                    // Two triangles sharing the diagonal from corner 1 to corner 3, both
                    // counter-clockwise. The second glyph of a page starts at b = 4 and gets 4, 5,
                    // 7 and 5, 6, 7.
                    const UINT16 ix[6] = {static_cast<UINT16>(b), static_cast<UINT16>(b + 1), static_cast<UINT16>(b + 3),
                                          static_cast<UINT16>(b + 1), static_cast<UINT16>(b + 2),
                                          static_cast<UINT16>(b + 3)};
                    std::copy(ix, ix + 6, R.indices.begin() + static_cast<std::ptrdiff_t>(b / 4) * 6);
                    R.vertex_count = static_cast<UINT16>(b + 4);
                }
                // Kerning applies between neighbours within a word, not across a gap. Tracking is
                // added as it is, without the factor H.
                if (word.size() > 1 && j + 1 < word.size())
                    pen += H * font->get_kerning(static_cast<INT32>(word[j]), static_cast<INT32>(word[j + 1]));
                pen += H * g->xadvance + tracking;
            }
            pen += G;
        }
    }

    // Scale around the centre, then anchor.
    const FLOAT32 cx = (out.min_x + out.max_x) * 0.5f;
    const FLOAT32 cy = (out.min_y + out.max_y) * 0.5f;
    const FLOAT32 ky = scale * aspect;
    for (sdf_page_geometry& R : pages)
        for (UINT32 v = 0; v < R.vertex_count; v++) {
            FLOAT32* p = &R.vertices[static_cast<size_t>(v) * 3];
            p[0] = (p[0] - cx) * scale + cx;
            p[1] = (p[1] - cy) * ky + cy;
        }
    out.min_x = (out.min_x - cx) * scale + cx;
    out.max_x = (out.max_x - cx) * scale + cx;
    out.min_y = (out.min_y - cy) * ky + cy;
    out.max_y = (out.max_y - cy) * ky + cy;
    FLOAT32 tx = 0, ty = 0;
    // The anchors work on the scaled bounds. A block from 0 to 10 at scale 2 becomes -5 to 15;
    // h_anchor 0 shifts it to -10 to 10, 1 to 0 to 20, and 2 to -20 to 0. Other values leave it in
    // place.
    if (h_anchor == 0)
        tx = -(out.min_x + out.max_x) / 2;
    else if (h_anchor == 1)
        tx = -out.min_x;
    else if (h_anchor == 2)
        tx = -out.max_x;
    // Vertically, 0 centres the block on the origin, 1 puts its top edge there and 2 its bottom
    // edge.
    if (v_anchor == 0)
        ty = -(out.min_y + out.max_y) / 2;
    else if (v_anchor == 1)
        ty = -out.max_y;
    else if (v_anchor == 2)
        ty = -out.min_y;
    for (sdf_page_geometry& R : pages)
        for (UINT32 v = 0; v < R.vertex_count; v++) {
            R.vertices[static_cast<size_t>(v) * 3] += tx;
            R.vertices[static_cast<size_t>(v) * 3 + 1] += ty;
        }
    out.min_x += tx;
    out.max_x += tx;
    out.min_y += ty;
    out.max_y += ty;
    return out;
}

// ---------------------------------------------------------------- upload and drawing

namespace {
// Passed to gl::add_slot_desc by build_vao, the first with the positions and the second with the
// texture coordinates.
constexpr INT32 VAO_FLOAT3 = 2;
constexpr INT32 VAO_FLOAT2 = 1;
}  // namespace

sdf_text_bounds c_sdf_text::update()
{
    if (dirty) {
        if (!text.empty()) {
            compute_vertices(bounds);
            for (sdf_page_geometry& r : pages)
                if (r.vertex_count > 0)
                    build_vao(r, r.vertices.data(), 4 * r.glyph_count, r.uvs.data(), 4 * r.glyph_count,
                              r.indices.data(), 6 * r.glyph_count);
        } else
            bounds = sdf_text_bounds();
        // Cleared even when the layout was refused, so an error is reported once and not at every
        // call; after the cause is corrected, dirty must be set again.
        dirty = false;
    }
    return bounds;
}

void c_sdf_text::build_vao(sdf_page_geometry& page, const FLOAT32* vertices, UINT32 vertex_count, const FLOAT32* uvs,
                           UINT32 uv_count, const UINT16* indices, UINT32 index_count)
{
    // The order of the slots matters: positions come first and texture coordinates second, as the
    // attributes the drawing program reads.
    gl::c_vao_slot_desc_list list;
    gl::add_slot_desc(list, VAO_FLOAT3, vertices, vertex_count, true);
    gl::add_slot_desc(list, VAO_FLOAT2, uvs, uv_count, true);
    if (page.vao == nullptr)
        page.vao = gl::c_vao::create(list, "sdf_text");
    else
        page.vao->update_slots(list);
    gl::ibo_desc desc;
    desc.short_dynamic(index_count, indices);
    if (page.ibo == nullptr)
        page.ibo = gl::ibo::create(desc, "sdf_text");
    else
        page.ibo->set_indices(desc);
}

void c_sdf_text::draw()
{
    if (font == nullptr)
        return;
    // One draw call per atlas page, because each page has its own texture. The hook runs before
    // the check for quads, so it is called for a page record that has nothing to draw too.
    for (sdf_page_geometry& r : pages) {
        if (sdf_page_texture_bind)
            sdf_page_texture_bind(font->get_page_texture(r.page));
        if (r.vao == nullptr || r.ibo == nullptr || r.vertex_count == 0)
            continue;
        r.vao->bind();
        r.ibo->draw_triangles();
        gl::c_vao::unbind();
    }
}

// The page records themselves stay in the vector, emptied. Capacity goes back to 0 together with
// the arrays; otherwise the next layout would take the released arrays for large enough and write
// through null.
void c_sdf_text::clear_geometry()
{
    for (sdf_page_geometry& r : pages) {
        r.vertex_count = 0;
        r.glyph_count = 0;
        r.capacity = 0;
        r.vertices.release();
        r.uvs.release();
        r.indices.release();
        gl::c_vao::destroy(&r.vao);
        gl::ibo::destroy(&r.ibo);
    }
    font = nullptr;
}
