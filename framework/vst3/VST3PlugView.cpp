/*
 * Embeds the plug-in's editor in an X11 window supplied by the host and drives it from the host's
 * run loop. attached builds the graphics, opens the window, runs the layout and registers the
 * callbacks; removed undoes this in reverse. A null mGraphics means no editor is open, and it is
 * checked again after calls that can close the editor from inside. mHostSize holds the size last
 * settled with the host, so a differing editor size can be noticed and requested.
 */
#include "VST3PlugView.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "CPluginFactory.h"
#include "IGraphicsLinux.h"
#include "IPlugVST3.h"

namespace iplug {

using namespace vst3;
using igraphics::EMenuKey;
using igraphics::IGraphics;
using igraphics::IGraphicsLinux;

namespace {

// Idle steps of the plug-in while its editor is open.
constexpr TimerInterval kIdleIntervalMs = 20;

// Virtual key codes of the host's key events.
constexpr int16 kKeyReturn = 4, kKeyEscape = 6, kKeyLeft = 11, kKeyUp = 12, kKeyRight = 13, kKeyDown = 14,
                kKeyEnter = 19;

// Linking this file installs the view as the editor of every IPlugVST3.
[[maybe_unused]] const bool gViewFactoryInstalled = (IPlugVST3::SetEditorViewFactory(&VST3PlugView::Create), true);

} // namespace

// Shared by the run loop callbacks, each of which answers only to FUnknown and its own interface,
// not to those of the view.
template <class Interface>
tresult VST3PlugView::Callback<Interface>::queryInterface(const TUID iid, void** obj)
{
  if (!obj) return kInvalidArgument;
  if (FUnknown::iid.Matches(iid) || Interface::iid.Matches(iid))
  {
    addRef();
    *obj = static_cast<Interface*>(this);
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

void VST3PlugView::EventHandler::onFDIsSet(FileDescriptor)
{
  if (mView.mGraphics) mView.mGraphics->ProcessEvents();
}

void VST3PlugView::FrameTimer::onTimer()
{
  // Xlib may have read events into its queue while the descriptor was not watched.
  if (!mView.mGraphics) return;
  mView.mGraphics->ProcessEvents();
  // Checked again because an event handled just above may have closed the editor.
  if (mView.mGraphics) mView.mGraphics->OnFrame();
}

void VST3PlugView::IdleTimer::onTimer() { mView.mPlug.RunIdleTick(); }

IPlugView* VST3PlugView::Create(IPlugVST3& plug)
{
  // Without a layout function there is nothing to show, so the host gets no view.
  if (!plug.mLayoutFunc) return nullptr;
  return new VST3PlugView(plug);
}

// The view keeps the plug-in alive, even if the host releases its own reference first; the
// destructor gives this one back last.
VST3PlugView::VST3PlugView(IPlugVST3& plug) : mPlug(plug) { mPlug.addRef(); }

VST3PlugView::~VST3PlugView()
{
  // Covers a host that drops the view without calling removed first.
  if (mGraphics) removed();
  UnregisterFromRunLoop();
  mPlug.release();
}

tresult VST3PlugView::queryInterface(const TUID iid, void** obj)
{
  if (!obj) return kInvalidArgument;
  // The view has two interface bases at different addresses, so each branch casts to the matching
  // base before the type is lost in void*.
  void* found = nullptr;
  if (FUnknown::iid.Matches(iid) || IPlugView::iid.Matches(iid))
    found = static_cast<IPlugView*>(this);
  else if (IPlugViewContentScaleSupport::iid.Matches(iid))
    found = static_cast<IPlugViewContentScaleSupport*>(this);
  if (!found)
  {
    *obj = nullptr;
    return kNoInterface;
  }
  addRef();
  *obj = found;
  return kResultOk;
}

uint32 VST3PlugView::release()
{
  // The count is copied because no member may be read after the delete.
  const uint32 left = --mRefs;
  if (left == 0) delete this;
  return left;
}

tresult VST3PlugView::isPlatformTypeSupported(FIDString type)
{
  return type && std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0 ? kResultTrue : kResultFalse;
}

ViewRect VST3PlugView::CurrentSize() const
{
  ViewRect r;
  if (mGraphics)
  {
    r.right = mGraphics->DeviceWidth();
    r.bottom = mGraphics->DeviceHeight();
  }
  else
  {
    // The delegate keeps the window size of the last editor (or the configured size), at scale 1 of the screen.
    r.right = std::max(1, static_cast<int32>(std::lround(mPlug.GetEditorWidth() * mContentScale)));
    // A height of 333 at scale 1.5 gives 499.5 and rounds to 500; the lower bound of 1 prevents an
    // empty rectangle.
    r.bottom = std::max(1, static_cast<int32>(std::lround(mPlug.GetEditorHeight() * mContentScale)));
  }
  return r;
}

tresult VST3PlugView::attached(void* parent, FIDString type)
{
  if (mGraphics) return kResultFalse;
  if (!parent || isPlatformTypeSupported(type) != kResultTrue) return kInvalidArgument;

  // The plug-in's own graphics maker takes precedence; the plain Linux graphics at the stored size
  // is the fallback.
  IGraphics* pGraphics = mPlug.mMakeGraphicsFunc ? mPlug.mMakeGraphicsFunc()
                                                 : new IGraphicsLinux(mPlug, mPlug.GetEditorWidth(),
                                                                      mPlug.GetEditorHeight());
  // Only this type can be embedded, so any other result, null included, ends the attempt.
  auto* pLinux = dynamic_cast<IGraphicsLinux*>(pGraphics);
  if (!pLinux)
  {
    delete pGraphics;
    return kResultFalse;
  }
  // The limits apply only as a full set; one missing value leaves the size unconstrained.
  if (mPlug.GetMinEditorWidth() > 0 && mPlug.GetMaxEditorWidth() > 0 && mPlug.GetMinEditorHeight() > 0 &&
      mPlug.GetMaxEditorHeight() > 0)
    pLinux->SetSizeConstraints(mPlug.GetMinEditorWidth(), mPlug.GetMaxEditorWidth(), mPlug.GetMinEditorHeight(),
                               mPlug.GetMaxEditorHeight());
  // The host may have set the scale before any editor existed, when it could only be stored.
  pLinux->SetScreenScale(mContentScale);
  // The XID travels in the pointer's value.
  if (!pLinux->OpenWindow(reinterpret_cast<unsigned long>(parent)))
  {
    delete pLinux;
    return kResultFalse;
  }
  // Set only once the window is open, so the failures above can delete the graphics directly
  // without going through removed.
  mGraphics = pLinux;
  if (!mHostSizeKnown)
  {
    mHostSize = CurrentSize();
    mHostSizeKnown = true;
  }
  // Installed before the layout runs, so a size change made by the layout already reaches the
  // host.
  pLinux->SetResizeRequestFunc([this](int w, int h) { RequestResize(w, h); });
  pLinux->OpenWindowForDelegate();
  mPlug.mLayoutFunc(pLinux);
  if (!mGraphics) return kResultFalse; // the layout closed the editor

  RegisterWithRunLoop();
  // The layout may have changed the size: if the host was told 800x600 and the editor is now
  // 1000x750, it is asked to follow.
  const ViewRect want = CurrentSize();
  if (want.getWidth() != mHostSize.getWidth() || want.getHeight() != mHostSize.getHeight())
    RequestResize(want.getWidth(), want.getHeight());
  mGraphics->OnFrame();
  return kResultOk;
}

tresult VST3PlugView::removed()
{
  if (!mGraphics) return kResultFalse;
  // The callbacks stop first, so no timer or event reaches a closing window. mGraphics is cleared
  // before closing, so calls arriving during the shutdown find no editor.
  UnregisterFromRunLoop();
  IGraphicsLinux* pGraphics = mGraphics;
  mGraphics = nullptr;
  pGraphics->CloseWindow();
  pGraphics->CloseWindowForDelegate();
  delete pGraphics;
  return kResultOk;
}

void VST3PlugView::RegisterWithRunLoop()
{
  if (!mGraphics || mRunLoop) return;
  void* loop = nullptr;
  // The frame's own run loop is preferred, then the one from the factory's host context. Either
  // way the reference is given back in UnregisterFromRunLoop.
  if (mFrame && mFrame->queryInterface(IRunLoop::iid.Data(), &loop) == kResultOk && loop)
    mRunLoop = static_cast<IRunLoop*>(loop);
  else
    mRunLoop = CPluginFactory::AcquireHostRunLoop();
  if (!mRunLoop) return;

  const int fd = mGraphics->GetConnectionFD();
  mEventHandlerRegistered = fd >= 0 && mRunLoop->registerEventHandler(&mEventHandler, fd) == kResultOk;
  // Whole milliseconds: 60 FPS gives 16. An FPS of 0 counts as 1, and rates above 1000 still give
  // 1 ms rather than 0.
  const TimerInterval frameMs = static_cast<TimerInterval>(std::max(1, 1000 / std::max(1, mGraphics->FPS())));
  mFrameTimerRegistered = mRunLoop->registerTimer(&mFrameTimer, frameMs) == kResultOk;
  mIdleTimerRegistered = mRunLoop->registerTimer(&mIdleTimer, kIdleIntervalMs) == kResultOk;
  // Tells the plug-in whether this view is really driving its idle work, which fails if the host
  // refused the timer.
  mPlug.SetEditorTimerActive(mIdleTimerRegistered);
}

void VST3PlugView::UnregisterFromRunLoop()
{
  if (!mRunLoop) return;
  // Only registrations the host accepted are taken back; the loop is released after its last use.
  if (mEventHandlerRegistered) mRunLoop->unregisterEventHandler(&mEventHandler);
  if (mFrameTimerRegistered) mRunLoop->unregisterTimer(&mFrameTimer);
  if (mIdleTimerRegistered) mRunLoop->unregisterTimer(&mIdleTimer);
  mEventHandlerRegistered = mFrameTimerRegistered = mIdleTimerRegistered = false;
  mPlug.SetEditorTimerActive(false);
  mRunLoop->release();
  mRunLoop = nullptr;
}

void VST3PlugView::RequestResize(int w, int h)
{
  if (!mGraphics) return;
  if (mFrame)
  {
    ViewRect r{0, 0, w, h};
    // The host answers with onSize (now or later); getSize still reports the old size meanwhile.
    mFrame->resizeView(this, &r);
  }
  // The editor draws at its own size whatever the host did; a refusing host shows part of it.
  if (mGraphics) mGraphics->ApplyWindowSize();
  // Recorded even if the host refused, so getSize reports the editor's real size from here on.
  mHostSize = CurrentSize();
  mHostSizeKnown = true;
}

tresult VST3PlugView::getSize(ViewRect* size)
{
  if (!size) return kInvalidArgument;
  // What the host hears here is what it makes its window; the editor asks for a change when it differs.
  if (!mHostSizeKnown)
  {
    mHostSize = CurrentSize();
    mHostSizeKnown = true;
  }
  *size = mHostSize;
  return kResultOk;
}

tresult VST3PlugView::onSize(ViewRect* newSize)
{
  if (!newSize) return kInvalidArgument;
  if (mGraphics)
  {
    // An open editor keeps its own size and ignores the rectangle passed in.
    mGraphics->ApplyWindowSize();
    mHostSize = CurrentSize();
  }
  else
  {
    // With no editor yet, the host's rectangle is kept for attached to compare with the size the
    // editor wants.
    mHostSize = *newSize;
  }
  mHostSizeKnown = true;
  return kResultOk;
}

tresult VST3PlugView::checkSizeConstraint(ViewRect* rect)
{
  if (!rect) return kInvalidArgument;
  // Only the editor's own size fits.
  const ViewRect cur = CurrentSize();
  // The corner stays put: with an 800x600 editor, a rectangle at 10,20 ends at 810,620.
  rect->right = rect->left + cur.getWidth();
  rect->bottom = rect->top + cur.getHeight();
  return kResultTrue;
}

tresult VST3PlugView::setFrame(IPlugFrame* frame)
{
  if (frame == mFrame) return kResultOk;
  // The run loop came from the old frame.
  UnregisterFromRunLoop();
  // Stored without taking a reference. With an editor open, registration starts over, since the
  // new frame may offer another run loop.
  mFrame = frame;
  if (mGraphics) RegisterWithRunLoop();
  return kResultOk;
}

tresult VST3PlugView::setContentScaleFactor(float factor)
{
  // Rejects NaN and infinity as well as zero, negative and very large factors, since the scale
  // multiplies the window size.
  if (!std::isfinite(factor) || factor <= 0.f || factor > 16.f) return kInvalidArgument;
  if (factor == mContentScale) return kResultTrue;
  mContentScale = factor;
  if (mGraphics)
  {
    // The screen scale multiplies the editor's own scale once; the user's size choice is kept.
    mGraphics->SetScreenScale(factor);
    RequestResize(mGraphics->DeviceWidth(), mGraphics->DeviceHeight());
  }
  else
  {
    // Forgets the size computed at the old scale, so the next getSize works it out afresh.
    mHostSizeKnown = false;
  }
  return kResultTrue;
}

tresult VST3PlugView::onKeyDown(char16, int16 keyCode, int16)
{
  if (!mGraphics) return kResultFalse;
  EMenuKey key;
  switch (keyCode)
  {
    case kKeyUp: key = EMenuKey::Up; break;
    case kKeyDown: key = EMenuKey::Down; break;
    case kKeyLeft: key = EMenuKey::Left; break;
    case kKeyRight: key = EMenuKey::Right; break;
    case kKeyReturn:
    case kKeyEnter: key = EMenuKey::Enter; break;
    case kKeyEscape: key = EMenuKey::Escape; break;
    // Unhandled keys are reported as such, which leaves them to the host.
    default: return kResultFalse;
  }
  return mGraphics->OnMenuKey(key) ? kResultTrue : kResultFalse;
}

} // namespace iplug
