#pragma once

// Makes plug-in instances in a private settings folder and renders their
// engines directly (no host, no framework driver) with held notes.

#include <cstddef>
#include <filesystem>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "BenchPatch.h"

class Norvo;

/** CPU seconds the calling thread has used. */
double ThreadCpuSeconds();
/** Bytes the heap has handed out and not yet taken back. */
size_t HeapBytesInUse();

struct RenderOptions
{
  double mSampleRate = 48000.;
  int mBlockSize = 64;
  int mVoices = 16;      // notes held, spread over three octaves or more
  std::optional<uint32_t> mSeed; // the engine's random generators; clock-seeded without
  int mVelocity = 100;
  double mSeconds = 5.;  // audio per timed run
  int mRepeats = 3;      // timed runs; the fastest counts
};

struct InstanceCost
{
  double mWallMs = 0.;
  double mCpuMs = 0.;
  long long mHeapBytes = 0;
};

struct RenderResult
{
  double mCpuSeconds = 0.;   // fastest timed run
  double mAudioSeconds = 0.; // audio rendered per timed run
  int mBusyVoices = 0;       // voices still sounding at the end
  double mPeak = 0.;         // largest magnitude after the timed runs
  bool mFinite = true;
};

class BenchSession
{
public:
  /** Points the instances' settings at an empty folder of its own. */
  BenchSession();
  ~BenchSession();
  BenchSession(const BenchSession&) = delete;
  BenchSession& operator=(const BenchSession&) = delete;

  /** Makes an instance the way the module does, and measures it. */
  InstanceCost MakeInstance(std::unique_ptr<Norvo>& instance);

  /** A fresh instance reset to the rate and block size, the Init sound, the
   *  patch's changes and its notes: warms up, then renders the timed runs.
   *  More voices than an instance has are rendered by an engine of that size
   *  on the instance's model, given every parameter of the instance. */
  RenderResult Render(const BenchPatch& patch, const RenderOptions& options);

  /** Keys of `count` notes spread evenly over C3..C6 (48..84), or over a
   *  wider range around its middle when there are more notes than keys. */
  static std::vector<int> HeldKeys(int count);

private:
  std::filesystem::path mFolder;
};
