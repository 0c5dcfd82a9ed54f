// Texture units, texture formats and the GL image calls.
#include "gol/core/gol_texture.h"

#include "base/print.h"
#include "base/spy.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_caps.h"
#include "gol/core/gol_error.h"
#include "gol/core/gol_settings.h"

// ATI_texture_compression_3dc, not in the system's GL headers.
#ifndef GL_COMPRESSED_LUMINANCE_ALPHA_3DC_ATI
#define GL_COMPRESSED_LUMINANCE_ALPHA_3DC_ATI 0x8837
#endif

namespace GOL {

// Keeps one record per texture unit, with texture_unit_cur pointing to the current one, and wraps
// GL's texture calls around them. A unit is made current first; the target switches then act on
// that unit and write its record. multitexcoord_select reads those records to choose the functions
// that send texture coordinates, so it has to run again after targets or coordinate generation
// change. The format helpers are plain lookups without shared state. The filter and image calls
// pass straight to GL and mostly work on the texture bound to the active unit, with the image
// calls wrapped in a profiling range.
texture_unit_state texture_unit_states[TEXTURE_UNIT_RECORD_NB] = {
    {-128, -128, 0, 0, 0, 0, 0, 0, 0}, {-128, -128, 0, 0, 0, 0, 0, 0, 0}, {-128, -128, 0, 0, 0, 0, 0, 0, 0},
    {-128, -128, 0, 0, 0, 0, 0, 0, 0}, {-128, -128, 0, 0, 0, 0, 0, 0, 0}, {-128, -128, 0, 0, 0, 0, 0, 0, 0},
    {-128, -128, 0, 0, 0, 0, 0, 0, 0}, {-128, -128, 0, 0, 0, 0, 0, 0, 0}, {-128, -128, 0, 0, 0, 0, 0, 0, 0},
    {-128, -128, 0, 0, 0, 0, 0, 0, 0}, {-128, -128, 0, 0, 0, 0, 0, 0, 0}, {-128, -128, 0, 0, 0, 0, 0, 0, 0},
    {-128, -128, 0, 0, 0, 0, 0, 0, 0}, {-128, -128, 0, 0, 0, 0, 0, 0, 0}, {-128, -128, 0, 0, 0, 0, 0, 0, 0},
    {-128, -128, 0, 0, 0, 0, 0, 0, 0},
};
// Points to unit 0 from the start, which is also GL's initial active unit, so the first
// activate_texture_unit(0) rightly sends nothing.
texture_unit_state* texture_unit_cur = &texture_unit_states[0];

namespace {

// Answers 0 for no target, for the undetermined state and for unknown codes; texture_target_enable
// takes 0 as a sign to send no call.
GLenum target_of_dimension(INT32 dimension)
{
    switch (dimension) {
    case TEXTURE_TARGET_1D: return GL_TEXTURE_1D;
    case TEXTURE_TARGET_2D: return GL_TEXTURE_2D;
    case TEXTURE_TARGET_3D: return GL_TEXTURE_3D;
    default: return 0;
    }
}

// A profiling range around one GL image call.
struct image_range {
    // The range is opened here and closed when the object leaves its scope, so an early return
    // still closes it. Copying is deleted because a copy would close the same range twice.
    explicit image_range(C_PCHAR label) { PUSH_RANGE_DIRECT(label, IMAGE_RANGE_COLOR); }
    ~image_range() { POP_RANGE_DIRECT(); }
    image_range(const image_range&) = delete;
    image_range& operator=(const image_range&) = delete;
};

}  // namespace

// Writes each record's own index into it, replacing the start value from the table.
// set_texture_unit does not do this, so print_texture_units shows a meaningful current unit once
// this has run.
void texture_units_number()
{
    for (INT32 i = 0; i < TEXTURE_UNIT_RECORD_NB; i++)
        texture_unit_states[i].unit = i;
}

void set_texture_unit(INT32 unit)
{
    // With fewer than two samplers each unit is refused, unit 0 included. A refusal leaves both GL
    // and texture_unit_cur unchanged, which is why the reset functions compare texture_unit_cur
    // with the record they want before sending calls.
    if (unit < 0 || unit >= texture_sampler_nb_max || texture_sampler_nb_max < 2 || unit >= TEXTURE_UNIT_RECORD_NB) {
        print_gl_error("texture unit %d don't exist only %d texture units", unit, texture_sampler_nb_max);
        return;
    }
    // Sent without comparing, so it can also be used to force the unit; activate_texture_unit is
    // the form that skips.
    qgl::glActiveTexture(GL_TEXTURE0 + unit);
    texture_unit_cur = &texture_unit_states[unit];
    if (texture_unit_verbose)
        print_verbose("Tex Unit cur is now ---------------- %d", unit);
}

void activate_texture_unit(INT32 unit)
{
    // The range is tested before the record's address is formed. An invalid unit falls through to
    // set_texture_unit, which reports it. The skip relies on texture_unit_cur matching GL's active
    // unit, so code that calls glActiveTexture itself must update the pointer too.
    if (unit >= 0 && unit < TEXTURE_UNIT_RECORD_NB && texture_unit_cur == &texture_unit_states[unit])
        return;
    set_texture_unit(unit);
}

// Moves the current unit from its recorded target to another one, or to none. Going from 2D to 3D
// sends glDisable for 2D and glEnable for 3D. Unlike the enable_texture functions it neither
// compares first nor looks at texture_allow.
void texture_target_enable(INT32 dimension)
{
    if (texture_unit_dim_set) {
        GLenum old_target = target_of_dimension(texture_unit_cur->enabled);
        // An undetermined or empty record maps to 0, so nothing is disabled for it.
        if (old_target != 0)
            qgl::glDisable(old_target);
        GLenum new_target = target_of_dimension(dimension);
        if (new_target != 0)
            qgl::glEnable(new_target);
    }
    // Written even when texture_unit_dim_set is off and no call was sent, because
    // multitexcoord_units_needing works from the record.
    texture_unit_cur->enabled = dimension;
}

namespace {

// Makes one dimension effective by enabling it and disabling those above it. Lower ones may stay
// enabled, since GL's fixed-function texturing uses the highest enabled target. Asking for 1D
// enables 1D and disables 2D and 3D.
void enable_texture_dimension(INT32 dimension)
{
    // While texture_allow is off the record stays as it was too, so the same request is still seen
    // as a change once texturing is allowed again.
    if (texture_unit_cur->enabled == dimension || !texture_allow)
        return;
    if (texture_unit_dim_set) {
        qgl::glEnable(target_of_dimension(dimension));
        // Relies on the target codes of 1D, 2D and 3D being consecutive.
        for (INT32 higher = dimension + 1; higher <= TEXTURE_TARGET_3D; higher++)
            qgl::glDisable(target_of_dimension(higher));
    }
    texture_unit_cur->enabled = dimension;
}

}  // namespace

void enable_texture_1d()
{
    enable_texture_dimension(TEXTURE_TARGET_1D);
}

void enable_texture_2d()
{
    enable_texture_dimension(TEXTURE_TARGET_2D);
}

// No target lies above 3D, so this sends one glEnable and no disable.
void enable_texture_3d()
{
    enable_texture_dimension(TEXTURE_TARGET_3D);
}

// Brings the unit records, and GL where it applies, to a known start: no coordinate generation and
// a modulating environment on the fixed-function units. Records are written even when a unit could
// not be made current or the context is core; the GL calls are then left out.
void reset_texture_units()
{
    // A core context has no fixed-function texture state to send.
    const bool fixed = !is_core_profile();
    INT32 last = texture_sampler_nb_max < TEXTURE_UNIT_RECORD_NB ? texture_sampler_nb_max : TEXTURE_UNIT_RECORD_NB;
    // Downwards, so that unit 0 is the last one asked for and normally ends as the current unit.
    for (INT32 unit = last - 1; unit >= 0; unit--) {
        activate_texture_unit(unit);
        texture_unit_state& rec = texture_unit_states[unit];
        rec.enabled = TEXTURE_TARGET_NONE;
        // Units past the fixed-function ones serve shaders and need just the empty target. With 16
        // samplers and 8 units in use, units 15 to 8 stop here and units 7 to 0 go on.
        if (unit >= texture_unit_nb_used)
            continue;
        // A fixed-function unit. Its GL state is touched only when the unit
        // could be made current.
        bool current = texture_unit_cur == &rec;
        if (texture_unit_dim_set && current && fixed) {
            qgl::glDisable(GL_TEXTURE_1D);
            qgl::glDisable(GL_TEXTURE_2D);
            qgl::glDisable(GL_TEXTURE_3D);
        }
        // Undetermined equals none of the three dimensions, so the next enable_texture call on
        // this unit is not skipped. It also differs from no target, so multitexcoord_units_needing
        // counts the unit until a target is set.
        rec.enabled = TEXTURE_TARGET_UNDETERMINED;
        if (current && fixed) {
            qgl::glDisable(GL_TEXTURE_GEN_S);
            qgl::glDisable(GL_TEXTURE_GEN_T);
            qgl::glDisable(GL_TEXTURE_GEN_R);
            qgl::glDisable(GL_TEXTURE_GEN_Q);
        }
        rec.gen_s = rec.gen_t = rec.gen_q = rec.gen_r = 0;
        if (current && fixed)
            qgl::glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        // The record must carry the same mode as the glTexEnvi call above, or a later comparison
        // with it would mislead.
        rec.env_mode = GL_MODULATE;
    }
}

// Turns a record's target code into a short label for the log. The negative codes are states
// rather than dimensions, and an unexpected number still gives a printable string.
C_PCHAR get_texture_target_name(INT32 enabled)
{
    switch (enabled) {
    case 0: return "0d";
    case 1: return "1d";
    case 2: return "2d";
    case 3: return "3d";
    case -2: return "-2";
    case -1: return "-1";
    default: return "??";
    }
}

void print_texture_units()
{
    print_gl_info("tu cur is %d", texture_unit_cur->unit);
    // Lists units 0 and 1, whatever the number of units in use.
    for (INT32 i = 0; i < 2; i++)
        print_gl_info("Tu %2d : %5d %s", i, texture_unit_states[i].bind_2d,
                      get_texture_target_name(texture_unit_states[i].enabled));
}

// --- texture coordinates

namespace {

// One pair of entry points per subset of units 0 to 3: bit n set sends the
// coordinates to unit n. Resolved at compile time, so a vertex costs one GL
// call per unit in the subset and nothing else.
template <int MASK>
void tex_coord_2f_units(FLOAT32 s, FLOAT32 t)
{
    // Unit 0 goes through plain glTexCoord2f, which addresses the same coordinates as GL_TEXTURE0
    // in the multitexture form. A MASK of 5, bits 0 and 2, leaves this call and the one for
    // GL_TEXTURE2. Neither form depends on the active unit.
    if constexpr ((MASK & 1) != 0)
        qgl::glTexCoord2f(s, t);
    if constexpr ((MASK & 2) != 0)
        qgl::glMultiTexCoord2f(GL_TEXTURE1, s, t);
    if constexpr ((MASK & 4) != 0)
        qgl::glMultiTexCoord2f(GL_TEXTURE2, s, t);
    if constexpr ((MASK & 8) != 0)
        qgl::glMultiTexCoord2f(GL_TEXTURE3, s, t);
    (void)s;
    (void)t;
}

// The same subsets for a pointer, which must lead to two floats, s then t. With MASK 0 the body is
// empty, so callers need no test before calling through the pointer.
template <int MASK>
void tex_coord_2fv_units(const FLOAT32* st)
{
    if constexpr ((MASK & 1) != 0)
        qgl::glTexCoord2fv(st);
    if constexpr ((MASK & 2) != 0)
        qgl::glMultiTexCoord2fv(GL_TEXTURE1, st);
    if constexpr ((MASK & 4) != 0)
        qgl::glMultiTexCoord2fv(GL_TEXTURE2, st);
    if constexpr ((MASK & 8) != 0)
        qgl::glMultiTexCoord2fv(GL_TEXTURE3, st);
    (void)st;
}

// Expands the list of masks into two arrays of function addresses. An entry's position equals its
// mask because the list is written as 0 to 15 without gaps; changing that order would send
// coordinates to the wrong units.
template <int... MASKS>
struct tex_coord_tables {
    static constexpr tex_coord_2f_fn f[] = {&tex_coord_2f_units<MASKS>...};
    static constexpr tex_coord_2fv_fn fv[] = {&tex_coord_2fv_units<MASKS>...};
};
using tex_coord_subsets = tex_coord_tables<0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15>;

}  // namespace

// Both pointers start on unit 0 alone, so coordinates can be sent before the first
// multitexcoord_select.
tex_coord_2f_fn tex_coord_2f = &tex_coord_2f_units<1>;
tex_coord_2fv_fn tex_coord_2fv = &tex_coord_2fv_units<1>;

// Builds the mask from the records, without asking GL. A unit needs coordinates when it has a
// target and GL does not generate its s coordinate. If units 0, 1 and 2 have a target and unit 1
// generates s, the result is 1 + 4 = 5.
INT32 multitexcoord_units_needing()
{
    INT32 mask = 0;
    // Four units, to match the bits that the function templates know; the mask therefore stays
    // within the 16 table entries.
    for (INT32 unit = 0; unit < 4; unit++) {
        const texture_unit_state& rec = texture_unit_states[unit];
        if (rec.enabled != TEXTURE_TARGET_NONE && rec.gen_s == 0)
            mask |= 1 << unit;
    }
    return mask;
}

// Fixes the choice at the time of the call: later changes to the records do not reach the pointers
// until it runs again. The two pointers must be set from the same mask. False means that no unit
// needs coordinates, and the pointers then lead to functions that do nothing.
bool multitexcoord_select()
{
    INT32 mask = multitexcoord_units_needing();
    tex_coord_2f = tex_coord_subsets::f[mask];
    tex_coord_2fv = tex_coord_subsets::fv[mask];
    return mask != 0;
}

// Goes back to the start choice, mask 1, whatever the records say.
void multitexcoord_unit0()
{
    tex_coord_2f = tex_coord_subsets::f[1];
    tex_coord_2fv = tex_coord_subsets::fv[1];
}

// --- formats

INT32 get_channel_nb_from_glenum(UINT32 internal_format)
{
    // Compressed formats count the channels they decode to, not their storage. A combined depth
    // and stencil format counts as two, and luminance as one.
    switch (internal_format) {
    case GL_DEPTH_COMPONENT:
    case GL_ALPHA:
    case GL_LUMINANCE:
    case GL_DEPTH_COMPONENT16:
    case GL_DEPTH_COMPONENT24:
    case GL_DEPTH_COMPONENT32:
    case GL_R8:
    case GL_R16:
    case GL_R16F:
    case GL_R32F:
    case GL_DEPTH_COMPONENT32F:
    case GL_COMPRESSED_RED_RGTC1: return 1;
    case GL_RG8:
    case GL_RG16:
    case GL_RG16F:
    case GL_RG32F:
    case GL_DEPTH24_STENCIL8:
    case GL_DEPTH32F_STENCIL8:
    case GL_COMPRESSED_RG_RGTC2: return 2;
    case GL_RGB8:
    case GL_RGB16:
    case GL_RGB16F:
    case GL_RGB32F:
    case GL_COMPRESSED_RGB_S3TC_DXT1_EXT: return 3;
    case GL_RGBA8:
    case GL_RGBA16:
    case GL_RGBA16F:
    case GL_RGBA32F:
    case GL_COMPRESSED_RGBA_S3TC_DXT1_EXT:
    case GL_COMPRESSED_RGBA_S3TC_DXT3_EXT:
    case GL_COMPRESSED_RGBA_S3TC_DXT5_EXT:
    case GL_COMPRESSED_RGBA_BPTC_UNORM:
    case GL_COMPRESSED_RGBA8_ETC2_EAC:
    case GL_COMPRESSED_RGBA_ASTC_4x4_KHR:
    case GL_COMPRESSED_RGBA_ASTC_5x4_KHR:
    case GL_COMPRESSED_RGBA_ASTC_5x5_KHR:
    case GL_COMPRESSED_RGBA_ASTC_6x5_KHR:
    case GL_COMPRESSED_RGBA_ASTC_6x6_KHR:
    case GL_COMPRESSED_RGBA_ASTC_8x5_KHR:
    case GL_COMPRESSED_RGBA_ASTC_8x6_KHR:
    case GL_COMPRESSED_RGBA_ASTC_8x8_KHR:
    case GL_COMPRESSED_RGBA_ASTC_10x5_KHR:
    case GL_COMPRESSED_RGBA_ASTC_10x6_KHR:
    case GL_COMPRESSED_RGBA_ASTC_10x8_KHR:
    case GL_COMPRESSED_RGBA_ASTC_10x10_KHR:
    case GL_COMPRESSED_RGBA_ASTC_12x10_KHR:
    case GL_COMPRESSED_RGBA_ASTC_12x12_KHR: return 4;
    default:
        // An unlisted format is reported and then treated as four channels, so the caller goes on
        // with the widest count. Unsized GL_RGB and GL_RGBA are not in the list and end here too.
        debug_break("%s() internal format not supported 0x%08x", "GOL::get_channel_nb_from_glenum", internal_format);
        return 4;
    }
}

UINT32 make_internal_format_gl(INT32 channel_nb, INT32 type)
{
    // Rows follow the component type, columns the number of channels less one.
    static const GLenum colour_rows[4][4] = {
        {GL_R8, GL_RG8, GL_RGB8, GL_RGBA8},
        {GL_R16, GL_RG16, GL_RGB16, GL_RGBA16},
        {GL_R16F, GL_RG16F, GL_RGB16F, GL_RGBA16F},
        {GL_R32F, GL_RG32F, GL_RGB32F, GL_RGBA32F},
    };
    // Tested before the type is looked at, so depth types also need a channel count from 1 to 4
    // although it does not affect their result.
    if (channel_nb < 1 || channel_nb > 4) {
        debug_break("%s() channel_nb %d not supported", "GOL::make_internal_format_gl", channel_nb);
        // An error code and not a format: a caller has to recognise it before passing the result
        // on to GL.
        return GL_INVALID_VALUE;
    }
    switch (type) {
    case IT_UINT_8:
    case IT_UINT_16:
    case IT_FP_16:
    // The type is used directly as the row, which requires the four IT_ values to be 0 to 3 in the
    // order of the rows. IT_FP_16 with 3 channels reads column 2 of the half-float row and gives
    // GL_RGB16F.
    case IT_FP_32: return colour_rows[type][channel_nb - 1];
    case IT_DEPTH_16: return GL_DEPTH_COMPONENT16;
    case IT_DEPTH_24: return GL_DEPTH_COMPONENT24;
    case IT_DEPTH_32F: return GL_DEPTH_COMPONENT32F;
    case IT_DEPTH_24_STENCIL_8: return GL_DEPTH24_STENCIL8;
    case IT_DEPTH_32F_STENCIL_8: return GL_DEPTH32F_STENCIL8;
    default:
        debug_break("%s() type %d not supported: IT_UINT_8 is used", "GOL::make_internal_format_gl", type);
        return colour_rows[IT_UINT_8][channel_nb - 1];
    }
}

// Gives the layout of the pixels in client memory, which pairs with the sized format from
// make_internal_format_gl. The bgr flag matters for three and four channels and is ignored for one
// and two.
UINT32 get_gl_format_from_channel_nb(INT32 channel_nb, bool bgr)
{
    switch (channel_nb) {
    case 1: return GL_RED;
    case 2: return GL_RG;
    case 3: return bgr ? GL_BGR : GL_RGB;
    case 4: return bgr ? GL_BGRA : GL_RGBA;
    default:
        debug_break("%s() channel_nb %d not supported", "GOL::get_gl_format_from_channel_nb", channel_nb);
        return GL_INVALID_VALUE;
    }
}

namespace {

// One row of the name tables. The text is a string literal, so a pointer handed out by the lookups
// stays valid for the whole run.
struct format_name {
    GLenum format;
    const char* name;
};

// The texts are for people: the format followed by the bits of each channel, where f marks
// floating point, i and ui integers, and s signed normalised values.
const format_name internal_format_names[] = {
    {GL_ALPHA8, "ALPHA 8 deprecated"},
    {GL_R3_G3_B2, "R3_G3_B2 3 3 2"},
    {GL_RGB4, "RGB4 4 4 4"},
    {GL_RGB5, "RGB5 5 5 5"},
    {GL_RGB8, "RGB8 8 8 8"},
    {GL_RGB10, "RGB10 10 10 10"},
    {GL_RGB12, "RGB12 12 12 12"},
    {GL_RGB16, "RGB16 16 16 16"},
    {GL_RGBA2, "RGBA2 2 2 2 2"},
    {GL_RGBA4, "RGBA4 4 4 4 4"},
    {GL_RGB5_A1, "RGB5_A1 5 5 5 1"},
    {GL_RGBA8, "RGBA8 8 8 8 8"},
    {GL_RGB10_A2, "RGB10_A2 10 10 10 2"},
    {GL_RGBA12, "RGBA12 12 12 12 12"},
    {GL_RGBA16, "RGBA16 16 16 16 16"},
    {GL_DEPTH_COMPONENT16, "Depth 16"},
    {GL_DEPTH_COMPONENT24, "Depth 24"},
    {GL_DEPTH_COMPONENT32, "Depth 32"},
    {GL_R8, "R8 8"},
    {GL_R16, "R16 16"},
    {GL_RG8, "RG8 8 8"},
    {GL_RG16, "RG16 16 16"},
    {GL_R16F, "R16F f16"},
    {GL_R32F, "R32F f32"},
    {GL_RG16F, "RG16F f16 f16"},
    {GL_RG32F, "RG32F f32 f32"},
    {GL_R8I, "R8I i8"},
    {GL_R8UI, "R8UI ui8"},
    {GL_R16I, "R16I i16"},
    {GL_R16UI, "R16UI ui16"},
    {GL_R32I, "R32I i32"},
    {GL_R32UI, "R32UI ui32"},
    {GL_RG8I, "RG8I i8 i8"},
    {GL_RG8UI, "RG8UI ui8 ui8"},
    {GL_RG16I, "RG16I i16 i16"},
    {GL_RG16UI, "RG16UI ui16 ui16"},
    {GL_RG32I, "RG32I i32 i32"},
    {GL_RG32UI, "RG32UI ui32 ui32"},
    {GL_RGBA32F, "RGBA32F f32 f32 f32 f32"},
    {GL_RGB32F, "RGB32F f32 f32 f32"},
    {GL_RGBA16F, "RGBA16F f16 f16 f16 f16"},
    {GL_RGB16F, "RGB16F f16 f16 f16"},
    {GL_DEPTH24_STENCIL8, "Depth 24 Stencil 8"},
    {GL_R11F_G11F_B10F, "R11F_G11F_B10F f11 f11 f10"},
    {GL_RGB9_E5, "RGB9_E5 9 9 9 5"},
    {GL_SRGB8, "SRGB8 8 8 8"},
    {GL_SRGB8_ALPHA8, "SRGB8_ALPHA8 8 8 8 8"},
    {GL_DEPTH_COMPONENT32F, "Depth f32"},
    {GL_DEPTH32F_STENCIL8, "Depth f32 Stencil 8"},
    {GL_RGB565, "RGB565 5 6 5"},
    {GL_RGB32UI, "RGB32UI ui32 ui32 ui32"},
    {GL_RGBA16UI, "RGBA16UI ui16 ui16 ui16 ui16"},
    {GL_RGB16UI, "RGB16UI ui16 ui16 ui16"},
    {GL_RGBA8UI, "RGBA8UI ui8 ui8 ui8 ui8"},
    {GL_RGB8UI, "RGB8UI ui8 ui8 ui8"},
    {GL_RGB32I, "RGB32I i32 i32 i32"},
    {GL_RGBA16I, "RGBA16I i16 i16 i16 i16"},
    {GL_RGB16I, "RGB16I i16 i16 i16"},
    {GL_RGBA8I, "RGBA8I i8 i8 i8 i8"},
    {GL_RGB8I, "RGB8I i8 i8 i8"},
    {GL_R8_SNORM, "R8_SNORM s8"},
    {GL_RG8_SNORM, "RG8_SNORM s8 s8"},
    {GL_RGB8_SNORM, "RGB8_SNORM s8 s8 s8"},
    {GL_RGBA8_SNORM, "RGBA8_SNORM s8 s8 s8 s8"},
    {GL_R16_SNORM, "R16_SNORM s16"},
    {GL_RG16_SNORM, "RG8_SNORM s16 s16"},
    {GL_RGB16_SNORM, "RGB16_SNORM s16 s16 s16"},
    {GL_RGBA16_SNORM, "RGBA16_SNORM s16 s16 s16 s16"},
    {GL_RGB10_A2UI, "RGB10_A2UI ui10 ui10 ui10 ui2"},
};

// Kept apart from the sized formats because the two lookups differ on a miss: this one logs an
// error, the other answers null.
const format_name compressed_format_names[] = {
    {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, "RGB_S3TC_DXT1_EXT"},
    {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, "RGBA_S3TC_DXT1_EXT"},
    {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, "RGBA_S3TC_DXT3_EXT"},
    {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, "RGBA_S3TC_DXT5_EXT"},
    {GL_COMPRESSED_RGB_FXT1_3DFX, "RGB_FXT1_3DFX"},
    {GL_COMPRESSED_RGBA_FXT1_3DFX, "RGBA_FXT1_3DFX"},
    {GL_COMPRESSED_LUMINANCE_ALPHA_3DC_ATI, "LUMINANCE_ALPHA_3DC_ATI"},
    {GL_PALETTE4_RGB8_OES, "PALETTE4_RGB8_OES"},
    {GL_PALETTE4_RGBA8_OES, "PALETTE4_RGBA8_OES"},
    {GL_PALETTE4_R5_G6_B5_OES, "PALETTE4_R5_G6_B5_OES"},
    {GL_PALETTE4_RGBA4_OES, "PALETTE4_RGBA4_OES"},
    {GL_PALETTE4_RGB5_A1_OES, "PALETTE4_RGB5_A1_OES"},
    {GL_PALETTE8_RGB8_OES, "PALETTE8_RGB8_OES"},
    {GL_PALETTE8_RGBA8_OES, "PALETTE8_RGBA8_OES"},
    {GL_PALETTE8_R5_G6_B5_OES, "PALETTE8_R5_G6_B5_OES"},
    {GL_PALETTE8_RGBA4_OES, "PALETTE8_RGBA4_OES"},
    {GL_PALETTE8_RGB5_A1_OES, "PALETTE8_RGB5_A1_OES"},
    {GL_COMPRESSED_SRGB_EXT, "SRGB_EXT"},
    {GL_COMPRESSED_SRGB_ALPHA_EXT, "SRGB_ALPHA_EXT"},
    {GL_COMPRESSED_SLUMINANCE_EXT, "SLUMINANCE_EXT"},
    {GL_COMPRESSED_SLUMINANCE_ALPHA_EXT, "SLUMINANCE_ALPHA_EXT"},
    {GL_COMPRESSED_SRGB_S3TC_DXT1_EXT, "SRGB_S3TC_DXT1_EXT"},
    {GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT, "SRGB_ALPHA_S3TC_DXT1_EXT"},
    {GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT, "SRGB_ALPHA_S3TC_DXT3_EXT"},
    {GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT, "SRGB_ALPHA_S3TC_DXT5_EXT"},
    {GL_COMPRESSED_LUMINANCE_LATC1_EXT, "LUMINANCE_LATC1_EXT"},
    {GL_COMPRESSED_SIGNED_LUMINANCE_LATC1_EXT, "SIGNED_LUMINANCE_LATC1_EXT"},
    {GL_COMPRESSED_LUMINANCE_ALPHA_LATC2_EXT, "LUMINANCE_ALPHA_LATC2_EXT"},
    {GL_COMPRESSED_SIGNED_LUMINANCE_ALPHA_LATC2_EXT, "SIGNED_LUMINANCE_ALPHA_LATC2_EXT"},
    {GL_COMPRESSED_RED_RGTC1, "RED_RGTC1_EXT"},
    {GL_COMPRESSED_SIGNED_RED_RGTC1, "SIGNED_RED_RGTC1"},
    {GL_COMPRESSED_RG_RGTC2, "RG_RGTC2"},
    {GL_COMPRESSED_SIGNED_RG_RGTC2, "SIGNED_RG_RGTC2"},
    {GL_COMPRESSED_RGBA_BPTC_UNORM, "RGBA_BPTC_UNORM"},
    {GL_COMPRESSED_SRGB_ALPHA_BPTC_UNORM, "SRGB_ALPHA_BPTC_UNORM"},
    {GL_COMPRESSED_RGB_BPTC_SIGNED_FLOAT, "RGB_BPTC_SIGNED_FLOAT"},
    {GL_COMPRESSED_RGB_BPTC_UNSIGNED_FLOAT, "RGB_BPTC_UNSIGNED_FLOAT"},
    {GL_COMPRESSED_RGB8_ETC2, "RGB8_ETC2"},
    {GL_COMPRESSED_SRGB8_ETC2, "SRGB8_ETC2"},
    {GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, "RGB8_PUNCHTHROUGH_ALPHA1_ETC2"},
    {GL_COMPRESSED_SRGB8_PUNCHTHROUGH_ALPHA1_ETC2, "SRGB8_PUNCHTHROUGH_ALPHA1_ETC2"},
    {GL_COMPRESSED_RGBA8_ETC2_EAC, "RGBA8_ETC2_EAC"},
    {GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC, "SRGB8_ALPHA8_ETC2_EAC"},
    {GL_COMPRESSED_R11_EAC, "R11_EAC"},
    {GL_COMPRESSED_SIGNED_R11_EAC, "SIGNED_R11_EAC"},
    {GL_COMPRESSED_RG11_EAC, "RG11_EAC"},
    {GL_COMPRESSED_SIGNED_RG11_EAC, "SIGNED_RG11_EAC"},
    {GL_COMPRESSED_RGBA_ASTC_4x4_KHR, "RGBA_ASTC_4x4_KHR"},
    {GL_COMPRESSED_RGBA_ASTC_5x4_KHR, "RGBA_ASTC_5x4_KHR"},
    {GL_COMPRESSED_RGBA_ASTC_5x5_KHR, "RGBA_ASTC_5x5_KHR"},
    {GL_COMPRESSED_RGBA_ASTC_6x5_KHR, "RGBA_ASTC_6x5_KHR"},
    {GL_COMPRESSED_RGBA_ASTC_6x6_KHR, "RGBA_ASTC_6x6_KHR"},
    {GL_COMPRESSED_RGBA_ASTC_8x5_KHR, "RGBA_ASTC_8x5_KHR"},
    {GL_COMPRESSED_RGBA_ASTC_8x6_KHR, "RGBA_ASTC_8x6_KHR"},
    {GL_COMPRESSED_RGBA_ASTC_8x8_KHR, "RGBA_ASTC_8x8_KHR"},
    {GL_COMPRESSED_RGBA_ASTC_10x5_KHR, "RGBA_ASTC_10x5_KHR"},
    {GL_COMPRESSED_RGBA_ASTC_10x6_KHR, "RGBA_ASTC_10x6_KHR"},
    {GL_COMPRESSED_RGBA_ASTC_10x8_KHR, "RGBA_ASTC_10x8_KHR"},
    {GL_COMPRESSED_RGBA_ASTC_10x10_KHR, "RGBA_ASTC_10x10_KHR"},
    {GL_COMPRESSED_RGBA_ASTC_12x10_KHR, "RGBA_ASTC_12x10_KHR"},
    {GL_COMPRESSED_RGBA_ASTC_12x12_KHR, "RGBA_ASTC_12x12_KHR"},
    {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4_KHR, "SRGB8_ALPHA8_ASTC_4x4_KHR"},
    {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_5x4_KHR, "SRGB8_ALPHA8_ASTC_5x4_KHR"},
    {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_5x5_KHR, "SRGB8_ALPHA8_ASTC_5x5_KHR"},
    {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_6x5_KHR, "SRGB8_ALPHA8_ASTC_6x5_KHR"},
    {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_6x6_KHR, "SRGB8_ALPHA8_ASTC_6x6_KHR"},
    {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_8x5_KHR, "SRGB8_ALPHA8_ASTC_8x5_KHR"},
    {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_8x6_KHR, "SRGB8_ALPHA8_ASTC_8x6_KHR"},
    {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_8x8_KHR, "SRGB8_ALPHA8_ASTC_8x8_KHR"},
    {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_10x5_KHR, "SRGB8_ALPHA8_ASTC_10x5_KHR"},
    {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_10x6_KHR, "SRGB8_ALPHA8_ASTC_10x6_KHR"},
    {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_10x8_KHR, "SRGB8_ALPHA8_ASTC_10x8_KHR"},
    {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_10x10_KHR, "SRGB8_ALPHA8_ASTC_10x10_KHR"},
    {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_12x10_KHR, "SRGB8_ALPHA8_ASTC_12x10_KHR"},
    {GL_COMPRESSED_SRGB8_ALPHA8_ASTC_12x12_KHR, "SRGB8_ALPHA8_ASTC_12x12_KHR"},
};
// Adding or removing a row means changing this number as well, otherwise the build stops.
static_assert(sizeof(compressed_format_names) / sizeof(compressed_format_names[0]) == 75,
              "75 compressed formats have a name");

// Taking the table by reference lets the compiler deduce its length, so both tables share the
// function without passing a size.
template <size_t N>
const char* find_name(const format_name (&table)[N], GLenum format)
{
    // A linear search that stops at the first match; if a format were listed twice, the later row
    // would never be seen.
    for (const format_name& entry : table)
        if (entry.format == format)
            return entry.name;
    return nullptr;
}

}  // namespace

// Answers null for a format outside the table, so the caller must test before printing.
// get_format_name is the form that always gives a text.
C_PCHAR get_internal_format_name(UINT32 internal_format)
{
    return find_name(internal_format_names, internal_format);
}

C_PCHAR get_format_name(UINT32 format)
{
    // The sized formats are tried first; the switch below adds the unsized ones, so GL_RGBA8 is
    // found in the table and GL_RGBA in the switch.
    C_PCHAR name = get_internal_format_name(format);
    if (name != nullptr)
        return name;
    switch (format) {
    // In a compatibility context GL reports 1 as the internal format of a level that has no image
    // yet.
    case 1: return "No texture defined yet";
    case GL_RGB: return "GL_RGB";
    case GL_RGBA: return "GL_RGBA";
    case GL_LUMINANCE: return "GL_LUMINANCE";
    case GL_LUMINANCE_ALPHA: return "GL_LUMINANCE_ALPHA";
    default: return "Quorvel don't know this GL format";
    }
}

// Does not answer null: an unknown format is logged with its number and gives a fixed text.
C_PCHAR get_compressed_format_name(UINT32 format)
{
    C_PCHAR name = find_name(compressed_format_names, format);
    if (name != nullptr)
        return name;
    print_gl_error("Quorvel don't know this GL compressed format : 0x%x", format);
    return "unknown format by Quorvel";
}

// --- filters

void set_tex_1d_min_mag(INT32 minification, INT32 magnification)
{
    // Changes the texture now bound to the 1D target of the active unit, as filters belong to the
    // texture and not to the unit. GL accepts mipmap filters for minification only; magnification
    // takes GL_NEAREST or GL_LINEAR.
    qgl::glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MIN_FILTER, minification);
    qgl::glTexParameteri(GL_TEXTURE_1D, GL_TEXTURE_MAG_FILTER, magnification);
}

// The caller must have bound the 2D texture first. A mipmap minification filter needs a complete
// set of levels, otherwise GL treats the texture as incomplete.
void set_tex_2d_min_mag(INT32 minification, INT32 magnification)
{
    qgl::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minification);
    qgl::glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magnification);
}

// Like the other two, it keeps no shadow, so both parameters are sent on each call.
void set_tex_3d_min_mag(INT32 minification, INT32 magnification)
{
    qgl::glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, minification);
    qgl::glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, magnification);
}

// --- image calls

bool profiling_on()
{
    return spy_ranges_on;
}

void tex_image_1d(INT32 level, const void* data)
{
    image_range range("glTexImage1D");
    // The shape is fixed: 32 texels of four bytes, so data must supply 32 * 4 = 128 bytes. The
    // internal format 4 is the old component count, which a compatibility context takes as RGBA.
    qgl::glTexImage1D(GL_TEXTURE_1D, level, 4, 32, 0, GL_RGBA, GL_UNSIGNED_BYTE, data);
}

void tex_image_2d(INT32 level, UINT32 internal_format, INT32 width, INT32 height, UINT32 format, UINT32 type,
                  const void* data)
{
    image_range range("glTexImage2D");
    // Defines the storage of the level anew, replacing what it held. With no unpack buffer bound,
    // null data reserves the storage and leaves its contents undefined.
    qgl::glTexImage2D(GL_TEXTURE_2D, level, (GLint)internal_format, width, height, 0, format, type, data);
}

// Replaces texels of level 0 from its corner at 0, 0. The level must already exist and be at least
// width by height; the storage is kept, so this suits repeated updates.
void tex_sub_image_2d(INT32 width, INT32 height, UINT32 format, UINT32 type, const void* data)
{
    image_range range("glTexSubImage2D");
    qgl::glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, format, type, data);
}

void tex_image_3d(UINT32 internal_format, INT32 width, INT32 height, INT32 depth, UINT32 format, UINT32 type,
                  const void* data)
{
    image_range range("glTexImage3D");
    // Level 0 with no border, so further mipmap levels of a 3D texture have to come from
    // elsewhere.
    qgl::glTexImage3D(GL_TEXTURE_3D, 0, (GLint)internal_format, width, height, depth, 0, format, type, data);
}

// The 3D form of the update: it starts at 0, 0, 0 of level 0, and the block must fit into the
// storage already defined.
void tex_sub_image_3d(INT32 width, INT32 height, INT32 depth, UINT32 format, UINT32 type, const void* data)
{
    image_range range("glTexSubImage3D");
    qgl::glTexSubImage3D(GL_TEXTURE_3D, 0, 0, 0, 0, width, height, depth, format, type, data);
}

void compressed_tex_image_2d(INT32 level, UINT32 internal_format, INT32 width, INT32 height, INT32 byte_size,
                             const void* data)
{
    image_range range("glCompressedTexImage2D");
    // GL raises an error unless byte_size matches the format and dimensions exactly. For DXT1,
    // with 8 bytes per block of 4 by 4, a 64 by 64 level needs 16 * 16 * 8 = 2048 bytes.
    qgl::glCompressedTexImage2D(GL_TEXTURE_2D, level, internal_format, width, height, 0, byte_size, data);
}

void get_compressed_tex_image_2d(void* destination)
{
    image_range range("glGetCompressedTexImage2D");
    // No size is passed, so with no pack buffer bound the destination must have room for the whole
    // compressed level 0. GL raises an error if the bound texture is not compressed.
    qgl::glGetCompressedTexImage(GL_TEXTURE_2D, 0, destination);
}

void get_tex_image_2d(UINT32 format, UINT32 type, void* destination)
{
    image_range range("glTexImage2D");
    // Writes the whole of level 0 without knowing the size of the destination. Rows follow the
    // pack alignment: at GL's default of 4, a row of 5 RGB byte texels takes 16 bytes, not 15.
    qgl::glGetTexImage(GL_TEXTURE_2D, 0, format, type, destination);
}

// Here x and y are the lower left corner in the frame buffer being read; the pixels land at 0, 0
// of level 0. The texture needs storage of at least width by height beforehand.
void copy_tex_sub_image_2d(INT32 x, INT32 y, INT32 width, INT32 height)
{
    image_range range("glCopyTexSubImage2D");
    qgl::glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, x, y, width, height);
}

// Differs from copy_tex_sub_image_2d in that it defines level 0 anew with the given format and
// size, so no earlier storage is needed.
void copy_tex_image_2d(UINT32 internal_format, INT32 x, INT32 y, INT32 width, INT32 height)
{
    image_range range("glCopyTexSubImage2D");
    qgl::glCopyTexImage2D(GL_TEXTURE_2D, 0, internal_format, x, y, width, height, 0);
}

// Copies level 0 between two textures given by name, without binding either and without a frame
// buffer. GL requires compatible formats and a region that fits both textures; the depth of 1
// stands for the single layer of a 2D texture.
void copy_texture_2d(UINT32 source, UINT32 destination, INT32 width, INT32 height)
{
    // Without the entry point the copy is skipped and the destination keeps its old contents.
    // Nothing is returned, so a caller that depends on the copy must check the flag itself.
    if (!b_copy_image_sub_use) {
        debug_break("No glCopyImageSubData() prtesent or allowed, skipping texture copy");
        return;
    }
    image_range range("glCopyImageSubData");
    qgl::glCopyImageSubData(source, GL_TEXTURE_2D, 0, 0, 0, 0, destination, GL_TEXTURE_2D, 0, 0, 0, 0, width, height,
                            1);
}

// The same copy with the sizes first. The overloads differ just in where the signed and unsigned
// arguments stand, so a call with four plain int values is ambiguous and does not compile.
void copy_texture_2d(INT32 width, INT32 height, UINT32 source, UINT32 destination)
{
    copy_texture_2d(source, destination, width, height);
}

void read_pixels(INT32 x, INT32 y, INT32 width, INT32 height, UINT32 format, UINT32 type, void* destination)
{
    image_range range("glReadPixels");
    // Without a pack buffer bound, GL must finish the drawing that affects these pixels before it
    // returns, which can stall the frame. The destination needs room for the rows including their
    // pack alignment.
    qgl::glReadPixels(x, y, width, height, format, type, destination);
}

// Chooses the colour buffer that read_pixels and the two copies from the frame buffer take their
// pixels from, so it has to come before them. The choice stays in force for the bound read frame
// buffer.
void read_buffer(UINT32 buffer)
{
    qgl::glReadBuffer(buffer);
}

// Affects later enable_texture calls. Targets already enabled stay on, and texture_target_enable
// does not consult the flag.
void toggle_texture_allow()
{
    texture_allow = !texture_allow;
    print_switch("Texture_Allow", "%s", texture_allow ? "On." : "Off.");
}

}  // namespace GOL
