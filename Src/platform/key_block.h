#pragma once
// Keeps one key of the keyboard from every application of the display while
// it is blocked (a passive grab of the key, with any modifiers, on the root
// window): its presses and releases reach this program's connection only,
// where the event reader drops them with a debug line. Any thread.
#include "base/types.h"

// The X key symbol of the O key.
constexpr UINT64 KEY_SYMBOL_O = 0x006f;

// Blocks (on) or lets go (off) the key of an X key symbol (KEY_SYMBOL_O for
// the O key); false without a display, for a symbol no key gives, or when the
// server refuses the grab (another client holds it).
bool system_key_block(UINT64 keysym, bool on);
// The key blocked now (0: none).
UINT64 system_key_blocked();
// The event reader's route: true (and the debug line "O blocked to block
// WIN+O on Win 8 Samsung Tablet") for a press or release of the blocked key
// that came through the grab, which no window of ours is to get.
bool key_block_event_route(void* x_event);
