// The settings of the mapping node in use, read by the texture-coordinate
// generators: always the record of the current mapping node, so that every
// reader agrees with the node the layer, a nested step or a node's removal
// left current. View thread only.
#include "render/map_current.h"

#include "render/map.h"

map_settings* map_current()
{
    c_map* node = c_map::cur();
    return node != nullptr ? &node->settings : nullptr;
}
