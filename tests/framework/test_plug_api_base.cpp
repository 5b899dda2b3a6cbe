/*
 * Exercises the plug-in base class between a host, a sound thread and an editor, with a plug-in
 * and a view that write each call into a text log. Parameter changes made on the thread that
 * attached the editor show at once; those from other threads wait for OnIdleTick, which passes on
 * each parameter once with its latest value. MIDI from the editor waits for the next processed
 * block, and incoming MIDI reaches the view on the idle step. State travels as a byte chunk with
 * one double per parameter. The logs are compared whole, so the order of calls is part of what is
 * tested.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

#include "IPlugAPIBase.h"

using namespace iplug;

namespace
{
// These values are the parameter indices and also the order of the values in a saved chunk.
enum { kGain, kMode, kSteps, kNumTestParams };

Config TestConfig()
{
  Config c;
  c.nParams = kNumTestParams;
  c.nPresets = 1;
  // No inputs and two outputs.
  c.channelIOStr = "0-2";
  c.pluginName = "Tester";
  c.plugDoesChunks = true;
  c.plugType = kInstrument;
  c.plugWidth = 300;
  c.plugHeight = 200;
  return c;
}

// Records every call the base makes, in order, as text.
class TestPlug : public IPlugAPIBase
{
public:
  // The base receives the parameter count first, so the parameters exist by the time the body
  // defines them.
  TestPlug() : IPlugAPIBase(InstanceInfo(), TestConfig())
  {
    GetParam(kGain)->InitGain("Gain", 0.0, -70.0, 24.0, 0.5);
    GetParam(kMode)->InitEnum("Mode", 0, {"A", "B", "C"});
    GetParam(kSteps)->InitInt("Steps", 5, 0, 10);
  }

  void OnParamChange(int paramIdx, EParamSource source, int sampleOffset) override
  {
    // The source is logged as a number. In the expected logs 1 belongs to host automation, 2 to a
    // restore, 3 to an editor edit, and 4 to values sent by the delegate or the plug-in itself.
    Log("change " + std::to_string(paramIdx) + " src " + std::to_string(source) + " at " +
        std::to_string(sampleOffset));
  }
  void OnParamChangeUI(int paramIdx, EParamSource source) override
  {
    Log("ui " + std::to_string(paramIdx) + " src " + std::to_string(source) + " ed " + (GetUI() ? "1" : "0"));
  }
  void InformHostOfParamChange(int paramIdx, double normalized) override
  {
    Log("host " + std::to_string(paramIdx) + " " + std::to_string(normalized));
  }
  void ProcessMidiMsg(const IMidiMsg& msg) override
  {
    Log("midi " + std::to_string(msg.NoteNumber()));
    // The echo gives the tests something to find in the output queue.
    SendMidiMsg(msg); // echo
  }
  void ProcessBlock(sample** inputs, sample** outputs, int nFrames) override
  {
    Log("block " + std::to_string(nFrames) + (inputs ? " in" : ""));
    // A denormal input must come out as zero while the block runs.
    volatile double tiny = std::numeric_limits<double>::denorm_min();
    // The volatile operand keeps the compiler from working out the product itself, so the
    // multiplication runs under the processor's current denormal mode.
    mDenormalSeen = (tiny * 1.0) != 0.0;
    // Adding instead of assigning exposes buffers that were not cleared first, and leaving the
    // second channel alone shows that it was cleared too.
    for (int i = 0; i < nFrames; ++i) outputs[0][i] += 0.25;
  }
  void OnReset() override { Log("reset " + std::to_string(static_cast<int>(GetSampleRate()))); }
  void OnIdle() override { Log("idle"); }
  void OnUIOpen() override { Log("open"); }
  void OnUIClose() override { Log("close ed " + std::string(GetUI() ? "1" : "0")); }

  void Log(const std::string& s) { mLog.push_back(s); }
  // Swapping empties the log as it is read, so each check sees only the calls made since the
  // previous one.
  std::vector<std::string> TakeLog()
  {
    std::vector<std::string> out;
    out.swap(mLog);
    return out;
  }

  std::vector<std::string> mLog;
  // Starts as true, so the denormal test fails if the block never ran.
  bool mDenormalSeen = true;
};

class FakeView : public IEditorView
{
public:
  void SendParameterValueToUI(int paramIdx, double normalizedValue) override
  {
    mLog.push_back("ctl " + std::to_string(paramIdx) + " " + std::to_string(normalizedValue));
  }
  void SendMidiToUI(const IMidiMsg& msg) override { mLog.push_back("show " + std::to_string(msg.NoteNumber())); }
  std::vector<std::string> mLog;
};

using Log = std::vector<std::string>;
} // namespace

TEST(IPlugAPIBase, HostStateHasSafeDefaultsAndRefusesNonsense)
{
  TestPlug p;
  EXPECT_EQ(p.GetSampleRate(), 44100.0);
  EXPECT_EQ(p.GetTempo(), 120.0);
  EXPECT_FALSE(p.GetTransportIsRunning());
  p.ResetProcessing(48000.0, 256);
  EXPECT_EQ(p.TakeLog(), (Log{"reset 48000"}));
  EXPECT_EQ(p.GetBlockSize(), 256);
  // A zero rate and a negative block size are refused, and the earlier values of both stay.
  p.ResetProcessing(0.0, -1);
  p.SetSampleRate(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(p.GetSampleRate(), 48000.0);
  EXPECT_EQ(p.GetBlockSize(), 256);
  p.SetTimeInfo(140.0, 8.5, true);
  p.SetTimeInfo(0.0, std::numeric_limits<double>::infinity(), true);
  // Each field is judged on its own: the NaN tempo is refused while position 9 and the stopped
  // state from the same call are taken.
  p.SetTimeInfo(std::numeric_limits<double>::quiet_NaN(), 9.0, false);
  EXPECT_EQ(p.GetTempo(), 140.0);
  EXPECT_EQ(p.GetPPQPos(), 9.0);
  EXPECT_FALSE(p.GetTransportIsRunning());
}

TEST(IPlugAPIBase, ConfigIsCopied)
{
  char name[] = "Temporary";
  Config c = TestConfig();
  c.pluginName = name;
  c.vendorVersion = 0x10400;
  TestPlug ref;
  IPlugAPIBase p(InstanceInfo(), c);
  // Overwriting the caller's buffer shows whether the name was copied or only pointed to. The new
  // text has the same nine characters, so it fits.
  std::strcpy(name, "Changed!!");
  EXPECT_STREQ(p.GetPluginName(), "Temporary");
  EXPECT_EQ(p.MaxNChannels(false), 0);
  EXPECT_EQ(p.MaxNChannels(true), 2);
  EXPECT_TRUE(p.IsInstrument());
  EXPECT_EQ(p.NParams(), kNumTestParams);
  EXPECT_EQ(p.GetParam(kNumTestParams), nullptr);
  EXPECT_EQ(p.GetParam(-1), nullptr);
  WDL_String v;
  p.GetPluginVersionStr(v);
  // 0x10400 splits into 1, 4 and 0, with eight bits each for the last two.
  EXPECT_STREQ(v.Get(), "v1.4.0");
  EXPECT_EQ(p.GetEditorWidth(), 300);
}

TEST(IPlugAPIBase, ParamsRoundTripThroughTheChunk)
{
  TestPlug a;
  a.GetParam(kGain)->Set(-12.5);
  a.GetParam(kMode)->Set(2);
  a.GetParam(kSteps)->Set(7);
  IByteChunk chunk;
  ASSERT_TRUE(a.SerializeState(chunk));
  ASSERT_EQ(chunk.Size(), 8 * kNumTestParams);
  double first = 0;
  chunk.Get(&first, 0);
  EXPECT_EQ(first, -12.5);

  TestPlug b;
  FakeView view;
  // With a null editor pointer the view still receives values, while GetUI stays null; hence "ed
  // 0" throughout the log.
  b.AttachEditor(nullptr, &view);
  b.TakeLog();
  // The result is the position after the last byte read, so a caller can go on reading its own
  // data from there.
  EXPECT_EQ(b.UnserializeState(chunk, 0), chunk.Size());
  EXPECT_EQ(b.GetParam(kGain)->Value(), -12.5);
  EXPECT_EQ(b.GetParam(kMode)->Value(), 2.0);
  EXPECT_EQ(b.GetParam(kSteps)->Value(), 7.0);
  EXPECT_EQ(b.TakeLog(), (Log{"change 0 src 2 at -1", "ui 0 src 2 ed 0", "change 1 src 2 at -1",
                              "ui 1 src 2 ed 0", "change 2 src 2 at -1", "ui 2 src 2 ed 0"}));
  EXPECT_EQ(view.mLog.size(), 3u); // every control moved
}

TEST(IPlugAPIBase, ShortOrDamagedChunkAppliesWhatItHolds)
{
  IByteChunk chunk;
  const double gain = 3.2, mode = 1.6, steps = 4.0;
  chunk.Put(&gain);
  chunk.Put(&mode);
  chunk.PutBytes(&steps, 5); // the last value is cut

  TestPlug p;
  // The last double has only five of its eight bytes, so the read reports failure although the two
  // values before it are applied.
  EXPECT_EQ(p.UnserializeParams(chunk, 0), -1);
  EXPECT_EQ(p.GetParam(kGain)->Value(), 3.2);   // a plain real: kept as stored
  EXPECT_EQ(p.GetParam(kMode)->Value(), 2.0);   // rounded to its step
  EXPECT_EQ(p.GetParam(kSteps)->Value(), 5.0);  // missing: keeps its value
  int changes = 0;
  for (const std::string& s : p.TakeLog()) changes += s.rfind("change", 0) == 0;
  EXPECT_EQ(changes, kNumTestParams); // every parameter still passes through

  IByteChunk bad;
  const double nan = std::numeric_limits<double>::quiet_NaN(), huge = 1e300, ok = 9.0;
  bad.Put(&nan);
  bad.Put(&huge);
  bad.Put(&ok);
  // A refused or clamped value is no read failure: all three doubles were there, so the position
  // still moves to 24.
  EXPECT_EQ(p.UnserializeParams(bad, 0), 24);
  EXPECT_EQ(p.GetParam(kGain)->Value(), 3.2); // NaN refused
  EXPECT_EQ(p.GetParam(kMode)->Value(), 2.0); // clamped
  EXPECT_EQ(p.GetParam(kSteps)->Value(), 9.0);
  EXPECT_EQ(p.UnserializeParams(bad, -1), -1);
  EXPECT_EQ(p.UnserializeParams(bad, 1000), -1);
}

TEST(IPlugAPIBase, PresetSlotHoldsTheStateAndName)
{
  TestPlug p;
  p.MakeDefaultPreset("Init", 1);
  EXPECT_STREQ(p.GetPresetName(), "Init");
  IByteChunk now;
  p.SerializeState(now);
  ASSERT_NE(p.GetPresetChunk(), nullptr);
  EXPECT_TRUE(p.GetPresetChunk()->IsEqual(now));

  p.GetParam(kSteps)->Set(1);
  // Until this call the slot keeps the old state, because setting a parameter does not touch it.
  // Without a name the present one stays.
  p.ModifyCurrentPreset();
  EXPECT_STREQ(p.GetPresetName(), "Init");
  p.ModifyCurrentPreset("Brass");
  EXPECT_STREQ(p.GetPresetName(0), "Brass");
  now.Clear();
  p.SerializeState(now);
  EXPECT_TRUE(p.GetPresetChunk(0)->IsEqual(now));
  EXPECT_EQ(p.GetPresetChunk(1), nullptr);
  EXPECT_STREQ(p.GetPresetName(5), "");
}

TEST(IPlugAPIBase, ChangesFromTheAudioThreadReachTheEditorOnTheIdleStep)
{
  TestPlug p;
  FakeView view;
  p.AttachEditor(nullptr, &view);
  p.TakeLog();

  std::thread audio([&] {
    // False marks 8.0 as a plain value; on the 0..10 range it reaches the host as 0.8.
    p.SendParameterValueFromAPI(kSteps, 8.0, false);   // the plug-in's own change
    p.SetParameterValueFromHost(kMode, 0.5, 17);       // host automation
    // NaN and an unknown index must leave no trace in the parameters, the log or the queue.
    p.SendParameterValueFromAPI(kGain, std::numeric_limits<double>::quiet_NaN(), false);
    p.SendParameterValueFromAPI(99, 1.0, true);
  });
  // The log has no lock, so it may be read only after the thread has ended.
  audio.join();
  EXPECT_EQ(p.GetParam(kSteps)->Value(), 8.0);
  EXPECT_EQ(p.GetParam(kMode)->Value(), 1.0);
  EXPECT_EQ(p.TakeLog(), (Log{"change 1 src 1 at 17"})); // nothing reaches the editor yet
  EXPECT_TRUE(view.mLog.empty());

  p.OnIdleTick();
  // Only the plug-in's own change is reported to the host; sending automation back would tell the
  // host what it just said.
  EXPECT_EQ(p.TakeLog(), (Log{"host 2 0.800000", "ui 2 src 4 ed 0", "ui 1 src 1 ed 0", "idle"}));
  EXPECT_EQ(view.mLog, (Log{"ctl 2 0.800000", "ctl 1 0.500000"}));
}

TEST(IPlugAPIBase, ARestoreAndValuesFromAnotherHostThreadReachTheEditorOnTheIdleStep)
{
  TestPlug source;
  source.GetParam(kGain)->Set(-12.5);
  source.GetParam(kMode)->Set(2);
  IByteChunk chunk;
  ASSERT_TRUE(source.SerializeState(chunk));

  TestPlug p;
  FakeView view;
  p.AttachEditor(nullptr, &view);
  p.TakeLog();
  std::thread host([&] {
    EXPECT_EQ(p.UnserializeState(chunk, 0), chunk.Size());
    for (const double steps : {3.0, 9.0})
    {
      // The value is set before it is sent, because SendParameterValueFromDelegate moves controls
      // without storing anything.
      p.GetParam(kSteps)->Set(steps);
      p.SendParameterValueFromDelegate(kSteps, steps, false);
    }
    p.SendParameterValueFromDelegate(99, 1.0, true);
  });
  host.join();
  // The sound side follows at once, the editor not yet.
  EXPECT_EQ(p.TakeLog(), (Log{"change 0 src 2 at -1", "change 1 src 2 at -1", "change 2 src 2 at -1"}));
  EXPECT_TRUE(view.mLog.empty());

  // Each parameter once, with its latest value.
  p.OnIdleTick();
  // Restored values arrive here with source 4, not 2 as in a restore on the editor's own thread.
  EXPECT_EQ(p.TakeLog(), (Log{"ui 0 src 4 ed 0", "ui 1 src 4 ed 0", "ui 2 src 4 ed 0", "idle"}));
  EXPECT_EQ(view.mLog, (Log{"ctl 0 " + std::to_string(p.GetParam(kGain)->GetNormalized()), "ctl 1 1.000000",
                            "ctl 2 0.900000"}));
  // A second idle step proves that the pending changes were used up by the first.
  p.OnIdleTick();
  EXPECT_EQ(p.TakeLog(), (Log{"idle"}));
}

TEST(IPlugAPIBase, ThePlugInsUIThreadIsTheOneThatAttachesItsEditor)
{
  // Made on a worker thread, as some hosts do; the editor opens on this one.
  std::unique_ptr<TestPlug> made;
  // Joining at once means the object is complete before this thread touches it.
  std::thread([&made] { made = std::make_unique<TestPlug>(); }).join();
  TestPlug& p = *made;
  EXPECT_FALSE(p.IsUIThread());
  FakeView view;
  p.AttachEditor(nullptr, &view);
  // Attaching decides the UI thread, whichever thread built the object.
  EXPECT_TRUE(p.IsUIThread());
  p.TakeLog();

  // A host edit on the editor's thread shows at once; one from elsewhere waits for the idle step.
  p.GetParam(kSteps)->Set(3.0);
  p.SendParameterValueFromDelegate(kSteps, 3.0, false);
  EXPECT_EQ(p.TakeLog(), (Log{"ui 2 src 4 ed 0"}));
  EXPECT_EQ(view.mLog, (Log{"ctl 2 0.300000"}));
  std::thread([&p] {
    EXPECT_FALSE(p.IsUIThread());
    p.GetParam(kSteps)->Set(9.0);
    p.SendParameterValueFromDelegate(kSteps, 9.0, false);
  }).join();
  EXPECT_TRUE(p.TakeLog().empty());
  p.OnIdleTick();
  EXPECT_EQ(p.TakeLog(), (Log{"ui 2 src 4 ed 0", "idle"}));
  p.DetachEditor();
}

TEST(IPlugAPIBase, ABurstOfOneParameterCrowdsOutNoOtherChange)
{
  TestPlug p;
  FakeView view;
  p.AttachEditor(nullptr, &view);
  // Far more automation of one parameter than the queue holds, as when the idle steps stall.
  for (int i = 0; i < PARAM_QUEUE_CAPACITY + 10; ++i) p.SetParameterValueFromHost(kGain, i % 2 ? 0.25 : 0.75, 0);
  // Sent after the burst, this change would be lost if each automation call took up a place of its
  // own.
  p.SendParameterValueFromAPI(kSteps, 7.0, false);
  p.TakeLog();
  p.OnIdleTick();
  // Each parameter once, with its latest value; the host still hears of the plug-in's own change.
  EXPECT_EQ(p.TakeLog(), (Log{"ui 0 src 1 ed 0", "host 2 0.700000", "ui 2 src 4 ed 0", "idle"}));
  // The last pass has index capacity + 9, so expecting 0.25 relies on an even
  // PARAM_QUEUE_CAPACITY; an odd one would end on 0.75.
  EXPECT_EQ(view.mLog, (Log{"ctl 0 0.250000", "ctl 2 0.700000"}));
  // Taken changes may be queued again.
  p.SetParameterValueFromHost(kGain, 1.0, 0);
  p.OnIdleTick();
  EXPECT_EQ(p.TakeLog(), (Log{"change 0 src 1 at 0", "ui 0 src 1 ed 0", "idle"}));
}

TEST(IPlugAPIBase, EditorEditsInformTheHostAndTheDSPSide)
{
  TestPlug p;
  p.SendParameterValueFromUI(kSteps, 0.3);
  EXPECT_EQ(p.GetParam(kSteps)->Value(), 3.0);
  // The host hears of the edit first, then the sound side, then the plug-in's UI hook. The value
  // is already stored by then.
  EXPECT_EQ(p.TakeLog(), (Log{"host 2 0.300000", "change 2 src 3 at -1", "ui 2 src 3 ed 0"}));
  p.SendParameterValueFromUI(kSteps, std::numeric_limits<double>::quiet_NaN());
  p.SendParameterValueFromUI(-3, 0.5);
  EXPECT_TRUE(p.TakeLog().empty());

  FakeView view;
  p.AttachEditor(nullptr, &view);
  p.TakeLog();
  p.SendParameterValueFromDelegate(kGain, 24.0, false); // moves controls only
  // The parameter stays at 0 although the control has moved to its top; storing the value is up to
  // the caller.
  EXPECT_EQ(p.GetParam(kGain)->Value(), 0.0);
  EXPECT_EQ(view.mLog, (Log{"ctl 0 1.000000"}));
  EXPECT_EQ(p.TakeLog(), (Log{"ui 0 src 4 ed 0"}));
}

TEST(IPlugAPIBase, MidiFlowsBetweenEditorAudioAndOutput)
{
  TestPlug p;
  FakeView view;
  p.AttachEditor(nullptr, &view);
  p.TakeLog();
  IMidiMsg key;
  key.MakeNoteOnMsg(64, 90, 0);
  p.SendMidiMsgFromUI(key); // main thread

  // Filled with ones, so samples left over from the caller would show in the results.
  std::vector<double> l(8, 1.0), r(8, 1.0);
  sample* outs[2] = {l.data(), r.data()};
  IMidiMsg in;
  in.MakeNoteOnMsg(60, 100, 3);
  p.ProcessMidiMsgFromHost(in);
  p.ProcessBuffers(outs, 2, 8);
  // The editor's note was sent first but is handled after the host's, as it waits in a queue until
  // ProcessBuffers takes it, just before the block.
  EXPECT_EQ(p.TakeLog(), (Log{"midi 60", "midi 64", "block 8"}));
  EXPECT_EQ(l[0], 0.25); // zeroed before the block added to it
  EXPECT_EQ(r[7], 0.0);

  IMidiQueue& out = p.GetMidiOutput();
  ASSERT_EQ(out.ToDo(), 2);
  EXPECT_EQ(out.Get(0).NoteNumber(), 64); // offset 0 sorts before offset 3
  EXPECT_EQ(out.Get(1).NoteNumber(), 60);
  out.Clear();

  p.OnIdleTick();
  EXPECT_EQ(view.mLog, (Log{"show 60"})); // incoming MIDI only, not the editor's own keys
}

TEST(IPlugAPIBase, BlocksFlushDenormalsAndSkipEmptyOrMissingBuffers)
{
  TestPlug p;
  std::vector<double> l(4), r(4);
  sample* outs[2] = {l.data(), r.data()};
#if defined(__SSE__)
  // This register holds the denormal mode for the thread, which belongs to the host. It has to
  // read the same after the block.
  const unsigned int before = _mm_getcsr();
#endif
  p.ProcessBuffers(outs, 2, 4);
  EXPECT_FALSE(p.mDenormalSeen);
#if defined(__SSE__)
  EXPECT_EQ(_mm_getcsr(), before);
#endif
  p.TakeLog();
  // A null channel, a block of no frames and a null channel list each end before ProcessBlock is
  // called, so nothing is logged.
  sample* broken[2] = {l.data(), nullptr};
  p.ProcessBuffers(broken, 2, 4);
  p.ProcessBuffers(outs, 2, 0);
  p.ProcessBuffers(nullptr, 2, 4);
  EXPECT_TRUE(p.TakeLog().empty());
}

TEST(IPlugAPIBase, BaseBlockWritesOnlyTheChannelsItIsGiven)
{
  // A plug-in without its own ProcessBlock, handed fewer channels than its configuration names:
  // the base must not reach past the caller's channel list.
  class SilentPlug : public IPlugAPIBase
  {
  public:
    SilentPlug() : IPlugAPIBase(InstanceInfo(), TestConfig()) {}
  } p;
  std::vector<double> mono(16, 1.0);
  sample* outs[1] = {mono.data()};
  p.ProcessBuffers(outs, 1, 16);
  // Only one of the two configured channels is handed over. It must be silenced, as the plug-in
  // writes nothing itself.
  EXPECT_EQ(mono, std::vector<double>(16, 0.0));
}

TEST(IPlugAPIBase, EditorAttachAndCloseNotifications)
{
  TestPlug p;
  EXPECT_EQ(p.GetUI(), nullptr);
  FakeView view;
  // The base only stores and returns this pointer here, so some non-null address is enough.
  auto* fakeUi = reinterpret_cast<igraphics::IGraphics*>(&view); // never dereferenced
  p.AttachEditor(fakeUi, &view);
  EXPECT_EQ(p.GetUI(), fakeUi);
  p.DetachEditor();
  EXPECT_EQ(p.GetUI(), nullptr);
  p.DetachEditor(); // twice: no second notification
  // "ed 1" on closing shows that the notification comes before the pointer is cleared, so
  // OnUIClose can still reach its editor.
  EXPECT_EQ(p.TakeLog(), (Log{"open", "close ed 1"}));

  IMidiMsg m;
  m.MakeNoteOnMsg(1, 1, 0);
  p.SendMidiMsgFromDelegate(m); // no editor: nothing happens
  EXPECT_TRUE(view.mLog.empty());
}

TEST(IPlugAPIBase, AnOverfullQueueNeverShowsOldValues)
{
  TestPlug p;
  FakeView view;
  p.AttachEditor(nullptr, &view);
  // Far more host changes than the queue holds, with no idle step in between.
  for (int i = 0; i <= 2 * PARAM_QUEUE_CAPACITY; ++i)
    p.SetParameterValueFromHost(kSteps, (i % 11) / 10.0, 0);
  p.SetParameterValueFromHost(kSteps, 0.9, 0); // dropped from the full queue, but it is the value
  p.OnIdleTick();
  // Checked with an assertion that stops the test, because back() on an empty vector is undefined.
  ASSERT_FALSE(view.mLog.empty());
  // The idle step has to take the value from the parameter itself, since a queued one could be
  // older.
  EXPECT_EQ(view.mLog.back(), "ctl 2 0.900000");
  EXPECT_EQ(view.mLog.size(), 1u); // one entry per parameter waits for the idle step
}
