/*
 * Covers the path of MIDI messages: packing and reading the bytes, keeping them in time order, and
 * choosing what to lose when space runs out. IsRelease decides which messages end sound, and both
 * the ring queue and the contiguous-list helper MakeRoomForRelease depend on that choice when they
 * are full. A release may push out another message, while other messages are dropped. The last
 * test moves integers between two threads to check the separate lock-step order of IPlugQueue.
 */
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
  // The status byte joins the kind and the channel: 0x90 | 3 = 0x93.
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
  // The 0..1 controller value is scaled to seven bits, so 1.0 becomes 127 and larger input must
  // not spill past it.
  EXPECT_EQ(m.mData2, 127);
  EXPECT_EQ(m.ControlChangeIdx(), IMidiMsg::kModWheel);
  EXPECT_DOUBLE_EQ(m.ControlChange(IMidiMsg::kModWheel), 1.0);
  // Asking for a controller the message does not carry gives -1, which cannot be mistaken for a
  // real value of 0.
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

  // 0xF8 is a system message whose low four bits are no channel, and 0x45 lacks the top bit of a
  // status byte, so neither has a channel message kind.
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
  // The centre is 0x2000, and 0.5 adds half of it to give 0x3000. Full up would be 0x4000, one
  // more than 14 bits hold, so it stops at 0x3FFF. The huge inputs must be clamped before the
  // conversion to int, which is undefined for values out of range.
  for (const Case& c : {Case{-1.0, 0}, Case{0.0, 0x2000}, Case{1.0, 0x3FFF}, Case{0.5, 0x3000}, Case{-3.0, 0},
                        Case{1e300, 0x3FFF}, Case{-1e300, 0}})
  {
    IMidiMsg m;
    m.MakePitchWheelMsg(c.in, 2, 7);
    EXPECT_EQ(m.mStatus, 0xE2);
    // The low seven bits travel in the first data byte, the high seven in the second.
    EXPECT_EQ(m.mData1 | (m.mData2 << 7), c.raw) << c.in;
  }
  const IMidiMsg low(0, 0xE0, 0x00, 0x00), mid(0, 0xE0, 0x00, 0x40), high(0, 0xE0, 0x7F, 0x7F);
  EXPECT_DOUBLE_EQ(low.PitchWheel(), -1.0);
  EXPECT_DOUBLE_EQ(mid.PitchWheel(), 0.0);
  // The top is 16383 - 8192 = 8191 steps above the centre, so a wheel pushed fully up reads
  // slightly under 1.
  EXPECT_DOUBLE_EQ(high.PitchWheel(), 8191.0 / 8192.0);
}

TEST(IMidiMsg, EveryMessageThatEndsSoundIsARelease)
{
  struct Case
  {
    uint8_t status, data1, data2;
    bool release;
  };
  // Pedal controllers count as up from 0 to 63 and as down from 64, which is why both sides of
  // that border are listed.
  const Case cases[] = {
    {0x80, 60, 0, true},    {0x85, 60, 100, true},  // note-off, any velocity and channel
    {0x99, 60, 0, true},    {0x99, 60, 1, false},   // note-on of velocity 0
    {0xB0, 64, 0, true},    {0xB8, 64, 63, true},   {0xB0, 64, 64, false}, {0xB0, 64, 127, false}, // sustain
    {0xB3, 66, 0, true},    {0xB3, 66, 63, true},   {0xB3, 66, 64, false},                          // sostenuto
    {0xBF, 120, 0, true},   {0xB1, 121, 0, true},   {0xB9, 123, 0, true},  {0xB9, 123, 127, true},
    {0xB0, 67, 0, false},   {0xB0, 1, 0, false},    {0xB0, 122, 0, false}, // soft pedal, wheel, local
    {0xA0, 60, 0, false},   {0xD0, 0, 0, false},    {0xE0, 0, 0x40, false}, {0xC0, 0, 0, false},
    {0xF8, 0, 0, false},    {0x40, 64, 0, false}};
  for (const Case& c : cases)
    EXPECT_EQ(IMidiMsg(0, c.status, c.data1, c.data2).IsRelease(), c.release)
      << std::hex << int(c.status) << " " << std::dec << int(c.data1) << " " << int(c.data2);
}

namespace
{
// Returns the note numbers in queue order and leaves the queue empty.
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
  // Offset 0 holds notes 2, 5 and 6 in order of arrival, then comes 4 at offset 5, then 1 and 3 at
  // offset 10.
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
  // Flush moves on by one block of 32 frames: what remains is counted from the start of the next
  // block, so 40 becomes 8.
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
  // A release in the queue is never given up for another, so this one is lost although it is a
  // release itself.
  EXPECT_FALSE(q.Add(off));   // only releases left: nothing to displace
  ASSERT_EQ(q.ToDo(), 3);
  EXPECT_TRUE(q.Get(0).IsRelease() && q.Get(1).IsRelease() && q.Get(2).IsRelease());
  EXPECT_EQ(q.Get(0).mOffset, 6);
  EXPECT_EQ(q.Get(2).mOffset, 8);
}

TEST(IMidiQueue, AFullListGivesUpNoteOnsFirstAndNeverARelease)
{
  // Each list is full; incoming either takes the place of victim (an index into the list) or,
  // with victim -1, is dropped and the list stays as it is.
  const IMidiMsg on9(9, 0x90, 60, 100), on9b(9, 0x9A, 61, 90), off10(10, 0x80, 62, 0);
  const IMidiMsg pedalUp(10, 0xB0, 64, 0), pedalDown(0, 0xB0, 64, 127), sostenutoUp(1, 0xB4, 66, 0);
  const IMidiMsg resetAll(1, 0xB2, 121, 0), soundOff(2, 0xBF, 120, 0), notesOff(3, 0xB0, 123, 0);
  const IMidiMsg wheel(0, 0xB0, 1, 64), on1(1, 0x90, 70, 100), bend(2, 0xE0, 0, 0x50), zeroOn(1, 0x95, 40, 0);
  struct Case
  {
    const char* what;
    std::vector<IMidiMsg> list;
    IMidiMsg incoming;
    int victim;
  };
  // The choice runs from the newest message back: first a sounding note-on, then anything else
  // that is not a release, else nothing. In the third row the note-on at 1 goes although the bend
  // at 2 is newer; in the fourth, the note-on of velocity 0 counts as a release, so the bend goes.
  const Case cases[] = {
    // Controllers come ahead of notes at the same offset: the pedal's release must outlive a flood.
    {"flood before pedal up", {on9, on9b, pedalUp, off10}, off10, 1},
    {"pedal and reset releases stay", {on1, sostenutoUp, resetAll, soundOff}, off10, 0},
    {"a note-on before newer controllers", {wheel, on1, bend}, pedalUp, 1},
    {"no note-on: the newest other message", {wheel, zeroOn, bend}, notesOff, 2},
    {"pedal down is no release", {pedalDown, off10}, off10, 0},
    {"only releases", {notesOff, off10, pedalUp}, off10, -1},
    {"a controller never displaces", {on9, on9b}, wheel, -1},
    {"a pedal down never displaces", {on9, on9b}, pedalDown, -1},
  };
  const auto same = [](const IMidiMsg& a, const IMidiMsg& b) {
    return a.mOffset == b.mOffset && a.mStatus == b.mStatus && a.mData1 == b.mData1 && a.mData2 == b.mData2;
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.what);
    std::vector<IMidiMsg> kept = c.list;
    if (c.victim >= 0) kept.erase(kept.begin() + c.victim);

    // The contiguous lists of one block (VST3 layer, synthesizer).
    std::vector<IMidiMsg> list = c.list;
    int count = static_cast<int>(list.size());
    EXPECT_EQ(iplug::MakeRoomForRelease(list.data(), count, c.incoming), c.victim >= 0);
    // The helper only closes the gap and lowers the count; the caller still has to append the
    // incoming message, so it is not expected in the list yet.
    ASSERT_EQ(count, static_cast<int>(kept.size()));
    for (int i = 0; i < count; ++i) EXPECT_TRUE(same(list[size_t(i)], kept[size_t(i)])) << i;

    // The ring queue, its head moved off 0 so that the list wraps around.
    IMidiQueue q(static_cast<int>(c.list.size()));
    // This filler takes the first slot and leaves once one real message is behind it. It has to go
    // before the rest are added, since the capacity equals the length of the list.
    ASSERT_TRUE(q.Add(IMidiMsg(0, 0x90, 1, 1)));
    ASSERT_TRUE(q.Add(c.list[0]));
    q.Remove();
    for (size_t i = 1; i < c.list.size(); ++i) ASSERT_TRUE(q.Add(c.list[i]));
    EXPECT_EQ(q.Add(c.incoming), c.victim >= 0);
    if (c.victim >= 0) kept.push_back(c.incoming); // every incoming here sorts last
    ASSERT_EQ(q.ToDo(), static_cast<int>(kept.size()));
    for (int i = 0; i < q.ToDo(); ++i) EXPECT_TRUE(same(q.Get(i), kept[size_t(i)])) << i;
  }
}

TEST(IPlugQueue, CapacityAndOrderAcrossThreads)
{
  IPlugQueue<int> small(2);
  EXPECT_TRUE(small.Push(1));
  // Both places asked for must be usable, and only the third push fails.
  EXPECT_TRUE(small.Push(2));
  EXPECT_FALSE(small.Push(3));
  int v = 0;
  EXPECT_TRUE(small.Pop(v));
  EXPECT_EQ(v, 1);
  EXPECT_EQ(small.ElementsAvailable(), 1u);

  // With 200000 values through 64 places the ring wraps thousands of times, and both full and
  // empty states can occur.
  IPlugQueue<int> q(64);
  constexpr int kCount = 200000;
  std::thread producer([&] {
    // The counter advances only after a successful push, so a full queue delays a value but does
    // not lose it.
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
      // Counting up even after a wrong value lets the loop end, so a misordered queue shows as a
      // failed check, not a hang.
      ++expected;
    }
  }
  producer.join();
  EXPECT_TRUE(inOrder);
  EXPECT_EQ(q.ElementsAvailable(), 0u);
}
