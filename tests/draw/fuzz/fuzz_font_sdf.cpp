// libFuzzer target: the distance-field font description (JSON: info,
// common, pages, chars, kernings) through the font's own load, its page
// images taken as read, then a text measured, broken into lines and laid
// out into glyph quads.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/print.h"
#include "common/fuzz_scratch_file.h"
#include "draw/font_sdf.h"
#include "draw/sdf_text.h"

namespace {

bool page_read(INT32, C_PCHAR) { return true; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool quiet = (print_to_console = false, qvk::font::sdf_page_image_read = &page_read, true);
    (void)quiet;
    const std::string& path = fuzz_scratch::write("font_sdf", ".json", data, size);
    qvk::font::sdf_font_textures_loaded = 0;
    qvk::font::c_sdf_font font;
    if (!font.load(o_str(path.c_str())))
        return 0;
    const std::string text = "Hello, world AV Ta\nfi 0123 \xC3\xA9t\xC3\xA9 WAVE";
    volatile FLOAT32 sink = font.measure(U"AVAT Hello").advance;
    for (const std::string& line : font.split_lines(text, 40.f))
        sink = sink + static_cast<FLOAT32>(line.size());
    for (const auto& [id, glyph] : font.glyphs)
        sink = sink + static_cast<FLOAT32>(font.get_page_texture(glyph.page));
    (void)sink;
    for (FLOAT32 width : {0.f, 30.f}) {
        c_sdf_text block;
        block.font = &font;
        block.text = text;
        block.max_width = width;
        block.max_lines = 2;
        sdf_text_bounds bounds;
        block.compute_vertices(bounds);
    }
    return 0;
}
