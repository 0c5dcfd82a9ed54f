#pragma once
// The render-state classes registered at start: lights, light switch and
// materials, mapping, view camera, master camera, ship, stencil, stereo and
// the lenticular interlacer; the texturing nodes' mapping hooks and the colour
// class of the scripts' colour helpers (draw_color_class). View
// thread, once, before the environment set-up.
void render_classes_plug();

// The global nodes made in the third start-up phase after the picking node:
// the ship, the global materials node (current and interface node), the
// global lights node (current, interface and default lights node) and the
// clear-screen module (through render_service). Once.
void render_globals_create();
