#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "IMidiMsg.h"
#include "IParam.h"
#include "IPlugConstants.h"

namespace iplug
{

namespace igraphics
{
class IGraphics;
}

// What the delegate needs from an open editor: the editor layer implements it and registers
// itself with IEditorDelegate::AttachEditor while its window is open. Main thread only.
class IEditorView
{
public:
  virtual ~IEditorView() = default;
  /** Moves every control bound to paramIdx to normalizedValue, without reporting a change back. */
  virtual void SendParameterValueToUI(int paramIdx, double normalizedValue) = 0;
  /** Shows msg on the controls that display MIDI (keyboard, wheels). */
  virtual void SendMidiToUI(const IMidiMsg& msg) = 0;
};

// The side of a plug-in that an editor talks to: the parameters, edits coming from the editor,
// values going to the editor, and the two editor function objects. Owns the parameter objects.
// Everything here runs on the main thread unless a comment says otherwise. The main thread is the
// UI thread: the thread that made the delegate, and from the first AttachEditor on the thread that
// attached an editor (a host may make plug-ins elsewhere, but opens their editors on its UI thread).
class IEditorDelegate
{
public:
  /** Makes the editor's graphics context (called by the editor layer when a window opens). */
  using MakeGraphicsFunc = std::function<igraphics::IGraphics*()>;
  /** Lays out the controls of a freshly made graphics context. */
  using LayoutGraphicsFunc = std::function<void(igraphics::IGraphics*)>;

  /** Makes nParams undefined parameters (define them with IParam::Init*). */
  explicit IEditorDelegate(int nParams);
  IEditorDelegate(const IEditorDelegate&) = delete;
  IEditorDelegate& operator=(const IEditorDelegate&) = delete;
  virtual ~IEditorDelegate();

  // Parameters (any thread may read values; definitions are fixed after construction).

  int NParams() const { return static_cast<int>(mParams.size()); }
  /** The parameter, or null when paramIdx is out of range. Owned by the delegate. */
  IParam* GetParam(int paramIdx) { return ValidParamIdx(paramIdx) ? mParams[paramIdx].get() : nullptr; }
  const IParam* GetParam(int paramIdx) const { return ValidParamIdx(paramIdx) ? mParams[paramIdx].get() : nullptr; }
  bool ValidParamIdx(int paramIdx) const { return paramIdx >= 0 && paramIdx < NParams(); }

  /** Whether the caller runs on the UI thread, the only one that may touch the editor (any thread). */
  bool IsUIThread() const { return std::this_thread::get_id() == mUIThread.load(std::memory_order_relaxed); }

  // Edits from the editor.

  /** A control changed paramIdx: sets it from normalizedValue, then OnParamChangeUI(paramIdx, kUI).
      A plug-in base also informs the host and the DSP side. Out-of-range indices are ignored. */
  virtual void SendParameterValueFromUI(int paramIdx, double normalizedValue);
  /** A gesture on paramIdx begins / ends (host undo grouping); no-op here. */
  virtual void BeginInformHostOfParamChangeFromUI(int paramIdx) { (void)paramIdx; }
  virtual void EndInformHostOfParamChangeFromUI(int paramIdx) { (void)paramIdx; }
  /** MIDI played on the editor (on-screen keyboard); a plug-in base passes it to the audio thread.
      No-op here. */
  virtual void SendMidiMsgFromUI(const IMidiMsg& msg) { (void)msg; }

  // Values to the editor.

  /** Moves the controls bound to paramIdx to value (normalized or in the parameter's units),
      then calls OnParamChangeUI(paramIdx, kDelegate). Does not set the parameter itself:
      the caller has stored the value already. */
  virtual void SendParameterValueFromDelegate(int paramIdx, double value, bool normalized);
  /** Passes msg to the controls that show MIDI (nothing while no editor is open). */
  virtual void SendMidiMsgFromDelegate(const IMidiMsg& msg);
  /** After a parameter change the editor should show; the plug-in reacts (read-outs, dependent
      controls). Does nothing here. */
  virtual void OnParamChangeUI(int paramIdx, EParamSource source = kUnknown);

  // Editor lifetime.

  /** Factory and layout function objects, installed by the plug-in and called by the editor layer. */
  MakeGraphicsFunc mMakeGraphicsFunc;
  LayoutGraphicsFunc mLayoutFunc;

  /** The open editor's graphics context, or null while no editor is open. */
  igraphics::IGraphics* GetUI() const { return mGraphics; }
  /** The editor layer registers an open editor (ui and view are usually one object); then
      OnUIOpen(). A second attach replaces the first (after a DetachEditor of it). */
  void AttachEditor(igraphics::IGraphics* ui, IEditorView* view);
  /** The editor layer announces that the editor closes: OnUIClose() runs while GetUI() is still
      valid, then GetUI() becomes null. No-op while none is attached. */
  void DetachEditor();
  /** Hooks for the plug-in; do nothing here. */
  virtual void OnUIOpen() {}
  virtual void OnUIClose() {}

  /** The editor asks to be viewWidth x viewHeight pixels; stores the size. A host wrapper
      also resizes the host window. Returns whether the host accepted. */
  virtual bool EditorResizeFromUI(int viewWidth, int viewHeight, bool needsPlatformResize);
  int GetEditorWidth() const { return mEditorWidth; }
  int GetEditorHeight() const { return mEditorHeight; }
  void SetEditorSize(int width, int height) { mEditorWidth = width; mEditorHeight = height; }

protected:
  /** The attached view, or null. */
  IEditorView* GetEditorView() const { return mView; }
  /** Moves the controls of paramIdx without calling OnParamChangeUI. */
  void SendParameterValueToView(int paramIdx, double normalizedValue);

private:
  std::atomic<std::thread::id> mUIThread{std::this_thread::get_id()};
  std::vector<std::unique_ptr<IParam>> mParams;
  igraphics::IGraphics* mGraphics = nullptr;
  IEditorView* mView = nullptr;
  int mEditorWidth = 0;
  int mEditorHeight = 0;
};

} // namespace iplug
