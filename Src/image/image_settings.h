#pragma once
// Settings of the images that the user edits through the preferences: how
// snapshots and images are saved, the report of missing image files, the
// refresh of the global 2D and 3D image banks, and the version texts of the
// optional image libraries (written when each is bound). Each variable starts
// at the start value of its preference row. View thread only.
#include "base/o_str.h"
#include "base/types.h"

// --- saving images and snapshots
extern bool image_save_from_texture;        // save a 2D bank slot instead of the frame
extern INT32 image_save_from_texture_bind;  // that slot
// 0 "tga", 1 "png", 2 "jpg", 3 "tif", 4 "exr", 5 "yuv", 6 "cpp".
extern UINT32 image_save_format;
extern FLOAT32 image_save_compression;  // 0 least .. 1 most
extern bool image_save_compo_in_alpha;
extern bool image_save_tga_grey;
extern o_str image_save_dir;  // folder of the numbered snapshots
extern bool image_save_filename_with_date;
extern INT32 image_save_index;  // last number used, 0 .. 999999

// --- reports
extern bool verbose_image_missing;

// --- refresh of a global image bank: while `refresh` is on, the slots
// start .. stop are read again from their files `freq` times a second.
struct image_bank_refresh {
    bool refresh;
    INT32 start;
    INT32 stop;
    FLOAT32 freq;
};
extern image_bank_refresh image_refresh_2d;  // "Texture Binds"
extern image_bank_refresh image_refresh_3d;  // "Texture 3d Binds"

// --- versions of the optional image libraries (empty while not bound)
extern o_str gflsdk_version;
extern o_str gflsdk_libformat;
extern o_str freeimage_version;
