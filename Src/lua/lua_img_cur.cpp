/*
 * Defines the pointers to the scripts' current images, null at start.
 */
#include "lua/lua_img_cur.h"

c_img_2d* img_lua_cur = nullptr;
c_img_3d* img3d_lua_cur = nullptr;
