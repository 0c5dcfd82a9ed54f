// GPU upload and read-back of images, and the compressed texture files (the
// own "QVKTC" file and block-compressed DDS files).
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>
#include <cstring>

#include "base/print.h"
#include "files/file.h"
#include "gol/core/gol_settings.h"
#include "gol/core/gol_texture.h"
#include "gol/tex/texture.h"
#include "image/image_settings.h"
#include "image/img_2d.h"
#include "image/img_3d.h"
#include "image/img_master.h"
#include "image/convert/img_rows.h"

namespace {

// write_qvktc and read_qvktc share this size: the tag fills bytes 0 to 4, five little-endian
// numbers fill bytes 8 to 27, and the compressed blocks start at byte 64. Changing it would make
// files already written unreadable.
constexpr UINT32 QVKTC_HEADER_SIZE = 64;
constexpr UINT32 QVKTC_VERSION = 1;

// GL pixel format of an image's depth format; GL_INVALID_VALUE for a
// colour format.
UINT32 gl_format_of_depth(const c_img_base& image)
{
    switch (image.format) {
    case qvk::DEPTH_16:
    case qvk::DEPTH_24:
    case qvk::DEPTH_32: return GL_DEPTH_COMPONENT;
    case qvk::DEPTH_24_STENCIL_8:
    case qvk::DEPTH_32_STENCIL_8: return GL_DEPTH_STENCIL;
    default: return GL_INVALID_VALUE;
    }
}

// GL pixel format of an image's format (the GL layer prints a channel
// count it has no format for).
UINT32 gl_format_of(const c_img_base& image)
{
    // The depth test comes first because the lookup below sees just a channel count and a
    // blue-first flag, which cannot tell a depth image from a colour one.
    const UINT32 depth = gl_format_of_depth(image);
    if (depth != GL_INVALID_VALUE)
        return depth;
    return GOL::get_gl_format_from_channel_nb(image.channel_nb, pixel_format_get(image.format).is_bgr());
}

// Internal format of the texture of an image: its channel count and the
// component type chosen by texture_default_format.
UINT32 internal_format_of(const c_img_base& image)
{
    // A type of 10 is taken as no usable component type and becomes GL_INVALID_VALUE, which the
    // upload methods test before they declare a texture.
    const INT32 type = GOL::get_internal_type_for_upload(pixel_format_get(image.format).gl_type);
    if (type == 10)
        return GL_INVALID_VALUE;
    return GOL::make_internal_format_gl(image.channel_nb, type);
}

bool free_after_upload(const c_img_base& image)
{
    // cpu_keep wins over both the image's own switch and the global one. move_from_gpu sets it, so
    // pixels that were read back survive a later upload.
    return (image.free_when_on_board || img_free_when_on_board) && !image.cpu_keep;
}

C_PCHAR name_or_empty(C_PCHAR name)
{
    return name ? name : "";
}

// Writes the low byte first whatever the byte order of the machine: 0x01020304 is stored as 04 03
// 02 01.
inline void put_le32(UINT8* p, UINT32 v)
{
    p[0] = static_cast<UINT8>(v);
    p[1] = static_cast<UINT8>(v >> 8);
    p[2] = static_cast<UINT8>(v >> 16);
    p[3] = static_cast<UINT8>(v >> 24);
}

inline UINT32 get_le32(const UINT8* p)
{
    // Each byte is widened to UINT32 before its shift. A plain UINT8 would be promoted to a signed
    // int, and a top byte of 0x80 or more shifted by 24 would not fit in it.
    return static_cast<UINT32>(p[0]) | (static_cast<UINT32>(p[1]) << 8) | (static_cast<UINT32>(p[2]) << 16) |
           (static_cast<UINT32>(p[3]) << 24);
}

// Bytes of the file after the current position; -1 when unknown.
INT64 bytes_left(FILE* file)
{
    // Called once the headers are read, so the result is what remains for the pixels: a file of
    // 1088 bytes read up to byte 64 gives 1024. On -1 the callers skip their size check and rely
    // on the count fread returns.
    const long here = std::ftell(file);
    const INT64 size = c_file::get_size(file);
    if (here < 0 || size < 0)
        return -1;
    return size - here;
}

// The header of an image whose pixels are compressed: size and format, no
// CPU pixels.
// Whether sides read from a compressed file make an image header whose
// row of four-byte pixels, in bits, is counted in 32 bits.
bool compressed_sides_fit(INT32 w, INT32 h)
{
    // The product is taken in 64 bits so that it cannot wrap before the comparison. The widest
    // side accepted is 67108863, which gives 2147483616 bits; one pixel more gives 2147483648 and
    // is refused.
    return w > 0 && h > 0 && static_cast<INT64>(w) * 32 <= 0x7FFFFFFF;
}

// Both callers run compressed_sides_fit before this, then allocate the compressed buffer
// themselves. The pixel format given here describes the channels; the block format is kept with
// the compressed data.
void set_compressed_header(c_img_2d& image, INT32 w, INT32 h, qvk::PIXEL_FORMAT pixel_format)
{
    const pixel_format_entry& entry = pixel_format_get(pixel_format);
    image.width = w;
    image.height = h;
    image.format = pixel_format;
    image.channel_type = entry.channel_type;
    image.channel_nb = entry.channel_nb;
    image.bytes_per_pixel = entry.bits_per_pixel / 8;
    image.stride = c_img_base::row_stride(w, pixel_format);
    image.inv_width = w > 0 ? static_cast<FLOAT32>(1.0 / w) : 0.0f;
    image.inv_height = h > 0 ? static_cast<FLOAT32>(1.0 / h) : 0.0f;
    image.reset_upload_state();
}

}  // namespace

// Sends the image to the texture current on the active unit, in one of four ways: storage declared
// without pixels, compressed blocks, a full image, or new pixels in storage that already matches.
// changed is cleared on the paths that sent pixels or blocks, so an error or a bare declaration
// leaves the image due for another try.
void c_img_2d::move_to_gpu(C_PCHAR caller)
{
    // An image whose gpu_upload is not 1 is left alone even when texture_force_reload is set; that
    // switch replaces just the changed test.
    if (gpu_upload != 1 || !(changed == 1 || GOL::texture_force_reload))
        return;
    // The binding number serves the messages alone; 0 stands in when no unit is current.
    const INT32 bind = GOL::texture_unit_cur ? GOL::texture_unit_cur->bind_2d : 0;
    const UINT32 gl_format = gl_format_of(*this);
    if (gl_format == GL_INVALID_VALUE) {
        print_error("%s() BINDING in %6d image %s with invalid format", caller, bind, file_name.c_str());
        return;
    }
    const pixel_format_entry& entry = pixel_format_get(format);
    if (entry.gl_type == GL_INVALID_VALUE) {
        print_debug("%s() BINDING in %d image %s", caller, bind, file_name.c_str());
        print_debug("\twith format %s : Quorvel don't deal with corresponding gl_type for now", entry.name);
        return;
    }
    // Taken before data is looked at and kept until the function returns, so it spans the upload,
    // the read-back of compressed blocks and the release of the pixels.
    c_img_lock hold(this);
    const UINT8* pixels = nullptr;
    // Plain pixels win over compressed blocks when the image has both. If the image is not valid
    // or has no data, pixels stays null and the choice falls to the blocks or to a bare
    // declaration.
    if (is_valid(caller) && data)
        pixels = data;
    c_tex_info_2d* slot = c_tex2d::get_cur();
    if (pixels == nullptr && !(compressed && compressed_data)) {
        const UINT32 internal_format = internal_format_of(*this);
        if (internal_format == GL_INVALID_VALUE) {
            print_error("%s() BINDING in %2d image %s with invalid internal format", caller, bind,
                        file_name.c_str());
            return;
        }
        // Storage is declared again just when a side or the internal format differs, so repeated
        // calls on an image without pixels leave a matching texture as it is.
        if (slot == nullptr || slot->width != width || slot->height != height ||
            slot->internal_format != internal_format) {
            img_range range("tex2d_declare_to_gpu");
            c_tex2d::set_image(width, height, channel_nb, gl_format, nullptr, compress_on_upload != 0, entry.gl_type);
        }
        // changed is left set on purpose of the test at the top: pixels that arrive later still
        // find the image due for upload.
        return;
    }
    if (pixels == nullptr) {
        img_range range("tex2d_move_to_gpu compressed");
        // The blocks bring their own GL format, set when they were read from the file, so
        // internal_format_of is not consulted here and the slot is not compared.
        c_tex2d::compressed_image(width, height, channel_nb, static_cast<UINT32>(compressed_format),
                                  static_cast<INT32>(compressed_size), compressed_levels, compressed_data);
    } else {
        const UINT32 internal_format = internal_format_of(*this);
        if (internal_format == GL_INVALID_VALUE) {
            print_error("%s() BINDING in %2d image %s with invalid internal format", caller, bind,
                        file_name.c_str());
            return;
        }
        if (slot == nullptr || slot->width != width || slot->height != height ||
            slot->internal_format != internal_format) {
            img_range range("tex2d_move_to_gpu image");
            c_tex2d::set_image(width, height, channel_nb, gl_format, pixels, compress_on_upload != 0, entry.gl_type);
        } else {
            img_range range("tex2d_move_to_gpu sub");
            // The storage already fits, so just its contents are replaced. This path returns at
            // once: the CPU pixels are kept whatever free_after_upload would say, and no QVKTC
            // file is written.
            c_tex2d::sub_image(width, height, gl_format, entry.gl_type, pixels, GOL::texture_sub_image_do_mipmap);
            changed = 0;
            return;
        }
    }
    // After a declaration or a compressed upload.
    if (compress_on_upload == 1 && img_compress_write()) {
        // Asking for compression does not guarantee it, so GL is asked what level 0 really holds
        // before anything is read back.
        GLint is_compressed = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED, &is_compressed);
        // The slot is fetched again because the one taken earlier may have been null or have
        // described the texture before this upload.
        c_tex_info_2d* now = c_tex2d::get_cur();
        // 0 means the driver kept the texture uncompressed, or no slot is current; the test below
        // then skips the file.
        const INT32 gl_compressed = (is_compressed == 1 && now) ? static_cast<INT32>(now->internal_format) : 0;
        GLint size = 0;
        // GL raises an error when the compressed size of an uncompressed level is queried, hence
        // the condition.
        if (is_compressed == 1)
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED_IMAGE_SIZE, &size);
        if (gl_compressed > 0 && size > 0) {
            // The image's own compressed buffer receives the blocks for the time of the write and
            // is released afterwards, whether or not the file could be written.
            alloc_data_compressed(static_cast<UINT32>(size), gl_compressed);
            if (compressed_data) {
                {
                    img_range range("glGetCompressedTexImage2D");
                    c_tex2d::get_compressed_image(compressed_data);
                }
                write_qvktc(file_name.c_str(), compressed_data, gl_compressed, size);
            }
            dealloc_data_compressed();
        }
    }
    if (free_after_upload(*this))
        dealloc_data();
    changed = 0;
}

// Copies level 0 of the bound 2D texture into CPU pixels. The image's format decides the channels
// and component type of the transfer, while the texture decides the width and height, so the image
// may change size here.
void c_img_2d::move_from_gpu()
{
    static const C_PCHAR name = "qvklua::n_img::move_from_gpu";
    // Set before the checks, so it stays set even when the read-back fails.
    cpu_keep = 1;
    const INT32 bind = GOL::texture_unit_cur ? GOL::texture_unit_cur->bind_2d : 0;
    // A colour format of no channel count has no transfer format: this
    // line alone says so, without asking the GL layer.
    const bool colour = gl_format_of_depth(*this) == GL_INVALID_VALUE;
    // A colour image with 0 or 5 channels becomes GL_INVALID_VALUE here and stops at the test
    // below, while a depth format passes whatever its channel count.
    const UINT32 gl_format =
        colour && (channel_nb < 1 || channel_nb > 4) ? static_cast<UINT32>(GL_INVALID_VALUE) : gl_format_of(*this);
    if (gl_format == GL_INVALID_VALUE) {
        print_error("%s() BINDING in %6d image %s with invalid format", name, bind, file_name.c_str());
        return;
    }
    const pixel_format_entry& entry = pixel_format_get(format);
    if (entry.gl_type == GL_INVALID_VALUE) {
        print_debug("%s() BINDING in %d image %s", name, bind, file_name.c_str());
        print_debug("\twith format %s : Quorvel don't deal with corresponding gl_type for now", entry.name);
        return;
    }
    // The buffer takes the size of the texture's level 0, which the whole
    // read fills: a texture larger than the image never writes past it.
    GLint level_width = 0, level_height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &level_width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &level_height);
    c_img_lock hold(this);
    // Sides of 0 mean the bound texture has no level 0. The image is then allocated at its own
    // size, but the test that follows reports no data and nothing is read.
    if (level_width > 0 && level_height > 0)
        set_format_and_alloc(level_width, level_height, format, "c_img_2d::move_from_gpu");
    else
        set_format_and_alloc(width, height, format, "c_img_2d::move_from_gpu");
    // This comes after the allocation so that it also catches a buffer that could not be made.
    if (!is_valid(name) || data == nullptr || level_width <= 0 || level_height <= 0) {
        print_error("%s() No data", name);
        return;
    }
    img_range range("glTexImage2D");
    // With this alignment GL starts each row at a multiple of 4 bytes: 5 pixels of 3 bytes use 15
    // bytes and advance by 16. The rows in data must follow the same step, or the picture shears.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glGetTexImage(GL_TEXTURE_2D, 0, gl_format, entry.gl_type, data);
    // The pixels are the texture's own: no new stamp, so nothing uploads
    // them back.
    no_data = 0;
}

// The image must already have its buffer: this method neither allocates nor resizes. x and y place
// the rectangle in the source buffer, not in the image.
void c_img_2d::read_pixels(INT32 x, INT32 y, INT32 read_width, INT32 read_height, UINT32 read_buffer,
                           missing_alpha without_alpha)
{
    if (!is_valid("c_img_2d::read_pixels") || data == nullptr) {
        print_error("%s() no data to read_pixels,", "c_img_2d::read_pixels");
        return;
    }
    // The rectangle must fit the image's buffer.
    if (read_width > width || read_height > height) {
        print_error("%s() %d x %d does not fit the image of %d x %d", "c_img_2d::read_pixels", read_width,
                    read_height, width, height);
        return;
    }
    const UINT32 gl_format = gl_format_of(*this);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    c_tex2d::read_pixels(gl_format, pixel_format_get(format).gl_type, x, y, read_width, read_height, read_buffer,
                         data);
    // A frame buffer that stores no alpha reads back as fully opaque, which says nothing about the
    // picture. The caller's without_alpha then chooses between alpha 1 and an alpha derived from
    // the colours.
    GLint alpha_bits = 0;
    glGetIntegerv(GL_ALPHA_BITS, &alpha_bits);
    if (alpha_bits <= 0) {
        if (without_alpha == missing_alpha::opaque)
            fill_alpha(1.0f);
        else
            fill_alpha_from_rgb(this);
    }
    // These pixels come from a frame buffer and not from the image's own texture, so unlike
    // move_from_gpu the image is stamped as changed.
    stamp();
    no_data = 0;
}

// Sides come from the image, block format and length from the arguments. The suffix is added to
// the whole name, so "a.png" is saved as "a.png.qvktc". Returns 0, or 773 when the file cannot be
// opened, written or closed.
INT32 c_img_2d::write_qvktc(C_PCHAR name, const void* bytes, INT32 gl_format, INT32 length)
{
    o_str path(name_or_empty(name));
    path.add(".");
    path.add("qvktc");
    FILE* file = c_file::fopen_by_name(path.c_str(), "wb");
    if (file == nullptr)
        return 773;
    // Zeroed so that the bytes no field uses, 5 to 7 and 28 to 63, have a fixed value in the file;
    // read_qvktc does not look at them.
    UINT8 header[QVKTC_HEADER_SIZE] = {};
    std::memcpy(header, "QVKTC", 5);
    put_le32(header + 8, QVKTC_VERSION);
    put_le32(header + 12, static_cast<UINT32>(width));
    put_le32(header + 16, static_cast<UINT32>(height));
    put_le32(header + 20, static_cast<UINT32>(gl_format));
    put_le32(header + 24, static_cast<UINT32>(length));
    bool ok = std::fwrite(header, 1, QVKTC_HEADER_SIZE, file) == QVKTC_HEADER_SIZE;
    if (ok && length > 0 && bytes)
        ok = std::fwrite(bytes, 1, static_cast<size_t>(length), file) == static_cast<size_t>(length);
    // The close is part of the write: buffered bytes may reach the disk just then, and a full disk
    // shows up here. It runs after a failed write too, so the handle is not leaked.
    if (c_file::FCLOSE(file) != 0)
        ok = false;
    if (!ok) {
        print_error("%s() could not write %s", "c_img_2d::write_qvktc", path.c_str());
        return 773;
    }
    print_good_news("Compressed Texture saved %s", path.c_str());
    return 0;
}

// Reads from the current position and leaves the file open. Returns 771 when bytes are missing,
// 772 when the contents are not accepted and 0 otherwise. The image is not touched until the
// header has passed its checks.
INT32 c_img_2d::read_qvktc(FILE* file, C_PCHAR name)
{
    print_good_news("Reading compressed image %s", name_or_empty(name));
    UINT8 header[QVKTC_HEADER_SIZE];
    if (file == nullptr || std::fread(header, 1, QVKTC_HEADER_SIZE, file) != QVKTC_HEADER_SIZE) {
        print_error("Error reading compressed image");
        return 771;
    }
    if (std::memcmp(header, "QVKTC", 5) != 0) {
        print_error("Unknown header when reading compressed image %s in %s", name_or_empty(name),
                    "c_img_2d::read_qvktc");
        return 772;
    }
    const UINT32 version = get_le32(header + 8);
    if (version != QVKTC_VERSION) {
        print_error("QVKTC version number %d not supported, only version 1", static_cast<INT32>(version));
        return 772;
    }
    // Read as signed numbers, so a stored value of 0x80000000 or more turns negative and is
    // refused below together with zero.
    const INT32 w = static_cast<INT32>(get_le32(header + 12));
    const INT32 h = static_cast<INT32>(get_le32(header + 16));
    const INT32 gl_format = static_cast<INT32>(get_le32(header + 20));
    const INT32 length = static_cast<INT32>(get_le32(header + 24));
    // The header's numbers must describe what the file holds.
    const INT64 left = bytes_left(file);
    if (w <= 0 || h <= 0 || length <= 0) {
        print_error("%s() %s : header of %d x %d with %d bytes is not an image", "c_img_2d::read_qvktc",
                    name_or_empty(name), w, h, length);
        return 772;
    }
    // Checked before the allocation, so a header announcing more than the file holds does not lead
    // to a large buffer. When the file size is unknown, the fread below finds the shortage.
    if (left >= 0 && length > left) {
        print_error("%s() %s : the header announces %d bytes, the file holds %lld", "c_img_2d::read_qvktc",
                    name_or_empty(name), length, static_cast<long long>(left));
        return 771;
    }
    // The smallest block compression keeps 8 bytes for 4 x 4 pixels.
    const INT64 least = ((static_cast<INT64>(w) + 3) / 4) * ((static_cast<INT64>(h) + 3) / 4) * 8;
    if (length < least || !compressed_sides_fit(w, h)) {
        print_error("%s() %s : %d x %d pixels need at least %lld compressed bytes, the header announces %d",
                    "c_img_2d::read_qvktc", name_or_empty(name), w, h, static_cast<long long>(least), length);
        return 772;
    }
    // RGBA_INT8 is used whatever the block format; the real GL format from the header goes to the
    // allocation on the next line.
    set_compressed_header(*this, w, h, qvk::RGBA_INT8);
    alloc_data_compressed(static_cast<UINT32>(length), gl_format);
    // The header has no level count, so the blocks are taken as level 0 alone.
    compressed_levels = 1;
    if (compressed_data) {
        if (std::fread(compressed_data, 1, static_cast<size_t>(length), file) != static_cast<size_t>(length)) {
            // Half-filled blocks must not stay, because move_to_gpu uploads whatever compressed
            // data it finds.
            dealloc_data_compressed();
            return 771;
        }
    }
    return 0;
}

// Finds the GL block format from the header, adds up the bytes of the mip chain, compares them
// with what the file holds, and then fills the compressed buffer with the whole chain in one read.
// The return codes mean the same as in read_qvktc.
INT32 c_img_2d::read_dds(FILE* file, C_PCHAR name)
{
    C_PCHAR shown = name_or_empty(name);
    // A bad handle is said by the size query itself; a missing file here.
    const INT64 size = file ? c_file::get_size(file) : -1;
    if (file == nullptr)
        print_error("Bad file handle for c_file::get_size()");
    if (size < 124) {
        print_error("DDS : File is too small to be a DDS file : %s", shown);
        return 771;
    }
    std::rewind(file);
    char code[4];
    if (std::fread(code, 1, 4, file) != 4) {
        print_error("DDS : Error reading FOURCC for compressed image %s", shown);
        return 771;
    }
    if (std::memcmp(code, "DDS ", 4) != 0) {
        print_error("DDS : Wrong FOURCC for dds image %s", shown);
        return 771;
    }
    // This header starts after the 4-byte code, so offsets here are 4 less than in the file: the
    // height at header + 8 is at file byte 12, and it comes before the width.
    UINT8 header[124];
    if (std::fread(header, 1, 124, file) != 124) {
        print_error("DDS : Error reading dds header for compressed image %s", shown);
        return 771;
    }
    const UINT32 flags = get_le32(header + 4);
    const INT32 h = static_cast<INT32>(get_le32(header + 8));
    const INT32 w = static_cast<INT32>(get_le32(header + 12));
    INT32 levels = static_cast<INT32>(get_le32(header + 24));
    const UINT8* four_cc = header + 80;
    const UINT32 caps2 = get_le32(header + 108);
    // A cube map stores a chain for each face, while the byte count below covers a single chain.
    if (caps2 & 0x200) {
        print_error("DDS : Cubemap not supported for image %s", shown);
        return 772;
    }
    // The defaults, 4 channels and 16 bytes per 4 x 4 block, suit most of the formats below;
    // by_dxgi changes them where a format differs. ETCA relies on them as they are.
    UINT32 gl_format = 0;
    INT32 channels = 4;
    INT32 block = 16;
    // The code in the header has no terminating zero, so exactly four bytes are compared.
    auto code_is = [&](C_PCHAR c) { return std::memcmp(four_cc, c, 4) == 0; };
    // One table serves both the older four-letter codes and the DX10 extension. It sets gl_format,
    // channels and block together, because the byte count and the image header depend on them
    // agreeing; for a number it does not know it changes nothing and returns false.
    auto by_dxgi = [&](UINT32 dxgi) -> bool {
        switch (dxgi) {
        case 71:
            gl_format = (flags & 1) ? GL_COMPRESSED_RGBA_S3TC_DXT1_EXT : GL_COMPRESSED_RGB_S3TC_DXT1_EXT;
            channels = (flags & 1) ? 4 : 3;
            block = 8;
            return true;
        case 74: gl_format = GL_COMPRESSED_RGBA_S3TC_DXT3_EXT; return true;
        case 77: gl_format = GL_COMPRESSED_RGBA_S3TC_DXT5_EXT; return true;
        case 80:
            gl_format = GL_COMPRESSED_RED_RGTC1;
            channels = 1;
            block = 8;
            return true;
        case 83:
            gl_format = GL_COMPRESSED_RG_RGTC2;
            channels = 2;
            return true;
        case 98: gl_format = GL_COMPRESSED_RGBA_BPTC_UNORM; return true;
        default: return false;
        }
    };
    // DXT2 and DXT4 share the entries of DXT3 and DXT5: their blocks are laid out alike and differ
    // in whether colours are premultiplied by alpha, which is not recorded here.
    if (code_is("DXT1"))
        by_dxgi(71);
    else if (code_is("DXT2") || code_is("DXT3"))
        by_dxgi(74);
    else if (code_is("DXT4") || code_is("DXT5"))
        by_dxgi(77);
    else if (code_is("ATI1") || code_is("BC4U"))
        by_dxgi(80);
    else if (code_is("ATI2") || code_is("BC5U"))
        by_dxgi(83);
    else if (four_cc[0] == 'B' && four_cc[1] == 'C' && four_cc[2] == '7' && four_cc[3] == 0)
        by_dxgi(98);
    else if (code_is("ETCA"))
        gl_format = GL_COMPRESSED_RGBA8_ETC2_EAC;
    else if (code_is("DX10")) {
        // These 20 bytes sit between header and pixels, so reading them also moves the file to the
        // first block: byte 148 instead of 128.
        UINT8 extension[20];
        if (std::fread(extension, 1, 20, file) != 20) {
            print_error("DDS : Error reading dds header for compressed image %s", shown);
            return 771;
        }
        const UINT32 dxgi = get_le32(extension);
        if (!by_dxgi(dxgi)) {
            print_error("DDS : Compression not supported for image %s : DXGI Format is %d ", shown,
                        static_cast<INT32>(dxgi));
            return 772;
        }
    } else {
        // Shown as a number because the code may hold unprintable bytes; its letters appear in
        // reverse, so "RXGB" prints as 0x42475852.
        print_error("DDS : Compression not supported for image %s : fourcc is 0x%08x ", shown, get_le32(four_cc));
        return 772;
    }
    if (!compressed_sides_fit(w, h)) {
        print_error("DDS : Wrong size %d x %d for image %s", w, h, shown);
        return 772;
    }
    // A chain of no level is one level.
    if (levels <= 0)
        levels = 1;
    // Summed in 64 bits. For 8 x 4 pixels with 8-byte blocks and 4 levels, the sizes 8 x 4, 4 x 2,
    // 2 x 1 and 1 x 0 add 16, 8, 8 and 8, which makes 40 bytes.
    INT64 data_bytes = 0;
    INT32 lw = w;
    INT32 lh = h;
    INT32 counted = 0;
    for (INT32 level = 0; level < levels; level++) {
        // Once both sides have been halved to 0 the chain is finished, so a header announcing a
        // huge number of levels costs a few turns and adds no bytes.
        if (lw == 0 && lh == 0)
            break;
        // The shorter side reaches 0 first in an oblong image; it still counts as one pixel, hence
        // one block.
        const INT64 bw = lw > 0 ? lw : 1;
        const INT64 bh = lh > 0 ? lh : 1;
        data_bytes += ((bw + 3) / 4) * ((bh + 3) / 4) * block;
        counted++;
        lw >>= 1;
        lh >>= 1;
    }
    const INT64 left = bytes_left(file);
    if (left >= 0 && data_bytes > left) {
        print_error("DDS : Error reading compressed image data for %s", shown);
        return 771;
    }
    // Indexed by the channel count, which is 1 to 4 by now; entry 0 just fills the place.
    static const qvk::PIXEL_FORMAT by_channels[5] = {qvk::UNKNOWN, qvk::RED_INT8, qvk::RG_INT8, qvk::RGB_INT8,
                                                     qvk::RGBA_INT8};
    set_compressed_header(*this, w, h, by_channels[channels]);
    alloc_data_compressed(static_cast<UINT32>(data_bytes), static_cast<INT32>(gl_format));
    // The levels counted, not those announced, so the upload does not look for levels beyond the
    // data.
    compressed_levels = counted;
    if (compressed_data &&
        std::fread(compressed_data, 1, static_cast<size_t>(data_bytes), file) != static_cast<size_t>(data_bytes)) {
        print_error("DDS : Error reading compressed image data for %s", shown);
        dealloc_data_compressed();
        return 771;
    }
    return 0;
}

// Works like the 2D upload, but has no compressed path and does not look at gpu_upload.
void c_img_3d::move_to_gpu()
{
    static const C_PCHAR caller = "c_bind_img<class c_img_3d>::load_data_and_move_to_gpu";
    if (!(changed == 1 || GOL::texture_force_reload))
        return;
    const INT32 bind = GOL::texture_unit_cur ? GOL::texture_unit_cur->bind_3d : 0;
    const UINT32 gl_format = gl_format_of(*this);
    if (gl_format == GL_INVALID_VALUE) {
        print_error("%s() BINDING in %2d tex3d %s with invalid format", caller, bind, file_name.c_str());
        return;
    }
    const pixel_format_entry& entry = pixel_format_get(format);
    if (entry.gl_type == GL_INVALID_VALUE) {
        print_debug("%s() BINDING in %d image %s", caller, bind, file_name.c_str());
        print_debug("\twith format %s : Quorvel don't deal with corresponding gl_type for now", entry.name);
        return;
    }
    c_img_lock hold(this);
    const UINT32 internal_format = internal_format_of(*this);
    if (internal_format == GL_INVALID_VALUE) {
        print_error("%s() BINDING in %2d tex3d %s with invalid internal format", caller, bind, file_name.c_str());
        return;
    }
    c_tex_info_3d* slot = c_tex3d::get_cur();
    // False when there is no current slot, so the tests below that read slot after same_size do
    // not follow a null pointer.
    const bool same_size = slot && slot->width == width && slot->height == height && slot->depth == depth;
    const UINT8* pixels = (is_valid(caller) && data) ? data : nullptr;
    // Without voxels the storage is declared if it does not match yet, and changed stays set so
    // that voxels arriving later are uploaded.
    if (pixels == nullptr) {
        if (!same_size || slot->internal_format != internal_format)
            c_tex3d::set_image(width, height, depth, channel_nb, gl_format, nullptr, entry.gl_type);
        return;
    }
    if (same_size && slot->internal_format == internal_format)
        c_tex3d::sub_image(width, height, depth, gl_format, entry.gl_type, pixels, GOL::texture_sub_image_do_mipmap);
    else
        c_tex3d::set_image(width, height, depth, channel_nb, gl_format, pixels, entry.gl_type);
    // Reached after a full upload and after a replacement alike, so here the voxels can be
    // released on both paths.
    if (free_after_upload(*this)) {
        dealloc_data();
        // The pooled whole-file reader whose buffer the voxels viewed goes
        // back to its pool, and the volume views nothing.
        if (file_reader != nullptr) {
            if (img_3d_reader_release != nullptr)
                img_3d_reader_release(this);
            // Cleared after the callback, which receives the volume with its reader still
            // attached.
            file_reader = nullptr;
            attach_data(nullptr, 0, false);
        }
    }
    changed = 0;
}
