// The FFTW binder.
#include "sound/dll_fftw3.h"

#include "base/print.h"

// Gives the program's linked FFTW functions the same load and clear interface as a library bound
// at run time.
c_dll_fftw3 dll_fftw3;

bool c_dll_fftw3::resolve(bool load)
{
    // The leading :: is needed: inside the class the bare name means the member, which would then
    // be assigned its own address.
    fftw_execute = load ? &::fftw_execute : nullptr;
    fftw_destroy_plan = load ? &::fftw_destroy_plan : nullptr;
    fftw_plan_r2r_1d = load ? &::fftw_plan_r2r_1d : nullptr;
    if (!load) {
        print_good_news("DLL %.64s Removed %d link(s) of %d", "libfftw3-3", 3, 3);
        return true;
    }
    const C_PCHAR names[3] = {"fftw_execute", "fftw_destroy_plan", "fftw_plan_r2r_1d"};
    const bool present[3] = {fftw_execute != nullptr, fftw_destroy_plan != nullptr, fftw_plan_r2r_1d != nullptr};
    INT32 found = 0;
    for (INT32 k = 0; k < 3; k++) {
        if (present[k])
            found++;
        else
            print_error("Could not found method %s", names[k]);
    }
    print_good_news("DLL %.64s Found %d link(s) of %d", "libfftw3-3", found, 3);
    return found == 3;
}
