#pragma once
// The font bank: 64 numbered items naming the font files the show may use
// (outline fonts and signed-distance-field font descriptions), one bank
// object "font_bind" under the banks' node. View thread only.
#include "base/types.h"
#include "object/obj_link.h"

class c_bind;

constexpr INT32 FONT_BANK_ITEMS = 64;

// The bank, null before font_bind_create, after font_bind_destroy and once
// the bank is gone (with the object model that held it).
extern c_obj_link<c_bind> font_bank;

// Creates the bank; 0 when it exists afterwards, -1 when not.
INT32 font_bind_create();
// font_bind_create, with the error box on failure.
void font_bind_init();
// The bank's context menu; font_bind_menu_pick makes an item current.
void font_bind_menu_build();
void font_bind_menu_pick(INT32 item);
// Writes a file name into the bank's current item.
void font_bind_set_current_file(C_PCHAR file);
void font_bind_destroy();
// The file of a slot, the slot clamped to the bank ("" without a bank or
// for an item without a name).
C_PCHAR font_bank_file(INT32 slot);
