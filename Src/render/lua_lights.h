#pragma once
// The script tables qvk.lights and qvk.material: references of the lights
// and materials in use. View thread only.

// Plugs both registrars into the script state's builder (before the state
// is made).
void lua_lights_plug();
