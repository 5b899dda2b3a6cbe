#include "EditorHost.h"

namespace norvohost {

using namespace vst3;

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
