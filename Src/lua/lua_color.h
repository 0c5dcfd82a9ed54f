#pragma once
// The script table qvk.color (colour conversions of the image code).

// Plugs the script table qvk.color into the script-table builder (start).
void color_lua_plug();
