// The pointer to the settings of the mapping node in use, read by the
// texture-coordinate generators. View thread only.
#include "render/map_current.h"

namespace {

map_settings* current = nullptr;

}  // namespace

map_settings* map_current()
{
    return current;
}

void map_current_set(map_settings* settings)
{
    current = settings;
}
