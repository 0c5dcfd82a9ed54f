// The decoder helper's handler table: one row per kind of outside file that
// a subsystem decodes away from the program. Main thread of the helper.
#include "app/decoder_mode.h"

#include <cstring>
#include <iterator>

#include "bdd/object/scene_decode.h"

namespace {

// Each row's handler lives in its subsystem.
const decoder_handler_rec decoder_handlers[] = {
    {"", nullptr},  // no kind: never matched (a request's kind is never empty)
    {"scene", &scene_decode},  // scene files through Assimp (bdd/object/scene_decode.h)
};

}  // namespace

bool decoder_mode_asked(int argc, char** argv)
{
    return argc > 1 && argv != nullptr && argv[1] != nullptr && std::strcmp(argv[1], DECODER_ARGUMENT) == 0;
}

int decoder_mode_main()
{
    decoder_handlers_set(decoder_handlers, std::size(decoder_handlers));
    return decoder_host_main();
}
