// The main thread reshapes the sound while the audio thread renders: parameter
// edits, envelope replacement and editing, state save and restore, the Init
// sound and the idle step. And the host's other threads restore the state and
// set parameters while the editor is open and driven on the main thread. Meant
// to run under ThreadSanitizer (build/tsan), which turns any data race into a
// failure; in every build the output stays finite and nothing crashes.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "EditorFixture.h"
#include "IByteChunk.h"
#include "IGraphicsHeadless.h"
#include "IMidiMsg.h"
#include "Norvo.h"
#include "TempDir.h"
#include "editor/EditorTags.h"
#include "model/GlobalParams.h"
#include "model/SynthPreset.h"

using iplug::IMidiMsg;

namespace
{
constexpr int kBlock = 128;

IMidiMsg Msg(int offset, int status, int data1, int data2)
{
  return IMidiMsg(offset, static_cast<uint8_t>(status), static_cast<uint8_t>(data1), static_cast<uint8_t>(data2));
}

class ConcurrencyTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    mRoot = mTemp.Path();
    setenv("NORVO_SETTINGS_DIR", (mRoot / "Norvo").c_str(), 1);
    mPlug.reset(MakeNorvo(iplug::InstanceInfo{}));
    mPlug->ResetProcessing(48000., kBlock);
  }

  void TearDown() override
  {
    mPlug.reset();
    unsetenv("NORVO_SETTINGS_DIR");
  }

  // The host's audio thread: notes, automation and blocks until told to stop.
  void AudioLoop()
  {
    std::vector<double> left(kBlock), right(kBlock);
    double* out[2] = {left.data(), right.data()};
    long block = 0;
    while (!mStop.load(std::memory_order_acquire))
    {
      const int key = 36 + static_cast<int>(block * 7 % 48);
      mPlug->ProcessMidiMsgFromHost(Msg(static_cast<int>(block % kBlock), 0x90, key, 100));
      if (block % 3 == 0)
        mPlug->ProcessMidiMsgFromHost(Msg(5, 0x80, 36 + static_cast<int>((block + 40) * 7 % 48), 0));
      if (block % 5 == 0)
        mPlug->SetParameterValueFromHost(static_cast<int>(block % kNumParams), (block % 11) / 10., 9);
      if (block % 7 == 0)
        mPlug->ProcessMidiMsgFromHost(Msg(0, 0xB0, 71, static_cast<int>(block % 128)));
      mPlug->ProcessBuffers(out, 2, kBlock);
      for (int i = 0; i < kBlock; ++i)
      {
        if (!std::isfinite(left[static_cast<size_t>(i)]) || !std::isfinite(right[static_cast<size_t>(i)]))
          mNonFinite.store(true);
      }
      mBlocks.fetch_add(1, std::memory_order_release);
      ++block;
    }
  }

  // Waits until the audio thread has rendered `count` more blocks.
  void WaitBlocks(long count)
  {
    const long target = mBlocks.load(std::memory_order_acquire) + count;
    while (mBlocks.load(std::memory_order_acquire) < target && !mStop.load())
      std::this_thread::yield();
  }

  TempDir mTemp;
  std::filesystem::path mRoot;
  std::unique_ptr<Norvo> mPlug;
  std::atomic<bool> mStop{false};
  std::atomic<bool> mNonFinite{false};
  std::atomic<long> mBlocks{0};
};
} // namespace

TEST_F(ConcurrencyTest, MainThreadChangesWhileTheAudioThreadRenders)
{
  std::thread audio([this] { AudioLoop(); });
  std::mt19937 random(3);
  std::uniform_real_distribution<double> unit(0., 1.);
  std::uniform_int_distribution<int> param(0, kNumParams - 1);
  GlobalParams& model = *mPlug->mGlobalParams;

  SynthPresetEnvelope envelope;
  envelope.stages = {{0., 1., 3.}, {1., 0.5, 40.}, {0.5, 0.5, 10.}, {0.5, 0., 120.}};
  envelope.sustain = true;
  envelope.sustainIndex = 2;

  for (int round = 0; round < 150; ++round)
  {
    for (int i = 0; i < 40; ++i) // editor edits
      mPlug->SendParameterValueFromUI(param(random), unit(random));

    // Envelopes replaced, copied and edited in place.
    envelope.stages[1].end = unit(random);
    model.SetEnvelopeParams(static_cast<Envelope>(round % kNumEnvelopes), envelope);
    model.CopyToEnvelopes(kEnvelopeOpA, {kEnvelopeOpB, kEnvelopeOpD});
    {
      std::lock_guard<std::recursive_mutex> lock(model.mMutex);
      EnvelopeParameter* env = model.GetEnvelope(kEnvelopeOpC);
      if (env->NumStages() < 12)
        env->SplitStage(0, static_cast<float>(unit(random)), 5.f);
      else
        env->RemoveStage(1);
    }
    WaitBlocks(1);

    iplug::IByteChunk state;
    ASSERT_TRUE(mPlug->SerializeState(state));
    if (round % 4 == 0)
      mPlug->InitPreset();
    ASSERT_GT(mPlug->UnserializeState(state, 0), 0);
    mPlug->OnIdleTick(); // hands the audio thread's changes to the main thread, passes the tempo on
    WaitBlocks(1);
  }

  mStop.store(true, std::memory_order_release);
  audio.join();
  EXPECT_FALSE(mNonFinite.load());
  EXPECT_GT(mBlocks.load(), 150);
}

namespace
{
using namespace editortest;

class EditorConcurrencyTest : public EditorLayoutTest
{
protected:
  /** A state whose values all differ from the other one's: sync switches, MPE, rings, link-free. */
  iplug::IByteChunk MakeState(int variant)
  {
    for (int i = 0; i < kNumParams; ++i)
      mPlug->GetParam(i)->SetNormalized(((i * 7 + variant * 5) % 11) / 10.);
    for (int p : {kParamLfo1Sync, kParamLfo2Sync, kParamDelaySync, kParamMPE, kParamOpBInverse})
      mPlug->GetParam(p)->Set(variant);
    iplug::IByteChunk state;
    EXPECT_TRUE(mPlug->SerializeState(state));
    return state;
  }

  // The host's audio thread: notes and automation, block after block.
  void AudioLoop()
  {
    std::vector<double> left(kBlock), right(kBlock);
    double* out[2] = {left.data(), right.data()};
    for (long block = 0; !mStop.load(std::memory_order_acquire); ++block)
    {
      mPlug->ProcessMidiMsgFromHost(Msg(0, 0x90, 36 + static_cast<int>(block * 5 % 48), 90));
      mPlug->SetParameterValueFromHost(static_cast<int>(block * 13 % kNumParams), (block % 7) / 6., 3);
      mPlug->ProcessBuffers(out, 2, kBlock);
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  }

  std::atomic<bool> mStop{false};
};
} // namespace

TEST_F(EditorConcurrencyTest, HostThreadsRestoreAndSetParametersWhileTheEditorIsDrawnAndClicked)
{
  const iplug::IByteChunk states[2] = {MakeState(0), MakeState(1)};
  mPlug->ResetProcessing(48000., kBlock);
  IGraphicsHeadless& g = OpenEditor();

  std::thread audio([this] { AudioLoop(); });
  std::atomic<long> restores{0}, sets{0};
  std::thread restorer([&] {
    for (int i = 0; !mStop.load(std::memory_order_acquire); ++i)
    {
      EXPECT_GT(mPlug->UnserializeState(states[i % 2], 0), 0);
      ++restores;
      std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
  });
  std::thread setter([&] {
    std::mt19937 random(5);
    std::uniform_int_distribution<int> param(0, kNumParams - 1);
    std::uniform_real_distribution<double> unit(0., 1.);
    while (!mStop.load(std::memory_order_acquire))
    {
      mPlug->setParamNormalized(static_cast<vst3::ParamID>(param(random)), unit(random));
      ++sets;
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
  });

  // The user: tabs, sync switches, a knob drag, the pointer over knobs, an envelope zoomed; every
  // frame drawn and an idle step after it.
  struct Gesture
  {
    float x, y;
  };
  const Gesture clicks[] = {{175, 350}, {49, 471}, {148, 350}, {49, 471}, {690, 512}, {653, 512}, {470, 512}};
  for (int frame = 0; frame < 100; ++frame)
  {
    const Gesture& c = clicks[frame % std::size(clicks)];
    g.Click(c.x, c.y);
    g.MouseMove(155, 390);
    g.MouseDown(489, 571);
    g.MouseDrag(489, 540 - frame % 5, iplug::igraphics::IMouseMod(true), 3);
    g.MouseUp(489, 540);
    g.Wheel(300, 230, frame % 2 ? 1.f : -1.f);
    if (frame % 4 == 0)
      g.DrawAll();
    else
      g.DrawDirty();
    mPlug->OnIdleTick();
  }

  mStop.store(true, std::memory_order_release);
  restorer.join();
  setter.join();
  audio.join();
  EXPECT_GT(restores.load(), 2);
  EXPECT_GT(sets.load(), 10);

  // What the threads left is shown after the next idle step: every bound control has its parameter's value.
  mPlug->OnIdleTick();
  for (int i = 0; i < g.NControls(); ++i)
  {
    const iplug::igraphics::IControl* pControl = g.GetControl(i);
    if (const iplug::IParam* pParam = mPlug->GetParam(pControl->GetParamIdx()))
    {
      EXPECT_NEAR(pControl->GetValue(), pParam->GetNormalized(), 1e-9) << "control " << i << " " << pParam->GetName();
    }
  }
  g.DrawAll();
}
