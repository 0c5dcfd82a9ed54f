// The program's entry point: the decoder helper when asked, else argc, argv
// and envp go to quorvel_main.
// Main thread; before it, the quit signals are caught for the whole process.
#include "app/decoder_mode.h"
#include "app/main_start.h"
#include "platform/library.h"
#include "platform/process_signals.h"

namespace {

// Runs once the libraries have loaded (some start threads as they load,
// which hold no signal back) and before the program's own initialisers:
// from here on a quit signal reaches the signal thread's pipe whichever
// thread takes it, and the pools the program does not use are gone.
// quorvel_main reports when the signals could not be caught.
__attribute__((constructor(101))) void before_main()
{
    system_signals_catch();
    system_library_pools_end();
}

}  // namespace

int main(int argc, char** argv, char** envp)
{
    // A decoder helper runs nothing of the program but its handlers.
    if (decoder_mode_asked(argc, argv))
        return decoder_mode_main();
    return quorvel_main(argc, argv, envp);
}
