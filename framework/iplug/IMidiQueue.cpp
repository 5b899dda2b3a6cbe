#include "IMidiQueue.h"

#include <algorithm>

namespace iplug
{

IMidiQueue::IMidiQueue(int capacity)
  : mBuf(static_cast<size_t>(std::max(capacity, 1)))
{
}

bool IMidiQueue::Add(const IMidiMsg& msg)
{
  const int cap = Capacity();
  if (mCount >= cap)
  {
    if (!msg.IsRelease()) return false;
    const IMidiMsg* buf = mBuf.data();
    const int head = mHead;
    const auto at = [buf, head, cap](int i) -> const IMidiMsg& {
      const int j = head + i; // below 2 x cap: no division in the scan
      return buf[j < cap ? j : j - cap];
    };
    const int victim = ReleaseVictim(mCount, at);
    if (victim < 0) return false;
    for (int i = victim; i < mCount - 1; ++i)
      mBuf[(mHead + i) % cap] = mBuf[(mHead + i + 1) % cap];
    --mCount;
  }
  IMidiMsg m = msg;
  if (m.mOffset < 0) m.mOffset = 0;

  // Walk back from the end past every message with a larger offset; equal offsets stay before
  // the new one. Messages mostly arrive in order, so this rarely moves anything.
  int i = mCount;
  while (i > 0)
  {
    const IMidiMsg& prev = mBuf[(mHead + i - 1) % cap];
    if (prev.mOffset <= m.mOffset) break;
    mBuf[(mHead + i) % cap] = prev;
    --i;
  }
  mBuf[(mHead + i) % cap] = m;
  ++mCount;
  return true;
}

void IMidiQueue::Remove()
{
  if (mCount == 0) return;
  mHead = (mHead + 1) % Capacity();
  if (--mCount == 0) mHead = 0;
}

void IMidiQueue::Flush(int nFrames)
{
  if (nFrames <= 0) return;
  const int cap = Capacity();
  for (int i = 0; i < mCount; ++i)
  {
    IMidiMsg& m = mBuf[(mHead + i) % cap];
    m.mOffset = std::max(m.mOffset - nFrames, 0);
  }
}

} // namespace iplug
