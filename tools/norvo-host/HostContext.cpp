#include "HostContext.h"

#include <algorithm>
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
  mRestartFlags |= flags;
  return kResultOk;
}

std::vector<ComponentHandler::Edit> ComponentHandler::TakeEdits()
{
  std::lock_guard lock(mMutex);
  return std::exchange(mEdits, {});
}

tresult RunLoop::registerEventHandler(IEventHandler* handler, FileDescriptor fd)
{
  if (!handler)
    return kInvalidArgument;
  for (auto& h : mHandlers)
    if (h.second == fd)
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
  if (!handler || milliseconds == 0)
    return kInvalidArgument;
  handler->addRef();
  mTimers.push_back(handler);
  return kResultOk;
}

tresult RunLoop::unregisterTimer(ITimerHandler* handler)
{
  auto it = std::find(mTimers.begin(), mTimers.end(), handler);
  if (it == mTimers.end())
    return kInvalidArgument;
  (*it)->release();
  mTimers.erase(it);
  return kResultOk;
}

void RunLoop::FireTimers()
{
  // A handler may unregister itself while it runs.
  const auto timers = mTimers;
  for (auto* t : timers)
    if (std::find(mTimers.begin(), mTimers.end(), t) != mTimers.end())
      t->onTimer();
}

RunLoop::~RunLoop()
{
  for (auto* t : mTimers)
    t->release();
  for (auto& h : mHandlers)
    h.first->release();
}

} // namespace norvohost
