#include "image/img_3d.h"

#include "base/print.h"
#include "gol/gol_texture.h"

img_read_3d_fn img_read_3d_reader = nullptr;

c_img_3d::c_img_3d() = default;

c_img_3d::~c_img_3d() = default;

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
    if (set_header(new_width, new_height, pixel_format) || changed_depth) {
        depth = new_depth;
        inv_depth = new_depth > 0 ? static_cast<FLOAT32>(1.0 / new_depth) : 0.0f;
        reset_upload_state();
    }
    INT64 bytes = static_cast<INT64>(stride) * height * depth;
    if (bytes <= 0 || bytes > 0xFFFFFFFFll)
        return -1;
    return alloc_data(static_cast<UINT32>(bytes), pixel_format, tag) == 0 ? 0 : -1;
}

c_img_3d* img_read_3d(c_img_3d* image, C_PCHAR file_name, UINT8 option_a, UINT8 option_b)
{
    if (img_read_3d_reader == nullptr)
        return nullptr;
    return img_read_3d_reader(image, file_name, option_a, option_b);
}
