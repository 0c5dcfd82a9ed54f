// c_tex_video_master: the single object with the settings of the movie
// players and video textures, saved with the user environment.
// View thread only.
#include "video/tex_video_master.h"

#include <iterator>

#include "object/factory.h"
#include "object/param.h"

// One row list, expanded twice, yields both the parameter definitions and the addresses they are
// bound to, so position i names the same setting in either array. The constructor creates the
// parameters from the definitions and param_bind points each one at its storage. The instance
// pointer starts null, and the destructor resets it only for the object it refers to.
c_tex_video_master* c_tex_video_master::instance = nullptr;

namespace {

// Gives the verbose row valid storage from the start, so binding it never depends on the pointer
// having been redirected.
bool own_capture_verbose = false;

constexpr INT32 BOOL = param_type::Bool;
constexpr INT32 SYM = param_type::Symbolic;

const char* const force_format_names[] = {"Default", "Mono Int8", "Mono Int16",
                                          "RGB 24",  "RGBA",      "BGRA",       "RGBA Fp32", "RGBA Fp16"};
const char* const reader_names[] = {"AVIFile", "DirectShow", "Quicktime", "FFMPEG", "File Sequence", "Unknown"};

// Each row: its storage, type, name, default, initial value, minimum,
// maximum (and options).
#define TEX_VIDEO_ROWS(ROW) \
    ROW(&o->_active, BOOL, "active", 0, 1, 0, 1) \
    ROW(&o->force_keep_on_cpu, BOOL, "force_keep_on_cpu", 1, 0, 0, 1) \
    ROW(&o->flip_bgr, BOOL, "flip_bgr", 1, 0, 0, 1) \
    ROW(&o->src_aligned_4, BOOL, "src_aligned_4", 0, 1, 0, 1) \
    ROW(&o->force_format_always, BOOL, "force_format_always", 1, 0, 0, 1) \
    ROW(&o->force_format, SYM, "force_format", 1, 0, 0, 7, nullptr, force_format_names) \
    ROW(tex_video_capture_verbose, BOOL, "verbose_capture", 1, 0, 0, 1) \
    ROW(&o->audio_allow, BOOL, "audio_allow", 0, 1, 0, 1) \
    ROW(&o->reader_mp4, SYM, "reader_mp4", 2, 1, 1, 2, nullptr, reader_names) \
    ROW(&o->reader_mpg, SYM, "reader_mpg", 2, 1, 1, 4, nullptr, reader_names) \
    ROW(&o->reader_mov, SYM, "reader_mov", 2, 1, 1, 2, nullptr, reader_names) \
    ROW(&o->timing_print, BOOL, "timing_print", 1, 0, 0, 1)

// The first macro argument, the storage, is dropped here; "timing_print" becomes {BOOL,
// "timing_print", 1, 0, 0, 1}.
const c_param_def tex_video_params[] = {
#define TEX_VIDEO_DEF(storage, ...) {__VA_ARGS__},
    TEX_VIDEO_ROWS(TEX_VIDEO_DEF)
#undef TEX_VIDEO_DEF
};
// Stops the build when a row is added or removed without changing PARAM_NB.
static_assert(std::size(tex_video_params) == c_tex_video_master::PARAM_NB);

}  // namespace

bool* tex_video_capture_verbose = &own_capture_verbose;

c_factory_base* c_tex_video_master::get_factory()
{
    static c_factory<c_tex_video_master> factory("tex_video_master", c_obj_ui::get_factory(),
                                                 "Texture Video Master", "tex_video_master", nullptr);
    return &factory;
}

c_tex_video_master::c_tex_video_master(c_factory_base* factory) : c_obj_ui(factory)
{
    param_init_with(tex_video_params, PARAM_NB);
}

c_tex_video_master::~c_tex_video_master()
{
    // Destroying another object of this class must not clear the pointer to the current one.
    if (instance == this)
        instance = nullptr;
}

void c_tex_video_master::param_bind()
{
    c_tex_video_master* const o = this;
    // The verbose pointer is read at this moment, so redirecting it takes effect for the row at
    // the next param_bind().
    void* const values[] = {
#define TEX_VIDEO_VALUE(storage, ...) storage,
        TEX_VIDEO_ROWS(TEX_VIDEO_VALUE)
#undef TEX_VIDEO_VALUE
    };
    static_assert(std::size(values) == PARAM_NB);
    // Binds no further than the parameters that exist.
    const INT32 n = _params.nb < PARAM_NB ? _params.nb : PARAM_NB;
    for (INT32 i = 0; i < n; ++i)
        _params.get_param(i)->value = values[i];
}
