// The module tree's start settings.
#include "tree/tree_settings.h"

INT32 trax_sample_nb = 128;
bool module_force_load_all = false;
bool preload_data = false;
UINT32 timecode_image_per_second = 1;
double timecode_frame_duration = 1.0 / 25.0;

double timecode_frame_duration_of(UINT32 entry)
{
    static const double images_per_second[] = {24, 25, 30, 50, 60, 75, 100};
    constexpr UINT32 count = sizeof images_per_second / sizeof images_per_second[0];
    if (entry >= count)
        entry = 1;
    return 1.0 / images_per_second[entry];
}
