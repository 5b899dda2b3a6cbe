// The VST3 view and the X11 back end in this process, on a private Xvfb display: the view's
// contract with the host, attaching and removing, size negotiation with the frame, the run
// loop registrations, pointer hover and double-click timing, menus at removal, and the file
// dialog of the window back end. Exits with 77 (skipped) when Xvfb is not installed.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "EditorHost.h"
#include "IGraphicsLinux.h"
#include "ProbePlug.h"
#include "TempDir.h"
#include "VST3PlugView.h"
#include "XvfbDisplay.h"

// Last: Xlib's macros must not meet the test framework's names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#undef None
#undef Bool
#undef Status

using namespace iplug;
using namespace iplug::igraphics;
using namespace vst3;
namespace fs = std::filesystem;

namespace {

// A frame that records each resize request and what getSize said meanwhile.
class TestFrame final : public norvohost::HostObject<IPlugFrame> {
public:
  // One resizeView call: the size asked for, and the size the view still reported before onSize
  // told it anything new.
  struct Request {
    int w, h;
    int sizeDuringW, sizeDuringH;
  };

  // The view finds the run loop by asking the frame for it. With mOfferLoop off the request falls
  // through to the base class, which plays a host without a run loop.
  tresult queryInterface(const TUID iid, void** obj) override
  {
    if (obj && IRunLoop::iid.Matches(iid) && mOfferLoop)
    {
      // queryInterface hands its caller a reference, so one is added here. ExtraRefs later shows
      // whether the view gave it back.
      mLoop.addRef();
      *obj = static_cast<IRunLoop*>(&mLoop);
      return kResultOk;
    }
    return HostObject<IPlugFrame>::queryInterface(iid, obj);
  }
  // getSize is read before anything else, because onSize changes the answer. Accepting calls
  // onSize from inside the view's own request, so the new size is in place when Resize returns.
  // Refusing leaves onSize uncalled.
  tresult resizeView(IPlugView* view, ViewRect* r) override
  {
    ViewRect during;
    view->getSize(&during);
    mRequests.push_back({r->getWidth(), r->getHeight(), during.getWidth(), during.getHeight()});
    if (mRefuse)
      return kResultFalse;
    return view->onSize(r);
  }

  norvohost::RunLoop mLoop;
  std::vector<Request> mRequests;
  bool mRefuse = false;
  bool mOfferLoop = true;
};

// Each test gets its own plug-in, view and host windows, but nothing is attached and the frame is
// not set until the test calls Attach. X events reach the editor only while a test runs
// mFrame.mLoop or calls ProcessEvents itself.
class EditorView : public ::testing::Test {
protected:
  void SetUp() override
  {
    // This connection belongs to the test and is separate from the editor's. What the test sends
    // must be pushed to the server with XSync before the editor can notice it.
    mDisplay = XOpenDisplay(nullptr);
    ASSERT_NE(mDisplay, nullptr);
    const int screen = DefaultScreen(mDisplay);
    mTop = XCreateSimpleWindow(mDisplay, RootWindow(mDisplay, screen), 0, 0, 400, 300, 0, 0, 0);
    // Both windows sit at 0, 0 without a border, so root coordinates, window coordinates and, at
    // scale 1, layout coordinates are the same numbers. The pointer helpers and the menu checks
    // depend on that.
    mParent = XCreateSimpleWindow(mDisplay, mTop, 0, 0, 400, 300, 0, 0, 0);
    XMapWindow(mDisplay, mParent);
    XMapWindow(mDisplay, mTop);
    // The editor looks the parent up over another connection, so the windows must exist in the
    // server before a view attaches.
    XSync(mDisplay, False);
    mPlug = new ProbePlug(InstanceInfo{});
    // Not inside a bundle here: the fonts come from the build's resource folder.
    auto make = mPlug->mMakeGraphicsFunc;
    // The old function is captured by value because this assignment replaces the member it came
    // from.
    mPlug->mMakeGraphicsFunc = [make]() {
      IGraphics* g = make();
      g->SetResourcePath(NORVO_RESOURCES_DIR);
      return g;
    };
    mView = mPlug->createView(ViewType::kEditor);
    ASSERT_NE(mView, nullptr);
  }
  // The order matters: the view goes before its plug-in, and both go before the window and the
  // connection. Tests that release the view or destroy the top window themselves set the member to
  // null or 0, so nothing is freed twice.
  void TearDown() override
  {
    if (mView)
      mView->release();
    if (mPlug)
      mPlug->release();
    // Destroying the top window destroys mParent and whatever is still inside it.
    if (mTop)
      XDestroyWindow(mDisplay, mTop);
    XCloseDisplay(mDisplay);
  }

  // The frame is set first, so the view can already reach the run loop and ask for a size while it
  // attaches. A failed ASSERT leaves only this helper, not the calling test.
  void Attach()
  {
    ASSERT_EQ(mView->setFrame(&mFrame), kResultOk);
    ASSERT_EQ(mView->attached(reinterpret_cast<void*>(mParent), kPlatformTypeX11EmbedWindowID), kResultOk);
    ASSERT_NE(Graphics(), nullptr);
  }
  // Gives null when no editor is open, since a dynamic_cast of null is null.
  IGraphicsLinux* Graphics() const { return dynamic_cast<IGraphicsLinux*>(mPlug->GetUI()); }
  ViewRect Size() const
  {
    ViewRect r;
    mView->getSize(&r);
    return r;
  }
  // Children of the host's window.
  std::vector<Window> Children() const
  {
    // The null and zero starting values make the result an empty vector when there are no
    // children. Otherwise Xlib allocates the list, and it has to be freed after the copy.
    Window root = 0, parent = 0, *kids = nullptr;
    unsigned n = 0;
    XQueryTree(mDisplay, mParent, &root, &parent, &kids, &n);
    std::vector<Window> out(kids, kids + n);
    if (kids)
      XFree(kids);
    return out;
  }
  // The geometry as the X server has it, not as the editor believes it to be.
  XWindowAttributes EditorWindow() const
  {
    XWindowAttributes a{};
    XGetWindowAttributes(mDisplay, Graphics()->GetWindow(), &a);
    return a;
  }
  // Pointer to a point of the host window; then the editor handles what arrived.
  void MoveTo(int x, int y)
  {
    // XTest takes root coordinates, and -1 means the screen the pointer is on. The XSync makes the
    // server deal with the motion before the loop looks for events.
    XTestFakeMotionEvent(mDisplay, -1, x, y, CurrentTime);
    XSync(mDisplay, False);
    mFrame.mLoop.RunFor(60);
  }
  // Only half a click: one call presses or releases button 1. A press and release pair runs the
  // loop for about 80 ms, which the double-click tests count on.
  void Click(bool down)
  {
    XTestFakeButtonEvent(mDisplay, 1, down ? True : False, CurrentTime);
    XSync(mDisplay, False);
    mFrame.mLoop.RunFor(40);
  }

  Display* mDisplay = nullptr;
  // mTop is 0 once a test has destroyed it. mParent has no cleanup of its own, so a test that
  // points it at another top-level window must destroy that window.
  Window mTop = 0, mParent = 0;
  ProbePlug* mPlug = nullptr;
  IPlugView* mView = nullptr;
  // As a member it outlives TearDown, so the view can still unregister from the loop and drop its
  // references while it is released.
  TestFrame mFrame;
};

} // namespace

TEST_F(EditorView, AnswersTheHostBeforeAttaching)
{
  EXPECT_EQ(mPlug->createView("other"), nullptr);
  auto layout = mPlug->mLayoutFunc;
  // Taken away only for one createView call. The view made in SetUp exists already and is used
  // again below.
  mPlug->mLayoutFunc = nullptr;
  EXPECT_EQ(mPlug->createView(ViewType::kEditor), nullptr) << "no layout, no editor";
  mPlug->mLayoutFunc = layout;
  EXPECT_EQ(mView->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultTrue);
  EXPECT_EQ(mView->isPlatformTypeSupported("HWND"), kResultFalse);
  EXPECT_EQ(mView->isPlatformTypeSupported(nullptr), kResultFalse);
  EXPECT_EQ(mView->canResize(), kResultFalse);
  EXPECT_EQ(Size().getWidth(), 400);
  EXPECT_EQ(Size().getHeight(), 300);
  EXPECT_EQ(mView->removed(), kResultFalse) << "nothing attached";
  EXPECT_EQ(mView->getSize(nullptr), kInvalidArgument);
  EXPECT_EQ(mView->onKeyDown(0, 14, 0), kResultFalse);

  void* obj = nullptr;
  ASSERT_EQ(mView->queryInterface(IPlugViewContentScaleSupport::iid.Data(), &obj), kResultOk);
  auto* scale = static_cast<IPlugViewContentScaleSupport*>(obj);
  // NaN is in the list because it compares false with everything, so a plain test for values of
  // zero or less would let it through.
  for (float bad : {0.f, -1.f, std::nanf(""), 1e9f})
    EXPECT_EQ(scale->setContentScaleFactor(bad), kInvalidArgument) << bad;
  EXPECT_EQ(scale->setContentScaleFactor(1.5f), kResultTrue);
  // 400 x 1.5 = 600 and 300 x 1.5 = 450. The refused factors before it left no trace.
  EXPECT_EQ(Size().getWidth(), 600) << "the host's scale is known before attaching";
  EXPECT_EQ(Size().getHeight(), 450);
  scale->release();
}

TEST_F(EditorView, AttachBuildsTheEditorInAChildWindowAndRemoveTearsItDown)
{
  Attach();
  EXPECT_EQ(mPlug->mOpens, 1);
  EXPECT_GE(Graphics()->NControls(), 4);
  // An ASSERT, because the next line indexes the list.
  ASSERT_EQ(Children().size(), 1u);
  EXPECT_EQ(Children()[0], Graphics()->GetWindow());
  EXPECT_EQ(EditorWindow().width, 400);
  EXPECT_EQ(EditorWindow().height, 300);
  EXPECT_EQ(mFrame.mLoop.HandlerCount(), 1u) << "the X connection";
  EXPECT_EQ(mFrame.mLoop.TimerCount(), 2u) << "frames and idle";
  EXPECT_TRUE(mFrame.mRequests.empty()) << "the editor has the size the host asked about";
  // A second attach is refused and leaves the first editor running, as the steps below still find
  // it.
  EXPECT_EQ(mView->attached(reinterpret_cast<void*>(mParent), kPlatformTypeX11EmbedWindowID), kResultFalse);
  mFrame.mLoop.RunFor(100);

  // The frame is withdrawn while the editor is still open. The registrations must go at once,
  // since the view has no way to the loop afterwards, and removed must still succeed.
  mView->setFrame(nullptr);
  EXPECT_EQ(mFrame.mLoop.HandlerCount(), 0u);
  EXPECT_EQ(mFrame.mLoop.TimerCount(), 0u);
  EXPECT_EQ(mView->removed(), kResultOk);
  EXPECT_EQ(mPlug->GetUI(), nullptr);
  EXPECT_EQ(mPlug->mCloses, 1);
  EXPECT_TRUE(mPlug->mUIAtClose) << "OnUIClose runs while the editor still exists";
  XSync(mDisplay, False);
  EXPECT_TRUE(Children().empty());
  EXPECT_EQ(mView->removed(), kResultFalse);

  // Attached again, the editor is built anew.
  Attach();
  EXPECT_EQ(mPlug->mOpens, 2);
  // No call to removed comes first. The pointer is cleared so that TearDown does not release the
  // view again.
  mView->release();
  mView = nullptr;
  EXPECT_EQ(mPlug->GetUI(), nullptr) << "a view released while attached removes its editor";
  // Every reference the view took on the frame and on the loop over both attachments has been
  // returned.
  EXPECT_EQ(mFrame.ExtraRefs(), 0);
  EXPECT_EQ(mFrame.mLoop.ExtraRefs(), 0);
}

// Each refusal must leave the view reusable, which the Attach at the end proves on the same
// object.
TEST_F(EditorView, RefusedAttachmentsLeaveNothingOpen)
{
  EXPECT_EQ(mView->attached(nullptr, kPlatformTypeX11EmbedWindowID), kInvalidArgument);
  EXPECT_EQ(mView->attached(reinterpret_cast<void*>(mParent), "HWND"), kInvalidArgument);
  mView->setFrame(&mFrame);
  // Xlib's default handler ends the process on a bad window error, so reaching the comparison at
  // all shows that the error was caught.
  EXPECT_EQ(mView->attached(reinterpret_cast<void*>(0x7FFFFFF), kPlatformTypeX11EmbedWindowID), kResultFalse)
    << "a window that does not exist";
  EXPECT_EQ(mPlug->GetUI(), nullptr);
  EXPECT_EQ(mPlug->mOpens, 0);
  EXPECT_EQ(mFrame.mLoop.TimerCount(), 0u);
  Attach();
}

TEST_F(EditorView, TheEditorResizesItselfThroughTheFrame)
{
  Attach();
  // Width and height are in layout units and the scale multiplies them: 400 x 1.5 = 600 and 300 x
  // 1.5 = 450 pixels.
  Graphics()->Resize(400, 300, 1.5f);
  ASSERT_EQ(mFrame.mRequests.size(), 1u);
  EXPECT_EQ(mFrame.mRequests[0].w, 600);
  EXPECT_EQ(mFrame.mRequests[0].h, 450);
  EXPECT_EQ(mFrame.mRequests[0].sizeDuringW, 400) << "getSize keeps the old size while the host decides";
  EXPECT_EQ(Size().getWidth(), 600);
  EXPECT_EQ(Size().getHeight(), 450);
  XSync(mDisplay, False);
  EXPECT_EQ(EditorWindow().width, 600);
  EXPECT_EQ(EditorWindow().height, 450);

  Graphics()->Resize(400, 300, 1.5f);
  EXPECT_EQ(mFrame.mRequests.size(), 1u) << "the same size asks nothing";

  // The wish is 990 by 980. The editor's size is fixed, so it is cut to 600 by 450 with the left
  // edge left at 10.
  ViewRect wish{10, 20, 1000, 1000};
  EXPECT_EQ(mView->checkSizeConstraint(&wish), kResultTrue);
  EXPECT_EQ(wish.left, 10);
  EXPECT_EQ(wish.getWidth(), 600);
  EXPECT_EQ(wish.getHeight(), 450);

  // A host that refuses still gets an editor of the editor's size.
  mFrame.mRefuse = true;
  // The frame returns before onSize here, so the 800 by 480 window (400 x 2 and 240 x 2) comes
  // from the editor alone.
  Graphics()->Resize(400, 240, 2.f);
  XSync(mDisplay, False);
  EXPECT_EQ(EditorWindow().width, 800);
  EXPECT_EQ(EditorWindow().height, 480);

  // The host's content scale multiplies the user's scale once.
  mFrame.mRefuse = false;
  void* obj = nullptr;
  ASSERT_EQ(mView->queryInterface(IPlugViewContentScaleSupport::iid.Data(), &obj), kResultOk);
  // The user's scale is still 2 from the refused resize, so the total is 2 x 1.5 = 3, giving 400 x
  // 3 = 1200 by 240 x 3 = 720. Applying the host's factor twice would give 4.5.
  static_cast<IPlugViewContentScaleSupport*>(obj)->setContentScaleFactor(1.5f);
  static_cast<IPlugViewContentScaleSupport*>(obj)->release();
  EXPECT_FLOAT_EQ(Graphics()->GetDrawScale(), 2.f);
  EXPECT_FLOAT_EQ(Graphics()->GetTotalScale(), 3.f);
  // The last entry is read because the earlier resizes are still in the list.
  EXPECT_EQ(mFrame.mRequests.back().w, 1200);
  EXPECT_EQ(mFrame.mRequests.back().h, 720);
  EXPECT_EQ(Size().getWidth(), 1200);
}

TEST_F(EditorView, ANewViewStartsAtTheLastSizeAndAsksWhenTheEditorDiffers)
{
  Attach();
  Graphics()->Resize(400, 300, 1.5f);
  // Frame first, then removed, then release: the same order of shutdown a host may use.
  mView->setFrame(nullptr);
  mView->removed();
  mView->release();

  mView = mPlug->createView(ViewType::kEditor);
  ASSERT_NE(mView, nullptr);
  EXPECT_EQ(Size().getWidth(), 600) << "the host's window is made the size the editor had";
  // The frame is shared by both views, so the first one's request is dropped to make index 0 the
  // new view's.
  mFrame.mRequests.clear();
  Attach(); // this editor starts at 100 %
  ASSERT_EQ(mFrame.mRequests.size(), 1u);
  EXPECT_EQ(mFrame.mRequests[0].w, 400);
  EXPECT_EQ(mFrame.mRequests[0].sizeDuringW, 600);
  EXPECT_EQ(Size().getWidth(), 400);
}

TEST_F(EditorView, WithoutARunLoopTheEditorStillOpensAndCloses)
{
  // Set before Attach, because that is where the view meets the frame and looks for a loop.
  mFrame.mOfferLoop = false;
  Attach();
  EXPECT_EQ(mFrame.mLoop.TimerCount(), 0u);
  // No timer or handler drives the editor now, so these calls do by hand what the loop would have
  // triggered.
  Graphics()->ProcessEvents();
  Graphics()->OnFrame();
  EXPECT_EQ(mView->removed(), kResultOk);

  // No frame at all.
  mView->setFrame(nullptr);
  // Attached directly, because the helper would set the frame again.
  ASSERT_EQ(mView->attached(reinterpret_cast<void*>(mParent), kPlatformTypeX11EmbedWindowID), kResultOk);
  // With nobody to ask, the view takes the new size by itself: 400 x 1.25 = 500.
  Graphics()->Resize(400, 300, 1.25f);
  XSync(mDisplay, False);
  EXPECT_EQ(EditorWindow().width, 500);
  EXPECT_EQ(Size().getWidth(), 500);
}

TEST_F(EditorView, HoverFollowsThePointerAndDoubleClicksNeedTheServersTiming)
{
  Attach();
  IControl* knob = Graphics()->GetControlWithTag(ProbePlug::kKnobTag);
  ASSERT_NE(knob, nullptr);
  // The rectangle holds left, top, right and bottom, so 0 and 2 give the middle in x, 1 and 3 the
  // middle in y.
  const int kx = int((ProbePlug::kKnob[0] + ProbePlug::kKnob[2]) / 2);
  const int ky = int((ProbePlug::kKnob[1] + ProbePlug::kKnob[3]) / 2);

  MoveTo(kx, ky);
  EXPECT_TRUE(knob->GetMouseIsOver());
  // Still inside the 400 by 300 window but off the knob, so this hover ends by motion and not by
  // leaving.
  MoveTo(5, 290);
  EXPECT_FALSE(knob->GetMouseIsOver());
  MoveTo(kx, ky);
  MoveTo(800, 650); // out of the window
  EXPECT_FALSE(knob->GetMouseIsOver()) << "leaving the window ends the hover";

  // Drag the knob up, then two clicks far apart in time: no double click, no reset.
  MoveTo(kx, ky);
  Click(true);
  // Five steps of 8 pixels, 40 in all, lift the level from its default of 0.5 to above 0.55.
  for (int i = 1; i <= 5; ++i)
    MoveTo(kx, ky - 8 * i);
  Click(false);
  const double moved = mPlug->GetParam(ProbePlug::kLevel)->GetNormalized();
  ASSERT_GT(moved, 0.55);
  MoveTo(kx, ky);
  Click(true);
  Click(false);
  // Waits past the double-click limit with 150 ms to spare, so the click before and the click
  // after cannot pair.
  mFrame.mLoop.RunFor(int(IGraphicsLinux::kDoubleClickMs) + 150);
  Click(true);
  Click(false);
  EXPECT_DOUBLE_EQ(mPlug->GetParam(ProbePlug::kLevel)->GetNormalized(), moved);
  // Close together they are one: the knob's default comes back.
  Click(true);
  Click(false);
  // The second of the spaced clicks and this one are the pair: same spot, about 80 ms from press
  // to press.
  EXPECT_DOUBLE_EQ(mPlug->GetParam(ProbePlug::kLevel)->GetNormalized(), 0.5);
}

TEST_F(EditorView, APressThatBecameADragArmsNoDoubleClick)
{
  Attach();
  const int kx = int((ProbePlug::kKnob[0] + ProbePlug::kKnob[2]) / 2);
  const int ky = int((ProbePlug::kKnob[1] + ProbePlug::kKnob[3]) / 2);
  // Ten milliseconds a step instead of the 40 and 60 of Click and MoveTo, so that a whole drag
  // fits within the double-click time. A drag by quickDrag is seven steps, about 70 ms.
  auto step = [&] {
    XSync(mDisplay, False);
    mFrame.mLoop.RunFor(10);
  };
  // Press on the knob's centre, drag up by dy (0: a click) and release, quickly.
  auto quickDrag = [&](int dy) {
    XTestFakeMotionEvent(mDisplay, -1, kx, ky, CurrentTime);
    step();
    XTestFakeButtonEvent(mDisplay, 1, True, CurrentTime);
    step();
    // With dy at 0 the loop is skipped and no motion is sent between press and release. With 30
    // the offsets are 7, 15, 22 and 30, the last one landing exactly on dy.
    for (int i = 1; i <= 4 && dy; ++i)
    {
      XTestFakeMotionEvent(mDisplay, -1, kx, ky - dy * i / 4, CurrentTime);
      step();
    }
    XTestFakeButtonEvent(mDisplay, 1, False, CurrentTime);
    step();
  };
  auto level = [&] { return mPlug->GetParam(ProbePlug::kLevel)->GetNormalized(); };
  const double start = level();

  // Two drags from the same spot within the double-click time add up.
  quickDrag(30);
  const double once = level() - start;
  ASSERT_GT(once, 0.05);
  quickDrag(30);
  // Had the second press counted as a double click, the knob would have jumped back to its default
  // and the two distances would not add up.
  EXPECT_NEAR(level() - start, 2 * once, 1e-6);
  // A drag that came back to where it started is a drag too.
  mFrame.mLoop.RunFor(int(IGraphicsLinux::kDoubleClickMs) + 150);
  XTestFakeButtonEvent(mDisplay, 1, True, CurrentTime);
  step();
  XTestFakeMotionEvent(mDisplay, -1, kx, ky - 20, CurrentTime);
  step();
  XTestFakeMotionEvent(mDisplay, -1, kx, ky, CurrentTime);
  step();
  XTestFakeButtonEvent(mDisplay, 1, False, CurrentTime);
  step();
  // Read after the drag, so the comparison does not depend on where the drag left the knob.
  const double back = level();
  quickDrag(0);
  EXPECT_DOUBLE_EQ(level(), back) << "a click right after a drag is a single click";
  // A click and a quick second click still make a double click.
  quickDrag(0);
  // The single click just before armed the double click, and this one completes it and resets the
  // knob.
  EXPECT_DOUBLE_EQ(level(), 0.5);
}

TEST_F(EditorView, FramesRedrawOnlyWhatIsDirtyAndExposuresAreRepaired)
{
  Attach();
  // Lets the first frames reach the window before any pixel is read from it.
  mFrame.mLoop.RunFor(100);
  const Window win = Graphics()->GetWindow();
  // Reads one pixel back from the server, so it sees what is really on the window. Each image is
  // allocated by Xlib and must be destroyed.
  auto pixel = [&](int x, int y) {
    XImage* img = XGetImage(mDisplay, win, x, y, 1, 1, AllPlanes, ZPixmap);
    const unsigned long p = img ? XGetPixel(img, 0, 0) : 0;
    if (img)
      XDestroyImage(img);
    return p;
  };
  // Samples every third pixel in both directions, enough to notice a turned knob without fetching
  // each point.
  auto knobPixels = [&] {
    std::vector<unsigned long> px;
    for (int y = int(ProbePlug::kKnob[1]); y < int(ProbePlug::kKnob[3]); y += 3)
      for (int x = int(ProbePlug::kKnob[0]); x < int(ProbePlug::kKnob[2]); x += 3)
        px.push_back(pixel(x, y));
    return px;
  };
  // Taken before the mark is painted. The point lies inside the mark's square, which covers 350 to
  // 359 across and 250 to 259 down.
  const unsigned long background = pixel(355, 255);

  // A mark painted on the window behind the editor's back, away from the knob.
  GC gc = XCreateGC(mDisplay, win, 0, nullptr);
  XSetForeground(mDisplay, gc, 0xFF00FF);
  XFillRectangle(mDisplay, win, gc, 350, 250, 10, 10);
  XSync(mDisplay, False);
  ASSERT_EQ(pixel(355, 255), 0xFF00FFul);

  const auto before = knobPixels();
  // 0.95 is far from the default of 0.5, so the picture has to change.
  Graphics()->GetControlWithTag(ProbePlug::kKnobTag)->SetValueFromDelegate(0.95);
  mFrame.mLoop.RunFor(100);
  EXPECT_NE(knobPixels(), before) << "the knob was redrawn";
  EXPECT_EQ(pixel(355, 255), 0xFF00FFul) << "nothing else was";

  // An exposure is repaired from the editor's own copy.
  XClearArea(mDisplay, win, 340, 240, 30, 30, True);
  XSync(mDisplay, False);
  mFrame.mLoop.RunFor(100);
  // The cleared area, 340 to 369 by 240 to 269, covers the whole mark, and its last argument True
  // makes the server send the exposure that the editor answers.
  EXPECT_EQ(pixel(355, 255), background);
  XFreeGC(mDisplay, gc);
}

TEST_F(EditorView, ALongMenuFitsOnTheScreenInColumnsAndTheLastItemCanBeChosen)
{
  Attach();
  IPopupMenu bank;
  for (int i = 0; i < 60; i++)
    bank.AddItem(("Voice " + std::to_string(i)).c_str(), i);
  int chosen = -1;
  // The lambda refers to a local, so the menu has to be closed before the test returns. The Enter
  // key below does that.
  bank.SetFunction([&](IPopupMenu* pMenu) { chosen = pMenu->GetChosenItemIdx(); });
  Graphics()->Resize(400, 300, 1.5f); // 20 rows of 33 pixels fit the 700-pixel screen
  IControl* knob = Graphics()->GetControlWithTag(ProbePlug::kKnobTag);
  // Left equals right and top equals bottom, so the menu is anchored at a single point, 20, 200.
  Graphics()->CreatePopupMenu(*knob, bank, IRECT(20.f, 200.f, 20.f, 200.f));
  const PopupMenuWindow* menu = Graphics()->GetMenuWindow();
  ASSERT_NE(menu, nullptr);
  const IRECT r = menu->GetLevelRect(0);
  EXPECT_GE(r.L, 0.f);
  EXPECT_GE(r.T, 0.f);
  EXPECT_LE(r.R, float(editortest::kScreenW));
  EXPECT_LE(r.B, float(editortest::kScreenH));
  // 60 items at 20 rows a column make three columns, each of the minimum width times the scale of
  // 1.5.
  EXPECT_EQ(r.W(), 3.f * 1.5f * PopupMenuMetrics::kMinWidth) << "three columns";

  EXPECT_EQ(mView->onKeyDown(0, 12 /* up */, 0), kResultTrue);
  EXPECT_EQ(Graphics()->GetMenuWindow()->GetHighlight(0), 59) << "up from nothing is the last item";
  EXPECT_EQ(mView->onKeyDown(0, 19 /* enter */, 0), kResultTrue);
  EXPECT_EQ(chosen, 59);
  EXPECT_EQ(Graphics()->GetMenuWindow(), nullptr);
}

TEST_F(EditorView, AHostWindowDestroyedBeforeRemovalEndsNothing)
{
  Attach();
  mFrame.mLoop.RunFor(50);
  // The host's windows go first (the editor's with them); the editor keeps drawing and resizing meanwhile.
  XDestroyWindow(mDisplay, mTop);
  // The server has already destroyed it together with its children, so TearDown must leave it
  // alone.
  mTop = 0;
  XSync(mDisplay, False);
  // From here the editor draws into a window that no longer exists. Left to Xlib's default
  // handler, the resulting errors would end the process.
  Graphics()->GetControlWithTag(ProbePlug::kKnobTag)->SetValueFromDelegate(0.9);
  mFrame.mLoop.RunFor(100);
  Graphics()->Resize(400, 300, 1.5f);
  mFrame.mLoop.RunFor(50);
  EXPECT_EQ(mView->removed(), kResultOk);
  EXPECT_EQ(mPlug->mCloses, 1);

  // Errors of other connections still reach the handler that was there before.
  static int othersErrors = 0;
  // The counter is static because an X error handler is a plain function pointer, and only a
  // lambda without captures converts to one.
  const XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return ++othersErrors, 0; });
  Window parent = XCreateSimpleWindow(mDisplay, DefaultRootWindow(mDisplay), 0, 0, 100, 100, 0, 0, 0);
  XSync(mDisplay, False);
  mParent = parent;
  // Attached after the counting handler is installed, so the editor finds that handler as the
  // previous one.
  Attach();
  XDestroyWindow(mDisplay, 0x7FFFFFF); // an error on the test's own connection
  XSync(mDisplay, False);
  // Exactly one: the attached editor neither swallows the error nor adds its own to the count.
  EXPECT_EQ(othersErrors, 1);
  EXPECT_EQ(mView->removed(), kResultOk);
  XSetErrorHandler(previous);
  XDestroyWindow(mDisplay, parent);
}

TEST_F(EditorView, KeysOverTheEditorStillReachTheHostsWindow)
{
  Attach();
  // X passes a key event up from the window under the pointer to the first ancestor that selected
  // it. If the editor selected keys, the event would stop there.
  XSelectInput(mDisplay, mParent, KeyPressMask);
  XSync(mDisplay, False);
  MoveTo(200, 150); // the pointer gives the focus under Xvfb's default focus
  const KeyCode space = XKeysymToKeycode(mDisplay, XStringToKeysym("space"));
  XTestFakeKeyEvent(mDisplay, space, True, CurrentTime);
  XTestFakeKeyEvent(mDisplay, space, False, CurrentTime);
  XSync(mDisplay, False);
  mFrame.mLoop.RunFor(50);
  XEvent e;
  EXPECT_TRUE(XCheckTypedWindowEvent(mDisplay, mParent, KeyPress, &e)) << "the editor took the host's key";
}

TEST_F(EditorView, TheWheelTurnsAKnobAndTheRightButtonOpensAValueMenu)
{
  Attach();
  const int kx = int((ProbePlug::kKnob[0] + ProbePlug::kKnob[2]) / 2);
  const int ky = int((ProbePlug::kKnob[1] + ProbePlug::kKnob[3]) / 2);
  MoveTo(kx, ky);
  // X reports a wheel notch as a press and release of button 4 or 5. All notches are queued before
  // the loop runs, so the editor must count each one of a batch.
  auto wheel = [&](unsigned button, int times) {
    for (int i = 0; i < times; ++i)
    {
      XTestFakeButtonEvent(mDisplay, button, True, CurrentTime);
      XTestFakeButtonEvent(mDisplay, button, False, CurrentTime);
    }
    XSync(mDisplay, False);
    mFrame.mLoop.RunFor(60);
  };
  const IParam& level = *mPlug->GetParam(ProbePlug::kLevel);
  wheel(4, 3); // up
  // Each notch is 0.01: 0.5 + 3 x 0.01 = 0.53, and one notch down gives 0.52.
  EXPECT_NEAR(level.GetNormalized(), 0.53, 1e-9);
  wheel(5, 1); // down
  EXPECT_NEAR(level.GetNormalized(), 0.52, 1e-9);
  EXPECT_EQ(Graphics()->GetCapturedControl(), nullptr) << "a wheel is not a press";

  MoveTo(int(ProbePlug::kCaption[0]) + 20, int(ProbePlug::kCaption[1]) + 10);
  XTestFakeButtonEvent(mDisplay, 3, True, CurrentTime);
  XTestFakeButtonEvent(mDisplay, 3, False, CurrentTime);
  XSync(mDisplay, False);
  mFrame.mLoop.RunFor(60);
  ASSERT_NE(Graphics()->GetMenuWindow(), nullptr);
  // Index 3 is the caption's bottom edge, which is also the screen position here as the scale is 1
  // and the window is at the origin.
  EXPECT_EQ(Graphics()->GetMenuWindow()->GetLevelRect(0).T, ProbePlug::kCaption[3]) << "below the caption";
}

TEST_F(EditorView, ADragKeepsTheKnobWhenThePointerLeavesTheWindow)
{
  Attach();
  const int kx = int((ProbePlug::kKnob[0] + ProbePlug::kKnob[2]) / 2);
  const int ky = int((ProbePlug::kKnob[1] + ProbePlug::kKnob[3]) / 2);
  MoveTo(kx, ky);
  Click(true);
  for (int y = ky + 40; y <= 420; y += 40)
    MoveTo(kx, y); // the window ends at 300
  // A press grabs the pointer for the window until the release, so motion below the bottom edge
  // still arrives and the knob stays captured.
  EXPECT_NE(Graphics()->GetCapturedControl(), nullptr);
  Click(false);
  EXPECT_EQ(Graphics()->GetCapturedControl(), nullptr);
  EXPECT_LT(mPlug->GetParam(ProbePlug::kLevel)->GetNormalized(), 0.2);
}

TEST_F(EditorView, ADragEndsWhenAnotherGrabTakesThePointer)
{
  Attach();
  const int kx = int((ProbePlug::kKnob[0] + ProbePlug::kKnob[2]) / 2);
  const int ky = int((ProbePlug::kKnob[1] + ProbePlug::kKnob[3]) / 2);
  MoveTo(kx, ky);
  Click(true);
  MoveTo(kx, ky - 20);
  ASSERT_NE(Graphics()->GetCapturedControl(), nullptr);
  const double during = mPlug->GetParam(ProbePlug::kLevel)->GetNormalized();

  // A grab on the editor's own connection replaces the press's implicit grab; the window is told it left.
  Display* editorDisplay = Graphics()->GetDisplay();
  // It has to be the editor's connection: while the press's grab is active, the server refuses a
  // grab from another client with AlreadyGrabbed.
  ASSERT_EQ(XGrabPointer(editorDisplay, DefaultRootWindow(editorDisplay), False, ButtonReleaseMask, GrabModeAsync,
                         GrabModeAsync, 0, 0, CurrentTime),
            GrabSuccess);
  XSync(editorDisplay, False);
  mFrame.mLoop.RunFor(60);
  EXPECT_EQ(Graphics()->GetCapturedControl(), nullptr);
  XUngrabPointer(editorDisplay, CurrentTime);
  XSync(editorDisplay, False);
  MoveTo(kx, ky - 60); // the button is still down, but the drag is over
  Click(false);
  // The 40 further pixels moved with the button down changed nothing after the capture was lost.
  EXPECT_DOUBLE_EQ(mPlug->GetParam(ProbePlug::kLevel)->GetNormalized(), during);

  // An unmapped window loses the pointer too (pressed apart from the last press: no double click).
  MoveTo(kx + 20, ky);
  Click(true);
  MoveTo(kx + 20, ky - 20);
  ASSERT_NE(Graphics()->GetCapturedControl(), nullptr);
  // The server ends a pointer grab when its window is no longer viewable, so the release will not
  // reach the editor.
  XUnmapWindow(mDisplay, Graphics()->GetWindow());
  XSync(mDisplay, False);
  mFrame.mLoop.RunFor(60);
  EXPECT_EQ(Graphics()->GetCapturedControl(), nullptr);
  // Brings the server's button 1 up again, because its state outlives this test's windows.
  Click(false);
}

TEST_F(EditorView, AMenuOpenAtRemovalIsDismissedWithoutAChoice)
{
  Attach();
  const int bx = int((ProbePlug::kMenuButton[0] + ProbePlug::kMenuButton[2]) / 2);
  const int by = int((ProbePlug::kMenuButton[1] + ProbePlug::kMenuButton[3]) / 2);
  MoveTo(bx, by);
  Click(true);
  Click(false);
  ASSERT_NE(Graphics()->GetMenuWindow(), nullptr);
  // Only the top level is open, as no submenu has been entered.
  EXPECT_EQ(Graphics()->GetMenuWindow()->NLevels(), 1);
  // Keys forwarded by the host reach the menu.
  EXPECT_EQ(mView->onKeyDown(0, 14 /* down */, 0), kResultTrue);
  EXPECT_EQ(Graphics()->GetMenuWindow()->GetHighlight(0), 0);
  // The refusal tells the host that it may use the key itself.
  EXPECT_EQ(mView->onKeyDown('a', 0, 0), kResultFalse) << "other keys are not the menu's";

  // Removal closes the menu on its own path: the choice counter stays at 0 and the close callback
  // still runs once.
  EXPECT_EQ(mView->removed(), kResultOk);
  EXPECT_EQ(mPlug->mMenuChoices, 0);
  EXPECT_EQ(mPlug->mCloses, 1);
}

TEST_F(EditorView, TheFileDialogAsksWithTheRequestAndReturnsTheAnswer)
{
  Attach();
  FileDialogRequest seen;
  Graphics()->SetFileDialogFunc([&](const FileDialogRequest& r) {
    seen = r;
    return std::string("/chosen/Pad.preset");
  });
  WDL_String name("Pad"), folder("/presets");
  // The name goes in as the proposal and comes out as the chosen path. The leading dot of the
  // extension is removed before the dialog sees it.
  EXPECT_TRUE(Graphics()->PromptForFile(name, folder, EFileAction::Save, ".preset"));
  EXPECT_EQ(seen.action, EFileAction::Save);
  EXPECT_EQ(seen.ext, "preset");
  EXPECT_EQ(seen.folder, "/presets");
  EXPECT_EQ(seen.proposedName, "Pad");
  EXPECT_STREQ(name.Get(), "/chosen/Pad.preset");

  // Through a real program on PATH; the editor keeps drawing while it waits.
  Graphics()->SetFileDialogFunc(nullptr);
  TempDir tools;
  const fs::path dir = tools.Path();
  // The link's name is what counts: the search for zenity on PATH finds the fake tool under it.
  fs::create_symlink(NORVO_FAKE_TOOL, dir / "zenity");
  // Copied into a string, since the pointer from getenv may not survive the setenv below.
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  // PATH holds this folder alone, so a zenity or kdialog installed on the machine cannot open a
  // real dialog.
  setenv("PATH", dir.c_str(), 1);
  // The child process inherits this variable. The newline at its end must not appear in the
  // returned name.
  setenv("FAKE_TOOL_OUT", "/banks/dx.syx\n", 1);
  WDL_String openName(""), openFolder("/banks");
  EXPECT_TRUE(Graphics()->PromptForFile(openName, openFolder, EFileAction::Open, "syx"));
  EXPECT_STREQ(openName.Get(), "/banks/dx.syx");

  // Neither zenity nor kdialog on PATH: no dialog, which is not a cancel.
  fs::remove(dir / "zenity");
  WDL_String noName("Pad"), noFolder("/presets");
  // The result is kept and the environment restored first, so the checks run with the usual PATH.
  const bool shown = Graphics()->PromptForFile(noName, noFolder, EFileAction::Save, "preset");
  setenv("PATH", oldPath.c_str(), 1);
  unsetenv("FAKE_TOOL_OUT");
  EXPECT_FALSE(shown);
  // The proposal "Pad" does not remain, so a caller cannot take it for an answer.
  EXPECT_STREQ(noName.Get(), "");
}

int main(int argc, char** argv) { return editortest::RunWithXvfb(argc, argv); }
