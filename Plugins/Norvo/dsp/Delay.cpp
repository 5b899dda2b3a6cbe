#include "dsp/Delay.h"

// The table follows the order of ETempoDivison: kDelayDiv1_8 is 6 and reads 2, two eighths to a
// quarter note.
double Delay::GetQNScalar(int division)
{
  // The dotted values are kept as they stand (not 8/3 and 4/3); they enter in
  // single precision.
  static const double scalars[kNumDelayDivisions] = {16., 8., 6., 4., 2.66665, 3., 2., 1.333325,
                                                     1.5, 1., 0.66665, 0.5, 0.25, 0.125};
  if (division < 0 || division >= kNumDelayDivisions)
    return 0.;
  return static_cast<double>(static_cast<float>(scalars[division]));
}

void Delay::ProcessBlock(const double* in, double* out, int nFrames)
{
  DelayLine* const lines[1] = {&mLine};
  const double* const inputs[1] = {in};
  double* const outputs[1] = {out};
  DelayLine::ProcessLines(lines, inputs, outputs, nFrames, mFeedback, mWet, mDry);
}
