/*
 * Measures the pitch the engine plays and compares it in cents with the frequency expected from
 * key, ratio, offset, transpose, bend or glide. Most tests set parameters, play a note and let
 * RenderedPitch render and measure a window that skips the start of the note. The glide test also
 * reads the voice's counters, since its first steps are too short to measure.
 */
#include <gtest/gtest.h>

#include "EngineHarness.h"

namespace
{

double RenderedPitch(EngineHarness& h, int from, int to)
{
  // The limits are positions in the collected output, not lengths, and only the missing part is
  // rendered. Measuring the same window again needs a Clear first, or 0 samples would be requested
  // and the old ones measured.
  h.Render(to - static_cast<int>(h.L.size()));
  return MeasureFrequency(h.L, h.mSampleRate, from, to);
}

TEST(EnginePitchTest, A4AtRatioOneIsInTuneAtEveryRate)
{
  for (double rate : {44100., 48000., 96000.})
  {
    EngineHarness h(rate);
    h.NoteOn(69);
    const double f = RenderedPitch(h, static_cast<int>(rate * 0.1), static_cast<int>(rate * 1.2));
    EXPECT_NEAR(Cents(f, 440.), 0., 0.1) << rate;
    EXPECT_EQ(h.L, h.R);
  }
}

TEST(EnginePitchTest, RatioAndOffsetSetTheOperatorFrequency)
{
  struct Case
  {
    int key;
    double ratio;
    double offset;
    double hz;
  };
  // The offset is in Hz and is added after the ratio: key 69 at ratio 0.5 with offset 10 gives 440
  // * 0.5 + 10 = 230.
  for (const Case& c : {Case{69, 2., 0., 880.}, Case{69, 0.5, 10., 230.}, Case{57, 3., 0., 660.},
                        Case{69, 1., 100., 540.}, Case{81, 0.25, 0., 220.}})
  {
    EngineHarness h;
    h.Set(kParamOpARatio, c.ratio);
    h.Set(kParamOpAOffset, c.offset);
    h.NoteOn(c.key);
    const double f = RenderedPitch(h, 4800, 48000);
    EXPECT_NEAR(Cents(f, c.hz), 0., 0.2) << c.key << " " << c.ratio << " " << c.offset;
  }
}

TEST(EnginePitchTest, TransposeAndVelocityToFrequencyMoveThePitch)
{
  EngineHarness h;
  h.Set(kParamTranspose, -12);
  h.NoteOn(69);
  EXPECT_NEAR(Cents(RenderedPitch(h, 4800, 48000), 220.), 0., 0.2);

  // +50 % at full velocity raises the operator by 12 semitones.
  EngineHarness v;
  v.Set(kParamOpAVelToFreq, 50);
  v.NoteOn(69, 127);
  EXPECT_NEAR(Cents(RenderedPitch(v, 4800, 48000), 880.), 0., 0.2);
}

TEST(EnginePitchTest, PitchBendFollowsTheRange)
{
  struct Case
  {
    int range;
    int bend14;
    double semitones;
  };
  // The bend is (value - 8192) / 8192 of the range. The top value 16383 therefore falls just short
  // of the full range, while 0 reaches it exactly.
  for (const Case& c : {Case{2, 0x3FFF, 2. * 8191. / 8192.}, Case{2, 0, -2.}, Case{12, 0x3000, 6.},
                        Case{0, 0x3FFF, 0.}, Case{7, 0x2000, 0.}})
  {
    EngineHarness h;
    h.Set(kParamPitchBendRange, c.range);
    h.NoteOn(69);
    h.Bend(c.bend14);
    const double f = RenderedPitch(h, 4800, 48000);
    EXPECT_NEAR(Cents(f, 440. * std::exp2(c.semitones / 12.)), 0., 0.2) << c.range << " " << c.bend14;
  }
}

TEST(EnginePitchTest, GlideMovesFromThePreviousNoteInChunkSteps)
{
  EngineHarness h;
  h.Set(kParamGlideTime, 100.); // 4800 samples
  h.NoteOn(57);
  h.Render(9600);
  // The first key is up long before the second goes down, so the glide does not depend on
  // overlapping notes.
  h.NoteOff(57);
  h.Render(9600);
  h.Clear();
  h.NoteOn(69);
  h.Render(32);
  // Voice 1 took the note; after its first chunk the counter has moved by 33.
  const auto* voice = h.mDSP->GetVoice(1);
  ASSERT_EQ(voice->GetKey(), 69);
  EXPECT_EQ(voice->GetGlideSamples(), 4800);
  EXPECT_EQ(voice->GetGlideCounter(), 33);
  // One octave below A4, the pitch of key 57.
  EXPECT_FLOAT_EQ(voice->GetGlideStart(), -1.f);
  h.Render(19200 - 32);
  const double early = MeasureFrequency(h.L, 48000., 0, 1200);
  const double middle = MeasureFrequency(h.L, 48000., 2000, 2800);
  const double settled = MeasureFrequency(h.L, 48000., 5500, 19200);
  EXPECT_GT(early, 220.);
  EXPECT_LT(early, 250.);
  EXPECT_GT(middle, early);
  EXPECT_LT(middle, 440.);
  EXPECT_NEAR(Cents(settled, 440.), 0., 0.2);

  // Glide time 0.9 ms is no glide at all.
  EngineHarness none;
  // It would be about 43 samples, but the voice gets 0.
  none.Set(kParamGlideTime, 0.9);
  none.NoteOn(57);
  none.Render(480);
  none.NoteOn(69);
  none.Render(48000);
  EXPECT_EQ(none.mDSP->GetVoice(1)->GetGlideSamples(), 0);
}

TEST(EnginePitchTest, MPEBendsOnlyTheVoicesOfItsChannel)
{
  EngineHarness h;
  h.Set(kParamMPE, 1);
  h.NoteOn(69, 127, 0, 1);
  h.Bend(0x3000, 2); // another member channel: no effect on this note
  EXPECT_NEAR(Cents(RenderedPitch(h, 4800, 48000), 440.), 0., 0.2);

  h.Clear();
  // Worked out as 0.25 * 48 / 12 * 6.
  h.Bend(0x2800, 1); // +0.25 at range 48, scale 6: 6 semitones
  EXPECT_NEAR(Cents(RenderedPitch(h, 4800, 48000), 440. * std::exp2(0.5)), 0., 0.2);

  h.Clear();
  // The member channel's bend still stands, and the master's is added to it: 6 - 0.5 = 5.5
  // semitones.
  h.Bend(0x2000 - 0x1000, 0); // the master channel: -0.5 x 2 / 12 x 6 = -0.5 semitone more
  EXPECT_NEAR(Cents(RenderedPitch(h, 4800, 48000), 440. * std::exp2(5.5 / 12.)), 0., 0.2);
}

TEST(EnginePitchTest, ExtremeBendScaleIsLimitedToEightOctaves)
{
  EngineHarness h;
  h.Set(kParamMPE, 1);
  // Keeps the limited pitch measurable: 32 * 440 / 256 is 55 Hz, whereas ratio 1 would leave under
  // 2 Hz.
  h.Set(kParamOpARatio, 32.);
  // Applies the queued settings first, so that the scale written directly below comes last.
  h.Render(64);
  h.mDSP->mPitchBendScale = 576.f; // after RPN 0 with data entry 1
  h.NoteOn(69, 127, 0, 1);
  h.Bend(0, 1); // -4 x 576 semitones before the limit
  h.Clear();
  const double f = RenderedPitch(h, 4800, 96000);
  EXPECT_NEAR(Cents(f, 32. * 440. / 256.), 0., 1.);
}

} // namespace
