#include "lua/lua_img_cur.h"

c_img_2d* script_img_2d_cur = nullptr;
c_img_3d* script_img_3d_cur = nullptr;
