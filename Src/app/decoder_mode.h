#pragma once
// The program started as a decoder helper (`quorvel --decoder`): the
// handlers of the subsystems that decode outside files, then the helper's
// loop. Main thread of the helper; nothing else of the program starts.
#include "platform/decoder_host.h"

// True when the arguments start the program as a helper (argv[1] is the
// helper argument).
bool decoder_mode_asked(int argc, char** argv);

// Sets the handler table and runs the helper's loop; gives its exit status.
int decoder_mode_main();

// The program's handler table (static) and its row count.
const decoder_handler_rec* decoder_mode_handlers(size_t& count);
