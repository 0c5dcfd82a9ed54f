#pragma once
// The script layer's current 2D image and current 3D image, the images the
// script image functions work on; null when none. Deleting an image clears
// the pointer that points to it. Script thread and view thread.
class c_img_2d;
class c_img_3d;

extern c_img_2d* img_lua_cur;
extern c_img_3d* img3d_lua_cur;
