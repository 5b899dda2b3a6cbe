/*
 * Runs a popup menu as a stack of X windows held in mLevels, the root first and the deepest
 * submenu last. Open clears the previous outcome, creates the root level and takes the grabs;
 * HandleEvent and HandleKey then move highlights and open or close deeper levels until Finish
 * records the outcome and closes them all. The free functions work out sizes and positions in
 * device pixels without calling X. A level's boxes are computed once, when it opens, and then
 * serve drawing, hit testing and submenu placement, so a menu must outlive its levels and keep its
 * items unchanged while shown.
 */
#include "PopupMenuWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>

#include "UTF8.h"
#include "XImageBlit.h"

namespace iplug {
namespace igraphics {

namespace {

// A release this soon after opening belongs to the click that opened the menu, not to a choice.
constexpr unsigned long kOpeningReleaseMs = 300;

// Initialised on the first call. If FreeType fails to start, null is kept and not retried, and
// SetFontPath then leaves the menus on the system font.
FT_Library MenuFontLibrary()
{
  // One library for the process; faces made from it are released by cairo when it no longer needs them.
  static FT_Library sLibrary = [] {
    FT_Library lib = nullptr;
    return FT_Init_FreeType(&lib) == 0 ? lib : nullptr;
  }();
  return sLibrary;
}

// cairo identifies user data by the address of its key, so the contents do not matter.
const cairo_user_data_key_t kMenuFaceKey{};

// Called by cairo when the last reference to the font face goes, which can be later than our own
// cairo_font_face_destroy because cairo caches fonts.
void DoneMenuFace(void* pFace) { FT_Done_Face(static_cast<FT_Face>(pFace)); }

void SetColor(cairo_t* cr, const IColor& c)
{
  cairo_set_source_rgba(cr, c.R / 255.0, c.G / 255.0, c.B / 255.0, c.A / 255.0);
}

} // namespace

// The owner's columns are first cut to the screen. With a screen 1920 wide and an owner at 1800 to
// 2100, 120 columns remain: a menu 100 wide keeps within them, one 200 wide gets 0 to 1920.
MenuSpan MenuSpanFor(int w, int screenW, int keepLeft, int keepRight)
{
  const MenuSpan window{std::max(keepLeft, 0), std::min(keepRight, screenW)};
  // An exact fit counts. An owner wholly off the screen gives a negative width here and so falls
  // through to the whole screen.
  if (window.right - window.left >= w) return window;
  return MenuSpan{0, screenW};
}

// For a 150 x 200 menu anchored at (1850, 1000) on a 1920 x 1080 screen with the default span, x
// becomes 1920 - 150 = 1770 and y becomes 1000 - 200 = 800.
MenuPosition PlaceRootMenu(int anchorX, int anchorY, int w, int h, int screenW, int screenH, int keepLeft,
                           int keepRight)
{
  const MenuSpan span = MenuSpanFor(w, screenW, keepLeft, keepRight);
  MenuPosition p{anchorX, anchorY};
  if (p.x + w > span.right) p.x = span.right - w;
  if (p.y + h > screenH) p.y = anchorY - h;
  // The lower bounds come last so that they win: a menu too large for the space loses its right or
  // bottom part and not its first items.
  p.x = std::max(p.x, span.left);
  p.y = std::max(p.y, 0);
  return p;
}

// A submenu 150 wide whose parent column spans 1700 to 1850 on a 1920 wide screen would end at
// 2000, so it goes to 1700 - 150 = 1550. Unlike a root menu it is moved up only as far as needed,
// not flipped.
MenuPosition PlaceSubmenu(int parentLeft, int parentRight, int itemTop, int w, int h, int screenW, int screenH,
                          int keepLeft, int keepRight)
{
  const MenuSpan span = MenuSpanFor(w, screenW, keepLeft, keepRight);
  MenuPosition p{parentRight, itemTop};
  if (p.x + w > span.right) p.x = parentLeft - w;
  if (p.y + h > screenH) p.y = screenH - h;
  // When neither side has room, the submenu starts at the span's left edge and may cover its
  // parent.
  p.x = std::max(p.x, span.left);
  p.y = std::max(p.y, 0);
  return p;
}

// At scale 1 with maxHeight 100, the padding is 4 and a column may end at 96. Four items of 22 end
// at 26, 48, 70 and 92; a fifth would end at 114, so it starts a new column at 4. The height is
// then 92 + 4 = 96.
std::vector<MenuItemBox> LayoutMenuItems(const IPopupMenu& menu, float scale, int maxHeight,
                                         const std::function<float(const char* text)>& textWidth, int& w, int& h)
{
  using M = PopupMenuMetrics;
  // Heights are rounded once and then added as integers, so neighbouring boxes meet without gaps
  // or overlaps. At scale 1.25 an item is 27.5, rounded to 28.
  auto px = [scale](float v) { return static_cast<int>(std::lround(v * scale)); };
  const int pad = px(M::kPadding);
  // Leaves room for at least one item row, however small maxHeight is.
  const int columnBottom = std::max(maxHeight - pad, pad + px(M::kItemHeight));
  std::vector<MenuItemBox> boxes(static_cast<size_t>(menu.NItems()));

  // Rows first, column by column; then each column's width.
  std::vector<size_t> columnStarts{0};
  int cursor = pad, tallest = pad;
  for (int i = 0; i < menu.NItems(); i++)
  {
    const int itemH = px(menu.GetItem(i)->GetIsSeparator() ? M::kSeparatorHeight : M::kItemHeight);
    // The second condition keeps a column from being closed while it is still empty.
    if (cursor + itemH > columnBottom && static_cast<size_t>(i) > columnStarts.back())
    {
      columnStarts.push_back(static_cast<size_t>(i));
      cursor = pad;
    }
    boxes[static_cast<size_t>(i)].top = cursor;
    boxes[static_cast<size_t>(i)].bottom = cursor + itemH;
    cursor += itemH;
    tallest = std::max(tallest, cursor);
  }
  // An end marker, so column c covers the items from columnStarts[c] up to, not including,
  // columnStarts[c + 1]. An empty menu gives one empty column.
  columnStarts.push_back(boxes.size());

  int left = 0;
  for (size_t c = 0; c + 1 < columnStarts.size(); c++)
  {
    // textWidth returns widths already scaled, so only the metrics are multiplied by scale here
    // and below.
    float width = M::kMinWidth * scale;
    for (size_t i = columnStarts[c]; i < columnStarts[c + 1]; i++)
    {
      const IPopupMenu::Item* pItem = menu.GetItem(static_cast<int>(i));
      if (!pItem->GetIsSeparator() && textWidth)
        width = std::max(width, textWidth(pItem->GetText()) + (M::kCheckWidth + M::kArrowWidth) * scale);
    }
    // Rounded up so that the widest text is not cut; the next column starts exactly at this edge.
    const int right = left + static_cast<int>(std::ceil(width));
    for (size_t i = columnStarts[c]; i < columnStarts[c + 1]; i++)
    {
      boxes[i].left = left;
      boxes[i].right = right;
    }
    left = right;
  }
  // Both sizes stay positive even for an empty menu, since X rejects a window of zero width or
  // height.
  w = std::max(left, static_cast<int>(std::ceil(M::kMinWidth * scale)));
  h = std::max(1, tallest + pad);
  return boxes;
}

// Governs hovering, key navigation, opening submenus and the choice of text colour. Whether a
// click or Enter may end the menu on an item is decided separately, by GetIsChoosable.
bool IsSelectableMenuItem(const IPopupMenu::Item& item)
{
  return item.GetEnabled() && !item.GetIsSeparator() && !item.GetIsTitle();
}

// Tries n positions, the last being from itself when it is valid, so a menu with a single
// selectable item returns that item again.
int NextSelectableMenuItem(const IPopupMenu& menu, int from, int dir)
{
  const int n = menu.NItems();
  if (n == 0) return -1;
  dir = dir < 0 ? -1 : 1;
  int idx = from;
  // Starts just outside the menu, so the first step lands on item 0 going down or on item n - 1
  // going up.
  if (idx < 0 || idx >= n) idx = dir > 0 ? -1 : n;
  for (int step = 0; step < n; step++)
  {
    // C++ keeps the sign in %, hence the added n: from 0 going up with n = 4, -1 % 4 is -1, and -1
    // + 4 gives 3.
    idx = ((idx + dir) % n + n) % n;
    if (IsSelectableMenuItem(*menu.GetItem(idx))) return idx;
  }
  return -1;
}

// A scale that is NaN, infinite, zero or negative becomes 1, so the layout never works with such a
// value. The display is borrowed and is not closed here.
PopupMenuWindow::PopupMenuWindow(Display* display, float scale, const PopupMenuStyle& style)
: mDisplay(display), mScale(std::isfinite(scale) && scale > 0.f ? scale : 1.f), mStyle(style)
{
}

// The connection must still be open, as windows, grabs and the colormap are released through it.
// The windows go before the colormap they use.
PopupMenuWindow::~PopupMenuWindow()
{
  CloseLevelsFrom(0);
  if (mFontFace) cairo_font_face_destroy(mFontFace);
  if (mColormap) XFreeColormap(mDisplay, mColormap);
}

// Call it before Open: levels already open keep boxes measured with the earlier font. On any
// failure mFontFace stays null, which SelectFont takes as the system font.
void PopupMenuWindow::SetFontPath(const std::string& fontPath)
{
  if (mFontFace) cairo_font_face_destroy(mFontFace);
  mFontFace = nullptr;
  FT_Library lib = MenuFontLibrary();
  FT_Face face = nullptr;
  if (!lib || fontPath.empty() || FT_New_Face(lib, fontPath.c_str(), 0, &face) != 0 || !face) return;
  mFontFace = cairo_ft_font_face_create_for_ft_face(face, 0);
  // cairo takes over the FreeType face only once DoneMenuFace is attached. If either step fails,
  // the font face is destroyed first, because it refers to the FreeType face, which is then freed
  // by hand.
  if (cairo_font_face_status(mFontFace) != CAIRO_STATUS_SUCCESS ||
      cairo_font_face_set_user_data(mFontFace, &kMenuFaceKey, face, DoneMenuFace) != CAIRO_STATUS_SUCCESS)
  {
    cairo_font_face_destroy(mFontFace);
    mFontFace = nullptr;
    FT_Done_Face(face);
  }
}

// Shared by TextWidth and Draw, so the widths the layout reserves match the text that is drawn.
void PopupMenuWindow::SelectFont(cairo_t* cr) const
{
  if (mFontFace)
    cairo_set_font_face(cr, mFontFace);
  else
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, mStyle.fontSize * mScale);
}

// A menu still open is closed without its outcome being recorded. The new menu is kept by pointer,
// here and later as the chosen menu.
void PopupMenuWindow::Open(IPopupMenu& menu, int rootX, int rootY, unsigned long time, int keepLeft, int keepRight)
{
  CloseLevelsFrom(0);
  mKeepLeft = keepLeft;
  mKeepRight = keepRight;
  mFinished = false;
  mPressSeen = false;
  mChosenMenu = nullptr;
  mChosenIdx = -1;
  mOpenTime = time;
  OpenLevel(menu, rootX, rootY, -1);
  if (mLevels.empty())
  {
    Dismiss(); // no window could be made
    return;
  }
  // Follows OpenLevel because the grabs need the root level's mapped window.
  Grab(time);
}

// The one-pixel surface only gives cairo a context to measure in. The result is in device pixels,
// as SelectFont applies the scale, and the advance also counts trailing spaces.
float PopupMenuWindow::TextWidth(const char* text) const
{
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cairo_t* cr = cairo_create(s);
  SelectFont(cr);
  cairo_text_extents_t ext{};
  // Malformed UTF-8 would put the context into its error state.
  const std::string clean = SanitizeUTF8(text);
  cairo_text_extents(cr, clean.c_str(), &ext);
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  return static_cast<float>(ext.x_advance);
}

void PopupMenuWindow::OpenLevel(IPopupMenu& menu, int x, int y, int parentItem)
{
  Level level;
  level.menu = &menu;
  const int screen = DefaultScreen(mDisplay);
  level.boxes = LayoutMenuItems(menu, mScale, DisplayHeight(mDisplay, screen),
                                [this](const char* text) { return TextWidth(text); }, level.w, level.h);

  // Looked up for the first level and reused by later ones. On failure nothing is added to
  // mLevels, which is how Open notices.
  if (!mVisual)
  {
    if (!FindRGB24Visual(mDisplay, screen, mVisual, mDepth)) return;
    // X requires a window's colormap to belong to its visual, so the default colormap serves only
    // the default visual.
    if (mVisual != DefaultVisual(mDisplay, screen))
      mColormap = XCreateColormap(mDisplay, RootWindow(mDisplay, screen), static_cast<Visual*>(mVisual), AllocNone);
  }
  const int screenW = DisplayWidth(mDisplay, screen), screenH = DisplayHeight(mDisplay, screen);
  MenuPosition p;
  if (parentItem < 0 || mLevels.empty())
    p = PlaceRootMenu(x, y, level.w, level.h, screenW, screenH, mKeepLeft, mKeepRight);
  else
  {
    // Beside the column of the item that opens it.
    const Level& parent = mLevels.back();
    const MenuItemBox& box = parent.boxes[static_cast<size_t>(parentItem)];
    // Boxes are relative to their window, so the parent's x turns them into root coordinates.
    p = PlaceSubmenu(parent.x + box.left, parent.x + box.right, y, level.w, level.h, screenW, screenH, mKeepLeft,
                     mKeepRight);
  }
  level.x = p.x;
  level.y = p.y;

  XSetWindowAttributes attrs{};
  // Keeps the window manager from placing, decorating or focusing the menu.
  attrs.override_redirect = True;
  attrs.save_under = True;
  attrs.background_pixel = 0;
  // Needed when the depth differs from the root window's: the default border is copied from the
  // parent, and the server would refuse the window.
  attrs.border_pixel = 0;
  attrs.colormap = mColormap ? mColormap : DefaultColormap(mDisplay, screen);
  attrs.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask | KeyPressMask |
                     LeaveWindowMask;
  const Window root = RootWindow(mDisplay, screen);
  level.window = XCreateWindow(mDisplay, root, level.x, level.y, static_cast<unsigned>(level.w),
                               static_cast<unsigned>(level.h), 0, mDepth, InputOutput, static_cast<Visual*>(mVisual),
                               CWOverrideRedirect | CWSaveUnder | CWBackPixel | CWBorderPixel | CWColormap |
                                 CWEventMask,
                               &attrs);
  level.gc = XCreateGC(mDisplay, level.window, 0, nullptr);
  level.surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, level.w, level.h);
  XMapRaised(mDisplay, level.window);
  // May move the vector's elements, so a Level reference taken before this call must not be used
  // after it. The copy shares the same X and cairo handles, which are released only in
  // CloseLevelsFrom.
  mLevels.push_back(level);
  Draw(mLevels.back());
}

// Closes level first and everything deeper, from the deepest up: 0 closes the whole menu, li + 1
// keeps level li.
void PopupMenuWindow::CloseLevelsFrom(int first)
{
  while (static_cast<int>(mLevels.size()) > std::max(first, 0))
  {
    Level& level = mLevels.back();
    if (level.surface) cairo_surface_destroy(level.surface);
    if (level.gc) XFreeGC(mDisplay, static_cast<GC>(level.gc));
    if (level.window) XDestroyWindow(mDisplay, level.window);
    mLevels.pop_back();
  }
  // Closing submenus keeps the grabs, since they belong to the root level's window.
  if (mLevels.empty() && mGrabbed)
  {
    XUngrabPointer(mDisplay, CurrentTime);
    XUngrabKeyboard(mDisplay, CurrentTime);
    mGrabbed = false;
  }
  // Sends the requests now, so the windows disappear without waiting for the next X call.
  XFlush(mDisplay);
}

void PopupMenuWindow::Grab(unsigned long time)
{
  if (mLevels.empty()) return;
  const Window w = mLevels.front().window;
  // The window must be viewable before it can take the grabs.
  XSync(mDisplay, False);
  const unsigned mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
  // Pointer and keys all go to the root menu's window, even over the editor's own window; the menus tell their
  // levels apart by root coordinates.
  const int p = XGrabPointer(mDisplay, w, False, mask, GrabModeAsync, GrabModeAsync, None, None, time ? time : CurrentTime);
  const int k = XGrabKeyboard(mDisplay, w, False, GrabModeAsync, GrabModeAsync, time ? time : CurrentTime);
  // One successful grab is enough to need releasing, and releasing one that is not held has no
  // effect. If both fail the menu stays open and relies on the events its own windows select.
  mGrabbed = p == GrabSuccess || k == GrabSuccess;
}

void PopupMenuWindow::OpenSubmenuOf(int level, int item, bool highlightFirst)
{
  // Makes level the deepest one, because OpenLevel takes the last level as the parent.
  CloseLevelsFrom(level + 1);
  IPopupMenu::Item* pItem = mLevels[static_cast<size_t>(level)].menu->GetItem(item);
  if (!pItem || !pItem->GetSubmenu() || !IsSelectableMenuItem(*pItem)) return;
  const Level& parent = mLevels[static_cast<size_t>(level)];
  // Raised by the padding so that the first rows line up: with the parent at 300, the item at 48
  // and a padding of 4, the submenu starts at 344 and its first item at 348, which is 300 + 48.
  const int top = parent.y + parent.boxes[static_cast<size_t>(item)].top -
                  static_cast<int>(std::lround(PopupMenuMetrics::kPadding * mScale));
  OpenLevel(*pItem->GetSubmenu(), 0, top, item);
  if (highlightFirst)
  {
    // Fetched again because OpenLevel may have moved the levels, parent included.
    Level& sub = mLevels.back();
    sub.highlight = NextSelectableMenuItem(*sub.menu, -1, 1);
    Draw(sub);
  }
}

// Repaints the whole level into its surface and then copies it to the window, so it serves
// highlight changes and exposures alike.
void PopupMenuWindow::Draw(Level& level)
{
  using M = PopupMenuMetrics;
  if (!level.surface) return;
  cairo_t* cr = cairo_create(level.surface);
  SetColor(cr, mStyle.background);
  cairo_paint(cr);
  SetColor(cr, mStyle.frame);
  cairo_set_line_width(cr, 1.0);
  // The half-pixel offset centres the one-pixel line on the pixels, which keeps it sharp.
  cairo_rectangle(cr, 0.5, 0.5, level.w - 1.0, level.h - 1.0);
  cairo_stroke(cr);

  SelectFont(cr);
  cairo_font_extents_t fe{};
  cairo_font_extents(cr, &fe);
  const double s = mScale;
  for (int i = 0; i < level.menu->NItems(); i++)
  {
    const IPopupMenu::Item& item = *level.menu->GetItem(i);
    const MenuItemBox& box = level.boxes[static_cast<size_t>(i)];
    const double midY = (box.top + box.bottom) / 2.0;
    if (item.GetIsSeparator())
    {
      SetColor(cr, mStyle.separator);
      cairo_rectangle(cr, box.left + M::kPadding * s, std::floor(midY), box.right - box.left - 2 * M::kPadding * s,
                      std::max(1.0, s));
      cairo_fill(cr);
      continue;
    }
    const bool lit = i == level.highlight && IsSelectableMenuItem(item);
    if (lit)
    {
      SetColor(cr, mStyle.highlight);
      // Stays one pixel inside the window's left and right edges so that the frame is not painted
      // over.
      cairo_rectangle(cr, std::max(box.left, 1), box.top, std::min(box.right, level.w - 1) - std::max(box.left, 1),
                      box.bottom - box.top);
      cairo_fill(cr);
    }
    const IColor& color = !IsSelectableMenuItem(item) ? mStyle.disabledText : lit ? mStyle.highlightText : mStyle.text;
    SetColor(cr, color);
    if (item.GetChecked())
    {
      const double cx = box.left + M::kCheckWidth * s / 2.0 + 1.0;
      cairo_set_line_width(cr, 1.6 * s);
      cairo_move_to(cr, cx - 4.5 * s, midY);
      cairo_line_to(cr, cx - 1.5 * s, midY + 3.5 * s);
      cairo_line_to(cr, cx + 4.5 * s, midY - 4.0 * s);
      cairo_stroke(cr);
    }
    // A cairo clip can only be narrowed, so it is saved and restored for each item; otherwise the
    // next item would be cut to this one's box.
    cairo_save(cr);
    cairo_rectangle(cr, box.left, box.top, box.right - box.left - M::kArrowWidth * s / 2.0, box.bottom - box.top);
    cairo_clip(cr);
    // Centres the line on midY: with an ascent of 12, a descent of 3 and midY at 15, the baseline
    // is 19.5 and the text spans 7.5 to 22.5.
    cairo_move_to(cr, box.left + M::kCheckWidth * s, midY + (fe.ascent - fe.descent) / 2.0);
    // Malformed UTF-8 would put cr into its error state and blank every later item.
    cairo_show_text(cr, SanitizeUTF8(item.GetText()).c_str());
    cairo_restore(cr);
    if (item.GetSubmenu())
    {
      const double ax = box.right - M::kArrowWidth * s / 2.0;
      cairo_move_to(cr, ax - 2.5 * s, midY - 4.0 * s);
      cairo_line_to(cr, ax + 2.5 * s, midY);
      cairo_line_to(cr, ax - 2.5 * s, midY + 4.0 * s);
      cairo_close_path(cr);
      cairo_fill(cr);
    }
  }
  cairo_destroy(cr);
  PutImageRect(mDisplay, level.window, level.gc, mVisual, mDepth, level.surface, 0, 0, level.w, level.h);
  XFlush(mDisplay);
}

// Searched from the deepest level because a submenu can lie over its parent.
int PopupMenuWindow::LevelAt(int rootX, int rootY) const
{
  for (int i = NLevels() - 1; i >= 0; i--)
  {
    const Level& l = mLevels[static_cast<size_t>(i)];
    if (rootX >= l.x && rootX < l.x + l.w && rootY >= l.y && rootY < l.y + l.h) return i;
  }
  return -1;
}

// Gives -1 on the padding and in the free space below a shorter column.
int PopupMenuWindow::ItemAt(const Level& level, int localX, int localY) const
{
  for (size_t i = 0; i < level.boxes.size(); i++)
  {
    const MenuItemBox& b = level.boxes[i];
    if (localX >= b.left && localX < b.right && localY >= b.top && localY < b.bottom) return static_cast<int>(i);
  }
  return -1;
}

bool PopupMenuWindow::OwnsWindow(unsigned long window) const
{
  return std::any_of(mLevels.begin(), mLevels.end(), [window](const Level& l) { return l.window == window; });
}

// The outcome is stored before the levels close. Both arguments are passed by value, so callers
// may take them from a level that is destroyed here.
void PopupMenuWindow::Finish(IPopupMenu* pMenu, int idx)
{
  mChosenMenu = pMenu;
  mChosenIdx = pMenu ? idx : -1;
  mFinished = true;
  CloseLevelsFrom(0);
}

void PopupMenuWindow::Dismiss() { Finish(nullptr, -1); }

bool PopupMenuWindow::HandleEvent(const XEvent& e)
{
  // Once finished, nothing is claimed any more, not even events still queued for the closed
  // windows.
  if (mFinished || !OwnsWindow(e.xany.window)) return false;
  switch (e.type)
  {
    case Expose:
      // Exposures come in series, with count telling how many follow. Draw repaints everything, so
      // only the last one matters.
      for (auto& l : mLevels)
        if (l.window == e.xexpose.window && e.xexpose.count == 0) Draw(l);
      break;
    case MotionNotify:
    {
      const int li = LevelAt(e.xmotion.x_root, e.xmotion.y_root);
      // Outside all levels the highlight and open submenus stay as they are.
      if (li < 0) break;
      Level& l = mLevels[static_cast<size_t>(li)];
      const int item = ItemAt(l, e.xmotion.x_root - l.x, e.xmotion.y_root - l.y);
      // Padding, separators, titles and disabled items count as no item: the highlight is cleared
      // and deeper levels close.
      const int lit = item >= 0 && IsSelectableMenuItem(*l.menu->GetItem(item)) ? item : -1;
      // Also keeps an open submenu from being closed and reopened while the pointer moves within
      // its item.
      if (lit == l.highlight) break;
      l.highlight = lit;
      Draw(l);
      if (lit >= 0 && l.menu->GetItem(lit)->GetSubmenu())
        OpenSubmenuOf(li, lit, false);
      else
        CloseLevelsFrom(li + 1);
      break;
    }
    case ButtonPress:
      if (e.xbutton.button > 3) break; // wheel
      // A press outside all levels dismisses the menu. One inside means the next release is a real
      // click, however soon it comes.
      if (LevelAt(e.xbutton.x_root, e.xbutton.y_root) < 0)
        Dismiss();
      else
        mPressSeen = true;
      break;
    case ButtonRelease:
    {
      if (e.xbutton.button > 3) break;
      const int li = LevelAt(e.xbutton.x_root, e.xbutton.y_root);
      if (li < 0) break;
      // Opened at 10000, a release at 10120 without a press is ignored, while one at 10500 chooses
      // the item, so press, drag and release works too.
      if (!mPressSeen && e.xbutton.time - mOpenTime < kOpeningReleaseMs) break;
      Level& l = mLevels[static_cast<size_t>(li)];
      const int item = ItemAt(l, e.xbutton.x_root - l.x, e.xbutton.y_root - l.y);
      // Releasing on anything not choosable leaves the menu open.
      if (item >= 0 && l.menu->GetItem(item)->GetIsChoosable()) Finish(l.menu, item);
      break;
    }
    case KeyPress:
    {
      // XLookupKeysym takes a non-const event, hence the copy. Index 0 is the unshifted symbol, so
      // Shift does not change the key.
      XKeyEvent key = e.xkey;
      const KeySym sym = XLookupKeysym(&key, 0);
      switch (sym)
      {
        case XK_Up: case XK_KP_Up: HandleKey(EMenuKey::Up); break;
        case XK_Down: case XK_KP_Down: HandleKey(EMenuKey::Down); break;
        case XK_Left: case XK_KP_Left: HandleKey(EMenuKey::Left); break;
        case XK_Right: case XK_KP_Right: HandleKey(EMenuKey::Right); break;
        case XK_Return: case XK_KP_Enter: case XK_space: HandleKey(EMenuKey::Enter); break;
        case XK_Escape: HandleKey(EMenuKey::Escape); break;
        default: break;
      }
      break;
    }
    default:
      break;
  }
  // Events that had no effect are still reported as the menu's, because they came to one of its
  // windows.
  return true;
}

// Keys act on the deepest level, even if the pointer rests on another one.
bool PopupMenuWindow::HandleKey(EMenuKey key)
{
  if (mFinished || mLevels.empty()) return false;
  const int li = NLevels() - 1;
  Level& l = mLevels.back();
  switch (key)
  {
    case EMenuKey::Up:
    case EMenuKey::Down:
    {
      // With nothing highlighted, Down goes to the first selectable item and Up to the last.
      const int next = NextSelectableMenuItem(*l.menu, l.highlight, key == EMenuKey::Down ? 1 : -1);
      if (next != l.highlight)
      {
        l.highlight = next;
        Draw(l);
      }
      return true;
    }
    case EMenuKey::Right:
    case EMenuKey::Enter:
    {
      if (l.highlight < 0)
      {
        // A submenu opened by hovering takes the keys from its parent's highlight.
        if (key == EMenuKey::Enter) return true;
        l.highlight = NextSelectableMenuItem(*l.menu, -1, 1);
        Draw(l);
        return true;
      }
      IPopupMenu::Item* pItem = l.menu->GetItem(l.highlight);
      // Both keys enter a submenu and highlight its first selectable item. Right on a plain item
      // does nothing but still counts as used.
      if (pItem->GetSubmenu())
        OpenSubmenuOf(li, l.highlight, true);
      else if (key == EMenuKey::Enter && pItem->GetIsChoosable())
        Finish(l.menu, l.highlight);
      return true;
    }
    case EMenuKey::Left:
      // The parent keeps its highlight on the item that opened this level, so Up and Down go on
      // from there. In the root menu Left has no effect.
      if (li > 0) CloseLevelsFrom(li);
      return true;
    case EMenuKey::Escape:
      // Goes back one level at a time; only in the root menu does it end the menu.
      if (li > 0)
        CloseLevelsFrom(li);
      else
        Dismiss();
      return true;
  }
  return false;
}

// Returns 0, which is no window in X, when the level is not open.
unsigned long PopupMenuWindow::GetLevelWindow(int level) const
{
  return level >= 0 && level < NLevels() ? mLevels[static_cast<size_t>(level)].window : 0;
}

// In root-window device pixels; a default rectangle when the level is not open.
IRECT PopupMenuWindow::GetLevelRect(int level) const
{
  if (level < 0 || level >= NLevels()) return IRECT();
  const Level& l = mLevels[static_cast<size_t>(level)];
  return IRECT::MakeXYWH(static_cast<float>(l.x), static_cast<float>(l.y), static_cast<float>(l.w),
                         static_cast<float>(l.h));
}

// -1 means either that the level is not open or that nothing in it is highlighted.
int PopupMenuWindow::GetHighlight(int level) const
{
  return level >= 0 && level < NLevels() ? mLevels[static_cast<size_t>(level)].highlight : -1;
}

} // namespace igraphics
} // namespace iplug
