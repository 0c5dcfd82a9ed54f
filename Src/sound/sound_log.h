#pragma once
// The sound log: an information print and an error print whose prefix names
// the driver in use ("# SOUND ", "# DIRECT SOUND ", "# BASS ", "# BASS ASIO "
// and, after the error mark, " SOUND ", " DIRECT SOUND ", " BASS ",
// " BASS ASIO "). They read the sound master's driver in use only, so the
// capture threads may print too.
#include "base/types.h"

void sound_print_info(C_PCHAR format, ...) QVK_PRINTF(1, 2);
void sound_print_error(C_PCHAR format, ...) QVK_PRINTF(1, 2);
