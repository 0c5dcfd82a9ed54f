#pragma once
// Texture units, texture formats and the GL image calls of the GL layer.
// The layer keeps one record per texture unit (current unit, enabled target,
// bound table slots, coordinate generation, environment mode) so that it can
// skip GL calls that change nothing; it translates between channel counts,
// component types and GL formats, names GL formats for the log, and wraps the
// calls that move texture images in profiling ranges. View thread only, with
// the GL context current. GL enums are passed as 32-bit unsigned values.
#include "base/types.h"

namespace GOL {

// Component type codes of textures and images.
enum : INT32 {
    IT_UINT_8 = 0,               // 8-bit unsigned normalised
    IT_UINT_16 = 1,              // 16-bit unsigned normalised
    IT_FP_16 = 2,                // 16-bit float
    IT_FP_32 = 3,                // 32-bit float
    IT_DEPTH_16 = 4,
    IT_DEPTH_24 = 5,
    IT_DEPTH_32F = 6,            // 32-bit float depth
    IT_DEPTH_24_STENCIL_8 = 7,
    IT_DEPTH_32F_STENCIL_8 = 8,
};

// Texture units the layer keeps records for.
constexpr INT32 TEXTURE_UNIT_RECORD_NB = 16;

// Enabled-target codes of a unit.
enum : INT32 {
    TEXTURE_TARGET_NONE = 0,
    TEXTURE_TARGET_1D = 1,
    TEXTURE_TARGET_2D = 2,
    TEXTURE_TARGET_3D = 3,
    TEXTURE_TARGET_UNDETERMINED = -1,  // after a reset: the next enable sends no disable
};

struct texture_unit_state {
    INT32 bind_2d;   // 2D texture-table slot last bound on this unit
    INT32 bind_3d;   // 3D texture-table slot last bound on this unit
    INT32 enabled;   // enabled target (codes above; the log also names -2)
    INT32 unit;      // the unit's number
    UINT8 gen_s;     // texture-coordinate generation switched on, per coordinate
    UINT8 gen_t;
    UINT8 gen_q;
    UINT8 gen_r;
    INT32 env_mode;  // last GL_TEXTURE_ENV_MODE sent
};

// The records, and the current one (unit 0 at start). At program load the
// slot fields read -128, the target 0, the generation flags and the
// environment mode 0; the numbers are given by texture_units_number().
extern texture_unit_state texture_unit_states[TEXTURE_UNIT_RECORD_NB];
extern texture_unit_state* texture_unit_cur;

// Gives each record its unit number (0 to 15); part of the texture
// capability step of the layer's start.
void texture_units_number();

// glActiveTexture of the unit and the record made current, when the unit
// exists (below texture_sampler_nb_max, and that count at least 2); sent even
// when the unit is already current. Otherwise the error line and no change.
void set_texture_unit(INT32 unit);
// Nothing when the unit is current; otherwise set_texture_unit.
void activate_texture_unit(INT32 unit);
// Dimension 0 to 3 on the current unit: with texture_unit_dim_set, disables
// the enabled target and enables the new one (none for 0). The record takes
// the dimension in every case.
void texture_target_enable(INT32 dimension);
// Texturing of one dimension on the current unit, when its enabled target
// differs and texture_allow is on: with texture_unit_dim_set, glEnable of
// the target and glDisable of the higher ones; the unit's target becomes the
// dimension. The attribute stack records them as restore actions.
void enable_texture_1d();
void enable_texture_2d();
void enable_texture_3d();
// Every unit from the last sampler down to 0 made current and cleared; the
// fixed-function units also get their targets, coordinate generation and
// environment mode reset. Ends with unit 0 current.
void reset_texture_units();
// "tu cur is %d", then units 0 and 1 with their 2D slot and target name.
void print_texture_units();
// The name of an enabled-target code: "0d" "1d" "2d" "3d" "-2" "-1", else "??".
C_PCHAR get_texture_target_name(INT32 enabled);

// Texture-coordinate entry points that the drawing code calls for every
// vertex; they send the coordinate pair to exactly the units that need it.
typedef void (*tex_coord_2f_fn)(FLOAT32 s, FLOAT32 t);
typedef void (*tex_coord_2fv_fn)(const FLOAT32* st);
extern tex_coord_2f_fn tex_coord_2f;
extern tex_coord_2fv_fn tex_coord_2fv;
// The mask of units 0 to 3 that need coordinates: an enabled target and no
// S generation.
INT32 multitexcoord_units_needing();
// Installs the entry points for the units that need coordinates; true when
// any unit does (false: both entry points do nothing).
bool multitexcoord_select();
// Installs glTexCoord2f / glTexCoord2fv alone (unit 0).
void multitexcoord_unit0();

// Formats.
// Channel count of an internal format; 4 with a debug_break line for a
// format it does not know.
INT32 get_channel_nb_from_glenum(UINT32 internal_format);
// GL internal format of a channel count (1 to 4) and a component type code.
// GL_INVALID_VALUE for a bad channel count; the IT_UINT_8 row for an unknown
// type (both with a debug_break line).
UINT32 make_internal_format_gl(INT32 channel_nb, INT32 type);
// GL pixel format of a channel count: GL_RED, GL_RG, GL_RGB/GL_BGR,
// GL_RGBA/GL_BGRA; GL_INVALID_VALUE otherwise.
UINT32 get_gl_format_from_channel_nb(INT32 channel_nb, bool bgr);
// Log name of an internal format ("RGB8 8 8 8"), null when it has none.
C_PCHAR get_internal_format_name(UINT32 internal_format);
// The internal-format name, else a short list, else
// "Quorvel don't know this GL format".
C_PCHAR get_format_name(UINT32 format);
// Log name of a compressed format ("RGBA_S3TC_DXT5_EXT"), else an error line
// and "unknown format by Quorvel".
C_PCHAR get_compressed_format_name(UINT32 format);

// Minification and magnification filters of the bound texture of a dimension.
void set_tex_1d_min_mag(INT32 minification, INT32 magnification);
void set_tex_2d_min_mag(INT32 minification, INT32 magnification);
void set_tex_3d_min_mag(INT32 minification, INT32 magnification);

// GL image calls, each inside a profiling range named after the GL call.
// A 32-texel RGBA row into the bound 1D texture.
void tex_image_1d(INT32 level, const void* data);
void tex_image_2d(INT32 level, UINT32 internal_format, INT32 width, INT32 height, UINT32 format, UINT32 type,
                  const void* data);
void tex_sub_image_2d(INT32 width, INT32 height, UINT32 format, UINT32 type, const void* data);
void tex_image_3d(UINT32 internal_format, INT32 width, INT32 height, INT32 depth, UINT32 format, UINT32 type,
                  const void* data);
void tex_sub_image_3d(INT32 width, INT32 height, INT32 depth, UINT32 format, UINT32 type, const void* data);
void compressed_tex_image_2d(INT32 level, UINT32 internal_format, INT32 width, INT32 height, INT32 byte_size,
                             const void* data);
void get_compressed_tex_image_2d(void* destination);
void get_tex_image_2d(UINT32 format, UINT32 type, void* destination);
void copy_tex_sub_image_2d(INT32 x, INT32 y, INT32 width, INT32 height);
void copy_tex_image_2d(UINT32 internal_format, INT32 x, INT32 y, INT32 width, INT32 height);
// Level 0 of one 2D texture into another; nothing (a debug_break line) while
// b_copy_image_sub_use is off. Both argument orders do the same.
void copy_texture_2d(UINT32 source, UINT32 destination, INT32 width, INT32 height);
void copy_texture_2d(INT32 width, INT32 height, UINT32 source, UINT32 destination);
void read_pixels(INT32 x, INT32 y, INT32 width, INT32 height, UINT32 format, UINT32 type, void* destination);
void read_buffer(UINT32 buffer);

// Colour of the profiling ranges of the image calls, flush and finish.
constexpr UINT32 IMAGE_RANGE_COLOR = 0xFFFF8000;
// True while profiling ranges are active.
bool profiling_on();

// Flips texture_allow with its switch line "Texture_Allow".
void toggle_texture_allow();

}  // namespace GOL
