#pragma once
// The outline-font cache: every FTGL font made for a font-bank slot, kind,
// resolution and size, kept until release_all (render shutdown).
// View thread only (making a font makes GL objects for some kinds).
#include <string>

#include "base/types.h"

class FTFont;
class FTSimpleLayout;
// Kinds: 0 texture, 1 buffer, 2 outline, 3 polygon, 4 extrude, 5 bitmap,
// 6 pixmap.
constexpr INT32 FTFONT_KIND_NB = 7;
constexpr INT32 FTFONT_SLOT_NB = 64;

class c_ftfont {
public:
    // A standalone entry, loaded at once.
    c_ftfont(INT32 kind, INT32 slot, INT32 resolution, INT32 size);
    ~c_ftfont();
    c_ftfont(const c_ftfont&) = delete;
    c_ftfont& operator=(const c_ftfont&) = delete;

    // The cached entry (made and loaded on a miss); null when no font could
    // be made. A key that failed is tried again only once the slot's file
    // changes (name, size or date); until then it gives null at once.
    static c_ftfont* get_font(INT32 kind, INT32 slot, INT32 resolution, INT32 size);
    // Destroys every entry and forgets every failure.
    static void release_all();
    // The entries cached for a slot.
    static INT32 count(INT32 slot);
    // An FTGL font of a kind from a file; null with a message.
    static FTFont* alloc_font(C_PCHAR file, INT32 kind);

    // Fills the font, the layout and the inverse metrics from the fields.
    void load();
    void free_font();

    std::string name;
    INT32 size = 0;
    INT32 resolution = 0;
    INT32 kind = 0;
    FLOAT32 depth = 0;
    FLOAT32 outset = 0;
    bool use_display_lists = false;
    INT32 font_slot = 0;
    FTFont* font = nullptr;
    FTSimpleLayout* layout = nullptr;
    FLOAT32 inverse_height = 0;
    FLOAT32 inverse_line_height = 0;
    FLOAT32 inverse_ascender = 0;
};
