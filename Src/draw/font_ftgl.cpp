// The outline-font cache (font_ftgl.h): 64 maps, one per font-bank slot,
// from (kind, resolution, size) to an owned entry. View thread only.
#include "draw/font_ftgl.h"

#include <FTGL/ftgl.h>

#include <cfloat>
#include <memory>
#include <string>
#include <unordered_map>

#include "base/print.h"
#include "draw/font_bank.h"
#include "files/file.h"

namespace {

using slot_map = std::unordered_map<UINT32, std::unique_ptr<c_ftfont>>;
// Never destroyed at exit: the fonts' GL objects die with the context, and
// release_all is the way to free them.
slot_map* const cache = new slot_map[FTFONT_SLOT_NB];
// The keys of each slot whose font could not be made, with the stamp of the
// file it failed on: a module that asks every frame is answered null until
// the slot's file changes (another name, its size or date), not tried again.
using failure_map = std::unordered_map<UINT32, c_file::failed_load>;
failure_map* const failures = new failure_map[FTFONT_SLOT_NB];

UINT32 key_of(INT32 kind, INT32 resolution, INT32 size)
{
    return ((static_cast<UINT32>(kind) << 12 | static_cast<UINT32>(resolution)) << 16) | static_cast<UINT32>(size);
}

FLOAT32 inverse(float v)
{
    return v != 0 ? 1.0f / v : FLT_MAX;
}

}  // namespace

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
    const auto failed = failures[slot].find(key);
    if (failed != failures[slot].end() && !failed->second.should_try(font_bank_file(slot)))
        return nullptr;
    auto entry = std::make_unique<c_ftfont>(kind, slot, resolution, size);
    if (entry->font == nullptr) {
        failures[slot][key].failed(font_bank_file(slot));
        return nullptr;
    }
    if (failed != failures[slot].end())
        failures[slot].erase(failed);
    c_ftfont* out = entry.get();
    map.emplace(key, std::move(entry));
    return out;
}

void c_ftfont::release_all()
{
    for (INT32 i = 0; i < FTFONT_SLOT_NB; i++) {
        cache[i].clear();
        failures[i].clear();
    }
}

INT32 c_ftfont::count(INT32 slot)
{
    return slot >= 0 && slot < FTFONT_SLOT_NB ? static_cast<INT32>(cache[slot].size()) : 0;
}
