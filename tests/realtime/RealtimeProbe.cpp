/*
 * Puts counting versions in front of the global allocation functions and, in builds without a
 * sanitizer, the blocking pthread locks, then forwards to the real ones. The hooks report to
 * Record, which ignores threads that are not inside an AudioThreadScope. The counters are shared
 * by the whole process, and the first event also leaves its call stack for PrintFirstEvent. A test
 * calls Reset, runs its code inside a scope and then reads Get.
 */
#include "RealtimeProbe.h"

#include <errno.h>
#include <execinfo.h>
#include <malloc.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define REALTIME_PROBE_SANITIZED 1
#else
#define REALTIME_PROBE_SANITIZED 0
#endif

namespace realtime_probe
{
namespace
{
// Plain thread-local data: reading it neither allocates nor locks.
thread_local bool tInScope = false;
// Set while Record works, because taking a backtrace may itself allocate or lock. Those calls
// would otherwise be counted and lead back into Record.
thread_local bool tInHook = false;

std::atomic<long> gAllocations{0}, gFrees{0}, gLockCalls{0}, gLocksBlocked{0};

constexpr int kMaxFrames = 48;
// Filled only by the thread that wins gFirstTaken. The frame count is stored after the frames, so
// a count above zero means they are ready.
void* gFirstFrames[kMaxFrames];
std::atomic<int> gFirstFrameCount{0};
std::atomic<bool> gFirstTaken{false};
const char* gFirstWhat = "";

// backtrace() loads its unwinder on first use; do that before any scope.
struct WarmUnwinder
{
  WarmUnwinder()
  {
    void* frames[4];
    backtrace(frames, 4);
  }
} gWarmUnwinder;

// Counts an event and keeps the stack of the first one since Reset. Three allocations in a scope
// raise the counter to 3, but only the first passes the compare-exchange and stores its frames.
void Record(std::atomic<long>& counter, const char* what)
{
  if (!tInScope || tInHook)
    return;
  tInHook = true;
  counter.fetch_add(1, std::memory_order_relaxed);
  bool expected = false;
  if (gFirstTaken.compare_exchange_strong(expected, true))
  {
    gFirstWhat = what;
    gFirstFrameCount.store(backtrace(gFirstFrames, kMaxFrames));
  }
  tInHook = false;
}
} // namespace

// The four values are loaded one after another, not as one snapshot, so read them once the counted
// work is over.
Counts Get()
{
  return {gAllocations.load(), gFrees.load(), gLockCalls.load(), gLocksBlocked.load()};
}

// gFirstTaken is released last; if it came before the frame count, a new first event could have
// its count wiped. gFirstWhat may stay, as it is read only when the count is above zero.
void Reset()
{
  gAllocations = 0;
  gFrees = 0;
  gLockCalls = 0;
  gLocksBlocked = 0;
  gFirstFrameCount = 0;
  gFirstTaken = false;
}

bool CountsMallocAndLocks()
{
  return !REALTIME_PROBE_SANITIZED;
}

AudioThreadScope::AudioThreadScope()
{
  tInScope = true;
}

AudioThreadScope::~AudioThreadScope()
{
  // The flag is no depth counter: the end of an inner scope would also stop the counting for an
  // outer one.
  tInScope = false;
}

void PrintFirstEvent()
{
  const int n = gFirstFrameCount.load();
  if (n <= 0)
    return;
  std::fprintf(stderr, "first counted %s on the audio thread at:\n", gFirstWhat);
  // The symbols go straight to the descriptor, past stdio, so flushing first keeps the heading
  // above them.
  std::fflush(stderr);
  backtrace_symbols_fd(gFirstFrames, n, STDERR_FILENO);
}

void CountAllocation()
{
  Record(gAllocations, "allocation");
}

void CountFree()
{
  Record(gFrees, "free");
}

// A lock that was free adds 1 to the lock calls only; one that had to wait adds 1 to both
// counters. The scope is tested again here because Record does not tell whether it counted.
void CountLock(bool blocked)
{
  Record(gLockCalls, blocked ? "blocked lock" : "blocking lock call");
  if (blocked && tInScope)
    gLocksBlocked.fetch_add(1, std::memory_order_relaxed);
}
} // namespace realtime_probe

using realtime_probe::CountAllocation;
using realtime_probe::CountFree;

#if !REALTIME_PROBE_SANITIZED
extern "C"
{
// glibc's own allocator entry points. The replacements must call these, since calling malloc from
// the new malloc would recurse without end.
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
void* __libc_memalign(size_t, size_t);
void* __libc_valloc(size_t);
void* __libc_pvalloc(size_t);
}
#endif

namespace
{
// Allocate without passing the counting malloc again.
void* RawMalloc(std::size_t size)
{
#if REALTIME_PROBE_SANITIZED
  return std::malloc(size);
#else
  return __libc_malloc(size);
#endif
}

void* RawMemalign(std::size_t align, std::size_t size)
{
#if REALTIME_PROBE_SANITIZED
  void* p = nullptr;
  return posix_memalign(&p, align, size) == 0 ? p : nullptr;
#else
  return __libc_memalign(align, size);
#endif
}

void RawFree(void* p)
{
#if REALTIME_PROBE_SANITIZED
  std::free(p);
#else
  __libc_free(p);
#endif
}
} // namespace

// ---- Global operator new / delete -------------------------------------------

namespace
{
// Goes through RawMalloc so that one new counts once, not a second time in the replaced malloc. A
// size of 0 is raised to 1 because operator new must not return null, which malloc(0) may do.
void* AllocateOrThrow(std::size_t size)
{
  CountAllocation();
  if (void* p = RawMalloc(size ? size : 1))
    return p;
  throw std::bad_alloc();
}

// Alignments below the size of a pointer are raised to it, as posix_memalign refuses smaller ones:
// 4 becomes 8 on a 64-bit system. Failure comes back as null, and the throwing operators turn it
// into bad_alloc.
void* AllocateAligned(std::size_t size, std::align_val_t align)
{
  CountAllocation();
  const std::size_t a = static_cast<std::size_t>(align) < sizeof(void*) ? sizeof(void*) : static_cast<std::size_t>(align);
  return RawMemalign(a, size ? size : 1);
}

// Deleting null is legal and releases nothing, so it is not counted. Plain and aligned blocks come
// from the same heap, which is why all the delete forms can share this.
void Release(void* p)
{
  if (p)
    CountFree();
  RawFree(p);
}
} // namespace

void* operator new(std::size_t size) { return AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
  CountAllocation();
  return RawMalloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
  CountAllocation();
  return RawMalloc(size ? size : 1);
}
void* operator new(std::size_t size, std::align_val_t align)
{
  if (void* p = AllocateAligned(size, align))
    return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t align)
{
  if (void* p = AllocateAligned(size, align))
    return p;
  throw std::bad_alloc();
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
  return AllocateAligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
  return AllocateAligned(size, align);
}
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete(void* p, std::align_val_t) noexcept { Release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { Release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { Release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { Release(p); }

// ---- malloc family and lock calls (unsanitized builds) ----------------------

#if !REALTIME_PROBE_SANITIZED
extern "C"
{
// The libc entry points behind the names replaced below.
int RealMutexLock(pthread_mutex_t*);
int RealRwlockRdlock(pthread_rwlock_t*);
int RealRwlockWrlock(pthread_rwlock_t*);
// Binds the local name to the versioned glibc symbol, so the original stays reachable after
// pthread_mutex_lock is replaced, with no lookup at run time. The version string must match the
// platform's glibc; this one is the x86-64 baseline.
__asm__(".symver RealMutexLock,__pthread_mutex_lock@GLIBC_2.2.5");
__asm__(".symver RealRwlockRdlock,__pthread_rwlock_rdlock@GLIBC_2.2.5");
__asm__(".symver RealRwlockWrlock,__pthread_rwlock_wrlock@GLIBC_2.2.5");

void* malloc(size_t size)
{
  CountAllocation();
  return __libc_malloc(size);
}
void* calloc(size_t n, size_t size)
{
  CountAllocation();
  return __libc_calloc(n, size);
}
// Counted as one allocation whatever happens to the old block; no free is recorded for it.
void* realloc(void* p, size_t size)
{
  CountAllocation();
  return __libc_realloc(p, size);
}
void free(void* p)
{
  if (p)
    CountFree();
  __libc_free(p);
}
void* memalign(size_t align, size_t size)
{
  CountAllocation();
  return __libc_memalign(align, size);
}
void* aligned_alloc(size_t align, size_t size)
{
  CountAllocation();
  return __libc_memalign(align, size);
}
int posix_memalign(void** out, size_t align, size_t size)
{
  CountAllocation();
  // The mask test finds values that are not powers of two: 24 & 23 is 16, so 24 is refused, while
  // 32 & 31 is 0. Errors are returned and leave *out untouched.
  if (align < sizeof(void*) || (align & (align - 1)) != 0)
    return EINVAL;
  void* p = __libc_memalign(align, size);
  if (!p)
    return ENOMEM;
  *out = p;
  return 0;
}
void* valloc(size_t size)
{
  CountAllocation();
  return __libc_valloc(size);
}
void* pvalloc(size_t size)
{
  CountAllocation();
  return __libc_pvalloc(size);
}

// Tries the lock first to learn whether the caller would wait. After a successful try the caller
// already owns the mutex, so 0 is returned at once; locking again would deadlock on an ordinary
// mutex. Otherwise the real call waits and supplies the result.
int pthread_mutex_lock(pthread_mutex_t* m)
{
  // A lock that is free (or already ours, when recursive) does not wait.
  const bool blocked = pthread_mutex_trylock(m) != 0;
  realtime_probe::CountLock(blocked);
  return blocked ? RealMutexLock(m) : 0;
}
int pthread_rwlock_rdlock(pthread_rwlock_t* l)
{
  // Other readers do not make this fail, so shared reading is not counted as blocked.
  const bool blocked = pthread_rwlock_tryrdlock(l) != 0;
  realtime_probe::CountLock(blocked);
  return blocked ? RealRwlockRdlock(l) : 0;
}
int pthread_rwlock_wrlock(pthread_rwlock_t* l)
{
  // Fails while another thread holds the lock for reading or writing, so here a reader is enough
  // to count as blocked.
  const bool blocked = pthread_rwlock_trywrlock(l) != 0;
  realtime_probe::CountLock(blocked);
  return blocked ? RealRwlockWrlock(l) : 0;
}
}
#endif
