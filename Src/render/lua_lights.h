#pragma once
// The script tables qvk.lights and qvk.material (references of the lights
// and materials in use) and qvk.camera. View thread only.

// Plugs both registrars into the script state's builder (before the state
// is made).
void lua_lights_plug();
// The same for qvk.camera (lua_camera.cpp).
void lua_camera_plug();
