#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "TestVoice.h"
#include "VoiceAllocator.h"

using iplug::VoiceAllocator;

namespace
{

class VoiceAllocatorTest : public ::testing::Test
{
protected:
  void Build(int nVoices, VoiceAllocator::EPolyMode mode)
  {
    mAllocator = std::make_unique<VoiceAllocator>(mode);
    for (int i = 0; i < nVoices; ++i)
    {
      mVoices.push_back(std::make_unique<TestVoice>(i));
      mVoices.back()->mTriggerLog = &mTriggered;
      mAllocator->AddVoice(mVoices.back().get(), 0);
    }
  }
  void On(int key, double velocity = 1.0, int channel = 0) { mAllocator->NoteOn(key, channel, velocity, {}); }
  void Off(int key, int channel = 0) { mAllocator->NoteOff(key, channel); }

  std::unique_ptr<VoiceAllocator> mAllocator;
  std::vector<std::unique_ptr<TestVoice>> mVoices;
  std::vector<int> mTriggered; // voice indices in trigger order
};

TEST_F(VoiceAllocatorTest, PolyphonicSearchesFreeVoicesRoundRobinFromTheLastChosen)
{
  Build(4, VoiceAllocator::kPolyModePoly);
  On(60);
  Off(60); // voice 0 is free again, but the search starts after it
  On(61);
  On(62);
  Off(62); // voice 2 free
  On(63);  // voice 3 (after 2)
  On(64);  // wraps: voice 0
  On(65);  // voice 2 is the only free one
  EXPECT_EQ(mTriggered, (std::vector<int>{0, 1, 2, 3, 0, 2}));
  EXPECT_EQ(mVoices[1]->GetKey(), 61);
  EXPECT_EQ(mVoices[1]->GetGain(), 1.0);
  EXPECT_FALSE(mVoices[1]->mEvents.back().retrigger);
}

TEST_F(VoiceAllocatorTest, SeventeenthNoteStealsTheVoiceTriggeredLongestAgo)
{
  Build(16, VoiceAllocator::kPolyModePoly);
  for (int k = 0; k < 16; ++k)
    On(40 + k);
  // Restart voice 0 so that voice 1 is now the oldest.
  Off(40);
  mTriggered.clear();
  On(80); // round-robin after voice 15 finds voice 0 free
  On(81); // every voice busy: voice 1 is stolen
  EXPECT_EQ(mTriggered, (std::vector<int>{0, 1}));
  EXPECT_EQ(mVoices[1]->GetKey(), 81);
  EXPECT_TRUE(mVoices[1]->mEvents.back().retrigger);
  // The stolen note's key-up does not release the new note.
  Off(41);
  EXPECT_TRUE(mVoices[1]->GetBusy());
  Off(81);
  EXPECT_FALSE(mVoices[1]->GetBusy());
}

TEST_F(VoiceAllocatorTest, MonophonicTriggersEveryVoiceAndRetriggersTheLastHeldKey)
{
  Build(4, VoiceAllocator::kPolyModeMono);
  On(60, 0.25);
  EXPECT_EQ(mTriggered, (std::vector<int>{0, 1, 2, 3}));
  On(64, 0.5);
  On(67, 0.75);
  EXPECT_EQ(mAllocator->GetNumHeldKeys(), 3);
  mTriggered.clear();

  Off(64); // not sounding: nothing changes
  EXPECT_TRUE(mTriggered.empty());
  EXPECT_EQ(mAllocator->GetMonoSoundingKey(), 67);

  Off(67); // sounding key: the most recent held key (60) comes back with its velocity
  EXPECT_EQ(mTriggered, (std::vector<int>{0, 1, 2, 3}));
  for (auto& v : mVoices)
  {
    EXPECT_EQ(v->GetKey(), 60);
    EXPECT_DOUBLE_EQ(v->mEvents.back().velocity, 0.25);
    EXPECT_TRUE(v->mEvents.back().retrigger);
  }

  Off(60); // last key: every voice released
  for (auto& v : mVoices)
  {
    EXPECT_EQ(v->mEvents.back().type, 'R');
    EXPECT_FALSE(v->GetBusy());
  }
  EXPECT_EQ(mAllocator->GetMonoSoundingKey(), -1);
}

TEST_F(VoiceAllocatorTest, MonophonicPedalKeepsTheSoundingNoteUntilItGoesUp)
{
  Build(2, VoiceAllocator::kPolyModeMono);
  mAllocator->SetSustain(true);
  On(60);
  On(62);
  mTriggered.clear();
  Off(62);
  Off(60);
  EXPECT_TRUE(mTriggered.empty());
  EXPECT_TRUE(mVoices[0]->GetBusy());
  On(65);
  Off(65);
  mAllocator->SetSustain(false);
  EXPECT_FALSE(mVoices[0]->GetBusy());
  EXPECT_FALSE(mVoices[1]->GetBusy());

  // Pedal up while a key is still held brings that key back.
  mAllocator->SetSustain(true);
  On(50);
  On(52);
  Off(52);
  mTriggered.clear();
  mAllocator->SetSustain(false);
  EXPECT_EQ(mTriggered, (std::vector<int>{0, 1}));
  EXPECT_EQ(mVoices[0]->GetKey(), 50);
}

TEST_F(VoiceAllocatorTest, ReleaseAllAlsoReleasesVoicesThatAreNoLongerBusy)
{
  // A voice whose carriers ended while its key was down may still run
  // envelopes that a later algorithm turns into carriers; after ReleaseAll no
  // note-off will reach it, so it must be released now.
  Build(2, VoiceAllocator::kPolyModePoly);
  On(60);
  mVoices[0]->mBusy = false;
  mAllocator->ReleaseAll();
  ASSERT_FALSE(mVoices[0]->mEvents.empty());
  EXPECT_EQ(mVoices[0]->mEvents.back().type, 'R');
  Off(60);
  EXPECT_EQ(mVoices[0]->CountEvents('R'), 1);
}

TEST_F(VoiceAllocatorTest, ModeChangeAndClearReleaseEverything)
{
  Build(3, VoiceAllocator::kPolyModePoly);
  On(60);
  On(61);
  mAllocator->SetPolyMode(VoiceAllocator::kPolyModeMono);
  EXPECT_EQ(mAllocator->GetNumBusyVoices(), 0);
  On(62);
  EXPECT_EQ(mAllocator->GetNumBusyVoices(), 3);
  mAllocator->Clear();
  EXPECT_EQ(mAllocator->GetNumBusyVoices(), 0);
  EXPECT_EQ(mAllocator->GetNumHeldKeys(), 0);
  for (auto& v : mVoices)
  {
    EXPECT_EQ(v->GetKey(), -1);
    EXPECT_EQ(v->GetGain(), 0.);
  }
  // Out-of-range keys and empty allocators are ignored.
  On(128);
  On(-1);
  EXPECT_EQ(mAllocator->GetNumBusyVoices(), 0);
  VoiceAllocator empty;
  empty.NoteOn(60, 0, 1.0, {});
  empty.NoteOff(60, 0);
}

} // namespace
