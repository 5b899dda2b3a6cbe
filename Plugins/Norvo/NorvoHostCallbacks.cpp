// Where the host's calls land in the plug-in class: parameter changes (OnParamChange), MIDI
// (ProcessMidiMsg) and audio. The host's process() enters framework/vst3/IPlugVST3Process.cpp,
// which applies the block's parameter changes and MIDI and then calls ProcessBlock below; the
// engine's block loop follows in dsp/NorvoDSP.cpp, a voice's samples in dsp/NorvoVoice.cpp.

#include <algorithm>
#include <cmath>

#include "Norvo.h"
#include "dsp/NorvoDSP.h"
#include "dsp/WaveTableOsc.h"

using namespace iplug;

namespace
{
constexpr double kInv127 = 1.0 / 127.0;

constexpr int kCCDataEntry = 6;
constexpr int kCCResonance = 71;
constexpr int kCCTimbre = 74;
constexpr int kCCRPNLsb = 100;
constexpr int kCCRPNMsb = 101;
constexpr int kRPNNone = 127;
} // namespace

void Norvo::OnParamChange(int paramIdx)
{
  IParam* param = GetParam(paramIdx);
  if (!param || !mDSP)
    return;

  if (IsOperatorParam(paramIdx) && mOperatorLink.load(std::memory_order_relaxed))
    ApplyLinkedOperatorParam(paramIdx);
  else
    mDSP->SetParam(paramIdx, param->Value());
}

void Norvo::ApplyLinkedOperatorParam(int paramIdx)
{
  const double value = GetParam(paramIdx)->Value();
  const auto field = static_cast<EOpParam>(OperatorParamOf(paramIdx).mField);
  // Store all four first, then hand them to the engine in operator order.
  for (int op = 0; op < kNumOperators; ++op)
    GetParam(OperatorParam(op, field))->Set(value);
  for (int op = 0; op < kNumOperators; ++op)
    mDSP->SetParam(OperatorParam(op, field), value);
}

bool Norvo::OnMessage(int, int, int, const void*)
{
  return false;
}

void Norvo::SendMidiMsgFromDelegate(const IMidiMsg& msg)
{
  // In MPE mode only the master channel's bend moves the editor's wheel.
  if (IsMPEOn() && msg.StatusMsg() == IMidiMsg::kPitchWheel && msg.Channel() != 0)
    return;
  NorvoBase::SendMidiMsgFromDelegate(msg);
}

void Norvo::OnIdle()
{
  // May run on the audio thread: nothing here may block or allocate.
  const double tempo = GetTempo();
  if (std::isfinite(tempo) && tempo > 0.0)
    mDSP->SetTempo(tempo);
  if (IsUIThread())
    OnIdleFeedback();
}

void Norvo::ProcessBlock(sample** /*inputs*/, sample** outputs, int nFrames)
{
  // The engine takes the host tempo only through SetTempo.
  mDSP->ProcessBlock(nullptr, outputs, 2, nFrames, GetPPQPos(), GetTransportIsRunning(), 120.0);
}

void Norvo::OnReset()
{
  mDSP->Reset(GetSampleRate(), GetBlockSize());
  // A table set replaced while some block still read it waits for a main-thread
  // collection. Set-up and activation both reset and come from the main
  // thread, so the activation that follows a rate change frees it. OnIdle is
  // no place for this: the framework may run it on the audio thread.
  WaveTableOsc::CollectRetired();
}

Norvo::MidiRouting Norvo::RouteMidiMsg(const IMidiMsg& msg, bool mpeOn)
{
  switch (msg.StatusMsg())
  {
    case IMidiMsg::kNoteOff:
    case IMidiMsg::kNoteOn:
    case IMidiMsg::kProgramChange:
      return {true, true};
    case IMidiMsg::kChannelAftertouch:
    case IMidiMsg::kPolyAftertouch:
      // Without MPE pressure only drives the aftertouch source.
      return {mpeOn, mpeOn};
    case IMidiMsg::kControlChange:
      if (msg.mData1 == kCCTimbre && !mpeOn)
        return {false, false};
      return {true, true};
    case IMidiMsg::kPitchWheel:
      // In MPE mode member channels bend single notes; only the master channel is echoed.
      return {true, !mpeOn || msg.Channel() == 0};
    default: // data bytes and system messages
      return {false, false};
  }
}

void Norvo::ProcessMidiMsg(const IMidiMsg& msg)
{
  const MidiRouting routing = RouteMidiMsg(msg, IsMPEOn());

  switch (msg.StatusMsg())
  {
    case IMidiMsg::kChannelAftertouch:
      mDSP->mAftertouch = static_cast<float>(msg.mData1 * kInv127);
      break;
    case IMidiMsg::kControlChange:
      if (!routing.queue)
        break;
      if (msg.mData1 == kCCResonance)
        SetResonanceFromController(msg.mData2);
      else if (msg.mData1 == IMidiMsg::kModWheel)
        mDSP->mModWheel = static_cast<float>(msg.mData2 * kInv127);
      ApplyControllerRules(msg);
      break;
    default:
      break;
  }

  if (routing.queue)
    mDSP->mSynth.AddMidiMsgToQueue(msg);
  if (routing.echo)
    SendMidiMsg(msg);
}

void Norvo::SetResonanceFromController(int data2)
{
  // The controller bypasses OnParamChange and reports the value like any change of our own.
  IParam* resonance = GetParam(kParamFilterResonance);
  resonance->Set(resonance->FromNormalized(data2 * kInv127));
  const double value = resonance->Value();
  mDSP->SetParam(kParamFilterResonance, value);
  SendParameterValueFromAPI(kParamFilterResonance, value, false);
}

void Norvo::ApplyControllerRules(const IMidiMsg& msg)
{
  // Registered parameter 0 (pitch-bend sensitivity) sets the scale of the voices' bend.
  if (!mDSP->mMPEEnabled)
    return;
  switch (msg.mData1)
  {
    case kCCRPNMsb:
      mDSP->mRPNMsb = msg.mData2;
      break;
    case kCCRPNLsb:
      mDSP->mRPNLsb = msg.mData2;
      break;
    case kCCDataEntry:
      if (mDSP->mRPNMsb == 0 && mDSP->mRPNLsb == 0)
      {
        mDSP->mPitchBendScale = static_cast<float>(576.0 / std::max<int>(msg.mData2, 1));
        mDSP->mRPNMsb = kRPNNone;
        mDSP->mRPNLsb = kRPNNone;
      }
      break;
    default:
      break;
  }
}
