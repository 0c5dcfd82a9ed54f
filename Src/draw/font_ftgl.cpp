// The outline-font cache (font_ftgl.h): 64 maps, one per font-bank slot,
// from (kind, resolution, size) to an owned entry. View thread only.
#include "draw/font_ftgl.h"

#include <FTGL/ftgl.h>

#include <cfloat>
#include <memory>
#include <string>
#include <unordered_map>

#include "base/print.h"
#include "base/print_repeat.h"
#include "draw/font_bank.h"

namespace {

using slot_map = std::unordered_map<UINT32, std::unique_ptr<c_ftfont>>;
// Never destroyed at exit: the fonts' GL objects die with the context, and
// release_all is the way to free them.
slot_map* const cache = new slot_map[FTFONT_SLOT_NB];

UINT32 key_of(INT32 kind, INT32 resolution, INT32 size)
{
    return ((static_cast<UINT32>(kind) << 12 | static_cast<UINT32>(resolution)) << 16) | static_cast<UINT32>(size);
}

FLOAT32 inverse(float v)
{
    return v != 0 ? 1.0f / v : FLT_MAX;
}

void tell_repeats(C_PCHAR site, C_PCHAR text, INT32 repeats)
{
    print_error("%s (repeated %d times)", c_print_repeat::named(site, text), repeats);
}

}  // namespace

c_print_repeat& ftfont_error_repeat()
{
    static c_print_repeat rule;
    return rule;
}

c_ftfont::c_ftfont(INT32 kind_, INT32 slot, INT32 resolution_, INT32 size_)
    : size(size_), resolution(resolution_), kind(kind_), font_slot(slot)
{
    load();
}

c_ftfont::~c_ftfont()
{
    free_font();
    delete layout;
    layout = nullptr;
}

void c_ftfont::free_font()
{
    delete font;
    font = nullptr;
}

FTFont* c_ftfont::alloc_font(C_PCHAR file, INT32 kind)
{
    if (file == nullptr)
        file = "";
    FTFont* f = nullptr;
    switch (kind) {
    case 0: f = new FTTextureFont(file); break;
    case 1: f = new FTBufferFont(file); break;
    case 2: f = new FTOutlineFont(file); break;
    case 3: f = new FTPolygonFont(file); break;
    case 4: f = new FTExtrudeFont(file); break;
    case 5: f = new FTBitmapFont(file); break;
    case 6: f = new FTPixmapFont(file); break;
    default:
        print_error_where("%s() This font type unimplemented : %d", "c_ftfont::alloc_font", kind);
        return nullptr;
    }
    if (f->Error() != 0) {
        if (ftfont_error_repeat().admit(std::string("c_ftfont::alloc_font|") + file, tell_repeats))
            print_error("FTGL : Failed to open font %s", file);
        delete f;
        return nullptr;
    }
    return f;
}

void c_ftfont::load()
{
    free_font();
    font = alloc_font(font_bank_file(font_slot), kind);
    if (font == nullptr)
        return;
    font->FaceSize(static_cast<unsigned>(size), static_cast<unsigned>(resolution));
    font->Depth(depth);
    font->Outset(outset);
    font->UseDisplayList(use_display_lists);
    if (layout == nullptr)
        layout = new FTSimpleLayout();
    layout->SetFont(font);
    inverse_line_height = inverse(font->LineHeight());
    inverse_height = inverse(font->Ascender() + font->Descender());
    inverse_ascender = inverse(font->Ascender());
}

c_ftfont* c_ftfont::get_font(INT32 kind, INT32 slot, INT32 resolution, INT32 size)
{
    if (slot < 0 || slot >= FTFONT_SLOT_NB) {
        print_error("%s() font slot %d outside 0..%d", "c_ftfont::get_font", slot, FTFONT_SLOT_NB - 1);
        return nullptr;
    }
    auto& map = cache[slot];
    const UINT32 key = key_of(kind, resolution, size);
    const auto found = map.find(key);
    if (found != map.end())
        return found->second.get();
    auto entry = std::make_unique<c_ftfont>(kind, slot, resolution, size);
    if (entry->font == nullptr)
        return nullptr;
    c_ftfont* out = entry.get();
    map.emplace(key, std::move(entry));
    return out;
}

void c_ftfont::release_all()
{
    for (INT32 i = 0; i < FTFONT_SLOT_NB; i++)
        cache[i].clear();
}

INT32 c_ftfont::count(INT32 slot)
{
    return slot >= 0 && slot < FTFONT_SLOT_NB ? static_cast<INT32>(cache[slot].size()) : 0;
}
