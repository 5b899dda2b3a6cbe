#include "EditorHost.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>

namespace norvohost {

using namespace vst3;

PollRunLoop::~PollRunLoop()
{
  for (auto& h : mHandlers)
    h.first->release();
  for (auto& t : mTimers)
    t.handler->release();
}

tresult PollRunLoop::registerEventHandler(IEventHandler* handler, FileDescriptor fd)
{
  if (!handler || fd < 0)
    return kInvalidArgument;
  if (std::any_of(mHandlers.begin(), mHandlers.end(), [&](auto& h) { return h.second == fd || h.first == handler; }))
    return kInvalidArgument;
  handler->addRef();
  mHandlers.emplace_back(handler, fd);
  return kResultOk;
}

tresult PollRunLoop::unregisterEventHandler(IEventHandler* handler)
{
  auto it = std::find_if(mHandlers.begin(), mHandlers.end(), [&](auto& h) { return h.first == handler; });
  if (it == mHandlers.end())
    return kInvalidArgument;
  it->first->release();
  mHandlers.erase(it);
  return kResultOk;
}

tresult PollRunLoop::registerTimer(ITimerHandler* handler, TimerInterval milliseconds)
{
  if (!handler || milliseconds == 0)
    return kInvalidArgument;
  if (std::any_of(mTimers.begin(), mTimers.end(), [&](auto& t) { return t.handler == handler; }))
    return kInvalidArgument;
  handler->addRef();
  const auto interval = std::chrono::milliseconds(milliseconds);
  mTimers.push_back({handler, interval, Clock::now() + interval});
  return kResultOk;
}

tresult PollRunLoop::unregisterTimer(ITimerHandler* handler)
{
  auto it = std::find_if(mTimers.begin(), mTimers.end(), [&](auto& t) { return t.handler == handler; });
  if (it == mTimers.end())
    return kInvalidArgument;
  it->handler->release();
  mTimers.erase(it);
  return kResultOk;
}

void PollRunLoop::RunFor(int ms)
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
    const int timeout = int(std::max<int64_t>(
      0, std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count()));

    std::vector<pollfd> fds;
    for (auto& h : mHandlers)
      fds.push_back({h.second, POLLIN, 0});
    const int n = poll(fds.data(), fds.size(), timeout);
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
        t.due = fired + t.interval;
      }
    for (auto* h : due)
      if (std::any_of(mTimers.begin(), mTimers.end(), [&](auto& t) { return t.handler == h; }))
        h->onTimer();
  }
}

tresult EditorFrame::queryInterface(const TUID iid, void** obj)
{
  if (!obj)
    return kInvalidArgument;
  if (IRunLoop::iid.Matches(iid))
  {
    mLoop.addRef();
    *obj = static_cast<IRunLoop*>(&mLoop);
    return kResultOk;
  }
  return HostObject<IPlugFrame>::queryInterface(iid, obj);
}

tresult EditorFrame::resizeView(IPlugView* view, ViewRect* newSize)
{
  if (!view || !newSize || newSize->getWidth() <= 0 || newSize->getHeight() <= 0)
    return kInvalidArgument;
  mResizes++;
  if (mOnResize)
    mOnResize(newSize->getWidth(), newSize->getHeight());
  // As the SDK's host does: the view learns its new size in the same call.
  return view->onSize(newSize);
}

} // namespace norvohost
