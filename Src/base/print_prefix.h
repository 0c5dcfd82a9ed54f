#pragma once
// The prefixes that the print layer puts before its error lines and its
// debug lines, for the texts that show a printed line elsewhere (the boxes).
// Any thread.
#include "base/types.h"

// "!!! ERR-> "
C_PCHAR print_error_prefix();
// "### DBG-> "
C_PCHAR print_debug_prefix();
// "### User Interface -> "
C_PCHAR print_ui_prefix();
