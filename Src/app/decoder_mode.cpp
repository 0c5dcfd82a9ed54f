// The decoder helper's handler table: one row per kind of outside file that
// a subsystem decodes away from the program. Main thread of the helper.
#include "app/decoder_mode.h"

#include <cstring>
#include <iterator>

#include "base/xml_decode.h"
#include "bdd/object/scene_decode.h"
#include "image/img_picture_decode.h"
#include "sound/sound_decode.h"
#include "video/texture/tex_video_media_info.h"
#include "video/stream/movie_decode.h"

namespace {

// Each row's handler lives in its subsystem.
const decoder_handler_rec decoder_handlers[] = {
    {"picture", img_picture_decode_handler},
    {"exr", img_exr_decode_handler},
    {"scene", &scene_decode},  // scene files through Assimp (bdd/object/scene_decode.h)
    {"sound", sound_decode_handler},     // WAV files through libsndfile (sound/sound_decode.h)
    {"media_info", media_info_handler},  // movie information (video/texture/tex_video_media_info.h)
    // Movies through FFmpeg, one open movie in a helper of its own
    // (video/stream/movie_decode.h).
    {"movie.open", movie_open_handler},
    {"movie.next", movie_next_handler},
    {"movie.seek", movie_seek_handler},
    {"movie.avi_open", movie_avi_open_handler},
    {"movie.avi_frame", movie_avi_frame_handler},
    {"xml", &xml_decode_handler},  // XML and SVG files through TinyXML (base/xml_decode.h)
};

}  // namespace

bool decoder_mode_asked(int argc, char** argv)
{
    return argc > 1 && argv != nullptr && argv[1] != nullptr && std::strcmp(argv[1], DECODER_ARGUMENT) == 0;
}

const decoder_handler_rec* decoder_mode_handlers(size_t& count)
{
    count = std::size(decoder_handlers);
    return decoder_handlers;
}

int decoder_mode_main()
{
    decoder_handlers_set(decoder_handlers, std::size(decoder_handlers));
    return decoder_host_main();
}
