#pragma once

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace iplug
{
/** Flush-to-zero and denormals-are-zero for a scope, restoring the caller's mode.
    ProcessBuffers runs every block under one; code that drives an engine
    directly (tests, benchmarks) does the same to get the same numbers. */
class ScopedFlushDenormals
{
public:
  ScopedFlushDenormals()
  {
#if defined(__SSE__)
    mSaved = _mm_getcsr();
    _mm_setcsr(mSaved | 0x8040u);
#endif
  }
  ~ScopedFlushDenormals()
  {
#if defined(__SSE__)
    _mm_setcsr(mSaved);
#endif
  }
  ScopedFlushDenormals(const ScopedFlushDenormals&) = delete;
  ScopedFlushDenormals& operator=(const ScopedFlushDenormals&) = delete;

private:
  unsigned int mSaved = 0;
};
} // namespace iplug
