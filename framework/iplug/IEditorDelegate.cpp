/*
 * Carries parameter values and MIDI between a plug-in's parameters and the attached editor. An
 * edit from the editor is stored in the parameter before OnParamChangeUI announces it, whereas a
 * value from the delegate side only moves the controls and then runs the same hook. With no view
 * attached the controls are skipped, but the hook still runs.
 */
#include "IEditorDelegate.h"

#include <algorithm>

namespace iplug
{

IEditorDelegate::IEditorDelegate(int nParams)
{
  const int n = std::max(nParams, 0);
  mParams.reserve(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) mParams.push_back(std::make_unique<IParam>());
}

IEditorDelegate::~IEditorDelegate() = default;

void IEditorDelegate::SendParameterValueFromUI(int paramIdx, double normalizedValue)
{
  IParam* param = GetParam(paramIdx);
  if (!param) return;
  param->SetNormalized(normalizedValue);
  OnParamChangeUI(paramIdx, kUI);
}

void IEditorDelegate::SendParameterValueFromDelegate(int paramIdx, double value, bool normalized)
{
  const IParam* param = GetParam(paramIdx);
  if (!param) return;
  // A normalized input is only clamped, not rounded to a step; a plain value goes through the
  // parameter's range and shape.
  SendParameterValueToView(paramIdx, normalized ? IParam::ConstrainNormalized(value) : param->ToNormalized(value));
  OnParamChangeUI(paramIdx, kDelegate);
}

void IEditorDelegate::SendMidiMsgFromDelegate(const IMidiMsg& msg)
{
  if (mView) mView->SendMidiToUI(msg);
}

void IEditorDelegate::OnParamChangeUI(int paramIdx, EParamSource source)
{
  (void)paramIdx;
  (void)source;
}

void IEditorDelegate::AttachEditor(igraphics::IGraphics* ui, IEditorView* view)
{
  // Stored first so that IsUIThread() already holds for the attaching thread inside OnUIOpen().
  mUIThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
  mGraphics = ui;
  mView = view;
  OnUIOpen();
}

void IEditorDelegate::DetachEditor()
{
  if (!mGraphics && !mView) return;
  OnUIClose();
  mGraphics = nullptr;
  mView = nullptr;
}

bool IEditorDelegate::EditorResizeFromUI(int viewWidth, int viewHeight, bool needsPlatformResize)
{
  (void)needsPlatformResize;
  SetEditorSize(viewWidth, viewHeight);
  // No host is asked here, so the result is false although the size was stored.
  return false;
}

void IEditorDelegate::SendParameterValueToView(int paramIdx, double normalizedValue)
{
  if (mView && ValidParamIdx(paramIdx)) mView->SendParameterValueToUI(paramIdx, normalizedValue);
}

} // namespace iplug
