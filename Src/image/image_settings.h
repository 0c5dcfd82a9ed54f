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

// --- settings of the image master (image/img_master.h) bound to process-wide
// values; each starts at its initial value.
extern bool img_free_when_on_board;     // free CPU pixels once on the GPU
extern INT32 img_lib_used;              // 0 "GflSDK", 1 "FreeImage"
extern bool img_lib_print_format_trig;  // one print of the library's formats

// --- the loader threads of a global image bank and their counters.
struct image_bank_loader {
    INT32 thread_nb;     // loader threads, 1 .. 64
    INT32 thread_sleep;  // sleep of a loader between reads (ms), -1 .. 2000
    INT32 waiting_nb;    // images waiting to be read (filled by the bank)
    INT32 reading_nb;    // images being read (filled by the bank)
};
extern image_bank_loader image_loader_2d;  // "Texture Binds"
extern image_bank_loader image_loader_3d;  // "Texture 3d Binds"
