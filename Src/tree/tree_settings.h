#pragma once
// Settings of the module tree (the starting preferences): the trax sample
// count, the module and layer loading switches and the time-code rate. Each
// variable starts at the value of its preference row.
#include "base/types.h"

// Samples of a trax.
extern INT32 trax_sample_nb;
// Module loading loads every module, not only the used ones.
extern bool module_force_load_all;
// Layers preload their data files.
extern bool preload_data;
// Images per second of the time codes: 0 "24", 1 "25", 2 "30", 3 "50",
// 4 "60", 5 "75", 6 "100".
extern UINT32 timecode_image_per_second;
// Seconds per time-code image, read by the traxs and time codes; set from
// timecode_image_per_second each time the starting preferences are loaded.
extern double timecode_frame_duration;

// The frame duration of a timecode_image_per_second entry; an entry outside
// 0 .. 6 gives the duration of entry 1 (25 images per second).
double timecode_frame_duration_of(UINT32 entry);
