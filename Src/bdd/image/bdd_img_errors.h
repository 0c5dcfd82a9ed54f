#pragma once
// The errors the image modules meet every frame (a refused source, an
// OpenCV exception): printed once for each message of each object from each
// call site, then counted by the repeat rule ("<message> (repeated %d
// times)"). View thread.
#include "base/types.h"

class c_obj_ui;

// The formatted line through the object's own error print (print_error
// without an object) when its message of that object from that site is new
// or was quiet for 10 s; otherwise counted. `site` names the call site.
void bdd_img_error(c_obj_ui* obj, C_PCHAR site, C_PCHAR format, ...) QVK_PRINTF(3, 4);
// Forgets every site and count (tests).
void bdd_img_error_reset();
