#pragma once
// The ship as the input handling sees it: ui_input_service.ship_cam gives the
// ship's adapter while a ship exists. ship_input_plug sets the hook (start).
void ship_input_plug();
