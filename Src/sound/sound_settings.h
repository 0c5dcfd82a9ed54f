#pragma once
// Settings of the sound layer: the "FFT Verbose" switch, which makes the
// sound input print the block index of each new spectrum.

extern bool fft_verbose;
