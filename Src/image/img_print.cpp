// img_print: an 8-bit image converted to a 24-bit blue-green-red bitmap and
// sent as one page to the default printer, or the one a print dialog gave,
// through the platform's printing layer. Calling thread; the image is not locked (the caller keeps it still).
#include "image/img_print.h"

#include "base/mem.h"
#include "base/print.h"
#include "image/convert/img_conv_request.h"
#include "image/img_2d.h"
#include "platform/print_dialog.h"
#include "platform/printer.h"

// Turns an image into one printed page: the image is checked, a printer is settled on, the pixels
// are converted into a temporary buffer, and the buffer is sent with its place on the page. The
// checks come before any dialog, so an image that cannot be printed never makes one appear. The
// printer has to be known before the placement, because the page size comes from its target. The
// placement is plain arithmetic on its arguments and touches neither image nor printer.
img_print_rect img_print_place(INT32 width, INT32 height, FLOAT32 inv_width, FLOAT32 inv_height, INT32 page_width,
                               INT32 page_height, FLOAT32 scale_x, FLOAT32 scale_y, FLOAT32 justify_x,
                               FLOAT32 justify_y)
{
    const FLOAT32 fx = static_cast<FLOAT32>(page_width) * inv_width;
    const FLOAT32 fy = static_cast<FLOAT32>(page_height) * inv_height;
    // The smaller factor makes both sides fit. With inverses of 1/width and 1/height, a 2000 x
    // 1000 image on a 1000 x 1000 page gives 0.5 and 1.0, so 0.5 is used and the result is 1000 x
    // 500 at scale 1.
    const FLOAT32 f = fx < fy ? fx : fy;
    const FLOAT32 w = static_cast<FLOAT32>(width) * scale_x * f;
    const FLOAT32 h = static_cast<FLOAT32>(height) * scale_y * f;
    img_print_rect r;
    // Half the free margin is cut to a whole pixel before it is multiplied by 0 to 2. A margin of
    // 5 therefore gives offsets 0, 2 and 4 for justifications -1, 0 and 1.
    r.x = static_cast<INT32>(static_cast<double>(static_cast<INT32>((page_width - w) * 0.5f)) * (justify_x + 1.0));
    r.y = static_cast<INT32>(static_cast<double>(static_cast<INT32>((page_height - h) * 0.5f)) * (justify_y + 1.0));
    r.w = static_cast<INT32>(w);
    r.h = static_cast<INT32>(h);
    return r;
}

INT32 img_print(c_img_2d* image, INT32 mode, FLOAT32 scale_x, FLOAT32 scale_y, FLOAT32 justify_x, FLOAT32 justify_y)
{
    static const C_PCHAR fn = "img_print";
    if (image == nullptr) {
        print_error("%s() img NULL pointer passed,", fn);
        return 769;
    }
    const UINT64 expected = img_bytes(image->stride, image->height);
    if (image->data_size != 0 && image->data_size < expected)
        debug_break("%s() Houston we got a problem : image data_size %u smaller than what it is supposed to be %llu", fn,
                    image->data_size, static_cast<unsigned long long>(expected));
    if (image->data == nullptr || image->data_size == 0 || image->data_size < expected) {
        print_error("%s() data invalid", fn);
        return 769;
    }
    const pixel_format_entry& entry = pixel_format_get(image->format);
    if (!entry.has_channel_map() || entry.channel_type != PIXEL_TYPE::UINT_8) {
        image->report_format(fn);
        return 769;
    }
    if (image->channel_type != PIXEL_TYPE::UINT_8) {
        print_error("%s() no data uint8.", fn);
        return 769;
    }
    // The printer: the one the dialog gave, else the default one.
    printer_target target;
    bool chosen = false;
    if (mode == 1 || mode == 2) {
        const print_dialog_answer answer =
            print_dialog_run(mode == 2 ? print_dialog_form::setup : print_dialog_form::print, target);
        if (answer == print_dialog_answer::cancel)
            return -1;
        // An answer that is neither cancel nor ok leaves this false, and the default printer is
        // looked up below.
        chosen = answer == print_dialog_answer::ok;
    }
    if (!chosen && !printer_default(target)) {
        print_error("%s() : No Default Printer Found", fn);
        return -1;
    }
    qvk::PIXEL_FORMAT described = qvk::UNKNOWN;
    // The source is described with red and blue exchanged, so converting it to RGB_INT8 leaves
    // blue first in memory. RGB bytes 10, 20, 30 are read as blue 10, green 20, red 30 and stored
    // as 30, 20, 10.
    switch (image->format) {
    case qvk::RED_INT8: described = qvk::RED_INT8; break;
    case qvk::RGB_INT8: described = qvk::BGR_INT8; break;
    case qvk::BGR_INT8: described = qvk::RGB_INT8; break;
    case qvk::RGBA_INT8: described = qvk::BGRA_INT8; break;
    case qvk::BGRA_INT8: described = qvk::RGBA_INT8; break;
    default:
        print_error("%s() don't know how to convert to BGR", fn);
        return -1;
    }
    const INT32 row_bytes = c_img_base::row_stride(image->width, qvk::RGB_INT8);
    const UINT64 size = static_cast<UINT64>(row_bytes) * static_cast<UINT64>(image->height);
    UINT8* bits = static_cast<UINT8*>(mem::malloc(size, fn));
    if (bits == nullptr)
        return -1;
    bool converted = false;
    {
        // The view only lies over bits and ends with this block, before the buffer is printed and
        // freed.
        c_img_2d view;
        view.init_from_mem(image->width, image->height, qvk::RGB_INT8, bits);
        st_img_conv request(image->width, image->height, false);
        converted = view.copy_from_src(image->data, image->stride, described, request, "Print converted to BGR");
    }
    // Stays -1 unless both the conversion and the sending succeed; the buffer is freed either way.
    INT32 result = -1;
    if (converted) {
        const img_print_rect r = img_print_place(image->width, image->height, image->inv_width, image->inv_height,
                                                 target.page_width, target.page_height, scale_x, scale_y,
                                                 justify_x, justify_y);
        if (printer_send_page(target, "Quorvel", bits, image->width, image->height, r.x, r.y, r.w, r.h))
            result = 0;
    }
    mem::free(bits, fn);
    return result;
}
