#pragma once

#include <cstring>
#include <type_traits>
#include <vector>

// Resizable buffer of trivially copyable elements; new elements are zero.
// Allocates on Resize only: size it on the main thread, use it anywhere.
template <class T>
class WDL_TypedBuf
{
  static_assert(std::is_trivially_copyable_v<T>, "WDL_TypedBuf holds plain data only");

public:
  /** Sets the element count (negative counts as 0); returns Get(). Shrinking keeps the memory. */
  T* Resize(int n)
  {
    mBuf.resize(n > 0 ? static_cast<size_t>(n) : 0u);
    return Get();
  }
  /** The elements, or null when empty. */
  T* Get() { return mBuf.empty() ? nullptr : mBuf.data(); }
  const T* Get() const { return mBuf.empty() ? nullptr : mBuf.data(); }
  int GetSize() const { return static_cast<int>(mBuf.size()); }
  int GetSizeBytes() const { return GetSize() * static_cast<int>(sizeof(T)); }
  /** Appends one element; returns a pointer to it. */
  T* Add(const T& v)
  {
    mBuf.push_back(v);
    return &mBuf.back();
  }

private:
  std::vector<T> mBuf;
};

// Resizable byte buffer.
class WDL_HeapBuf
{
public:
  /** Sets the size in bytes (negative counts as 0); returns Get(). New bytes are zero. */
  void* Resize(int nBytes) { return mBuf.Resize(nBytes); }
  void* Get() { return mBuf.Get(); }
  const void* Get() const { return mBuf.Get(); }
  int GetSize() const { return mBuf.GetSize(); }

private:
  WDL_TypedBuf<unsigned char> mBuf;
};
