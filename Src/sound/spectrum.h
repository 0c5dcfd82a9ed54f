#pragma once
// c_spectrum: the magnitude spectrum of one captured channel. The caller
// writes fft_in (N samples, of which the transform reads the first N / 2),
// sets decay and calls compute; spectrum then holds bins 0 to N / 4 (with
// M = N / 2 the transform length, bin k stands for k x rate / M), raw, in
// decibels, or normalised against a per-bin calibration range the spectrum
// learns while calibration is on. The arrays have N / 2 + 1 entries; those
// above N / 4 are never written by a computation. View thread only; FFTW
// must be bound (the sound master binds it) before the first init.
#include <fftw3.h>

#include "base/types.h"

class c_spectrum {
public:
    explicit c_spectrum(INT32 n);
    virtual ~c_spectrum();
    c_spectrum(const c_spectrum&) = delete;
    c_spectrum& operator=(const c_spectrum&) = delete;

    // Frees what the object holds, then allocates the arrays of N (zeroed)
    // and makes a patient real-to-halfcomplex plan of N / 2. A failed
    // allocation or plan is reported once and leaves the spectrum unusable
    // (compute does nothing).
    void init(INT32 n);
    // Runs the plan and rewrites bins 0 to N / 4 of spectrum.
    void compute(bool raw, bool log);
    // Switching on clears the learned range; a change prints the
    // "FFT Calibration" switch line. Nothing when unchanged.
    void set_calibration(bool on);
    // cal_factor from cal_min and cal_max after a load: 1 / (max - min), 0
    // for an equal pair; equal pairs among the bins a computation writes are
    // reported with the file's name.
    void calibrate_generate_factor(C_PCHAR fname);
    // The arrays and the plan exist.
    bool usable() const { return plan != nullptr; }
    // Bins a computation writes: N / 4 + 1.
    INT32 bins_computed() const { return size / 4 + 1; }

    UINT8 calibration_on = 0;
    FLOAT32 decay = 0;
    FLOAT32* spectrum = nullptr;
    FLOAT32* cal_min = nullptr;
    FLOAT32* cal_max = nullptr;
    FLOAT32* cal_factor = nullptr;
    INT32 size = 0;
    INT32 bin_capacity = 0;
    fftw_plan plan = nullptr;
    double* fft_in = nullptr;
    double* fft_out = nullptr;

private:
    void release();
};
