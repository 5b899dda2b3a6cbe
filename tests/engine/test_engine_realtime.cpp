// The audio thread's rules, checked on the engine: a block allocates nothing,
// whatever it renders and whatever changes it applies at its start.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "EngineHarness.h"

namespace
{
thread_local bool tCounting = false;
std::atomic<int> gAllocations{0};

struct CountAllocations
{
  CountAllocations()
  {
    gAllocations = 0;
    tCounting = true;
  }
  ~CountAllocations() { tCounting = false; }
};
} // namespace

void* operator new(std::size_t size)
{
  if (tCounting)
    ++gAllocations;
  if (void* p = std::malloc(size ? size : 1))
    return p;
  throw std::bad_alloc();
}
// The replacements pair malloc with free; the compiler cannot see that.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace
{

std::vector<int>* gSink = nullptr;

TEST(EngineRealtimeTest, BlocksAllocateNothing)
{
  {
    // The counter sees allocations made in its scope.
    CountAllocations count;
    gSink = new std::vector<int>(100);
    EXPECT_EQ(gAllocations.load(), 2);
  }
  delete gSink;

  EngineHarness h(48000., 256);
  for (int p = 0; p < kNumParams; ++p)
    h.Set(p, GetParamRange(p).max);
  h.Set(kParamMPE, 0);
  h.Set(kParamMod1Source, kModSrcLfo1);
  h.Set(kParamMod1Destination, kModDstCutoff);
  h.Render(256);

  std::vector<double> l(256), r(256);
  double* out[2] = {l.data(), r.data()};
  for (int round = 0; round < 4; ++round)
  {
    // Notes, pedal, bends and a batch of parameter changes of every kind.
    for (int k = 0; k < 20; ++k)
      h.NoteOn(30 + 4 * k, 90, k * 10);
    h.CC(64, 127);
    h.Bend(0x3000);
    h.Set(kParamMonophonic, round % 2);
    h.Set(kParamAlgorithm, round * 3);
    h.Set(kParamOpBInverse, round % 2);
    h.Set(kParamMod2Source, 1 + round);
    h.Set(kParamMod2Destination, 5 + round);
    h.Set(kParamFilterType, 2 * round);
    h.Set(kParamMPE, round % 2);
    h.SetTempo(100. + round);
    h.mDSP->mReverb.ClearLines();
    {
      CountAllocations count;
      for (int b = 0; b < 8; ++b)
        h.ProcessBlock(out, 256);
    }
    EXPECT_EQ(gAllocations.load(), 0) << "round " << round;
    for (int k = 0; k < 20; ++k)
      h.NoteOff(30 + 4 * k);
    h.CC(64, 0);
  }
}

} // namespace
