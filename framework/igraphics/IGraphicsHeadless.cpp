/*
 * Runs an editor with no window by drawing its controls into a cairo image and feeding the base
 * class the events a user would cause. Drawing goes through EnsureSurface, which ties the image to
 * the current size and scale, and mDrawn records whether that image holds a full drawing yet. The
 * mouse methods share one last position, from which a drag starts and its deltas are measured. A
 * popup menu request is only stored; a later choose or dismiss call clears it and reports the
 * result to the base class. File prompts are answered at once from preset values.
 */
#include "IGraphicsHeadless.h"

#include <cairo.h>
#include <cxxabi.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <typeinfo>

namespace iplug {
namespace igraphics {

IGraphicsHeadless::IGraphicsHeadless(IEditorDelegate& dlg, int w, int h, int fps, float scale)
: IGraphics(dlg, w, h, fps, scale)
{
}

IGraphicsHeadless::~IGraphicsHeadless()
{
  // Both pointers are still null if nothing was ever drawn.
  if (mContext) cairo_destroy(mContext);
  if (mSurface) cairo_surface_destroy(mSurface);
}

// ---- Rendering ---------------------------------------------------------------------------------------------------

int IGraphicsHeadless::ImageWidth() const
{
  // Rounds to the nearest pixel, halves upwards: a width of 301 at scale 1.5 gives 451.5, hence
  // 452. The minimum of 1 keeps the image from being empty.
  return std::max(1, static_cast<int>(std::lround(Width() * GetTotalScale())));
}

int IGraphicsHeadless::ImageHeight() const
{
  return std::max(1, static_cast<int>(std::lround(Height() * GetTotalScale())));
}

// Keeps the surface while its pixel size still matches. Otherwise context and surface are replaced
// together, since a cairo context stays bound to the surface it was created for.
void IGraphicsHeadless::EnsureSurface()
{
  const int w = ImageWidth(), h = ImageHeight();
  if (mSurface && cairo_image_surface_get_width(mSurface) == w && cairo_image_surface_get_height(mSurface) == h)
    return;
  if (mContext) cairo_destroy(mContext);
  if (mSurface) cairo_surface_destroy(mSurface);
  mSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  mContext = cairo_create(mSurface);
  // The new image is blank, so DrawDirty must repaint everything and WritePNG must refuse until
  // that has happened.
  mDrawn = false;
}

void IGraphicsHeadless::DrawAll()
{
  EnsureSurface();
  // Save and restore confine the CLEAR operator to this paint; left in place, it would make the
  // controls erase instead of draw.
  cairo_save(mContext);
  cairo_set_operator(mContext, CAIRO_OPERATOR_CLEAR);
  cairo_paint(mContext);
  cairo_restore(mContext);
  DrawAllControls(mContext);
  cairo_surface_flush(mSurface);
  mDrawn = true;
}

bool IGraphicsHeadless::DrawDirty()
{
  IRECT region;
  // With nothing dirty the method returns before EnsureSurface, so a size change alone does not
  // rebuild the image here.
  if (!IsDirty(region)) return false;
  EnsureSurface();
  if (!mDrawn)
  {
    DrawAll();
    return true;
  }
  // Clear the region first: controls may have moved out of it or been hidden.
  const float s = GetTotalScale();
  cairo_save(mContext);
  // The region is in logical units and is scaled to pixels here: at scale 2, (10, 20, 30, 50)
  // clears 40 by 60 pixels from (20, 40).
  cairo_rectangle(mContext, region.L * s, region.T * s, region.W() * s, region.H() * s);
  cairo_set_operator(mContext, CAIRO_OPERATOR_CLEAR);
  cairo_fill(mContext);
  cairo_restore(mContext);
  DrawRegion(mContext, region);
  cairo_surface_flush(mSurface);
  return true;
}

bool IGraphicsHeadless::WritePNG(const char* path) const
{
  if (!mSurface || !mDrawn || !path) return false;
  return cairo_surface_write_to_png(mSurface, path) == CAIRO_STATUS_SUCCESS;
}

IColor IGraphicsHeadless::GetDevicePixel(int px, int py) const
{
  if (!mSurface || px < 0 || py < 0 || px >= cairo_image_surface_get_width(mSurface) ||
      py >= cairo_image_surface_get_height(mSurface))
    return COLOR_TRANSPARENT;
  const unsigned char* data = cairo_image_surface_get_data(mSurface);
  const int stride = cairo_image_surface_get_stride(mSurface);
  uint32_t argb;
  // Cairo stores ARGB32 as a native-endian 32-bit word, so copying it whole puts alpha in the top
  // byte on any byte order. Rows are stride bytes apart.
  std::memcpy(&argb, data + py * stride + px * 4, 4);
  const int a = (argb >> 24) & 0xFF;
  // Also keeps the division below from dividing by zero.
  if (a == 0) return COLOR_TRANSPARENT;
  // Undoes cairo's premultiplied alpha: a stored 64 at alpha 128 becomes 127.5, rounded to 128.
  auto un = [a](uint32_t c) { return static_cast<int>(std::lround((c & 0xFF) * 255.0 / a)); };
  return IColor(a, un(argb >> 16), un(argb >> 8), un(argb));
}

IColor IGraphicsHeadless::GetPixel(float x, float y) const
{
  const float s = GetTotalScale();
  // Floor, not truncation: -0.5 becomes -1 and is rejected as outside, where a cast alone would
  // give pixel 0.
  return GetDevicePixel(static_cast<int>(std::floor(x * s)), static_cast<int>(std::floor(y * s)));
}

// ---- The user ----------------------------------------------------------------------------------------------------

void IGraphicsHeadless::MouseMove(float x, float y, const IMouseMod& mod)
{
  mLastX = x;
  mLastY = y;
  OnMouseOver(x, y, mod);
}

void IGraphicsHeadless::MouseDown(float x, float y, const IMouseMod& mod)
{
  mLastX = x;
  mLastY = y;
  OnMouseDown(x, y, mod);
}

void IGraphicsHeadless::MouseDrag(float x, float y, const IMouseMod& mod, int steps)
{
  // A count below 1 still sends one move.
  steps = std::max(steps, 1);
  const float x0 = mLastX, y0 = mLastY;
  for (int i = 1; i <= steps; i++)
  {
    // Interpolates from the fixed start, while the deltas are taken from the previous step. From x
    // = 0 to 30 in 3 steps, the handler sees 10, 20 and 30, each with dX = 10.
    const float nx = x0 + (x - x0) * i / steps, ny = y0 + (y - y0) * i / steps;
    const float dX = nx - mLastX, dY = ny - mLastY;
    mLastX = nx;
    mLastY = ny;
    OnMouseDrag(nx, ny, dX, dY, mod);
  }
}

void IGraphicsHeadless::MouseUp(float x, float y, const IMouseMod& mod)
{
  mLastX = x;
  mLastY = y;
  OnMouseUp(x, y, mod);
}

void IGraphicsHeadless::Click(float x, float y, const IMouseMod& mod)
{
  MouseDown(x, y, mod);
  MouseUp(x, y, mod);
}

void IGraphicsHeadless::DoubleClick(float x, float y, const IMouseMod& mod)
{
  // Sends the first down and up; the double click then stands in for the second down, and the last
  // MouseUp releases it.
  Click(x, y, mod);
  mLastX = x;
  mLastY = y;
  OnMouseDblClick(x, y, mod);
  MouseUp(x, y, mod);
}

void IGraphicsHeadless::Wheel(float x, float y, float d, const IMouseMod& mod)
{
  mLastX = x;
  mLastY = y;
  OnMouseWheel(x, y, mod, d);
}

void IGraphicsHeadless::MouseLeave() { OnMouseOut(); }

// ---- Menus and the file dialog -----------------------------------------------------------------------------------

void IGraphicsHeadless::CreatePlatformPopupMenu(IPopupMenu& menu, const IRECT& anchor)
{
  // Keeps a pointer to the caller's menu, not a copy, so the menu must outlive the request. A new
  // request replaces one still open.
  mOpenMenu.pMenu = &menu;
  mOpenMenu.anchor = anchor;
}

bool IGraphicsHeadless::ChooseIn(IPopupMenu* pMenu, int idx)
{
  const IPopupMenu::Item* pItem = pMenu ? pMenu->GetItem(idx) : nullptr;
  if (!pItem || !pItem->GetIsChoosable()) return false;
  // Cleared before the callback, so that a menu opened by the callback is not wiped afterwards.
  // Failed choices return earlier and leave the request open.
  mOpenMenu = MenuRequest();
  SetControlValueAfterPopupMenu(pMenu, idx);
  return true;
}

bool IGraphicsHeadless::ChooseMenuItem(const std::vector<std::string>& path)
{
  IPopupMenu* pMenu = mOpenMenu.pMenu;
  if (!pMenu || path.empty()) return false;
  for (size_t depth = 0; depth < path.size(); depth++)
  {
    const int idx = pMenu->GetIndexOfItem(path[depth].c_str());
    if (idx < 0) return false;
    // The index counts within the submenu reached, so that submenu is passed on, not the root
    // menu.
    if (depth + 1 == path.size()) return ChooseIn(pMenu, idx);
    pMenu = pMenu->GetItem(idx)->GetSubmenu();
    if (!pMenu) return false;
  }
  return false;
}

bool IGraphicsHeadless::ChooseMenuItemAt(const std::vector<int>& path)
{
  IPopupMenu* pMenu = mOpenMenu.pMenu;
  if (!pMenu || path.empty()) return false;
  // Stops before the last position, which ChooseIn resolves: {2, 0} enters the submenu of item 2,
  // then picks its item 0.
  for (size_t depth = 0; depth + 1 < path.size(); depth++)
  {
    const IPopupMenu::Item* pItem = pMenu->GetItem(path[depth]);
    pMenu = pItem ? pItem->GetSubmenu() : nullptr;
    if (!pMenu) return false;
  }
  return ChooseIn(pMenu, path.back());
}

void IGraphicsHeadless::DismissMenu()
{
  if (!mOpenMenu.pMenu) return;
  mOpenMenu = MenuRequest();
  // A null menu with index -1 reports that nothing was chosen.
  SetControlValueAfterPopupMenu(nullptr, -1);
}

bool IGraphicsHeadless::PromptForFile(WDL_String& fileName, WDL_String& path, EFileAction action, const char* ext)
{
  // The request is recorded even when the dialog is set as missing.
  mLastFileRequest.asked = true;
  mLastFileRequest.action = action;
  mLastFileRequest.ext = ext ? ext : "";
  mLastFileRequest.startFolder = path.Get();
  mLastFileRequest.proposedName = fileName.Get();
  fileName.Set(mFileDialogMissing ? "" : mFileAnswer.c_str());
  // A cancel returns true with an empty fileName; false is kept for a dialog that could not be
  // shown. The path argument is only read.
  return !mFileDialogMissing;
}

// ---- Control list ------------------------------------------------------------------------------------------------

std::string IGraphicsHeadless::DumpControls() const
{
  std::string out;
  char line[512];
  for (int i = 0; i < NControls(); i++)
  {
    const IControl* pControl = GetControl(i);
    const char* mangled = typeid(*pControl).name();
    int status = 0;
    // The demangled buffer is allocated with malloc, hence the free below, which also accepts the
    // null left by a failure. The mangled name then serves instead.
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = (status == 0 && demangled) ? demangled : mangled;
    std::free(demangled);
    // Drops the namespaces: iplug::igraphics::X is listed as X.
    const size_t colon = name.rfind("::");
    if (colon != std::string::npos) name = name.substr(colon + 2);
    const IRECT& r = pControl->GetRECT();
    std::snprintf(line, sizeof(line), "%d %s [%g,%g,%g,%g] tag=%d param=%d hidden=%d disabled=%d\n", i, name.c_str(),
                  r.L, r.T, r.R, r.B, pControl->GetTag(), pControl->GetParamIdx(), pControl->IsHidden() ? 1 : 0,
                  pControl->IsDisabled() ? 1 : 0);
    out += line;
  }
  return out;
}

} // namespace igraphics
} // namespace iplug
