// The libraries' own log lines handed to the report hook (library_logs.h):
// FFmpeg's log callback, ALSA's error handler, GLib's default log handler
// and the C++ standard streams. Any thread: the routes are set under one
// lock; each line is gathered per thread and reported whole.
#include "platform/library_logs.h"

#include <alsa/asoundlib.h>
#include <dlfcn.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <mutex>
#include <streambuf>
#include <string>
#include <unordered_map>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include "platform/system_error.h"

namespace {

// One line to the report hook; while there is none (before the start plugs
// it, after the print layer is gone at the process's end) to the standard
// error, as the library would have written it.
void report(INT32 kind, const char* text)
{
    if (platform_report_hook != nullptr)
        platform_report(kind, "%s", text);
    else
        std::fprintf(stderr, "%s\n", text);
}

// ------------------------------------------------------------------ FFmpeg

// The live scopes by their tag, with their serials. Never destroyed:
// FFmpeg's threads may log while the process ends.
struct scope_table {
    std::mutex lock;
    std::unordered_map<const void*, UINT64> live;
    UINT64 next = 0;
};

scope_table& scopes()
{
    static scope_table* const table = new scope_table();
    return *table;
}

// What the keys of a scope's lines begin with.
std::string scope_key_prefix(UINT64 serial)
{
    return "FFmpeg scope " + std::to_string(serial) + ": ";
}

// The serial of the scope that tags the context (its own `opaque`, or its
// parent's for the private contexts of a codec or a demuxer), 0 for none.
// Only the codec and format contexts carry a user's tag; the tag found is
// compared with the live scopes, never followed.
UINT64 scope_of(void* context)
{
    const void* tag = nullptr;
    for (int depth = 0; context != nullptr && depth < 4 && tag == nullptr; depth++) {
        const AVClass* cls = *static_cast<const AVClass* const*>(context);
        if (cls == nullptr || cls->class_name == nullptr)
            break;
        if (std::strcmp(cls->class_name, "AVCodecContext") == 0)
            tag = static_cast<const AVCodecContext*>(context)->opaque;
        else if (std::strcmp(cls->class_name, "AVFormatContext") == 0)
            tag = static_cast<const AVFormatContext*>(context)->opaque;
        else if (cls->parent_log_context_offset > 0)
            context = *reinterpret_cast<void**>(static_cast<char*>(context) + cls->parent_log_context_offset);
        else
            break;
    }
    if (tag == nullptr)
        return 0;
    scope_table& t = scopes();
    std::lock_guard<std::mutex> hold(t.lock);
    auto found = t.live.find(tag);
    return found != t.live.end() ? found->second : 0;
}

// av_log_get_level of the loaded libavutil: set once under the routes'
// lock, read by the threads that log.
std::atomic<int (*)()> av_level_get{nullptr};

// Kind of a line of FFmpeg's level.
INT32 av_kind(int level)
{
    if (level <= AV_LOG_ERROR)
        return PLATFORM_REPORT_ERROR;
    if (level <= AV_LOG_WARNING)
        return PLATFORM_REPORT_BAD_NEWS;
    return PLATFORM_REPORT_DEBUG;
}

// FFmpeg hands a line in pieces (the last ends with a line end), each with
// the context that logs it: the line is "FFmpeg [<context's name>] text",
// without the context's address, so that the repeat rule sees one line.
void av_route(void* context, int level, const char* format, va_list args)
{
    level &= 0xff;
    int (*const level_get)() = av_level_get.load();
    if (level_get != nullptr && level > level_get())
        return;
    thread_local std::string pending;
    thread_local UINT64 pending_scope = 0;
    if (pending.empty()) {
        pending_scope = scope_of(context);
        pending = "FFmpeg ";
        const AVClass* const* cls = static_cast<const AVClass* const*>(context);
        if (cls != nullptr && *cls != nullptr && (*cls)->item_name != nullptr) {
            pending += "[";
            pending += (*cls)->item_name(context);
            pending += "] ";
        }
    }
    char piece[2048];
    const int n = std::vsnprintf(piece, sizeof piece, format ? format : "", args);
    if (n < 0)
        return;
    pending += piece;
    if (pending.empty() || pending.back() != '\n')
        return;
    while (!pending.empty() && (pending.back() == '\n' || pending.back() == '\r'))
        pending.pop_back();
    if (pending_scope != 0 && platform_report_hook != nullptr) {
        const std::string key = scope_key_prefix(pending_scope) + library_log_numbers_masked(pending.c_str());
        platform_report_keyed(av_kind(level), key.c_str(), pending.c_str());
    } else {
        report(av_kind(level), pending.c_str());
    }
    pending.clear();
}

}  // namespace

void library_log_scope_line(library_log_scope& scope, int av_level, const char* line)
{
    if (line == nullptr || line[0] == 0)
        return;
    if (platform_report_hook != nullptr) {
        const std::string key = scope_key_prefix(scope.serial()) + library_log_numbers_masked(line);
        platform_report_keyed(av_kind(av_level & 0xff), key.c_str(), line);
    } else {
        report(av_kind(av_level & 0xff), line);
    }
}

namespace {

// libavutil's soname of the FFmpeg versions the program is built with.
const char* const avutil_names[] = {"libavutil.so.57", "libavutil.so.58", "libavutil.so.59"};

bool ffmpeg_route()
{
    for (const char* name : avutil_names) {
        void* handle = dlopen(name, RTLD_NOW | RTLD_NOLOAD);
        if (handle == nullptr)
            continue;
        using set_fn = void (*)(void (*)(void*, int, const char*, va_list));
        auto set = reinterpret_cast<set_fn>(dlsym(handle, "av_log_set_callback"));
        av_level_get.store(reinterpret_cast<int (*)()>(dlsym(handle, "av_log_get_level")));
        if (set != nullptr)
            set(av_route);
        dlclose(handle);  // it stays loaded: its loader holds it
        return set != nullptr;
    }
    return false;
}

// ------------------------------------------------------------------ ALSA

void alsa_route(const char* /*file*/, int /*line*/, const char* function, int error, const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(text, sizeof text, format ? format : "", args);
    va_end(args);
    if (n < 0)
        return;
    std::string line = std::string("ALSA ") + (function ? function : "") + ": " + text;
    if (error != 0)
        line += std::string(": ") + snd_strerror(error);
    report(PLATFORM_REPORT_BAD_NEWS, line.c_str());
}

// ------------------------------------------------------------------ GLib

// GLib's level bits (GLogLevelFlags).
constexpr int GLIB_ERROR = 1 << 2, GLIB_CRITICAL = 1 << 3, GLIB_WARNING = 1 << 4, GLIB_MESSAGE = 1 << 5;

// GLib's own handler shows errors, criticals, warnings and messages; info
// and debug lines only on demand (G_MESSAGES_DEBUG), which is left to it.
void glib_route(const char* domain, int level, const char* message, void* /*data*/)
{
    INT32 kind = PLATFORM_REPORT_DEBUG;
    if (level & (GLIB_ERROR | GLIB_CRITICAL))
        kind = PLATFORM_REPORT_ERROR;
    else if (level & GLIB_WARNING)
        kind = PLATFORM_REPORT_BAD_NEWS;
    else if (!(level & GLIB_MESSAGE))
        return;
    const std::string line = std::string(domain ? domain : "GLib") + ": " + (message ? message : "");
    report(kind, line.c_str());
}

bool glib_route_set()
{
    void* handle = dlopen("libglib-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr)
        return false;
    using handler_fn = void (*)(const char*, int, const char*, void*);
    using set_fn = handler_fn (*)(handler_fn, void*);
    auto set = reinterpret_cast<set_fn>(dlsym(handle, "g_log_set_default_handler"));
    if (set != nullptr)
        set(glib_route, nullptr);
    dlclose(handle);
    return set != nullptr;
}

// ------------------------------------------------------------------ C++ streams

// A stream buffer that reports each line written to it, gathered per
// thread. Never destroyed: libraries write from their static destructors.
class line_report_buf : public std::streambuf {
public:
    explicit line_report_buf(INT32 plain_kind, int slot) : plain_kind_(plain_kind), slot_(slot) {}

protected:
    int_type overflow(int_type c) override
    {
        if (!traits_type::eq_int_type(c, traits_type::eof()))
            put(traits_type::to_char_type(c));
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        for (std::streamsize i = 0; i < n; i++)
            put(s[i]);
        return n;
    }

private:
    void put(char c)
    {
        thread_local std::string pending[2];
        std::string& line = pending[slot_];
        if (c != '\n') {
            line += c;
            return;
        }
        INT32 kind = plain_kind_;
        const char* text = nullptr;
        if (library_log_line_of(line.c_str(), plain_kind_, &kind, &text))
            report(kind, text);
        line.clear();
    }
    const INT32 plain_kind_;
    const int slot_;
};

void streams_route()
{
    static line_report_buf* const errors = new line_report_buf(PLATFORM_REPORT_BAD_NEWS, 0);
    static line_report_buf* const output = new line_report_buf(PLATFORM_REPORT_DEBUG, 1);
    std::cerr.rdbuf(errors);
    std::clog.rdbuf(errors);
    std::cout.rdbuf(output);
}

struct route_state {
    std::mutex lock;
    bool first = true;  // the streams and ALSA not yet routed
    bool ffmpeg = false;
    bool glib = false;
};

route_state& routes()
{
    static route_state* const state = new route_state();
    return *state;
}

}  // namespace

library_log_scope::library_log_scope()
{
    scope_table& t = scopes();
    std::lock_guard<std::mutex> hold(t.lock);
    serial_ = ++t.next;
    t.live[this] = serial_;
}

library_log_scope::~library_log_scope()
{
    {
        scope_table& t = scopes();
        std::lock_guard<std::mutex> hold(t.lock);
        t.live.erase(this);
    }
    // The counts of its lines are told now.
    platform_report_keys_end(scope_key_prefix(serial_).c_str());
}

std::string library_log_numbers_masked(const char* text)
{
    std::string out;
    if (text == nullptr)
        return out;
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    auto hex = [&](char c) { return digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
    for (const char* p = text; *p;) {
        if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && hex(p[2])) {
            out += '#';
            for (p += 2; hex(*p); p++) {
            }
        } else if (digit(*p)) {
            out += '#';
            while (digit(*p))
                p++;
        } else {
            out += *p++;
        }
    }
    return out;
}

bool library_log_line_of(const char* line, INT32 plain_kind, INT32* kind, const char** text)
{
    *kind = plain_kind;
    *text = line;
    size_t length = std::strlen(line);
    while (length > 0 && (line[length - 1] == '\r' || line[length - 1] == ' '))
        length--;
    if (length == 0)
        return false;
    // OpenCV's logger: "[<level>:<thread>@<seconds>] <text>", the level
    // padded to five characters.
    struct tag_rec {
        const char* tag;
        INT32 kind;
    };
    static const tag_rec tags[] = {{"[FATAL:", PLATFORM_REPORT_ERROR}, {"[ERROR:", PLATFORM_REPORT_ERROR},
                                   {"[ WARN:", PLATFORM_REPORT_BAD_NEWS}, {"[ INFO:", PLATFORM_REPORT_DEBUG},
                                   {"[DEBUG:", PLATFORM_REPORT_DEBUG}, {"[VERB:", PLATFORM_REPORT_DEBUG}};
    for (const tag_rec& t : tags) {
        if (std::strncmp(line, t.tag, std::strlen(t.tag)) != 0)
            continue;
        const char* end = std::strchr(line, ']');
        if (end == nullptr)
            break;
        *kind = t.kind;
        *text = end + 1;
        while (**text == ' ')
            (*text)++;
        return **text != 0;
    }
    return true;
}

void system_library_logs_route()
{
    route_state& r = routes();
    std::lock_guard<std::mutex> hold(r.lock);
    // The streams and ALSA once the report hook is plugged (the program's
    // start): a tool that plugs none keeps its standard output as it is.
    if (r.first && platform_report_hook != nullptr) {
        r.first = false;
        streams_route();
        snd_lib_error_set_handler(alsa_route);
    }
    if (!r.ffmpeg)
        r.ffmpeg = ffmpeg_route();
    if (!r.glib)
        r.glib = glib_route_set();
}

void system_library_alsa_route()
{
    snd_lib_error_set_handler(alsa_route);
}
