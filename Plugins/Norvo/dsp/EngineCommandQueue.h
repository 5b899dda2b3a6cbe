#pragma once

// Bounded multi-producer single-consumer queue of engine commands (parameter
// changes and tempo), lock-free and allocation-free after construction.
// Producers are any threads that change the sound; the consumer is the thread
// that processes blocks. Each cell carries a sequence number, so a producer
// publishes a command only after writing it whole.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

struct EngineCommand
{
  enum EType : int
  {
    kParam = 0,
    kTempo
  };

  int mType = kParam;
  int mIndex = 0;
  double mValue = 0.;
};

class EngineCommandQueue
{
public:
  // capacity is rounded up to a power of two.
  explicit EngineCommandQueue(size_t capacity)
  {
    size_t n = 2;
    while (n < capacity)
      n <<= 1;
    mMask = n - 1;
    mCells.reset(new Cell[n]);
    for (size_t i = 0; i < n; ++i)
      mCells[i].mSequence.store(i, std::memory_order_relaxed);
  }

  EngineCommandQueue(const EngineCommandQueue&) = delete;
  EngineCommandQueue& operator=(const EngineCommandQueue&) = delete;

  // Any thread. False when the queue is full (the command is dropped).
  bool Push(const EngineCommand& command)
  {
    size_t pos = mEnqueuePos.load(std::memory_order_relaxed);
    for (;;)
    {
      Cell& cell = mCells[pos & mMask];
      const size_t seq = cell.mSequence.load(std::memory_order_acquire);
      const intptr_t diff = static_cast<intptr_t>(seq) - static_cast<intptr_t>(pos);
      if (diff == 0)
      {
        if (mEnqueuePos.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed))
        {
          cell.mCommand = command;
          cell.mSequence.store(pos + 1, std::memory_order_release);
          return true;
        }
      }
      else if (diff < 0)
        return false;
      else
        pos = mEnqueuePos.load(std::memory_order_relaxed);
    }
  }

  // Consumer only: the oldest command, without removing it. False when empty.
  bool Peek(EngineCommand& command) const
  {
    const Cell& cell = mCells[mDequeuePos & mMask];
    const size_t seq = cell.mSequence.load(std::memory_order_acquire);
    if (seq != mDequeuePos + 1)
      return false;
    command = cell.mCommand;
    return true;
  }

  // Consumer only: removes the command Peek returned.
  void Pop()
  {
    Cell& cell = mCells[mDequeuePos & mMask];
    cell.mSequence.store(mDequeuePos + mMask + 1, std::memory_order_release);
    ++mDequeuePos;
  }

  size_t Capacity() const { return mMask + 1; }

private:
  struct Cell
  {
    std::atomic<size_t> mSequence{0};
    EngineCommand mCommand;
  };

  std::unique_ptr<Cell[]> mCells;
  size_t mMask = 0;
  alignas(64) std::atomic<size_t> mEnqueuePos{0};
  alignas(64) size_t mDequeuePos = 0;
};
