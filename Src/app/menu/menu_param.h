#pragma once
// The callbacks of the parameter context menus: plugging traxs into or out
// of the parameter under the menu, show and hide, and the parameter
// commands (clipboard, focus, reset). View thread only.

class c_traxs;

namespace c_menu {
// The step the six plug callbacks share, on the traxs they name: the trax n
// plugged into (out: out of) the parameter under the menu; a place-holder
// row or, for out, a locked parameter shows the traxs' error box instead.
void plug_traxs(c_traxs* traxs, int n, bool out);
void plug_in_local(int n);
void plug_out_local(int n);
void plug_in_module(int n);
void plug_out_module(int n);
void plug_in_global(int n);
void plug_out_global(int n);
void show(int n);
void hide(int n);
void param(int n);
}  // namespace c_menu
