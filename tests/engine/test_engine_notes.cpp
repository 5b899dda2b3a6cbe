/*
 * Checks how the engine starts, holds, steals and ends notes by playing them through EngineHarness
 * and examining the rendered samples. Render appends to the collected output and Clear empties it
 * while the engine runs on, so sample indices count from the last Clear. Level checks use windows
 * placed after the attack or release has passed. Where the sound alone cannot tell, the tests read
 * the voices and the shared parameters directly, for example to see which voice took a note.
 */
#include <gtest/gtest.h>

#include <array>

#include "EngineHarness.h"

namespace
{

// Peak output of one carrier at full level; as a sine it has an RMS of 0.125 / sqrt(2), about
// 0.088.
constexpr double kCarrierScale = 0.125;

// Takes a plain function pointer, so the lambdas passed in cannot capture. A miss returns -1,
// which fails the index checks of the callers.
int FirstIndex(const std::vector<double>& v, int from, bool (*pred)(double))
{
  for (int i = from; i < static_cast<int>(v.size()); ++i)
    if (pred(v[static_cast<size_t>(i)]))
      return i;
  return -1;
}

TEST(EngineNotesTest, EachAlgorithmSoundsExactlyItsCarriers)
{
  // Carriers by algorithm, operators A-D.
  const bool carriers[16][4] = {{1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 1, 0}, {1, 1, 1, 0},
                                {1, 1, 1, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 1, 0}, {1, 0, 0, 1}, {1, 1, 0, 0},
                                {1, 1, 0, 0}, {1, 0, 0, 1}, {1, 1, 1, 0}, {1, 1, 1, 1}};
  EngineHarness h;
  // With no modulation, a modulator at full level cannot be heard through its carrier, so any
  // sound comes from the tested operator itself.
  h.Set(kParamFMAmount, 0);
  for (int a = 0; a < 16; ++a)
  {
    h.Set(kParamAlgorithm, a);
    for (int op = 0; op < 4; ++op)
    {
      for (int k = 0; k < 4; ++k)
        h.Set(ParamsOfOperator(k).mLevel, k == op ? 100 : 0);
      h.Render(1024); // levels settle
      h.Clear();
      h.NoteOn(60);
      h.Render(4800);
      // The expected level is the same whether the algorithm has one carrier or four: a carrier is
      // not scaled down by their number.
      const double rms = Rms(h.L, 1000, 4800);
      if (carriers[a][op])
        EXPECT_NEAR(rms, kCarrierScale / std::sqrt(2.), 0.01) << "algorithm " << a + 1 << " op " << op;
      else // only what is left of the previous operator's level as it glides to 0
        EXPECT_LT(rms, 1e-12) << "algorithm " << a + 1 << " op " << op;
      // All notes off, then time for the release to end, so that the next operator starts from
      // silence.
      h.CC(123, 0);
      h.Render(4800);
    }
  }
}

TEST(EngineNotesTest, APanicOfEveryNoteOnEveryChannelEndsMPENotes)
{
  // 16 x 128 note-offs after 8 notes: more than a small queue holds, and none may be lost.
  EngineHarness h;
  h.Set(kParamMPE, 1);
  for (int ch = 1; ch <= 8; ++ch)
    h.NoteOn(40 + 3 * ch, 100, 0, ch);
  h.Render(4800);
  // The later silence proves something only if the notes were sounding first.
  ASSERT_GT(Rms(h.L, 2400, 4800), 1e-3);
  // All 2048 note-offs are sent before the next Render, so they have to wait together. Channel 0
  // and the channels without a note are included.
  for (int ch = 0; ch < 16; ++ch)
    for (int key = 0; key < 128; ++key)
      h.NoteOff(key, 0, ch);
  h.Clear();
  h.Render(96000);
  EXPECT_LT(Rms(h.L, 91200, 96000), 1e-9);
}

TEST(EngineNotesTest, ModulatorsChangeTheCarrierOnlyWithFMAmount)
{
  EngineHarness h;
  h.Set(kParamOpBLevel, 100); // B modulates A in algorithm 1
  h.Set(kParamFMAmount, 0);
  h.NoteOn(69);
  h.Render(9600);
  const std::vector<double> plain(h.L.begin() + 4800, h.L.end());
  h.CC(123, 0);
  h.Render(4800);
  h.Set(kParamFMAmount, 100);
  h.Clear();
  h.NoteOn(69);
  h.Render(9600);
  const std::vector<double> modulated(h.L.begin() + 4800, h.L.end());
  double diff = 0.;
  for (size_t i = 0; i < plain.size(); ++i)
    diff = std::max(diff, std::fabs(plain[i] - modulated[i]));
  EXPECT_GT(diff, 0.05);
  // Still periodic at the note: 11 cycles of 440 Hz are exactly 1200 samples at 48 kHz.
  double periodic = 0.;
  for (int i = 4800; i < 8000; ++i)
    periodic = std::max(periodic, std::fabs(h.L[static_cast<size_t>(i)] - h.L[static_cast<size_t>(i + 1200)]));
  EXPECT_LT(periodic, 0.02);
}

TEST(EngineNotesTest, AttackAndReleaseFollowTheEnvelopeWithinAChunk)
{
  EngineHarness h;
  h.MakeDcProbe(0);
  // 0 -> 1 in 4800 samples, hold, then 1 -> 0 in 4800 after the key goes up.
  h.SetEnvelope(kEnvelopeOpA, {{0., 1., 4800.}, {1., 1., 100.}, {1., 0., 4800.}}, 2);
  h.NoteOn(60);
  h.Render(20000);
  h.NoteOff(60, 100);
  h.Render(10000);

  // Static because the lambdas below must read it without a capture.
  static double peak;
  peak = kCarrierScale;
  const int attackEnd = FirstIndex(h.L, 0, [](double v) { return v >= peak * 0.9999; });
  EXPECT_NEAR(attackEnd, 4800, 32);
  // The hold stage is only 100 samples long, yet the level still stands here: the envelope waits
  // for the key to go up before it enters stage 2.
  EXPECT_NEAR(h.L[15000], peak, 1e-4);
  // The key goes up at sample 20100: the release starts at the chunk holding it.
  const int releaseStart = FirstIndex(h.L, 20000, [](double v) { return v < peak * 0.9999; });
  EXPECT_GE(releaseStart, 20096 - 32);
  EXPECT_LE(releaseStart, 20100 + 1);
  // The falling curve reaches 1 % at 1 - 0.01^(1/1.8) of the stage.
  const int onePercent = FirstIndex(h.L, 20000, [](double v) { return v < peak * 0.01; });
  // The release follows (1 - t)^1.8, so 1 % is reached at t = 0.923, about 4428 samples after
  // 20096. The tolerance is one chunk and one sample.
  const double expected = 20096 + 4800 * (1. - std::pow(0.01, 1. / 1.8));
  EXPECT_NEAR(onePercent, expected, 33);
  EXPECT_LT(std::fabs(h.L.back()), 1e-6);
  EXPECT_EQ(h.mDSP->GetVoice(0)->GetBusy(), false);
}

TEST(EngineNotesTest, NotesStartOnThe32SampleGrid)
{
  struct Case
  {
    int offset;
    int first;
  };
  // An offset above 0 starts at (offset - 1) / 32 * 32: 33 gives 32 and 100 gives 96, while 32,
  // exactly on the boundary, still belongs to the chunk at 0.
  for (const Case& c : {Case{0, 0}, Case{32, 0}, Case{33, 32}, Case{40, 32}, Case{100, 96}, Case{511, 480}})
  {
    EngineHarness h;
    h.MakeDcProbe(0);
    h.SetEnvelope(kEnvelopeOpA, {{1., 1., 100.}, {1., 1., 100.}, {1., 0., 200.}}, 2);
    h.NoteOn(60, 127, c.offset);
    h.Render(512);
    // The envelope begins at 1, so the first sample of the note is already nonzero and marks the
    // start exactly.
    const int first = FirstIndex(h.L, 0, [](double v) { return v != 0.; });
    EXPECT_EQ(first, c.first) << c.offset;
  }
}

TEST(EngineNotesTest, VelocitySensitivityScalesTheOperator)
{
  for (double sense : {0., 50., 100.})
  {
    EngineHarness h;
    h.MakeDcProbe(0);
    h.Set(kParamOpAVelSense, sense);
    h.Render(1024);
    h.Clear();
    h.NoteOn(60, 64);
    h.Render(9600);
    const double s = sense / 100.;
    // At sensitivity 50 and velocity 64 the base is 0.5 * 0.504 + 0.5 = 0.752, which gives a gain
    // of about 0.796. At sensitivity 0 the gain is 1 for any velocity.
    const double gain = std::pow(s * (64. / 127.) + (1. - s), 0.8);
    EXPECT_NEAR(h.L[9000], kCarrierScale * gain, 2e-5) << sense;
  }
  // Full sensitivity and velocity 0 leaves the operator silent (a note-on
  // with velocity 0 is a note-off anyway; the synthesizer never triggers it).
  EngineHarness z;
  z.Set(kParamOpAVelSense, 100);
  // Velocity 1 is the lowest that triggers a note; its gain is (1 / 127)^0.8, about 0.021, below
  // the 0.03 allowed.
  z.NoteOn(60, 1);
  z.Render(4800);
  EXPECT_LT(Rms(z.L, 2400, 4800), kCarrierScale * 0.03);
}

TEST(EngineNotesTest, SeventeenthNoteStealsTheOldestVoice)
{
  EngineHarness h;
  for (int k = 0; k < 16; ++k)
  {
    h.NoteOn(40 + k, 100, 0);
    // Rendering between the notes gives them different ages, so the oldest voice is well defined.
    h.Render(64);
  }
  for (int i = 0; i < 16; ++i)
    EXPECT_EQ(h.mDSP->GetVoice(i)->GetKey(), 40 + i);
  h.NoteOn(90);
  h.Render(64);
  EXPECT_EQ(h.mDSP->GetVoice(0)->GetKey(), 90);
  // Voice 0 now holds the newest note, so the next one to be stolen is voice 1.
  h.NoteOn(91);
  h.Render(64);
  EXPECT_EQ(h.mDSP->GetVoice(1)->GetKey(), 91);
  for (double v : h.L)
    ASSERT_TRUE(std::isfinite(v));
}

TEST(EngineNotesTest, MonophonicMovesNotesAcrossVoicesAndRetriggersHeldKeys)
{
  EngineHarness h;
  h.Set(kParamMonophonic, 1);
  h.NoteOn(57);
  h.Render(4800);
  EXPECT_EQ(h.mParams->mMonoVoice, 0);
  h.NoteOn(69);
  h.Render(4800);
  EXPECT_EQ(h.mParams->mMonoVoice, 1);
  h.Clear();
  h.Render(9600);
  EXPECT_NEAR(Cents(MeasureFrequency(h.L, 48000., 2400, 9600), 440.), 0., 0.5);

  // Releasing the sounding key brings back the held one, on the next voice.
  h.NoteOff(69);
  h.Clear();
  // Key 57 was held all along and returns at 220 Hz.
  h.Render(19200);
  EXPECT_EQ(h.mParams->mMonoVoice, 2);
  EXPECT_NEAR(Cents(MeasureFrequency(h.L, 48000., 4800, 19200), 220.), 0., 0.5);

  // Releasing a key that does not sound changes nothing; the last key ends the note.
  h.NoteOff(64);
  h.Render(64);
  EXPECT_EQ(h.mParams->mMonoVoice, 2);
  h.NoteOff(57);
  h.Clear();
  h.Render(9600);
  EXPECT_LT(Rms(h.L, 4800, 9600), 1e-6);
  // This covers the voices left behind by the earlier moves as well as the last one.
  for (int i = 0; i < 16; ++i)
    EXPECT_FALSE(h.mDSP->GetVoice(i)->GetBusy()) << i;
}

TEST(EngineNotesTest, MonophonicNotesInARowGlideFromTheOneBefore)
{
  EngineHarness h;
  h.Set(kParamMonophonic, 1);
  h.Set(kParamGlideTime, 50.);
  const int keys[4] = {60, 62, 64, 65};
  for (int n = 0; n < 4; ++n)
  {
    h.NoteOn(keys[n]);
    h.Render(32);
    EXPECT_EQ(h.mParams->mMonoVoice, n);
    const auto* voice = h.mDSP->GetVoice(n);
    EXPECT_TRUE(voice->GetBusy());
    // Glide positions are octaves relative to A4, so key 60 is -0.75.
    EXPECT_FLOAT_EQ(voice->GetGlideTarget(), (keys[n] - 69) / 12.f);
    if (n > 0)
    {
      EXPECT_FLOAT_EQ(voice->GetGlideStart(), (keys[n - 1] - 69) / 12.f);
      // The previous note's voice is in its release.
      EXPECT_EQ(h.mDSP->GetVoice(n - 1)->GetOpEnvelope(0).GetState(), kEnvRelease);
    }
    // Twice the 2400 samples of the glide, so the pitch has arrived before the next note takes it
    // as its start.
    h.Render(4800);
  }
  h.Clear();
  h.Render(9600);
  EXPECT_NEAR(Cents(MeasureFrequency(h.L, 48000., 2400, 9600), 440. * std::exp2((65 - 69) / 12.)), 0., 0.5);
}

TEST(EngineNotesTest, SustainPedalHoldsTheNoteUntilItGoesUp)
{
  EngineHarness h;
  h.CC(64, 127);
  h.NoteOn(69);
  h.Render(2400);
  h.NoteOff(69);
  h.Clear();
  h.Render(9600);
  EXPECT_NEAR(Rms(h.L, 4800, 9600), kCarrierScale / std::sqrt(2.), 0.01);
  h.CC(64, 0);
  h.Clear();
  h.Render(9600);
  EXPECT_LT(Rms(h.L, 4800, 9600), 1e-6);
}

TEST(EngineNotesTest, ResetSilencesVoicesStillSounding)
{
  EngineHarness h;
  h.NoteOn(69);
  h.Render(4800);
  // The note is still held, and the window below begins at sample 0, so not even a short tail is
  // allowed.
  h.mDSP->Reset(48000., 512);
  h.Clear();
  h.Render(4800);
  EXPECT_LT(Rms(h.L, 0, 4800), 1e-9);
}

} // namespace
