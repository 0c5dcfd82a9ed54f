// The spectrum of one channel: FFTW's real-to-halfcomplex transform, the
// magnitudes, decibels and the learned calibration range.
#include "sound/spectrum.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "base/print.h"
#include "sound/dll_fftw3.h"

namespace {

// Gives n zeroed elements, or null when n is not positive or memory runs out. It does not throw,
// so init can test its arrays together.
template <class T>
T* zeroed(INT32 n)
{
    if (n <= 0)
        return nullptr;
    return new (std::nothrow) T[static_cast<size_t>(n)]();
}

}  // namespace

c_spectrum::c_spectrum(INT32 n)
{
    init(n);
}

c_spectrum::~c_spectrum()
{
    size = 0;
    release();
}

void c_spectrum::release()
{
    // The plan goes before the arrays because it was made for their addresses, and replacing
    // either array needs a new plan. Nulling the pointers lets release run again, which init
    // relies on.
    if (plan && dll_fftw3.fftw_destroy_plan)
        dll_fftw3.fftw_destroy_plan(plan);
    plan = nullptr;
    for (FLOAT32** a : {&spectrum, &cal_min, &cal_max, &cal_factor}) {
        delete[] *a;
        *a = nullptr;
    }
    delete[] fft_in;
    delete[] fft_out;
    fft_in = nullptr;
    fft_out = nullptr;
}

void c_spectrum::init(INT32 n)
{
    release();
    size = n;
    bin_capacity = n / 2 + 1;
    spectrum = zeroed<FLOAT32>(bin_capacity);
    cal_min = zeroed<FLOAT32>(bin_capacity);
    cal_max = zeroed<FLOAT32>(bin_capacity);
    cal_factor = zeroed<FLOAT32>(bin_capacity);
    fft_in = zeroed<double>(n);
    fft_out = zeroed<double>(n);
    // n / 2 < 1 also turns away n = 1, whose arrays exist but whose transform would be empty. What
    // was allocated stays until the next release.
    if (!spectrum || !cal_min || !cal_max || !cal_factor || !fft_in || !fft_out || n / 2 < 1) {
        print_error("%s() could not allocate a spectrum of %d samples", "c_spectrum::init", n);
        return;
    }
    if (dll_fftw3.fftw_plan_r2r_1d)
        plan = dll_fftw3.fftw_plan_r2r_1d(n / 2, fft_in, fft_out, FFTW_R2HC, FFTW_PATIENT);
    if (plan == nullptr) {
        print_error("%s() could not make the transform of %d samples", "c_spectrum::init", n / 2);
        return;
    }
    // Planning may have written the arrays.
    std::memset(fft_in, 0, sizeof(double) * static_cast<size_t>(n));
    std::memset(fft_out, 0, sizeof(double) * static_cast<size_t>(n));
}

void c_spectrum::compute(bool raw, bool log)
{
    if (plan == nullptr || dll_fftw3.fftw_execute == nullptr)
        return;
    dll_fftw3.fftw_execute(plan);
    const INT32 m = size / 2;
    const INT32 last = m / 2;
    // The halfcomplex output stores real parts upwards from index 0 and imaginary parts downwards
    // from m - 1. With m = 8, bin 3 pairs fft_out[3] with fft_out[5], while bins 0 and 4 are
    // purely real. An odd m never reaches the last branch.
    for (INT32 k = 0; k <= last; k++) {
        double v;
        if (k == 0)
            v = std::fabs(fft_out[0]);
        else if (k < (m + 1) / 2)
            v = std::sqrt(fft_out[k] * fft_out[k] + fft_out[m - k] * fft_out[m - k]);
        else
            v = std::fabs(fft_out[k]);  // m even, k = m / 2
        // A magnitude of 100 gives 40 dB; 1 or less gives 0, including 0 itself, whose logarithm
        // is minus infinity.
        if (log)
            v = std::max(20.0 * std::log10(v), 0.0);
        // Raw output leaves before the calibration, so it neither uses nor teaches the range.
        if (raw) {
            spectrum[k] = static_cast<FLOAT32>(v);
            continue;
        }
        if (calibration_on) {
            const FLOAT32 vf = static_cast<FLOAT32>(v);
            bool changed = false;
            // The ends move inward before the new value can widen the range again: 0 to 10 with
            // decay 0.5 becomes 2.5 to 7.5.
            if (decay != 0) {
                const FLOAT32 shrink = (cal_max[k] - cal_min[k]) * decay * 0.5f;
                cal_max[k] -= shrink;
                cal_min[k] += shrink;
                changed = true;
            }
            if (vf > cal_max[k]) {
                cal_max[k] = vf;
                changed = true;
            }
            if (vf < cal_min[k]) {
                cal_min[k] = vf;
                changed = true;
            }
            if (changed) {
                const FLOAT32 d = cal_max[k] - cal_min[k];
                // An empty range normalises to 0, as after a load.
                cal_factor[k] = d != 0 ? 1.0f / d : 0.0f;
            }
        }
        // Runs with calibration off too, on the range last held: with 0 to 40 stored, 20 gives 0.5
        // and 60 gives 1.5.
        spectrum[k] = static_cast<FLOAT32>((v - cal_min[k]) * static_cast<double>(cal_factor[k]));
    }
}

void c_spectrum::set_calibration(bool on)
{
    if ((calibration_on != 0) == on)
        return;
    // Switching off keeps the range, so compute goes on normalising with it.
    if (on && cal_min && cal_max && cal_factor) {
        const size_t bytes = sizeof(FLOAT32) * static_cast<size_t>(bin_capacity);
        std::memset(cal_min, 0, bytes);
        std::memset(cal_max, 0, bytes);
        std::memset(cal_factor, 0, bytes);
    }
    calibration_on = on ? 1 : 0;
    print_switch("FFT Calibration", "%s", on ? "On." : "Off.");
}

void c_spectrum::calibrate_generate_factor(C_PCHAR fname)
{
    if (!cal_min || !cal_max || !cal_factor)
        return;
    INT32 invalid = 0;
    const INT32 computed = bins_computed();
    for (INT32 k = 0; k < bin_capacity; k++) {
        const FLOAT32 d = cal_max[k] - cal_min[k];
        if (d != 0) {
            cal_factor[k] = 1.0f / d;
        } else {
            cal_factor[k] = 0;
            // The bins above Nyquist are never computed: their range is
            // empty in every file and says nothing.
            if (k < computed)
                invalid++;
        }
    }
    if (invalid != 0)
        print_error("%s() Calibration %d  data invalid in %s.", "c_spectrum::calibrate_generate_factor", invalid,
                    fname ? fname : "");
}
