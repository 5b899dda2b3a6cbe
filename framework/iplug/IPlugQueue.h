#pragma once

#include <atomic>
#include <cstddef>
#include <memory>

namespace iplug
{

// Lock-free queue for one producer thread and one consumer thread. The capacity is fixed at
// construction (the only allocation); Push and Pop never block and never allocate.
template <class T>
class IPlugQueue
{
public:
  explicit IPlugQueue(int capacity)
    : mSize(static_cast<size_t>(capacity > 0 ? capacity : 1) + 1), mData(new T[mSize]) {}
  IPlugQueue(const IPlugQueue&) = delete;
  IPlugQueue& operator=(const IPlugQueue&) = delete;

  /** Producer thread. Returns false (and drops v) when the queue is full. */
  bool Push(const T& v)
  {
    const size_t w = mWrite.load(std::memory_order_relaxed);
    const size_t next = Next(w);
    if (next == mRead.load(std::memory_order_acquire)) return false;
    mData[w] = v;
    mWrite.store(next, std::memory_order_release);
    return true;
  }

  /** Consumer thread. Returns false when empty. */
  bool Pop(T& v)
  {
    const size_t r = mRead.load(std::memory_order_relaxed);
    if (r == mWrite.load(std::memory_order_acquire)) return false;
    v = mData[r];
    mRead.store(Next(r), std::memory_order_release);
    return true;
  }

  /** Either thread; a snapshot. */
  size_t ElementsAvailable() const
  {
    const size_t w = mWrite.load(std::memory_order_acquire);
    const size_t r = mRead.load(std::memory_order_acquire);
    return (w + mSize - r) % mSize;
  }

  int Capacity() const { return static_cast<int>(mSize - 1); }

private:
  size_t Next(size_t i) const { return i + 1 == mSize ? 0 : i + 1; }

  const size_t mSize;
  std::unique_ptr<T[]> mData;
  alignas(64) std::atomic<size_t> mWrite{0};
  alignas(64) std::atomic<size_t> mRead{0};
};

} // namespace iplug
