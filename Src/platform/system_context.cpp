// The GL context of a window (GLX): the frame-buffer choice, the context's
// making, making it current, the swap and the version read-back. Created on
// the window thread; made current on the view thread.
#include "platform/system_context.h"

#include <cctype>
#include <cstring>
#include <mutex>

#include "platform/event.h"
#include "platform/gl_proc.h"
#include "platform/system_error.h"
#include "platform/system_window.h"

// After the system's own headers (X defines short macro names). GLEW first:
// it stands in for gl.h.
#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

// Turns a requested pixel format into a GLX frame-buffer configuration and a GL context, then
// binds it, swaps its frames and reads back the version obtained. choose_context copies
// context_request into format, turns that into a descriptor, picks a configuration and gives the
// window its visual. It then makes a legacy context, which a context with explicit attributes
// replaces when the format asks for one and the driver grants it. Scoring, checking and version
// parsing work on plain data and need no display. The hooks in context_service are optional: each
// is tested for null before its call.
system_context_services context_service;
system_pixel_format context_request;
// Raised once for each context that choose_context completes; a call that finds a context already
// present, or fails, does not count.
std::atomic<INT32> system_context::created_nb{0};
// While false, swap() flushes and finishes instead of exchanging buffers, even for a
// double-buffered format.
std::atomic<bool> frame_swap_flag{true};

namespace {

// Zero means no pacing. Relaxed order is enough, as no other data is published through this value.
std::atomic<INT64> swap_pace_period{0};
INT64 swap_pace_next = 0;  // the view thread's, in swap()

}  // namespace

void system_swap_pace_set(INT64 period_ns)
{
    // Negative periods are stored as zero, so readers see one value for "off".
    swap_pace_period.store(period_ns > 0 ? period_ns : 0, std::memory_order_relaxed);
}

INT64 system_swap_pace_period()
{
    return swap_pace_period.load(std::memory_order_relaxed);
}

// Returns the time to sleep until, or 0 for no wait, and plans the next swap in next_ns. With a
// period of 10 and next_ns 0: a call at 100 returns 0 and plans 110; a call at 104 returns 110 and
// plans 120; a late call at 135 returns 0 and plans 145.
INT64 system_swap_pace_wait_until(INT64 now_ns, INT64 period_ns, INT64& next_ns)
{
    // Clearing the plan makes pacing start afresh when it is turned on again, instead of from an
    // old deadline.
    if (period_ns <= 0) {
        next_ns = 0;
        return 0;
    }
    // A first or late frame restarts the schedule from now. Adding the period to a missed deadline
    // would let several frames through unpaced until the plan caught up.
    if (next_ns == 0 || now_ns >= next_ns) {
        next_ns = now_ns + period_ns;
        return 0;
    }
    const INT64 until = next_ns;
    // Counted from the deadline and not from now, so small differences in when swaps arrive do not
    // add up to drift.
    next_ns += period_ns;
    return until;
}
// Both figures come from the swap_meter_stop hook in swap() and keep their last values while no
// hook is set.
FLOAT32 swap_last_seconds = 0.0f;
FLOAT32 swap_fps = 0.0f;

namespace {

// Attributes of the modern context.
constexpr INT32 ATTRIB_MAJOR_VERSION = 0x2091;
constexpr INT32 ATTRIB_MINOR_VERSION = 0x2092;
constexpr INT32 ATTRIB_FLAGS = 0x2094;
// Shares its number with QUERY_CONTEXT_PROFILE_MASK but goes elsewhere: this one is a key in the
// list for creating a context, the other a name asked of the finished context.
constexpr INT32 ATTRIB_PROFILE_MASK = 0x9126;
constexpr INT32 FLAG_DEBUG = 0x1;

constexpr GLenum QUERY_CONTEXT_FLAGS = 0x821E;
constexpr GLenum QUERY_CONTEXT_PROFILE_MASK = 0x9126;
// The debug bit read back from GL differs from FLAG_DEBUG, the bit used to ask for it, so the two
// constants cannot stand in for each other.
constexpr GLint CONTEXT_FLAG_DEBUG_BIT = 0x2;

// The entry point is looked up at run time; its last argument is a list of key and value pairs
// closed by a zero.
typedef GLXContext (*create_context_attribs_fn)(Display*, GLXFBConfig, GLXContext, Bool, const int*);

Display* display()
{
    return static_cast<Display*>(system_display());
}

// Matches whole names only. A plain strstr for "GLX_ARB_create_context" would also accept
// "GLX_ARB_create_context_profile". The name must not be empty, since the search moves on by its
// length.
bool has_glx_extension(Display* d, const char* name)
{
    const char* list = glXQueryExtensionsString(d, DefaultScreen(d));
    if (!list)
        return false;
    size_t n = strlen(name);
    for (const char* p = list; (p = strstr(p, name)) != nullptr; p += n) {
        // The character before p is read only when p is past the start of the list.
        bool starts = p == list || p[-1] == ' ';
        bool ends = p[n] == 0 || p[n] == ' ';
        if (starts && ends)
            return true;
    }
    return false;
}

// The temporary X error handler around the modern context's creation.
std::atomic<int> attribs_error{0};
// Kept so that choose_context can put the earlier handler back: Xlib has one error handler for the
// whole process.
XErrorHandler attribs_previous = nullptr;
// Records the error and returns. Xlib's default handler would end the program when the server
// refuses a context.
int attribs_handler(Display*, XErrorEvent* event)
{
    attribs_error.store(event->error_code);
    return 0;
}

// A failed query gives 0, so callers see an attribute that cannot be read as a feature the
// configuration lacks.
int fb_attribute(Display* d, GLXFBConfig config, int attribute)
{
    int value = 0;
    if (glXGetFBConfigAttrib(d, config, attribute, &value) != Success)
        return 0;
    return value;
}

// Clamps to 0..255: -1 gives 0 and 300 gives 255. A bare cast would turn 256 into 0, which reads
// as "no such buffer".
UINT8 bits(int value)
{
    return static_cast<UINT8>(value < 0 ? 0 : value > 255 ? 255 : value);
}

// The description of a configuration.
system_pixel_descriptor describe(Display* d, GLXFBConfig config)
{
    system_pixel_descriptor pfd;
    pfd.size = 40;
    pfd.version = 1;
    int drawable = fb_attribute(d, config, GLX_DRAWABLE_TYPE);
    int render = fb_attribute(d, config, GLX_RENDER_TYPE);
    int visual = fb_attribute(d, config, GLX_VISUAL_ID);
    // The visual counts as well as the window bit, because choose_context has to give the window
    // that visual.
    if ((drawable & GLX_WINDOW_BIT) && visual != 0)
        pfd.flags |= system_pixel_descriptor::DRAW_TO_WINDOW;
    if (fb_attribute(d, config, GLX_X_RENDERABLE) && (render & (GLX_RGBA_BIT | GLX_COLOR_INDEX_BIT)))
        pfd.flags |= system_pixel_descriptor::SUPPORT_OPENGL;
    // A slow configuration is marked generic. GENERIC_ACCELERATED is not set here, so
    // from_descriptor takes it as not direct.
    if (fb_attribute(d, config, GLX_CONFIG_CAVEAT) == GLX_SLOW_CONFIG)
        pfd.flags |= system_pixel_descriptor::GENERIC_FORMAT;
    if (fb_attribute(d, config, GLX_DOUBLEBUFFER))
        pfd.flags |= system_pixel_descriptor::DOUBLEBUFFER;
    if (fb_attribute(d, config, GLX_STEREO))
        pfd.flags |= system_pixel_descriptor::STEREO;
    pfd.pixel_type = (render & GLX_RGBA_BIT) ? system_pixel_descriptor::TYPE_RGBA
                                             : system_pixel_descriptor::TYPE_COLORINDEX;
    pfd.color_bits = bits(fb_attribute(d, config, GLX_BUFFER_SIZE));
    pfd.red_bits = bits(fb_attribute(d, config, GLX_RED_SIZE));
    pfd.green_bits = bits(fb_attribute(d, config, GLX_GREEN_SIZE));
    pfd.blue_bits = bits(fb_attribute(d, config, GLX_BLUE_SIZE));
    pfd.alpha_bits = bits(fb_attribute(d, config, GLX_ALPHA_SIZE));
    pfd.accum_red_bits = bits(fb_attribute(d, config, GLX_ACCUM_RED_SIZE));
    pfd.accum_green_bits = bits(fb_attribute(d, config, GLX_ACCUM_GREEN_SIZE));
    pfd.accum_blue_bits = bits(fb_attribute(d, config, GLX_ACCUM_BLUE_SIZE));
    pfd.accum_alpha_bits = bits(fb_attribute(d, config, GLX_ACCUM_ALPHA_SIZE));
    // The channels are added as int before clamping: four of 16 give 64, four of 64 give 255 and
    // not a wrapped 0.
    pfd.accum_bits = bits(pfd.accum_red_bits + pfd.accum_green_bits + pfd.accum_blue_bits + pfd.accum_alpha_bits);
    pfd.depth_bits = bits(fb_attribute(d, config, GLX_DEPTH_SIZE));
    pfd.stencil_bits = bits(fb_attribute(d, config, GLX_STENCIL_SIZE));
    // Only levels above the main plane count as overlays; level 0 and the negative underlay levels
    // both give 0.
    int level = fb_attribute(d, config, GLX_LEVEL);
    pfd.overlay_planes = level > 0 ? 1 : 0;
    pfd.layer_type = bits(level > 0 ? level : 0);
    pfd.visual_id = static_cast<UINT64>(visual);
    return pfd;
}

// Every configuration of the screen, in the system's order.
std::vector<GLXFBConfig> all_configs(Display* d)
{
    std::vector<GLXFBConfig> out;
    int n = 0;
    GLXFBConfig* configs = glXGetFBConfigs(d, DefaultScreen(d), &n);
    if (configs) {
        // Only the array is freed; the handles copied out of it stay usable. Their order matters,
        // as choose_pixel_format identifies a configuration by its position here plus one.
        out.assign(configs, configs + n);
        XFree(configs);
    }
    return out;
}

// The system's choice for a descriptor: the first configuration that
// glXChooseFBConfig gives with a visual. Asked buffers need at least one
// bit; colour sizes given are minimums.
GLXFBConfig system_choose(Display* d, const system_pixel_descriptor& pfd)
{
    std::vector<int> a;
    // The list alternates key and value, so entries go in as pairs; a lone push would shift the
    // meaning of all that follow.
    auto add = [&](int key, int value) {
        a.push_back(key);
        a.push_back(value);
    };
    add(GLX_X_RENDERABLE, True);
    add(GLX_DRAWABLE_TYPE, GLX_WINDOW_BIT);
    add(GLX_RENDER_TYPE, pfd.pixel_type == system_pixel_descriptor::TYPE_RGBA ? GLX_RGBA_BIT : GLX_COLOR_INDEX_BIT);
    // False is passed on purpose: with this key left out, glXChooseFBConfig accepts single and
    // double buffering alike.
    add(GLX_DOUBLEBUFFER, (pfd.flags & system_pixel_descriptor::DOUBLEBUFFER) ? True : False);
    add(GLX_STEREO, (pfd.flags & system_pixel_descriptor::STEREO) ? True : False);
    if (pfd.red_bits)
        add(GLX_RED_SIZE, pfd.red_bits);
    if (pfd.green_bits)
        add(GLX_GREEN_SIZE, pfd.green_bits);
    if (pfd.blue_bits)
        add(GLX_BLUE_SIZE, pfd.blue_bits);
    if (pfd.alpha_bits)
        add(GLX_ALPHA_SIZE, 1);
    // One bit is asked for, not the descriptor's count. to_descriptor writes 32 when no size is
    // given, and as a minimum that would rule out the common 24-bit depth buffers.
    if (!(pfd.flags & system_pixel_descriptor::DEPTH_DONTCARE) && pfd.depth_bits)
        add(GLX_DEPTH_SIZE, 1);
    if (pfd.stencil_bits)
        add(GLX_STENCIL_SIZE, 1);
    if (pfd.accum_red_bits)
        add(GLX_ACCUM_RED_SIZE, 1);
    if (pfd.accum_green_bits)
        add(GLX_ACCUM_GREEN_SIZE, 1);
    if (pfd.accum_blue_bits)
        add(GLX_ACCUM_BLUE_SIZE, 1);
    if (pfd.accum_alpha_bits)
        add(GLX_ACCUM_ALPHA_SIZE, 1);
    // None is zero and closes the list; without it the library would read past the vector's end.
    a.push_back(None);
    int n = 0;
    GLXFBConfig* configs = glXChooseFBConfig(d, DefaultScreen(d), a.data(), &n);
    GLXFBConfig chosen = nullptr;
    if (configs) {
        // Stops at the first match to keep the library's best-first order. Configurations without
        // a visual are passed over, as they cannot back a window.
        for (int i = 0; i < n && !chosen; i++)
            if (fb_attribute(d, configs[i], GLX_VISUAL_ID) != 0)
                chosen = configs[i];
        XFree(configs);
    }
    return chosen;
}

// The version read-back shared by the context and the tests: query(name)
// gives an integer of the current context.
template <typename QUERY>
void apply_version(system_pixel_format& format, C_PCHAR version, QUERY query)
{
    INT32 major = 0, minor = 0;
    // glGetString gives null when no context is current. Version and profile are then zeroed,
    // while debug_context keeps its earlier value.
    if (!version) {
        platform_report(PLATFORM_REPORT_BREAK, "%s() OpenGL version string is null.",
                        "system_context::update_format_version");
        format.major_version = 0;
        format.minor_version = 0;
        format.profile = 0;
        return;
    }
    if (!parse_gl_version(version, major, minor)) {
        platform_report(PLATFORM_REPORT_BREAK, "%s() Unexpected OpenGL version string format.",
                        "system_context::update_format_version");
        format.major_version = 0;
        format.minor_version = 0;
        format.profile = 0;
        return;
    }
    format.major_version = major;
    format.minor_version = minor;
    // Contexts up to 2.x know neither profiles nor context flags, so neither is queried.
    if (major <= 2) {
        format.profile = 0;
        return;
    }
    // Profiles begin with GL 3.2. Version 3.1 fails both tests and gets profile 0 without a query;
    // 3.2 passes on its minor number and 4.0 on its major.
    if (major > 3 || minor > 1) {
        INT32 mask = query(QUERY_CONTEXT_PROFILE_MASK);
        // Mask 1 is the core profile and 2 the compatibility profile, the same numbers
        // context_attribute_list sends; other masks become 0.
        format.profile = mask == 1 ? 1 : mask == 2 ? 2 : 0;
    } else {
        format.profile = 0;
    }
    INT32 flags = query(QUERY_CONTEXT_FLAGS);
    format.debug_context = (flags & CONTEXT_FLAG_DEBUG_BIT) ? 1 : 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// system_pixel_format

system_pixel_format::system_pixel_format(const system_pixel_format& other)
{
    *this = other;
}

// Copies field by field, and both the copy constructor and reset() go through it. A field added to
// the class must be added here too, or copies and resets leave it behind.
system_pixel_format& system_pixel_format::operator=(const system_pixel_format& other)
{
    options = other.options;
    plane = other.plane;
    depth_size = other.depth_size;
    accum_size = other.accum_size;
    stencil_size = other.stencil_size;
    red_size = other.red_size;
    green_size = other.green_size;
    blue_size = other.blue_size;
    alpha_size = other.alpha_size;
    sample_count = other.sample_count;
    swap_interval = other.swap_interval;
    major_version = other.major_version;
    minor_version = other.minor_version;
    debug_context = other.debug_context;
    profile = other.profile;
    return *this;
}

system_pixel_format::~system_pixel_format() = default;

void system_pixel_format::reset()
{
    *this = system_pixel_format();
}

void system_pixel_format::set_option(UINT32 option, bool on)
{
    // Leaves early when the option already has the wanted state.
    if (test(option) == on)
        return;
    options = on ? (options | option) : (options & ~option);
}

// A size above zero also turns the buffer on. Zero or less changes nothing, so this cannot turn a
// buffer off. The other size setters keep the same rule.
void system_pixel_format::set_depth_size(INT32 size)
{
    if (size > 0) {
        depth_size = size;
        set_depth(true);
    }
}

// One size stands for all four accumulation channels: to_descriptor copies it to red, green, blue
// and alpha.
void system_pixel_format::set_accum_size(INT32 size)
{
    if (size > 0) {
        accum_size = size;
        set_accum(true);
    }
}

void system_pixel_format::set_stencil_size(INT32 size)
{
    if (size > 0) {
        stencil_size = size;
        set_stencil(true);
    }
}

void system_pixel_format::set_alpha_size(INT32 size)
{
    if (size > 0) {
        alpha_size = size;
        set_alpha(true);
    }
}

void system_pixel_format::set_sample_count(INT32 count)
{
    if (count > 0) {
        sample_count = count;
        set_sample(true);
    }
}

// ---------------------------------------------------------------------------
// Conversions, score, search, checks

void to_descriptor(const system_pixel_format& format, system_pixel_descriptor& pfd)
{
    // Starts from a fresh descriptor, so nothing of the caller's earlier one survives. In the
    // format, a size of -1 means "not given".
    pfd = system_pixel_descriptor();
    pfd.size = 40;
    pfd.version = 1;
    pfd.flags = system_pixel_descriptor::DRAW_TO_WINDOW | system_pixel_descriptor::SUPPORT_OPENGL;
    // The counterpart of the test in from_descriptor: generic without the accelerated flag reads
    // back as not direct.
    if (!format.is_direct())
        pfd.flags |= system_pixel_descriptor::GENERIC_FORMAT;
    if (format.is_double())
        pfd.flags |= system_pixel_descriptor::DOUBLEBUFFER;
    if (format.is_stereo())
        pfd.flags |= system_pixel_descriptor::STEREO;
    // Tells system_choose to leave depth out of its request.
    if (!format.is_depth())
        pfd.flags |= system_pixel_descriptor::DEPTH_DONTCARE;
    // With depth on, -1 asks for 32 bits, 24 stays 24 and 300 is clamped to 255.
    if (format.is_depth())
        pfd.depth_bits = bits(format.depth_size == -1 ? 32 : format.depth_size);
    if (format.is_rgba()) {
        pfd.pixel_type = system_pixel_descriptor::TYPE_RGBA;
        pfd.color_bits = 32;
        // A colour size that is not given is left alone in the descriptor instead of getting a
        // default as alpha, accumulation and stencil do.
        if (format.red_size != -1)
            pfd.red_bits = bits(format.red_size);
        if (format.green_size != -1)
            pfd.green_bits = bits(format.green_size);
        if (format.blue_size != -1)
            pfd.blue_bits = bits(format.blue_size);
    } else {
        pfd.pixel_type = system_pixel_descriptor::TYPE_COLORINDEX;
        pfd.color_bits = 8;
    }
    if (format.is_alpha())
        pfd.alpha_bits = bits(format.alpha_size == -1 ? 8 : format.alpha_size);
    if (format.is_accum()) {
        UINT8 accum = bits(format.accum_size == -1 ? 16 : format.accum_size);
        pfd.accum_red_bits = accum;
        pfd.accum_green_bits = accum;
        pfd.accum_blue_bits = accum;
        pfd.accum_alpha_bits = accum;
    }
    if (format.is_stencil())
        pfd.stencil_bits = bits(format.stencil_size == -1 ? 8 : format.stencil_size);
    pfd.layer_type = 0;
}

void from_descriptor(const system_pixel_descriptor& pfd, system_pixel_format& format)
{
    format.reset();
    format.set_double((pfd.flags & system_pixel_descriptor::DOUBLEBUFFER) != 0);
    format.set_depth(pfd.depth_bits != 0);
    // Written directly, because set_depth_size ignores zero and a configuration without depth must
    // be stored as size 0. The same holds for the alpha, accumulation and stencil sizes below.
    format.depth_size = pfd.depth_bits;
    format.set_rgba(pfd.pixel_type == system_pixel_descriptor::TYPE_RGBA);
    if (pfd.red_bits)
        format.red_size = pfd.red_bits;
    if (pfd.green_bits)
        format.green_size = pfd.green_bits;
    if (pfd.blue_bits)
        format.blue_size = pfd.blue_bits;
    format.set_alpha(pfd.alpha_bits != 0);
    format.alpha_size = pfd.alpha_bits;
    format.set_accum(pfd.accum_bits != 0);
    // The red channel's size stands for all four, matching the single size that to_descriptor
    // spreads over them.
    format.accum_size = pfd.accum_red_bits;
    format.set_stencil(pfd.stencil_bits != 0);
    format.stencil_size = pfd.stencil_bits;
    format.set_stereo((pfd.flags & system_pixel_descriptor::STEREO) != 0);
    bool generic = (pfd.flags & system_pixel_descriptor::GENERIC_FORMAT) != 0;
    bool accelerated = (pfd.flags & system_pixel_descriptor::GENERIC_ACCELERATED) != 0;
    // Only generic without acceleration counts as not direct: neither flag gives direct, and so do
    // both together.
    format.set_direct(!(generic && !accelerated));
    format.set_overlay(pfd.overlay_planes != 0);
}

// Adds bit counts for agreeing buffers and large weights for agreeing flags. A candidate that
// agrees on everything, with 32 colour, 24 depth, 8 alpha and 8 stencil bits, scores 72 + 15000 =
// 15072; the same one differing in double buffering scores 14072. With usual bit counts a flag
// therefore outweighs all the sizes.
INT32 pixel_format_score(const system_pixel_descriptor& pfd, const system_pixel_format& candidate,
                         const system_pixel_format& request)
{
    INT32 score = pfd.color_bits;
    // Agreement counts in both directions. A buffer nobody asked for adds no points, but it is not
    // penalised either.
    if (candidate.is_depth() == request.is_depth())
        score += pfd.depth_bits;
    if (candidate.is_alpha() == request.is_alpha())
        score += pfd.alpha_bits;
    if (candidate.is_accum() == request.is_accum())
        score += pfd.accum_bits;
    if (candidate.is_stencil() == request.is_stencil())
        score += pfd.stencil_bits;
    if (candidate.is_double() == request.is_double())
        score += 1000;
    if (candidate.is_stereo() == request.is_stereo())
        score += 2000;
    if (candidate.is_direct() == request.is_direct())
        score += 4000;
    if (candidate.is_rgba() == request.is_rgba())
        score += 8000;
    return score;
}

// Returns the best candidate's position plus one, or 0 when none can be used, so the result fits
// the caller's list only if the descriptors are in the same order.
INT32 pixel_format_search(const std::vector<system_pixel_descriptor>& descriptors, const system_pixel_format& request)
{
    INT32 best = 0;
    // Below any possible score, so the first usable candidate is taken whatever it scores.
    INT32 best_score = -1;
    for (size_t i = 0; i < descriptors.size(); i++) {
        const system_pixel_descriptor& pfd = descriptors[i];
        if (!(pfd.flags & system_pixel_descriptor::SUPPORT_OPENGL) ||
            !(pfd.flags & system_pixel_descriptor::DRAW_TO_WINDOW))
            continue;
        system_pixel_format candidate;
        from_descriptor(pfd, candidate);
        // A wanted overlay is a condition, not a matter of points; an overlay that was not asked
        // for does not exclude a candidate.
        if (request.is_overlay() && !candidate.is_overlay())
            continue;
        INT32 score = pixel_format_score(pfd, candidate, request);
        // The strict comparison keeps the earlier candidate on a tie, and with it the system's
        // order.
        if (score > best_score) {
            best_score = score;
            best = static_cast<INT32>(i + 1);
            platform_report(PLATFORM_REPORT_DEBUG, "\t\t%d NEW BEST SCORE %d", best, score);
        }
    }
    return best;
}

// Runs through every test instead of stopping at the first mismatch, so the debug report names
// them all. Buffering, stereo and sizes are not compared here; system_choose already put them into
// its request.
bool pixel_format_check(const system_pixel_descriptor& chosen, const system_pixel_format& request)
{
    system_pixel_format got;
    from_descriptor(chosen, got);
    bool ok = true;
    if (!(chosen.flags & system_pixel_descriptor::SUPPORT_OPENGL)) {
        platform_report(PLATFORM_REPORT_DEBUG, "No PFD_SUPPORT_OPENGL");
        ok = false;
    }
    if (request.is_overlay() && !got.is_overlay()) {
        platform_report(PLATFORM_REPORT_DEBUG, "No overlay in choice");
        ok = false;
    }
    // Unlike the overlay test, this one works both ways: direct rendering that was not asked for
    // is a mismatch too.
    if (got.is_direct() != request.is_direct()) {
        platform_report(PLATFORM_REPORT_DEBUG, "No direct rendering");
        ok = false;
    }
    if (!(chosen.flags & system_pixel_descriptor::DRAW_TO_WINDOW)) {
        platform_report(PLATFORM_REPORT_DEBUG, "No PFD_DRAW_TO_WINDOW");
        ok = false;
    }
    if (got.is_rgba() != request.is_rgba()) {
        platform_report(PLATFORM_REPORT_DEBUG, "rgba differenceW");
        ok = false;
    }
    return ok;
}

// Gives key and value pairs without the closing zero, which choose_context adds. Version 3.2 with
// profile 1 and no debugging gives 0x2091, 3, 0x2092, 2, 0x9126, 1. An empty list means the legacy
// context is enough.
std::vector<INT32> context_attribute_list(const system_pixel_format& format)
{
    std::vector<INT32> list;
    if (format.major_version != 0) {
        list.push_back(ATTRIB_MAJOR_VERSION);
        list.push_back(format.major_version);
        list.push_back(ATTRIB_MINOR_VERSION);
        list.push_back(format.minor_version);
    }
    if (format.profile == 1) {
        list.push_back(ATTRIB_PROFILE_MASK);
        list.push_back(1);
    } else if (format.profile == 2) {
        list.push_back(ATTRIB_PROFILE_MASK);
        list.push_back(2);
    }
    if (format.debug_context) {
        list.push_back(ATTRIB_FLAGS);
        list.push_back(FLAG_DEBUG);
    }
    return list;
}

bool parse_gl_version(C_PCHAR text, INT32& major, INT32& minor)
{
    // The tests run left to right, so a short text stops at its ending zero before anything beyond
    // it is read. "4.6.0 text" gives 4 and 6; "OpenGL ES 3.2" fails on its first letter. On
    // failure major and minor are untouched.
    if (!text || !isdigit(static_cast<unsigned char>(text[0])) || text[1] != '.' ||
        !isdigit(static_cast<unsigned char>(text[2])))
        return false;
    major = text[0] - '0';
    minor = text[2] - '0';
    return true;
}

// ---------------------------------------------------------------------------
// system_context

system_context::system_context(system_window* owner_) : owner(owner_) {}

system_context::~system_context()
{
    // Both pointers are borrowed: they are cleared, not deleted.
    owner = nullptr;
    shared_context = nullptr;
}

// Asks the system first, then checks its answer against format and falls back to scoring every
// configuration. Returns a position plus one in the all_configs order, or 0 for none, and leaves
// the matching handle in _fb_config.
INT32 system_context::choose_pixel_format(const system_pixel_descriptor& pfd)
{
    Display* d = display();
    if (!d) {
        platform_report(PLATFORM_REPORT_BREAK, "%s() ChoosePixelFormat() failed : error was %s",
                        "system_context::choose_pixel_format", "no X display");
        return 0;
    }
    std::vector<GLXFBConfig> configs = all_configs(d);
    GLXFBConfig chosen = system_choose(d, pfd);
    INT32 index = 0;
    // Finds the chosen handle's place in the full list; the added one keeps 0 free to mean "none".
    for (size_t i = 0; i < configs.size() && chosen; i++)
        if (configs[i] == chosen)
            index = static_cast<INT32>(i + 1);
    bool search = false;
    if (index == 0) {
        platform_report(PLATFORM_REPORT_BREAK, "%s() ChoosePixelFormat() failed : error was %s",
                        "system_context::choose_pixel_format", "no frame-buffer configuration matches");
        search = true;
    } else {
        platform_report(PLATFORM_REPORT_DEBUG, "%s() ChoosePixelFormat() return %d",
                        "system_context::choose_pixel_format", index);
        if (!pixel_format_check(describe(d, chosen), format)) {
            platform_report(PLATFORM_REPORT_DEBUG, "Unhappy with Pixel Format chosen, Will try to find ourself");
            search = true;
        }
    }
    if (search) {
        std::vector<system_pixel_descriptor> descriptors;
        descriptors.reserve(configs.size());
        for (GLXFBConfig config : configs)
            descriptors.push_back(describe(d, config));
        INT32 found = pixel_format_search(descriptors, format);
        // When the search finds nothing, the system's choice stays in force even though the check
        // was unhappy with it.
        if (found > 0) {
            index = found;
            format.reset();
        }
    }
    _fb_config = index > 0 ? configs[static_cast<size_t>(index - 1)] : nullptr;
    platform_report(PLATFORM_REPORT_DEBUG, "%s() return %d", "system_context::choose_pixel_format", index);
    return index;
}

// Makes the context in stages: configuration, visual, legacy context, then the attribute context
// if one is wanted. It returns true with the final context stored, or false when there is no
// display, no window or no legacy context.
bool system_context::choose_context(system_context* shared_)
{
    // A second call keeps the existing context and does not look at the share passed in.
    if (gl_context) {
        platform_report(PLATFORM_REPORT_ERROR, "already a context");
        return true;
    }
    shared_context = shared_;
    Display* d = display();
    Window w = owner ? static_cast<Window>(owner->native_window()) : 0;
    if (!d || !w) {
        platform_report(PLATFORM_REPORT_BREAK, "%s() Paint device cannot be null.", "system_context::choose_context");
        return false;
    }
    // A copy, so what the choice and the version read-back change later stays with this context
    // and not with the shared request.
    format = context_request;

    system_pixel_descriptor pfd;
    to_descriptor(format, pfd);
    pixel_format_index = choose_pixel_format(pfd);
    GLXFBConfig config = static_cast<GLXFBConfig>(_fb_config);
    // Reported without returning: the null configuration keeps legacy null below, and the call
    // fails there.
    if (pixel_format_index == 0)
        platform_report(PLATFORM_REPORT_BREAK, "%s() choose_pixel_format() failed.", "system_context::choose_context");
    if (!config || !owner->native_set_visual(static_cast<UINT64>(fb_attribute(d, config, GLX_VISUAL_ID)))) {
        platform_report(PLATFORM_REPORT_BREAK, "%s() SetPixelFormat() failed.", "system_context::choose_context");
    } else {
        // Read again after the visual is set, so that the contexts are bound to the window as it
        // now is.
        w = static_cast<Window>(owner->native_window());
    }

    // A partner that has no context yet gives no share; creation goes on without it, and both
    // sides are marked as not sharing below.
    GLXContext share = (shared_ && shared_->gl_context) ? static_cast<GLXContext>(shared_->gl_context) : nullptr;
    platform_report(PLATFORM_REPORT_GOOD_NEWS, "Will try to create OpenGl context with wglCreateContext()");
    GLXContext legacy = nullptr;
    if (config) {
        UINT64 trap = system_x_trap_begin();
        // The configuration describes its render types as bits, while creation takes a single type
        // constant, hence the translation.
        int render = (fb_attribute(d, config, GLX_RENDER_TYPE) & GLX_RGBA_BIT) ? GLX_RGBA_TYPE : GLX_COLOR_INDEX_TYPE;
        legacy = glXCreateNewContext(d, config, render, share, format.is_direct() ? True : False);
        // A handle can come back although the server refused the request, so an error in the trap
        // discards it.
        if (system_x_trap_end(trap) != 0 && legacy) {
            glXDestroyContext(d, legacy);
            legacy = nullptr;
        }
    }
    platform_report(PLATFORM_REPORT_GOOD_NEWS, "Done wglCreateContext()");
    if (!legacy) {
        platform_report(PLATFORM_REPORT_BREAK, "%s() wglCreateContext() failed.", "system_context::choose_context");
        return false;
    }

    // The legacy context is the fallback: it stays in use if any step towards the attribute
    // context fails.
    GLXContext context = legacy;
    attributes_used = context_attribute_list(format);
    if (!attributes_used.empty()) {
        platform_report(PLATFORM_REPORT_GOOD_NEWS,
                        "Will try now to create OpenGl context with wglCreateContextAttribsARB()");
        if (glXMakeCurrent(d, w, legacy)) {
            create_context_attribs_fn create = nullptr;
            // The extension list decides, because glXGetProcAddressARB may return a non-null
            // pointer for functions the driver does not support.
            if (has_glx_extension(d, "GLX_ARB_create_context"))
                create = reinterpret_cast<create_context_attribs_fn>(
                    glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXCreateContextAttribsARB")));
            if (create) {
                std::vector<int> list(attributes_used.begin(), attributes_used.end());
                list.push_back(0);
                platform_report(PLATFORM_REPORT_GOOD_NEWS, "calling wglCreateContextAttribsARB()");
                // A refused version comes back as an X error: caught here.
                XSync(d, False);
                // Cleared after the sync above, which has already delivered errors of earlier
                // requests to the old handler; what is recorded from here on belongs to the
                // creation.
                attribs_error.store(0);
                attribs_previous = XSetErrorHandler(attribs_handler);
                GLXContext modern = create(d, config, share, True, list.data());
                // X errors arrive late. This round trip must come before the handler is put back,
                // or the refusal would reach the old handler.
                XSync(d, False);
                XSetErrorHandler(attribs_previous);
                if (attribs_error.load() != 0 && modern) {
                    glXDestroyContext(d, modern);
                    modern = nullptr;
                }
                platform_report(PLATFORM_REPORT_GOOD_NEWS, "Done wglCreateContextAttribsARB()");
                if (modern) {
                    // The legacy context is released first, since GLX puts off destroying a
                    // context for as long as it is current.
                    glXMakeCurrent(d, None, nullptr);
                    glXDestroyContext(d, legacy);
                    context = modern;
                } else {
                    platform_report(PLATFORM_REPORT_BREAK, "%s() wglCreateContextAttribsARB() failed.",
                                    "system_context::choose_context");
                }
            } else {
                platform_report(PLATFORM_REPORT_BREAK, "%s() did not find wglCreateContextAttribsARB()",
                                "system_context::choose_context");
            }
        }
    }

    gl_context = context;
    created_nb.fetch_add(1, std::memory_order_acq_rel);

    if (shared_) {
        // GLX shares objects when the context is made: the share was asked then.
        bool ok = share != nullptr;
        // Both contexts get the same answer, and it replaces any value the partner held before.
        shared = ok;
        shared_->shared = ok;
    }

    // Needed even when the legacy context was bound above, because changing to the attribute
    // context leaves none current. A failure is reported but does not undo the creation.
    if (!glXMakeCurrent(d, w, context))
        platform_report(PLATFORM_REPORT_ERROR, "Can't wglMakeCurrent error was %s", "glXMakeCurrent() failed");

    // The GL layer's extension loader, with the context current.
    if (context_service.loader_start)
        context_service.loader_start();
    // The driver's loading is over (its libraries opened, the entry points
    // looked up): other loading no longer holds up this context's.
    if (context_service.driver_loaded)
        context_service.driver_loaded();
    // Needs a current context, so it follows the binding. It replaces the version asked for in
    // format with the one the driver gave.
    update_format_version();
    valid = true;
    return true;
}

// With a shared context that has its own GL context, that one is compared and not this object's;
// make_current chooses in the same way.
bool system_context::is_current() const
{
    void* context = (shared_context && shared_context->gl_context) ? shared_context->gl_context : gl_context;
    return context != nullptr && glXGetCurrentContext() == static_cast<GLXContext>(context);
}

bool system_context::make_current()
{
    Display* d = display();
    void* context = (shared_context && shared_context->gl_context) ? shared_context->gl_context : gl_context;
    Window w = owner ? static_cast<Window>(owner->native_window()) : 0;
    // The drawable is compared too: two windows may use the same context, and then only the
    // drawable tells which one is bound. Leaving early saves a rebind, which would flush the
    // context.
    if (context && glXGetCurrentContext() == static_cast<GLXContext>(context) && glXGetCurrentDrawable() == w)
        return true;
    if (!d || !w || !context ||
        !glXMakeCurrent(d, w, static_cast<GLXContext>(context))) {
        platform_error_set("%s() wglMakeCurrent() context %i failed %s", "system_context::make_current",
                           static_cast<int>(reinterpret_cast<uintptr_t>(context)),
                           !context ? "no context" : "glXMakeCurrent() failed");
        return false;
    }
    return true;
}

// Releases whatever context is current on the calling thread, not just this object's; having none
// current counts as success.
bool system_context::done_current()
{
    Display* d = display();
    if (!glXGetCurrentContext())
        return true;
    if (!d || !glXMakeCurrent(d, None, nullptr)) {
        platform_report(PLATFORM_REPORT_DEBUG, "%s() wglMakeCurrent(nullptr,nullptr) failed %s \n",
                        "system_context::done_current", "glXMakeCurrent() failed");
        return false;
    }
    return true;
}

void system_context::swap()
{
    Display* d = display();
    Window w = owner ? static_cast<Window>(owner->native_window()) : 0;
    if (format.is_double() && frame_swap_flag.load(std::memory_order_acquire) && d && w) {
        if (context_service.swap_range_push)
            context_service.swap_range_push();
        glXSwapBuffers(d, w);
        // The wait comes after the exchange, so it delays the next frame and not the one just
        // finished. The plan is one variable for all contexts, not one per window.
        const INT64 until =
            system_swap_pace_wait_until(system_monotonic_ns(), system_swap_pace_period(), swap_pace_next);
        if (until != 0)
            system_sleep_until_ns(until);
        if (context_service.swap_range_pop)
            context_service.swap_range_pop();
    } else {
        // Nothing is exchanged on this path, so the drawing is pushed out and waited for instead.
        // The pacing does not apply here.
        if (context_service.flush)
            context_service.flush();
        else
            glFlush();
        if (context_service.finish)
            context_service.finish();
        else
            glFinish();
    }
    if (context_service.swap_meter_stop) {
        // The meter gives microseconds: 20000 becomes 0.02 seconds and 50 frames per second. Zero
        // gives a rate of 0 instead of a division by zero.
        UINT32 us = context_service.swap_meter_stop();
        swap_last_seconds = static_cast<FLOAT32>(us * 0.000001);
        swap_fps = us == 0 ? 0.0f : 1000000.0f / static_cast<FLOAT32>(us);
    }
}

bool system_context::can_swap_interval() const
{
    return system_gl_swap_control_name() != nullptr;
}

bool system_context::set_swap_interval(INT32 interval)
{
    if (!system_gl_swap_interval_set(interval))
        return false;
    // Recorded only after the driver call succeeds, so format keeps the interval really in force.
    format.swap_interval = interval;
    return true;
}

void system_context::update_format_version()
{
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // Queries go through the hook when there is one, else straight to GL; value starts at 0, so a
    // query that writes nothing reads as no profile and no flags.
    apply_version(format, version, [](GLenum name) {
        GLint value = 0;
        if (context_service.get_integer)
            context_service.get_integer(name, &value);
        else
            glGetIntegerv(name, &value);
        return static_cast<INT32>(value);
    });
}

// Runs the same read-back on given values, without a context. Names other than the profile mask
// get the flags, which is enough because apply_version asks for just these two.
void system_context::update_format_version_from(system_pixel_format& target, C_PCHAR version, INT32 profile_mask,
                                                INT32 context_flags)
{
    apply_version(target, version, [&](GLenum name) {
        return name == QUERY_CONTEXT_PROFILE_MASK ? profile_mask : context_flags;
    });
}

bool system_context::has_overlay_support()
{
    static std::once_flag once;
    static bool answer = false;
    // The scan runs once and its answer is kept for the whole process, with other threads waiting
    // for it to end. A display must be open by the first call; without one the answer stays false.
    std::call_once(once, [] {
        Display* d = display();
        if (!d)
            return;
        for (GLXFBConfig config : all_configs(d)) {
            system_pixel_descriptor pfd = describe(d, config);
            if ((pfd.flags & system_pixel_descriptor::SUPPORT_OPENGL) && pfd.overlay_planes)
                answer = true;
        }
    });
    return answer;
}
