#pragma once
// A popup menu on X11: one override-redirect window per open (sub)menu level, drawn with cairo, holding the pointer
// and keyboard grabs while open. It only reports the outcome; the graphics context delivers it.

#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "IGraphicsStructs.h"
#include "IPopupMenu.h"

typedef struct _XDisplay Display;
union _XEvent;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo cairo_t;
typedef struct _cairo_font_face cairo_font_face_t;

namespace iplug {
namespace igraphics {

/** Colours and font of the menus (the editor's theme sets them). */
struct PopupMenuStyle
{
  IColor background{255, 48, 48, 52};
  IColor text{255, 224, 224, 224};
  IColor highlight{255, 72, 112, 160};
  IColor highlightText{255, 255, 255, 255};
  IColor disabledText{255, 128, 128, 128};
  IColor separator{255, 88, 88, 92};
  IColor frame{255, 100, 100, 104};
  /** Font file, relative to the editor's resource folder or absolute. */
  std::string fontFile = "Roboto-Regular.ttf";
  float fontSize = 13.f;
};

/** Geometry of a menu at scale 1, in pixels. */
struct PopupMenuMetrics
{
  static constexpr float kPadding = 4.f;
  static constexpr float kItemHeight = 22.f;
  static constexpr float kSeparatorHeight = 9.f;
  static constexpr float kCheckWidth = 22.f;
  static constexpr float kArrowWidth = 22.f;
  static constexpr float kMinWidth = 120.f;
};

/** An item's place inside its menu window, in device pixels. */
struct MenuItemBox
{
  int left = 0, top = 0, right = 0, bottom = 0;
};

/** Lays the items out from the top, in further columns to the right whenever a column would end below maxHeight;
 *  every column is as wide as its widest text needs. w and h become the menu window's size. */
std::vector<MenuItemBox> LayoutMenuItems(const IPopupMenu& menu, float scale, int maxHeight,
                                         const std::function<float(const char* text)>& textWidth, int& w, int& h);

struct MenuPosition
{
  int x = 0;
  int y = 0;
};

/** The columns a menu w pixels wide keeps within: those of the owner's window [keepLeft, keepRight) on the
 *  screen, or the whole screen when the menu is wider than that. */
struct MenuSpan
{
  int left = 0;
  int right = 0;
};
MenuSpan MenuSpanFor(int w, int screenW, int keepLeft, int keepRight);

/** A root menu opens with its top-left corner at the anchor; past the right edge of its span (the owner's window,
 *  see MenuSpanFor) it is shifted left, past the bottom it opens upwards from the anchor; it never starts above the
 *  screen or left of its span. */
MenuPosition PlaceRootMenu(int anchorX, int anchorY, int w, int h, int screenW, int screenH, int keepLeft = 0,
                           int keepRight = INT_MAX);
/** A submenu opens right of its parent, its first item level with the parent item; without room there in its span
 *  it opens to the left of the parent, and it is moved up to end above the screen's bottom. */
MenuPosition PlaceSubmenu(int parentLeft, int parentRight, int itemTop, int w, int h, int screenW, int screenH,
                          int keepLeft = 0, int keepRight = INT_MAX);

/** An item the highlight can rest on: enabled, not a separator or title (a choosable item or a submenu). */
bool IsSelectableMenuItem(const IPopupMenu::Item& item);
/** The next selectable item after from in direction dir (+1 down, -1 up), wrapping around; from -1 starts at the
 *  end opposite to dir. Returns -1 when the menu has none. */
int NextSelectableMenuItem(const IPopupMenu& menu, int from, int dir);

enum class EMenuKey
{
  Up,
  Down,
  Left,
  Right,
  Enter,
  Escape
};

class PopupMenuWindow
{
public:
  PopupMenuWindow(Display* display, float scale, const PopupMenuStyle& style);
  ~PopupMenuWindow();

  PopupMenuWindow(const PopupMenuWindow&) = delete;
  PopupMenuWindow& operator=(const PopupMenuWindow&) = delete;

  /** fontPath: the style's font file as a full path; without it (or when it cannot be read) the menus use a
   *  sans-serif font of the system. */
  void SetFontPath(const std::string& fontPath);

  /** Shows menu near the root-window point; time is the X server time of the event that asked for it. The menus
   *  keep within the root columns [keepLeft, keepRight) where they fit: those of the window that opens them. */
  void Open(IPopupMenu& menu, int rootX, int rootY, unsigned long time, int keepLeft = 0, int keepRight = INT_MAX);
  /** Takes an X event; returns whether it belonged to the menu. */
  bool HandleEvent(const _XEvent& event);
  /** A navigation key; returns whether it was used. */
  bool HandleKey(EMenuKey key);
  /** Ends the menu without a choice. */
  void Dismiss();

  /** True once chosen or dismissed; then GetChosenMenu is the (sub)menu holding the item, or null. */
  bool IsFinished() const { return mFinished; }
  IPopupMenu* GetChosenMenu() const { return mChosenMenu; }
  int GetChosenIndex() const { return mChosenIdx; }

  /** Open levels, the root first: their windows and rectangles on the root window (for tests and tools). */
  int NLevels() const { return static_cast<int>(mLevels.size()); }
  unsigned long GetLevelWindow(int level) const;
  IRECT GetLevelRect(int level) const;
  int GetHighlight(int level) const;

private:
  struct Level
  {
    IPopupMenu* menu = nullptr;
    unsigned long window = 0;
    void* gc = nullptr;
    cairo_surface_t* surface = nullptr; // the level's pixels, copied to its window
    int x = 0, y = 0, w = 0, h = 0;
    int highlight = -1;
    std::vector<MenuItemBox> boxes;
  };

  /** Root menus open at (x, y); a submenu (parentItem >= 0, of the deepest level) beside that item, top at y. */
  void OpenLevel(IPopupMenu& menu, int x, int y, int parentItem);
  void CloseLevelsFrom(int level);
  void OpenSubmenuOf(int level, int item, bool highlightFirst);
  void Draw(Level& level);
  void Finish(IPopupMenu* pMenu, int idx);
  void Grab(unsigned long time);
  /** The deepest level holding the root point, or -1. */
  int LevelAt(int rootX, int rootY) const;
  int ItemAt(const Level& level, int localX, int localY) const;
  float TextWidth(const char* text) const;
  void SelectFont(cairo_t* cr) const;
  bool OwnsWindow(unsigned long window) const;

  Display* mDisplay;
  void* mVisual = nullptr;
  int mDepth = 0;
  unsigned long mColormap = 0; // made here when the default visual does not fit, else 0
  float mScale;
  PopupMenuStyle mStyle;
  cairo_font_face_t* mFontFace = nullptr;
  std::vector<Level> mLevels;
  bool mGrabbed = false;
  bool mFinished = false;
  bool mPressSeen = false;
  unsigned long mOpenTime = 0;
  int mKeepLeft = 0, mKeepRight = INT_MAX;
  IPopupMenu* mChosenMenu = nullptr;
  int mChosenIdx = -1;
};

} // namespace igraphics
} // namespace iplug
