/*
 * Renders note 69 at three sample rates and checks its pitch against 440 Hz.
 */
#include <gtest/gtest.h>

#include "EngineHarness.h"

TEST(EnginePitchTest, A4AtRatioOneIsInTuneAtEveryRate)
{
  for (double rate : {44100., 48000., 96000.})
  {
    EngineHarness h(rate);
    h.NoteOn(69);
    h.Render(static_cast<int>(rate * 1.2));
    // Leaves out the first 0.1 s, the note's start: about 4800 samples at 48000.
    const double f = MeasureFrequency(h.L, rate, static_cast<int>(rate * 0.1), static_cast<int>(rate * 1.2));
    EXPECT_NEAR(Cents(f, 440.), 0., 0.1) << rate;
    EXPECT_EQ(h.L, h.R);
  }
}
