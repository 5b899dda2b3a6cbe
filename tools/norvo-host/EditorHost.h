#pragma once

// The host side of an editor window on X11: a run loop that really waits (on the registered
// descriptors, until the next timer is due) and the frame that hands it out and resizes the
// host's windows when the editor asks.

#include <chrono>
#include <functional>
#include <vector>

#include "HostObject.h"
#include "VST3ViewInterfaces.h"

namespace norvohost {

class PollRunLoop final : public HostObject<vst3::IRunLoop> {
public:
  ~PollRunLoop();

  // A second handler for a descriptor already watched is refused, as the SDK's host does.
  vst3::tresult registerEventHandler(vst3::IEventHandler* handler, vst3::FileDescriptor fd) override;
  vst3::tresult unregisterEventHandler(vst3::IEventHandler* handler) override;
  vst3::tresult registerTimer(vst3::ITimerHandler* handler, vst3::TimerInterval milliseconds) override;
  vst3::tresult unregisterTimer(vst3::ITimerHandler* handler) override;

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
  std::vector<std::pair<vst3::IEventHandler*, vst3::FileDescriptor>> mHandlers;
  std::vector<Timer> mTimers;
};

class EditorFrame final : public HostObject<vst3::IPlugFrame> {
public:
  // onResize makes the host's windows the new size; the frame then calls the view's onSize.
  EditorFrame(PollRunLoop& loop, std::function<void(int w, int h)> onResize)
  : mLoop(loop), mOnResize(std::move(onResize))
  {
  }

  vst3::tresult queryInterface(const vst3::TUID iid, void** obj) override;
  vst3::tresult resizeView(vst3::IPlugView* view, vst3::ViewRect* newSize) override;

  int ResizeCount() const { return mResizes; }

private:
  PollRunLoop& mLoop;
  std::function<void(int, int)> mOnResize;
  int mResizes = 0;
};

// norvo-host editor BUNDLE [steps...]: see EditorCommand.cpp.
class HostModule;
int EditorCommand(HostModule& module, int argc, char** argv);

} // namespace norvohost
