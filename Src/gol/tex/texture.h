#pragma once
// The texture objects: operations on the texture tables (gol/tex/tex_names.h)
// for the texture bound to the current texture unit. Bind a slot, define a
// slot's level-0 image (with optional hardware mipmaps and driver-side
// compression), replace its pixels, upload a block-compressed image with its
// mip chain, read pixels back and query compressed images. Every definition
// or replacement applies the texture parameters the GL preferences ask for
// (filters, anisotropy, swizzle) and keeps the slot record and the texture
// memory total up to date. View thread only, with the GL context current.
#include "base/types.h"
#include "gol/tex/tex_names.h"
#include "object/obj.h"

namespace GOL {

// Bytes per component of an internal type: 0 -> 1; 1, 2, 4 -> 2;
// 3, 5, 6, 7 -> 4; 8 -> 8; another code prints its line and gives 1.
INT32 get_byte_nb_from_internal_type(INT32 type);
// Name of an internal type: "int8", "int16", "fp16", "fp32", "Depth16",
// "Depth24", "Depth32", "Depth24_Stencil8", "Depth32_Stencil8", "None",
// "Invalid", "Unknown"; "Unknown" outside 0..11.
C_PCHAR get_internal_type_name(INT32 type);
// Component type chosen by texture_default_format for a GL data type: 0
// follows the type (UNSIGNED_BYTE 0, UNSIGNED_SHORT 1, HALF_FLOAT 2, FLOAT 3,
// any other 10); 1..4 force 0..3; any other value gives 0.
INT32 get_internal_type_for_upload(UINT32 gl_type);

// glGenerateMipmap of the dimension when `flag` and the dimension's mipmap
// generation are both on; answers that conjunction.
bool generate_mipmap_2d_direct(bool flag);
bool generate_mipmap_3d_direct(bool flag);
// GL_TEXTURE_MIN_FILTER / GL_TEXTURE_MAG_FILTER of the bound 1D, 2D and 3D
// textures from each dimension's minification and magnification preferences.
void set_tex_min_mag_from_prefs();

// The swizzle rows, by channel count (row 0: one channel as alpha).
extern const INT32 swizzle_table[5][4];

}  // namespace GOL

class c_tex1d : public c_tex1d_base, public c_obj {
public:
    ~c_tex1d() override = default;
};

class c_tex2d : public c_tex2d_base, public c_obj {
public:
    ~c_tex2d() override = default;

    // Records the asked index as the unit's 2D bind index, makes the slot
    // current (the spare slot for an index out of range), generates a name
    // for a slot without one, binds it.
    static void bind_slot(INT32 index);
    // Defines the level-0 image from memory (nothing for a size not above 0):
    // mipmaps only with data and neither force preference on.
    static void set_image(INT32 width, INT32 height, INT32 channels, UINT32 format, const void* data, bool compress,
                          UINT32 type);
    // glTexImage2D of level 0 with parameters and bookkeeping; users of the
    // current slot are told first.
    static void image_level(INT32 internal_type, INT32 channels, INT32 width, INT32 height, UINT32 format,
                            UINT32 type, const void* data, bool generate_mipmap, bool compress);
    // glTexSubImage2D of the whole level 0, mipmaps, filters; the record and
    // the memory total stay.
    static void sub_image(INT32 width, INT32 height, UINT32 format, UINT32 type, const void* data,
                          bool generate_mipmap);
    // A block-compressed image and the levels packed behind it.
    static void compressed_image(INT32 width, INT32 height, INT32 channels, UINT32 internal_format,
                                 INT32 data_size, INT32 level_nb, const void* data);
    // One glCompressedTexImage2D when width and height are at least 1.
    static void compressed_image_level(INT32 level, INT32 width, INT32 height, UINT32 internal_format, INT32 size,
                                       const void* data);
    // Level 0 of the bound texture into destination, when it is compressed.
    static void get_compressed_image(void* destination);
    // The current slot's internal format when level 0 is compressed, else 0.
    static UINT32 compressed_format();
    // A rectangle of the current read frame buffer.
    static void read_pixels(UINT32 format, UINT32 type, INT32 x, INT32 y, INT32 width, INT32 height,
                            UINT32 read_buffer, void* destination);
    // Anisotropy and the min/mag filters of the bound 2D texture.
    static void apply_filtering(bool mipmapped);
    // Bytes of one 4x4 block: 8 for RGTC1 red and the DXT1 formats, else 16.
    static INT32 compressed_block_size(UINT32 internal_format);
};

class c_tex3d : public c_tex3d_base, public c_obj {
public:
    ~c_tex3d() override = default;

    static void bind_slot(INT32 index);
    static void set_image(INT32 width, INT32 height, INT32 depth, INT32 channels, UINT32 format, const void* data,
                          UINT32 type);
    static void image_level(INT32 internal_type, INT32 channels, INT32 width, INT32 height, INT32 depth,
                            UINT32 format, UINT32 type, const void* data, bool generate_mipmap);
    static void sub_image(INT32 width, INT32 height, INT32 depth, UINT32 format, UINT32 type, const void* data,
                          bool generate_mipmap);
    static void apply_filtering(bool mipmapped);
};
