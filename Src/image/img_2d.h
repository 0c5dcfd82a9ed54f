#pragma once
// c_img_2d: the 2D image, and the hook through which the image layer's file
// reader fills one from a file.
#include "image/img_base.h"

class c_img_2d : public c_img_base {
public:
    c_img_2d();
    ~c_img_2d() override;

    // "image_bind_2d(%d) : %s" (the GL layer's current 2D slot, the file
    // name) and the size line.
    void print() override;

    // Sizes the header (when width, height or format differ) and makes sure
    // the CPU block holds stride x height bytes: 0, or -1 when it cannot.
    INT32 set_format_and_alloc(INT32 new_width, INT32 new_height, qvk::PIXEL_FORMAT pixel_format, C_PCHAR tag);
    // Under the image lock: size and format as set_format_and_alloc sets
    // them, the CPU and compressed data freed when they changed; then, in
    // every case, a new stamp and no_data cleared. The image then stands
    // for a texture that lives on the GPU only. 0.
    INT32 set_size_without_data(INT32 new_width, INT32 new_height, qvk::PIXEL_FORMAT pixel_format);
    // A new image (when given none) sized with set_format_and_alloc; null
    // (the image destroyed) when that fails.
    static c_img_2d* create(c_img_2d* image, INT32 new_width, INT32 new_height, qvk::PIXEL_FORMAT pixel_format,
                            C_PCHAR tag);

    void* pixfc = nullptr;
    INT32 pixfc_flags = 0;
};

// The image layer's file reader for 2D images: reads the file into `image`
// (or into a new image when null; the file is skipped when its name and time
// are unchanged) and answers the image, or null when reading failed. The
// three option bytes go to the reader unchanged. Set by the file readers;
// while none is set every read fails.
typedef c_img_2d* (*img_read_2d_fn)(c_img_2d* image, C_PCHAR file_name, UINT8 option_a, UINT8 option_b,
                                    UINT8 option_c);
extern img_read_2d_fn img_read_2d_reader;
// Calls the reader; null when none is set.
c_img_2d* img_read_2d(c_img_2d* image, C_PCHAR file_name, UINT8 option_a = 0, UINT8 option_b = 0,
                      UINT8 option_c = 0);
