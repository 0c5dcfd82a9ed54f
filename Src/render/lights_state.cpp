// The kind of each light of the current lights group, as the shading
// uniforms read it. View thread only.
#include "render/lights_state.h"

#include "base/print.h"

INT32 lights_current_type[LIGHTS_GROUP_NB] = {};

INT32 lights_type_get(INT32 k)
{
    if (k < 0 || k >= LIGHTS_GROUP_NB)
        return LIGHT_TYPE_SUN;
    return lights_current_type[k];
}

void lights_type_set(INT32 k, INT32 type)
{
    if (k < 0 || k >= LIGHTS_GROUP_NB) {
        debug_break("%s() light %d out of 0..%d", "lights_type_set", k, LIGHTS_GROUP_NB - 1);
        return;
    }
    lights_current_type[k] = type;
}
