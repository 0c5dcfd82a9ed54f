#pragma once
// Plugs the blob tracking's sources above the module folders: the touch
// points of the multitouch master, the mouse (its button events, live state
// and editing owner) and the view rectangle. Called once at program start,
// before any thread.
void touch_tracking_plug();
