#include "dsp/RealFft.h"

#include <cmath>
#include <utility>

void Fft(int n, double* re, double* im)
{
  if (n < 2)
    return;

  // Bit-reversed reordering.
  for (int i = 1, j = 0; i < n; ++i)
  {
    int bit = n >> 1;
    for (; j & bit; bit >>= 1)
      j ^= bit;
    j |= bit;
    if (i < j)
    {
      std::swap(re[i], re[j]);
      std::swap(im[i], im[j]);
    }
  }

  // Butterfly stages; the twiddle factor of each stage is taken from cos/sin
  // per index rather than by repeated multiplication, which keeps the error of
  // long transforms at rounding level.
  for (int len = 2; len <= n; len <<= 1)
  {
    const int half = len >> 1;
    const double step = -2.0 * M_PI / len;
    for (int k = 0; k < half; ++k)
    {
      const double wr = std::cos(step * k);
      const double wi = std::sin(step * k);
      for (int start = 0; start < n; start += len)
      {
        const int a = start + k;
        const int b = a + half;
        const double tr = re[b] * wr - im[b] * wi;
        const double ti = re[b] * wi + im[b] * wr;
        re[b] = re[a] - tr;
        im[b] = im[a] - ti;
        re[a] += tr;
        im[a] += ti;
      }
    }
  }
}

void InverseRealFft(int n, const double* spectrumRe, const double* spectrumIm, double* out, double* zr, double* zi)
{
  const int h = n / 2;
  // Split the length-n inverse into the even and odd output samples:
  // even[m] = IDFT_h(X[k] + X[k + h]), odd[m] = IDFT_h((X[k] - X[k + h]) e^(2 pi i k / n)),
  // and take both at once as the real and imaginary parts of one transform.
  for (int k = 0; k < h; ++k)
  {
    const double xr = spectrumRe[k];
    const double xi = (k == 0) ? 0.0 : spectrumIm[k];
    // X[k + h] = conj(X[h - k]) by the symmetry of a real signal.
    const double yr = spectrumRe[h - k];
    const double yi = (k == 0) ? 0.0 : -spectrumIm[h - k];
    const double ar = xr + yr, ai = xi + yi;
    const double dr = xr - yr, di = xi - yi;
    const double angle = 2.0 * M_PI * k / n;
    const double c = std::cos(angle), s = std::sin(angle);
    const double br = dr * c - di * s, bi = dr * s + di * c;
    // Z = A + i B; conjugated so that the forward transform computes the inverse.
    zr[k] = ar - bi;
    zi[k] = -(ai + br);
  }
  Fft(h, zr, zi);
  for (int m = 0; m < h; ++m)
  {
    out[2 * m] = zr[m];
    out[2 * m + 1] = -zi[m];
  }
}
