#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "IMidiMsg.h"
#include "IMidiQueue.h"
#include "IPlugQueue.h"

using iplug::IMidiMsg;
using iplug::IMidiQueue;
using iplug::IPlugQueue;

TEST(IMidiMsg, NotesControllersAndPressure)
{
  IMidiMsg m;
  m.MakeNoteOnMsg(60, 100, 12, 3);
  EXPECT_EQ(m.StatusMsg(), IMidiMsg::kNoteOn);
  EXPECT_EQ(m.mStatus, 0x93);
  EXPECT_EQ(m.Channel(), 3);
  EXPECT_EQ(m.NoteNumber(), 60);
  EXPECT_EQ(m.Velocity(), 100);
  EXPECT_EQ(m.mOffset, 12);
  EXPECT_EQ(m.ControlChangeIdx(), IMidiMsg::kNoCC);

  m.MakeNoteOffMsg(61, 0);
  EXPECT_EQ(m.mStatus, 0x80);
  EXPECT_EQ(m.Velocity(), 0);

  m.MakeControlChangeMsg(IMidiMsg::kModWheel, 1.0, 15, 4);
  EXPECT_EQ(m.mStatus, 0xBF);
  EXPECT_EQ(m.mData2, 127);
  EXPECT_EQ(m.ControlChangeIdx(), IMidiMsg::kModWheel);
  EXPECT_DOUBLE_EQ(m.ControlChange(IMidiMsg::kModWheel), 1.0);
  EXPECT_EQ(m.ControlChange(IMidiMsg::kSustainOnOff), -1.0);
  m.MakeControlChangeMsg(IMidiMsg::kResonance, 2.0); // clamped
  EXPECT_EQ(m.mData2, 127);

  m.MakeChannelATMsg(64, 0, 1);
  EXPECT_EQ(m.StatusMsg(), IMidiMsg::kChannelAftertouch);
  EXPECT_EQ(m.ChannelAfterTouch(), 64);
  EXPECT_EQ(m.PolyAfterTouch(), -1);
  m.MakePolyATMsg(40, 90, 0, 2);
  EXPECT_EQ(m.PolyAfterTouch(), 90);
  EXPECT_EQ(m.NoteNumber(), 40);
  m.MakeProgramChange(5);
  EXPECT_EQ(m.Program(), 5);

  const IMidiMsg sysex(0, 0xF8, 0, 0), data(0, 0x45, 0, 0);
  EXPECT_EQ(sysex.StatusMsg(), IMidiMsg::kNone);
  EXPECT_EQ(data.StatusMsg(), IMidiMsg::kNone);
  m.Clear();
  EXPECT_EQ(m.mStatus, 0);
}

TEST(IMidiMsg, PitchWheelIsFourteenBit)
{
  struct Case
  {
    double in;
    int raw;
  };
  for (const Case& c : {Case{-1.0, 0}, Case{0.0, 0x2000}, Case{1.0, 0x3FFF}, Case{0.5, 0x3000}, Case{-3.0, 0},
                        Case{1e300, 0x3FFF}, Case{-1e300, 0}})
  {
    IMidiMsg m;
    m.MakePitchWheelMsg(c.in, 2, 7);
    EXPECT_EQ(m.mStatus, 0xE2);
    EXPECT_EQ(m.mData1 | (m.mData2 << 7), c.raw) << c.in;
  }
  const IMidiMsg low(0, 0xE0, 0x00, 0x00), mid(0, 0xE0, 0x00, 0x40), high(0, 0xE0, 0x7F, 0x7F);
  EXPECT_DOUBLE_EQ(low.PitchWheel(), -1.0);
  EXPECT_DOUBLE_EQ(mid.PitchWheel(), 0.0);
  EXPECT_DOUBLE_EQ(high.PitchWheel(), 8191.0 / 8192.0);
}

namespace
{
std::vector<int> Drain(IMidiQueue& q)
{
  std::vector<int> notes;
  while (!q.Empty())
  {
    notes.push_back(q.Peek().mData1);
    q.Remove();
  }
  return notes;
}

IMidiMsg Note(int note, int offset)
{
  IMidiMsg m;
  m.MakeNoteOnMsg(note, 100, offset);
  return m;
}
} // namespace

TEST(IMidiQueue, KeepsOffsetOrderAndArrivalOrderForEqualOffsets)
{
  IMidiQueue q(16);
  q.Add(Note(1, 10));
  q.Add(Note(2, 0));
  q.Add(Note(3, 10));
  q.Add(Note(4, 5));
  q.Add(Note(5, 0));
  q.Add(Note(6, -4)); // counts as 0, after the earlier zeros
  EXPECT_EQ(q.ToDo(), 6);
  EXPECT_EQ(Drain(q), (std::vector<int>{2, 5, 6, 4, 1, 3}));
}

TEST(IMidiQueue, FixedCapacityWrapsAroundAndFlushShiftsOffsets)
{
  IMidiQueue q(4);
  // Push the head around the ring a few times.
  for (int round = 0; round < 5; ++round)
  {
    q.Add(Note(1, 3));
    q.Add(Note(2, 1));
    q.Remove();
    q.Remove();
  }
  EXPECT_TRUE(q.Add(Note(10, 8)));
  EXPECT_TRUE(q.Add(Note(11, 2)));
  EXPECT_TRUE(q.Add(Note(12, 40)));
  EXPECT_TRUE(q.Add(Note(13, 2)));
  EXPECT_FALSE(q.Add(Note(14, 0))); // full: dropped
  EXPECT_EQ(q.Get(0).mData1, 11);
  EXPECT_EQ(q.Get(1).mData1, 13);
  q.Remove();
  q.Remove();
  q.Flush(32);
  EXPECT_EQ(q.Get(0).mOffset, 0); // 8 - 32 stays at 0
  EXPECT_EQ(q.Get(1).mOffset, 8);
  EXPECT_EQ(Drain(q), (std::vector<int>{10, 12}));
  q.Add(Note(1, 0));
  q.Clear();
  EXPECT_TRUE(q.Empty());
}

TEST(IMidiQueue, FullQueueDropsAnythingButAReleaseWhichDisplacesTheNewestOtherMessage)
{
  IMidiQueue q(3);
  IMidiMsg off, zeroOn, allOff, cc;
  off.MakeNoteOffMsg(20, 6);
  zeroOn.MakeNoteOnMsg(21, 0, 7);
  allOff.MakeControlChangeMsg(IMidiMsg::kAllNotesOff, 0., 0, 8);
  cc.MakeControlChangeMsg(IMidiMsg::kModWheel, 0.5, 0, 1);
  ASSERT_TRUE(q.Add(Note(1, 0)));
  ASSERT_TRUE(q.Add(Note(2, 5)));
  ASSERT_TRUE(q.Add(Note(3, 2)));
  EXPECT_FALSE(q.Add(cc));
  EXPECT_TRUE(q.Add(off));    // note 2 (offset 5) is the newest by position: it goes
  EXPECT_TRUE(q.Add(zeroOn)); // then note 3
  EXPECT_TRUE(q.Add(allOff)); // then note 1
  EXPECT_FALSE(q.Add(off));   // only releases left: nothing to displace
  ASSERT_EQ(q.ToDo(), 3);
  EXPECT_TRUE(q.Get(0).IsRelease() && q.Get(1).IsRelease() && q.Get(2).IsRelease());
  EXPECT_EQ(q.Get(0).mOffset, 6);
  EXPECT_EQ(q.Get(2).mOffset, 8);
}

TEST(IPlugQueue, CapacityAndOrderAcrossThreads)
{
  IPlugQueue<int> small(2);
  EXPECT_TRUE(small.Push(1));
  EXPECT_TRUE(small.Push(2));
  EXPECT_FALSE(small.Push(3));
  int v = 0;
  EXPECT_TRUE(small.Pop(v));
  EXPECT_EQ(v, 1);
  EXPECT_EQ(small.ElementsAvailable(), 1u);

  IPlugQueue<int> q(64);
  constexpr int kCount = 200000;
  std::thread producer([&] {
    for (int i = 0; i < kCount;)
      if (q.Push(i)) ++i;
  });
  int expected = 0;
  bool inOrder = true;
  while (expected < kCount)
  {
    int got = 0;
    if (q.Pop(got))
    {
      inOrder = inOrder && got == expected;
      ++expected;
    }
  }
  producer.join();
  EXPECT_TRUE(inOrder);
  EXPECT_EQ(q.ElementsAvailable(), 0u);
}
