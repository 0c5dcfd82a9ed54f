// The switches of the pixel-buffer users (their values).
// View thread only.
#include "gol/tex/pbo_users.h"

namespace GOL {

bool pbo_use_double_buffer = false;
bool pbo_use_buffer_range = false;

}  // namespace GOL
