#pragma once

#include <vector>

#include "IMidiMsg.h"
#include "IPlugQueue.h"

namespace iplug
{

// MIDI messages of one block, kept in order of mOffset; messages with equal offsets keep the
// order in which they were added. The capacity is fixed at construction: Add, Remove, Flush and
// Clear never allocate, so the queue may be used on the audio thread. Single thread only.
class IMidiQueue
{
public:
  explicit IMidiQueue(int capacity = 1024);

  /** Inserts msg by offset (a negative offset counts as 0). When the queue is full, a release
      (IMidiMsg::IsRelease) takes the place of the newest note-on, else of the newest other
      message that is not a release (ReleaseVictim); anything else is dropped and false returned. */
  bool Add(const IMidiMsg& msg);
  /** Drops the first message (no-op when empty). */
  void Remove();
  bool Empty() const { return mCount == 0; }
  /** Number of messages waiting. */
  int ToDo() const { return mCount; }
  /** The first message; only valid while !Empty(). */
  const IMidiMsg& Peek() const { return mBuf[mHead]; }
  /** Message i in order (0 = first); only valid for 0 <= i < ToDo(). */
  const IMidiMsg& Get(int i) const { return mBuf[(mHead + i) % Capacity()]; }
  /** Ends a block of nFrames: moves the offsets of the remaining messages back by nFrames
      (not below 0). */
  void Flush(int nFrames);
  void Clear() { mHead = 0; mCount = 0; }
  int Capacity() const { return static_cast<int>(mBuf.size()); }

private:
  std::vector<IMidiMsg> mBuf;
  int mHead = 0;
  int mCount = 0;
};

} // namespace iplug
