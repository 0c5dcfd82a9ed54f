#pragma once
// The GL context of a window (GLX) and the description of the frame buffer
// asked for and obtained.
//
// system_pixel_format: what is asked (options, sizes, version, profile,
// debug). context_request is the process-wide request, filled by the
// application run before the view thread starts.
//
// system_pixel_descriptor: one frame-buffer configuration as the system
// describes it (the fields the choice reads); to_descriptor /
// from_descriptor convert between the two.
//
// system_context: chooses the configuration (the system's choice, checked;
// else an own search with a fixed score), creates a legacy context, then
// asks for a modern one (version, profile, debug) through the ARB creation
// function, makes it current, starts GLEW and reads the version back.
// Created on the window thread; made current on the view thread.
#include <atomic>
#include <vector>

#include "base/types.h"

class system_window;

// What the context asks of the folders above (each set at start by its
// owner; while null the step is skipped, or done with plain GL).
struct system_context_services {
    // Starts the GL layer's extension loader with the new context current
    // (the GL folder): the GL entry points are looked up once, there.
    void (*loader_start)() = nullptr;
    // The checked integer query of the GL layer; while null, glGetIntegerv.
    void (*get_integer)(UINT32 name, INT32* value) = nullptr;
    // Ends the swap meter's measurement and gives its duration in
    // microseconds (the renderer, while it has the meter).
    UINT32 (*swap_meter_stop)() = nullptr;
    // The profiler's range around the buffer swap (base, at start).
    void (*swap_range_push)() = nullptr;
    void (*swap_range_pop)() = nullptr;
    // The GL layer's flush and finish, each inside its profiling range, for
    // a frame that is not swapped (the GL folder); while null, glFlush and
    // glFinish.
    void (*flush)() = nullptr;
    void (*finish)() = nullptr;
    // Told on the window's thread once a context is made and the GL entry
    // points are looked up: the GL driver and its compiler's libraries are
    // loaded then, and other loading (which takes the dynamic loader's lock)
    // no longer holds up the context's (the start's OpenCL warm-up).
    void (*driver_loaded)() = nullptr;
};
extern system_context_services context_service;

class system_pixel_format {
public:
    enum : UINT32 {
        OPT_DOUBLE = 0x1,
        OPT_DEPTH = 0x2,
        OPT_RGBA = 0x4,  // clear: colour index
        OPT_ALPHA = 0x8,
        OPT_ACCUM = 0x10,
        OPT_STENCIL = 0x20,
        OPT_STEREO = 0x40,
        OPT_DIRECT = 0x80,
        OPT_OVERLAY = 0x100,
        OPT_SAMPLE = 0x200,  // multisample: takes no part in the choice
        OPT_DEPRECATED = 0x400,
        OPT_DEFAULT = 0x484,
    };
    enum : INT32 { PROFILE_NONE = 0, PROFILE_CORE = 1, PROFILE_COMPATIBILITY = 2 };

    system_pixel_format() = default;
    system_pixel_format(const system_pixel_format& other);
    system_pixel_format& operator=(const system_pixel_format& other);
    ~system_pixel_format();

    // Back to the defaults: options 0x484, sizes not set, 2.1, no debug,
    // compatibility profile.
    void reset();

    // Options.
    bool test(UINT32 option) const { return (options & option) != 0; }
    void set_option(UINT32 option, bool on);
    bool is_double() const { return test(OPT_DOUBLE); }
    bool is_depth() const { return test(OPT_DEPTH); }
    bool is_rgba() const { return test(OPT_RGBA); }
    bool is_alpha() const { return test(OPT_ALPHA); }
    bool is_accum() const { return test(OPT_ACCUM); }
    bool is_stencil() const { return test(OPT_STENCIL); }
    bool is_stereo() const { return test(OPT_STEREO); }
    bool is_direct() const { return test(OPT_DIRECT); }
    bool is_overlay() const { return test(OPT_OVERLAY); }
    bool is_sample() const { return test(OPT_SAMPLE); }
    void set_double(bool on) { set_option(OPT_DOUBLE, on); }
    void set_depth(bool on) { set_option(OPT_DEPTH, on); }
    void set_rgba(bool on) { set_option(OPT_RGBA, on); }
    void set_alpha(bool on) { set_option(OPT_ALPHA, on); }
    void set_accum(bool on) { set_option(OPT_ACCUM, on); }
    void set_stencil(bool on) { set_option(OPT_STENCIL, on); }
    void set_stereo(bool on) { set_option(OPT_STEREO, on); }
    void set_direct(bool on) { set_option(OPT_DIRECT, on); }
    void set_overlay(bool on) { set_option(OPT_OVERLAY, on); }
    void set_sample(bool on) { set_option(OPT_SAMPLE, on); }

    // Sizes: taken only above 0, which also sets the buffer's option.
    void set_depth_size(INT32 size);
    void set_accum_size(INT32 size);
    void set_stencil_size(INT32 size);
    void set_alpha_size(INT32 size);
    void set_sample_count(INT32 count);
    void set_red_size(INT32 size) { red_size = size; }
    void set_green_size(INT32 size) { green_size = size; }
    void set_blue_size(INT32 size) { blue_size = size; }
    void set_swap_interval(INT32 interval) { swap_interval = interval; }
    void set_version(INT32 major, INT32 minor)
    {
        major_version = major;
        minor_version = minor;
    }
    void set_profile(INT32 value) { profile = value; }
    void set_debug(bool on) { debug_context = on ? 1 : 0; }

    UINT32 options = OPT_DEFAULT;
    INT32 plane = 0;
    INT32 depth_size = -1;
    INT32 accum_size = -1;
    INT32 stencil_size = -1;
    INT32 red_size = -1;
    INT32 green_size = -1;
    INT32 blue_size = -1;
    INT32 alpha_size = -1;
    INT32 sample_count = -1;
    INT32 swap_interval = -1;
    INT32 major_version = 2;
    INT32 minor_version = 1;
    UINT8 debug_context = 0;
    INT32 profile = PROFILE_COMPATIBILITY;
};

// The process-wide context request.
extern system_pixel_format context_request;

// One frame-buffer configuration as the system describes it.
struct system_pixel_descriptor {
    enum : UINT32 {
        DRAW_TO_WINDOW = 0x4,
        SUPPORT_OPENGL = 0x20,
        GENERIC_FORMAT = 0x40,
        GENERIC_ACCELERATED = 0x1000,
        DOUBLEBUFFER = 0x1,
        STEREO = 0x2,
        DEPTH_DONTCARE = 0x20000000,
    };
    enum : UINT8 { TYPE_RGBA = 0, TYPE_COLORINDEX = 1 };

    UINT16 size = 0;
    UINT16 version = 0;
    UINT32 flags = 0;
    UINT8 pixel_type = 0;
    UINT8 color_bits = 0;
    UINT8 red_bits = 0;
    UINT8 green_bits = 0;
    UINT8 blue_bits = 0;
    UINT8 alpha_bits = 0;
    UINT8 accum_bits = 0;
    UINT8 accum_red_bits = 0;
    UINT8 accum_green_bits = 0;
    UINT8 accum_blue_bits = 0;
    UINT8 accum_alpha_bits = 0;
    UINT8 depth_bits = 0;
    UINT8 stencil_bits = 0;
    UINT8 overlay_planes = 0;  // overlay planes (configurations of a level above 0)
    UINT8 layer_type = 0;      // 0: main plane
    UINT64 visual_id = 0;      // the X visual of the configuration (0: none)
};

// The format as a descriptor (size 40, version 1, flags, bits).
void to_descriptor(const system_pixel_format& format, system_pixel_descriptor& descriptor);
// A descriptor as a format, starting from the defaults.
void from_descriptor(const system_pixel_descriptor& descriptor, system_pixel_format& format);

// Score of a configuration against the request (the own search's rule).
INT32 pixel_format_score(const system_pixel_descriptor& descriptor, const system_pixel_format& candidate,
                         const system_pixel_format& request);
// The own search over descriptors (index i+1 for descriptors[i]): skips
// those without OpenGL support or window drawing and those lacking an
// overlay that is asked; the best score wins, the lower index on equal
// scores; prints "\t\t%d NEW BEST SCORE %d" for each new best. 0 when none.
INT32 pixel_format_search(const std::vector<system_pixel_descriptor>& descriptors, const system_pixel_format& request);
// The checks of the system's choice (a debug line for each failed one);
// true when all pass.
bool pixel_format_check(const system_pixel_descriptor& chosen, const system_pixel_format& request);

// The attribute list of the modern context for a request: pairs of
// (0x2091 major, 0x2092 minor) when major is not 0, (0x9126 profile mask)
// for profile 1 or 2, (0x2094 flags = 1) with debug; empty when nothing is
// asked. The terminating 0 is not part of it.
std::vector<INT32> context_attribute_list(const system_pixel_format& format);

// Parses a GL version string: true with major and minor when it begins
// with a digit, a point and a digit.
bool parse_gl_version(C_PCHAR text, INT32& major, INT32& minor);

class system_context {
public:
    explicit system_context(system_window* owner);
    // Forgets owner and shared context; the GL context stays.
    virtual ~system_context();
    system_context(const system_context&) = delete;
    system_context& operator=(const system_context&) = delete;

    // Creates the GL context; false only without a drawable or when the
    // legacy context can't be made. Copies context_request first.
    bool choose_context(system_context* shared);
    // The configuration index (1-based in the screen's list) to use, 0 when
    // none. Resets the format to the defaults when the own search decides.
    INT32 choose_pixel_format(const system_pixel_descriptor& descriptor);

    // Makes the context (the shared one when there is one) current on the
    // calling thread; nothing when already current. False on failure
    // (platform_last_error() gives the line to print).
    bool make_current();
    // Releases any current context from the calling thread.
    bool done_current();
    // True when this context is current on the calling thread.
    bool is_current() const;

    // Ends a frame: buffer swap (double buffer and the frame's swap flag on),
    // else flush and finish; then the swap meter.
    virtual void swap();

    // Vertical sync of the current drawable (platform/gl_proc.h):
    // GLX_EXT_swap_control, else MESA. The context must be current. False
    // when no way is offered or the interval is refused.
    bool set_swap_interval(INT32 interval);
    bool can_swap_interval() const;

    // Reads version, profile and debug flag back from the current context.
    void update_format_version();
    // The same on a version string and the integer queries' answers (for
    // the current context use update_format_version).
    static void update_format_version_from(system_pixel_format& format, C_PCHAR version, INT32 profile_mask,
                                           INT32 context_flags);

    // True when some configuration of the screen has overlay planes that
    // support OpenGL; computed once.
    static bool has_overlay_support();

    // Count of GL contexts created in the process.
    static std::atomic<INT32> created_nb;

    system_window* owner = nullptr;
    system_context* shared_context = nullptr;
    void* gl_context = nullptr;  // GLXContext
    INT32 pixel_format_index = 0;
    system_pixel_format format;
    bool shared = false;
    bool valid = false;

    // The attribute list used by the last choose_context (empty when only
    // the legacy context was asked for).
    std::vector<INT32> attributes_used;

private:
    void* _fb_config = nullptr;  // GLXFBConfig
};

// The frame's swap flag: set by the frame end for every frame; swap() swaps
// only while it is on.
extern std::atomic<bool> frame_swap_flag;
// The pace of the swaps where vertical sync is asked for and the context
// can't give it (no swap-control extension, as on a virtual server): each
// double-buffered swap returns no sooner than one period after the one
// before it, as a swap waiting for the next refresh does. A swap that comes
// later than that starts the count from itself (no burst to catch up).
// Period 0: no pace. Set by the frame end, read by swap().
void system_swap_pace_set(INT64 period_ns);
INT64 system_swap_pace_period();
// After a swap at now: the instant to sleep until (0: none), with next, the
// earliest return of the next swap (0 before the first), brought up to date.
INT64 system_swap_pace_wait_until(INT64 now_ns, INT64 period_ns, INT64& next_ns);

// What swap() publishes from the swap meter (context_service.swap_meter_stop):
// the last interval in seconds and the frames per second.
extern FLOAT32 swap_last_seconds;
extern FLOAT32 swap_fps;
