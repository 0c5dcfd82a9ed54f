#pragma once
// The kind of each light of the current lights group, as the shading
// uniforms read it (qvk_lights). The lights group writes its eight lights'
// `type` here when it becomes current and when a type changes. View thread
// only.
#include "base/types.h"

constexpr INT32 LIGHTS_GROUP_NB = 8;

// A light's `type`: "SUN", "BULB", "SPOT".
enum : INT32 {
    LIGHT_TYPE_SUN = 0,
    LIGHT_TYPE_BULB = 1,
    LIGHT_TYPE_SPOT = 2,
};

// All SUN until a lights group writes them.
extern INT32 lights_current_type[LIGHTS_GROUP_NB];

// The type of light k (0..7); SUN for any other k.
INT32 lights_type_get(INT32 k);
// Sets light k's type (0..7; other k are refused with a message).
void lights_type_set(INT32 k, INT32 type);
