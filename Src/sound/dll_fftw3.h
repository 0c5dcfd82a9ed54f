#pragma once
// FFTW 3, linked with the program: the three functions that the spectra
// call, gathered in one process-wide binder ("libfftw3-3" in its lines).
#include <fftw3.h>

#include "base/dll_linker.h"

class c_dll_fftw3 : public c_dll_linker {
public:
    // Stores (load) or clears the three functions; "Could not found method
    // %s" for a missing one; true when all three are there.
    bool resolve(bool load) override;

    void (*fftw_execute)(const fftw_plan plan) = nullptr;
    void (*fftw_destroy_plan)(fftw_plan plan) = nullptr;
    fftw_plan (*fftw_plan_r2r_1d)(int n, double* in, double* out, fftw_r2r_kind kind, unsigned flags) = nullptr;
};

extern c_dll_fftw3 dll_fftw3;
