#pragma once

// Counts what the audio thread must never do: heap allocations and frees, and
// blocking lock calls. The test binary replaces the global allocation
// functions and pthread_mutex_lock; they count only on a thread inside an
// AudioThreadScope. Without a sanitizer the malloc family is replaced as well;
// under a sanitizer (which owns malloc and the lock calls) only operator
// new/delete are counted.

#include <cstddef>

namespace realtime_probe
{
struct Counts
{
  long mAllocations = 0;   // operator new, malloc, calloc, realloc, aligned variants
  long mFrees = 0;         // operator delete, free
  long mLockCalls = 0;     // pthread_mutex_lock, rwlock read/write lock
  long mLocksBlocked = 0;  // of those, the ones another thread held
};

/** Counts of the calling thread's scopes since the last Reset. */
Counts Get();
void Reset();

/** Whether the malloc family and lock calls are counted in this build. */
bool CountsMallocAndLocks();

/** Marks the calling thread as the audio thread for its lifetime. Not nested. */
class AudioThreadScope
{
public:
  AudioThreadScope();
  ~AudioThreadScope();
  AudioThreadScope(const AudioThreadScope&) = delete;
  AudioThreadScope& operator=(const AudioThreadScope&) = delete;
};

/** Writes the call stack of the first counted event since Reset to stderr
 *  (nothing when none was counted). */
void PrintFirstEvent();
} // namespace realtime_probe
