// The image settings of the preferences: saving, missing-file reports, the
// image banks and their loader threads, and the image library versions.
// Written on the view thread.
#include "image/image_settings.h"

bool image_save_from_texture = false;
INT32 image_save_from_texture_bind = 0;
UINT32 image_save_format = 0;
FLOAT32 image_save_compression = 0.0f;
bool image_save_compo_in_alpha = false;
bool image_save_tga_grey = false;
o_str image_save_dir("..");
bool image_save_filename_with_date = true;
INT32 image_save_index = 0;

bool verbose_image_missing = true;

image_bank_refresh image_refresh_2d = {false, 0, 0, 1.0f};
image_bank_refresh image_refresh_3d = {false, 0, 0, 1.0f};

o_str gflsdk_version;
o_str gflsdk_libformat;
o_str freeimage_version;

bool img_free_when_on_board = false;
INT32 img_lib_used = 0;
bool img_lib_print_format_trig = false;

image_bank_loader image_loader_2d = {2, 1, 0, 0};
image_bank_loader image_loader_3d = {2, 1, 0, 0};
