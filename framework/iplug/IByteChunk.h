#pragma once

#include <cstdint>
#include <type_traits>
#include <vector>

#include "WDL_String.h"

namespace iplug
{

// A growable byte sequence for state data. Values are stored in host byte order
// (little-endian on the supported processors), without padding or header.
//
// Reading rule: every Get* takes its bytes only when the chunk holds all of them from startPos,
// and returns the position after them; otherwise it returns -1 and leaves the destination
// untouched. A read at a negative position fails, so a chain of reads that passes each result
// on as the next startPos fails from the first short read onwards.
// Not thread-safe; Put* allocates.
class IByteChunk
{
public:
  IByteChunk() = default;

  /** Appends sizeof(T) bytes of *pVal; returns the new size. */
  template <class T>
  int Put(const T* pVal)
  {
    static_assert(std::is_trivially_copyable_v<T>, "Put takes plain values");
    return PutBytes(pVal, static_cast<int>(sizeof(T)));
  }

  /** Reads sizeof(T) bytes at startPos into *pVal; returns the next position or -1. */
  template <class T>
  int Get(T* pVal, int startPos) const
  {
    static_assert(std::is_trivially_copyable_v<T>, "Get takes plain values");
    return GetBytes(pVal, static_cast<int>(sizeof(T)), startPos);
  }

  /** Appends nBytes bytes (nothing when nBytes <= 0 or pSrc is null); returns the new size. */
  int PutBytes(const void* pSrc, int nBytes);
  /** Reads nBytes bytes at startPos; returns the next position or -1 (nBytes < 0 fails). */
  int GetBytes(void* pDst, int nBytes, int startPos) const;

  /** Appends an int32 byte count and the bytes of str (null counts as ""); returns the new size. */
  int PutStr(const char* str);
  /** Reads what PutStr wrote; returns the next position or -1 (a negative count or one past the
      end fails and leaves str untouched). */
  int GetStr(WDL_String& str, int startPos) const;

  /** Appends the other chunk's bytes; returns the new size. */
  int PutChunk(const IByteChunk* pOther);

  void Clear() { mBytes.clear(); }
  int Size() const { return static_cast<int>(mBytes.size()); }
  /** Sets the size (new bytes are zero, negative counts as 0); returns the new size. */
  int Resize(int newSize);
  /** The bytes, or null when empty. */
  uint8_t* GetData() { return mBytes.empty() ? nullptr : mBytes.data(); }
  const uint8_t* GetData() const { return mBytes.empty() ? nullptr : mBytes.data(); }
  bool IsEqual(const IByteChunk& other) const { return mBytes == other.mBytes; }

private:
  std::vector<uint8_t> mBytes;
};

} // namespace iplug
