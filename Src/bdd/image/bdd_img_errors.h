#pragma once
// The errors the image modules meet every frame (a refused source, an
// OpenCV exception): the modules' repeat rule (bdd/bdd_errors.h), each
// message of each object from each place said once, then counted by lines
// that name the object. View thread.
#include "base/types.h"

class c_obj_ui;

// bdd_frame_error: `site` names the call site.
void bdd_img_error(c_obj_ui* obj, C_PCHAR site, C_PCHAR format, ...) QVK_PRINTF(3, 4);
// Forgets every site and count (tests).
void bdd_img_error_reset();
