// GL start, context report, default state, GPU memory and GL name helpers.
#include "gol/core/gol_start.h"

#include "base/mem.h"
#include "base/print.h"
#include "base/spy.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_caps.h"
#include "gol/core/gol_error.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_shader.h"
#include "gol/core/gol_stack.h"
#include "gol/core/gol_texture.h"
#include "gol/core/pbo_pool.h"

namespace GOL {

// Brings a GL context to a known condition and keeps a CPU-side record of it in state_cache, which
// setters compare against so that repeated GL calls can be skipped. init needs the context
// current: it queries GL, stores limits and bit counts in globals while printing them, and seeds
// part of the cache. reset_state and reset_draw_state send default values and write the matching
// shadows. A GL change made behind the cache leaves the two out of step until a forget function or
// a reset runs. The other helpers wrap name creation, flushing and memory figures, and maintain
// the buffer counters.
state_cache_rec state_cache;
// Set by init from bit_nb_alpha, so it is meaningful only after print_bitplanes has counted the
// planes; one alpha bit is enough to make it true.
bool alpha_present = false;

namespace {

// Colour of the profiling ranges around flush and finish.
constexpr UINT32 RANGE_COLOR_GL = 0xFFFF8000;

// Indent of the limit lines ("\t" while the shader limits print).
C_PCHAR indent_text = "";

C_PCHAR yes_no(bool flag)
{
    return flag ? "Yes" : "No";
}

// Sends the GL call only; the caller has to write the matching shadow itself, as reset_state does
// for GL_DITHER.
void enable(GLenum cap, bool on)
{
    if (on)
        qgl::glEnable(cap);
    else
        qgl::glDisable(cap);
}

}  // namespace

// The value starts at 0, so a query that writes nothing is printed and returned as 0. The line
// begins with indent_text, which print_shader_limits changes for its own rows.
GLint print_integer(C_PCHAR label, GLenum name)
{
    GLint value = 0;
    get_integer(name, &value);
    print_gl("%s%s : %d", indent_text, label, value);
    return value;
}

// Always prints under the fixed label "Granularity", so the caller prints the range it belongs to
// just before. The destination may be null when only the returned value is wanted.
FLOAT32 get_fp32(GLenum name, FLOAT32* destination)
{
    GLfloat value = 0;
    qgl::glGetFloatv(name, &value);
    check_point("GOL::get_fp32");
    print_gl("%s%s : %f", indent_text, "\tGranularity", value);
    if (destination != nullptr)
        *destination = value;
    return value;
}

// Queries nothing itself: it prints what the context globals hold, which is why init calls
// read_context_strings first.
void print_context()
{
    // One report: its two equal frame lines are both said.
    print_report report;
    print_gl_info("################## Open GL Context ##################");
    print_gl("Vendor   : %s", opengl_vendor.c_str());
    print_gl("Renderer : %s", opengl_renderer.c_str());
    print_gl("Version  : %s", opengl_version.c_str());
    print_gl("Shading  : %s", opengl_shading.c_str());
    print_gl("Profile  : %s", opengl_profile.c_str());
    print_gl("\tForward Compatibility : %s", yes_no(opengl_forward_compatible));
    print_gl("\tDebug                 : %s", yes_no(opengl_debug));
    print_gl("\tRobust Access         : %s", yes_no(opengl_robust_access));
    print_gl("\tNo Error              : %s", yes_no(opengl_no_error));
    print_gl_info("################## Open GL Context ##################");
}

namespace {

// The bit planes of the window's buffers in a core context, where the plane
// queries are gone: the sizes of the default frame buffer's attachments
// (0 for a buffer the window does not have).
GLint default_buffer_bits(GLenum attachment, GLenum size_name)
{
    // The object type is asked first because GL answers a size query on an attachment of type
    // GL_NONE with an error. The query looks at the framebuffer bound at that moment, so the
    // window's own (name 0) must be bound for the result to describe the window.
    GLint type = GL_NONE;
    qgl::glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE,
                                               &type);
    if (type == GL_NONE)
        return 0;
    GLint bits = 0;
    qgl::glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, size_name, &bits);
    return bits;
}

// Fills the same globals as the plane queries of print_bitplanes, so the report and alpha_present
// work alike in both kinds of context.
void read_bitplanes_core()
{
    GLint doubled = 0;
    qgl::glGetIntegerv(GL_DOUBLEBUFFER, &doubled);
    // A single-buffered window has no back buffer, so its colour sizes have to be read from the
    // front one.
    const GLenum colour = doubled ? GL_BACK_LEFT : GL_FRONT_LEFT;
    bit_nb_red = default_buffer_bits(colour, GL_FRAMEBUFFER_ATTACHMENT_RED_SIZE);
    bit_nb_green = default_buffer_bits(colour, GL_FRAMEBUFFER_ATTACHMENT_GREEN_SIZE);
    bit_nb_blue = default_buffer_bits(colour, GL_FRAMEBUFFER_ATTACHMENT_BLUE_SIZE);
    bit_nb_alpha = default_buffer_bits(colour, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE);
    bit_nb_depth = default_buffer_bits(GL_DEPTH, GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE);
    bit_nb_stencil = default_buffer_bits(GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE);
    // Colour index and accumulation buffers do not exist in a core context, so these counts are
    // fixed at 0 and not queried.
    bit_nb_index = 0;
    bit_nb_accumulation_red = 0;
    bit_nb_accumulation_green = 0;
    bit_nb_accumulation_blue = 0;
    bit_nb_accumulation_alpha = 0;
}

}  // namespace

// Not just a report: it also stores the bit_nb_ globals, and init derives alpha_present from them
// afterwards.
void print_bitplanes()
{
    // Each row ties a GL query to a reference to its global, so assigning plane.value below writes
    // the global itself even though the row is const.
    const struct {
        GLenum name;
        INT32& value;
    } planes[] = {
        {GL_RED_BITS, bit_nb_red},
        {GL_GREEN_BITS, bit_nb_green},
        {GL_BLUE_BITS, bit_nb_blue},
        {GL_ALPHA_BITS, bit_nb_alpha},
        {GL_DEPTH_BITS, bit_nb_depth},
        {GL_INDEX_BITS, bit_nb_index},
        {GL_STENCIL_BITS, bit_nb_stencil},
        {GL_ACCUM_RED_BITS, bit_nb_accumulation_red},
        {GL_ACCUM_GREEN_BITS, bit_nb_accumulation_green},
        {GL_ACCUM_BLUE_BITS, bit_nb_accumulation_blue},
        {GL_ACCUM_ALPHA_BITS, bit_nb_accumulation_alpha},
    };
    if (is_core_profile()) {
        read_bitplanes_core();
    } else {
        for (const auto& plane : planes) {
            GLint value = 0;
            get_integer(plane.name, &value);
            plane.value = value;
        }
    }
    print_gl("Bitplanes numbers :");
    print_gl("REGULAR");
    print_gl("\tRED\tGREEN\tBLUE\tALPHA\tDEPTH\tINDEX\tSTENCIL");
    print_gl("\t%d\t%d\t%d\t%d\t%d\t%d\t%d", bit_nb_red, bit_nb_green, bit_nb_blue, bit_nb_alpha, bit_nb_depth,
             bit_nb_index, bit_nb_stencil);
    print_gl("ACCUMULATION BUFFER");
    print_gl("\tRED\tGREEN\tBLUE\tALPHA");
    print_gl("\t%d\t%d\t%d\t%d", bit_nb_accumulation_red, bit_nb_accumulation_green, bit_nb_accumulation_blue,
             bit_nb_accumulation_alpha);
}

// Decides fbo_can and the attachment limit, then brings the framebuffer binding and its shadow to
// 0 together.
void check_fbo()
{
    if (need_version_or_ext(3, 0, "GL_ARB_framebuffer_object", "GL_EXT_framebuffer_object")) {
        fbo_can = true;
        print_gl("FBO can use");
        GLint value = 0;
        get_integer(GL_MAX_COLOR_ATTACHMENTS, &value);
        fbo_color_attachment_nb_max = value;
        print_gl("\tColor Attachments     : %d", value);
        value = 0;
        get_integer(GL_MAX_RENDERBUFFER_SIZE, &value);
        print_gl("\tRenderbuffer Size Max : %d", value);
    } else {
        fbo_can = false;
        print_gl_bad_news("No Frame buffer Object in this Opengl Context.");
        fbo_color_attachment_nb_max = 0;
    }
    // The shadow may already hold 0, from start-up or from an earlier context, and
    // bind_framebuffer(0) would then return without calling GL. The force value is put there first
    // so that the bind is really sent.
    state_cache.framebuffer_bound = FRAMEBUFFER_FORCE;
    bind_framebuffer(0);
    if (fbo_can) {
        print_gl("Automatic generation of MipMap possible");
    } else {
        print_gl_bad_news("No automatic generation of MipMap. in this Opengl Context.");
        print_gl_bad_news(
            "Need version 3.0 at minimum or GL_ARB_framebuffer_object or GL_EXT_framebuffer_object extension");
    }
}

// Prints texture_size_max without querying it, so init runs init_texture_caps before this. The
// remaining limits are queried on the spot and printed, not stored.
void print_texture_implementation()
{
    print_gl("Texture Max Size : %d", texture_size_max);
    GLint value = 0;
    // The preferred read format and type depend on the framebuffer bound for reading; init gets
    // here after check_fbo has bound 0, so they describe the window.
    get_integer(GL_IMPLEMENTATION_COLOR_READ_FORMAT, &value);
    print_gl("preferred pixel read format : %s", get_format_name((UINT32)value));
    value = 0;
    get_integer(GL_IMPLEMENTATION_COLOR_READ_TYPE, &value);
    print_gl("preferred pixel read type : %s", get_type_name((GLenum)value));
    value = 0;
    // Texture coordinate sets belong to the fixed-function pipeline, so a core context is not
    // asked and the line shows 0.
    if (!is_core_profile())
        get_integer(GL_MAX_TEXTURE_COORDS, &value);
    print_gl("Texture Coords : %d", value);
    value = 0;
    get_integer(GL_MAX_3D_TEXTURE_SIZE, &value);
    print_gl("Texture 3D Max Size : %d", value);
    value = 0;
    get_integer(GL_MAX_CUBE_MAP_TEXTURE_SIZE, &value);
    print_gl("Texture Cube Map Max Size : %d", value);
    // Limits of optional features are asked for only behind a version or extension test, since GL
    // answers an unknown name with an error that would surface at a later error check.
    if (need_version_or_ext(3, 0, "GL_EXT_texture_array", "GL_NV_texture_array")) {
        value = 0;
        get_integer(GL_MAX_ARRAY_TEXTURE_LAYERS, &value);
        print_gl("Array Texture Layers Max : %d", value);
    }
    if (need_version_or_ext(3, 1, "GL_ARB_texture_buffer_object", "GL_EXT_texture_buffer_object")) {
        value = 0;
        get_integer(GL_MAX_TEXTURE_BUFFER_SIZE, &value);
        print_gl("Texture Buffer Max Texels : %d", value);
    }
    if (need_version_or_ext(0, 0, "GL_KHR_texture_compression_astc_ldr", "GL_KHR_texture_compression_astc_hdr"))
        print_gl("GL_KHR_texture_compression_astc_ldr or GL_KHR_texture_compression_astc_hdr Found");
    if (is_extension_supported("GL_ARB_ES3_compatibility"))
        print_gl("GL_ARB_ES3_compatibility Found");
    if (!need_version_or_ext(1, 3, "GL_ARB_texture_compression"))
        return;
    GLint nb = 0;
    get_integer(GL_NUM_COMPRESSED_TEXTURE_FORMATS, &nb);
    print_gl("Texture Compression Nb : %d", nb);
    if (nb <= 0)
        return;
    // GL writes as many integers as the count it reported, so the array must hold all nb of them.
    // When the allocation fails the list is left out and start-up goes on.
    GLint* formats = static_cast<GLint*>(mem::malloc((UINT64)nb * sizeof(GLint), "MALLOC"));
    if (formats == nullptr)
        return;
    qgl::glGetIntegerv(GL_COMPRESSED_TEXTURE_FORMATS, formats);
    for (GLint i = 0; i < nb; i++)
        print_gl("\tTexture Compression %d : %s", i, get_compressed_format_name((UINT32)formats[i]));
    mem::free(formats, "GOL::print_texture_implementation");
}

void print_shader_limits()
{
    print_gl("Shaders infos :");
    // Each print_integer up to the reset below is indented by this tab. Without the reset the rows
    // of print_limits, which print_implementation prints next, would be indented too.
    indent_text = "\t";
    print_integer("maximum 4-component generic vertex attributes vertex shader", GL_MAX_VERTEX_ATTRIBS);
    print_integer("Recommended maximum vertex array Vertices", GL_MAX_ELEMENTS_VERTICES);
    print_integer("Recommended maximum vertex array Indices", GL_MAX_ELEMENTS_INDICES);
    print_integer("Geometry Shaders Max Vertices Out", GL_MAX_GEOMETRY_OUTPUT_VERTICES);
    print_integer("maximum number of vertex buffers that may be bound", GL_MAX_VERTEX_ATTRIB_BINDINGS);
    print_integer("mmaximum size in basic machine units of a uniform block", GL_MAX_UNIFORM_BLOCK_SIZE);
    print_integer("maximum number of explicitly assignable uniform locations", GL_MAX_UNIFORM_LOCATIONS);
    print_integer("number components for varying variables", GL_MAX_VARYING_FLOATS);
    print_integer("number 4-vectors for varying variables", GL_MAX_VARYING_VECTORS);
    print_integer("maximum number of simultaneous outputs that may be written in a fragment shader",
                  GL_MAX_DRAW_BUFFERS);
    indent_text = "";
}

// The ACCUM figure is the number of auxiliary buffers, which a core context does not have, so it
// stays 0 there.
void print_buffers()
{
    C_PCHAR stereo = get_boolean_text(GL_STEREO);
    C_PCHAR doubled = get_boolean_text(GL_DOUBLEBUFFER);
    GLint aux = 0;
    if (!is_core_profile())
        get_integer(GL_AUX_BUFFERS, &aux);
    print_gl("Buffers : STEREO %s DOUBLE %s ACCUM %d", stereo, doubled, aux);
}

// Stores the point and line size limits while printing them. The viewport maximum is only printed,
// so init has to read GL_MAX_VIEWPORT_DIMS before it calls print_implementation.
void print_limits()
{
    // These range queries return two floats, minimum then maximum. The pair is zeroed before each
    // one so that a failed query shows 0 and not the previous range.
    GLfloat range[2] = {0, 0};
    qgl::glGetFloatv(GL_POINT_SIZE_RANGE, range);
    point_size_min = range[0];
    point_size_max = range[1];
    print_gl("Point size range: %f to %f", range[0], range[1]);
    get_fp32(GL_POINT_SIZE_GRANULARITY, &point_size_step);
    range[0] = range[1] = 0;
    qgl::glGetFloatv(GL_ALIASED_LINE_WIDTH_RANGE, range);
    line_aliased_size_min = range[0];
    line_aliased_size_max = range[1];
    print_gl("Line Aliased size range: %f to %f", range[0], range[1]);
    range[0] = range[1] = 0;
    qgl::glGetFloatv(GL_LINE_WIDTH_RANGE, range);
    line_smooth_size_min = range[0];
    line_smooth_size_max = range[1];
    print_gl("Line Smooth size range: %f to %f", range[0], range[1]);
    get_fp32(GL_LINE_WIDTH_GRANULARITY, &line_smooth_size_step);
    print_gl("Viewport max dimension : %dx%d", viewport_max_x, viewport_max_y);
    // Rows a core context does not have are left out there; the colour
    // matrix stack exists only with the imaging subset.
    const struct {
        C_PCHAR label;
        GLenum name;
        bool fixed_function;
    } limits[] = {
        {"Draw Buffers", GL_MAX_DRAW_BUFFERS, false},
        {"Max Samples", GL_MAX_SAMPLES, false},
        {"Evaluation Order", GL_MAX_EVAL_ORDER, true},
        {"List Nesting", GL_MAX_LIST_NESTING, true},
        {"Clip Planes", GL_MAX_CLIP_PLANES, false},
        {"Pixel Map Table Planes", GL_MAX_PIXEL_MAP_TABLE, true},
        {"Attrib Stack Depth", GL_MAX_ATTRIB_STACK_DEPTH, true},
        {"Modelview Stack Depth", GL_MAX_MODELVIEW_STACK_DEPTH, true},
        {"Name Stack Depth", GL_MAX_NAME_STACK_DEPTH, true},
        {"Projection Stack Depth", GL_MAX_PROJECTION_STACK_DEPTH, true},
        {"Texture Stack Depth", GL_MAX_TEXTURE_STACK_DEPTH, true},
        {"Client Attrib Stack Depth", GL_MAX_CLIENT_ATTRIB_STACK_DEPTH, true},
    };
    const bool core = is_core_profile();
    // For example, "Clip Planes" is asked in both kinds of context, because core GL kept that
    // limit under the name of clip distances, while "List Nesting" is skipped in core.
    for (const auto& limit : limits)
        if (!(core && limit.fixed_function))
            print_integer(limit.label, limit.name);
    if (!core && is_extension_supported("GL_ARB_imaging"))
        print_integer("Color Matrix Stack Depth", GL_MAX_COLOR_MATRIX_STACK_DEPTH);
}

void print_implementation()
{
    print_report report;
    print_shader_limits();
    print_buffers();
    print_limits();
    print_extensions();
}

// Chooses which vendor query gpu_memory_update uses: 1 for the ATI extension, 2 for the NVX one, 0
// for none. ATI is tested first and wins if both are reported. The first reading is taken at once.
void check_memory_info()
{
    if (is_extension_supported("GL_ATI_meminfo"))
        memory_info_kind = 1;
    else if (is_extension_supported("GL_NVX_gpu_memory_info"))
        memory_info_kind = 2;
    else
        memory_info_kind = 0;
    b_memory_info_can = memory_info_kind != 0;
    if (b_memory_info_can)
        gpu_memory_update();
}

// Can be called repeatedly to refresh the figures. When no extension was found or
// opengl_memory_allow is off, it returns early and the globals keep their last values.
void gpu_memory_update()
{
    if (!b_memory_info_can || !opengl_memory_allow)
        return;
    // Kilobytes to MiB in integer arithmetic.
    auto mib = [](GLint kilobytes) { return (FLOAT32)(kilobytes / 1024); };
    if (memory_info_kind == 2) {
        GLint total = 0;
        GLint free_now = 0;
        get_integer(GL_GPU_MEMORY_INFO_TOTAL_AVAILABLE_MEMORY_NVX, &total);
        get_integer(GL_GPU_MEMORY_INFO_CURRENT_AVAILABLE_VIDMEM_NVX, &free_now);
        opengl_memory_total_MiB = mib(total);
        opengl_memory_free_MiB = mib(free_now);
        // The two NVX queries used here give only a total and a free amount, so the block and
        // auxiliary figures are cleared.
        opengl_memory_free_largest_MiB = 0;
        opengl_memory_auxiliary_free_MiB = 0;
        opengl_memory_auxiliary_free_largest_MiB = 0;
    } else if (memory_info_kind == 1) {
        // This query fills four integers at once: free memory, largest free block, auxiliary free
        // memory and largest auxiliary free block. It has no total, so opengl_memory_total_MiB is
        // left untouched.
        GLint values[4] = {0, 0, 0, 0};
        get_integer(GL_TEXTURE_FREE_MEMORY_ATI, values);
        opengl_memory_free_MiB = mib(values[0]);
        opengl_memory_free_largest_MiB = mib(values[1]);
        opengl_memory_auxiliary_free_MiB = mib(values[2]);
        opengl_memory_auxiliary_free_largest_MiB = mib(values[3]);
    }
}

// The order matters: later steps use globals stored by earlier ones, such as the bit counts, the
// texture caps and the viewport maximum. It seeds only some of the cache; the drawing state is set
// by reset_state and reset_draw_state.
void init()
{
    // The GL start is one report, whenever a context starts.
    print_report report;
    print_gl("Using GLEW %s", OS::loader_version());
    check_debug_output();
    read_context_strings();
    print_context();
    // GL keeps an error flag until it is read, so reading it here keeps an earlier error from
    // being blamed on the queries that follow.
    GLenum error = qgl::glGetError();
    if (error != GL_NO_ERROR)
        check_error(error, "at begin of GOL::init()");
    print_bitplanes();
    check_fbo();
    init_texture_caps();
    print_texture_implementation();

    GLint dims[2] = {0, 0};
    // This query writes two integers, width and height, hence the array.
    get_integer(GL_MAX_VIEWPORT_DIMS, dims);
    viewport_max_x = dims[0];
    viewport_max_y = dims[1];
    GLint value = 0;
    get_integer(GL_SUBPIXEL_BITS, &value);
    opengl_subpixel = value;
    print_gl("Subpixel : %d Bits", opengl_subpixel);
    // Fixed-function lights do not exist in a core context, so the count stays 0 there without a
    // query.
    value = 0;
    if (!is_core_profile())
        get_integer(GL_MAX_LIGHTS, &value);
    opengl_light_nb = value;
    print_gl("Number of lights : %d", opengl_light_nb);
    if (opengl_light_nb < LIGHT_NB_DRIVEN)
        print_gl_error("Quorvel deal with %d lights, we have here only %d lights. it could be problematic.",
                       LIGHT_NB_DRIVEN, opengl_light_nb);
    else if (opengl_light_nb > LIGHT_NB_DRIVEN)
        print_gl_info("Quorvel deal with only %d lights, OpenGl here have more : %d lights, this supplement will be "
                      "ignored.",
                      LIGHT_NB_DRIVEN, opengl_light_nb);

    print_implementation();
    error = qgl::glGetError();
    if (error != GL_NO_ERROR)
        check_error(error, "after print_implementation()");

    state_cache.renderbuffer_bound = 0;
    alpha_present = bit_nb_alpha > 0;
    check_vao();
    check_shaders();
    check_memory_info();
    check_point_sprite();

    // Records the client array state that the calls at the end of this function establish: vertex
    // array on, the other three off.
    state_cache.vertex_array = true;
    state_cache.normal_array = false;
    state_cache.color_array = false;
    state_cache.texcoord_array = false;
    state_cache.list_base = -1;
    // Client arrays, automatic normals and GL_NORMALIZE are fixed-function state that a core
    // context rejects, so the GL calls stop here.
    if (is_core_profile())
        return;
    qgl::glDisableClientState(GL_VERTEX_ARRAY);
    qgl::glEnableClientState(GL_VERTEX_ARRAY);
    qgl::glDisableClientState(GL_NORMAL_ARRAY);
    qgl::glDisableClientState(GL_COLOR_ARRAY);
    qgl::glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    qgl::glDisable(GL_AUTO_NORMAL);
    // Makes GL bring normals back to unit length after the model-view transform; otherwise a
    // scaled matrix would change the brightness of lit surfaces.
    qgl::glEnable(GL_NORMALIZE);
}

// Sends each value without looking at its shadow first, then writes the shadow. That is what lets
// it repair a cache that no longer matches GL; a comparison here would skip the very calls that
// are needed.
void reset_state()
{
    state_cache_rec& s = state_cache;
    qgl::glDisable(GL_DEPTH_TEST);
    s.depth_test = false;
    qgl::glDepthMask(GL_TRUE);
    s.depth_mask = true;
    qgl::glDepthFunc(GL_LESS);
    s.depth_func = GL_LESS;

    qgl::glEnable(GL_BLEND);
    s.blend = true;
    qgl::glDisable(GL_ALPHA_TEST);
    s.alpha_test = false;

    enable(GL_DITHER, dither_use);
    s.dither = dither_use;

    qgl::glDisable(GL_SCISSOR_TEST);
    s.scissor_test = false;
    qgl::glDisable(GL_POINT_SMOOTH);
    s.point_smooth = false;
    qgl::glPointSize(1.0f);
    s.point_size = 1.0f;
    qgl::glDisable(GL_LINE_SMOOTH);
    s.line_smooth = false;
    qgl::glLineWidth(1.0f);
    s.line_width = 1.0f;
    qgl::glDisable(GL_POLYGON_SMOOTH);
    s.polygon_smooth = false;

    qgl::glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    for (bool& mask : s.color_mask)
        mask = true;

    qgl::glDisable(GL_COLOR_MATERIAL);
    s.color_material_on = false;
    qgl::glDisable(GL_LIGHTING);
    s.lighting = false;
    // The light names are consecutive, so GL_LIGHT0 + i names light i, and fixed-function GL
    // guarantees at least eight of them.
    for (int i = 0; i < 8; i++) {
        qgl::glDisable((GLenum)(GL_LIGHT0 + i));
        s.lights[i] = 0;
    }
    // GL's face and mode are not set here, only marked unknown, so the next enable_color_material
    // finds a difference and sends glColorMaterial.
    s.color_material_face = COLOR_MATERIAL_UNKNOWN;
    s.color_material_mode = COLOR_MATERIAL_UNKNOWN;

    // Fog is touched only while it is allowed; otherwise the shadow keeps
    // the value forced before the (skipped) disable.
    if (fog_allow) {
        qgl::glDisable(GL_FOG);
        s.fog_on = false;
    } else {
        s.fog_on = true;
    }

    reset_texture_units();

    qgl::glDisable(GL_STENCIL_TEST);
    s.stencil_test = false;
    qgl::glDisable(GL_COLOR_LOGIC_OP);
    s.logic_op_on = false;
    s.logic_op = GL_CLEAR;
    if (logic_op_allow) {
        qgl::glLogicOp(GL_COPY);
        s.logic_op = GL_COPY;
    }

    // Six is the number of clip planes that GL guarantees, and their names are consecutive like
    // those of the lights.
    for (int i = 0; i < 6; i++) {
        qgl::glDisable((GLenum)(GL_CLIP_PLANE0 + i));
        s.clip_planes[i] = false;
    }

    // With line_force on, polygons are drawn as outlines. Both faces get the same mode, so both
    // shadows take it.
    const GLenum mode = line_force ? GL_LINE : GL_FILL;
    qgl::glPolygonMode(GL_FRONT_AND_BACK, mode);
    s.polygon_mode_front = mode;
    s.polygon_mode_back = mode;

    qgl::glFrontFace(GL_CCW);
    s.front_face = GL_CCW;

    s.cull_face_mode = GL_FRONT;
    // With counter-clockwise as the front face, culling GL_BACK drops triangles that appear
    // clockwise on screen.
    qgl::glEnable(GL_CULL_FACE);
    s.cull_face = true;
    qgl::glCullFace(GL_BACK);
    s.cull_face_mode = GL_BACK;
}

// Goes further than reset_state: it also unbinds the shading program and sets the current colour,
// shading model, polygon offset and blend function.
void reset_draw_state()
{
    reset_state();
    if (program_bound != 0)
        use_program(0);
    // The colour shadow and GL's current colour must change together: set_color sends nothing when
    // the shadow already matches, so a shadow set to white alone would leave the old colour in
    // use.
    for (FLOAT32& c : color_shadow)
        c = 1;
    // A core context has no current colour nor shading model.
    if (!is_core_profile()) {
        qgl::glColor4fv(color_shadow);
        qgl::glShadeModel(GL_SMOOTH);
        state_cache.shade_model = GL_SMOOTH;
    }
    qgl::glDisable(GL_POLYGON_OFFSET_FILL);
    qgl::glDisable(GL_POLYGON_OFFSET_LINE);
    qgl::glDisable(GL_POLYGON_OFFSET_POINT);
    // Unlike the calls above, this one goes through the cache and may send nothing. After a direct
    // glBlendFunc elsewhere, forget_blend_func has to run first for the default to reach GL.
    set_blend_func(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// glFlush hands the queued commands to the driver and does not wait for them. The profiling range
// must be popped on the same path that pushed it.
void flush()
{
    PUSH_RANGE_DIRECT("glFlush", RANGE_COLOR_GL);
    qgl::glFlush();
    POP_RANGE_DIRECT();
}

// Blocks until GL has completed all earlier commands, so the profiling range shows the length of
// the wait.
void finish()
{
    PUSH_RANGE_DIRECT("glFinish", RANGE_COLOR_GL);
    qgl::glFinish();
    POP_RANGE_DIRECT();
}

// The wait needs both finish_allow and finish_force, while the flush depends on flush_allow alone.
// With only finish_allow set, nothing is waited for here, but finish_if_allowed would still wait.
void flush_finish()
{
    if (flush_allow)
        flush();
    if (finish_allow && finish_force)
        finish();
}

void finish_if_allowed()
{
    if (finish_allow)
        finish();
}

// Skips the GL call when the shadow already names this framebuffer; 0 stands for the window. The
// shadow is right only while bindings go through here.
void bind_framebuffer(INT32 name)
{
    if (name == state_cache.framebuffer_bound) {
        if (fbo_verbose)
            print_gl_info("GOL try to bind again FBO cur %d", name);
        return;
    }
    if (fbo_verbose) {
        if (name == 0)
            print_gl_info("GOL unbind FBO");
        else
            print_gl_info("GOL bind FBO %d", name);
    }
    qgl::glBindFramebuffer(GL_FRAMEBUFFER, (GLuint)name);
    state_cache.framebuffer_bound = name;
}

GLuint gen_framebuffer()
{
    GLuint name = 0;
    qgl::glGenFramebuffers(1, &name);
    return name;
}

void delete_framebuffer(GLuint name)
{
    qgl::glDeleteFramebuffers(1, &name);
}

GLuint gen_renderbuffer()
{
    GLuint name = 0;
    qgl::glGenRenderbuffers(1, &name);
    return name;
}

// GL drops the binding when the bound renderbuffer is deleted, and it may hand out the same name
// again later. Clearing the shadow keeps that new object from being taken for one already bound.
void delete_renderbuffer(GLuint name)
{
    qgl::glDeleteRenderbuffers(1, &name);
    if (name == state_cache.renderbuffer_bound)
        state_cache.renderbuffer_bound = 0;
}

// Changes the record only; no GL call is made, and GL's own binding stays as it is.
void forget_renderbuffer()
{
    state_cache.renderbuffer_bound = 0;
}

// Returns the first of count consecutive list names. On failure it reports and still returns 0, so
// the caller has to check for it.
GLuint gen_lists(GLsizei count)
{
    GLuint first = qgl::glGenLists(count);
    if (first == 0)
        debug_break("glGenLists() didn't generate list");
    return first;
}

void delete_list(GLuint list)
{
    qgl::glDeleteLists(list, 1);
}

// Creates one buffer name and counts it. buffer_nb_current follows the living buffers and
// buffer_nb_generated the total ever made: two created and one deleted leave 1 and 2.
void gen_buffer(GLuint* destination)
{
    if (destination == nullptr) {
        debug_break("%s() called with a null destination", "GOL::gen_buffer");
        return;
    }
    // The slot must hold 0. Overwriting a living name would lose the only handle to that buffer
    // and leave it counted as current.
    if (*destination != 0) {
        debug_break("ask to generate a buffer id from a non zero value");
        return;
    }
    qgl::glGenBuffers(1, destination);
    ++buffer_nb_current;
    ++buffer_nb_generated;
    // A slot still at 0 means that no name was created, so both counters are taken back to their
    // values from before the call.
    if (*destination == 0) {
        debug_break("GOL did not generates a buffer, Should not happen: GOL not reliable from here");
        --buffer_nb_current;
        --buffer_nb_generated;
    }
}

// The destination must have room for n names. Its old contents are not examined as in gen_buffer,
// so it must not hold names still in use.
void gen_buffers(GLsizei n, GLuint* destination)
{
    if (destination == nullptr || n <= 0) {
        debug_break("%s() called with %d buffers and destination %p", "GOL::gen_buffers", (int)n,
                    (void*)destination);
        return;
    }
    qgl::glGenBuffers(n, destination);
    buffer_nb_current += n;
    buffer_nb_generated += n;
}

// Takes the address of the name in order to set it to 0 after the deletion. A second call on the
// same slot then does nothing, and gen_buffer accepts the slot again. Names from gen_buffers are
// deleted one call per element.
void delete_buffer(GLuint* name)
{
    // Name 0 is no buffer: nothing to delete, nothing to count.
    if (name == nullptr || *name == 0)
        return;
    qgl::glDeleteBuffers(1, name);
    *name = 0;
    --buffer_nb_current;
}

// Flips the flag and prints it but sends nothing to GL, so lighting that is already on stays on
// until other code turns it off.
void toggle_light_allow()
{
    light_allow = !light_allow;
    print_switch("Light_Allow", "%s", light_allow ? "On." : "Off.");
}

void teardown()
{
    debug_output_disable();
    pbo_free_arrays();
}

// The pair is compared as a whole: a change of either factor sends both, and the shadow is written
// only after the call.
void set_blend_func(GLenum src, GLenum dst)
{
    if (state_cache.blend_src == src && state_cache.blend_dst == dst)
        return;
    qgl::glBlendFunc(src, dst);
    state_cache.blend_src = src;
    state_cache.blend_dst = dst;
}

// No GL blend factor has this value, so the next set_blend_func finds a difference and sends its
// pair whatever it is.
void forget_blend_func()
{
    state_cache.blend_src = 0xFFFFFFFFu;
    state_cache.blend_dst = 0xFFFFFFFFu;
}

}  // namespace GOL
