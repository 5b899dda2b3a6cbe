#pragma once

// Radix-2 transforms in double precision, used to build the band-limited wave
// tables from their harmonic spectra. They allocate nothing, but compute
// their twiddle factors with sin and cos: not for the audio thread.

/** In-place forward complex FFT: X[k] = sum_m x[m] e^(-2 pi i k m / n).
 *  n must be a power of two; lengths below 2 do nothing. */
void Fft(int n, double* re, double* im);

/** Inverse of a real signal's spectrum, without the 1/n factor:
 *  out[j] = sum_{k=0}^{n-1} X[k] e^(+2 pi i k j / n), where X[k] for k > n/2 is
 *  the conjugate of X[n - k]. Only bins 0..n/2 of spectrumRe/spectrumIm are read (the
 *  imaginary parts of bins 0 and n/2 are ignored). Uses a complex transform of
 *  half the length; scratchRe/scratchIm must hold n/2 values each.
 *  n must be a power of two of at least 4. */
void InverseRealFft(int n, const double* spectrumRe, const double* spectrumIm, double* out, double* scratchRe,
                    double* scratchIm);
