#pragma once
// The libraries' own log lines, handed to the report hook (platform_report,
// so the print layer and its repeat rule hold them) instead of going
// straight to the terminal: FFmpeg's av_log, ALSA's error handler, GLib's
// default log handler (GStreamer's warnings), and whatever C++ code writes
// to std::cerr, std::clog and std::cout (OpenCV's logger among them). Any
// thread.
#include <string>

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

// The scope of one source's FFmpeg lines (an open movie): an FFmpeg context
// whose `opaque` is the scope's tag (its decoder's, its demuxer's) gives
// lines that the print layer matches by the scope and their text with its
// numbers masked, so a decoding error that comes again with other numbers
// (a garbled frame's place, a count) is said once for as long as the scope
// lives and counted after that; the counts are told at the print layer's
// pace, and at the latest when the scope ends. Made and ended on any
// thread; a scope must outlive the contexts tagged with it.
class library_log_scope {
public:
    library_log_scope();
    ~library_log_scope();
    library_log_scope(const library_log_scope&) = delete;
    library_log_scope& operator=(const library_log_scope&) = delete;
    // What a context's `opaque` is set to.
    void* tag() { return this; }
    // The scope's number, none other's in the process.
    UINT64 serial() const { return serial_; }

private:
    UINT64 serial_;
};

// A line of FFmpeg at that level (AV_LOG_*), as the library gave it in
// another process for this scope (a decoder helper's movie: "FFmpeg [name]
// text"), said as the scope's own lines are. Any thread.
void library_log_scope_line(library_log_scope& scope, int av_level, const char* line);

// A line's text with each run of digits (and the hex digits after "0x")
// given as one "#": the key of lines that differ by their numbers only.
std::string library_log_numbers_masked(const char* text);

// The report kind and text of one line a C++ stream received: OpenCV's
// level tag ("[ WARN:0@1.234] ") becomes the kind and is left out of the
// text; other lines keep their text, with `plain_kind`. The text points into
// `line`. Gives false for an empty line (nothing to report).
bool library_log_line_of(const char* line, INT32 plain_kind, INT32* kind, const char** text);
