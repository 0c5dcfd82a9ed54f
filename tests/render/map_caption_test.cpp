// The mapping node's caption: dimension, then the mode (explicit
// coordinates) or "Hexa ", then the environment mode, each with a space.
#include <gtest/gtest.h>

#include "object/object_model_fixture.h"
#include "render/map.h"

class MapCaption : public object_model_test {};

TEST_F(MapCaption, PartsFollowTheSettings)
{
    const struct {
        INT32 use;
        bool implicit;
        bool hexa;
        INT32 mode;
        INT32 env;
        const char* caption;
    } cases[] = {
        {2, false, false, 0, 0, "2D OBJECT MODULATE "},
        {3, true, false, 0, 1, "3D REPLACE "},
        {1, true, true, 0, 2, "1D Hexa ADD "},
        {0, false, true, 2, 0, "SPHERE MODULATE "},
        {0, true, false, 0, 0, "MODULATE "},
    };
    c_map map;
    for (const auto& c : cases) {
        map.tex_use = c.use;
        map.tex_implicit = c.implicit;
        map.tex_hexa = c.hexa;
        map.tex_mode = c.mode;
        map.tex_env_mode = c.env;
        o_str caption;
        map.build_caption(caption);
        EXPECT_STREQ(caption.c_str(), c.caption);
    }
}
