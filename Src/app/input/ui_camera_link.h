#pragma once
// Plugs the view camera that is the interface camera into the keys and the
// mouse (ui_input_service.ui_cam). Called once at program start.
void ui_camera_link_plug();
