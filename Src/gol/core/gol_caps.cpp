// Capabilities of the current GL context and the use flags.
#include "gol/core/gol_caps.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "base/box.h"
#include "base/print.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gl_loader.h"
#include "gol/core/gol_error.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_texture.h"
#include "gol/core/pbo_pool.h"
#include "platform/gl_proc.h"
#include "platform/system_error.h"

namespace GOL {


namespace OS {

// Starts the GL entry-point loader, finds out what the current context is and offers, and turns
// that into capability flags and use flags. OS::init must come first, as it fills the dispatch
// table the other GL calls go through. read_context_strings must follow before the feature checks,
// since it sets the version numbers they compare. The checks go through need_version_or_ext, which
// prints what it finds, and store their answers in global settings. update_caps then joins those
// answers with the preferences, and can be run again when a preference changes.
bool init_pending = true;
// False until loader_start has succeeded. It decides how extensions are read, by index or as one
// long text, in both is_extension_supported and print_extensions.
bool gl_version_3_0 = false;
// Read straight from GL by init, so is_core_profile already answers correctly before
// read_context_strings has set the profile text.
bool core_profile = false;

namespace {

// The loader's error text of its last start.
const char* loader_error = "";

// The loader: every GL entry point looked up once, the dispatch table
// filled with them, and the loader's GL 3.0 flag. False, with
// loader_error, when the loader can't start (no GL version: no context).
bool loader_start()
{
    // Starts as an empty text because glew_start writes it only on failure; loader_error then
    // holds something printable in each case.
    C_PCHAR error = "";
    if (!glew_start(&error)) {
        loader_error = error != nullptr ? error : "";
        return false;
    }
    // glew_addresses writes one pointer per dispatch entry with no bound of its own, so the array
    // must have exactly the table's entry count. An entry the loader did not find stays null.
    void* addresses[qgl::entry_count] = {};
    glew_addresses(addresses);
    // Only a result of zero fails the start. A table with some entries missing is accepted, so a
    // feature's entry points are to be called only after its own check.
    if (qgl::load_from(addresses) == 0) {
        loader_error = "No GL entry point found";
        return false;
    }
    // Read last, so a start that fails on either test above leaves the flag as it was.
    gl_version_3_0 = glew_gl_3_0();
    return true;
}

}  // namespace

C_PCHAR loader_version()
{
    return glew_version();
}

bool loader_gl_3_0()
{
    return gl_version_3_0;
}

void print_wgl_extensions()
{
    // The list is fetched before the heading is printed: when the window system gives none,
    // nothing appears at all.
    const char* list = system_gl_window_extensions();
    if (list == nullptr)
        return;
    print_gl("Extensions WGL : ");
    print_word_list(list);
}

void init()
{
    // Makes a second call harmless after a good start. A failed start returns before the flag is
    // cleared, so the next call tries again.
    if (!init_pending)
        return;
    if (!loader_start()) {
        print_error_box("GlewInit() Error: %s", loader_error);
        return;
    }
    print_gl("Glew Inited version is : %s", loader_version());
    print_wgl_extensions();
    // Takes an error left by the loader off the GL queue, so that the get_integer calls below do
    // not report it as their own. It is only reported: the start goes on.
    if (qgl::glGetError() != GL_NO_ERROR)
        print_gl_error("%s() fatal error, OpenGL extensions initialization failed", "GOL::OS::init");
    // Preset to zero because a failed query writes nothing, and the comparisons below would read
    // garbage.
    GLint major = 0;
    GLint minor = 0;
    get_integer(GL_MAJOR_VERSION, &major);
    get_integer(GL_MINOR_VERSION, &minor);
    // 2.0 is reported, 2.1 and 3.0 are not. The start continues either way.
    if (major < 2 || (major == 2 && minor < 1))
        print_gl_error("fatal error, OpenGL version is %i . %i \n", major, minor);
    // Known from here on, before the start-up phases send their first state.
    if (major > 3 || (major == 3 && minor >= 2)) {
        // The profile mask exists from GL 3.2 on, hence the version test around the query. The
        // zero keeps core_profile false if the query fails.
        GLint mask = 0;
        get_integer(GL_CONTEXT_PROFILE_MASK, &mask);
        core_profile = (mask & GL_CONTEXT_CORE_PROFILE_BIT) != 0;
    }
    init_pending = false;
}

bool query_swap_control()
{
    const char* name = system_gl_swap_control_name();
    if (name != nullptr) {
        print_gl("WGL Extension found %s", name);
        return true;
    }
    print_gl_bad_news("WGL Extension not found %s", "GLX_EXT_swap_control");
    return false;
}

// Run this before enable_vsync or disable_vsync: both return without a word while vsync_can is
// false.
bool check_swap_control()
{
    vsync_can = query_swap_control();
    return vsync_can;
}

namespace {

// `success` and `failure` are format strings handed on as they are: the first must take one %d,
// the vsync state, and the second two %s, the function name and then the system's error text. A
// new caller has to keep to that.
void set_swap_interval(INT32 interval, C_PCHAR function, C_PCHAR success, C_PCHAR failure)
{
    if (!vsync_can)
        return;
    if (system_gl_swap_interval_set(interval)) {
        // The interval is read back instead of storing the requested one, so vsync_state shows
        // what the platform reports as being in force.
        vsync_state = system_gl_swap_interval_get();
        print_gl(success, vsync_state);
        return;
    }
    // The error text is fetched before the next platform call, which could replace the last error.
    print_gl_error(failure, function, get_last_error_string());
    vsync_state = system_gl_swap_interval_get();
    print_gl_error("Vsync state is now : %d", vsync_state);
}

}  // namespace

void enable_vsync()
{
    set_swap_interval(1, "GOL::OS::enable_vsync", "Enable Vsync succeed state is now: %d",
                      "%s() Can not Enable vsync : error was %s");
}

void disable_vsync()
{
    set_swap_interval(0, "GOL::OS::disable_vsync", "Disable Vsync succeed state is now: %d",
                      "%s() Can not Disable vsync : error was %s");
}

}  // namespace OS

namespace {

// An upper-case letter of the context's text also matches the same letter in
// lower case in the pattern.
bool char_match(char from_context, char wanted)
{
    if (from_context == wanted)
        return true;
    // One way only: 'N' from the context gives 78 - 65 + 97 = 110, which is 'n', but an 'n' from
    // the context does not match a wanted 'N'. Patterns must therefore be written in lower case to
    // match both cases.
    return from_context >= 'A' && from_context <= 'Z' && from_context - 'A' + 'a' == wanted;
}

// The whole context name against the whole looked-up name.
bool name_match(const char* from_context, const char* wanted)
{
    // Both texts advance together and the first terminator decides: the names are equal only if
    // the other text ends there too. "GL_ARB_multi" against "GL_ARB_multitexture" stops at 0
    // against 't' and is false.
    for (;; ++from_context, ++wanted) {
        if (*from_context == 0 || *wanted == 0)
            return *from_context == *wanted;
        if (!char_match(*from_context, *wanted))
            return false;
    }
}

// The pattern anywhere in the text.
bool contains_pattern(const char* text, const char* pattern)
{
    // Tries the pattern at each start position. An empty text gives false whatever the pattern,
    // because the loop body never runs.
    for (; *text != 0; ++text) {
        const char* t = text;
        const char* p = pattern;
        while (*p != 0 && *t != 0 && char_match(*t, *p)) {
            ++t;
            ++p;
        }
        // The inner loop stops at a mismatch or at the end of either text; only a fully used
        // pattern counts. A text that ends in "at" leaves the 'i' of "ati" over and does not
        // match.
        if (*p == 0)
            return true;
    }
    return false;
}

// glGetString returns null on an error; the empty text lets callers store, scan and print the
// result without a test.
const char* gl_string(GLenum name)
{
    const char* text = reinterpret_cast<const char*>(qgl::glGetString(name));
    return text != nullptr ? text : "";
}

void print_need(INT32 major, INT32 minor, C_PCHAR ext_1, C_PCHAR ext_2, C_PCHAR ext_3)
{
    // The first null decides the wording. For checks that rely on extensions alone the version is
    // printed as given, for example "Need version 0.0 at minimum or extension
    // GL_ARB_point_sprite".
    if (ext_1 == nullptr)
        print_gl_bad_news("Need version %d.%d at minimum", major, minor);
    else if (ext_2 == nullptr)
        print_gl_bad_news("Need version %d.%d at minimum or extension %s", major, minor, ext_1);
    else if (ext_3 == nullptr)
        print_gl_bad_news("Need version %d.%d at minimum or extension %s or %s", major, minor, ext_1, ext_2);
    else
        print_gl_bad_news("Need version %d.%d at minimum or extension %s or %s or %s", major, minor, ext_1, ext_2,
                          ext_3);
}

// The count lines of the units or samplers against what the layer handles.
void print_unit_use(INT32 available, INT32 handled)
{
    // If 8 are handled, 4 available reports 4 missing, 32 available says only 8 will be used, and
    // 8 available prints nothing.
    if (available < handled) {
        print_gl_error("\t\tonly %d are available here, the %d missing should be ignored by Quorvel.", available,
                       handled - available);
        print_gl_error("\t\tNot enough testing was done on this.");
    } else if (available > handled) {
        print_gl("\t\tso even if %d are available here only %d will be used.", available, handled);
    }
}

}  // namespace

bool is_version_reached(INT32 major, INT32 minor)
{
    // The minor number counts only when the majors are equal: 4.1 reaches 3.2, 3.1 does not. A
    // version that could not be parsed is 0.0 and reaches nothing from 1.0 up.
    return opengl_version_major > major || (opengl_version_major == major && opengl_version_minor >= minor);
}

bool is_extension_supported(C_PCHAR name)
{
    // An empty name has to be turned away here, because strstr finds it in any text.
    if (name == nullptr || name[0] == 0)
        return false;
    bool found = false;
    // From GL 3.0 the names are listed one by one, and a core profile no longer accepts the single
    // GL_EXTENSIONS string. The single string serves older contexts.
    if (OS::loader_gl_3_0()) {
        GLint nb = 0;
        get_integer(GL_NUM_EXTENSIONS, &nb);
        for (GLint i = 0; i < nb && !found; i++) {
            const char* ext = reinterpret_cast<const char*>(qgl::glGetStringi(GL_EXTENSIONS, (GLuint)i));
            if (ext != nullptr && name_match(ext, name))
                found = true;
        }
    } else {
        const char* all = reinterpret_cast<const char*>(qgl::glGetString(GL_EXTENSIONS));
        found = all != nullptr && std::strstr(all, name) != nullptr;
    }
    // Each lookup prints its own line, so a check with two absent extensions gives two "not found"
    // lines before its "Need version" line.
    if (found)
        print_gl("GL Extension found %s", name);
    else
        print_gl_bad_news("GL Extension not found %s", name);
    return found;
}

bool need_version_or_ext(INT32 major, INT32 minor, C_PCHAR ext_1, C_PCHAR ext_2, C_PCHAR ext_3)
{
    // Without the test on the major, a requirement of 0.0 would be reached by every context. The
    // checks pass 0, 0 to say that no version is enough and only an extension counts.
    if (major >= 1 && is_version_reached(major, minor))
        return true;
    // A null extension ends the list.
    if (ext_1 == nullptr)
        ext_2 = nullptr;
    if (ext_2 == nullptr)
        ext_3 = nullptr;
    for (C_PCHAR ext : {ext_1, ext_2, ext_3}) {
        if (ext == nullptr)
            break;
        // The first extension found ends the search; later names are neither looked up nor
        // printed.
        if (is_extension_supported(ext))
            return true;
    }
    print_need(major, minor, ext_1, ext_2, ext_3);
    return false;
}

void detect_vendor(C_PCHAR vendor)
{
    // Cleared first, so that a second detection with another text, or with null, does not keep the
    // earlier vendor.
    opengl_is_nvidia = false;
    opengl_is_amd = false;
    opengl_is_intel = false;
    if (vendor == nullptr)
        return;
    // This test has to come before the one for "ati": "NVIDIA Corporation" contains those letters
    // in its second word and would otherwise be taken for AMD.
    if (contains_pattern(vendor, "nvidia"))
        opengl_is_nvidia = true;
    else if (contains_pattern(vendor, "ati") || contains_pattern(vendor, "amd"))
        opengl_is_amd = true;
    else if (contains_pattern(vendor, "intel"))
        opengl_is_intel = true;
}

void read_context_strings()
{
    opengl_vendor.set(gl_string(GL_VENDOR));
    detect_vendor(opengl_vendor.c_str());
    opengl_renderer.set(gl_string(GL_RENDERER));
    opengl_version.set(gl_string(GL_VERSION));
    int major = 0;
    int minor = 0;
    // "4.6.0 NVIDIA" gives 4 and 6, and the rest is ignored. A text that does not begin with a
    // number, such as "OpenGL ES 3.2", gives 0.0, and then only extensions can satisfy the checks.
    // The version must be set before the tests below.
    if (std::sscanf(opengl_version.c_str(), "%d.%d", &major, &minor) == 2) {
        opengl_version_major = major;
        opengl_version_minor = minor;
    } else {
        opengl_version_major = 0;
        opengl_version_minor = 0;
    }

    if (is_version_reached(3, 2)) {
        GLint mask = 0;
        get_integer(GL_CONTEXT_PROFILE_MASK, &mask);
        // Bit 1 is the core profile and bit 2 the compatibility profile; any other value reads
        // "No". is_core_profile compares with the exact text "Core", so change the two together.
        opengl_profile.set(mask == 1 ? "Core" : mask == 2 ? "Compatibility" : "No");
    } else {
        if (opengl_version_major >= 3)
            print_gl_bad_news("Need version %d.%d at minimum", 3, 2);
        opengl_profile.set("No");
    }
    if (opengl_version_major >= 3) {
        // The context flags can be queried from GL 3.0 on; below that the four booleans keep their
        // earlier values. A value of 0x3 means forward compatible and debug.
        GLint flags = 0;
        get_integer(GL_CONTEXT_FLAGS, &flags);
        opengl_forward_compatible = (flags & 0x1) != 0;
        opengl_debug = (flags & 0x2) != 0;
        opengl_robust_access = (flags & 0x4) != 0;
        opengl_no_error = (flags & 0x8) != 0;
    }

    // Decided by the version alone, with no extension lookup: a 4.4 context gets false here and in
    // direct_state_access_can.
    named_buffer_can = is_version_reached(4, 5);
    direct_state_access_can = named_buffer_can;
    if (!named_buffer_can)
        print_gl_bad_news("Need version %d.%d at minimum", 4, 5);

    if (need_version_or_ext(2, 0, "GL_ARB_shading_language_100"))
        opengl_shading.set(gl_string(GL_SHADING_LANGUAGE_VERSION));
    else
        opengl_shading.set("No Shader support");

    copy_image_sub_can = is_version_reached(4, 3);
    if (!copy_image_sub_can)
        print_gl_bad_news("Need version %d.%d at minimum", 4, 3);
}

void check_texture_env_combine()
{
    // The answer is not stored; the call is made for the lines it prints.
    need_version_or_ext(1, 3, "GL_ARB_texture_env_combine", "GL_EXT_texture_env_combine");
}

void check_blend_equation_advanced()
{
    blend_equation_advanced_can =
        need_version_or_ext(4, 5, "GL_KHR_blend_equation_advanced", "GL_NV_blend_equation_advanced");
    // Coherent blending is asked for separately from the blend modes, and with major 0, so the
    // context's version can't grant it.
    blend_equation_advanced_coherent_can =
        need_version_or_ext(0, 0, "GL_KHR_blend_equation_advanced_coherent", "GL_NV_blend_equation_advanced_coherent");
}

void check_texture_swizzle()
{
    b_swizzle_can = need_version_or_ext(0, 0, "GL_ARB_texture_swizzle", "GL_EXT_texture_swizzle");
}

void check_texture_anisotropic()
{
    texture_filtering_can =
        need_version_or_ext(4, 6, "GL_ARB_texture_filter_anisotropic", "GL_EXT_texture_filter_anisotropic");
    if (texture_filtering_can) {
        // The limit is queried only when the feature is there, since the name is unknown to GL
        // otherwise. Without the feature, texture_filtering_anisotropic_max keeps its earlier
        // value.
        GLfloat value = 0;
        qgl::glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY, &value);
        texture_filtering_anisotropic_max = value;
    }
}

void check_texture_float()
{
    texture_float_can =
        need_version_or_ext(3, 0, "GL_ARB_texture_float", "GL_ATI_texture_float", "GL_EXT_texture_storage");
}

void check_texture_npot()
{
    b_npot_can = need_version_or_ext(2, 0, "GL_ARB_texture_non_power_of_two");
    // Looked up apart from the call above, so the "Need version 2.0" line may already have been
    // printed when this name is then found.
    if (!b_npot_can)
        b_npot_can = is_extension_supported("GL_OES_texture_npot");
    if (!b_npot_can)
        print_gl_error("Texture size should be power of 2");
}

void check_texture_rectangle()
{
    b_rectangle_can = need_version_or_ext(3, 1, "GL_ARB_texture_rectangle", "GL_EXT_texture_rectangle",
                                          "GL_NV_texture_rectangle");
    if (!b_rectangle_can)
        print_gl_error("Texture should be squared");
}

void check_texture_compression()
{
    texture_compression_can = need_version_or_ext(1, 3, "GL_ARB_texture_compression");
}

void check_vao()
{
    VAO_can = need_version_or_ext(3, 0, "GL_ARB_vertex_array_object");
}

void check_point_sprite()
{
    b_point_sprite_can = need_version_or_ext(0, 0, "GL_ARB_point_sprite");
}

void init_texture_caps()
{
    // Fixed-function units; a core context has none, its units are those
    // the fragment stage samples from.
    INT32 units = 1;
    // Without multitexture the count stays at one unit. The choice of query below relies on
    // is_core_profile, so the profile must be known by now.
    if (need_version_or_ext(1, 3, "GL_ARB_multitexture")) {
        GLint value = 0;
        get_integer(is_core_profile() ? GL_MAX_TEXTURE_IMAGE_UNITS : GL_MAX_TEXTURE_UNITS, &value);
        units = value;
    }
    texture_unit_nb_max_possible = units;
    print_gl("%d Texture Units (old fixed function)", units);
    print_gl("Quorvel support %d texture units in this version.", TEXTURE_UNIT_NB_MAX_GOL);
    print_unit_use(units, TEXTURE_UNIT_NB_MAX_GOL);
    texture_unit_nb_used = units < TEXTURE_UNIT_NB_MAX_GOL ? units : TEXTURE_UNIT_NB_MAX_GOL;

    // Samplers: the smallest positive count over the shader stages.
    INT32 lowest = INT_MAX;
    // Two minimums are kept: `lowest` is what the context offers, `capped` is also held to what
    // the layer handles. If the layer handled 32, stages of 192, 80 and 48 would give 48 and 32; a
    // stage of 16 would bring both to 16.
    INT32 capped = TEXTURE_SAMPLER_NB_MAX_GOL;
    auto stage = [&](GLenum query, C_PCHAR line) {
        GLint value = 0;
        get_integer(query, &value);
        print_gl_indent(line, value);
        // A stage that reports 0 can't sample textures; counting it would bring both minimums to 0
        // for all the other stages.
        if (value > 0) {
            if (value < lowest)
                lowest = value;
            if (value < capped)
                capped = value;
        }
    };
    if (need_version_or_ext(2, 0, "GL_ARB_vertex_shader"))
        stage(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS, "%d Texture Image Units (vertex shader)");
    if (need_version_or_ext(2, 0, "GL_ARB_tessellation_shader")) {
        stage(GL_MAX_TESS_CONTROL_TEXTURE_IMAGE_UNITS, "%d Texture Image Units (tessellation control shader)");
        stage(GL_MAX_TESS_EVALUATION_TEXTURE_IMAGE_UNITS, "%d Texture Image Units (tessellation evaluation shader)");
    }
    if (need_version_or_ext(3, 2, "GL_ARB_geometry_shader4", "GL_EXT_geometry_shader4", "GL_EXT_geometry_shader"))
        stage(GL_MAX_GEOMETRY_TEXTURE_IMAGE_UNITS, "%d Texture Image Units (geometry shader)");
    if (need_version_or_ext(4, 3, "GL_ARB_compute_shader"))
        stage(GL_MAX_COMPUTE_TEXTURE_IMAGE_UNITS, "%d Texture Image Units (compute shader)");
    if (need_version_or_ext(2, 0, "GL_ARB_fragment_program"))
        stage(GL_MAX_TEXTURE_IMAGE_UNITS, "%d Texture Image Units (frag shader)");
    if (need_version_or_ext(2, 0, "GL_ARB_vertex_shader")) {
        GLint value = 0;
        // The combined count is printed for information and takes no part in the minimum.
        get_integer(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &value);
        print_gl_indent("%d Texture Image Units Combined (all shaders)", value);
    }
    print_gl("Quorvel support %d samplers in this version.", TEXTURE_SAMPLER_NB_MAX_GOL);
    print_unit_use(lowest, TEXTURE_SAMPLER_NB_MAX_GOL);
    // The number to work with; the uncapped one is kept beside it in
    // texture_sampler_nb_max_possible.
    texture_sampler_nb_max = capped;
    texture_sampler_nb_max_possible = lowest;

    texture_units_number();
    GLint size = 0;
    get_integer(GL_MAX_TEXTURE_SIZE, &size);
    texture_size_max = size;

    // check_vao and check_point_sprite are not part of this series and have to be called
    // separately.
    check_texture_env_combine();
    check_blend_equation_advanced();
    check_texture_swizzle();
    check_texture_anisotropic();
    pbo_check();
    check_texture_float();
    check_texture_npot();
    check_texture_rectangle();
    check_texture_compression();
}

bool update_shader_caps()
{
    // Computed first because the three flags below build on it: turning shader_allow off also
    // turns off includes, geometry and compute.
    shader_use = shader_can && shader_allow;
    b_shaders_include_use = shader_use && include_can && include_allow;
    geometry_use = shader_use && geometry_can && geometry_allow;
    compute_use = shader_use && compute_can && compute_allow;
    return shader_use;
}

void update_vao_use()
{
    VAO_do = VAO_can && VAO_allow;
}

void update_caps()
{
    // Only combines flags already set, so the checks must have run before. Each use flag is worked
    // out afresh, which lets a preference go on and off again.
    named_buffer_use = named_buffer_can && named_buffer_asked;
    direct_state_access_use = direct_state_access_can && direct_state_access_asked;
    b_anisotropic_use = texture_filtering_can && texture_filtering_anisotropic;
    b_multisampling_use = multisampling_can && multisampling_allow;
    b_copy_image_sub_use = copy_image_sub_can && copy_image_sub_allow;
    b_fbo_use = fbo_can && fbo_allow;
    // texture_mipmap_generate_can shows fbo_can.
    b_mipmap_generate_use = fbo_can && texture_mipmap_generate_allow;
    // Must precede the next two lines, which read it: checking by call implies checking by layer
    // and by frame. With error_check and error_check_by_call on and the other two off, all three
    // results are true; with error_check off, all are false.
    b_error_check_call = error_check && error_check_by_call;
    b_error_check_layer = error_check && (b_error_check_call || error_check_by_layer);
    b_error_check_frame = error_check && (b_error_check_call || error_check_by_frame);
    update_vao_use();
    update_shader_caps();
}

void print_extensions()
{
    print_gl("Extensions : ");
    if (OS::loader_gl_3_0()) {
        GLint nb = 0;
        get_integer(GL_NUM_EXTENSIONS, &nb);
        for (GLint i = 0; i < nb; i++) {
            const char* ext = reinterpret_cast<const char*>(qgl::glGetStringi(GL_EXTENSIONS, (GLuint)i));
            if (ext != nullptr)
                print_gl("\t\t %s", ext);
        }
        return;
    }
    print_word_list(gl_string(GL_EXTENSIONS));
}

bool is_core_profile()
{
    // Either source is enough: the flag comes from init, the text from the later
    // read_context_strings.
    return OS::core_profile || std::strcmp(opengl_profile.c_str(), "Core") == 0;
}

INT32 get_version_major()
{
    // Zero when the version text could not be parsed, or before it has been read.
    return opengl_version_major;
}

INT32 get_version_minor()
{
    return opengl_version_minor;
}

bool is_forward_compatible()
{
    return opengl_forward_compatible;
}

bool is_debug()
{
    return opengl_debug;
}

bool is_robust_access()
{
    return opengl_robust_access;
}

bool is_no_error()
{
    return opengl_no_error;
}

C_PCHAR get_vendor()
{
    return opengl_vendor.c_str();
}

C_PCHAR get_renderer()
{
    return opengl_renderer.c_str();
}

C_PCHAR get_version()
{
    return opengl_version.c_str();
}

C_PCHAR get_shading()
{
    // Holds "No Shader support" in place of a version when the context has no shading language.
    return opengl_shading.c_str();
}

C_PCHAR get_profile()
{
    return opengl_profile.c_str();
}

}  // namespace GOL
