/*
 * Implements a byte stream over a vector, with one position shared by read, write and seek. A seek
 * may land past the end: reading there yields nothing, and writing there grows the data.
 */
#include "MemoryStream.h"

#include <algorithm>
#include <cstring>

namespace norvohost {

using namespace vst3;

tresult MemoryStream::read(void* buffer, int32 numBytes, int32* numBytesRead)
{
  if (numBytes < 0 || (!buffer && numBytes > 0))
    return kInvalidArgument;
  // The position may lie past the end, where the unsigned subtraction would wrap. A short or empty
  // read still returns kResultOk, so callers must look at the count.
  const size_t n = std::min<size_t>(size_t(numBytes), mPos < mData.size() ? mData.size() - mPos : 0);
  if (n)
    std::memcpy(buffer, mData.data() + mPos, n);
  mPos += n;
  if (numBytesRead)
    *numBytesRead = int32(n);
  return kResultOk;
}

tresult MemoryStream::write(void* buffer, int32 numBytes, int32* numBytesWritten)
{
  if (numBytes < 0 || (!buffer && numBytes > 0))
    return kInvalidArgument;
  if (mPos + size_t(numBytes) > mData.size())
  {
    // A position far past the end (from a seek) must not take the host down.
    if (mPos + size_t(numBytes) > kMaxSize)
      return kOutOfMemory;
    // Any gap is filled with zeros: writing 2 bytes at position 10 of a 4-byte stream gives 12
    // bytes, with 4 to 9 zero.
    mData.resize(mPos + size_t(numBytes));
  }
  if (numBytes)
    std::memcpy(mData.data() + mPos, buffer, size_t(numBytes));
  mPos += size_t(numBytes);
  if (numBytesWritten)
    *numBytesWritten = numBytes;
  return kResultOk;
}

tresult MemoryStream::seek(int64 pos, int32 mode, int64* result)
{
  int64 base = 0;
  if (mode == kIBSeekCur)
    base = int64(mPos);
  else if (mode == kIBSeekEnd)
    base = int64(mData.size());
  else if (mode != kIBSeekSet)
    return kInvalidArgument;
  // Comparing pos with limits shifted by base keeps base + pos from overflowing.
  if (pos < -base || pos > int64(kMaxSize) - base)
    return kInvalidArgument;
  mPos = size_t(base + pos);
  if (result)
    *result = int64(mPos);
  return kResultOk;
}

tresult MemoryStream::tell(int64* pos)
{
  if (!pos)
    return kInvalidArgument;
  *pos = int64(mPos);
  return kResultOk;
}

} // namespace norvohost
