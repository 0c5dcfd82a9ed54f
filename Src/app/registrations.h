#pragma once
// What the program sets up before main runs: the class factories of the
// objects that start-up creates, and a few process-wide values read from the
// first frame on (the named-value store, the locale's decimal separator and
// negative sign, the overlay's character size, the keyboard-modifier flags,
// the label of the current mouse move, the room of the file-dialog folder).
#include "base/o_str.h"
#include "base/types.h"

// The named-value store of the scripts and traxs: a map from a text key to
// a double, empty at start. Any thread (one lock).
void named_value_set(C_PCHAR name, double value);
// True with the value when the name was set; false (value untouched) else.
bool named_value_get(C_PCHAR name, double& value);
// Number of names set.
INT32 named_value_count();
// Forgets every name.
void named_value_clear();

// The user's locale: decimal separator and negative sign, one wide
// character each ("." and "-" when the locale gives none).
extern wchar_t locale_decimal_separator;
extern wchar_t locale_negative_sign;
// Reads them again from the environment's locale (LC_ALL, LC_NUMERIC,
// LANG); the process-wide C locale is left alone. Done before main.
void locale_separators_read();
// The same from a named locale ("" is the environment's); false, with the
// built-in characters kept, when the locale does not exist.
bool locale_separators_read_from(C_PCHAR locale_name);

// The overlay's current character width and height (pixels): 6 and 12 at
// start, the overlay preferences' character_size_x and character_size_y as
// each overlay pass lays them out (app/ui_plug.cpp); the mouse's list cells
// read them.
extern FLOAT32 overlay_char_width;
extern FLOAT32 overlay_char_height;

// The keyboard-modifier flags of the previous update (bit 0 CTRL, bit 1
// SHIFT, bit 2 ALT); the current ones are key_modifiers (ui/ui_settings.h).
// Both 0 at start.
extern UINT32 key_modifiers_previous;

// The label of the current mouse move ("Rot" at start).
extern o_str mouse_move_label;

// The file-dialog folder's room in characters.
constexpr INT32 FILE_DIALOG_PATH_ROOM = 8192;

// The registrations were made (they run before main; a test can check).
bool registrations_done();
// The registry names of the factories built before main, in order.
INT32 registration_class_count();
C_PCHAR registration_class_name(INT32 i);
