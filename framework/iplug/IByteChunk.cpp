/*
 * Appends values to a byte vector and reads them back from positions the caller supplies.
 * Fixed-size values and string counts pass through PutBytes and GetBytes, where the range check
 * sits. No read position is stored, so callers must read in the order they wrote.
 */
#include "IByteChunk.h"

#include <cstring>
#include <limits>

namespace iplug
{

int IByteChunk::PutBytes(const void* pSrc, int nBytes)
{
  if (pSrc && nBytes > 0)
  {
    const uint8_t* p = static_cast<const uint8_t*>(pSrc);
    mBytes.insert(mBytes.end(), p, p + nBytes);
  }
  return Size();
}

int IByteChunk::GetBytes(void* pDst, int nBytes, int startPos) const
{
  // 64-bit sums: a huge count read from a damaged chunk must not wrap into range.
  if (startPos < 0 || nBytes < 0) return -1;
  const int64_t end = static_cast<int64_t>(startPos) + nBytes;
  if (end > Size()) return -1;
  if (nBytes > 0)
  {
    if (!pDst) return -1;
    std::memcpy(pDst, mBytes.data() + startPos, static_cast<size_t>(nBytes));
  }
  return static_cast<int>(end);
}

int IByteChunk::PutStr(const char* str)
{
  const size_t len = str ? std::strlen(str) : 0;
  // Capping the count keeps the stored prefix equal to the number of bytes appended after it.
  const int32_t n = len > static_cast<size_t>(std::numeric_limits<int32_t>::max())
                      ? std::numeric_limits<int32_t>::max()
                      : static_cast<int32_t>(len);
  Put(&n);
  return PutBytes(str, n);
}

int IByteChunk::GetStr(WDL_String& str, int startPos) const
{
  int32_t n = 0;
  const int pos = Get(&n, startPos);
  if (pos < 0 || n < 0) return -1;
  // For "abc" written at 0, the count fills bytes 0 to 3, pos is 4 and end is 7.
  const int64_t end = static_cast<int64_t>(pos) + n;
  if (end > Size()) return -1;
  str.Set(reinterpret_cast<const char*>(mBytes.data()) + pos, n);
  return static_cast<int>(end);
}

int IByteChunk::PutChunk(const IByteChunk* pOther)
{
  if (pOther && pOther != this) return PutBytes(pOther->GetData(), pOther->Size());
  if (pOther == this)
  {
    // Inserting a vector's own range into itself is not allowed, as growth can invalidate the
    // source iterators.
    const std::vector<uint8_t> copy = mBytes;
    mBytes.insert(mBytes.end(), copy.begin(), copy.end());
  }
  return Size();
}

int IByteChunk::Resize(int newSize)
{
  mBytes.resize(newSize > 0 ? static_cast<size_t>(newSize) : 0u, 0);
  return Size();
}

} // namespace iplug
