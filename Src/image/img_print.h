#pragma once
// Printing an 8-bit image on one page of the default printer or the one a
// print dialog chose, fitted to the page, scaled and placed by the print
// master's settings (passed in). Calling thread (the view thread); blocks
// while a dialog is up and while the job is handed over.
#include "base/types.h"

class c_img_2d;

// Where the image goes on a page of page_width x page_height device pixels:
// fitted keeping its proportions, times the scales, placed by the
// justifications (-1 left or top, 0 centred, 1 right or bottom).
struct img_print_rect {
    INT32 x = 0;
    INT32 y = 0;
    INT32 w = 0;
    INT32 h = 0;
};
img_print_rect img_print_place(INT32 width, INT32 height, FLOAT32 inv_width, FLOAT32 inv_height, INT32 page_width,
                               INT32 page_height, FLOAT32 scale_x, FLOAT32 scale_y, FLOAT32 justify_x,
                               FLOAT32 justify_y);

// mode: 0 default printer, 1 print dialog, 2 print-setup dialog (a dialog
// that offers no printer goes on with the default one). 0 when the page was
// sent, -1 when printing failed or the dialog was cancelled (nothing is
// sent), 769 when the image cannot be printed.
INT32 img_print(c_img_2d* image, INT32 mode, FLOAT32 scale_x, FLOAT32 scale_y, FLOAT32 justify_x,
                FLOAT32 justify_y);
