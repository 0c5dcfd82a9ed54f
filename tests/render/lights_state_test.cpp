// The types of the eight lights of the lit group.
#include <gtest/gtest.h>

#include <cstring>

#include "render/lights_state.h"

TEST(LightsState, TypesOfTheEightLights)
{
    INT32 saved[LIGHTS_GROUP_NB];
    std::memcpy(saved, lights_current_type, sizeof saved);
    lights_type_set(4, LIGHT_TYPE_BULB);
    EXPECT_EQ(lights_type_get(4), LIGHT_TYPE_BULB);
    // Lights outside 0..7 are refused and read as SUN.
    lights_type_set(8, LIGHT_TYPE_SPOT);
    lights_type_set(-1, LIGHT_TYPE_SPOT);
    EXPECT_EQ(lights_type_get(8), LIGHT_TYPE_SUN);
    EXPECT_EQ(lights_type_get(-1), LIGHT_TYPE_SUN);
    for (INT32 k = 0; k < LIGHTS_GROUP_NB; ++k)
        EXPECT_EQ(lights_type_get(k), k == 4 ? LIGHT_TYPE_BULB : saved[k]) << k;
    std::memcpy(lights_current_type, saved, sizeof saved);
}
