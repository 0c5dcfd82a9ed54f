#pragma once
// State and settings of the user interface that others read: the modifier
// keys as the input handling last read them, and the trace of the dialogs.
#include "base/o_str.h"
#include "base/types.h"

// The modifier-key word: bit 0 CTRL, bit 1 SHIFT, bit 2 ALT.
constexpr UINT32 KEY_MODIFIER_CTRL = 1;
constexpr UINT32 KEY_MODIFIER_SHIFT = 2;
constexpr UINT32 KEY_MODIFIER_ALT = 4;
extern UINT32 key_modifiers;

// Edit mode (the user edits parameters with the mouse and keys) and the
// parameter list's overlay switch ("Draw_Focus"), read by the overlay.
extern bool edit;
extern bool Draw_Focus;

// Typing state: on while a value is typed from the keyboard, with the text
// typed so far; the overlay's first status line shows it. View thread.
extern bool typing;
extern o_str typed_text;

// Dialog trace lines ("# DIALOG : ...").
extern bool verbose_dialog;
