#pragma once
// Signed-distance-field fonts: a JSON description (glyph rectangles and
// metrics, kerning pairs, atlas pages) whose page images go into the 2D
// texture bank, the bank of 64 such fonts parallel to the font bank, and
// the line breaker over a font's advances.
// View thread only.
#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/o_str.h"
#include "base/types.h"

namespace qvk::font {

struct sdf_glyph {
    INT32 x = 0, y = 0, width = 0, height = 0;
    FLOAT32 xoffset = 0, yoffset = 0, xadvance = 0;
    INT32 page = 0;
    bool rotated = false;
};

struct sdf_kerning {
    INT32 first = 0;
    INT32 second = 0;
    FLOAT32 amount = 0;
};

struct sdf_page {
    UINT64 id = 0;
    INT64 scale_w = 0, scale_h = 0;
    std::string file_name;
    UINT32 texture = 0;
};

// Pages above this many glyphs are refused (the drawing's index range).
constexpr INT32 SDF_GLYPHS_PER_PAGE_MAX = 16384;

class c_sdf_font {
public:
    o_str file_name;
    FLOAT32 height = 0;
    FLOAT32 scaling = 1.0f;
    FLOAT32 size = 0;
    FLOAT32 ascender = 0;
    FLOAT32 space_advance = 0;
    FLOAT32 smooth = 0;
    FLOAT32 base = 0;
    FLOAT32 scale_w = 0, scale_h = 0;
    INT32 page_count = 0;
    INT32 kerning_count = 0;
    std::string face;
    std::unordered_map<INT32, sdf_glyph> glyphs;
    std::vector<sdf_kerning> kernings;
    std::vector<sdf_page> pages;
    bool loaded = false;

    bool load(const o_str& name);
    bool load_textures();
    // descent, ascent, advance of a UTF-32 text (zeros when not loaded).
    struct metrics {
        FLOAT32 descent = 0, ascent = 0, advance = 0;
    };
    metrics measure(const std::u32string& text) const;
    FLOAT32 get_kerning(INT32 first, INT32 second) const;
    UINT32 get_page_texture(INT32 page) const;
    std::vector<std::string> split_lines(std::string text, FLOAT32 max_width) const;
};

// The font of a slot (0..63, clamped), made and loaded on first use from
// the font bank's item of that slot.
c_sdf_font* get_sdf_font(INT32 slot);
// Page images loaded by all fonts so far.
extern INT32 sdf_font_textures_loaded;
// Reads an image file into a slot of the 2D texture bank; true on success.
// Plugged by the application; null: no page loads.
extern bool (*sdf_page_image_read)(INT32 slot, C_PCHAR path);

namespace sdf {
// Whether a candidate line (bytes) fits max_width font units: the sum of
// the advances of its code points that have a glyph (no kerning, no extra
// spacing). A max_width of 0 or less has no limit. The kerning list is
// kept beside the glyphs but not used.
struct LineMeasure {
    FLOAT32 max_width = 0;
    const std::unordered_map<INT32, sdf_glyph>* glyphs = nullptr;
    const std::vector<sdf_kerning>* kernings = nullptr;
    bool operator()(const char* text, size_t len) const;
};
// Appends each line (bytes) to the vector.
struct LineProcessor {
    std::vector<std::string>* lines = nullptr;
    void operator()(const char* text, size_t len) const;
};
// Breaks a zero-terminated UTF-8 paragraph into lines: measure says
// whether a candidate (bytes) fits, process receives each line.
void break_lines(const char* text, const std::function<bool(const char*, size_t)>& measure,
                 const std::function<void(const char*, size_t)>& process);
// Code points of a byte range (len 0: up to the zero), and the byte length
// of the first n code points.
size_t count_code_points(const char* text, size_t len);
size_t code_point_bytes(const char* text, size_t n, size_t len);
}  // namespace sdf

}  // namespace qvk::font
