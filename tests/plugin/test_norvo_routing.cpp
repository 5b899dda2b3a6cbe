/*
 * Follows MIDI messages, parameter changes, resets and tempo from the host into a Norvo instance
 * and checks where each one ends up. The fixture attaches a recording view to a recording
 * instance, so a test feeds a message, reads the echoes at once, and after OnIdleTick reads what
 * the host and the editor were told. A derived fixture also runs ProcessBuffers, because queued
 * notes and model changes are checked through rendered blocks. Both fixtures start every test with
 * a new instance at 48000 Hz.
 */
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "NorvoTestSupport.h"
#include "dsp/NorvoDSP.h"

using iplug::IMidiMsg;

namespace
{
// Records what the host and the editor would be told.
class RecordingNorvo : public Norvo
{
public:
  RecordingNorvo()
    : Norvo(iplug::InstanceInfo{})
  {
  }

  void InformHostOfParamChange(int paramIdx, double normalizedValue) override
  {
    // Stored in call order, so tests can count notifications as well as read them. The value is
    // normalized: a resonance of 100 arrives as 1.0.
    mHostChanges.emplace_back(paramIdx, normalizedValue);
  }

  std::vector<std::pair<int, double>> mHostChanges;
};

class RecordingView : public iplug::IEditorView
{
public:
  void SendParameterValueToUI(int paramIdx, double normalizedValue) override
  {
    mParamValues.emplace_back(paramIdx, normalizedValue);
  }
  void SendMidiToUI(const IMidiMsg& msg) override { mMidi.push_back(msg); }

  std::vector<std::pair<int, double>> mParamValues;
  std::vector<IMidiMsg> mMidi;
};

IMidiMsg Msg(uint8_t status, uint8_t data1 = 0, uint8_t data2 = 0)
{
  // The offset is fixed at 0, the start of the block, and the low four bits of status carry the
  // channel: 0xB4 is a controller on channel index 4.
  return IMidiMsg(0, status, data1, data2);
}

class NorvoRouting : public SettingsFolderTest
{
protected:
  void SetUp() override
  {
    SettingsFolderTest::SetUp();
    mPlug = std::make_unique<RecordingNorvo>();
    mPlug->ResetProcessing(48000.0, 64);
    mPlug->AttachEditor(nullptr, &mView);
  }

  void TearDown() override
  {
    // Detach and reset must both happen here. mView is declared after mPlug, so plain member
    // destruction would end the view first and leave the instance holding a pointer to it.
    mPlug->DetachEditor();
    mPlug.reset();
    SettingsFolderTest::TearDown();
  }

  void SetMPE(bool on)
  {
    // Set stores the value, and the explicit OnParamChange call then announces it, as this change
    // does not come in through SetParameterValueFromHost.
    mPlug->GetParam(kParamMPE)->Set(on ? 1.0 : 0.0);
    mPlug->OnParamChange(kParamMPE);
  }

  // Feeds msg as the host would and returns the messages echoed in this block.
  std::vector<IMidiMsg> Feed(const IMidiMsg& msg)
  {
    // Drops echoes left by earlier messages, so the result belongs to msg alone. No block is run,
    // so a non-empty result means the echo was made on receipt.
    mPlug->GetMidiOutput().Clear();
    mPlug->ProcessMidiMsgFromHost(msg);
    std::vector<IMidiMsg> echoed;
    iplug::IMidiQueue& out = mPlug->GetMidiOutput();
    while (!out.Empty())
    {
      echoed.push_back(out.Peek());
      out.Remove();
    }
    return echoed;
  }

  std::unique_ptr<RecordingNorvo> mPlug;
  RecordingView mView;
};
} // namespace

TEST(NorvoMidiRouting, WhereEachMessageGoes)
{
  struct Case
  {
    uint8_t status, data1;
    bool mpeOn;
    bool queue, echo;
  };
  // Pressure and controller 74 go nowhere with MPE off and both ways with it on. Pitch bend is
  // queued in every row, but with MPE on the echo is limited to channel index 0: 0xE0 gives queue
  // and echo, 0xE1 queue alone. Statuses from 0xF0 up, and bytes below 0x80, which are no status
  // bytes, give neither.
  const Case cases[] = {
    {0x90, 60, false, true, true},  {0x83, 60, false, true, true},  {0xC0, 5, false, true, true},
    {0x9F, 60, true, true, true},   {0xD0, 0, false, false, false}, {0xD3, 0, true, true, true},
    {0xA0, 60, false, false, false}, {0xA1, 60, true, true, true},  {0xB0, 74, false, false, false},
    {0xB2, 74, true, true, true},   {0xB0, 71, false, true, true},  {0xB0, 1, false, true, true},
    {0xB0, 64, false, true, true},  {0xB0, 101, true, true, true},  {0xE0, 0, false, true, true},
    {0xE5, 0, false, true, true},   {0xE0, 0, true, true, true},    {0xE1, 0, true, true, false},
    {0xEF, 0, true, true, false},   {0xF0, 0, false, false, false}, {0xF8, 0, true, false, false},
    {0xFF, 0, false, false, false}, {0x40, 0, false, false, false}, {0x00, 0, true, false, false},
  };
  for (const Case& c : cases)
  {
    const Norvo::MidiRouting r = Norvo::RouteMidiMsg(Msg(c.status, c.data1, 64), c.mpeOn);
    // The casts to int make the bytes print as numbers; a uint8_t would be streamed as a
    // character.
    EXPECT_EQ(r.queue, c.queue) << std::hex << int(c.status) << " " << std::dec << int(c.data1) << " mpe " << c.mpeOn;
    EXPECT_EQ(r.echo, c.echo) << std::hex << int(c.status) << " " << std::dec << int(c.data1) << " mpe " << c.mpeOn;
  }
}

TEST_F(NorvoRouting, PressureDrivesTheAftertouchSourceOnlyFromChannelPressure)
{
  SetMPE(false);
  // With MPE off this message is neither queued nor echoed, yet the source follows it without a
  // block being run: 100 becomes 100 / 127.
  EXPECT_TRUE(Feed(Msg(0xD0, 100)).empty());
  EXPECT_FLOAT_EQ(mPlug->mDSP->mAftertouch, 100.f / 127.f);

  // Key pressure of 127 would move the source to 1.0 if it were taken, so the unchanged 100 / 127
  // shows that it is not.
  EXPECT_TRUE(Feed(Msg(0xA0, 60, 127)).empty());
  EXPECT_FLOAT_EQ(mPlug->mDSP->mAftertouch, 100.f / 127.f);

  SetMPE(true);
  EXPECT_EQ(Feed(Msg(0xD2, 20)).size(), 1u);
  EXPECT_FLOAT_EQ(mPlug->mDSP->mAftertouch, 20.f / 127.f);
  EXPECT_EQ(Feed(Msg(0xA2, 60, 127)).size(), 1u);
  EXPECT_FLOAT_EQ(mPlug->mDSP->mAftertouch, 20.f / 127.f);
}

TEST_F(NorvoRouting, EchoesKeepTheMessage)
{
  // Built without Msg, which would set the offset to 0; a non-zero offset is needed to see that
  // the echo keeps its place in the block.
  IMidiMsg note(17, 0x93, 64, 99);
  const std::vector<IMidiMsg> echoed = Feed(note);
  ASSERT_EQ(echoed.size(), 1u);
  EXPECT_EQ(echoed[0].mStatus, 0x93);
  EXPECT_EQ(echoed[0].mData1, 64);
  EXPECT_EQ(echoed[0].mData2, 99);
  EXPECT_EQ(echoed[0].mOffset, 17);
}

TEST_F(NorvoRouting, ModWheelAndTimbre)
{
  EXPECT_EQ(Feed(Msg(0xB0, 1, 127)).size(), 1u);
  EXPECT_FLOAT_EQ(mPlug->mDSP->mModWheel, 1.f);
  // Sent on channel index 4 after the wheel was raised on channel 0, so both channels must drive
  // the same value.
  Feed(Msg(0xB4, 1, 0));
  EXPECT_FLOAT_EQ(mPlug->mDSP->mModWheel, 0.f);
  // The empty echo relies on MPE being off in a new instance; the same controller is echoed once
  // SetMPE has run.
  EXPECT_TRUE(Feed(Msg(0xB0, 74, 90)).empty());
  SetMPE(true);
  EXPECT_EQ(Feed(Msg(0xB1, 74, 90)).size(), 1u);
}

TEST_F(NorvoRouting, ProgramChangeIsPassedOnButChangesNoPreset)
{
  // The message asks for program 3, so a preset change would show in the index or in the name.
  const int index = mPlug->mPresetIndex;
  EXPECT_EQ(Feed(Msg(0xC0, 3)).size(), 1u);
  EXPECT_EQ(mPlug->mPresetIndex, index);
  EXPECT_STREQ(mPlug->mPresetName.Get(), "Init");
}

TEST_F(NorvoRouting, SystemMessagesAreDropped)
{
  // 0x7F is included because it lacks the high bit of a status byte and has to be dropped like the
  // system messages.
  for (uint8_t status : {0xF0, 0xF2, 0xF8, 0xFA, 0xFE, 0xFF, 0x7F})
    EXPECT_TRUE(Feed(Msg(status, 1, 2)).empty()) << int(status);
}

TEST_F(NorvoRouting, MPEPitchBendReachesOutputAndEditorOnlyFromTheFirstChannel)
{
  SetMPE(true);
  IMidiMsg first, member;
  first.MakePitchWheelMsg(0.5, 0);
  member.MakePitchWheelMsg(0.5, 3);
  EXPECT_EQ(Feed(first).size(), 1u);
  EXPECT_TRUE(Feed(member).empty());
  // The editor is served by the idle tick. One tick after both messages leaves a single entry, so
  // the bend on channel index 3 was held back from the editor too.
  mPlug->OnIdleTick();
  ASSERT_EQ(mView.mMidi.size(), 1u);
  EXPECT_EQ(mView.mMidi[0].Channel(), 0);

  SetMPE(false);
  // The view keeps its entries across ticks; without clearing, the count below would include the
  // earlier bend.
  mView.mMidi.clear();
  EXPECT_EQ(Feed(member).size(), 1u);
  mPlug->OnIdleTick();
  EXPECT_EQ(mView.mMidi.size(), 1u);
}

TEST_F(NorvoRouting, RegisteredParameterZeroSetsThePitchBendScale)
{
  NorvoDSP<double>& dsp = *mPlug->mDSP;
  dsp.mMPEEnabled = true;
  // Controllers 101 and 100 select the parameter number and controller 6 enters its value. The
  // results here fit 576 divided by the value: 48 gives 12.
  Feed(Msg(0xB0, 101, 0));
  Feed(Msg(0xB0, 100, 0));
  EXPECT_EQ(dsp.mRPNMsb, 0);
  EXPECT_EQ(dsp.mRPNLsb, 0);
  Feed(Msg(0xB0, 6, 48));
  EXPECT_FLOAT_EQ(dsp.mPitchBendScale, 12.f);
  // An accepted entry resets the selection to 127/127, so a second entry needs a new selection.
  // Taking the 24 below would give 576 / 24 = 24 instead of 12.
  EXPECT_EQ(dsp.mRPNMsb, 127);
  EXPECT_EQ(dsp.mRPNLsb, 127);

  Feed(Msg(0xB0, 6, 24)); // no new selection: nothing changes
  EXPECT_FLOAT_EQ(dsp.mPitchBendScale, 12.f);

  // A value of 0 counts as 1, so both rounds end at 576.
  for (uint8_t value : {0, 1})
  {
    Feed(Msg(0xB0, 101, 0));
    Feed(Msg(0xB0, 100, 0));
    Feed(Msg(0xB0, 6, value));
    EXPECT_FLOAT_EQ(dsp.mPitchBendScale, 576.f) << int(value);
  }

  // Another registered parameter selected: data entry changes nothing.
  Feed(Msg(0xB0, 101, 0));
  Feed(Msg(0xB0, 100, 5));
  Feed(Msg(0xB0, 6, 48));
  EXPECT_FLOAT_EQ(dsp.mPitchBendScale, 576.f);
  // The selection stays at 5, as the entry did not apply to it; the part without MPE below relies
  // on this leftover to show that 100 was not tracked.
  EXPECT_EQ(dsp.mRPNLsb, 5);

  // Without MPE the numbers are not tracked.
  dsp.mMPEEnabled = false;
  Feed(Msg(0xB0, 101, 0));
  Feed(Msg(0xB0, 100, 0));
  Feed(Msg(0xB0, 6, 48));
  EXPECT_EQ(dsp.mRPNLsb, 5);
  EXPECT_FLOAT_EQ(dsp.mPitchBendScale, 576.f);
}

TEST_F(NorvoRouting, ControllerSeventyOneDrivesTheResonance)
{
  // Data values 0 to 127 map linearly to 0 to 100: 64 gives about 50.39, and the host is told
  // about 0.5039.
  const std::pair<uint8_t, double> cases[] = {{127, 100.0}, {0, 0.0}, {64, 100.0 * 64.0 / 127.0}};
  for (const auto& [data2, expected] : cases)
  {
    mPlug->mHostChanges.clear();
    mView.mParamValues.clear();
    EXPECT_EQ(Feed(Msg(0xB0, 71, data2)).size(), 1u);
    EXPECT_NEAR(mPlug->GetParam(kParamFilterResonance)->Value(), expected, 1e-9);
    // Host and editor are both notified by the tick, once for each controller message; the lists
    // are cleared every round so that the counts hold.
    mPlug->OnIdleTick();
    ASSERT_EQ(mPlug->mHostChanges.size(), 1u);
    EXPECT_EQ(mPlug->mHostChanges[0].first, kParamFilterResonance);
    EXPECT_NEAR(mPlug->mHostChanges[0].second, expected / 100.0, 1e-9);
    ASSERT_EQ(mView.mParamValues.size(), 1u);
    EXPECT_EQ(mView.mParamValues[0].first, kParamFilterResonance);
  }
}

TEST_F(NorvoRouting, OperatorLinkAppliesAChangeToAllFourOperators)
{
  iplug::IParam* ratioB = mPlug->GetParam(kParamOpBRatio);
  mPlug->mOperatorLink = true;
  // The value enters in normalized form through operator B, and all four operators must read
  // exactly 2.5 afterwards.
  mPlug->SetParameterValueFromHost(kParamOpBRatio, ratioB->ToNormalized(2.5), 0);
  for (int op = 0; op < 4; ++op)
    EXPECT_EQ(mPlug->GetParam(ParamsOfOperator(op).mRatio)->Value(), 2.5) << op;

  // Stepped parameters are stored on their step.
  mPlug->GetParam(kParamOpCLevel)->Set(42.0);
  mPlug->OnParamChange(kParamOpCLevel);
  for (int op = 0; op < 4; ++op)
    EXPECT_EQ(mPlug->GetParam(ParamsOfOperator(op).mLevel)->Value(), 42.0) << op;

  // Turning the link off does not undo earlier copies: B moves to 7.0 while A and C keep 2.5.
  mPlug->mOperatorLink = false;
  mPlug->SetParameterValueFromHost(kParamOpBRatio, ratioB->ToNormalized(7.0), 0);
  EXPECT_EQ(ratioB->Value(), 7.0);
  EXPECT_EQ(mPlug->GetParam(kParamOpARatio)->Value(), 2.5);
  EXPECT_EQ(mPlug->GetParam(kParamOpCRatio)->Value(), 2.5);

  // Parameters outside the operators are never mirrored.
  mPlug->mOperatorLink = true;
  mPlug->SetParameterValueFromHost(kParamAlgorithm, 1.0, 0);
  EXPECT_EQ(mPlug->GetParam(kParamAlgorithm)->Value(), 15.0);
  EXPECT_EQ(mPlug->GetParam(kParamOpAWaveform + 32 % 8)->Value(), 0.0);
}

TEST_F(NorvoRouting, OutOfRangeParameterChangesAreIgnored)
{
  const auto state = [this] {
    iplug::IByteChunk chunk;
    mPlug->SerializeState(chunk);
    return std::vector<uint8_t>(chunk.GetData(), chunk.GetData() + chunk.Size());
  };
  const std::vector<uint8_t> before = state();
  // The chunk holds parameter values and envelopes, so the model's ratio and cutoff are compared
  // separately to catch a stray write to the engine side.
  const GlobalParams& model = *mPlug->mGlobalParams;
  const float ratio = model.mOp[0].mRatio;
  const double cutoff = model.mFilterCutoff;
  for (bool link : {false, true})
  {
    mPlug->mOperatorLink = link;
    // -1 and kNumParams lie just outside the valid indices. Each is tried with the link on as
    // well, since mirroring also works from the index.
    for (int idx : {-1, -1000, int(kNumParams), int(kNumParams) + 1, 1000})
      mPlug->OnParamChange(idx);
  }
  EXPECT_EQ(state(), before);
  EXPECT_EQ(model.mOp[0].mRatio, ratio);
  EXPECT_EQ(model.mFilterCutoff, cutoff);
}

// ---- With the engine behind the routing ---------------------------------------------------------

namespace
{
double Peak(const std::vector<double>& samples)
{
  // Starting from zero makes an empty buffer count as silence.
  double peak = 0.0;
  for (double s : samples)
    peak = std::max(peak, std::fabs(s));
  return peak;
}

class NorvoEngineRouting : public NorvoRouting
{
protected:
  // Runs one block; returns the peak of the left channel.
  double Block(int nFrames = 64)
  {
    // New zeroed buffers for every call keep one block's samples out of the next peak. The default
    // of 64 frames matches the block size given in SetUp.
    std::vector<double> left(static_cast<size_t>(nFrames)), right(static_cast<size_t>(nFrames));
    double* outputs[2] = {left.data(), right.data()};
    mPlug->ProcessBuffers(outputs, 2, nFrames);
    return Peak(left);
  }
};
} // namespace

TEST_F(NorvoRouting, TheEngineStartsFromTheParameterValues)
{
  // The model's own start values differ from the parameter defaults here.
  EXPECT_DOUBLE_EQ(mPlug->mGlobalParams->mFMAmount, 1.0);
  EXPECT_DOUBLE_EQ(mPlug->mGlobalParams->mFilterCutoff, 20000.0);
}

TEST_F(NorvoEngineRouting, LinkedChangesReachTheSoundOfAllFourOperators)
{
  mPlug->mOperatorLink = true;
  mPlug->SetParameterValueFromHost(kParamOpBRatio, mPlug->GetParam(kParamOpBRatio)->ToNormalized(2.5), 0);
  // The model is read after a block, so the test holds whether a change is applied at once or when
  // audio is next processed.
  Block();
  for (int op = 0; op < 4; ++op)
    EXPECT_FLOAT_EQ(mPlug->mGlobalParams->mOp[op].mRatio, 2.5f) << op;

  mPlug->mOperatorLink = false;
  mPlug->SetParameterValueFromHost(kParamOpDRatio, mPlug->GetParam(kParamOpDRatio)->ToNormalized(4.0), 0);
  Block();
  EXPECT_FLOAT_EQ(mPlug->mGlobalParams->mOp[3].mRatio, 4.f);
  EXPECT_FLOAT_EQ(mPlug->mGlobalParams->mOp[0].mRatio, 2.5f);
}

TEST_F(NorvoEngineRouting, NotesReachTheSynthesizer)
{
  // Exact zero is expected before the first note, so the later peak can come from the note alone.
  EXPECT_EQ(Block(), 0.0);
  IMidiMsg on;
  on.MakeNoteOnMsg(69, 127, 0);
  mPlug->ProcessMidiMsgFromHost(on);
  double peak = 0.0;
  for (int i = 0; i < 8; ++i)
    peak = std::max(peak, Block());
  EXPECT_GT(peak, 0.01);
}

TEST_F(NorvoEngineRouting, ABlockFullOfHostAndEditorMidiLosesNoRelease)
{
  // Eight keys held on the on-screen keyboard; then one block brings as many note-offs of other
  // keys as the host may send, and the editor's queue fills with note-offs ending with those keys.
  IMidiMsg m;
  for (int k = 0; k < 8; ++k)
  {
    m.MakeNoteOnMsg(60 + k, 100, 0);
    mPlug->SendMidiMsgFromUI(m);
  }
  double peak = 0.0;
  for (int i = 0; i < 8; ++i)
    peak = std::max(peak, Block());
  ASSERT_GT(peak, 0.01);
  mPlug->GetMidiOutput().Clear();

  int fromHost = 0;
  for (int i = 0; fromHost < iplug::MIDI_BLOCK_CAPACITY; ++i)
  {
    // Sixteen channels are used for a key before moving to the next, so the pairs stay distinct: i
    // = 17 is key 1 on channel 1. Skipped keys do not count towards the capacity.
    const int channel = i % 16, key = (i / 16) % 128;
    if (key >= 60 && key < 68) // without MPE a note-off of any channel ends the key
      continue;
    m.MakeNoteOffMsg(key, 0, channel);
    mPlug->ProcessMidiMsgFromHost(m);
    ++fromHost;
  }
  for (int i = 0; i < iplug::MIDI_QUEUE_CAPACITY; ++i)
  {
    // The last eight messages release the held keys: left = 8 gives key 60 and left = 1 gives key
    // 67. The others use keys 0 to 59, so a queue that loses its tail leaves notes sounding.
    const int left = iplug::MIDI_QUEUE_CAPACITY - i;
    m.MakeNoteOffMsg(left <= 8 ? 68 - left : i % 60, 0, 0);
    mPlug->SendMidiMsgFromUI(m);
  }
  Block();
  // Every message from both sources must appear in the output after one block.
  EXPECT_EQ(mPlug->GetMidiOutput().ToDo(), iplug::MIDI_BLOCK_CAPACITY + iplug::MIDI_QUEUE_CAPACITY);
  mPlug->GetMidiOutput().Clear();

  // One second on, well past the release of the Init sound.
  peak = 0.0;
  // 750 blocks of 64 frames are 48000 samples, one second. Peaks count from block 600, or 0.8 s,
  // so the release itself is not measured.
  for (int i = 0; i < 750; ++i)
  {
    const double blockPeak = Block();
    if (i >= 600)
      peak = std::max(peak, blockPeak);
  }
  EXPECT_LT(peak, 1e-3) << "-60 dBFS";
}

TEST_F(NorvoEngineRouting, ResetAndTempoReachTheEngine)
{
  mPlug->ResetProcessing(96000.0, 128);
  EXPECT_EQ(mPlug->mDSP->GetSampleRate(), 96000.0);

  mPlug->SetTimeInfo(140.0, 0.0, true);
  // The tempo is checked after an idle tick and a block, in that order.
  mPlug->OnIdleTick();
  Block();
  EXPECT_DOUBLE_EQ(mPlug->mDSP->mTempo, 140.0);
}
