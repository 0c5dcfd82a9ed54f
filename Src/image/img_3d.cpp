// The 3D image (voxels): storage, its reader's buffer and its release.
// Any thread owning the image.
#include "image/img_3d.h"

#include <cstring>

#include "base/print.h"
#include "gol/core/gol_texture.h"
#include "image/img_cur.h"

img_read_3d_fn img_read_3d_reader = nullptr;
c_img_3d* img3d_lua_cur = nullptr;
void (*img_3d_reader_release)(c_img_3d* image) = nullptr;

c_img_3d::c_img_3d() = default;

c_img_3d::~c_img_3d()
{
    // Viewed voxels may lie in the reader's buffer: forgotten first.
    if (!data_owned)
        dealloc_data();
    if (img_3d_reader_release)
        img_3d_reader_release(this);
    if (img3d_lua_cur == this)
        img3d_lua_cur = nullptr;
}

void c_img_3d::print()
{
    print_good_news("image_bind_3d(%d) : %s", GOL::texture_unit_cur ? GOL::texture_unit_cur->bind_3d : 0,
                    file_name.c_str());
    print_good_news("\t%ldx%ldx%ld, %ld Channels, %ld BytePerPixel.", static_cast<long>(width),
                    static_cast<long>(height), static_cast<long>(depth), static_cast<long>(channel_nb),
                    static_cast<long>(bytes_per_pixel));
}

INT32 c_img_3d::set_format_and_alloc(INT32 new_width, INT32 new_height, INT32 new_depth,
                                     qvk::PIXEL_FORMAT pixel_format, C_PCHAR tag)
{
    bool changed_depth = new_depth != depth;
    const bool changed = set_header(new_width, new_height, pixel_format) || changed_depth;
    if (changed) {
        depth = new_depth;
        inv_depth = new_depth > 0 ? static_cast<FLOAT32>(1.0 / new_depth) : 0.0f;
        reset_upload_state();
    }
    // Stride times height fits in 64 bits, times the depth may not.
    // Checked before anything is allocated: one line for a size past what
    // an image holds.
    INT64 bytes = 0;
    const bool overflow = __builtin_mul_overflow(static_cast<INT64>(stride) * height, static_cast<INT64>(depth), &bytes);
    const bool laid_out = pixel_format_get(pixel_format).bits_per_pixel > 0;
    if (overflow || bytes > 0xFFFFFFFFll || (laid_out && stride == 0 && new_width > 0 && new_height > 0))
        print_error("%s() %d x %d x %d voxels of %s: more bytes than an image holds, not allocated",
                    tag ? tag : "c_img_3d::set_format_and_alloc", new_width, new_height, new_depth,
                    pixel_format_get(pixel_format).name);
    if (!overflow && bytes > 0 && bytes <= 0xFFFFFFFFll && alloc_data(static_cast<UINT32>(bytes), pixel_format, tag) == 0) {
        // A new size or format is a new volume: it starts cleared.
        if (changed)
            std::memset(data, 0, data_size);
        return 0;
    }
    // Refused: no pixels; as the 2D form, a format without a layout keeps
    // the size asked, and otherwise a refused volume is no volume (no size).
    dealloc_data();
    if (laid_out) {
        set_header(0, 0, pixel_format);
        depth = 0;
        inv_depth = 0;
    }
    no_data = 1;
    return -1;
}

void c_img_3d::init_from_mem(INT32 new_width, INT32 new_height, INT32 new_depth, void* memory, UINT32 size)
{
    width = new_width;
    height = new_height;
    depth = new_depth;
    format = qvk::RED_INT8;
    channel_nb = 1;
    bytes_per_pixel = 1;
    channel_type = PIXEL_TYPE::UINT_8;
    stride = (new_width + 3) & ~3;
    inv_width = new_width > 0 ? static_cast<FLOAT32>(1.0 / new_width) : 0.0f;
    inv_height = new_height > 0 ? static_cast<FLOAT32>(1.0 / new_height) : 0.0f;
    inv_depth = new_depth > 0 ? static_cast<FLOAT32>(1.0 / new_depth) : 0.0f;
    reset_upload_state();
    const UINT32 expected = static_cast<UINT32>(stride) * static_cast<UINT32>(new_height > 0 ? new_height : 0) *
                            static_cast<UINT32>(new_depth > 0 ? new_depth : 0);
    if (memory) {
        UINT32 bytes = size;
        if (bytes == 0)
            bytes = static_cast<UINT32>(new_width) * static_cast<UINT32>(new_height) * static_cast<UINT32>(new_depth);
        attach_data(memory, bytes, false);
    } else if (data_size != 0 && data_size < expected) {
        debug_break("%s() Houston we got a problem : image data_size %u smaller than what it is supposed to be %u",
                    "c_img_3d::init_from_mem", data_size, expected);
    }
}

c_img_3d* img_read_3d(c_img_3d* image, C_PCHAR file_name, UINT8 option_a, UINT8 option_b)
{
    if (img_read_3d_reader == nullptr) {
        // Nothing reads: the read fails, and an image given stays the caller's.
        if (image)
            image->no_data = 1;
        return image;
    }
    return img_read_3d_reader(image, file_name, option_a, option_b);
}
