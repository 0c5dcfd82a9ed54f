#pragma once
// The image master the image readers' fuzz targets read with: made at the
// first input and kept, the console quiet.
#include "base/print.h"
#include "image/img_master.h"

inline c_img_master* fuzz_img_master()
{
    static c_img_master* master = [] {
        print_to_console = false;
        c_img_master* m = new c_img_master();
        c_img_master::instance = m;
        return m;
    }();
    return master;
}
