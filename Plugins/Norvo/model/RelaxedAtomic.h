#pragma once

#include <atomic>

/**
 * A scalar of the sound model that one thread writes while another reads it.
 * Loads and stores are whole but impose no ordering: fields that must change
 * together are guarded by the model lock instead. Converts to and from T so
 * that model fields read like plain values.
 */
template <typename T>
class RelaxedAtomic
{
public:
  static_assert(std::atomic<T>::is_always_lock_free, "model fields must be lock-free");

  constexpr RelaxedAtomic(T value = T{}) noexcept
    : mValue(value)
  {
  }

  RelaxedAtomic(const RelaxedAtomic& other) noexcept
    : mValue(other.Get())
  {
  }

  RelaxedAtomic& operator=(const RelaxedAtomic& other) noexcept
  {
    Set(other.Get());
    return *this;
  }

  RelaxedAtomic& operator=(T value) noexcept
  {
    Set(value);
    return *this;
  }

  operator T() const noexcept { return Get(); }

  T Get() const noexcept { return mValue.load(std::memory_order_relaxed); }
  void Set(T value) noexcept { mValue.store(value, std::memory_order_relaxed); }

  // Read-modify-write for fields with a single writer; not an atomic increment.
  RelaxedAtomic& operator+=(T value) noexcept
  {
    Set(Get() + value);
    return *this;
  }

  RelaxedAtomic& operator-=(T value) noexcept
  {
    Set(Get() - value);
    return *this;
  }

private:
  std::atomic<T> mValue;
};
