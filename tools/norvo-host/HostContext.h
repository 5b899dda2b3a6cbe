#pragma once

// The host's callback objects: the application given to initialize, the component
// handler that receives edits, and the run loop.

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "HostObject.h"
#include "VST3ControllerInterfaces.h"
#include "VST3ViewInterfaces.h"

namespace norvohost {

class HostApplication final : public HostObject<vst3::IHostApplication> {
public:
  vst3::tresult getName(vst3::String128 name) override;
  // This host makes no messages or attribute lists for the plug-in.
  vst3::tresult createInstance(vst3::TUID, vst3::TUID, void** obj) override
  {
    if (obj)
      *obj = nullptr;
    return vst3::kNotImplemented;
  }
};

class ComponentHandler final : public HostObject<vst3::IComponentHandler> {
public:
  struct Edit {
    enum Kind { kBegin, kPerform, kEnd } kind;
    vst3::ParamID id;
    vst3::ParamValue value;
  };

  vst3::tresult beginEdit(vst3::ParamID id) override;
  vst3::tresult performEdit(vst3::ParamID id, vst3::ParamValue valueNormalized) override;
  vst3::tresult endEdit(vst3::ParamID id) override;
  vst3::tresult restartComponent(vst3::int32 flags) override;

  std::vector<Edit> TakeEdits();
  int RestartFlags() const { return mRestartFlags; }

private:
  std::mutex mMutex;
  std::vector<Edit> mEdits;
  int mRestartFlags = 0;
};

// The host's run loop. Tools and tests either fire its timers by hand or let it wait on the
// registered descriptors until the next timer is due.
class RunLoop final : public HostObject<vst3::IRunLoop> {
public:
  ~RunLoop();

  // A second handler for a descriptor already watched is refused, as the SDK's host does.
  vst3::tresult registerEventHandler(vst3::IEventHandler* handler, vst3::FileDescriptor fd) override;
  vst3::tresult unregisterEventHandler(vst3::IEventHandler* handler) override;
  vst3::tresult registerTimer(vst3::ITimerHandler* handler, vst3::TimerInterval milliseconds) override;
  vst3::tresult unregisterTimer(vst3::ITimerHandler* handler) override;

  // Calls every registered timer once, as if its interval had passed.
  void FireTimers();
  // Dispatches descriptors and timers for ms milliseconds.
  void RunFor(int ms);
  size_t HandlerCount() const { return mHandlers.size(); }
  size_t TimerCount() const { return mTimers.size(); }

private:
  using Clock = std::chrono::steady_clock;
  struct Timer {
    vst3::ITimerHandler* handler;
    Clock::duration interval;
    Clock::time_point due;
  };
  bool IsRegistered(vst3::ITimerHandler* handler) const;

  std::vector<std::pair<vst3::IEventHandler*, vst3::FileDescriptor>> mHandlers;
  std::vector<Timer> mTimers;
};

} // namespace norvohost
