#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "MidiSynth.h"
#include "TestVoice.h"

using iplug::IMidiMsg;
using iplug::MidiSynth;
using iplug::VoiceAllocator;

namespace
{

IMidiMsg NoteOn(int key, int velocity, int offset, int channel = 0)
{
  return IMidiMsg(offset, static_cast<uint8_t>(0x90 | channel), static_cast<uint8_t>(key),
                  static_cast<uint8_t>(velocity));
}
IMidiMsg NoteOff(int key, int offset, int channel = 0)
{
  return IMidiMsg(offset, static_cast<uint8_t>(0x80 | channel), static_cast<uint8_t>(key), 0);
}
IMidiMsg CC(int cc, int value, int channel = 0, int offset = 0)
{
  return IMidiMsg(offset, static_cast<uint8_t>(0xB0 | channel), static_cast<uint8_t>(cc),
                  static_cast<uint8_t>(value));
}
IMidiMsg Bend(int value14, int channel = 0, int offset = 0)
{
  return IMidiMsg(offset, static_cast<uint8_t>(0xE0 | channel), static_cast<uint8_t>(value14 & 0x7F),
                  static_cast<uint8_t>((value14 >> 7) & 0x7F));
}
IMidiMsg Pressure(int value, int channel = 0)
{
  return IMidiMsg(0, static_cast<uint8_t>(0xD0 | channel), static_cast<uint8_t>(value), 0);
}

class MidiSynthTest : public ::testing::Test
{
protected:
  void Build(int nVoices, VoiceAllocator::EPolyMode mode = VoiceAllocator::kPolyModePoly, int queueCapacity = 1024)
  {
    mSynth = std::make_unique<MidiSynth>(mode, 32, queueCapacity);
    for (int i = 0; i < nVoices; ++i)
    {
      mVoices.push_back(std::make_unique<TestVoice>(i));
      mSynth->AddVoice(mVoices.back().get(), 0);
    }
  }

  // Renders one block and returns channel 0.
  std::vector<double> Render(int nFrames)
  {
    mL.assign(static_cast<size_t>(std::max(nFrames, 1)), 0.);
    mR.assign(static_cast<size_t>(std::max(nFrames, 1)), 0.);
    double* out[2] = {mL.data(), mR.data()};
    mSynth->ProcessBlock(nullptr, out, 0, 2, nFrames);
    return std::vector<double>(mL.begin(), mL.begin() + nFrames);
  }

  void Send(const IMidiMsg& msg) { ASSERT_TRUE(mSynth->AddMidiMsgToQueue(msg)); }

  // Applies queued messages without caring about the audio.
  void Flush() { Render(32); }

  static int FirstNonZero(const std::vector<double>& v)
  {
    for (size_t i = 0; i < v.size(); ++i)
      if (v[i] != 0.)
        return static_cast<int>(i);
    return -1;
  }

  std::unique_ptr<MidiSynth> mSynth;
  std::vector<std::unique_ptr<TestVoice>> mVoices;
  std::vector<double> mL, mR;
};

TEST_F(MidiSynthTest, MessagesApplyAtTheStartOfTheChunkThatHoldsTheirOffset)
{
  // Block of 100 frames: chunks [0,32) [32,64) [64,96) [96,100).
  struct Case
  {
    int offset;
    int firstSample;
  };
  const Case cases[] = {{-5, 0}, {0, 0}, {1, 0}, {31, 0}, {32, 0}, {33, 32}, {64, 32},
                        {65, 64}, {96, 64}, {97, 96}, {99, 96}, {100, 96}, {5000, 96}};
  for (const Case& c : cases)
  {
    mVoices.clear();
    Build(1);
    Send(NoteOn(60, 100, c.offset));
    const std::vector<double> out = Render(100);
    EXPECT_EQ(FirstNonZero(out), c.firstSample) << "offset " << c.offset;
    EXPECT_EQ(mSynth->GetQueueSize(), 0);
  }
}

TEST_F(MidiSynthTest, ChunksFollowAFixedGridAndOnlyBusyVoicesRender)
{
  Build(2);
  Send(NoteOn(60, 100, 0));
  Render(70);
  const std::vector<std::pair<int, int>> expected = {{0, 32}, {32, 32}, {64, 6}};
  EXPECT_EQ(mVoices[0]->mChunks, expected);
  EXPECT_TRUE(mVoices[1]->mChunks.empty());
  // A block of one frame is one chunk of one sample.
  mVoices[0]->mChunks.clear();
  Render(1);
  EXPECT_EQ(mVoices[0]->mChunks, (std::vector<std::pair<int, int>>{{0, 1}}));
}

TEST_F(MidiSynthTest, SectionsOfALongBlockKeepLaterMessagesForLaterSections)
{
  Build(3);
  Send(NoteOn(60, 100, 10));  // section 1
  Send(NoteOn(62, 100, 50));  // section 2, counted from the block's start
  Send(NoteOn(64, 100, 500)); // beyond the block: the last section
  std::vector<double> l(100, 0.), r(100, 0.);
  for (int first = 0; first < 100; first += 40)
  {
    const int n = std::min(40, 100 - first);
    double* out[2] = {l.data() + first, r.data() + first};
    mSynth->ProcessBlockSection(nullptr, out, 0, 2, n, first, first + n >= 100);
  }
  EXPECT_EQ(mSynth->GetQueueSize(), 0);
  EXPECT_EQ(l[0], 1.);  // one voice from the start
  EXPECT_EQ(l[40], 2.); // the second from its section's first chunk
  EXPECT_EQ(l[79], 2.);
  EXPECT_EQ(l[80], 3.); // the late one in the last section
}

TEST_F(MidiSynthTest, QueueStaysOrderedByOffsetAndStableForEqualOffsets)
{
  Build(1);
  // Added out of order: the note-off at 40 must come after the note-on at 5.
  Send(NoteOff(60, 40));
  Send(NoteOn(60, 100, 5));
  std::vector<double> out = Render(64);
  EXPECT_EQ(FirstNonZero(out), 0);
  EXPECT_EQ(out[31], 1.);
  EXPECT_EQ(out[32], 0.); // released at the start of the second chunk
  ASSERT_EQ(mVoices[0]->mEvents.size(), 2u);
  EXPECT_EQ(mVoices[0]->mEvents[0].type, 'T');
  EXPECT_EQ(mVoices[0]->mEvents[1].type, 'R');

  // Equal offsets keep their order of arrival: on then off leaves silence,
  // off then on leaves a sounding note.
  Send(NoteOn(62, 100, 10));
  Send(NoteOff(62, 10));
  out = Render(32);
  EXPECT_EQ(FirstNonZero(out), -1);
  Send(NoteOff(64, 10));
  Send(NoteOn(64, 100, 10));
  out = Render(32);
  EXPECT_EQ(FirstNonZero(out), 0);
}

TEST_F(MidiSynthTest, ZeroFrameBlockKeepsTheQueueAndFullQueueRefuses)
{
  Build(1, VoiceAllocator::kPolyModePoly, 4);
  Send(NoteOn(60, 100, 0));
  EXPECT_EQ(FirstNonZero(Render(0)), -1);
  EXPECT_EQ(mSynth->GetQueueSize(), 1);
  EXPECT_TRUE(mVoices[0]->mEvents.empty());
  EXPECT_EQ(FirstNonZero(Render(32)), 0);

  for (int i = 0; i < 4; ++i)
    EXPECT_TRUE(mSynth->AddMidiMsgToQueue(CC(1, i)));
  EXPECT_FALSE(mSynth->AddMidiMsgToQueue(CC(1, 99)));
  EXPECT_EQ(mSynth->GetQueueSize(), 4);
  Render(8);
  EXPECT_EQ(mSynth->GetQueueSize(), 0);
  // Draining makes room again, also after partial wrap-around of the storage.
  for (int round = 0; round < 3; ++round)
  {
    for (int i = 0; i < 3; ++i)
      EXPECT_TRUE(mSynth->AddMidiMsgToQueue(CC(1, i, 0, 8 - i)));
    Render(0);
    EXPECT_EQ(mSynth->GetQueueSize(), 3);
    Render(8);
  }
}

TEST_F(MidiSynthTest, FullQueueNeverDropsANoteOff)
{
  // A block that brings more than the queue holds: the note-offs at its end still arrive, in
  // place of the newest note-ons first and then of controllers.
  Build(4, VoiceAllocator::kPolyModePoly, 8);
  for (int k = 0; k < 2; ++k)
    Send(NoteOn(60 + k, 100, 0));
  Flush();
  for (int k = 2; k < 4; ++k)
    Send(NoteOn(60 + k, 100, 0));
  for (int i = 0; i < 6; ++i)
    Send(CC(1, i));
  EXPECT_FALSE(mSynth->AddMidiMsgToQueue(CC(1, 99)));
  for (int k = 0; k < 4; ++k)
    EXPECT_TRUE(mSynth->AddMidiMsgToQueue(NoteOff(60 + k, 16)));
  EXPECT_EQ(mSynth->GetQueueSize(), 8);
  Render(64);
  for (int v = 0; v < 2; ++v)
  {
    ASSERT_EQ(mVoices[v]->mEvents.size(), 2u) << "voice " << v;
    EXPECT_EQ(mVoices[v]->mEvents[1].type, 'R');
  }
  for (int v = 2; v < 4; ++v)
    EXPECT_TRUE(mVoices[v]->mEvents.empty()) << "voice " << v << ": its note-on was given up";
}

TEST_F(MidiSynthTest, NoteOnWithVelocityZeroIsANoteOff)
{
  Build(1);
  Send(NoteOn(60, 64, 0));
  Send(NoteOn(60, 0, 40));
  const std::vector<double> out = Render(64);
  EXPECT_EQ(out[0], 1.);
  EXPECT_EQ(out[32], 0.);
  ASSERT_EQ(mVoices[0]->mEvents.size(), 2u);
  EXPECT_NEAR(mVoices[0]->mEvents[0].velocity, 64. / 127., 1e-12);
  EXPECT_EQ(mVoices[0]->mEvents[1].type, 'R');
}

TEST_F(MidiSynthTest, PitchBendUsesTheRangeAndNewVoicesTakeTheCurrentBend)
{
  Build(2);
  mSynth->SetPitchBendRange(24); // 2 semitones
  Send(NoteOn(60, 100, 0));
  Send(Bend(0x3FFF));
  Flush();
  EXPECT_NEAR(mVoices[0]->GetPitchBend(), 2. * 8191. / 8192., 1e-12);
  Send(Bend(0));
  Flush();
  EXPECT_DOUBLE_EQ(mVoices[0]->GetPitchBend(), -2.);
  // Without MPE the wheel of any channel bends every voice, and a new note
  // starts with the wheel where it stands.
  Send(Bend(0x2000 + 4096, 5));
  Send(NoteOn(64, 100, 0, 3));
  Flush();
  EXPECT_DOUBLE_EQ(mVoices[0]->GetPitchBend(), 1.);
  EXPECT_DOUBLE_EQ(mVoices[1]->GetPitchBend(), 1.);
  mSynth->SetPitchBendRange(12 * 12);
  EXPECT_DOUBLE_EQ(mVoices[1]->GetPitchBend(), 6.);
}

TEST_F(MidiSynthTest, MPEHandsEachChannelsExpressionToItsOwnVoices)
{
  Build(4);
  mSynth->SetPitchBendRange(24);
  mSynth->SetMPEZones(0, 16);
  ASSERT_TRUE(mSynth->GetMPEEnabled());
  EXPECT_EQ(mSynth->GetNumMemberChannels(0), 15);
  EXPECT_EQ(mSynth->GetChannelBendRange(0), 2.);
  EXPECT_EQ(mSynth->GetChannelBendRange(1), 48.);
  EXPECT_EQ(mSynth->GetChannelBendRange(15), 48.);

  Send(NoteOn(60, 100, 0, 1));
  Send(NoteOn(64, 100, 0, 2));
  Send(Bend(0x3000, 1)); // +0.5
  Send(Pressure(127, 2));
  Send(CC(74, 127, 1));
  Flush();
  EXPECT_DOUBLE_EQ(mVoices[0]->GetPitchBend(), 0.5 * 48. / 12.);
  EXPECT_DOUBLE_EQ(mVoices[1]->GetPitchBend(), 0.);
  EXPECT_DOUBLE_EQ(mVoices[0]->GetPressure(), 0.);
  EXPECT_DOUBLE_EQ(mVoices[1]->GetPressure(), 1.);
  EXPECT_DOUBLE_EQ(mVoices[0]->GetTimbre(), 1.);
  EXPECT_DOUBLE_EQ(mVoices[1]->GetTimbre(), 0.);

  // The master channel's bend is added to every member voice.
  Send(Bend(0x0000, 0)); // -1 at range 2
  Flush();
  EXPECT_DOUBLE_EQ(mVoices[0]->GetPitchBend(), 4. * 0.5 - 2. / 12.);
  EXPECT_DOUBLE_EQ(mVoices[1]->GetPitchBend(), -2. / 12.);

  // A new note on channel 1 starts with that channel's current values.
  Send(NoteOn(67, 100, 0, 1));
  Flush();
  EXPECT_DOUBLE_EQ(mVoices[2]->GetPitchBend(), 2. - 2. / 12.);
  EXPECT_DOUBLE_EQ(mVoices[2]->GetTimbre(), 1.);
}

TEST_F(MidiSynthTest, RPNSetsBendRangesAndTheConfigurationMessageEndsMPE)
{
  Build(2);
  mSynth->SetPitchBendRange(36);
  mSynth->SetMPEZones(0, 16);
  auto rpn = [&](int channel, int lsb, int value) {
    Send(CC(101, 0, channel));
    Send(CC(100, lsb, channel));
    Send(CC(6, value, channel));
  };
  rpn(0, 0, 12); // master channel
  Flush();
  EXPECT_EQ(mSynth->GetChannelBendRange(0), 12.);
  EXPECT_EQ(mSynth->GetChannelBendRange(1), 48.);
  rpn(3, 0, 24); // a member speaks for all members
  Send(CC(38, 50, 3));
  Flush();
  for (int ch = 1; ch < 16; ++ch)
    EXPECT_EQ(mSynth->GetChannelBendRange(ch), 24.5) << ch;
  EXPECT_EQ(mSynth->GetChannelBendRange(0), 12.);
  rpn(0, 0, 127); // at most 96
  Flush();
  EXPECT_EQ(mSynth->GetChannelBendRange(0), 96.);
  // Another RPN number, or the null RPN, changes no range.
  rpn(0, 1, 5);
  Send(CC(101, 127, 0));
  Send(CC(100, 127, 0));
  Send(CC(6, 3, 0));
  Flush();
  EXPECT_EQ(mSynth->GetChannelBendRange(0), 96.);

  // MPE configuration with no members on channel 1 ends the lower zone and MPE.
  rpn(0, 6, 0);
  Flush();
  EXPECT_FALSE(mSynth->GetMPEEnabled());
  for (int ch = 0; ch < 16; ++ch)
    EXPECT_EQ(mSynth->GetChannelBendRange(ch), 36.) << ch;
  // Without MPE, RPN 0 does not override the host-set range.
  rpn(0, 0, 2);
  Flush();
  EXPECT_EQ(mSynth->GetChannelBendRange(0), 36.);
}

TEST_F(MidiSynthTest, UpperAndLowerZonesShareTheChannels)
{
  Build(1);
  mSynth->SetMPEZones(0, 8); // lower: master 0, members 1-7
  mSynth->SetMPEZones(15, 5); // upper: master 15, members 11-14
  EXPECT_EQ(mSynth->GetNumMemberChannels(0), 7);
  EXPECT_EQ(mSynth->GetNumMemberChannels(1), 4);
  EXPECT_EQ(mSynth->GetChannelBendRange(15), 2.);
  EXPECT_EQ(mSynth->GetChannelBendRange(11), 48.);
  EXPECT_EQ(mSynth->GetChannelBendRange(9), 24.); // in no zone
  mSynth->SetMPEZones(0, 16); // the whole range for the lower zone ends the upper one
  EXPECT_EQ(mSynth->GetNumMemberChannels(1), 0);
  mSynth->SetMPEZones(0, 0);
  EXPECT_FALSE(mSynth->GetMPEEnabled());
}

TEST_F(MidiSynthTest, SwitchingOffAZoneThatIsOffLeavesTheOtherZoneWhole)
{
  Build(1);
  auto configure = [&](int channel, int members) {
    Send(CC(101, 0, channel));
    Send(CC(100, 6, channel));
    Send(CC(6, members, channel));
    Flush();
  };
  // Controllers often announce "upper zone off" after giving the lower zone everything.
  mSynth->SetMPEZones(0, 16);
  configure(15, 0);
  ASSERT_TRUE(mSynth->GetMPEEnabled());
  EXPECT_EQ(mSynth->GetNumMemberChannels(0), 15);
  EXPECT_EQ(mSynth->GetChannelBendRange(15), 48.);

  configure(0, 0);
  mSynth->SetMPEZones(15, 16);
  configure(0, 0);
  ASSERT_TRUE(mSynth->GetMPEEnabled());
  EXPECT_EQ(mSynth->GetNumMemberChannels(1), 15);
  EXPECT_EQ(mSynth->GetChannelBendRange(0), 48.);

  // A zone that does take channels still shrinks the other one.
  configure(0, 3);
  EXPECT_EQ(mSynth->GetNumMemberChannels(0), 3);
  EXPECT_EQ(mSynth->GetNumMemberChannels(1), 11);
}

TEST_F(MidiSynthTest, MonophonicKeyThatComesBackPlaysWithTheCurrentBend)
{
  Build(2, VoiceAllocator::kPolyModeMono);
  mSynth->SetPitchBendRange(24);
  Send(NoteOn(60, 100, 0)); // pressed with the wheel at rest
  Send(Bend(0x3000));       // +0.5: one semitone
  Send(NoteOn(64, 100, 0));
  Send(NoteOff(64, 0));
  Flush();
  for (auto& v : mVoices)
  {
    ASSERT_EQ(v->GetKey(), 60);
    EXPECT_DOUBLE_EQ(v->GetPitchBend(), 1.) << v->mIndex;
  }

  // The same when the pedal going up brings the held key back.
  Send(CC(64, 127));
  Send(NoteOn(67, 100, 0));
  Send(NoteOff(67, 0));
  Send(Bend(0x1000)); // -0.5
  Send(CC(64, 0));
  Flush();
  for (auto& v : mVoices)
  {
    ASSERT_EQ(v->GetKey(), 60);
    EXPECT_DOUBLE_EQ(v->GetPitchBend(), -1.) << v->mIndex;
  }
}

TEST_F(MidiSynthTest, NoteOffMatchesTheChannelOnlyWithMPE)
{
  Build(2);
  Send(NoteOn(60, 100, 0, 1));
  Send(NoteOn(60, 100, 0, 2));
  Send(NoteOff(60, 0, 1));
  Flush();
  EXPECT_FALSE(mVoices[0]->GetBusy());
  EXPECT_FALSE(mVoices[1]->GetBusy());

  mSynth->SetMPEZones(0, 16);
  Send(NoteOn(60, 100, 0, 1));
  Send(NoteOn(60, 100, 0, 2));
  Send(NoteOff(60, 0, 1));
  Flush();
  EXPECT_EQ(mVoices[0]->GetBusy() + mVoices[1]->GetBusy(), 1);
  const int remaining = mVoices[0]->GetBusy() ? 0 : 1;
  EXPECT_EQ(mVoices[remaining]->GetChannel(), 2);
}

TEST_F(MidiSynthTest, SustainPedalHoldsReleasesAndAllNotesOffReleasesEverything)
{
  Build(3);
  Send(CC(64, 127));
  Send(NoteOn(60, 100, 0));
  Send(NoteOff(60, 0));
  Flush();
  EXPECT_TRUE(mVoices[0]->GetBusy());
  Send(NoteOn(62, 100, 0)); // still held when the pedal goes up
  Send(CC(64, 0));
  Flush();
  EXPECT_FALSE(mVoices[0]->GetBusy());
  EXPECT_TRUE(mVoices[1]->GetBusy());

  for (int cc : {120, 123})
  {
    Send(NoteOn(64, 100, 0));
    Send(NoteOn(65, 100, 0));
    Flush();
    Send(CC(cc, 0));
    Flush();
    for (auto& v : mVoices)
      EXPECT_FALSE(v->GetBusy()) << "cc " << cc;
  }
}

TEST_F(MidiSynthTest, ResetSilencesVoicesAndForEachVoiceRunsInOrder)
{
  Build(3);
  mSynth->SetSampleRateAndBlockSize(96000., 512);
  for (auto& v : mVoices)
    EXPECT_EQ(v->mSampleRate, 96000.);
  Send(NoteOn(60, 100, 0));
  Render(40);
  EXPECT_EQ(mSynth->GetSampleTime(), 40);
  mSynth->Reset();
  EXPECT_EQ(mSynth->GetSampleTime(), 0);
  EXPECT_FALSE(mVoices[0]->GetBusy());
  for (auto& v : mVoices)
  {
    EXPECT_EQ(v->GetKey(), -1);
    EXPECT_EQ(v->GetGain(), 0.);
  }
  std::vector<int> order;
  mSynth->ForEachVoice([&](iplug::SynthVoice& v) { order.push_back(static_cast<TestVoice&>(v).mIndex); });
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

} // namespace
