// The ship's adapter for the input handling: the keys' pulses are the ship's
// own move flags, added to its inputs by the step. View thread.
#include "app/input/ship_input.h"

#include "app/input/mouse.h"
#include "render/camera_nodes.h"

namespace {

class ship_ui_adapter : public ui_ship_camera {
public:
    void step() override
    {
        if (c_ship::instance)
            c_ship::instance->update_with(move);
    }
};
ship_ui_adapter ship_ui;

}  // namespace

void ship_input_plug()
{
    ui_input_service.ship_cam = []() -> ui_ship_camera* {
        if (c_ship::instance == nullptr)
            return nullptr;
        ship_ui.active = c_ship::instance->_active;
        return &ship_ui;
    };
}
