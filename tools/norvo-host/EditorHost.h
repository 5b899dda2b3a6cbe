#pragma once

// The host side of an editor window on X11: the frame that hands out the host's run loop and
// resizes the host's windows when the editor asks.

#include <chrono>
#include <functional>
#include <vector>

#include "HostContext.h"
#include "HostObject.h"
#include "VST3ViewInterfaces.h"

namespace norvohost {

class EditorFrame final : public HostObject<vst3::IPlugFrame> {
public:
  // onResize makes the host's windows the new size; the frame then calls the view's onSize.
  EditorFrame(RunLoop& loop, std::function<void(int w, int h)> onResize)
  : mLoop(loop), mOnResize(std::move(onResize))
  {
  }

  vst3::tresult queryInterface(const vst3::TUID iid, void** obj) override;
  vst3::tresult resizeView(vst3::IPlugView* view, vst3::ViewRect* newSize) override;

  int ResizeCount() const { return mResizes; }

private:
  RunLoop& mLoop;
  std::function<void(int, int)> mOnResize;
  int mResizes = 0;
};

// norvo-host editor BUNDLE [steps...]: see EditorCommand.cpp.
class HostModule;
int EditorCommand(HostModule& module, int argc, char** argv);

} // namespace norvohost
