#pragma once
// Volume files (raw cubes, DirectDraw-surface volumes, VTK structured
// points, PVM) read into 3D images, and the reader plugged behind
// img_read_3d. The c_img_3d members that read and write them are declared
// in image/img_3d.h.
#include "base/types.h"

class c_img_3d;

// The volume reader behind img_read_3d (options: free_when_on_board,
// cpu_keep): the given image, a new one, or null.
c_img_3d* img_file_read_3d(c_img_3d* image, C_PCHAR name, UINT8 free_when_on_board, UINT8 cpu_keep);

// Plugs img_read_3d_reader and the release of an image's file reader. At
// start, before the banks read volumes.
void volume_files_plug();
