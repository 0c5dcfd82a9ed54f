#include "image/img_2d.h"

#include "base/print.h"
#include "gol/gol_texture.h"

img_read_2d_fn img_read_2d_reader = nullptr;

c_img_2d::c_img_2d() = default;

c_img_2d::~c_img_2d() = default;

void c_img_2d::print()
{
    print_good_news("image_bind_2d(%d) : %s", GOL::texture_unit_cur ? GOL::texture_unit_cur->bind_2d : 0,
                    file_name.c_str());
    c_img_base::print();
}

INT32 c_img_2d::set_format_and_alloc(INT32 new_width, INT32 new_height, qvk::PIXEL_FORMAT pixel_format, C_PCHAR tag)
{
    set_header(new_width, new_height, pixel_format);
    INT64 bytes = static_cast<INT64>(stride) * height;
    if (bytes <= 0 || bytes > 0xFFFFFFFFll)
        return -1;
    return alloc_data(static_cast<UINT32>(bytes), pixel_format, tag) == 0 ? 0 : -1;
}

INT32 c_img_2d::set_size_without_data(INT32 new_width, INT32 new_height, qvk::PIXEL_FORMAT pixel_format)
{
    c_img_lock hold(this);
    if (set_header(new_width, new_height, pixel_format)) {
        dealloc_data();
        dealloc_data_compressed();
    }
    stamp();
    no_data = 0;
    return 0;
}

c_img_2d* c_img_2d::create(c_img_2d* image, INT32 new_width, INT32 new_height, qvk::PIXEL_FORMAT pixel_format,
                           C_PCHAR tag)
{
    if (image == nullptr)
        image = new c_img_2d();
    if (image->set_format_and_alloc(new_width, new_height, pixel_format, tag) != 0) {
        delete image;
        return nullptr;
    }
    return image;
}

c_img_2d* img_read_2d(c_img_2d* image, C_PCHAR file_name, UINT8 option_a, UINT8 option_b, UINT8 option_c)
{
    if (img_read_2d_reader == nullptr)
        return nullptr;
    return img_read_2d_reader(image, file_name, option_a, option_b, option_c);
}
