#pragma once
// The image libraries bound at run time: FreeImage ("libfreeimage.so.3",
// loaded and started once for the process by the image libraries' start-up,
// img_libs_init; in a process that runs no start-up, by the first read,
// write, listing or usability ask) and the GflSDK ("libgfl340", which has no
// build on this system: its start fails, said as bad news, and it stays
// unusable).
// Start-up and shut-down on the view thread; reads and writes on any thread.
#include "base/types.h"

class c_img_2d;

// 0, or -1 when FreeImage cannot be linked ("Could not load FreeImage dll").
// A second call does not link again.
INT32 img_freeimage_init();
// img_freeimage_init, once for the process (the start-up and the first use
// share it).
void img_freeimage_start();
// 0, -1 (unknown type, unusable library, wrap or save refused).
INT32 img_freeimage_write(c_img_2d* image, C_PCHAR path, INT32 type);
void img_freeimage_list_formats();
// True once FreeImage is linked and started (the first ask starts it).
bool img_freeimage_usable();
// The FreeImage save flags for a file type and a compression 0 .. 1; false
// for a type FreeImage is not asked to write.
bool img_freeimage_save_flags(INT32 type, double compression, INT32* format, INT32* flags);

// 0, or -1 when the GflSDK cannot be loaded ("Could not not GFL dll", bad
// news).
INT32 img_gflsdk_init();
INT32 img_gflsdk_write(c_img_2d* image, C_PCHAR path, INT32 type);
void img_gflsdk_list_formats();
INT32 img_gflsdk_exit();
bool img_gflsdk_usable();

// The library that reads and writes: lib_used, except that a chosen library
// that is not usable gives way to the other one (said once for the
// process). The setting keeps its value.
INT32 img_library_in_use();
// Forgets that img_library_in_use said its line (a new state, tests).
void img_library_fallback_forget();
