#pragma once
// The libraries' own log lines, handed to the report hook (platform_report,
// so the print layer and its repeat rule hold them) instead of going
// straight to the terminal: FFmpeg's av_log, ALSA's error handler, GLib's
// default log handler (GStreamer's warnings), and whatever C++ code writes
// to std::cerr, std::clog and std::cout (OpenCV's logger among them). Any
// thread.
#include "base/types.h"

// Routes every library above that is loaded now; those loaded later are
// routed by the next call, which system_library_open makes after each load.
// The C++ streams and ALSA are routed by the first call made while the
// report hook is plugged. Cheap when nothing is new; safe to call again and
// from any thread.
void system_library_logs_route();
// Sets ALSA's error handler to the route again (after a scope that quieted
// it).
void system_library_alsa_route();

// The report kind and text of one line a C++ stream received: OpenCV's
// level tag ("[ WARN:0@1.234] ") becomes the kind and is left out of the
// text; other lines keep their text, with `plain_kind`. The text points into
// `line`. Gives false for an empty line (nothing to report).
bool library_log_line_of(const char* line, INT32 plain_kind, INT32* kind, const char** text);
