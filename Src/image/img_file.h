#pragma once
// Image files by extension: the file type of an extension, the readers
// plugged into the image hooks and the start of the image libraries.
// Any thread for reading and writing; start-up on the view thread.
#include "base/types.h"

class c_img_2d;

// 0 tga, 1 png, 2 jpg, 3 tif/tiff, 4 exr, 5 yuv, 6 cpp, 7 dds, 8 qvktc,
// 9 sgi/rgb, 10 anything else (also a null or empty extension).
INT32 img_get_file_type(C_PCHAR extension);
// The extension written for a type ("tga" .. "default"); "default" outside.
C_PCHAR img_file_extension(INT32 type);

// The 2D file reader behind img_read_2d (options: free_when_on_board,
// cpu_keep, premultiply): the given image, a new one, or null (the given
// image destroyed unless its owner keeps it).
c_img_2d* img_file_read_2d(c_img_2d* image, C_PCHAR name, UINT8 free_when_on_board, UINT8 cpu_keep,
                           UINT8 premultiply);

// Starts FreeImage, then the GflSDK, and plugs the 2D file reader; between
// the debug lines "img_libs_init() Begin" and "img_libs_init() Done".
void img_libs_init();
// One listing of the chosen library's formats when lib_print_format_trig is
// set (the flag is cleared).
void image_library_report();
// Says that the picture file `name` is not there, as missing media ("IMG :
// Can't find image : <name>", then the asker of the read in brackets when
// there is one, see img_read_asker; the script line that asked in front
// when a script did, see img_read_place), while verbose_image_missing is on.
void img_say_missing(C_PCHAR name);
