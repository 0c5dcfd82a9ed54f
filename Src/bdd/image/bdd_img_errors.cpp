// The image modules' per-frame errors: the modules' repeat rule
// (bdd/bdd_errors.h). View thread.
#include "bdd/image/bdd_img_errors.h"

#include <cstdarg>

#include "bdd/bdd_errors.h"

void bdd_img_error(c_obj_ui* obj, C_PCHAR site, C_PCHAR format, ...)
{
    va_list args;
    va_start(args, format);
    bdd_frame_error_v(obj, site, format, args);
    va_end(args);
}

void bdd_img_error_reset()
{
    bdd_frame_error_reset();
}
