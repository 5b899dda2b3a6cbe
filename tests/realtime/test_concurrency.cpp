// The main thread reshapes the sound while the audio thread renders: parameter
// edits, envelope replacement and editing, state save and restore, the Init
// sound and the idle step. Meant to run under ThreadSanitizer (build/tsan),
// which turns any data race into a failure; in every build the output stays
// finite and nothing crashes.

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

#include "GlobalParams.h"
#include "IByteChunk.h"
#include "IMidiMsg.h"
#include "Norvo.h"
#include "SynthPreset.h"
#include "TempDir.h"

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
    mPlug.reset(static_cast<Norvo*>(MakePlug(iplug::InstanceInfo{})));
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
