#pragma once
// The render-state classes registered at start: lights, light switch and
// materials, mapping, view camera, master camera, ship, stencil, stereo and
// the lenticular interlacer; and the texturing nodes' mapping hooks. View
// thread, once, before the environment set-up.
void render_classes_plug();
