#pragma once
// The editor view a VST3 host embeds on Linux: a child X11 window of the host's window, driven entirely from the
// host's run loop (the X connection's descriptor, a frame timer and the idle timer), so that the editor never runs
// on a thread of its own. The editor is built anew on every attach and destroyed on removal.

#include <atomic>

#include "VST3ViewInterfaces.h"

namespace iplug {

class IPlugVST3;

namespace igraphics {
class IGraphicsLinux;
}

class VST3PlugView final : public vst3::IPlugView, public vst3::IPlugViewContentScaleSupport {
public:
  /** The view for createView("editor"): null unless the plug-in has a layout function. */
  static vst3::IPlugView* Create(IPlugVST3& plug);

  explicit VST3PlugView(IPlugVST3& plug);
  ~VST3PlugView();

  VST3PlugView(const VST3PlugView&) = delete;
  VST3PlugView& operator=(const VST3PlugView&) = delete;

  // FUnknown
  vst3::tresult queryInterface(const vst3::TUID iid, void** obj) override;
  vst3::uint32 addRef() override { return ++mRefs; }
  vst3::uint32 release() override;

  // IPlugView
  vst3::tresult isPlatformTypeSupported(vst3::FIDString type) override;
  vst3::tresult attached(void* parent, vst3::FIDString type) override;
  vst3::tresult removed() override;
  /** Wheel movement reaches the editor through its own window; the host's copy is declined. */
  vst3::tresult onWheel(float) override { return vst3::kResultFalse; }
  vst3::tresult onKeyDown(vst3::char16 key, vst3::int16 keyCode, vst3::int16 modifiers) override;
  vst3::tresult onKeyUp(vst3::char16, vst3::int16, vst3::int16) override { return vst3::kResultFalse; }
  vst3::tresult getSize(vst3::ViewRect* size) override;
  vst3::tresult onSize(vst3::ViewRect* newSize) override;
  vst3::tresult onFocus(vst3::TBool) override { return vst3::kResultOk; }
  vst3::tresult setFrame(vst3::IPlugFrame* frame) override;
  /** The editor sets its own size (size menu); the host may not drag it. */
  vst3::tresult canResize() override { return vst3::kResultFalse; }
  vst3::tresult checkSizeConstraint(vst3::ViewRect* rect) override;

  // IPlugViewContentScaleSupport
  vst3::tresult setContentScaleFactor(float factor) override;

  /** The open editor, or null. */
  igraphics::IGraphicsLinux* GetGraphics() const { return mGraphics; }
  float GetContentScale() const { return mContentScale; }

private:
  // Run-loop callbacks, owned by the view; the host's references only keep them registered.
  template <class Interface>
  class Callback : public Interface {
  public:
    vst3::tresult queryInterface(const vst3::TUID iid, void** obj) override;
    vst3::uint32 addRef() override { return ++mRefs; }
    vst3::uint32 release() override { return --mRefs; }

  private:
    std::atomic<vst3::uint32> mRefs{1};
  };

  class EventHandler final : public Callback<vst3::IEventHandler> {
  public:
    explicit EventHandler(VST3PlugView& view) : mView(view) {}
    void onFDIsSet(vst3::FileDescriptor fd) override;

  private:
    VST3PlugView& mView;
  };

  class FrameTimer final : public Callback<vst3::ITimerHandler> {
  public:
    explicit FrameTimer(VST3PlugView& view) : mView(view) {}
    void onTimer() override;

  private:
    VST3PlugView& mView;
  };

  class IdleTimer final : public Callback<vst3::ITimerHandler> {
  public:
    explicit IdleTimer(VST3PlugView& view) : mView(view) {}
    void onTimer() override;

  private:
    VST3PlugView& mView;
  };

  void RegisterWithRunLoop();
  void UnregisterFromRunLoop();
  /** The editor wants w x h device pixels: asks the frame, then shows that size. */
  void RequestResize(int w, int h);
  /** The size the view would have now, in device pixels. */
  vst3::ViewRect CurrentSize() const;

  IPlugVST3& mPlug;
  std::atomic<vst3::uint32> mRefs{1};
  vst3::IPlugFrame* mFrame = nullptr;
  vst3::IRunLoop* mRunLoop = nullptr;
  igraphics::IGraphicsLinux* mGraphics = nullptr;
  float mContentScale = 1.f;
  // The size the host was last told about; getSize reports it while a resize is being negotiated.
  vst3::ViewRect mHostSize;
  bool mHostSizeKnown = false;

  EventHandler mEventHandler{*this};
  FrameTimer mFrameTimer{*this};
  IdleTimer mIdleTimer{*this};
  bool mEventHandlerRegistered = false;
  bool mFrameTimerRegistered = false;
  bool mIdleTimerRegistered = false;
};

} // namespace iplug
