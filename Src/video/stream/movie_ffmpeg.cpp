// The FFMPEG player kind: a threaded stream whose open always fails.
#include "video/stream/movie_ffmpeg.h"

#include "base/dll_linker.h"
#include "base/print.h"
#include "video/texture_flux_master.h"

INT32 av_format_user_nb = 0;

c_movie_ffmpeg::c_movie_ffmpeg(c_image_flux_buffer* shared_ring) : c_movie_player(shared_ring, true)
{
    // Its decoder hands rows bottom first.
    _src_flip_vertical = true;
    av_format_user_nb += AV_FORMAT_USES;
}

c_movie_ffmpeg::~c_movie_ffmpeg()
{
    stop();
    close();
    _opened = false;
    _path_opened.clear();
    const INT32 before = av_format_user_nb;
    av_format_user_nb -= AV_FORMAT_USES;
    // The last player gone: the library linked in stays, unused.
    const c_texture_flux_master* master = c_texture_flux_master::instance;
    if (before == AV_FORMAT_USES && master && master->verbose)
        report_static_lib_idle("AV_FORMAT");
}

INT32 c_movie_ffmpeg::open_specific()
{
    _time_factor = 1.0;
    // The kind plays nothing: said at each open, which the texture makes
    // again only for another file or another kind.
    print_error("FFMPEG: Can't open file %s: the \"FFMPEG\" player kind plays no movie (choose another \"video_lib\")",
                _path.c_str());
    return -2;
}
