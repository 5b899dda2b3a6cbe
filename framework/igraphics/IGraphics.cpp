/*
 * Routes pointer input to the controls it owns and brackets their parameter changes in host
 * gestures. A press captures the topmost control hit and opens a gesture scope; drags and the
 * release go to that control until EndMouseCapture closes the scope. Scopes nest by a counter, so
 * each BeginGesture needs its EndGesture before the host hears that an edit is over. Menus work
 * through a stored request: CreatePopupMenu records it, and the platform answers through
 * SetControlValueAfterPopupMenu. The order of mControls is the stacking order, last on top.
 */
#include "IGraphics.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "IPanelControl.h"

namespace iplug {
namespace igraphics {

// Unusable arguments are replaced, not refused: a size below 1 becomes 1, a frame rate of 0 or
// less becomes 60, a bad scale becomes 1. The size limits are applied only in Resize.
IGraphics::IGraphics(IEditorDelegate& dlg, int w, int h, int fps, float scale)
: mDelegate(dlg), mWidth(std::max(w, 1)), mHeight(std::max(h, 1)), mFPS(fps > 0 ? fps : 60),
  mDrawScale(std::isfinite(scale) && scale > 0.f ? scale : 1.f), mResourcePath(GetBundleResourcePath())
{
}

IGraphics::~IGraphics()
{
  // A drag in progress ends first, while the delegate still listens (its gesture is closed, a held key let go).
  EndMouseCapture(true);
  // Detached while the controls still exist, so a value the delegate sends meanwhile still finds
  // them.
  CloseWindowForDelegate();
  mCapturedControl = nullptr;
  mHoverControl = nullptr;
  mControls.clear();
  ReleaseFonts();
}

// ---- Controls ----------------------------------------------------------------------------------------------------

IControl* IGraphics::AttachControl(IControl* pControl, int tag, const char* group)
{
  if (!pControl) return nullptr;
  pControl->SetGraphics(this);
  pControl->SetDelegate(mDelegate);
  pControl->SetTag(tag);
  pControl->SetGroup(group);
  // Needs the delegate set above, and comes before OnAttached so that the control already holds
  // the parameter's current value there.
  if (const IParam* pParam = pControl->GetParam()) pControl->SetValue(pParam->GetNormalized());
  // Ownership passes here. The control is in the list before OnAttached runs, so children it
  // attaches there land after it and lie on top.
  mControls.emplace_back(pControl);
  pControl->OnAttached();
  pControl->OnResize();
  pControl->SetDirty(false);
  return pControl;
}

void IGraphics::AttachPanelBackground(const IPattern& pattern)
{
  auto* pPanel = new IPanelControl(IRECT(0.f, 0.f, static_cast<float>(mWidth), static_cast<float>(mHeight)), pattern);
  pPanel->SetGraphics(this);
  pPanel->SetDelegate(mDelegate);
  // At the front the panel is hit-tested last. Each control attached earlier moves up one
  // position, so an index obtained before this call is out of date.
  mControls.emplace(mControls.begin(), pPanel);
  mBackgroundPanel = pPanel;
  pPanel->OnAttached();
  pPanel->OnResize();
}

IControl* IGraphics::GetControl(int idx) const
{
  if (idx < 0 || idx >= NControls()) return nullptr;
  return mControls[static_cast<size_t>(idx)].get();
}

IControl* IGraphics::GetControlWithTag(int tag) const
{
  if (tag == kNoTag) return nullptr;
  for (const auto& pControl : mControls)
    if (pControl->GetTag() == tag) return pControl.get();
  return nullptr;
}

int IGraphics::GetControlIdx(const IControl* pControl) const
{
  for (int i = 0; i < NControls(); i++)
    if (mControls[static_cast<size_t>(i)].get() == pControl) return i;
  return -1;
}

void IGraphics::RemoveAllControls()
{
  // The captured control is still alive here and can take its OnMouseCaptureLost. The raw pointers
  // below are then cleared, as they would dangle once mControls is emptied.
  EndMouseCapture(true);
  mCapturedControl = nullptr;
  mHoverControl = nullptr;
  mBackgroundPanel = nullptr;
  // With the request forgotten, a menu that closes later finds no receiver and is ignored.
  mMenuRequest = MenuRequest();
  mControls.clear();
}

void IGraphics::ForAllControls(const std::function<void(IControl&)>& func)
{
  // Index loop: a function may attach further controls.
  for (size_t i = 0; i < mControls.size(); i++) func(*mControls[i]);
}

void IGraphics::ForControlWithParam(int paramIdx, const std::function<void(IControl&)>& func)
{
  if (paramIdx < 0) return;
  for (size_t i = 0; i < mControls.size(); i++)
    if (mControls[i]->GetParamIdx() == paramIdx) func(*mControls[i]);
}

void IGraphics::ForControlInGroup(const char* group, const std::function<void(IControl&)>& func)
{
  // A null group counts as the empty one, which matches the controls attached without a group.
  const std::string g = group ? group : "";
  for (size_t i = 0; i < mControls.size(); i++)
    if (g == mControls[i]->GetGroup()) func(*mControls[i]);
}

void IGraphics::HideControl(int paramIdx, bool hide)
{
  ForControlWithParam(paramIdx, [hide](IControl& c) { c.Hide(hide); });
}

void IGraphics::DisableControl(int paramIdx, bool disable)
{
  ForControlWithParam(paramIdx, [disable](IControl& c) { c.SetDisabled(disable); });
}

void IGraphics::SetAllControlsDirty()
{
  for (auto& pControl : mControls) pControl->SetDirty(false);
}

// ---- Size and scale ----------------------------------------------------------------------------------------------

int IGraphics::WindowWidth() const { return static_cast<int>(std::lround(mWidth * mDrawScale)); }
// Rounds to the nearest point, halves away from zero: a height of 239 at scale 1.5 is 358.5 and
// gives 359.
int IGraphics::WindowHeight() const { return static_cast<int>(std::lround(mHeight * mDrawScale)); }

void IGraphics::Resize(int w, int h, float scale, bool needsPlatformResize)
{
  w = std::clamp(w, mMinWidth, mMaxWidth);
  h = std::clamp(h, mMinHeight, mMaxHeight);
  if (!std::isfinite(scale) || scale <= 0.f) scale = mDrawScale;
  // The window (logical size times scale) must stay inside the limits.
  const float minScale = std::max(static_cast<float>(mMinWidth) / w, static_cast<float>(mMinHeight) / h);
  const float maxScale = std::min(static_cast<float>(mMaxWidth) / w, static_cast<float>(mMaxHeight) / h);
  // With the default limits, 1000 x 800 allows scales from max(0.337, 0.299) = 0.337 to min(3.033,
  // 2.6925) = 2.6925, so a request for 3 becomes 2.6925. The inner max is there because std::clamp
  // needs a lower bound that is not above the upper one.
  scale = std::clamp(scale, minScale, std::max(minScale, maxScale));

  // Compared after clamping, so a request beyond the limits that lands on the current state tells
  // nobody and redraws nothing.
  if (w == mWidth && h == mHeight && scale == mDrawScale) return;
  mWidth = w;
  mHeight = h;
  mDrawScale = scale;
  if (mBackgroundPanel) mBackgroundPanel->SetTargetAndDrawRECTs(IRECT(0.f, 0.f, static_cast<float>(w), static_cast<float>(h)));
  SetAllControlsDirty();
  mDelegate.EditorResizeFromUI(WindowWidth(), WindowHeight(), needsPlatformResize);
  if (needsPlatformResize) PlatformResize();
}

void IGraphics::SetSizeConstraints(int minW, int maxW, int minH, int maxH)
{
  // A swapped pair is put in order: 900 and 300 give 300..900. The present size is not touched;
  // new limits take effect at the next Resize.
  mMinWidth = std::max(1, std::min(minW, maxW));
  mMaxWidth = std::max(minW, maxW);
  mMinHeight = std::max(1, std::min(minH, maxH));
  mMaxHeight = std::max(minH, maxH);
}

void IGraphics::SetScreenScale(float scale)
{
  if (!std::isfinite(scale) || scale <= 0.f || scale == mScreenScale) return;
  mScreenScale = scale;
  SetAllControlsDirty();
}

// ---- Mouse dispatch ----------------------------------------------------------------------------------------------

bool IGraphics::ControlAcceptsEvents(const IControl* pControl) const
{
  return pControl && !pControl->IsHidden() && !pControl->IsDisabled();
}

IControl* IGraphics::GetMouseControl(float x, float y) const
{
  if (!std::isfinite(x) || !std::isfinite(y)) return nullptr;
  for (auto it = mControls.rbegin(); it != mControls.rend(); ++it)
  {
    IControl* pControl = it->get();
    // Disabled controls are not skipped: one lying on top is returned and shields those beneath
    // it. Callers therefore pass the result through ControlAcceptsEvents before using it.
    if (pControl->IsHidden() || pControl->GetIgnoreMouse()) continue;
    if (pControl->IsHit(x, y)) return pControl;
  }
  return nullptr;
}

void IGraphics::BeginControlGesture(IControl& control)
{
  // The scope opens even for a control without a valid parameter, so callers can always pair this
  // with EndGesture. The parameter is begun before its first change, and the search keeps it from
  // being begun twice within one outer scope.
  BeginGesture();
  const int idx = control.GetParamIdx();
  if (idx >= 0 && mDelegate.ValidParamIdx(idx) &&
      std::find(mGestureParams.begin(), mGestureParams.end(), idx) == mGestureParams.end())
  {
    mGestureParams.push_back(idx);
    mDelegate.BeginInformHostOfParamChangeFromUI(idx);
  }
}

void IGraphics::OnMouseDown(float x, float y, const IMouseMod& mod)
{
  if (mCapturedControl) ReleaseMouseCapture(); // a lost mouse-up must not leave a gesture open
  IControl* pControl = GetMouseControl(x, y);
  if (!ControlAcceptsEvents(pControl)) return;
  // Set before the handler runs, because the handler may open a menu, which releases the capture
  // and closes the gesture. Set afterwards, the capture would outlive that release.
  mCapturedControl = pControl;
  BeginControlGesture(*pControl);
  pControl->OnMouseDown(x, y, mod);
}

void IGraphics::OnMouseUp(float x, float y, const IMouseMod& mod)
{
  IControl* pControl = mCapturedControl;
  if (!pControl) return;
  // A control hidden or disabled during the press gets no mouse-up, but its capture must still end
  // below.
  if (ControlAcceptsEvents(pControl)) pControl->OnMouseUp(x, y, mod);
  // The control may have given the capture up itself meanwhile (and been told so).
  if (mCapturedControl == pControl) EndMouseCapture(false);
}

void IGraphics::OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod)
{
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(dX) || !std::isfinite(dY)) return;
  if (ControlAcceptsEvents(mCapturedControl)) mCapturedControl->OnMouseDrag(x, y, dX, dY, mod);
}

void IGraphics::OnMouseDblClick(float x, float y, const IMouseMod& mod)
{
  IControl* pControl = GetMouseControl(x, y);
  if (!ControlAcceptsEvents(pControl)) return;
  if (pControl->GetMouseDblAsSingleClick())
  {
    // Taking the normal press path also captures the control, so a drag can follow the second
    // click.
    OnMouseDown(x, y, mod);
    return;
  }
  if (mCapturedControl) ReleaseMouseCapture();
  // An ordinary double click takes no capture; its gesture lasts just for the handler.
  BeginControlGesture(*pControl);
  pControl->OnMouseDblClick(x, y, mod);
  EndGesture();
}

void IGraphics::OnMouseOver(float x, float y, const IMouseMod& mod)
{
  if (!mEnableMouseOver || mCapturedControl) return;
  IControl* pControl = GetMouseControl(x, y);
  // A disabled control counts as no hover at all, so the control hovered before it still gets its
  // OnMouseOut.
  if (!ControlAcceptsEvents(pControl)) pControl = nullptr;
  SetHoverControl(pControl);
  if (pControl) pControl->OnMouseOver(x, y, mod);
}

void IGraphics::OnMouseOut()
{
  if (mCapturedControl) return;
  SetHoverControl(nullptr);
}

void IGraphics::SetHoverControl(IControl* pControl)
{
  if (pControl == mHoverControl) return;
  IControl* pPrevious = mHoverControl;
  // Stored before the notice, so a handler that comes back here already meets the new state.
  mHoverControl = pControl;
  if (pPrevious) pPrevious->OnMouseOut();
}

void IGraphics::OnMouseWheel(float x, float y, const IMouseMod& mod, float d)
{
  if (!std::isfinite(d) || d == 0.f) return;
  // During a drag the wheel belongs to the dragged control, wherever the pointer is.
  IControl* pControl = mCapturedControl ? mCapturedControl : GetMouseControl(x, y);
  if (!ControlAcceptsEvents(pControl)) return;
  // During a drag this only nests, depth 1 to 2 and back, and the host sees one continuous
  // gesture. Outside a drag it makes a begin and end pair of its own.
  BeginControlGesture(*pControl);
  pControl->OnMouseWheel(x, y, mod, d);
  EndGesture();
}

void IGraphics::ReleaseMouseCapture() { EndMouseCapture(true); }

void IGraphics::EndMouseCapture(bool lost)
{
  IControl* pControl = mCapturedControl;
  if (!pControl) return;
  // Cleared before the notice: the control may hide itself or open a menu from it.
  mCapturedControl = nullptr;
  if (lost) pControl->OnMouseCaptureLost();
  EndGesture();
}

// ---- Parameter edits and gestures --------------------------------------------------------------------------------

void IGraphics::BeginGesture() { mGestureDepth++; }

void IGraphics::EndGesture()
{
  // A surplus call is ignored, so the depth cannot go negative and swallow the next gesture.
  if (mGestureDepth <= 0) return;
  if (--mGestureDepth > 0) return;
  std::vector<int> params;
  // Taken out before the delegate is called, so a gesture started from one of its callbacks begins
  // with an empty list. Parameters end in reverse: begun as 3, 7, they end as 7, 3.
  params.swap(mGestureParams);
  for (auto it = params.rbegin(); it != params.rend(); ++it) mDelegate.EndInformHostOfParamChangeFromUI(*it);
}

void IGraphics::SendParameterValueFromControl(IControl& control)
{
  const int idx = control.GetParamIdx();
  if (!mDelegate.ValidParamIdx(idx)) return;
  // Copied first, since handling the send may set the control's value again; the other controls
  // then get exactly what was sent.
  const double value = control.GetValue();

  BeginGesture();
  if (std::find(mGestureParams.begin(), mGestureParams.end(), idx) == mGestureParams.end())
  {
    // Within a press the control's own parameter is already listed. Another one sent in the same
    // scope joins it and stays open until the outermost scope closes.
    mGestureParams.push_back(idx);
    mDelegate.BeginInformHostOfParamChangeFromUI(idx);
  }
  mDelegate.SendParameterValueFromUI(idx, value);
  for (size_t i = 0; i < mControls.size(); i++)
  {
    IControl* pOther = mControls[i].get();
    // The sender already holds the value. SetValueFromDelegate runs no action, so the update does
    // not come back here as a new send.
    if (pOther != &control && pOther->GetParamIdx() == idx) pOther->SetValueFromDelegate(value);
  }
  EndGesture();
}

void IGraphics::SendParameterValueToUI(int paramIdx, double normalizedValue)
{
  ForControlWithParam(paramIdx, [normalizedValue](IControl& c) { c.SetValueFromDelegate(normalizedValue); });
}

void IGraphics::SendMidiToUI(const IMidiMsg& msg)
{
  for (size_t i = 0; i < mControls.size(); i++)
    if (mControls[i]->GetWantsMidi()) mControls[i]->OnMidi(msg);
}

void IGraphics::OpenWindowForDelegate() { mDelegate.AttachEditor(this, this); }

void IGraphics::CloseWindowForDelegate()
{
  // A view that is not the one registered must not detach the editor that is.
  if (mDelegate.GetUI() == this) mDelegate.DetachEditor();
}

// ---- Menus and dialogs -------------------------------------------------------------------------------------------

void IGraphics::CreatePopupMenu(IControl& control, IPopupMenu& menu, const IRECT& anchor, int valIdx)
{
  // Nothing to show or choose: the press stays the control's own.
  if (menu.NItems() == 0) return;
  // The menu takes the pointer: the pressed control never sees its release.
  ReleaseMouseCapture();
  // Recorded before the platform call, which may answer before it returns.
  mMenuRequest.pMenu = &menu;
  mMenuRequest.pControl = &control;
  mMenuRequest.valIdx = valIdx;
  menu.SetChosenItemIdx(-1);
  CreatePlatformPopupMenu(menu, anchor);
}

void IGraphics::PromptUserInput(IControl& control, const IRECT& bounds, int valIdx)
{
  const IParam* pParam = control.GetParam();
  if (!pParam || pParam->Type() != IParam::kTypeEnum) return;
  // The menu is a member because the answer may come after this method has returned.
  mPromptMenu.Clear();
  mPromptMenu.SetTitle(pParam->GetName());
  const double current = pParam->Value();
  for (int i = 0; i < pParam->NDisplayTexts(); i++)
  {
    double value = 0.0;
    const char* text = pParam->GetDisplayTextAtIdx(i, &value);
    const int flags = (value == current) ? IPopupMenu::Item::kChecked : IPopupMenu::Item::kNoFlags;
    // The tag carries the parameter value, not the position: texts for the values 0, 2 and 5 get
    // the tags 0, 2 and 5, which the default OnPopupMenuSelection reads back.
    mPromptMenu.AddItem(text ? text : "", static_cast<int>(value), flags);
  }
  if (mPromptMenu.NItems() == 0) return;
  // A negative index would keep the default OnPopupMenuSelection from treating the choice as a
  // value, so it is raised to 0.
  CreatePopupMenu(control, mPromptMenu, bounds, std::max(valIdx, 0));
}

// Searches the menu and its nested submenus by address. pMenu is only compared, never
// dereferenced, so a pointer unrelated to the request is turned away unread.
static bool MenuHolds(const IPopupMenu& root, const IPopupMenu* pMenu)
{
  if (&root == pMenu) return true;
  for (int i = 0; i < root.NItems(); i++)
    if (const IPopupMenu* pSub = root.GetItem(i)->GetSubmenu(); pSub && MenuHolds(*pSub, pMenu)) return true;
  return false;
}

void IGraphics::SetControlValueAfterPopupMenu(IPopupMenu* pMenu, int itemIdx)
{
  // Copied and cleared first: a menu function may open another menu, and the request it records
  // must survive this call.
  const MenuRequest request = mMenuRequest;
  mMenuRequest = MenuRequest();
  if (!request.pMenu || !request.pControl || GetControlIdx(request.pControl) < 0)
  {
    // The receiver was never attached (or is gone): a choice still reaches the menu's own function.
    if (request.pMenu && pMenu && MenuHolds(*request.pMenu, pMenu) && pMenu->GetItem(itemIdx))
    {
      pMenu->SetChosenItemIdx(itemIdx);
      pMenu->ExecFunction();
    }
    return;
  }
  IControl& control = *request.pControl;
  // The gesture of the press ended when the menu opened, so a new one spans the menu's function
  // and the control's reaction.
  BeginControlGesture(control);
  if (pMenu && MenuHolds(*request.pMenu, pMenu) && pMenu->GetItem(itemIdx))
  {
    pMenu->SetChosenItemIdx(itemIdx);
    pMenu->ExecFunction();
    control.OnPopupMenuSelection(pMenu, request.valIdx);
  }
  else
  {
    // A dismissal, a menu outside the request and an index without an item are all reported as
    // null.
    control.OnPopupMenuSelection(nullptr, request.valIdx);
  }
  EndGesture();
}

bool IGraphics::PromptForFile(WDL_String& fileName, WDL_String& path, EFileAction action, const char* ext)
{
  (void)path;
  (void)action;
  (void)ext;
  fileName.Set("");
  return false;
}

// ---- Resources ---------------------------------------------------------------------------------------------------

std::string IGraphics::GetBundleResourcePath()
{
  Dl_info info{};
  // Looks up the module by the address of a function inside it, which finds this library even when
  // another program has loaded it.
  if (!dladdr(reinterpret_cast<void*>(&IGraphics::GetBundleResourcePath), &info) || !info.dli_fname) return {};
  return GetBundleResourcePathForModule(info.dli_fname);
}

std::string IGraphics::GetBundleResourcePathForModule(const std::string& modulePath)
{
  if (modulePath.empty()) return {};
  std::error_code ec;
  // Resolves symbolic links, so a module reached through a link leads to the bundle that really
  // holds it.
  const std::filesystem::path so = std::filesystem::weakly_canonical(modulePath, ec);
  if (ec) return {};
  // <bundle>/Contents/<arch>/<name>.so -> <bundle>/Contents/Resources
  const std::filesystem::path contents = so.parent_path().parent_path();
  // A module elsewhere, such as /usr/lib/foo.so, has /usr as its grandparent and yields an empty
  // path.
  if (contents.filename() != "Contents") return {};
  const std::filesystem::path resources = contents / "Resources";
  return std::filesystem::is_directory(resources, ec) ? resources.string() : std::string();
}

std::string IGraphics::ResolveResourcePath(const char* fileName) const
{
  if (!fileName || !*fileName) return {};
  const std::filesystem::path p(fileName);
  // Without a resource folder a relative name is returned as it is, and so depends on the working
  // directory when opened.
  if (p.is_absolute() || mResourcePath.empty()) return p.string();
  return (std::filesystem::path(mResourcePath) / p).string();
}

// ---- Frames ------------------------------------------------------------------------------------------------------

bool IGraphics::IsDirty(IRECT& region) const
{
  bool dirty = false;
  region = IRECT();
  for (const auto& pControl : mControls)
  {
    // Hidden controls are not skipped: one just hidden is dirty, and the area where it was last
    // drawn has to be repainted.
    if (!pControl->IsDirty()) continue;
    dirty = true;
    region = region.Union(pControl->GetDirtyRECT());
  }
  return dirty;
}

} // namespace igraphics
} // namespace iplug
