/*
 * Measures what plug-in instances cost and renders their engines without a host. The constructor
 * points NORVO_SETTINGS_DIR at a temporary folder, so a session has to exist before the instances
 * it measures and outlive them; the destructor drops the variable and the folder. Render makes a
 * fresh instance on each call, queues the HeldKeys notes, warms up, times the repeats with
 * ThreadCpuSeconds and then checks the output in further, untimed blocks.
 */
#include "BenchSession.h"

#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "IMidiMsg.h"
#include "Norvo.h"
#include "ScopedFlushDenormals.h"
#include "dsp/NorvoVoice.h"

double ThreadCpuSeconds()
{
  // The thread's own clock leaves out time spent waiting or preempted and the work of other
  // threads, so a busy machine disturbs it less than wall time.
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

size_t HeapBytesInUse()
{
  const struct mallinfo2 info = mallinfo2();
  // uordblks alone would miss large blocks that malloc maps directly; hblkhd adds those.
  return info.uordblks + info.hblkhd;
}

BenchSession::BenchSession()
{
  char pattern[] = "/tmp/norvo-bench-XXXXXX";
  if (mkdtemp(pattern))
    mFolder = pattern;
  setenv("NORVO_SETTINGS_DIR", (mFolder / "Norvo").c_str(), 1);
}

BenchSession::~BenchSession()
{
  unsetenv("NORVO_SETTINGS_DIR");
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  if (!mFolder.empty())
    std::filesystem::remove_all(mFolder, ec);
}

InstanceCost BenchSession::MakeInstance(std::unique_ptr<Norvo>& instance)
{
  InstanceCost cost;
  const size_t heapBefore = HeapBytesInUse();
  const double cpuBefore = ThreadCpuSeconds();
  const auto wallBefore = std::chrono::steady_clock::now();
  instance.reset(MakeNorvo(iplug::InstanceInfo{}));
  const auto wallAfter = std::chrono::steady_clock::now();
  cost.mCpuMs = (ThreadCpuSeconds() - cpuBefore) * 1e3;
  cost.mWallMs = std::chrono::duration<double, std::milli>(wallAfter - wallBefore).count();
  // Cast before subtracting: size_t would wrap if the heap shrank, while this gives a negative
  // figure.
  cost.mHeapBytes = static_cast<long long>(HeapBytesInUse()) - static_cast<long long>(heapBefore);
  return cost;
}

std::vector<int> BenchSession::HeldKeys(int count)
{
  std::vector<int> keys;
  // At least count - 1 semitones, so that no key repeats. 16 notes: span 36, low 48, keys 48, 50,
  // 53 up to 84. 64 notes: span 63, low 35, up to 98.
  const int span = std::max(36, count - 1);
  const int low = 66 - span / 2;
  for (int i = 0; i < count; ++i)
    keys.push_back(count > 1 ? low + static_cast<int>(std::lround(static_cast<double>(span) * i / (count - 1)))
                             : 60);
  return keys;
}

RenderResult BenchSession::Render(const BenchPatch& patch, const RenderOptions& options)
{
  std::unique_ptr<Norvo> plug;
  MakeInstance(plug);
  plug->ResetProcessing(options.mSampleRate, options.mBlockSize);
  plug->InitPreset();
  // Declared after plug so that it is destroyed first: it is built on plug's mGlobalParams.
  std::unique_ptr<NorvoDSP<double>> ownEngine;
  if (options.mVoices > plug->mDSP->NVoices())
  {
    ownEngine = std::make_unique<NorvoDSP<double>>(options.mVoices, plug->mGlobalParams);
    for (int i = 0; i < kNumParams; ++i)
      ownEngine->SetParam(i, plug->GetParam(i)->Value());
    ownEngine->Reset(options.mSampleRate, options.mBlockSize);
  }
  NorvoDSP<double>& dsp = ownEngine ? *ownEngine : *plug->mDSP;
  if (options.mSeed)
    dsp.SetRandomSeed(*options.mSeed);
  for (const auto& [index, value] : patch.mChanges)
    dsp.SetParam(index, value);

  const int block = std::max(1, options.mBlockSize);
  std::vector<double> left(static_cast<size_t>(block)), right(static_cast<size_t>(block));
  double* outputs[2] = {left.data(), right.data()};
  auto blocksFor = [&](double seconds) {
    // Rounded to whole blocks: at 48 kHz and 64 samples, 5 s gives 3750.
    return static_cast<long>(std::lround(std::max(0., seconds) * options.mSampleRate / block));
  };
  // Each block as the framework hands it to the plug-in: outputs zeroed,
  // denormals flushed.
  auto renderBlock = [&] {
    iplug::ScopedFlushDenormals flush;
    std::fill(left.begin(), left.end(), 0.);
    std::fill(right.begin(), right.end(), 0.);
    dsp.ProcessBlock(nullptr, outputs, 2, block);
  };
  auto render = [&](long blocks) {
    for (long b = 0; b < blocks; ++b)
      renderBlock();
  };

  render(blocksFor(0.05)); // the changes are applied and the gains settle
  for (int key : HeldKeys(options.mVoices))
    dsp.mSynth.AddMidiMsgToQueue(iplug::IMidiMsg(0, 0x90, static_cast<uint8_t>(key),
                                                 static_cast<uint8_t>(options.mVelocity)));
  render(blocksFor(0.25)); // attacks, delay lines and caches

  RenderResult result;
  const long timedBlocks = blocksFor(options.mSeconds);
  result.mAudioSeconds = static_cast<double>(timedBlocks) * block / options.mSampleRate;
  // Negative means no run timed yet. The least time wins because interference lengthens a run.
  result.mCpuSeconds = -1.;
  for (int r = 0; r < std::max(1, options.mRepeats); ++r)
  {
    const double before = ThreadCpuSeconds();
    render(timedBlocks);
    const double used = ThreadCpuSeconds() - before;
    if (result.mCpuSeconds < 0. || used < result.mCpuSeconds)
      result.mCpuSeconds = used;
  }

  // Checked outside the timed runs, so the check costs nothing there.
  for (long b = 0; b < blocksFor(0.1); ++b)
  {
    renderBlock();
    for (int i = 0; i < block; ++i)
    {
      for (double s : {left[static_cast<size_t>(i)], right[static_cast<size_t>(i)]})
      {
        // Stays false after one bad sample. mPeak would not show a NaN, since std::max keeps its
        // first argument when the comparison fails.
        result.mFinite = result.mFinite && std::isfinite(s);
        result.mPeak = std::max(result.mPeak, std::fabs(s));
      }
    }
  }
  for (int v = 0; v < dsp.NVoices(); ++v)
    result.mBusyVoices += dsp.GetVoice(v)->GetBusy() ? 1 : 0;
  return result;
}
