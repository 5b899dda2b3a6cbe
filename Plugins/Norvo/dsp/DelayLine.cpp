#include "dsp/DelayLine.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <type_traits>

double DelayTimeToSamples(double ms, double samplesPerMs, int maxSamples)
{
  const double s = ms * samplesPerMs;
  if (!(s > 0.)) // also NaN
    return 0.;
  return std::min(s, static_cast<double>(std::max(0, maxSamples)));
}

int ZeroRunAfter(const double* stored, int n, int zeroRun, int size)
{
  int k = n;
  while (k > 0 && IsPositiveZero(stored[k - 1]))
    --k;
  if (k == 0)
    return std::min(zeroRun + n, size);
  return n - k;
}

DelayLineBuffer AllocateZeroedLine(int samples)
{
  const size_t n = static_cast<size_t>(std::max(1, samples));
  auto* p = static_cast<double*>(std::calloc(n, sizeof(double)));
  if (!p)
    throw std::bad_alloc();
  return DelayLineBuffer(p);
}

DelayLine::DelayLine()
  : mStorage(AllocateZeroedLine(mSize + 1))
  , mZeroRun(mSize)
{
}

void DelayLine::SetSampleRate(double sampleRate)
{
  if (!std::isfinite(sampleRate) || sampleRate < 0.)
    sampleRate = 0.;
  mSampleRate = sampleRate;
  mSamplesPerMs = sampleRate / 1000.;
  const int size = std::max(1, static_cast<int>(std::min(sampleRate * 5., 1e9)));
  if (size != mSize)
  {
    mStorage.reset();
    mStorage = AllocateZeroedLine(size + 1);
    mSize = size;
  }
  else if (!IsSilent())
    std::fill(mStorage.get(), mStorage.get() + mSize + 1, 0.);
  mZeroRun = mSize;
  mReadIndex = 0;
  mWriteIndex = 0;
}

void DelayLine::SetDelay(double ms)
{
  mDelaySamples = DelayTimeToSamples(ms, mSamplesPerMs, mSize - 1);
  mReadIndex = mWriteIndex - static_cast<int>(mDelaySamples);
  if (mReadIndex < 0)
    mReadIndex += mSize;
}

void DelayLine::SkipSilent(int n)
{
  if (n <= 0)
    return;
  const int step = n % mSize;
  for (int* index : {&mReadIndex, &mWriteIndex})
  {
    *index += step;
    if (*index >= mSize)
      *index -= mSize;
  }
}

template <int N>
void DelayLine::ProcessLines(DelayLine* const (&lines)[N], const double* const (&in)[N], double* const (&out)[N],
                             int nFrames, double feedback, double wet, double dry)
{
  // State in locals: the lines are doubles, so members would be reloaded
  // after every store.
  const int size = lines[0]->mSize;
  const bool direct = lines[0]->mDelaySamples == 0.;
  double* line[N];
  double frac[N];
  int whole[N], read[N], write[N], zeroRun[N];
  // Stretches no longer than the shortest delay read none of their own
  // writes; a line shorter than one sample reads the one it is about to
  // store, so it goes a sample at a time.
  int stretch = size;
  for (int c = 0; c < N; ++c)
  {
    DelayLine& d = *lines[c];
    line[c] = d.mStorage.get() + 1;
    const double delay = d.mDelaySamples;
    frac[c] = delay - static_cast<int>(delay);
    whole[c] = delay >= 1. ? static_cast<int>(delay) : 0;
    stretch = std::min(stretch, std::max(1, whole[c]));
    read[c] = d.mReadIndex;
    write[c] = d.mWriteIndex;
    zeroRun[c] = d.mZeroRun;
  }

  for (int i = 0; i < nFrames;)
  {
    int run = std::min(nFrames - i, stretch);
    for (int c = 0; c < N; ++c)
      run = std::min({run, size - read[c], size - write[c]});

    const double* x[N];
    const double* nearer[N]; // the sample at the read position
    const double* farther[N]; // the one before it
    double* w[N];
    double* o[N];
    for (int c = 0; c < N; ++c)
    {
      x[c] = in[c] + i;
      o[c] = out[c] + i;
      // Below one sample the read position is the write position: the
      // sample there is the input, not yet stored.
      nearer[c] = whole[c] == 0 ? x[c] : line[c] + read[c];
      farther[c] = line[c] + read[c] - 1;
      w[c] = line[c] + write[c];
    }
    // With no delay the taps are the inputs exactly (not an interpolation
    // that would turn -0 into +0 and infinity into NaN); the choice is made
    // once per stretch, so that the loop stays free of branches.
    auto samples = [&](auto passInputs) {
      NORVO_IVDEP
      for (int k = 0; k < run; ++k)
      {
        double tap[N];
        for (int c = 0; c < N; ++c)
        {
          const double d0 = nearer[c][k];
          const double d1 = farther[c][k];
          tap[c] = passInputs ? d0 : d0 + (d1 - d0) * frac[c];
        }
        for (int c = 0; c < N; ++c)
        {
          const int p = (c + 1) % N;
          const double v = feedback * tap[p] + x[p][k];
          w[c][k] = std::isfinite(v) ? v : 0.;
          o[c][k] = tap[p] * wet + x[c][k] * dry;
        }
      }
    };
    if (direct)
      samples(std::true_type{});
    else
      samples(std::false_type{});

    for (int c = 0; c < N; ++c)
    {
      zeroRun[c] = ZeroRunAfter(w[c], run, zeroRun[c], size);
      read[c] = read[c] + run >= size ? 0 : read[c] + run;
      write[c] += run;
      if (write[c] >= size)
      {
        write[c] = 0;
        line[c][-1] = line[c][size - 1];
      }
    }
    i += run;
  }

  for (int c = 0; c < N; ++c)
  {
    DelayLine& d = *lines[c];
    d.mReadIndex = read[c];
    d.mWriteIndex = write[c];
    d.mZeroRun = zeroRun[c];
  }
}

template void DelayLine::ProcessLines<1>(DelayLine* const (&)[1], const double* const (&)[1], double* const (&)[1],
                                         int, double, double, double);
template void DelayLine::ProcessLines<2>(DelayLine* const (&)[2], const double* const (&)[2], double* const (&)[2],
                                         int, double, double, double);
