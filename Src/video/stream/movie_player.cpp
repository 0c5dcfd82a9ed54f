// The movie-player base: open and reopen, the file name, the reader of an
// extension and the time keeping of the players that advance their own
// position. View thread.
#include "video/stream/movie_player.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "base/print.h"
#include "files/dir.h"
#include "files/file.h"
#include "files/vfile.h"
#include "image/img_file.h"
#include "video/tex_video_master.h"

c_movie_player::c_movie_player(c_image_flux_buffer* shared_ring, bool threaded) : c_image_flux(shared_ring, threaded)
{
}

c_movie_player::~c_movie_player()
{
    _playing = false;
}

void c_movie_player::set_position(FLOAT32)
{
    debug_break("%s() not implemented for this derived class", "c_movie_player::set_position");
}

FLOAT32 c_movie_player::get_position()
{
    debug_break("%s() not implemented for this derived class", "c_movie_player::get_position");
    return _position;
}

bool c_movie_player::set_volume(FLOAT32 value)
{
    _volume = value;
    return true;
}

bool c_movie_player::set_balance(FLOAT32 value)
{
    _balance = value;
    return true;
}

void c_movie_player::set_file_name(C_PCHAR path)
{
    if (path == nullptr)
        path = "";
    _name.set(name_after_folder(path));
    _path.set(path);
}

void c_movie_player::stop_and_close()
{
    stop();
    close();
    _opened = false;
    _path_opened.clear();
}

bool c_movie_player::open(C_PCHAR path)
{
    stop_and_close();
    // The name may be this player's own _path: copied before it changes.
    const std::string name = path != nullptr ? path : "";
    set_file_name(name.c_str());
    if (name.empty()) {
        print_error("C++ %s() : Can't open file because no name is specified", "c_movie_player::open");
    } else if (!file_present(name.c_str())) {
        c_file::print_not_found("c_movie_player::open", name.c_str());
    } else {
        _volume = UNSET;
        _balance = UNSET;
        _rate = UNSET;
        if (open_specific() == 0) {
            _opened = true;
            _path_opened.set(name.c_str());
            return true;
        }
    }
    stop_and_close();
    return false;
}

bool c_movie_player::open(c_movie_player* player, C_PCHAR path, bool reopen, bool force)
{
    if (player == nullptr) {
        print_debug("%s() called with a null pointer, returning", "c_movie_player::open");
        return false;
    }
    if (reopen || !player->_opened) {
        const bool differs = path == nullptr ? player->_path_opened.len != 0
                                             : std::strcmp(path, player->_path_opened.c_str()) != 0;
        if (differs || force)
            return player->open(path);
    }
    return player->_opened;
}

bool c_movie_player::reopen()
{
    stop_and_close();
    const std::string name = _path.c_str();
    return open(name.c_str());
}

INT32 c_movie_player::reader_from_extension(C_PCHAR extension)
{
    if (extension == nullptr)
        return READER_UNKNOWN;
    std::string e = extension;
    for (char& c : e)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const c_tex_video_master* m = c_tex_video_master::instance;
    if (e == "mp4" || e == "m4a")
        return m != nullptr ? m->get_reader_mp4() : READER_DIRECTSHOW;
    if (e == "mpg" || e == "mpeg")
        return m != nullptr ? m->get_reader_mpg() : READER_DIRECTSHOW;
    if (e == "mov")
        return m != nullptr ? m->get_reader_mov() : READER_DIRECTSHOW;
    if (!e.empty() && img_get_file_type(e.c_str()) != 10)
        return READER_FILE_SEQUENCE;
    if (e == "rm")
        return READER_FFMPEG;
    return READER_UNKNOWN;
}

INT32 c_movie_player::reader_from_file_name(C_PCHAR name)
{
    C_PCHAR dot = name != nullptr ? std::strrchr(name, '.') : nullptr;
    return reader_from_extension(dot != nullptr ? dot + 1 : nullptr);
}

bool c_movie_player::file_present(C_PCHAR path)
{
    if (vfile_on)
        return c_file::vfile_find(path)->data != nullptr;
    return c_file::is_exist_low(path) && !fname::is_ext_nil(path);
}

C_PCHAR c_movie_player::name_after_folder(C_PCHAR path)
{
    if (path == nullptr)
        return "";
    C_PCHAR name = path;
    for (C_PCHAR p = path; *p; ++p)
        if (*p == '/' || *p == '\\')
            name = p + 1;
    return name;
}

FLOAT64 c_movie_player::wrap_position(FLOAT64 position, FLOAT64 duration)
{
    FLOAT64 p = position - duration * std::trunc(position / duration);
    if (p < 0.0)
        p += duration;
    return p;
}

FLOAT64 c_movie_player::clock_step()
{
    const FLOAT64 before = _clock.stamp;
    // A clock that stood still since the last update advances nothing.
    if (clock_time == before)
        return 0.0;
    _clock.stamp = clock_time;
    const FLOAT64 frame = std::max(clock_time - time_last, 0.0);
    FLOAT64 elapsed = clock_time - before;
    if (elapsed < 0.0) {
        // The clock was reset since the last update: the time since the
        // reset. A player away since before the reset (or new) resumes
        // where it was, advancing by this frame at most.
        elapsed = std::min(std::max(clock_time - clock_reset_time, 0.0), frame);
    } else if (before < time_last && elapsed > frame) {
        // A player that was not updated in the previous frame (its item was
        // not shown) resumes where it was: it advances by this frame only,
        // not by the time it was away.
        elapsed = frame;
    }
    _clock.delta = elapsed;
    return elapsed;
}
