// Texture operations on the bound slot: bind, define, replace pixels, upload
// compressed images, and the texture memory total. View thread only, with the
// GL context current.
#include "gol/tex/texture.h"

#include "base/print.h"
#include "base/spy.h"
#include "gol/core/gl_dispatch.h"
#include "gol/core/gol_error.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_texture.h"

namespace {

// Binds texture slots and fills the bound one for the 2D and 3D tables, keeping the slot's record
// and the memory total in step with GL. A caller binds a slot first: later calls act on the
// texture bound to the target and on get_cur(), which follows the index_cur set by bind_slot. An
// upload through image_level tells the slot's users, specifies storage, may build mipmaps, sets
// filters and swizzle, then records size and bytes. A sub-image upload replaces pixels and leaves
// the record alone. Preferences and capabilities in GOL choose the internal type, compression,
// mipmaps and filters.
constexpr double MIPMAP_FACTOR = 1.333333;

// Opens a labelled profiling range and closes it on every way out of the function. Copying is
// forbidden because a copy would pop a range it never pushed.
struct range_scope {
    explicit range_scope(C_PCHAR label) { PUSH_RANGE_DIRECT(label, GOL::IMAGE_RANGE_COLOR); }
    ~range_scope() { POP_RANGE_DIRECT(); }
    range_scope(const range_scope&) = delete;
    range_scope& operator=(const range_scope&) = delete;
};

// Indexed by internal type. Entry 9 is the TYPE_NONE of a record without an upload, and entry 10
// is what get_internal_type_for_upload returns for an unknown GL type. The bound in
// get_internal_type_name must follow the size of this array.
const C_PCHAR internal_type_names[12] = {"int8",    "int16",   "fp16",    "fp32",
                                         "Depth16", "Depth24", "Depth32", "Depth24_Stencil8",
                                         "Depth32_Stencil8", "None", "Invalid", "Unknown"};

GLint level0_parameter(GLenum target, GLenum name)
{
    // Starts at 0 because GL leaves the variable unwritten when the query fails; callers then see
    // "no format" or "not compressed".
    GLint value = 0;
    qgl::glGetTexLevelParameteriv(target, 0, name, &value);
    return value;
}

// The GL error report and the two lines of a failed mipmap generation.
void mipmap_check(C_PCHAR caller, C_PCHAR after)
{
    if (GOL::check_point(caller)) {
        print_error("%s", after);
        print_error("Try to allow texture_hardware_generate_mipmap and restart Quorvel.");
    }
}

// Makes shaders see a full RGBA value whatever the channel count. The swizzle belongs to the
// texture object, so it is set again after an upload that may have changed the number of channels.
void apply_swizzle(GLenum target, INT32 channels)
{
    if (!GOL::b_swizzle_can)
        return;
    // The row is the channel count. One channel normally uses row 1, grey with alpha 1; with
    // texture_mono_is_alpha it uses row 0, white with the red channel as alpha.
    INT32 row = channels;
    if (channels == 1 && GOL::texture_mono_is_alpha)
        row = 0;
    if (row < 0 || row > 4)
        return;
    qgl::glTexParameteriv(target, GL_TEXTURE_SWIZZLE_RGBA, GOL::swizzle_table[row]);
}

// Anisotropy, then the filters by the dimension's state.
template <class BASE>
void apply_filtering_on(GLenum target, bool mipmapped, void (*min_mag)(INT32, INT32))
{
    if (GOL::texture_filtering_can && GOL::texture_filtering_anisotropic)
        qgl::glTexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, GOL::texture_filtering_anisotropic_value);
    // Without mipmaps the filters stay plain linear. A mipmap minification filter on a texture
    // lacking its smaller levels would make it incomplete, and it could not be sampled properly.
    UINT32 minification = GL_LINEAR;
    UINT32 magnification = GL_LINEAR;
    // A forced filter wins over the preferences. Entries 0 and 1 of the table, GL_NEAREST and
    // GL_LINEAR, need no mipmap levels, so they work whether or not any were built.
    if (BASE::filter_force == 0 || BASE::filter_force == 1) {
        minification = magnification = GOL::filter_table[BASE::filter_force];
    } else if (mipmapped) {
        minification = GOL::filter_from_index(BASE::minification);
        magnification = GOL::filter_from_index(BASE::magnification);
    }
    min_mag(static_cast<INT32>(minification), static_cast<INT32>(magnification));
}

// Records an upload in a slot and moves the memory total.
template <class INFO, class... ARGS>
void record_upload(INFO* slot, INT64 bytes, ARGS... args)
{
    if (slot == nullptr)
        return;
    // Read before set_format replaces it, otherwise the total would never give back the bytes of
    // the previous upload. The bytes go last in the call below, as in each dimension's set_format.
    INT64 previous = slot->byte_size;
    slot->set_format(args..., bytes);
    GOL::texture_memory_move(previous, bytes);
}

}  // namespace

namespace GOL {

// Row by channel count, columns in the order red, green, blue, alpha as the shader reads them. Two
// channels, for instance, read as red, green, 0 and 1.
const INT32 swizzle_table[5][4] = {
    {GL_ONE, GL_ONE, GL_ONE, GL_RED},
    {GL_RED, GL_RED, GL_RED, GL_ONE},
    {GL_RED, GL_GREEN, GL_ZERO, GL_ONE},
    {GL_RED, GL_GREEN, GL_BLUE, GL_ONE},
    {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA},
};

C_PCHAR get_internal_type_name(INT32 type)
{
    if (type < 0 || type > 11)
        return "Unknown";
    return internal_type_names[type];
}

// Bytes of one channel, or of one whole texel for the depth types, as used by the size estimates.
// Depth24 counts as 4 bytes. An unsupported type counts as 1 after its error line, so the caller
// still gets a usable factor.
INT32 get_byte_nb_from_internal_type(INT32 type)
{
    switch (type) {
    case 0: return 1;
    case 1:
    case 2:
    case 4: return 2;
    case 3:
    case 5:
    case 6:
    case 7: return 4;
    case 8: return 8;
    default:
        print_error("Unsupported internal type %s in %s()", get_internal_type_name(type),
                    "GOL::get_byte_nb_from_internal_type");
        return 1;
    }
}

// With a default format of 0 the storage follows the type of the pixels given. Values 1 to 4
// impose one type whatever the data: with 3, GL_UNSIGNED_BYTE pixels are stored as FP_16. Any
// other setting falls back to 8 bits.
INT32 get_internal_type_for_upload(UINT32 gl_type)
{
    switch (texture_default_format) {
    case 0:
        switch (gl_type) {
        case GL_UNSIGNED_BYTE: return IT_UINT_8;
        case GL_UNSIGNED_SHORT: return IT_UINT_16;
        case GL_HALF_FLOAT: return IT_FP_16;
        case GL_FLOAT: return IT_FP_32;
        default: return 10;
        }
    case 1: return IT_UINT_8;
    case 2: return IT_UINT_16;
    case 3: return IT_FP_16;
    case 4: return IT_FP_32;
    default: return IT_UINT_8;
    }
}

// The result tells whether levels were really generated. Callers hand it on to the filter choice,
// which must not select mipmap filters when it is false.
bool generate_mipmap_2d_direct(bool flag)
{
    bool doing = flag && c_tex2d_base::mipmap_generate;
    if (doing)
        qgl::glGenerateMipmap(GL_TEXTURE_2D);
    return doing;
}

bool generate_mipmap_3d_direct(bool flag)
{
    bool doing = flag && c_tex3d_base::mipmap_generate;
    if (doing)
        qgl::glGenerateMipmap(GL_TEXTURE_3D);
    return doing;
}

void set_tex_min_mag_from_prefs()
{
    // The preferences are applied as they are here; the filter_force override and the mipmap test
    // of apply_filtering_on play no part.
    set_tex_1d_min_mag(static_cast<INT32>(filter_from_index(c_tex1d_base::minification)),
                       static_cast<INT32>(filter_from_index(c_tex1d_base::magnification)));
    set_tex_2d_min_mag(static_cast<INT32>(filter_from_index(c_tex2d_base::minification)),
                       static_cast<INT32>(filter_from_index(c_tex2d_base::magnification)));
    set_tex_3d_min_mag(static_cast<INT32>(filter_from_index(c_tex3d_base::minification)),
                       static_cast<INT32>(filter_from_index(c_tex3d_base::magnification)));
}

}  // namespace GOL

// ---------------------------------------------------------------- 2D

namespace {

// The GL name bound; 0 when there is no table.
template <class BASE>
UINT32 bind_slot_on(GLenum target, INT32 index, C_PCHAR caller)
{
    if (BASE::table == nullptr) {
        debug_break("%s() no texture table", caller);
        return 0;
    }
    // An index out of range goes to the spare slot: with a count of 12, both -1 and 40 select slot
    // 12. Storing the result is what makes get_cur return the slot whose texture is bound.
    BASE::index_cur = (index >= 0 && index < BASE::count) ? index : BASE::count;
    auto* slot = &BASE::table[BASE::index_cur];
    // A record has no name after delete_name_gl, or when the table was made without its name
    // array; the name is then generated at this first use.
    if (slot->name == 0) {
        GLuint name = 0;
        qgl::glGenTextures(1, &name);
        slot->set_name_gl(name);
    }
    qgl::glBindTexture(target, slot->name);
    return slot->name;
}

INT32 unit_number()
{
    return GOL::texture_unit_cur ? GOL::texture_unit_cur->unit : 0;
}

}  // namespace

void c_tex2d::bind_slot(INT32 index)
{
    // The unit keeps the index as asked, while index_cur holds the one brought into range.
    if (GOL::texture_unit_cur)
        GOL::texture_unit_cur->bind_2d = index;
    UINT32 name = bind_slot_on<c_tex2d_base>(GL_TEXTURE_2D, index, "c_tex2d::bind_slot");
    if (table != nullptr && GOL::texture_unit_verbose)
        print_verbose("Tex Unit (%d) 2d QVK bind %d\t gl_bind %d)", unit_number(), index, static_cast<INT32>(name));
}

void c_tex2d::apply_filtering(bool mipmapped)
{
    apply_filtering_on<c_tex2d_base>(GL_TEXTURE_2D, mipmapped, GOL::set_tex_2d_min_mag);
}

void c_tex2d::set_image(INT32 width, INT32 height, INT32 channels, UINT32 format, const void* data, bool compress,
                        UINT32 type)
{
    if (width <= 0 || height <= 0)
        return;
    // Mipmaps are asked for only when there are pixels to reduce and no forced filter, since a
    // forced nearest or linear filter never reads the smaller levels.
    bool mipmap = data != nullptr && !force_nearest && !force_linear;
    image_level(GOL::get_internal_type_for_upload(type), channels, width, height, format, type, data, mipmap,
                compress);
}

void c_tex2d::image_level(INT32 internal_type, INT32 channels, INT32 width, INT32 height, UINT32 format,
                          UINT32 type, const void* data, bool generate_mipmap, bool compress)
{
    // The format is resolved before anything else, so an invalid one returns with the texture, its
    // record and its users untouched.
    UINT32 internal_format = GOL::make_internal_format_gl(channels, internal_type);
    if (internal_format == GL_INVALID_VALUE) {
        print_error("Invalid internal format in %s()", "c_tex2d::image_level");
        return;
    }
    if (width < 1 || height < 1)
        return;
    range_scope range("c_tex2d::image_level");
    INT32 slot_index = get_cur_index();
    c_tex_info_2d* slot = get_cur();
    // Users sharing this texture with another API have to let go before the storage is specified
    // again below; afterwards their registration would refer to storage that is gone.
    if (slot)
        slot->notify_users(slot_index);

    bool compressing = GOL::texture_compression && GOL::texture_compression_can && compress;
    if (compressing) {
        // Generic compressed formats leave the actual scheme to the driver. The array is indexed
        // by channel count; a count outside 1 to 4 keeps the uncompressed format.
        static const UINT32 generic[5] = {0, GL_COMPRESSED_ALPHA, GL_COMPRESSED_RG, GL_COMPRESSED_RGB,
                                          GL_COMPRESSED_RGBA};
        if (channels >= 1 && channels <= 4)
            internal_format = generic[channels];
    }
    if (GOL::texture_verbose) {
        GLint before = level0_parameter(GL_TEXTURE_2D, GL_TEXTURE_INTERNAL_FORMAT);
        if (before != 0)
            print_debug("glTexImage2D Before : bind %d\t\tinternal format\t%.64s", slot_index,
                        GOL::get_format_name(static_cast<UINT32>(before)));
    }
    GOL::tex_image_2d(0, internal_format, width, height, format, type, data);
    if (GOL::texture_verbose) {
        GLint after = level0_parameter(GL_TEXTURE_2D, GL_TEXTURE_INTERNAL_FORMAT);
        print_debug("glTexImage2D After : bind %d\t%d x %d\twith internal format\t%.64s", slot_index, width, height,
                    GOL::get_format_name(static_cast<UINT32>(after)));
    }
    // All three are needed: the caller's wish, real pixels to reduce, and the state refreshed from
    // preferences and hardware.
    bool mipmapped = generate_mipmap && data != nullptr && mipmap_generate;
    if (mipmapped) {
        qgl::glGenerateMipmap(GL_TEXTURE_2D);
        mipmap_check("c_tex2d::image_level", "after GOL::generate_mipmap_2d_direct()");
    }
    // Comes after generation, because the preferred filters are used only when the levels exist.
    apply_filtering(mipmapped);
    apply_swizzle(GL_TEXTURE_2D, channels);

    // Computed in double so that large sizes do not overflow 32 bits. The factor approximates 1 +
    // 1/4 + 1/16 and so on, the cost of the smaller levels. A 1024 x 1024 image with 4 channels of
    // one byte gives 4194304 bytes, or 5592403 with mipmaps.
    double texels = static_cast<double>(width) * height * channels * (mipmapped ? MIPMAP_FACTOR : 1.0);
    INT64 bytes = static_cast<INT64>(texels) * GOL::get_byte_nb_from_internal_type(internal_type);
    if (compressing) {
        // A generic format is only a request, so GL is asked what it did. When level 0 is
        // compressed, the driver's real format and size replace the estimate; otherwise the
        // estimate stays.
        if (level0_parameter(GL_TEXTURE_2D, GL_TEXTURE_COMPRESSED) == 1) {
            internal_format = static_cast<UINT32>(level0_parameter(GL_TEXTURE_2D, GL_TEXTURE_INTERNAL_FORMAT));
            bytes = level0_parameter(GL_TEXTURE_2D, GL_TEXTURE_COMPRESSED_IMAGE_SIZE);
            if (GOL::texture_compression_verbose)
                print_good_news("Texture Compression %s : size %d, ratio %.2f", GOL::get_format_name(internal_format),
                                static_cast<INT32>(bytes),
                                bytes > 0 ? static_cast<double>(width) * height * channels / static_cast<double>(bytes)
                                          : 0.0);
        } else {
            print_debug("Texture Compression : could not compress texture");
        }
    }
    // Recorded last, once the final format and byte count are known.
    record_upload(slot, bytes, width, height, internal_format, internal_type);
}

void c_tex2d::sub_image(INT32 width, INT32 height, UINT32 format, UINT32 type, const void* data,
                        bool generate_mipmap)
{
    if (width < 1 || height < 1)
        return;
    range_scope range("c_tex2d::sub_image");
    // Only pixels are replaced, so the bound texture must already have storage large enough for
    // this size. The slot's record and the memory total stay valid and are not changed.
    GOL::tex_sub_image_2d(width, height, format, type, data);
    // Level 0 has new pixels, so the smaller levels are rebuilt from it. When they are not, the
    // filter call below avoids mipmap filters and the outdated levels are not sampled.
    bool mipmapped = GOL::generate_mipmap_2d_direct(generate_mipmap);
    if (mipmapped)
        mipmap_check("c_tex2d::sub_image", "after GOL::generate_mipmap_2d_direct()");
    apply_filtering(mipmapped);
}

// Bytes of one 4 x 4 block. Every format not listed counts as 16, so a format with 8-byte blocks
// has to have a case here.
INT32 c_tex2d::compressed_block_size(UINT32 internal_format)
{
    switch (internal_format) {
    case GL_COMPRESSED_RED_RGTC1:
    case GL_COMPRESSED_RGB_S3TC_DXT1_EXT:
    case GL_COMPRESSED_RGBA_S3TC_DXT1_EXT: return 8;
    default: return 16;
    }
}

// Uploads a single level and nothing more: filters, swizzle, the slot's record and the memory
// total are left to the caller.
void c_tex2d::compressed_image_level(INT32 level, INT32 width, INT32 height, UINT32 internal_format, INT32 size,
                                     const void* data)
{
    if (width < 1 || height < 1)
        return;
    GOL::compressed_tex_image_2d(level, internal_format, width, height, size, data);
}

void c_tex2d::compressed_image(INT32 width, INT32 height, INT32 channels, UINT32 internal_format, INT32 data_size,
                               INT32 level_nb, const void* data)
{
    range_scope range("c_tex2d::compressed_image");
    // Levels are generated only when the data brings just the first one; data with its own chain
    // is uploaded as it stands.
    bool generate = level_nb == 1 && data != nullptr && !force_nearest && !force_linear;
    INT64 block = compressed_block_size(internal_format);
    const UINT8* bytes = static_cast<const UINT8*>(data);
    INT64 offset = 0;
    INT32 w = width;
    INT32 h = height;
    for (INT32 level = 0; level < level_nb; level++) {
        // Both sizes at 0 means the 1 x 1 level has been passed, so a level count larger than the
        // chain stops here.
        if (w == 0 && h == 0)
            break;
        // One side can reach 0 before the other and then counts as 1. An 8 x 2 image goes 8 x 2, 4
        // x 1, 2 x 1, 1 x 1 and then stops.
        INT64 lw = w > 0 ? w : 1;
        INT64 lh = h > 0 ? h : 1;
        // Partial blocks are stored whole, hence the rounding up: 10 x 6 with 16-byte blocks takes
        // 3 x 2 blocks, 96 bytes.
        INT64 level_size = ((lw + 3) / 4) * ((lh + 3) / 4) * block;
        // The levels must lie inside the data given.
        if (bytes != nullptr && offset + level_size > data_size) {
            debug_break("%s() level %d needs %lld bytes past the %d given", "c_tex2d::compressed_image", level,
                        static_cast<long long>(offset + level_size), data_size);
            break;
        }
        // With null data each level is still defined, at its size but without pixels.
        GOL::compressed_tex_image_2d(level, internal_format, static_cast<INT32>(lw), static_cast<INT32>(lh),
                                     static_cast<INT32>(level_size), bytes ? bytes + offset : nullptr);
        // The levels lie one after the other without padding, largest first.
        offset += level_size;
        w >>= 1;
        h >>= 1;
    }
    bool mipmapped = generate && mipmap_generate;
    if (mipmapped) {
        qgl::glGenerateMipmap(GL_TEXTURE_2D);
        mipmap_check("c_tex2d::compressed_image", "after GOL::generate_mipmap_2d_direct()");
    }
    apply_filtering(mipmapped);
    apply_swizzle(GL_TEXTURE_2D, channels);
    // The record takes the size of the data given, enlarged by the mipmap factor only when levels
    // were generated here.
    INT64 recorded = static_cast<INT64>(static_cast<double>(data_size) * (mipmapped ? MIPMAP_FACTOR : 1.0));
    record_upload(get_cur(), recorded, width, height, internal_format, static_cast<INT32>(GOL::IT_UINT_8));
}

void c_tex2d::get_compressed_image(void* destination)
{
    if (destination == nullptr)
        return;
    // GL raises an error when asked for compressed data of an uncompressed texture, so in that
    // case the destination is left unwritten. No size is passed along: the caller must provide
    // room for the whole compressed image.
    if (level0_parameter(GL_TEXTURE_2D, GL_TEXTURE_COMPRESSED) == 1)
        GOL::get_compressed_tex_image_2d(destination);
}

// GL decides whether the bound texture is compressed, but the format comes from the slot's record,
// so bound texture and current slot must correspond. 0 means not compressed, or no table.
UINT32 c_tex2d::compressed_format()
{
    if (level0_parameter(GL_TEXTURE_2D, GL_TEXTURE_COMPRESSED) != 1)
        return 0;
    c_tex_info_2d* slot = get_cur();
    return slot ? slot->internal_format : 0;
}

void c_tex2d::read_pixels(UINT32 format, UINT32 type, INT32 x, INT32 y, INT32 width, INT32 height,
                          UINT32 read_buffer, void* destination)
{
    if (destination == nullptr)
        return;
    if (width <= 0 || height <= 0) {
        print_error("%s negative or null texture size %d x %d", "c_tex2d::read_pixels", width, height);
        return;
    }
    // Depth and stencil reads do not use the colour read buffer, and GL_NONE here means keep the
    // current one. Any other value is selected and stays selected after the call.
    if (read_buffer != GL_NONE && read_buffer != GL_DEPTH_ATTACHMENT && read_buffer != GL_STENCIL_ATTACHMENT)
        GOL::read_buffer(read_buffer);
    // The destination must hold width x height pixels of this format and type; nothing here can
    // check its size.
    GOL::read_pixels(x, y, width, height, format, type, destination);
}

// ---------------------------------------------------------------- 3D

void c_tex3d::bind_slot(INT32 index)
{
    // As in 2D, the unit remembers the index asked, and the shared bind brings it into range for
    // index_cur.
    if (GOL::texture_unit_cur)
        GOL::texture_unit_cur->bind_3d = index;
    UINT32 name = bind_slot_on<c_tex3d_base>(GL_TEXTURE_3D, index, "c_tex3d::bind_slot");
    if (table != nullptr && GOL::texture_unit_verbose)
        print_verbose("Tex Unit (%d) 3d QVK bind %d\t gl_bind %d)", unit_number(), index, static_cast<INT32>(name));
}

void c_tex3d::apply_filtering(bool mipmapped)
{
    apply_filtering_on<c_tex3d_base>(GL_TEXTURE_3D, mipmapped, GOL::set_tex_3d_min_mag);
}

void c_tex3d::set_image(INT32 width, INT32 height, INT32 depth, INT32 channels, UINT32 format, const void* data,
                        UINT32 type)
{
    if (width <= 0 || height <= 0 || depth <= 0)
        return;
    bool mipmap = data != nullptr && !force_nearest && !force_linear;
    image_level(GOL::get_internal_type_for_upload(type), channels, width, height, depth, format, type, data, mipmap);
}

// Follows the 2D path without the compression step, so the recorded bytes are always the computed
// estimate.
void c_tex3d::image_level(INT32 internal_type, INT32 channels, INT32 width, INT32 height, INT32 depth,
                          UINT32 format, UINT32 type, const void* data, bool generate_mipmap)
{
    if (width < 1 || height < 1 || depth < 1)
        return;
    UINT32 internal_format = GOL::make_internal_format_gl(channels, internal_type);
    if (internal_format == GL_INVALID_VALUE) {
        print_error("Invalid internal format in %s()", "c_tex3d::image_level");
        return;
    }
    range_scope range("c_tex3d::image_level");
    INT32 slot_index = get_cur_index();
    c_tex_info_3d* slot = get_cur();
    // Told before tex_image_3d replaces the storage, for the same reason as in 2D.
    if (slot)
        slot->notify_users(slot_index);
    if (GOL::texture_verbose) {
        GLint before = level0_parameter(GL_TEXTURE_3D, GL_TEXTURE_INTERNAL_FORMAT);
        if (before != 0)
            print_debug("glTexImage3D Before : bind %d\t\tinternal format\t%.64s", slot_index,
                        GOL::get_format_name(static_cast<UINT32>(before)));
    }
    GOL::tex_image_3d(internal_format, width, height, depth, format, type, data);
    if (GOL::texture_verbose) {
        GLint after = level0_parameter(GL_TEXTURE_3D, GL_TEXTURE_INTERNAL_FORMAT);
        print_debug("glTexImage3D After : bind %d\t%d x %d x %d\twith internal format\t%.64s", slot_index, width,
                    height, depth, GOL::get_format_name(static_cast<UINT32>(after)));
    }
    // Null data only reserves storage, so there is nothing to build levels from and the filters
    // stay linear unless forced.
    bool mipmapped = GOL::generate_mipmap_3d_direct(generate_mipmap && data != nullptr);
    if (mipmapped)
        mipmap_check("c_tex3d::image_level", "after GOL::generate_mipmap_3d_direct()");
    apply_filtering(mipmapped);
    apply_swizzle(GL_TEXTURE_3D, channels);
    // The leading cast keeps the whole product in double: 2048 x 2048 x 2048 is already 8589934592
    // texels, past the 32-bit range.
    double texels = static_cast<double>(width) * height * depth * channels * (mipmapped ? MIPMAP_FACTOR : 1.0);
    INT64 bytes = static_cast<INT64>(texels) * GOL::get_byte_nb_from_internal_type(internal_type);
    record_upload(slot, bytes, width, height, depth, internal_format, internal_type);
}

void c_tex3d::sub_image(INT32 width, INT32 height, INT32 depth, UINT32 format, UINT32 type, const void* data,
                        bool generate_mipmap)
{
    if (width < 1 || height < 1 || depth < 1)
        return;
    range_scope range("c_tex3d::sub_image");
    // Needs storage already defined by image_level; the record is not touched, since size and
    // format do not change.
    GOL::tex_sub_image_3d(width, height, depth, format, type, data);
    bool mipmapped = GOL::generate_mipmap_3d_direct(generate_mipmap);
    if (mipmapped)
        mipmap_check("c_tex3d::sub_image", "after GOL::generate_mipmap_3d_direct()");
    // Applied even without mipmaps, so that a changed filter preference reaches the texture with
    // its new pixels.
    apply_filtering(mipmapped);
}
