#pragma once
// One block of text drawn with a distance-field font: the text, the font and
// the layout settings, laid out into glyph quads grouped by atlas page
// (positions, texture coordinates, 16-bit indices) with the block's
// bounding rectangle. View thread only.
#include <string>
#include <vector>

#include "base/types.h"

namespace qvk::font {
class c_sdf_font;
}
namespace gl {
class c_vao;
class ibo;
}  // namespace gl

// Makes a slot of the 2D texture bank current (loading and uploading its
// image on first use). Plugged by the application; null: nothing is bound.
extern void (*sdf_page_texture_bind)(UINT32 slot);

struct sdf_text_bounds {
    FLOAT32 min_x = 0, min_y = 0, max_x = 0, max_y = 0;
};

// An owned array of a page record, 16-byte aligned, from the memory layer:
// allocated zeroed for a size (tag "c_sdf_text::compute_vertices"; the old
// contents are dropped) and freed by release (tag
// "c_sdf_text::clear_geometry"). Moves, never copies.
template <class T>
class sdf_block {
public:
    sdf_block() = default;
    ~sdf_block() { release(); }
    sdf_block(const sdf_block&) = delete;
    sdf_block& operator=(const sdf_block&) = delete;
    sdf_block(sdf_block&& other) noexcept : items(other.items), nb(other.nb)
    {
        other.items = nullptr;
        other.nb = 0;
    }
    sdf_block& operator=(sdf_block&& other) noexcept
    {
        if (this != &other) {
            release();
            items = other.items;
            nb = other.nb;
            other.items = nullptr;
            other.nb = 0;
        }
        return *this;
    }
    // False (and empty) when the memory layer refuses the block.
    bool allocate(size_t n);
    void release();
    T* data() const { return items; }
    size_t size() const { return nb; }
    T* begin() const { return items; }
    T* end() const { return items + nb; }
    T& operator[](size_t i) const { return items[i]; }

private:
    T* items = nullptr;
    size_t nb = 0;
};

struct sdf_page_geometry {
    INT32 page = 0;
    UINT16 vertex_count = 0;
    UINT32 capacity = 0;
    UINT32 glyph_count = 0;
    sdf_block<FLOAT32> vertices;  // 3 per vertex, 4 vertices per glyph
    sdf_block<FLOAT32> uvs;       // 2 per vertex
    sdf_block<UINT16> indices;    // 6 per glyph
    gl::c_vao* vao = nullptr;       // owned, made by the first upload
    gl::ibo* ibo = nullptr;
};

struct sdf_line {
    std::vector<std::u32string> words;
    std::vector<FLOAT32> word_widths;
    FLOAT32 width = 0;
    bool justify = true;
};

// Glyphs of one page of one text: the 16-bit indices reach this far.
constexpr UINT32 SDF_TEXT_PAGE_GLYPHS_MAX = 16384;

class c_sdf_text {
public:
    c_sdf_text() { init(); }
    ~c_sdf_text();
    c_sdf_text(const c_sdf_text&) = delete;
    c_sdf_text& operator=(const c_sdf_text&) = delete;

    qvk::font::c_sdf_font* font = nullptr;
    INT32 h_anchor = 0;
    INT32 v_anchor = 0;
    INT32 alignment = 0;
    INT32 max_lines = 0;
    FLOAT32 size_divisor = 5.0f;
    FLOAT32 tracking = 0;
    FLOAT32 line_spacing = 1.0f;
    FLOAT32 max_width = 0;
    FLOAT32 scale = 1.0f;
    FLOAT32 aspect = 1.0f;
    bool dirty = true;
    bool ellipsis = true;
    bool single_line = false;
    std::string text;
    FLOAT32 widest_line = 0;
    FLOAT32 top = 0;
    FLOAT32 bottom = 0;
    bool truncated = false;
    std::vector<sdf_page_geometry> pages;
    sdf_text_bounds bounds;

    void init();
    sdf_text_bounds compute_vertices(sdf_text_bounds& out);
    sdf_line measure_line(const std::string& line, FLOAT32 scale_, FLOAT32 gap);
    // Lays the text out again when dirty and uploads the pages; the bounds.
    sdf_text_bounds update();
    // The GL objects of one page, made on first use, refilled in place when
    // the new data fits, made again when not.
    void build_vao(sdf_page_geometry& page, const FLOAT32* vertices, UINT32 vertex_count, const FLOAT32* uvs,
                   UINT32 uv_count, const UINT16* indices, UINT32 index_count);
    // Draws every page with its atlas texture bound (the caller's program
    // turns the distance into coverage: attribute 0 position, 1 uv).
    void draw();
    // Frees every page's arrays and GL objects and forgets the font.
    void clear_geometry();
    // The lines of the last layout, after the ellipsis step.
    const std::vector<sdf_line>& lines() const { return lines_; }

private:
    std::vector<sdf_line> lines_;
};
