/*
 * Plays the host's side towards a plug-in: it gives a name, records the edits and restart flags
 * the plug-in reports, and runs a poll-based loop for file descriptors and timers. Edits collect
 * under a mutex until TakeEdits removes them. The loop holds a reference to each registered
 * handler and calls back only while RunFor or FireTimers is running.
 */
#include "HostContext.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace norvohost {

using namespace vst3;

tresult HostApplication::getName(String128 name)
{
  CopyToUTF16(name, "norvo-host", 128);
  return kResultOk;
}

tresult ComponentHandler::beginEdit(ParamID id)
{
  std::lock_guard lock(mMutex);
  mEdits.push_back({Edit::kBegin, id, 0.0});
  return kResultOk;
}

tresult ComponentHandler::performEdit(ParamID id, ParamValue valueNormalized)
{
  std::lock_guard lock(mMutex);
  mEdits.push_back({Edit::kPerform, id, valueNormalized});
  return kResultOk;
}

tresult ComponentHandler::endEdit(ParamID id)
{
  std::lock_guard lock(mMutex);
  mEdits.push_back({Edit::kEnd, id, 0.0});
  return kResultOk;
}

tresult ComponentHandler::restartComponent(int32 flags)
{
  std::lock_guard lock(mMutex);
  // Flags from several calls add up, so an earlier request is not lost.
  mRestartFlags |= flags;
  return kResultOk;
}

std::vector<ComponentHandler::Edit> ComponentHandler::TakeEdits()
{
  std::lock_guard lock(mMutex);
  return std::exchange(mEdits, {});
}

RunLoop::~RunLoop()
{
  for (auto& h : mHandlers)
    h.first->release();
  for (auto& t : mTimers)
    t.handler->release();
}

tresult RunLoop::registerEventHandler(IEventHandler* handler, FileDescriptor fd)
{
  if (!handler || fd < 0)
    return kInvalidArgument;
  // Each descriptor and each handler may appear once, since RunFor finds the handler by descriptor
  // and unregistering finds it by pointer.
  if (std::any_of(mHandlers.begin(), mHandlers.end(), [&](auto& h) { return h.second == fd || h.first == handler; }))
    return kInvalidArgument;
  handler->addRef();
  mHandlers.emplace_back(handler, fd);
  return kResultOk;
}

tresult RunLoop::unregisterEventHandler(IEventHandler* handler)
{
  auto it = std::find_if(mHandlers.begin(), mHandlers.end(), [&](auto& h) { return h.first == handler; });
  if (it == mHandlers.end())
    return kInvalidArgument;
  it->first->release();
  mHandlers.erase(it);
  return kResultOk;
}

tresult RunLoop::registerTimer(ITimerHandler* handler, TimerInterval milliseconds)
{
  // A zero interval would be due on every pass, and poll would never wait.
  if (!handler || milliseconds == 0)
    return kInvalidArgument;
  if (IsRegistered(handler))
    return kInvalidArgument;
  handler->addRef();
  const auto interval = std::chrono::milliseconds(milliseconds);
  mTimers.push_back({handler, interval, Clock::now() + interval});
  return kResultOk;
}

tresult RunLoop::unregisterTimer(ITimerHandler* handler)
{
  auto it = std::find_if(mTimers.begin(), mTimers.end(), [&](auto& t) { return t.handler == handler; });
  if (it == mTimers.end())
    return kInvalidArgument;
  it->handler->release();
  mTimers.erase(it);
  return kResultOk;
}

void RunLoop::RunFor(int ms)
{
  const auto end = Clock::now() + std::chrono::milliseconds(std::max(ms, 0));
  for (;;)
  {
    const auto now = Clock::now();
    if (now >= end)
      break;
    auto next = end;
    for (auto& t : mTimers)
      next = std::min(next, t.due);
    // An already due timer gives a negative difference, which poll would take as waiting without
    // limit.
    const int timeout = int(std::max<int64_t>(
      0, std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count()));

    std::vector<pollfd> fds;
    for (auto& h : mHandlers)
      fds.push_back({h.second, POLLIN, 0});
    const int n = poll(fds.data(), fds.size(), timeout);
    // An interrupted poll leaves revents at 0, so the pass goes on to the timers.
    if (n < 0 && errno != EINTR)
      break;
    // Handlers may unregister themselves (or others) while they run.
    for (auto& p : fds)
    {
      if (!(p.revents & (POLLIN | POLLHUP | POLLERR)))
        continue;
      auto it = std::find_if(mHandlers.begin(), mHandlers.end(), [&](auto& h) { return h.second == p.fd; });
      if (it != mHandlers.end())
        it->first->onFDIsSet(p.fd);
    }
    const auto fired = Clock::now();
    std::vector<ITimerHandler*> due;
    for (auto& t : mTimers)
      if (t.due <= fired)
      {
        due.push_back(t.handler);
        // Counts from now, not from the missed time: a 16 ms timer due at 100 but served at 150 is
        // next due at 166, with no burst to catch up.
        t.due = fired + t.interval;
      }
    for (auto* h : due)
      if (IsRegistered(h))
        h->onTimer();
  }
}

// Calls every registered timer at once, due or not, and leaves the due times as they were.
void RunLoop::FireTimers()
{
  // A handler may unregister itself (or others) while it runs.
  std::vector<ITimerHandler*> timers;
  for (auto& t : mTimers)
    timers.push_back(t.handler);
  for (auto* h : timers)
    if (IsRegistered(h))
      h->onTimer();
}

bool RunLoop::IsRegistered(ITimerHandler* handler) const
{
  return std::any_of(mTimers.begin(), mTimers.end(), [&](auto& t) { return t.handler == handler; });
}

} // namespace norvohost
