#pragma once
// The GL layer's part of the GL preferences (files/pref/gol_ui.h:
// gol_ui_services): the rows' descriptions and settings.

// Plugs it; part of gol_env_plug (gol/gol_env.h).
void gol_ui_plug();
